// Matrix4 and Matrix34 with the matrix builders. Row-vector convention:
// a point is a row multiplied from the left, the translation lies in the
// fourth row (elements 12, 13, 14), and in A * B the left factor applies first.
#pragma once

#include "Foundation/Quaternion.h"
#include "Foundation/Vector.h"

class Matrix4 {
public:
    float m[4][4];  // m[row][column]; element i of the flat form is m[i / 4][i % 4]

    constexpr Matrix4() : m{} {}

    void Identity();
    Matrix4 operator*(const Matrix4& b) const;
    Matrix4& operator*=(const Matrix4& b) { return *this = *this * b; }
    // The general inverse; a singular matrix gives the identity.
    Matrix4 GetInverse() const;

    float& operator[](int i) { return m[i >> 2][i & 3]; }
    float operator[](int i) const { return m[i >> 2][i & 3]; }
};

// Four rows of three floats at a stride of four: three basis rows and the
// translation row. The fourth float of each row is 1 in the matrices built here.
class Matrix34 {
public:
    float m[4][4];

    constexpr Matrix34() : m{} {}

    void Identity();
};

// Scale (per axis or uniform), then rotation, then translation.
void MatrixTransformation(Matrix34* out, const Vector3& scale, const Quaternion& rot, const Vector3& trans);
void MatrixTransformation(Matrix4* out, const Vector3& scale, const Quaternion& rot, const Vector3& trans);
void MatrixTransformation(Matrix4* out, float scale, const Quaternion& rot, const Vector3& trans);
// The diagonal matrix (x, y, z, 1).
void MatrixScaling(Matrix4* out, float x, float y, float z);
// Right-handed view matrix from eye, target and up.
void MatrixLookAtRH(Matrix4* out, const Vector3& eye, const Vector3& at, const Vector3& up);
// Left-handed off-centre orthographic projection: x from left..right and y from
// bottom..top to -1..1, z from near..far to 0..1.
void MatrixOrthographicOffCenterLH(Matrix4* out, float left, float right, float bottom, float top,
                                   float zNear, float zFar);
// Right-handed perspective from a vertical field of view (radians) and aspect.
void MatrixPerspectiveFovRH(Matrix4* out, float fovY, float aspect, float zNear, float zFar);
// Right-handed perspective from the view volume's width and height at the near plane.
void MatrixPerspectiveRH(Matrix4* out, float width, float height, float zNear, float zFar);

// The row vector times the matrix.
Vector4 operator*(const Vector4& v, const Matrix4& m);

// p * M for a point (with the translation row) and for a direction (without).
void MatrixMultiplyPoint(Vector3& out, const Vector3& p, const Matrix34& mat);
void MatrixMultiplyVector(Vector3& out, const Vector3& v, const Matrix34& mat);
