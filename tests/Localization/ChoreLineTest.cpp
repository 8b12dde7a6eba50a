// What a line adds to a chore instance: always its subtitle, then lip sync
// and voice as the line's and the chore resource's flags allow; the classic
// line the same with its own flag set.
#include "ConsoleCapture.h"
#include "LocalizationFixture.h"
#include "Animation/Chore.h"
#include "Animation/ChoreAgentInst.h"
#include "Scene/Agent.h"
#include "Audio/Sound.h"
#include "Localization/LanguageDatabase.h"
#include "Localization/Subtitle.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {

class ChoreLine : public LocalizationTest {
protected:
    void SetUp() override {
        LocalizationTest::SetUp();
        Animation_RegisterTypes();
        mAnim = mpCache->AddCachedObject("7.anm", new Animation(),
                                         MetaClassDescription_Typed<Animation>::GetMetaClassDescription());
        mVoice = mpCache->AddCachedObject("7.wav", new SoundData(),
                                          MetaClassDescription_Typed<SoundData>::GetMetaClassDescription());
    }
    void TearDown() override {
        PlaybackController::TerminateAll();
        for (PlaybackController* c : PlaybackController::msPlaybackControllerList) c->mRefCount = 0;
        PlaybackController::GarbageCollect();
        LocalizationTest::TearDown();
    }

    struct Result {
        MetaOpResult result;
        Subtitle* subtitle;
        bool lipSync, voice;
        int priority;
        uint32_t flags;
        int dialogInstance;
    };
    template <class Line>
    Result Add(Line& line, uint32_t choreFlags) {
        ChoreResource resource;
        resource.mFlags = Flags(choreFlags);
        ChoreAgentInst inst;
        Ptr<PlaybackController> c = new PlaybackController();
        inst.mpResource = &resource;
        inst.mpResourceController = c;
        const int locksBefore = mAnim->mLockCount;
        Result r{};
        r.result = PerformMetaOperation(&line, MetaClassDescription_Typed<Line>::GetMetaClassDescription(), nullptr,
                                        eMetaOpAddToChoreInst, &Meta::MetaOperation_AddToChoreInst, &inst);
        r.subtitle = c->GetObjData<Subtitle>(Symbol::EmptySymbol, false);
        r.lipSync = mAnim->mLockCount > locksBefore;
        r.voice = c->GetObjData<Sound>(Symbol::EmptySymbol, false) != nullptr;
        r.priority = c->mPriority;
        r.flags = c->mFlags;
        auto* data = c->GetObjData<DialogInstanceID>(Symbol(DialogInstanceID::msObjectDataName), false);
        r.dialogInstance = data ? data->mID : -1;
        c->UnlockLockedResources();
        inst.mpResource = nullptr;
        inst.mpResourceController = nullptr;
        return r;
    }
    HandleObjectInfo* mAnim = nullptr;
    HandleObjectInfo* mVoice = nullptr;
};

TEST_F(ChoreLine, NodeLineAddsSubtitleLipSyncAndVoice) {
    LanguageDB& db = AddDB(0, 0);
    LanguageRes& line = AddLine(db, 7, {{"english", "Hello"}});
    struct Case { uint32_t lineFlags, choreFlags; bool lipSync, voice; } cases[] = {
        {0, 0, true, true},
        {LanguageRes::eIsSilent, 0, false, false},
        {0, 0x2, false, true},
        {LanguageRes::eNoAnim, 0, false, true},
    };
    for (const Case& k : cases) {
        line.mFlags = Flags(k.lineFlags);
        const Result r = Add(line, k.choreFlags);
        EXPECT_EQ(r.result, eMetaOp_Succeed);
        ASSERT_NE(r.subtitle, nullptr);
        EXPECT_EQ(r.subtitle->GetLanguageRes().GetObjectName(), "7.lang");
        EXPECT_EQ(r.lipSync, k.lipSync) << k.lineFlags << " " << k.choreFlags;
        EXPECT_EQ(r.voice, k.voice) << k.lineFlags << " " << k.choreFlags;
        EXPECT_EQ(r.priority, LanguageRes::kLipSyncAnimationPriority);
        EXPECT_TRUE(r.flags & PlaybackController::eVoice);
    }
}

TEST_F(ChoreLine, AliasStopsAfterTheSubtitleAndDialogIdIsAttached) {
    LanguageDB& db = AddDB(0, 0);
    LanguageRes& line = AddLine(db, 8, {{"english", "Hello"}}, 999);   // the alias is nowhere
    GetLocalizationServices().mDlgCurrentDialogID = [](int& id) { id = 12; return true; };
    Result r = Add(line, 0x100 | 0x200);
    ASSERT_NE(r.subtitle, nullptr);
    EXPECT_EQ(r.subtitle->mFlags, Subtitle::eBeginSequence | Subtitle::eEndSequence);
    EXPECT_FALSE(r.lipSync);
    EXPECT_FALSE(r.voice);
    EXPECT_EQ(r.dialogInstance, 12);
    EXPECT_EQ(r.subtitle->GetDialogInstanceID(), 12);

    line.mIDAlias = 7;   // the alias plays its own media; the subtitle names the line itself
    AddLine(db, 7, {{"english", "Aliased"}});
    r = Add(line, 0);
    ASSERT_NE(r.subtitle, nullptr);
    EXPECT_EQ(r.subtitle->GetLanguageRes().GetObjectName(), "8.lang");
    EXPECT_TRUE(r.lipSync);
    EXPECT_TRUE(r.voice);
}

TEST_F(ChoreLine, WithoutAControllerNothingIsAdded) {
    LanguageRes line;
    ChoreAgentInst inst;
    EXPECT_EQ(PerformMetaOperation(&line, MetaClassDescription_Typed<LanguageRes>::GetMetaClassDescription(), nullptr,
                                   eMetaOpAddToChoreInst, &Meta::MetaOperation_AddToChoreInst, &inst),
              eMetaOp_NotHandled);
    EXPECT_TRUE(Subtitle::GetList().empty());
}

TEST_F(ChoreLine, ClassicLineFlags) {
    LanguageResource line;
    line.SetID(7);
    line.SetText("Hello");
    struct Case { uint32_t lineFlags, choreFlags; bool lipSync, voice; } cases[] = {
        {0, 0, true, true},
        {LanguageResource::eIsSilent, 0, false, false},
        {0, 0x400, false, true},
        {0, 0x2, false, true},
    };
    for (const Case& k : cases) {
        line.mFlags = Flags(k.lineFlags);
        const Result r = Add(line, k.choreFlags);
        ASSERT_NE(r.subtitle, nullptr);
        EXPECT_EQ(r.subtitle->GetLanguageResource().GetObjectName(), "7.langres");
        EXPECT_EQ(r.lipSync, k.lipSync) << k.lineFlags << " " << k.choreFlags;
        EXPECT_EQ(r.voice, k.voice) << k.lineFlags << " " << k.choreFlags;
    }
}

}  // namespace
