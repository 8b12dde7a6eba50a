// The lights of a draw: up to three point lights, one directional light and
// an ambient colour chosen from the object's light group, turned into light
// parameters in the object's space. The search runs again only when the object
// moved or the group changed.
#pragma once

#include "Effects/Q5EffectParameterInterface.h"
#include "Foundation/Color.h"
#include "Foundation/Symbol.h"
#include "Foundation/Vector.h"

class Agent;
class Scene;
class Q5EffectLightGroupView;
class Q5EffectLightSource;

// Attenuation of a light at a distance between its minimum and maximum distance.
float LightDistanceAttenuation(float distance, float maxDistance, float minDistance);

class Q5EffectLightsInterface : public Q5EffectParameterInterface {
public:
    // The triangle set's lighting values (from its shader parameters).
    struct Params {
        bool    mbLightMapped = false;
        bool    mbSimpleLighting = false;
        bool    mbCartoon = false;
        bool    mbSelfIlluminated = false;
        Vector3 mLightGroupPosition{0.0f, 0.0f, 0.0f};   // in the object's space
        float   mLightGroupRadius = 0.0f;
        Color   mAmbientColor{0.0f, 0.0f, 0.0f, 1.0f};
    };

    // The scene's light group of that name, not created; the scene subsystem sets it.
    static Q5EffectLightGroupView* (*spGetLightGroup)(Scene* scene, const Symbol& name);
    // Distances compared against each light's falloff radii in the three-light search.
    static bool smLightRadiusForDistanceComp;

    void SetLightsForAgent(Agent* agent, const Params& params, float alpha, const Symbol& groupName);

    void Commit() override;
    void Apply(Q5Effect* effect, const Q5EffectParameters& needed, const Q5EffectParameterInterface* previous) override;
    void ApplyFixed(Q5Effect* effect, const Q5EffectParameterInterface* previous) override;

    Agent*                  mpAgent = nullptr;
    Q5EffectLightGroupView* mpLightGroup = nullptr;
    Symbol                  mLightGroupName;
    Color                   mAmbient{0.0f, 0.0f, 0.0f, 0.0f};
    Q5EffectLightSource*    mpHashLights[3] = {};
    Q5EffectLightSource*    mpPointLights[3] = {};
    Q5EffectLightSource*    mpDirectional = nullptr;
    bool                    mbLightMapped = false;
    bool                    mbSimpleLighting = false;
    Vector3                 mQueryPosition{0.0f, 0.0f, 0.0f};
    float                   mLightGroupRadius = 0.0f;
    unsigned int            mChangeCount = 0;
};
