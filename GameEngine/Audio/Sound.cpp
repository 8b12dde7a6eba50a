// Sounds: the per-frame parameterisation of one kit channel from a playback
// controller, channel allocation and release, and the kit's channel callback.
#include "Audio/Sound.h"

#include <cmath>
#include <cstdio>

#include "Animation/AnimBlend.h"
#include "Animation/AnimationValueInterface.h"
#include "Scene/SoundReverbPreset.h"
#include "Audio/SoundSystem.h"
#include "Foundation/CriticalSection.h"
#include "Foundation/Metrics.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/Agent.h"
#include "Scene/Scene.h"

using AudioKit::Channel;
using AudioKit::ChannelGroup;
using AudioKit::Result;
using AudioKit::ReverbChannelProperties;
using AudioKit::eResult_OK;
using AudioKit::eResult_InvalidHandle;
using AudioKit::eChannelCallback_End;
using AudioKit::eChannelCallback_VirtualVoice;

Sound::List Sound::msSoundList;

namespace {
CRITICAL_SECTION& ChannelLock() {
    // Recursive: clearing a channel from inside its own callback enters again.
    static CRITICAL_SECTION* sLock = [] {
        auto* cs = new CRITICAL_SECTION;
        InitializeCriticalSection(cs);
        return cs;
    }();
    return *sLock;
}

constexpr float kVoiceTail = 0.65f;   // seconds of a voice line that finish after its weight went
constexpr float kResyncLimit = 0.65f;
const Symbol kSceneAudioReverb("Scene Audio Reverb");
const Symbol kSceneAudioReverbScale("Scene Audio Reverb Scale");
}  // namespace

void Sound::Initialize() { ChannelLock(); }

Sound::Sound() { msSoundList.push_back(this); }

Sound::~Sound() {
    Shutdown();
    msSoundList.remove(this);
    if (mpController) {
        mpController->mPlaybackCompletedCallbacks.RemoveCallback(this, &Sound::PlaybackComplete);
        mpController = nullptr;
    }
}

bool Sound::IsVoice() const { return mpController && (mpController->mFlags & PlaybackController::eVoice); }

ChannelGroup* Sound::GroupOf(const PlaybackController* c) {
    if (!c) return SoundSystem::pSFXGroup;
    if (c->mFlags & PlaybackController::eVoice) return SoundSystem::pVoiceGroup;
    if (c->mFlags & PlaybackController::eMusic) return SoundSystem::pMusicGroup;
    if (c->mFlags & PlaybackController::eAmbient) return SoundSystem::pAmbientGroup;
    return SoundSystem::pSFXGroup;
}

void Sound::SetData(const Handle<SoundData>& data) { mhData = data; }

void Sound::SetController(Ptr<PlaybackController> controller) {
    if (mpController) mpController->mPlaybackCompletedCallbacks.RemoveCallback(this, &Sound::PlaybackComplete);
    mpController = controller;
    if (mpController) mpController->mPlaybackCompletedCallbacks.AddCallback(this, &Sound::PlaybackComplete);
    ConfigureChannel();
}

void Sound::PlaybackComplete(PlaybackController* controller) {
    Shutdown();
    if (controller) controller->mPlaybackCompletedCallbacks.RemoveCallback(this, &Sound::PlaybackComplete);
    mpController = nullptr;
}

void Sound::Shutdown() {
    ClearChannel();
    mhData.Clear();
}

void Sound::Update() {
    if (mbEmulated) ClearChannel();
    else Parameterize();
}

void Sound::UpdateSounds() {
    for (Sound* s = msSoundList.head(); s;) {
        Sound* next = msSoundList.next(s);
        s->Update();
        s = next;
    }
}

void Sound::Pause(bool pause) {
    if (mChannel) mChannel.setPaused(pause);
}

void Sound::PauseAll(bool pause) {
    for (Sound* s = msSoundList.head(); s; s = msSoundList.next(s)) s->Pause(pause);
}

float Sound::GetCurTime() {
    uint32_t ms = 0;
    if (!mChannel || mChannel.getPosition(&ms) != eResult_OK) return 0.0f;
    return (float)ms / 1000.0f;
}

void Sound::Parameterize() {
    PlaybackController* c = mpController;
    SoundData* d = mhData.IsEmpty() ? nullptr : mhData.GetObject();
    if (!c || !d) return;
    float v = c->mCachedContribution;
    const float length = d->GetLength();
    if (IsVoice()) {
        if (v > 1e-7f) {
            v = 1.0f;
        } else if (mChannel) {
            const PlaybackController* top = c->GetTopParent();
            if (!(top->mFlags & (PlaybackController::eTimeSet | PlaybackController::eLineSkipped)) &&
                c->mCachedTime > length - kVoiceTail)
                return;   // the line's last words finish
        }
    }
    float scale = Metrics::mScale;
    if (Scene* scene = c->GetScene()) scale *= scene->GetTimeScale();
    if (!(c->mFlags & PlaybackController::eNoTimeSync) && scale < 0.9f) v = 0.0f;
    if (scale < 0.01f || v < 0.01f) v = 0.0f;
    float g = 1.0f;
    if (ChannelGroup* group = GroupOf(c))
        if (group->getVolume(&g) != eResult_OK) g = 1.0f;
    if (v == 0.0f || g == 0.0f) {
        ClearChannel();
        return;
    }
    const float f = length >= 1.0f ? 0.95f : std::fmax(length * 0.25f * 0.95f, 0.02f);
    if ((c->mFlags & PlaybackController::eLooping) || IsVoice() ||
        c->mCachedTime < std::fmax(f * length, 2.0f * Metrics::mFrameTime))
        AllocChannel();
    if (!mChannel) return;
    float w = 0.0f;
    mChannel.getVolume(&w);
    mChannel.setVolume(v);
    if (v > 1e-7f && mPitch == 1.0f &&
        ((c->mFlags & PlaybackController::eTimeSet) || (!IsVoice() && !(c->mFlags & PlaybackController::eNoTimeSync)))) {
        const float t = c->mCachedTime, p = GetCurTime();
        if (w >= 1e-7f && std::fabs(t - p) > kResyncLimit) {
            const bool atSeam = (c->mFlags & PlaybackController::eLooping) && p >= 0.95f * length && p <= 1.05f * length;
            if (!atSeam) {
                uint32_t ms = (uint32_t)std::fmax(t * 1000.0f, 0.0f);
                uint32_t soundMs = 0;
                AudioKit::Sound* kit = d->GetFMODSound();
                if (kit && kit->getLength(&soundMs) == eResult_OK && soundMs > 0 && ms >= soundMs) ms = soundMs - 1;
                mChannel.setPosition(ms);
            }
        }
    }
    c->mFlags &= ~PlaybackController::eTimeSet;
    float frequency = 0.0f;
    if (AudioKit::Sound* kit = d->GetFMODSound()) kit->getDefaults(&frequency);
    if (mpPitchSource) mPitch = mpPitchSource->GetBlendedValue<float>(mPitch, c->mCachedTime);
    if (frequency > 0.0f) mChannel.setFrequency(mPitch * frequency);
    const bool paused = !((c->mFlags & PlaybackController::eCachedActive) && !c->GetPaused()) || v < 1e-7f;
    mChannel.setPaused(paused);
}

void Sound::AllocChannel() {
    ScopedCriticalSection lock(&ChannelLock());
    if (mChannel) return;
    SoundData* d = mhData.IsEmpty() ? nullptr : mhData.GetObject();
    if (!d || !SoundSystem::pSystem) return;
    d->Open();
    if (mPlayID >= 0 && d->mCurrentPlayID >= mPlayID) return;   // a later sound holds the data
    if (IsVoice() && mPlayCount == 1 && mbEnded) return;        // a line that ended is not replayed
    AudioKit::Sound* kit = d->GetFMODSound();
    if (!kit) return;
    if (mPlayID == -1) mPlayID = d->mCurrentPlayID + 1;
    d->mFlags.mFlags |= SoundData::eFlag_Busy;
    Channel channel;
    const Result played = SoundSystem::pSystem->playSound(kit, true, &channel);
    d->mFlags.mFlags &= ~SoundData::eFlag_Busy;
    if (played != eResult_OK || !channel) return;
    mChannel = channel;
    ++mPlayCount;
    d->AddSoundChannel(this);
    d->mCurrentPlayID = mPlayID;
    mChannel.setUserData(this);
    mChannel.setCallback(&Sound::channelCallback);
    ConfigureChannel();
}

void Sound::ClearChannel() {
    ScopedCriticalSection lock(&ChannelLock());
    mbEmulated = false;
    if (!mChannel) return;
    SoundData* d = mhData.IsEmpty() ? nullptr : static_cast<SoundData*>(mhData.GetHandleObjectInfo()->mpObject);
    bool playing = false;
    const Result asked = mChannel.isPlaying(&playing);
    bool keep = !playing;
    if (asked != eResult_InvalidHandle) {
        mChannel.setCallback(nullptr);
        if (playing && IsVoice()) {
            const PlaybackController* top = mpController->GetTopParent();
            if (top->mFlags & PlaybackController::eTimeSet) {
                mChannel.stop();
                keep = false;
            } else if (!(top->mFlags & PlaybackController::eLineSkipped) && d &&
                       mpController->mCachedTime > d->GetLength() - 0.05f) {
                keep = true;   // the last syllable plays out
            } else {
                mChannel.stop();
                keep = false;
            }
        } else if (playing) {
            mChannel.stop();
            keep = false;
        }
    }
    if (d) {
        if (d->mCurrentPlayID == mPlayID) d->mCurrentPlayID = -1;
        const bool wasBusy = (d->mFlags.mFlags & SoundData::eFlag_Busy) != 0;
        if (keep) d->mFlags.mFlags |= SoundData::eFlag_Busy;
        d->RemoveSoundChannel(this, IsVoice());
        if (keep && !wasBusy) d->mFlags.mFlags &= ~SoundData::eFlag_Busy;
    }
    mChannel = Channel();
}

void Sound::ConfigureChannel() {
    if (!mpController || !mChannel) return;
    PlaybackController* c = mpController;
    mChannel.setLoopCount((c->mFlags & PlaybackController::eLooping) ? -1 : 0);
    if (ChannelGroup* group = GroupOf(c)) mChannel.setChannelGroup(group);
    float r = 1.0f;
    if (c->mFlags & (PlaybackController::eMusic | PlaybackController::eAmbient)) {
        r = 0.0f;
    } else if (Scene* scene = c->GetScene()) {
        Agent* agent = scene->GetAgent();
        if (PropertySet* props = agent ? agent->GetPropertySet() : nullptr) {
            SoundReverbPreset preset;
            props->GetKeyValue(kSceneAudioReverb, preset, PropertySet::eSearchParents);
            props->GetKeyValue(kSceneAudioReverbScale, r, PropertySet::eSearchParents);
            if (preset.mPreset == -1) r = 0.0f;
        }
    } else {
        r = IsVoice() ? 1.0f : 0.0f;
    }
    ReverbChannelProperties props = {};
    props.Room = (int)((1.0f - r) * -10000.0f);
    props.Flags = 0x17;
    mChannel.setReverbProperties(props);
}

Result Sound::channelCallback(Channel channel, int type, void* data1, void*) {
    ScopedCriticalSection lock(&ChannelLock());
    void* user = nullptr;
    channel.getUserData(&user);
    Sound* s = static_cast<Sound*>(user);
    if (!s) return eResult_OK;
    if (type == eChannelCallback_End) {
        s->mbEnded = true;
        s->ClearChannel();
    } else if (type == eChannelCallback_VirtualVoice && data1 == reinterpret_cast<void*>(1)) {
        std::fputs("A sound has become emulated!\n", stderr);
        s->mbEmulated = true;
    }
    return eResult_OK;
}
