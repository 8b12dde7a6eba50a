#include <gtest/gtest.h>

#include "Foundation/String.h"
#include "Foundation/StringMask.h"

TEST(String, NumbersAndEmpty) {
    EXPECT_EQ(String(-42), "-42");
    EXPECT_EQ(String(4000000000ul), "4000000000");
    EXPECT_EQ(String(18446744073709551615ull), "18446744073709551615");
    EXPECT_TRUE(String::EmptyString.empty());
}

TEST(String, PathHelpersEdgeTable) {
    const struct {
        const char* path;
        const char* ext;        // Extention()
        const char* noExt;      // RemoveExtention()
        const char* withExt;    // SetExtention("lua")
        const char* file;       // FileName()
        const char* dir;        // PathName()
        bool hasPath;           // HasFilePath()
    } table[] = {
        {"scene.scene", "scene", "scene", "scene.lua", "scene.scene", "", false},
        {"README", "", "README", "README.lua", "README", "", false},
        {"Archive.Pack.qvarch", "qvarch", "Archive.Pack", "Archive.Pack.lua", "Archive.Pack.qvarch", "", false},
        {"name.", "", "name", "name.lua", "name.", "", false},
        {".hidden", "hidden", "", ".lua", ".hidden", "", false},
        {"", "", "", ".lua", "", "", false},
        {"data/Pack/boot.LUA", "LUA", "data/Pack/boot", "data/Pack/boot.lua", "boot.LUA", "data/Pack/", true},
        {"data\\Pack\\boot.lua", "lua", "data\\Pack\\boot", "data\\Pack\\boot.lua", "boot.lua", "data\\Pack\\", true},
        {"my.folder/readme", "", "my.folder/readme", "my.folder/readme.lua", "readme", "my.folder/", true},
        {"my.folder\\readme", "", "my.folder\\readme", "my.folder\\readme.lua", "readme", "my.folder\\", true},
        {"v1.2/sub.dir/file.txt", "txt", "v1.2/sub.dir/file", "v1.2/sub.dir/file.lua", "file.txt", "v1.2/sub.dir/", true},
        {"mixed\\dir/file.d3dtx", "d3dtx", "mixed\\dir/file", "mixed\\dir/file.lua", "file.d3dtx", "mixed\\dir/", true},
        {"mixed/dir\\file", "", "mixed/dir\\file", "mixed/dir\\file.lua", "file", "mixed/dir\\", true},
        {"folder/", "", "folder/", "folder/.lua", "", "folder/", true},
        {"/", "", "/", "/.lua", "", "/", true},
    };
    for (const auto& row : table) {
        const String path(row.path);
        EXPECT_EQ(path.Extention(), row.ext) << row.path;
        String cut = path;
        cut.RemoveExtention();
        EXPECT_EQ(cut, row.noExt) << row.path;
        String set = path;
        set.SetExtention("lua");
        EXPECT_EQ(set, row.withExt) << row.path;
        EXPECT_EQ(path.FileName(), row.file) << row.path;
        EXPECT_EQ(path.PathName(), row.dir) << row.path;
        EXPECT_EQ(path.HasFilePath(), row.hasPath) << row.path;
        // Folder and file always rebuild the path.
        EXPECT_EQ(path.PathName() + path.FileName(), path) << row.path;
    }
}

TEST(String, SlashAndSpaceConversion) {
    String s = "a\\b/c d\\e";
    s.BackSlashesToForward();
    EXPECT_EQ(s, "a/b/c d/e");
    s.ForwardToBackSlashes();
    EXPECT_EQ(s, "a\\b\\c d\\e");
    s.SpacesToUnderscores();
    EXPECT_EQ(s, "a\\b\\c_d\\e");
}

TEST(String, CaseHelpersAreAsciiOnly) {
    String s = "MiXed \xC3\x84\xE4 Z@[`{";
    s.ToLower();
    EXPECT_EQ(s, "mixed \xC3\x84\xE4 z@[`{");
    s.ToUpper();
    EXPECT_EQ(s, "MIXED \xC3\x84\xE4 Z@[`{");
    EXPECT_TRUE(String("Module_Camera.PROP").IsEquivalentTo("module_camera.prop"));
    EXPECT_FALSE(String("abc").IsEquivalentTo("abcd"));
    EXPECT_FALSE(String("\xC3\x84").IsEquivalentTo("\xE3\xA4"));
    EXPECT_TRUE(String("Walk Animation - Idle").HasSubstringCaseInsensitive("ANIMATION"));
    EXPECT_FALSE(String("Walk").HasSubstringCaseInsensitive("walks"));
}

TEST(String, StartsAndEndsWith) {
    const struct { const char* s; const char* affix; bool starts, ends; } table[] = {
        {"module_camera.prop", "module_", true, false},
        {"module_camera.prop", ".prop", false, true},
        {"module_camera.prop", "Module_", false, false},  // case-sensitive
        {"module_camera.prop", ".PROP", false, false},
        {"abc", "abc", true, true},
        {"ab", "abc", false, false},
        {"abc", "", true, false},  // EndsWith is false for an empty string
        {"", "", true, false},
        {"", "a", false, false},
    };
    for (const auto& row : table) {
        EXPECT_EQ(String(row.s).StartsWith(row.affix), row.starts) << row.s << " / " << row.affix;
        EXPECT_EQ(String(row.s).EndsWith(row.affix), row.ends) << row.s << " / " << row.affix;
    }
}

TEST(String, ReplaceRemoveAndTrim) {
    const struct { const char* s; const char* from; const char* to; const char* expect; } replace[] = {
        {"aaa", "a", "aa", "aaaaaa"},  // left to right, replacements are not rescanned
        {"aaaa", "aa", "b", "bb"},
        {"one two one", "one", "1", "1 two 1"},
        {"abc", "", "x", "abc"},
        {"abc", "abc", "", ""},
    };
    for (const auto& row : replace) {
        String s = row.s;
        s.ReplaceAllOccurrences(row.from, row.to);
        EXPECT_EQ(s, row.expect) << row.s;
    }

    String r = "a-b_c-d";
    r.RemoveAllOccurrences("-_");
    EXPECT_EQ(r, "abcd");

    const struct { const char* s; const char* expect; } trim[] = {
        {"  \t\r\nword \n", "word"}, {"in side", "in side"}, {" \t\r\n", ""}, {"", ""}, {"\vx\v", "\vx\v"},
    };
    for (const auto& row : trim) {
        String s = row.s;
        s.RemoveSurroundingWhitespace();
        EXPECT_EQ(s, row.expect) << row.s;
    }
}

TEST(String, RemoveDelimited) {
    const struct { const char* s; const char* b; const char* e; bool collapse; const char* expect; } table[] = {
        {"Hello [wave] world", "[", "]", false, "Hello  world"},
        {"Hello [wave] world", "[", "]", true, "Hello world"},
        {"[a][b]c", "[", "]", false, "c"},
        {"x [a] [b] y", "[", "]", true, "x y"},
        {"End. [nod] Next", "[", "]", true, "End.  Next"},        // two blanks are kept after a '.'
        {"End.    [nod]    Next", "[", "]", true, "End.  Next"},  // the excess goes, before the span first
        {"Word   [nod] Next", "[", "]", true, "Word Next"},
        {"Word [nod]   Next", "[", "]", true, "Word Next"},
        {"[nod] Next", "[", "]", true, " Next"},  // one blank is kept
        {"a ] b [c]", "[", "]", false, "a ] b [c]"},  // the first end marker comes first: stop
        {"a [b", "[", "]", false, "a [b"},
        {"a b]", "[", "]", false, "a b]"},
        {"*a* b", "*", "*", false, "*a* b"},  // equal markers never enclose a span
        {"a<<b>>c", "<<", ">>", false, "a>c"},  // through the first character of the end marker
    };
    for (const auto& row : table) {
        String s = row.s;
        s.RemoveDelimited(row.b, row.e, row.collapse);
        EXPECT_EQ(s, row.expect) << row.s;
    }
}

TEST(StringMask, WildcardTable) {
    const struct { const char* mask; const char* text; bool match; } table[] = {
        {"*.prop", "prefs.prop", true},
        {"*.prop", "PREFS.PROP", true},
        {"*.PROP", "module_camera.prop", true},
        {"*.prop", "prefs.prop.bak", false},
        {"*.prop", ".prop", true},
        {"*", "", true},
        {"*", "anything.at.all", true},
        {"", "", true},
        {"", "a", false},
        {"qvn_splash*.*", "qvn_splash01.d3dtx", true},
        {"qvn_splash*.*", "qvn_splash", false},
        {"global*.qvarch", "GLOBAL_Sound.qvarch", true},
        {"a?c", "abc", true},
        {"a?c", "a.c", false},  // '?' never matches '.'
        {"file?prop", "file.prop", false},
        {"a??", "ab", false},
        {"?", "", false},
        {"*a*b*c", "xxaxxbxxc", true},
        {"*a*b*c", "xxaxxcxxb", false},
        {"*?", "x", true},
        {"*?", ".", false},
        {"a*", "A", true},
        {"ab*cd", "abcxcd", true},
        {"ab*cd", "abcdx", false},
        {"**.lua", "_boot.lua", true},
    };
    for (const auto& row : table) {
        const StringMask mask(row.mask);
        EXPECT_EQ(mask == row.text, row.match) << row.mask << " vs " << row.text;
        EXPECT_EQ(mask == String(row.text), row.match) << row.mask << " vs " << row.text;
        EXPECT_EQ(mask != row.text, !row.match) << row.mask << " vs " << row.text;
    }
    // Long runs of stars stay fast.
    const StringMask stars("*a*a*a*a*a*a*a*a*a*a*b");
    EXPECT_FALSE(stars == String(2000, 'a'));
}
