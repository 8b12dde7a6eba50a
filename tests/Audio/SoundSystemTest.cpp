// The sound system: start-up, group volumes from the engine's globals, the
// scene's reverb preset, mute, the kit's memory and file callbacks.
#include <gtest/gtest.h>

#include "Audio/SoundSystem.h"
#include "FileSystem/FileInterface_MemBuffer.h"
#include "Foundation/String.h"
#include "Foundation/TLSF.h"
#include "Game/GameEngine.h"
#include "Game/Platform.h"
#include "FileSystem/FileiPhone.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjectModelServices.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"
#include "TestTempDir.h"

using namespace AudioKit;

namespace {

// Keeps what the engine writes as debug text.
class DebugTextPlatform : public Platform {
public:
    void PrintDebugText(const char* text) override { mText += text; }
    std::string mText;
};

class SoundSystemTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SoundSystem::Initialize()); }
    void TearDown() override {
        SoundSystem::Shutdown();
        for (float* v : {&GameEngine::mSceneMusic, &GameEngine::mUserMusicVolume, &GameEngine::mMixSFX})
            *v = 1.0f;
        GameEngine::mSceneReverb = 0;
    }
    static float Volume(ChannelGroup* g) {
        float v = -1;
        EXPECT_EQ(g->getVolume(&v), eResult_OK);
        return v;
    }
};

TEST_F(SoundSystemTest, GroupVolumesAreMixTimesUserTimesScene) {
    ASSERT_TRUE(SoundSystem::pSystem);
    ChannelGroup* master = nullptr;
    SoundSystem::pSystem->getMasterChannelGroup(&master);
    SoundSystem::Update();
    for (ChannelGroup* g : {master, SoundSystem::pVoiceGroup, SoundSystem::pMusicGroup, SoundSystem::pAmbientGroup,
                            SoundSystem::pSFXGroup})
        EXPECT_FLOAT_EQ(Volume(g), 1.0f) << g->getName();
    GameEngine::mSceneMusic = 0.5f;
    GameEngine::mUserMusicVolume = 0.5f;
    GameEngine::mMixSFX = 0.8f;
    SoundSystem::Update();
    EXPECT_FLOAT_EQ(Volume(SoundSystem::pMusicGroup), 0.25f);
    EXPECT_FLOAT_EQ(Volume(SoundSystem::pSFXGroup), 0.8f);
    for (ChannelGroup* g : {master, SoundSystem::pVoiceGroup, SoundSystem::pAmbientGroup})
        EXPECT_FLOAT_EQ(Volume(g), 1.0f) << g->getName();
    // The groups hang under the master in the order made.
    EXPECT_STREQ(SoundSystem::pVoiceGroup->getName(), "voice");
    EXPECT_STREQ(SoundSystem::pAmbientGroup->getName(), "ambient");
    master->setVolume(0.5f);
    EXPECT_FLOAT_EQ(SoundSystem::pMusicGroup->EffectiveVolume(), 0.125f);
}

TEST_F(SoundSystemTest, TheSceneReverbPresetIsAppliedEveryFrame) {
    ASSERT_EQ(SoundReverbPreset::kCount, 27);
    EXPECT_STREQ(SoundReverbPreset::msPresets[0].mName, "Off");
    EXPECT_STREQ(SoundReverbPreset::msPresets[26].mName, "Psychotic");
    ReverbProperties p = {};
    const struct { int mIndex; int mEnvironment; } cases[] = {{0, -1}, {3, 2}, {26, 25}, {27, -1}, {1000, -1}};
    for (const auto& c : cases) {
        GameEngine::mSceneReverb = c.mIndex;
        SoundSystem::Update();
        SoundSystem::pSystem->getReverbProperties(&p);
        EXPECT_EQ(p.Environment, c.mEnvironment) << c.mIndex;
        if (c.mEnvironment == -1) {
            EXPECT_EQ(p.Room, -10000) << c.mIndex;
        }
    }
}

// The scene's "Scene Audio Reverb" key holds a value of one integer member,
// which a property file keeps.
TEST(SoundReverbPresetTest, IsOneIntegerMemberThatAPropertyFileKeeps) {
    const MetaClassDescription* desc = MetaClassDescription_Typed<SoundReverbPreset>::GetMetaClassDescription();
    ASSERT_TRUE(desc->mpFirstMember);
    EXPECT_EQ(desc->mpFirstMember->mName, "mPreset");
    EXPECT_EQ(desc->mpFirstMember->GetMemberClassDescription(), MetaClassDescription_Typed<int32_t>::GetMetaClassDescription());
    EXPECT_EQ(desc->mpFirstMember->mpNextMember, nullptr);
    EXPECT_EQ(SoundReverbPreset().mPreset, 0);

    const std::string path = (QVTestTempDir("reverb-preset") / "scene.prop").string();
    std::filesystem::create_directories(QVTestTempDir("reverb-preset"));
    MetaStream::Initialize();
    FileiPhone::UseForMetaStreams();
    const Symbol key("Scene Audio Reverb");
    {
        PropertySet props;
        props.SetKeyValue(key, SoundReverbPreset(9), true);
        props.SetKeyValue(Symbol("After"), 77, true);
        MetaStream out;
        ASSERT_TRUE(out.Open(path, MetaStream::eMetaStream_Write));
        ASSERT_TRUE(PerformMetaSerialize(&out, &props));
        out.Close();
    }
    PropertySet back;
    MetaStream in;
    ASSERT_TRUE(in.Open(path, MetaStream::eMetaStream_Read));
    EXPECT_TRUE(PerformMetaSerialize(&in, &back));
    in.Close();
    GetObjectModelServices().mMetaStream = MetaStream::Services();
    std::filesystem::remove_all(QVTestTempDir("reverb-preset"));
    SoundReverbPreset preset;
    EXPECT_TRUE(back.GetKeyValue(key, preset, PropertySet::eSearchLocal));
    EXPECT_EQ(preset.mPreset, 9);
    int after = 0;
    EXPECT_TRUE(back.GetKeyValue(Symbol("After"), after, PropertySet::eSearchLocal));
    EXPECT_EQ(after, 77);
}

TEST_F(SoundSystemTest, StartsOnceMutesTheMasterAndStopsCleanly) {
    System* first = SoundSystem::pSystem;
    void* pool = SoundSystem::pFMODMem;
    EXPECT_TRUE(SoundSystem::Initialize());
    EXPECT_EQ(SoundSystem::pSystem, first);
    EXPECT_EQ(SoundSystem::pFMODMem, pool);
    ChannelGroup* master = nullptr;
    SoundSystem::pSystem->getMasterChannelGroup(&master);
    bool mute = false;
    SoundSystem::Mute(true);
    master->getMute(&mute);
    EXPECT_TRUE(mute);
    SoundSystem::Mute(false);
    master->getMute(&mute);
    EXPECT_FALSE(mute);

    // The kit's memory is the pool's; its statistics are the blocks it holds.
    EXPECT_GT(SoundSystem::GetAllocBytes(), 0);
    int current = 0;
    Memory_GetStats(&current, nullptr);
    EXPECT_GE(SoundSystem::GetAllocBytes(), current);

    SoundSystem::Shutdown();
    EXPECT_EQ(SoundSystem::pSystem, nullptr);
    EXPECT_EQ(SoundSystem::pFMODMem, nullptr);
    EXPECT_EQ(SoundSystem::pMusicGroup, nullptr);
    SoundSystem::Mute(true);   // nothing to mute: no effect
    SoundSystem::Update();
    ASSERT_TRUE(SoundSystem::Initialize());
    EXPECT_TRUE(SoundSystem::pSystem);
}

TEST_F(SoundSystemTest, AllocationFailureSetsTheFlagUntilTheNextUpdate) {
    EXPECT_FALSE(SoundSystem::IsOutOfMemory());
    const int base = SoundSystem::GetAllocBytes();
    void* p = SoundSystem::FmodAlloc(64, 0);
    ASSERT_TRUE(p);
    EXPECT_EQ(SoundSystem::GetAllocBytes(), base + int(tlsf_block_size(p)));
    void* q = SoundSystem::FmodRealloc(p, 256, 0);
    ASSERT_TRUE(q);
    EXPECT_EQ(SoundSystem::GetAllocBytes(), base + int(tlsf_block_size(q)));
    SoundSystem::FmodFree(q, 0);
    EXPECT_EQ(SoundSystem::GetAllocBytes(), base);
    EXPECT_EQ(SoundSystem::FmodAlloc(SoundSystem::kPoolSize * 2u, 0), nullptr);
    EXPECT_TRUE(SoundSystem::IsOutOfMemory());
    EXPECT_GE(SoundSystem::GetMaxAllocBytes(), SoundSystem::GetAllocBytes());
    SoundSystem::Update();
    EXPECT_FALSE(SoundSystem::IsOutOfMemory());

    // The kit's report goes to the platform's debug output and also sets the flag.
    DebugTextPlatform platform;
    Platform* const before = Platform::smInstance;
    Platform::smInstance = &platform;
    EXPECT_EQ(SoundSystem::systemcallback(SoundSystem::pSystem, 2, nullptr, nullptr), eResult_OK);
    EXPECT_FALSE(SoundSystem::IsOutOfMemory());
    EXPECT_EQ(SoundSystem::systemcallback(SoundSystem::pSystem, eSystemCallback_MemoryAllocationFailed, nullptr,
                                          nullptr),
              eResult_OK);
    Platform::smInstance = before;
    EXPECT_EQ(platform.mText, "FMOD has run out of memory!\n");
    EXPECT_TRUE(SoundSystem::IsOutOfMemory());
    SoundSystem::Update();
    EXPECT_FALSE(SoundSystem::IsOutOfMemory());
}

TEST_F(SoundSystemTest, FileCallbacksReportShortReadsAndMissingFiles) {
    char data[10] = "abcdefghi";
    FileInterface_MemBuffer file;
    file.SetBuffer(data, 10, 0, false);
    char buf[32];
    unsigned int got = 0;
    EXPECT_EQ(SoundSystem::FMODFileRead(&file, buf, 4, &got, nullptr), eResult_OK);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(SoundSystem::FMODFileRead(&file, buf, 20, &got, nullptr), eResult_FileEOF);
    EXPECT_EQ(got, 6u);
    EXPECT_EQ(SoundSystem::FMODFileSeek(&file, 2, nullptr), eResult_OK);
    EXPECT_EQ(SoundSystem::FMODFileRead(&file, buf, 3, &got, nullptr), eResult_OK);
    EXPECT_EQ(std::string(buf, 3), "cde");
    EXPECT_EQ(SoundSystem::FMODFileRead(nullptr, buf, 3, &got, nullptr), eResult_OK);
    EXPECT_EQ(got, 0u);
    unsigned int size = 0;
    void* handle = &file;
    EXPECT_EQ(SoundSystem::FMODFileOpen("no such sound.wav", 0, &size, &handle, nullptr), eResult_FileNotFound);
    EXPECT_EQ(handle, nullptr);
    AudioKit::Sound* sound = nullptr;
    EXPECT_EQ(SoundSystem::pSystem->createSound("no such sound.wav", 0, nullptr, &sound), eResult_FileNotFound);
    EXPECT_EQ(sound, nullptr);
}

}  // namespace
