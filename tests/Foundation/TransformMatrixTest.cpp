#include <gtest/gtest.h>

#include <cmath>

#include "Foundation/Matrix.h"
#include "Foundation/Transform.h"

static constexpr float kPi = 3.14159265358979323846f;

static void ExpectNear(const Vector3& a, const Vector3& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

static void ExpectSameTransform(const Transform& a, const Transform& b, float tol = 1e-5f) {
    EXPECT_GT(std::fabs(a.mRot.Dot(b.mRot)), 1.0f - tol);
    ExpectNear(a.mTrans, b.mTrans, tol);
}

static Vector3 Mul(const Vector3& p, const Matrix4& m) {
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

static const Transform kSamples[] = {
    Transform::kIdentity,
    {Quaternion(Vector3(0, 0, 1), kPi / 2), Vector3(1, 0, 0)},
    {Quaternion(Vector3(1, 2, 3).Normalized(), 0.7f), Vector3(-3, 2, 5)},
    {Quaternion(Vector3(0, 1, 0), -2.5f), Vector3(0.5f, -8, 1)},
};
static const Vector3 kPoints[] = {{0, 0, 0}, {1, 0, 0}, {0.3f, -2, 7}, {-5, 4, -1}};

TEST(Transform, ConstantsAndDefault) {
    EXPECT_EQ(Transform(), Transform::kIdentity);
    EXPECT_EQ(Transform::kIdentity.mRot, Quaternion::kIdentity);
    EXPECT_EQ(Transform::kIdentity.mTrans, Vector3::Zero);
    const float* zero = &Transform::kZero.mRot.x;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(zero[i], 0.0f);
    EXPECT_EQ(Transform::kZero.mTrans, Vector3::Zero);
    EXPECT_EQ(sizeof(Transform), 7 * sizeof(float));
}

TEST(Transform, CompositionAppliesArgumentFirst) {
    // Hand value: A turns 90 degrees about z and moves by +x; B moves by +x.
    const Transform a(Quaternion(Vector3(0, 0, 1), kPi / 2), Vector3(1, 0, 0));
    const Transform b(Quaternion::kIdentity, Vector3(1, 0, 0));
    ExpectNear((a * b).mTrans, Vector3(1, 1, 0));
    ExpectNear((b * a).mTrans, Vector3(2, 0, 0));
    ExpectNear(Vector3(1, 0, 0) * a, Vector3(1, 1, 0));

    for (const Transform& ta : kSamples)
        for (const Transform& tb : kSamples)
            for (const Vector3& p : kPoints) {
                ExpectNear(p * (ta * tb), (p * tb) * ta, 1e-4f);
                Transform c = ta;
                c *= tb;
                ExpectSameTransform(c, ta * tb);
            }
}

TEST(Transform, InverseAndRelative) {
    for (const Transform& t : kSamples) {
        ExpectSameTransform(t * ~t, Transform::kIdentity);
        ExpectSameTransform(~t * t, Transform::kIdentity);
        for (const Vector3& p : kPoints) {
            ExpectNear((p * t) / t, p, 1e-4f);
            ExpectNear(p * ~t, p / t, 1e-4f);
        }
        for (const Transform& b : kSamples) ExpectSameTransform(b * (t / b), t, 1e-4f);
    }
    // (A - B) turned back by B: A relative to a pure translation is a translation.
    const Transform a(Quaternion::kIdentity, Vector3(5, 0, 0));
    const Transform b(Quaternion(Vector3(0, 0, 1), kPi / 2), Vector3(1, 0, 0));
    ExpectNear((a / b).mTrans, Vector3(0, -4, 0));
}

TEST(Transform, AddAssignAddsAllSevenFloats) {
    Transform t(Quaternion(0, 0, 0, 1), Vector3(1, 2, 3));
    t += Transform(Quaternion(0.5f, 0, 0, 1), Vector3(1, 1, 1));
    EXPECT_EQ(t.mRot, Quaternion(0.5f, 0, 0, 2));  // not renormalised
    EXPECT_EQ(t.mTrans, Vector3(2, 3, 4));
}

TEST(Matrix, PerspectiveFovRH) {
    Matrix4 m;
    m[3] = 7.0f;  // every entry is written
    MatrixPerspectiveFovRH(&m, kPi / 2, 2.0f, 1.0f, 100.0f);
    const float expected[16] = {0.5f, 0, 0, 0, 0, 1.0f, 0, 0, 0, 0, 100.0f / -99.0f, -1, 0, 0, 100.0f / -99.0f, 0};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-6f) << i;

    MatrixPerspectiveFovRH(&m, 1.0f, 1.5f, 0.5f, 50.0f);
    const double y = 1.0 / std::tan(0.5);
    EXPECT_FLOAT_EQ(m[5], (float)y);
    EXPECT_FLOAT_EQ(m[0], (float)y / 1.5f);
    EXPECT_FLOAT_EQ(m[10], 50.0f / (0.5f - 50.0f));
    EXPECT_FLOAT_EQ(m[14], 0.5f * 50.0f / (0.5f - 50.0f));
    EXPECT_EQ(m[11], -1.0f);
    EXPECT_EQ(m[15], 0.0f);
}

TEST(Matrix, PerspectiveRH) {
    Matrix4 m;
    MatrixPerspectiveRH(&m, 2.0f, 1.0f, 1.0f, 10.0f);
    const float expected[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 10.0f / -9.0f, -1, 0, 0, 10.0f / -9.0f, 0};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], expected[i]) << i;
}

TEST(Matrix, OrthographicOffCenterLH) {
    Matrix4 m;
    MatrixOrthographicOffCenterLH(&m, -2.0f, 6.0f, 1.0f, 5.0f, 0.5f, 10.5f);
    const float expected[16] = {0.25f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.1f, 0, -0.5f, -1.5f, -0.05f, 1};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], expected[i]) << i;
    ExpectNear(Mul(Vector3(-2, 1, 0.5f), m), Vector3(-1, -1, 0));
    ExpectNear(Mul(Vector3(6, 5, 10.5f), m), Vector3(1, 1, 1));
}

TEST(Matrix, TransformationMatchesTransformAndScalesFirst) {
    for (const Transform& t : kSamples) {
        Matrix4 m;
        MatrixTransformation(&m, 1.0f, t.mRot, t.mTrans);
        for (const Vector3& p : kPoints) ExpectNear(Mul(p, m), p * t, 1e-4f);

        const Vector3 scale(2, 3, 0.5f);
        MatrixTransformation(&m, scale, t.mRot, t.mTrans);
        Matrix34 m34;
        MatrixTransformation(&m34, scale, t.mRot, t.mTrans);
        for (const Vector3& p : kPoints) {
            ExpectNear(Mul(p, m), Scale(p, scale) * t, 1e-4f);
            Vector3 q, v;
            MatrixMultiplyPoint(q, p, m34);
            ExpectNear(q, Scale(p, scale) * t, 1e-4f);
            MatrixMultiplyVector(v, p, m34);
            ExpectNear(v, Scale(p, scale) * t.mRot, 1e-4f);
        }
        EXPECT_EQ(m34.m[0][3], 1.0f);
        EXPECT_EQ(m34.m[3][3], 1.0f);
    }
}

TEST(Matrix, ProductOrderIdentityAndInverse) {
    Matrix4 id, s, t;
    id.Identity();
    MatrixScaling(&s, 2, 3, 4);
    MatrixTransformation(&t, 1.0f, Quaternion::kIdentity, Vector3(1, 1, 1));
    // Left factor first: translate, then scale.
    ExpectNear(Mul(Vector3(0, 0, 0), t * s), Vector3(2, 3, 4));
    ExpectNear(Mul(Vector3(0, 0, 0), s * t), Vector3(1, 1, 1));
    Matrix4 p = t;
    p *= s;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], (t * s)[i]);
    for (int i = 0; i < 16; ++i) EXPECT_EQ((id * t)[i], t[i]);

    Matrix4 m;
    MatrixTransformation(&m, Vector3(2, 0.5f, 3), Quaternion(Vector3(1, 2, 3).Normalized(), 0.7f), Vector3(-3, 2, 5));
    const Matrix4 inv = m.GetInverse();
    const Matrix4 prod = m * inv;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(prod[i], id[i], 1e-5f) << i;
    // A singular matrix gives the identity rather than infinities.
    const Matrix4 singular = Matrix4().GetInverse();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(singular[i], id[i]);
}

TEST(Matrix, Vector4TimesMatrix) {
    Matrix4 m;
    MatrixTransformation(&m, 2.0f, Quaternion(Vector3(0, 0, 1), kPi / 2), Vector3(1, 2, 3));
    const Vector4 p = Vector4(1, 0, 0, 1) * m;
    EXPECT_NEAR(p.x, 1.0f, 1e-6f);
    EXPECT_NEAR(p.y, 4.0f, 1e-6f);
    EXPECT_NEAR(p.z, 3.0f, 1e-6f);
    EXPECT_FLOAT_EQ(p.w, 1.0f);
    const Vector4 d = Vector4(1, 0, 0, 0) * m;  // a direction ignores the translation
    EXPECT_NEAR(d.x, 0.0f, 1e-6f);
    EXPECT_NEAR(d.y, 2.0f, 1e-6f);
    EXPECT_FLOAT_EQ(d.w, 0.0f);
}

TEST(Matrix, LookAtRH) {
    Matrix4 m;
    MatrixLookAtRH(&m, Vector3(0, 0, 5), Vector3(0, 0, 0), Vector3(0, 1, 0));
    // The target lies straight ahead, on -z of the view.
    ExpectNear(Mul(Vector3(0, 0, 0), m), Vector3(0, 0, -5));
    ExpectNear(Mul(Vector3(0, 0, 5), m), Vector3(0, 0, 0));
    ExpectNear(Mul(Vector3(1, 2, 5), m), Vector3(1, 2, 0));

    MatrixLookAtRH(&m, Vector3(3, 0, 0), Vector3(0, 0, 0), Vector3(0, 1, 0));
    ExpectNear(Mul(Vector3(0, 0, 0), m), Vector3(0, 0, -3));
    ExpectNear(Mul(Vector3(3, 1, 0), m), Vector3(0, 1, 0));
}
