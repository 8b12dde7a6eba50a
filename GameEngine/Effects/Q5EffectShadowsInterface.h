// The shadow maps of a draw: for each visible shadow camera of the scene's
// shadow-casting light, the matrix from the viewing camera's space into the
// shadow map, an intensity, a direction and the map. Slots are packed: the
// first visible camera always fills slot 0.
#pragma once

#include "Effects/Q5EffectParameterInterface.h"

class Agent;
class Camera;
class LightInstance;
class Q5Texture;

class Q5EffectShadowsInterface : public Q5EffectParameterInterface {
public:
    // The shadow map of light camera i: after-effect buffer 11 + i as input,
    // from the after-effect buffers once they exist; unset: no map.
    static Q5Texture* (*spShadowMap)(int lightCamera);

    // True when at least one light camera is visible.
    bool SetShadowsForAgent(Agent* agent, Camera* camera, bool allVisible);

    void Commit() override;
    void Apply(Q5Effect* effect, const Q5EffectParameters& needed, const Q5EffectParameterInterface* previous) override;
    void ApplyFixed(Q5Effect* effect, const Q5EffectParameterInterface* previous) override;

    Agent*               mpAgent = nullptr;
    Camera*              mpCamera = nullptr;
    bool                 mbVisible[4] = {};
    LightInstance*       mpLight = nullptr;
    Q5Texture*           mpShadowMaps[4] = {};
    int                  mVisibleCount = 0;
};
