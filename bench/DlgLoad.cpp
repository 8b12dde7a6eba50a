// Node-based dialogs: loading a "dlog" of 1 000, 10 000 and 100 000 nodes
// (a chain of Text, Exchange and Choices nodes) against reading the same
// bytes as one block through the stream, and finding nodes by id and by name
// against a plain hash lookup of as many 64-bit keys. Loads must grow with the
// node count only (the per-node cost flat); lookups must not grow with it.
#include <benchmark/benchmark.h>

#include "BenchMemoryLoad.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "DialogGraph/Dlg.h"
#include "DialogGraph/DlgNodeChoices.h"
#include "DialogGraph/DlgNodeExchange.h"
#include "DialogGraph/DlgStructuralNodes.h"
#include "FileSystem/FileMemory.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {

String NodeName(int i) { return "node" + std::to_string(i); }

void Build(Dlg& dlg, int count) {
    DlgNode* prev = nullptr;
    for (int i = 0; i < count; ++i) {
        DlgNode* n;
        if (i % 10 == 9) {
            auto* choices = new DlgNodeChoices();
            for (int c = 0; c < 2; ++c) {
                auto* choice = new DlgChoice();
                choice->GetID() = DlgObjID(NodeName(i) + "c" + std::to_string(c));
                choices->mChoices.AddChild(choice);
            }
            n = choices;
        } else if (i % 3 == 0) {
            auto* x = new DlgNodeExchange();
            x->GetLineCollection()->mLines[1].mLangResProxy.mID = (unsigned long)i;
            x->mEntries.Push_Back({1, DlgNodeExchange::eLine});
            n = x;
        } else {
            auto* t = new DlgNodeText();
            t->mLangResProxy.mID = (unsigned long)i;
            n = t;
        }
        n->GetID() = DlgObjID(NodeName(i));
        n->mName = Symbol(NodeName(i));
        if (prev) {
            prev->mNext = DlgNodeLink(n->GetID(), 3);
            n->mPrev = DlgNodeLink(prev->GetID(), 3);
        }
        prev = n;
        dlg.AddNode(n);
        dlg.AddNodeToLookupMaps(n);
    }
}

struct Fixture {
    std::string bytes;
    Dlg dlg;
};

Fixture& Get(int count) {
    static std::unordered_map<int, Fixture*> sFixtures;
    Fixture*& f = sFixtures[count];
    if (!f) {
        ConsoleBase::Get().SetEchoToStdErr(false);
        DialogGraph_RegisterTypes();
        f = new Fixture();
        Build(f->dlg, count);
        f->bytes = WriteMemoryBytes(f->dlg);
        // Lookups run on the dialog as loaded, not as built.
        LoadMemoryBytes(f->bytes, f->dlg);
    }
    return *f;
}

void LoadDlg(benchmark::State& state) {
    const Fixture& f = Get((int)state.range(0));
    for (auto _ : state) {
        Dlg dlg;
        if (!LoadMemoryBytes(f.bytes, dlg) || dlg.GetNumNodes() != state.range(0)) state.SkipWithError("load");
        benchmark::DoNotOptimize(dlg.GetNumNodes());
    }
    CountTimePerElement(state, "per_node", (double)state.range(0));
    state.counters["bytes"] = (double)f.bytes.size();
}

// Baseline: the same bytes, header included, as one block.
void ReadBytes(benchmark::State& state) {
    TimeReadBytes(state, Get((int)state.range(0)).bytes);
    CountTimePerElement(state, "per_node", (double)state.range(0));
}

constexpr int kLookups = 1024;

void FindByID(benchmark::State& state) {
    const Fixture& f = Get((int)state.range(0));
    std::vector<DlgObjID> ids;
    for (int i = 0; i < kLookups; ++i) ids.emplace_back(NodeName((int)((i * 7919LL) % state.range(0))));
    for (auto _ : state)
        for (const DlgObjID& id : ids) benchmark::DoNotOptimize(f.dlg.FindNode(id));
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void FindByName(benchmark::State& state) {
    const Fixture& f = Get((int)state.range(0));
    std::vector<Symbol> names;
    for (int i = 0; i < kLookups; ++i) names.emplace_back(NodeName((int)((i * 7919LL) % state.range(0))));
    for (auto _ : state)
        for (const Symbol& name : names) benchmark::DoNotOptimize(f.dlg.FindNode(name));
    state.SetItemsProcessed(state.iterations() * kLookups);
}

// Baseline: a standard hash map of as many 64-bit keys.
void HashLookup(benchmark::State& state) {
    std::unordered_map<uint64_t, int> map;
    for (int i = 0; i < state.range(0); ++i) map[Symbol(NodeName(i)).GetCRC()] = i;
    std::vector<uint64_t> keys;
    for (int i = 0; i < kLookups; ++i) keys.push_back(Symbol(NodeName((int)((i * 7919LL) % state.range(0)))).GetCRC());
    for (auto _ : state)
        for (uint64_t k : keys) benchmark::DoNotOptimize(map.find(k));
    state.SetItemsProcessed(state.iterations() * kLookups);
}

}  // namespace

BENCHMARK(LoadDlg)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadBytes)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(FindByID)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(FindByName)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(HashLookup)->Arg(1000)->Arg(10000)->Arg(100000);
