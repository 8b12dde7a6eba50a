// The animation managers as the frame sees them. Until animation is built
// there are none to update.
#pragma once

class AnimationManager { public: static void UpdateAnimationManagers(int priority); };
