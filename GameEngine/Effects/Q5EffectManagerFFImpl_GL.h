// The ES 1.1 back end: fixed-function effects built in memory, one per type,
// features and variance, kept in a list until the back end goes.
#pragma once

#include "Effects/Q5EffectBinary.h"
#include "Effects/Q5EffectsManager.h"

class Q5EffectManagerFFImpl_GL : public Q5EffectManagerImpl {
public:
    struct EffectEntry {
        EffectEntry(Q5EffectType type, unsigned long features, unsigned long variance);
        EffectEntry*           mpPrev = nullptr;
        EffectEntry*           mpNext = nullptr;
        Q5EffectBinary         mBinary;
        Handle<Q5EffectBinary> mHandle;
    };

    Q5EffectManagerFFImpl_GL() = default;
    ~Q5EffectManagerFFImpl_GL() override;
    Q5EffectManagerFFImpl_GL(const Q5EffectManagerFFImpl_GL&) = delete;
    Q5EffectManagerFFImpl_GL& operator=(const Q5EffectManagerFFImpl_GL&) = delete;

    // Sets the GL defaults the effects build on.
    bool Initialize() override;
    Handle<Q5EffectBinary> LoadEffect(Q5EffectType type, unsigned long features, unsigned long variance) override;
    void PrepareToRender() override;

    EffectEntry* _GetEffectEntry(Q5EffectType type, unsigned long features, unsigned long variance) const;
    int GetNumEntries() const { return mCount; }

private:
    int          mCount = 0;
    EffectEntry* mpHead = nullptr;
    EffectEntry* mpTail = nullptr;
};
