// An unordered map that starts with 11 buckets.
#pragma once

#include <functional>
#include <unordered_map>

template <class K, class V, class Hash = std::hash<K>, class Pred = std::equal_to<K>>
class HashMap : public std::unordered_map<K, V, Hash, Pred> {
public:
    static constexpr size_t kInitialBuckets = 11;

    HashMap() : std::unordered_map<K, V, Hash, Pred>(kInitialBuckets) {}

    // Null when the key is absent.
    V* ValueAtKey(const K& key) {
        auto it = this->find(key);
        return it == this->end() ? nullptr : &it->second;
    }
    const V* ValueAtKey(const K& key) const {
        auto it = this->find(key);
        return it == this->end() ? nullptr : &it->second;
    }
};
