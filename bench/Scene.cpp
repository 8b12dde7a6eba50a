// Opening and shutting down a scene of N renderable agents, per agent: the
// cost at 1,000 agents is the baseline for 10,000 (and 100 for a tenth).
#include <benchmark/benchmark.h>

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
#include "Scene/Scene.h"
#include "Script/ScriptManager.h"

namespace {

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

// The engine pieces a scene needs, set up once for the whole program.
struct World {
    MemoryFiles files;
    ObjCacheMgr* cache = nullptr;
    Handle<PropertySet> meshClass;

    World() {
        ConsoleBase::Get().SetEchoToStdErr(false);
        StdGlobals::Initialize();
        MetaStream::Initialize();
        files.Install();
        cache = new ObjCacheMgr();
        for (const char* module : {"module_scene.prop", "module_camera.prop", "module_renderable.prop"}) {
            PropertySet set;
            MetaStream stream;
            stream.Open(module, MetaStream::eMetaStream_Write);
            PerformMetaSerialize(&stream, &set);
            stream.Close();
        }
        InitializeAgentModules();
        ScriptManager::Initialize();
        meshClass = Handle<PropertySet>(cache->AddCachedObject("mesh_class.prop", new PropertySet()));
        meshClass->AddParent(Handle<PropertySet>("module_renderable.prop"), false);
    }
};

World& GetWorld() {
    static World* sWorld = new World;
    return *sWorld;
}

// A scene of `agents` renderable agents (one render object each), not yet open.
Scene* MakeScene(int agents) {
    World& w = GetWorld();
    Scene* s = new Scene();
    s->SetName("bench.scene");
    for (int i = 0; i < agents; ++i) s->AddAgent("agent" + std::to_string(i), w.meshClass);
    return s;
}

void BM_SceneInitialize(benchmark::State& state) {
    const int agents = (int)state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        Scene* s = MakeScene(agents);
        state.ResumeTiming();
        s->Initialize();
        state.PauseTiming();
        if ((int)s->GetRenderObjects().size() != agents) state.SkipWithError("agents without render objects");
        Scene::ShutdownAll();
        delete s;
        state.ResumeTiming();
    }
    state.counters["s_per_agent"] =
        benchmark::Counter((double)state.iterations() * agents, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SceneShutdownAll(benchmark::State& state) {
    const int agents = (int)state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        Scene* s = MakeScene(agents);
        s->Initialize();
        PropertySet::UpdatePropertyChanges();  // the frame between opening and shutting down
        state.ResumeTiming();
        Scene::ShutdownAll();
        state.PauseTiming();
        delete s;
        state.ResumeTiming();
    }
    state.counters["s_per_agent"] =
        benchmark::Counter((double)state.iterations() * agents, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_SceneInitialize)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneShutdownAll)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
