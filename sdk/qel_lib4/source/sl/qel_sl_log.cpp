// The SDK log path, its control, the memory dumps and the failed-check procedure.
#include <cstring>

#include "sl/put_ctty.h"
#include "sl/qel_sl_file_util.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_printf.h"
#include "sl/qel_sl_shared_state.h"
#include "sl/qel_sl_string.h"

namespace qel {
namespace sl {

extern thread_local uint32_t t_output_mask;

namespace {

// Hands the same bytes to every output the calling thread does not mask.
void emit(const char* text, uint32_t length, uint32_t mask)
{
    debug_table* debug = current_debug();
    if (!(mask & OUTPUT_DEBUGGER)) {
        debug->debugger_output_lock.lock();
        OutputDebugStringA(text);
        debug->debugger_output_lock.unlock();
    }
    if (!(mask & OUTPUT_LOG_FILE)) {
        debug->log_file_lock.lock();
        if (debug->log_file) file_handle_write(debug->log_file, text, length);
        debug->log_file_lock.unlock();
    }
    if (!(mask & OUTPUT_LOG_WINDOW) && debug->log_window) debug->log_window->puts(text);
    if (!(mask & OUTPUT_CONSOLE) && debug->console) {
        DWORD written = 0;
        WriteFile(debug->console, text, length, &written, nullptr);
    }
}

bool log_on()
{
#if KOVRA_RETAIL
    return false;
#else
    const shared_state* state = current_state();
    return state && current_debug() && state->log_switch != 0;
#endif
}

uint32_t length_of(int32_t n) { return n > 0 ? static_cast<uint32_t>(n) : 0; }

// A row of a dump, built piece by piece into a bounded line.
struct row_text {
    char text[160];
    int32_t used = 0;
    void add(const char* format, uint64_t value)
    {
        if (used < static_cast<int32_t>(sizeof text)) {
            used += qel::sl::snprintf(text + used, static_cast<int32_t>(sizeof text) - used, format,
                                      static_cast<unsigned>(value));
        }
    }
};

uint32_t read_u32(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Rows of `per_row` values of `width` bytes: full rows end ",\r\n", a short last row ends
// "\r\n" after its values. `lead` opens a row (with the row address for the hex dump).
template <class Out>
void dump_rows(const uint8_t* bytes, uint32_t size, uint32_t width, const char* lead, bool with_address,
               const char* first, const char* further, Out out)
{
    const uint32_t row_bytes = 16;
    for (uint32_t at = 0; at < size; at += row_bytes) {
        const uint32_t in_row = size - at < row_bytes ? size - at : row_bytes;
        const uint32_t values = in_row / width;
        if (values == 0) break;
        row_text row;
        row.add(lead, with_address ? reinterpret_cast<uintptr_t>(bytes + at) & 0xFFFFFFFFu : 0);
        for (uint32_t v = 0; v < values; ++v) {
            const uint8_t* p = bytes + at + v * width;
            row.add(v == 0 ? first : further, width == 4 ? read_u32(p) : *p);
        }
        row.add(in_row == row_bytes ? ",\r\n" : "\r\n", 0);
        out(row.text);
    }
}

constexpr const char* kind_text(check_kind kind)
{
    switch (kind) {
    case check_kind::ASSERT: return "%s(%d): (ASSERT)\n";
    case check_kind::NRETAIL_ASSERT: return "%s(%d): (NRETAIL_ASSERT)\n";
    case check_kind::NRETAIL_BREAK: return "%s(%d): (NRETAIL_BREAK)\n";
    case check_kind::DEBUG_BREAK: return "%s(%d): (DEBUG_BREAK)\n";
    case check_kind::RESOURCE_VALIDATE: return "%s(%d): (RESOURCE_VALIDATE)\n";
    }
    return "%s(%d): (ASSERT)\n";
}

}  // namespace

// ---- print ----

uint32_t vprint(const char* format, va_list args)
{
    if (!log_on() || !format) return 0;
    const uint32_t mask = t_output_mask;
    char formatted[3072];
    qel::sl::vsnprintf(formatted, sizeof formatted, format, args);
    char converted[1024];
    converted[0] = 0;
    const uint32_t n = length_of(utf8_to_sjis(converted, sizeof converted, formatted));
    emit(converted, n, mask);
    return n;
}

uint32_t print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const uint32_t n = vprint(format, args);
    va_end(args);
    return n;
}

uint32_t vprint_wide(const char16_t* format, va_list args)
{
    if (!log_on() || !format) return 0;
    const uint32_t mask = t_output_mask;
    char16_t formatted[1024];
    const uint32_t n = length_of(vsnwprintf(formatted, sizeof formatted, format, args));
    char converted[1025];
    converted[0] = 0;
    emit(converted, length_of(utf16_to_sjis(converted, sizeof converted, formatted)), mask);
    return n;
}

uint32_t print_wide(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const uint32_t n = vprint_wide(format, args);
    va_end(args);
    return n;
}

uint32_t vprint_direct(const char* format, va_list args)
{
    if (!log_on() || !format) return 0;
    const uint32_t mask = t_output_mask;
    char formatted[1024];
    formatted[0] = 0;
    const uint32_t n = length_of(qel::sl::vsnprintf(formatted, sizeof formatted, format, args));
    emit(formatted, n, mask);
    return n;
}

uint32_t print_direct(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const uint32_t n = vprint_direct(format, args);
    va_end(args);
    return n;
}

int32_t log_utf16_to_sjis(char (&dst)[1025], const char16_t* src) { return utf16_to_sjis(dst, 1025, src); }
int32_t log_utf8_to_sjis(char (&dst)[1024], const char* src) { return utf8_to_sjis(dst, 1024, src); }
int32_t log_format_1024(char (&dst)[1024], const char* format, va_list args)
{
    return qel::sl::vsnprintf(dst, 1024, format, args);
}
int32_t log_format_wide_1024(char16_t (&dst)[1024], const char16_t* format, va_list args)
{
    return vsnwprintf(dst, sizeof dst, format, args);
}
int32_t log_format_3072(char (&dst)[3072], const char* format, va_list args)
{
    return qel::sl::vsnprintf(dst, 3072, format, args);
}
int32_t log_utf8_to_utf16(char16_t (&dst)[260], const char* src) { return utf8_to_utf16(dst, 260, src); }

// ---- control ----

void set_log_switch(uint32_t value)
{
    shared_state* state = current_state();
    if (state->log_switch != value) state->log_switch = value;
}

uint32_t set_thread_output_mask(uint32_t mask)
{
    const uint32_t previous = t_output_mask;
    t_output_mask = mask;
    return previous;
}

void log_file_open(const char* path, bool keep)
{
    log_file_close();
    debug_table* debug = current_debug();
    debug->log_file_lock.lock();
    debug->keep_log_file = static_cast<uint8_t>(keep);
    debug->log_file = file_create_for_write(path);
    debug->log_file_lock.unlock();
}

void log_file_close()
{
    debug_table* debug = current_debug();
    debug->log_file_lock.lock();
    if (debug->log_file) {
        file_handle_flush(debug->log_file);
        file_handle_close(debug->log_file);
        debug->log_file = nullptr;
    }
    debug->log_file_lock.unlock();
}

void break_hook()
{
    debug_table* debug = current_debug();
    if (debug->log_window) debug->log_window->flush();
    if (debug->keep_log_file == 0) log_file_close();
    debug->break_happened = 1;
}

uint32_t break_happened() { return current_debug()->break_happened; }

void log_window_flush()
{
    if (put::ctty* window = current_debug()->log_window) window->flush();
}

void log_window_close()
{
    if (put::ctty* window = current_debug()->log_window) window->close_window();
}

bool log_window_is_open()
{
    put::ctty* window = current_debug()->log_window;
    return window && window->is_open();
}

void log_window_open()
{
    if (put::ctty* window = current_debug()->log_window) window->open_window();
}

// ---- dumps and files ----

void dump_hex(const void* address, uint32_t size, uint32_t width)
{
    if (width != 1 && width != 4) return;
    dump_rows(static_cast<const uint8_t*>(address), size, width, "/* %08x : */ ", true,
              width == 1 ? "0x%02x" : "0x%08x", width == 1 ? ", 0x%02x" : ", 0x%08x",
              [](const char* row) { print("%s", row); });
}

bool dump_c_array(void* file, const void* bytes, uint32_t size, const char* name)
{
    file_printf(file, "u8 %s[]={ // size = %d \r\n", name, static_cast<int>(size));
    dump_rows(static_cast<const uint8_t*>(bytes), size, 1, "\t", false, "0x%02x", ", 0x%02x",
              [file](const char* row) { file_printf(file, "%s", row); });
    file_printf(file, "\t};\t// end of '%s'\r\n", name);
    return true;
}

int32_t file_vprintf(void* file, const char* format, va_list args)
{
    char text[4096];
    const int32_t n = qel::sl::vsnprintf(text, sizeof text, format, args);
    file_handle_write(file, text, length_of(n));
    return n;
}

int32_t file_printf(void* file, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t n = file_vprintf(file, format, args);
    va_end(args);
    return n;
}

int32_t file_vprintf_wide(void* file, const char16_t* format, va_list args)
{
    char16_t text[4096];
    const int32_t n = vsnwprintf(text, sizeof text, format, args);
    file_handle_write(file, text, length_of(n) * 2);
    return n;
}

int32_t file_printf_wide(void* file, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t n = file_vprintf_wide(file, format, args);
    va_end(args);
    return n;
}

// ---- checks ----

bool call_host_break_callback()
{
    const debug_table* debug = current_debug();
    const break_callback_t callback = debug ? debug->break_callback : nullptr;
    return !callback || callback();
}

void break_to_debugger()
{
    if (call_host_break_callback()) DebugBreak();
}

void check_failed(check_kind kind, const char* path, int line)
{
    if (!check_enabled(kind)) return;
    if (kind == check_kind::RESOURCE_VALIDATE) {
        print(kind_text(kind), path, line);
        break_hook();
        kind = check_kind::NRETAIL_BREAK;
    }
    print(kind_text(kind), path, line);
    break_hook();
    break_to_debugger();
}

}  // namespace sl
}  // namespace qel
