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
