// SDK path functions: the normaliser, the splitter, the formatters and the relative-path
// maker. Every result that would not fit is the empty text, never a shortened path.
#include "sl/qel_sl_path.h"

#include <cstring>

#include "platform/kovra_fs.h"
#include "qel_sl_path_internal.h"
#include "qel_sl_support.h"
#include "sl/qel_sl_printf.h"
#include "sl/qel_sl_shared_state.h"
#include "sl/qel_sl_str.h"

namespace qel {
namespace sl {

namespace path_detail {

const char* const kStringSource = "sdk/qel_lib4/include/sl/template/implement/qel_template_implement_string";

bool wide_paths() { return current_state()->wide_path != 0; }

bool copy_fit(char* destination, uint32_t size, const char* source)
{
    if (size == 0) return false;
    const size_t length = strnlen(source, size);
    if (length >= size) {
        destination[0] = 0;
        return false;
    }
    std::memmove(destination, source, length + 1);
    return true;
}

bool vformat_fit(char* destination, uint32_t size, const char* format, va_list args)
{
    if (size == 0) return false;
    va_list count_args;
    va_copy(count_args, args);
    const int32_t needed = vscprintf(format, count_args);
    va_end(count_args);
    if (needed < 0 || uint32_t(needed) >= size) {
        destination[0] = 0;
        return false;
    }
    vsnprintf(destination, int32_t(size), format, args);
    return true;
}

bool vformat_fit_w(char16_t* destination, uint32_t units, const char16_t* format, va_list args)
{
    if (units == 0) return false;
    va_list count_args;
    va_copy(count_args, args);
    const int32_t needed = vscwprintf(format, count_args);
    va_end(count_args);
    if (needed < 0 || uint32_t(needed) >= units) {
        destination[0] = 0;
        return false;
    }
    vsnwprintf_n(destination, int32_t(units), format, args);
    return true;
}

}  // namespace path_detail

namespace {

using namespace path_detail;

const char* current_directory() { return current_state()->current_directory; }

// A byte that begins a two-byte character of the code page.
bool is_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

void clear(char* destination, uint32_t size)
{
    if (size) destination[0] = 0;
}

bool format_fit(char* destination, uint32_t size, const char* format, ...)
{
    QEL_SL_FORWARD_ARGS(format, bool, vformat_fit(destination, size, format, args));
}

// ASCII case of a path: with wide paths the block routines, otherwise byte by byte where a
// byte of 0x80 or more keeps the byte after it unchanged.
void change_case(char* text, bool lower)
{
    if (wide_paths()) {
        lower ? str_tolower(text) : str_toupper(text);
        return;
    }
    for (char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x80) {
            if (!*++p) break;
            continue;
        }
        if (lower && c >= 'A' && c <= 'Z') *p = char(c + 0x20);
        if (!lower && c >= 'a' && c <= 'z') *p = char(c - 0x20);
    }
}

bool is_conversion(char c) { return c && std::strchr("diuxXpcsfeEgG", c) != nullptr; }

// Rebuilds a format so that the environment variables in its own text are expanded: the
// literal text between the conversions (with "%%", unknown conversions and a final "%" as
// the formatter prints them) goes through ExpandEnvironmentStringsA and comes back with its
// percent signs doubled; every conversion, and every directive that takes a "*" width
// argument, is kept as written. False when a text does not fit.
bool expand_format(char* out, uint32_t capacity, const char* format)
{
    uint32_t n = 0;
    char literal[kPathSize];
    uint32_t literal_length = 0;
    auto put = [&](char c) {
        if (n + 1 >= capacity) return false;
        out[n++] = c;
        return true;
    };
    auto add_literal = [&](char c) {
        if (literal_length + 1 >= kPathSize) return false;
        literal[literal_length++] = c;
        return true;
    };
    auto flush = [&]() {
        if (literal_length == 0) return true;
        literal[literal_length] = 0;
        literal_length = 0;
        char expanded[kPathSize];
        const DWORD needed = ExpandEnvironmentStringsA(literal, expanded, kPathSize);
        if (needed == 0 || needed > kPathSize) return false;
        for (const char* e = expanded; *e; ++e)
            if ((*e == '%' && !put('%')) || !put(*e)) return false;
        return true;
    };
    const char* f = format;
    while (*f) {
        if (*f != '%') {
            if (!add_literal(*f++)) return false;
            continue;
        }
        const char* directive = f++;
        bool star = false;
        while (*f == '#' || *f == '-' || *f == '+' || *f == ' ') ++f;
        if (*f == '0') ++f;
        while ((*f >= '0' && *f <= '9') || *f == '*') star |= *f++ == '*';
        if (*f == '.')
            for (++f; *f >= '0' && *f <= '9';) ++f;
        if (*f == 'h' || *f == 'l') {
            const char length = *f++;
            if (*f == length) ++f;
        }
        const char c = *f;
        if (!star && !is_conversion(c)) {
            // "%%" and "%" at the end print one percent sign, anything else "%" and itself.
            if (!add_literal('%') || (c && c != '%' && !add_literal(c))) return false;
            if (c) ++f;
            continue;
        }
        if (c) ++f;
        if (!flush()) return false;
        for (const char* s = directive; s < f; ++s)
            if (!put(*s)) return false;
    }
    if (!flush()) return false;
    out[n] = 0;
    return true;
}

const char* component_end(const char* p)
{
    while (*p && *p != '\\') ++p;
    return p;
}

// Two components equal without ASCII case.
bool same_component(const char* a, const char* a_end, const char* b, const char* b_end)
{
    if (a_end - a != b_end - b) return false;
    for (; a < a_end; ++a, ++b) {
        const unsigned char x = static_cast<unsigned char>(*a);
        const unsigned char y = static_cast<unsigned char>(*b);
        if ((x >= 'A' && x <= 'Z' ? x + 0x20 : x) != (y >= 'A' && y <= 'Z' ? y + 0x20 : y)) return false;
    }
    return true;
}

// The relative path from the directory `from` to `to` (both with "\" separators) into `out`:
// one "..\" for each step of `from` below the common part, then the rest of `to`. False when
// the first components (the roots) differ or the result does not fit.
bool relative_path(char* out, uint32_t size, const char* to, const char* from)
{
    const char* t = to;
    const char* f = from;
    bool first = true;
    for (;;) {
        const char* t_end = component_end(t);
        const char* f_end = component_end(f);
        if (!same_component(t, t_end, f, f_end)) {
            if (first) return false;
            break;
        }
        first = false;
        t = *t_end ? t_end + 1 : t_end;
        f = *f_end ? f_end + 1 : f_end;
        if (!*t_end || !*f_end) break;
    }
    uint32_t n = 0;
    auto append = [&](const char* text, size_t length) {
        if (n + length >= size) return false;
        std::memcpy(out + n, text, length);
        n += uint32_t(length);
        return true;
    };
    for (const char* p = f; *p;) {
        const char* end = component_end(p);
        if (end > p && !append("..\\", 3)) return false;
        p = *end ? end + 1 : end;
    }
    if (!append(t, std::strlen(t))) return false;
    if (n == 0 && !append(".", 1)) return false;
    out[n] = 0;
    return true;
}

}  // namespace

void path_to_forward_slashes(char* text)
{
    if (wide_paths()) {
        str_replace_char(text, '\\', '/');
        return;
    }
    for (char* p = text; *p; ++p) {
        if (is_lead_byte(static_cast<unsigned char>(*p))) {
            if (!*++p) break;
        } else if (*p == '\\') {
            *p = '/';
        }
    }
}

char* path_normalize(char* destination, uint32_t size, const char* source)
{
    if (size == 0) return destination;
    if (source[0] == '.') {
        if (source == destination) {
            char temp[kPathSize];
            if (!format_fit(temp, sizeof temp, "%s/%s", current_directory(), source) ||
                !copy_fit(destination, size, temp)) {
                destination[0] = 0;
                return destination;
            }
        } else if (!format_fit(destination, size, "%s/%s", current_directory(), source)) {
            return destination;
        }
    } else if (!copy_fit(destination, size, source)) {
        return destination;
    }

    path_to_forward_slashes(destination);

    // Doubled slashes: a leading "//" stays.
    uint32_t n = 0;
    for (uint32_t i = 0; destination[i]; ++i) {
        const char c = destination[i];
        if (c == '/' && n > 0 && destination[n - 1] == '/' && !(n == 1 && i == 1)) continue;
        destination[n++] = c;
    }
    destination[n] = 0;

    while (char* at = std::strstr(destination, "/./")) std::memmove(at + 1, at + 3, std::strlen(at + 3) + 1);

    while (char* at = std::strstr(destination, "/../")) {
        const char* rest = at + 4;
        char* to = destination;
        if (at == destination) {
            // A rooted path never climbs above its root.
            to = destination + 1;
        } else {
            *at = 0;
            if (char* slash = std::strrchr(destination, '/')) to = slash + 1;
            *at = '/';
        }
        std::memmove(to, rest, std::strlen(rest) + 1);
    }
    return destination;
}

char* path_normalize(char (&destination)[kPathSize], const char* source)
{
    return path_normalize(destination, kPathSize, source);
}

char* path_get_part(char* destination, uint32_t size, const char* path, uint32_t flags)
{
    char work[kPathSize];
    if (!copy_fit(work, sizeof work, path)) {
        clear(destination, size);
        return destination;
    }
    const size_t length = std::strlen(work);
    const char* separator = nullptr;
    const char* dot = nullptr;
    for (const char* p = work; *p; ++p) {
        if (*p == '/' || *p == '\\' || *p == ':') separator = p;
        if (*p == '.') dot = p;
    }
    const char* file = separator ? separator + 1 : work;
    const char* begin = work;
    const char* end = work;
    switch (flags & 15) {
    case PATH_PART_BASE_NAME:
        begin = file;
        end = std::strchr(file, '.');
        if (!end) end = work + length;
        break;
    case PATH_PART_EXTENSION:
        begin = end = work + length;
        if (dot) begin = dot + 1;
        break;
    case PATH_PART_FILE_NAME:
        begin = file;
        end = work + length;
        break;
    case PATH_PART_DIRECTORY:
        end = separator ? separator + 1 : work;
        break;
    case PATH_PART_NO_EXTENSION:
        end = dot && dot != work ? dot : work + length;
        break;
    default:
        break;
    }
    std::memmove(work, begin, size_t(end - begin));
    work[end - begin] = 0;
    if (flags & PATH_PART_LOWER) change_case(work, true);
    else if (flags & PATH_PART_UPPER) change_case(work, false);
    if (!copy_fit(destination, size, work)) clear(destination, size);
    return destination;
}

string_t path_get_part_string(const char* path, uint32_t flags)
{
    char part[kPathSize];
    path_get_part(part, sizeof part, path, flags);
    return string_t(part);
}

namespace {

// A string form: the path built into 1040 bytes, then copied into a string.
string_t string_form(char* (*build)(char*, uint32_t, const char*, va_list), const char* format, va_list args)
{
    char path[kPathSize];
    build(path, kPathSize, format, args);
    return string_t(path);
}

}  // namespace

char* path_vformat(char* destination, uint32_t size, const char* format, va_list args)
{
    char expanded_format[4 * kPathSize];
    char formatted[kPathSize];
    if (!expand_format(expanded_format, sizeof expanded_format, format) ||
        !vformat_fit(formatted, sizeof formatted, expanded_format, args) || !copy_fit(destination, size, formatted)) {
        clear(destination, size);
        return destination;
    }
    path_to_forward_slashes(destination);
    return destination;
}

char* path_format(char* destination, uint32_t size, const char* format, ...)
{
    QEL_SL_FORWARD_ARGS(format, char*, path_vformat(destination, size, format, args));
}

char* path_format(char (&destination)[kPathSize], const char* format, ...)
{
    QEL_SL_FORWARD_ARGS(format, char*, path_vformat(destination, kPathSize, format, args));
}

string_t path_format_string(const char* format, ...)
{
    QEL_SL_FORWARD_ARGS(format, string_t, string_form(path_vformat, format, args));
}

char* path_vmake_absolute(char* destination, uint32_t size, const char* format, va_list args)
{
    if (size == 0) return destination;
    const char* directory = current_directory();
    const uint32_t length = uint32_t(strnlen(directory, kPathSize - 1));
    // A directory that leaves no room for "/" and a name is not cut to another path.
    if (length >= size - 1) {
        destination[0] = 0;
        return destination;
    }
    std::memcpy(destination, directory, length);
    destination[length] = '/';
    if (!vformat_fit(destination + length + 1, size - length - 1, format, args)) {
        destination[0] = 0;
        return destination;
    }
    change_case(destination, true);
    return destination;
}

char* path_make_absolute(char* destination, uint32_t size, const char* format, ...)
{
    QEL_SL_FORWARD_ARGS(format, char*, path_vmake_absolute(destination, size, format, args));
}

char* path_make_absolute(char (&destination)[kPathSize], const char* format, va_list args)
{
    return path_vmake_absolute(destination, kPathSize, format, args);
}

string_t path_make_absolute_string(const char* format, ...)
{
    QEL_SL_FORWARD_ARGS(format, string_t, string_form(path_vmake_absolute, format, args));
}

char* path_vformat_local(char* destination, uint32_t size, const char* format, va_list args)
{
    char absolute[kPathSize];
    path_vmake_absolute(absolute, kPathSize, format, args);
    if (!absolute[0] || !copy_fit(destination, size, absolute)) {
        clear(destination, size);
        return destination;
    }
    path_to_forward_slashes(destination);
    return destination;
}

char* path_format_local(char* destination, uint32_t size, const char* format, ...)
{
    QEL_SL_FORWARD_ARGS(format, char*, path_vformat_local(destination, size, format, args));
}

char* path_format_local(char (&destination)[kPathSize], const char* format, ...)
{
    QEL_SL_FORWARD_ARGS(format, char*, path_vformat_local(destination, kPathSize, format, args));
}

string_t path_format_local_string(const char* format, ...)
{
    QEL_SL_FORWARD_ARGS(format, string_t, string_form(path_vformat_local, format, args));
}

HRESULT path_make_relative(char* destination, uint32_t size, const char* target, const char* base)
{
    char to[kRelativePathSize];
    char from[kRelativePathSize];
    path_normalize(to, sizeof to, target);
    if (base) {
        path_normalize(from, sizeof from, base);
        const size_t length = std::strlen(from);
        if (length && (from[length - 1] == '/' || from[length - 1] == '\\')) from[length - 1] = 0;
    } else {
        copy_fit(from, sizeof from, current_directory());
    }
    str_replace_char(to, '/', '\\');
    str_replace_char(from, '/', '\\');
    if (!to[0]) support::check(support::nretail_assert, kStringSource, 18);

    char result[kRelativePathSize];
    if (!to[0] || !from[0] || !relative_path(result, sizeof result, to, from) || !copy_fit(destination, size, result)) {
        clear(destination, size);
        return E_FAIL;
    }
    path_to_forward_slashes(destination);
    return S_OK;
}

HRESULT path_make_relative(char (&destination)[kRelativePathSize], const char* target, const char* base)
{
    return path_make_relative(destination, kRelativePathSize, target, base);
}

HRESULT path_make_relative_string(string_t* out, const char* target, const char* base)
{
    char result[kRelativePathSize];
    const HRESULT hr = path_make_relative(result, sizeof result, target, base);
    *out = string_t(result);
    return hr;
}

namespace {

// A wide text in the 8-bit path form of the wide-path switch; false when it does not fit.
bool narrow_path(char (&out)[kRelativePathSize], const char16_t* text)
{
    auto convert = wide_paths() ? static_cast<int32_t (*)(char*, int32_t, const char16_t*)>(utf16_to_utf8)
                                : utf16_to_sjis;
    if (convert(nullptr, 0, text) >= int32_t(kRelativePathSize)) return false;
    convert(out, kRelativePathSize, text);
    return true;
}

// The relative path between wide texts into `units` characters of `out`.
HRESULT relative_wide(char16_t* out, uint32_t units, const char16_t* target, const char16_t* base)
{
    char to[kRelativePathSize];
    char from[kRelativePathSize];
    char result[kRelativePathSize];
    if (units) out[0] = 0;
    if (!narrow_path(to, target) || (base && !narrow_path(from, base))) return E_FAIL;
    if (path_make_relative(result, sizeof result, to, base ? from : nullptr) != S_OK) return E_FAIL;
    auto convert = wide_paths() ? utf8_to_utf16 : sjis_to_utf16;
    if (units == 0 || convert(nullptr, 0, result) >= int32_t(units)) return E_FAIL;
    convert(out, int32_t(units), result);
    return S_OK;
}

}  // namespace

HRESULT path_make_relative_w(char16_t* destination, uint32_t size_bytes, const char16_t* target, const char16_t* base)
{
    return relative_wide(destination, size_bytes / 2, target, base);
}

HRESULT path_make_relative_w(wstring_t* out, const char16_t* target, const char16_t* base)
{
    char16_t result[kRelativePathSize];
    const HRESULT hr = relative_wide(result, kRelativePathSize, target, base);
    *out = wstring_t(result);
    return hr;
}

}  // namespace sl
}  // namespace qel
