// Input tests: a fresh script state, a game window whose cursor the test moves,
// scene agents picked through stand-in selectable services, and a Lua log of
// the events handlers received.
#pragma once

#include "ConsoleCapture.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/ConsoleBase.h"
#include "Services/ConnectServices.h"
#include "Game/GameWindow.h"
#include "Game/InputAgentServices.h"
#include "Game/GameServices.h"
#include "Game/InputMapper.h"
#include "Scene/Agent.h"
#include "Script/ScriptManager.h"
#include "lauxlib.h"

// A window whose cursor is wherever the test puts it.
class TestWindow : public GameWindow {
public:
    void GetCursorPos(CPoint& point) override { point = mCursor; }
    bool IsActive() override { return mbActive; }
    void SetDeviceRect(const CRect& rect) { mDeviceRect = rect; }
    CPoint mCursor{0, 0};
    bool   mbActive = true;
};

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ConnectServices();   // as the engine's start-up does
        ScriptManager::Initialize();
        L = ScriptManager::GetState();
        Lua("log = {} "
            "function Record(name, e) log[#log + 1] = string.format('%s %d %d %g %g %d %s %s', name, e.code, "
            "e.type, e.x, e.y, e.controller, e.agentName, type(e.agent)) end");
        spAgentAtCursor = nullptr;
        GameServices& s = GetGameServices();
        s.mFindAgentAtScreenPos = [](const CPoint&, bool) { return spAgentAtCursor; };
        s.mIsAgentUnderDevicePos = [](Agent* a, const CPoint&) { return a == spAgentAtCursor; };
        InputMapper::EnableInputMapping(true);
    }
    void TearDown() override {
        InputMapper::Shutdown();
        InputMapper::EnableInputMapping(false);
        mWindow.reset();
        for (Ptr<Agent>& a : mAgents) Agent::FreeAgent(a);
        mAgents.clear();
        GetGameServices().mFindAgentAtScreenPos = nullptr;
        GetGameServices().mIsAgentUnderDevicePos = nullptr;
        ScriptManager::Shutdown();
    }

    void Lua(const std::string& code) {
        ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
    }
    // The handlers' log, one text per call: "function code type x y controller agentName type(agent)".
    std::vector<std::string> Log() {
        std::vector<std::string> out;
        lua_getglobal(L, "log");
        for (int i = 1;; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) break;
            out.push_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 2);
        return out;
    }
    void ClearLog() { Lua("log = {}"); }
    // Defines global functions that record their event under their own name.
    void Handlers(std::initializer_list<const char*> names) {
        for (const char* n : names) Lua(std::string("function ") + n + "(e) Record('" + n + "', e) end");
    }
    // A new mapper owned by the test (not in the cache).
    InputMapper* NewMapper(const char* name) {
        mMappers.push_back(std::make_unique<InputMapper>());
        mMappers.back()->mName = name;
        return mMappers.back().get();
    }
    static void Queue(int code, InputMapper::EventType type, Agent* agent = nullptr, float x = 0.0f, float y = 0.0f) {
        InputMapper::QueueEvent(code, type, x, y, agent, -1, nullptr);
    }
    bool Logged(const std::string& part) const {
        for (const std::string& l : mLines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    void MakeWindow() { mWindow = std::make_unique<TestWindow>(); }
    // A scene agent that lives until the test ends.
    Agent* NewAgent(const char* name) {
        mAgents.push_back(Agent::AllocateAgent(name, nullptr));
        return mAgents.back();
    }

    lua_State* L = nullptr;
    std::vector<std::unique_ptr<InputMapper>> mMappers;   // destroyed after Shutdown
    std::unique_ptr<TestWindow> mWindow;
    std::vector<Ptr<Agent>> mAgents;
    ConsoleCapture mConsole;
    std::vector<std::string>& mLines = mConsole.mLines;
    static inline Agent* spAgentAtCursor = nullptr;
};
