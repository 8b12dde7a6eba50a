// The front door of the effect system: the 45 effect types with their names,
// source files and accepted feature and variance bits, the shader names built
// from them, validation, the technique every effect begins with, the layout
// stamp of the system (the state CRC) and the back end that makes effects.
#pragma once

#include <cstdint>

#include "Effects/Q5EffectTypes.h"
#include "Foundation/String.h"
#include "ObjectModel/Handle.h"

class Q5EffectBinary;

// The back end: precompiled effect files on ES 2.0, fixed-function effects on ES 1.1.
class Q5EffectManagerImpl {
public:
    virtual ~Q5EffectManagerImpl() = default;
    virtual bool Initialize() = 0;
    virtual Handle<Q5EffectBinary> LoadEffect(Q5EffectType type, unsigned long features, unsigned long variance) = 0;
    virtual void PrepareToRender() = 0;
};

// Loads "<shader name>.q5fxb" through the object cache.
class Q5EffectManagerFXBImpl : public Q5EffectManagerImpl {
public:
    bool Initialize() override { return true; }
    Handle<Q5EffectBinary> LoadEffect(Q5EffectType type, unsigned long features, unsigned long variance) override;
    void PrepareToRender() override {}
};

class Q5EffectsManager {
public:
    enum Features : uint32_t {
        eFeature_SKN = 0x1, eFeature_BMP = 0x2, eFeature_SCM = 0x4, eFeature_LGT = 0x8, eFeature_ENV = 0x10,
        eFeature_AMB = 0x20, eFeature_SPC = 0x40, eFeature_ATST = 0x80, eFeature_SLG = 0x100
    };
    enum Variance : uint32_t {
        eVariance_VND = 0x1, eVariance_2LGT = 0x2, eVariance_1LGT = 0x4, eVariance_0LGT = 0x8,
        eVariance_VNTM = 0x10, eVariance_3SL = 0x20, eVariance_2SL = 0x40, eVariance_1SL = 0x80,
        eVariance_FOG = 0x100
    };
    // Suffixes in the order they are appended, with their bits.
    struct Suffix { uint32_t mBit; const char* mpText; };
    static const Suffix kFeatureSuffixes[9];
    static const Suffix kVarianceSuffixes[9];

    static const char* kEffectName[eEffect_Count];
    static const char* kEffectFile[eEffect_Count];
    static uint32_t    kEffectFeatures[eEffect_Count];
    static uint32_t    kEffectVariance[eEffect_Count];

    static int                  mCurrentTechnique;
    static uint32_t             mStateCrc;
    static Q5EffectManagerImpl* mpImpl;

    static bool Q5InitEffectsSystem();
    static void Q5ReleaseEffectsSystem();
    static bool IsUp() { return mpImpl != nullptr; }

    // Empty when the combination is refused. The system must be up.
    static Handle<Q5EffectBinary> LoadEffect(Q5EffectType type, unsigned long features, unsigned long variance);
    static bool ValidateFeatures(unsigned long features, unsigned long variance);
    static unsigned long GetFeaturesForVariance(unsigned long features, unsigned long variance);
    static String GetShaderName(const String& base, unsigned long features, unsigned long variance);

    // The technique now current (unchanged when none from t on validates).
    static int  SetEffectTechnique(int technique);
    static bool _ValidateTechnique(int technique);
    static void PrepareToRender();
    static void _CalculateStateCrc();

    // Fills the four tables (also done by Q5InitEffectsSystem).
    static void FillTables();
};
