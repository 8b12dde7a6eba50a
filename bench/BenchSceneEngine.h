// What the scene and script benches share: meta streams over files kept in
// memory, and the engine pieces a scene needs, started once per program.
#pragma once

#include <map>
#include <string>

#include "Containers/StdGlobals.h"
#include "FileSystem/FileMemory.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/AgentModules.h"
#include "Script/ScriptManager.h"

// Meta streams over files kept in memory by lower-cased name.
class MemoryFiles {
public:
    void Install() {
        MetaStream::SetFileSystem(
            [this](const String& name, int mode) -> FileInterface* {
                const std::string key = name.Lowered();
                if (!(mode & eFileMode_Write) && !mFiles.count(key)) return nullptr;
                FileMemory* file = new FileMemory();
                file->Open(name, mode, 0);
                file->SetFilename(name);
                if (!(mode & eFileMode_Write)) {
                    const std::string& bytes = mFiles[key];
                    file->Write(bytes.data(), (int)bytes.size());
                    file->Seek(0, eSeek_Begin);
                }
                mWriting[file] = (mode & eFileMode_Write) ? key : std::string();
                return file;
            },
            [this](FileInterface* file) {
                const std::string key = mWriting[file];
                mWriting.erase(file);
                if (!key.empty()) {
                    std::string bytes((size_t)file->FileSize(), '\0');
                    file->Seek(0, eSeek_Begin);
                    file->Read(bytes.data(), (int)bytes.size());
                    mFiles[key] = bytes;
                }
                file->Close();
                delete file;
            });
        ObjCacheMgr::sServices.mResourceExists = [this](const String& name) { return mFiles.count(name.Lowered()) != 0; };
    }

private:
    std::map<std::string, std::string> mFiles;
    std::map<FileInterface*, std::string> mWriting;
};

// Globals, meta streams over `files`, the agent modules and the script
// manager; returns the object cache.
inline ObjCacheMgr* StartSceneEngine(MemoryFiles& files) {
    ConsoleBase::Get().SetEchoToStdErr(false);
    StdGlobals::Initialize();
    MetaStream::Initialize();
    files.Install();
    ObjCacheMgr* cache = new ObjCacheMgr();
    for (const char* module : {"module_scene.prop", "module_camera.prop", "module_renderable.prop"}) {
        PropertySet set;
        MetaStream stream;
        stream.Open(module, MetaStream::eMetaStream_Write);
        PerformMetaSerialize(&stream, &set);
        stream.Close();
    }
    InitializeAgentModules();
    ScriptManager::Initialize();
    return cache;
}
