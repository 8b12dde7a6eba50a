// The scene module's object on the scene agent's node: while it lives, the
// scene agent's keys drive the scene's settings through key callbacks.
#pragma once

#include "Containers/Ptr.h"
#include "Scene/Agent.h"

class Scene;

class SceneInstData {
public:
    // Registers the scene's key callbacks and applies the present values.
    explicit SceneInstData(Ptr<Agent> agent);
    SceneInstData(const SceneInstData&) = delete;
    SceneInstData& operator=(const SceneInstData&) = delete;
    ~SceneInstData();

    Agent* GetAgent() const { return mpAgent; }
    Scene* GetScene() const { return mpScene; }

private:
    Ptr<Agent> mpAgent;
    Scene*     mpScene;
};
