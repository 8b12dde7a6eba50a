// Acting commands: the word automaton's table, the phrase building that lets
// names of several words through, the word classes, the line lengths that
// "silent" commands give localized lines, and texts of any length.
#include "ActingFixture.h"

#include <limits>
#include <map>

#include "Acting/ActingCommand.h"
#include "Localization/LanguageRes.h"
#include "Localization/LocalizationServices.h"

namespace {

using AC = ActingCommand;

class ActingCommandTest : public ActingFixture {
protected:
    void SetUp() override {
        ActingFixture::SetUp();
        Actor("Old Man");
        Actor("Tess");
        // The guide of the actor HERO, with a class found by name or alternate name.
        StyleGuide guide;
        ActingPaletteClass* pc = guide.AddPaletteClass(true);
        pc->mName = "Happy";
        pc->mAlternateNames.Push_Back("glad");
        ActingPaletteClass* sad = guide.AddPaletteClass(false);
        sad->mName = "deeply sad";
        ASSERT_TRUE(Save(guide, "HERO.style"));
    }
};

struct Expect {
    const char* text;
    bool valid;
    int type;
    int mode;
    std::map<std::string, std::string> params;
};

TEST_F(ActingCommandTest, TheExampleTableAndItsEdges) {
    const Expect cases[] = {
        {"silent 2.5", true, AC::eTypeSilent, AC::eModeNone, {{"linelength", "2.5"}}},
        {"silent", true, AC::eTypeSilent, AC::eModeNone, {}},
        {"pause 1.5", true, AC::eTypePause, AC::eModeNone, {{"pausetime", "1.5"}}},
        {"immediately", true, AC::eTypePause, AC::eModeNone, {{"pausetime", "0"}}},
        {"stop look", true, AC::eTypeStop, AC::eModeLook, {}},
        {"look at Tess", true, AC::eTypeNone, AC::eModeLook, {{"looktarget", "Tess"}}},
        {"very happy", true, AC::eTypeNone, AC::eModeAct, {{"natlangmod", "very"}, {"palclass", "Happy"}}},
        {"alias 7", true, AC::eTypeAlias, AC::eModeNone, {{"aliasid", "7"}}},
        {"look", false, AC::eTypeNone, AC::eModeLook, {}},
        {"silent soon", true, AC::eTypeSilent, AC::eModeNone, {}},
        {"", false, AC::eTypeNone, AC::eModeNone, {}},
        // Tokens match case-sensitively after classification: "SILENT" is no token.
        {"SILENT 2", false, AC::eTypeNone, AC::eModeNone, {}},
        // "s" in any case is classified as silent.
        {"S 3", true, AC::eTypeSilent, AC::eModeNone, {{"linelength", "3"}}},
        {"silent 0", true, AC::eTypeSilent, AC::eModeNone, {{"linelength", "0"}}},
        // A second number finds no transition from LINELENGTH.
        {"silent 2 4", true, AC::eTypeSilent, AC::eModeNone, {{"linelength", "2"}}},
        // A two-word agent name reaches LOOKTARGET as one phrase.
        {"look at Old Man", true, AC::eTypeNone, AC::eModeLook, {{"looktarget", "Old Man"}}},
        // Digits with letters count as a number; a zero with two decimals does not.
        {"silent 3rd", true, AC::eTypeSilent, AC::eModeNone, {{"linelength", "3rd"}}},
        {"silent 0.00", true, AC::eTypeSilent, AC::eModeNone, {}},
        {"silent .0", true, AC::eTypeSilent, AC::eModeNone, {{"linelength", ".0"}}},
        // Commas separate words like blanks.
        {"pause,,2", true, AC::eTypePause, AC::eModeNone, {{"pausetime", "2"}}},
        // An alternate name finds the class; the parameter is the class's own name.
        {"act glad", true, AC::eTypeNone, AC::eModeAct, {{"palclass", "Happy"}}},
        // A class name of two words, and one the guide does not have.
        {"slightly deeply sad", true, AC::eTypeNone, AC::eModeAct, {{"natlangmod", "slightly"}, {"palclass", "deeply sad"}}},
        {"act grumpy", false, AC::eTypeNone, AC::eModeAct, {}},
        // The literal token enters the class state and is kept as written.
        {"palclass", true, AC::eTypeNone, AC::eModeAct, {{"palclass", "palclass"}}},
    };
    for (const Expect& c : cases) {
        AC command(c.text, "HERO");
        EXPECT_EQ(command.mbValid, c.valid) << c.text;
        EXPECT_EQ(command.mCommandType, c.type) << c.text;
        EXPECT_EQ(command.mMode, c.mode) << c.text;
        std::map<std::string, std::string> params;
        for (const auto& [k, v] : command.mParameters) params[k] = v;
        EXPECT_EQ(params, c.params) << c.text;
    }
}

TEST_F(ActingCommandTest, TheAutomatonHasItsNineteenStatesAndAnActorReplacesTheSpeaker) {
    EXPECT_EQ(AC::GetCommandDFA().GetNumStates(), 19);
    // Without a game actor map no word is an actor; the speaker stays.
    AC command("stop", "Tess");
    EXPECT_EQ(command.mActorName, "Tess");
    float out = 5.0f;
    EXPECT_FALSE(command.GetParameterByName<float>("linelength", out));
    EXPECT_EQ(out, 5.0f);
}

TEST_F(ActingCommandTest, AnActorOfTheGameMapIsUpperCasedAsSpeakerAndTarget) {
    ActorAgentMapper map;
    map.mActorAgentMap.SetKeyValue(Symbol("narrator"), String("Tess"));
    ASSERT_TRUE(Save(map, "actors.aam"));
    Prefs()->SetKeyValue(Symbol("Actor to Agent Map"), String("actors.aam"));
    AC speaker("Narrator stop", "Tess");
    EXPECT_TRUE(speaker.mbValid);
    EXPECT_EQ(speaker.mActorName, "NARRATOR");
    AC look("look at narrator", "Tess");
    EXPECT_EQ(look.mParameters["looktarget"], "NARRATOR");
}

TEST_F(ActingCommandTest, LongTextsAreParsedWhole) {
    // Far past any fixed scratch buffer: the last word still counts.
    std::string text(3000, ' ');
    text = "silent" + text + "7";
    AC command(text, "");
    EXPECT_TRUE(command.mbValid);
    EXPECT_EQ(command.mParameters["linelength"], "7");
    // Many words that fit nothing before the command: the command still parses.
    std::string words;
    for (int i = 0; i < 100; ++i) words += "word" + std::to_string(i) + " ";
    AC noisy(words + "pause 1", "");
    EXPECT_TRUE(noisy.mbValid);
    EXPECT_EQ(noisy.mParameters["pausetime"], "1");
}

TEST_F(ActingCommandTest, SilentCommandsSetTheLengthOfLocalizedLines) {
    struct Case { const char* text; float length; } cases[] = {
        {"{silent 2.5} shh", 2.5f},
        {"{look left}{silent 4}", 4.0f},   // the first command is not valid
        {"{silent}{silent 4}", 0.0f},      // the first valid silent command decides
        {"{silent 0}", 0.0f},
        {"{pause 3}", 0.0f},
        {"{S 1.5}", 1.5f},
        {"{silent inf}", std::numeric_limits<float>::infinity()},   // a number above 0
        {"{silent -2}", 0.0f},
        {"{silent nan}", 0.0f},   // no number: no length
        {"no commands", 0.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(GetLocalizationServices().mSilentLineLength(c.text), c.length) << c.text;
    EXPECT_FLOAT_EQ(LanguageSilentCommandLength("{silent 6}"), 6.0f);
}

}  // namespace
