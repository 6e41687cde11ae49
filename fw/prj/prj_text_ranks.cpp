// The byte-wise order of texts that share their bytes.
#include "fw/prj/prj_text_ranks.h"

#include <algorithm>
#include <cstring>

#include "port/module_heap.h"

namespace prj {

namespace {

// ---- the suffix order of the copies ----
//
// Suffix sorting by induced sorting (SA-IS): the suffixes of a text whose last value, 0, occurs
// nowhere else, in linear time. The text of the copies is its bytes raised by one with a 0
// after them, so that a name's zero (1) orders before every other byte and the whole copy's
// end before all. `Chr` gives the text's values; they lie below `kinds`.

// One level's types, a bit for each position: 1 for S (its suffix orders before the next one).
struct Types {
    uint8_t* bits;
    bool s(int64_t i) const { return (bits[i >> 3] >> (i & 7)) & 1; }
    void set(int64_t i, bool v) const
    {
        if (v)
            bits[i >> 3] = uint8_t(bits[i >> 3] | (1u << (i & 7)));
        else
            bits[i >> 3] = uint8_t(bits[i >> 3] & ~(1u << (i & 7)));
    }
    bool lms(int64_t i) const { return i > 0 && s(i) && !s(i - 1); }
};

// The text of a level below the first: the names of the level above's LMS substrings.
struct Reduced {
    const int32_t* text;
    int32_t operator()(int32_t i) const { return text[i]; }
};

template <class Chr>
void bucket_bounds(const Chr& chr, int32_t n, int32_t kinds, int32_t* bucket, bool ends)
{
    std::fill(bucket, bucket + kinds, 0);
    for (int32_t i = 0; i < n; ++i) ++bucket[chr(i)];
    int32_t sum = 0;
    for (int32_t c = 0; c < kinds; ++c) {
        sum += bucket[c];
        bucket[c] = ends ? sum : sum - bucket[c];
    }
}

template <class Chr>
void induce(const Chr& chr, const Types& t, int32_t* sa, int32_t n, int32_t kinds, int32_t* bucket)
{
    bucket_bounds(chr, n, kinds, bucket, false);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = sa[i] - 1;
        if (j >= 0 && !t.s(j)) sa[bucket[chr(j)]++] = j;
    }
    bucket_bounds(chr, n, kinds, bucket, true);
    for (int32_t i = n; i-- > 0;) {
        const int32_t j = sa[i] - 1;
        if (j >= 0 && t.s(j)) sa[--bucket[chr(j)]] = j;
    }
}

// sa receives the order of the n suffixes (n >= 2). `bits` has room for this level's types and
// every deeper level's (n / 4 + 32 bytes in all); `bucket` for max(kinds, n / 2 + 1) counts, one
// buffer for every level, as each level counts its buckets again after the level below.
template <class Chr>
void suffix_order(const Chr& chr, int32_t* sa, int32_t n, int32_t kinds, uint8_t* bits, int32_t* bucket)
{
    Types t{bits};
    t.set(n - 1, true);
    t.set(n - 2, false);
    for (int32_t i = n - 3; i >= 0; --i) t.set(i, chr(i) < chr(i + 1) || (chr(i) == chr(i + 1) && t.s(i + 1)));

    // Sorts the LMS substrings.
    bucket_bounds(chr, n, kinds, bucket, true);
    std::fill(sa, sa + n, -1);
    for (int32_t i = 1; i < n; ++i)
        if (t.lms(i)) sa[--bucket[chr(i)]] = i;
    induce(chr, t, sa, n, kinds, bucket);

    // Names them in order, equal substrings one name; at most n / 2 of them.
    int32_t n1 = 0;
    for (int32_t i = 0; i < n; ++i)
        if (t.lms(sa[i])) sa[n1++] = sa[i];
    std::fill(sa + n1, sa + n, -1);
    int32_t names = 0, previous = -1;
    for (int32_t i = 0; i < n1; ++i) {
        const int32_t at = sa[i];
        bool differs = false;
        for (int32_t d = 0; d < n; ++d) {
            if (previous < 0 || chr(at + d) != chr(previous + d) || t.s(at + d) != t.s(previous + d)) {
                differs = true;
                break;
            }
            if (d > 0 && (t.lms(at + d) || t.lms(previous + d))) break;
        }
        if (differs) {
            ++names;
            previous = at;
        }
        sa[n1 + at / 2] = names - 1;
    }
    for (int32_t i = n - 1, j = n - 1; i >= n1; --i)
        if (sa[i] >= 0) sa[j--] = sa[i];

    // Orders the reduced text's suffixes, below when names repeat.
    int32_t* order = sa;
    int32_t* reduced = sa + n - n1;
    if (names < n1) {
        suffix_order(Reduced{reduced}, order, n1, names, bits + n / 8 + 1, bucket);
    } else {
        for (int32_t i = 0; i < n1; ++i) order[reduced[i]] = i;
    }

    // Induces the whole order from the LMS suffixes' order.
    bucket_bounds(chr, n, kinds, bucket, true);
    for (int32_t i = 1, j = 0; i < n; ++i)
        if (t.lms(i)) reduced[j++] = i;
    for (int32_t i = 0; i < n1; ++i) order[i] = reduced[order[i]];
    std::fill(sa + n1, sa + n, -1);
    for (int32_t i = n1 - 1; i >= 0; --i) {
        const int32_t j = sa[i];
        sa[i] = -1;
        sa[--bucket[chr(j)]] = j;
    }
    induce(chr, t, sa, n, kinds, bucket);
}

constexpr int32_t kByteKinds = 257;  // the raised bytes 1 to 256, and the end's 0

uint64_t type_bytes(uint64_t n) { return n / 4 + 32; }
uint64_t bucket_count(uint64_t n) { return std::max<uint64_t>(kByteKinds, n / 2 + 1); }

}  // namespace

uint64_t TextRanks::bytes_for(uint64_t size)
{
    const uint64_t order_bytes = (size + 1) * sizeof(int32_t);
    const uint64_t sort_work = type_bytes(size + 1) + bucket_count(size + 1) * sizeof(int32_t);
    return order_bytes + std::max(sort_work, size * sizeof(uint32_t));
}

bool TextRanks::rank(const uint8_t* block, uint64_t size)
{
    // The suffixes of the block in order, its end first. Each text is the suffix cut at its
    // zero, so equal texts lie together in that order, and the texts order as the suffixes do:
    // they first differ at or before the shorter one's zero. A text equals the one before it
    // when they share every byte to its zero, which the common lengths of neighbouring
    // suffixes tell (taken in text order, each from the one before less one).
    const uint64_t n = size;
    ranks_ = {};
    needed_ = 0;
    if (n == 0) return true;
    // Positions are 32-bit: a block this long is past any heap the check lets through.
    if (!module_heap_can_give(bytes_for(n)) || n >= uint64_t(INT32_MAX)) {
        needed_ = bytes_for(n);
        return false;
    }
    // Each block, besides, only when the heap has a stretch that large.
    std::vector<int32_t> sa;
    if (!module_heap_reserve(sa, n + 1, &needed_)) return false;
    sa.resize(size_t(n + 1));
    {
        std::vector<uint8_t> bits;
        std::vector<int32_t> bucket;
        if (!module_heap_reserve(bits, type_bytes(n + 1), &needed_) ||
            !module_heap_reserve(bucket, bucket_count(n + 1), &needed_))
            return false;
        bits.resize(size_t(type_bytes(n + 1)));
        bucket.resize(size_t(bucket_count(n + 1)));
        const int32_t end = int32_t(n);
        const auto chr = [block, end](int32_t i) { return i < end ? int32_t(block[i]) + 1 : 0; };
        suffix_order(chr, sa.data(), end + 1, kByteKinds, bits.data(), bucket.data());
    }
    // sa[0] is the end. ranks_ holds, for each position, the one before it in order, then
    // whether its text equals that one's, then its rank.
    constexpr uint32_t kFirst = UINT32_MAX;
    if (!module_heap_reserve(ranks_, n, &needed_)) return false;
    ranks_.resize(size_t(n));
    ranks_[size_t(sa[1])] = kFirst;
    for (uint64_t k = 2; k <= n; ++k) ranks_[size_t(sa[k])] = uint32_t(sa[k - 1]);
    const uint8_t* text = block;
    uint64_t common = 0;  // bytes shared with the one before, to the text's zero at most
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(text, 0, size_t(n)));
    for (uint64_t i = 0; i < n; ++i) {
        if (text + i > zero) zero = static_cast<const uint8_t*>(std::memchr(text + i, 0, size_t(n - i)));
        const uint64_t last = uint64_t(zero - text);  // every text ends with its zero
        bool equal = false;
        if (ranks_[size_t(i)] == kFirst) {
            common = 0;
        } else {
            const uint8_t* before = text + ranks_[size_t(i)];
            while (i + common <= last && text[i + common] == before[common]) ++common;
            equal = i + common > last;
        }
        ranks_[size_t(i)] = equal ? 1 : 0;
        if (i == last)
            common = 0;
        else if (common > 0)
            --common;
    }
    uint32_t r = 0;
    for (uint64_t k = 1; k <= n; ++k) {
        const size_t i = size_t(sa[k]);
        if (k > 1 && ranks_[i] == 0) ++r;
        ranks_[i] = r;
    }
    return true;
}

}  // namespace prj
