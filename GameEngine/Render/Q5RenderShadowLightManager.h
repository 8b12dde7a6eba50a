// The per-scene shadow-light bookkeeping, made with each scene and deleted
// with it. Holds nothing until shadows are built.
#pragma once

class Scene;

class Q5RenderShadowLightManager {
public:
    explicit Q5RenderShadowLightManager(Scene* scene) : mpScene(scene) {}

    Scene* GetScene() const { return mpScene; }

private:
    Scene* mpScene;
};
