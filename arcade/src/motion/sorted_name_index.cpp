// Name indexes over loaded data files.
#include "arcade/src/motion/sorted_name_index.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fw/prj/prj_text_ranks.h"
#include "port/file.h"

namespace {

constexpr uint32_t kNullRank = UINT32_MAX;

}  // namespace

void NameRanks::clear()
{
    starts_.clear();
    ranks_.clear();
    needed_ = 0;
}

bool NameRanks::rank(const char* const* names, size_t count)
{
    clear();
    const auto refuse = [this](uint64_t bytes) {
        starts_.clear();
        ranks_.clear();
        needed_ = bytes;
        return false;
    };
    struct Run {
        const char* start;
        uint64_t bytes;  // with its zero
    };
    // The starts, their ranks and runs.
    const uint64_t per_name = sizeof(const char*) + sizeof(uint32_t) + sizeof(Run);
    if (!module_heap_can_give(uint64_t(count) * per_name)) return refuse(uint64_t(count) * per_name);
    for (size_t k = 0; k < count; ++k)
        if (names[k]) starts_.push_back(names[k]);
    const auto by_address = [](const char* a, const char* b) {
        return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
    };
    std::sort(starts_.begin(), starts_.end(), by_address);
    starts_.erase(std::unique(starts_.begin(), starts_.end()), starts_.end());
    ranks_.assign(starts_.size(), 0);
    if (starts_.empty()) return true;

    // A start at or before the zero of the run before it ends with that run; any other starts
    // a run of its own, searched for its zero from there: each byte once.
    std::vector<Run> runs;
    for (const char* p : starts_) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(p);
        if (runs.empty() || at > reinterpret_cast<uintptr_t>(runs.back().start) + runs.back().bytes - 1)
            runs.push_back(Run{p, uint64_t(std::strlen(p)) + 1});
    }
    uint64_t total = 0;
    for (const Run& r : runs) total += r.bytes;

    // The runs copied end to end and ranked at every byte (prj::TextRanks), whatever the names
    // share; then each start's rank is kept and the rest let go.
    const uint64_t bytes = total + prj::TextRanks::bytes_for(total);
    if (!module_heap_can_give(bytes)) return refuse(bytes);
    std::vector<uint8_t> text(total);
    uint64_t filled = 0;
    for (const Run& run : runs) {
        std::memcpy(text.data() + filled, run.start, run.bytes);
        filled += run.bytes;
    }
    prj::TextRanks by_byte;
    if (!by_byte.rank(text.data(), text.size())) return refuse(total + by_byte.needed());
    // Each start's byte in the copy: the runs again, in the starts' order.
    size_t r = 0;
    uint64_t run_at = 0;  // where run r's copy starts
    for (size_t i = 0; i < starts_.size(); ++i) {
        const uintptr_t p = reinterpret_cast<uintptr_t>(starts_[i]);
        while (p - reinterpret_cast<uintptr_t>(runs[r].start) >= runs[r].bytes) run_at += runs[r++].bytes;
        ranks_[i] = by_byte.at(run_at + (p - reinterpret_cast<uintptr_t>(runs[r].start)));
    }
    return true;
}

uint32_t NameRanks::of(const char* name) const
{
    if (!name) return kNullRank;
    const auto it = std::lower_bound(starts_.begin(), starts_.end(), name, [](const char* a, const char* b) {
        return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
    });
    return it != starts_.end() && *it == name ? ranks_[size_t(it - starts_.begin())] : kNullRank;
}

bool SortedNameIndex::sort()
{
    std::vector<const char*> names;
    if (!module_heap_can_give(uint64_t(pairs_.size()) * sizeof(const char*))) {
        needed_ = uint64_t(pairs_.size()) * sizeof(const char*);
        return false;
    }
    names.reserve(pairs_.size());
    for (const SortedNamePair& p : pairs_) names.push_back(p.name.c_str());
    NameRanks ranks;
    if (!ranks.rank(names.data(), names.size())) {
        needed_ = ranks.needed();
        return false;
    }
    return sort(ranks);
}

bool SortedNameIndex::sort(const NameRanks& ranks)
{
    needed_ = 0;
    const bool sorted = sort_by_rank(
        pairs_, ranks, [](const SortedNamePair& p) { return p.name.c_str(); },
        [](auto begin, auto end, auto less) { std::sort(begin, end, less); });
    if (!sorted) needed_ = uint64_t(pairs_.size()) * sizeof(std::pair<uint32_t, SortedNamePair>);
    return sorted;
}

SortedNameIndex::const_iterator SortedNameIndex::find(const char* name) const
{
    const prj::FixedCharPtr key(name);
    auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key,
                               [](const SortedNamePair& pair, const prj::FixedCharPtr& k) { return pair.name < k; });
    if (it == pairs_.end() || !(it->name == key)) return pairs_.end();
    return it;
}
