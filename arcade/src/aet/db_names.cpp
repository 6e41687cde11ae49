// The names of a database's entries.
#include "arcade/src/aet/db_names.h"

#include <algorithm>
#include <cstring>

void DbNames::take(const uint8_t* image, uint64_t size)
{
    image_ = image;
    runs_.clear();
    text_.clear();
    std::vector<uint64_t> starts;
    starts.reserve(noted_.size());
    // A name outside the image (a field of no name reads as "") is no name of the file.
    const uintptr_t from = reinterpret_cast<uintptr_t>(image);
    for (const char* p : noted_) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(p);
        if (at >= from && at - from < size) starts.push_back(uint64_t(at - from));
    }
    noted_.clear();
    std::sort(starts.begin(), starts.end());
    // A name that starts at or before the end of the run before it ends with that run; any
    // other starts a run of its own, searched for its zero from there: each byte once.
    for (const uint64_t start : starts) {
        if (!runs_.empty() && start <= runs_.back().end) continue;
        const void* zero = std::memchr(image + start, 0, size_t(size - start));
        if (!zero) continue;
        runs_.push_back(Run{start, uint64_t(static_cast<const uint8_t*>(zero) - image), 0});
    }
    size_t total = 0;
    for (Run& r : runs_) {
        r.at = total;
        total += size_t(r.end - r.start) + 1;
    }
    text_.resize(total);
    for (const Run& r : runs_) std::memcpy(text_.data() + r.at, image + r.start, size_t(r.end - r.start) + 1);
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

void DbNames::rank()
{
    // Prefix doubling: after the step of length h, ranks_[i] orders the texts from i by their
    // first h bytes (a text ends at its zero, which orders before every byte). A step orders
    // the pairs (rank of the first h bytes, rank of the h bytes after them) with two counting
    // sorts; the texts shorter than h are whole in their first rank and pair it with 0.
    const size_t n = text_.size();
    ranks_.assign(n, 0);
    if (n == 0) return;
    std::vector<uint32_t> end(n);  // position of the zero that ends the text from each byte
    size_t longest = 0;
    for (size_t i = n; i-- > 0;) {
        end[i] = text_[i] == 0 ? uint32_t(i) : end[i + 1];
        longest = std::max(longest, size_t(end[i] - i));
    }
    for (size_t i = 0; i < n; ++i) ranks_[i] = uint8_t(text_[i]);
    uint32_t kinds = 256;  // ranks lie below
    bool distinct = false;
    std::vector<uint32_t> second(n), order(n), sorted(n), count;
    for (size_t h = 1; h <= longest && !distinct; h *= 2) {
        for (size_t i = 0; i < n; ++i) second[i] = i + h <= end[i] ? ranks_[i + h] + 1 : 0;
        // By the second rank, then (stably) by the first.
        count.assign(size_t(kinds) + 2, 0);
        for (size_t i = 0; i < n; ++i) ++count[second[i] + 1];
        for (size_t k = 1; k < count.size(); ++k) count[k] += count[k - 1];
        for (size_t i = 0; i < n; ++i) order[count[second[i]]++] = uint32_t(i);
        count.assign(size_t(kinds) + 1, 0);
        for (size_t i = 0; i < n; ++i) ++count[ranks_[i] + 1];
        for (size_t k = 1; k < count.size(); ++k) count[k] += count[k - 1];
        for (const uint32_t i : order) sorted[count[ranks_[i]]++] = i;
        // Dense new ranks: equal pairs share one.
        uint32_t next = 0;
        for (size_t k = 0; k < n; ++k) {
            const uint32_t i = sorted[k], before = k ? sorted[k - 1] : 0;
            if (k && (ranks_[i] != ranks_[before] || second[i] != second[before])) ++next;
            order[i] = next;
        }
        ranks_.swap(order);
        kinds = next + 1;
        distinct = kinds == n;
    }
}

uint32_t DbNames::rank_of(std::string_view name) const
{
    // "" for a name not noted is the empty text, which orders first.
    const uintptr_t p = reinterpret_cast<uintptr_t>(name.data());
    const uintptr_t text = reinterpret_cast<uintptr_t>(text_.data());
    if (ranks_.empty() || p < text || p >= text + text_.size()) return 0;
    return ranks_[size_t(p - text)];
}
