// The effects system as the frame sees it. Until effects are built there is
// nothing to prepare.
#pragma once

class Q5EffectsManager { public: static void PrepareToRender(); };
