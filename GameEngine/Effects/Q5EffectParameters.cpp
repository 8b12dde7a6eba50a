// The parameter tables and the static sets of the interfaces.

#include "Effects/Q5EffectParameters.h"

#include <initializer_list>

const char* Q5EffectParameters::smParameterNames[eFXParam_Count];
int Q5EffectParameters::smParameterType[eFXParam_Count];
int Q5EffectParameters::smParameterArraySize[eFXParam_Count];

Q5EffectParameters Q5EffectParameters::smParametersForInterface[eEffectInterface_Count];
uint32_t Q5EffectParameters::smMadeCount = 0;
Q5EffectParameters Q5EffectParameters::smLight0Params, Q5EffectParameters::smLight1Params,
    Q5EffectParameters::smLight2Params, Q5EffectParameters::smLight01Params, Q5EffectParameters::smLightDirParams;
Q5EffectParameters Q5EffectParameters::smDirShadowLight0Params, Q5EffectParameters::smDirShadowLight1Params,
    Q5EffectParameters::smDirShadowLight2Params, Q5EffectParameters::smDirShadowLight3Params;
Q5EffectParameters Q5EffectParameters::smMaterialParams, Q5EffectParameters::smEnvMapParams,
    Q5EffectParameters::smDepthOfFieldParams;
Q5EffectParameters Q5EffectParameters::smAEScreenSpaceParams, Q5EffectParameters::smAEScreenSpaceTexturesParams,
    Q5EffectParameters::smAfterEffectParams;
Q5EffectParameters Q5EffectParameters::smAllParameters, Q5EffectParameters::smEmptyParameters;

namespace {

// Inclusive ranges of parameter numbers.
struct Range { int mFirst, mLast; };

Q5EffectParameters SetOf(std::initializer_list<Range> ranges) {
    Q5EffectParameters s;
    for (const Range& r : ranges)
        for (int i = r.mFirst; i <= r.mLast; ++i) s.SetParameter(EffectParameters(i));
    return s;
}

}  // namespace

void Q5EffectParameters::Initialize() {
    static const char* const kNames[] = {
#define QV_NAME(i, name, type) #name,
        QV_EFFECT_PARAMETERS(QV_NAME)
#undef QV_NAME
    };
    static const int kTypes[] = {
#define QV_TYPE(i, name, type) type,
        QV_EFFECT_PARAMETERS(QV_TYPE)
#undef QV_TYPE
    };
    for (int i = 0; i < eFXParam_Count; ++i) {
        smParameterNames[i] = kNames[i];
        smParameterType[i] = kTypes[i];
        smParameterArraySize[i] = 1;
    }
    smParameterArraySize[eFXParam_sSkinningMatrices] = 18;

    smParametersForInterface[eEffectInterface_Matrices] = SetOf({{21, 27}, {34, 35}, {83, 86}, {88, 89}});
    smParametersForInterface[eEffectInterface_Skinning] = SetOf({{103, 103}});
    smParametersForInterface[eEffectInterface_Material] = SetOf({{71, 82}, {87, 87}});
    smParametersForInterface[eEffectInterface_Textures] = SetOf({{28, 28}, {33, 33}, {36, 49}, {64, 64}, {70, 70}});
    smParametersForInterface[eEffectInterface_Lights] = SetOf({{0, 12}});
    smParametersForInterface[eEffectInterface_Shadows] = SetOf({{13, 20}, {29, 32}, {60, 63}});
    smParametersForInterface[eEffectInterface_AEScreenSpace] = SetOf({{50, 59}, {65, 67}, {90, 102}});
    ++smMadeCount;

    smLight0Params = SetOf({{0, 2}});
    smLight1Params = SetOf({{3, 5}});
    smLight2Params = SetOf({{6, 8}});
    smLight01Params = SetOf({{0, 5}});
    smLightDirParams = SetOf({{9, 11}});
    smDirShadowLight0Params = SetOf({{13, 13}, {17, 17}, {29, 29}, {60, 60}});
    smDirShadowLight1Params = SetOf({{14, 14}, {18, 18}, {30, 30}, {61, 61}});
    smDirShadowLight2Params = SetOf({{15, 15}, {19, 19}, {31, 31}, {62, 62}});
    smDirShadowLight3Params = SetOf({{16, 16}, {20, 20}, {32, 32}, {63, 63}});
    smMaterialParams = SetOf({{71, 73}, {80, 82}});
    smEnvMapParams = SetOf({{34, 35}});
    smDepthOfFieldParams = SetOf({{83, 86}});
    smAEScreenSpaceParams = SetOf({{95, 102}});
    smAEScreenSpaceTexturesParams = SetOf({{50, 59}, {65, 67}});
    smAfterEffectParams = Q5EffectParameters();
    smAllParameters = SetOf({{0, 127}});
    smEmptyParameters = Q5EffectParameters();
}

void Q5EffectParameters::CalculateStateCrc(uint32_t& hash) {
    auto step = [&hash](uint32_t v) { hash = (hash * 0x01000193u) ^ v; };
    for (int i = 0; i < eFXParam_Count; ++i) {
        for (const char* c = smParameterNames[i]; c && *c; ++c) step(uint32_t(int32_t(static_cast<signed char>(*c))));
        step(uint32_t(smParameterType[i]));
        step(uint32_t(smParameterArraySize[i]));
    }
    for (const Q5EffectParameters& set : smParametersForInterface)
        for (uint32_t word : set.mWords) step(word);
}
