// The escaped and canonical line forms of the key/value stores.
#include "fw/prj/prj_properties_text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <istream>
#include <new>
#include <ostream>

#include "arcade/prj/prj_time.h"
#include "fw/prj/prj_properties.h"
#include "fw/prj/prj_scanf.h"
#include "fw/prj/prj_string.h"
#include "port/module_heap.h"

namespace prj {

namespace {

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\f'; }
bool is_key_separator(int c) { return is_blank(c) || c == ':' || c == '='; }

bool is_surrogate(uint32_t code_point) { return code_point >= 0xD800 && code_point <= 0xDFFF; }

// The physical lines of a text where it lies, each up to its line feed without one carriage
// return before it. As a stream read line by line does, a last line without a line feed still
// counts, and reading past the last line fails and gives an empty line.
struct TextLines {
    const char* cur;
    const char* end;
    bool failed = false;

    // Lines of a text whose bytes stay where they are while it is read.
    static constexpr bool kStable = true;
    void next(const char*& begin, const char*& line_end)
    {
        if (failed || cur == end) {
            failed = true;
            begin = line_end = end;
            return;
        }
        // Short lines are the most a text can hold: their ends are looked for byte by byte.
        const char* feed = cur;
        const char* const near = end - cur > 32 ? cur + 32 : end;
        while (feed != near && *feed != '\n') ++feed;
        if (feed == near)
            feed = near == end ? nullptr
                               : static_cast<const char*>(std::memchr(near, '\n', static_cast<size_t>(end - near)));
        begin = cur;
        line_end = feed ? feed : end;
        cur = feed ? feed + 1 : end;
        if (line_end != begin && line_end[-1] == '\r') --line_end;
    }
    bool fail() const { return failed; }
};

// The physical lines of a stream, each read into one buffer over the one before.
struct StreamLines {
    std::istream& in;
    std::string line;

    static constexpr bool kStable = false;
    void next(const char*& begin, const char*& line_end)
    {
        read_text_line(in, line);
        begin = line.data();
        line_end = begin + line.size();
    }
    bool fail() const { return in.fail(); }
};

// Reads the escaped form one logical line at a time. A key or value that is plain bytes of one
// line (no escape, no reference) is given where it lies in the line; one that must be decoded
// is decoded into the reader's own texts, which keep their memory from line to line.
struct EscapedLineReader {
    PropertyLineCursor cur;
    std::string key_text;
    std::string value_text;

    explicit EscapedLineReader(uint32_t flags) { cur.flags = flags; }

    // True with a pair, false for a blank or comment line (both views empty then). The views
    // hold until the next read.
    template <class Lines>
    bool read(Lines& lines, std::string_view& key, std::string_view& value);

private:
    void start(const char* begin, const char* line_end)
    {
        cur.line_start = cur.cursor = begin;
        cur.line_end = line_end;
        if (!cur.failed_references.empty()) cur.failed_references.clear();
    }
    // The end of the run of key bytes that need no decoding, from the cursor on.
    const char* plain_key_run() const
    {
        const bool references_on = (cur.flags & kPropertyReferences) != 0;
        const char* stop = cur.cursor;
        while (stop != cur.line_end && !is_key_separator(static_cast<unsigned char>(*stop)) && *stop != '\\' &&
               !(references_on && *stop == '$')) {
            ++stop;
        }
        return stop;
    }
    // At a blank, ":" or "=" after the key: the separator and the blanks around it.
    void skip_separator()
    {
        cur.skip_blanks();
        if (!cur.at_end() && (*cur.cursor == ':' || *cur.cursor == '=')) {
            ++cur.cursor;
            cur.skip_blanks();
        }
    }
};

template <class Lines>
bool EscapedLineReader::read(Lines& lines, std::string_view& key, std::string_view& value)
{
    key = value = std::string_view();
    const char* begin;
    const char* line_end;
    lines.next(begin, line_end);
    start(begin, line_end);
    cur.skip_blanks();
    if (cur.at_end() || *cur.cursor == '#' || *cur.cursor == '!') return false;

    bool key_continues = false;
    const char* stop = plain_key_run();
    if (stop == cur.line_end || is_key_separator(static_cast<unsigned char>(*stop))) {
        key = std::string_view(cur.cursor, static_cast<size_t>(stop - cur.cursor));
        cur.cursor = stop;
        if (!cur.at_end()) skip_separator();
    } else {
        key_text.assign(cur.cursor, stop);
        cur.cursor = stop;
        for (;;) {
            // A malformed \u escape adds nothing to the key, which goes on.
            if (cur.read_key_char(key_text) == kPropertyContinuation) {
                key_continues = true;
                break;
            }
            // Runs of plain key bytes are copied whole.
            stop = plain_key_run();
            key_text.append(cur.cursor, stop);
            cur.cursor = stop;
            if (cur.at_end()) break;
            if (is_key_separator(static_cast<unsigned char>(*cur.cursor))) {
                skip_separator();
                break;
            }
        }
        key = key_text;
    }

    // A value without a backslash (or a reference) is the rest of the line as it stands.
    const bool references_on = (cur.flags & kPropertyReferences) != 0;
    if (!key_continues) {
        const char* v = cur.cursor;
        while (v != cur.line_end && *v != '\\' && !(references_on && *v == '$')) ++v;
        if (v == cur.line_end) {
            value = std::string_view(cur.cursor, static_cast<size_t>(v - cur.cursor));
            return true;
        }
    }
    value_text.clear();
    int result = key_continues ? kPropertyLineEnd : cur.read_value(value_text);
    // A continuation line is value text, never a comment, also after a continued key. A key
    // that lies in a line the next one replaces is kept first.
    if (!Lines::kStable && (key_continues || result == kPropertyContinuation) && key.data() != key_text.data()) {
        key_text.assign(key);
        key = key_text;
    }
    while ((key_continues || result == kPropertyContinuation) && !lines.fail()) {
        key_continues = false;
        lines.next(begin, line_end);
        start(begin, line_end);
        cur.skip_blanks();
        result = cur.read_value(value_text);
    }
    value = value_text;
    return true;
}

// Bytes that the escaped form writes as they are (a space only where it needs no escape).
bool is_plain_byte(unsigned char c)
{
    switch (c) {
    case '!':
    case '#':
    case ':':
    case '=':
    case '\\': return false;
    default: return c > 0x20 && c != 0x7F;
    }
}

void append_escaped(std::string& out, const char* p, const char* end, bool is_key)
{
    // In a value only the leading spaces need an escape to survive the reader's blank skip.
    bool escape_space = true;
    while (p != end) {
        const char* run = p;
        while (run != end && (is_plain_byte(static_cast<unsigned char>(*run)) || (*run == ' ' && !escape_space))) {
            ++run;
        }
        if (run != p) {
            out.append(p, run);
            escape_space = is_key;
            p = run;
            if (p == end) break;
        }
        const unsigned char c = static_cast<unsigned char>(*p++);
        if (c == ' ') {
            out.append(escape_space ? "\\ " : " ");
            continue;
        }
        escape_space = is_key;
        switch (c) {
        case '\t': out.append("\\t"); break;
        case '\n': out.append("\\n"); break;
        case '\f': out.append("\\f"); break;
        case '\r': out.append("\\r"); break;
        case '!':
        case '#':
        case ':':
        case '=':
        case '\\':
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
            break;
        default: {
            char hex[6] = {'\\', 'u', '0', '0'};
            hex_digits2(hex + 4, c);
            out.append(hex, sizeof hex);
            break;
        }
        }
    }
}

// The current UTC time as 2025-01-31T23:59:58+00:00; empty when the clock cannot be read.
std::string current_timestamp()
{
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    std::tm utc{};
    if (prj::gmtime_r(&now, &utc) == nullptr) return std::string();
    char text[32];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+00:00", &utc);
    return std::string(text, n);
}

std::string_view as_view(const std::string& s) { return s; }
std::string_view as_view(const substring_ref& s) { return std::string_view(s.data(), s.size()); }

// The escaped form of a whole store: two comment lines, then key=value in key order.
template <class Map>
void write_escaped_form(std::ostream& out, std::string_view comment, std::string_view timestamp, Map& map)
{
    std::string text;
    text.reserve(4096);
    text.push_back('#');
    text.append(comment);
    text.append("\n#");
    text.append(timestamp);
    text.push_back('\n');
    for (const auto& [key, value] : map) {
        std::string_view k = as_view(key);
        std::string_view v = as_view(value);
        append_escaped(text, k.data(), k.data() + k.size(), true);
        text.push_back('=');
        append_escaped(text, v.data(), v.data() + v.size(), false);
        text.push_back('\n');
        if (text.size() >= 65536) {
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            text.clear();
        }
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The four hexadecimal digits of a canonical "\u" escape, read with the framework's scanner
// over exactly those bytes: blanks, a sign or a "0x" prefix are accepted, whatever follows
// the number is ignored, and no number gives 0.
uint32_t scan_hex4(const char* digits)
{
    unsigned short value = 0;
    size_t size = 4;
    prj::SNSCANF(digits, &size, "%4hx", &value);
    return value;
}

}  // namespace

// --- escaped form: reading ---------------------------------------------------------------

void PropertyLineCursor::reset(const std::string& line)
{
    line_start = line.data();
    line_end = line.data() + line.size();
    cursor = line_start;
    failed_references.clear();
}

void PropertyLineCursor::skip_blanks()
{
    while (cursor != line_end && is_blank(static_cast<unsigned char>(*cursor))) ++cursor;
}

int PropertyLineCursor::next_char()
{
    if (cursor == line_end) return -1;
    return static_cast<unsigned char>(*cursor++);
}

bool PropertyLineCursor::at_reference() const
{
    return (flags & kPropertyReferences) != 0 && cursor != line_end && *cursor == '$' && cursor + 1 != line_end &&
           cursor[1] == '{';
}

bool PropertyLineCursor::reference_known_failed(const char* dollar) const
{
    const size_t at = size_t(dollar - line_start);
    return at < failed_references.size() && failed_references[at];
}

int PropertyLineCursor::read_key_char(std::string& out)
{
    if (!at_reference()) return read_plain_char(out);
    const char* after_dollar = cursor + 1;
    std::string name;
    if (!reference_known_failed(cursor)) {
        cursor += 2;
        read_reference_name(name);
    }
    if (!name.empty()) {
        if (references != nullptr) {
            if (const std::string* v = references->get_property(name)) out.append(*v);
        }
        return kPropertyCharDecoded;
    }
    // Not a reference: the "$" is an ordinary byte and decoding goes on after it.
    cursor = after_dollar;
    out.push_back('$');
    return kPropertyCharDecoded;
}

int PropertyLineCursor::read_plain_char(std::string& out)
{
    int c = next_char();
    if (c < 0) return kPropertyLineEnd;
    if (c != '\\') {
        out.push_back(static_cast<char>(c));
        return kPropertyCharDecoded;
    }
    c = next_char();
    switch (c) {
    case -1: return kPropertyContinuation;
    case 't': out.push_back('\t'); break;
    case 'n': out.push_back('\n'); break;
    case 'f': out.push_back('\f'); break;
    case 'r': out.push_back('\r'); break;
    case 'u': {
        uint32_t code_point = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = next_char();
            const int v = d < 0 ? -1 : hex_digit_value(static_cast<unsigned char>(d));
            if (v < 0) return kPropertyBadEscape;
            code_point = (code_point << 4) | static_cast<uint32_t>(v);
        }
        if (is_surrogate(code_point)) return kPropertyBadEscape;
        utf8_append(out, code_point);
        break;
    }
    default:
        // An escaped byte of 0x80 or more stands for the code point of that value.
        if (c >= 0x80) {
            utf8_append(out, static_cast<uint32_t>(c));
        } else {
            out.push_back(static_cast<char>(c));
        }
        break;
    }
    return kPropertyCharDecoded;
}

int PropertyLineCursor::read_value(std::string& out)
{
    const bool references_on = (flags & kPropertyReferences) != 0;
    while (cursor != line_end) {
        // Runs of plain bytes are copied whole.
        const char* stop = cursor;
        while (stop != line_end && *stop != '\\' && !(references_on && *stop == '$')) ++stop;
        out.append(cursor, stop);
        cursor = stop;
        if (cursor == line_end) break;
        const int result = read_key_char(out);
        if (result != kPropertyCharDecoded) return result;
    }
    return kPropertyLineEnd;
}

void PropertyLineCursor::read_reference_name(std::string& name)
{
    // The references being read, innermost last; the first is this call's own.
    struct Open {
        const char* dollar;
        std::string name;
    };
    std::vector<Open> open;
    open.push_back({cursor - 2, std::string()});
    for (;;) {
        if (cursor != line_end && *cursor == '}') {
            ++cursor;
            Open done = std::move(open.back());
            open.pop_back();
            if (open.empty()) {
                name = std::move(done.name);
                return;
            }
            std::string& into = open.back().name;
            if (!done.name.empty()) {
                if (references != nullptr) {
                    if (const std::string* v = references->get_property(done.name)) into.append(*v);
                }
            } else {
                // "${}": its "$" is an ordinary byte of the name around it.
                cursor = done.dollar + 1;
                into.push_back('$');
            }
            continue;
        }
        if (at_reference() && !reference_known_failed(cursor)) {
            open.push_back({cursor, std::string()});
            cursor += 2;
            continue;
        }
        // The line's end, a decoding error or a reference inside known to fail ends every
        // open reference.
        if (cursor == line_end || at_reference() || read_plain_char(open.back().name) != kPropertyCharDecoded) break;
    }
    if (failed_references.empty()) failed_references.resize(size_t(line_end - line_start));
    for (const Open& o : open) failed_references[size_t(o.dollar - line_start)] = true;
    name.clear();
}

void read_text_line(std::istream& in, std::string& line)
{
    line.clear();
    if (in.fail()) return;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

bool read_property_line(std::istream& in, std::string& key, std::string& value, uint32_t flags)
{
    StreamLines lines{in, std::string()};
    EscapedLineReader reader(flags);
    std::string_view k, v;
    const bool pair = reader.read(lines, k, v);
    key.assign(k);
    value.assign(v);
    return pair;
}

// --- escaped form: writing ---------------------------------------------------------------

std::string escape_key(std::string_view key)
{
    std::string out;
    append_escaped(out, key.data(), key.data() + key.size(), true);
    return out;
}

std::string escape_key(const substring_ref& key) { return escape_key(as_view(key)); }

std::string escape_value(std::string_view value)
{
    std::string out;
    append_escaped(out, value.data(), value.data() + value.size(), false);
    return out;
}

std::string escape_value(const substring_ref& value) { return escape_value(as_view(value)); }

// --- canonical form ------------------------------------------------------------------------

substring_ref split_line(const char*& cur, const char* end)
{
    const char* start = cur;
    const char* feed = static_cast<const char*>(std::memchr(start, '\n', static_cast<size_t>(end - start)));
    if (feed == nullptr) {
        cur = end;
        return substring_ref(start, static_cast<size_t>(end - start));
    }
    cur = feed + 1;
    const char* line_end = feed;
    if (line_end != start && line_end[-1] == '\r') --line_end;
    return substring_ref(start, static_cast<size_t>(line_end - start));
}

void parse_canonical_line(char*& cur, char* end, substring_ref& key, substring_ref& value)
{
    const char* next = cur;
    const substring_ref line = split_line(next, end);
    // The line lies in [cur, end), which the caller gave as writable.
    char* const begin = cur;
    char* const line_end = begin + line.size();
    cur += next - begin;
    key = substring_ref();
    value = substring_ref();
    if (line.empty() || *begin == '!' || *begin == '#') return;
    char* const equals = static_cast<char*>(std::memchr(begin, '=', line.size()));
    char* key_end;
    if (equals == nullptr) {
        key_end = unescape_in_place(begin, line_end);
        value = substring_ref(line_end, 0);
    } else {
        key_end = unescape_in_place(begin, equals);
        char* value_end = unescape_in_place(equals + 1, line_end);
        value = substring_ref(equals + 1, static_cast<size_t>(value_end - (equals + 1)));
    }
    if (key_end == begin) {
        value = substring_ref();
        return;
    }
    key = substring_ref(begin, static_cast<size_t>(key_end - begin));
}

char* unescape_in_place(char* begin, char* end)
{
    char* read = static_cast<char*>(std::memchr(begin, '\\', static_cast<size_t>(end - begin)));
    if (read == nullptr) return end;
    char* write = read;
    while (read != end) {
        const char c = *read++;
        if (c != '\\') {
            *write++ = c;
            continue;
        }
        if (read == end) break;  // a final backslash is dropped
        const char d = *read++;
        switch (d) {
        case 't': *write++ = '\t'; break;
        case 'f': *write++ = '\f'; break;
        case 'n': *write++ = '\n'; break;
        case 'r': *write++ = '\r'; break;
        case 'u': {
            if (end - read < 4) return write;  // the escape and the rest are dropped
            const uint32_t code_point = scan_hex4(read);
            read += 4;
            // At most 3 bytes replace the 6 of the escape, so the write stays behind the read.
            if (!is_surrogate(code_point)) write = utf8_encode(write, code_point);
            break;
        }
        default: *write++ = d; break;
        }
    }
    return write;
}

// --- character encodings ---------------------------------------------------------------------

char* utf8_encode(char* out, uint32_t code_point)
{
    if (code_point < 0x80) {
        *out++ = static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        *out++ = static_cast<char>(0xC0 | (code_point >> 6));
        *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        if (is_surrogate(code_point)) return out;
        *out++ = static_cast<char>(0xE0 | (code_point >> 12));
        *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point <= 0x10FFFF) {
        *out++ = static_cast<char>(0xF0 | (code_point >> 18));
        *out++ = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
    }
    return out;
}

void utf8_append(std::string& out, uint32_t code_point)
{
    char bytes[4];
    out.append(bytes, static_cast<size_t>(utf8_encode(bytes, code_point) - bytes));
}

void hex_digits2(char* out, uint8_t value)
{
    static const char kDigits[] = "0123456789abcdef";
    out[0] = kDigits[value >> 4];
    out[1] = kDigits[value & 0xF];
}

void hex_digits4(char* out, uint16_t value)
{
    hex_digits2(out, static_cast<uint8_t>(value >> 8));
    hex_digits2(out + 2, static_cast<uint8_t>(value & 0xFF));
}

}  // namespace prj

// --- the stores' text operations ---------------------------------------------------------------

namespace {

using PropertyPairs = Properties::Map::vector_type;

// The first line of a key in a text being loaded: its key and value where they lie (in the text,
// or copied into the loader's blocks), and the key's first 8 bytes as a number in key order, so
// that the sort compares most keys without reaching their bytes.
struct FirstLine {
    uint64_t prefix;
    const char* key;
    const char* value;
    size_t key_size;
    size_t value_size;

    std::string_view key_view() const { return std::string_view(key, key_size); }
};

uint64_t key_prefix(std::string_view key)
{
    uint64_t prefix = 0;
    for (size_t i = 0; i < 8 && i < key.size(); ++i) prefix |= uint64_t(static_cast<unsigned char>(key[i])) << (56 - 8 * i);
    return prefix;
}

uint32_t key_hash(std::string_view key)
{
    uint64_t h = 0x9E3779B97F4A7C15ull ^ key.size();
    size_t i = 0;
    for (; i + 8 <= key.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, key.data() + i, 8);
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    uint64_t tail = 0;
    for (size_t shift = 0; i < key.size(); ++i, shift += 8) tail |= uint64_t(static_cast<unsigned char>(key[i])) << shift;
    h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
    return uint32_t(h >> 32);
}

// Whether two keys are the same bytes; short keys, the most a text can hold, byte by byte.
bool same_key(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    if (a.size() > 16) return a == b;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The bytes of the pairs of the map: each pair, and a block for each text too long to be held
// inside its string (its bytes and the terminator).
uint64_t text_block_bytes(size_t size)
{
    static const size_t kInside = std::string().capacity();
    return size > kInside ? uint64_t(size) + 1 : 0;
}

// Loads the escaped form from lines into out (in key order, of equal keys the first line's), in
// one pass: each key's first line is found by a hash table over those kept before, so that a
// later line of a key costs no memory, and the kept lines are sorted once at the end and copied
// into the map's sorted array, sized exactly. The kept lines are collected in blocks (no array
// is copied to grow) and gathered into one array for the sort. Every array and block is asked of
// the module heap before it is made; false, with the bytes the heap could not give, when one
// cannot be.
template <class Lines>
bool load_first_lines(Lines& lines, uint32_t flags, PropertyPairs& out, uint64_t& refused)
{
    constexpr size_t kFirstTable = 1024;
    constexpr size_t kTextBlock = 65536;
    // Blocks of 1024 lines, 1024, 2048 and so on up to 65536, then of 65536: a line's block and
    // place follow from its index.
    constexpr size_t kFirstBlock = 1024, kLastBlock = 65536, kGrowing = 2 * kLastBlock;
    std::vector<std::vector<FirstLine>> first;
    size_t count = 0;
    auto block_size = [&](size_t block) {
        return block < 8 ? kFirstBlock << (block == 0 ? 0 : block - 1) : kLastBlock;
    };
    auto line_at = [&](size_t index) -> FirstLine& {
        if (index >= kGrowing) return first[8 + (index - kGrowing) / kLastBlock][(index - kGrowing) % kLastBlock];
        if (index < kFirstBlock) return first[0][index];
        const size_t block = size_t(std::bit_width(index / kFirstBlock));
        return first[block][index - (kFirstBlock << (block - 1))];
    };
    // Per slot the key's hash (high half) and its index among the kept lines, plus 1 (0 is an
    // empty slot); at most half the slots are taken.
    std::vector<uint64_t> table;
    // Texts decoded into the reader's own buffers (or read from a stream) are copied into blocks
    // that never move.
    std::vector<std::string> texts;
    uint64_t held = 0;
    auto give = [&](uint64_t bytes) {
        if (module_heap_can_give(bytes)) return true;
        refused = bytes;
        return false;
    };
    // The two arrays of every line (the sorted lines, the pairs) are single blocks of the text's
    // size, asked for while the line blocks freed before them lie scattered over the heap: a free
    // total that covers one is no block that large. Such an array is asked of the heap once
    // without its throwing operator (and given back at once) before the vector takes it.
    auto give_block = [&](uint64_t bytes) {
        if (!give(bytes)) return false;
        if (bytes == 0) return true;
        void* probe = bytes <= SIZE_MAX ? ::operator new(size_t(bytes), std::nothrow) : nullptr;
        if (!probe) {
            refused = bytes;
            return false;
        }
        ::operator delete(probe);
        return true;
    };
    auto keep = [&](std::string_view text, const char*& at) {
        at = text.data();
        if (text.empty()) return true;
        if (texts.empty() || texts.back().capacity() - texts.back().size() < text.size()) {
            const size_t capacity = std::max(kTextBlock, text.size());
            if (!give(uint64_t(capacity) + 1)) return false;
            texts.emplace_back();
            texts.back().reserve(capacity);
        }
        std::string& block = texts.back();
        at = block.data() + block.size();
        block.append(text);
        return true;
    };
    auto place = [](std::vector<uint64_t>& slots, uint64_t slot) {
        const size_t mask = slots.size() - 1;
        size_t i = size_t(slot >> 32) & mask;
        while (slots[i] != 0) i = (i + 1) & mask;
        slots[i] = slot;
    };

    prj::EscapedLineReader reader(flags);
    std::string_view key, value;
    // End of text alone does not stop the loop (a last line without a line feed still counts);
    // the failed read after it does.
    for (;;) {
        if (reader.read(lines, key, value)) {
            const uint64_t hash = key_hash(key);
            bool seen = false;
            if (!table.empty()) {
                const size_t mask = table.size() - 1;
                for (size_t i = size_t(hash) & mask; table[i] != 0; i = (i + 1) & mask) {
                    if ((table[i] >> 32) == hash && same_key(line_at(size_t(uint32_t(table[i])) - 1).key_view(), key)) {
                        seen = true;
                        break;
                    }
                }
            }
            if (!seen) {
                if ((count + 1) * 2 > table.size()) {
                    const size_t slots = std::max(kFirstTable, table.size() * 2);
                    if (!give(uint64_t(slots) * sizeof(uint64_t))) return false;
                    std::vector<uint64_t> grown(slots, 0);
                    for (const uint64_t slot : table)
                        if (slot != 0) place(grown, slot);
                    table.swap(grown);
                }
                if (first.empty() || first.back().size() == first.back().capacity()) {
                    const size_t lines_of_block = block_size(first.size());
                    if (!give(uint64_t(lines_of_block) * sizeof(FirstLine))) return false;
                    first.emplace_back();
                    first.back().reserve(lines_of_block);
                }
                const char* k = key.data();
                const char* v = value.data();
                if ((!Lines::kStable || k == reader.key_text.data()) && !keep(key, k)) return false;
                if ((!Lines::kStable || v == reader.value_text.data()) && !keep(value, v)) return false;
                first.back().push_back({key_prefix(key), k, v, key.size(), value.size()});
                ++count;
                place(table, uint64_t(hash) << 32 | uint64_t(count));
                held += text_block_bytes(key.size()) + text_block_bytes(value.size());
            }
        }
        if (lines.fail()) break;
    }
    std::vector<uint64_t>().swap(table);
    if (!give_block(uint64_t(count) * sizeof(FirstLine))) return false;
    std::vector<FirstLine> sorted;
    sorted.reserve(count);
    for (std::vector<FirstLine>& block : first) {
        sorted.insert(sorted.end(), block.begin(), block.end());
        std::vector<FirstLine>().swap(block);
    }
    std::sort(sorted.begin(), sorted.end(), [](const FirstLine& a, const FirstLine& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        return a.key_view() < b.key_view();
    });
    if (!give(uint64_t(count) * sizeof(PropertyPairs::value_type) + held) ||
        !give_block(uint64_t(count) * sizeof(PropertyPairs::value_type)))
        return false;
    out.reserve(count);
    for (const FirstLine& line : sorted) out.emplace_back(std::string(line.key, line.key_size), std::string(line.value, line.value_size));
    return true;
}

}  // namespace

bool Properties::load(std::istream& in, uint32_t flags)
{
    map_.clear();
    refused_bytes_ = 0;
    prj::StreamLines lines{in, std::string()};
    if (load_first_lines(lines, flags, map_.sorted_entries(), refused_bytes_)) return true;
    map_.clear();
    return false;
}

bool Properties::load(const char* data, size_t size, uint32_t flags)
{
    map_.clear();
    refused_bytes_ = 0;
    if (data == nullptr) size = 0;
    prj::TextLines lines{data, data + size};
    if (load_first_lines(lines, flags, map_.sorted_entries(), refused_bytes_)) return true;
    map_.clear();
    return false;
}

void Properties::store(std::ostream& out, std::string_view comment)
{
    store(out, comment, prj::current_timestamp());
}

void Properties::store(std::ostream& out, std::string_view comment, std::string_view timestamp)
{
    prj::write_escaped_form(out, comment, timestamp, map_);
}

bool CanonicalProperties::load(std::istream& in)
{
    clear();
    // The stream is read straight into the text buffer, chunk by chunk, each chunk asked of
    // the module heap with the buffer it grows.
    constexpr size_t kChunk = 65536;
    size_t size = 0;
    while (in.good()) {
        if (size + kChunk > text_.capacity() && !module_heap_can_give(uint64_t(size) * 2 + kChunk)) {
            swap_clear(*this);
            refused_bytes_ = uint64_t(size) * 2 + kChunk;
            return false;
        }
        text_.resize(size + kChunk);
        in.read(text_.data() + size, static_cast<std::streamsize>(kChunk));
        const std::streamsize got = in.gcount();
        size += got > 0 ? static_cast<size_t>(got) : 0;
        if (static_cast<size_t>(got) < kChunk) break;
    }
    text_.resize(size);
    return parse_text();
}

bool CanonicalProperties::load(const char* data, size_t size)
{
    clear();
    if (size > text_.capacity() && !module_heap_can_give(uint64_t(size) + 1)) {
        refused_bytes_ = uint64_t(size) + 1;
        return false;
    }
    if (size != 0) text_.assign(data, size);
    return parse_text();
}

bool CanonicalProperties::parse_text()
{
    if (parse(prj::substring_ref(text_.data(), text_.size()))) return true;
    // Refused: the text's memory goes back at once.
    const uint64_t bytes = refused_bytes_;
    swap_clear(*this);
    refused_bytes_ = bytes;
    return false;
}

namespace {

// The lines of a range that can hold a key: not empty, not a comment and not beginning with
// the separator. A pair of the canonical form comes from no other line. Empty lines are passed
// byte by byte, so that a text of line feeds is counted at the speed of a scan.
size_t count_key_lines(const char* cur, const char* end)
{
    size_t lines = 0;
    while (cur != end) {
        const char first = *cur;
        if (first == '\n') {
            ++cur;
            continue;
        }
        if (first == '\r' && end - cur >= 2 && cur[1] == '\n') {
            cur += 2;
            continue;
        }
        if (first != '!' && first != '#' && first != '=') ++lines;
        const char* feed = static_cast<const char*>(std::memchr(cur, '\n', static_cast<size_t>(end - cur)));
        cur = feed ? feed + 1 : end;
    }
    return lines;
}

}  // namespace

bool CanonicalProperties::parse(prj::substring_ref range)
{
    // The range must lie in the text buffer, which this store owns and may rewrite.
    char* const base = text_.data();
    if (range.begin() < base || range.end() > base + text_.size() || range.begin() > range.end()) return true;
    char* cur = base + (range.begin() - base);
    char* const end = base + (range.end() - base);
    auto& entries = map_.sorted_entries();
    const size_t lines = count_key_lines(cur, end);
    if (entries.size() + lines > entries.capacity()) {
        if (!can_hold(entries.size() + lines, sizeof(Map::value_type))) return false;
        entries.reserve(entries.size() + lines);
    }
    prj::substring_ref key, value;
    while (cur != end) {
        // An empty line adds nothing.
        if (*cur == '\n') {
            ++cur;
            continue;
        }
        prj::parse_canonical_line(cur, end, key, value);
        if (!key.empty()) map_.push_back(key, value);
    }
    // New pairs: the counts start over.
    counted_.clear();
    elements_ = 0;
    return true;
}

void CanonicalProperties::store(std::ostream& out, std::string_view comment)
{
    store(out, comment, prj::current_timestamp());
}

void CanonicalProperties::store(std::ostream& out, std::string_view comment, std::string_view timestamp)
{
    prj::write_escaped_form(out, comment, timestamp, map_);
}
