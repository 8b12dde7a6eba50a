// The eight fixed-function effect types: the lit mesh, four cartoon looks,
// text and the two depth-only pre-passes. Each sets up the texture units for
// its passes and takes the values of a draw from the parameter interfaces.
#pragma once

#include "Effects/Q5FFEffect_GL.h"

class Q5FFEffectMesh_GL : public Q5FFEffect_GL {
public:
    Q5FFEffectMesh_GL(unsigned long features, unsigned long variance);
    void InternalGetNeededParameters(Q5EffectParameters& out) override;
    void InternalSetTexEnv(unsigned int pass) override;
    void InternalClearTexEnv() override;
    using Q5FFEffect_GL::InternalApplyInterface;
    void InternalApplyInterface(Q5EffectTexturesInterface* in, const Q5EffectParameterInterface* previous) override;
    void InternalApplyInterface(Q5EffectMaterialInterface* in, const Q5EffectParameterInterface* previous) override;
    void InternalApplyInterface(Q5EffectLightsInterface* in, const Q5EffectParameterInterface* previous) override;

    // GL quadratic and linear attenuation of a point light of these distances.
    static void Attenuation(float maxDistance, float minDistance, bool distanceComp, float& linear, float& quadratic);

private:
    bool LightMapped() const;
};

// Outline pass (inverted culling, silhouette colour), then the toon-ramp pass.
class Q5FFEffectCartoon_GL : public Q5FFEffect_GL {
public:
    Q5FFEffectCartoon_GL(unsigned long features, unsigned long variance, Q5EffectType type = eEffect_NPRendering);
    void InternalGetNeededParameters(Q5EffectParameters& out) override;
    void InternalSetTexEnv(unsigned int pass) override;
    void InternalClearTexEnv() override;
    void _SetStream(Q5VertexStream stream, unsigned int count, unsigned int glType, int stride, void* pointer) override;
    void _ClearStream(Q5VertexStream stream) override;
    using Q5FFEffect_GL::InternalApplyInterface;
    void InternalApplyInterface(Q5EffectTexturesInterface* in, const Q5EffectParameterInterface* previous) override;
    void InternalApplyInterface(Q5EffectMaterialInterface* in, const Q5EffectParameterInterface* previous) override;

protected:
    // The stream that feeds texture unit 0 (the lighting byte, or the normal for
    // the environment look) and its component count.
    int      mUnit0Stream = eVertexStream_Unused11;
    unsigned mUnit0Count = 2;
};

// Cartoon sets without outline: drawn untextured in (1, 0, 1, 1).
class Q5FFEffectCartoonNoOutline_GL : public Q5FFEffect_GL {
public:
    Q5FFEffectCartoonNoOutline_GL(unsigned long features, unsigned long variance);
    void InternalGetNeededParameters(Q5EffectParameters& out) override;
    void InternalSetTexEnv(unsigned int pass) override;
    void InternalClearTexEnv() override;
    using Q5FFEffect_GL::InternalApplyInterface;
    void InternalApplyInterface(Q5EffectTexturesInterface* in, const Q5EffectParameterInterface* previous) override;
};

// The ramp looked up by the view-space normal.
class Q5FFEffectCartoonEnv_GL : public Q5FFEffectCartoon_GL {
public:
    Q5FFEffectCartoonEnv_GL(unsigned long features, unsigned long variance);
    void InternalSetTexEnv(unsigned int pass) override;
    using Q5FFEffectCartoon_GL::InternalApplyInterface;
    void InternalApplyInterface(Q5EffectMatricesInterface* in, const Q5EffectParameterInterface* previous) override;
};

// The lighting byte through the device's smooth-light texture, plus the ambient colour.
class Q5FFEffectCartoonSmooth_GL : public Q5FFEffectCartoon_GL {
public:
    Q5FFEffectCartoonSmooth_GL(unsigned long features, unsigned long variance);
    void InternalGetNeededParameters(Q5EffectParameters& out) override;
    void InternalSetTexEnv(unsigned int pass) override;
    using Q5FFEffectCartoon_GL::InternalApplyInterface;
    void InternalApplyInterface(Q5EffectTexturesInterface* in, const Q5EffectParameterInterface* previous) override;
    void InternalApplyInterface(Q5EffectMaterialInterface*, const Q5EffectParameterInterface*) override {}
    void InternalApplyInterface(Q5EffectLightsInterface* in, const Q5EffectParameterInterface* previous) override;
};

class Q5FFEffectText_GL : public Q5FFEffect_GL {
public:
    Q5FFEffectText_GL(unsigned long features, unsigned long variance);
    void InternalGetNeededParameters(Q5EffectParameters& out) override;
    void InternalSetTexEnv(unsigned int pass) override;
    void InternalClearTexEnv() override;
    using Q5FFEffect_GL::InternalApplyInterface;
    void InternalApplyInterface(Q5EffectTexturesInterface* in, const Q5EffectParameterInterface* previous) override;
    void InternalApplyInterface(Q5EffectMaterialInterface* in, const Q5EffectParameterInterface* previous) override;
};

// Depth only: colour writes off.
class Q5FFEffectPreZ_GL : public Q5FFEffect_GL {
public:
    Q5FFEffectPreZ_GL(unsigned long features, unsigned long variance, Q5EffectType type = eEffect_ScenePreZ);
    void InternalGetNeededParameters(Q5EffectParameters& out) override;
    void InternalSetTexEnv(unsigned int) override {}
    void InternalClearTexEnv() override {}
};

class Q5FFEffectPreZAlphaTest_GL : public Q5FFEffectPreZ_GL {
public:
    Q5FFEffectPreZAlphaTest_GL(unsigned long features, unsigned long variance)
        : Q5FFEffectPreZ_GL(features, variance, eEffect_ScenePreZAlphaTest) {}
};
