// A map held as one sorted array. Additions are collected without ordering and folded in
// (sorted once, duplicates dropped) at the next lookup or enumeration, so that a whole file
// of pairs costs one sort. Of equal keys the first added wins: pending additions before the
// merged entries, and among pending additions the earliest.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace prj {

template <class Key, class Value, class Less>
class MapOnVector {
public:
    using value_type = std::pair<Key, Value>;
    using vector_type = std::vector<value_type>;
    using iterator = typename vector_type::iterator;

    // Adds a pair to the pending entries; it takes effect at the next merge.
    void insert(Key key, Value value) { pending_.emplace_back(std::move(key), std::move(value)); }
    // Appends a pair at the end of the sorted entries, out of order until the next merge.
    void push_back(Key key, Value value)
    {
        sorted_.emplace_back(std::move(key), std::move(value));
        ++unsorted_;
    }

    void merge();

    iterator begin()
    {
        merge();
        return sorted_.begin();
    }
    iterator end()
    {
        merge();
        return sorted_.end();
    }
    // The entry whose key equals key, or end(). Any key type that Less compares with Key.
    template <class K>
    iterator find(const K& key)
    {
        merge();
        auto it = std::lower_bound(sorted_.begin(), sorted_.end(), key,
                                   [this](const value_type& e, const K& k) { return less_(e.first, k); });
        if (it != sorted_.end() && !less_(key, it->first)) return it;
        return sorted_.end();
    }
    std::size_t size()
    {
        merge();
        return sorted_.size();
    }

    // Empties all three parts; the arrays keep their capacity.
    void clear()
    {
        sorted_.clear();
        pending_.clear();
        unsorted_ = 0;
    }
    void reserve_pending(std::size_t count) { pending_.reserve(count); }

    const vector_type& sorted_entries() const { return sorted_; }
    const vector_type& pending_entries() const { return pending_; }
    uint64_t unsorted_count() const { return unsorted_; }
    // Direct access for stores that rebase their entries (views into a buffer they own).
    vector_type& sorted_entries() { return sorted_; }
    vector_type& pending_entries() { return pending_; }

private:
    vector_type sorted_;
    uint64_t unsorted_ = 0;
    vector_type pending_;
    Less less_;
};

template <class Key, class Value, class Less>
void MapOnVector<Key, Value, Less>::merge()
{
    if (unsorted_ == 0 && pending_.empty()) return;
    auto key_less = [this](const value_type& a, const value_type& b) { return less_(a.first, b.first); };
    vector_type work;
    if (unsorted_ == 0) {
        // The sorted entries are ordered and unique: sorting only the pending ones and merging
        // them in front of equal keys gives what a stable sort of pending-then-sorted gives.
        std::stable_sort(pending_.begin(), pending_.end(), key_less);
        work.reserve(pending_.size() + sorted_.size());
        std::merge(std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()),
                   std::make_move_iterator(sorted_.begin()), std::make_move_iterator(sorted_.end()),
                   std::back_inserter(work), key_less);
        pending_.clear();
    } else {
        if (!pending_.empty()) {
            work.reserve(pending_.size() + sorted_.size());
            std::move(pending_.begin(), pending_.end(), std::back_inserter(work));
            pending_.clear();
            std::move(sorted_.begin(), sorted_.end(), std::back_inserter(work));
        } else {
            work = std::move(sorted_);
        }
        std::stable_sort(work.begin(), work.end(), key_less);
    }
    // Ascending order: a pair equals its predecessor exactly when it is not greater.
    auto last = std::unique(work.begin(), work.end(),
                            [this](const value_type& a, const value_type& b) { return !less_(a.first, b.first); });
    work.erase(last, work.end());
    sorted_ = std::move(work);
    unsorted_ = 0;
}

}  // namespace prj
