// A sorted array of {name, value} pairs over names held in a loaded data file: the motion and
// bone databases index their names with it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "fw/prj/prj_fixed_char_ptr.h"
#include "port/module_heap.h"

// The order of zero-terminated texts of a loaded file, found once for all of them, so that a
// sort costs no more when they share their bytes: many names at one text, names at each
// other's tails, names that differ only late. Sorting by rank() puts the texts in the order of
// prj::FixedCharPtr::compare (byte-wise as unsigned characters, null last); equal ranks are
// equal texts. The runs of bytes the texts reach are copied once and ranked by prj::TextRanks:
// time near their bytes, and 9 bytes of memory for each (the copy and the ranking's work),
// which it checks the module heap can give before it asks.
class NameRanks {
public:
    // Ranks the texts at names[0..count) (null allowed). False when the module heap cannot
    // give what ranking needs: nothing is asked for then, needed() tells how much, and no text
    // is ranked.
    bool rank(const char* const* names, size_t count);
    // The rank of a text given to rank(), by its pointer; null (and a pointer not given) ranks
    // after every text.
    uint32_t of(const char* name) const;
    uint64_t needed() const { return needed_; }
    void clear();

private:
    std::vector<const char*> starts_;  // the distinct texts ranked, by address
    std::vector<uint32_t> ranks_;      // of each start
    uint64_t needed_ = 0;
};


struct SortedNamePair {
    prj::FixedCharPtr name;
    uint32_t value;
};

class SortedNameIndex {
public:
    using const_iterator = std::vector<SortedNamePair>::const_iterator;

    void reserve(size_t count) { pairs_.reserve(count); }
    void add(const char* name, uint32_t value) { pairs_.push_back(SortedNamePair{name, value}); }
    // Sorts by name, byte-wise as unsigned characters; among equal names the order is not
    // defined (it is the one a sort comparing the names gives). The names are ranked first, or
    // given ranks of all the names of their file; false when the heap cannot give the ranking
    // or the sort its memory: the pairs stay as added and needed() says how much.
    bool sort();
    bool sort(const NameRanks& ranks);
    uint64_t needed() const { return needed_; }
    void clear() { pairs_.clear(); }
    // Lower bound, then an equality test: the matching pair, or end().
    const_iterator find(const char* name) const;

    const_iterator begin() const { return pairs_.begin(); }
    const_iterator end() const { return pairs_.end(); }
    size_t size() const { return pairs_.size(); }
    bool empty() const { return pairs_.empty(); }

private:
    std::vector<SortedNamePair> pairs_;
    uint64_t needed_ = 0;
};

// Sorts items with `sort` (std::sort or std::stable_sort over a vector) by the rank of each
// item's name: the order that sort would give comparing the names themselves, since it asks
// the same questions and gets the same answers. False when the heap cannot give the keys.
template <class Item, class NameOf, class Sort>
bool sort_by_rank(std::vector<Item>& items, const NameRanks& ranks, NameOf name_of, Sort sort)
{
    if (!module_heap_can_give(uint64_t(items.size()) * sizeof(std::pair<uint32_t, Item>))) return false;
    std::vector<std::pair<uint32_t, Item>> keyed;
    keyed.reserve(items.size());
    for (Item& item : items) keyed.emplace_back(ranks.of(name_of(item)), std::move(item));
    sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < items.size(); ++i) items[i] = std::move(keyed[i].second);
    return true;
}
