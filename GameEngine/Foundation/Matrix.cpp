// Matrix products, inversion and the projection and transformation builders.
#include "Foundation/Matrix.h"

#include <cmath>

void Matrix4::Identity() {
    *this = Matrix4();
    m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1.0f;
}

Matrix4 Matrix4::operator*(const Matrix4& b) const {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j] + m[i][3] * b.m[3][j];
    return r;
}

Matrix4 Matrix4::GetInverse() const {
    const Matrix4& a = *this;
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];

    const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Matrix4 r;
    if (det == 0.0f || !std::isfinite(det)) {
        r.Identity();
        return r;
    }
    const float s = 1.0f / det;
    for (int i = 0; i < 16; ++i) r[i] = inv[i] * s;
    return r;
}

void Matrix34::Identity() {
    *this = Matrix34();
    m[0][0] = m[1][1] = m[2][2] = 1.0f;
    m[0][3] = m[1][3] = m[2][3] = m[3][3] = 1.0f;
}

// The rotation of a unit quaternion as three rows (row-vector form), each
// scaled by its axis' scale.
static void RotationRows(float rows[3][3], const Vector3& scale, const Quaternion& q) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    const float r[3][3] = {
        {1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy)},
        {2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx)},
        {2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy)},
    };
    const float s[3] = {scale.x, scale.y, scale.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rows[i][j] = r[i][j] * s[i];
}

void MatrixTransformation(Matrix34* out, const Vector3& scale, const Quaternion& rot, const Vector3& trans) {
    float rows[3][3];
    RotationRows(rows, scale, rot);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) out->m[i][j] = rows[i][j];
        out->m[i][3] = 1.0f;
    }
    out->m[3][0] = trans.x;
    out->m[3][1] = trans.y;
    out->m[3][2] = trans.z;
    out->m[3][3] = 1.0f;
}

void MatrixTransformation(Matrix4* out, const Vector3& scale, const Quaternion& rot, const Vector3& trans) {
    float rows[3][3];
    RotationRows(rows, scale, rot);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) out->m[i][j] = rows[i][j];
        out->m[i][3] = 0.0f;
    }
    out->m[3][0] = trans.x;
    out->m[3][1] = trans.y;
    out->m[3][2] = trans.z;
    out->m[3][3] = 1.0f;
}

void MatrixTransformation(Matrix4* out, float scale, const Quaternion& rot, const Vector3& trans) {
    MatrixTransformation(out, Vector3(scale, scale, scale), rot, trans);
}

void MatrixScaling(Matrix4* out, float x, float y, float z) {
    *out = Matrix4();
    out->m[0][0] = x;
    out->m[1][1] = y;
    out->m[2][2] = z;
    out->m[3][3] = 1.0f;
}

void MatrixLookAtRH(Matrix4* out, const Vector3& eye, const Vector3& at, const Vector3& up) {
    Vector3 zAxis = eye - at;
    zAxis.Normalize();
    Vector3 xAxis = up ^ zAxis;
    xAxis.Normalize();
    const Vector3 yAxis = zAxis ^ xAxis;
    const Vector3 axes[3] = {xAxis, yAxis, zAxis};
    *out = Matrix4();
    for (int c = 0; c < 3; ++c) {
        out->m[0][c] = axes[c].x;
        out->m[1][c] = axes[c].y;
        out->m[2][c] = axes[c].z;
        out->m[3][c] = -Dot(axes[c], eye);
    }
    out->m[3][3] = 1.0f;
}

void MatrixOrthographicOffCenterLH(Matrix4* out, float left, float right, float bottom, float top,
                                   float zNear, float zFar) {
    *out = Matrix4();
    out->m[0][0] = 2.0f / (right - left);
    out->m[1][1] = 2.0f / (top - bottom);
    out->m[2][2] = 1.0f / (zFar - zNear);
    out->m[3][0] = -(left + right) / (right - left);
    out->m[3][1] = -(top + bottom) / (top - bottom);
    out->m[3][2] = -zNear / (zFar - zNear);
    out->m[3][3] = 1.0f;
}

void MatrixPerspectiveFovRH(Matrix4* out, float fovY, float aspect, float zNear, float zFar) {
    const float y = (float)(1.0 / std::tan((double)fovY * 0.5));
    *out = Matrix4();
    (*out)[0] = y / aspect;
    (*out)[5] = y;
    (*out)[10] = zFar / (zNear - zFar);
    (*out)[11] = -1.0f;
    (*out)[14] = zNear * zFar / (zNear - zFar);
}

void MatrixPerspectiveRH(Matrix4* out, float width, float height, float zNear, float zFar) {
    *out = Matrix4();
    (*out)[0] = 2.0f * zNear / width;
    (*out)[5] = 2.0f * zNear / height;
    (*out)[10] = zFar / (zNear - zFar);
    (*out)[11] = -1.0f;
    (*out)[14] = zNear * zFar / (zNear - zFar);
}

Vector4 operator*(const Vector4& v, const Matrix4& mat) {
    const auto& m = mat.m;
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + v.w * m[3][0],
            v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + v.w * m[3][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + v.w * m[3][2],
            v.x * m[0][3] + v.y * m[1][3] + v.z * m[2][3] + v.w * m[3][3]};
}

void MatrixMultiplyPoint(Vector3& out, const Vector3& p, const Matrix34& mat) {
    const auto& m = mat.m;
    out = {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
           p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
           p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
}

void MatrixMultiplyVector(Vector3& out, const Vector3& v, const Matrix34& mat) {
    const auto& m = mat.m;
    out = {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0],
           v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
           v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}
