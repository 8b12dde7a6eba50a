// Sounds: one kit channel per playing controller, started, weighed, routed,
// kept in step and released frame by frame; and a chore resource that is a
// sound playing on its resource controller.
#include <gtest/gtest.h>

#include "Animation/Chore.h"
#include "Animation/ChoreInst.h"
#include "Audio/Sound.h"
#include "Audio/SoundData.h"
#include "Audio/SoundSystem.h"
#include "AudioFixtures.h"
#include "ConsoleCapture.h"
#include "FileSystem/DirectoryiPhone.h"
#include "FileSystem/FileSysBase.h"
#include "Foundation/Metrics.h"
#include "Services/ConnectServices.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "Scene/Agent.h"

namespace {

using PC = PlaybackController;
constexpr float kFrame = 1.0f / 30.0f;

class SoundTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sDir = QVTestTempDir("sound-suite");
        fs::create_directories(sDir);
        RunTool("sox -D -n -r 22050 -c 1 -b 16 " + (sDir / "tone.wav").string() + " synth 2 sine 500 vol 0.4");
    }
    static void TearDownTestSuite() { fs::remove_all(sDir); }
    void SetUp() override {
        MetaStream::Initialize();
        ConnectServices();
        mFileSys = new FileSysBase;
        mDirectory = new DirectoryiPhone;
        mDirectory->Init(sDir.string(), false, 0);
        mFileSys->AddDirectory(mDirectory, true);
        ASSERT_TRUE(SoundSystem::Initialize());
        mpCache = new ObjCacheMgr();
        mSavedScale = Metrics::mScale;
        mSavedFrameTime = Metrics::mFrameTime;
        Metrics::mScale = 1.0f;
        Metrics::mFrameTime = kFrame;
    }
    void TearDown() override {
        PC::TerminateAll();
        mSound.reset();
        PC::GarbageCollect();
        Metrics::mScale = mSavedScale;
        Metrics::mFrameTime = mSavedFrameTime;
        delete mpCache;
        SoundSystem::Shutdown();
        mFileSys->RemoveDirectory(mDirectory);
        delete mFileSys;
        delete mDirectory;
    }
    // A sound of "tone.wav" on a new controller of those flags, played and advanced once.
    Ptr<PC> Play(uint32_t flags = 0, float contribution = 1.0f) {
        Handle<SoundData> data(String("tone.wav"));
        Ptr<PC> c = new PC();
        c->mFlags |= flags;
        c->SetLength(data->GetLength());
        c->SetContribution(contribution);
        mSound = std::make_unique<Sound>();
        mSound->SetData(data);
        mSound->SetController(c);
        c->Play();
        Frame();
        return c;
    }
    void Frame() {
        PC::UpdatePlaybackControllers(kFrame, kFrame);
        SoundSystem::Update();
    }
    bool Playing() {
        bool playing = false, paused = true;
        AudioKit::Channel ch = mSound->GetChannel();
        return ch && ch.isPlaying(&playing) == AudioKit::eResult_OK && playing && ch.getPaused(&paused) == AudioKit::eResult_OK &&
               !paused;
    }
    float Volume() {
        float v = -1.0f;
        AudioKit::Channel ch = mSound->GetChannel();
        ch.getVolume(&v);
        return v;
    }
    int Room() {
        AudioKit::ReverbChannelProperties p = {};
        AudioKit::Channel ch = mSound->GetChannel();
        ch.getReverbProperties(&p);
        return p.Room;
    }

    static inline fs::path sDir;
    FileSysBase*     mFileSys = nullptr;
    DirectoryiPhone* mDirectory = nullptr;
    ObjCacheMgr*     mpCache = nullptr;
    std::unique_ptr<Sound> mSound;
    float mSavedScale = 1.0f, mSavedFrameTime = 0.0f;
};

TEST_F(SoundTest, APlayingControllerIsHeardAtItsWeightOnItsGroup) {
    Ptr<PC> c = Play(0, 0.5f);
    ASSERT_TRUE(mSound->GetChannel());
    EXPECT_TRUE(Playing());
    EXPECT_FLOAT_EQ(Volume(), 0.5f);
    EXPECT_EQ(Sound::GroupOf(c), SoundSystem::pSFXGroup);
    EXPECT_EQ(Room(), -10000);   // an effect without a scene sends no reverb
    Sound::PauseAll(true);
    bool paused = false;
    AudioKit::Channel ch = mSound->GetChannel();
    ch.getPaused(&paused);
    EXPECT_TRUE(paused);
    Sound::PauseAll(false);
    // Silence releases the channel; a one-shot past its start window is not started again.
    c->SetContribution(0.0f);
    Frame();
    EXPECT_FALSE(mSound->GetChannel());
    c->SetTime(1.95f);
    c->SetContribution(1.0f);
    Frame();
    EXPECT_FALSE(mSound->GetChannel());
    // Completion shuts the sound down and unbinds it.
    c->DoPlaybackCompleted();
    EXPECT_EQ(mSound->GetController(), nullptr);
}

TEST_F(SoundTest, KindsChooseGroupsAndReverbSends) {
    struct Case { uint32_t flags; AudioKit::ChannelGroup** group; int room; };
    for (const Case& k : {Case{PC::eMusic, &SoundSystem::pMusicGroup, -10000},
                          Case{PC::eAmbient, &SoundSystem::pAmbientGroup, -10000},
                          Case{PC::eVoice, &SoundSystem::pVoiceGroup, 0}}) {
        Ptr<PC> c = Play(k.flags);
        ASSERT_TRUE(mSound->GetChannel()) << k.flags;
        EXPECT_EQ(Sound::GroupOf(c), *k.group) << k.flags;
        EXPECT_EQ(Room(), k.room) << k.flags;
        c->DoPlaybackCompleted();
    }
}

TEST_F(SoundTest, SlowedPlayIsSilentUnlessTheControllerIgnoresTheSpeed) {
    Metrics::mScale = 0.5f;
    Play();
    EXPECT_FALSE(mSound->GetChannel());
    Play(PC::eNoTimeSync);
    EXPECT_TRUE(mSound->GetChannel());
}

TEST_F(SoundTest, TheChannelFollowsAJumpOfTheControllersTime) {
    Ptr<PC> c = Play();
    c->SetTime(0.7f + kFrame);   // more than 0.65 s from where the channel is
    Frame();
    EXPECT_NEAR(mSound->GetCurTime(), 0.7f + 2 * kFrame, 0.05f);
    // Looping at the seam: the channel stays where it is.
    Ptr<PC> loop = Play(PC::eLooping);
    loop->SetTime(0.0f);
    AudioKit::Channel ch = mSound->GetChannel();
    ch.setPosition(1990);
    Frame();
    EXPECT_GT(mSound->GetCurTime(), 1.9f);
}

TEST_F(SoundTest, AVoiceLinesLastWordsFinishAfterItsWeightGoes) {
    Ptr<PC> c = Play(PC::eVoice);
    c->SetTime(1.5f);   // inside the last 0.65 s
    c->SetContribution(0.0f);
    Frame();
    EXPECT_TRUE(mSound->GetChannel());
    c->SetTime(0.5f);
    Frame();
    EXPECT_FALSE(mSound->GetChannel());
}

TEST_F(SoundTest, AChoreResourceThatIsASoundPlaysOnItsResourceController) {
    Ptr<Agent> hero = Agent::AllocateAgent("hero", nullptr);
    Chore chore;
    chore.mName = "say.chore";
    chore.mLength = 2.0f;
    chore.AddResource("tone.wav");
    chore.AddAgent("hero")->mResources.Push_Back(0);
    Ptr<PC> c = new PC();
    Ptr<ChoreInst> inst = chore.CreateInstance(0, nullptr, c);
    c->Play();
    Frame();
    Frame();
    int playing = 0;
    for (Sound* s = Sound::msSoundList.head(); s; s = Sound::msSoundList.next(s))
        if (s->GetController() && s->GetController()->GetParent() == c.get() && s->GetChannel()) ++playing;
    EXPECT_EQ(playing, 1);
    PC::TerminateAll();
    c = nullptr;
    PC::GarbageCollect();   // the instance goes before the chore it plays
    PC::GarbageCollect();
    Agent::FreeAgent(hero);
}

}  // namespace
