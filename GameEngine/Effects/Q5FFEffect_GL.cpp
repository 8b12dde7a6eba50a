// Passes, client arrays and matrices of the fixed-function effects.

#include "Effects/Q5FFEffect_GL.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstring>

#include "Effects/Q5EffectMatricesInterface.h"
#include "Effects/Q5EffectsManager.h"
#include "Platforms/GL/GLApi.h"
#include "Render/Q5IndexBuffer.h"
#include "Render/Q5RenderInst.h"
#include "Render/Q5Texture.h"
#include "Render/RenderDevice.h"
#include "Scene/Camera.h"

Q5VertexBuffer* Q5FFEffect_GL::sgCurrentBuffers[eVertexStream_Count] = {};
Camera* Q5FFEffect_GL::sgCurrentProjectionCamera = nullptr;
bool Q5FFEffect_GL::sbMatrixPalette = false;

namespace {
// The only technique of the fixed-function path.
constexpr int kTechnique = 6;
#ifndef GL_MATRIX_PALETTE_OES
#define GL_MATRIX_PALETTE_OES 0x8840
#endif
// The storage of a plain-memory buffer, which hands out its address only while locked.
void* MemoryOf(Q5VertexBuffer* vb) {
    if (vb->IsLocked()) return vb->GetData();
    if (!vb->Lock()) return nullptr;
    void* data = vb->GetData();
    vb->Unlock();
    return data;
}

}  // namespace

Q5FFEffect_GL::Q5FFEffect_GL(Q5EffectType type, unsigned long features, unsigned long variance)
    : Q5Effect(type), mFeatures(features), mVariance(variance) {}

Q5FFEffect_GL::Pass& Q5FFEffect_GL::AddPass(std::initializer_list<int> streams) {
    mPasses.emplace_back();
    for (int s : streams) mPasses.back().mStreamMask.AddStream(unsigned(s));
    return mPasses.back();
}

bool Q5FFEffect_GL::InternalValidateTechnique(int technique) { return technique == kTechnique; }

int Q5FFEffect_GL::InternalGetNumPasses(int) { return int(mPasses.size()); }

int Q5FFEffect_GL::InternalBegin(int) { return int(mPasses.size()); }

void Q5FFEffect_GL::InternalBeginPass(unsigned int n) {
    if (n >= mPasses.size()) return;
    mCurrentPassIndex = int(n);
    mpCurrentPass = &mPasses[n];
    InternalSetTexEnv(n);
}

void Q5FFEffect_GL::InternalEndPass() {
    RenderDevice::SetIndexBuffer(nullptr);
    gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
    for (int s = 0; s < eVertexStream_Count; ++s) {
        if (mpCurrentPass && mpCurrentPass->mStreamMask.HasStream(unsigned(s))) _ClearStream(Q5VertexStream(s));
        sgCurrentBuffers[s] = nullptr;
    }
    mpCurrentPass = nullptr;
    mCurrentPassIndex = -1;
}

void Q5FFEffect_GL::InternalEnd() {
    InternalClearTexEnv();
    // The palette exists only with its extension (Mesa's ES 1.1 has none).
    if ((mFeatures & Q5EffectsManager::eFeature_SKN) && sbMatrixPalette)
        gGL.Disable(GL_MATRIX_PALETTE_OES);
}

void Q5FFEffect_GL::_LoadProjectionMatrix(Camera* camera) {
    if (camera == sgCurrentProjectionCamera) return;
    sgCurrentProjectionCamera = camera;
    Matrix4 projection;
    projection.Identity();
    if (camera) projection = camera->GetProjectionMatrix();
    const Matrix4 m = projection * Q5EffectMatricesInterface::OrientationMatrix(RenderDevice::mCurrentDeviceOrientation);
    gGL.MatrixMode(GL_PROJECTION);
    gGL.LoadMatrixf(&m.m[0][0]);
}

void Q5FFEffect_GL::InternalApplyInterface(Q5EffectMatricesInterface* in, const Q5EffectParameterInterface*) {
    Matrix4 position, view;
    in->GetPositionMatrix(position);
    view.Identity();
    if (in->mpCamera) view = in->mpCamera->GetViewMatrix();
    const Matrix4 m = position * in->mWorld * view;
    _LoadProjectionMatrix(in->mpCamera);
    gGL.MatrixMode(GL_MODELVIEW);
    gGL.LoadMatrixf(&m.m[0][0]);
}

void Q5FFEffect_GL::_SetStream(Q5VertexStream stream, unsigned int count, unsigned int glType, int stride,
                               void* pointer) {
    switch (stream) {
    case eVertexStream_Position:
    case eVertexStream_OutlinePosition:
        gGL.EnableClientState(GL_VERTEX_ARRAY);
        gGL.VertexPointer(GLint(count), glType, stride, pointer);
        break;
    case eVertexStream_UV0:
    case eVertexStream_UV1:
        gGL.ClientActiveTexture(stream == eVertexStream_UV0 ? GL_TEXTURE0 : GL_TEXTURE1);
        gGL.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        gGL.TexCoordPointer(GLint(count), glType, stride, pointer);
        break;
    case eVertexStream_Normal:
        if (count == 3 || count == 4) {
            gGL.EnableClientState(GL_NORMAL_ARRAY);
            gGL.NormalPointer(glType, stride, pointer);
        } else {
            gGL.DisableClientState(GL_NORMAL_ARRAY);
            gGL.Normal3f(0.0f, 0.0f, 1.0f);
        }
        break;
    case eVertexStream_Color:
        if (count == 4 && glType == GL_UNSIGNED_BYTE) {
            gGL.EnableClientState(GL_COLOR_ARRAY);
            gGL.ColorPointer(4, GL_UNSIGNED_BYTE, stride, pointer);
        } else {
            gGL.DisableClientState(GL_COLOR_ARRAY);
            Q5FFState::Colour(1.0f, 1.0f, 1.0f, 1.0f);
        }
        break;
    default: break;
    }
}

void Q5FFEffect_GL::_ClearStream(Q5VertexStream stream) {
    switch (stream) {
    case eVertexStream_Position:
    case eVertexStream_OutlinePosition: gGL.DisableClientState(GL_VERTEX_ARRAY); break;
    case eVertexStream_UV0:
    case eVertexStream_UV1:
        gGL.ClientActiveTexture(stream == eVertexStream_UV0 ? GL_TEXTURE0 : GL_TEXTURE1);
        gGL.DisableClientState(GL_TEXTURE_COORD_ARRAY);
        break;
    case eVertexStream_Normal: gGL.DisableClientState(GL_NORMAL_ARRAY); break;
    case eVertexStream_Color: gGL.DisableClientState(GL_COLOR_ARRAY); break;
    default: break;
    }
}

void Q5FFEffect_GL::_SetConstantStream(Q5VertexStream stream, unsigned int count, const float* v) {
    switch (stream) {
    case eVertexStream_UV0:
    case eVertexStream_UV1: {
        const GLenum unit = stream == eVertexStream_UV0 ? GL_TEXTURE0 : GL_TEXTURE1;
        gGL.ClientActiveTexture(unit);
        gGL.ActiveTexture(unit);
        gGL.DisableClientState(GL_TEXTURE_COORD_ARRAY);
        break;
    }
    case eVertexStream_Normal:
        gGL.DisableClientState(GL_NORMAL_ARRAY);
        gGL.Normal3f(v[0], count > 1 ? v[1] : 0.0f, count > 2 ? v[2] : 0.0f);
        break;
    case eVertexStream_Color:
        gGL.DisableClientState(GL_COLOR_ARRAY);
        if (count == 1) Q5FFState::Colour(1.0f, 1.0f, 1.0f, v[0]);
        else Q5FFState::Colour(v[0], v[1], count > 2 ? v[2] : 0.0f, count > 3 ? v[3] : 1.0f);
        break;
    default: break;
    }
}

void Q5FFEffect_GL::InternalDrawPrimitives(const Q5RenderInst& inst, int) {
    if (!mpCurrentPass) return;
    SetPrarametersForRenderingFixed(inst);
    Pass& pass = *mpCurrentPass;
    RenderDevice::SetMergedRenderStateBlock(inst.mRenderState, pass.mStateBlock, pass.mStateMask);
    bool bound[eVertexStream_Count] = {};
    // Newest stream first: a stream added later overrides the components of earlier ones.
    for (const Q5RenderStream* stream = inst.mpStreams; stream; stream = stream->mpNext) {
        Q5VertexBuffer* vb = stream->mpVertexBuffer;
        if (!vb) continue;
        for (int s = 0; s < eVertexStream_Count; ++s) {
            if (bound[s]) continue;
            if (sgCurrentBuffers[s] == vb) {
                bound[s] = true;
                continue;
            }
            const Q5VertexBuffer::Component& c = vb->mComponents[s];
            if (!pass.mStreamMask.HasStream(unsigned(s)) || c.mType == eVCT_None) continue;
            if (vb->mbHasConstantValue) {
                float values[4] = {0.0f, 0.0f, 0.0f, 1.0f};
                std::memcpy(values, vb->mConstantValue, sizeof values);
                _SetConstantStream(Q5VertexStream(s), std::min(c.mCount, 4u), values);
            } else {
                // A buffer in plain memory feeds client pointers; a GL buffer, offsets into it.
                const bool memory = vb->GetUsage() == eVBUsage_Memory;
                const uintptr_t base = memory ? uintptr_t(MemoryOf(vb)) : 0;
                // Plain memory without storage: GL would read from address 0.
                if (memory && !base) continue;
                gGL.BindBuffer(GL_ARRAY_BUFFER, vb->GetGLBuffer());
                _SetStream(Q5VertexStream(s), c.mCount, VTypeToGLenum(c.mType), vb->mVertSize,
                           reinterpret_cast<void*>(base + c.mOffset));
            }
            bound[s] = true;
            sgCurrentBuffers[s] = vb;
        }
    }
    inst.SendDrawCalls();
}

namespace Q5FFState {

void ClientUnit(unsigned int unit) { gGL.ClientActiveTexture(GL_TEXTURE0 + unit); }

void Unit(unsigned int unit) { gGL.ActiveTexture(GL_TEXTURE0 + unit); }

void SetTextureMatrix(unsigned int unit, const float* m) {
    Unit(unit);
    gGL.MatrixMode(GL_TEXTURE);
    if (m) gGL.LoadMatrixf(m);
    else gGL.LoadIdentity();
    gGL.MatrixMode(GL_MODELVIEW);
}

void BindTexture(unsigned int unit, Q5Texture* texture) {
    Unit(unit);
    gGL.BindTexture(GL_TEXTURE_2D, texture ? texture->GetGLTexture() : 0);
    if (unit < 16) RenderDevice::mpCurTex[unit] = texture;
}

void DisableUnit(unsigned int unit) {
    Unit(unit);
    gGL.Disable(GL_TEXTURE_2D);
    gGL.BindTexture(GL_TEXTURE_2D, 0);
    if (unit < 16) RenderDevice::mpCurTex[unit] = nullptr;
}

namespace {
// The current colour as last sent (GL starts at white) and whether colour material is on.
float sColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
bool  sbColourMaterial = false;
}  // namespace

// Some drivers (Mesa's among them) load the tracked material from the current
// colour only when that colour changes while colour material is on, not when it
// is switched on: the material is given the colour here as well, so a lit draw
// never keeps the black material of start-up.
void Colour(float r, float g, float b, float a) {
    sColour[0] = r, sColour[1] = g, sColour[2] = b, sColour[3] = a;
    gGL.Color4f(r, g, b, a);
    if (!sbColourMaterial) return;
    gGL.Disable(GL_COLOR_MATERIAL);
    gGL.Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, sColour);
    gGL.Enable(GL_COLOR_MATERIAL);
}

void ColourMaterial(bool on) {
    if (on && !sbColourMaterial) gGL.Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, sColour);
    sbColourMaterial = on;
    if (on) gGL.Enable(GL_COLOR_MATERIAL);
    else gGL.Disable(GL_COLOR_MATERIAL);
}

void ResetColour() {
    sColour[0] = sColour[1] = sColour[2] = sColour[3] = 1.0f;
    sbColourMaterial = false;
}

}  // namespace Q5FFState
