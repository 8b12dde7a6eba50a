// Subtitle callbacks: one create and one destroy per crossing of the
// controller's contribution through zero, the sequence rules, hidden lines,
// the preference switch, skipping to the end, and ids.
#include <tuple>

#include "ConsoleCapture.h"
#include "LocalizationFixture.h"
#include "Localization/LanguageDatabase.h"
#include "Localization/Subtitle.h"

namespace {

struct Trace {
    std::vector<std::string> calls;
    void Create(int* id) { calls.push_back("create " + std::to_string(*id)); }
    void Destroy(int* id) { calls.push_back("destroy " + std::to_string(*id)); }
    void Begin(int* id) { calls.push_back("begin " + std::to_string(*id)); }
    void End(int* id) { calls.push_back("end " + std::to_string(*id)); }
};
inline void PtrModifyRefCount(Trace*, int) {}

class SubtitleTest : public LocalizationTest {
protected:
    void SetUp() override {
        LocalizationTest::SetUp();
        Subtitle::Enable(true);
        Subtitle::msActiveSequenceDescriptions.clear();
        mDB = &AddDB(0, 0);
    }
    void TearDown() override {
        mSubtitles.clear();
        mControllers.clear();
        for (Callbacks<int>* list : {&Subtitle::GetSubCreateCallback(), &Subtitle::GetSubDestroyCallback(),
                                     &Subtitle::GetSubBeginSequenceCallback(), &Subtitle::GetSubEndSequenceCallback()})
            list->Clear();
        Subtitle::Enable(true);
        PlaybackController::TerminateAll();
        for (PlaybackController* c : PlaybackController::msPlaybackControllerList) c->mRefCount = 0;
        PlaybackController::GarbageCollect();
        LocalizationTest::TearDown();
    }
    void Listen(bool sequences = true) {
        Subtitle::GetSubCreateCallback().AddCallback(&mTrace, &Trace::Create);
        Subtitle::GetSubDestroyCallback().AddCallback(&mTrace, &Trace::Destroy);
        if (sequences) Subtitle::GetSubBeginSequenceCallback().AddCallback(&mTrace, &Trace::Begin);
        Subtitle::GetSubEndSequenceCallback().AddCallback(&mTrace, &Trace::End);
    }
    // A subtitle of a node-based line with that text, on a controller of its own.
    Subtitle& Line(unsigned long id, const char* text, uint32_t lineFlags = 0, int subFlags = 0,
                   const char* chore = "scene_chore") {
        AddLine(*mDB, id, {{"english", text}}).mFlags = Flags(lineFlags);
        mControllers.push_back(new PlaybackController());
        PlaybackController* c = mControllers.back().get();
        c->SetLength(3.0f);
        c->SetContribution(0.0f);
        mSubtitles.push_back(std::make_unique<Subtitle>());
        Subtitle& s = *mSubtitles.back();
        s.mFlags = subFlags;
        s.mSequenceDescription = chore;
        s.Display(Ptr<PlaybackController>(c), Handle<LanguageRes>(String::Format("%lu.lang", id)));
        return s;
    }
    static void Step(Subtitle& s, float contribution) {
        s.GetController()->SetContribution(contribution);
        s.PeriodicCall();
    }
    std::string Id(const Subtitle& s, const char* what) const { return std::string(what) + " " + std::to_string(s.GetID()); }

    Trace mTrace;
    LanguageDB* mDB = nullptr;
    std::vector<Ptr<PlaybackController>> mControllers;
    std::vector<std::unique_ptr<Subtitle>> mSubtitles;
};

TEST_F(SubtitleTest, OneCreateAndOneDestroyPerCrossing) {
    Listen();
    Subtitle& s = Line(1, "Hello");
    for (float c : {0.0f, 0.25f, 0.5f, 1.0f, 0.5f, 0.0f, 0.0f}) Step(s, c);
    EXPECT_EQ(mTrace.calls, (std::vector<std::string>{Id(s, "create"), Id(s, "destroy")}));
}

TEST_F(SubtitleTest, SequenceBeginsAndEndsOncePerChore) {
    Listen();
    Subtitle& first = Line(1, "one", 0, Subtitle::eBeginSequence);
    Subtitle& middle = Line(2, "two");
    Subtitle& last = Line(3, "three", 0, Subtitle::eEndSequence);
    for (Subtitle* s : {&first, &middle, &last}) {
        Step(*s, 1.0f);
        Step(*s, 0.0f);
    }
    EXPECT_EQ(mTrace.calls,
              (std::vector<std::string>{Id(first, "begin"), Id(first, "create"), Id(first, "destroy"),
                                        Id(middle, "create"), Id(middle, "destroy"), Id(last, "create"),
                                        Id(last, "destroy"), Id(last, "end")}));
    EXPECT_TRUE(Subtitle::msActiveSequenceDescriptions.empty());
}

TEST_F(SubtitleTest, WithoutABeginListTheSequenceStillEnds) {
    Listen(false);
    Subtitle& first = Line(1, "one", 0, Subtitle::eBeginSequence);
    Step(first, 1.0f);
    EXPECT_EQ(Subtitle::msActiveSequenceDescriptions.count("scene_chore"), 1u);
    Subtitle& last = Line(2, "two", 0, Subtitle::eEndSequence);
    Step(last, 1.0f);
    Step(last, 0.0f);
    EXPECT_EQ(mTrace.calls.back(), Id(last, "end"));
}

TEST_F(SubtitleTest, HiddenLinesAndTheSwitch) {
    Listen();
    struct Case { uint32_t lineFlags; uint32_t topFlags; bool enabled; const char* text; bool shown; } cases[] = {
        {0, 0, true, "Hello", true},
        {LanguageRes::eHideSubtitles, 0, true, "Hello", false},
        {LanguageRes::eIsSilent, 0, true, "Hello", false},
        {LanguageRes::eIsSilent, 0x1000000, true, "Hello", true},
        {LanguageRes::eHideSubtitles, 0x1000000, true, "Hello", false},
        {0, 0, false, "Hello", false},
        {0, 0, true, "[only a comment]", false},
    };
    unsigned long id = 10;
    for (const Case& k : cases) {
        mTrace.calls.clear();
        Subtitle::Enable(k.enabled);
        Subtitle& s = Line(++id, k.text, k.lineFlags, Subtitle::eBeginSequence | Subtitle::eEndSequence);
        s.GetController()->mFlags |= k.topFlags;
        Step(s, 1.0f);
        Step(s, 0.0f);
        const bool created = std::find(mTrace.calls.begin(), mTrace.calls.end(), Id(s, "create")) != mTrace.calls.end();
        EXPECT_EQ(created, k.shown) << k.text << " " << k.lineFlags;
        if (!k.shown) {
            EXPECT_EQ(std::count(mTrace.calls.begin(), mTrace.calls.end(), Id(s, "destroy")), 0);
        }
    }
    // An aliased line is hidden by its own bits, not by those of the line it aliases.
    Subtitle::Enable(true);
    for (const auto& [own, target, shown] : {std::tuple{0u, (uint32_t)LanguageRes::eHideSubtitles, true},
                                            std::tuple{(uint32_t)LanguageRes::eHideSubtitles, 0u, false}}) {
        mTrace.calls.clear();
        const unsigned long aliasID = ++id;
        AddLine(*mDB, aliasID, {{"english", "the alias"}}).mFlags = Flags(target);
        Subtitle& s = Line(++id, "Hello", own);
        mDB->FindResource(id)->mIDAlias = aliasID;
        Step(s, 1.0f);
        const bool created = std::find(mTrace.calls.begin(), mTrace.calls.end(), Id(s, "create")) != mTrace.calls.end();
        EXPECT_EQ(created, shown) << own;
    }
    // A comment-only text has no text, but its sequence callbacks run.
    mTrace.calls.clear();
    Subtitle& s = Line(++id, "[pause]", 0, Subtitle::eBeginSequence | Subtitle::eEndSequence);
    Step(s, 1.0f);
    Step(s, 0.0f);
    EXPECT_EQ(mTrace.calls, (std::vector<std::string>{Id(s, "begin"), Id(s, "end")}));
}

TEST_F(SubtitleTest, AdvanceToEndMovesTheTopController) {
    Subtitle& s = Line(1, "Hello");
    Ptr<PlaybackController> top = new PlaybackController();
    top->SetLength(10.0f);
    top->SetTime(2.0f);
    PlaybackController* line = s.GetController();
    line->SetParent(top);
    line->mTime = 1.0f;
    Step(s, 1.0f);
    Subtitle::AdvanceActiveSubtitles();
    s.PeriodicCall();
    EXPECT_FLOAT_EQ(top->mTime, 4.0f);
    EXPECT_TRUE(top->mFlags & PlaybackController::eTimeSet);
    EXPECT_TRUE(line->mFlags & PlaybackController::eLineSkipped);
    line->RemoveParent(top.get());
}

TEST_F(SubtitleTest, IdsSkipLiveOnesAndWrap) {
    Subtitle::msNextSubID = 0x7FFFFFFF;
    Subtitle& a = Line(1, "a");
    EXPECT_EQ(a.GetID(), 0x7FFFFFFF);
    EXPECT_EQ(Subtitle::msNextSubID, 1);
    Subtitle& b = Line(2, "b");
    EXPECT_EQ(b.GetID(), 1);
    Subtitle::msNextSubID = 1;   // 1 is live: skipped
    Subtitle& c = Line(3, "c");
    EXPECT_EQ(c.GetID(), 2);
    EXPECT_EQ(Subtitle::SubtitleByID(2), &c);
    EXPECT_EQ(Subtitle::SubtitleByID(99), nullptr);
}

TEST_F(SubtitleTest, EndingPlaybackDestroysAShownSubtitle) {
    Listen();
    Subtitle& s = Line(1, "Hello", 0, Subtitle::eBeginSequence | Subtitle::eEndSequence);
    Step(s, 1.0f);
    s.GetController()->DoPlaybackCompleted();
    EXPECT_EQ(s.GetController(), nullptr);
    EXPECT_EQ(mTrace.calls, (std::vector<std::string>{Id(s, "begin"), Id(s, "create"), Id(s, "destroy"),
                                                      Id(s, "end")}));
    ConsoleCapture console;
    Subtitle::msActiveSequenceDescriptions.insert("left over");
    Subtitle::ResetActiveSequenceDescriptions();
    EXPECT_TRUE(console.Contains("Warning, subtitle sequence description is active at time of reset"));
    EXPECT_TRUE(Subtitle::msActiveSequenceDescriptions.empty());
}

TEST_F(SubtitleTest, ClassicLinesFollowTheirDialogInstance) {
    Listen();
    auto* db = new LanguageDatabase();
    db->AddResource(5)->SetText("Classic line");
    mpCache->AddCachedObject("english.langdb", db, MetaClassDescription_Typed<LanguageDatabase>::GetMetaClassDescription());
    LanguageDatabase::SetGameLangDB("english.langdb");
    bool show = false;
    GetLocalizationServices().mClassicShowSubtitles = [&](int instance, bool& out) {
        out = show;
        return instance == 3;
    };
    for (bool shown : {false, true}) {
        show = shown;
        mTrace.calls.clear();
        mControllers.push_back(new PlaybackController());
        PlaybackController* c = mControllers.back().get();
        auto* data = new DialogInstanceID();
        data->mID = 3;
        c->AddObjData(data, Symbol(DialogInstanceID::msObjectDataName));
        c->SetContribution(0.0f);
        mSubtitles.push_back(std::make_unique<Subtitle>());
        Subtitle& s = *mSubtitles.back();
        s.Display(Ptr<PlaybackController>(c), Handle<LanguageResource>("5.langres"));
        EXPECT_EQ(s.GetDialogInstanceID(), 3);
        EXPECT_EQ(s.GetLineText(), "Classic line");
        Step(s, 1.0f);
        EXPECT_EQ(Subtitle::ActiveSubtitleByDialogInstanceID(3), &s);
        Step(s, 0.0f);
        EXPECT_EQ(mTrace.calls.size(), shown ? 2u : 0u) << shown;
    }
    LanguageDatabase::Shutdown();
}

}  // namespace
