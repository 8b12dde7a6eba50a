// The console stream: levels, channels, line assembly and the enable switch.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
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

// Lines written whole, one at a time or a run at once, give what streaming
// their pieces gives: texts with new lines in them, text left pending by a
// message before, a disabled console, no texts at all.
TEST_F(ConsoleFixture, WholeLinesAreTheStreamedPieces) {
    struct Case {
        const char*                   mPending;   // streamed before, without a new line
        const char*                   mHead;
        std::vector<std::string_view> mTexts;
        bool                          mEnabled;
    };
    const char* restored = "Restored from save game:  ";
    const Case cases[] = {
        {"", restored, {"hero runtime"}, true},
        {"", restored, {"two\nlines"}, true},
        {"left ", restored, {"hero runtime"}, true},
        {"", "head\n", {"text"}, true},
        {"", restored, {"hero runtime"}, false},
        {"left ", restored, {"a", "b", "two\nlines", "c", "d"}, true},
        {"", "head\n", {"a", "b"}, true},
        {"left ", restored, {}, true},
    };
    enum Way { eStreamed, eOneByOne, eRun };
    for (const Case& c : cases) {
        std::vector<ConsoleBase::Line> got[3];
        for (Way way : {eStreamed, eOneByOne, eRun}) {
            lines.clear();
            con.SetLevel(3).SetChannel("FileSystem") << c.mPending;
            con.SetEnabled(c.mEnabled);
            if (way == eRun) con.WriteLines(5, c.mHead, c.mTexts);
            for (std::string_view text : c.mTexts) {
                if (way == eOneByOne) con.WriteLine(5, c.mHead, text);
                if (way == eStreamed) con.SetLevel(5) << c.mHead << std::string(text) << "\n";
            }
            con.SetEnabled(true);
            con << "\n";   // ends anything left pending, at whatever level and channel it then has
            got[way] = lines;
        }
        const std::string what = c.mTexts.empty() ? std::string("(none)") : std::string(c.mTexts[0]);
        for (Way way : {eOneByOne, eRun}) {
            ASSERT_EQ(got[way].size(), got[eStreamed].size()) << what << " way " << way;
            for (size_t i = 0; i < got[way].size(); ++i) {
                EXPECT_EQ(got[way][i].mLevel, got[eStreamed][i].mLevel) << what << " way " << way << " " << i;
                EXPECT_EQ(got[way][i].mChannel, got[eStreamed][i].mChannel) << what << " way " << way << " " << i;
                EXPECT_EQ(got[way][i].mText, got[eStreamed][i].mText) << what << " way " << way << " " << i;
            }
        }
    }
}
