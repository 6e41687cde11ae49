// The framework print, assertion check and trap. Every game and framework message goes
// through prj::print, which hands it to the SDK log unchanged.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace prj {

// Formats and writes through the SDK log; the bytes written, or 0 with the log switch off.
int32_t print(const char* format, ...) __attribute__((format(printf, 1, 2)));
int32_t vprint(const char* format, va_list args);

// The break switch: on from its first read, and nothing turns it off.
int assert_break_enabled();
// The fixed last step of a failed assertion.
void assert_continue();
// Reports a failed check at a site and breaks under the switch; execution goes on.
void assert_fail(const char* file, int line, const char* condition);
// Breaks into the debugger when one is attached.
void debug_break();

}  // namespace prj

// Reports a failure in the caller's words, breaks under the switch, then returns.
void prj_trap(const char* format, ...) __attribute__((format(printf, 1, 2)));

#if KOVRA_OPTIMIZED
#define prj_assert(cond) \
    do { \
        if (!(cond)) ::prj::assert_fail(__FILE__, __LINE__, #cond); \
    } while (0)
#else
#define prj_assert(cond) ((void)0)
#endif
