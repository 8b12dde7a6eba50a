// A reference to something to play that is either an animation or a chore:
// two handles, at most one set, chosen by the extension of the name given.
#pragma once

#include "Animation/Animation.h"
#include "Animation/Chore.h"
#include "ObjectModel/Handle.h"

class AnimOrChore {
public:
    AnimOrChore() = default;
    // A copy of a locked reference takes locks of its own.
    AnimOrChore(const AnimOrChore& other);
    AnimOrChore& operator=(const AnimOrChore& other);
    ~AnimOrChore() { Clear(); }

    // A locked reference unlocks what it leaves and locks what it takes.
    void SetAnimation(const Handle<Animation>& anim);
    void SetChore(const Handle<Chore>& chore);
    // "chore" or "anm" (exact case) picks the handle; false for any other extension.
    bool SetFileName(const String& name);
    String GetName() const;
    void* GetObjectPointer() const;
    MetaClassDescription* GetObjectMetaClassDescription() const;
    float GetLength() const;
    explicit operator bool() const;
    bool operator!() const { return !static_cast<bool>(*this); }
    friend bool operator==(const AnimOrChore& a, const AnimOrChore& b) { return a.GetName() == b.GetName(); }
    friend bool operator!=(const AnimOrChore& a, const AnimOrChore& b) { return !(a == b); }

    void Lock();
    void Clear();
    bool IsLocked() const { return mbLocked; }

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    Handle<Animation> mhAnim;
    Handle<Chore>     mhChore;

private:
    void ModifyLocks(int delta);
    bool mbLocked = false;
};

// References do not blend: the first below the half, the second from it.
inline void AnimBlendOf(AnimOrChore& v, const AnimOrChore& g, float t) {
    if (t >= 0.5f) v = g;
}
