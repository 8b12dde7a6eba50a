// What the Scene layer needs of the layers above it, one group per class that
// needs it. Filled in by the engine's ConnectServices() (and by tests); an
// operation not filled in does nothing and answers false, 0 or null.
#pragma once

#include "Scene/Camera.h"
#include "Scene/MoviePlayer.h"
#include "Scene/RenderObject_Viewport.h"
#include "Scene/Scene.h"
#include "Scene/SkeletonInstance.h"

struct SceneServices {
    Scene::Services mScene;
    Camera::Services mCamera;
    MoviePlayer::Services mMoviePlayer;
    RenderObject_Viewport::Services mViewport;
    SkeletonInstance::Services mSkeleton;
};

inline SceneServices& GetSceneServices() {
    static SceneServices sServices;
    return sServices;
}
