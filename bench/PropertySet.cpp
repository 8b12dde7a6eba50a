// Property-set lookups against a plain hash map, and the cost of a change
// update with nothing pending.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PropertySet.h"

static constexpr int kKeysPerSet = 64;

static std::vector<Symbol> MakeKeys(const char* prefix) {
    std::vector<Symbol> keys;
    for (int i = 0; i < kKeysPerSet; ++i) keys.emplace_back(String::Format("%s key %d", prefix, i));
    return keys;
}

static void BM_UnorderedMapLookup(benchmark::State& state) {
    const std::vector<Symbol> keys = MakeKeys("grand");
    std::unordered_map<Symbol, int> map;
    for (int i = 0; i < kKeysPerSet; ++i) map[keys[i]] = i;
    size_t i = 0;
    for (auto _ : state) {
        auto it = map.find(keys[i++ % keys.size()]);
        benchmark::DoNotOptimize(it->second);
    }
}
BENCHMARK(BM_UnorderedMapLookup);

// child -> parent -> grandparent; every key read lives in the grandparent.
static void BM_GetKeyValueTwoParentsUp(benchmark::State& state) {
    ObjCacheMgr cache;
    Handle<PropertySet> child(cache.AddCachedObject("child.prop", new PropertySet()));
    Handle<PropertySet> parent(cache.AddCachedObject("parent.prop", new PropertySet()));
    Handle<PropertySet> grand(cache.AddCachedObject("grand.prop", new PropertySet()));
    const std::vector<Symbol> keys = MakeKeys("grand");
    const std::vector<Symbol> childKeys = MakeKeys("child"), parentKeys = MakeKeys("parent");
    for (int i = 0; i < kKeysPerSet; ++i) {
        grand->SetKeyValue(keys[i], i);
        parent->SetKeyValue(parentKeys[i], i);
        child->SetKeyValue(childKeys[i], i);
    }
    parent->AddParent(grand, false);
    child->AddParent(parent, false);
    PropertySet::UpdatePropertyChanges();
    const PropertySet* set = child.GetObject();
    size_t i = 0;
    for (auto _ : state) {
        int out = 0;
        benchmark::DoNotOptimize(set->GetKeyValue(keys[i++ % keys.size()], out, PropertySet::eSearchParents));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_GetKeyValueTwoParentsUp);

static void BM_UpdatePropertyChangesIdle(benchmark::State& state) {
    PropertySet set;
    set.SetKeyValue(Symbol("key"), 1);
    PropertySet::UpdatePropertyChanges();
    for (auto _ : state) PropertySet::UpdatePropertyChanges();
}
BENCHMARK(BM_UpdatePropertyChangesIdle);

static void BM_SetKeyValueAndDeliver(benchmark::State& state) {
    PropertySet set;
    const Symbol key("key");
    int n = 0;
    for (auto _ : state) {
        set.SetKeyValue(key, ++n);
        PropertySet::UpdatePropertyChanges();
    }
}
BENCHMARK(BM_SetKeyValueAndDeliver);

// A missing key in a straight chain of `depth` sets against one in a lattice
// of `depth` levels, each level's two sets inheriting from both of the next
// (2^depth paths, 2 × depth sets). Side by side at each depth; the lattice
// should cost about its number of sets, not its number of paths.
static void BuildChain(ObjCacheMgr& cache, int depth, std::vector<Handle<PropertySet>>& sets) {
    for (int i = 0; i < depth; ++i) {
        sets.emplace_back(cache.AddCachedObject(String::Format("chain%d.prop", i), new PropertySet()));
        sets.back()->SetKeyValue(Symbol(String::Format("chain key %d", i)), i);
        if (i > 0) sets[(size_t)i - 1]->AddParent(sets.back(), false);
    }
}

static void BuildLattice(ObjCacheMgr& cache, int depth, std::vector<Handle<PropertySet>>& sets) {
    for (int d = depth - 1; d >= 0; --d)
        for (int j = 0; j < 2; ++j) {
            Handle<PropertySet> s(cache.AddCachedObject(String::Format("lattice%d_%d.prop", d, j), new PropertySet()));
            s->SetKeyValue(Symbol(String::Format("lattice key %d %d", d, j)), d);
            if (d + 1 < depth)
                for (int k = 0; k < 2; ++k) s->AddParent(sets[sets.size() - 2 + (size_t)k - (size_t)j], false);
            sets.push_back(s);
        }
}

static void MissingKeyLookups(benchmark::State& state, bool lattice) {
    ObjCacheMgr cache;
    std::vector<Handle<PropertySet>> sets;
    const int depth = (int)state.range(0);
    if (lattice) BuildLattice(cache, depth, sets);
    else BuildChain(cache, depth, sets);
    // Nothing is delivered: change delivery through a lattice is not measured here.
    const PropertySet* bottom = lattice ? sets.back().GetObject() : sets.front().GetObject();
    const Symbol missing("no such key");
    for (auto _ : state) benchmark::DoNotOptimize(bottom->ExistKey(missing, true));
    state.counters["sets"] = (double)sets.size();
}

static void BM_MissingKeyChain(benchmark::State& state) { MissingKeyLookups(state, false); }
static void BM_MissingKeyLattice(benchmark::State& state) { MissingKeyLookups(state, true); }
BENCHMARK(BM_MissingKeyChain)->Arg(4)->Arg(8)->Arg(16)->Arg(160)->Arg(1600);
BENCHMARK(BM_MissingKeyLattice)->Arg(4)->Arg(8)->Arg(16)->Arg(160)->Arg(1600);

// One change of a key held by the top set, delivered down a chain against
// down a lattice of the same depth, with a callback on the bottom set. Each
// set that inherits the key is reached once, so the lattice costs about its
// number of sets (twice the chain's), not its number of paths.
class CountingCallback : public FunctionBase {
public:
    explicit CountingCallback(int64_t* count) : mpCount(count) {}
    unsigned long GetID() const override { return (unsigned long)(uintptr_t)mpCount; }
    void Call(void*, MetaClassDescription*) override { ++*mpCount; }

private:
    int64_t* mpCount;
};

static void ChangeDelivery(benchmark::State& state, bool lattice) {
    ObjCacheMgr cache;
    std::vector<Handle<PropertySet>> sets;
    const int depth = (int)state.range(0);
    if (lattice) BuildLattice(cache, depth, sets);
    else BuildChain(cache, depth, sets);
    PropertySet* top = lattice ? sets.front().GetObject() : sets.back().GetObject();
    PropertySet* bottom = lattice ? sets.back().GetObject() : sets.front().GetObject();
    const Symbol key("changed key");
    top->SetKeyValue(key, 0);
    PropertySet::UpdatePropertyChanges();
    int64_t calls = 0;
    bottom->AddCallback(key, new CountingCallback(&calls));
    int n = 0;
    for (auto _ : state) {
        top->SetKeyValue(key, ++n);
        PropertySet::UpdatePropertyChanges();
    }
    state.counters["sets"] = (double)sets.size();
    state.counters["callbacks per change"] = (double)calls / (double)std::max<int64_t>(1, state.iterations());
    for (auto& set : sets) set->ClearParents();
}

static void BM_ChangeDownChain(benchmark::State& state) { ChangeDelivery(state, false); }
static void BM_ChangeDownLattice(benchmark::State& state) { ChangeDelivery(state, true); }
BENCHMARK(BM_ChangeDownChain)->Arg(16)->Arg(160)->Arg(1600);
BENCHMARK(BM_ChangeDownLattice)->Arg(16)->Arg(160)->Arg(1600);
