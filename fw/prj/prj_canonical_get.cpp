// Typed reading over the canonical property store.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>

#include "fw/prj/prj_properties.h"
#include "fw/prj/prj_scanf.h"
#include "port/module_heap.h"

namespace {

// Names the failed lookup as the call would be written, so key speed gives
// CanonicalProperties::get("speed").
void report(std::string_view key)
{
    std::string text = "CanonicalProperties::get(\"";
    text.append(key);
    text += "\")";
    CanonicalProperties::report_missing(text);
}

// The format must hold exactly count conversions: four pointers are passed every time, and only
// the format keeps the scan to the first count of them. Zeroing first gives 0 to the components
// the scan does not store.
void scan_vector(prj::substring_ref value, float* out, int count, const char* format)
{
    for (int i = 0; i < count; ++i) out[i] = 0.0f;
    // The scanner reads a counted text; a copy gives it its terminator.
    const std::string text(value.data(), value.size());
    size_t size = text.size();
    prj::SNSCANF(text.c_str(), &size, format, &out[0], &out[1], &out[2], &out[3]);
}

// Reads the leading decimal digits, so "12ab" gives 12. Text without a number, or a number past 64
// bits, gives 0.
uint64_t to_u64(prj::substring_ref value)
{
    std::istringstream in(std::string(value.data(), value.size()));
    uint64_t number = 0;
    if (!(in >> number)) return 0;
    return number;
}

const prj::substring_ref* find_key(CanonicalProperties& store, std::string_view key)
{
    return store.find(prj::substring_ref(key.data(), key.size()));
}

}  // namespace

// The getters without a default report a missing key and answer zero or an empty string; those
// with a default answer it silently. A key that is present never falls back to the default,
// whatever its text converts to.
int32_t CanonicalProperties::get_int(std::string_view key)
{
    if (const prj::substring_ref* v = find_key(*this, key)) return v->to_long(10);
    report(key);
    return 0;
}

int32_t CanonicalProperties::get_int(std::string_view key, int32_t def)
{
    const prj::substring_ref* v = find_key(*this, key);
    return v ? v->to_long(10) : def;
}

uint32_t CanonicalProperties::get_uint(std::string_view key, uint32_t def)
{
    const prj::substring_ref* v = find_key(*this, key);
    return v ? v->to_ulong(10) : def;
}

float CanonicalProperties::get_float(std::string_view key)
{
    if (const prj::substring_ref* v = find_key(*this, key)) return v->to_float();
    report(key);
    return 0.0f;
}

float CanonicalProperties::get_float(std::string_view key, float def)
{
    const prj::substring_ref* v = find_key(*this, key);
    return v ? v->to_float() : def;
}

void CanonicalProperties::to_vec2(prj::substring_ref value, float* out) { scan_vector(value, out, 2, "(%f,%f)"); }
void CanonicalProperties::to_vec3(prj::substring_ref value, float* out) { scan_vector(value, out, 3, "(%f,%f,%f)"); }
void CanonicalProperties::to_vec4(prj::substring_ref value, float* out) { scan_vector(value, out, 4, "(%f,%f,%f,%f)"); }

void CanonicalProperties::get_vec2(std::string_view key, float* out)
{
    if (const prj::substring_ref* v = find_key(*this, key)) return to_vec2(*v, out);
    report(key);
    out[0] = out[1] = 0.0f;
}

void CanonicalProperties::get_vec3(std::string_view key, float* out)
{
    if (const prj::substring_ref* v = find_key(*this, key)) return to_vec3(*v, out);
    report(key);
    out[0] = out[1] = out[2] = 0.0f;
}

void CanonicalProperties::get_vec4(std::string_view key, float* out)
{
    if (const prj::substring_ref* v = find_key(*this, key)) return to_vec4(*v, out);
    report(key);
    out[0] = out[1] = out[2] = out[3] = 0.0f;
}

std::string CanonicalProperties::get_string(std::string_view key)
{
    if (const prj::substring_ref* v = find_key(*this, key)) return std::string(v->data(), v->size());
    report(key);
    return std::string();
}

std::string CanonicalProperties::get_string(std::string_view key, std::string_view def)
{
    const prj::substring_ref* v = find_key(*this, key);
    return v ? std::string(v->data(), v->size()) : std::string(def);
}

uint64_t CanonicalProperties::get_u64(std::string_view key)
{
    if (const prj::substring_ref* v = find_key(*this, key)) return to_u64(*v);
    report(key);
    return 0;
}

uint64_t CanonicalProperties::get_u64(std::string_view key, uint64_t def)
{
    const prj::substring_ref* v = find_key(*this, key);
    return v ? to_u64(*v) : def;
}

size_t CanonicalProperties::get_count(std::string_view key)
{
    // The distance from begin is the pair's index in sorted_entries, which count_at expects. A
    // missing key is an empty list and is not reported.
    const auto it = map_.find(prj::substring_ref(key.data(), key.size()));
    return it == map_.end() ? 0 : count_at(size_t(it - map_.begin()));
}

// Limits the element counts a store may claim, so that a caller sizing arrays by them is bounded
// by the pairs really present. With 10 pairs, a count of 6 is granted and leaves 4; a further
// count of 5 is then answered with 0, while one of 4 passes.
size_t CanonicalProperties::count_at(size_t at)
{
    const int32_t count = map_.sorted_entries()[at].second.to_long(10);
    if (count <= 0) return 0;
    const size_t pairs = map_.size();
    // A different number of pairs means the marks no longer fit the indexes, so the tally starts
    // again.
    if (counted_.size() != pairs) {
        counted_.assign(pairs, false);
        elements_ = 0;
    }
    // A count already granted is not charged a second time, so the same key can be asked for
    // repeatedly.
    if (counted_[at]) return size_t(count);
    // Each element takes at least one pair of its own, and no pair serves two elements.
    if (size_t(count) > pairs - elements_) return 0;
    counted_[at] = true;
    elements_ += size_t(count);
    return size_t(count);
}

// Finds the first pair whose key is not below key, cheaply when it lies close to near. From near
// 10 with the answer at 17, the probes 11 and 13 are below and 17 is not, leaving 14 to 17 for the
// binary search.
size_t CanonicalProperties::lower_bound_near(size_t near, std::string_view key)
{
    map_.merge();
    const Map::vector_type& pairs = map_.sorted_entries();
    const size_t n = pairs.size();
    const prj::PropertyKeyLess less;
    auto below = [&](size_t i) { return less(pairs[i].first, key); };
    // A place kept from a larger store may lie past the end; it then searches backward from the
    // end.
    if (near > n) near = n;
    // The answer lies in [lo, hi]: steps that double outward from near bound it, then a binary
    // search inside the bound finds it.
    size_t lo = 0, hi = n;
    if (near < n && below(near)) {
        lo = near + 1;
        for (size_t step = 1;; step *= 2) {
            const size_t probe = lo + step - 1;
            if (probe >= n) break;
            if (!below(probe)) {
                hi = probe;
                break;
            }
            lo = probe + 1;
        }
    } else {
        // Pair near is not below key, or near is the end, so the answer is at near or before it.
        // If no probe is below, lo stays 0.
        hi = near;
        for (size_t step = 1; hi > 0; step *= 2) {
            const size_t probe = hi > step ? hi - step : 0;
            if (below(probe)) {
                lo = probe + 1;
                break;
            }
            hi = probe;
        }
    }
    return size_t(std::lower_bound(pairs.begin() + std::ptrdiff_t(lo), pairs.begin() + std::ptrdiff_t(hi), key,
                                   [&](const Map::value_type& e, std::string_view k) { return less(e.first, k); }) -
                  pairs.begin());
}

const prj::substring_ref* CanonicalProperties::find(Place& near, std::string_view key)
{
    // The place moves even when the key is missing, so lookups made in key order each start next
    // to the last one.
    near.at = lower_bound_near(near.at, key);
    auto& pairs = map_.sorted_entries();
    // The pair found is not below key; it is equal only if key is not below it either.
    if (near.at == pairs.size() || prj::PropertyKeyLess()(key, pairs[near.at].first)) return nullptr;
    return &pairs[near.at].second;
}

size_t CanonicalProperties::get_count(Place& near, std::string_view key)
{
    // find must run first, since it sets the index that count_at reads.
    return find(near, key) ? count_at(near.at) : 0;
}

// Swapping with a local store releases the old contents when it goes out of scope. The counters
// are reset too, so can_hold no longer remembers an earlier refusal.
void CanonicalProperties::swap_clear(CanonicalProperties& store)
{
    CanonicalProperties empty;
    std::swap(store.text_, empty.text_);
    std::swap(store.map_, empty.map_);
    std::swap(store.counted_, empty.counted_);
    store.elements_ = 0;
    store.refused_bytes_ = 0;
}

bool CanonicalProperties::can_hold(uint64_t count, uint64_t element_size)
{
    // One refusal makes every later request fail as well, however small, until the record is
    // reset.
    if (refused_bytes_ != 0) return false;
    // A product past 64 bits is no size any heap gives.
    const uint64_t bytes = element_size != 0 && count > UINT64_MAX / element_size ? UINT64_MAX : count * element_size;
    if (module_heap_can_give(bytes)) return true;
    // Zero means nothing was refused, so a refused request of 0 bytes is recorded as 1.
    refused_bytes_ = bytes != 0 ? bytes : 1;
    return false;
}

// Text beyond the limit is cut without notice. The source keeps its own end, so a prefix can be
// extended again, but the new text is written over the earlier extension; use one key before
// building the next from the same prefix.
CanonicalProperties::KeyBuilder CanonicalProperties::KeyBuilder::operator+(std::string_view text) const
{
    KeyBuilder out = *this;
    const size_t room = size_t(limit - end);
    const size_t n = text.size() < room ? text.size() : room;
    for (size_t i = 0; i < n; ++i) out.end[i] = text[i];
    out.end += n;
    return out;
}

CanonicalProperties::KeyBuilder CanonicalProperties::KeyBuilder::operator+(uint64_t number) const
{
    // The largest 64-bit number has 20 digits, so the conversion always fits.
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return *this + std::string_view(digits, size_t(end - digits));
}
