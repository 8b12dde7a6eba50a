// Effect binaries written by the independent writer (tests/writers/q5fxb.py)
// from the effect binary layout: the members and data blocks load and build
// the effect (an unknown block skipped by its size), and the engine writes the
// same values byte for byte as the writer does.
#include "EffectsFixture.h"

#include <cstdio>

#include "Effects/Q5CgEffect_GL.h"
#include "IndependentWriter.h"
#include "TestTempDir.h"

namespace {

class IndependentEffectBinaryTest : public EffectsFixture {
protected:
    void SetUp() override {
        EffectsFixture::SetUp();
        ASSERT_TRUE(StartGL());
        ASSERT_TRUE(Q5EffectsManager::Q5InitEffectsSystem());
    }
    void TearDown() override {
        EffectsFixture::TearDown();
        std::filesystem::remove_all(mDir);
    }
    // The writer's file for the binary described by `body` (the members after
    // the stamp, which is the running system's), as the named resource.
    void WriteFile(const std::string& body, const String& name) {
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, R"({"state_crc": %u, )", unsigned(Q5EffectsManager::mStateCrc));
        const std::string bytes = IndependentFileBytes("q5fxb", stamp + body, mDir / name.c_str());
        ASSERT_FALSE(bytes.empty()) << "the writer failed";
        FileBytes(name) = bytes;
    }
    static std::string Words(const Q5RenderStateBlock& b) {
        return "[" + std::to_string(b.mData[0]) + ", " + std::to_string(b.mData[1]) + ", " +
               std::to_string(b.mData[2]) + "]";
    }
    static std::string Json(const char* text) {
        std::string s = "\"";
        for (const char* c = text; *c; ++c) s += *c == '\n' ? std::string("\\n") : std::string(1, *c);
        return s + "\"";
    }
    std::filesystem::path mDir = QVTestTempDir("written-effects");
};

}  // namespace

TEST_F(IndependentEffectBinaryTest, MembersAndBlocksLoadAndBuildTheEffect) {
    Q5RenderStateBlock state = Q5RenderStateBlock::kDefault, mask = Q5RenderStateBlock::kEmpty;
    state.InternalSetRenderState(9, 200);
    mask.SetStateMask(9);
    const std::string pass = "{\"vertex\": " + Json(kFlatVertex) + ", \"fragment\": " + Json(kFlatFragment) +
                             ", \"decl\": 1, \"vertex_params\": [[27, 4]], \"fragment_consts\": [[9, [1.5, 0, 0, -2]]]" +
                             ", \"state\": " + Words(state) + ", \"mask\": " + Words(mask) + "}";
    const std::string plain = "{\"vertex\": " + Json(kFlatVertex) + ", \"fragment\": " + Json(kFlatFragment) +
                              ", \"state\": " + Words(Q5RenderStateBlock::kDefault) +
                              ", \"mask\": " + Words(Q5RenderStateBlock::kEmpty) + "}";
    // A first block of a class that is no effect data: skipped by its block size.
    WriteFile(R"("version": 1, "type": 5, "features": 0, "variance": 0, "blocks": [
                   {"class": "PropertySet", "techniques": [{"technique": 0, "passes": [)" + plain + R"(]}]},
                   {"techniques": [{"technique": 0, "passes": [)" + pass + "," + plain + R"(]},
                                   {"technique": 4, "passes": [)" + plain + "]}]}]}",
              "Text.q5fxb");
    mLog.clear();
    Handle<Q5EffectBinary> h = Q5EffectsManager::LoadEffect(eEffect_Text, 0, 0);
    Q5EffectBinary* b = h.GetObject();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(Logged("In Effect Text, Unrecognized Q5EffectData ''"));
    EXPECT_EQ(b->mStateCrc, Q5EffectsManager::mStateCrc);
    EXPECT_EQ(b->mVersion, 1);
    EXPECT_EQ(b->GetEffectType(), 5);
    auto* effect = dynamic_cast<Q5CgEffect_GL*>(b->GetEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->mTechniqueIndex[0], 0);
    EXPECT_EQ(effect->mTechniqueIndex[4], 1);
    EXPECT_EQ(effect->InternalGetNumPasses(0), 2);
    EXPECT_EQ(effect->InternalGetNumPasses(4), 1);
    EXPECT_TRUE(effect->ValidateTechnique(0));
    EXPECT_TRUE(effect->ValidateTechnique(4));
    EXPECT_EQ(effect->mTechniques[0].mPasses[0].mStateBlock, state);
    EXPECT_EQ(effect->mTechniques[0].mPasses[1].mStateBlock, Q5RenderStateBlock::kDefault);
}

TEST_F(IndependentEffectBinaryTest, TheEngineWritesTheSameValuesAsTheWriter) {
    Q5EffectBinaryDataCg::Pass p = MakePass(kFlatVertex, kFlatFragment);
    p.mVertexDecl.mMask = 0x19;
    p.mVertexParameters.Push_Back({27, 4});
    p.mFragmentParameters.Push_Back({76, 1});
    Q5EffectBinaryDataCg::ConstAssignment c;
    c.mLocation = 9;
    c.mValue[1] = 0.25f;
    p.mVertexConstants.Push_Back(c);
    p.mStateBlock.InternalSetRenderState(5, 1);
    p.mStateMask = Q5RenderStateBlock::kEmpty;
    p.mStateMask.SetStateMask(5);
    std::unique_ptr<Q5EffectBinary> binary(MakeBinary(0, 0x8, 0x1, MakeData({{2, {p}}})));
    ASSERT_TRUE(Write(binary.get(), "engine.q5fxb"));
    WriteFile(R"("symbol_texts": false, "version": 1, "type": 0, "features": 8, "variance": 1, "blocks": [{"techniques": [
                   {"technique": 2, "passes": [{"vertex": )" + Json(kFlatVertex) + ", \"fragment\": " +
                  Json(kFlatFragment) + R"(, "decl": 25, "vertex_params": [[27, 4]], "fragment_params": [[76, 1]],
                    "vertex_consts": [[9, [0, 0.25, 0, 0]]], "state": )" + Words(p.mStateBlock) +
                  ", \"mask\": " + Words(p.mStateMask) + "}]}]}]}",
              "written.q5fxb");
    EXPECT_TRUE(SameFile(FileBytes("engine.q5fxb"), FileBytes("written.q5fxb")));
}
