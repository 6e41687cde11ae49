// SDK text conversion, the compact string and the list of strings.
#include "sl/qel_sl_string.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "qel_sl_support.h"
#include "sl/qel_sl_printf.h"

namespace qel {
namespace sl {

extern const uint16_t sjis_decode_table[47][192];
extern const uint16_t sjis_encode_units[7336];
extern const uint16_t sjis_encode_codes[7336];

namespace {

// Sink of one conversion: writes while the destination has room before its terminator, or
// only counts when there is no destination.
template <class D>
struct sink {
    D* dst;
    int32_t limit;  // units that may be written (capacity - 1); -1 when counting
    int32_t n = 0;

    // Counting mode follows from the arguments: a null destination or a capacity of zero or less
    // leaves dst null. A capacity of 1 gives limit 0, so only the terminator is written.
    sink(D* d, int32_t capacity) : dst(capacity > 0 ? d : nullptr), limit(d && capacity > 0 ? capacity - 1 : -1) {}
    bool counting() const { return dst == nullptr; }
    // Room for k more units.
    bool room(int32_t k) const { return counting() || n + k <= limit; }
    // Does no bounds check of its own: a writing caller asks room() first. The cast to D keeps
    // only the low bits, so callers pass a value that already fits.
    void put(uint32_t u)
    {
        if (dst) dst[n] = D(u);
        ++n;
    }
    // With n kept at or below limit, index n is still inside the destination, so the terminator
    // has its place. The returned length leaves the terminator out.
    int32_t finish()
    {
        if (dst) dst[n] = 0;
        return n;
    }
};

const char16_t kQuestion = u'?';

// Two-byte code of a unit from the encode table, or 0.
uint16_t sjis_code_of(char16_t u)
{
    // The two encode tables run in parallel: the position of the hit in the sorted units is also
    // the position of its code.
    const uint16_t* hit = qel::search_sorted_u16(sjis_encode_units, 7336, uint16_t(u));
    return hit ? sjis_encode_codes[hit - sjis_encode_units] : 0;
}

// Temporary UTF-16 buffer: on the stack for short texts, from the process heap above that,
// so that long conversions never sit on a small thread stack. The process heap is not one
// of the SDK's hooked allocators, so the log may convert inside the allocator.
class temp16 {
public:
    // get() stays null when more than 0x7FFFFFFF units are asked for or malloc fails, so the user
    // has to test it. In both cases heap_ is null too, which free accepts.
    explicit temp16(uint64_t units)
    {
        if (units <= kStackUnits) {
            p_ = stack_;
        } else if (units <= 0x7FFFFFFF) {
            heap_ = static_cast<char16_t*>(std::malloc(units * sizeof(char16_t)));
            p_ = heap_;
        }
    }
    ~temp16() { std::free(heap_); }
    // A copy would point into the stack_ of the other object or free the same heap block twice.
    temp16(const temp16&) = delete;
    temp16& operator=(const temp16&) = delete;
    char16_t* get() const { return p_; }

private:
    static constexpr uint64_t kStackUnits = 512;
    char16_t stack_[kStackUnits];
    char16_t* heap_ = nullptr;
    char16_t* p_ = nullptr;
};

// A conversion that goes through UTF-16: `in` decodes the source into a UTF-16 buffer of the
// given capacity, `out` encodes it into the destination. `units` is the number of UTF-16
// units the decoding needs (its counting pass); while writing, no more than the destination
// capacity of units can reach the output, since every unit becomes at least one byte.
template <class In, class Out>
int32_t through_utf16(char* dst, int32_t capacity, const char* src, In in, Out out)
{
    if (!src) {
        if (dst && capacity > 0) dst[0] = 0;
        return 0;
    }
    // The first pass only sizes the buffer, so a null destination still yields the full length of
    // the result.
    uint64_t units = uint64_t(in(nullptr, 0, src));
    // For example, a source of 1000 units going into 260 bytes needs a buffer of only 261 units
    // instead of 1001.
    if (dst && capacity > 0 && uint64_t(capacity) < units) units = uint64_t(capacity);
    temp16 tmp(units + 1);
    if (!tmp.get()) {
        if (dst && capacity > 0) dst[0] = 0;
        return 0;
    }
    // The decoder may stop at the buffer's end before the source is used up, but it terminates
    // what it wrote, and the encoder relies on that terminator.
    in(tmp.get(), int32_t(units + 1), src);
    return out(dst, capacity, tmp.get());
}

}  // namespace

int32_t latin1_to_utf16(char16_t* dst, int32_t capacity, const char* src)
{
    sink<char16_t> o(dst, capacity);
    // Reading through unsigned char keeps bytes from 0x80 up positive; as signed char they would
    // turn into units such as 0xFFE9. A null source gives the empty text.
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(src); s && *s && o.room(1); ++s) o.put(*s);
    return o.finish();
}

int32_t utf16_to_latin1(char* dst, int32_t capacity, const char16_t* src)
{
    sink<char> o(dst, capacity);
    // Units are replaced one by one, so a surrogate pair comes out as two question marks.
    for (const char16_t* s = src; s && *s && o.room(1); ++s) o.put(*s < 256 ? *s : '?');
    return o.finish();
}

int32_t sjis_to_utf16(char16_t* dst, int32_t capacity, const char* src)
{
    sink<char16_t> o(dst, capacity);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
    if (!s) return o.finish();
    if (o.counting()) {
        // One unit per character; every byte 0x80-0xA0 and 0xE0-0xFF counts as the lead of a
        // two-byte character, so the count may exceed what the writing pass produces.
        while (*s) {
            unsigned char b = *s;
            if ((b >= 0x80 && b <= 0xA0) || b >= 0xE0) {
                // A lead byte right before the terminator ends the count without adding a unit,
                // and s never steps over the terminator.
                if (!s[1]) break;
                s += 2;
            } else {
                ++s;
            }
            o.put(0);
        }
        return o.finish();
    }
    while (*s) {
        unsigned char b = *s;
        if (b < 0x80) {
            if (!o.room(1)) break;
            o.put(b);
            ++s;
        } else if (b >= 0xA1 && b <= 0xDF) {
            if (!o.room(1)) break;
            // The single-byte katakana lie in one run: 0xA1 + 0xFEC0 = 0xFF61, and 0xDF becomes
            // 0xFF9F.
            o.put(b + 0xFEC0u);
            ++s;
        } else if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF)) {
            // Leads 0x81-0x9F select rows 0-30 and 0xE0-0xEF rows 31-46, which fills the 47 rows.
            // Trails 0x40-0xFF select columns 0-191. For example, lead 0xE0 with trail 0x40 reads
            // row 31, column 0.
            unsigned char t = s[1];
            if (!t) break;
            s += 2;
            // Trail bytes below 0x40 and codes the code page leaves undefined give nothing.
            uint16_t u = t >= 0x40 ? sjis_decode_table[b <= 0x9F ? b - 0x81 : b - 0xE0 + 31][t - 0x40] : 0;
            if (!u) continue;
            if (!o.room(1)) break;
            o.put(u);
        } else {
            // The bytes 0x80, 0xA0 and 0xF0-0xFF are dropped alone, and the byte after them is
            // decoded afresh.
            ++s;
        }
    }
    return o.finish();
}

int32_t utf16_to_sjis(char* dst, int32_t capacity, const char16_t* src)
{
    sink<char> o(dst, capacity);
    for (const char16_t* s = src; s && *s; ++s) {
        char16_t u = *s;
        if (u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F)) {
            if (!o.room(1)) break;
            // Inverse of the katakana shift in sjis_to_utf16: 0xFF61 - 0xFEC0 = 0xA1.
            o.put(u < 0x80 ? u : u - 0xFEC0u);
            continue;
        }
        uint16_t code = sjis_code_of(u);
        if (!code) {
            if (!o.room(1)) break;
            o.put('?');
            continue;
        }
        // A two-byte code that does not fit before the terminator ends the conversion.
        if (!o.room(2)) break;
        // The lead byte is the high half and goes first: code 0x889F is written as 0x88, 0x9F.
        o.put(code >> 8);
        o.put(code & 0xFF);
    }
    return o.finish();
}

int32_t utf16_to_utf8(char* dst, int32_t capacity, const char16_t* src)
{
    sink<char> o(dst, capacity);
    // The loop header does not advance s; each branch steps over what it consumed, and a break for
    // lack of room leaves no partial character behind.
    for (const char16_t* s = src; s && *s;) {
        uint32_t u = *s;
        if (u < 0x80) {
            if (!o.room(1)) break;
            o.put(u);
            ++s;
        } else if (u < 0x800) {
            if (!o.room(2)) break;
            // Five bits go into the lead byte and six into the trail: 0xE9 becomes 0xC3 0xA9.
            o.put(0xC0 | (u >> 6));
            o.put(0x80 | (u & 0x3F));
            ++s;
        } else if (u < 0xD800 || u > 0xDFFF) {
            if (!o.room(3)) break;
            // Split into 4, 6 and 6 bits: 0x3042 becomes 0xE3 0x81 0x82.
            o.put(0xE0 | (u >> 12));
            o.put(0x80 | ((u >> 6) & 0x3F));
            o.put(0x80 | (u & 0x3F));
            ++s;
        } else {
            // A surrogate takes the next unit with it; it needs four free bytes even when it
            // turns into "?".
            uint32_t v = s[1];
            // A surrogate that is the last unit of the text has no partner and is left out of the
            // result.
            if (!v) break;
            if (!o.room(4)) break;
            s += 2;
            if (u <= 0xDBFF && v >= 0xDC00 && v <= 0xDFFF) {
                // Each half carries ten bits: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
                // 0x1F600, written as 0xF0 0x9F 0x98 0x80.
                uint32_t cp = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
                o.put(0xF0 | (cp >> 18));
                o.put(0x80 | ((cp >> 12) & 0x3F));
                o.put(0x80 | ((cp >> 6) & 0x3F));
                o.put(0x80 | (cp & 0x3F));
            } else {
                o.put('?');
            }
        }
    }
    return o.finish();
}

int32_t utf8_to_utf16(char16_t* dst, int32_t capacity, const char* src)
{
    sink<char16_t> o(dst, capacity);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
    if (!s) return o.finish();
    // Counts from the lead bytes alone. Every branch has to agree with the writing pass below, so
    // a four-byte lead counts two units even when its sequence is cut short, because the writer
    // then puts two question marks.
    if (o.counting()) {
        while (*s) {
            unsigned char b = *s++;
            int skip = 0;
            if ((b & 0xE0) == 0xC0) skip = 1;
            else if ((b & 0xF0) == 0xE0) skip = 2;
            else if ((b & 0xF8) == 0xF0) {
                skip = 3;
                o.put(0);
            }
            while (skip-- > 0 && *s) ++s;
            o.put(0);
        }
        return o.finish();
    }
    while (*s) {
        unsigned char b1 = s[0];
        if (b1 < 0x80) {
            if (!o.room(1)) break;
            o.put(b1);
            ++s;
        } else if ((b1 & 0xE0) == 0xC0) {
            if (!o.room(1)) break;
            unsigned char b2 = s[1];
            if (!b2) {
                o.put(kQuestion);
                // The terminator comes next, so nothing is left to decode.
                break;
            }
            s += 2;
            o.put((b2 & 0x80) ? (((b1 & 0x1Fu) << 6) | (b2 & 0x3Fu)) : kQuestion);
        } else if ((b1 & 0xF0) == 0xE0) {
            if (!o.room(1)) break;
            unsigned char b2 = s[1];
            unsigned char b3 = b2 ? s[2] : 0;
            if (!b2 || !b3) {
                o.put(kQuestion);
                // Steps over the bytes that are there and no further, so that the loop meets the
                // terminator instead of passing it.
                s += b2 ? 2 : 1;
                continue;
            }
            s += 3;
            // The mask removes the marker bits of the lead: 0xE3 << 12 is 0xE3000, of which 0x3000
            // stays. With 0x81 and 0x82 the unit is 0x3042.
            if ((b2 & 0x80) && (b3 & 0x80)) o.put(((uint32_t(b1) << 12) | ((b2 & 0x3Fu) << 6) | (b3 & 0x3Fu)) & 0xFFFF);
            else o.put(kQuestion);
        } else if ((b1 & 0xF8) == 0xF0) {
            // Room for both units is required up front, so a surrogate pair is never split at the
            // end of the destination.
            if (!o.room(2)) break;
            // Counts the bytes before the terminator, up to four, so s[1] to s[3] are read below
            // only when all of them exist.
            int present = 1;
            while (present < 4 && s[present]) ++present;
            if (present < 4) {
                o.put(kQuestion);
                o.put(kQuestion);
                s += present;
                continue;
            }
            uint32_t cp = ((b1 & 7u) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu);
            s += 4;
            // Values below 0x10000 and above 0x10FFFF have no surrogate pair. They still give two
            // units, as the counting pass expects.
            if (cp >= 0x10000 && cp <= 0x10FFFF) {
                cp -= 0x10000;
                // The reverse of the joining in utf16_to_utf8: 0x1F600 - 0x10000 = 0xF600, which
                // gives 0xD800 | 0x3D and 0xDC00 | 0x200.
                o.put(0xD800 | (cp >> 10));
                o.put(0xDC00 | (cp & 0x3FF));
            } else {
                o.put(kQuestion);
                o.put(kQuestion);
            }
        } else {
            // A trail byte without a lead, or a byte from 0xF8 up, costs one question mark, and
            // decoding resumes at the next byte.
            if (!o.room(1)) break;
            o.put(kQuestion);
            ++s;
        }
    }
    return o.finish();
}

int32_t latin1_to_utf8(char* dst, int32_t capacity, const char* src)
{
    // The cast picks the pointer overload; utf16_to_utf8 also has one for a 1040-byte array, and
    // the template parameter could not be deduced from the bare name.
    return through_utf16(dst, capacity, src, latin1_to_utf16, static_cast<int32_t (*)(char*, int32_t, const char16_t*)>(utf16_to_utf8));
}

int32_t sjis_to_utf8(char* dst, int32_t capacity, const char* src)
{
    return through_utf16(dst, capacity, src, sjis_to_utf16, static_cast<int32_t (*)(char*, int32_t, const char16_t*)>(utf16_to_utf8));
}

int32_t utf8_to_latin1(char* dst, int32_t capacity, const char* src)
{
    return through_utf16(dst, capacity, src, utf8_to_utf16, utf16_to_latin1);
}

int32_t utf8_to_sjis(char* dst, int32_t capacity, const char* src)
{
    return through_utf16(dst, capacity, src, utf8_to_utf16, utf16_to_sjis);
}

uint32_t text_copy_bounded(char* dst, uint32_t size, const char* src)
{
    if (!dst || size == 0) return 0;
    // The scan stops after size - 1 bytes, so a longer source is cut there and need not be
    // terminated within that range. A null source copies as the empty text.
    size_t n = src ? strnlen(src, size - 1) : 0;
    std::memcpy(dst, src ? src : "", n);
    dst[n] = 0;
    return uint32_t(n);
}

int32_t utf8_to_sjis_260(char (&dst)[260], const char* src) { return utf8_to_sjis(dst, 260, src); }

// Passing the capacity as a third argument selects the pointer overload, so this does not call
// itself.
int32_t utf16_to_utf8(char (&dst)[1040], const char16_t* src) { return utf16_to_utf8(dst, 1040, src); }

int32_t vformat_1040(char (&dst)[1040], const char* format, va_list args)
{
    return qel::sl::vsnprintf(dst, 1040, format, args);
}

int32_t format_1040(char (&dst)[1040], const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int32_t n = vformat_1040(dst, format, args);
    va_end(args);
    return n;
}

}  // namespace sl

// ---------------------------------------------------------------------------------------
// The compact string.

void* t_aligned_allocator::allocate(uint64_t size)
{
    // The global operators give 16-byte aligned blocks on this platform.
    static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 16);
    // Failure gives null instead of an exception; assign tests for it.
    return ::operator new(size, std::nothrow);
}

void t_aligned_allocator::free(void* p) { ::operator delete(p); }

namespace {
const char* const kStringSource = "sdk/qel_lib4/include/sl/template/implement/qel_template_implement_string";
const char16_t kEmpty16[1] = {0};
}  // namespace

template <class C, class A>
void t_string<C, A>::clear()
{
    // An empty word means no block, so clearing twice is harmless.
    if (const void* b = block()) A::free(const_cast<void*>(b));
    word_ = 0;
}

template <class C, class A>
const C* t_string<C, A>::c_str() const
{
    const void* b = block();
    if (!b) {
        if constexpr (sizeof(C) == 1) return "";
        else return kEmpty16;
    }
    // The block starts with the 32-bit length and the text follows it. Without a block a static
    // empty text is returned, so callers never get null.
    return reinterpret_cast<const C*>(static_cast<const char*>(b) + 4);
}

template <class C, class A>
void t_string<C, A>::assign(const C* text, uint32_t length)
{
    uint64_t size = block_size_for(length);
    if (size > max_block) {
        // Too long for the 20-bit size field: the check, and the string stays empty.
        sl::support::check(sl::support::nretail_assert, kStringSource, 18);
        clear();
        return;
    }
    // The new block is filled before clear() frees the old one, so text may point into this same
    // string. If the allocation fails, the string ends up empty.
    char* b = static_cast<char*>(A::allocate(size));
    if (b) {
        *reinterpret_cast<uint32_t*>(b) = length;
        C* t = reinterpret_cast<C*>(b + 4);
        if (length) std::memcpy(t, text, length * sizeof(C));
        t[length] = 0;
        // Zeroes the padding between the terminator and the end of the block, so no leftover heap
        // bytes stay in it.
        std::memset(reinterpret_cast<char*>(t + length + 1), 0, size_t(b + size - reinterpret_cast<char*>(t + length + 1)));
    }
    clear();
    // Blocks are 16-byte aligned, so the shift by 4 loses no address bits. The low 44 bits hold
    // the address and the top 20 the size in 16-byte steps: a 32-byte block stores 2 there.
    if (b) word_ = (uint64_t(reinterpret_cast<uintptr_t>(b) >> 4) & 0xFFFFFFFFFFFull) | (uint64_t(size >> 4) << 44);
}

template <class C, class A>
t_string<C, A>::t_string(const C* text)
{
    uint32_t n = 0;
    if (text) {
        if constexpr (sizeof(C) == 1) n = uint32_t(std::strlen(text));
        else while (text[n]) ++n;
    }
    assign(text ? text : c_str(), n);
}

namespace {

// Converts into a temporary buffer sized for the worst case, then builds the string.
template <class S, class D, class F>
void build_converted(S& str, const D* /*tag*/, uint64_t worst_units, F convert)
{
    // Keeps worst_units + 1, the capacity with the terminator, within int32_t.
    if (worst_units > 0x7FFFFFFE) worst_units = 0x7FFFFFFE;
    D* tmp = static_cast<D*>(std::malloc((worst_units + 1) * sizeof(D)));
    // Without the buffer the string is left as it was; nothing is assigned.
    if (!tmp) return;
    int32_t n = convert(tmp, int32_t(worst_units + 1));
    // assign copies the text into a block of its own, so the buffer can be freed right after.
    str.assign(tmp, uint32_t(n));
    std::free(tmp);
}

template <class T>
uint64_t text_length(const T* s)
{
    uint64_t n = 0;
    if (s)
        while (s[n]) ++n;
    return n;
}

}  // namespace

template <class C, class A>
t_string<C, A>::t_string(const char* text, text_conv conv)
{
    if (!text) return;
    uint64_t n = text_length(text);
    // Never read; its type alone tells build_converted which unit type the buffer has.
    const C* tag = nullptr;
    if constexpr (sizeof(C) == 1) {
        switch (conv) {
        case text_conv::latin1_to_utf8:
            // Four bytes per source byte is more than enough here: a Latin-1 byte becomes at most
            // two UTF-8 bytes. The Shift-JIS case below needs up to three, for a single-byte
            // katakana.
            build_converted(*this, tag, 4 * n, [&](C* d, int32_t c) { return sl::latin1_to_utf8(d, c, text); });
            break;
        case text_conv::sjis_to_utf8:
            build_converted(*this, tag, 4 * n, [&](C* d, int32_t c) { return sl::sjis_to_utf8(d, c, text); });
            break;
        case text_conv::utf8_to_latin1:
            build_converted(*this, tag, 2 * n, [&](C* d, int32_t c) { return sl::utf8_to_latin1(d, c, text); });
            break;
        case text_conv::utf8_to_sjis:
            build_converted(*this, tag, 2 * n, [&](C* d, int32_t c) { return sl::utf8_to_sjis(d, c, text); });
            break;
        default:
            // Any other conversion value copies the bytes unchanged.
            assign(text, uint32_t(n));
            break;
        }
    } else {
        switch (conv) {
        case text_conv::sjis_to_utf16:
            build_converted(*this, tag, n, [&](C* d, int32_t c) { return sl::sjis_to_utf16(d, c, text); });
            break;
        case text_conv::utf8_to_utf16:
            build_converted(*this, tag, n, [&](C* d, int32_t c) { return sl::utf8_to_utf16(d, c, text); });
            break;
        default:
            // Any other conversion value reads the source as Latin-1, one unit per byte.
            build_converted(*this, tag, n, [&](C* d, int32_t c) { return sl::latin1_to_utf16(d, c, text); });
            break;
        }
    }
}

template <class C, class A>
t_string<C, A>::t_string(const char16_t* text, text_conv conv) requires std::is_same_v<C, char>
{
    if (!text) return;
    uint64_t n = text_length(text);
    const C* tag = nullptr;
    switch (conv) {
    case text_conv::utf16_to_latin1:
        build_converted(*this, tag, n, [&](C* d, int32_t c) { return sl::utf16_to_latin1(d, c, text); });
        break;
    case text_conv::utf16_to_sjis:
        build_converted(*this, tag, 2 * n, [&](C* d, int32_t c) { return sl::utf16_to_sjis(d, c, text); });
        break;
    default:
        // A unit outside the surrogates takes at most three bytes, and a pair asks for four free
        // bytes, so 4 * n never cuts the text.
        build_converted(*this, tag, 4 * n,
                        [&](C* d, int32_t c) { return sl::utf16_to_utf8(d, c, text); });
        break;
    }
}

// The member bodies live in this source file, so a string of another character type or allocator
// needs its own instantiation here to link.
template class t_string<char>;
template class t_string<char16_t>;

// ---------------------------------------------------------------------------------------
// The list of strings.

namespace {
const char* const kInstanceListSource = "sdk/qel_lib4/include/sl/template/implement/qel_template_implement_container_instance_list";
}

t_instance_list* t_instance_list::create() { return new (std::nothrow) t_instance_list; }

void t_instance_list::destroy(t_instance_list* list) { delete list; }

t_instance_list::node_t* t_instance_list::push_back(t_string<char>&& value)
{
    node_t* node = new (std::nothrow) node_t;
    if (!node) {
        // The value has not been moved from at this point, so the caller keeps its text when null
        // is returned.
        sl::support::check(sl::support::nretail_assert, kInstanceListSource, 301);
        return nullptr;
    }
    node->value = std::move(value);
    list_.push_back(node);
    // The node stays owned by the list: the pointer is valid until pop_back_free or free_all
    // reaches it.
    return node;
}

void t_instance_list::pop_back_free()
{
    if (node_t* n = list_.last) {
        // Unlinked before it is deleted, because remove works on the node's links. An empty list
        // is left alone.
        list_.remove(n);
        delete n;
    }
}

// Frees from the last node to the first and leaves the list empty and usable.
void t_instance_list::free_all()
{
    while (list_.last) pop_back_free();
}

}  // namespace qel
