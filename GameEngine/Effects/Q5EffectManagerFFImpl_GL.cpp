// Building, caching and releasing the fixed-function effects.

#include "Effects/Q5EffectManagerFFImpl_GL.h"

#include <GLES/gl.h>

#include "Effects/Q5FFEffects_GL.h"
#include "Foundation/ConsoleBase.h"
#include "Platforms/GL/GLApi.h"

namespace {

Q5FFEffect_GL* NewEffect(Q5EffectType type, unsigned long f, unsigned long v) {
    switch (type) {
    case eEffect_NormalMap3Lights: return new Q5FFEffectMesh_GL(f, v);
    case eEffect_NPRendering: return new Q5FFEffectCartoon_GL(f, v);
    case eEffect_NPRenderingNoSilhouette: return new Q5FFEffectCartoonNoOutline_GL(f, v);
    case eEffect_NPRenderingEnv: return new Q5FFEffectCartoonEnv_GL(f, v);
    case eEffect_NPRenderingSmooth: return new Q5FFEffectCartoonSmooth_GL(f, v);
    case eEffect_Text: return new Q5FFEffectText_GL(f, v);
    case eEffect_ScenePreZ: return new Q5FFEffectPreZ_GL(f, v);
    case eEffect_ScenePreZAlphaTest: return new Q5FFEffectPreZAlphaTest_GL(f, v);
    default: return nullptr;
    }
}

}  // namespace

Q5EffectManagerFFImpl_GL::EffectEntry::EffectEntry(Q5EffectType type, unsigned long features,
                                                   unsigned long variance) {
    mBinary.mVersion = 1;
    mBinary.mEffectType = type;
    mBinary.mEffectFeatures = features;
    mBinary.mEffectVariance = variance;
}

Q5EffectManagerFFImpl_GL::~Q5EffectManagerFFImpl_GL() {
    for (EffectEntry* e = mpHead; e;) {
        EffectEntry* next = e->mpNext;
        delete e;
        e = next;
    }
    mpHead = mpTail = nullptr;
    mCount = 0;
}

bool Q5EffectManagerFFImpl_GL::Initialize() {
    gGL.Enable(GL_RESCALE_NORMAL);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    gGL.LightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
    gGL.Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, black);
    gGL.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    gGL.Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    Q5FFState::ResetColour();
    GLint lights = 0;
    gGL.GetIntegerv(GL_MAX_LIGHTS, &lights);
    for (GLint i = 0; i < lights; ++i) gGL.Disable(GL_LIGHT0 + unsigned(i));
    Q5FFEffect_GL::sbMatrixPalette = GLHasExtension("GL_OES_matrix_palette");
    // A new back end (a new context) holds no projection yet.
    Q5FFEffect_GL::PrepareToRender();
    return true;
}

void Q5EffectManagerFFImpl_GL::PrepareToRender() { Q5FFEffect_GL::PrepareToRender(); }

Q5EffectManagerFFImpl_GL::EffectEntry* Q5EffectManagerFFImpl_GL::_GetEffectEntry(Q5EffectType type,
                                                                                unsigned long features,
                                                                                unsigned long variance) const {
    for (EffectEntry* e = mpHead; e; e = e->mpNext)
        if (e->mBinary.mEffectType == type && e->mBinary.mEffectFeatures == features &&
            e->mBinary.mEffectVariance == variance)
            return e;
    return nullptr;
}

Handle<Q5EffectBinary> Q5EffectManagerFFImpl_GL::LoadEffect(Q5EffectType type, unsigned long features,
                                                            unsigned long variance) {
    if (EffectEntry* e = _GetEffectEntry(type, features, variance)) return e->mHandle;
    Q5FFEffect_GL* effect = NewEffect(type, features, variance);
    if (!effect) {
        ConsoleMessage(0) << "WARNING! Failed to load effect "
                          << (unsigned(type) < unsigned(eEffect_Count) ? Q5EffectsManager::kEffectName[type] : "")
                          << " with features = " << features << ", variance = " << variance << "\n";
        return Handle<Q5EffectBinary>();
    }
    auto* e = new EffectEntry(type, features, variance);
    e->mBinary.SetEffect(effect);
    // A record for an object that exists in memory only.
    e->mHandle = Handle<Q5EffectBinary>(&e->mBinary, String(), true);
    e->mBinary.SetHandleToSelf(e->mHandle);
    e->mpPrev = mpTail;
    if (mpTail) mpTail->mpNext = e;
    else mpHead = e;
    mpTail = e;
    ++mCount;
    return e->mHandle;
}
