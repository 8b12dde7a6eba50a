// Walk animators as the frame sees them. Until movement is built there are
// none.
#pragma once

class WalkAnimator { public: static void UpdateWalkAnimators(float frameTime); };
