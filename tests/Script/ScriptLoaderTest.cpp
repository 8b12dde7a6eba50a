// Loading scripts through the engine's file system: plain and enciphered
// files, require, dofile and loadfile, and chunks that must not run.
#include "ScriptFixture.h"

#include "FileSystem/DummyFile.h"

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

// Archives made by the packing tool, plain and chunked, their tables of
// contents enciphered or not, holding plain and "lenc" scripts and a module.
TEST_F(Loader, ScriptsLoadFromArchives) {
    const std::filesystem::path source = mRoot.string() + "_src";
    for (const char* options : {"-m 1", "-m 2", "-m 2 -e -c 1"}) {
        SCOPED_TRACE(options);
        std::filesystem::remove_all(source);
        std::filesystem::create_directories(source);
        std::string sealed = "return 'sealed ' .. require('amod').word";
        Blowfish cipher;
        cipher.Reset();
        cipher.Encrypt(sealed.data(), (unsigned)(sealed.size() - sealed.size() % 8));
        std::ofstream(source / "arch.lua") << "archived = true\nfunction OnSetupAgent() end\n";
        std::ofstream(source / "sealed.lenc", std::ios::binary) << sealed;
        std::ofstream(source / "amod") << "return {word = 'module'}";
        const std::string pack = std::string(QV_BINARY_DIR) + "/qvarch_pack " + options + " " + source.string() +
                                 " " + (mRoot / "scripts.qvarch").string() + " >/dev/null";
        ASSERT_EQ(0, std::system(pack.c_str()));
        Reindex();
        mFolder->OpenArchives();
        ScriptManager::Initialize();
        L = ScriptManager::GetState();
        EXPECT_TRUE(ScriptManager::DoLoad("arch.lua"));
        EXPECT_EQ("true", Run("return tostring(archived)"));
        EXPECT_EQ("sealed module", Run("return dofile('sealed.lua')"));
        EXPECT_TRUE(ScriptManager::ExistsLuaFile("sealed.lua"));
    }
    std::filesystem::remove_all(source);
}

// A script whose read fails or comes short is reported, not run in part or as nothing.
TEST_F(Loader, AScriptThatDoesNotReadWholeIsReportedAndNotRun) {
    struct ShortFile : DummyFile {
        explicit ShortFile(int got) : mGot(got) {}
        int64_t FileSize() override { return 32; }
        int Read(char* buffer, int) override {
            if (mGot > 0) std::memcpy(buffer, "ran = true --", size_t(mGot));
            return mGot;
        }
        int mGot;
    };
    struct FailingFolder : DirectoryiPhone {
        int mGot = -1;
        FileInterface* OpenFile(const String& name, int mode) override {
            if (mode != eFileMode_Read || !ExistFile(name)) return nullptr;
            return new ShortFile(mGot);
        }
    };
    const std::filesystem::path folder = mRoot / "failing";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "_boot.lua") << "ran = true\n";
    FailingFolder* failing = new FailingFolder;
    failing->Init(folder.string(), false, eFileType_ROM);
    mFileSys->AddDirectory(failing, true);
    for (const int got : {-1, 0, 10}) {
        SCOPED_TRACE(got);
        failing->mGot = got;
        mLines.clear();
        EXPECT_FALSE(ScriptManager::DoLoad("_boot.lua"));
        EXPECT_TRUE(Logged("ScriptError", "cannot read _boot.lua: " + std::to_string(got > 0 ? got : 0) + " of 32 bytes read"));
        EXPECT_TRUE(Logged("ScriptOutput", "DoLoad:\"_boot.lua\" failed to load."));
        EXPECT_EQ("nil", Run("return tostring(ran)"));
    }
    mFileSys->RemoveDirectory(failing);
    delete failing;
}
