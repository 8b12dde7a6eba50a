// Classic dialogs: loading a ".dlg" of 500, 5,000 and 50,000 elements
// (dialogs of branches of items with one exchange and one line each, a tenth
// of them unreferenced by the time they are swept) and sweeping unreferenced
// elements, against reading the same bytes as one block. Both must grow as
// n log n at most: the cost per element nearly flat across the sizes.
#include <benchmark/benchmark.h>

#include "BenchMemoryLoad.h"

#include <unordered_map>

#include "ClassicDialog/DialogResource.h"
#include "FileSystem/FileMemory.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {

// About n elements: per item one exchange and one line; ten items a branch, ten branches a dialog.
void Build(DialogResource& res, int n, bool orphans) {
    DialogDialog* d = nullptr;
    DialogBranch* b = nullptr;
    for (int i = 0; 3 * i < n; ++i) {
        if (i % 100 == 0) {
            d = res.AddElem<DialogDialog>();
            d->mName = "dialog" + std::to_string(i);
            res.mDialogs.Push_Back(res.ToID(d));
        }
        if (i % 10 == 0) {
            b = res.AddElem<DialogBranch>();
            b->mName = "branch" + std::to_string(i);
            d->mBranches.Push_Back((int)res.mResBranches.rbegin()->first);
        }
        DialogItem* item = res.AddElem<DialogItem>();
        item->mName = "item" + std::to_string(i);
        DialogExchange* e = res.AddElem<DialogExchange>();
        DialogLine* line = res.AddElem<DialogLine>();
        e->mElems.mElems.push_back({res.mResLines.rbegin()->first, DialogExchange::eElemLine});
        item->mExchanges.Push_Back(res.mResExchanges.rbegin()->first);
        // Every tenth item is named by no branch: the sweep removes it with its exchange and line.
        if (!orphans || i % 10 != 5) b->mItems.Push_Back(res.mResItems.rbegin()->first);
        (void)line;
    }
}

struct Fixture {
    std::string bytes;
};

Fixture& Get(int n) {
    static std::unordered_map<int, Fixture*> sFixtures;
    Fixture*& f = sFixtures[n];
    if (!f) {
        ConsoleBase::Get().SetEchoToStdErr(false);
        ClassicDialog_RegisterTypes();
        f = new Fixture();
        DialogResource res;
        Build(res, n, false);
        f->bytes = WriteMemoryBytes(res);
    }
    return *f;
}

void PerElement(benchmark::State& state) { CountTimePerElement(state, "per_elem", (double)state.range(0)); }

void LoadDialogResource(benchmark::State& state) {
    const Fixture& f = Get((int)state.range(0));
    for (auto _ : state) {
        DialogResource res;
        if (!LoadMemoryBytes(f.bytes, res) || res.mResItems.empty()) state.SkipWithError("load");
        benchmark::DoNotOptimize(res.mResLines.size());
    }
    PerElement(state);
    state.counters["bytes"] = (double)f.bytes.size();
}

void RemoveUnusedElems(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto* res = new DialogResource();
        Build(*res, (int)state.range(0), true);
        state.ResumeTiming();
        res->RemoveUnusedElems();
        benchmark::DoNotOptimize(res->mResItems.size());
        state.PauseTiming();
        delete res;
        state.ResumeTiming();
    }
    PerElement(state);
}

// Baseline: the same bytes as one block.
void ReadBytes(benchmark::State& state) {
    TimeReadBytes(state, Get((int)state.range(0)).bytes);
    PerElement(state);
}

}  // namespace

BENCHMARK(ReadBytes)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadDialogResource)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RemoveUnusedElems)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
