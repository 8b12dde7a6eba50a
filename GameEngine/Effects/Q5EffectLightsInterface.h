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
class LightGroup;
class LightInstance;
class Node;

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

    void SetLightsForAgent(Agent* agent, const Params& params, float alpha, const Symbol& groupName);

    void Commit() override;
    void Apply(Q5Effect* effect, const Q5EffectParameters& needed, const Q5EffectParameterInterface* previous) override;
    void ApplyFixed(Q5Effect* effect, const Q5EffectParameterInterface* previous) override;

    Agent*                  mpAgent = nullptr;
    // The node of the agent it was set for, so a draw reads the node without
    // the agent first (one memory access less per draw); mpNodeOf says whose.
    Node*                   mpNode = nullptr;
    Agent*                  mpNodeOf = nullptr;
    LightGroup*             mpLightGroup = nullptr;
    Symbol                  mLightGroupName;
    Color                   mAmbient{0.0f, 0.0f, 0.0f, 1.0f};   // black when new
    LightInstance*          mpHashLights[3] = {};
    LightInstance*          mpPointLights[3] = {};
    LightInstance*          mpDirectional = nullptr;
    bool                    mbLightMapped = false;
    bool                    mbSimpleLighting = false;
    Vector3                 mQueryPosition{0.0f, 0.0f, 0.0f};
    float                   mLightGroupRadius = 0.0f;
    int                     mChangeCount = 0;
    // Whether lights were chosen from the current group: a fresh group of change
    // count 0 and an object at the origin must still be searched once.
    bool                    mbChosen = false;
    // A set's lights change seldom: its commits are mostly the words of the last one.
    Q5HashMemo<9>           mHashMemo;
};
