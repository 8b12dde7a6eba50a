// Saving and loading a game: 500 agents and 200 runtime sets of five keys (and
// 10x and 100x fewer), side by side with the same bytes written by one write
// call (plus the fsyncs and rename a save that keeps the old file needs, and
// without them), and read back by one read call. The figures to compare are
// the ratios of each pair at the same size; the time per agent shows whether
// the cost grows with the count alone.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Containers/StdGlobals.h"
#include "FileSystem/DirectoryiPhone.h"
#include "FileSystem/FileSysBase.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Thread.h"
#include "GameRules/SaveGame.h"
#include "GameRules/SaveLoadManager.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/Agent.h"

namespace {

namespace fs = std::filesystem;

// The file system, the cache and a game of the given size; torn down with it.
class Game {
public:
    Game(int agents, int sets) {
        static const bool sReady = [] {
            ConsoleBase::Get().SetEchoToStdErr(false);
            Thread::InitMainThread();
            StdGlobals::Initialize();
            MetaStream::Initialize();
            SaveGame_RegisterTypes();
            return true;
        }();
        (void)sReady;
        mFolder = fs::temp_directory_path() / ("qv-bench-save-" + std::to_string(getpid()));
        fs::create_directories(mFolder);
        mpFileSys = std::make_unique<FileSysBase>();
        mpUser = new DirectoryiPhone();
        mpUser->Init(mFolder.string() + "/", false, eFileType_Ordinary);
        mpFileSys->SetHomeDirectory(FileSysBase::eHome_User, mpUser);
        mpFileSys->AddDirectory(mpUser, false);
        MetaStream::SetFileSystem(
            [](const String& name, int mode) -> FileInterface* { return FileSysBase::pgFileSys->OpenFile(name, mode, 0); },
            [](FileInterface* f) { FileSysBase::pgFileSys->CloseFile(f); });
        mpCache = std::make_unique<ObjCacheMgr>();
        for (int i = 0; i < agents; ++i) {
            Ptr<Agent> a = Agent::AllocateAgent(String::Format("Agent %d", i), nullptr);
            a->GetNode()->SetLocalPosition(Vector3(float(i), 1.0f, 2.0f));
            if (i % 3 == 1) a->GetNode()->AttachTo(mAgents.back()->GetNode(), false);
            mAgents.push_back(a);
        }
        for (int i = 0; i < sets; ++i) {
            Handle<PropertySet> h = SaveLoadManager::GetRuntimeProperties(String::Format("\"Agent %d:room\" Runtime Properties", i));
            PropertySet* set = h.GetObject();
            set->SetKeyValue(Symbol("Runtime: Visible"), i % 2 == 0);
            set->SetKeyValue(Symbol("Game Selectable"), true);
            set->SetKeyValue(Symbol("Coins"), i);
            set->SetKeyValue(Symbol("Speed"), 1.5f);
            set->SetKeyValue(Symbol("Title"), String::Format("Title of set %d", i));
            mSets.push_back(h);
        }
    }
    ~Game() {
        for (Ptr<Agent>& a : mAgents) Agent::FreeAgent(a);
        mSets.clear();
        SaveLoadManager::sLoadGame = SaveGame();
        SaveLoadManager::ClearRuntimeProperties(true);
        mpCache.reset();
        MetaStream::SetFileSystem(nullptr, nullptr);
        mpFileSys.reset();
        delete mpUser;
        fs::remove_all(mFolder);
    }
    std::string Path(const char* name) const { return (mFolder / name).string(); }
    std::string Bytes(const char* name) const {
        std::string bytes(fs::file_size(Path(name)), '\0');
        const int fd = open(Path(name).c_str(), O_RDONLY);
        if (fd >= 0) {
            if (read(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size()) bytes.clear();
            close(fd);
        }
        return bytes;
    }

private:
    fs::path mFolder;
    std::unique_ptr<FileSysBase> mpFileSys;
    DirectoryiPhone* mpUser = nullptr;
    std::unique_ptr<ObjCacheMgr> mpCache;
    std::vector<Ptr<Agent>> mAgents;
    std::vector<Handle<PropertySet>> mSets;
};

// Args: agents, runtime sets.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({500, 200})->Args({50, 20})->Args({5, 2})->Unit(benchmark::kMicrosecond);
}

void Report(benchmark::State& state, size_t bytes) {
    state.counters["bytes"] = double(bytes);
    state.counters["per_agent"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void BM_Save(benchmark::State& state) {
    Game game(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        if (!SaveLoadManager::Save("bench")) state.SkipWithError("save failed");
    Report(state, game.Bytes("bench.save").size());
}
BENCHMARK(BM_Save)->Apply(Sizes);

// The same bytes, durably: one write, fsync, close, rename over the old file and
// fsync of the folder that records the rename.
void BM_WriteOnceDurable(benchmark::State& state) {
    Game game(int(state.range(0)), int(state.range(1)));
    SaveLoadManager::Save("bench");
    const std::string bytes = game.Bytes("bench.save");
    const std::string temp = game.Path("copy.tmp"), path = game.Path("copy.save"), folder = game.Path(".");
    for (auto _ : state) {
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size() || fsync(fd) != 0)
            state.SkipWithError("write failed");
        close(fd);
        rename(temp.c_str(), path.c_str());
        const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
    }
    Report(state, bytes.size());
}
BENCHMARK(BM_WriteOnceDurable)->Apply(Sizes);

// The same bytes with one write call and nothing else.
void BM_WriteOnce(benchmark::State& state) {
    Game game(int(state.range(0)), int(state.range(1)));
    SaveLoadManager::Save("bench");
    const std::string bytes = game.Bytes("bench.save");
    const std::string path = game.Path("copy.save");
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size()) state.SkipWithError("write failed");
        close(fd);
    }
    Report(state, bytes.size());
}
BENCHMARK(BM_WriteOnce)->Apply(Sizes);

// A load as far as the save is concerned: read and checked whole, the running
// game torn down, the runtime sets refilled.
void BM_Load(benchmark::State& state) {
    Game game(int(state.range(0)), int(state.range(1)));
    SaveLoadManager::Save("bench");
    for (auto _ : state) {
        SaveLoadManager::Load("bench");
        if (!SaveLoadManager::Update()) state.SkipWithError("load failed");
    }
    Report(state, game.Bytes("bench.save").size());
}
BENCHMARK(BM_Load)->Apply(Sizes);

// The same file read by one read call.
void BM_ReadOnce(benchmark::State& state) {
    Game game(int(state.range(0)), int(state.range(1)));
    SaveLoadManager::Save("bench");
    const std::string path = game.Path("bench.save");
    std::string bytes(fs::file_size(path), '\0');
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0 || read(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size()) state.SkipWithError("read failed");
        close(fd);
        benchmark::DoNotOptimize(bytes.data());
    }
    Report(state, bytes.size());
}
BENCHMARK(BM_ReadOnce)->Apply(Sizes);

}  // namespace

namespace {

// Of a load, the reading and checking alone.
void BM_ReadSaveFileOnly(benchmark::State& state) {
    Game game(int(state.range(0)), int(state.range(1)));
    SaveLoadManager::Save("bench");
    for (auto _ : state) {
        SaveGame g;
        std::vector<std::unique_ptr<PropertySet>> sets;
        if (!SaveLoadManager::ReadSaveFile("bench.save", g, sets)) state.SkipWithError("read failed");
    }
}
BENCHMARK(BM_ReadSaveFileOnly)->Apply(Sizes);

}  // namespace

namespace {

// The least a load of this game does with these objects, whatever the reader:
// the one read of the file; per agent, one allocation for its name; per set,
// the hash of its name, one cache lookup, its console line and its five keys
// cleared and set again (a String key allocating). BM_Load against this is
// how far the load is from what its objects cost.
// What the floor works on, made once.
struct FloorGame {
    std::string                          mPath;
    std::string                          mBytes;
    std::vector<String>                  mAgentNames, mSetNames, mTitles;
    std::vector<std::unique_ptr<char[]>> mNames;
    String                               mLine;
    Symbol mVisible{"Runtime: Visible"}, mSelectable{"Game Selectable"}, mCoins{"Coins"}, mSpeed{"Speed"},
        mTitle{"Title"};
};

// One pass of the floor; out of line, so a profile can count it alone.
[[gnu::noinline]] bool FloorLoadOnce(FloorGame& g) {
    const int fd = open(g.mPath.c_str(), O_RDONLY);
    const bool read = fd >= 0 && ::read(fd, g.mBytes.data(), g.mBytes.size()) == (ssize_t)g.mBytes.size();
    if (fd >= 0) close(fd);
    g.mNames.clear();
    for (const String& name : g.mAgentNames) {
        g.mNames.emplace_back(new char[name.size() + 1]);
        std::memcpy(g.mNames.back().get(), name.c_str(), name.size() + 1);
    }
    size_t i = 0;
    for (const String& name : g.mSetNames) {
        const Symbol symbol(name);
        HandleObjectInfo* info = ObjCacheMgr::spGlobalObjCache->FindCachedObject(name, symbol);
        PropertySet* set = info ? static_cast<PropertySet*>(info->mpObject) : nullptr;
        if (!set) continue;
        g.mLine.assign("Restored from save game:  ").append(name).append(1, '\n');
        ConsoleMessage(5) << g.mLine;
        set->ClearKeys(true);
        set->SetKeyValue(g.mVisible, i % 2 == 0);
        set->SetKeyValue(g.mSelectable, true);
        set->SetKeyValue(g.mCoins, int(i));
        set->SetKeyValue(g.mSpeed, 1.5f);
        set->SetKeyValue(g.mTitle, g.mTitles[i]);
        ++i;
    }
    return read;
}

void BM_LoadFloor(benchmark::State& state) {
    Game game(int(state.range(0)), int(state.range(1)));
    SaveLoadManager::Save("bench");
    FloorGame g;
    g.mPath = game.Path("bench.save");
    g.mBytes.assign(fs::file_size(g.mPath), '\0');
    // What the save holds, as a load reads it.
    SaveLoadManager::Load("bench");
    if (!SaveLoadManager::Update()) state.SkipWithError("load failed");
    const SaveGame& saved = SaveLoadManager::sLoadGame;
    g.mSetNames.assign(saved.mRuntimePropNames.begin(), saved.mRuntimePropNames.end());
    for (const SaveGame::AgentInfo& info : saved.mAgentInfo) g.mAgentNames.push_back(info.mAgentName);
    for (size_t i = 0; i < g.mSetNames.size(); ++i) g.mTitles.push_back(String::Format("Title of set %d", int(i)));
    g.mNames.reserve(g.mAgentNames.size());
    for (auto _ : state) {
        if (!FloorLoadOnce(g)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(g.mBytes.data());
    }
    Report(state, g.mBytes.size());
}
BENCHMARK(BM_LoadFloor)->Apply(Sizes);

}  // namespace
