// The names of a database's entries.
#include "arcade/src/aet/db_names.h"

#include <algorithm>
#include <cstring>

#include "port/module_heap.h"

bool DbNames::heap_gives(uint64_t bytes)
{
    if (module_heap_can_give(bytes)) return true;
    wanted_ = bytes;
    return false;
}

bool DbNames::reserve(uint64_t count) { return module_heap_reserve(noted_, count, &wanted_); }

bool DbNames::take(const uint8_t* image, uint64_t size)
{
    image_ = image;
    runs_.clear();
    text_.clear();
    ranks_.clear();
    // The starts, and a run at most for each.
    if (!heap_gives(uint64_t(noted_.size()) * (sizeof(uint64_t) + sizeof(Run)))) return false;
    std::vector<uint64_t> starts;
    if (!module_heap_reserve(starts, noted_.size(), &wanted_)) return false;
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
    if (!module_heap_reserve(runs_, starts.size(), &wanted_)) return false;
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
    if (!module_heap_reserve(text_, total, &wanted_)) {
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
    if (ranks_.rank(reinterpret_cast<const uint8_t*>(text_.data()), text_.size())) return true;
    wanted_ = ranks_.needed();
    return false;
}

uint32_t DbNames::rank_of(std::string_view name) const
{
    // "" for a name not noted is the empty text, which orders first.
    const uintptr_t p = reinterpret_cast<uintptr_t>(name.data());
    const uintptr_t text = reinterpret_cast<uintptr_t>(text_.data());
    if (ranks_.empty() || p < text || p >= text + text_.size()) return 0;
    return ranks_.at(uint64_t(p - text));
}

void DbNames::forget_ranks() { ranks_.clear(); }

std::string DbNames::too_large(uint64_t bytes)
{
    return "too large for the module heap: " + std::to_string(bytes) + " bytes needed";
}
