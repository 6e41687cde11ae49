// Name indexes over loaded data files.
#include "arcade/src/motion/sorted_name_index.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "port/file.h"

namespace {

constexpr uint32_t kNullRank = UINT32_MAX;
// Texts whose starts together reach no more than this many times the bytes they share are
// ranked by comparing them (a merge sort reads each text a log of their count times); texts
// that reach further into one another (many names at the tails of one long text) by sorting
// the suffixes of their bytes, which reads each byte a few times whatever the names.
constexpr uint64_t kCompareFactor = 8;
// What the suffix sort asks for per byte the texts reach, at most: the copy (1), the suffix
// array (4), its inverse (4), and the type and equality bits with the deeper levels' buckets,
// which are freed before the inverse is made (under 1).
constexpr uint64_t kSuffixBytesPerByte = 10;

// ---- suffix sorting by induced sorting ----
//
// s(i) for i in [0, n) lies in [0, k]; s(n - 1) is 0 and no other symbol is. sa gets the
// suffixes of s in order. The deeper levels work on the names of the string's LMS substrings,
// held in the upper part of sa.

class Bits {
public:
    explicit Bits(size_t n) : bits_((n + 7) / 8, 0) {}
    bool get(size_t i) const { return (bits_[i >> 3] >> (i & 7)) & 1u; }
    void set(size_t i, bool on)
    {
        const uint8_t bit = uint8_t(1u << (i & 7));
        bits_[i >> 3] = on ? uint8_t(bits_[i >> 3] | bit) : uint8_t(bits_[i >> 3] & ~bit);
    }

private:
    std::vector<uint8_t> bits_;
};

// A text's bytes as symbols 1 to 256, and the sentinel 0 after them.
struct ByteSymbols {
    const uint8_t* text;
    int32_t sentinel;
    int32_t operator()(int32_t i) const { return i == sentinel ? 0 : int32_t(text[i]) + 1; }
};

struct NameSymbols {
    const int32_t* names;
    int32_t operator()(int32_t i) const { return names[i]; }
};

template <class Symbols>
void bucket_bounds(const Symbols& s, int32_t n, int32_t k, std::vector<int32_t>& bucket, bool ends)
{
    bucket.assign(size_t(k) + 1, 0);
    for (int32_t i = 0; i < n; ++i) ++bucket[size_t(s(i))];
    int32_t sum = 0;
    for (size_t c = 0; c < bucket.size(); ++c) {
        sum += bucket[c];
        bucket[c] = ends ? sum : sum - bucket[c];
    }
}

// From the sorted LMS suffixes in sa, the L-type suffixes left to right, then the S-type ones
// right to left.
template <class Symbols>
void induce(const Symbols& s, const Bits& s_type, int32_t* sa, int32_t n, int32_t k, std::vector<int32_t>& bucket)
{
    bucket_bounds(s, n, k, bucket, false);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = sa[i] - 1;
        if (j >= 0 && !s_type.get(size_t(j))) sa[bucket[size_t(s(j))]++] = j;
    }
    bucket_bounds(s, n, k, bucket, true);
    for (int32_t i = n; i-- > 0;) {
        const int32_t j = sa[i] - 1;
        if (j >= 0 && s_type.get(size_t(j))) sa[--bucket[size_t(s(j))]] = j;
    }
}

template <class Symbols>
void suffix_sort(const Symbols& s, int32_t* sa, int32_t n, int32_t k)
{
    Bits s_type(static_cast<size_t>(n));
    s_type.set(size_t(n - 1), true);
    if (n >= 2) s_type.set(size_t(n - 2), false);
    for (int32_t i = n - 3; i >= 0; --i)
        s_type.set(size_t(i), s(i) < s(i + 1) || (s(i) == s(i + 1) && s_type.get(size_t(i + 1))));
    const auto lms = [&s_type](int32_t i) { return i > 0 && s_type.get(size_t(i)) && !s_type.get(size_t(i - 1)); };

    // The LMS substrings, sorted by inducing from their starts.
    std::vector<int32_t> bucket;
    bucket_bounds(s, n, k, bucket, true);
    std::fill(sa, sa + n, -1);
    for (int32_t i = 1; i < n; ++i)
        if (lms(i)) sa[--bucket[size_t(s(i))]] = i;
    induce(s, s_type, sa, n, k, bucket);
    std::vector<int32_t>().swap(bucket);

    // Named in that order (equal substrings one name), the names in text order at the top.
    int32_t n1 = 0;
    for (int32_t i = 0; i < n; ++i)
        if (lms(sa[i])) sa[n1++] = sa[i];
    std::fill(sa + n1, sa + n, -1);
    int32_t names = 0;
    int32_t prev = -1;
    for (int32_t i = 0; i < n1; ++i) {
        const int32_t pos = sa[i];
        bool differs = prev < 0;
        for (int32_t d = 0; !differs; ++d) {
            if (s(pos + d) != s(prev + d) || s_type.get(size_t(pos + d)) != s_type.get(size_t(prev + d))) differs = true;
            else if (d > 0 && (lms(pos + d) || lms(prev + d))) break;
        }
        if (differs) {
            ++names;
            prev = pos;
        }
        sa[n1 + pos / 2] = names - 1;
    }
    for (int32_t i = n - 1, j = n - 1; i >= n1; --i)
        if (sa[i] >= 0) sa[j--] = sa[i];

    // The LMS suffixes in order: from the names when they differ, else by sorting the names.
    int32_t* sa1 = sa;
    int32_t* s1 = sa + n - n1;
    if (names < n1) {
        suffix_sort(NameSymbols{s1}, sa1, n1, names - 1);
    } else {
        for (int32_t i = 0; i < n1; ++i) sa1[s1[i]] = i;
    }

    // Every suffix, induced from them.
    for (int32_t i = 1, j = 0; i < n; ++i)
        if (lms(i)) s1[j++] = i;
    for (int32_t i = 0; i < n1; ++i) sa1[i] = s1[sa1[i]];
    std::fill(sa + n1, sa + n, -1);
    bucket_bounds(s, n, k, bucket, true);
    for (int32_t i = n1 - 1; i >= 0; --i) {
        const int32_t j = sa[i];
        sa[i] = -1;
        sa[--bucket[size_t(s(j))]] = j;
    }
    induce(s, s_type, sa, n, k, bucket);
}

// The rank of the text at each byte of `text` (runs of texts, each ended by its zero): the
// suffixes sorted, then neighbours whose common prefix reaches past the first one's zero are
// the same text.
std::vector<int32_t> rank_every_byte(const std::vector<uint8_t>& text)
{
    const int32_t size = int32_t(text.size());
    const int32_t n = size + 1;
    const ByteSymbols s{text.data(), size};
    std::vector<int32_t> sa(static_cast<size_t>(n));
    suffix_sort(s, sa.data(), n, 256);
    std::vector<int32_t> inverse(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) inverse[size_t(sa[size_t(k)])] = k;
    // Common prefixes of neighbours in suffix order, each from the last one less one.
    Bits same(static_cast<size_t>(n));
    int32_t common = 0;
    int32_t zero = -1;
    for (int32_t i = 0; i < size; ++i) {
        if (zero < i) zero = int32_t(static_cast<const uint8_t*>(std::memchr(text.data() + i, 0, size_t(size - i))) - text.data());
        const int32_t k = inverse[size_t(i)];
        const int32_t j = sa[size_t(k - 1)];  // k > 0: the sentinel's suffix is first
        while (s(i + common) == s(j + common) && s(i + common) != 0) ++common;
        if (common > zero - i) same.set(size_t(k), true);
        if (common > 0) --common;
    }
    int32_t rank = 0;
    for (int32_t k = 1; k < n; ++k) {
        if (k > 1 && !same.get(size_t(k))) ++rank;
        inverse[size_t(sa[size_t(k)])] = rank;
    }
    return inverse;
}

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
    // The starts, their ranks and runs, and the order of the comparing sort with its buffer.
    const uint64_t per_name = sizeof(const char*) + sizeof(uint32_t) + sizeof(Run) + 2 * sizeof(uint32_t);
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
    uint64_t reached = 0;  // the bytes of every start's text, with its zero
    for (const char* p : starts_) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(p);
        if (runs.empty() || at > reinterpret_cast<uintptr_t>(runs.back().start) + runs.back().bytes - 1)
            runs.push_back(Run{p, uint64_t(std::strlen(p)) + 1});
        reached += reinterpret_cast<uintptr_t>(runs.back().start) + runs.back().bytes - at;
    }
    uint64_t total = 0;
    for (const Run& r : runs) total += r.bytes;

    if (reached <= kCompareFactor * total) {
        std::vector<uint32_t> order(starts_.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
        std::stable_sort(order.begin(), order.end(),
                         [this](uint32_t a, uint32_t b) { return std::strcmp(starts_[a], starts_[b]) < 0; });
        uint32_t rank = 0;
        for (size_t i = 1; i < order.size(); ++i) {
            if (std::strcmp(starts_[order[i - 1]], starts_[order[i]]) != 0) ++rank;
            ranks_[order[i]] = rank;
        }
        return true;
    }

    const uint64_t bytes = kSuffixBytesPerByte * (total + 1) + 2048;
    if (total >= uint64_t(INT32_MAX) || !module_heap_can_give(bytes)) return refuse(bytes);
    std::vector<uint8_t> text(total);
    uint64_t filled = 0;
    for (const Run& run : runs) {
        std::memcpy(text.data() + filled, run.start, run.bytes);
        filled += run.bytes;
    }
    const std::vector<int32_t> by_byte = rank_every_byte(text);
    // Each start's byte in the copy: the runs again, in the starts' order.
    size_t r = 0;
    uint64_t run_at = 0;  // where run r's copy starts
    for (size_t i = 0; i < starts_.size(); ++i) {
        const uintptr_t p = reinterpret_cast<uintptr_t>(starts_[i]);
        while (p - reinterpret_cast<uintptr_t>(runs[r].start) >= runs[r].bytes) run_at += runs[r++].bytes;
        ranks_[i] = uint32_t(by_byte[size_t(run_at + (p - reinterpret_cast<uintptr_t>(runs[r].start)))]);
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

void refuse_too_large(const char* file, uint64_t bytes)
{
    char reason[96];
    std::snprintf(reason, sizeof reason, "refused: too large for the module heap: %llu bytes needed",
                  static_cast<unsigned long long>(bytes));
    file_fatal_data_error(file, reason);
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
