// The effects manager: resource names from type, features and variance;
// refused combinations; the technique choice; the back end by GL version;
// the parameter tables and the state stamp.
#include "EffectsFixture.h"

#include "Effects/Q5EffectManagerFFImpl_GL.h"

#include "Effects/Q5EffectParameters.h"

namespace {

class EffectsManagerTest : public EffectsFixture {
protected:
    void SetUp() override {
        EffectsFixture::SetUp();
        Q5EffectsManager::mpImpl = &mBackEnd;
    }
    void TearDown() override {
        Q5EffectsManager::mpImpl = nullptr;
        EffectsFixture::TearDown();
    }
    // The resource name a request loads, "" when refused.
    std::string Requested(int type, unsigned long f, unsigned long v) {
        mLog.clear();
        Handle<Q5EffectBinary> h = Q5EffectsManager::LoadEffect(Q5EffectType(type), f, v);
        return h.IsEmpty() ? std::string() : std::string(h.GetObjectName());
    }
    Q5EffectManagerFXBImpl mBackEnd;
};

// A stand-in effect validating only the techniques it is given.
class TechniqueEffect : public Q5Effect {
public:
    explicit TechniqueEffect(std::vector<int> valid) : Q5Effect(eEffect_NormalMap3Lights), mValid(std::move(valid)) {}
    int  InternalGetNumPasses(int) override { return 1; }
    int  InternalBegin(int) override { return 1; }
    void InternalEnd() override {}
    void InternalBeginPass(unsigned) override {}
    void InternalEndPass() override {}
    bool InternalValidateTechnique(int t) override {
        return std::find(mValid.begin(), mValid.end(), t) != mValid.end();
    }
    void InternalGetNeededParameters(Q5EffectParameters&) override {}
    void InternalDrawPrimitives(const Q5RenderInst&, int) override {}
    std::vector<int> mValid;
};

}  // namespace

TEST_F(EffectsManagerTest, NamesFollowTheSuffixOrderAndRefusedCombinationsGiveNoHandle) {
    struct Case { int type; unsigned long f, v; const char* name; };
    const Case cases[] = {
        {5, 0x1FF, 0x1FF, "Text.q5fxb"},                                      // every bit stripped
        {0, 0x46, 0x8, "NormalMap3Lights_0LGT.q5fxb"},                        // "_0LGT" drops 0x146
        {0, 0x4, 0, ""},                                                      // "_SCM" without "_SPC"
        {0, 0x0, 0x1, ""},                                                    // "_VND" without "_LGT"
        {0, 0x8, 0x1, "NormalMap3Lights_LGT_VND.q5fxb"},
        {0, 0x0, 0x6, ""},                                                    // two light counts
        {10, 0x0, 0x60, ""},                                                  // two shadow counts
        {10, 0x0, 0x20, "SceneShadowBuffer_3SL.q5fxb"},
        {10, 0x1, 0x20, "SceneShadowBuffer_SKN_3SL.q5fxb"},
        {1, 0x0, 0x6, "NPRendering.q5fxb"},                                   // variance dropped first
        {0, 0x9B, 0x4, "NormalMap3Lights_SKN_BMP_ENV_LGT_ATST_1LGT.q5fxb"},
        {0, 0x1FF & ~0x4ul, 0x111, "NormalMap3Lights_SKN_BMP_ENV_LGT_AMB_SPC_ATST_SLG_VND_VNTM_FOG.q5fxb"},
        {0, 0x8, 0x9, ""},                                                    // "_0LGT" with "_VND"
        {12, 0x1, 0, "FXScreenSpaceUV_SKN.q5fxb"},
        {44, 0x1, 0x1, "FX_OutlineBlur.q5fxb"},
        {45, 0, 0, ""},                                                       // no such type
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Requested(c.type, c.f, c.v), c.name) << c.type << " " << c.f << " " << c.v;
        if (*c.name) EXPECT_TRUE(Logged(std::string("Failed to load effect ") + c.name)) << c.name;
        else EXPECT_TRUE(mLog.empty());
    }
}

TEST_F(EffectsManagerTest, ShaderNameAppendsVarianceOnlyWhenNotZero) {
    EXPECT_EQ(Q5EffectsManager::GetShaderName("Base", 0x1FF, 0), "Base_SKN_BMP_ENV_SCM_LGT_AMB_SPC_ATST_SLG");
    EXPECT_EQ(Q5EffectsManager::GetShaderName("Base", 0, 0x1FF), "Base_VND_2LGT_1LGT_0LGT_VNTM_3SL_2SL_1SL_FOG");
    EXPECT_EQ(Q5EffectsManager::GetFeaturesForVariance(0x1FF, 0x8), 0x1FFul & ~0x146ul);
    EXPECT_EQ(Q5EffectsManager::GetFeaturesForVariance(0x1FF, 0x4), 0x1FFul);
}

TEST_F(EffectsManagerTest, TechniqueIsTheFirstValidFromTheRequestAndSevenNeverFallsBack) {
    Q5EffectBinary* reference = MakeBinary(0, 0x9B, 0, nullptr);
    reference->SetEffect(new TechniqueEffect({2, 5, 7}));
    mpCache->AddCachedObject("NormalMap3Lights_SKN_BMP_ENV_LGT_ATST.q5fxb", reference);
    Q5EffectsManager::mCurrentTechnique = 0;
    EXPECT_EQ(Q5EffectsManager::SetEffectTechnique(0), 2);
    EXPECT_EQ(Q5EffectsManager::SetEffectTechnique(3), 5);
    EXPECT_EQ(Q5EffectsManager::SetEffectTechnique(6), 5);   // 6 does not validate: unchanged
    EXPECT_EQ(Q5EffectsManager::SetEffectTechnique(9), 5);   // above 7 tries nothing
    static_cast<TechniqueEffect*>(reference->GetEffect())->mValid = {1};
    EXPECT_EQ(Q5EffectsManager::SetEffectTechnique(7), 5);   // 7 alone, no fall-back to 0-6
    static_cast<TechniqueEffect*>(reference->GetEffect())->mValid = {7};
    EXPECT_EQ(Q5EffectsManager::SetEffectTechnique(7), 7);
    Q5EffectsManager::mCurrentTechnique = 0;
}

TEST_F(EffectsManagerTest, NoReferenceEffectValidatesNothing) {
    Q5EffectsManager::mCurrentTechnique = 3;
    EXPECT_EQ(Q5EffectsManager::SetEffectTechnique(0), 3);
    EXPECT_TRUE(Logged("Failed to load effect NormalMap3Lights_SKN_BMP_ENV_LGT_ATST.q5fxb"));
    Q5EffectsManager::mCurrentTechnique = 0;
}

TEST_F(EffectsManagerTest, ParameterTablesMatchTheInterfaceColumn) {
    // Interface of each parameter by number, -1 for none.
    auto interfaceOf = [](int i) {
        if (i <= 12) return 4;
        if (i <= 20) return 5;
        if (i <= 27) return 0;
        if (i == 28) return 3;
        if (i <= 32) return 5;
        if (i == 33) return 3;
        if (i <= 35) return 0;
        if (i <= 49) return 3;
        if (i <= 59) return 6;
        if (i <= 63) return 5;
        if (i == 64) return 3;
        if (i <= 67) return 6;
        if (i <= 69) return -1;
        if (i == 70) return 3;
        if (i <= 82) return 2;
        if (i <= 86) return 0;
        if (i == 87) return 2;
        if (i <= 89) return 0;
        if (i <= 102) return 6;
        if (i == 103) return 1;
        return -1;
    };
    for (int i = 0; i < eFXParam_Count; ++i)
        for (int j = 0; j < eEffectInterface_Count; ++j)
            EXPECT_EQ(Q5EffectParameters::smParametersForInterface[j].TestParameter(EffectParameters(i)),
                      interfaceOf(i) == j) << "parameter " << i << " interface " << j;
    EXPECT_STREQ(Q5EffectParameters::smParameterNames[26], "sWorldViewMatrix");
    EXPECT_STREQ(Q5EffectParameters::smParameterNames[107], "sDebugDiffuseLightIntensity");
    EXPECT_EQ(Q5EffectParameters::smParameterArraySize[103], 18);
    EXPECT_EQ(Q5EffectParameters::smParameterType[39], Q5EffectParameters::eType_Texture);

    Q5EffectParameters set;
    for (int i = 0; i < 128; ++i) EXPECT_FALSE(set.TestParameter(EffectParameters(i)));
    for (int i = 0; i < 128; ++i) EXPECT_TRUE(Q5EffectParameters::smAllParameters.TestParameter(EffectParameters(i)));
    set.SetParameters(Q5EffectParameters::smLight01Params);
    EXPECT_EQ(set.mWords[0], 0x3Fu);
    EXPECT_EQ(set.mWords[1] | set.mWords[2] | set.mWords[3], 0u);
}

TEST_F(EffectsManagerTest, StateCrcIsTheStampOfThisLayoutAndFollowsTheTables) {
    Q5EffectsManager::_CalculateStateCrc();
    const uint32_t stamp = Q5EffectsManager::mStateCrc;
    // The stamp every effect file built by this engine carries.
    EXPECT_EQ(stamp, 0xDB9A4612u) << std::hex << stamp;
    Q5EffectsManager::_CalculateStateCrc();
    EXPECT_EQ(Q5EffectsManager::mStateCrc, stamp);
    const char* saved = Q5EffectParameters::smParameterNames[50];
    Q5EffectParameters::smParameterNames[50] = "sRenderTargetMaps";
    Q5EffectsManager::_CalculateStateCrc();
    EXPECT_NE(Q5EffectsManager::mStateCrc, stamp);
    Q5EffectParameters::smParameterNames[50] = saved;
    Q5EffectParameters::smParameterArraySize[103] = 17;
    Q5EffectsManager::_CalculateStateCrc();
    EXPECT_NE(Q5EffectsManager::mStateCrc, stamp);
    Q5EffectParameters::Initialize();
}

TEST_F(EffectsManagerTest, BackEndFollowsTheGLVersion) {
    Q5EffectsManager::mpImpl = nullptr;
    ASSERT_TRUE(StartGL(false));
    ASSERT_TRUE(Q5EffectsManager::Q5InitEffectsSystem());
    Q5EffectManagerImpl* first = Q5EffectsManager::mpImpl;
    ASSERT_TRUE(Q5EffectsManager::Q5InitEffectsSystem());
    EXPECT_EQ(Q5EffectsManager::mpImpl, first);   // one back end
    mLog.clear();
    EXPECT_NE(dynamic_cast<Q5EffectManagerFFImpl_GL*>(Q5EffectsManager::mpImpl), nullptr);
    EXPECT_FALSE(Q5EffectsManager::LoadEffect(eEffect_Text, 0, 0).IsEmpty());
    EXPECT_TRUE(Q5EffectsManager::LoadEffect(eEffect_Movie, 0, 0).IsEmpty());
    EXPECT_TRUE(Logged("WARNING! Failed to load effect Movie with features = 0, variance = 0"));
    Q5EffectsManager::Q5ReleaseEffectsSystem();
    EXPECT_EQ(Q5EffectsManager::mpImpl, nullptr);
    mpContext.reset();

    ASSERT_TRUE(StartGL(true));
    ASSERT_TRUE(Q5EffectsManager::Q5InitEffectsSystem());
    EXPECT_NE(dynamic_cast<Q5EffectManagerFXBImpl*>(Q5EffectsManager::mpImpl), nullptr);
}
