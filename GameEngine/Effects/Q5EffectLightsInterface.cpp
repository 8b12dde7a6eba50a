// Light selection, the bump-light order, ambient colour and light uploads.

#include "Effects/Q5EffectLightsInterface.h"

#include <algorithm>
#include <cmath>

#include "Effects/Q5Effect.h"
#include "Foundation/Transform.h"
#include "Render/RenderDevice.h"
#include "Scene/Agent.h"
#include "Scene/LightGroup.h"
#include "Scene/LightInstance.h"
#include "Scene/Node.h"
#include "Scene/Scene.h"

float LightDistanceAttenuation(float distance, float maxDistance, float minDistance) {
    const float range = std::max(maxDistance - minDistance, 0.001f);
    const float a = std::max(1.0f - std::max(distance - minDistance, 0.0f) / range, 0.0f);
    return a * a;
}

namespace {

Color Scaled(const Color& c, float s) { return Color(c.r * s, c.g * s, c.b * s, c.a * s); }
Color LightColor(const LightInstance* l) { return Scaled(l->mColor, l->mDimmer * l->mIntensity); }
float LightRange(const LightInstance* l) { return std::max(l->mMaxDistance - l->mMinDistance, 0.001f); }
float DynamicFlag(const LightInstance* l) { return l->mbDynamicOnLightMap ? 1.0f : 0.0f; }

}  // namespace

void Q5EffectLightsInterface::SetLightsForAgent(Agent* agent, const Params& params, float alpha,
                                                const Symbol& groupName) {
    mpAgent = agent;
    mpNode = agent ? agent->GetNode() : nullptr;
    mpNodeOf = agent;
    mpApplyReads = mpNode;   // its transform
    mbLightMapped = params.mbLightMapped;
    mbSimpleLighting = params.mbSimpleLighting;
    Scene* scene = agent ? agent->GetScene() : nullptr;
    if (!mpLightGroup || mLightGroupName != groupName) {
        LightGroup* group = scene ? scene->GetLightGroup(groupName, false) : nullptr;
        // No group of that name: the lights, the ambient colour and its alpha stay as they were.
        if (!group) return;
        if (group != mpLightGroup) {
            mpLightGroup = group;
            mLightGroupName = groupName;
            mQueryPosition = Vector3(0.0f, 0.0f, 0.0f);
            mChangeCount = 0;
            mbChosen = false;
        }
    }
    if (!mpLightGroup) return;
    Transform global;
    if (agent && agent->GetNode()) global = agent->GetNode()->GetGlobalTransform();
    const Vector3 p = params.mLightGroupPosition * global.mRot + global.mTrans;
    mLightGroupRadius = params.mLightGroupRadius;

    if (params.mbSelfIlluminated && !mbLightMapped) {
        std::fill(std::begin(mpPointLights), std::end(mpPointLights), nullptr);
        mpDirectional = nullptr;
        mQueryPosition = Vector3(0.0f, 0.0f, 0.0f);
        mbChosen = false;
    } else {
        const Vector3 d = p - mQueryPosition;
        const bool same = mbChosen && mpLightGroup->GetChangeCount() == mChangeCount &&
                          d.x * d.x + d.y * d.y + d.z * d.z < 1e-8f;
        if (!same) {
            Ptr<LightInstance> found[3], directional;
            if (params.mbCartoon) mpLightGroup->FindLight2PointLights(p, found[0], found[1], false);
            else
                mpLightGroup->FindLight3PointLights(p, mLightGroupRadius, found[0], found[1], found[2],
                                                    RenderDevice::smLightRadiusForDistanceComp);
            for (int i = 0; i < 3; ++i) mpPointLights[i] = found[i];
            mpLightGroup->FindDirectionalLight(p, directional);
            mpDirectional = directional;
            mQueryPosition = p;
            mChangeCount = mpLightGroup->GetChangeCount();
            mbChosen = true;
            // The first bump light goes first; the others keep their order.
            for (int i = 0; i < 3; ++i)
                if (mpPointLights[i] && mpPointLights[i]->mbBumpLight) {
                    std::rotate(mpPointLights, mpPointLights + i, mpPointLights + i + 1);
                    break;
                }
        }
    }

    Ptr<LightInstance> localAmbient;
    mpLightGroup->FindLightLocalAmbient(p, localAmbient);
    LightInstance* local = localAmbient;
    const Color sceneAmbient = scene ? scene->GetAmbientColor() : Color(0.0f, 0.0f, 0.0f, 1.0f);
    if (mbLightMapped) {
        mAmbient = local && local->mbDynamicOnLightMap ? Scaled(local->mColor, local->mIntensity)
                                                         : Color(0.0f, 0.0f, 0.0f, 0.0f);
    } else if (params.mbSelfIlluminated) {
        mAmbient = Color(1.0f, 1.0f, 1.0f, 1.0f);
    } else if (params.mbCartoon) {
        mAmbient = sceneAmbient;
    } else {
        const Color add = local ? Scaled(local->mColor, local->mIntensity) : params.mAmbientColor;
        mAmbient = Color(sceneAmbient.r + add.r, sceneAmbient.g + add.g, sceneAmbient.b + add.b, sceneAmbient.a + add.a);
    }
    mAmbient.a = alpha;
    std::copy(std::begin(mpPointLights), std::end(mpPointLights), mpHashLights);
}

void Q5EffectLightsInterface::Commit() {
    Q5HashWords<9> h;
    h.Pointer(mpAgent);
    h.Pointer(mpLightGroup);
    h.Float(mAmbient.r);
    h.Float(mAmbient.g);
    h.Float(mAmbient.b);
    h.Float(mAmbient.a);
    for (LightInstance* l : mpHashLights) h.Pointer(l);
    mHash = mHashMemo.Hash(h.mWords, h.mCount);
    int points = 0;
    bool dynamic = mpDirectional && mpDirectional->mbDynamicOnLightMap;
    for (LightInstance* l : mpPointLights)
        if (l) {
            ++points;
            dynamic = dynamic || l->mbDynamicOnLightMap;
        }
    if (points == 0) mVariance = mpDirectional ? 0x4u : 0x8u;
    else mVariance = (points == 2 ? 0x2u : points == 1 ? 0x4u : 0u) | (mbLightMapped && !dynamic ? 0x1u : 0u);
}

void Q5EffectLightsInterface::Apply(Q5Effect* effect, const Q5EffectParameters& needed,
                                    const Q5EffectParameterInterface* previousBase) {
    const auto* previous = static_cast<const Q5EffectLightsInterface*>(previousBase);
    Transform r;
    if (Node* node = !mpAgent ? nullptr : mpNodeOf == mpAgent ? mpNode : mpAgent->GetNode())
        r = node->GetGlobalTransform();
    const Q5EffectParameters* sets[3] = {&Q5EffectParameters::smLight0Params, &Q5EffectParameters::smLight1Params,
                                         &Q5EffectParameters::smLight2Params};
    for (int i = 0; i < 3; ++i) {
        if (!needed.Intersects(*sets[i])) continue;
        const auto color = EffectParameters(eFXParam_sLight0Color + 3 * i);
        const auto position = EffectParameters(eFXParam_sLight0Position + 3 * i);
        const auto params = EffectParameters(eFXParam_sLight0Params + 3 * i);
        LightInstance* l = mpPointLights[i];
        if (l && mbSimpleLighting) {
            const Vector3 d = l->GetWorldPosition() - mQueryPosition;
            const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            const float att = LightDistanceAttenuation(std::max(len - 0.6f * mLightGroupRadius, 0.0f),
                                                       l->mMaxDistance, l->mMinDistance);
            const Vector3 dir = len > 0.0f ? d / len : Vector3(0.0f, 0.0f, 0.0f);
            effect->SetFXConst(params, dir, DynamicFlag(l));
            effect->SetFXConst(color, Scaled(LightColor(l), att));
        } else if (l) {
            effect->SetFXConst(position, l->GetWorldPosition() / r, 1.0f);
            if (!previous || previous->mpPointLights[i] != l) {
                effect->SetFXConst(color, LightColor(l));
                effect->SetFXConst(params, Vector4(1.0f / LightRange(l), l->mMinDistance, l->mIntensity, DynamicFlag(l)));
            }
        } else if (!previous || previous->mpPointLights[i]) {
            effect->SetFXConst(color, Color(0.0f, 0.0f, 0.0f, 0.0f));
            effect->SetFXConst(params, Vector4(0.0f, 0.0f, 0.0f, 0.0f));
        }
    }
    if (LightInstance* d = mpDirectional) {
        effect->SetFXConst(eFXParam_sLightDirDirection, -(d->GetDirection() * r.mRot.Conjugate()), 1.0f);
        if (!previous || previous->mpDirectional != d) {
            effect->SetFXConst(eFXParam_sLightDirColor, LightColor(d));
            effect->SetFXConst(eFXParam_sLightDirParams, Vector4(0.0f, DynamicFlag(d), d->mIntensity, 0.0f));
        }
    } else {
        effect->SetFXConst(eFXParam_sLightDirDirection, Vector3::Up, 1.0f);
        effect->SetFXConst(eFXParam_sLightDirColor, Color(0.0f, 0.0f, 0.0f, 0.0f));
        effect->SetFXConst(eFXParam_sLightDirParams, Vector4(0.0f, 0.0f, 0.0f, 0.0f));
    }
    if (!previous || !(previous->mAmbient == mAmbient)) effect->SetFXConst(eFXParam_sAmbientLightColor, mAmbient);
}

void Q5EffectLightsInterface::ApplyFixed(Q5Effect* effect, const Q5EffectParameterInterface* previous) {
    effect->InternalApplyInterface(this, previous);
}
