// A quad made the way a game maker makes one, by the content tools alone
// (qvtexture from a PNG checker, qvmesh from a text description naming that
// texture), drawn lit by a lamp with the engine's own effects on ES 2.0 and
// ES 1.1: the checker's two colours show in alternate quarters of the quad.
#include "SceneCaptureFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Platforms/Host/HostPNG.h"
#include "Render/D3DMesh.h"
#include "Scene/LightInstance.h"
#include "TestTempDir.h"

namespace {

class ToolMeshCaptureTest : public SceneCaptureFixture {
protected:
    // Runs one tool; false when it fails.
    static bool Tool(const std::string& args) { return std::system((std::string(QV_BINARY_DIR "/") + args).c_str()) == 0; }
    // A tool's output file, handed to the engine under its own name.
    void Adopt(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << file;
        mFiles.mFiles[file.filename().string()] =
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Red and blue, a colour each quarter of the picture, alike across the diagonals.
    void MakeContent(const std::filesystem::path& dir, const char* lit) {
        std::filesystem::create_directories(dir);
        std::vector<unsigned char> rgba(64 * 64 * 4);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                unsigned char* p = &rgba[(size_t(y) * 64 + size_t(x)) * 4];
                const bool red = (x < 32) == (y < 32);
                p[0] = red ? 230 : 20, p[1] = 20, p[2] = red ? 20 : 230, p[3] = 255;
            }
        HostPNG_Write((dir / "checker.png").c_str(), 64, 64, rgba.data());
        ASSERT_TRUE(Tool("qvtexture " + (dir / "checker.png").string() + " " + (dir / "checker.d3dtx").string()));
        std::ofstream(dir / "quad.txt") << "name quad\n"
                                           "v -1 -1 0\nv 1 -1 0\nv -1 1 0\nv 1 1 0\n"
                                           "n 0 0 -1\nn 0 0 -1\nn 0 0 -1\nn 0 0 -1\n"
                                           "uv 0 1\nuv 1 1\nuv 0 0\nuv 1 0\n"
                                           "f 0 3 1\nf 0 2 3\n"
                                           "set 0 2 diffuse checker.d3dtx lit "
                                        << lit << "\n";
        ASSERT_TRUE(Tool("qvmesh " + (dir / "quad.txt").string() + " " + (dir / "quad.d3dmesh").string()));
        Adopt(dir / "checker.d3dtx");
        Adopt(dir / "quad.d3dmesh");
    }

    void ExpectChecker(bool gl2, const char* lit, const char* tag) {
        Start(gl2);
        for (const char* module : {"module_renderable.prop", "module_light.prop"}) {
            PropertySet set;
            ASSERT_TRUE(Save(set, module));
        }
        MakeContent(QVTestTempDir("toolmesh"), lit);
        Scene* scene = SceneNamed("toolmesh");
        Handle<PropertySet> cls = ClassSet("quad_class.prop", {"module_renderable.prop"});
        cls->SetKeyValue(Symbol("D3D Mesh"), Handle<D3DMesh>(String("quad.d3dmesh")));
        scene->CreateAgent("quad", cls, Vector3(0, 0, 5), Quaternion::kIdentity, false);
        Handle<PropertySet> lamp = ClassSet("lamp_class.prop", {"module_light.prop"});
        LightType point;
        point.mLightType = LightType::ePointLight;
        Set<String> groups;
        groups.insert("default");
        lamp->SetKeyValue(Symbol("Light Type"), point);
        lamp->SetKeyValue(Symbol("Light Turned On"), true);
        lamp->SetKeyValue(Symbol("Light Color"), Color(1.0f, 1.0f, 1.0f, 1.0f));
        lamp->SetKeyValue(Symbol("Light Intensity"), 1.0f);
        lamp->SetKeyValue(Symbol("Light Dimmer"), 1.0f);
        lamp->SetKeyValue(Symbol("Light Max Distance"), 8.0f);
        lamp->SetKeyValue(Symbol("Light Min Distance"), 2.0f);
        lamp->SetKeyValue(Symbol("Light Groups"), groups);
        scene->CreateAgent("lamp", lamp, Vector3(0, 0, 3), Quaternion::kIdentity, false);

        const Box box = Capture(scene, std::string("tool_mesh_") + tag);
        ASSERT_FALSE(box.Empty()) << "the quad is not drawn";
        const int w = box.x1 - box.x0 + 1, h = box.y1 - box.y0 + 1;
        auto at = [&](float fx, float fy) {
            return RenderContext::PixelAt(mPixels, kW, box.x0 + int(fx * float(w)), box.y0 + int(fy * float(h)));
        };
        const auto a = at(0.25f, 0.25f), b = at(0.75f, 0.25f), c = at(0.25f, 0.75f), d = at(0.75f, 0.75f);
        SCOPED_TRACE(testing::Message() << tag << ": " << a[0] << "," << a[1] << "," << a[2] << " / " << b[0] << ","
                                        << b[1] << "," << b[2]);
        auto redish = [](const std::array<int, 4>& p) { return p[0] > 60 && p[0] > 2 * p[2]; };
        auto blueish = [](const std::array<int, 4>& p) { return p[2] > 60 && p[2] > 2 * p[0]; };
        // Whichever way the picture maps, the diagonals match and neighbours differ.
        EXPECT_TRUE((redish(a) && blueish(b)) || (blueish(a) && redish(b))) << "the texture is not applied";
        EXPECT_EQ(redish(a), redish(d));
        EXPECT_EQ(redish(b), redish(c));
        EXPECT_NO_GL_ERRORS(*mpCtx);
    }
};

}  // namespace

TEST_F(ToolMeshCaptureTest, TheLitQuadIsTexturedOnES20) { ExpectChecker(true, "lights", "es2_lit"); }
TEST_F(ToolMeshCaptureTest, TheSelfLitQuadIsTexturedOnES20) { ExpectChecker(true, "self", "es2_self"); }
TEST_F(ToolMeshCaptureTest, TheSelfLitQuadIsTexturedOnES11) { ExpectChecker(false, "self", "es1_self"); }
// ES 1.1 lights per vertex: the quad's four corners get the lamp's light at
// their distance and angle, evenly across it (ES 2.0 brightens its middle).
TEST_F(ToolMeshCaptureTest, TheLitQuadIsTexturedOnES11) { ExpectChecker(false, "lights", "es1_lit"); }
