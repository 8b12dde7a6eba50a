// What the scene and script benches share: meta streams over files kept in
// memory, and the engine pieces a scene needs, started once per program.
#pragma once

#include <string>

#include "../tests/MemoryFiles.h"
#include "Containers/StdGlobals.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/AgentModules.h"
#include "Script/ScriptManager.h"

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
