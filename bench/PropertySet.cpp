// Property-set lookups against a plain hash map, and the cost of a change
// update with nothing pending.

#include <benchmark/benchmark.h>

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
