// The key/value stores: lookups, additions, enumeration, reference expansion and the key
// patterns. The line forms are in prj_properties_text.cpp, the XML and query forms in
// prj_properties_xml.cpp.
#include "fw/prj/prj_properties.h"

#include <iostream>

#include "port/module_heap.h"

template class prj::MapOnVector<std::string, std::string, prj::PropertyKeyLess>;
template class prj::MapOnVector<prj::substring_ref, prj::substring_ref, prj::PropertyKeyLess>;

namespace {

std::string_view as_view(const std::string& s) { return s; }
std::string_view as_view(const prj::substring_ref& s) { return std::string_view(s.data(), s.size()); }

// key=value lines in key order, nothing escaped, written in one block.
template <class Map>
void list_pairs(std::ostream& out, Map& map)
{
    std::string text;
    for (const auto& [key, value] : map) {
        text.append(as_view(key));
        text.push_back('=');
        text.append(as_view(value));
        text.push_back('\n');
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

// --- Properties ------------------------------------------------------------------------------

const std::string* Properties::get_property(std::string_view key)
{
    // The chain is followed iteratively to its end.
    for (Properties* store = this; store != nullptr; store = store->defaults_) {
        auto it = store->map_.find(key);
        if (it != store->map_.end()) return &it->second;
    }
    return nullptr;
}

const std::string* Properties::at(std::string_view key)
{
    const std::string* value = get_property(key);
    if (value == nullptr) report_missing("Properties::at()");
    return value;
}

void Properties::set_property(std::string_view key, std::string_view value)
{
    map_.insert(std::string(key), std::string(value));
}

void Properties::list(std::ostream& out) { list_pairs(out, map_); }

void Properties::list() { list(std::cerr); }

std::vector<std::string> Properties::property_names()
{
    std::vector<std::string> names;
    if (defaults_ != nullptr) names = defaults_->property_names();
    names.reserve(names.size() + map_.size());
    for (const auto& entry : map_) names.push_back(entry.first);
    return names;
}

std::string Properties::expand(std::string_view text) { return prj::expand_references(*this, text); }

bool Properties::assign(CanonicalProperties& view)
{
    map_.clear();
    refused_bytes_ = 0;
    CanonicalProperties::Map& other = view.map();
    other.merge();
    // The view's pairs are ordered and unique already: the copies go straight into the sorted
    // entries, one array, with a block of their own for each text too long to be held inside.
    const auto& pairs = other.sorted_entries();
    uint64_t bytes = uint64_t(pairs.size()) * sizeof(Map::value_type);
    const size_t inside = std::string().capacity();
    for (const auto& [key, value] : pairs) {
        if (key.size() > inside) bytes += key.size() + 1;
        if (value.size() > inside) bytes += value.size() + 1;
    }
    if (!module_heap_can_give(bytes)) {
        refused_bytes_ = bytes;
        return false;
    }
    Map::vector_type& entries = map_.sorted_entries();
    entries.reserve(pairs.size());
    for (const auto& [key, value] : pairs)
        entries.emplace_back(std::string(key.data(), key.size()), std::string(value.data(), value.size()));
    return true;
}

// --- CanonicalProperties -------------------------------------------------------------------------

CanonicalProperties::CanonicalProperties(CanonicalProperties&& other) noexcept { take_over(other); }

CanonicalProperties& CanonicalProperties::operator=(CanonicalProperties&& other) noexcept
{
    if (this != &other) take_over(other);
    return *this;
}

void CanonicalProperties::take_over(CanonicalProperties& other) noexcept
{
    // A short text may be copied rather than handed over by the move, so every range is
    // moved to the same offset in the new buffer.
    const char* const old_base = other.text_.data();
    const size_t old_size = other.text_.size();
    text_ = std::move(other.text_);
    map_ = std::move(other.map_);
    counted_ = std::move(other.counted_);
    elements_ = other.elements_;
    refused_bytes_ = other.refused_bytes_;
    const char* const new_base = text_.data();
    auto rebase = [&](prj::substring_ref& r) {
        if (r.begin() >= old_base && r.end() <= old_base + old_size) {
            r = prj::substring_ref(new_base + (r.begin() - old_base), r.size());
        }
    };
    for (auto* entries : {&map_.sorted_entries(), &map_.pending_entries()}) {
        for (auto& [key, value] : *entries) {
            rebase(key);
            rebase(value);
        }
    }
    other.clear();
}

void CanonicalProperties::clear()
{
    text_.clear();
    map_.clear();
    counted_.clear();
    elements_ = 0;
    refused_bytes_ = 0;
}

const prj::substring_ref* CanonicalProperties::find(prj::substring_ref key)
{
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
}

void CanonicalProperties::list(std::ostream& out) { list_pairs(out, map_); }

void CanonicalProperties::list() { list(std::cerr); }

namespace prj {

// --- reference expansion ---------------------------------------------------------------------

std::string expand_references(Properties& store, std::string_view text)
{
    std::string out;
    size_t read = 0;
    for (;;) {
        const size_t open = text.find("${", read);
        if (open == std::string_view::npos) break;
        const size_t close = text.find('}', open + 2);
        if (close == std::string_view::npos) break;
        out.append(text.substr(read, open - read));
        if (const std::string* value = store.get_property(text.substr(open + 2, close - open - 2))) {
            out.append(*value);
        }
        read = close + 1;
    }
    out.append(text.substr(read));
    return out;
}

// --- key patterns ----------------------------------------------------------------------------

namespace {

// The components of a dotted key still to be matched. An empty key has none; "a." has "a"
// and an empty one.
struct KeyComponents {
    const char* cur;
    const char* end;
    bool more;

    explicit KeyComponents(const substring_ref& key) : cur(key.begin()), end(key.end()), more(!key.empty()) {}

    // Takes the next component; false when none is left.
    bool take(substring_ref& component)
    {
        if (!more) return false;
        const char* dot = cur;
        while (dot != end && *dot != '.') ++dot;
        component = substring_ref(cur, static_cast<size_t>(dot - cur));
        more = dot != end;
        cur = more ? dot + 1 : end;
        return true;
    }
};

bool same_bytes(const substring_ref& a, const substring_ref& b)
{
    return PropertyKeyLess::view(a) == PropertyKeyLess::view(b);
}

bool path_from_slash(const char* p, const char* end, KeyComponents key);

// p is just after a single "/": one segment against one component, then the rest.
bool path_segment(const char* p, const char* end, KeyComponents key)
{
    if (p == end) return false;  // the pattern ends right after a "/"
    const char* seg_end = p;
    while (seg_end != end && *seg_end != '/') ++seg_end;
    const substring_ref segment(p, static_cast<size_t>(seg_end - p));
    substring_ref component;
    if (!key.take(component)) return false;
    if (!(segment.size() == 1 && segment[0] == '*') && !same_bytes(segment, component)) return false;
    return path_from_slash(seg_end, end, key);
}

// p is at a "/" or at the end of the pattern.
bool path_from_slash(const char* p, const char* end, KeyComponents key)
{
    if (p == end) return !key.more;
    if (*p != '/') return false;
    if (p + 1 != end && p[1] == '/') {
        // "//": the rest may match after any number of leading components.
        p += 2;
        for (;;) {
            if (path_segment(p, end, key)) return true;
            substring_ref skipped;
            if (!key.take(skipped)) return false;
        }
    }
    return path_segment(p + 1, end, key);
}

bool is_pattern_mark(char c) { return c == '?' || c == '.' || c == '*'; }

bool pattern_after_star(substring_ref pattern, KeyComponents key);

// Step 2 onwards: a "?" or a literal against the next component, then "." or "*" or the end.
bool pattern_component(substring_ref pattern, KeyComponents key)
{
    for (;;) {
        const substring_ref token = next_pattern_token(pattern);
        substring_ref component;
        if (token.empty() || (token.size() == 1 && token[0] != '?' && is_pattern_mark(token[0]))) return false;
        if (!key.take(component)) return false;
        if (!(token.size() == 1 && token[0] == '?') && !same_bytes(token, component)) return false;
        if (pattern.empty() && !key.more) return true;
        const substring_ref next = next_pattern_token(pattern);
        if (next.size() != 1) return false;
        if (next[0] == '*') return pattern_after_star(pattern, key);
        if (next[0] != '.') return false;
    }
}

// Step 4: the rest of the pattern after the remaining key or any later component.
bool pattern_after_star(substring_ref pattern, KeyComponents key)
{
    for (;;) {
        if (pattern_component(pattern, key)) return true;
        substring_ref skipped;
        if (!key.take(skipped)) return false;
    }
}

}  // namespace

bool match_key_path(substring_ref pattern, substring_ref key)
{
    if (pattern.empty() || pattern[0] != '/') return false;
    return path_from_slash(pattern.begin(), pattern.end(), KeyComponents(key));
}

bool match_key_pattern(substring_ref pattern, substring_ref key)
{
    const KeyComponents components(key);
    if (!pattern.empty() && pattern[0] == '*') {
        next_pattern_token(pattern);
        return pattern_after_star(pattern, components);
    }
    return pattern_component(pattern, components);
}

substring_ref next_pattern_token(substring_ref& pattern)
{
    const char* begin = pattern.begin();
    const char* end = begin;
    if (end != pattern.end()) {
        if (is_pattern_mark(*end)) {
            ++end;
        } else {
            while (end != pattern.end() && !is_pattern_mark(*end)) ++end;
        }
    }
    pattern.remove_prefix(static_cast<size_t>(end - begin));
    return substring_ref(begin, static_cast<size_t>(end - begin));
}

}  // namespace prj
