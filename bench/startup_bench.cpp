// Start-up figures: the module driven through the host session on the build's default root,
// as kovra-host drives it, with the module's log silenced so that only the figures print.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_figures.h"
#include "host/build_paths.h"
#include "host/host_session.h"
#include "port/module_heap.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// The host's session with the module loaded, made on first use and kept for the run (the
// SDK library of the host is set up once per process, as in kovra-host).
struct Host {
    HostSession session;
    std::string error;
    bool loaded = false;
};
std::unique_ptr<Host> g_host;

// The module's log goes to standard output; it is dropped while the object lives.
class Silence {
public:
    Silence()
    {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
    ~Silence()
    {
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        }
    }
    Silence(const Silence&) = delete;
    Silence& operator=(const Silence&) = delete;

private:
    int saved_ = -1;
};

Host& host()
{
    if (!g_host) {
        Silence quiet;  // the host's SDK library logs its threads as they start
        g_host = std::make_unique<Host>();
        g_host->loaded = g_host->session.load(host_default_module(), &g_host->error);
    }
    return *g_host;
}

// Minor page faults and processor time (all threads, user and system) of the process.
struct Usage {
    long faults;
    double cpu;
};

Usage usage()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return Usage{u.ru_minflt, seconds(u.ru_utime) + seconds(u.ru_stime)};
}

// Per-iteration sums of faults and processor time, reported as counters.
struct Totals {
    double faults = 0;
    double cpu = 0;
    void add(const Usage& before, const Usage& after)
    {
        faults += double(after.faults - before.faults);
        cpu += after.cpu - before.cpu;
    }
    void report(benchmark::State& state) const
    {
        state.counters[kFaultsCounter] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
        state.counters[kProcessCpuCounter] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    }
};

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Whether the session is ready; otherwise the benchmark is skipped with the reason.
bool ready(benchmark::State& state)
{
    Host& h = host();
    if (!h.loaded) state.SkipWithError(("the module does not load: " + h.error).c_str());
    return h.loaded;
}

// Runs the module through the session once per iteration. With `first_frame`: module_start
// and the first frame call are measured, module_stop is not; without: module_start and
// module_stop with no frame in between.
void session_runs(benchmark::State& state, bool first_frame)
{
    if (!ready(state)) return;
    HostSession& session = host().session;
    Totals totals;
    for (auto _ : state) {
        Silence quiet;
        const Usage before = usage();
        const Clock::time_point start = Clock::now();
        bool ok = session.start(host_default_root(), 0) == 0;
        if (first_frame) ok = ok && session.callback() && session.frame() != -1;
        int32_t stopped = first_frame ? 0 : session.stop();
        state.SetIterationTime(seconds_since(start));
        totals.add(before, usage());
        if (first_frame) stopped = session.stop();
        if (!ok || stopped != 0) return state.SkipWithError("the module does not start, run its first frame or stop");
    }
    totals.report(state);
}

void start_to_first_frame(benchmark::State& state) { session_runs(state, true); }
void start_stop_cycle(benchmark::State& state) { session_runs(state, false); }

// The module heap's creation (page memory and its fill) on the host's SDK pair, the way
// module_start makes it; its destruction is outside the measured time.
void module_heap_creation(benchmark::State& state)
{
    if (!ready(state)) return;
    Totals totals;
    for (auto _ : state) {
        const Usage before = usage();
        const Clock::time_point start = Clock::now();
        module_heap_create();
        state.SetIterationTime(seconds_since(start));
        totals.add(before, usage());
        const bool made = module_heap_exists();
        module_heap_destroy();
        if (!made) return state.SkipWithError("the module heap cannot be created");
    }
    totals.report(state);
}

void define(const char* name, void (*fn)(benchmark::State&), int iterations)
{
    benchmark::RegisterBenchmark(name, fn)
        ->Repetitions(kStartupRepetitions)
        ->Iterations(iterations)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

void register_startup_benchmarks()
{
    define(kStartToFirstFrame, start_to_first_frame, 2);
    define(kStartStopCycle, start_stop_cycle, 2);
    define(kHeapCreation, module_heap_creation, 2);
}

void end_startup_benchmarks()
{
    if (!g_host) return;
    Silence quiet;
    g_host->session.unload();
    g_host->session.end_sdk();
    g_host.reset();
}

}  // namespace bench
