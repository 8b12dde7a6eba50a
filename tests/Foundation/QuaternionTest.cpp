#include <gtest/gtest.h>

#include <cmath>

#include "Foundation/Quaternion.h"
#include "Foundation/Transform.h"

static constexpr float kPi = 3.14159265358979323846f;

// Same rotation: q and -q are equal as rotations.
static void ExpectSameRotation(const Quaternion& a, const Quaternion& b, float tol, const char* what = "") {
    EXPECT_GT(std::fabs(a.Dot(b)), 1.0f - tol) << what << " a=(" << a.x << "," << a.y << "," << a.z << ","
                                                 << a.w << ") b=(" << b.x << "," << b.y << "," << b.z << ","
                                                 << b.w << ")";
}

static void ExpectNear(const Vector3& a, const Vector3& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Quaternion, ConstantsAndNormalize) {
    EXPECT_EQ(Quaternion::kIdentity, Quaternion(0, 0, 0, 1));
    EXPECT_EQ(Quaternion(), Quaternion::kIdentity);
    ExpectSameRotation(Quaternion::kBackward, Quaternion(Vector3::Up, kPi), 1e-6f);
    ExpectNear(Vector3::Forward * Quaternion::kBackward, Vector3::Backward, 1e-6f);

    Quaternion tiny(1e-21f, 0, 0, 0);
    tiny.Normalize();
    EXPECT_EQ(tiny, Quaternion::kIdentity);
    Quaternion q(0, 3, 0, 4);
    q.Normalize();
    EXPECT_FLOAT_EQ(q.y, 0.6f);
    EXPECT_FLOAT_EQ(q.w, 0.8f);
}

TEST(Quaternion, AxisAngleAndVectorRotation) {
    const Quaternion z90(Vector3(0, 0, 1), kPi / 2);
    EXPECT_NEAR(z90.z, std::sin(kPi / 4), 1e-6f);
    EXPECT_NEAR(z90.w, std::cos(kPi / 4), 1e-6f);
    // Right-handed: +x turns to +y about +z; the inverse turns it back.
    ExpectNear(Vector3(1, 0, 0) * z90, Vector3(0, 1, 0), 1e-6f);
    ExpectNear(Vector3(0, 1, 0) / z90, Vector3(1, 0, 0), 1e-6f);
    // A non-unit axis is normalised away with the rest of the quaternion.
    const Quaternion scaled(Vector3(0, 0, 2), kPi / 2);
    EXPECT_NEAR(scaled.Dot(scaled), 1.0f, 1e-6f);
    // Products turn by the right factor first.
    const Quaternion x90(Vector3(1, 0, 0), kPi / 2);
    ExpectNear(Vector3(0, 1, 0) * (z90 * x90), (Vector3(0, 1, 0) * x90) * z90, 1e-6f);
    // operator/ is conj(arg) * this, so b * (a / b) == a.
    ExpectSameRotation(x90 * (z90 / x90), z90, 1e-6f);
    const Quaternion rel = z90 / x90;
    const Quaternion expect = x90.Conjugate() * z90;
    EXPECT_EQ(rel, expect);
}

TEST(Quaternion, SetEulerMatchesAxisProducts) {
    Quaternion q;
    q.SetEuler(kPi / 2, 0, 0);
    EXPECT_NEAR(q.x, std::sin(kPi / 4), 1e-6f);
    EXPECT_NEAR(q.y, 0.0f, 1e-7f);
    EXPECT_NEAR(q.z, 0.0f, 1e-7f);
    EXPECT_NEAR(q.w, std::cos(kPi / 4), 1e-6f);

    // X first, then Y, then Z.
    const float angles[][3] = {{0.3f, -0.7f, 1.2f}, {-2.0f, 0.4f, 0.1f}, {1.0f, 1.0f, -3.0f}};
    for (const auto& a : angles) {
        q.SetEuler(a[0], a[1], a[2]);
        const Quaternion expect = Quaternion(Vector3(0, 0, 1), a[2]) * Quaternion(Vector3(0, 1, 0), a[1]) *
                                  Quaternion(Vector3(1, 0, 0), a[0]);
        ExpectSameRotation(q, expect, 1e-6f);
    }
}

TEST(Quaternion, GetEulerInvertsSetEulerAwayFromPoles) {
    for (float a1 = -3.0f; a1 <= 3.0f; a1 += 0.5f)
        for (float a2 = -1.4f; a2 <= 1.4f; a2 += 0.35f)
            for (float a3 = -3.0f; a3 <= 3.0f; a3 += 0.5f) {
                Quaternion q;
                q.SetEuler(a1, a2, a3);
                float b1, b2, b3;
                q.GetEuler(b1, b2, b3);
                EXPECT_NEAR(b1, a1, 2e-4f) << a1 << " " << a2 << " " << a3;
                EXPECT_NEAR(b2, a2, 2e-4f) << a1 << " " << a2 << " " << a3;
                EXPECT_NEAR(b3, a3, 2e-4f) << a1 << " " << a2 << " " << a3;
            }
}

TEST(Quaternion, GetEulerGimbalCases) {
    const float cases[][3] = {{0.3f, kPi / 2, 0.0f}, {0.3f, kPi / 2, 0.5f}, {-1.0f, -kPi / 2, 0.2f},
                              {0.0f, 1.569f, 0.0f}};
    for (const auto& a : cases) {
        Quaternion q;
        q.SetEuler(a[0], a[1], a[2]);
        float b1, b2, b3;
        q.GetEuler(b1, b2, b3);
        EXPECT_EQ(b3, 0.0f);
        EXPECT_NEAR(std::fabs(b2), kPi / 2, 1e-6f);
        Quaternion back;
        back.SetEuler(b1, b2, b3);
        ExpectSameRotation(back, q, 1e-5f, "gimbal");
    }
}

TEST(Quaternion, SetDirection) {
    Quaternion q(0.1f, 0.2f, 0.3f, 0.9f);
    q.SetDirection(Vector3(0, 0, 1));
    EXPECT_EQ(q, Quaternion::kIdentity);

    const Vector3 dirs[] = {{1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, -1}, Vector3(1, 2, 3).Normalized(),
                            Vector3(-4, 0.5f, -1).Normalized()};
    for (const Vector3& d : dirs) {
        q.SetDirection(d);
        ExpectNear(Vector3::Forward * q, d, 1e-5f);
        // No roll: the node's right axis stays in the ground plane.
        EXPECT_NEAR((Vector3(1, 0, 0) * q).y, 0.0f, 1e-5f);
    }

    const Quaternion before = q;
    q.SetDirection(Vector3(0, 0, 2));
    EXPECT_EQ(q, before);
    q.SetDirection(Vector3::Zero);
    EXPECT_EQ(q, before);
}

TEST(Quaternion, SlerpRules) {
    const Quaternion z90(Vector3(0, 0, 1), kPi / 2);
    Quaternion out;
    Quaternion::kIdentity.Slerp(z90, 0.5f, out);
    ExpectSameRotation(out, Quaternion(Vector3(0, 0, 1), kPi / 4), 1e-6f);
    // Extrapolation along the same arc.
    Quaternion::kIdentity.Slerp(z90, 2.0f, out);
    ExpectSameRotation(out, Quaternion(Vector3(0, 0, 1), kPi), 1e-6f);
    Quaternion::kIdentity.Slerp(z90, -1.0f, out);
    ExpectSameRotation(out, Quaternion(Vector3(0, 0, 1), -kPi / 2), 1e-6f);
    // The shorter arc: -z90 is the same rotation and is negated first.
    const Quaternion neg(-z90.x, -z90.y, -z90.z, -z90.w);
    Quaternion::kIdentity.Slerp(neg, 0.5f, out);
    EXPECT_GT(out.w, 0.0f);
    ExpectSameRotation(out, Quaternion(Vector3(0, 0, 1), kPi / 4), 1e-6f);
    // Nearly parallel: plain linear weights, no normalisation.
    const Quaternion a(0, 0, 0, 1), b(0, 0, 0, 1);
    a.Slerp(b, 3.0f, out);
    EXPECT_FLOAT_EQ(out.w, 1.0f);
    const Quaternion c(0, 0, 0.0001f, 1.0f);
    a.Slerp(c, 0.5f, out);
    EXPECT_FLOAT_EQ(out.z, 0.00005f);
    EXPECT_FLOAT_EQ(out.w, 1.0f);
    // NLerp is the same operation.
    Quaternion n;
    const Quaternion x90(Vector3(1, 0, 0), kPi / 2);
    x90.Slerp(z90, 0.3f, out);
    x90.NLerp(z90, 0.3f, n);
    EXPECT_EQ(out, n);
}

TEST(Quaternion, CompressBitLayout) {
    EXPECT_EQ(Quaternion::Decompress(0), Quaternion::kIdentity);
    Quaternion id = Quaternion::kIdentity;
    EXPECT_EQ(id.Compress(), 0u);

    // 90 degrees about z: w bits int(sqrt(1 - cos45) * 2047) = 1107; axis +z has
    // yaw 0 and pitch 0, so row 510 and cell 0.
    const uint32_t z90 = (510u * 510u << 14) | (1107u << 3);
    Quaternion q(Vector3(0, 0, 1), kPi / 2);
    EXPECT_EQ(q.Compress(), z90);
    Quaternion negZ(Vector3(0, 0, -1), kPi / 2);
    EXPECT_EQ(negZ.Compress(), z90 | 4u);
    // A negative w flips every sign first: the same code as its twin.
    Quaternion twin(-q.x, -q.y, -q.z, -q.w);
    EXPECT_EQ(twin.Compress(), z90);
    // Any code with w bits 0 is the identity, whatever the other bits say.
    EXPECT_EQ(Quaternion::Decompress(0xFFFFC007u), Quaternion::kIdentity);
    Quaternion nan(std::nanf(""), 0, 0, 1);
    EXPECT_EQ(nan.Compress(), 0u);
    // Compress normalises in place.
    Quaternion big(0, 0, 2, 2);
    big.Compress();
    EXPECT_NEAR(big.Dot(big), 1.0f, 1e-6f);
}

TEST(Quaternion, CompressRoundTripOverGrid) {
    int checked = 0;
    for (float yaw = -kPi; yaw <= kPi; yaw += kPi / 9)
        for (float pitch = -kPi / 2; pitch <= kPi / 2 + 1e-3f; pitch += kPi / 12)
            for (float angle = 0.05f; angle < 2 * kPi; angle += 0.4f) {
                const Vector3 axis(std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw));
                Quaternion q(axis, angle);
                const Quaternion original = q;
                const Quaternion back = Quaternion::Decompress(q.Compress());
                // Rotated test vectors stay within about half a degree.
                for (const Vector3& v : {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)}) {
                    const Vector3 d = v * original - v * back;
                    EXPECT_LT(d.Length(), 0.01f) << "axis " << axis.x << "," << axis.y << "," << axis.z
                                                 << " angle " << angle;
                }
                ++checked;
            }
    EXPECT_GT(checked, 1000);
}
