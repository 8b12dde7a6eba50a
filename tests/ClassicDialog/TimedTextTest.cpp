// Timed text: each line's display time, the sequence marks of its subtitles
// when the queue holds lines without a language resource, the end of the
// exchange, early termination, and the create-chores mode.
#include "ClassicDialogFixture.h"

#include "Localization/Subtitle.h"

namespace {

class TimedTextTest : public ClassicDialogFixture {
protected:
    // A running solo item whose exchange holds the given lines (0: a line without a language resource).
    int Start(const std::vector<int>& langIDs) {
        DialogItem* item = Solo("say");
        for (int id : langIDs) Line(item->GetExchangeAt(0), id);
        Link();
        const int instance = DialogManager::msDialogManager.RunDialog(mhRes, "say", "");
        DialogManager::PeriodicCall();   // starts the item, which makes the timed text
        return instance;
    }
};

TEST_F(TimedTextTest, DisplayTimeIsTheLongerOfMinimumAndLetters) {
    struct Case {
        std::string text;
        float seconds;
    } cases[] = {
        {std::string(40, 'a'), 3.0f},                    // 40 x 0.075
        {"Hello", 1.0f},                                 // the minimum
        {std::string(40, 'a') + " [laughs loudly]", 3.0f},   // comments do not count
        {"", 1.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(TimedText::DisplayTime(c.text), c.seconds) << c.text;
}

TEST_F(TimedTextTest, LinesPlayInTurnWithBothEndsOfTheSequenceMarked) {
    const int a = AddLine(std::string(40, 'a')), b = AddLine("Bye");
    const int id = Start({0, a, b});
    ASSERT_EQ(DialogUI::msDialogUI.GetTimedTexts().size(), 1u);
    TimedText* t = DialogUI::msDialogUI.GetTimedTexts()[0];
    struct Step {
        float length;
        int flags;
    } steps[] = {{3.0f, Subtitle::eBeginSequence}, {1.0f, Subtitle::eEndSequence}};
    for (const Step& s : steps) {
        t->PeriodicCall();
        ASSERT_TRUE(t->GetSubtitle());
        EXPECT_FLOAT_EQ(t->GetLineController()->mLength, s.length);
        EXPECT_EQ(t->GetSubtitle()->mFlags & (Subtitle::eBeginSequence | Subtitle::eEndSequence), s.flags);
        EXPECT_TRUE(t->GetLineController()->IsPlaying() || t->GetLineController()->mFlags & PlaybackController::eJustStarted);
        t->PeriodicCall();   // not ready: nothing changes
        EXPECT_FLOAT_EQ(t->GetLineController()->mLength, s.length);
        t->TimedTextComplete(nullptr);
    }
    EXPECT_FALSE(t->IsFinished());
    t->PeriodicCall();   // no line left: the item is complete
    EXPECT_TRUE(t->IsFinished());
    ASSERT_TRUE(Current(id));
    EXPECT_TRUE(Current(id)->GetSoloInstance()->IsGameExecutionComplete());
    EXPECT_TRUE(RunUntilGone(id));
}

TEST_F(TimedTextTest, ASingleLineCarriesBothMarks) {
    Start({AddLine("Only")});
    TimedText* t = DialogUI::msDialogUI.GetTimedTexts()[0];
    t->PeriodicCall();
    EXPECT_EQ(t->GetSubtitle()->mFlags & (Subtitle::eBeginSequence | Subtitle::eEndSequence),
              Subtitle::eBeginSequence | Subtitle::eEndSequence);
}

TEST_F(TimedTextTest, EndingTheInterfaceSkipsTheRemainingLines) {
    const int id = Start({AddLine("One"), AddLine("Two"), AddLine("Three")});
    TimedText* t = DialogUI::msDialogUI.GetTimedTexts()[0];
    t->PeriodicCall();
    t->TimedTextComplete(nullptr);
    t->PeriodicCall();   // the second line shows
    DialogUI::msDialogUI.EndUI(id);
    t->TimedTextComplete(nullptr);
    t->PeriodicCall();
    EXPECT_TRUE(t->IsFinished());
    EXPECT_TRUE(Current(id)->GetSoloInstance()->IsGameExecutionComplete());
}

TEST_F(TimedTextTest, CreateChoresModeCompletesOnItsChore) {
    *TimedText::GetFlags() |= TimedText::eCreateChores;
    const int id = Start({AddLine("One")});
    EXPECT_TRUE(mConsole.Contains("has no chore!"));
    TimedText* t = DialogUI::msDialogUI.GetTimedTexts()[0];
    ASSERT_TRUE(t->GetPlaybackController());
    EXPECT_TRUE(t->GetPlaybackController()->mFlags & TimedText::kTimedTextChoreFlag);
    // The controller carries (and owns) the chore it plays.
    Chore* chore = t->GetPlaybackController()->GetObjData<Chore>(Symbol("TimedText-generated chore"), false);
    ASSERT_NE(chore, nullptr);
    EXPECT_NE(chore->GetHandleObjectInfo(), nullptr);
    EXPECT_EQ(t->GetSubtitle(), nullptr);
    EXPECT_TRUE(RunUntilGone(id));
}

}  // namespace
