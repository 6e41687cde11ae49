// SDK log and checks. A print formats the text, converts it to Shift-JIS and hands the same
// bytes to the debugger output, the log file, the log window and the console, each unless
// masked for the calling thread, and only while the shared state's log switch is on.
// A failed check prints its line, runs the break hook and asks the host's break callback.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "sl/qel_sl.h"

namespace qel {
namespace sl {

// The tags that begin SDK log lines (20 characters each).
#define QEL_SL_TAG "[!qel_lib         !]"
#define QEL_SL_FILE_TAG "[!qel_file_log    !]"
#define QEL_SL_CACHE_TAG "[!qel_cache_log   !]"

// Thread output mask bits: a set bit suppresses that output for the calling thread.
enum : uint32_t {
    OUTPUT_DEBUGGER = 1,
    OUTPUT_LOG_FILE = 2,
    OUTPUT_LOG_WINDOW = 4,
    OUTPUT_CONSOLE = 8,
};

// UTF-16 format into 1024 units, converted to Shift-JIS; the formatted length.
uint32_t print_wide(const char16_t* format, ...);
uint32_t vprint_wide(const char16_t* format, va_list args);
// Byte format into 1024 bytes, sent unconverted; the formatted length.
uint32_t print_direct(const char* format, ...) __attribute__((format(printf, 1, 2)));
uint32_t vprint_direct(const char* format, va_list args);

// Fixed-size helpers for callers that build such text themselves.
int32_t log_utf16_to_sjis(char (&dst)[1025], const char16_t* src);
int32_t log_utf8_to_sjis(char (&dst)[1024], const char* src);
int32_t log_format_1024(char (&dst)[1024], const char* format, va_list args);
int32_t log_format_wide_1024(char16_t (&dst)[1024], const char16_t* format, va_list args);
int32_t log_format_3072(char (&dst)[3072], const char* format, va_list args);
int32_t log_utf8_to_utf16(char16_t (&dst)[260], const char* src);

void set_log_switch(uint32_t value);
// Replaces the calling thread's output mask; the previous mask.
uint32_t set_thread_output_mask(uint32_t mask);
void log_file_open(const char* path, bool keep);
void log_file_close();
void break_hook();
uint32_t break_happened();
// Log window wrappers; nothing (or false) without a log window.
void log_window_flush();
void log_window_close();
bool log_window_is_open();
void log_window_open();

// Memory dumps and files.
void dump_hex(const void* address, uint32_t size, uint32_t width);
bool dump_c_array(void* file, const void* bytes, uint32_t size, const char* name);
int32_t file_printf(void* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
int32_t file_vprintf(void* file, const char* format, va_list args);
int32_t file_printf_wide(void* file, const char16_t* format, ...);
int32_t file_vprintf_wide(void* file, const char16_t* format, va_list args);

// ---- checks ----
enum class check_kind { ASSERT, NRETAIL_ASSERT, NRETAIL_BREAK, DEBUG_BREAK, RESOURCE_VALIDATE };

// Whether a check kind exists in this configuration: all in the Optimized one; NRETAIL_ASSERT,
// NRETAIL_BREAK and RESOURCE_VALIDATE in the Release one; none in the Retail one.
constexpr bool check_enabled(check_kind kind)
{
#if KOVRA_RETAIL
    (void)kind;
    return false;
#elif KOVRA_RELEASE
    return kind != check_kind::ASSERT && kind != check_kind::DEBUG_BREAK;
#else
    (void)kind;
    return true;
#endif
}

// A failed check at an SDK source path (without extension) and line: prints the kind's line,
// runs the break hook and asks the host break callback; returns when execution goes on.
void check_failed(check_kind kind, const char* path, int line);
// Asks the host break callback of the current debug table: true when there is none or it
// answers true, false when it answers false.
bool call_host_break_callback();
// Stops in the debugger when the host break callback asks for it.
void break_to_debugger();

}  // namespace sl
}  // namespace qel
