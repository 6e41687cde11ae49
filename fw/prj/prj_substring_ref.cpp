#include "fw/prj/prj_substring_ref.h"

#include <cstring>
#include <ostream>

#include "fw/prj/prj_printf.h"
#include "sl/qel_sl_log.h"

namespace prj {

// No message and none of the SDK's break preparations: only the host's answer decides.
void substring_ref_position_break()
{
    qel::sl::break_to_debugger();
}

void write_bytes(std::ostream& out, const char* begin, const char* end)
{
    out.write(begin, end - begin);
}

const char* find_first_not_of(const char* begin, const char* end, const char* set_begin, const char* set_end)
{
    if (set_begin == set_end) return begin;
    bool in_set[256] = {};
    for (const char* s = set_begin; s != set_end; ++s) in_set[static_cast<unsigned char>(*s)] = true;
    for (const char* p = begin; p != end; ++p) {
        if (!in_set[static_cast<unsigned char>(*p)]) return p;
    }
    return end;
}

CharBufferCursor& CharBufferCursor::append(const char* text)
{
    while (cur_ != end_ && *text != 0) *cur_++ = *text++;
    return *this;
}

CharBufferCursor& CharBufferCursor::append_bytes(const char* bytes, size_t n)
{
    const size_t room = remaining();
    if (n > room) n = room;
    if (n != 0) std::memcpy(cur_, bytes, n);
    cur_ += n;
    return *this;
}

void CharBufferCursor::advance_formatted(int32_t length)
{
    const size_t room = remaining();
    cur_ += static_cast<size_t>(length) < room ? static_cast<size_t>(length) : room;
}

CharBufferCursor& CharBufferCursor::append_int(int32_t value)
{
    const int32_t length = prj::snprintf(cur_, remaining(), "%d", value);
    if (length > 0) advance_formatted(length);
    return *this;
}

int32_t CharBufferCursor::vprintf(const char* format, va_list args)
{
    const int32_t length = prj::vsnprintf(cur_, remaining(), format, args);
    if (length < 0) return length;
    advance_formatted(length);
    return static_cast<int32_t>(size());
}

int32_t CharBufferCursor::printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t r = vprintf(format, args);
    va_end(args);
    return r;
}

void CharBufferCursor::seek(ptrdiff_t offset)
{
    if (offset >= 0) {
        cur_ = static_cast<size_t>(offset) <= remaining() ? cur_ + offset : end_;
    } else {
        cur_ = static_cast<size_t>(-offset) <= size() ? cur_ + offset : begin_;
    }
}

}  // namespace prj
