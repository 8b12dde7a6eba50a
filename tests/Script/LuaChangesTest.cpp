// The engine's Lua against Debian's stock lua5.1: the same results where
// float and double agree, float behaviour where they do not, and the
// engine's changes (loader hook, searchers, no native code, equality).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"

namespace {

const char* kStockLua = "/usr/bin/lua5.1";
const char* kStockLuac = "/usr/bin/luac5.1";

// Compiles a script text as chunk "test", runs it protected and gives the
// text of its first result, or the compile or run error.
const char* kRunner = R"(
function qvtest_run(src)
  local f, e = loadstring(src, "=test")
  if not f then return "compile: " .. e end
  local ok, r = pcall(f)
  if ok then return tostring(r) end
  return "error: " .. tostring(r)
end
)";

struct State {
    lua_State* L = luaL_newstate();
    State() { luaL_openlibs(L); }
    ~State() { lua_close(L); }
    std::string DoString(const std::string& code) {
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") || lua_pcall(L, 0, 1, 0))
            return "error: " + std::string(lua_tostring(L, -1));
        const char* s = lua_tostring(L, -1);
        std::string r = s ? s : "(not text)";
        lua_pop(L, 1);
        return r;
    }
};

// CTest runs tests in parallel processes: names carry the process id.
std::string TempPath(const std::string& name) {
    return std::string(QV_BINARY_DIR) + "/" + std::to_string(getpid()) + "_" + name;
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string RunOurs(const std::string& script) {
    State s;
    EXPECT_EQ(0, luaL_dostring(s.L, kRunner));
    lua_getglobal(s.L, "qvtest_run");
    lua_pushlstring(s.L, script.data(), script.size());
    lua_call(s.L, 1, 1);
    return lua_tostring(s.L, -1);
}

std::string RunStock(const std::string& script) {
    const std::string src = TempPath("stock_script.lua"), runner = TempPath("stock_runner.lua");
    WriteFile(src, script);
    WriteFile(runner, std::string(kRunner) +
                          "local h = io.open(arg[1], 'rb') io.write(qvtest_run(h:read('*a'))) h:close()\n");
    FILE* p = popen((std::string(kStockLua) + " " + runner + " " + src).c_str(), "r");
    EXPECT_NE(nullptr, p);
    std::string out;
    char buf[256];
    for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (p) {
        EXPECT_EQ(0, pclose(p));
    }
    std::remove(src.c_str());
    std::remove(runner.c_str());
    return out;
}

struct Case { const char* name; const char* script; };
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Results that do not depend on the width of a number.
const Case kSameOnBoth[] = {
    {"small integers", "return 1 + 2 * 3 - 4 / 2 .. ' ' .. 7 % 3 .. ' ' .. -7 % 3 .. ' ' .. 2^10"},
    {"decimal text", "return 0.1 .. ' ' .. 0.5 .. ' ' .. -2.25 .. ' ' .. 1e10 .. ' ' .. 1e15"},
    {"inf and zero", "return tostring(1/0) .. tostring(-1/0) .. tostring(-0) .. tostring(0)"},
    {"floor, ceil, max", "return math.floor(3.7) .. math.ceil(3.2) .. math.max(1, 9, 4) .. math.abs(-3)"},
    {"tonumber", "return tonumber('0x10') + tonumber('  12  ') + tonumber('1e2') .. tostring(tonumber('z'))"},
    {"string library", "return string.rep('ab', 3, '') .. string.upper('x') .. ('hello'):sub(2, -2) .. #'abc'"},
    {"format", "return string.format('%d|%5.2f|%s|%q|%x|%g', 42, 3.5, 'a', 'q\"\\n', 255, 0.25)"},
    {"gsub patterns", "return (string.gsub('hello world', '(%w+)', '<%1>'))"},
    {"frontier pattern", R"(return (string.gsub("for k,v in t do end", "%f[%w]for ([ %w,_]+) in +([%w_.]+) +do%f[%W]",
                                 "for %1 in pairs( %2 ) do")))"},
    {"find and match", "return tostring(string.find('abcabc', 'ca', 1, true)) .. string.match('key=val', '(%w+)=(%w+)')"},
    {"byte and char", "return string.char(string.byte('AZ', 1, 2)) .. string.byte('a')"},
    {"table functions", "local t = {5, 2, 8, 1} table.sort(t) table.insert(t, 9) table.remove(t, 1) return table.concat(t, ',')"},
    {"sort with comparator", "local t = {'b', 'c', 'a'} table.sort(t, function(a, b) return a > b end) return table.concat(t)"},
    {"varargs", "local function f(...) return select('#', ...) .. tostring(select(2, ...)) end return f(1, nil, 3)"},
    {"unpack", "return table.concat({unpack({1, 2, 3})}, '-')"},
    {"closures", "local function c() local n = 0 return function() n = n + 1 return n end end "
                 "local a = c() a() a() return a()"},
    {"coroutines", "local co = coroutine.create(function(a) local b = coroutine.yield(a + 1) return b * 2 end) "
                   "local _, x = coroutine.resume(co, 1) local _, y = coroutine.resume(co, 10) "
                   "return x .. ' ' .. y .. ' ' .. coroutine.status(co)"},
    {"wrap", "local g = coroutine.wrap(function() for i = 1, 3 do coroutine.yield(i) end end) return g() + g() + g()"},
    {"pcall and error", "local ok, e = pcall(error, 'boom') local ok2, e2 = pcall(error, {code = 7}) "
                        "return tostring(ok) .. e .. e2.code"},
    {"error with position", "local function f() error('bad thing') end f()"},
    {"runtime error text", "local t = nil return t.x"},
    {"arithmetic on nil", "return undefined_global + 1"},
    {"compile error", "return 1 +"},
    {"metatables", "local mt = {__index = function(t, k) return k .. '!' end, __add = function() return 'sum' end} "
                   "local t = setmetatable({}, mt) return t.x .. (t + t)"},
    {"same-type __eq", "local mt = {__eq = function() return true end} "
                       "return tostring(setmetatable({}, mt) == setmetatable({}, mt))"},
    {"integer loop", "local s = 0 for i = 1, 1000 do s = s + i end return s"},
    {"numeric for with step", "local t = {} for i = 10, 1, -3 do t[#t + 1] = i end return table.concat(t, ',')"},
    {"while and repeat", "local i, n = 0, 0 while i < 5 do i = i + 1 n = n + i end repeat n = n - 1 until n < 10 return n"},
    {"string to number coercion", "return '10' + 5 .. ' ' .. 10 .. 20"},
    {"length and nil holes", "local t = {1, 2, 3} t[#t + 1] = 4 return #t"},
    {"next on empty", "return tostring(next({}))"},
    {"type names", "return type(nil) .. type(1) .. type('') .. type({}) .. type(print) .. type(coroutine.create(print))"},
    {"string comparison", "return tostring('a' < 'b') .. tostring('abc' < 'abd') .. tostring(1 < 2)"},
    {"setfenv", "local function f() return x end setfenv(f, {x = 'env'}) return f()"},
    {"select negative", "return select(-1, 'a', 'b', 'c')"},
    {"os and io present", "return type(os.time) .. type(io.write) .. type(debug.traceback)"},
    {"package searchers", "return type(package.loaded) .. type(package.preload) .. type(package.loadlib)"},
    // Each of these once overflowed a signed int inside Lua (the sanitizer build aborted).
    {"ends of the int range", "local x = -2147483648 local t = {} t[-2^31] = 1 t[2^31] = 2 "
                              "return tostring(x == -2^31) .. ' ' .. t[-2^31] .. t[2^31] .. ' ' .. #string.rep('x', 2^31) .. "
                              "#string.rep('x', -2^31)"},
};

class SameOnBoth : public testing::TestWithParam<Case> {};

TEST_P(SameOnBoth, EngineLuaMatchesStockLua) {
    EXPECT_EQ(RunStock(GetParam().script), RunOurs(GetParam().script)) << GetParam().script;
}

INSTANTIATE_TEST_SUITE_P(Scripts, SameOnBoth, testing::ValuesIn(kSameOnBoth),
                         [](const testing::TestParamInfo<Case>& i) {
                             std::string n = i.param.name;
                             for (char& c : n) if (!isalnum((unsigned char)c)) c = '_';
                             return n;
                         });

// Where float and double part ways: our result, and the stock one beside it.
TEST(EngineLua, NumbersAreSinglePrecision) {
    const struct { const char* script; const char* ours; const char* stock; } cases[] = {
        {"return 16777217", "16777216", "16777217"},
        {"return tostring(16777217 == 16777216)", "true", "false"},
        {"return (2^24 + 1) - 2^24", "0", "1"},
        {"return 1/3", "0.33333334", "0.33333333333333"},
        {"return 0.1 + 0.2", "0.3", "0.3"},
        {"return 123456789", "123456790", "123456789"},
        {"return 3.4028235e38", "3.4028235e+38", "3.4028235e+38"},
        {"return 2^128", "inf", "3.4028236692094e+38"},
        {"return 16777216", "16777216", "16777216"},
        {"return 0.1", "0.1", "0.1"},
        {"return 1e-3", "0.001", "0.001"},
        {"return 1e-7", "1e-07", "1e-07"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.ours, RunOurs(c.script)) << c.script;
        EXPECT_EQ(c.stock, RunStock(c.script)) << c.script;
    }
}

// A number beyond the range of the integer it is converted to becomes the
// nearest end of that range, NaN becomes 0: defined for every float.
TEST(EngineLua, NumbersConvertToIntegersForEveryFloat) {
    const struct { const char* script; const char* ours; } cases[] = {
        {"return ('abc'):sub(2, 1e30) .. ('abc'):sub(-1e30, 1)", "bca"},
        {"return string.format('%d %d %d %x', 1e30, -1e30, 0/0, -1)",
         "9223372036854775807 -9223372036854775808 0 ffffffffffffffff"},
        {"return string.format('%c', 65 + 2^40) == string.format('%c', 2^31 - 1)", "true"},
        {"local t = {} t[1e30] = 1 t[-1/0] = 2 t[2^31 - 128] = 3 return t[1e30] + t[-1/0] + t[2147483520]", "6"},
        {"local r = math.random(-2^31, 2^31 - 2^8) return tostring(r >= -2^31 and r <= 2^31 - 2^8)", "true"},
        {"return tostring(os.difftime(1e30, -1e30) > 0) .. type(os.date('!%Y', 0))", "truestring"},
        {"return #string.rep('ab', 3.9) .. #string.rep('x', 1/0 > 0 and -1/0 or 0)", "60"},
        {"local ok, e = pcall(unpack, {}, -2147483392, 2147483392) return tostring(ok) .. ' ' .. e",
         "false too many results to unpack"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.ours, RunOurs(c.script)) << c.script;
}

TEST(EngineLua, NumberTextReadsBackToTheSameFloat) {
    State s;
    const float values[] = {0.1f, 1.0f / 3, 16777216.0f, 1e-30f, 3.14159265f, 123456.789f, -2.5e12f, 1.17549435e-38f};
    for (float v : values) {
        lua_pushnumber(s.L, v);
        const char* text = lua_tostring(s.L, -1);
        EXPECT_EQ(v, std::strtof(text, nullptr)) << text;
        lua_pop(s.L, 1);
    }
    EXPECT_EQ("0.1 16777216", s.DoString("io.write('') return string.format('%s %s', 0.1, 16777216)"));
}

TEST(EngineLua, RandomStaysInItsRange) {
    State s;
    EXPECT_EQ("ok", s.DoString("for i = 1, 20000 do local r = math.random() local n = math.random(3) "
                               "local m = math.random(5, 7) "
                               "if r < 0 or r >= 1 or n < 1 or n > 3 or m < 5 or m > 7 then return r .. n .. m end end "
                               "return 'ok'"));
}

TEST(EngineLua, RefusesChunksPrecompiledByStockLuac) {
    const std::string src = TempPath("luac_input.lua"), out = TempPath("luac_output.luac");
    WriteFile(src, "print('must not run') return 1\n");
    ASSERT_EQ(0, std::system((std::string(kStockLuac) + " -o " + out + " " + src).c_str()));
    std::ifstream in(out, std::ios::binary);
    const std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(src.c_str());
    std::remove(out.c_str());
    ASSERT_EQ(LUA_SIGNATURE[0], chunk[0]);

    State s;
    EXPECT_EQ(LUA_ERRSYNTAX, luaL_loadbuffer(s.L, chunk.data(), chunk.size(), "stock.luac"));
    EXPECT_STREQ("stock.luac: bad header in precompiled chunk", lua_tostring(s.L, -1));
}

int Collect(lua_State*, const void* p, size_t n, void* ud) {
    static_cast<std::string*>(ud)->append(static_cast<const char*>(p), n);
    return 0;
}

TEST(EngineLua, LoadsItsOwnPrecompiledChunks) {
    State s;
    ASSERT_EQ(0, luaL_loadstring(s.L, "return 0.1 * 3"));
    std::string chunk;
    lua_dump(s.L, Collect, &chunk);
    ASSERT_EQ(0, luaL_loadbuffer(s.L, chunk.data(), chunk.size(), "own"));
    ASSERT_EQ(0, lua_pcall(s.L, 0, 1, 0));
    EXPECT_STREQ("0.3", lua_tostring(s.L, -1));
}

TEST(EngineLua, TableWithEqOnTheLeftComparesWithOtherTypes) {
    State s;
    EXPECT_EQ("true false false true false false false true",
              s.DoString(R"(
        local yes = setmetatable({}, {__eq = function(a, b) return b == 5 or b == nil end})
        local plain = {}
        local r = {
          yes == 5,              -- left table with __eq: asks it
          5 == yes,              -- right operand only: false
          yes ~= 5,
          yes == nil,            -- nil is another type too
          yes == 'x',            -- metamethod says no
          rawequal(yes, 5),      -- raw equality unchanged
          plain == 5,            -- no metatable
          yes == yes,
        }
        for i = 1, #r do r[i] = tostring(r[i]) end
        return table.concat(r, ' '))"));
}

TEST(EngineLua, EqTruthIsTheMetamethodsFirstResult) {
    State s;
    EXPECT_EQ("false true false", s.DoString(R"(
        local function with(v) return setmetatable({}, {__eq = function() return v end}) end
        return tostring(with(nil) == 1) .. ' ' .. tostring(with(0) == 1) .. ' ' .. tostring(with(false) == 'a'))"));
    // Userdata on the left does not get the cross-type rule.
    lua_newuserdata(s.L, 4);
    lua_newtable(s.L);
    lua_pushcfunction(s.L, [](lua_State* L) { lua_pushboolean(L, 1); return 1; });
    lua_setfield(s.L, -2, "__eq");
    lua_setmetatable(s.L, -2);
    lua_pushnumber(s.L, 5);
    EXPECT_EQ(0, lua_equal(s.L, -2, -1));
    lua_pop(s.L, 2);
}

TEST(EngineLua, LuaEqualApiUsesTheSameRule) {
    State s;
    ASSERT_EQ(0, luaL_dostring(s.L, "return setmetatable({}, {__eq = function() return true end})"));
    lua_pushstring(s.L, "text");
    EXPECT_EQ(1, lua_equal(s.L, -2, -1));
    EXPECT_EQ(0, lua_equal(s.L, -1, -2));
    EXPECT_EQ(0, lua_rawequal(s.L, -2, -1));
}

// A loader that serves scripts from memory and records what it was asked for.
std::map<std::string, std::string> gScripts;
std::vector<std::string> gAsked;

int MemoryLoader(lua_State* L, const char* name) {
    gAsked.push_back(name);
    const auto it = gScripts.find(name);
    if (it == gScripts.end()) {
        lua_pushfstring(L, "cannot read %s: not in memory", name);
        return LUA_ERRFILE;
    }
    return luaL_loadbuffer(L, it->second.data(), it->second.size(), name);
}

class LoaderHook : public testing::Test {
protected:
    void SetUp() override {
        gScripts = {{"mod", "return {value = 42}"}, {"util.lua", "return 'util'"},
                    {"broken", "return +"}};
        gAsked.clear();
        luaL_setloadfilehook(MemoryLoader);
    }
    void TearDown() override { luaL_setloadfilehook(nullptr); }
    State s;
};

TEST_F(LoaderHook, RequireFindsModulesOnlyThroughTheLoader) {
    EXPECT_EQ("42 util 2", s.DoString("return require('mod').value .. ' ' .. require('util.lua') .. ' ' .. #package.loaders"));
    EXPECT_EQ((std::vector<std::string>{"mod", "util.lua"}), gAsked);
    // A module file on disk, on package.path, is not found.
    WriteFile("qvtest_diskmod.lua", "return 'from disk'");  // the tests' working folder
    EXPECT_EQ("error: error loading module 'qvtest_diskmod' from file 'qvtest_diskmod':\n"
              "\tcannot read qvtest_diskmod: not in memory",
              s.DoString("package.path = './?.lua' return require('qvtest_diskmod')"));
    std::remove("qvtest_diskmod.lua");
}

TEST_F(LoaderHook, RequireTriesPreloadFirstAndReportsCompileErrors) {
    EXPECT_EQ("pre", s.DoString("package.preload.mod = function() return 'pre' end return require('mod')"));
    EXPECT_TRUE(gAsked.empty());
    EXPECT_EQ("error: error loading module 'broken' from file 'broken':\n\t[string \"broken\"]:1: unexpected symbol near '+'",
              s.DoString("return require('broken')"));
}

TEST_F(LoaderHook, DofileAndLoadfileGoThroughTheLoader) {
    EXPECT_EQ("42", s.DoString("return dofile('mod').value"));
    EXPECT_EQ("nil cannot read nothere: not in memory", s.DoString("local f, e = loadfile('nothere') return tostring(f) .. ' ' .. e"));
    EXPECT_EQ((std::vector<std::string>{"mod", "nothere"}), gAsked);
}

TEST_F(LoaderHook, StdinIsAClearLoadError) {
    EXPECT_EQ("error: cannot read stdin: scripts are loaded by name", s.DoString("dofile()"));
    EXPECT_EQ("nil cannot read stdin: scripts are loaded by name",
              s.DoString("local f, e = loadfile() return tostring(f) .. ' ' .. e"));
    EXPECT_EQ(LUA_ERRFILE, luaL_loadfile(s.L, nullptr));
    EXPECT_TRUE(gAsked.empty());
}

TEST(EngineLua, WithoutALoaderFilesAreNotRead) {
    State s;
    EXPECT_EQ(LUA_ERRFILE, luaL_loadfile(s.L, "/etc/hostname"));
    EXPECT_STREQ("cannot read /etc/hostname: no script loader", lua_tostring(s.L, -1));
}

TEST(EngineLua, LoadlibCannotLoadNativeCode) {
    State s;
    EXPECT_EQ("nil|dynamic libraries not enabled; check your Lua installation|absent",
              s.DoString("local f, e, w = package.loadlib('libc.so.6', 'puts') "
                         "return tostring(f) .. '|' .. e .. '|' .. w"));
    EXPECT_EQ("error: error loading module 'libc.so.6' from file 'libc.so.6':\n\tcannot read libc.so.6: no script loader",
              s.DoString("return require('libc.so.6')"));
}

}  // namespace
