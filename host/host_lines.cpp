#include "host/host_lines.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace {

std::atomic<int> g_lines_lost{0};

}  // namespace

std::string printable_text(std::string_view text)
{
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            shown += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        }
    }
    return shown;
}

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
    // Standard error is unbuffered: a line that could not be written fails here.
    if (std::fprintf(stderr, "kovra-host: %s%s\n", printable_text(text).c_str(), size_t(n) >= sizeof text ? "..." : "") < 0) {
        int expected = 0;
        g_lines_lost.compare_exchange_strong(expected, errno != 0 ? errno : EIO);
    }
}

int host_lines_lost() { return g_lines_lost.load(); }

std::string quoted(const std::string& path) { return "'" + path + "'"; }
