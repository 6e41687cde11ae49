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
    for (const char* p : noted_) starts.push_back(uint64_t(reinterpret_cast<const uint8_t*>(p) - image));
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
