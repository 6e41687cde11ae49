#include "platform/kovra_platform.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex g_debug_lock;
std::string g_debug_text;
constexpr size_t kDebugKeep = 64 * 1024;

}  // namespace

// A debugger is attached when the kernel names a tracer for this process.
KP_API BOOL IsDebuggerPresent()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    BOOL traced = 0;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            traced = std::atoi(line + 10) != 0;
            break;
        }
    }
    std::fclose(f);
    return traced;
}

// Without a debugger a break goes on: the run must continue past it.
KP_API void DebugBreak()
{
    if (IsDebuggerPresent()) std::raise(SIGTRAP);
}

KP_API void OutputDebugStringA(const char* text)
{
    if (!text) return;
    std::lock_guard<std::mutex> lock(g_debug_lock);
    g_debug_text.append(text);
    if (g_debug_text.size() > kDebugKeep) g_debug_text.erase(0, g_debug_text.size() - kDebugKeep);
}

KP_API uint64_t kp_debug_output_size()
{
    std::lock_guard<std::mutex> lock(g_debug_lock);
    return g_debug_text.size();
}

namespace {

// Copies the start of the kept text, ended by a 0, into dest; the bytes copied. The caller holds
// the lock.
uint64_t copy_kept(char* dest, uint64_t capacity)
{
    if (!dest || capacity == 0) return 0;
    const uint64_t n = g_debug_text.size() < capacity - 1 ? g_debug_text.size() : capacity - 1;
    std::memcpy(dest, g_debug_text.data(), n);
    dest[n] = 0;
    return n;
}

}  // namespace

KP_API uint64_t kp_debug_output_copy(char* dest, uint64_t capacity)
{
    std::lock_guard<std::mutex> lock(g_debug_lock);
    return copy_kept(dest, capacity);
}

KP_API uint64_t kp_debug_output_take(char* dest, uint64_t capacity)
{
    std::lock_guard<std::mutex> lock(g_debug_lock);
    const uint64_t n = copy_kept(dest, capacity);
    g_debug_text.erase(0, n);
    return n;
}

KP_API void kp_debug_output_clear()
{
    std::lock_guard<std::mutex> lock(g_debug_lock);
    g_debug_text.clear();
}
