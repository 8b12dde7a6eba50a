// qvgame's text: an input mapper, a rule set and a lip-sync table written from
// it load in the engine with what the text says, and the rules run as
// written; each faulty text is refused with its line, and nothing is written.
#include "GameRulesFixture.h"

#include "Animation/PhonemeTable.h"
#include "Game/InputMapper.h"
#include "GameRules/Rule.h"
#include "GameRules/Rules.h"
#include "TestFiles.h"
#include "TestRunProgram.h"

namespace {

int LocalInt(PropertySet* set, const char* key) {
    int v = -1;
    set->GetKeyValue(Symbol(key), v, PropertySet::eSearchLocal);
    return v;
}

class GameText : public GameRulesFixture {
protected:
    // qvgame run on the text into the user folder: its exit code; its standard error in mErrors.
    int Make(const std::string& text) {
        const std::filesystem::path in = mRoot / "game.txt";
        WriteTestFile(in, text);
        const int rc = RunProgram("qvgame", {in.string(), (mRoot / "user").string()}, mRoot / "out.txt",
                                  mRoot / "err.txt");
        mErrors = ReadTestFile(mRoot / "err.txt");
        mpUser->Init(mpUser->GetDirectoryName(), false, eFileType_Ordinary);
        return rc;
    }
    std::string mErrors;
};

const char kText[] = R"(# a game's files
inputs keys.imap
  on H begin OnH
  on "mouse left button" end OnRelease
  on 116 begin OnF5
rules story.rules
  rule Walked once
    when "Game Logic" Walked = bool true
    when "Game Logic" Steps >= int 3
    then "Game Logic" Chapter set float 2
    then "Game Logic" Score add int 5
  rule Lost
    any
    when "Game Logic" Lives != int 0
    then "Game Logic" Over subtract int 1
    else "Game Logic" Waiting set bool true
phonemes mouth.ptable
  phoneme AA open.anm 3
  phoneme MM shut.chore
)";

TEST_F(GameText, WritesWhatTheTextSaysAndTheRulesRunAsWritten) {
    ASSERT_EQ(Make(kText), 0) << mErrors;
    EXPECT_EQ(mErrors, "");

    InputMapper keys;
    ASSERT_TRUE(ReadResource(keys, "keys.imap"));
    EXPECT_EQ(keys.mName, "keys.imap");
    ASSERT_EQ(keys.mMappedEvents.GetSize(), 3);
    const struct { int code, event; const char* function; } events[] = {
        {'H', InputMapper::eEventType_Begin, "OnH"}, {768, InputMapper::eEventType_End, "OnRelease"},
        {116, InputMapper::eEventType_Begin, "OnF5"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(keys.mMappedEvents[i].mInputCode, events[i].code) << i;
        EXPECT_EQ(keys.mMappedEvents[i].mEvent, events[i].event) << i;
        EXPECT_EQ(keys.mMappedEvents[i].mScriptFunction, events[i].function) << i;
    }

    PhonemeTable mouth;
    ASSERT_TRUE(ReadResource(mouth, "mouth.ptable"));
    EXPECT_EQ(mouth.mAnimations[Symbol("AA")].mAnimation.GetName(), "open.anm");
    EXPECT_EQ(mouth.mAnimations[Symbol("AA")].mRelativePriority, 3);
    EXPECT_EQ(mouth.mAnimations[Symbol("MM")].mAnimation.GetName(), "shut.chore");

    Rules rules;
    ASSERT_TRUE(ReadResource(rules, "story.rules"));
    ASSERT_EQ(rules.mRuleMap.size(), 2u);
    Rule* walked = rules.GetRule("Walked");
    Rule* lost = rules.GetRule("Lost");
    ASSERT_NE(walked, nullptr);
    ASSERT_NE(lost, nullptr);
    EXPECT_TRUE(walked->mFlags.mFlags & Rule::eDeactivateAfterChange);
    EXPECT_FALSE(lost->mFlags.mFlags & Rule::eDeactivateAfterChange);
    EXPECT_EQ(lost->mConditions.mOperator, LogicGroup::eOperatorAny);
    const LogicGroup::LogicItem& lives = lost->mConditions.mItems.begin()->second;
    EXPECT_TRUE(lives.mKeyNegateList.at(Symbol("Lives")));

    rules.SetLogicProps(GameLogic::GetProperties());   // as the game does when it loads them
    // Not yet: Lost's else-action; then the conditions hold and the actions run, Walked's once.
    Logic()->SetKeyValue(Symbol("Walked"), false);
    Logic()->SetKeyValue(Symbol("Steps"), 3);
    Logic()->SetKeyValue(Symbol("Score"), 1);
    Logic()->SetKeyValue(Symbol("Lives"), 0);
    Logic()->SetKeyValue(Symbol("Over"), 4);
    Logic()->SetKeyValue(Symbol("Waiting"), false);   // actions change keys the target has
    Logic()->SetKeyValue(Symbol("Chapter"), 1.0f);
    rules.Execute();
    bool waiting = false;
    EXPECT_TRUE(Logic()->GetKeyValue(Symbol("Waiting"), waiting, PropertySet::eSearchLocal) && waiting);
    EXPECT_EQ(LocalInt(Logic(), "Over"), 4);   // Lives is 0: "!= 0" does not hold
    Logic()->SetKeyValue(Symbol("Walked"), true);
    Logic()->SetKeyValue(Symbol("Lives"), 2);
    rules.Execute();
    float chapter = 0;
    EXPECT_TRUE(Logic()->GetKeyValue(Symbol("Chapter"), chapter, PropertySet::eSearchLocal));
    EXPECT_EQ(chapter, 2.0f);
    EXPECT_EQ(LocalInt(Logic(), "Score"), 6);
    EXPECT_EQ(LocalInt(Logic(), "Over"), 3);
    EXPECT_FALSE(walked->IsActive());
    rules.Execute();
    EXPECT_EQ(LocalInt(Logic(), "Score"), 6);   // turned off after its change
    EXPECT_EQ(LocalInt(Logic(), "Over"), 2);
}

TEST_F(GameText, RefusesAFaultyTextByItsLineAndWritesNothing) {
    const struct { const char* text; const char* message; } cases[] = {
        {"on H begin F\n", ":1: \"on\" before any inputs, rules or phonemes statement"},
        {"inputs keys.txt\n", ":1: inputs FILE.imap expected"},
        {"inputs ../keys.imap\n", ":1: inputs FILE.imap expected"},
        {"inputs a.imap\ninputs a.imap\n", ":2: the file a.imap is described twice"},
        {"inputs a.imap\n  on Nothing begin F\n", ":2: \"Nothing\" is no input's name or code"},
        {"inputs a.imap\n  on H press F\n", ":2: \"press\" is neither begin nor end"},
        {"inputs a.imap\n  on H begin\n", ":2: on INPUT begin|end FUNCTION expected"},
        {"inputs a.imap\n  rule R\n", ":2: \"rule\" is not a statement of an input mapper"},
        {"rules a.rules\n  when \"Game Logic\" K = int 1\n", ":2: \"when\" before any rule"},
        {"rules a.rules\n  rule R\n  rule R\n", ":3: the rule \"R\" is described twice"},
        {"rules a.rules\n  rule R\n    when \"Game Logic\" K ~ int 1\n", ":3: \"~\" is none of = != < > <= >="},
        {"rules a.rules\n  rule R\n    then \"Game Logic\" K double int 1\n", ":3: \"double\" is none of set, add, subtract"},
        {"rules a.rules\n  rule R\n    then \"Game Logic\" K set int many\n", ":3: \"many\" is not a int"},
        {"rules a.rules\n  rule R\n    then \"Game Logic\" K set nosuchtype 1\n", ":3: unknown type \"nosuchtype\""},
        {"phonemes a.ptable\n  phoneme AA open.wav\n", ":2: \"open.wav\" is neither an animation (.anm) nor a chore (.chore)"},
        {"phonemes a.ptable\n  phoneme AA open.anm 11\n", ":2: a priority is a whole number from 0 to 10"},
        {"# nothing\n", ": the text describes no file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Make(c.text), 1);
        EXPECT_NE(mErrors.find(std::string("game.txt") + c.message), std::string::npos) << mErrors;
        EXPECT_TRUE(std::filesystem::is_empty(mRoot / "user"));
    }
}

}  // namespace
