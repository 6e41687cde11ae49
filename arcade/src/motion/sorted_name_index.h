// A sorted array of {name, value} pairs over names held in a loaded data file: the motion and
// bone databases index their names with it.
#pragma once

#include <cstdint>
#include <vector>

#include "fw/prj/prj_fixed_char_ptr.h"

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
    // defined.
    void sort();
    void clear() { pairs_.clear(); }
    // Lower bound, then an equality test: the matching pair, or end().
    const_iterator find(const char* name) const;

    const_iterator begin() const { return pairs_.begin(); }
    const_iterator end() const { return pairs_.end(); }
    size_t size() const { return pairs_.size(); }
    bool empty() const { return pairs_.empty(); }

private:
    std::vector<SortedNamePair> pairs_;
};
