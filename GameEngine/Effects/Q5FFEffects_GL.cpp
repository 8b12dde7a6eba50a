// Texture environments, lights and materials of the eight fixed-function effects.

#include "Effects/Q5FFEffects_GL.h"

#include <GLES/gl.h>

#include <algorithm>

#include "Effects/Q5EffectLightsInterface.h"
#include "Effects/Q5EffectMaterialInterface.h"
#include "Effects/Q5EffectMatricesInterface.h"
#include "Effects/Q5EffectTexturesInterface.h"
#include "Effects/Q5EffectsManager.h"
#include "Foundation/Color.h"
#include "Platforms/GL/GLApi.h"
#include "Render/RenderDevice.h"
#include "Scene/Camera.h"
#include "Scene/LightInstance.h"

namespace {

using M = Q5EffectsManager;

// The scale arguments of the texture-coordinate and light-map matrices.
constexpr float kTextureFactor = 32769.0f / 16777216.0f;
constexpr float kLightmapFactor = 32769.0f / 536870912.0f;
// Fixed-function lights a mesh may use.
constexpr int kMaxLights = 4;
// The largest specular exponent GL ES 1.1 accepts.
constexpr float kMaxShininess = 128.0f;

enum { kStateInvertCull = 6, kStateColorWrite = 14 };

void Mode(GLint mode) { gGL.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode); }

void EnableUnit(unsigned int unit, GLint mode) {
    Q5FFState::Unit(unit);
    gGL.Enable(GL_TEXTURE_2D);
    Mode(mode);
}

// colour = texture (op) source 1; alpha = texture alpha x primary alpha when last.
void Combine(GLint op, GLint source1, bool last) {
    Mode(GL_COMBINE);
    gGL.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, op);
    gGL.TexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
    gGL.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    gGL.TexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, source1);
    gGL.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    if (last) {
        gGL.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
        gGL.TexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE);
        gGL.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
        gGL.TexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_PRIMARY_COLOR);
        gGL.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    }
}

void ClearUnits() {
    Q5FFState::DisableUnit(1);
    Q5FFState::DisableUnit(0);
}

void SetColor(const Color& c) { Q5FFState::Colour(c.r, c.g, c.b, c.a); }

// Rows (1/255, 0, 0, 0), (0, 1/255, 0, 0), 0, (0.5, 0.5, 0, 1): a signed lighting byte into the ramp.
const float kRampMatrix[16] = {1.0f / 255.0f, 0, 0, 0, 0, 1.0f / 255.0f, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 0, 1};

void TextureMatrix(unsigned int unit, const Q5EffectTexturesInterface* in) {
    Matrix4 m;
    m.Identity();
    in->GetTextureMatrix(m, kTextureFactor);
    Q5FFState::SetTextureMatrix(unit, &m.m[0][0]);
}

void SetUnit0Source1(GLint source) {
    Q5FFState::Unit(0);
    gGL.TexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, source);
}

}  // namespace

// ---- mesh

Q5FFEffectMesh_GL::Q5FFEffectMesh_GL(unsigned long f, unsigned long v) : Q5FFEffect_GL(eEffect_NormalMap3Lights, f, v) {
    Pass& p = AddPass({eVertexStream_Position, eVertexStream_UV0, eVertexStream_Color});
    if (!(v & M::eVariance_0LGT)) p.mStreamMask.AddStream(eVertexStream_Normal);
    if (f & M::eFeature_LGT) p.mStreamMask.AddStream(eVertexStream_UV1);
}

bool Q5FFEffectMesh_GL::LightMapped() const { return mFeatures & M::eFeature_LGT; }

void Q5FFEffectMesh_GL::InternalGetNeededParameters(Q5EffectParameters& out) {
    out.SetParameter(eFXParam_sDiffuseMap);
    out.SetParameter(eFXParam_sWorldViewProjectionMatrix);
    out.SetParameter(eFXParam_sTextureMatrix);
    out.SetParameter(eFXParam_sAmbientLightColor);
    if (!(mVariance & M::eVariance_0LGT)) {
        out.SetParameters(Q5EffectParameters::smLightDirParams);
        out.SetParameters(Q5EffectParameters::smLight0Params);
        if (!(mVariance & M::eVariance_1LGT)) {
            out.SetParameters(Q5EffectParameters::smLight1Params);
            if (!(mVariance & M::eVariance_2LGT)) out.SetParameters(Q5EffectParameters::smLight2Params);
        }
        if (mFeatures & M::eFeature_SPC) out.SetParameters(Q5EffectParameters::smMaterialParams);
    }
    if (LightMapped()) out.SetParameter(eFXParam_sLightMap);
}

void Q5FFEffectMesh_GL::InternalSetTexEnv(unsigned int) {
    // Also when the buffers bring no colours: the last effect's colour must not tint this one.
    Q5FFState::Colour(1.0f, 1.0f, 1.0f, 1.0f);
    if (LightMapped()) {
        EnableUnit(0, GL_COMBINE);
        Combine(GL_ADD, GL_PRIMARY_COLOR, false);
        EnableUnit(1, GL_COMBINE);
        Combine(GL_MODULATE, GL_PREVIOUS, true);
    } else {
        EnableUnit(0, GL_COMBINE);
        Combine(GL_MODULATE, GL_PRIMARY_COLOR, true);
    }
}

void Q5FFEffectMesh_GL::InternalClearTexEnv() {
    ClearUnits();
    gGL.Disable(GL_LIGHTING);
    Q5FFState::ColourMaterial(false);
}

void Q5FFEffectMesh_GL::InternalApplyInterface(Q5EffectTexturesInterface* in, const Q5EffectParameterInterface*) {
    TextureMatrix(0, in);
    Q5FFState::BindTexture(0, in->mpDiffuse);
    if (LightMapped()) {
        Matrix4 m;
        in->GetLightmapMatrix(m, kLightmapFactor);
        Q5FFState::SetTextureMatrix(1, &m.m[0][0]);
        Q5FFState::BindTexture(1, in->mpLightMap);
    }
}

void Q5FFEffectMesh_GL::InternalApplyInterface(Q5EffectMaterialInterface* in, const Q5EffectParameterInterface*) {
    const float s = in->mSpecularIntensity;
    const float specular[4] = {in->mSpecularColor.r * s, in->mSpecularColor.g * s, in->mSpecularColor.b * s,
                               in->mSpecularColor.a * s};
    gGL.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    gGL.Materialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(in->mSpecularExponent, 0.0f, kMaxShininess));
}

void Q5FFEffectMesh_GL::Attenuation(float D, float d, bool distanceComp, float& linear, float& quadratic) {
    linear = 0.0f;
    quadratic = 0.0f;
    if (!(D > 0.0f)) return;
    if (!distanceComp) {
        quadratic = (1.0f - 0.1f) / (0.1f * D * D);
        return;
    }
    const float r = (D - d) / D;
    if (r < 0.4f) {
        quadratic = (1.0f - 0.5f) / (0.5f * (3.0f * D) * (3.0f * D));
    } else if (r < 0.7f) {
        linear = 0.465f / (2.0f * D * 0.07f);
        quadratic = 0.465f / (2.0f * D * 2.0f * D * 0.07f);
    } else {
        linear = 0.95f / (2.0f * D * 0.05f);
    }
}

void Q5FFEffectMesh_GL::InternalApplyInterface(Q5EffectLightsInterface* in, const Q5EffectParameterInterface*) {
    // Light positions go in world space: under the camera's view, as the
    // modelview holds it for the vertices.
    Matrix4 view;
    view.Identity();
    if (Camera* camera = sgCurrentProjectionCamera) view = camera->GetViewMatrix();
    gGL.MatrixMode(GL_MODELVIEW);
    gGL.PushMatrix();
    gGL.LoadMatrixf(&view.m[0][0]);

    const Q5EffectParameters* pointSets[3] = {&Q5EffectParameters::smLight0Params, &Q5EffectParameters::smLight1Params,
                                              &Q5EffectParameters::smLight2Params};
    int next = 0, set = 0;
    auto place = [&](LightInstance* l, bool directional) {
        const GLenum gl = GL_LIGHT0 + unsigned(next++);
        if (!l || (LightMapped() && !l->mbDynamicOnLightMap)) {
            gGL.Disable(gl);
            return;
        }
        const float k = l->mIntensity * l->mDimmer;
        const float colour[4] = {l->mColor.r * k, l->mColor.g * k, l->mColor.b * k, l->mColor.a * k};
        gGL.Lightfv(gl, GL_DIFFUSE, colour);
        gGL.Lightfv(gl, GL_SPECULAR, colour);
        gGL.Lightf(gl, GL_SPOT_CUTOFF, 180.0f);
        if (directional) {
            // GL wants the way towards the light; the light shines along its direction.
            const Vector3 d = -l->GetDirection();
            const float position[4] = {d.x, d.y, d.z, 0.0f};
            gGL.Lightfv(gl, GL_POSITION, position);
            gGL.Lightf(gl, GL_CONSTANT_ATTENUATION, 1.0f);
            gGL.Lightf(gl, GL_LINEAR_ATTENUATION, 0.0f);
            gGL.Lightf(gl, GL_QUADRATIC_ATTENUATION, 0.0f);
        } else {
            const Vector3 p = l->GetWorldPosition();
            const float position[4] = {p.x, p.y, p.z, 1.0f};
            gGL.Lightfv(gl, GL_POSITION, position);
            float linear, quadratic;
            Attenuation(l->mMaxDistance, l->mMinDistance, RenderDevice::smLightRadiusForDistanceComp, linear,
                        quadratic);
            gGL.Lightf(gl, GL_CONSTANT_ATTENUATION, 1.0f);
            gGL.Lightf(gl, GL_LINEAR_ATTENUATION, linear);
            gGL.Lightf(gl, GL_QUADRATIC_ATTENUATION, quadratic);
        }
        gGL.Enable(gl);
        ++set;
    };
    for (int i = 0; i < 3; ++i)
        if (mNeededParameters.Intersects(*pointSets[i])) place(in->mpPointLights[i], false);
    if (mNeededParameters.Intersects(Q5EffectParameters::smLightDirParams)) place(in->mpDirectional, true);

    const float ambient[4] = {in->mAmbient.r, in->mAmbient.g, in->mAmbient.b, in->mAmbient.a};
    if (set == 0) {
        gGL.Disable(GL_LIGHTING);
        Q5FFState::ColourMaterial(false);
        Q5FFState::Unit(0);
        gGL.TexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_CONSTANT);
        gGL.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, ambient);
    } else {
        gGL.Enable(GL_LIGHTING);
        Q5FFState::ColourMaterial(true);
        for (int i = next; i < kMaxLights; ++i) gGL.Disable(GL_LIGHT0 + unsigned(i));
        gGL.LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        SetUnit0Source1(GL_PRIMARY_COLOR);
    }
    gGL.MatrixMode(GL_MODELVIEW);
    gGL.PopMatrix();
}

// ---- cartoon

Q5FFEffectCartoon_GL::Q5FFEffectCartoon_GL(unsigned long f, unsigned long v, Q5EffectType type)
    : Q5FFEffect_GL(type, f, v) {
    if (type == eEffect_NPRenderingSmooth) {
        AddPass({eVertexStream_Position, eVertexStream_Unused11, eVertexStream_UV0});
        return;
    }
    AddPass({eVertexStream_Position}).SetRenderState(kStateInvertCull, 1);
    AddPass({eVertexStream_OutlinePosition, type == eEffect_NPRenderingEnv ? eVertexStream_Normal : eVertexStream_Unused11,
             eVertexStream_UV0});
}

void Q5FFEffectCartoon_GL::InternalGetNeededParameters(Q5EffectParameters& out) {
    out.SetParameter(eFXParam_sDiffuseMap);
    out.SetParameter(eFXParam_sCartoonLightingMap);
    out.SetParameter(eFXParam_sWorldViewProjectionMatrix);
    out.SetParameter(eFXParam_sMaterialSilhouetteColor);
}

void Q5FFEffectCartoon_GL::InternalSetTexEnv(unsigned int pass) {
    if (pass == 0) {
        Q5FFState::Unit(0);
        gGL.Disable(GL_TEXTURE_2D);
        Mode(GL_REPLACE);
        return;
    }
    EnableUnit(1, GL_MODULATE);
    EnableUnit(0, GL_REPLACE);
    Q5FFState::SetTextureMatrix(0, kRampMatrix);
    Q5FFState::Colour(1.0f, 1.0f, 1.0f, 1.0f);
}

void Q5FFEffectCartoon_GL::InternalClearTexEnv() { ClearUnits(); }

void Q5FFEffectCartoon_GL::_SetStream(Q5VertexStream stream, unsigned int count, unsigned int glType, int stride,
                                      void* pointer) {
    if (stream == eVertexStream_Position || stream == eVertexStream_OutlinePosition) {
        Q5FFEffect_GL::_SetStream(stream, count, glType, stride, pointer);
    } else if (stream == eVertexStream_UV0 || stream == mUnit0Stream) {
        const bool unit1 = stream == eVertexStream_UV0;
        Q5FFState::ClientUnit(unit1 ? 1 : 0);
        gGL.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        gGL.TexCoordPointer(GLint(unit1 ? count : mUnit0Count), glType, stride, pointer);
    }
}

void Q5FFEffectCartoon_GL::_ClearStream(Q5VertexStream stream) {
    if (stream == eVertexStream_Position || stream == eVertexStream_OutlinePosition) {
        Q5FFEffect_GL::_ClearStream(stream);
    } else if (stream == eVertexStream_UV0 || stream == mUnit0Stream) {
        Q5FFState::ClientUnit(stream == eVertexStream_UV0 ? 1 : 0);
        gGL.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}

void Q5FFEffectCartoon_GL::InternalApplyInterface(Q5EffectTexturesInterface* in, const Q5EffectParameterInterface*) {
    if (GetCurrentPassIndex() != 1) return;
    TextureMatrix(1, in);
    Q5FFState::BindTexture(1, in->mpDiffuse);
    Q5FFState::BindTexture(0, in->mpToonRamp);
}

void Q5FFEffectCartoon_GL::InternalApplyInterface(Q5EffectMaterialInterface* in, const Q5EffectParameterInterface*) {
    if (GetCurrentPassIndex() == 0) SetColor(in->mSilhouetteColor);
}

// ---- cartoon without outline

Q5FFEffectCartoonNoOutline_GL::Q5FFEffectCartoonNoOutline_GL(unsigned long f, unsigned long v)
    : Q5FFEffect_GL(eEffect_NPRenderingNoSilhouette, f, v) {
    AddPass({eVertexStream_Position, eVertexStream_UV0});
}

void Q5FFEffectCartoonNoOutline_GL::InternalGetNeededParameters(Q5EffectParameters& out) {
    out.SetParameter(eFXParam_sDiffuseMap);
    out.SetParameter(eFXParam_sWorldViewProjectionMatrix);
    out.SetParameter(eFXParam_sMaterialDiffuseColor);
}

void Q5FFEffectCartoonNoOutline_GL::InternalSetTexEnv(unsigned int) {
    Q5FFState::Unit(0);
    gGL.Disable(GL_TEXTURE_2D);
    Q5FFState::Colour(1.0f, 0.0f, 1.0f, 1.0f);
}

void Q5FFEffectCartoonNoOutline_GL::InternalClearTexEnv() { Q5FFState::DisableUnit(0); }

void Q5FFEffectCartoonNoOutline_GL::InternalApplyInterface(Q5EffectTexturesInterface* in,
                                                           const Q5EffectParameterInterface*) {
    TextureMatrix(0, in);
    Q5FFState::BindTexture(0, in->mpDiffuse);
}

// ---- cartoon with the environment look

Q5FFEffectCartoonEnv_GL::Q5FFEffectCartoonEnv_GL(unsigned long f, unsigned long v)
    : Q5FFEffectCartoon_GL(f, v, eEffect_NPRenderingEnv) {
    mUnit0Stream = eVertexStream_Normal;
    mUnit0Count = 3;
}

void Q5FFEffectCartoonEnv_GL::InternalSetTexEnv(unsigned int pass) {
    if (pass == 0) {
        Q5FFEffectCartoon_GL::InternalSetTexEnv(0);
        return;
    }
    EnableUnit(1, GL_MODULATE);
    EnableUnit(0, GL_REPLACE);
}

void Q5FFEffectCartoonEnv_GL::InternalApplyInterface(Q5EffectMatricesInterface* in, const Q5EffectParameterInterface*) {
    Matrix4 view, position;
    view.Identity();
    if (in->mpCamera) view = in->mpCamera->GetViewMatrix();
    const Matrix4 wv = in->mWorld * view;
    _LoadProjectionMatrix(in->mpCamera);
    if (GetCurrentPassIndex() == 1) {
        // The byte normal turned into view space and mapped into the ramp.
        Matrix4 s, r = wv, b;
        MatrixScaling(&s, 1.0f / 127.0f, 1.0f / 127.0f, 1.0f / 127.0f);
        r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0f;
        b.m[0][0] = 0.5f;
        b.m[1][1] = -0.5f;
        b.m[3][0] = b.m[3][1] = 0.5f;
        b.m[3][3] = 1.0f;
        const Matrix4 t = s * r * b;
        Q5FFState::SetTextureMatrix(0, &t.m[0][0]);
    }
    in->GetPositionMatrix(position);
    const Matrix4 m = position * wv;
    gGL.MatrixMode(GL_MODELVIEW);
    gGL.LoadMatrixf(&m.m[0][0]);
}

// ---- smooth cartoon

Q5FFEffectCartoonSmooth_GL::Q5FFEffectCartoonSmooth_GL(unsigned long f, unsigned long v)
    : Q5FFEffectCartoon_GL(f, v, eEffect_NPRenderingSmooth) {}

void Q5FFEffectCartoonSmooth_GL::InternalGetNeededParameters(Q5EffectParameters& out) {
    out.SetParameter(eFXParam_sDiffuseMap);
    out.SetParameter(eFXParam_sWorldViewProjectionMatrix);
    out.SetParameter(eFXParam_sAmbientLightColor);
}

void Q5FFEffectCartoonSmooth_GL::InternalSetTexEnv(unsigned int) {
    EnableUnit(1, GL_MODULATE);
    EnableUnit(0, GL_ADD);
    Q5FFState::SetTextureMatrix(0, kRampMatrix);
}

void Q5FFEffectCartoonSmooth_GL::InternalApplyInterface(Q5EffectTexturesInterface* in,
                                                        const Q5EffectParameterInterface*) {
    TextureMatrix(1, in);
    Q5FFState::BindTexture(1, in->mpDiffuse);
    Q5FFState::BindTexture(0, RenderDevice::mpSmoothLightTexture);
}

void Q5FFEffectCartoonSmooth_GL::InternalApplyInterface(Q5EffectLightsInterface* in, const Q5EffectParameterInterface*) {
    SetColor(in->mAmbient);
}

// ---- text

Q5FFEffectText_GL::Q5FFEffectText_GL(unsigned long f, unsigned long v) : Q5FFEffect_GL(eEffect_Text, f, v) {
    AddPass({eVertexStream_Position, eVertexStream_UV0});
}

void Q5FFEffectText_GL::InternalGetNeededParameters(Q5EffectParameters& out) {
    out.SetParameter(eFXParam_sDiffuseMap);
    out.SetParameter(eFXParam_sWorldViewProjectionMatrix);
    out.SetParameter(eFXParam_sMaterialDiffuseColor);
}

void Q5FFEffectText_GL::InternalSetTexEnv(unsigned int) { EnableUnit(0, GL_MODULATE); }

void Q5FFEffectText_GL::InternalClearTexEnv() { Q5FFState::DisableUnit(0); }

void Q5FFEffectText_GL::InternalApplyInterface(Q5EffectTexturesInterface* in, const Q5EffectParameterInterface*) {
    Q5FFState::BindTexture(0, in->mpDiffuse);
    Q5FFState::SetTextureMatrix(0, nullptr);
}

void Q5FFEffectText_GL::InternalApplyInterface(Q5EffectMaterialInterface* in, const Q5EffectParameterInterface*) {
    SetColor(in->mDiffuseColor);
}

// ---- depth only

Q5FFEffectPreZ_GL::Q5FFEffectPreZ_GL(unsigned long f, unsigned long v, Q5EffectType type) : Q5FFEffect_GL(type, f, v) {
    AddPass({eVertexStream_Position}).SetRenderState(kStateColorWrite, 0);
}

void Q5FFEffectPreZ_GL::InternalGetNeededParameters(Q5EffectParameters& out) {
    out.SetParameter(eFXParam_sWorldViewProjectionMatrix);
}
