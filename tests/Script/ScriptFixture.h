// A fresh script state per test over a real game folder (a temporary
// folder in the file system's search list), and the console's lines collected.
#pragma once

#include "ConsoleCapture.h"
#include "LuaRunChunk.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "FileSystem/Blowfish.h"
#include "FileSystem/DirectoryiPhone.h"
#include "FileSystem/FileSysBase.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Metrics.h"
#include "Foundation/Thread.h"
#include "Containers/Callbacks.h"
#include "ObjectModel/ObjectModelServices.h"
#include "Script/LUAFunction.h"
#include "Script/ScriptManager.h"
#include "lauxlib.h"

class ScriptFixture : public testing::Test {
protected:
    using Line = ConsoleBase::Line;

    void SetUp() override {
        // As the engine's ConnectServices does: callback lists make Lua callback records.
        GetObjectModelServices().mCallbacks.mMakeScriptFunction = [](const String& name) -> FunctionBase* {
            return new LUAFunction(name);
        };
        Thread::InitMainThread();
        mRoot = std::filesystem::temp_directory_path() /
                ("qvscript_" + std::to_string(getpid()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(mRoot);
        std::filesystem::create_directories(mRoot);
        mFileSys = new FileSysBase;
        Reindex();
        ScriptManager::Initialize();
        L = ScriptManager::GetState();
    }
    void TearDown() override {
        ScriptManager::Shutdown();
        GetObjectModelServices().mCallbacks.mMakeScriptFunction = nullptr;
        delete mFileSys;
        delete mFolder;
        std::filesystem::remove_all(mRoot);
    }

    // Writes script files into the game folder (enciphered when the name ends in "lenc").
    void SetScripts(const std::map<std::string, std::string>& scripts) {
        for (const auto& [name, text] : scripts) {
            std::string bytes = text;
            if (name.size() > 5 && name.substr(name.size() - 5) == ".lenc") {
                Blowfish cipher;
                cipher.Reset();
                cipher.Encrypt(bytes.data(), (unsigned)(bytes.size() - bytes.size() % 8));
            }
            std::ofstream(mRoot / name, std::ios::binary) << bytes;
        }
        Reindex();
    }
    // Device folders index their files when opened.
    void Reindex() {
        if (mFolder) mFileSys->RemoveDirectory(mFolder);
        delete mFolder;
        mFolder = new DirectoryiPhone;
        mFolder->Init(mRoot.string(), false, eFileType_ROM);
        mFileSys->AddDirectory(mFolder, false);
    }

    std::string Run(const std::string& code) { return LuaRunChunk(L, code); }
    std::vector<std::string> Texts(const std::string& channel) const { return mConsole.Channel(channel); }
    bool Logged(const std::string& channel, const std::string& part) const {
        for (const auto& t : Texts(channel))
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    // One frame of the script host.
    void Frame(float seconds) {
        Metrics::mFrameTime = seconds;
        ScriptManager::Update(seconds);
        L = ScriptManager::GetState();
    }

    lua_State* L = nullptr;
    std::filesystem::path mRoot;
    FileSysBase* mFileSys = nullptr;
    DirectoryiPhone* mFolder = nullptr;
    ConsoleCapture mConsole;
    std::vector<Line>& mLines = mConsole.mRecords;
};
