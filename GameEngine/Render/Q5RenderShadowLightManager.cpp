// Shadow-light queries.
#include "Render/Q5RenderShadowLightManager.h"

LightInstance* Q5RenderShadowLightManager::GetLightCastingShadows() const {
    return mLightObjects.empty() ? nullptr : mLightObjects.begin()->first;
}

bool Q5RenderShadowLightManager::GetProducedLightMapsOneLight(List<Q5RenderTarget*>& out) const {
    if (mLightObjects.empty()) return false;
    const std::vector<Q5RenderTarget*>& maps = mLightObjects.begin()->second.mLightMaps;
    if (maps.empty()) return false;
    for (Q5RenderTarget* t : maps) out.push_back(t);
    return true;
}
