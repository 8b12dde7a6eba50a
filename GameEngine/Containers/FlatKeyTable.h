// A 64-bit key to pointer table in one flat array (linear probing): a lookup
// reads one or two neighbouring slots wherever the pointed-to objects lie,
// where a node-based hash map reads a bucket and a node scattered over the
// heap. Null pointers are not stored (they mark free slots); setting a key
// again replaces its pointer. Erasing shifts the entries after it back, so
// lookups never meet holes and the table keeps no tombstones.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

template <class T>
class FlatKeyTable {
public:
    void Clear() {
        mSlots.clear();
        mCount = 0;
    }
    void Reserve(size_t n) {
        if (n * 2 > mSlots.size()) Rehash(n * 2);
    }
    void Set(uint64_t key, T* value) {
        if (!value) return;
        if ((mCount + 1) * 2 > mSlots.size()) Rehash(mSlots.empty() ? 16 : mSlots.size() * 2);
        for (size_t i = Home(key);; i = (i + 1) & (mSlots.size() - 1)) {
            Slot& s = mSlots[i];
            if (!s.second) {
                s = {key, value};
                ++mCount;
                return;
            }
            if (s.first == key) {
                s.second = value;
                return;
            }
        }
    }
    T* Find(uint64_t key) const {
        if (mSlots.empty()) return nullptr;
        for (size_t i = Home(key);; i = (i + 1) & (mSlots.size() - 1)) {
            const Slot& s = mSlots[i];
            if (!s.second) return nullptr;
            if (s.first == key) return s.second;
        }
    }
    // False when the key is absent. A table far emptier than its slots
    // shrinks, so a scene that once held many entries gives the memory back.
    bool Erase(uint64_t key) {
        if (mSlots.empty()) return false;
        const size_t mask = mSlots.size() - 1;
        size_t hole = Home(key);
        for (;; hole = (hole + 1) & mask) {
            if (!mSlots[hole].second) return false;
            if (mSlots[hole].first == key) break;
        }
        for (size_t j = (hole + 1) & mask; mSlots[j].second; j = (j + 1) & mask) {
            // An entry stays when its home lies cyclically in (hole, j].
            const size_t home = Home(mSlots[j].first);
            const bool stays = hole < j ? (hole < home && home <= j) : (hole < home || home <= j);
            if (stays) continue;
            mSlots[hole] = mSlots[j];
            hole = j;
        }
        mSlots[hole] = Slot{0, nullptr};
        --mCount;
        if (mSlots.size() > 64 && mCount * 8 < mSlots.size()) Rehash(mSlots.size() / 4);
        return true;
    }
    size_t Size() const { return mCount; }

private:
    using Slot = std::pair<uint64_t, T*>;
    size_t Home(uint64_t key) const {
        return size_t((key * 0x9E3779B97F4A7C15ull) >> mShift);
    }
    // To a power of two of at least n slots.
    void Rehash(size_t n) {
        size_t size = 16;
        unsigned shift = 60;
        while (size < n) size *= 2, --shift;
        std::vector<Slot> old(size, Slot{0, nullptr});
        old.swap(mSlots);
        mShift = shift;
        mCount = 0;
        for (const Slot& s : old)
            if (s.second) Set(s.first, s.second);
    }

    std::vector<Slot> mSlots;
    unsigned mShift = 60;
    size_t mCount = 0;
};
