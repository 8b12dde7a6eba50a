// Per-vertex alpha drawn with the engine's own effects on ES 2.0 and ES 1.1:
// a white blended square over the black background whose lower vertices have
// alpha 0 fades from the top down, from the mesh file's alpha stream or (on
// ES 2.0) from a script's edit of the object's own stream; without alpha it
// is even. ES 1.1 takes the object's one-float stream only as a constant.
#include "SceneCaptureFixture.h"

#include <cmath>


namespace {

enum class Alpha { eNone, eFile, eScript };

class VertexAlphaCaptureTest : public SceneCaptureFixture {
protected:
    // A 2 x 2 square facing the camera in two rows of quads (y -1, 0, 1), white, blended.
    void WriteSquare(const char* name, bool fileAlpha) {
        MeshWriter::Mesh m;
        m.members.mName = name;
        for (float y : {-1.0f, 0.0f, 1.0f}) {
            m.positions.push_back({-1, y, 0});
            m.positions.push_back({1, y, 0});
        }
        m.normals.assign(6, {0, 0, -1});
        m.uv0 = {0, 1, 1, 1, 0, 0.5f, 1, 0.5f, 0, 0, 1, 0};
        m.indices = {0, 3, 1, 0, 2, 3, 2, 5, 3, 2, 4, 5};
        if (fileAlpha) m.alpha = {0, 0, 0.5f, 0.5f, 1, 1};
        D3DMesh::TriangleSet& set = WhiteSet(m, 4);
        set.mbSelfIlluminated = true;
        set.mAlphaMode = D3DMesh::TriangleSet::kBlendAlpha;
        SaveMesh(m);
    }

    void ExpectFade(bool gl2, Alpha alpha, const char* tag) {
        Start(gl2);
        WriteSquare("square.d3dmesh", alpha == Alpha::eFile);
        WriteWhiteTexture("white");
        Scene* scene = SceneNamed("fade");
        RenderObject_Mesh* obj = MeshAgent(scene, "square", "square.d3dmesh", Vector3(0, 0, 6));
        ASSERT_NE(obj, nullptr);
        if (alpha == Alpha::eScript) {
            // What the script's alpha edit does: the object's own stream, then alpha
            // taken away round the lower edge (to 0 at its corners, to 0.91 on the middle row).
            obj->CreateDynamicAlphaValueStream();
            obj->AdjustAlphaStream(Vector3(0, -1, 0), 2.0f, -1.0f);
            obj->AdjustAlphaStream(Vector3(1, -1, 0), 0.001f, -1.0f);
            obj->AdjustAlphaStream(Vector3(-1, -1, 0), 0.001f, -1.0f);
            const float middle = 1.0f - std::pow(1.0f - std::sqrt(2.0f) / 2.0f, 2.0f);
            EXPECT_NEAR(obj->GetAverageAlphaStreamValue(), (2 * middle + 2) / 6.0f, 1e-4f);
        }
        const Box box = Capture(scene, std::string("vertex_alpha_") + tag);
        ASSERT_FALSE(box.Empty()) << "the square is not drawn";
        const int cx = (box.x0 + box.x1) / 2, h = box.y1 - box.y0 + 1;
        auto at = [&](float f) { return Brightness(cx, box.y0 + int(f * float(h))); };   // f: 0 top, 1 bottom
        const int top = at(0.05f), upper = at(0.3f), lower = at(0.7f), bottom = at(0.97f);
        SCOPED_TRACE(testing::Message() << tag << ": " << top << " " << upper << " " << lower << " " << bottom);
        EXPECT_GT(top, 230);
        if (alpha == Alpha::eNone) {
            EXPECT_GT(bottom, 230) << "without vertex alpha the square is even";
            EXPECT_LT(std::abs(top - bottom), 8);
        } else {
            // The fade: darker down the square, nearly the black background at its lower edge.
            EXPECT_GT(upper, lower + 40);
            EXPECT_LT(bottom, 40);
        }
        EXPECT_NO_GL_ERRORS(*mpCtx);
    }
};

}  // namespace

TEST_F(VertexAlphaCaptureTest, WithoutAlphaEvenOnES20) { ExpectFade(true, Alpha::eNone, "es2_none"); }
TEST_F(VertexAlphaCaptureTest, FileAlphaFadesOnES20) { ExpectFade(true, Alpha::eFile, "es2_file"); }
TEST_F(VertexAlphaCaptureTest, ScriptAlphaFadesOnES20) { ExpectFade(true, Alpha::eScript, "es2_script"); }
TEST_F(VertexAlphaCaptureTest, WithoutAlphaEvenOnES11) { ExpectFade(false, Alpha::eNone, "es1_none"); }
TEST_F(VertexAlphaCaptureTest, FileAlphaFadesOnES11) { ExpectFade(false, Alpha::eFile, "es1_file"); }

// A constant alpha on ES 1.1 is every vertex of the object's own stream: the
// square draws at half brightness and the stream's average says 0.5.
TEST_F(VertexAlphaCaptureTest, ConstantAlphaOnES11IsTheStreamsAverage) {
    Start(false);
    WriteSquare("square.d3dmesh", false);
    WriteWhiteTexture("white");
    Scene* scene = SceneNamed("constant");
    RenderObject_Mesh* obj = MeshAgent(scene, "square", "square.d3dmesh", Vector3(0, 0, 6));
    ASSERT_NE(obj, nullptr);
    obj->SetAlphaStream(0.5f);
    EXPECT_FLOAT_EQ(obj->GetAverageAlphaStreamValue(), 0.5f);
    const Box box = Capture(scene, "vertex_alpha_es1_constant");
    ASSERT_FALSE(box.Empty());
    const int b = Brightness((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
    EXPECT_NEAR(b, 128, 10);
    EXPECT_NO_GL_ERRORS(*mpCtx);
}
