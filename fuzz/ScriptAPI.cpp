// Drives the script API as a hostile game would: each input is a short run of
// calls, each picking a registered script function and its arguments from a
// fixed vocabulary of awkward values, made in the demo scene (on a copy of the
// demo game) with the instruction limit on, from the main state or from a
// script thread of its own; a frame runs after each input so that threads,
// callbacks and finalizers the calls left behind run too.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Foundation/ConsoleBase.h"
#include "Foundation/Metrics.h"
#include "Game/GameEngine.h"
#include "Platforms/Host/HostDisplay.h"
#include "Platforms/Host/HostSystem.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/LuaInterrupt.h"
#include "Script/ScriptManager.h"
#include "Shell/EAGLView.h"
#include "lauxlib.h"
#include "lua.h"

namespace fs = std::filesystem;

namespace {

// Functions that end or restart the run, or replace the whole world, would
// leave nothing for the next input to drive.
const std::set<std::string> kLeftOut = {
    "EngineQuit", "NewGame", "LoadGame", "SceneOpen", "SceneAdd", "SceneRestart", "EngineRestart",
};

// The vocabulary, built once in the demo scene. Index 0 of the picks is nil.
const char* const kVocabulary = R"lua(
local v = {}
local function add(x) v[#v + 1] = x end
-- The engine's error() only logs: these raise for real.
local function raise(text) assert(false, text) end
add(true) add(false)
add(0) add(1) add(-1) add(0.5) add(-0.5) add(2147483647) add(-2147483648) add(2147483648) add(4294967296)
add(9007199254740993) add(-9223372036854775808) add(1e308) add(-1e308) add(4.9e-324)
add(0 / 0) add(1 / 0) add(-1 / 0)
add("") add(string.rep("x", 70000)) add("a\0b") add("%s%s%n%d") add("..") add("../../../../etc/passwd")
add("/etc/passwd") add("C:\\windows\\system32") add("./") add("*") add("*.*") add("prefs.prop") add("effects.qvarch")
for _, name in ipairs({"Crate", "Lamp", "Hero", "Title", "Camera", "demo", "Guide"}) do add(name) end
for _, name in ipairs({"demo.scene", "demo_hero.d3dmesh", "demo_crate.d3dtx", "qvn_splash1.d3dtx", "demo.font",
                       "demo_wave.chore", "demo_line.chore", "demo_walk.anm", "demo_mouth_open.anm",
                       "demo_mouth.ptable", "demo_talk.dlg", "demo_dlgrun.dlog", "demo_hero.skl", "demo.rules",
                       "demo.wbox", "demo_keys.imap", "demo_hello.vox", "demo_music.aud", "demo_hero.style",
                       "demo_actors.aam", "english.langdb", "prefs_general.prop", "module_scene.prop",
                       "demo_hero_class.prop", "_boot.lua", "missing.prop", "missing.d3dmesh"}) do
    add(name)
end
add({}) add({1, 2, 3}) add({x = 1, y = 2, z = 3}) add({r = 1, g = 0.5, b = 0, a = 1}) add({x = 0 / 0, y = 1 / 0, z = -1 / 0})
add(setmetatable({}, {__index = function() raise("index raises") end, __newindex = function() raise("newindex raises") end}))
add(setmetatable({}, {__tostring = function() return {} end, __len = function() raise("len raises") end,
                      __eq = function() raise("eq raises") end, __call = function() raise("call raises") end}))
add(setmetatable({}, {__metatable = "locked"}))
local loop = {} loop.self = loop loop[1] = loop add(loop)
add(print) add(function() raise("function raises") end) add(function() return 1, 2, 3 end)
add(function() while true do end end)
add(coroutine.create(function() coroutine.yield() end))
local dead = coroutine.create(function() end) coroutine.resume(dead) add(dead)
-- A finalizer that raises whenever the collector runs it.
local raising = newproxy(true) getmetatable(raising).__gc = function() raise("finalizer raises") end add(raising)
add(newproxy(false))
-- Native objects: real ones, of every kind at hand; forged ones; destroyed ones.
for _, name in ipairs({"Crate", "Lamp", "Hero", "Title"}) do local a = AgentFind(name) if a then add(a) end end
for _, name in ipairs({"demo_crate.d3dtx", "demo_wave.chore", "demo_hero_class.prop", "demo_talk.dlg"}) do
    local r = Load(name) if r then add(r) end
end
local scene = SceneGetScene and SceneGetScene("demo") if scene then add(scene) end
local real = AgentFind("Crate")
if real then
    local forged = {} for k, x in pairs(real) do forged[k] = x end
    forged.__ScriptObject = newproxy(false) add(forged)
    add({__ScriptObject = 12345}) add({__ScriptObject = "Crate"}) add({__ScriptObject = {}})
end
local gone = AgentCreate and AgentCreate("FuzzGone", "demo_prop_class.prop")
if gone then AgentDestroy(gone) add(gone) end
-- Foreign objects: native values of another kind than a function wants.
if io and io.stdout then add(io.stdout) end
add(GetPreferences()) add(string) add(_G)
local playing = ChorePlay("demo_wave") if playing then add(playing) end
local killed = ChorePlay("demo_wave") if killed then ControllerKill(killed) add(killed) end
add(ThreadStart(function() end)) add(ThreadStart(function() while true do Yield() end end))
__qv_fuzz_vocabulary = v
-- A call made from a script thread of its own (waits suspend it there); the
-- harness kills these threads after the frame that follows.
__qv_fuzz_threads = {}
function __qv_fuzz_in_thread(f, ...)
    local n, a = select("#", ...), {...}
    __qv_fuzz_threads[#__qv_fuzz_threads + 1] = ThreadStart(function() f(unpack(a, 1, n)) end)
end
-- Garbage whose finalizers raise, left before each input: the collector runs
-- them inside whichever allocation it steps next, engine calls included.
function __qv_fuzz_litter()
    for i = 1, 4 do
        local p = newproxy(true) getmetatable(p).__gc = function() raise("litter raises") end
    end
end
function __qv_fuzz_end_threads()
    for _, t in ipairs(__qv_fuzz_threads) do ThreadKill(t) end
    __qv_fuzz_threads = {}
end
return #v
)lua";

struct Driver {
    EAGLView* mpView = nullptr;
    int mStartFolder = -1;   // the engine changes folders; the fuzzer's relative paths need this one
    std::vector<std::string> mFunctions;
    int mVocabulary = 0;
};

fs::path SourceFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
        if (fs::exists(dir / "demo" / "Pack" / "demo.scene")) return dir;
    return fs::current_path();
}

void Tick(Driver& d, int frames) {
    for (int i = 0; i < frames; ++i) d.mpView->drawView();
}

// Builds the vocabulary in the state unless it is there already (a script may
// have had the engine start a fresh state, LoadScript).
bool BuildVocabulary(Driver& d, lua_State* L) {
    const int top = lua_gettop(L);
    lua_getglobal(L, "__qv_fuzz_vocabulary");
    const bool there = lua_istable(L, -1);
    lua_settop(L, top);
    if (there) return true;
    LuaInterrupt::Call call;
    if (luaL_loadstring(L, kVocabulary) || lua_pcall(L, 0, 1, 0)) {
        fprintf(stderr, "fuzz_ScriptAPI: the vocabulary does not build: %s\n", lua_tostring(L, -1));
        lua_settop(L, top);
        return false;
    }
    const int n = (int)lua_tointeger(L, -1);
    lua_settop(L, top);
    // The picks index the first build's count; a later build may hold fewer.
    if (d.mVocabulary == 0) d.mVocabulary = n;
    return n > 0;
}

bool Start(Driver& d) {
    d.mStartFolder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ConsoleBase::Get().SetEchoToStdErr(getenv("QV_FUZZ_CONSOLE") != nullptr);
    static const fs::path root = fs::temp_directory_path() / ("qv-fuzz-script-" + std::to_string(getpid()));
    fs::remove_all(root);
    // A run that ends normally (the time limit) takes its copy of the game with
    // it and ends there: the engine is never stopped in this harness, so the
    // statics must not be destroyed under it (the program stops it first).
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(root, ec);
        _exit(0);
    });
    fs::create_directories(root / "game" / "Pack");
    for (const fs::directory_entry& e : fs::directory_iterator(SourceFolder() / "demo" / "Pack"))
        if (e.path().filename() != "_boot.lua") fs::copy_file(e.path(), root / "game" / "Pack" / e.path().filename());
    FILE* boot = fopen((root / "game" / "Pack" / "_boot.lua").c_str(), "w");
    if (!boot) return false;
    fputs("function demo() end\n"
          "function EngineOnSceneOpenFinished() __qv_fuzz_open = true end\n"
          "SceneOpen('demo')\n", boot);
    fclose(boot);
    HostSystem::SetResourceFolder((root / "game").string());
    HostSystem::SetUserFolder((root / "user").string());
    HostDisplayConfig config;
    config.mbHeadless = true;
    config.mWidth = 64;
    config.mHeight = 48;
    d.mpView = EAGLView::initWithConfig(config);
    Metrics::mFixedFrameTime = 1.0f / 30.0f;
    if (GameEngine_Start("", nullptr, nullptr, nullptr) != 1) return false;
    lua_State* L = nullptr;
    for (int i = 0; i < 600; ++i) {
        Tick(d, 1);
        L = ScriptManager::GetState();
        if (L) {
            lua_getglobal(L, "__qv_fuzz_open");
            const bool open = lua_toboolean(L, -1);
            lua_pop(L, 1);
            if (open) break;
        }
    }
    if (!L) return false;
    if (fchdir(d.mStartFolder) != 0) return false;
    // One call into Lua stops after this many instructions: an endless loop
    // among the arguments costs a moment, not the run.
    LuaInterrupt::SetInstructionLimit(200000);
    if (!BuildVocabulary(d, L)) return false;
    for (LuaFunctionCollection* c : gLuaCollectionRegisterOrder)
        for (const LuaFunctionRegObject* f = c ? c->mpFirst : nullptr; f; f = f->mpNext)
            if (!kLeftOut.count(f->mpName)) d.mFunctions.push_back(f->mpName);
    return !d.mFunctions.empty() && d.mVocabulary > 0;
}

// Bytes of the input, zero once it is used up.
struct Reader {
    const uint8_t* mpData;
    size_t mSize;
    size_t mAt = 0;
    unsigned Byte() { return mAt < mSize ? mpData[mAt++] : 0; }
    unsigned Word() { return Byte() | (Byte() << 8); }
    bool Done() const { return mAt >= mSize; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Driver sDriver;
    static const bool sReady = Start(sDriver);
    if (!sReady) abort();
    lua_State* L = ScriptManager::GetState();
    if (!L || !BuildVocabulary(sDriver, L)) return 0;
    Reader in{data, size};
    {
        const int top = lua_gettop(L);
        LuaInterrupt::Call guard;
        lua_getglobal(L, "__qv_fuzz_litter");
        lua_pcall(L, 0, 0, 0);
        lua_settop(L, top);
    }
    for (int call = 0; call < 6 && !in.Done(); ++call) {
        const std::string& name = sDriver.mFunctions[in.Word() % sDriver.mFunctions.size()];
        const unsigned how = in.Byte();
        const int args = (int)(how % 6);
        const bool inThread = (how & 0x80) != 0;
        const int top = lua_gettop(L);
        if (inThread) lua_getglobal(L, "__qv_fuzz_in_thread");
        lua_getglobal(L, name.c_str());
        if (!lua_isfunction(L, -1)) {
            lua_settop(L, top);
            continue;
        }
        for (int i = 0; i < args; ++i) {
            const int pick = (int)(in.Byte() % (unsigned)(sDriver.mVocabulary + 1));
            lua_getglobal(L, "__qv_fuzz_vocabulary");
            if (pick == 0 || !lua_istable(L, -1)) lua_pushnil(L);
            else lua_rawgeti(L, -1, pick);
            lua_remove(L, -2);
        }
        {
            LuaInterrupt::Call guard;
            lua_pcall(L, args + (inThread ? 1 : 0), 0, 0);
        }
        lua_settop(L, top);
    }
    Tick(sDriver, 1);
    // The frame may have replaced the state.
    if ((L = ScriptManager::GetState())) {
        const int top = lua_gettop(L);
        LuaInterrupt::Call guard;
        lua_getglobal(L, "__qv_fuzz_end_threads");
        lua_pcall(L, 0, 0, 0);
        lua_settop(L, top);
    }
    if (fchdir(sDriver.mStartFolder) != 0) abort();
    return 0;
}
