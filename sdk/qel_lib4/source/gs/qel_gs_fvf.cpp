// Flexible vertex formats: the format strings, vertex sizes, element words and printing.
#include <cmath>
#include <cstring>

#include "gs/qel_gs_vertex.h"
#include "sl/qel_sl.h"
#include "sl/qel_sl_log.h"

namespace qel {
namespace gs {

namespace {

// Source name passed to sl::check_failed with a fixed number for each place of failure; the
// numbers are literals and do not follow the lines of the code.
constexpr const char* kFvfPath = "sdk/qel_lib4/source/gs/qel_gs_fvf";

// Format fields (bits 7-18 of an element word, shifted down).
constexpr uint32_t kFloat[4] = {0x1A0, 0x3A1, 0x5A2, 0x7A3};
// Every field here and in kFloat is a multiple of four bytes long. fvf_to_elements depends on
// that, since it stores offsets divided by four.
constexpr uint32_t kHalf2 = 0x194, kHalf4 = 0x395, kUnorm4 = 0x1D6, kUint4 = 0x1C7;
// The index is the two type bits of a vector. The float form has three lanes, the other three
// forms have four.
constexpr uint32_t kVector[4] = {0x5A2, 0x395, 0x1C7, 0x1D6};  // normal, tangent, binormal by type

// Kinds: 0 position, 1 weights, 2 blend indices, 3 normal, 4 tangent, 5 binormal, 6 diffuse,
// 7 specular, 8 + g texture-coordinate slot g.
struct component_t {
    // Picks the row of the value table in fvf_convert and the label in fvf_dump. It does not
    // depend on the stream digit, so data can be converted between words with different digits.
    uint32_t kind;
    // Goes into the low seven bits of an element word. Unlike the kind it moves with the stream
    // digit; the numbers run from 1 to 64.
    uint32_t semantic;
    // Gives the byte size through field_size and selects the conversion in decode and encode.
    uint32_t field;
};

// Bits 7 to 11 hold the size in bytes less one: 0x5A2 shifted down by 7 is 11, so three floats
// take 12 bytes.
uint32_t field_size(uint32_t field) { return ((field >> 7) & 31) + 1; }

// The components of one stream in table order; false for an invalid combination.
bool walk(uint64_t w, component_t out[16], uint32_t* n)
{
    *n = 0;
    // Stream digit, 0 to 3, which offsets the semantics below. The order of the add calls is the
    // byte order of the vertex, so stride, offsets, conversion and dump all follow from it;
    // changing the order changes the memory layout.
    const uint32_t s = uint32_t(w >> 19) & 3;
    uint32_t kind_now = 0;
    // Appends without a bounds check. The array of 16 is exactly enough: position, weights,
    // indices, three vectors, two colours and eight texture sets. A further component would need
    // larger arrays in the callers too.
    auto add = [&](uint32_t semantic, uint32_t field) { out[(*n)++] = component_t{kind_now, semantic, field}; };
    const uint32_t kind = uint32_t(w) & 7;
    // The position kind is the number of floats, 0 for no position; 5 to 7 are rejected. When the
    // function returns false, the output may already hold some components and must not be used.
    if (kind > 4) return false;
    kind_now = 0;
    // Bit 3 turns the position into half floats, which exist for two and four lanes.
    if (w & 8) {
        if (kind == 2) add(1 + s, kHalf2);
        else if (kind == 4) add(1 + s, kHalf4);
        else return false;
    } else if (kind) {
        add(1 + s, kFloat[kind - 1]);
    }
    const uint32_t weights = uint32_t(w >> 4) & 7, weight_type = uint32_t(w >> 7) & 3;
    kind_now = 1;
    // With a count of 0 the type bits are ignored. Type 3 takes four normalised bytes whatever the
    // count, and type 2 is refused.
    if (weights) {
        if (weights > 4) return false;
        if (weight_type == 0) add(5 + s, kFloat[weights - 1]);
        else if (weight_type == 1 && weights == 2) add(5 + s, kHalf2);
        else if (weight_type == 1 && weights == 4) add(5 + s, kHalf4);
        else if (weight_type == 3) add(5 + s, kUnorm4);
        else return false;
    }
    kind_now = 2;
    if (w & (1u << 9)) add(9 + s, kUint4);
    // Three groups of three bits start at bits 10, 13 and 16: a presence bit, then two type bits
    // that index kVector.
    for (uint32_t v = 0; v < 3; ++v) {
        kind_now = 3 + v;
        if (w & (1u << (10 + 3 * v))) add(13 + 4 * v + s, kVector[(w >> (11 + 3 * v)) & 3]);
    }
    for (uint32_t c = 0; c < 2; ++c) {
        kind_now = 6 + c;
        // The colour groups start at bits 21 and 24 and have the same shape. Type bits of an
        // absent colour are not checked.
        if (!(w & (1u << (21 + 3 * c)))) continue;
        const uint32_t type = uint32_t(w >> (22 + 3 * c)) & 3;
        if (type == 2) return false;
        add(25 + 2 * s + c, type == 0 ? kFloat[3] : type == 1 ? kHalf4 : kUnorm4);
    }
    const uint32_t sets = uint32_t(w >> 28) & 15;
    // More sets than there are descriptor nibbles in the upper half of the word.
    if (sets > 8) return false;
    // With bit 27 clear, every set is two floats in consecutive slots and the upper 32 bits are
    // not read.
    if (!(w & (1u << 27))) {
        for (uint32_t g = 0; g < sets; ++g) {
            kind_now = 8 + g;
            add(33 + 8 * s + g, kFloat[1]);
        }
        return true;
    }
    uint32_t found = 0;
    // A nibble of 15 leaves a slot empty without counting as a set, but the slot number still
    // advances. Nibbles 0, 15, 0 with two sets therefore give slots 0 and 2, semantics 33 and 35
    // for stream digit 0.
    for (uint32_t g = 0; g < 8 && found < sets; ++g) {
        const uint32_t nibble = uint32_t(w >> (32 + 4 * g)) & 15;
        if (nibble == 15) continue;
        // Low two bits to lane count, arranged so that a nibble of 0 is the common pair of floats.
        static const uint32_t kComponents[4] = {2, 3, 4, 1};
        const uint32_t comps = kComponents[nibble & 3], type = nibble >> 2;
        uint32_t field;
        // Halves need two or four lanes. Types 2 and 3 take four bytes whatever the lane count
        // says.
        if (type == 0) field = kFloat[comps - 1];
        else if (type == 1 && comps == 2) field = kHalf2;
        else if (type == 1 && comps == 4) field = kHalf4;
        else if (type == 1) return false;
        else field = type == 2 ? kUint4 : kUnorm4;
        kind_now = 8 + g;
        add(33 + 8 * s + g, field);
        ++found;
    }
    // False when all eight nibbles were read and too few of them described a set.
    return found == sets;
}

// Prints the whole format string, not the place where parsing stopped, then reports a failed
// check. fvf_create returns 0 after each call.
void format_error(const char* format)
{
    sl::print(QEL_SL_TAG "%s format error\n" QEL_SL_TAG "%s\n", "qel::gs::fvf_create", format);
    sl::check_failed(sl::check_kind::DEBUG_BREAK, kFvfPath, 226);
}

// The comparison stops at a terminating zero, so a string shorter than the token is not read past
// its end.
bool starts(const char* p, const char* token) { return std::strncmp(p, token, std::strlen(token)) == 0; }

}  // namespace

// Parses a chain of streams into one word each and returns their number. "GSNVTX" gives 3 | 1 <<
// 10 | 1 << 28 = 0x10000403: three position floats, a float normal and one set of two floats. A
// null string, or one that does not begin with GS, gives 0 without a report. After a format error
// the result is 0 and the mask is 0, but words of earlier streams may remain in the array, so the
// return value has to be tested first.
uint32_t fvf_create(const char* format, uint64_t words[kMaxStreams], uint32_t* instance_mask)
{
    std::memset(words, 0, sizeof(uint64_t) * kMaxStreams);
    uint32_t mask = 0;
    if (instance_mask) *instance_mask = 0;
    if (!format) return 0;
    const char* p = format;
    uint32_t streams = 0;
    bool per_instance = false;  // of the stream about to begin
    // Parsing ends at the first place where no GS follows; text after that point is not examined.
    while (starts(p, "GS")) {
        if (streams == kMaxStreams) {  // a 17th stream has no place
            format_error(format);
            return 0;
        }
        p += 2;
        uint64_t w = 0;
        // Keeps the semantics of several streams apart: walk gives the position semantic 1 without
        // a digit and 2 for "GS1".
        if (*p >= '0' && *p <= '3') w |= uint64_t(*p++ - '0') << 19;
        // Three floats are the default, so "GS", "GSP" and "GSP3" mean the same; leaving the
        // position out takes an explicit "P0".
        uint64_t kind = 3;
        if (*p == 'P') {
            ++p;
            if (*p >= '0' && *p <= '4') {
                kind = uint64_t(*p++ - '0');
                // An h after another count is left in place, so "P3h" fails later at the VTX test.
                if (*p == 'h' && (kind == 2 || kind == 4)) {
                    w |= 8;
                    ++p;
                }
            }
        }
        w |= kind;
        if (*p == 'W') {
            ++p;
            // A bare W is one float weight.
            uint64_t count = 1, type = 0;
            if (*p >= '1' && *p <= '4') count = uint64_t(*p++ - '0');
            if (*p == 'h' && (count == 2 || count == 4)) {
                type = 1;
                ++p;
            } else if (*p == 'n' && count == 4) {
                type = 3;
                ++p;
            }
            w |= count << 4 | type << 7;
        }
        if (*p == 'I') {
            w |= 1u << 9;
            ++p;
        }
        // Letters are tried once each in this order, and N, T and B must keep it: after "TN" the N
        // is still unread when VTX is expected, which is a format error.
        const char vectors[3] = {'N', 'T', 'B'};
        for (uint32_t v = 0; v < 3; ++v) {
            if (*p != vectors[v]) continue;
            ++p;
            uint64_t type = 0;
            if (*p == 'h') type = 1;
            else if (*p == 'u') type = 2;
            else if (*p == 's') type = 3;
            if (type) ++p;
            // Presence bit and type are placed as one three-bit group, so "Ns" becomes 7 << 10,
            // the layout walk reads back.
            w |= (1ull | type << 1) << (10 + 3 * v);
        }
        const char colours[2] = {'D', 'S'};
        for (uint32_t c = 0; c < 2; ++c) {
            if (*p != colours[c]) continue;
            ++p;
            // A colour letter without a suffix means four normalised bytes, type 3, whereas a
            // vector letter without one means floats.
            uint64_t type = 3;
            if (*p == 'f') type = 0;
            else if (*p == 'h') type = 1;
            if (type != 3) ++p;
            w |= (1ull | type << 1) << (21 + 3 * c);
        }
        if (!starts(p, "VTX")) {
            format_error(format);
            return 0;
        }
        p += 3;
        // No digit means one set; "VTX0" is needed for none.
        uint64_t sets = 1;
        if (*p >= '0' && *p <= '8') sets = uint64_t(*p++ - '0');
        w |= sets << 28;
        // The separator after a stream decides how the next one advances: two underscores mean per
        // vertex, a single one or none means per instance. "GSVTX_GSVTX" gives mask 2,
        // "GSVTX__GSVTX" gives mask 0.
        bool next_per_instance = true;
        if (p[0] == '_' && p[1] == '_') {
            next_per_instance = false;
            p += 2;
        } else if (p[0] == '_' && p[1] == 'G') {
            // Steps over the underscore alone, so that the loop finds the GS of the next stream.
            p += 1;
        } else if (p[0] == '_') {
            // Per-slot descriptors until every set has one.
            ++p;
            uint32_t found = 0, slot = 0;
            // Empty slots do not count towards the sets, so "VTX2_202" reads three descriptors and
            // fills slots 0 and 2.
            while (found < sets) {
                if (slot == 8) {  // a ninth slot has no nibble
                    format_error(format);
                    return 0;
                }
                uint64_t nibble;
                bool plain = false;
                // The digit is the lane count, with 0 for an empty slot, and is translated to the
                // nibble order of kComponents in walk. The suffixes h, u and n add 4, 8 and 12; u
                // and n are accepted after 4 alone.
                if (*p == '0') nibble = 15;
                else if (*p == '1') nibble = 3;
                else if (*p == '3') nibble = 1;
                else if (*p == '2' || *p == '4') {
                    const uint64_t code = *p == '2' ? 0 : 2;
                    if (p[1] == 'h') nibble = 4 | code, ++p;
                    else if (p[1] == 'u' && code == 2) nibble = 8 | code, ++p;
                    else if (p[1] == 'n' && code == 2) nibble = 12 | code, ++p;
                    else nibble = code, plain = code == 0;
                } else {
                    format_error(format);
                    return 0;
                }
                ++p;
                // Plain pairs leave bit 27 clear, so "VTX2_22" gives the same word as "VTX2". One
                // other descriptor sets it, and the zero nibbles of the plain slots then still
                // read as two floats.
                if (!plain) w |= 1u << 27;
                w |= nibble << (32 + 4 * slot);
                if (nibble != 15) ++found;
                ++slot;
            }
            if (p[0] == '_' && p[1] == '_') {
                next_per_instance = false;
                p += 2;
            } else if (p[0] == '_') {
                p += 1;
            }
        }
        // The first stream gets no bit, as no separator stands before it.
        if (per_instance && streams) mask |= 1u << streams;
        words[streams++] = w;
        per_instance = next_per_instance;
    }
    if (instance_mask) *instance_mask = mask;
    return streams;
}

// Sums the fields in the order of walk. "GSNVTX" gives 12 + 12 + 8 = 32. An invalid word is
// reported and gives 0, which is also the stride of the empty but valid word 0.
uint32_t fvf_get_stride(uint64_t fvf)
{
    component_t c[16];
    uint32_t n;
    if (!walk(fvf, c, &n)) {
        sl::check_failed(sl::check_kind::DEBUG_BREAK, kFvfPath, 402);
        return 0;
    }
    uint32_t stride = 0;
    for (uint32_t i = 0; i < n; ++i) stride += field_size(c[i].field);
    return stride;
}

// Answers without raising a failed check, so it suits words that may be bad; the other users of
// walk report them.
bool fvf_is_valid(uint64_t fvf)
{
    component_t c[16];
    uint32_t n;
    return walk(fvf, c, &n);
}

// Writes one word back in the syntax fvf_create reads, without validating it. The buffer has no
// length argument: the longest result is 41 characters, so it needs room for 42 with the final
// zero. Defaults are dropped, and "GSP3VTX1" comes back as "GSVTX".
char* fvf_to_string(char* buffer, uint64_t w)
{
    char* p = buffer;
    auto put = [&p](char c) { *p++ = c; };
    put('G');
    put('S');
    const uint32_t s = uint32_t(w >> 19) & 3;
    if (s) put(char('0' + s));
    const uint32_t kind = uint32_t(w) & 7;
    if (kind != 3) {
        put('P');
        put(char('0' + kind));
    }
    if (w & 8) put('h');
    const uint32_t weights = uint32_t(w >> 4) & 7, weight_type = uint32_t(w >> 7) & 3;
    if (weights) {
        put('W');
        if (weights > 1) put(char('0' + weights));
        if (weight_type == 1) put('h');
        else if (weight_type == 3) put('n');
    }
    if (w & (1u << 9)) put('I');
    const char vectors[3] = {'N', 'T', 'B'};
    for (uint32_t v = 0; v < 3; ++v) {
        if (!(w & (1u << (10 + 3 * v)))) continue;
        put(vectors[v]);
        const uint32_t type = uint32_t(w >> (11 + 3 * v)) & 3;
        // Types 1, 2 and 3 map to h, u and s; type 0, floats, has no letter.
        if (type) put("hus"[type - 1]);
    }
    const char colours[2] = {'D', 'S'};
    for (uint32_t c = 0; c < 2; ++c) {
        if (!(w & (1u << (21 + 3 * c)))) continue;
        put(colours[c]);
        const uint32_t type = uint32_t(w >> (22 + 3 * c)) & 3;
        // Type 3 prints no suffix, matching the default of the parser.
        if (type == 0) put('f');
        else if (type == 1) put('h');
    }
    put('V');
    put('T');
    put('X');
    const uint32_t sets = uint32_t(w >> 28) & 15;
    if (sets == 0) put('0');
    else if (sets > 1) put(char('0' + (sets > 9 ? 9 : sets)));
    // Without bit 27 the slots are plain pairs and the count says enough.
    if ((w & (1u << 27)) && sets) {
        put('_');
        uint32_t found = 0;
        for (uint32_t g = 0; g < 8 && found < sets; ++g) {
            const uint32_t nibble = uint32_t(w >> (32 + 4 * g)) & 15;
            if (nibble == 15) {
                put('0');
                continue;
            }
            // The same order as kComponents in walk: low bits 0, 1, 2, 3 mean 2, 3, 4, 1 lanes.
            put("2341"[nibble & 3]);
            const uint32_t type = nibble >> 2;
            if (type) put("hun"[type - 1]);
            ++found;
        }
    }
    *p = 0;
    return buffer;
}

// Packs semantic in bits 0 to 6, field in bits 7 to 18 and the offset in four-byte units from bit
// 24. For 0x10000403 the normal at byte 12 becomes 13 | 0x5A2 << 7 | 3 << 24 = 0x0302D10D. Stream
// number and instance bit stay 0 here. The whole list is cleared first, so entries past the
// returned count are zero.
uint32_t fvf_to_elements(gs_vtx_element_t elements[kMaxElements], uint64_t fvf)
{
    std::memset(elements, 0, sizeof(gs_vtx_element_t) * kMaxElements);
    component_t c[16];
    uint32_t n;
    if (!walk(fvf, c, &n)) {
        sl::check_failed(sl::check_kind::DEBUG_BREAK, kFvfPath, 611);
        return 0;
    }
    uint32_t offset = 0;
    for (uint32_t i = 0; i < n; ++i) {
        // The largest valid stride is 232 bytes, so the divided offset fits its eight bits.
        elements[i] = c[i].semantic | c[i].field << 7 | (offset / 4) << 24;
        offset += field_size(c[i].field);
    }
    return n;
}

// Joins the elements of several streams into one list; offsets start again at 0 in each stream.
// The first zero word ends the input. Stream 0 is copied as it comes, so bit 0 of the mask has no
// effect.
uint32_t fvf_array_to_elements(gs_vtx_element_t elements[kMaxElements], const uint64_t* words, uint32_t instance_mask)
{
    std::memset(elements, 0, sizeof(gs_vtx_element_t) * kMaxElements);
    if (!words || !words[0]) return 0;
    uint32_t total = fvf_to_elements(elements, words[0]);
    for (uint32_t j = 1; j < kMaxStreams && words[j]; ++j) {
        gs_vtx_element_t stream[kMaxElements];
        const uint32_t n = fvf_to_elements(stream, words[j]);
        // An invalid word adds nothing, and later streams keep their own numbers because j still
        // advances.
        if (n == 0) {
            sl::check_failed(sl::check_kind::ASSERT, kFvfPath, 969);
            continue;
        }
        if (total + n > kMaxElements) {
            // More than the 32 elements of a list: the layout is refused, not cut.
            sl::check_failed(sl::check_kind::ASSERT, kFvfPath, 969);
            std::memset(elements, 0, sizeof(gs_vtx_element_t) * kMaxElements);
            return 0;
        }
        // The mask clears bits 19 to 23, which then take the stream number and the instance bit.
        // Stream 1 with its mask bit set adds 0x880000.
        for (uint32_t i = 0; i < n; ++i)
            elements[total++] = (stream[i] & 0xFF07FFFFu) | j << 19 | ((instance_mask >> j) & 1) << 23;
    }
    return total;
}

// Parses and packs in one step. When parsing yields no stream, the list is cleared here, because
// fvf_array_to_elements, which otherwise does it, is not reached.
uint32_t fvf_string_to_elements(gs_vtx_element_t elements[kMaxElements], const char* format)
{
    uint64_t words[kMaxStreams + 1] = {};
    uint32_t mask = 0;
    if (!fvf_create(format, words, &mask)) {
        std::memset(elements, 0, sizeof(gs_vtx_element_t) * kMaxElements);
        return 0;
    }
    return fvf_array_to_elements(elements, words, mask);
}

namespace {

// Widens without loss, since every half value has an exact float. Infinities and NaNs keep their
// mantissa bits.
float half_to_float(uint16_t h)
{
    const uint32_t sign = uint32_t(h & 0x8000) << 16, exponent = (h >> 10) & 31, mantissa = h & 0x3FF;
    uint32_t bits;
    if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            // Subnormal halves become normal floats: the mantissa is shifted until its leading one
            // reaches bit 10, and the exponent drops with each shift. 0x0001 takes ten shifts to
            // exponent 103, which is 2^-24.
            uint32_t e = 113, m = mantissa;
            while (!(m & 0x400)) m <<= 1, --e;
            bits = sign | e << 23 | (m & 0x3FF) << 13;
        }
    } else if (exponent == 31) {
        bits = sign | 0x7F800000u | mantissa << 13;
    } else {
        // 112 is the difference of the exponent biases, 127 - 15; 0x3C00 has exponent 15 and
        // becomes 127, or 1.0.
        bits = sign | (exponent + 112) << 23 | mantissa << 13;
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Rounds to the nearest half, with ties away from zero. Too large a value becomes infinity and too
// small a one a zero, both with the sign kept.
uint16_t float_to_half(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000);
    const int32_t exponent = int32_t((bits >> 23) & 0xFF) - 127 + 15;
    const uint32_t mantissa = bits & 0x7FFFFF;
    // Any NaN becomes one with mantissa 0x200; its other payload bits are dropped.
    if (((bits >> 23) & 0xFF) == 0xFF) return uint16_t(sign | 0x7C00 | (mantissa ? 0x200 : 0));
    if (exponent >= 31) return uint16_t(sign | 0x7C00);
    if (exponent <= 0) {
        // Magnitudes below 2^-25 are less than half of the smallest subnormal and round to zero.
        if (exponent < -10) return sign;
        // Restores the implicit leading one before shifting into subnormal position. Rounding may
        // carry into 0x400, which is correctly the smallest normal half.
        const uint32_t m = (mantissa | 0x800000) >> (1 - exponent);
        return uint16_t(sign | ((m + 0x1000) >> 13));
    }
    // Exponent and mantissa are joined before the rounding bit is added, so a carry moves into the
    // exponent: 65519 gives 0x7BFF, while 65520 carries to 0x7C00, infinity.
    return uint16_t(sign | ((uint32_t(exponent) << 10 | mantissa >> 13) + ((mantissa >> 12) & 1)));
}

// Rounds first and clamps before the cast, because converting an out-of-range float to a byte is
// undefined. In the default rounding mode ties go to the even number, so 127.5 gives 128.
uint8_t clamp_byte(float v)
{
    const float r = std::nearbyint(v);
    return r <= 0 ? 0 : r >= 255 ? 255 : uint8_t(r);
}

// Normal, tangent and binormal; their normalised bytes stand for -1 to 1 instead of 0 to 1.
bool is_vector(uint32_t kind) { return kind >= 3 && kind <= 5; }

// Lanes of a component's field; 0 for a field the converters do not write.
uint32_t lanes(uint32_t field)
{
    // Matches whole field values, so a new field constant must be added here before decode and
    // encode will handle it.
    for (uint32_t i = 0; i < 4; ++i)
        if (field == kFloat[i]) return i + 1;
    if (field == kHalf2) return 2;
    return field == kHalf4 || field == kUnorm4 || field == kUint4 ? 4 : 0;
}

// Writes just the lanes the field has and leaves the rest of out alone; fvf_convert relies on this
// to keep its defaults, so a three-float position keeps w at 1. Values are copied bytewise, as
// vertex data need not be aligned.
void decode(const component_t& c, const uint8_t* p, float out[4])
{
    const uint32_t n = lanes(c.field);
    for (uint32_t i = 0; i < n; ++i) {
        if (c.field == kHalf2 || c.field == kHalf4) {
            uint16_t h;
            std::memcpy(&h, p + 2 * i, 2);
            out[i] = half_to_float(h);
        } else if (c.field == kUnorm4) {
            // For vectors byte 0 is -1, 127 is 0 and 254 is 1, so zero has an exact code; 255
            // comes out slightly above 1.
            out[i] = is_vector(c.kind) ? p[i] * (2.0f / 254.0f) - 1.0f : p[i] * (1.0f / 255.0f);
        } else if (c.field == kUint4) {
            out[i] = p[i];
        } else {
            std::memcpy(&out[i], p + 4 * i, 4);
        }
    }
}

// Counterpart of decode, with the same scales, so normalised bytes survive a round trip. Lanes the
// field lacks are dropped, and values outside a byte's range are clamped.
void encode(const component_t& c, const float in[4], uint8_t* p)
{
    const uint32_t n = lanes(c.field);
    for (uint32_t i = 0; i < n; ++i) {
        if (c.field == kHalf2 || c.field == kHalf4) {
            const uint16_t h = float_to_half(in[i]);
            std::memcpy(p + 2 * i, &h, 2);
        } else if (c.field == kUnorm4) {
            p[i] = clamp_byte(is_vector(c.kind) ? in[i] * 127.0f + 127.0f : in[i] * 255.0f);
        } else if (c.field == kUint4) {
            p[i] = clamp_byte(in[i]);
        } else {
            std::memcpy(p + 4 * i, &in[i], 4);
        }
    }
}

}  // namespace

// Converts vertex by vertex through a table of floats indexed by kind: the source fills rows, the
// destination reads them. Either word being invalid is reported and gives 0. Both buffers must
// hold count vertices of their own stride.
uint32_t fvf_convert(void* destination, uint64_t destination_fvf, const void* source, uint64_t source_fvf, uint32_t count)
{
    component_t dc[16], sc[16];
    uint32_t dn = 0, sn = 0;
    if (!walk(destination_fvf, dc, &dn) || !walk(source_fvf, sc, &sn)) {
        sl::check_failed(sl::check_kind::DEBUG_BREAK, kFvfPath, 760);
        return 0;
    }
    uint32_t ds = 0, ss = 0;
    for (uint32_t i = 0; i < dn; ++i) ds += field_size(dc[i].field);
    for (uint32_t i = 0; i < sn; ++i) ss += field_size(sc[i].field);
    // Equal words need no conversion, so the bytes are copied unchanged. The regions must not
    // overlap, as memcpy requires.
    if (destination_fvf == source_fvf) {
        std::memcpy(destination, source, size_t(count) * ss);
        return count;
    }
    // The values of every kind, kept from vertex to vertex where the source has none.
    float values[16][4] = {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 2, 3}, {0, 1, 0, 0}, {1, 0, 0, 1}, {0, 0, 1, 0},
                           {1, 1, 1, 1}, {0, 0, 0, 0}};
    bool tangent = false, binormal = false;
    for (uint32_t i = 0; i < sn; ++i) {
        tangent = tangent || sc[i].kind == 4;
        binormal = binormal || sc[i].kind == 5;
    }
    // Bits 17 and 18 are the binormal's type. Type 2 decodes to raw values from 0 to 255, which
    // carry no sign to derive a direction from.
    const bool handed = tangent && binormal && ((source_fvf >> 17) & 3) != 2;
    const auto* in = static_cast<const uint8_t*>(source);
    auto* out = static_cast<uint8_t*>(destination);
    for (uint32_t v = 0; v < count; ++v, in += ss, out += ds) {
        uint32_t offset = 0;
        for (uint32_t i = 0; i < sn; ++i) {
            // Runs before any output is written for the vertex, since the destination may want the
            // kinds in a different form.
            decode(sc[i], in + offset, values[sc[i].kind]);
            offset += field_size(sc[i].field);
        }
        if (handed) {
            const float* n = values[3];
            float* t = values[4];
            const float* b = values[5];
            const float cx = n[1] * t[2] - n[2] * t[1], cy = n[2] * t[0] - n[0] * t[2], cz = n[0] * t[1] - n[1] * t[0];
            // Stores the side on which the binormal lies of normal cross tangent, replacing a w
            // read from the source. Normal (0,1,0) and tangent (1,0,0) give (0,0,-1), so binormal
            // (0,0,1) yields -1. It reaches the output if the destination tangent has four lanes.
            t[3] = b[0] * cx + b[1] * cy + b[2] * cz >= 0 ? 1.0f : -1.0f;
        }
        offset = 0;
        for (uint32_t i = 0; i < dn; ++i) {
            encode(dc[i], values[dc[i].kind], out + offset);
            offset += field_size(dc[i].field);
        }
    }
    return count;
}

// Prints each vertex field by field in the order of walk. An invalid word is reported and nothing
// is printed.
void fvf_dump(const void* vertices, uint64_t fvf, uint32_t count)
{
    component_t c[16];
    uint32_t n = 0;
    if (!walk(fvf, c, &n)) {
        sl::check_failed(sl::check_kind::DEBUG_BREAK, kFvfPath, 880);
        return;
    }
    uint32_t stride = 0;
    for (uint32_t i = 0; i < n; ++i) stride += field_size(c[i].field);
    const auto* p = static_cast<const uint8_t*>(vertices);
    static const char* const kVector[3] = {"nrm", "tan", "bin"};
    for (uint32_t v = 0; v < count; ++v) {
        sl::print("vertex #%d\r\n", int(v));
        // Widened before multiplying, so the byte offset is not limited to 32 bits where size_t is
        // larger.
        const uint8_t* at = p + size_t(v) * stride;
        for (uint32_t i = 0; i < n; ++i) {
            const component_t& k = c[i];
            // Cleared for each field, because decode sets just the lanes present.
            float f[4] = {0, 0, 0, 0};
            const bool half = k.field == kHalf2 || k.field == kHalf4;
            const uint32_t l = lanes(k.field);
            if (k.field == kUnorm4 || k.field == kUint4) {
                // Shows normalised bytes as plain fractions of 255 for all kinds, so a vector byte
                // of 127 prints as about 0.498 and not as the 0 that decode would give.
                for (uint32_t j = 0; j < 4; ++j) f[j] = k.field == kUnorm4 ? at[j] / 255.0f : at[j];
            } else {
                decode(k, at, f);
            }
            if (k.kind == 0) {
                if (half) sl::print(l == 2 ? "\tpos-2h\t%f, %f\r\n" : "\tpos-2h\t%f, %f, %f, %f\r\n", f[0], f[1], f[2], f[3]);
                else if (l == 1) sl::print("\tpos_1f\t%f\r\n", f[0]);
                else if (l == 2) sl::print("\tpos_2f\t%f, %f\r\n", f[0], f[1]);
                else if (l == 3) sl::print("\tpos_3f\t%f, %f, %f\r\n", f[0], f[1], f[2]);
                else sl::print("\tpos_4f\t%f, %f, %f, %f\r\n", f[0], f[1], f[2], f[3]);
            } else if (k.kind == 1) {
                // Half weights have no label of their own; they print by lane count as wei_2f or
                // wei_4f.
                if (k.field == kUnorm4) sl::print("\twei_4un\t%f, %f, %f, %f\r\n", f[0], f[1], f[2], f[3]);
                else if (l == 1) sl::print("\twei_1f\t%f\r\n", f[0]);
                else if (l == 2) sl::print("\twei_2f\t%f, %f\r\n", f[0], f[1]);
                else if (l == 3) sl::print("\twei_3f\t%f, %f, %f\r\n", f[0], f[1], f[2]);
                else sl::print("\twei_4f\t%f, %f, %f, %f\r\n", f[0], f[1], f[2], f[3]);
            } else if (k.kind == 2) {
                // Indices are printed from the stored bytes, not from the float copies.
                sl::print("\tindex\t%d , %d , %d , %d\r\n", at[0], at[1], at[2], at[3]);
            } else if (is_vector(k.kind)) {
                const char* name = kVector[k.kind - 3];
                if (k.field == kFloat[2]) sl::print("\t%s_f\t%f , %f , %f\r\n", name, f[0], f[1], f[2]);
                else if (half) sl::print("\t%s_h\t%f , %f , %f, %f\r\n", name, f[0], f[1], f[2], f[3]);
                else if (k.field == kUint4) sl::print("\t%s_u\t%u , %u , %u, %u\r\n", name, at[0], at[1], at[2], at[3]);
                else sl::print("\t%s_un\t%f , %f , %f, %f\r\n", name, f[0], f[1], f[2], f[3]);
            } else if (k.kind < 8) {
                const char* name = k.kind == 6 ? "co0" : "co1";
                if (half) sl::print("\t%s_h\t%f,%f,%f,%f\r\n", name, f[0], f[1], f[2], f[3]);
                else if (k.field == kUnorm4) sl::print("\t%s_un\t%d,%d,%d,%d\r\n", name, at[0], at[1], at[2], at[3]);
                else sl::print("\t%s_f\t%f,%f,%f,%f\r\n", name, f[0], f[1], f[2], f[3]);
            } else {
                const int g = int(k.kind - 8);
                if (half) sl::print(l == 2 ? "\tuv%d_h\t%f, %f\r\n" : "\tuv%d_h\t%f, %f, %f, %f\r\n", g, f[0], f[1], f[2], f[3]);
                else if (k.field == kUint4) sl::print("\tuv%d_u\t%f, %f, %f, %f\r\n", g, f[0], f[1], f[2], f[3]);
                else if (k.field == kUnorm4) sl::print("\tuv%d_un\t%f, %f, %f, %f\r\n", g, f[0], f[1], f[2], f[3]);
                else if (l == 1) sl::print("\tuv%d_f\t%f\r\n", g, f[0]);
                else if (l == 2) sl::print("\tuv%d_f\t%f, %f\r\n", g, f[0], f[1]);
                else if (l == 3) sl::print("\tuv%d_f\t%f, %f, %f\r\n", g, f[0], f[1], f[2]);
                else sl::print("\tuv%d_f\t%f, %f, %f, %f\r\n", g, f[0], f[1], f[2], f[3]);
            }
            // Must follow every branch, as the next field starts where this one ends.
            at += field_size(k.field);
        }
    }
}

}  // namespace gs
}  // namespace qel
