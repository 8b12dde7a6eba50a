// The fixed vocabulary between the engine and its effects: EffectParameters
// numbers the 108 values an effect pass may read; Q5EffectParameters is a
// 128-bit set over them. Each parameter interface owns a fixed subset.
#pragma once

#include <cstdint>

#include "Effects/Q5EffectParameterList.h"
#include "Effects/Q5EffectTypes.h"

enum EffectParameters {
#define QV_EFFECT_PARAMETER_ENUM(i, name, type) eFXParam_##name = i,
    QV_EFFECT_PARAMETERS(QV_EFFECT_PARAMETER_ENUM)
#undef QV_EFFECT_PARAMETER_ENUM
    eFXParam_Count = 108
};

class Q5EffectParameters {
public:
    enum Type { eType_Float = 1, eType_Vector = 2, eType_Matrix = 3, eType_Texture = 4 };

    uint32_t mWords[4] = {0, 0, 0, 0};

    void SetParameter(EffectParameters p) { mWords[unsigned(p) >> 5] |= 1u << (unsigned(p) & 31); }
    void SetParameters(const Q5EffectParameters& o) {
        for (int i = 0; i < 4; ++i) mWords[i] |= o.mWords[i];
    }
    bool TestParameter(EffectParameters p) const {
        return unsigned(p) < 128 && (mWords[unsigned(p) >> 5] >> (unsigned(p) & 31)) & 1u;
    }
    bool Intersects(const Q5EffectParameters& o) const {
        return (mWords[0] & o.mWords[0]) | (mWords[1] & o.mWords[1]) | (mWords[2] & o.mWords[2]) |
               (mWords[3] & o.mWords[3]);
    }
    bool IsEmpty() const { return !(mWords[0] | mWords[1] | mWords[2] | mWords[3]); }
    bool operator==(const Q5EffectParameters& o) const {
        return mWords[0] == o.mWords[0] && mWords[1] == o.mWords[1] && mWords[2] == o.mWords[2] &&
               mWords[3] == o.mWords[3];
    }

    static void Initialize();
    // FNV-1 steps over names, types, array sizes and interface sets.
    static void CalculateStateCrc(uint32_t& hash);

    static const char* smParameterNames[eFXParam_Count];
    static int         smParameterType[eFXParam_Count];
    static int         smParameterArraySize[eFXParam_Count];

    static Q5EffectParameters smParametersForInterface[eEffectInterface_Count];
    // How many times the sets above were made: what is worked out from them
    // holds while this stays (0: not made, every set empty).
    static uint32_t smMadeCount;
    static Q5EffectParameters smLight0Params, smLight1Params, smLight2Params, smLight01Params, smLightDirParams;
    static Q5EffectParameters smDirShadowLight0Params, smDirShadowLight1Params, smDirShadowLight2Params,
        smDirShadowLight3Params;
    static Q5EffectParameters smMaterialParams, smEnvMapParams, smDepthOfFieldParams;
    static Q5EffectParameters smAEScreenSpaceParams, smAEScreenSpaceTexturesParams, smAfterEffectParams;
    static Q5EffectParameters smAllParameters, smEmptyParameters;
};
