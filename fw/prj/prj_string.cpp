/*
 * Compares, reshapes, encodes and converts byte strings, with pointer-and-length forms beside the
 * std::string ones. The two hexadecimal codecs and the two URL codecs share one compile-time
 * table, and both URL decoders run on a single step function, so they stop at the same malformed
 * input. The stream writers and readers are pairs: a reader has to be called in the order in which
 * its writer was. Malformed input is not reported separately; a decoder returns what it produced
 * up to that point. The integer conversions report range errors through errno, and TextBlock
 * remembers the result of its one search.
 */
#include "fw/prj/prj_string.h"

#include <algorithm>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <type_traits>

#include "fw/prj/prj_printf.h"

namespace prj {
namespace {

// Indexed by a 4-bit value, so the encoders write upper-case digits, while the decoders accept
// both cases.
constexpr char kHexAlphabet[] = "0123456789ABCDEF";

// Both tables have an entry for each of the 256 byte values, so a lookup by unsigned char needs no
// range check. A hex_value of -1 marks a byte that is no hexadecimal digit; the decoders test for
// a negative value.
struct ByteTables {
    int8_t hex_value[256];
    bool url_safe[256];

    constexpr ByteTables() : hex_value(), url_safe()
    {
        for (int i = 0; i < 256; ++i) {
            hex_value[i] = -1;
            url_safe[i] = false;
        }
        for (int i = 0; i < 10; ++i) hex_value['0' + i] = static_cast<int8_t>(i);
        for (int i = 0; i < 6; ++i) {
            hex_value['A' + i] = static_cast<int8_t>(10 + i);
            hex_value['a' + i] = static_cast<int8_t>(10 + i);
        }
        for (int c = '0'; c <= '9'; ++c) url_safe[c] = true;
        for (int c = 'A'; c <= 'Z'; ++c) url_safe[c] = true;
        for (int c = 'a'; c <= 'z'; ++c) url_safe[c] = true;
        url_safe['-'] = url_safe['.'] = url_safe['_'] = url_safe['~'] = true;
    }
};

constexpr ByteTables kTables;

// The C locale's tolower, for 8-bit and 16-bit units alike.
template <class C>
unsigned fold(C c)
{
    // Going through the unsigned type keeps a byte such as 0xE9 at 233; where char is signed, a
    // direct conversion would sign-extend it to a huge number and change the ordering.
    unsigned u = static_cast<std::make_unsigned_t<C>>(c);
    return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u;
}

// Compares instead of subtracting: a size_t difference would wrap or lose its sign when narrowed
// to int.
int compare_lengths(size_t a_length, size_t b_length)
{
    if (a_length < b_length) return -1;
    return a_length > b_length ? 1 : 0;
}

// Letters are compared in lower case, which decides how they order against the characters between
// 'Z' and 'a': "A" against "_" gives 97 - 95 = 2, so the letter comes second. Only the sign of the
// result has a meaning. Units have at most 16 bits, so the difference fits an int.
template <class C>
int compare_nocase(const C* a, size_t a_length, const C* b, size_t b_length)
{
    const size_t n = a_length < b_length ? a_length : b_length;
    for (size_t i = 0; i < n; ++i) {
        const unsigned fa = fold(a[i]);
        const unsigned fb = fold(b[i]);
        if (fa != fb) return static_cast<int>(fa) - static_cast<int>(fb);
    }
    return compare_lengths(a_length, b_length);
}

bool is_white(unsigned char c)
{
    // The range from '\t' to '\r' takes in line feed, vertical tab and form feed as well.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

void append_hex_byte(std::string& out, unsigned char byte)
{
    out += kHexAlphabet[byte >> 4];
    out += kHexAlphabet[byte & 0xF];
}

// One step of the URL decoder. Returns false when decoding must end (a '%' without two hex
// digits after it); otherwise stores the decoded byte and how many input bytes it took.
bool url_decode_step(const char* in, size_t remaining, char* byte, size_t* taken)
{
    const char c = in[0];
    if (c == '+') {
        *byte = ' ';
        *taken = 1;
        return true;
    }
    if (c != '%') {
        *byte = c;
        *taken = 1;
        return true;
    }
    // An escape needs three bytes including the '%'. This test comes before in[1] and in[2] are
    // read, so a '%' near the end of the input is never followed past it.
    if (remaining < 3) return false;
    const int hi = hex_digit_value(static_cast<unsigned char>(in[1]));
    const int lo = hex_digit_value(static_cast<unsigned char>(in[2]));
    if (hi < 0 || lo < 0) return false;
    *byte = static_cast<char>(hi * 16 + lo);
    *taken = 3;
    return true;
}

// The copy and the length count are separate passes: the result is the source's length within
// source_limit even when the destination was too small, so a caller can detect truncation by
// comparing it with destination_size.
template <class C>
size_t copy_bounded_impl(C* destination, size_t destination_size, const C* source, size_t source_limit)
{
    size_t written = 0;
    for (size_t taken = 0; taken < source_limit && written < destination_size; ++taken) {
        const C c = source[taken];
        destination[written++] = c;
        if (c == 0) break;
    }
    // A full destination gives up its last character for the terminator. With size 4, "abcdef"
    // becomes "abc" and the result is 6; "abc" fills it exactly and its own zero is merely
    // rewritten.
    if (written == destination_size && destination_size != 0) destination[destination_size - 1] = 0;
    size_t length = 0;
    while (length < source_limit && source[length] != 0) ++length;
    return length;
}

// Narrows a 64-bit result to 32 bits: 3000000000 becomes 2147483647 with ERANGE. A value that fits
// leaves errno as it was, including an ERANGE already set by the 64-bit conversion.
int32_t saturate_long(long long value)
{
    if (value > std::numeric_limits<int32_t>::max()) {
        errno = ERANGE;
        return std::numeric_limits<int32_t>::max();
    }
    if (value < std::numeric_limits<int32_t>::min()) {
        errno = ERANGE;
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

}  // namespace

int compare_range(const char* a, size_t a_length, const char* b, size_t b_length)
{
    const size_t n = a_length < b_length ? a_length : b_length;
    // Skipping memcmp for an empty range allows a null pointer with length 0. memcmp compares
    // bytes as unsigned, so bytes from 0x80 up order after ASCII.
    if (n != 0) {
        const int r = std::memcmp(a, b, n);
        if (r != 0) return r;
    }
    return compare_lengths(a_length, b_length);
}

int compare_range(const char16_t* a, size_t a_length, const char16_t* b, size_t b_length)
{
    const size_t n = a_length < b_length ? a_length : b_length;
    // Whole units are compared here because memcmp would look at their bytes in memory order,
    // which on a little-endian machine puts the low byte first.
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return compare_lengths(a_length, b_length);
}

int compare_range_nocase(const char* a, size_t a_length, const char* b, size_t b_length)
{
    return compare_nocase(a, a_length, b, b_length);
}

int compare_range_nocase(const char16_t* a, size_t a_length, const char16_t* b, size_t b_length)
{
    return compare_nocase(a, a_length, b, b_length);
}

std::string trim(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && is_white(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && is_white(static_cast<unsigned char>(text[last - 1]))) --last;
    // For a text of nothing but white space, first has reached the size and the length is 0;
    // substr accepts that position and gives the empty string.
    return text.substr(first, last - first);
}

std::string to_lower(const std::string& text)
{
    std::string out(text);
    for (char& c : out) c = static_cast<char>(fold(c));
    return out;
}

std::string to_upper(const std::string& text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
    }
    return out;
}

// The delimiters become a table of flags, so the cost per character does not grow with their
// number. ",a,,b," split at "," gives "a" and "b"; without delimiters a non-empty text is one
// piece. Since out is cleared first, neither text nor delimiters may be an element of it.
void split_any_of(std::vector<std::string>& out, const std::string& text, const std::string& delimiters)
{
    out.clear();
    bool is_delimiter[256] = {};
    for (char d : delimiters) is_delimiter[static_cast<unsigned char>(d)] = true;
    const size_t n = text.size();
    size_t at = 0;
    for (;;) {
        while (at < n && is_delimiter[static_cast<unsigned char>(text[at])]) ++at;
        if (at == n) return;
        size_t piece_end = at;
        while (piece_end < n && !is_delimiter[static_cast<unsigned char>(text[piece_end])]) ++piece_end;
        out.push_back(text.substr(at, piece_end - at));
        at = piece_end;
    }
}

std::string join(const std::vector<std::string>& parts, const std::string& separator)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i != 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::string replace_all(const std::string& text, const std::string& pattern, const std::string& replacement)
{
    // An empty pattern would be found at the same position again and again, and the loop below
    // would not end.
    if (pattern.empty()) return text;
    std::string out;
    size_t at = 0;
    for (;;) {
        const size_t found = text.find(pattern, at);
        if (found == std::string::npos) break;
        out.append(text, at, found - at);
        out += replacement;
        // The search resumes behind the match in the original text, so inserted text is never
        // searched itself: replacing "aa" by "a" in "aaaa" gives "aa".
        at = found + pattern.size();
    }
    out.append(text, at, std::string::npos);
    return out;
}

std::string replace_char(const std::string& text, char from, char to)
{
    std::string out(text);
    for (char& c : out) {
        if (c == from) c = to;
    }
    return out;
}

const char* find_bytes(const char* haystack, size_t haystack_length, const char* needle, size_t needle_length)
{
    if (needle_length == 0) return haystack;
    // Must precede the loop: with a needle longer than the haystack the unsigned subtraction in
    // its condition would wrap to a huge bound.
    if (needle_length > haystack_length) return nullptr;
    for (size_t at = 0; at <= haystack_length - needle_length; ++at) {
        if (std::memcmp(haystack + at, needle, needle_length) == 0) return haystack + at;
    }
    return nullptr;
}

const char* find_last_byte(const char* data, char byte, size_t count)
{
    // The index runs one above the position looked at, so the unsigned counter can stop at 0 and a
    // count of 0 reads nothing.
    for (size_t i = count; i > 0; --i) {
        if (data[i - 1] == byte) return data + i - 1;
    }
    return nullptr;
}

bool TextBlock::holds_text(const void* p) const
{
    const char* at = static_cast<const char*>(p);
    if (!begin_ || at < begin_ || uint64_t(at - begin_) >= size_) return false;
    // The flag is kept apart from the position because a null last_zero_ is also a valid answer,
    // meaning the block has no zero. As the answer is kept, the block's bytes must not change
    // after the first question.
    if (!searched_) {
        searched_ = true;
        last_zero_ = static_cast<const char*>(memrchr(begin_, 0, size_t(size_)));
    }
    return last_zero_ && at <= last_zero_;
}

std::string strip_variant_suffix(const std::string& text)
{
    // The longer marker has to be looked for first, because it begins with the same "__" that the
    // general case cuts at. The array's size includes its terminator, hence the - 1.
    static const char kSkin[] = "__DIVSKN";
    size_t found = text.find(kSkin);
    if (found != std::string::npos) return text.substr(0, found + sizeof kSkin - 1);
    found = text.find("__");
    if (found != std::string::npos) return text.substr(0, found);
    return text;
}

void strip_variant_suffix_in_place(std::string& text)
{
    text = strip_variant_suffix(text);
}

// Each step multiplies by 5 and adds the byte, wrapping at 64 bits: "ab" gives 97 * 5 + 98 = 583.
// The cast to int8_t makes bytes from 0x80 up count as negative on every platform, whatever the
// signedness of char; changing it would change the hashes of non-ASCII texts.
uint64_t string_hash(const char* text)
{
    uint64_t h = 0;
    for (const char* p = text; *p != 0; ++p) {
        h = h * 5 + static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(*p)));
    }
    return h;
}

std::string hex_encode(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) append_hex_byte(out, static_cast<unsigned char>(c));
    return out;
}

std::string hex_decode(const std::string& text)
{
    std::string out;
    size_t at = 0;
    // With an odd number of digits the first one stands alone, as if a zero preceded it: "ABC"
    // gives the bytes 0x0A and 0xBC. An odd size also guarantees that text[0] exists.
    if (text.size() % 2 != 0) {
        const int v = hex_digit_value(static_cast<unsigned char>(text[0]));
        if (v < 0) return out;
        out += static_cast<char>(v);
        at = 1;
    }
    for (; at + 1 < text.size(); at += 2) {
        const int hi = hex_digit_value(static_cast<unsigned char>(text[at]));
        const int lo = hex_digit_value(static_cast<unsigned char>(text[at + 1]));
        // A bad digit ends the decoding; the bytes decoded before it are kept.
        if (hi < 0 || lo < 0) break;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

int hex_digit_value(unsigned char byte)
{
    return kTables.hex_value[byte];
}

bool is_url_safe(unsigned char byte)
{
    return kTables.url_safe[byte];
}

// A space is written as "%20" and a '+' as "%2B", so the decoder's reading of '+' as a space does
// not disturb a round trip.
std::string url_encode(const std::string& text)
{
    std::string out;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (is_url_safe(u)) {
            out += c;
        } else {
            out += '%';
            append_hex_byte(out, u);
        }
    }
    return out;
}

// Stops at a zero byte, at in_length or when out is full, and returns the number of characters
// written. No terminator is added, so the caller has to use the returned count.
size_t url_encode_to(char* out, size_t out_size, const char* in, size_t in_length)
{
    size_t written = 0;
    for (size_t i = 0; i < in_length && written < out_size && in[i] != 0; ++i) {
        const unsigned char u = static_cast<unsigned char>(in[i]);
        if (is_url_safe(u)) {
            out[written++] = in[i];
            continue;
        }
        // An escape is written whole or not at all, so the output never ends in a partial one,
        // even if one or two characters of room remain.
        if (out_size - written < 3) break;
        out[written++] = '%';
        out[written++] = kHexAlphabet[u >> 4];
        out[written++] = kHexAlphabet[u & 0xF];
    }
    return written;
}

std::string url_decode(const std::string& text)
{
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        char byte;
        size_t taken;
        if (!url_decode_step(text.data() + at, text.size() - at, &byte, &taken)) break;
        out += byte;
        at += taken;
    }
    return out;
}

// Like the bounded encoder, it adds no terminator. Only a raw zero in the input ends it; an
// escaped "%00" is decoded and stored as a zero byte, so the result can contain zeros.
size_t url_decode_to(char* out, size_t out_size, const char* in, size_t in_length)
{
    size_t written = 0;
    size_t at = 0;
    while (at < in_length && written < out_size && in[at] != 0) {
        char byte;
        size_t taken;
        if (!url_decode_step(in + at, in_length - at, &byte, &taken)) break;
        out[written++] = byte;
        at += taken;
    }
    return written;
}

// The high bit of a byte says that another follows: 300 is written as 0xAC 0x02. Zero still takes
// one byte, and the largest value takes five.
void write_varint(std::ostream& out, uint32_t value)
{
    while (value >= 0x80) {
        out.put(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.put(static_cast<char>(value));
}

void write_signed_varint(std::ostream& out, int32_t value)
{
    const uint32_t u = static_cast<uint32_t>(value);
    // Moves the sign to the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
    // become 0, 1, 2, 3. Shifting the unsigned copy avoids shifting a negative number.
    write_varint(out, (u << 1) ^ (value < 0 ? 0xFFFFFFFFu : 0u));
}

void write_string(std::ostream& out, const std::string& text)
{
    write_varint(out, static_cast<uint32_t>(text.size()));
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

uint32_t read_varint(std::istream& in)
{
    uint32_t value = 0;
    unsigned shift = 0;
    for (;;) {
        const int c = in.get();
        // Tested before c is used, since at the end of the stream c is not a byte. The groups read
        // so far are returned, so only the stream's state tells a cut-off number from a complete
        // one.
        if (in.fail()) return value;
        value |= static_cast<uint32_t>(c & 0x7F) << shift;
        shift = (shift + 7) % 32;
        if ((c & 0x80) == 0) return value;
    }
}

int32_t read_signed_varint(std::istream& in)
{
    const uint32_t u = read_varint(in);
    // Undoes the mapping of write_signed_varint: 3 has its low bit set, so ~(3 >> 1) gives -2.
    return static_cast<int32_t>((u & 1) ? ~(u >> 1) : (u >> 1));
}

std::string read_string(std::istream& in)
{
    // The announced length comes from the stream itself: grow with the bytes really read, so
    // a corrupt length can neither allocate nor read beyond the input that is there. A short
    // stream gives the bytes it had and is left in its failed state for the caller to see.
    constexpr uint32_t kChunk = 64 * 1024;
    const uint32_t length = read_varint(in);
    std::string out;
    while (out.size() < length && in) {
        const size_t want = std::min<size_t>(kChunk, length - out.size());
        const size_t had = out.size();
        out.resize(had + want);
        in.read(out.data() + had, static_cast<std::streamsize>(want));
        // Cuts the string back to the bytes that arrived; after a short read the rest of the chunk
        // would otherwise remain as zeros.
        out.resize(had + static_cast<size_t>(in.gcount()));
    }
    return out;
}

// Formats into a stack buffer first and repeats the work in out only when the text is longer than
// 255 characters. That second pass overwrites out before it formats, so no argument may point into
// out.
std::string& vformat_to_string(std::string& out, const char* format, va_list args)
{
    char buffer[256];
    va_list again;
    // The first vsnprintf call uses up args, so the possible second pass needs its own copy, taken
    // beforehand.
    va_copy(again, args);
    const int32_t length = prj::vsnprintf(buffer, sizeof buffer, format, args);
    if (length < 0) {
        out.clear();
    } else if (length < static_cast<int32_t>(sizeof buffer)) {
        out.assign(buffer, static_cast<size_t>(length));
    } else {
        // The extra character is room for the terminator, which the resize below removes again.
        out.assign(static_cast<size_t>(length) + 1, '\0');
        const int32_t second = prj::vsnprintf(out.data(), out.size(), format, again);
        if (second == length) {
            out.resize(static_cast<size_t>(length));
        } else {
            out.clear();
        }
    }
    va_end(again);
    return out;
}

std::string& format_to_string(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vformat_to_string(out, format, args);
    va_end(args);
    return out;
}

double string_to_double(const char* text)
{
    return std::strtod(text, nullptr);
}

double string_to_double(const std::string& text)
{
    return string_to_double(text.c_str());
}

float string_to_float(const char* text)
{
    // The text is read in double precision and then narrowed, so the value is rounded twice.
    return static_cast<float>(std::strtod(text, nullptr));
}

float string_to_float(const std::string& text)
{
    return string_to_float(text.c_str());
}

// The system's long is 32-bit: the conversion saturates at the 32-bit limits with ERANGE,
// as the platform's strtol does.
int32_t string_to_long(const char* text, int base)
{
    return saturate_long(std::strtoll(text, nullptr, base));
}

int32_t string_to_long(const std::string& text, int base)
{
    return string_to_long(text.c_str(), base);
}

// As the platform's 32-bit strtoul: a magnitude beyond 32 bits gives 0xFFFFFFFF and ERANGE,
// also for a negative number; otherwise a negative number is negated with wrap-around.
uint32_t string_to_ulong(const char* text, int base)
{
    const char* p = text;
    while (is_white(static_cast<unsigned char>(*p))) ++p;
    const bool negative = *p == '-';
    const int saved = errno;
    // strtoull reports a range error only through errno, so it is cleared to recognise a new one.
    // The caller's value is put back afterwards, and a successful conversion leaves it unchanged.
    errno = 0;
    const unsigned long long value = std::strtoull(text, nullptr, base);
    const int error = errno;
    errno = saved;
    // strtoull has already negated a negative number in 64 bits; negating again recovers the
    // magnitude for the 32-bit test. "-1" gives magnitude 1 and passes, and the result is
    // 0xFFFFFFFF without ERANGE.
    const unsigned long long magnitude = negative ? 0ull - value : value;
    if (error == ERANGE || magnitude > 0xFFFFFFFFull) {
        errno = ERANGE;
        return 0xFFFFFFFFu;
    }
    if (error != 0) errno = error;
    return static_cast<uint32_t>(value);
}

uint32_t string_to_ulong(const std::string& text, int base)
{
    return string_to_ulong(text.c_str(), base);
}

// The result is the full source length, so a result of size or more means the text was cut. A size
// of 0 writes nothing. The source must be terminated even when only its start is copied.
size_t strlcpy(char* destination, const char* source, size_t size)
{
    const size_t length = std::strlen(source);
    if (size != 0) {
        const size_t n = length < size - 1 ? length : size - 1;
        std::memcpy(destination, source, n);
        destination[n] = 0;
    }
    return length;
}

size_t strlcat(char* destination, const char* source, size_t size)
{
    const size_t source_length = std::strlen(source);
    size_t n = 0;
    while (n < size && destination[n] != 0) ++n;
    // No terminator within size characters means there is no text to append to; the destination is
    // left untouched. This also keeps the subtraction below from wrapping, including for a size of
    // 0.
    if (n == size) return size + source_length;
    const size_t room = size - n - 1;
    const size_t copy = source_length < room ? source_length : room;
    std::memcpy(destination + n, source, copy);
    destination[n + copy] = 0;
    // The length the joined text would have had: appending "cdef" to "ab" with size 5 stores
    // "abcd" and returns 6.
    return n + source_length;
}

size_t copy_bounded(char* destination, size_t destination_size, const char* source, size_t source_limit)
{
    return copy_bounded_impl(destination, destination_size, source, source_limit);
}

size_t copy_bounded(char16_t* destination, size_t destination_size, const char16_t* source, size_t source_limit)
{
    return copy_bounded_impl(destination, destination_size, source, source_limit);
}

}  // namespace prj
