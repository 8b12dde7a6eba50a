// The shadow maps of a draw: for each visible shadow camera of the scene's
// shadow-casting light, the matrix from the viewing camera's space into the
// shadow map, an intensity, a direction and the map. Slots are packed: the
// first visible camera always fills slot 0.
#pragma once

#include "Effects/Q5EffectParameterInterface.h"

class Agent;
class Camera;
class Q5EffectLightSource;
class Q5Texture;

class Q5EffectShadowsInterface : public Q5EffectParameterInterface {
public:
    // The scene's shadow-casting light and the shadow-map buffers, from the
    // scene and after-effect subsystems; unset: no shadows.
    static Q5EffectLightSource* (*spShadowLightOf)(Agent* agent);
    static Q5Texture* (*spShadowMap)(int lightCamera);

    // True when at least one light camera is visible.
    bool SetShadowsForAgent(Agent* agent, Camera* camera, bool allVisible);

    void Commit() override;
    void Apply(Q5Effect* effect, const Q5EffectParameters& needed, const Q5EffectParameterInterface* previous) override;
    void ApplyFixed(Q5Effect* effect, const Q5EffectParameterInterface* previous) override;

    Agent*               mpAgent = nullptr;
    Camera*              mpCamera = nullptr;
    bool                 mbVisible[4] = {};
    Q5EffectLightSource* mpLight = nullptr;
    Q5Texture*           mpShadowMaps[4] = {};
    int                  mVisibleCount = 0;
};
