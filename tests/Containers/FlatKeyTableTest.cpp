// The flat key table against a standard map under random sets, replacements,
// erasures and lookups of absent keys, with keys chosen to share home slots.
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

// Erasing closes the gap in a run of shared home slots: the keys after it
// stay reachable, wrapping past the table's end, and the table shrinks when
// emptied without losing what is left.
TEST(FlatKeyTable, ErasureKeepsEveryOtherKeyReachable) {
    int objects[64];
    std::mt19937_64 rng(7);
    FlatKeyTable<int> table;
    std::unordered_map<uint64_t, int*> want;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 6000; ++i) {
            const uint64_t key = i % 2 ? rng() % 3000 : (rng() % 32) << 59 | (rng() % 4);
            if (rng() % 3 == 0) {
                ASSERT_EQ(table.Erase(key), want.erase(key) == 1) << key;
            } else {
                int* value = &objects[rng() % 64];
                table.Set(key, value);
                want[key] = value;
            }
            const uint64_t probe = rng() % 3000;
            const auto it = want.find(probe);
            ASSERT_EQ(table.Find(probe), it == want.end() ? nullptr : it->second) << probe;
        }
        ASSERT_EQ(table.Size(), want.size());
        for (const auto& [key, value] : want) ASSERT_EQ(table.Find(key), value) << key;
        // Empty most of it: the shrinks along the way keep the rest.
        for (auto it = want.begin(); it != want.end() && want.size() > 5;) {
            ASSERT_TRUE(table.Erase(it->first));
            it = want.erase(it);
        }
        ASSERT_EQ(table.Size(), want.size());
        for (const auto& [key, value] : want) ASSERT_EQ(table.Find(key), value) << key;
    }
    EXPECT_FALSE(FlatKeyTable<int>().Erase(1));
}

}  // namespace
