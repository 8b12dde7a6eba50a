// One drawable effect of one type and feature/variance combination: its
// techniques of passes and the parameters they read. Callers drive it as
// Begin, then BeginPass / DrawPrimitives... / EndPass per pass, then End; each
// draw first brings the parameters up to date from the render instance's
// interfaces, skipping those whose content hash the pass has already seen.
#pragma once

#include <cstdint>

#include "Effects/Q5EffectParameters.h"
#include "Effects/Q5EffectTypes.h"

class Color;
class Matrix4;
class Q5Texture;
class Vector3;
class Vector4;
struct Q5RenderInst;
class Q5EffectParameterInterface;
class Q5EffectAEScreenSpaceInterface;
class Q5EffectLightsInterface;
class Q5EffectMaterialInterface;
class Q5EffectMatricesInterface;
class Q5EffectShadowsInterface;
class Q5EffectSkinningInterface;
class Q5EffectTexturesInterface;

class Q5Effect {
public:
    explicit Q5Effect(Q5EffectType type) : mEffectType(type) {}
    virtual ~Q5Effect() = default;
    Q5Effect(const Q5Effect&) = delete;
    Q5Effect& operator=(const Q5Effect&) = delete;

    void Initialize();
    int  Begin();
    void BeginPass(unsigned int pass) { InternalBeginPass(pass); }
    void EndPass();
    void End() { InternalEnd(); }
    bool ValidateTechnique(int technique) { return InternalValidateTechnique(technique); }
    int  GetNumPasses(int technique) { return InternalGetNumPasses(technique); }
    void DrawPrimitives(const Q5RenderInst& inst, int renderPass) { InternalDrawPrimitives(inst, renderPass); }

    bool SetFXConst(EffectParameters p, float v) { return InternalSetFXConstScalar(p, v); }
    bool SetFXConst(EffectParameters p, const Vector3& v, float w);
    bool SetFXConst(EffectParameters p, const Vector4& v);
    bool SetFXConst(EffectParameters p, const Color& c);
    bool SetFXConst(EffectParameters p, const Matrix4& m);
    bool SetFXConstArray(EffectParameters p, unsigned long count, const Matrix4* m);
    bool SetTexture(EffectParameters p, Q5Texture* t) { return InternalSetFXConstTexture(p, t); }

    // Whether any interface was applied.
    bool SetPrarametersForRendering(const Q5RenderInst& inst);
    // The same for effects without shader constants: each interface hands
    // itself to the effect (ApplyFixed).
    bool SetPrarametersForRenderingFixed(const Q5RenderInst& inst);

    Q5EffectType GetEffectType() const { return mEffectType; }
    const Q5EffectParameters& GetNeededParameters() const { return mNeededParameters; }

    // What the current pass last applied, per interface slot; forgotten at every EndPass.
    static uint32_t smCurrentInterfaceHash[eEffectInterface_Count];
    static const Q5EffectParameterInterface* smCurrentInterface[eEffectInterface_Count];

    virtual bool InternalSetFXConstScalar(EffectParameters, float) { return false; }
    virtual bool InternalSetFXConstVector(EffectParameters, const float*) { return false; }
    virtual bool InternalSetFXConstVectorArray(EffectParameters, unsigned int, const float*) { return false; }
    virtual bool InternalSetFXConstMatrix(EffectParameters, const float*) { return false; }
    virtual bool InternalSetFXConstMatrixArray(EffectParameters, unsigned int, const float*) { return false; }
    virtual bool InternalSetFXConstTexture(EffectParameters, Q5Texture*) { return false; }
    virtual int  InternalGetNumPasses(int technique) = 0;
    virtual int  InternalBegin(int technique) = 0;
    virtual void InternalEnd() = 0;
    virtual void InternalBeginPass(unsigned int pass) = 0;
    virtual void InternalEndPass() = 0;
    virtual void InternalBeginInterface(EffectInterfaceType) {}
    virtual void InternalEndInterface(EffectInterfaceType) {}
    virtual bool InternalValidateTechnique(int technique) = 0;
    virtual void InternalGetNeededParameters(Q5EffectParameters& out) = 0;
    virtual void InternalInitialize() {}
    virtual void InternalDrawPrimitives(const Q5RenderInst& inst, int renderPass) = 0;
    virtual void InternalApplyInterface(Q5EffectAEScreenSpaceInterface*, const Q5EffectParameterInterface*) {}
    virtual void InternalApplyInterface(Q5EffectLightsInterface*, const Q5EffectParameterInterface*) {}
    virtual void InternalApplyInterface(Q5EffectMaterialInterface*, const Q5EffectParameterInterface*) {}
    virtual void InternalApplyInterface(Q5EffectMatricesInterface*, const Q5EffectParameterInterface*) {}
    virtual void InternalApplyInterface(Q5EffectShadowsInterface*, const Q5EffectParameterInterface*) {}
    virtual void InternalApplyInterface(Q5EffectSkinningInterface*, const Q5EffectParameterInterface*) {}
    virtual void InternalApplyInterface(Q5EffectTexturesInterface*, const Q5EffectParameterInterface*) {}

protected:
    bool ApplyInterfaces(const Q5RenderInst& inst, bool fixed);

    Q5EffectType       mEffectType;
    Q5EffectParameters mNeededParameters;

private:
    // The interface slots whose parameters the effect needs, a bit each: worked
    // out once (every draw asks) and again after Initialize or when the
    // interfaces' parameter sets were made again since (mSlotsOf: ~0u, none yet).
    uint32_t NeededSlots();
    uint32_t mNeededSlots = 0;
    uint32_t mSlotsOf = ~0u;
};
