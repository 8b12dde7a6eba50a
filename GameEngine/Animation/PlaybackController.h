// What scenes use of playback controllers until animation is built: the list
// of all controllers (empty), the time-set flag and the collector (a no-op).
#pragma once

#include <cstdint>
#include <vector>

class Scene;

class PlaybackController {
public:
    enum : uint32_t { eTimeSet = 0x400000 };   // the time is re-evaluated (sounds resynchronise)

    static inline std::vector<PlaybackController*> msPlaybackControllerList;

    // Deletes every controller whose reference count is zero.
    static void GarbageCollect() {}
    // The scene of the controller's top parent.
    Scene* GetScene() const { return nullptr; }

    uint32_t mFlags = 0;
};
