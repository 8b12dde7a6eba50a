// Script-given resource names stay inside the game's folders: absolute names
// and names that climb out with ".." are refused with the caller's message.
#include "ConsoleCapture.h"

#include <gtest/gtest.h>

#include "ScriptAPI/LuaResourceName.h"

namespace {

TEST(LuaResourceName, OnlyNamesInsideTheGameFoldersPass) {
    const struct {
        const char* name;
        bool inside;
    } cases[] = {
        {"", true},
        {"Kitchen.scene", true},
        {"rooms/Kitchen.scene", true},
        {"./Kitchen.scene", true},
        {"..Kitchen.scene", true},
        {"Kitchen..scene", true},
        {"a/..b/c", true},
        {"/etc/passwd", false},
        {"\\share\\x.prop", false},
        {"C:/games/x.prop", false},
        {"c:x.prop", false},
        {"..", false},
        {"../x.prop", false},
        {"a/../../x.prop", false},
        {"a\\..\\x.prop", false},
        {"a/..", false},
        {"a/b/../c", false},
    };
    for (const auto& c : cases) {
        ConsoleCapture console;
        EXPECT_EQ(LuaResourceNameIsConfined("SceneCreate", c.name), c.inside) << c.name;
        if (c.inside) {
            EXPECT_TRUE(console.lines.empty()) << c.name;
        } else {
            ASSERT_EQ(console.lines.size(), 1u) << c.name;
            EXPECT_EQ(console.lines[0],
                      std::string("SceneCreate: resource name \"") + c.name + "\" is outside the game's folders")
                << c.name;
            EXPECT_EQ(console.mRecords[0].mChannel, "ScriptError");
        }
    }
}

}  // namespace
