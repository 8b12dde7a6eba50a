// Effect binaries: the q5fxb round trip, what reading builds and drops, files
// that name an out-of-range type or technique or an unknown block, another
// platform's block, and passes whose GLSL does not compile or link.
#include "EffectsFixture.h"

#include "Effects/Q5EffectParameters.h"

namespace {

class EffectBinaryTest : public EffectsFixture {
protected:
    void SetUp() override {
        EffectsFixture::SetUp();
        ASSERT_TRUE(StartGL());
        ASSERT_TRUE(Q5EffectsManager::Q5InitEffectsSystem());
    }
    // The effect of the named file, read through the object cache.
    Q5CgEffect_GL* Load(const String& name) {
        Handle<Q5EffectBinary> h(name);
        Q5EffectBinary* b = h.GetObject();
        return b ? dynamic_cast<Q5CgEffect_GL*>(b->GetEffect()) : nullptr;
    }
};

// A uniform for parameter 26 and one for 107, both read so the linker keeps them.
const char* kParamFragment =
    "precision mediump float;\n"
    "uniform vec4 p1a;\n"
    "uniform float p6b;\n"
    "void main() { gl_FragColor = p1a * p6b; }\n";

}  // namespace

TEST_F(EffectBinaryTest, DataBlockMembersSurviveAStreamRoundTrip) {
    std::unique_ptr<Q5EffectBinaryDataCg_GL> data(MakeData({{3, {MakePass(kFlatVertex, kFlatFragment)}}}));
    Q5EffectBinaryDataCg::Pass& pass = data->mTechniques[0].mPasses[0];
    pass.mVertexDecl.AddStream(eVertexStream_Position);
    pass.mVertexParameters.Push_Back({27, 4});
    pass.mFragmentParameters.Push_Back({76, 1});
    Q5EffectBinaryDataCg::ConstAssignment c;
    c.mLocation = 9;
    c.mValue[0] = 1.5f;
    c.mValue[3] = -2.0f;
    pass.mFragmentConstants.Push_Back(c);
    pass.mStateBlock.InternalSetRenderState(9, 200);
    pass.mStateMask = Q5RenderStateBlock::kEmpty;
    pass.mStateMask.SetStateMask(9);
    {
        MetaStream out;
        ASSERT_TRUE(out.Open("block.bin", MetaStream::eMetaStream_Write));
        ASSERT_TRUE(PerformMetaSerialize(&out, data.get(), data->GetMetaClassDescription()));
        ASSERT_TRUE(out.Close());
    }
    Q5EffectBinaryDataCg_GL back;
    back.mPlatform = 0;
    MetaStream in;
    ASSERT_TRUE(in.Open("block.bin", MetaStream::eMetaStream_Read));
    ASSERT_TRUE(PerformMetaSerialize(&in, &back, back.GetMetaClassDescription()));
    ASSERT_TRUE(in.Close());
    EXPECT_EQ(back.mPlatform, 7);
    ASSERT_EQ(back.mTechniques.GetSize(), 1);
    EXPECT_EQ(back.mTechniques[0].mTechnique, 3);
    ASSERT_EQ(back.mTechniques[0].mPasses.GetSize(), 1);
    const Q5EffectBinaryDataCg::Pass& p = back.mTechniques[0].mPasses[0];
    EXPECT_EQ(p.mVertexProgram, pass.mVertexProgram);
    EXPECT_EQ(p.mFragmentProgram, pass.mFragmentProgram);
    EXPECT_EQ(p.mVertexDecl.mMask, 1u);
    ASSERT_EQ(p.mVertexParameters.GetSize(), 1);
    EXPECT_EQ(p.mVertexParameters[0].mParameter, 27);
    EXPECT_EQ(p.mVertexParameters[0].mLocation, 4);
    ASSERT_EQ(p.mFragmentConstants.GetSize(), 1);
    EXPECT_EQ(p.mFragmentConstants[0].mLocation, 9);
    EXPECT_EQ(p.mFragmentConstants[0].mValue[0], 1.5f);
    EXPECT_EQ(p.mFragmentConstants[0].mValue[3], -2.0f);
    EXPECT_EQ(p.mVertexConstants.GetSize(), 0);
    EXPECT_EQ(p.mStateBlock, pass.mStateBlock);
    EXPECT_EQ(p.mStateMask, pass.mStateMask);
}

TEST_F(EffectBinaryTest, WritingKeepsTheTextsAndReadingBuildsTheEffectAndDropsThem) {
    std::unique_ptr<Q5EffectBinary> binary(MakeBinary(5, 0, 0, MakeData({
        {0, {MakePass(kFlatVertex, kFlatFragment), MakePass(kFlatVertex, kParamFragment)}},
        {4, {MakePass(kFlatVertex, kParamFragment)}}})));
    ASSERT_TRUE(Write(binary.get(), "Text.q5fxb"));
    const std::string first = FileBytes("Text.q5fxb");
    // The blocks are still there: a second write gives the same file.
    ASSERT_EQ(binary->GetData().size(), 1u);
    ASSERT_TRUE(Write(binary.get(), "Again.q5fxb"));
    EXPECT_EQ(FileBytes("Again.q5fxb"), first);
    EXPECT_NE(binary->GetEffect(), nullptr);   // writing checked that it builds

    Handle<Q5EffectBinary> h = Q5EffectsManager::LoadEffect(eEffect_Text, 0, 0);
    Q5EffectBinary* read = h.GetObject();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->mStateCrc, Q5EffectsManager::mStateCrc);
    EXPECT_EQ(read->GetEffectType(), 5);
    EXPECT_TRUE(read->GetData().empty());
    auto* effect = dynamic_cast<Q5CgEffect_GL*>(read->GetEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->mTechniqueIndex[0], 0);
    EXPECT_EQ(effect->mTechniqueIndex[4], 1);
    EXPECT_EQ(effect->mTechniqueIndex[1], -1);
    EXPECT_EQ(effect->InternalGetNumPasses(0), 2);
    EXPECT_EQ(effect->InternalGetNumPasses(4), 1);
    EXPECT_EQ(effect->InternalGetNumPasses(6), 2);   // absent: the first stands in
    EXPECT_TRUE(effect->ValidateTechnique(0));
    EXPECT_TRUE(effect->ValidateTechnique(4));
    EXPECT_TRUE(effect->GetNeededParameters().TestParameter(eFXParam_sMaterialDiffuseColor));
    EXPECT_TRUE(effect->GetNeededParameters().TestParameter(eFXParam_sWorldViewMatrix));
    EXPECT_FALSE(effect->GetNeededParameters().TestParameter(eFXParam_sWorldMatrix));
    EXPECT_NO_GL_ERRORS(*mpContext);
}

TEST_F(EffectBinaryTest, UniformsAreNamedByTheParameterNumberInHex) {
    std::unique_ptr<Q5EffectBinary> binary(MakeBinary(5, 0, 0, MakeData({{0, {MakePass(kFlatVertex, kParamFragment)}}})));
    auto* effect = dynamic_cast<Q5CgEffect_GL*>(binary->GetEffect());
    ASSERT_NE(effect, nullptr);
    const Q5CgEffect_GL::Pass& pass = effect->mTechniques[0].mPasses[0];
    for (int i = 0; i < eFXParam_Count; ++i)
        EXPECT_EQ(pass.mUniformLocations[i] >= 0, i == 26 || i == 107) << i;
    EXPECT_GE(pass.mAttributeLocations[0], 0);
    EXPECT_EQ(pass.mAttributeLocations[6], -1);
    EXPECT_EQ(pass.mAttributeLocations[1], -1);
}

TEST_F(EffectBinaryTest, BrokenShadersAreLoggedAndTheirTechniqueDoesNotValidate) {
    struct Case { const char* vs; const char* fs; const char* line; };
    const Case cases[] = {
        {kFlatVertex, "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0) + ; }\n",
         "Shader compile failed"},
        // The fragment shader reads a varying the vertex shader never writes.
        {kFlatVertex, "precision mediump float;\nvarying vec4 vMissing;\nvoid main() { gl_FragColor = vMissing; }\n",
         "Shader link failed"},
        {kFlatVertex, "", nullptr},   // no text: no program, nothing to log
    };
    for (const Case& c : cases) {
        mLog.clear();
        std::unique_ptr<Q5EffectBinary> binary(MakeBinary(5, 0, 0, MakeData({
            {0, {MakePass(kFlatVertex, kFlatFragment)}},
            {1, {MakePass(kFlatVertex, kFlatFragment), MakePass(c.vs, c.fs)}}})));
        Q5Effect* effect = binary->GetEffect();
        ASSERT_NE(effect, nullptr);
        EXPECT_TRUE(effect->ValidateTechnique(0));
        EXPECT_FALSE(effect->ValidateTechnique(1));
        if (c.line) EXPECT_TRUE(Logged(c.line)) << c.line;
        else EXPECT_TRUE(mLog.empty());
    }
}

TEST_F(EffectBinaryTest, AnotherPlatformsBlockGivesNoEffect) {
    Q5EffectBinaryDataCg_GL* data = MakeData({{0, {MakePass(kFlatVertex, kFlatFragment)}}});
    data->mPlatform = 3;
    std::unique_ptr<Q5EffectBinary> binary(MakeBinary(5, 0, 0, data));
    mLog.clear();
    ASSERT_TRUE(Write(binary.get(), "Text.q5fxb"));
    EXPECT_TRUE(Logged("Shader 5 does not support this platform."));
    mLog.clear();
    Handle<Q5EffectBinary> h("Text.q5fxb");
    ASSERT_NE(h.GetObject(), nullptr);   // the file loads
    EXPECT_EQ(h.GetObject()->GetEffect(), nullptr);
    EXPECT_TRUE(Logged("Shader 5 does not support this platform."));
}

// Files written by this engine and then damaged where a count or index lives.
TEST_F(EffectBinaryTest, OutOfRangeTypesTechniquesAndUnknownBlocksAreRefusedOrSkipped) {
    auto writeWith = [this](int type, int technique, const String& name) {
        std::unique_ptr<Q5EffectBinary> b(MakeBinary(5, 0, 0, MakeData({{technique, {MakePass(kFlatVertex, kFlatFragment)}}})));
        EXPECT_TRUE(Write(b.get(), name));
        std::string& bytes = FileBytes(name);
        if (type != 5) {
            // The type follows the stamp and the version: patch the first 5 after the stamp.
            const uint32_t crc = Q5EffectsManager::mStateCrc;
            const std::string stamp(reinterpret_cast<const char*>(&crc), 4);
            const size_t at = bytes.find(stamp);
            ASSERT_NE(at, std::string::npos);
            size_t typeAt = bytes.find(std::string("\x05\0\0\0", 4), at + 4);
            ASSERT_NE(typeAt, std::string::npos);
            std::memcpy(&bytes[typeAt], &type, 4);
        }
    };
    writeWith(45, 0, "BadType.q5fxb");
    mLog.clear();
    EXPECT_EQ(Handle<Q5EffectBinary>("BadType.q5fxb").GetObject(), nullptr);
    EXPECT_TRUE(Logged("has effect type 45, outside 0 to 44"));

    writeWith(5, 8, "BadTechnique.q5fxb");   // built in memory: the table index is skipped
    mLog.clear();
    EXPECT_EQ(Handle<Q5EffectBinary>("BadTechnique.q5fxb").GetObject(), nullptr);
    EXPECT_TRUE(Logged("has technique 8, outside 0 to 7"));

    // A block naming a registered type that is no effect data: skipped, reading goes on.
    std::unique_ptr<Q5EffectBinary> b(MakeBinary(5, 0, 0, MakeData({{0, {MakePass(kFlatVertex, kFlatFragment)}}})));
    ASSERT_TRUE(Write(b.get(), "Foreign.q5fxb"));
    std::string& bytes = FileBytes("Foreign.q5fxb");
    uint64_t gl = MetaClassDescription_Typed<Q5EffectBinaryDataCg_GL>::GetMetaClassDescription()->mHash;
    uint64_t other = MetaClassDescription_Typed<PropertySet>::GetMetaClassDescription()->mHash;
    const std::string glBytes(reinterpret_cast<const char*>(&gl), 8);
    const size_t last = bytes.rfind(glBytes);
    ASSERT_NE(last, std::string::npos);
    std::memcpy(&bytes[last], &other, 8);
    mLog.clear();
    Q5EffectBinary* read = Handle<Q5EffectBinary>("Foreign.q5fxb").GetObject();
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(Logged("In Effect Text, Unrecognized Q5EffectData ''"));
    EXPECT_EQ(read->GetEffect(), nullptr);
}

TEST_F(EffectBinaryTest, VariantsAreCachedAndRefusedVariancesGiveTheBinaryItself) {
    std::unique_ptr<Q5EffectBinary> zero(MakeBinary(0, 0x8, 0, MakeData({{0, {MakePass(kFlatVertex, kFlatFragment)}}})));
    std::unique_ptr<Q5EffectBinary> vnd(MakeBinary(0, 0x8, 0x1, MakeData({{0, {MakePass(kFlatVertex, kFlatFragment)}}})));
    ASSERT_TRUE(Write(zero.get(), "NormalMap3Lights_LGT.q5fxb"));
    Handle<Q5EffectBinary> base("NormalMap3Lights_LGT.q5fxb");
    Q5EffectBinary* b = base.GetObject();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetVariance(0x20), base);   // not accepted by the type: dropped to 0
    EXPECT_EQ(b->GetVariance(0x6), base);    // refused
    mLog.clear();
    EXPECT_FALSE(b->GetVariance(0x1).HasObject());   // not there yet: not stored
    EXPECT_TRUE(Logged("Failed to load effect NormalMap3Lights_LGT_VND.q5fxb"));
    ASSERT_TRUE(Write(vnd.get(), "NormalMap3Lights_LGT_VND.q5fxb"));
    mpCache->UnloadAllOfType(MetaClassDescription_Typed<Q5EffectBinary>::GetMetaClassDescription());
    b = base.GetObject();
    ASSERT_NE(b, nullptr);
    Handle<Q5EffectBinary> v = b->GetVariance(0x1);
    ASSERT_TRUE(v.HasObject());
    EXPECT_EQ(v.GetObject()->mEffectVariance, 0x1u);
    EXPECT_EQ(b->GetVariance(0x1), v);
}

TEST_F(EffectBinaryTest, ATextureUsedByTwoPassesGetsOneUnitInBoth) {
    const char* fs =
        "precision mediump float;\n"
        "uniform sampler2D p2b;\n"   // sLightMap
        "uniform sampler2D p27;\n"   // sDiffuseMap
        "void main() { gl_FragColor = texture2D(p27, vec2(0.5)) * texture2D(p2b, vec2(0.5)); }\n";
    const char* fsDiffuseOnly =
        "precision mediump float;\n"
        "uniform sampler2D p2b;\n"
        "void main() { gl_FragColor = texture2D(p2b, vec2(0.5)); }\n";
    std::unique_ptr<Q5EffectBinary> binary(MakeBinary(5, 0, 0, MakeData({{0, {MakePass(kFlatVertex, fs), MakePass(kFlatVertex, fsDiffuseOnly)}}})));
    auto* effect = dynamic_cast<Q5CgEffect_GL*>(binary->GetEffect());
    ASSERT_NE(effect, nullptr);
    const auto& passes = effect->mTechniques[0].mPasses;
    // Units in parameter order: sDiffuseMap (39) is 0, sLightMap (43) is 1, in both passes.
    EXPECT_EQ(passes[0].mUniformLocations[eFXParam_sDiffuseMap], 0);
    EXPECT_EQ(passes[0].mUniformLocations[eFXParam_sLightMap], 1);
    EXPECT_EQ(passes[1].mUniformLocations[eFXParam_sLightMap], 1);
    EXPECT_EQ(passes[1].mUniformLocations[eFXParam_sDiffuseMap], -1);
}

TEST_F(EffectBinaryTest, ADeviceResetRereadsTheFileAndRebuildsTheEffect) {
    std::unique_ptr<Q5EffectBinary> written(MakeBinary(5, 0, 0, MakeData({{0, {MakePass(kFlatVertex, kFlatFragment)}}})));
    ASSERT_TRUE(Write(written.get(), "Text.q5fxb"));
    Handle<Q5EffectBinary> h("Text.q5fxb");
    Q5EffectBinary* b = h.GetObject();
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->GetEffect(), nullptr);
    b->OnDeviceReset();
    Q5EffectBinary* again = h.GetObject();
    ASSERT_NE(again, nullptr);
    Q5Effect* effect = again->GetEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->ValidateTechnique(0));
    // A binary made in memory has no file to go back to: the reset leaves it as it is.
    std::unique_ptr<Q5EffectBinary> inMemory(MakeBinary(5, 0, 0, MakeData({{0, {MakePass(kFlatVertex, kFlatFragment)}}})));
    Q5Effect* kept = inMemory->GetEffect();
    inMemory->OnDeviceReset();
    EXPECT_EQ(inMemory->GetEffect(), kept);
}
