// UTF-8 checking and conversions between UTF-8 and 16-bit text.
#include "fw/prj/prj_utf.h"

namespace prj {
namespace {

constexpr int32_t kMalformed = -1;
constexpr int32_t kShort = -2;

// Length of a character from its first byte alone; 0 when the byte begins no character.
int32_t lead_length(uint8_t b) {
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xF8) == 0xF0) return 4;
    return 0;
}

// Whether the lead byte starts a well-formed sequence, and the range allowed for the byte
// after it (the rest of the bytes are always 0x80 to 0xBF).
bool second_byte_range(uint8_t lead, uint8_t* lo, uint8_t* hi) {
    *lo = 0x80;
    *hi = 0xBF;
    if (lead < 0x80) return true;
    if (lead < 0xC2 || lead > 0xF4) return false;
    if (lead == 0xE0) *lo = 0xA0;
    else if (lead == 0xED) *hi = 0x9F;
    else if (lead == 0xF0) *lo = 0x90;
    else if (lead == 0xF4) *hi = 0x8F;
    return true;
}

// Checks the bytes after a lead byte of a len-byte character (all of them readable, or
// ended by a terminator, which is no continuation byte and stops the check).
bool following_bytes_valid(const uint8_t* p, int32_t len) {
    uint8_t lo, hi;
    if (!second_byte_range(p[0], &lo, &hi)) return false;
    for (int32_t i = 1; i < len; ++i) {
        if (p[i] < lo || p[i] > hi) return false;
        lo = 0x80;
        hi = 0xBF;
    }
    return true;
}

// Decodes one character: its length 1 to 4, 0 for the terminator, -1 when malformed or
// nothing is available, -2 when fewer bytes are available than the lead byte announces.
int32_t decode_char(uint32_t* out, const uint8_t* p, size_t available) {
    if (available == 0) return kMalformed;
    if (p[0] == 0) {
        *out = 0;
        return 0;
    }
    const int32_t len = lead_length(p[0]);
    if (len == 0) return kMalformed;
    if (available < static_cast<size_t>(len)) return kShort;
    if (!following_bytes_valid(p, len)) return kMalformed;
    static constexpr uint8_t kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    uint32_t c = p[0] & kLeadMask[len];
    for (int32_t i = 1; i < len; ++i) c = (c << 6) | (p[i] & 0x3Fu);
    *out = c;
    return len;
}

const uint8_t* bytes_of(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

// UTF-8 length of one 16-bit unit.
int32_t unit_utf8_length(char16_t u) { return u < 0x80 ? 1 : u < 0x800 ? 2 : 3; }

int32_t utf8_to_utf16_impl(char16_t* out, const char* in, size_t capacity, size_t in_length) {
    const uint8_t* p = bytes_of(in);
    size_t pos = 0;
    size_t written = 0;
    while (out == nullptr || written < capacity) {
        uint32_t c = 0;
        const int32_t len = decode_char(&c, p + pos, in_length - pos);
        if (len == kMalformed && pos == in_length) break;  // input length reached
        if (len == kShort) break;                          // character cut by the length
        if (len < 0) return kMalformed;
        if (len == 0) break;                               // terminator
        if (out) out[written] = static_cast<char16_t>(c);
        ++written;
        pos += static_cast<size_t>(len);
    }
    if (out && written < capacity) out[written] = 0;
    return static_cast<int32_t>(written);
}

}  // namespace

bool is_printable_utf16(char16_t unit) { return unit >= 32 && unit != 127; }

bool is_space_utf16(char16_t unit) { return (unit >= 9 && unit <= 13) || unit == 32; }

int32_t utf8_valid_length(const char* text, size_t limit) {
    if (text == nullptr) return 0;
    const uint8_t* p = bytes_of(text);
    size_t pos = 0;
    // Nothing at or beyond the limit is read: a text bounded by a precision need not be
    // terminated.
    while (pos < limit && p[pos] != 0) {
        const int32_t len = lead_length(p[pos]);
        if (len == 0) return kMalformed;
        if (static_cast<size_t>(len) > limit - pos) break;  // would cross the limit
        if (!following_bytes_valid(p + pos, len)) return kMalformed;
        pos += static_cast<size_t>(len);
    }
    return static_cast<int32_t>(pos);
}

int32_t utf8_char_count(const char* text, size_t max_count) {
    if (text == nullptr) return 0;
    const uint8_t* p = bytes_of(text);
    size_t count = 0;
    while (count < max_count && *p != 0) {
        const int32_t len = lead_length(*p);
        if (len == 0) return kMalformed;
        ++count;
        ++p;
        // Skip the announced bytes, but never past a terminator: the decoder reports such a
        // cut character when it is converted.
        for (int32_t i = 1; i < len && *p != 0; ++i) ++p;
    }
    return static_cast<int32_t>(count);
}

int32_t utf8_decode_unit(char16_t* out, const char* bytes, size_t available) {
    if (bytes == nullptr) return 0;
    uint32_t c = 0;
    const int32_t len = decode_char(&c, bytes_of(bytes), available);
    if (len >= 0 && out) *out = static_cast<char16_t>(c);
    return len;
}

int32_t utf8_decode(uint32_t* out, const char* bytes, size_t available) {
    if (bytes == nullptr) return 0;
    uint32_t c = 0;
    const int32_t len = decode_char(&c, bytes_of(bytes), available);
    if (len == kShort) return kMalformed;
    if (len >= 0 && out) *out = c;
    return len;
}

int32_t utf8_to_utf16(char16_t* out, const char* in, size_t capacity, size_t in_length) {
    if (in == nullptr) return 0;
    return utf8_to_utf16_impl(out, in, capacity, in_length);
}

int32_t utf8_to_utf16_terminated(char16_t* out, const char* in, size_t capacity) {
    if (in == nullptr) return 0;
    return utf8_to_utf16_impl(out, in, capacity, SIZE_MAX);
}

std::u16string utf8_to_wstring(const char* bytes, size_t length) {
    std::u16string result;
    if (bytes == nullptr) return result;
    const uint8_t* p = bytes_of(bytes);
    size_t pos = 0;
    while (pos < length) {
        uint32_t c = 0;
        const int32_t len = decode_char(&c, p + pos, length - pos);
        if (len == kShort || len == 0) break;
        if (len < 0) return std::u16string();
        result.push_back(static_cast<char16_t>(c));
        pos += static_cast<size_t>(len);
    }
    return result;
}

int32_t utf16_utf8_length(const char16_t* text, size_t limit) {
    if (text == nullptr) return 0;
    size_t total = 0;
    // Stop once the limit is reached so that nothing beyond a bounded text is read.
    for (; total < limit && *text != 0; ++text) {
        const size_t len = static_cast<size_t>(unit_utf8_length(*text));
        if (len > limit - total) break;
        total += len;
    }
    return static_cast<int32_t>(total);
}

int32_t utf16_unit_to_utf8(char* out, char16_t unit) {
    if (out == nullptr) return 0;
    const uint32_t u = unit;
    if (u < 0x80) {
        out[0] = static_cast<char>(u);
        return 1;
    }
    if (u < 0x800) {
        out[0] = static_cast<char>(0xC0 | (u >> 6));
        out[1] = static_cast<char>(0x80 | (u & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (u >> 12));
    out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (u & 0x3F));
    return 3;
}

int32_t utf16_to_utf8_advance(char* out, const char16_t** text, size_t capacity) {
    if (text == nullptr || *text == nullptr) return 0;
    const char16_t* p = *text;
    size_t written = 0;
    if (out == nullptr) {
        for (; *p != 0; ++p) written += static_cast<size_t>(unit_utf8_length(*p));
    } else {
        for (; *p != 0; ++p) {
            const size_t len = static_cast<size_t>(unit_utf8_length(*p));
            if (len > capacity - written) break;
            written += static_cast<size_t>(utf16_unit_to_utf8(out + written, *p));
        }
        if (*p == 0 && written < capacity) out[written] = 0;
    }
    *text = *p == 0 ? nullptr : p;
    return static_cast<int32_t>(written);
}

int32_t utf16_to_utf8(char* out, const char16_t* text, size_t capacity) {
    return utf16_to_utf8_advance(out, &text, capacity);
}

void append_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c <= 0x10FFFF) {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string utf8_string_of(uint32_t code_point) {
    std::string s;
    append_utf8(s, code_point);
    return s;
}

}  // namespace prj
