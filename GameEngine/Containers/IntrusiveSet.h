// An ordered intrusive set over red-black hooks that unlink themselves when
// their object dies. An element type derives from IntrusiveSetHook<Tag> once
// per set it can join; the Tag names the set and gives its key:
//     struct TagByName { static const Symbol& GetKey(const Entry& e) { return e.mName; } };
#pragma once

#include <boost/intrusive/set.hpp>
#include <utility>

template <class Tag>
using IntrusiveSetHook = boost::intrusive::set_base_hook<
    boost::intrusive::tag<Tag>, boost::intrusive::link_mode<boost::intrusive::auto_unlink>>;

template <class K, class T, class Tag, class Less = std::less<K>>
class IntrusiveSet {
    struct KeyOf {
        using type = K;
        const K& operator()(const T& e) const { return Tag::GetKey(e); }
    };
    using Impl = boost::intrusive::set<
        T, boost::intrusive::base_hook<IntrusiveSetHook<Tag>>, boost::intrusive::constant_time_size<false>,
        boost::intrusive::key_of_value<KeyOf>, boost::intrusive::compare<Less>>;

public:
    using iterator = typename Impl::iterator;
    using const_iterator = typename Impl::const_iterator;

    IntrusiveSet() = default;
    IntrusiveSet(const IntrusiveSet&) = delete;
    IntrusiveSet& operator=(const IntrusiveSet&) = delete;
    // Elements outlive the set; they are only unlinked.
    ~IntrusiveSet() { mSet.clear(); }

    iterator begin() { return mSet.begin(); }
    iterator end() { return mSet.end(); }
    const_iterator begin() const { return mSet.begin(); }
    const_iterator end() const { return mSet.end(); }
    bool empty() const { return mSet.empty(); }
    // Counts by walking: hooks that unlink themselves leave no count to keep.
    size_t size() const { return mSet.size(); }

    iterator find(const K& key) { return mSet.find(key); }
    iterator lower_bound(const K& key) { return mSet.lower_bound(key); }
    const_iterator find(const K& key) const { return mSet.find(key); }
    // The element under the key, or null.
    T* FindElement(const K& key) {
        iterator it = mSet.find(key);
        return it == mSet.end() ? nullptr : &*it;
    }
    // Links e unless an element with its key is in the set already.
    std::pair<iterator, bool> insert_unique(T& e) { return mSet.insert(e); }
    void erase(T& e) { mSet.erase(mSet.iterator_to(e)); }
    void clear() { mSet.clear(); }
    // Unlinks and deletes every element.
    void clear_and_delete() { mSet.clear_and_dispose([](T* e) { delete e; }); }

private:
    Impl mSet;
};
