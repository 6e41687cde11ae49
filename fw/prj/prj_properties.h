// The framework's key/value stores behind the game's text data files.
//
// Properties owns copies of its keys and values, reads and writes the escaped text form,
// writes an XML form, reads and writes a query-string form and can fall back to a defaults
// store. CanonicalProperties is a read-only view over one text buffer that it owns: loading
// cuts the buffer into lines and decodes keys and values in place, so its pairs are ranges
// into that buffer and no key or value is allocated on its own.
//
// Both sit on prj::MapOnVector: additions are collected and sorted once at the next lookup,
// and of equal keys the first added wins (so the first of duplicate lines in a file). Keys
// order by their bytes taken as unsigned, a shorter prefix first ("a.10" before "a.9", "B"
// before "a"). A lookup may merge, so even lookups must not run on two threads at once.
//
// The stores give keys no special meaning. By the convention of the data files a list N is
// a key "N.length" with the element count in decimal followed by one key "N.i.field" per
// element i (from 0) and field, and a key "version" holds the data version of a file, which
// each reader compares with its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "fw/prj/prj_map_on_vector.h"
#include "fw/prj/prj_substring_ref.h"

namespace prj {

// The key order of both stores: bytes compared as unsigned, then the shorter first.
struct PropertyKeyLess {
    static std::string_view view(std::string_view s) { return s; }
    static std::string_view view(const char* s) { return s; }
    static std::string_view view(const substring_ref& s) { return std::string_view(s.data(), s.size()); }

    template <class A, class B>
    bool operator()(const A& a, const B& b) const
    {
        return view(a) < view(b);
    }
};

}  // namespace prj

class CanonicalProperties;

class Properties {
public:
    using Map = prj::MapOnVector<std::string, std::string, prj::PropertyKeyLess>;

    Properties() = default;
    // A store whose missing keys are looked up in defaults (not owned; must not lead back
    // to this store).
    explicit Properties(Properties* defaults) : defaults_(defaults) {}

    // The stored value, else the defaults chain's, else null.
    const std::string* get_property(std::string_view key);
    // The same lookup; a missing key forms the report "Properties::at()", which goes nowhere.
    const std::string* at(std::string_view key);
    // Adds a copy of the pair; it takes effect at the next access, and a key set twice
    // before that keeps its first value.
    void set_property(std::string_view key, std::string_view value);

    // Replaces the content with the pairs of the escaped text form; the bytes form reads the
    // text where it lies, without a copy. False, the store left empty, when the module heap
    // cannot give what the pairs need (refused_bytes() says how much that was).
    bool load(std::istream& in, uint32_t flags = 0);
    bool load(const char* data, size_t size, uint32_t flags = 0);
    // Writes the escaped text form, stamped with the current UTC time or the given text.
    void store(std::ostream& out, std::string_view comment);
    void store(std::ostream& out, std::string_view comment, std::string_view timestamp);
    // key=value lines in key order, nothing escaped; without a stream to standard error.
    void list(std::ostream& out);
    void list();
#if KOVRA_OPTIMIZED
    // The XML properties document.
    std::ostream& store_to_xml(std::ostream& out, std::string_view comment);
#endif
    // Replaces out with "k=v&k=v..." of the percent-encoded pairs in key order. The query
    // form has no empty key: a pair with one is written "=v", which load_from_query reads as
    // the key v with an empty value, so such a pair does not survive the round trip.
    void to_query(std::string& out);
    // Replaces the content with the pairs of a query text.
    void load_from_query(std::string_view query);

    // The names of the defaults chain (deepest store first), then this store's keys.
    std::vector<std::string> property_names();
    // The text with every ${name} replaced by the name's value (nothing when missing).
    std::string expand(std::string_view text);
    // Replaces the content with copies of the view's pairs; false, the store left empty, when
    // the module heap cannot give them.
    bool assign(CanonicalProperties& view);
    // The bytes the module heap could not give to the last load or assign; 0 when it could.
    uint64_t refused_bytes() const { return refused_bytes_; }

    // Receives the reports of missing keys; produces no output.
    static void report_missing(std::string_view) {}

    Map& map() { return map_; }
    Properties* defaults() const { return defaults_; }

private:
    Map map_;
    Properties* defaults_ = nullptr;
    uint64_t refused_bytes_ = 0;
};

class CanonicalProperties {
public:
    using Map = prj::MapOnVector<prj::substring_ref, prj::substring_ref, prj::PropertyKeyLess>;

    CanonicalProperties() = default;
    // The ranges point into the owned text, so a copy would point into the original; moving
    // carries them over to the new owner.
    CanonicalProperties(const CanonicalProperties&) = delete;
    CanonicalProperties& operator=(const CanonicalProperties&) = delete;
    CanonicalProperties(CanonicalProperties&& other) noexcept;
    CanonicalProperties& operator=(CanonicalProperties&& other) noexcept;

    // Empties the text and the map, keeping the allocated capacity.
    void clear();
    // Clears, copies the whole input into the text and parses it in the canonical line form.
    // False, the store left empty, when the module heap cannot give the copy or the pairs.
    bool load(std::istream& in);
    bool load(const char* data, size_t size);
    // Adds one pair per key/value line of a range of the text buffer, decoded in place; the
    // pairs' array is sized by the lines that can hold a key, so that lines without one (empty
    // lines, comments) cost nothing. False, nothing added, when the heap cannot give it.
    bool parse(prj::substring_ref range);

    // The value of the key, or null. No defaults.
    const prj::substring_ref* find(prj::substring_ref key);

    void store(std::ostream& out, std::string_view comment);
    void store(std::ostream& out, std::string_view comment, std::string_view timestamp);
    void list(std::ostream& out);
    void list();

    static void report_missing(std::string_view) {}

    // Typed reading. The required forms report a missing key (report_missing) and give the
    // zero value; the forms with a default give the default and report nothing. Numbers take
    // the longest valid prefix after blanks and a sign; no digits read 0.
    int32_t get_int(std::string_view key);
    int32_t get_int(std::string_view key, int32_t def);
    uint32_t get_uint(std::string_view key, uint32_t def);
    float get_float(std::string_view key);
    float get_float(std::string_view key, float def);
    // Vectors "(x,y)", "(x,y,z)", "(x,y,z,w)": zeroed first, missing components stay 0.
    void get_vec2(std::string_view key, float* out);
    void get_vec3(std::string_view key, float* out);
    void get_vec4(std::string_view key, float* out);
    std::string get_string(std::string_view key);
    std::string get_string(std::string_view key, std::string_view def);
    uint64_t get_u64(std::string_view key);
    uint64_t get_u64(std::string_view key, uint64_t def);
    static void to_vec2(prj::substring_ref value, float* out);
    static void to_vec3(prj::substring_ref value, float* out);
    static void to_vec4(prj::substring_ref value, float* out);
    bool has(std::string_view key) { return find(prj::substring_ref(key.data(), key.size())) != nullptr; }

    // The element count of a list key: 0 when missing or negative, and 0 (refused) when it
    // exceeds the pairs of the store that the lists counted before it have not taken. Each
    // element takes at least one pair of its own, lists inside elements too, so the elements
    // of all the lists of a text cannot outnumber its pairs. A list counted again gets the
    // count it got the first time; the text's first count after a load or a change starts over.
    size_t get_count(std::string_view key);

    // A place in the key order for lookups that walk the keys in about that order (a list's
    // elements and their fields): each search starts where the last one through the same place
    // ended, so a key costs the logarithm of its distance from the one before, not of the
    // store's size. The answers are those of find and get_count.
    struct Place {
        size_t at = 0;
    };
    const prj::substring_ref* find(Place& near, std::string_view key);
    size_t get_count(Place& near, std::string_view key);

    // Empties the store and gives its memory back.
    static void swap_clear(CanonicalProperties& store);

    // Whether the module heap can give count elements of element_size bytes, the memory that a
    // reader is about to ask for what the text sizes (counted without overflow). The first
    // refusal is kept: refused_bytes() gives its bytes, and every later ask of this text is
    // refused too, so that a reader can check once, when its walk is done. A load clears it.
    bool can_hold(uint64_t count, uint64_t element_size);
    // The bytes of the first refusal since the last load or clear; 0 when none.
    uint64_t refused_bytes() const { return refused_bytes_; }

    // A key written into a caller's fixed buffer. Appending to a copy extends the text
    // after this key's end without moving the end of the original, so element readers take
    // it by value; text past the buffer's limit is cut.
    struct KeyBuilder {
        char* begin;
        char* end;
        char* limit;

        KeyBuilder operator+(std::string_view text) const;
        KeyBuilder operator+(uint64_t number) const;
        std::string_view view() const { return std::string_view(begin, size_t(end - begin)); }
    };

    // Reads the list under key (key + ".length", then element i under key + "." + i) with
    // read_element(store, element key, element), found next to the element's type. A count
    // of 0 leaves the vector as it was; otherwise it is resized to exactly the count. A count
    // whose elements the module heap cannot give is refused (can_hold) and leaves it as well.
    template <class T>
    void read_array(KeyBuilder key, std::vector<T>& out)
    {
        const KeyBuilder dot = key + ".";
        const size_t count = get_count((dot + "length").view());
        if (count == 0 || !can_hold(count, sizeof(T))) return;
        out.resize(count);
        for (size_t i = 0; i < count; ++i) read_element(*this, dot + uint64_t(i), out[i]);
    }

    // The index of the first element whose name equals name, or -1; an empty name gives -1.
    template <class T>
    static int32_t find_by_name(const std::vector<T>& list, std::string_view name)
    {
        if (name.empty()) return -1;
        for (size_t i = 0; i < list.size(); ++i)
            if (std::string_view(list[i].name) == name) return int32_t(i);
        return -1;
    }

    Map& map() { return map_; }
    const std::string& text() const { return text_; }

private:
    void take_over(CanonicalProperties& other) noexcept;
    // The index of the first pair whose key is not less than key, searched outward from near.
    size_t lower_bound_near(size_t near, std::string_view key);
    // get_count for the pair at index at, whose key was looked up.
    size_t count_at(size_t at);
    // Parses the whole text; a refusal gives the text's memory back, keeping refused_bytes().
    bool parse_text();

    std::string text_;
    Map map_;
    // Per pair (in key order), whether get_count gave its list a count; the elements given.
    std::vector<bool> counted_;
    size_t elements_ = 0;
    uint64_t refused_bytes_ = 0;
};

namespace prj {

// The text with every ${name} replaced by the value of name in the store (nothing when
// missing); an unterminated "${" and the rest after it are copied unchanged. Inserted values
// are not expanded again.
std::string expand_references(Properties& store, std::string_view text);

// Key patterns over dotted keys (components separated by "."); pattern first, key second.
// match_key_path: "/"-separated segments, "*" for any one component, "//" for any number of
// leading components: "/a/*" matches "a.x", "//b" matches "b" and "x.y.b".
bool match_key_path(substring_ref pattern, substring_ref key);
// match_key_pattern: "?" for one component, "." between components, "*" for one or more
// components before what follows it: "a.?.c" matches "a.b.c", "*c" every key ending in ".c".
bool match_key_pattern(substring_ref pattern, substring_ref key);
// Cuts the next token off a key pattern: "?", "." or "*" alone, or a run of other bytes.
substring_ref next_pattern_token(substring_ref& pattern);

}  // namespace prj

extern template class prj::MapOnVector<std::string, std::string, prj::PropertyKeyLess>;
extern template class prj::MapOnVector<prj::substring_ref, prj::substring_ref, prj::PropertyKeyLess>;
