// A fresh script state per test with scripts served from memory, and the
// console's lines collected.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Foundation/ConsoleBase.h"
#include "Script/ScriptManager.h"
#include "lauxlib.h"

class ScriptFixture : public testing::Test {
protected:
    struct Line { std::string channel, text; };

    void SetUp() override {
        ConsoleBase::Get().SetEchoToStdErr(false);
        mListener = ConsoleBase::Get().AddListener([this](const ConsoleBase::Line& l) {
            mLines.push_back({l.mChannel, l.mText});
        });
        spScripts = &mScripts;
        luaL_setloadfilehook(MemoryLoader);
        ScriptManager::Initialize();
        L = ScriptManager::GetState();
    }
    void TearDown() override {
        ScriptManager::Shutdown();
        luaL_setloadfilehook(nullptr);
        ConsoleBase::Get().RemoveListener(mListener);
        ConsoleBase::Get().SetEchoToStdErr(true);
    }

    // Runs a chunk directly (not as a thread) and gives its result as text.
    std::string Run(const std::string& code) {
        const int top = lua_gettop(L);
        std::string r;
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") || lua_pcall(L, 0, 1, 0)) r = "error: ";
        const char* s = lua_tostring(L, -1);
        r += s ? s : "nil";
        lua_settop(L, top);
        return r;
    }
    std::vector<std::string> Texts(const std::string& channel) const {
        std::vector<std::string> out;
        for (const Line& l : mLines)
            if (l.channel == channel) out.push_back(l.text);
        return out;
    }
    bool Logged(const std::string& channel, const std::string& part) const {
        for (const auto& t : Texts(channel))
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    // One frame of the script host.
    void Frame(float seconds) { ScriptManager::Update(seconds); L = ScriptManager::GetState(); }

    static int MemoryLoader(lua_State* L, const char* name) {
        const auto it = spScripts->find(name);
        if (it == spScripts->end()) {
            lua_pushfstring(L, "cannot read %s: No such file or directory", name);
            return LUA_ERRFILE;
        }
        return luaL_loadbuffer(L, it->second.data(), it->second.size(), name);
    }

    lua_State* L = nullptr;
    std::map<std::string, std::string> mScripts;
    std::vector<Line> mLines;
    int mListener = 0;
    static inline std::map<std::string, std::string>* spScripts = nullptr;
};
