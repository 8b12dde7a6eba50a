// Shared fixture of the scene tests: an object cache over in-memory files, the
// engine-wide globals, the module property sets, a 640x480 game window and a
// fresh script state; the console's lines are kept.
#pragma once

#include "ConsoleCapture.h"
#include "LuaRunChunk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Containers/StdGlobals.h"
#include "Scene/SceneServices.h"
#include "Services/ConnectServices.h"
#include "Game/GameWindow.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"
#include "ObjectModel/PropertySetFixture.h"
#include "Render/RenderDevice.h"
#include "Scene/AgentModules.h"
#include "Scene/Camera.h"
#include "Scene/Scene.h"
#include "Script/ScriptManager.h"
#include "lauxlib.h"

class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ConnectServices();   // as the engine's start-up does; the files below replace its file services
        // The device starts forced; these tests start unforced, and give the
        // device's setting back for the tests after them in the program.
        mbDeviceForcedAspect = RenderDevice::sbForceAspectRatio;
        RenderDevice::sbForceAspectRatio = false;
        StdGlobals::Initialize();
        MetaStream::Initialize();
        mFiles.Install();
        mpCache = new ObjCacheMgr();
        for (const char* module :
             {"module_scene.prop", "module_camera.prop", "module_renderable.prop", "module_light.prop"}) {
            PropertySet set;
            ASSERT_TRUE(Save(set, module));
        }
        InitializeAgentModules();
        mpWindow = new TestWindow(mDeviceRect);
        luaL_setloadfilehook(nullptr);
        ScriptManager::Initialize();
        L = ScriptManager::GetState();
    }
    void TearDown() override {
        Scene::ShutdownAll();
        Scene::mDoOpenSceneName.clear();
        Scene::mAddedSceneInfo.clear();
        Scene::mRemoveScenes.clear();
        for (Scene* s : mOwnedScenes) delete s;
        ScriptManager::sOnAgentCreateFuncId.clear();
        ScriptManager::Shutdown();
        ShutdownAgentModules();
        Camera::Shutdown();
        CloseWindow();
        GetSceneServices().mScene = Scene::Services();
        RenderDevice::sbForceAspectRatio = mbDeviceForcedAspect;
        delete mpCache;
        MemoryFiles::Uninstall();
    }

    // A game window whose device rectangle is the test's.
    class TestWindow : public GameWindow {
    public:
        explicit TestWindow(const CRect& rect) { mDeviceRect = rect; }
        void SetDeviceRect(const CRect& rect) { mDeviceRect = rect; }
    };
    void SetDeviceRect(const CRect& rect) { mpWindow->SetDeviceRect(rect); }
    void CloseWindow() {
        delete mpWindow;
        mpWindow = nullptr;
    }

    bool Logged(const std::string& part) const {
        for (const std::string& line : mLog)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    template <class T>
    bool Save(T& obj, const String& name) {
        MetaStream stream;
        if (!stream.Open(name, MetaStream::eMetaStream_Write)) return false;
        const bool ok = PerformMetaSerialize(&stream, &obj);
        return stream.Close() && ok;
    }
    // A class set cached under the name, inheriting from the named module sets.
    Handle<PropertySet> ClassSet(const String& name, std::initializer_list<const char*> modules) {
        Handle<PropertySet> set(mpCache->AddCachedObject(name, new PropertySet()));
        for (const char* m : modules) set->AddParent(Handle<PropertySet>(m), false);
        return set;
    }
    // A scene owned by the test (not cached).
    Scene* NewScene(const String& name) {
        Scene* s = new Scene();
        s->SetName(name);
        mOwnedScenes.push_back(s);
        return s;
    }
    std::string Run(const std::string& code) { return LuaRunChunk(L, code); }
    // What "EngineAddOnAgentSetupCallback" does with a function.
    void AddAgentSetupCallback(const char* global) {
        lua_getglobal(L, global);
        ScriptManager::sOnAgentCreateFuncId.push_back(luaL_ref(L, LUA_GLOBALSINDEX));
    }

    MemoryFiles              mFiles;
    ObjCacheMgr*             mpCache = nullptr;
    ConsoleCapture mConsole;
    std::vector<std::string>& mLog = mConsole.mLines;
    lua_State*               L = nullptr;
    CRect                    mDeviceRect{0, 0, 640, 480};
    TestWindow*              mpWindow = nullptr;
    std::vector<Scene*>      mOwnedScenes;
    bool                     mbDeviceForcedAspect = true;
};
