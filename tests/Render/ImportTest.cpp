// The importer of 3D files: a skinned, animated, textured glTF model written
// by a script from the glTF layout (and checked by the glTF validator) is
// imported by qvimport, its results are loaded by the engine and compared
// with the model's own numbers: positions, UVs, vertex alpha, weights and
// skinned poses. Faulty and unusual inputs each give their message and exit
// code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Animation/Animation.h"
#include "Animation/AnimationValueTypes.h"
#include "Animation/CompressedKeys.h"
#include "GLQuad.h"
#include "Platforms/GL/GLApi.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Render/D3DMesh.h"
#include "Render/Q5Texture.h"
#include "Render/Q5VertexBuffer.h"
#include "Render/RenderServices.h"
#include "Scene/Skeleton.h"
#include "StreamFile.h"
#include "VertexData.h"
#include "TestRunProgram.h"
#include "TestTempDir.h"

namespace fs = std::filesystem;

namespace {

// The model's numbers, in glTF's frame.
struct Expected {
    struct Vertex {
        Vector3 pos;
        float u = 0, v = 0, alpha = 1;
        std::map<Symbol, float> weights;
    };
    std::vector<Vertex> vertices;
    std::vector<Vector3> statics;
    std::map<float, std::vector<Vector3>> poses;
};

Expected ReadExpected(const fs::path& file) {
    Expected e;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string kind;
        s >> kind;
        if (kind == "vertex") {
            Expected::Vertex v;
            s >> v.pos.x >> v.pos.y >> v.pos.z >> v.u >> v.v >> v.alpha;
            std::string joint;
            float w;
            while (s >> joint >> w) v.weights[Symbol(joint.c_str())] = w;
            e.vertices.push_back(v);
        } else if (kind == "static") {
            Vector3 p;
            s >> p.x >> p.y >> p.z;
            e.statics.push_back(p);
        } else if (kind == "pose") {
            float t;
            Vector3 p;
            s >> t >> p.x >> p.y >> p.z;
            e.poses[t].push_back(p);
        }
    }
    return e;
}

// glTF's frame into the engine's: z mirrored.
Vector3 Engine(const Vector3& p) { return Vector3(p.x, p.y, -p.z); }

float Distance(const Vector3& a, const Vector3& b) {
    const Vector3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

template <class T>
bool LoadFile(const fs::path& file, T& object) {
    const std::string bytes = ReadAll(file);
    StreamFile stream(file.filename().c_str());
    stream.SetBytes(std::vector<char>(bytes.begin(), bytes.end()));
    MetaStream in;
    return !bytes.empty() && stream.OpenRead(in) && PerformMetaSerialize(&in, &object);
}


class ImportTest : public testing::Test {
protected:
    void SetUp() override {
        mDir = QVTestTempDir("import");
        fs::remove_all(mDir);
        fs::create_directories(mDir);
        mView = GLQuad::MakeView(64, 64, mDir.string());
        ASSERT_TRUE(mView);
        Animation_RegisterTypes();
        AnimationValueTypes::RegisterAll();
        GetRenderServices().mMesh.mIsOpenGL2 = [] { return true; };
    }
    void TearDown() override { GetRenderServices().mMesh = D3DMesh::Services(); }

    // The script's model (or one of its cases) in dir.
    fs::path Make(const std::string& which, const std::string& variant = "plain") {
        const fs::path dir = mDir / which;
        const int rc = RunProgramAt("/usr/bin/python3",
                                    {std::string(QV_SOURCE_DIR) + "/tests/Render/gltf_model.py", dir.string(), variant},
                                    mDir / (which + "_make.log"));
        EXPECT_EQ(rc, 0) << ReadAll(mDir / (which + "_make.log"));
        return dir;
    }
    // The glTF validator's verdict: 0 when it reports no error.
    int Validate(const fs::path& file, std::string* report = nullptr) {
        setenv("NODE_PATH", (std::string(QV_SOURCE_DIR) + "/.deps/gltf-validator/node_modules").c_str(), 1);
        const fs::path log = mDir / "validate.log";
        const int rc = RunProgramAt("/usr/bin/node", {std::string(QV_SOURCE_DIR) + "/tests/Render/gltf_validate.js",
                                                      file.string()}, log);
        if (report) *report = ReadAll(log);
        return rc;
    }
    // The script's model case made, checked by the validator and imported with
    // extra into mDir/NAME_out; that folder, or an empty path on a failure.
    fs::path ImportValid(const std::string& which, const std::string& variant, std::vector<std::string> extra,
                         std::string& log) {
        const fs::path dir = Make(which, variant);
        std::string report;
        EXPECT_EQ(Validate(dir / "model.gltf", &report), 0) << report;
        const fs::path out = mDir / (which + "_out");
        const int rc = Import(dir / "model.gltf", out, std::move(extra), &log);
        EXPECT_EQ(rc, 0) << log;
        return rc == 0 && !HasFailure() ? out : fs::path();
    }
    int Import(const fs::path& in, const fs::path& out, std::vector<std::string> extra, std::string* log) {
        fs::create_directories(out);
        std::vector<std::string> args{in.string(), out.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const fs::path logFile = out / "import.log";
        const int rc = RunProgram("qvimport", args, logFile);
        *log = ReadAll(logFile);
        return rc;
    }

    // The texture drawn over the whole 64 x 64 frame, read back with the rows top first.
    std::vector<unsigned char> Drawn(const Q5Texture& tex) {
        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        GLQuad::DrawTexture(tex.GetGLTexture());
        std::vector<unsigned char> bottomUp(64 * 64 * 4), rgba(64 * 64 * 4);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        for (int y = 0; y < 64; ++y)
            std::memcpy(&rgba[size_t(y) * 256], &bottomUp[size_t(63 - y) * 256], 256);
        return rgba;
    }
    // The script's checker: its top-left 2 x 2 pixels one colour, the next 2 x 2 the other.
    void ExpectChecker(const Q5Texture& tex, int tolerance) {
        const std::vector<unsigned char> rgba = Drawn(tex);
        ASSERT_EQ(rgba.size(), size_t(64 * 64 * 4));
        const struct { int x, y, r, g, b; } probes[] = {{4, 4, 20, 180, 220}, {20, 4, 200, 60, 20}, {4, 20, 200, 60, 20}};
        for (const auto& p : probes) {
            const unsigned char* px = &rgba[(size_t(p.y) * 64 + size_t(p.x)) * 4];
            EXPECT_NEAR(px[0], p.r, tolerance) << p.x << "," << p.y;
            EXPECT_NEAR(px[1], p.g, tolerance) << p.x << "," << p.y;
            EXPECT_NEAR(px[2], p.b, tolerance) << p.x << "," << p.y;
        }
    }

    fs::path mDir;
    std::unique_ptr<EAGLView> mView;
};

// The joints' world transforms at time t (the rest pose without an
// animation), as the skeleton instance builds them: each joint's local pose,
// replaced by the animation's values, under its parent.
std::vector<Transform> Pose(const Skeleton& s, Animation* anim, float t) {
    std::vector<Transform> world(size_t(s.mEntries.GetSize()));
    for (int i = 0; i < s.mEntries.GetSize(); ++i) {
        const Skeleton::Entry& e = s.mEntries[i];
        Transform local(e.mLocalQuat, e.mLocalPos);
        if (anim)
            for (int k = 0; k < anim->GetNumValues(); ++k) {
                AnimationValueInterfaceBase* v = anim->GetValue(k);
                if (v->mName != e.mJointName) continue;
                float c[2] = {0, 0};
                if (v->GetValueClassDescription() == MetaClassDescription_Typed<Quaternion>::GetMetaClassDescription())
                    v->ComputeValue(&local.mRot, c, t, 1.0f);
                else if (v->GetValueClassDescription() == MetaClassDescription_Typed<Vector3>::GetMetaClassDescription())
                    v->ComputeValue(&local.mTrans, c, t, 1.0f);
            }
        EXPECT_LT(e.mParentIndex, i) << "parents come first";
        world[size_t(i)] = e.mParentIndex >= 0 ? world[size_t(e.mParentIndex)] * local : local;
    }
    return world;
}

struct Skin {
    std::vector<std::map<Symbol, float>> weights;   // per engine vertex, by joint name
};

// Each vertex's bones and weights, from the skinning runs and the source buffer.
Skin Weights(D3DMesh& mesh) {
    Skin skin;
    const std::vector<uint8_t> src = Data(mesh.mpSkinningSourceBuffer);
    const int stride = mesh.mpSkinningSourceBuffer ? mesh.mpSkinningSourceBuffer->mVertSize : 0;
    const int at = mesh.mpSkinningSourceBuffer ? int(mesh.mpSkinningSourceBuffer->mComponents[eVertexStream_BlendWeight].mOffset) : 0;
    int v = 0;
    for (const D3DMesh::SkinningEntry& run : mesh.mSkinningData)
        for (unsigned k = 0; k < run.mNumVerts; ++k, ++v) {
            std::map<Symbol, float> w;
            const float w0 = At<float>(src, stride, v, at), w1 = At<float>(src, stride, v, at + 4);
            const float ws[3] = {run.mBoneCount == 1 ? 1.0f : w0, w1, 1.0f - w0 - w1};
            for (unsigned b = 0; b < run.mBoneCount; ++b)
                w[mesh.mBoneData[int(run.mBoneIndex[int(b)])].mBoneName] += ws[b];
            skin.weights.push_back(w);
        }
    return skin;
}

// The model as glTF (JSON, buffer and picture beside it) or as one binary file.
class ImportModelTest : public ImportTest, public testing::WithParamInterface<const char*> {};

TEST_P(ImportModelTest, ASkinnedAnimatedTexturedModelKeepsItsNumbers) {
    const std::string variant = GetParam();
    const fs::path dir = Make(variant, variant);
    const fs::path file = dir / (variant == "glb" ? "model.glb" : "model.gltf");
    std::string report;
    ASSERT_EQ(Validate(file, &report), 0) << report;
    const fs::path out = mDir / "model_out";
    std::string log;
    ASSERT_EQ(Import(file, out, {}, &log), 0) << log;
    EXPECT_EQ(log.find("qvimport: " + file.string() + ":"), std::string::npos)
        << "nothing is changed or left out:\n" << log;
    for (const char* file : {"model.d3dmesh", "model.skl", "model_Wave.anm", "model_Skin.d3dtx", "model_Paint.d3dtx"})
        EXPECT_TRUE(fs::exists(out / file)) << file << "\n" << log;
    const Expected expected = ReadExpected(dir / "expect.txt");
    ASSERT_EQ(expected.vertices.size(), 12u);

    D3DMesh mesh;
    ASSERT_TRUE(LoadFile(out / "model.d3dmesh", mesh));
    ASSERT_EQ(mesh.GetVertCount(), 16);
    ASSERT_EQ(mesh.mTriangleSets.GetSize(), 2);
    EXPECT_EQ(mesh.mTriangleSets[0].mNumPrimitives, 16);
    EXPECT_EQ(mesh.mTriangleSets[1].mNumPrimitives, 2);
    ASSERT_EQ(mesh.mDiffuseTextureNames.GetSize(), 2);
    for (int s = 0; s < 2; ++s) {
        const D3DMesh::TriangleSet& set = mesh.mTriangleSets[s];
        ASSERT_GE(set.mDiffuseTextureIndex, 0);
        EXPECT_EQ(mesh.mDiffuseTextureNames[set.mDiffuseTextureIndex], String(s == 0 ? "model_Skin.d3dtx" : "model_Paint.d3dtx"));
        EXPECT_FALSE(set.mhDiffuseMap.IsEmpty());
        EXPECT_EQ(set.mAlphaMode, 0);
        EXPECT_EQ(set.mbSelfIlluminated, s == 0) << "the skin is unlit";
    }
    EXPECT_TRUE(mesh.mbDeformable);
    EXPECT_TRUE(mesh.mbMeshHasVertexAlpha);

    // Every vertex of the model is there, at its place in the engine's frame,
    // with its UVs, alpha and weights.
    const Skin skin = Weights(mesh);
    ASSERT_EQ(skin.weights.size(), 16u);
    const std::vector<uint8_t> main = Data(mesh.mpVertexBuffer);
    const int stride = mesh.mpVertexBuffer->mVertSize;
    const Q5VertexBuffer::Component& uv = mesh.mpVertexBuffer->mComponents[eVertexStream_UV0];
    const Q5VertexBuffer::Component& alpha = mesh.mpVertexBuffer->mComponents[eVertexStream_Color];
    ASSERT_NE(uv.mType, eVCT_None);
    ASSERT_EQ(alpha.mType, eVCT_Float);
    std::vector<int> engineOf;
    for (size_t i = 0; i < expected.vertices.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "vertex " << i);
        const Expected::Vertex& e = expected.vertices[i];
        int found = -1;
        for (int v = 0; v < mesh.GetVertCount(); ++v)
            if (Distance(mesh.mPositions[size_t(v)], Engine(e.pos)) < 1e-5f) found = v;
        ASSERT_GE(found, 0);
        engineOf.push_back(found);
        const float u = At<int16_t>(main, stride, found, int(uv.mOffset)) * 64.0f / 32767.0f * mesh.mUV0ScaleU;
        const float v = At<int16_t>(main, stride, found, int(uv.mOffset) + 2) * 64.0f / 32767.0f * mesh.mUV0ScaleV;
        EXPECT_NEAR(u, e.u, 2e-3f);
        EXPECT_NEAR(v, e.v, 2e-3f);
        EXPECT_NEAR(At<float>(main, stride, found, int(alpha.mOffset)), e.alpha, 1e-6f);
        ASSERT_EQ(skin.weights[size_t(found)].size(), e.weights.size());
        for (const auto& [joint, w] : e.weights) {
            ASSERT_TRUE(skin.weights[size_t(found)].count(joint));
            EXPECT_NEAR(skin.weights[size_t(found)].at(joint), w, 1e-6f);
        }
    }
    for (const Vector3& p : expected.statics) {
        bool found = false;
        for (int v = 0; v < mesh.GetVertCount(); ++v) found |= Distance(mesh.mPositions[size_t(v)], Engine(p)) < 1e-5f;
        EXPECT_TRUE(found) << p.x << " " << p.y << " " << p.z;
    }

    // Fronts stay fronts: in the engine's frame a front face's (B - A) x (C - A)
    // points out of it, as in the demo's crate; the column's point away from
    // its axis, the plate's towards the camera (-z).
    for (int s = 0; s < 2; ++s) {
        const D3DMesh::TriangleSet& set = mesh.mTriangleSets[s];
        for (int t = 0; t < set.mNumPrimitives; ++t) {
            const Vector3& a = mesh.mPositions[mesh.mIndices[size_t(set.mStartIndex + 3 * t)]];
            const Vector3& b = mesh.mPositions[mesh.mIndices[size_t(set.mStartIndex + 3 * t + 1)]];
            const Vector3& c = mesh.mPositions[mesh.mIndices[size_t(set.mStartIndex + 3 * t + 2)]];
            const Vector3 n = (b - a) ^ (c - a);
            const Vector3 centre = (a + b + c) * (1.0f / 3.0f);
            const Vector3 out = s == 0 ? Vector3(centre.x, 0, centre.z) : Vector3(0, 0, -1);
            EXPECT_GT(n.x * out.x + n.y * out.y + n.z * out.z, 0.0f) << "set " << s << " triangle " << t;
        }
    }

    // Skinned by the skeleton at rest, the vertices stay; posed by the
    // animation, they go where the model's own numbers put them.
    Skeleton skeleton;
    ASSERT_TRUE(LoadFile(out / "model.skl", skeleton));
    Animation wave;
    ASSERT_TRUE(LoadFile(out / "model_Wave.anm", wave));
    EXPECT_NEAR(wave.mLength, 2.0f, 1e-5f);
    EXPECT_EQ(wave.GetNumValues(), 2) << "the mid joint's rotation and the root's translation";
    const std::vector<Transform> rest = Pose(skeleton, nullptr, 0);
    auto skinned = [&](int v, const std::vector<Transform>& pose) {
        Vector3 sum(0, 0, 0);
        for (const auto& [joint, w] : skin.weights[size_t(v)]) {
            const int j = skeleton.FindEntryIndex(joint);
            EXPECT_GE(j, 0);
            if (j < 0) continue;
            const Transform bone = pose[size_t(j)] * ~rest[size_t(j)];
            sum = sum + (mesh.mPositions[size_t(v)] * bone) * w;
        }
        return sum;
    };
    for (size_t i = 0; i < engineOf.size(); ++i)
        EXPECT_LT(Distance(skinned(engineOf[i], rest), mesh.mPositions[size_t(engineOf[i])]), 1e-5f);
    ASSERT_EQ(expected.poses.size(), 3u);
    auto expectPoses = [&](Animation& clip) {
        for (const auto& [t, positions] : expected.poses) {
            SCOPED_TRACE(testing::Message() << "time " << t);
            const std::vector<Transform> pose = Pose(skeleton, &clip, t);
            ASSERT_EQ(positions.size(), engineOf.size());
            for (size_t i = 0; i < engineOf.size(); ++i)
                EXPECT_LT(Distance(skinned(engineOf[i], pose), Engine(positions[i])), 1e-4f) << "vertex " << i;
        }
    };
    expectPoses(wave);

    // The clip as compressed keys (and the mesh bit-packed) poses the joints alike.
    const fs::path small = mDir / "model_compressed";
    ASSERT_EQ(Import(file, small, {"--compressed", "--packed"}, &log), 0) << log;
    Animation compressed;
    ASSERT_TRUE(LoadFile(small / "model_Wave.anm", compressed));
    ASSERT_EQ(compressed.GetNumValues(), 2);
    for (int k = 0; k < compressed.GetNumValues(); ++k) {
        MetaClassDescription* c = compressed.GetValue(k)->GetMetaClassDescription();
        EXPECT_TRUE(c == MetaClassDescription_Typed<CompressedKeys<Quaternion>>::GetMetaClassDescription() ||
                    c == MetaClassDescription_Typed<CompressedKeys<Vector3>>::GetMetaClassDescription());
    }
    expectPoses(compressed);
    D3DMesh packed;
    ASSERT_TRUE(LoadFile(small / "model.d3dmesh", packed));
    ASSERT_EQ(packed.GetVertCount(), mesh.GetVertCount());
    for (int v = 0; v < mesh.GetVertCount(); ++v)
        EXPECT_LT(Distance(packed.mPositions[size_t(v)], mesh.mPositions[size_t(v)]), 1e-4f) << v;

    // The picture, scaled by nothing, with its mip levels.
    Q5Texture tex;
    ASSERT_TRUE(LoadFile(out / "model_Skin.d3dtx", tex));
    EXPECT_EQ(tex.GetWidth(), 8u);
    EXPECT_EQ(tex.GetHeight(), 8u);
    EXPECT_EQ(tex.mNumMipLevels, 4u);
    ExpectChecker(tex, 10);
    Q5Texture paint;
    ASSERT_TRUE(LoadFile(out / "model_Paint.d3dtx", paint));
    EXPECT_EQ(paint.GetWidth(), 4u);
    const std::vector<unsigned char> red = Drawn(paint);
    ASSERT_EQ(red.size(), size_t(64 * 64 * 4));
    EXPECT_EQ(std::vector<int>(red.begin() + (32 * 64 + 32) * 4, red.begin() + (32 * 64 + 32) * 4 + 3),
              (std::vector<int>{255, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Files, ImportModelTest, testing::Values("plain", "glb"));

// A clip that only holds the rest pose keeps the turns of the joints it names
// (it sets them over other animations); a clip that moves leaves out what
// stays at rest.
TEST_F(ImportTest, AHeldRestPoseKeepsItsTurns) {
    std::string log;
    const fs::path out = ImportValid("hold", "held-rest", {}, log);
    ASSERT_FALSE(out.empty());
    Animation hold, wave;
    ASSERT_TRUE(LoadFile(out / "model_Hold.anm", hold));
    ASSERT_TRUE(LoadFile(out / "model_Wave.anm", wave));
    EXPECT_NEAR(hold.mLength, 0.5f, 1e-5f);
    ASSERT_EQ(hold.GetNumValues(), 2) << "the turns of mid and tip; not tip's place";
    std::set<Symbol> joints;
    for (int k = 0; k < 2; ++k) {
        AnimationValueInterfaceBase* v = hold.GetValue(k);
        joints.insert(v->mName);
        ASSERT_EQ(v->GetValueClassDescription(), MetaClassDescription_Typed<Quaternion>::GetMetaClassDescription());
        Quaternion q;
        float contribution[2] = {0, 0};
        v->ComputeValue(&q, contribution, 0.25f, 1.0f);
        EXPECT_NEAR(std::fabs(q.w), 1.0f, 1e-5f);
    }
    EXPECT_EQ(joints, (std::set<Symbol>{Symbol("mid"), Symbol("tip")}));
    EXPECT_EQ(wave.GetNumValues(), 2) << "the wave's joints that stay at rest are left out";
}

// The demo's hero, as demo/Source/demo_art.py exports it for the build, is a
// model the glTF validator accepts whole.
TEST_F(ImportTest, TheDemoHeroIsAValidModel) {
    std::string report;
    EXPECT_EQ(Validate(std::string(QV_BINARY_DIR) + "/demo-content/art/demo_hero.gltf", &report), 0) << report;
    EXPECT_NE(report.find("errors 0 warnings 0"), std::string::npos) << report;
}

// --own-names keeps the file's names for clips and textures; --root-motion
// turns a joint's travel into its agent's speed ("relativeNode", held from key
// to key) and leaves the joint at rest. The model's root travels (0.5, 0,
// -0.25) in its first second and back in its second, under an armature turned
// 30 degrees about y.
TEST_F(ImportTest, OwnNamesAndRootMotion) {
    const fs::path dir = Make("motion");
    const fs::path out = mDir / "motion_out";
    std::string log;
    ASSERT_EQ(Import(dir / "model.gltf", out, {"--own-names", "--root-motion", "root"}, &log), 0) << log;
    for (const char* file : {"model.d3dmesh", "model.skl", "Wave.anm", "Skin.d3dtx", "Paint.d3dtx"})
        EXPECT_TRUE(fs::exists(out / file)) << file << "\n" << log;
    Animation wave;
    ASSERT_TRUE(LoadFile(out / "Wave.anm", wave));
    EXPECT_EQ(wave.mName, Symbol("Wave.anm"));
    AnimationValueInterfaceBase* speed = nullptr;
    for (int k = 0; k < wave.GetNumValues(); ++k) {
        AnimationValueInterfaceBase* v = wave.GetValue(k);
        EXPECT_NE(v->mName, Symbol("root")) << "the root joint stays at rest";
        if (v->mName == Symbol("relativeNode")) speed = v;
    }
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->GetTargetType(), AnimationValueInterfaceBase::eTargetMover);
    ASSERT_EQ(speed->GetValueClassDescription(), MetaClassDescription_Typed<Vector3>::GetMetaClassDescription());
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    const Vector3 first(0.5f * c - 0.25f * s, 0, -(-0.5f * s - 0.25f * c));   // turned, then z mirrored
    for (const auto& [t, want] : {std::pair<float, Vector3>{0.1f, first}, {0.9f, first}, {1.5f, first * -1.0f}}) {
        Vector3 v;
        float contribution[2] = {0, 0};
        speed->ComputeValue(&v, contribution, t, 1.0f);
        EXPECT_LT(Distance(v, want), 1e-4f) << t << ": " << v.x << " " << v.y << " " << v.z;
    }
    // A root-motion joint the skeleton lacks is refused.
    const fs::path none = mDir / "motion_none";
    EXPECT_EQ(Import(dir / "model.gltf", none, {"--root-motion", "hips"}, &log), 1);
    EXPECT_NE(log.find("the root-motion joint \"hips\" is none of the skeleton's joints; nothing is written"),
              std::string::npos)
        << log;
    EXPECT_FALSE(fs::exists(none / "model.d3dmesh"));
}

// A format the importer does not take is refused as unreadable, though the
// library beneath reads it (an STL triangle here): its reader never runs.
TEST_F(ImportTest, AFormatOutsideGltfObjFbxAndColladaIsRefused) {
    const fs::path dir = mDir / "stl";
    fs::create_directories(dir);
    std::ofstream(dir / "model.stl") << "solid t\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n"
                                        "   vertex 1 0 0\n   vertex 0 1 0\n  endloop\n endfacet\nendsolid t\n";
    const fs::path out = mDir / "stl_out";
    std::string log;
    EXPECT_EQ(Import(dir / "model.stl", out, {}, &log), 1) << log;
    EXPECT_NE(log.find("cannot be read"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(out / "model.d3dmesh"));
}

// Bad or unusual input: each is said, naming what it is about, and either
// mended (exit 0) or refused with nothing written (exit 1).
TEST_F(ImportTest, FaultyInputIsSaidAndMendedOrRefused) {
    const struct {
        const char* variant;
        const char* file;
        int exitCode;
        const char* message;
        bool valid;   // the validator accepts the file
    } cases[] = {
        {"missing-image", "model.gltf", 1, "material \"Skin\": its image \"nothere.png\" cannot be read; nothing is written", false},
        {"not-a-picture", "model.gltf", 1, "material \"Skin\": its image \"skin.png\" is neither a PNG nor a JPEG", false},
        {"too-many-bones", "model.gltf", 0, "\"Body\": 4 vertices have more than 3 bones; the lightest are dropped and the rest rescaled", true},
        {"points", "model.gltf", 0, "\"Dots\": 3 points and 0 lines are left out; the engine draws triangles", true},
        {"lines-only", "model.gltf", 1, "the file has no triangles to draw; nothing is written", true},
        {"npot", "model.gltf", 0, "material \"Skin\": its image \"skin.png\" is 6 x 3; it is scaled to 8 x 4", true},
        {"quads-obj", "model.obj", 0, "\"Panel\": 1 polygons are cut into triangles", true},
        {"broken", "model.gltf", 1, "cannot be read", false},
        {"jpeg", "model.gltf", 0, "qvimport: wrote", true},
        {"step", "model.gltf", 0, "1 animation samplers are STEP; their keys are joined by straight lines", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        const fs::path dir = Make(c.variant, c.variant);
        if (c.valid && std::string(c.file) == "model.gltf") {
            std::string report;
            EXPECT_EQ(Validate(dir / c.file, &report), 0) << report;
        }
        const fs::path out = mDir / (std::string(c.variant) + "_out");
        std::string log;
        EXPECT_EQ(Import(dir / c.file, out, {}, &log), c.exitCode) << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        const bool wrote = fs::exists(out / "model.d3dmesh");
        EXPECT_EQ(wrote, c.exitCode == 0) << log;
        if (!wrote) continue;
        D3DMesh mesh;
        EXPECT_TRUE(LoadFile(out / "model.d3dmesh", mesh));
        EXPECT_GT(mesh.GetVertCount(), 0);
        if (std::string(c.variant) == "too-many-bones") {
            // The three heaviest, rescaled to a whole (the plate's vertices have none).
            for (const auto& w : Weights(mesh).weights) {
                if (w.empty()) continue;
                EXPECT_LE(w.size(), 3u);
                float sum = 0;
                for (const auto& [joint, x] : w) sum += x;
                EXPECT_NEAR(sum, 1.0f, 1e-5f);
            }
        }
        if (std::string(c.variant) == "jpeg") {
            Q5Texture tex;
            ASSERT_TRUE(LoadFile(out / "model_Skin.d3dtx", tex));
            EXPECT_EQ(tex.GetWidth(), 8u);
            ExpectChecker(tex, 40);
            EXPECT_EQ(log.find("qvimport: " + (dir / c.file).string() + ":"), std::string::npos) << log;
        }
        if (std::string(c.variant) == "npot") {
            Q5Texture tex;
            ASSERT_TRUE(LoadFile(out / "model_Skin.d3dtx", tex));
            EXPECT_EQ(tex.GetWidth(), 8u);
            EXPECT_EQ(tex.GetHeight(), 4u);
        }
    }
}

}  // namespace

namespace {

// The GPU form of a skin on more bones than one palette holds: its material
// is split into sets of at most 18 bones, each vertex names its own bone by
// its slot in its set's palette, and every triangle is kept.
TEST_F(ImportTest, GPUPalettesSplitASetThatUsesTooManyBones) {
    std::string log;
    const fs::path out = ImportValid("chain", "many-joints", {"--gpu-palettes"}, log);
    ASSERT_FALSE(out.empty());
    EXPECT_NE(log.find("its triangles use 25 bones; they are split into 2 sets of at most 18"), std::string::npos) << log;
    std::map<float, Symbol> ringJoint;
    {
        std::ifstream in(mDir / "chain" / "expect.txt");   // where Make wrote the model
        std::string word, joint;
        float y;
        while (in >> word >> y >> joint) ringJoint[y] = Symbol(joint.c_str());
    }
    ASSERT_EQ(ringJoint.size(), 25u);
    D3DMesh mesh;
    ASSERT_TRUE(LoadFile(out / "model.d3dmesh", mesh));
    ASSERT_EQ(mesh.mTriangleSets.GetSize(), 2);
    const std::vector<uint8_t> main = Data(mesh.mpVertexBuffer);
    const Q5VertexBuffer::Component& slot = mesh.mpVertexBuffer->mComponents[eVertexStream_BlendIndex];
    ASSERT_NE(slot.mType, eVCT_None);
    int triangles = 0;
    std::set<Symbol> used;
    for (const D3DMesh::TriangleSet& set : mesh.mTriangleSets) {
        ASSERT_GE(set.mBonePaletteIndex, 0);
        const DCArray<D3DMesh::PaletteEntry>& palette = mesh.mBonePalettes[set.mBonePaletteIndex];
        EXPECT_LE(palette.GetSize(), 18);
        triangles += set.mNumPrimitives;
        for (int k = set.mStartIndex; k < set.mStartIndex + 3 * set.mNumPrimitives; ++k) {
            const int v = int(mesh.mIndices[size_t(k)]);
            // The buffer holds the file's byte x 0.25, as the shader reads it.
            const int index = int(std::lround(At<float>(main, mesh.mpVertexBuffer->mVertSize, v, int(slot.mOffset)) * 4.0f));
            ASSERT_GE(index, 0);
            ASSERT_LT(index, palette.GetSize());
            const Symbol joint = palette[index].mBoneName;
            used.insert(joint);
            float nearest = 1e9f;
            Symbol expected;
            for (const auto& [y, j] : ringJoint)
                if (std::fabs(y - mesh.mPositions[size_t(v)].y) < nearest) nearest = std::fabs(y - mesh.mPositions[size_t(v)].y), expected = j;
            EXPECT_EQ(joint, expected) << "vertex " << v;
        }
    }
    EXPECT_EQ(triangles, 24 * 8);
    EXPECT_EQ(used.size(), 25u);
}

}  // namespace

#include "Render/RenderObject_Mesh.h"
#include "SceneCaptureFixture.h"
#include "Scene/SkeletonInstance.h"

namespace {

// The imported model on an agent, drawn by the engine on either GL path and
// posed by its clip through the animation manager, the skeleton instance and
// the software skinning: the skinned vertices are where the model's own
// numbers put them.
class ImportedModelDrawTest : public SceneCaptureFixture, public testing::WithParamInterface<bool> {};

TEST_P(ImportedModelDrawTest, TheClipPosesTheDrawnModel) {
    const bool gl2 = GetParam();
    const fs::path dir = QVTestTempDir("import-draw");
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
    ASSERT_EQ(RunProgramAt("/usr/bin/python3", {std::string(QV_SOURCE_DIR) + "/tests/Render/gltf_model.py", dir.string()},
                           dir / "make.log"), 0) << ReadAll(dir / "make.log");
    ASSERT_EQ(RunProgram("qvimport", {(dir / "model.gltf").string(), (dir / "out").string()}, dir / "import.log"), 0)
        << ReadAll(dir / "import.log");
    const Expected expected = ReadExpected(dir / "expect.txt");
    Start(gl2);
    for (const auto& e : fs::directory_iterator(dir / "out"))
        if (e.path().extension() != ".log") mFiles.mFiles[String(e.path().filename().c_str()).Lowered()] = ReadAll(e.path());

    Scene* scene = SceneNamed("import");
    Handle<PropertySet> cls = ClassSet("model_class.prop", {"module_renderable.prop", "module_skeleton.prop"});
    cls->SetKeyValue(Symbol("D3D Mesh"), Handle<D3DMesh>(String("model.d3dmesh")));
    cls->SetKeyValue(Symbol("Skeleton File"), Handle<Skeleton>(String("model.skl")));
    Agent* agent = scene->CreateAgent("model", cls, Vector3(-1, -1.5f, 6), Quaternion::kIdentity, false);
    ASSERT_NE(SkeletonInstance::Get(agent), nullptr);
    RenderObject_Mesh* obj = agent->GetNode()->GetObjData<RenderObject_Mesh>(Symbol::EmptySymbol, false);
    ASSERT_NE(obj, nullptr);
    ASSERT_TRUE(obj->PrepareToDraw());
    const Box rest = Capture(scene, std::string("import_rest_") + (gl2 ? "es2" : "es1"));
    ASSERT_FALSE(rest.Empty()) << "the model is not drawn";

    Handle<Animation> anim(String("model_Wave.anm"));
    ASSERT_NE(anim.GetObject(), nullptr);
    Ptr<PC> controller = new PC();
    controller->SetLength(anim->mLength);
    AnimationManager::GetManager(agent, true)->ApplyAnimation(controller, anim.GetObject(), -1);
    controller->Play();
    controller->SetTimeScale(0.0f);   // held at the sampled time
    controller->SetTime(1.0f);
    Capture(scene, "import_warmup");   // the first update only starts the controller
    const Box posed = Capture(scene, std::string("import_posed_") + (gl2 ? "es2" : "es1"));
    ASSERT_FALSE(posed.Empty());
    EXPECT_FALSE(posed.x0 == rest.x0 && posed.x1 == rest.x1 && posed.y0 == rest.y0) << "the pose shows";

    // The software stream holds the skinned positions in the agent's space;
    // it can be read back where it lives in memory (the ES 1.1 path; on ES 2.0
    // it is a GL buffer that is only written).
    D3DMesh* mesh = obj->mpMesh;
    Q5VertexBuffer* skinned = obj->mpSoftwareStream;
    ASSERT_NE(skinned, nullptr);
    if (gl2) return;
    ASSERT_EQ(skinned->mComponents[eVertexStream_Position].mType, eVCT_Float);
    const std::vector<uint8_t> bytes = Data(skinned);
    const std::vector<Vector3>& at = expected.poses.at(1.0f);
    for (size_t i = 0; i < expected.vertices.size(); ++i) {
        int v = -1;
        for (int k = 0; k < mesh->GetVertCount(); ++k)
            if (Distance(mesh->mPositions[size_t(k)], Engine(expected.vertices[i].pos)) < 1e-5f) v = k;
        ASSERT_GE(v, 0);
        const Vector3 p = At<Vector3>(bytes, skinned->mVertSize, v, int(skinned->mComponents[eVertexStream_Position].mOffset));
        EXPECT_LT(Distance(p, Engine(at[i])), 2e-3f) << "vertex " << i;
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(GL, ImportedModelDrawTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "ES20" : "ES11"; });

}  // namespace
