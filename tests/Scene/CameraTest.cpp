// Cameras: projection and view against hand-computed right-handed matrices,
// side planes, culling against a sampling oracle, screen/world round trips,
// and the shared orthographic cameras.
#include "SceneFixture.h"

#include <cmath>
#include <random>

#include "Foundation/Metrics.h"

namespace {

class CameraTest : public SceneFixture {
protected:
    // A camera agent at a pose, with the given keys on its class set.
    Camera* MakeCamera(const Transform& pose, float fov = 60.0f, float n = 1.0f, float f = 100.0f, bool cull = true) {
        Handle<PropertySet> cls = ClassSet("cam" + std::to_string(mCount++) + ".prop", {"module_camera.prop"});
        cls->SetKeyValue(Symbol("Field of View"), fov);
        cls->SetKeyValue(Symbol("Clip Plane - Near"), n);
        cls->SetKeyValue(Symbol("Clip Plane - Far"), f);
        cls->SetKeyValue(Symbol("Cull Objects"), cull);
        if (!mpScene) {
            mpScene = NewScene("cams");
            mpScene->Initialize();
        }
        Ptr<Agent> a = mpScene->CreateAgent("camera" + std::to_string(mCount), cls, pose.mTrans, pose.mRot, false);
        return a->GetNode()->GetObjData<Camera>(Symbol::EmptySymbol, false);
    }
    Scene* mpScene = nullptr;
    int    mCount = 0;
};

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Right-handed look-at in the row-vector convention, written out by hand.
Matrix4 LookAtRH(const Vector3& eye, const Vector3& at, const Vector3& up) {
    Vector3 z = eye - at;
    z.Normalize();
    Vector3 x = up ^ z;
    x.Normalize();
    const Vector3 y = z ^ x;
    Matrix4 m;
    const float rows[4][4] = {{x.x, y.x, z.x, 0},
                              {x.y, y.y, z.y, 0},
                              {x.z, y.z, z.z, 0},
                              {-Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = rows[r][c];
    return m;
}

TEST_F(CameraTest, AdjustedFieldOfViewOnFourThree) {
    Camera* cam = MakeCamera(Transform::kIdentity, 60.0f);
    float h = 0, v = 0;
    cam->GetAdjustedFOV(h, v);
    EXPECT_NEAR(v, 45.0f * (float)M_PI / 180.0f, 1e-6f);
    EXPECT_NEAR(h, v * 4.0f / 3.0f, 1e-6f);
    CloseWindow();
    float h2 = -7, v2 = -7;
    cam->GetAdjustedFOV(h2, v2);
    EXPECT_EQ(h2, -7.0f);
    EXPECT_EQ(v2, -7.0f);
}

TEST_F(CameraTest, ProjectionIsTheRightHandedPerspectiveWithAndWithoutForcedAspect) {
    const int orientation = RenderDevice::mCurrentDeviceOrientation;
    const Q5RenderViewport viewport = RenderDevice::mViewport;
    const float aspect = RenderDevice::sfGameContentAspectRatio;
    for (bool forced : {false, true}) {
        RenderDevice::sbForceAspectRatio = forced;
        RenderDevice::mCurrentDeviceOrientation = 0;
        RenderDevice::mViewport = Q5RenderViewport(800, 450, 0, 0, 0.0f, 1.0f);
        RenderDevice::sfGameContentAspectRatio = 16.0f / 9.0f;
        Camera* cam = MakeCamera(Transform::kIdentity, 60.0f, 0.5f, 200.0f);
        ++Metrics::mFrameNum;
        const Matrix4& p = cam->GetProjectionMatrix();
        const double v = 45.0 * M_PI / 180.0, a = forced ? 16.0 / 9.0 : 640.0 / 480.0, n = 0.5, f = 200.0;
        float want[16] = {};
        want[0] = (float)(1.0 / (a * std::tan(v / 2)));
        want[5] = (float)(1.0 / std::tan(v / 2));
        want[10] = (float)(f / (n - f));
        want[11] = -1.0f;
        want[14] = (float)(n * f / (n - f));
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(p[i], want[i], 1e-4f) << "element " << i << " forced " << forced;
    }
    RenderDevice::mCurrentDeviceOrientation = orientation;
    RenderDevice::mViewport = viewport;
    RenderDevice::sfGameContentAspectRatio = aspect;
}

TEST_F(CameraTest, ProjectionIsRebuiltAtMostOncePerFrame) {
    Camera* cam = MakeCamera(Transform::kIdentity, 60.0f, 1.0f, 100.0f);
    ++Metrics::mFrameNum;
    const float before = cam->GetProjectionMatrix()[14];
    cam->SetFarClip(50.0f);
    EXPECT_EQ(cam->GetProjectionMatrix()[14], before);
    ++Metrics::mFrameNum;
    EXPECT_NEAR(cam->GetProjectionMatrix()[14], 50.0f / (1.0f - 50.0f), 1e-5f);
}

TEST_F(CameraTest, ViewMatrixIsTheRightHandedLookAtOfTheNode) {
    const Transform poses[] = {
        Transform::kIdentity,
        Transform(Quaternion(Vector3::Up, 0.8f), Vector3(3, 1, -2)),
        Transform(Quaternion(Vector3(1, 0, 0), -0.3f) * Quaternion(Vector3::Up, 2.0f), Vector3(-5, 4, 9)),
    };
    for (const Transform& pose : poses) {
        Camera* cam = MakeCamera(pose);
        const Vector3 fwd = Vector3::Forward * pose.mRot, up = Vector3::Up * pose.mRot;
        const Matrix4 want = LookAtRH(pose.mTrans, pose.mTrans + fwd, up);
        const Matrix4& got = cam->GetViewMatrix();
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << "element " << i;
        // The view matrix takes the eye to the origin and the forward axis to -z.
        const Vector4 ahead = Vector4(pose.mTrans + fwd, 1.0f) * got;
        ExpectNear(Vector3(ahead.x, ahead.y, ahead.z), Vector3(0, 0, -1));
    }
}

TEST_F(CameraTest, SidePlanesAreTheClosedFormsAndFollowTheNode) {
    Camera* cam = MakeCamera(Transform::kIdentity, 60.0f);
    float h = 0, v = 0;
    cam->GetAdjustedFOV(h, v);
    const float t = h / 2, p = v / 2;
    ExpectNear(cam->mSidePlanes[0].mNormal, Vector3(-std::cos(t), 0, std::sin(t)));
    ExpectNear(cam->mSidePlanes[1].mNormal, Vector3(std::cos(t), 0, std::sin(t)));
    ExpectNear(cam->mSidePlanes[2].mNormal, Vector3(0, -std::cos(p), std::sin(p)));
    ExpectNear(cam->mSidePlanes[3].mNormal, Vector3(0, std::cos(p), std::sin(p)));
    EXPECT_EQ(cam->mNearPlane.mD, -1.0f);
    // Setting the same field of view again changes nothing.
    cam->GetViewMatrix();
    cam->SetHFOV(60.0f);
    EXPECT_FALSE(cam->mbTransformDirty);
    cam->GetAgent()->GetNode()->SetLocalPosition(Vector3(0, 0, 10));
    EXPECT_TRUE(cam->mbTransformDirty);
    EXPECT_NEAR(cam->GetTransformedPlanes()[0].Distance(Vector3(0, 0, 11)), 0.0f, 1e-5f);
}

TEST_F(CameraTest, CornerRaysLieOnTheSidePlanesWhenTheAspectIsOne) {
    SetDeviceRect(CRect{0, 0, 480, 480});
    Camera* cam = MakeCamera(Transform::kIdentity, 70.0f);
    cam->ResetAllCamerasFOV();
    const struct { int x, y, plane; } edges[] = {{0, 240, 0}, {480, 240, 1}, {240, 0, 2}, {240, 480, 3}};
    for (const auto& e : edges) EXPECT_NEAR(cam->mSidePlanes[e.plane].Distance(cam->ViewportPosToDirVector(e.x, e.y)), 0.0f, 1e-5f);
}

TEST_F(CameraTest, CullingAgreesWithASamplingOracle) {
    Camera* cam = MakeCamera(Transform(Quaternion(Vector3::Up, 0.5f), Vector3(1, 2, 3)), 60.0f, 1.0f, 100.0f);
    const Plane* planes = cam->GetTransformedPlanes();
    auto inside = [&](const Vector3& p) {
        for (int i = 0; i < 5; ++i)
            if (planes[i].Distance(p) <= 0.0f) return false;
        return true;
    };
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-40.0f, 40.0f), s(0.2f, 3.0f);
    int visible = 0, hidden = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const BoundingBox box(Vector3(-1, -1, -1), Vector3(1, 1, 1));
        const Transform at(Quaternion(Vector3::Up, u(rng) * 0.1f), Vector3(u(rng), u(rng) * 0.3f, u(rng)));
        const Vector3 scale(s(rng), s(rng), s(rng));
        // Any sampled point inside means the box must be reported visible.
        bool sampledInside = false;
        for (int i = 0; i < 9 && !sampledInside; ++i)
            for (int j = 0; j < 9 && !sampledInside; ++j)
                for (int k = 0; k < 9 && !sampledInside; ++k) {
                    const Vector3 local(-1 + i * 0.25f, -1 + j * 0.25f, -1 + k * 0.25f);
                    sampledInside = inside(Scale(local, scale) * at);
                }
        const bool got = cam->Visible(box, at, scale);
        if (sampledInside) {
            EXPECT_TRUE(got);
        }
        (got ? visible : hidden)++;
        const Sphere sphere(Vector3::Zero, 1.0f);
        bool sphereInside = false;
        for (int i = 0; i < 500 && !sphereInside; ++i) {
            Vector3 d(u(rng), u(rng), u(rng));
            d.Normalize((float)(i % 5) / 4.0f);
            sphereInside = inside(d * std::max({scale.x, scale.y, scale.z}) + at.mTrans);
        }
        if (sphereInside) {
            EXPECT_TRUE(cam->Visible(sphere, at, scale));
        }
    }
    EXPECT_GT(visible, 20);
    EXPECT_GT(hidden, 20);
}

TEST_F(CameraTest, BoxesAreAllVisibleWithoutCullObjectsWhileSpheresStillCull) {
    Camera* cam = MakeCamera(Transform::kIdentity, 60.0f, 1.0f, 100.0f, false);
    const Transform behind(Quaternion::kIdentity, Vector3(0, 0, -50));
    EXPECT_TRUE(cam->Visible(BoundingBox(Vector3(-1, -1, -1), Vector3(1, 1, 1)), behind, Vector3(1, 1, 1)));
    EXPECT_FALSE(cam->Visible(Sphere(Vector3::Zero, 1.0f), behind, Vector3(1, 1, 1)));
    EXPECT_TRUE(cam->Visible(Sphere(Vector3::Zero, 1.0f), Transform(Quaternion::kIdentity, Vector3(0, 0, 20)), Vector3(1, 1, 1)));
}

TEST_F(CameraTest, PointInFrustrumUsesCameraSpaceAndInclusiveClips) {
    Camera* cam = MakeCamera(Transform(Quaternion::kIdentity, Vector3(100, 0, 0)), 60.0f, 1.0f, 10.0f);
    const struct { Vector3 p; bool in; } cases[] = {
        {Vector3(0, 0, 1), true}, {Vector3(0, 0, 10), true}, {Vector3(0, 0, 0.99f), false},
        {Vector3(0, 0, 10.01f), false}, {Vector3(5, 0, 2), false}, {Vector3(0.5f, 0.5f, 5), true},
    };
    for (const auto& c : cases) EXPECT_EQ(cam->PointInFrustrum(c.p), c.in);
}

TEST_F(CameraTest, WorldToViewportToDirectionRoundTrips) {
    const Transform pose(Quaternion(Vector3(1, 0, 0), 0.2f) * Quaternion(Vector3::Up, -1.1f), Vector3(2, 3, -4));
    Camera* cam = MakeCamera(pose, 55.0f);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f), d(2.0f, 30.0f);
    for (int trial = 0; trial < 100; ++trial) {
        const Vector3 local(u(rng), u(rng), d(rng));
        const Vector3 world = local * pose;
        const Vector3 vp = cam->WorldPosToViewportPos(world);
        EXPECT_NEAR(vp.z, local.z, 1e-3f);
        // Pixels of the 640x480 window; rounding to whole pixels costs a little accuracy.
        const int x = (int)std::lround(vp.x * 640.0f), y = (int)std::lround(vp.y * 480.0f);
        Vector3 want = world - pose.mTrans;
        want.Normalize();
        const Vector3 dir = cam->ViewportPosToDirVector(x, y);
        EXPECT_GT(Dot(dir, want), 0.9999f);
    }
    // x grows to the right: a point to the camera's right lands right of centre.
    const Vector3 right = (Vector3::Right * 2.0f + Vector3::Forward * 10.0f) * pose;
    EXPECT_GT(cam->WorldPosToViewportPos(right).x, 0.5f);
}

TEST_F(CameraTest, ScreenPosAtDepthMapsBackToTheWorldPoint) {
    Camera* cam = MakeCamera(Transform::kIdentity, 60.0f);
    const Vector3 world(1.5f, -0.75f, 12.0f);
    const Vector3 vp = cam->WorldPosToViewportPos(world);
    const int x = (int)std::lround(vp.x * 640.0f), y = (int)std::lround(vp.y * 480.0f);
    const Vector3 back = cam->ScreenPosToViewportPos(x, y, world.z, false);
    ExpectNear(back, world, 0.05f);
}

TEST_F(CameraTest, DegenerateInputsHaveTheirFallbacks) {
    Camera* cam = MakeCamera(Transform::kIdentity, 60.0f);
    const Vector3 atEye = cam->WorldPosToViewportPos(Vector3(1, 1, 0));
    EXPECT_EQ(atEye.z, -0.000001f);
    SetDeviceRect(CRect{0, 0, 640, 0});
    ExpectNear(cam->ViewportPosToDirVector(10, 10), Vector3::Forward);
    ExpectNear(cam->ScreenPosToViewportPos(10, 10, 5.0f, true), Vector3::Forward);
    CloseWindow();
    ExpectNear(cam->WorldPosToViewportPos(Vector3(1, 2, 3)), Vector3::Zero);
    ExpectNear(cam->ScreenPosToViewportPos(1, 2, 3.0f, false), Vector3::Zero);
    EXPECT_EQ(cam->DeviceToViewport(Vector2(5, 5)), Vector2(0, 0));
}

TEST_F(CameraTest, PixelScaleLimitsDepth) {
    Camera* cam = MakeCamera(Transform::kIdentity, 60.0f);
    float h = 0, v = 0;
    cam->GetAdjustedFOV(h, v);
    const float k = std::tan(h / 2) * 0.2f;
    EXPECT_NEAR(cam->GetPixelScale(Vector3(0, 0, 10)), k * 10, 1e-5f);
    EXPECT_NEAR(cam->GetPixelScale(Vector3(0, 0, 10), 5, 0), k * 5, 1e-5f);
    EXPECT_NEAR(cam->GetPixelScale(Vector3(0, 0, -1), 0, 3), k * -3, 1e-5f);
}

TEST_F(CameraTest, OrthographicCamerasAreSharedPerIdenticalMatrix) {
    Matrix4 m;
    MatrixOrthographicOffCenterLH(&m, 0, 640, 480, 0, 0, 1);
    Camera* a = Camera::GetOrthoCamera(m);
    EXPECT_EQ(Camera::GetOrthoCamera(m), a);
    Matrix4 negZero = m;
    negZero[1] = -0.0f;
    Camera* b = Camera::GetOrthoCamera(negZero);
    EXPECT_NE(b, a);
    EXPECT_TRUE(a->mbOrthographic);
    EXPECT_EQ(a->GetTransformedPlanes(), nullptr);
    Matrix4 id;
    id.Identity();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(a->GetViewMatrix()[i], id[i]);
    EXPECT_EQ(a->GetProjectionMatrix()[0], m[0]);
    EXPECT_EQ(Camera::smOrthoCameraList.size(), 2);
    Camera::Shutdown();
    EXPECT_EQ(Camera::smOrthoCameraList.size(), 0);
}

TEST_F(CameraTest, KeysReachTheCameraAndDepthOfFieldComesOutInOrder) {
    Camera* cam = MakeCamera(Transform::kIdentity);
    PropertySet* props = cam->GetAgent()->GetPropertySet();
    props->SetKeyValue(Symbol("Depth Of Field - Near"), 1.5f);
    props->SetKeyValue(Symbol("Depth Of Field - Far"), 9.0f);
    props->SetKeyValue(Symbol("Depth Of Field Fall Off - Near"), 0.25f);
    props->SetKeyValue(Symbol("Depth Of Field Fall Off - Far"), 3.0f);
    props->SetKeyValue(Symbol("FX Color Tint"), Color(1, 0, 0, 1));
    PropertySet::UpdatePropertyChanges();
    float f = 0, n = 0, fr = 0, nr = 0;
    cam->GetDOFParameters(f, n, fr, nr);
    EXPECT_EQ(f, 9.0f);
    EXPECT_EQ(n, 1.5f);
    EXPECT_EQ(fr, 3.0f);
    EXPECT_EQ(nr, 0.25f);
    EXPECT_EQ(cam->mFXColor, Color(1, 0, 0, 1));
}

}  // namespace
