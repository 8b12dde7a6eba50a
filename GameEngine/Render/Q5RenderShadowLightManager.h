// The per-scene record of which light casts shadows and which light maps it
// produced, made with each scene and deleted with it. Nothing adds entries on
// this device (the light maps belong to the after-effect chain, which is off).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Containers/List.h"

class LightInstance;
class Q5RenderTarget;
class RenderObject_Mesh;
class Scene;

class Q5LightObjects {
public:
    uint32_t                     mWord0 = 0;
    std::set<RenderObject_Mesh*> mObjects;     // the lit mesh objects
    std::vector<Q5RenderTarget*> mLightMaps;   // the light maps produced
    uint32_t                     mWord1 = 0;
};

class Q5ShadowLight {
public:
    uint32_t                        mWord = 0;
    std::vector<RenderObject_Mesh*> mObjects;
    std::vector<Q5RenderTarget*>    mTargets;
};

class Q5RenderShadowLightManager {
public:
    explicit Q5RenderShadowLightManager(Scene* scene) : mpScene(scene) {}

    Scene* GetScene() const { return mpScene; }
    // The smallest key of the light-objects map, or null when it is empty.
    LightInstance* GetLightCastingShadows() const;
    // Appends the first light's light maps; false when there are none.
    bool GetProducedLightMapsOneLight(List<Q5RenderTarget*>& out) const;

    std::map<LightInstance*, Q5LightObjects> mLightObjects;
    int                                      mInt0 = 0;
    int                                      mInt1 = 1024;
    std::map<LightInstance*, Q5ShadowLight>  mShadowLights;
    std::vector<Q5RenderTarget*>             mTargets0;
    std::vector<Q5RenderTarget*>             mTargets1;

private:
    Scene* mpScene;
};
