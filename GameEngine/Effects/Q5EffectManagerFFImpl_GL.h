// The ES 1.1 back end. Its fixed-function effects are not built yet: every
// request is refused with the line the fixed-function path gives for a type
// it cannot build.
#pragma once

#include "Effects/Q5EffectsManager.h"

class Q5EffectManagerFFImpl_GL : public Q5EffectManagerImpl {
public:
    bool Initialize() override { return true; }
    Handle<Q5EffectBinary> LoadEffect(Q5EffectType type, unsigned long features, unsigned long variance) override;
    void PrepareToRender() override {}
};
