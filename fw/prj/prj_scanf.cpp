// The scanf engine, over 8-bit and 16-bit characters.
#include "fw/prj/prj_scanf.h"

#include "fw/prj/prj_format_conversion.h"
#include "fw/prj/prj_strto.h"

namespace prj {
namespace {

using format_spec::Args;
using format_spec::Length;
using format_spec::store_integer;

constexpr uint32_t kNoWidth = 0xFFFFFFFFu;

bool is_space(uint32_t c) { return (c >= 9 && c <= 13) || c == 32; }

template <typename CharT>
class Scanner {
public:
    Scanner(const CharT* input, size_t size) : start_(input), pos_(input), end_(input + size) {}

    int32_t run(const CharT* format, va_list args) {
        va_copy(a_.ap, args);
        walk(format);
        va_end(a_.ap);
        return count_ == 0 && pos_ == end_ ? -1 : count_;
    }
    size_t consumed() const { return static_cast<size_t>(pos_ - start_); }

private:
    void skip_space() {
        while (pos_ < end_ && is_space(static_cast<uint32_t>(*pos_))) ++pos_;
    }
    // The end of a conversion's range: the input end or width characters on.
    const CharT* limit(uint32_t width) const {
        const size_t room = static_cast<size_t>(end_ - pos_);
        return width < room ? pos_ + width : end_;
    }

    // Walks the format; returns when it ends or the scan stops.
    void walk(const CharT* f) {
        while (*f != 0) {
            const uint32_t fc = static_cast<uint32_t>(*f);
            if (is_space(fc)) {
                skip_space();
                ++f;
                continue;
            }
            if (fc != '%') {
                if (pos_ == end_ || static_cast<uint32_t>(*pos_) != fc) return;
                ++pos_;
                ++f;
                continue;
            }
            ++f;
            bool suppress = false;
            if (*f == '*') {
                suppress = true;
                ++f;
            }
            uint32_t width = kNoWidth;
            if (*f >= '0' && *f <= '9') {
                uint64_t w = 0;
                for (; *f >= '0' && *f <= '9'; ++f) {
                    w = w * 10 + static_cast<uint32_t>(*f - '0');
                    if (w > kNoWidth) w = kNoWidth;
                }
                width = static_cast<uint32_t>(w);
            }
            const Length length = format_spec::read_length(f);
            if (*f == 0) return;
            const uint32_t conv = static_cast<uint32_t>(*f++);
            if (conv == '[') {
                if (!scanset(f, suppress, width)) return;
                continue;
            }
            if (!convert(conv, suppress, width, length)) return;
        }
    }

    // One conversion other than a set; false when the scan ends.
    bool convert(uint32_t conv, bool suppress, uint32_t width, Length length) {
        switch (conv) {
        case '%':
            if (pos_ == end_ || *pos_ != '%') return false;
            ++pos_;
            return true;
        case 'd': return signed_number(10, suppress, width, length);
        case 'i': return signed_number(0, suppress, width, length);
        case 'u': return unsigned_number(10, suppress, width, length);
        case 'o': return unsigned_number(8, suppress, width, length);
        case 'x':
        case 'X':
        case 'p': return unsigned_number(16, suppress, width, length);
        case 'f': {
            skip_space();
            const CharT* stop = limit(width);
            const double v = range_strtod(pos_, stop);
            if (stop == pos_) return true;
            pos_ = stop;
            if (!suppress) {
                if (length == Length::l || length == Length::L) *va_arg(a_.ap, double*) = v;
                else *va_arg(a_.ap, float*) = static_cast<float>(v);
                ++count_;
            }
            return true;
        }
        case 'n': {
            // Always stored, also when suppressed; never counted.
            const int32_t n = static_cast<int32_t>(consumed());
            store_integer(a_, length, static_cast<uint64_t>(static_cast<int64_t>(n)));
            return true;
        }
        case 's': {
            skip_space();
            const CharT* stop = limit(width);
            const CharT* p = pos_;
            while (p < stop && !is_space(static_cast<uint32_t>(*p))) ++p;
            copy_taken(p, suppress, true);
            return true;
        }
        case 'c': {
            const CharT* stop = limit(width == kNoWidth ? 1 : width);
            if (stop == pos_) return false;
            copy_taken(stop, suppress, false);
            return true;
        }
        default:
            // Not a conversion of this family: ignored.
            return true;
        }
    }

    bool signed_number(int base, bool suppress, uint32_t width, Length length) {
        skip_space();
        const CharT* stop = limit(width);
        const int64_t v = range_strtoimax(pos_, stop, base);
        return take_number(stop, static_cast<uint64_t>(v), suppress, length);
    }
    bool unsigned_number(int base, bool suppress, uint32_t width, Length length) {
        skip_space();
        const CharT* stop = limit(width);
        const uint64_t v = range_strtoumax(pos_, stop, base);
        return take_number(stop, v, suppress, length);
    }
    // A number that consumed nothing is passed over: no store, no pointer taken.
    bool take_number(const CharT* stop, uint64_t v, bool suppress, Length length) {
        if (stop == pos_) return true;
        pos_ = stop;
        if (!suppress) {
            store_integer(a_, length, v);
            ++count_;
        }
        return true;
    }

    // Copies [pos, stop) through the next pointer (with a terminator for texts) and counts.
    void copy_taken(const CharT* stop, bool suppress, bool terminate) {
        if (!suppress) {
            CharT* out = va_arg(a_.ap, CharT*);
            for (const CharT* p = pos_; p < stop; ++p) *out++ = *p;
            if (terminate) *out = 0;
            ++count_;
        }
        pos_ = stop;
    }

    // "%[...]": f points after the '['. A table of the 256 character values; characters
    // above 255 are members of no set.
    bool scanset(const CharT*& f, bool suppress, uint32_t width) {
        bool member[256] = {};
        bool negate = false;
        if (*f == '^') {
            negate = true;
            ++f;
        }
        if (*f == ']') {
            member[']'] = true;
            ++f;
        }
        for (; *f != ']'; ++f) {
            if (*f == 0) return false;
            const uint32_t c = static_cast<uint32_t>(*f);
            if (c < 256) member[c] = true;
        }
        ++f;
        const CharT* stop = limit(width);
        const CharT* p = pos_;
        for (; p < stop; ++p) {
            const uint32_t c = static_cast<uint32_t>(*p);
            if (c > 255 || member[c] == negate) break;
        }
        if (p == pos_) return false;
        copy_taken(p, suppress, true);
        return true;
    }

    const CharT* start_;
    const CharT* pos_;
    const CharT* end_;
    Args a_;
    int32_t count_ = 0;
};

template <typename CharT>
int32_t scan_counted(const CharT* input, size_t* size, const CharT* format, va_list args) {
    static const CharT kEmpty[1] = {0};
    Scanner<CharT> scanner(input ? input : kEmpty, input && size ? *size : 0);
    const int32_t result = scanner.run(format ? format : kEmpty, args);
    if (size) *size = scanner.consumed();
    return result;
}

template <typename CharT>
int32_t scan_terminated(const CharT* input, const CharT* format, va_list args) {
    size_t size = 0;
    if (input)
        while (input[size] != 0) ++size;
    return scan_counted(input, &size, format, args);
}

}  // namespace

int32_t vsnscanf(const char* input, size_t* size, const char* format, va_list args) {
    return scan_counted(input, size, format, args);
}

int32_t vsnscanf(const char16_t* input, size_t* size, const char16_t* format, va_list args) {
    return scan_counted(input, size, format, args);
}

int32_t vsscanf(const char* input, const char* format, va_list args) {
    return scan_terminated(input, format, args);
}

int32_t vsscanf(const char16_t* input, const char16_t* format, va_list args) {
    return scan_terminated(input, format, args);
}

int32_t SNSCANF(const char* input, size_t* size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t r = scan_counted(input, size, format, args);
    va_end(args);
    return r;
}

int32_t SNSCANF(const char16_t* input, size_t* size, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t r = scan_counted(input, size, format, args);
    va_end(args);
    return r;
}

int32_t sscanf(const char* input, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t r = scan_terminated(input, format, args);
    va_end(args);
    return r;
}

int32_t sscanf(const char16_t* input, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t r = scan_terminated(input, format, args);
    va_end(args);
    return r;
}

}  // namespace prj
