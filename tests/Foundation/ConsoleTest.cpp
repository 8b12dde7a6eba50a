// The console stream: levels, channels, line assembly and the enable switch.
#include <gtest/gtest.h>

#include <vector>

#include "Foundation/ConsoleBase.h"
#include "Foundation/String.h"

namespace {

struct ConsoleFixture : ::testing::Test {
    ConsoleFixture() {
        con.SetEchoToStdErr(false);
        con.AddListener([this](const ConsoleBase::Line& l) { lines.push_back(l); });
    }
    ConsoleBase con;
    std::vector<ConsoleBase::Line> lines;
};

}  // namespace

TEST_F(ConsoleFixture, MessagesCarryTheirLevelAndChannel) {
    con.SetLevel(2).SetChannel("Render") << "Effect: " << 3 << " passes\n";
    con.SetLevel(0) << "FileSys: " << String("missing") << "\n";  // a new level drops the channel
    con.SetLevel(1).SetChannel("Dlg System") << "two\nlines\n";
    ASSERT_EQ(lines.size(), 4u);
    const struct { int level; const char* channel; const char* text; } expected[] = {
        {2, "Render", "Effect: 3 passes"},
        {0, "", "FileSys: missing"},
        {1, "Dlg System", "two"},
        {1, "Dlg System", "lines"},
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].mLevel, expected[i].level) << i;
        EXPECT_EQ(lines[i].mChannel, expected[i].channel) << i;
        EXPECT_EQ(lines[i].mText, expected[i].text) << i;
    }
}

TEST_F(ConsoleFixture, ADisabledConsoleSwallowsText) {
    con.SetEnabled(false);
    EXPECT_FALSE(con.IsEnabled());
    con.SetLevel(0).SetChannel("ScriptError") << "Lua: dropped\n";
    con.SetEnabled(true);
    con.SetLevel(0) << "Lua: kept\n";
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].mText, "Lua: kept");
}

// A line written whole gives what streaming its pieces gives: a text with new
// lines in it, text left pending by a message before, a disabled console.
TEST_F(ConsoleFixture, AWholeLineIsTheStreamedPieces) {
    struct Case {
        const char* mPending;   // streamed before, without a new line
        const char* mHead;
        const char* mText;
        bool        mEnabled;
    };
    const Case cases[] = {
        {"", "Restored from save game:  ", "hero runtime", true},
        {"", "Restored from save game:  ", "two\nlines", true},
        {"left ", "Restored from save game:  ", "hero runtime", true},
        {"", "head\n", "text", true},
        {"", "Restored from save game:  ", "hero runtime", false},
    };
    for (const Case& c : cases) {
        std::vector<ConsoleBase::Line> streamed, whole;
        for (bool asWhole : {false, true}) {
            lines.clear();
            con.SetLevel(3) << c.mPending;
            con.SetEnabled(c.mEnabled);
            if (asWhole) con.WriteLine(5, c.mHead, c.mText);
            else con.SetLevel(5) << c.mHead << c.mText << "\n";
            con.SetEnabled(true);
            con.SetLevel(0) << "\n";   // ends anything left pending
            (asWhole ? whole : streamed) = lines;
        }
        ASSERT_EQ(whole.size(), streamed.size()) << c.mText;
        for (size_t i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(whole[i].mLevel, streamed[i].mLevel) << c.mText << " " << i;
            EXPECT_EQ(whole[i].mChannel, streamed[i].mChannel) << c.mText << " " << i;
            EXPECT_EQ(whole[i].mText, streamed[i].mText) << c.mText << " " << i;
        }
    }
}
