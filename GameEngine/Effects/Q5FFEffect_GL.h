// The fixed-function effect on OpenGL ES 1.1: passes that name the vertex
// streams they read and the render states they override, client arrays set
// once per buffer and stream in a pass, the modelview and projection matrices
// (the projection once per camera and frame). Each effect type's subclass sets
// up the texture units, lights and materials for its passes.
#pragma once

#include <cstdint>
#include <vector>

#include "Effects/Q5Effect.h"
#include "Render/Q5RenderStateBlock.h"
#include "Render/Q5VertexBuffer.h"

class Camera;
class Q5EffectBinary;

class Q5FFEffect_GL : public Q5Effect {
public:
    struct Pass {
        Pass() : mStateBlock(Q5RenderStateBlock::kDefault) {}
        void SetRenderState(unsigned int state, unsigned int value) {
            mStateBlock.InternalSetRenderState(state, value);
            mStateMask.SetStateMask(state);
        }
        Q5VertexDeclaration mStreamMask;
        Q5RenderStateBlock  mStateBlock;
        Q5RenderStateBlock  mStateMask;
    };

    Q5FFEffect_GL(Q5EffectType type, unsigned long features, unsigned long variance);

    // Set up and undo the texture units of pass n.
    virtual void InternalSetTexEnv(unsigned int pass) = 0;
    virtual void InternalClearTexEnv() = 0;
    // Point a client array at a stream (component count, GL type, stride, pointer),
    // give a stream a constant value, switch a client array off.
    virtual void _SetStream(Q5VertexStream stream, unsigned int count, unsigned int glType, int stride,
                            void* pointer);
    virtual void _SetConstantStream(Q5VertexStream stream, unsigned int count, const float* values);
    virtual void _ClearStream(Q5VertexStream stream);

    int  InternalGetNumPasses(int technique) override;
    int  InternalBegin(int technique) override;
    void InternalEnd() override;
    void InternalBeginPass(unsigned int pass) override;
    void InternalEndPass() override;
    bool InternalValidateTechnique(int technique) override;
    void InternalDrawPrimitives(const Q5RenderInst& inst, int renderPass) override;
    void InternalApplyInterface(Q5EffectMatricesInterface* in, const Q5EffectParameterInterface* previous) override;
    void InternalApplyInterface(Q5EffectSkinningInterface*, const Q5EffectParameterInterface*) override {}
    using Q5Effect::InternalApplyInterface;

    // The first draw of a frame loads the projection again.
    static void PrepareToRender() { sgCurrentProjectionCamera = nullptr; }
    static void _LoadProjectionMatrix(Camera* camera);

    unsigned long GetFeatures() const { return mFeatures; }
    unsigned long GetVariance() const { return mVariance; }
    int GetCurrentPassIndex() const { return mCurrentPassIndex; }

    // Which buffer feeds each stream slot's client array in the current pass.
    static Q5VertexBuffer* sgCurrentBuffers[eVertexStream_Count];
    // The camera whose projection the GL projection matrix holds.
    static Camera* sgCurrentProjectionCamera;
    // Whether the context has GL_OES_matrix_palette (looked up by the back end's Initialize).
    static bool sbMatrixPalette;

protected:
    // Appends a pass reading the streams.
    Pass& AddPass(std::initializer_list<int> streams);
    const Pass* CurrentPass() const { return mpCurrentPass; }

    unsigned long     mFeatures;
    unsigned long     mVariance;
    std::vector<Pass> mPasses;
    Pass*             mpCurrentPass = nullptr;
    int               mCurrentPassIndex = -1;
};

// The client-side GL state helpers the effect classes share.
namespace Q5FFState {
void ClientUnit(unsigned int unit);
// Active and client unit; texturing on or off; texture matrix from 16 floats (null: identity).
void Unit(unsigned int unit);
void SetTextureMatrix(unsigned int unit, const float* m);
void BindTexture(unsigned int unit, Q5Texture* texture);
void DisableUnit(unsigned int unit);
// The current colour; while colour material is on, the ambient and diffuse material too.
void Colour(float r, float g, float b, float a);
// Colour material on (the material taking the current colour) or off.
void ColourMaterial(bool on);
// A new context: white, colour material off.
void ResetColour();
}  // namespace Q5FFState
