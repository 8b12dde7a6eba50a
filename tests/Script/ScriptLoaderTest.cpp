// Loading scripts through the engine's file system: plain and enciphered
// files, require, dofile and loadfile, and chunks that must not run.
#include "ScriptFixture.h"

using Loader = ScriptFixture;

TEST_F(Loader, PlainAndEncipheredFiles) {
    SetScripts({{"plain.lua", "return 'plain'"},
                {"secret.lenc", "return 'deciphered from lenc'"},
                {"both.lua", "return 'plain wins'"},
                {"both.lenc", "return 'lenc loses'"},
                {"short.lenc", "return 1 .. 2"}});  // 13 bytes: the last 5 stored plain
    const struct { const char* call; const char* result; } cases[] = {
        {"return dofile('plain.lua')", "plain"},
        {"return dofile('secret.lua')", "deciphered from lenc"},
        {"return dofile('secret')", "deciphered from lenc"},
        {"return dofile('secret.lenc')", "deciphered from lenc"},
        {"return dofile('both.lua')", "plain wins"},
        {"return dofile('short.lua')", "12"},
        {"return dofile('PLAIN.LUA')", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, Run(c.call)) << c.call;
}

TEST_F(Loader, RequireLoadsTheModuleNameAsAFile) {
    SetScripts({{"util", "return {answer = 42}"}, {"hidden.lenc", "return 'h'"}});
    EXPECT_EQ("42 h", Run("return require('util').answer .. ' ' .. require('hidden')"));
    EXPECT_EQ("error: error loading module 'nothing' from file 'nothing':\n"
              "\tcannot read nothing: No such file or directory",
              Run("return require('nothing')"));
}

TEST_F(Loader, LoadfileAndStdin) {
    SetScripts({{"f.lua", "return ..."}});
    EXPECT_EQ("arg", Run("return loadfile('f.lua')('arg')"));
    EXPECT_EQ("nil cannot read stdin: scripts are loaded by name",
              Run("local f, e = loadfile() return tostring(f) .. ' ' .. e"));
    EXPECT_EQ("error: cannot read stdin: scripts are loaded by name", Run("dofile()"));
}

TEST_F(Loader, CompileErrorsNameTheChunkAsAString) {
    SetScripts({{"bad.lua", "x = = 1"}});
    EXPECT_EQ(LUA_ERRSYNTAX, luaL_loadfile(L, "bad.lua"));
    EXPECT_STREQ("[string \"bad.lua\"]:1: unexpected symbol near '='", lua_tostring(L, -1));
    lua_settop(L, 0);
}

TEST_F(Loader, ChunkPrecompiledByStockLuacIsRefused) {
    const std::string src = (mRoot / "input.lua").string();
    std::ofstream(src) << "ran = true\n";
    ASSERT_EQ(0, std::system(("/usr/bin/luac5.1 -o " + (mRoot / "stock.luac").string() + " " + src).c_str()));
    Reindex();
    EXPECT_FALSE(ScriptManager::DoLoad("stock.luac"));
    EXPECT_TRUE(Logged("ScriptError", "stock.luac: bad header in precompiled chunk"));
    EXPECT_EQ("nil", Run("return tostring(ran)"));
}

TEST_F(Loader, SystemFileRunsThroughThePrelude) {
    SetScripts({{"system.lua", "sys = _qvbCollectGlobals"}});
    lua_getglobal(L, "qvDoSystemFile");
    lua_pushliteral(L, "system.lua");
    ASSERT_EQ(0, lua_pcall(L, 1, 0, 0));
    EXPECT_EQ("true", Run("return tostring(sys)"));
}
