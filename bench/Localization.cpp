// Finding a line by id in language databases of 1,000 to 100,000 lines, with
// the most-recently-used list and one alias step, beside a linear scan of the
// same lines and a plain ordered-map find of the same lines as baselines (the
// find's growth is the tree's: log n steps, each a likely cache miss); and switching the game language with many
// proxies alive (they re-resolve lazily, so the switch does not grow).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "Foundation/ConsoleBase.h"
#include "Game/GameEngine.h"
#include "Localization/LanguageDB.h"
#include "Localization/LanguageResProxy.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PropertySet.h"

namespace {

// Eight databases; the lines sit in the last one (project 1, database 8),
// each local line i an alias of line i + 1 when asked for.
struct World {
    ObjCacheMgr cache;
    PropertySet prefs;
    std::vector<std::unique_ptr<LanguageDB>> dbs;
    std::vector<unsigned long> ids;
    explicit World(int lines) {
        ConsoleBase::Get().SetEchoToStdErr(false);
        Localization_RegisterTypes();
        GameEngine::GetPreferences() = Handle<PropertySet>(&prefs, "bench_prefs.prop", false);
        prefs.SetKeyValue(Symbol("Game Language"), String("english"));
        for (int d = 1; d <= 8; ++d) {
            dbs.push_back(std::make_unique<LanguageDB>());
            dbs.back()->miUniqueID = d;
            dbs.back()->mProjectID = 1;
        }
        LanguageDB& db = *dbs.back();
        // Ids run on from the database's first; past 4,095 lines they spill
        // into the next database numbers (which name no database here).
        for (int i = 0; i < lines; ++i) {
            const unsigned long key = LanguageRes::ConstructID(1, 8, 1) + (unsigned long)i;
            LanguageRes& res = db.mLanguageResources[key];
            res.mID = key;
            LanguageResLocal en, de;
            en.mText = "line";
            en.mLocalInfo.SetLanguage(1);
            de.mText = "Zeile";
            de.mLocalInfo.SetLanguage(2);
            res.mLocalData.Push_Back(en);
            res.mLocalData.Push_Back(de);
            ids.push_back(key);
        }
        for (size_t i = 0; i + 1 < ids.size(); ++i) db.mLanguageResources[ids[i]].mIDAlias = ids[i + 1];
    }
    ~World() {
        dbs.clear();
        GameEngine::GetPreferences() = Handle<PropertySet>();
    }
};

void BM_FindLineByID(benchmark::State& state) {
    World w(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        LanguageDB* db = nullptr;
        benchmark::DoNotOptimize(LanguageDB::FindResourceGlobal(w.ids[i], &db, false));
        i = (i * 7919 + 1) % w.ids.size();
    }
}
BENCHMARK(BM_FindLineByID)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_FindLineByIDOneAlias(benchmark::State& state) {
    World w(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        LanguageDB* db = nullptr;
        benchmark::DoNotOptimize(LanguageDB::FindResourceGlobal(w.ids[i], &db, true));
        i = (i * 7919 + 1) % (w.ids.size() - 1);
    }
}
BENCHMARK(BM_FindLineByIDOneAlias)->Arg(1000)->Arg(10000)->Arg(100000);

// Baseline: the same line found by walking every line of every database.
void BM_LinearScanBaseline(benchmark::State& state) {
    World w(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        LanguageRes* found = nullptr;
        for (auto& db : w.dbs)
            for (auto& [id, res] : db->mLanguageResources)
                if (id == w.ids[i]) { found = &res; break; }
        benchmark::DoNotOptimize(found);
        i = (i * 7919 + 1) % w.ids.size();
    }
}
BENCHMARK(BM_LinearScanBaseline)->Arg(1000)->Arg(10000)->Arg(100000);

// Baseline: one find in an ordered map holding copies of the same lines.
void BM_OrderedMapFindBaseline(benchmark::State& state) {
    World w(int(state.range(0)));
    std::map<unsigned long, LanguageRes> lines(w.dbs.back()->mLanguageResources.begin(),
                                               w.dbs.back()->mLanguageResources.end());
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lines.find(w.ids[i]));
        i = (i * 7919 + 1) % w.ids.size();
    }
}
BENCHMARK(BM_OrderedMapFindBaseline)->Arg(1000)->Arg(10000)->Arg(100000);

// Switching the language with that many proxies alive, then reading one.
void BM_SwitchLanguage(benchmark::State& state) {
    World w(1000);
    std::vector<LanguageResProxy> proxies;
    for (int i = 0; i < state.range(0); ++i) proxies.emplace_back(w.ids[size_t(i) % w.ids.size()]);
    bool german = false;
    for (auto _ : state) {
        german = !german;
        w.prefs.SetKeyValue(Symbol("Game Language"), String(german ? "german" : "english"));
        benchmark::DoNotOptimize(proxies[0].GetText(false));
    }
}
BENCHMARK(BM_SwitchLanguage)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace
