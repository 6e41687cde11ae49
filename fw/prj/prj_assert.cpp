/*
 * Formats messages into the SDK log and reports failed checks there. assert_fail and prj_trap both
 * print first and break afterwards, so the message is out before a debugger stops the program.
 */
#include "fw/prj/prj_assert.h"

#include "platform/kovra_platform.h"
#include "sl/qel_sl.h"

namespace prj {
namespace {

int g_break_switch = 0;
bool g_break_switch_set = false;

}  // namespace

int32_t vprint(const char* format, va_list args)
{
#if KOVRA_OPTIMIZED
    // Consumes args, so a caller that needs the list again must copy it beforehand.
    return static_cast<int32_t>(qel::sl::vprint(format, args));
#else
    (void)format;
    (void)args;
    return 0;
#endif
}

int32_t print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int32_t n = vprint(format, args);
    va_end(args);
    return n;
}

int assert_break_enabled()
{
    if (!g_break_switch_set) {
        g_break_switch = 1;
        g_break_switch_set = true;
    }
    return g_break_switch;
}

void assert_continue() {}

void debug_break() { DebugBreak(); }

void assert_fail(const char* file, int line, const char* condition)
{
    print("** ASSERT:%s:%d: `%s' failed.\n", file, line, condition);
    if (assert_break_enabled()) debug_break();
    assert_continue();
}

}  // namespace prj

void prj_trap(const char* format, ...)
{
#if KOVRA_OPTIMIZED
    prj::print("prj_trap:");
    va_list args;
    va_start(args, format);
    prj::vprint(format, args);
    va_end(args);
    prj::print("\n");
    // The site is constant text, the same for every caller; only the message printed before it
    // tells one trap from another.
    prj::print("** ASSERT:%s:%d: `%s' failed.\n", "fw/prj/prj_assert", 32, "0");
    if (prj::assert_break_enabled()) prj::debug_break();
#else
    (void)format;
#endif
}
