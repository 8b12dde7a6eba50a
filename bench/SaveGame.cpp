// Saving and loading a game: 500 agents and 200 runtime sets of five keys (and
// 10x and 100x fewer), side by side with the same bytes written by one write
// call (plus the fsyncs and rename a save that keeps the old file needs, and
// without them), and read back by one read call. The figures to compare are
// the ratios of each pair at the same size; the time per agent shows whether
// the cost grows with the count alone.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Containers/StdGlobals.h"
#include "FileSystem/DirectoryiPhone.h"
#include "FileSystem/FileSysBase.h"
#include "Foundation/CRC.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Thread.h"
#include "GameRules/SaveGame.h"
#include "GameRules/SaveLoadManager.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/ObjectModelServices.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"
#include "ObjectModel/SerializedVersionInfo.h"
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
        GetObjectModelServices().mMetaStream = MetaStream::Services::Of(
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
        GetObjectModelServices().mMetaStream = MetaStream::Services();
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
bool WriteDurably(const std::string& bytes, const std::string& temp, const std::string& path, const std::string& folder) {
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    bool ok = fd >= 0 && write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size() && fsync(fd) == 0;
    if (fd >= 0) close(fd);
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return ok;
}

void BM_WriteOnceDurable(benchmark::State& state) {
    Game game(int(state.range(0)), int(state.range(1)));
    SaveLoadManager::Save("bench");
    const std::string bytes = game.Bytes("bench.save");
    const std::string temp = game.Path("copy.tmp"), path = game.Path("copy.save"), folder = game.Path(".");
    for (auto _ : state)
        if (!WriteDurably(bytes, temp, path, folder)) state.SkipWithError("write failed");
    Report(state, bytes.size());
}
BENCHMARK(BM_WriteOnceDurable)->Apply(Sizes);

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

// Two ways to do one piece of work, timed in turns on the same disk and
// core, the order swapped every pass, so a drift of the disk's latency over
// the minutes falls on both alike; `between` runs untimed after each. The
// time is the first's; the counters give each one's mean time in
// microseconds and their ratio.
template <class First, class Second, class Between>
void InTurns(benchmark::State& state, First&& first, Second&& second, Between&& between, const char* firstName,
             const char* secondName) {
    double a = 0, b = 0;
    bool swap = false;
    auto timed = [&](auto& work) {
        const auto t0 = Clock::now();
        if (!work()) state.SkipWithError("failed");
        const auto t1 = Clock::now();
        between();
        return Seconds(t0, t1);
    };
    for (auto _ : state) {
        const double ta = swap ? 0 : timed(first);
        const double tb = timed(second);
        const double ta2 = swap ? timed(first) : ta;
        a += ta2;
        b += tb;
        state.SetIterationTime(ta2);
        swap = !swap;
    }
    const double n = double(state.iterations());
    state.counters[firstName] = 1e6 * a / n;
    state.counters[secondName] = 1e6 * b / n;
    state.counters["ratio"] = b > 0 ? a / b : 0;
}

// A save and the durable write of its bytes, in turns.
void BM_SaveBesideDurableWrite(benchmark::State& state) {
    Game game(int(state.range(0)), int(state.range(1)));
    SaveLoadManager::Save("bench");
    const std::string bytes = game.Bytes("bench.save");
    const std::string temp = game.Path("copy.tmp"), path = game.Path("copy.save"), folder = game.Path(".");
    InTurns(
        state, [] { return SaveLoadManager::Save("bench"); }, [&] { return WriteDurably(bytes, temp, path, folder); },
        [] {}, "save_us", "write_us");
    Report(state, bytes.size());
}
BENCHMARK(BM_SaveBesideDurableWrite)->Apply(Sizes)->UseManualTime();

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
// game torn down, the runtime sets refilled. The frame after a load hands its
// changed keys out (left pending they would pile up over the iterations);
// BM_LoadAndHandOut counts that hand-out in, BM_Load does not.
// Timed by hand: pausing the benchmark's clock costs two system calls, about
// what a small load costs in all.
void LoadLoop(benchmark::State& state, bool countHandOut) {
    Game game(int(state.range(0)), int(state.range(1)));
    SaveLoadManager::Save("bench");
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        SaveLoadManager::Load("bench");
        if (!SaveLoadManager::Update()) state.SkipWithError("load failed");
        const auto t1 = std::chrono::steady_clock::now();
        PropertySet::UpdatePropertyChanges();
        const auto t2 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>((countHandOut ? t2 : t1) - t0).count());
    }
    Report(state, game.Bytes("bench.save").size());
}
void BM_Load(benchmark::State& state) { LoadLoop(state, false); }
BENCHMARK(BM_Load)->Apply(Sizes)->UseManualTime();
void BM_LoadAndHandOut(benchmark::State& state) { LoadLoop(state, true); }
BENCHMARK(BM_LoadAndHandOut)->Apply(Sizes)->UseManualTime();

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

// A load (its hand-out untimed) and the floor's pass, in turns.
void BM_LoadBesideFloor(benchmark::State& state) {
    Game game(int(state.range(0)), int(state.range(1)));
    SaveLoadManager::Save("bench");
    FloorGame g;
    g.mPath = game.Path("bench.save");
    g.mBytes.assign(fs::file_size(g.mPath), '\0');
    SaveLoadManager::Load("bench");
    if (!SaveLoadManager::Update()) return state.SkipWithError("load failed");
    const SaveGame& saved = SaveLoadManager::sLoadGame;
    g.mSetNames.assign(saved.mRuntimePropNames.begin(), saved.mRuntimePropNames.end());
    for (const SaveGame::AgentInfo& info : saved.mAgentInfo) g.mAgentNames.push_back(info.mAgentName);
    for (size_t i = 0; i < g.mSetNames.size(); ++i) g.mTitles.push_back(String::Format("Title of set %d", int(i)));
    g.mNames.reserve(g.mAgentNames.size());
    PropertySet::UpdatePropertyChanges();
    InTurns(
        state,
        [] {
            SaveLoadManager::Load("bench");
            return SaveLoadManager::Update();
        },
        [&] { return FloorLoadOnce(g); },
        // The changes either made are handed out untimed.
        [] { PropertySet::UpdatePropertyChanges(); }, "load_us", "floor_us");
    Report(state, g.mBytes.size());
}
BENCHMARK(BM_LoadBesideFloor)->Apply(Sizes)->UseManualTime();

}  // namespace

namespace {

// The least any loader of this file does, whatever it keeps and however lazily
// it decodes: the one read of the file (as BM_ReadOnce), one bounds-checked
// pass over every byte range the stream defines (header records, the head's
// members and their blocks, each agent, the names in ascending order, each
// stored set's fixed part and every key's symbols and value block), and, per
// agent, its name copied into a String, per set name its hash and one cache
// lookup to see that it names a runtime set. No value is decoded and no set
// is filled: a lazy design would do that later. BM_WalkFloor is the same with
// the pass alone (no names kept, no lookups).

// What the pass takes from this program, worked out once: the type symbols and
// layout CRCs the stream's records must carry, and which members sit in blocks.
struct SaveLayout {
    uint64_t mHeadType = 0, mAgentType = 0;
    uint32_t mHeadCrc = 0, mAgentCrc = 0;
    bool     mHeadBlocked[4] = {}, mAgentBlocked[6] = {};
    bool     mDebugStrings = true;
};

template <int N>
bool StreamedBlocks(MetaClassDescription* desc, bool (&blocked)[N]) {
    int n = 0;
    for (const MetaMemberDescription* m = desc->mpFirstMember; m; m = m->mpNextMember) {
        const uint32_t flags = SerializedVersionInfo::GetStreamedMemberFlags(m);
        if (flags & MetaMemberFlag_NotSerialized) continue;
        if (n == N) return false;
        blocked[n++] = !(flags & MetaMemberFlag_NoBlock);
    }
    return n == N;
}

// False when the file is not one the pass can walk (a stream without blocks
// gives no size for a key's value, so only decoding it could pass it).
bool MakeLayout(const char* file, SaveLayout& layout) {
    MetaStream stream;
    if (!stream.Open(file, MetaStream::eMetaStream_Read) || !stream.HasBlocking()) return false;
    layout.mDebugStrings = stream.HasDebugStrings();
    MetaClassDescription* head = MetaClassDescription_Typed<SaveGame>::GetMetaClassDescription();
    MetaClassDescription* agent = MetaClassDescription_Typed<SaveGame::AgentInfo>::GetMetaClassDescription();
    layout.mHeadType = head->mHash;
    layout.mAgentType = agent->mHash;
    layout.mHeadCrc = SerializedVersionInfo::RetrieveCompiledVersionInfo(head)->mVersionCrc;
    layout.mAgentCrc = SerializedVersionInfo::RetrieveCompiledVersionInfo(agent)->mVersionCrc;
    return StreamedBlocks(head, layout.mHeadBlocked) && StreamedBlocks(agent, layout.mAgentBlocked);
}

// Bounds-checked reads over [p, end): every read checks what is left first;
// the first that does not fit ends the pass.
struct Cursor {
    const char* p;
    const char* end;

    [[gnu::always_inline]] size_t Left() const { return size_t(end - p); }
    [[gnu::always_inline]] bool Skip(size_t n) {
        if (Left() < n) return false;
        p += n;
        return true;
    }
    [[gnu::always_inline]] bool U32(uint32_t& v) {
        if (Left() < 4) return false;
        std::memcpy(&v, p, 4);
        p += 4;
        return true;
    }
    [[gnu::always_inline]] bool Str(const char*& at, uint32_t& len) {
        if (!U32(len) || Left() < len) return false;
        at = p;
        p += len;
        return true;
    }
    [[gnu::always_inline]] bool SkipStr() {
        uint32_t len;
        return U32(len) && Skip(len);
    }
    [[gnu::always_inline]] bool Sym(bool debug) { return Skip(8) && (!debug || SkipStr()); }
    // A block's content (its size word counts itself); this cursor moves past it.
    [[gnu::always_inline]] bool Block(Cursor& inner) {
        const char* start = p;
        uint32_t size;
        if (!U32(size) || size < 4 || size - 4 > Left()) return false;
        inner = {p, start + size};
        p = start + size;
        return true;
    }
};

// A member read within its block, when it has one; what the read leaves of the block is passed over.
template <class F>
[[gnu::always_inline]] inline bool Member(Cursor& c, bool blocked, F&& read) {
    if (!blocked) return read(c);
    Cursor inner;
    return c.Block(inner) && read(inner);
}

[[gnu::always_inline]] inline bool NameBefore(const char* a, uint32_t alen, const char* b, uint32_t blen) {
    const int order = std::memcmp(a, b, std::min(alen, blen));
    return order < 0 || (order == 0 && alen < blen);
}

// One pass over a save's bytes; the visitor sees each agent's name and each
// set name. Where the pass ends, or null when the bytes are not a save this
// program wrote in its own layout (or the visitor refused a name).
template <bool kDebugStrings, class Visitor>
const char* WalkSaveAs(const char* begin, const char* end, const SaveLayout& layout, Visitor& visit) {
    Cursor c{begin, end};
    uint32_t magic, version, flags, records;
    if (!c.U32(magic) || !c.U32(version) || !c.U32(flags) || !c.U32(records) || magic != MetaStream::kMagic ||
        version != MetaStream::kHeaderVersion || flags != 0 || records > MetaStream::kMaxVersionRecords ||
        uint64_t(records) * 16 > c.Left())
        return nullptr;
    // Of two records of one type the first counts.
    int head = -1, agent = -1;
    for (uint32_t i = 0; i < records; ++i) {
        if (c.Left() < 16) return nullptr;
        uint64_t type;
        uint32_t crc, members;
        std::memcpy(&type, c.p, 8);
        std::memcpy(&crc, c.p + 8, 4);
        std::memcpy(&members, c.p + 12, 4);
        c.p += 16;
        if (uint64_t(members) * 16 > c.Left()) return nullptr;
        for (uint32_t m = 0; m < members; ++m)
            if (!c.SkipStr() || !c.Skip(12)) return nullptr;
        if (type == layout.mHeadType && head < 0) head = crc == layout.mHeadCrc;
        if (type == layout.mAgentType && agent < 0) agent = crc == layout.mAgentCrc;
    }
    if (head != 1) return nullptr;
    constexpr bool debug = kDebugStrings;
    const bool* h = layout.mHeadBlocked;
    const bool* a = layout.mAgentBlocked;
    uint32_t names = 0;
    const bool read =
        Member(c, h[0], [](Cursor& m) { return m.SkipStr(); }) &&
        Member(c, h[1],
               [&](Cursor& m) {
                   uint32_t count;
                   if (!m.U32(count) || count > m.Left() || count > uint32_t(SaveLoadManager::kMaxAgentInfos) ||
                       (count > 0 && agent != 1))
                       return false;
                   for (uint32_t i = 0; i < count; ++i) {
                       const char* name;
                       uint32_t len;
                       if (!Member(m, a[0], [&](Cursor& v) { return v.Str(name, len); }) ||
                           !Member(m, a[1], [](Cursor& v) { return v.Skip(12); }) ||
                           !Member(m, a[2], [](Cursor& v) { return v.Skip(16); }) ||
                           !Member(m, a[3], [](Cursor& v) { return v.Skip(1); }) ||
                           !Member(m, a[4], [](Cursor& v) { return v.SkipStr(); }) ||
                           !Member(m, a[5], [&](Cursor& v) { return v.Sym(debug); }) || !visit.Agent(name, len))
                           return false;
                   }
                   return true;
               }) &&
        Member(c, h[2],
               [&](Cursor& m) {
                   if (!m.U32(names) || names > m.Left() || names > uint32_t(SaveLoadManager::kMaxPropSets))
                       return false;
                   const char* last = nullptr;
                   uint32_t lastLen = 0;
                   for (uint32_t i = 0; i < names; ++i) {
                       const char* name;
                       uint32_t len;
                       if (!m.Str(name, len) || (last && !NameBefore(last, lastLen, name, len)) ||
                           !visit.SetName(name, len))
                           return false;
                       last = name;
                       lastLen = len;
                   }
                   return true;
               }) &&
        // Saves never name other sets.
        Member(c, h[3], [](Cursor& m) {
            uint32_t count;
            return m.U32(count) && count == 0;
        });
    if (!read) return nullptr;
    for (uint32_t i = 0; i < names; ++i) {
        if (c.Left() < 16) return nullptr;
        int32_t setVersion, parents, keys;
        std::memcpy(&setVersion, c.p, 4);
        std::memcpy(&parents, c.p + 8, 4);
        std::memcpy(&keys, c.p + 12, 4);
        c.p += 16;
        if (setVersion < 0 || setVersion > PropertySet::kPropVersion || parents != 0 || keys < 0 ||
            uint64_t(keys) * 16 > c.Left())
            return nullptr;
        for (int32_t k = 0; k < keys; ++k) {
            Cursor value;
            if (!c.Sym(debug) || !c.Sym(debug) || !c.Block(value)) return nullptr;
        }
    }
    return c.p;
}

// The symbols' debug text, or none, known to the whole pass.
template <class Visitor>
const char* WalkSave(const char* begin, const char* end, const SaveLayout& layout, Visitor& visit) {
    return layout.mDebugStrings ? WalkSaveAs<true>(begin, end, layout, visit)
                                : WalkSaveAs<false>(begin, end, layout, visit);
}

// The pass alone.
struct SeeNothing {
    void Start() {}
    bool Agent(const char*, uint32_t) { return true; }
    bool SetName(const char*, uint32_t) { return true; }
};

// What a loader cannot do without: the agents' names kept, each set name
// found in the cache as a runtime set. A name of no cached object would take
// the resource check a load makes; these saves hold none.
struct KeepNames {
    std::vector<String> mAgentNames;
    String              mSetName;   // the lookup's key: one buffer for every name
    ObjCacheMgr*        mpCache = nullptr;
    const MetaClassDescription* mpSetType = MetaClassDescription_Typed<PropertySet>::GetMetaClassDescription();

    void Start() {
        mAgentNames.clear();
        mpCache = ObjCacheMgr::spGlobalObjCache;
    }

    bool Agent(const char* name, uint32_t len) {
        mAgentNames.emplace_back(name, len);
        return true;
    }
    bool SetName(const char* name, uint32_t len) {
        const Symbol symbol(CRC64_LowerCase(0, name, len));
        mSetName.assign(name, len);
        const HandleObjectInfo* info = mpCache->FindCachedObject(mSetName, symbol);
        return info && info != HandleBase::kNotFound && info->mpObjectDescription == mpSetType && info->Loaded() &&
               info->mpObject &&
               (static_cast<const PropertySet*>(info->mpObject)->mPropertyFlags & PropertySet::eRuntimeProperties);
    }
};

bool ReadWhole(const std::string& path, std::string& bytes) {
    const int fd = open(path.c_str(), O_RDONLY);
    const bool read = fd >= 0 && ::read(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size();
    if (fd >= 0) close(fd);
    return read;
}

// Out of line, so that a profile counts the pass alone.
template <class Visitor>
[[gnu::noinline]] const char* WalkFloorOnce(const std::string& bytes, const SaveLayout& layout, Visitor& visit) {
    visit.Start();
    return WalkSave(bytes.data(), bytes.data() + bytes.size(), layout, visit);
}

// Before measuring: the pass keeps step with the engine's reader. On the save
// it ends where the reader's last set ends and sees the agents and names the
// reader keeps; cut short (at every seventh byte, and at each of the last
// 300) it accepts just what ReadSaveFile accepts; with bytes overwritten
// anywhere it stays within them. Empty when so, else what went wrong.
std::string CheckWalk(const Game& game, const SaveLayout& layout, const std::string& bytes) {
    SaveGame saved;
    std::vector<std::unique_ptr<PropertySet>> sets;
    if (!SaveLoadManager::ReadSaveFile("bench.save", saved, sets)) return "the engine refuses the save";
    int readerEnd = -1;
    {
        MetaStream stream;
        SaveGame head;
        bool ok = stream.Open("bench.save", MetaStream::eMetaStream_Read) && PerformMetaSerialize(&stream, &head);
        for (size_t i = 0; ok && i < head.mRuntimePropNames.size(); ++i) {
            PropertySet set;
            ok = PerformMetaSerialize(&stream, &set) && !stream.GetErrorBits();
        }
        if (ok) readerEnd = stream.Tell();
    }
    KeepNames seen;
    seen.Start();
    std::vector<String> setNames;
    struct Both {
        KeepNames& keep;
        std::vector<String>& names;
        bool Agent(const char* at, uint32_t len) { return keep.Agent(at, len); }
        bool SetName(const char* at, uint32_t len) {
            names.emplace_back(at, len);
            return keep.SetName(at, len);
        }
    } both{seen, setNames};
    const char* end = WalkSave(bytes.data(), bytes.data() + bytes.size(), layout, both);
    if (!end) return "the pass refuses the save";
    if (end - bytes.data() != readerEnd) return "the pass ends at " + std::to_string(end - bytes.data()) +
                                                 ", the reader at " + std::to_string(readerEnd);
    std::vector<String> agentNames;
    for (const SaveGame::AgentInfo& info : saved.mAgentInfo) agentNames.push_back(info.mAgentName);
    if (seen.mAgentNames != agentNames) return "the pass sees other agents";
    if (!std::equal(setNames.begin(), setNames.end(), saved.mRuntimePropNames.begin(), saved.mRuntimePropNames.end()))
        return "the pass sees other set names";

    // The cuts, written where the engine finds them.
    const std::string cutPath = game.Path("cut.save");
    if (Ptr<FileSys_Directory> home = FileSysBase::pgFileSys->GetHomeDir(FileSysBase::eHome_User))
        if (FileInterface* f = home->OpenFile(String("cut.save"), eFileMode_Write)) home->CloseFile(f);
    SeeNothing none;
    for (size_t cut = 0; cut <= bytes.size(); cut += cut + 300 < bytes.size() ? 7 : 1) {
        const int fd = open(cutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const bool wrote = fd >= 0 && write(fd, bytes.data(), cut) == (ssize_t)cut;
        if (fd >= 0) close(fd);
        if (!wrote) return "cannot write the cut file";
        SaveGame g;
        std::vector<std::unique_ptr<PropertySet>> s;
        const bool engine = SaveLoadManager::ReadSaveFile("cut.save", g, s);
        // A piece of its own size: a read past it is one past the allocation.
        const std::vector<char> piece(bytes.begin(), bytes.begin() + ptrdiff_t(cut));
        const bool walk = WalkSave(piece.data(), piece.data() + piece.size(), layout, none) != nullptr;
        if (engine != walk)
            return "cut at " + std::to_string(cut) + ": the engine " + (engine ? "accepts" : "refuses") + ", the pass " +
                   (walk ? "accepts" : "refuses");
    }
    std::vector<char> damaged(bytes.begin(), bytes.end());
    for (size_t at = 0; at + 4 <= damaged.size(); at += 3) {
        for (const uint32_t word : {0xFFFFFFFFu, 0x7FFFFFFFu, 3u, 0u}) {
            std::memcpy(damaged.data() + at, &word, 4);
            const char* e = WalkSave(damaged.data(), damaged.data() + damaged.size(), layout, none);
            if (e && (e < damaged.data() || e > damaged.data() + damaged.size())) return "the pass left the bytes";
        }
        std::memcpy(damaged.data() + at, bytes.data() + at, 4);
    }
    return std::string();
}

template <class Visitor>
void RunWalkFloor(benchmark::State& state, Visitor& visit) {
    Game game(int(state.range(0)), int(state.range(1)));
    SaveLoadManager::Save("bench");
    const std::string path = game.Path("bench.save");
    std::string bytes(fs::file_size(path), '\0');
    SaveLayout layout;
    if (!ReadWhole(path, bytes) || !MakeLayout("bench.save", layout)) return state.SkipWithError("no save to walk");
    // Once per size, for every floor: the cuts take a while.
    static std::map<std::pair<int64_t, int64_t>, std::string> sFaults;
    const auto size = std::make_pair(state.range(0), state.range(1));
    if (!sFaults.count(size)) sFaults[size] = CheckWalk(game, layout, bytes);
    if (!sFaults[size].empty()) return state.SkipWithError(sFaults[size].c_str());
    for (auto _ : state) {
        if (!ReadWhole(path, bytes)) state.SkipWithError("read failed");
        if (!WalkFloorOnce(bytes, layout, visit)) state.SkipWithError("walk failed");
        benchmark::DoNotOptimize(bytes.data());
    }
    Report(state, bytes.size());
}

void BM_LazyLoadFloor(benchmark::State& state) {
    KeepNames keep;
    RunWalkFloor(state, keep);
}
BENCHMARK(BM_LazyLoadFloor)->Apply(Sizes);

void BM_WalkFloor(benchmark::State& state) {
    SeeNothing none;
    RunWalkFloor(state, none);
}
BENCHMARK(BM_WalkFloor)->Apply(Sizes);

}  // namespace
