// The shader effect on OpenGL ES 2.0: every pass a linked GLSL program with a
// uniform location per effect parameter (a texture unit for textures), an
// attribute location per vertex stream, its render states and the mask of
// states it overrides.
#pragma once

#include <vector>

#include "Effects/Q5Effect.h"
#include "Render/Q5RenderStateBlock.h"

class Q5VertexBuffer;

class Q5CgEffect_GL : public Q5Effect {
public:
    struct Pass {
        Pass();
        unsigned int       mVertexShader = 0;
        unsigned int       mFragmentShader = 0;
        unsigned int       mProgram = 0;
        int                mUniformLocations[eFXParam_Count];
        int                mAttributeLocations[12];
        Q5RenderStateBlock mStateBlock;
        Q5RenderStateBlock mStateMask;
    };
    struct Technique {
        std::vector<Pass> mPasses;
    };

    explicit Q5CgEffect_GL(Q5EffectType type);
    ~Q5CgEffect_GL() override;

    bool InternalSetFXConstScalar(EffectParameters p, float v) override;
    bool InternalSetFXConstVector(EffectParameters p, const float* v) override;
    bool InternalSetFXConstVectorArray(EffectParameters p, unsigned int count, const float* v) override;
    bool InternalSetFXConstMatrix(EffectParameters p, const float* m) override;
    bool InternalSetFXConstMatrixArray(EffectParameters p, unsigned int count, const float* m) override;
    bool InternalSetFXConstTexture(EffectParameters p, Q5Texture* t) override;
    int  InternalGetNumPasses(int technique) override;
    int  InternalBegin(int technique) override;
    void InternalEnd() override;
    void InternalBeginPass(unsigned int pass) override;
    void InternalEndPass() override;
    bool InternalValidateTechnique(int technique) override;
    void InternalGetNeededParameters(Q5EffectParameters& out) override;
    void InternalDrawPrimitives(const Q5RenderInst& inst, int renderPass) override;

    std::vector<Technique> mTechniques;
    Technique* mpCurrentTechnique = nullptr;
    int        mTechniqueIndex[eEffectTechnique_Count] = {-1, -1, -1, -1, -1, -1, -1, -1};
    Pass*      mpCurrentPass = nullptr;
    bool       mbUniformsChanged = false;

    static Q5CgEffect_GL*  smActiveEffect;
    // Which vertex buffer feeds each attribute location in the current pass.
    static Q5VertexBuffer* smStreamSources[16];

private:
    Technique* Lookup(int technique);
    // The uniform location of p in the current pass; -1 when there is none.
    int Location(EffectParameters p) const;
    void EmulateAlphaTest(const Q5RenderStateBlock& states);
    void BindStreams(const Q5RenderInst& inst);
    void _FreeResoruces();
};
