// The skinning parameters' per-frame cache. Until skinning is built it is
// always empty.
#pragma once

class Q5EffectSkinningInterface { public: static void ResetSkinCache(); static void ClearSkinCache(); };
