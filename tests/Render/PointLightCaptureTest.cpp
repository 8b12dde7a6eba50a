// A white lit square facing the camera with a point light in front of one
// side, drawn with the engine's own effects on ES 2.0 (lit per pixel) and on
// ES 1.1 (fixed-function lights, per vertex), alpha-tested as a mesh set is by
// default. On both the side of the lamp is the bright one, the brightest
// column lies under the lamp, and the mean brightness is that of the per-pixel
// lighting model within what per-vertex lighting and the fixed-function
// falloff change.
#include "SceneCaptureFixture.h"

#include <cmath>

#include "Effects/Q5EffectLightsInterface.h"
#include "Scene/Camera.h"
#include "Scene/LightInstance.h"

namespace {

constexpr int kCells = 8;            // quads per side: per-vertex lighting needs the vertices
constexpr float kHalf = 2.0f;        // the square spans x and y in -2 .. 2, at depth 6
constexpr float kDepth = 6.0f;
const Vector3 kLampAt(1.5f, 0.0f, 5.0f);   // one unit in front of the square, over a column of vertices
constexpr float kReach = 6.0f;             // the lamp's maximum distance; no minimum
constexpr float kAmbient = 0.1f;

struct Shot {
    CaptureBox box;
    float lampColumn = 0, brightestColumn = 0;   // pixel columns along the middle row
    int lampSide = 0, farSide = 0;               // brightness there, and at the far edge
    double mean = 0, modelMean = 0;              // over the square; the per-pixel model's
};

class PointLightCaptureTest : public SceneCaptureFixture, public testing::WithParamInterface<bool> {
protected:
    // A kCells x kCells grid of quads in the z = 0 plane facing the camera (normal -z), white, lit.
    void WriteSquare(const char* name) {
        MeshWriter::Mesh m;
        m.members.mName = name;
        for (int j = 0; j <= kCells; ++j)
            for (int i = 0; i <= kCells; ++i) {
                const float u = float(i) / kCells, v = float(j) / kCells;
                m.positions.push_back({-kHalf + 2 * kHalf * u, kHalf - 2 * kHalf * v, 0});
                m.normals.push_back({0, 0, -1});
                m.uv0.push_back(u);
                m.uv0.push_back(v);
            }
        for (int j = 0; j < kCells; ++j)
            for (int i = 0; i < kCells; ++i) {
                const uint16_t a = uint16_t(j * (kCells + 1) + i), b = uint16_t(a + 1),
                               c = uint16_t(a + kCells + 1), d = uint16_t(c + 1);
                m.indices.insert(m.indices.end(), {a, d, c, a, b, d});
            }
        WhiteSet(m, kCells * kCells * 2).mAmbientColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
        SaveMesh(m);
    }
    // The per-pixel model at a point of the square (normal -z, the lamp in front):
    // ambient + falloff x cosine, in levels.
    static double Model(float x, float y) {
        const Vector3 l = kLampAt - Vector3(x, y, kDepth);
        const float d = std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
        const float lit = kAmbient + LightDistanceAttenuation(d, kReach, 0.0f) * -l.z / d;
        return 255.0 * std::clamp(double(lit), 0.0, 1.0);
    }

    Shot Draw(bool gl2, const char* png) {
        Shot shot;
        Start(gl2);
        WriteSquare("lit_square.d3dmesh");
        WriteWhiteTexture("white");
        Scene* scene = SceneNamed("lit");
        scene->SetAmbientColor(Color(kAmbient, kAmbient, kAmbient, 1.0f));
        Handle<PropertySet> lamp = ClassSet("lamp_class.prop", {"module_light.prop"});
        LightType point;
        point.mLightType = LightType::ePointLight;
        lamp->SetKeyValue(Symbol("Light Type"), point);
        lamp->SetKeyValue(Symbol("Light Turned On"), true);
        lamp->SetKeyValue(Symbol("Light Color"), Color(1.0f, 1.0f, 1.0f, 1.0f));
        lamp->SetKeyValue(Symbol("Light Intensity"), 1.0f);
        lamp->SetKeyValue(Symbol("Light Dimmer"), 1.0f);
        lamp->SetKeyValue(Symbol("Light Max Distance"), kReach);
        lamp->SetKeyValue(Symbol("Light Min Distance"), 0.0f);
        Set<String> groups;
        groups.insert("default");
        lamp->SetKeyValue(Symbol("Light Groups"), groups);
        scene->CreateAgent("lamp", lamp, kLampAt, Quaternion::kIdentity, false);
        EXPECT_NE(MeshAgent(scene, "square", "lit_square.d3dmesh", Vector3(0, 0, kDepth)), nullptr);
        shot.box = Capture(scene, png);
        if (shot.box.Empty()) return shot;
        EXPECT_NO_GL_ERRORS(*mpCtx);

        // World x on the screen: the view camera decides its sign.
        const Matrix4 view = scene->GetViewCamera()->GetViewMatrix();
        const float mirror = (Vector4(1, 0, 5, 1) * view).x > (Vector4(0, 0, 5, 1) * view).x ? 1.0f : -1.0f;
        const float scale = float(shot.box.x1 - shot.box.x0 + 1) / (2 * kHalf);
        const float cx = 0.5f * float(shot.box.x0 + shot.box.x1 + 1), cy = 0.5f * float(shot.box.y0 + shot.box.y1 + 1);
        auto column = [&](float x) { return cx + mirror * x * scale; };
        const int row = int(cy);
        shot.lampColumn = column(kLampAt.x);
        shot.lampSide = Brightness(int(shot.lampColumn), row);
        shot.farSide = Brightness(int(column(-0.95f * kHalf)), row);
        int best = -1;
        for (int x = shot.box.x0; x <= shot.box.x1; ++x)
            if (Brightness(x, row) > best) best = Brightness(x, row), shot.brightestColumn = float(x);
        long sum = 0, count = 0;
        double model = 0;
        for (int y = shot.box.y0; y <= shot.box.y1; ++y)
            for (int x = shot.box.x0; x <= shot.box.x1; ++x, ++count) {
                sum += Brightness(x, y);
                model += Model(mirror * (float(x) + 0.5f - cx) / scale, (cy - float(y) - 0.5f) / scale);
            }
        shot.mean = double(sum) / double(count);
        shot.modelMean = model / double(count);
        return shot;
    }
};

}  // namespace

TEST_P(PointLightCaptureTest, TheLampLightsItsSideAsThePerPixelModelSays) {
    const bool gl2 = GetParam();
    const Shot s = Draw(gl2, gl2 ? "point_light_es2" : "point_light_es1");
    ASSERT_FALSE(s.box.Empty()) << "the square is not drawn";
    SCOPED_TRACE(testing::Message() << "lamp side " << s.lampSide << ", far side " << s.farSide << ", mean " << s.mean
                                    << " (model " << s.modelMean << "), brightest column " << s.brightestColumn
                                    << " (lamp " << s.lampColumn << ")");
    EXPECT_GT(s.lampSide, 190);
    EXPECT_LT(s.farSide, s.lampSide - 120);
    EXPECT_GT(s.farSide, 20) << "the ambient 0.1 at least";
    // Under the lamp, within a quarter of a grid cell.
    EXPECT_NEAR(s.brightestColumn, s.lampColumn, 0.25f * float(s.box.x1 - s.box.x0 + 1) / kCells);
    // Per pixel: the model itself. Per vertex with the fixed-function falloff (0.1 at
    // the maximum distance where the model reaches 0): brighter, by at most 12 levels.
    if (gl2) EXPECT_NEAR(s.mean, s.modelMean, 3.0);
    else EXPECT_NEAR(s.mean, s.modelMean, 12.0);
}

INSTANTIATE_TEST_SUITE_P(Versions, PointLightCaptureTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "ES20" : "ES11"; });
