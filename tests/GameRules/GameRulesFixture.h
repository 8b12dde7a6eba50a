// Shared fixture of the rule and save-game tests: a file system over two real
// folders (the user's and the game's), the object cache, the engine's services
// and types, the game-logic set, and agents made by the test.
#pragma once

#include "ConsoleCapture.h"
#include "ObjectModel/ObjectModelServices.h"
#include "TestTempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Containers/StdGlobals.h"
#include "FileSystem/DirectoryiPhone.h"
#include "FileSystem/FileSysBase.h"
#include "Foundation/Thread.h"
#include "Services/ConnectServices.h"
#include "GameRules/GameLogic.h"
#include "GameRules/Rules.h"
#include "GameRules/SaveLoadManager.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/Agent.h"
#include "Scene/Scene.h"
#include "Script/ScriptManager.h"

class GameRulesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Thread::InitMainThread();
        ConnectServices();
        StdGlobals::Initialize();
        MetaStream::Initialize();
        mRoot = QVTestTempDir("rules");
        std::filesystem::remove_all(mRoot);
        std::filesystem::create_directories(mRoot / "user");
        std::filesystem::create_directories(mRoot / "data");
        mpFileSys = new FileSysBase();
        mpUser = MakeDirectory(mRoot / "user");
        mpData = MakeDirectory(mRoot / "data");
        mpFileSys->SetHomeDirectory(FileSysBase::eHome_User, mpUser);
        mpFileSys->SetHomeDirectory(FileSysBase::eHome_GameData, mpData);
        mpFileSys->AddDirectory(mpUser, false);
        mpFileSys->AddDirectory(mpData, false);
        mpCache = new ObjCacheMgr();
        GetObjectModelServices().mCache.mResourceExists = [](const String& name) {
            return FileSysBase::pgFileSys && FileSysBase::pgFileSys->ExistResource(name);
        };
        GameLogic::Initialize();
    }
    void TearDown() override {
        for (Ptr<Agent>& a : mAgents)
            if (a) Agent::FreeAgent(a);
        mAgents.clear();
        SaveLoadManager::sLoadGame = SaveGame();
        SaveLoadManager::sLoadFileName.clear();
        SaveLoadManager::sPictureStream.clear();
        ScriptManager::sMostRecentFile.clear();
        ScriptManager::smLoadFile.clear();
        ScriptManager::smLoadFileFromLoadGame = false;
        GameLogic::Shutdown();
        SaveLoadManager::Shutdown();
        delete mpCache;
        GetObjectModelServices().mCache = ObjCacheMgr::Services();
        delete mpFileSys;
        delete mpUser;
        delete mpData;
        std::filesystem::remove_all(mRoot);
    }

    DirectoryiPhone* MakeDirectory(const std::filesystem::path& path) {
        auto* dir = new DirectoryiPhone();
        dir->Init(path.string() + "/", false, eFileType_Ordinary);
        return dir;
    }

    // A game script the resource search finds in the game's folder.
    void AddGameFile(const std::string& name, const std::string& text) {
        std::ofstream(mRoot / "data" / name, std::ios::binary) << text;
        mpData->Init(mpData->GetDirectoryName(), false, eFileType_Ordinary);
    }
    std::string ReadUserFile(const std::string& name) const {
        std::ifstream in(mRoot / "user" / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void WriteUserFile(const std::string& name, const std::string& bytes) {
        std::ofstream(mRoot / "user" / name, std::ios::binary) << bytes;
        mpUser->Init(mpUser->GetDirectoryName(), false, eFileType_Ordinary);
    }
    bool UserFileExists(const std::string& name) const { return std::filesystem::exists(mRoot / "user" / name); }

    // An agent outside any scene whose properties are the runtime set of its name.
    Agent* MakeAgent(const String& name) {
        Ptr<Agent> agent = Agent::AllocateAgent(name, nullptr);
        agent->mhProps = SaveLoadManager::GetRuntimeProperties(name + " runtime");
        mAgents.push_back(agent);
        return agent;
    }
    void FreeAgents() {
        for (Ptr<Agent>& a : mAgents)
            if (a) Agent::FreeAgent(a);
        mAgents.clear();
    }
    PropertySet* Runtime(const String& name) { return SaveLoadManager::GetRuntimeProperties(name).GetObject(); }
    PropertySet* Logic() { return GameLogic::GetProperties().GetObject(); }

    template <class T>
    bool WriteResource(T& obj, const String& name) {
        MetaStream stream;
        if (!stream.Open(mpUser->GetDirectoryName() + name, MetaStream::eMetaStream_Write)) return false;
        const bool ok = PerformMetaSerialize(&stream, &obj);
        const bool closed = stream.Close();
        mpUser->Init(mpUser->GetDirectoryName(), false, eFileType_Ordinary);
        return closed && ok;
    }
    template <class T>
    bool ReadResource(T& obj, const String& name) {
        MetaStream stream;
        if (!stream.Open(name, MetaStream::eMetaStream_Read)) return false;
        const bool ok = PerformMetaSerialize(&stream, &obj);
        return stream.Close() && ok;
    }

    std::filesystem::path  mRoot;
    FileSysBase*           mpFileSys = nullptr;
    DirectoryiPhone*       mpUser = nullptr;
    DirectoryiPhone*       mpData = nullptr;
    ObjCacheMgr*           mpCache = nullptr;
    std::vector<Ptr<Agent>> mAgents;
    ConsoleCapture         mConsole;
};
