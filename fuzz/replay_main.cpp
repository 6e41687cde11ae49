// The fuzz targets without the fuzzer: every target of fuzz/ is linked into this one program,
// its entry points renamed per target (see cmake/fuzz_replay.cmake), and each is fed every file
// of its folder under each corpus root, as libFuzzer would replay a corpus: in a process of its
// own (as each libFuzzer target is one, so that what one target's start builds meets no other's
// and a leak is seen with its target), initialised once, then called with an empty input and
// with each file's bytes in a block of their exact size.
//
// usage: kovra-fuzz-replay [--seeds DIR] [--target NAME] [--timeout S] [--limits FILE]
//                          [--malloc-limit-mb N] ROOT...
//   --seeds DIR          writes the targets' seeds into DIR first and replays DIR as a root
//   --target NAME        replays that target only
//   --timeout S          an input that runs longer than S seconds ends the program (0: none)
//   --limits FILE        each target's longest input and time limit (fuzz/limits.txt): an
//                        input over the length fails the run; the time replaces --timeout
//   --malloc-limit-mb N  an input that asks for a single block of more than N MiB ends the
//                        program (0: none; only where the sanitizers' allocation hooks exist)
// These are the limits `make fuzz` gives libFuzzer (fuzz/run.sh). A target stopped by a
// sanitizer, a signal, a fired check (fuzz/fuzz_common.cpp) or a limit fails the run; the
// target and the input are named first. A target with no input under any root fails the run.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "fuzz/fuzz_replay_targets.h"
#include "fuzz/seeds.h"

// The sanitizers' run-time calls it before it ends the program on a finding; absent from a
// build without them. The same for the allocation hooks and the stack trace.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*))
    __attribute__((weak));
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace {

namespace fs = std::filesystem;

// What runs now, for the report of a target that stops the program.
char g_running[512] = "";

void say_running()
{
    if (!g_running[0]) return;
    const char prefix[] = "fuzz replay: stopped in ";
    (void)!write(2, prefix, sizeof prefix - 1);
    (void)!write(2, g_running, std::strlen(g_running));
    (void)!write(2, "\n", 1);
}

void on_signal(int sig)
{
    say_running();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void say(const char* text) { (void)!write(2, text, std::strlen(text)); }

// The limits of an input, as libFuzzer applies them.
unsigned g_timeout = 0;
size_t g_malloc_limit = 0;
volatile sig_atomic_t g_in_input = 0;

void on_alarm(int)
{
    say("fuzz replay: an input ran over the time limit of ");
    char seconds[16];
    std::snprintf(seconds, sizeof seconds, "%u s\n", g_timeout);
    say(seconds);
    say_running();
    _exit(1);
}

void on_malloc(const volatile void*, size_t size)
{
    if (!g_in_input || size <= g_malloc_limit) return;
    g_in_input = 0;
    char text[96];
    std::snprintf(text, sizeof text, "fuzz replay: malloc(%zu) over the allocation limit of %zu MiB\n", size,
                  g_malloc_limit >> 20);
    say(text);
    if (__sanitizer_print_stack_trace) __sanitizer_print_stack_trace();
    say_running();
    _exit(1);
}

void on_free(const volatile void*) {}

std::vector<fs::path> inputs_of(const fs::path& dir)
{
    std::vector<fs::path> files;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return files;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file(ec)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

bool read_all(const fs::path& path, std::vector<uint8_t>* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void feed(const FuzzReplayTarget& target, const uint8_t* bytes, size_t size)
{
    // A block of exactly the input's size, so that a read past its end is caught.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(copy.get(), bytes, size);
    g_in_input = 1;
    alarm(g_timeout);
    target.one_input(copy.get(), size);
    alarm(0);
    g_in_input = 0;
}

// The number after an option, or -1 when it is not one.
long number_of(const char* text)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    return end != text && *end == 0 && v >= 0 ? v : -1;
}

struct ReplayCount {
    size_t inputs = 0;
    int failed = 0;
};

// A target's limits: its line of the limits file, or the line "*" (fuzz/limits.txt).
struct TargetLimits {
    size_t max_length = 0;  // 0: none
    unsigned timeout = 0;   // 0: the --timeout of the command line
};

std::vector<std::pair<std::string, TargetLimits>> g_limits;

bool read_limits(const char* path)
{
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        char name[128];
        unsigned long length = 0;
        unsigned timeout = 0;
        if (std::sscanf(line.c_str(), "%127s %lu %u", name, &length, &timeout) != 3 || name[0] == '#') continue;
        g_limits.emplace_back(name, TargetLimits{size_t(length), timeout});
    }
    return true;
}

TargetLimits limits_of(const FuzzReplayTarget& target)
{
    TargetLimits any;
    for (const auto& [name, limits] : g_limits) {
        if (name == target.name) return limits;
        if (name == "*") any = limits;
    }
    return any;
}

// One target over its folder under every root (run in the target's own process).
ReplayCount replay_target(const FuzzReplayTarget& target, const std::vector<fs::path>& roots, char** argv)
{
    ReplayCount c;
    const TargetLimits limits = limits_of(target);
    if (limits.timeout) g_timeout = limits.timeout;
    std::snprintf(g_running, sizeof g_running, "%s (initialisation)", target.name);
    if (target.initialize) {
        int target_argc = 1;
        char** target_argv = argv;
        target.initialize(&target_argc, &target_argv);
    }
    std::snprintf(g_running, sizeof g_running, "%s (empty input)", target.name);
    feed(target, nullptr, 0);
    for (const fs::path& root : roots) {
        for (const fs::path& file : inputs_of(root / target.name)) {
            std::vector<uint8_t> bytes;
            if (!read_all(file, &bytes)) {
                std::fprintf(stderr, "fuzz replay: %s: cannot read %s\n", target.name, file.c_str());
                ++c.failed;
                continue;
            }
            // libFuzzer cuts an input at the target's longest: what is past it is never read.
            if (limits.max_length && bytes.size() > limits.max_length) {
                std::fprintf(stderr, "fuzz replay: %s: %s is %zu bytes, over the target's limit of %zu\n", target.name,
                             file.c_str(), bytes.size(), limits.max_length);
                ++c.failed;
                continue;
            }
            std::snprintf(g_running, sizeof g_running, "%s on %s", target.name, file.c_str());
            feed(target, bytes.data(), bytes.size());
            ++c.inputs;
        }
    }
    g_running[0] = 0;
    if (c.inputs == 0) {
        std::fprintf(stderr, "fuzz replay: %s has no input under any root\n", target.name);
        ++c.failed;
    }
    std::printf("%-22s %4zu inputs\n", target.name, c.inputs);
    return c;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<fs::path> roots;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--timeout" || arg == "--malloc-limit-mb") && i + 1 < argc) {
            const long v = number_of(argv[++i]);
            if (v < 0) {
                std::fprintf(stderr, "%s: %s takes a number\n", argv[0], arg.c_str());
                return 2;
            }
            if (arg == "--timeout") g_timeout = unsigned(v);
            else g_malloc_limit = size_t(v) << 20;
        } else if (arg == "--limits" && i + 1 < argc) {
            if (!read_limits(argv[++i])) {
                std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[i]);
                return 2;
            }
        } else if ((arg == "--seeds" || arg == "--target") && i + 1 < argc) {
            if (arg == "--seeds") {
                write_fuzz_seeds(argv[++i]);
                roots.push_back(argv[i]);
            } else {
                only = argv[++i];
            }
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "usage: %s [--seeds DIR] [--target NAME] [--timeout S] [--limits FILE] [--malloc-limit-mb N] ROOT...\n",
                         argv[0]);
            return 2;
        } else {
            roots.push_back(arg);
        }
    }
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(say_running);
    for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(sig, on_signal);
    if (g_timeout) std::signal(SIGALRM, on_alarm);
    if (g_malloc_limit) {
        if (!__sanitizer_install_malloc_and_free_hooks) {
            std::fprintf(stderr, "%s: no allocation hooks in this build: --malloc-limit-mb is not applied\n", argv[0]);
        } else {
            __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
        }
    }

    int failed = 0, replayed = 0;
    size_t total = 0;
    for (const FuzzReplayTarget& target : fuzz_replay_targets()) {
        if (!only.empty() && only != target.name) continue;
        ++replayed;
        std::fflush(stdout);
        std::fflush(stderr);
        int result[2];
        if (pipe(result) != 0) {
            std::perror("fuzz replay: pipe");
            return 2;
        }
        const pid_t child = fork();
        if (child < 0) {
            std::perror("fuzz replay: fork");
            return 2;
        }
        if (child == 0) {
            close(result[0]);
            const ReplayCount c = replay_target(target, roots, argv);
            (void)!write(result[1], &c, sizeof c);
            close(result[1]);
            std::fflush(stdout);
            // The sanitizers' exit checks (leaks) run here, with the target.
            std::exit(0);
        }
        close(result[1]);
        ReplayCount c{};
        const bool reported = read(result[0], &c, sizeof c) == ssize_t(sizeof c);
        close(result[0]);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (!reported || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "fuzz replay: %s failed (%s %d)\n", target.name,
                         WIFSIGNALED(status) ? "signal" : "exit status",
                         WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
            ++failed;
        }
        failed += c.failed;
        total += c.inputs;
    }
    if (!only.empty() && replayed == 0) {
        std::fprintf(stderr, "fuzz replay: no target %s\n", only.c_str());
        return 2;
    }
    std::printf("fuzz replay: %d targets, %zu inputs, %d failures\n", replayed, total, failed);
    return failed ? 1 : 0;
}
