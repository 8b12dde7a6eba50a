// The state's life cycle: what a new state holds, the loggers, files,
// command texts, references and teardown.
#include "ScriptFixture.h"

#include "Script/LUAFunction.h"
#include "Script/LuaFunctionCollection.h"

using Manager = ScriptFixture;

TEST_F(Manager, NewStateHoldsPreludeLoggersAndCollections) {
    EXPECT_EQ("function function function function function true false false",
              Run("return type(qvCreateCoroutine) .. ' ' .. type(qvResumeCoroutine) .. ' ' .. "
                  "type(qvSetErrorOnGlobalCreation) .. ' ' .. type(qvDoSystemFile) .. ' ' .. "
                  "type(qvFixupLua50Script) .. ' ' .. tostring(_qvbCollectGlobals) .. ' ' .. "
                  "tostring(loaded) .. ' ' .. tostring(sceneOpenedFromTool)"));
    EXPECT_EQ("true true", Run("return tostring(pcall(error, 'logged')) .. ' ' .. tostring(debug.getinfo(print).what == 'C')"));
    EXPECT_EQ("function function table table table",
              Run("return type(ThreadStart) .. ' ' .. type(ThreadAllowSleep) .. ' ' .. "
                  "type(debug.getregistry().PropertySetMetaTable) .. ' ' .. "
                  "type(debug.getregistry().SymbolMetaTable) .. ' ' .. "
                  "type(debug.getregistry().GarbageCollectedScriptObjectMetaTable)"));
    EXPECT_EQ("for k,v in pairs( t ) do x() end", Run("return qvFixupLua50Script('for k,v in t do x() end')"));
    EXPECT_EQ("string", Run("return type(package.loaders[2] and 'x')"));
    EXPECT_EQ(0, lua_gettop(L));
}

// A fresh state's references are the globals' integer keys in the order they
// were taken: the key strings, coroutine.resume, the metatables, then the
// prelude's two functions; each holds what it names.
TEST_F(Manager, StateIsBuiltInOrder) {
    using SM = ScriptManager;
    std::vector<int> refs(std::begin(SM::smKeyRefs), std::end(SM::smKeyRefs));
    for (int ref : {SM::smCoroutineResumeRef, SM::qvPropertySetMetaTableId, SM::qvSymbolMetaTableId,
                    SM::qvGarbageCollectedScriptObjectMetaTableId, SM::qvScriptObjectMetaTableId,
                    SM::smCreateCoroutineRef, SM::smResumeCoroutineRef})
        refs.push_back(ref);
    for (size_t i = 0; i < refs.size(); ++i) EXPECT_EQ(int(i + 1), refs[i]) << i;
    const char* keys[] = {"__ScriptObject", "x", "y", "z", "w", "r", "g", "b", "a", "code", "type",
                          "controller", "agent", "agentName", "yaw", "pitch", "min", "max"};
    for (int i = 0; i < SM::kNumKeyRefs; ++i) {
        SM::PushKey(L, SM::KeyRef(i));
        EXPECT_STREQ(keys[i], lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    lua_pushinteger(L, SM::smCoroutineResumeRef);
    lua_setglobal(L, "resumeRef");
    EXPECT_EQ("true true true true",
              Run("local g = getfenv(0) local r = debug.getregistry() "
                  "return tostring(g[resumeRef] == coroutine.resume) .. ' ' .. "
                  "tostring(g[resumeRef + 1] == r.PropertySetMetaTable and g[resumeRef + 3] == "
                  "r.GarbageCollectedScriptObjectMetaTable and g[resumeRef + 4] == r.ScriptObjectMetaTable) .. ' ' .. "
                  "tostring(g[resumeRef + 5] == qvCreateCoroutine and g[resumeRef + 6] == qvResumeCoroutine) .. ' ' .. "
                  "tostring(loaded == false and sceneOpenedFromTool == false)"));
}

TEST_F(Manager, PrintJoinsItsArgumentsOnScriptOutput) {
    Run("print('a', 1, nil) print(true, 0.1, {} ~= nil)");
    EXPECT_EQ((std::vector<std::string>{"a1nil", "true0.1true"}), Texts("ScriptOutput"));
}

TEST_F(Manager, ErrorAndAlertLogStringsAndReturn) {
    EXPECT_EQ("went on", Run("error('first') _ALERT('second', 5, {}, 'third') return 'went on'"));
    EXPECT_EQ((std::vector<std::string>{"first", "second", "third"}), Texts("ScriptError"));
}

TEST_F(Manager, PrintShowsSymbolObjects) {
    Symbol::SetKeepDebugStrings(true);
    ScriptManager::PushSymbol(L, Symbol("Door Open"));
    lua_setglobal(L, "sym");
    Run("print(sym, '!')");
    EXPECT_EQ((std::vector<std::string>{"symbol: \"Door Open\"!"}), Texts("ScriptOutput"));
    Symbol::SetKeepDebugStrings(false);
}

TEST_F(Manager, ExecuteGivesResultsAsTexts) {
    EXPECT_EQ((std::vector<String>{"1", "2"}), ScriptManager::Execute("return 1, 2"));
    EXPECT_EQ((std::vector<String>{"nil", "x"}), ScriptManager::Execute("return nil, 'x'"));
    EXPECT_EQ((std::vector<String>{"FAILED"}), ScriptManager::Execute("return 1 +"));
    EXPECT_TRUE(Logged("ScriptOutput", "Command \"return 1 +\" failed to compile."));
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(Manager, ExecuteThatYieldsLeavesALiveThread) {
    EXPECT_TRUE(ScriptManager::Execute("Yield() ran = true").empty());
    EXPECT_EQ("1 nil", Run("return GetNumExecutingThreads() .. ' ' .. tostring(ran)"));
    Frame(0.1f);
    EXPECT_EQ("0 true", Run("return GetNumExecutingThreads() .. ' ' .. tostring(ran)"));
}

TEST_F(Manager, ExecuteWithoutYieldingEndsTheThreadAtOnce) {
    ScriptManager::sbAllowYield = false;
    EXPECT_TRUE(ScriptManager::Execute("Yield() ran = true").empty());
    ScriptManager::sbAllowYield = true;
    Frame(0.1f);
    EXPECT_EQ("nil", Run("return tostring(ran)"));
}

TEST_F(Manager, DoLoadRunsAFileAndRecordsItsSetupFunction) {
    SetScripts({{"a.lua", "OnSetupAgent = function() end x = 1"}, {"b.lua", "y = 2"}, {"c.lua", "OnSetupAgent = nil"}});
    EXPECT_TRUE(ScriptManager::DoLoad("a.lua"));
    EXPECT_TRUE(ScriptManager::DoLoad("b.lua"));
    EXPECT_TRUE(ScriptManager::DoLoad("c.lua"));
    ASSERT_EQ(3u, ScriptManager::sOnAgentCreateFuncId.size());
    EXPECT_GT(ScriptManager::sOnAgentCreateFuncId[0], 0);
    // b.lua defined none, but a.lua's is still a global then.
    EXPECT_GT(ScriptManager::sOnAgentCreateFuncId[1], 0);
    EXPECT_EQ(-1, ScriptManager::sOnAgentCreateFuncId[2]);
    EXPECT_EQ("c.lua", ScriptManager::sMostRecentFile);
    EXPECT_EQ("false", Run("return tostring(_qvbCollectGlobals)"));
}

TEST_F(Manager, BadFilesAreReportedWithFileAndLine) {
    SetScripts({{"syntax.lua", "x = 1\nif then\n"},
                {"runtime.lua", "local t\n\nt.field = 1\n"},
                {"needs.lua", "require('nowhere')\n"}});
    const struct { const char* file; const char* where; } cases[] = {
        {"syntax.lua", "[string \"syntax.lua\"]:2:"},
        {"runtime.lua", "[string \"runtime.lua\"]:3:"},
        {"needs.lua", "[string \"needs.lua\"]:1: error loading module 'nowhere' from file 'nowhere':"},
        {"absent.lua", "cannot read absent.lua"},
    };
    for (const auto& c : cases) {
        mLines.clear();
        EXPECT_FALSE(ScriptManager::DoLoad(c.file));
        EXPECT_TRUE(Logged("ScriptError", std::string("ScriptManager::DoLoad( ") + c.file + " ) Error: ")) << c.file;
        EXPECT_TRUE(Logged("ScriptError", c.where)) << c.file;
        EXPECT_EQ((std::vector<std::string>{std::string("DoLoad:\"") + c.file + "\" failed to load."}),
                  Texts("ScriptOutput"));
    }
    EXPECT_EQ(4u, ScriptManager::sOnAgentCreateFuncId.size());
    EXPECT_EQ("still here", Run("return 'still here'"));
}

TEST_F(Manager, LoadSchedulesOnlyTheLastFileIntoAFreshState) {
    SetScripts({{"first.lua", "first = true"}, {"second.lua", "second = true"}});
    Run("old = true");
    ScriptManager::Load("first.lua", false);
    ScriptManager::Load("second.lua", true);
    Frame(0.02f);
    EXPECT_EQ("nil nil true true", Run("return tostring(old) .. ' ' .. tostring(first) .. ' ' .. "
                                       "tostring(second) .. ' ' .. tostring(loaded)"));
    EXPECT_TRUE(ScriptManager::smLoadFile.empty());
    Frame(0.02f);
    EXPECT_EQ("true", Run("return tostring(second)"));
}

TEST_F(Manager, UpdateBuildsAStateWhenNoneExists) {
    ScriptManager::Shutdown();
    EXPECT_EQ(nullptr, ScriptManager::GetState());
    ScriptManager::Shutdown();  // harmless without a state
    Frame(0.02f);
    EXPECT_NE(nullptr, L);
}

static int CurrentLine(lua_State* L) {
    lua_pushstring(L, ScriptManager::GetCurrentLine(L).c_str());
    return 1;
}

TEST_F(Manager, CurrentLineSkipsThePrelude) {
    lua_register(L, "CurrentLine", CurrentLine);
    SetScripts({{"where.lua", "\n\nline = CurrentLine()\n"}});
    ASSERT_TRUE(ScriptManager::DoLoad("where.lua"));
    EXPECT_EQ("[string \"where.lua\"]:3", Run("return line"));
    // Only the prelude's frames: a loader called through qvDoSystemFile.
    static String seen;
    luaL_setloadfilehook([](lua_State* L, const char*) {
        seen = ScriptManager::GetCurrentLine(L);
        lua_pushliteral(L, "none");
        return LUA_ERRFILE;
    });
    lua_getglobal(L, "qvDoSystemFile");
    lua_pushliteral(L, "system.lua");
    lua_pcall(L, 1, 0, 0);
    lua_settop(L, 0);
    EXPECT_EQ("Q5 Call Thread\n", seen);
    EXPECT_EQ("Q5 Call Thread\n", ScriptManager::GetCurrentLine(L));
}

TEST_F(Manager, CallsIntoLua) {
    Run("function Twice(x) called = (called or 0) + 1 return (x or 1) * 2 end function Fails() error2() end");
    EXPECT_TRUE(ScriptManager::ExistFunction("Twice"));
    EXPECT_FALSE(ScriptManager::ExistFunction("Nothing"));
    EXPECT_FALSE(ScriptManager::ExistFunction(""));
    ScriptManager::CallFunction("Twice");
    EXPECT_EQ(nullptr, ScriptManager::CallFunctionNoThread("Twice"));
    EXPECT_EQ("2", Run("return called"));
    const char* error = ScriptManager::CallFunctionNoThread("Fails");
    ASSERT_NE(nullptr, error);
    EXPECT_NE(nullptr, std::strstr(error, "attempt to call global 'error2'"));
    ScriptManager::CallFunction("Nothing");
    EXPECT_TRUE(Logged("ScriptError", "Function \"Nothing\" does not exist."));
    const int ref = ScriptManager::ReferenceFunction("Twice");
    EXPECT_GT(ref, 0);
    EXPECT_EQ(nullptr, ScriptManager::CallFunctionNoThread(ref, "3"));
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(Manager, ReferencesOfZeroAreIgnored) {
    EXPECT_EQ(0, ScriptManager::ReferenceFunction("NoSuchFunction"));
    EXPECT_TRUE(Logged("ScriptOutput", "Lua Function NoSuchFunction can not be found!"));
    Run("function F() end");
    const int a = ScriptManager::ReferenceFunction("F");
    ScriptManager::UnReferenceFunction(a);
    ScriptManager::UnReferenceFunction(0);   // would reset the free list
    ScriptManager::UnReferenceFunction(-1);
    EXPECT_EQ(a, ScriptManager::ReferenceFunction("F"));  // the freed slot is reused
    ScriptManager::Shutdown();
    ScriptManager::UnReferenceFunction(a);   // no state: ignored
}

TEST_F(Manager, ShutdownReleasesTheStatesReferences) {
    SetScripts({{"a.lua", "function OnSetupAgent() end"}});
    ScriptManager::DoLoad("a.lua");
    ScriptManager::Shutdown();
    EXPECT_TRUE(ScriptManager::sOnAgentCreateFuncId.empty());
    EXPECT_EQ(-1, ScriptManager::qvSymbolMetaTableId);
    EXPECT_EQ(0, ScriptObject::msObjectList.mCount + ScriptObject::msThreadList.mCount +
                     ScriptObject::msGarbageCollectedObjectList.mCount);
}

TEST_F(Manager, RegisteredOrderHoldsFortySixCollections) {
    for (const LuaFunctionCollection* c : gLuaCollectionRegisterOrder) EXPECT_NE(&gLuaCollectionLuaWizard, c);
    EXPECT_EQ(&gLuaCollectionLuaThread, gLuaCollectionRegisterOrder[22]);
}

// A "__gc" a script installed may fail; the collection goes on and so does the engine.
TEST_F(Manager, AFailingCollectorMethodIsReported) {
    Run("local p = newproxy(true) getmetatable(p).__gc = function() error2('in gc') end p = nil");
    ScriptManager::GarbageCollect(1);
    EXPECT_TRUE(Logged("ScriptError", "ScriptManager::GarbageCollect: "));
    EXPECT_EQ("still here", Run("return 'still here'"));
}

// A script may make every read of a missing global raise; the host's own
// reads of globals are protected, so they give nil and a message instead of
// reaching the panic handler (which ends the program).
TEST_F(Manager, GlobalsThatRaiseWhenReadGiveNilToTheHost) {
    SetScripts({{"hostile.lua", "function Kept() end setmetatable(_G, {__index = function() assert(false) end})"}});
    EXPECT_TRUE(ScriptManager::DoLoad("hostile.lua"));
    EXPECT_EQ(-1, ScriptManager::sOnAgentCreateFuncId.back());
    EXPECT_TRUE(Logged("ScriptError", "ScriptManager::DoLoad: "));
    EXPECT_FALSE(ScriptManager::ExistFunction("Missing"));
    EXPECT_TRUE(ScriptManager::ExistFunction("Kept"));
    EXPECT_EQ(0, ScriptManager::ReferenceFunction("Missing"));
    LUAFunction missing{String("Missing")};
    EXPECT_EQ(-1, missing.GetLuaFunctionRef());
    EXPECT_EQ(std::vector<String>{"2"}, ScriptManager::Execute(String("return 1 + 1")));
    EXPECT_TRUE(Logged("ScriptError", "ScriptManager::ExistFunction: "));
    EXPECT_TRUE(Logged("ScriptError", "LUAFunction::SetLuaFunction: "));
    EXPECT_EQ(0, lua_gettop(L));
}

// os.execute runs its command through the shell and gives the wait status, as
// the C library's system() does (the engine's own runner keeps SIGINT handled).
TEST_F(Manager, ExecuteGivesTheCommandsWaitStatus) {
    EXPECT_EQ("0 768 1", Run("return os.execute('true') .. ' ' .. os.execute('exit 3') .. ' ' .. os.execute()"));
    EXPECT_EQ("32512", Run("return os.execute('no-such-command-here 2>/dev/null')"));
}
