// Placeholder bodies of the playback controllers until animation is built:
// there are no controllers to update, terminate or collect.
#include "Animation/PlaybackController.h"

void PlaybackController::UpdatePlaybackControllers(float, float) {}
void PlaybackController::TerminateAll() {}
void PlaybackController::GarbageCollect() {}
void PlaybackController::SetTimeSetFlagOnTopParents() {}
