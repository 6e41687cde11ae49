#include "host/host_lines.h"

#include <cstdarg>
#include <cstdio>

void host_line(const char* format, ...)
{
    std::fflush(stdout);
    // One write per line, so that a line never mixes with a thread's log.
    char text[2048];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return;
    std::fprintf(stderr, "kovra-host: %s%s\n", text, size_t(n) >= sizeof text ? "..." : "");
}
