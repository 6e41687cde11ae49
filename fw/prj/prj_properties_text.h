// The two line forms of the key/value stores and their character encodings.
//
// Escaped form (Properties::load, Properties::store, CanonicalProperties::store): comment
// lines beginning with "#" or "!" after blanks; the key ends at a blank, ":" or "=" (blanks
// around one ":" or "=" belong to the separator); backslash escapes \t \n \f \r, \uXXXX
// (written out as UTF-8) and backslash-byte; a line ending in a single backslash continues
// on the next line, whose leading blanks are skipped.
//
// Canonical form (CanonicalProperties::load): one pair a line, key up to the first "=",
// nothing trimmed, no continuation, the same escapes decoded in place.
//
// Bytes 0x80-0xFF pass through both forms unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "fw/prj/prj_substring_ref.h"

class Properties;

namespace prj {

// Flags of the escaped-form reader. With kPropertyReferences, ${name} in a key or value is
// replaced by what the cursor's reference store holds for name (nothing without a store).
inline constexpr uint32_t kPropertyReferences = 1u;

// Results of the cursor's decoding steps.
inline constexpr int kPropertyCharDecoded = 0;
inline constexpr int kPropertyLineEnd = -1;
inline constexpr int kPropertyBadEscape = -2;
inline constexpr int kPropertyContinuation = -3;

// The reader's position in one physical line (held without its line end).
struct PropertyLineCursor {
    const char* line_start = nullptr;
    const char* line_end = nullptr;
    const char* cursor = nullptr;
    uint32_t flags = 0;
    Properties* references = nullptr;
    // Reference starts (the "$" of a "${") of this line whose name met the line end or a
    // decoding error: reading them again would end the same way, so each is read once.
    std::vector<bool> failed_references;

    void reset(const std::string& line);
    bool at_end() const { return cursor == line_end; }
    // Skips spaces, tabs and form feeds.
    void skip_blanks();
    // The next byte as 0-255, consumed, or -1 at the line end.
    int next_char();
    // Decodes one (possibly escaped) byte onto out: kPropertyCharDecoded, kPropertyBadEscape
    // (a malformed \u escape, its bytes consumed), kPropertyContinuation (a final single
    // backslash) or kPropertyLineEnd.
    int read_key_char(std::string& out);
    // Decodes the rest of the line onto out: kPropertyLineEnd, kPropertyContinuation, or
    // kPropertyBadEscape, where the value ends and the rest of the line is dropped.
    int read_value(std::string& out);
    // After "${": the name up to the first "}" (consumed); empty when the line ends or a
    // decoding error comes first. References inside the name are read in the same loop, not
    // by recursion, so that nesting costs no stack; when one of them fails, every reference
    // around it fails too (each would read the same bytes after it and meet the same end).
    void read_reference_name(std::string& name);

private:
    // One byte or escape onto out, without references (see read_key_char).
    int read_plain_char(std::string& out);
    bool at_reference() const;
    bool reference_known_failed(const char* dollar) const;
};

// The next physical line without its line feed and one carriage return before it; an empty
// line, without reading, from a stream that has already failed.
void read_text_line(std::istream& in, std::string& line);
// Reads one logical line: true with a pair, false for a blank or comment line or when
// nothing could be read. Both outputs are emptied first.
bool read_property_line(std::istream& in, std::string& key, std::string& value, uint32_t flags);

// The escaped forms: control bytes as \t \n \f \r or \u00xx, the bytes ! # : = \ behind a
// backslash, spaces as "\ " (in a value only those before the first other byte).
std::string escape_key(std::string_view key);
std::string escape_key(const substring_ref& key);
inline std::string escape_key(const char* key) { return escape_key(std::string_view(key)); }
std::string escape_value(std::string_view value);
std::string escape_value(const substring_ref& value);
inline std::string escape_value(const char* value) { return escape_value(std::string_view(value)); }
// Cuts the next line off [cur, end): up to the next line feed, which is consumed, without a
// carriage return right before it; a last line without a line feed runs to the end.
substring_ref split_line(const char*& cur, const char* end);
// Cuts the next line off [cur, end) and decodes it in place as the canonical reader does;
// empty ranges for a skipped line (empty, a comment, or an empty key).
void parse_canonical_line(char*& cur, char* end, substring_ref& key, substring_ref& value);
// Decodes the escapes of [begin, end) inside its own bytes; returns the new end.
char* unescape_in_place(char* begin, char* end);

// UTF-8 of a code point (1 to 4 bytes) into a buffer of at least 4 bytes; the position after
// it. Surrogates and values above 0x10FFFF write nothing.
char* utf8_encode(char* out, uint32_t code_point);
void utf8_append(std::string& out, uint32_t code_point);
// Lower-case hexadecimal digits, most significant first.
void hex_digits2(char* out, uint8_t value);
void hex_digits4(char* out, uint16_t value);

}  // namespace prj
