// One playing instance of sound data, driven by a playback controller: once a
// frame the controller's time, weight, kind and play state become one channel
// of the audio kit, started when the sound should be heard and released when
// it goes silent or ends.
#pragma once

#include <cstdint>

#include "Animation/PlaybackController.h"
#include "Audio/Kit/AudioKit.h"
#include "Audio/SoundData.h"
#include "Containers/LinkedListBase.h"
#include "ObjectModel/Handle.h"

class AnimationValueInterfaceBase;

class Sound : public ListNode<Sound, 0> {
public:
    Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;
    ~Sound();

    static void Initialize();
    void SetData(const Handle<SoundData>& data);
    void SetController(Ptr<PlaybackController> controller);
    void SetPitchSource(AnimationValueInterfaceBase* pitch) { mpPitchSource = pitch; }
    // The frequency scale: the channel plays at pitch x the sound's default frequency.
    void SetPitch(float pitch) { mPitch = pitch; }
    float GetPitch() const { return mPitch; }
    void PlaybackComplete(PlaybackController* controller);
    void Shutdown();
    void Update();
    static void UpdateSounds();
    void Pause(bool pause);
    static void PauseAll(bool pause);
    // Seconds played, from the channel; 0 without one.
    float GetCurTime();

    void AllocChannel();
    void ClearChannel();
    void ConfigureChannel();
    void Parameterize();

    static AudioKit::Result channelCallback(AudioKit::Channel channel, int type, void* data1, void* data2);

    // The kit group of a controller's kind: voice, music, ambient, else sfx.
    static AudioKit::ChannelGroup* GroupOf(const PlaybackController* controller);

    const AudioKit::Channel& GetChannel() const { return mChannel; }
    int GetPlayID() const { return mPlayID; }
    int GetPlayCount() const { return mPlayCount; }
    PlaybackController* GetController() const { return mpController; }

    static void InternalGetMetaClassDescription(MetaClassDescription*) {}

    using List = LinkedListBase<Sound, 0>;
    static List msSoundList;

private:
    bool IsVoice() const;

    Ptr<PlaybackController>      mpController;
    HandleLock<SoundData>        mhData;
    AudioKit::Channel            mChannel;
    float                        mPitch = 1.0f;
    int                          mPlayID = -1;
    int                          mPlayCount = 0;
    bool                         mbEmulated = false;
    bool                         mbEnded = false;
    AnimationValueInterfaceBase* mpPitchSource = nullptr;
};

inline void PtrModifyRefCount(Sound*, int) {}
