// Reads arbitrary bytes as a "scene" file through the object cache, then
// activates and shuts down whatever loaded: references, records, agents.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Containers/StdGlobals.h"
#include "FileSystem/FileMemory.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/ObjectModelServices.h"
#include "Scene/AgentModules.h"
#include "Scene/Scene.h"

static std::string sBytes;

static FileInterface* OpenFuzzFile(const String& name, int mode) {
    if ((mode & eFileMode_Write) || name.Lowered() != "fuzz.scene") return nullptr;
    FileMemory* file = new FileMemory();
    file->Open(name, mode, 0);
    file->SetFilename(name);
    file->Write(sBytes.data(), (int)sBytes.size());
    file->Seek(0, eSeek_Begin);
    return file;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool sReady = [] {
        ConsoleBase::Get().SetEchoToStdErr(false);
        StdGlobals::Initialize();
        MetaStream::Initialize();
        GetObjectModelServices().mMetaStream = MetaStream::Services::Of(&OpenFuzzFile, [](FileInterface* f) {
            f->Close();
            delete f;
        });
        GetObjectModelServices().mCache.mResourceExists = [](const String& name) { return name.Lowered() == "fuzz.scene"; };
        return true;
    }();
    (void)sReady;
    sBytes.assign(reinterpret_cast<const char*>(data), size);
    ObjCacheMgr* cache = new ObjCacheMgr();
    InitializeAgentModules();
    if (Scene* scene = Handle<Scene>("fuzz.scene").GetObject()) {
        scene->Initialize();
        Scene::ShutdownAll();
    }
    ShutdownAgentModules();
    delete cache;
    return 0;
}
