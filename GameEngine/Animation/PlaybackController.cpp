// Playback controllers: state changes, fades, trees and the per-frame walk.
#include "Animation/PlaybackController.h"

#include <climits>
#include <cmath>

#include "Animation/AnimationMixerValueInfo.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/String.h"
#include "ObjectModel/Flags.h"
#include "Scene/Scene.h"
#include "Script/ScriptManager.h"

GPool& PlaybackController::smMyGPool = *new GPool(false, "PlaybackController", sizeof(PlaybackController), 1024, 128);
PlaybackController::List PlaybackController::msPlaybackControllerList;
int PlaybackController::smWalkDepth = 0;
unsigned PlaybackController::smReleasedCount = 0;

void* PlaybackController::operator new(size_t size) { return smMyGPool.Alloc((int)size, "PlaybackController"); }
void PlaybackController::operator delete(void* block) { if (block) smMyGPool.Free(block); }

PlaybackController::PlaybackController() { msPlaybackControllerList.push_back(this); }

PlaybackController::~PlaybackController() {
    if (mpParent) RemoveParent(mpParent);
    // Every controller is in the list from construction on; the checked
    // removal would walk the list, which makes collecting many controllers quadratic.
    msPlaybackControllerList.remove_linked(this);
    if (mFlags & eScriptLocked)
        if (ScriptObject* so = ScriptManager::FindScriptObject(this).get()) ScriptManager::DestroyScriptObject(so);
    UnlockLockedResources();
    FreeOwnedObjects();
    mFadeCompleteCallbacks.Clear();
    mActivatedCallbacks.Clear();
    mPlaybackCompletedCallbacks.Clear();
    mPlaybackEndCallbacks.Clear();
    mpNextSibling = nullptr;
    mScene = nullptr;
    mpFirstChild = nullptr;
    mpParent = nullptr;
}

void PlaybackController::SetPriority(int priority) {
    if (priority == mPriority) return;
    const int old = mPriority;
    mPriority = priority;
    for (AnimationMixerValueInfo* info = mMixedValues.head(); info;) {
        AnimationMixerValueInfo* next = mMixedValues.next(info);
        info->UpdatePriority(old, priority);
        info = next;
    }
}

void PlaybackController::AddMixedValue(AnimationMixerValueInfo* info) { mMixedValues.push_back(info); }
void PlaybackController::RemoveMixedValue(AnimationMixerValueInfo* info) { mMixedValues.remove(info); }

void PlaybackController::LockResource(Ptr<HandleObjectInfo> info) {
    if (!info) return;
    info->ModifyLockCount(1);
    mLockedResources.Push_Back(info);
}

void PlaybackController::UnlockLockedResources() {
    for (Ptr<HandleObjectInfo>& info : mLockedResources)
        if (info) info->ModifyLockCount(-1);
    mLockedResources.Clear();
}

// ---- Time

void PlaybackController::_SetCachedTime(float t) {
    if (t == mCachedTime) return;
    mCachedTime = t;
    for (PlaybackController* c = mpFirstChild; c; c = c->mpNextSibling)
        if (c->mFlags & eTimeFromParent) c->_SetCachedTime(t);
}

void PlaybackController::SetTime(float t) {
    const float length = mLength;
    if (t > length) {
        if (mFlags & eLooping) {
            t = std::fmod(t, length);
            if (t < 0.0f) t += length;
        } else {
            t = length;
        }
    } else if (t < 0.0f) {
        t = std::fmod(t, length);
        if (t < 0.0f) t += length;
    }
    // Plain comparisons, so that a NaN reaches the check below.
    if (length > 0.0f) {
        if (t < 0.0f) t = 0.0f;
        else if (t > length) t = length;
    }
    mTime = t;
    if (!std::isfinite(mTime)) {
        ConsoleMessage(0) << "Bad time in PlaybackController\n";
        mTime = 0.0f;
    }
    if (!(mFlags & eTimeFromParent)) _SetCachedTime(mTime);
}

void PlaybackController::SetTimeParent() {
    mFlags |= eTimeFromParent;
    if (mpParent) _SetCachedTime(mpParent->mCachedTime);
}

float PlaybackController::GetTimeScale() const {
    float scale = mTimeScale;
    if (Scene* scene = mScene.get()) scale *= scene->GetTimeScale();
    return scale;
}

PlaybackController* PlaybackController::GetTopParent() {
    PlaybackController* c = this;
    while (c->mpParent) c = c->mpParent;
    return c;
}

Scene* PlaybackController::GetScene() const { return const_cast<PlaybackController*>(this)->GetTopParent()->mScene.get(); }

void PlaybackController::SetScene(Scene* scene) { GetTopParent()->mScene = scene; }

// ---- Contribution and activity

void PlaybackController::_SetCachedMixerContribution(float m) {
    if (m == mCachedMixerContribution) return;
    const float old = mCachedMixerContribution;
    mCachedMixerContribution = m;
    for (AnimationMixerValueInfo* info = mMixedValues.head(); info;) {
        AnimationMixerValueInfo* next = mMixedValues.next(info);
        info->UpdateContribution(old, m);
        info = next;
    }
}

void PlaybackController::_SetCachedContribution(float c, bool notify) {
    if (c == mCachedContribution) return;
    mCachedContribution = c;
    for (PlaybackController* child = mpFirstChild; child; child = child->mpNextSibling)
        child->_SetCachedContribution(c * child->mContribution, notify);
    if (notify && (mFlags & eCachedActive)) _SetCachedMixerContribution(c);
}

void PlaybackController::_SetCachedActive(bool active, bool force) {
    if (!force && ((mFlags & eCachedActive) != 0) == active) return;
    if (active) mFlags |= eCachedActive;
    else mFlags &= ~eCachedActive;
    for (PlaybackController* child = mpFirstChild; child; child = child->mpNextSibling)
        child->_SetCachedActive(active, force);
    _SetCachedMixerContribution(active ? mCachedContribution : 0.0f);
}

void PlaybackController::SetContribution(float c) {
    mContribution = c;
    _SetCachedContribution(mpParent ? c * mpParent->mCachedContribution : c, true);
}

void PlaybackController::Activated(bool active) {
    if (active != ((mFlags & eCachedActive) != 0)) DoActivated(active);
}

void PlaybackController::DoActivated(bool active) {
    if (active) mFlags |= eActive;
    else mFlags &= ~eActive;
    if (!mpParent) _SetCachedActive(active, false);
    mActivatedCallbacks(this);
}

void PlaybackController::Play() {
    if (!(mFlags & eCachedActive)) Activated(true);
    mFlags = (mFlags & ~ePaused) | eJustStarted;
}

void PlaybackController::Pause() {
    if (!(mFlags & eCachedActive)) Activated(true);
    mFlags |= ePaused | eJustStarted;
}

void PlaybackController::Stop() {
    mFlags &= ~(ePaused | eJustStarted);
    if (mFlags & eCachedActive) Activated(false);
}

void PlaybackController::DoPlaybackEnd() { mPlaybackEndCallbacks(this); }

void PlaybackController::DoPlaybackCompleted() {
    Activated(false);
    mPlaybackCompletedCallbacks(this);
    mFlags |= eCompleted;
}

bool PlaybackController::GetPaused() const { return mpParent ? mpParent->GetPaused() : (mFlags & ePaused) != 0; }

void PlaybackController::ParentPlaybackComplete(PlaybackController*) { DoPlaybackCompleted(); }

void PlaybackController::ParentActivate(PlaybackController* parent) {
    if (parent) DoActivated((parent->mFlags & eCachedActive) != 0);
}

// ---- Fades

void PlaybackController::FadeTo(float time, float from, float to, bool pauseAtEnd, FadeStyleT style) {
    if (from == to || !(time > 0.0f)) {
        SetContribution(to);
        mFlags &= ~(eFadingIn | eFadingOut | eFading | ePauseAtFadeEnd);
        if (pauseAtEnd) Pause();
        return;
    }
    mFadeStartTime = mCachedTime;
    mFadeTime = time;
    mFadeFrom = from;
    mFadeTo = to;
    mFadeStyle = style;
    SetContribution(from);
    mFlags |= eFading;
    if (pauseAtEnd) mFlags |= ePauseAtFadeEnd;
}

// Fades drive the own contribution; the effective one is it times the
// parent's. So a fade from or to a controller's effective contribution runs
// from or to its own one: taking the effective one as the fade's end would
// scale it by the parent's a second time (a fade-in under a parent at 0.5
// would leave a quarter, a fade-out would drop to a quarter at once).
void PlaybackController::FadeOut(float time, FadeStyleT style) {
    if (!(mCachedContribution > 0.0f) || !(time > 0.0f)) {
        Stop();
        DoPlaybackCompleted();
        return;
    }
    mFlags = (mFlags & ~(eFadingIn | eFading | ePauseAtFadeEnd)) | eFadingOut;
    FadeTo(time, mContribution, 0.0f, false, style);
}

void PlaybackController::FadeIn(float time, FadeStyleT style) {
    if (time > 0.0f) {
        mFlags = (mFlags & ~(eFadingOut | eFading | ePauseAtFadeEnd)) | eFadingIn;
        FadeTo(time, 0.0f, mContribution, false, style);
    }
    Play();
}

void PlaybackController::Crossfade(Ptr<PlaybackController> out, Ptr<PlaybackController> in, float time,
                                   float target, FadeStyleT style) {
    if (target >= -1.0000009537f && target <= -0.999999f) {
        // The incoming controller takes over what the mixers saw of the
        // outgoing one: that effective contribution, as its own under its parent.
        auto parentShare = [](const PlaybackController* c) {
            return c && c->mpParent ? c->mpParent->mCachedContribution : 1.0f;
        };
        const float outParent = parentShare(out.get()), inParent = parentShare(in.get());
        if (!out) target = 1.0f;
        else if (inParent == outParent) target = out->mContribution;
        else if (inParent > 0.0f) target = std::fmin(out->mCachedContribution / inParent, 1.0f);
        else target = out->mCachedContribution;
    }
    if (out) out->FadeOut(time, style);
    if (in) in->FadeTo(time, in->mContribution, target, false, style);
}

void PlaybackController::AdvanceFade(float candidateTime, float frameTime) {
    const float span = mFadeTo - mFadeFrom;
    const bool rising = mFadeTo > mFadeFrom;
    float c;
    bool done;
    if (mFadeStyle == eFadeEased) {
        float u = (candidateTime - mFadeStartTime) / mFadeTime;
        u = std::isnan(u) ? 0.0f : std::fmin(std::fmax(u, 0.0f), 1.0f);
        c = mFadeFrom + (0.5f * u + 1.5f * u * u - u * u * u) * span;
        done = u >= 1.0f;
    } else {
        c = mContribution + span / mFadeTime * frameTime;
        // Steps of frameTime/fadeTime rarely sum to the target exactly in floats.
        const float slack = 1e-5f * std::fabs(span);
        done = rising ? c >= mFadeTo - slack : c <= mFadeTo + slack;
    }
    SetContribution(std::fmin(std::fmax(c, 0.0f), 1.0f));
    if (!done) return;

    SetContribution(mFadeTo);
    mFlags &= ~eFading;
    if (rising) mFlags &= ~(eFadingIn | eFadingOut);
    if (!rising && (mFlags & eFadingOut)) {
        mFlags = (mFlags & ~eFadingOut) | eEndReached;
    } else if (mFlags & ePauseAtFadeEnd) {
        Pause();
    }
    mFlags &= ~ePauseAtFadeEnd;
    mFadeCompleteCallbacks(this);
    mFadeStartTime = mFadeTime = mFadeFrom = mFadeTo = 0.0f;
}

// ---- Tree

void PlaybackController::SetParent(Ptr<PlaybackController> parent) {
    if (mpParent) RemoveParent(mpParent);
    mpParent = parent;
    if (!parent) return;
    parent->mPlaybackCompletedCallbacks.AddCallback(this, &PlaybackController::RemoveParent);
    mpNextSibling = parent->mpFirstChild;
    parent->mpFirstChild = this;
    if (mFlags & eTimeFromParent) _SetCachedTime(parent->mCachedTime);
    _SetCachedContribution(mContribution * parent->mCachedContribution, false);
    _SetCachedActive((parent->mFlags & eCachedActive) != 0, true);
}

void PlaybackController::RemoveParent(PlaybackController* parent) {
    if (!parent || parent != mpParent.get()) return;
    Ptr<PlaybackController> keep(parent);
    parent->mPlaybackCompletedCallbacks.RemoveCallback(this, &PlaybackController::RemoveParent);
    if (parent->mpFirstChild.get() == this) {
        parent->mpFirstChild = mpNextSibling;
    } else {
        for (PlaybackController* c = parent->mpFirstChild; c; c = c->mpNextSibling)
            if (c->mpNextSibling.get() == this) { c->mpNextSibling = mpNextSibling; break; }
    }
    mpParent = nullptr;
    mpNextSibling = nullptr;
    if (mFlags & eTimeFromParent) _SetCachedTime(mTime);
    _SetCachedContribution(mContribution, false);
    _SetCachedActive((mFlags & eActive) != 0, true);
}

// ---- Advancing

void PlaybackController::Advance(float frameTime, float actualFrameTime) {
    if (!(mFlags & eActive) || (mFlags & (ePaused | eDriven))) return;
    if (mLength < 0.0001f) {
        ConsoleMessage(0) << "Playback Controller has zero length!\n";
        DoPlaybackEnd();
        DoPlaybackCompleted();
        return;
    }
    Scene* scene = GetScene();
    const float sceneScale = scene ? scene->GetTimeScale() : 1.0f;
    const float dt = (mFlags & eNoTimeSync) ? actualFrameTime : frameTime;
    const float scale = mTimeScale * sceneScale;
    float t = mCachedTime + dt * scale;

    if (mFlags & eFading) AdvanceFade(t, frameTime);

    if (t >= 0.0f && t <= mLength) {
        SetTime(t);
        return;
    }
    if (mFlags & eLooping) {
        // Whole runs are counted arithmetically: a huge step costs one fmod.
        if (std::isfinite(t)) {
            const float before = t;
            if (scale > 0.0f && t > mLength) {
                float r = std::fmod(t, mLength);
                if (r == 0.0f) r = mLength;
                const double runs = std::round(((double)t - r) / mLength);
                mLoops = (int)std::fmin((double)mLoops + runs, (double)INT_MAX);
                t = r;
            } else if (scale <= 0.0f && t < 0.0f) {
                float r = std::fmod(t, mLength);
                if (r < 0.0f) r += mLength;
                const double runs = std::round(((double)r - t) / mLength);
                mLoops = (int)std::fmin((double)mLoops + runs, (double)INT_MAX);
                t = r;
            }
            mFadeStartTime += t - before;
        }
        SetTime(t);
        return;
    }
    if (t > mLength) {
        SetTime(mLength);
        mFlags |= eEndReached;
        if (mFlags & ePauseAtEnd) mFlags |= ePaused;
    } else if (t < 0.0f) {
        SetTime(0.0f);
        mFlags |= eEndReached;
    }
}

// The result: how many controllers lost their last reference during the
// walk (deletions letting go of others among them); only then may one lie
// behind the walk, so only then does the caller walk again.
int PlaybackController::CollectWalk(bool advance, float frameTime, float actualFrameTime) {
    const unsigned releasedBefore = smReleasedCount;
    for (PlaybackController* c = msPlaybackControllerList.head(); c;) {
        PlaybackController* next = msPlaybackControllerList.next(c);
        // Controllers made at different times lie apart: the next one loads while this one advances.
        if (next) __builtin_prefetch(next);
        if (advance) {
            const float chosen = (c->mFlags & eNoTimeSync) ? actualFrameTime : frameTime;
            if (chosen > 0.0f) {
                if (c->mFlags & eJustStarted) {
                    c->mFlags &= ~eJustStarted;
                } else if (c->mFlags & eEndReached) {
                    c->DoPlaybackEnd();
                    c->mFlags &= ~eEndReached;
                    if (!(c->mFlags & ePaused)) c->DoPlaybackCompleted();
                } else {
                    c->Advance(frameTime, actualFrameTime);
                }
            }
            // Callbacks may have created controllers after the one read as next.
            next = msPlaybackControllerList.next(c);
        }
        if (c->mRefCount == 0) delete c;
        c = next;
    }
    return (int)(smReleasedCount - releasedBefore);
}

void PlaybackController::UpdatePlaybackControllers(float frameTime, float actualFrameTime) {
    // A collection asked for from inside a walk (a callback, a destructor of
    // object data) is left to the walk under way, which walks again when
    // controllers were let go of meanwhile.
    if (smWalkDepth > 0) return;
    ++smWalkDepth;
    bool advance = true;
    while (CollectWalk(advance, frameTime, actualFrameTime) > 0) advance = false;
    --smWalkDepth;
}

void PlaybackController::GarbageCollect() { UpdatePlaybackControllers(0.0f, 0.0f); }

void PlaybackController::TerminateAll() {
    // Callbacks may collect (a chore instance clearing itself): not while this walk holds c.
    ++smWalkDepth;
    for (PlaybackController* c = msPlaybackControllerList.head(); c; c = msPlaybackControllerList.next(c)) {
        c->DoPlaybackEnd();
        c->DoPlaybackCompleted();
    }
    --smWalkDepth;
    GarbageCollect();
}

void PlaybackController::SetTimeSetFlagOnTopParents() {
    for (PlaybackController* c : msPlaybackControllerList)
        if (!c->mpParent) c->mFlags |= eTimeSet;
}

// ---- Type description

MetaOpResult PlaybackController::MetaOperation_ScriptLock(void* pObj, const MetaClassDescription*,
                                                          const MetaMemberDescription*, void*) {
    static_cast<PlaybackController*>(pObj)->mFlags |= eScriptLocked;
    return eMetaOp_Succeed;
}

MetaOpResult PlaybackController::MetaOperation_ScriptUnlock(void* pObj, const MetaClassDescription*,
                                                            const MetaMemberDescription*, void*) {
    PlaybackController* c = static_cast<PlaybackController*>(pObj);
    c->mFlags &= ~eScriptLocked;
    const uint32_t f = c->mFlags;
    if (!(f & eCompleted) && (f & eActive) && (f & (ePaused | eLooping)) && !(f & eFadingOut) && !(f & eDrift)) {
        ConsoleMessage(2) << "Possibly leaked playback controller\n";
        c->Stop();
        c->DoPlaybackCompleted();
    }
    return eMetaOp_Succeed;
}

MetaOpResult PlaybackController::MetaOperation_GetName(void*, const MetaClassDescription*,
                                                       const MetaMemberDescription*, void* pUserData) {
    if (String* out = static_cast<String*>(pUserData)) *out = "Controller";
    return eMetaOp_Succeed;
}

void PlaybackController::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, PlaybackController, mName);
    META_MEMBER(pDesc, PlaybackController, mRefCount);
    META_MEMBER(pDesc, PlaybackController, mLength);
    META_MEMBER(pDesc, PlaybackController, mTime);
    META_MEMBER(pDesc, PlaybackController, mTimeScale);
    META_MEMBER(pDesc, PlaybackController, mContribution);
    MetaAddMember<Flags>(pDesc, "mFlags", MetaMemberOffset(&PlaybackController::mFlags));
    META_MEMBER(pDesc, PlaybackController, mLoops);
    META_MEMBER(pDesc, PlaybackController, mPriority);
    pDesc->InstallSpecializedMetaOperation(eMetaOpScriptLock, &MetaOperation_ScriptLock);
    pDesc->InstallSpecializedMetaOperation(eMetaOpScriptUnlock, &MetaOperation_ScriptUnlock);
    pDesc->InstallSpecializedMetaOperation(eMetaOpGetName, &MetaOperation_GetName);
}
