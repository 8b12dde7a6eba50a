// The flat key table against a standard map under random sets, replacements
// and lookups of absent keys, with keys chosen to share home slots.
#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

#include "Containers/FlatKeyTable.h"

namespace {

TEST(FlatKeyTable, AgreesWithAMapThroughGrowthAndReplacement) {
    int objects[64];
    std::mt19937_64 rng(3);
    for (const bool reserve : {false, true}) {
        SCOPED_TRACE(reserve ? "reserved" : "grown");
        FlatKeyTable<int> table;
        std::unordered_map<uint64_t, int*> want;
        if (reserve) table.Reserve(5000);
        for (int i = 0; i < 20000; ++i) {
            // Small keys, zero among them, and keys differing only in high
            // bits collide often; random ones rarely.
            const uint64_t key = i % 3 == 0 ? rng() % 4000 : i % 3 == 1 ? (rng() % 64) << 58 : rng();
            int* value = &objects[rng() % 64];
            table.Set(key, value);
            want[key] = value;
            const uint64_t probe = rng() % 8000;
            const auto it = want.find(probe);
            ASSERT_EQ(table.Find(probe), it == want.end() ? nullptr : it->second) << probe;
        }
        EXPECT_EQ(table.Size(), want.size());
        for (const auto& [key, value] : want) ASSERT_EQ(table.Find(key), value) << key;
        table.Set(12345, nullptr);   // not stored
        EXPECT_EQ(table.Size(), want.size());
        table.Clear();
        EXPECT_EQ(table.Find(want.begin()->first), nullptr);
        EXPECT_EQ(table.Size(), 0u);
    }
}

}  // namespace
