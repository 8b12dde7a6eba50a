// What the engine and the scenes use of playback controllers until animation
// is built: the frame operations (placeholder bodies in PlaybackController.cpp),
// the list of all controllers (empty) and the time-set flag.
#pragma once

#include <cstdint>
#include <vector>

class Scene;

class PlaybackController {
public:
    enum : uint32_t { eTimeSet = 0x400000 };   // the time is re-evaluated (sounds resynchronise)

    static inline std::vector<PlaybackController*> msPlaybackControllerList;

    static void UpdatePlaybackControllers(float frameTime, float actualFrameTime);
    static void TerminateAll();
    // Deletes every controller whose reference count is zero.
    static void GarbageCollect();
    static void SetTimeSetFlagOnTopParents();
    // The scene of the controller's top parent.
    Scene* GetScene() const { return nullptr; }

    uint32_t mFlags = 0;
};
