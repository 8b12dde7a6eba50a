// Passes as GL programs: technique lookup, constant uploads, texture units,
// alpha-test emulation and vertex-stream binding.

#include "Effects/Q5CgEffect_GL.h"

#include <algorithm>
#include <cstring>

#include "Platforms/GL/GLApi.h"
#include "Render/Q5IndexBuffer.h"
#include "Render/Q5RenderInst.h"
#include "Render/Q5Texture.h"
#include "Render/Q5VertexBuffer.h"
#include "Render/RenderDevice.h"

extern GLApi gGL;

Q5CgEffect_GL* Q5CgEffect_GL::smActiveEffect = nullptr;
Q5VertexBuffer* Q5CgEffect_GL::smStreamSources[16] = {};

namespace {
}

Q5CgEffect_GL::Pass::Pass() : mStateBlock(Q5RenderStateBlock::kDefault), mStateMask(Q5RenderStateBlock::kDefault) {
    std::fill(std::begin(mUniformLocations), std::end(mUniformLocations), -1);
    std::fill(std::begin(mAttributeLocations), std::end(mAttributeLocations), -1);
}

Q5CgEffect_GL::Q5CgEffect_GL(Q5EffectType type) : Q5Effect(type) {}

Q5CgEffect_GL::~Q5CgEffect_GL() {
    if (smActiveEffect == this) smActiveEffect = nullptr;
    _FreeResoruces();
}

void Q5CgEffect_GL::_FreeResoruces() {
    for (Technique& t : mTechniques)
        for (Pass& p : t.mPasses) {
            if (p.mVertexShader) {
                if (p.mProgram) gGL.DetachShader(p.mProgram, p.mVertexShader);
                gGL.DeleteShader(p.mVertexShader);
            }
            if (p.mFragmentShader) {
                if (p.mProgram) gGL.DetachShader(p.mProgram, p.mFragmentShader);
                gGL.DeleteShader(p.mFragmentShader);
            }
            if (p.mProgram) gGL.DeleteProgram(p.mProgram);
            p.mVertexShader = p.mFragmentShader = p.mProgram = 0;
        }
    mTechniques.clear();
    mpCurrentTechnique = nullptr;
    mpCurrentPass = nullptr;
}

Q5CgEffect_GL::Technique* Q5CgEffect_GL::Lookup(int t) {
    if (t >= 0 && t < eEffectTechnique_Count) {
        const int i = mTechniqueIndex[t];
        if (i >= 0 && size_t(i) < mTechniques.size()) return &mTechniques[size_t(i)];
    }
    return mTechniques.empty() ? nullptr : &mTechniques[0];
}

int Q5CgEffect_GL::InternalGetNumPasses(int t) {
    Technique* tech = Lookup(t);
    return tech ? int(tech->mPasses.size()) : 0;
}

int Q5CgEffect_GL::InternalBegin(int t) {
    Technique* tech = Lookup(t);
    if (!tech) return 0;
    mpCurrentTechnique = tech;
    smActiveEffect = this;
    return int(tech->mPasses.size());
}

void Q5CgEffect_GL::InternalEnd() {
    if (!mpCurrentTechnique) return;
    mpCurrentTechnique = nullptr;
    smActiveEffect = nullptr;
}

bool Q5CgEffect_GL::InternalValidateTechnique(int t) {
    Technique* tech = Lookup(t);
    if (!tech || tech->mPasses.empty()) return false;
    for (const Pass& p : tech->mPasses)
        if (!p.mProgram) return false;
    return true;
}

void Q5CgEffect_GL::InternalBeginPass(unsigned int n) {
    if (!mpCurrentTechnique || n >= mpCurrentTechnique->mPasses.size()) return;
    Pass& pass = mpCurrentTechnique->mPasses[n];
    gGL.UseProgram(pass.mProgram);
    std::fill(std::begin(smStreamSources), std::end(smStreamSources), nullptr);
    mbUniformsChanged = false;
    mpCurrentPass = &pass;
}

void Q5CgEffect_GL::InternalEndPass() {
    if (!mpCurrentPass) return;
    gGL.UseProgram(0);
    for (int loc : mpCurrentPass->mAttributeLocations)
        if (loc >= 0) gGL.DisableVertexAttribArray(unsigned(loc));
    mpCurrentPass = nullptr;
}

void Q5CgEffect_GL::InternalGetNeededParameters(Q5EffectParameters& out) {
    for (const Technique& t : mTechniques)
        for (const Pass& p : t.mPasses)
            for (int i = 0; i < eFXParam_Count; ++i)
                if (p.mUniformLocations[i] >= 0) out.SetParameter(EffectParameters(i));
    int unit = 0;
    for (int i = 0; i < eFXParam_Count; ++i) {
        if (!out.TestParameter(EffectParameters(i)) || Q5EffectParameters::smParameterType[i] != Q5EffectParameters::eType_Texture)
            continue;
        for (Technique& t : mTechniques)
            for (Pass& p : t.mPasses)
                if (p.mUniformLocations[i] >= 0) {
                    gGL.UseProgram(p.mProgram);
                    gGL.Uniform1i(p.mUniformLocations[i], unit);
                    p.mUniformLocations[i] = unit;
                }
        ++unit;
    }
    gGL.UseProgram(0);
}

int Q5CgEffect_GL::Location(EffectParameters p) const {
    if (!mpCurrentPass || unsigned(p) >= unsigned(eFXParam_Count)) return -1;
    return mpCurrentPass->mUniformLocations[p];
}

bool Q5CgEffect_GL::InternalSetFXConstScalar(EffectParameters p, float v) {
    const int loc = Location(p);
    if (loc < 0) return false;
    gGL.Uniform1f(loc, v);
    mbUniformsChanged = true;
    return true;
}

bool Q5CgEffect_GL::InternalSetFXConstVector(EffectParameters p, const float* v) {
    return InternalSetFXConstVectorArray(p, 1, v);
}

bool Q5CgEffect_GL::InternalSetFXConstVectorArray(EffectParameters p, unsigned int count, const float* v) {
    const int loc = Location(p);
    if (loc < 0) return false;
    gGL.Uniform4fv(loc, GLsizei(count), v);
    mbUniformsChanged = true;
    return true;
}

// Four vec4 rows per matrix: a mat4 uniform cannot take four-float uploads.
bool Q5CgEffect_GL::InternalSetFXConstMatrix(EffectParameters p, const float* m) {
    return InternalSetFXConstVectorArray(p, 4, m);
}

bool Q5CgEffect_GL::InternalSetFXConstMatrixArray(EffectParameters p, unsigned int count, const float* m) {
    // The shaders hold 18 matrices at most.
    return InternalSetFXConstVectorArray(p, 4 * std::min(count, 18u), m);
}

bool Q5CgEffect_GL::InternalSetFXConstTexture(EffectParameters p, Q5Texture* t) {
    const int unit = Location(p);
    if (unit < 0 || unit >= 16) return false;
    gGL.ActiveTexture(GL_TEXTURE0 + unsigned(unit));
    gGL.BindTexture(GL_TEXTURE_2D, t ? t->GetGLTexture() : 0);
    RenderDevice::mpCurTex[unit] = t;
    return false;
}

// The shaders discard a fragment when alpha x direction > reference. "Never"
// and "always" are set so that they discard everything and nothing.
void Q5CgEffect_GL::EmulateAlphaTest(const Q5RenderStateBlock& states) {
    mbUniformsChanged = true;
    const float x = float(states.InternalGetRenderState(eRSAlphaRef)) * 0.003921569f;
    float ref, dir;
    // With the test off every fragment passes, as on the fixed-function path.
    const unsigned func =
        states.InternalGetRenderState(eRSAlphaTestEnable) ? states.InternalGetRenderState(eRSAlphaFunc)
                                                          : unsigned(ZTestFunction::eAlways);
    switch (func) {
    case 1: ref = -1.0f; dir = 0.0f; break;
    // The device's numbering (2 less, 4 less or equal, 5 greater, 7 greater or
    // equal), the one the blend modes and the fixed-function path use.
    case 2: case 4: ref = x; dir = 1.0f; break;
    case 5: case 7: ref = -x; dir = -1.0f; break;
    case 8: ref = 1.0f; dir = 0.0f; break;
    default: return;
    }
    InternalSetFXConstScalar(eFXParam_sAlphaTestRef, ref);
    InternalSetFXConstScalar(eFXParam_sAlphaTestDirection, dir);
}

void Q5CgEffect_GL::BindStreams(const Q5RenderInst& inst) {
    Pass& pass = *mpCurrentPass;
    bool bound[12] = {};
    // Newest stream first: a stream added later overrides the components of earlier ones.
    for (const Q5RenderStream* stream = inst.mpStreams; stream; stream = stream->mpNext) {
        Q5VertexBuffer* vb = stream->mpVertexBuffer;
        if (!vb) continue;
        for (int s = 0; s < 12; ++s) {
            const int loc = pass.mAttributeLocations[s];
            if (loc < 0 || loc >= 16 || bound[s]) continue;
            if (smStreamSources[loc] == vb) {
                bound[s] = true;
                continue;
            }
            const Q5VertexBuffer::Component& c = vb->mComponents[s];
            if (c.mType == eVCT_None) continue;
            if (vb->GetGLBuffer() && !vb->mbHasConstantValue) {
                gGL.BindBuffer(GL_ARRAY_BUFFER, vb->GetGLBuffer());
                gGL.EnableVertexAttribArray(unsigned(loc));
                gGL.VertexAttribPointer(unsigned(loc), GLint(c.mCount), VTypeToGLenum(c.mType),
                                        c.mType != eVCT_Float, vb->mVertSize,
                                        reinterpret_cast<const void*>(uintptr_t(c.mOffset)));
            } else {
                float v[4] = {0.0f, 0.0f, 0.0f, 1.0f};
                std::memcpy(v, vb->mConstantValue, sizeof(float) * std::min<uint32_t>(c.mCount, 4));
                gGL.DisableVertexAttribArray(unsigned(loc));
                gGL.VertexAttrib4fv(unsigned(loc), v);
            }
            bound[s] = true;
            smStreamSources[loc] = vb;
        }
    }
    // A slot no buffer feeds reads the constant, not an array an earlier draw left
    // enabled; an unfed colour is opaque white, so vertex alpha never hides a mesh.
    static const float kUnbound[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    static const float kUnboundColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (int s = 0; s < 12; ++s) {
        const int loc = pass.mAttributeLocations[s];
        if (loc < 0 || loc >= 16 || bound[s]) continue;
        gGL.DisableVertexAttribArray(unsigned(loc));
        smStreamSources[loc] = nullptr;
        gGL.VertexAttrib4fv(unsigned(loc), s == eVertexStream_Color ? kUnboundColour : kUnbound);
    }
}

void Q5CgEffect_GL::InternalDrawPrimitives(const Q5RenderInst& inst, int) {
    if (!mpCurrentPass) return;
    SetPrarametersForRendering(inst);
    Pass& pass = *mpCurrentPass;
    const Q5RenderStateBlock states = inst.mRenderState.Merge(pass.mStateBlock, pass.mStateMask);
    RenderDevice::SetRenderStateBlock(states);
    if (pass.mUniformLocations[eFXParam_sAlphaTestRef] >= 0) EmulateAlphaTest(states);
    BindStreams(inst);
    if (mbUniformsChanged) {
        gGL.UseProgram(pass.mProgram);
        mbUniformsChanged = false;
    }
    inst.SendDrawCalls();
}
