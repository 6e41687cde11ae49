// The names of a database's entries.
#include "arcade/src/aet/db_names.h"

#include <algorithm>
#include <cstring>

#include "port/module_heap.h"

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

bool DbNames::heap_gives(uint64_t bytes)
{
    if (module_heap_can_give(bytes)) return true;
    wanted_ = bytes;
    return false;
}

bool DbNames::reserve(uint64_t count)
{
    if (!heap_gives(count * sizeof(const char*))) return false;
    noted_.reserve(size_t(count));
    return true;
}

bool DbNames::take(const uint8_t* image, uint64_t size)
{
    image_ = image;
    runs_.clear();
    text_.clear();
    ranks_.clear();
    // The starts, and a run at most for each.
    if (!heap_gives(uint64_t(noted_.size()) * (sizeof(uint64_t) + sizeof(Run)))) return false;
    std::vector<uint64_t> starts;
    starts.reserve(noted_.size());
    // A name outside the image (a field of no name reads as "") is no name of the file.
    const uintptr_t from = reinterpret_cast<uintptr_t>(image);
    for (const char* p : noted_) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(p);
        if (at >= from && at - from < size) starts.push_back(uint64_t(at - from));
    }
    noted_ = {};
    std::sort(starts.begin(), starts.end());
    // A name that starts at or before the end of the run before it ends with that run; any
    // other starts a run of its own, searched for its zero from there: each byte once.
    runs_.reserve(starts.size());
    for (const uint64_t start : starts) {
        if (!runs_.empty() && start <= runs_.back().end) continue;
        const void* zero = std::memchr(image + start, 0, size_t(size - start));
        if (!zero) continue;
        runs_.push_back(Run{start, uint64_t(static_cast<const uint8_t*>(zero) - image), 0});
    }
    starts = {};
    uint64_t total = 0;
    for (Run& r : runs_) {
        r.at = size_t(total);
        total += r.end - r.start + 1;
    }
    if (!heap_gives(total)) {
        runs_.clear();
        return false;
    }
    text_.resize(size_t(total));
    for (const Run& r : runs_) std::memcpy(text_.data() + r.at, image + r.start, size_t(r.end - r.start) + 1);
    return true;
}

std::string_view DbNames::name(const char* p) const
{
    const uintptr_t b = reinterpret_cast<uintptr_t>(p);
    const uintptr_t image = reinterpret_cast<uintptr_t>(image_);
    if (!image_ || b < image) return "";
    const uint64_t at = uint64_t(b - image);
    auto run = std::upper_bound(runs_.begin(), runs_.end(), at, [](uint64_t v, const Run& r) { return v < r.start; });
    if (run == runs_.begin()) return "";
    --run;
    if (at > run->end) return "";
    return std::string_view(text_.data() + run->at + (at - run->start), size_t(run->end - at));
}

bool DbNames::rank()
{
    // The suffixes of the copies in order, the copies' end first. Each text is the suffix cut
    // at its zero, so equal texts lie together in that order, and the texts order as the
    // suffixes do: they first differ at or before the shorter one's zero. A text equals the
    // one before it when they share every byte to its zero, which the common lengths of
    // neighbouring suffixes tell (taken in text order, each from the one before less one).
    const uint64_t n = text_.size();
    ranks_.clear();
    if (n == 0) return true;
    const uint64_t order_bytes = (n + 1) * sizeof(int32_t);
    const uint64_t sort_work = type_bytes(n + 1) + bucket_count(n + 1) * sizeof(int32_t);
    if (!heap_gives(order_bytes + std::max(sort_work, n * sizeof(uint32_t)))) return false;
    // Positions are 32-bit: a copy this long is past any heap the check above lets through.
    if (n >= uint64_t(INT32_MAX)) {
        wanted_ = order_bytes + n * sizeof(uint32_t);
        return false;
    }
    std::vector<int32_t> sa(size_t(n + 1));
    {
        std::vector<uint8_t> bits(size_t(type_bytes(n + 1)));
        std::vector<int32_t> bucket(size_t(bucket_count(n + 1)));
        const uint8_t* text = reinterpret_cast<const uint8_t*>(text_.data());
        const int32_t end = int32_t(n);
        const auto chr = [text, end](int32_t i) { return i < end ? int32_t(text[i]) + 1 : 0; };
        suffix_order(chr, sa.data(), end + 1, kByteKinds, bits.data(), bucket.data());
    }
    // sa[0] is the end. ranks_ holds, for each position, the one before it in order, then
    // whether its text equals that one's, then its rank.
    constexpr uint32_t kFirst = UINT32_MAX;
    ranks_.resize(size_t(n));
    ranks_[size_t(sa[1])] = kFirst;
    for (uint64_t k = 2; k <= n; ++k) ranks_[size_t(sa[k])] = uint32_t(sa[k - 1]);
    const char* text = text_.data();
    uint64_t common = 0;  // bytes shared with the one before, to the text's zero at most
    const char* zero = static_cast<const char*>(std::memchr(text, 0, size_t(n)));
    for (uint64_t i = 0; i < n; ++i) {
        if (text + i > zero) zero = static_cast<const char*>(std::memchr(text + i, 0, size_t(n - i)));
        const uint64_t last = uint64_t(zero - text);  // every copy ends with its zero
        bool equal = false;
        if (ranks_[size_t(i)] == kFirst) {
            common = 0;
        } else {
            const char* before = text + ranks_[size_t(i)];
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

uint32_t DbNames::rank_of(std::string_view name) const
{
    // "" for a name not noted is the empty text, which orders first.
    const uintptr_t p = reinterpret_cast<uintptr_t>(name.data());
    const uintptr_t text = reinterpret_cast<uintptr_t>(text_.data());
    if (ranks_.empty() || p < text || p >= text + text_.size()) return 0;
    return ranks_[size_t(p - text)];
}

void DbNames::forget_ranks() { ranks_ = {}; }

std::string DbNames::too_large(uint64_t bytes)
{
    return "too large for the module heap: " + std::to_string(bytes) + " bytes needed";
}
