// Start-up figures: the module driven through the host session on the build's default root,
// as kovra-host drives it, with the module's log silenced so that only the figures print.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_figures.h"
#include "host/build_paths.h"
#include "host/host_media.h"
#include "host/host_session.h"
#include "host/pad_script.h"
#include "platform/kovra_d3d11.h"
#include "port/module_heap.h"

extern char** environ;

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// The host's session with the module loaded, made on first use and kept for the run (the
// SDK library of the host is set up once per process, and the graphics stand-in keeps no
// record of calls, markers and draws, as in kovra-host).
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
        kp_d3d11_keep_record(0);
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

// A versus match with two fighters on the sample root, headless, with the recording graphics
// device: the console start (option byte 5 = 2) with 99-second rounds, player 1 pressing start
// every 120 frames and both players decide 60 frames after each, until the first round's fight
// begins (the match asks the sound engine for
// its "sy_kovra_go" cue); then the frames of that fight are measured, in the processor time of
// the thread that runs them and in wall-clock time, with both players on the fight of
// host/versus_pads.txt (its frames from 1200 on): the fighters walk in, attack, hit, guard and
// throw. Their life is 4000, so that no knock-out ends the fight within the measured frames.
constexpr uint64_t kVersusOptions = 0x020063010FA0;  // life 4000, one round to win, 99 s rounds
constexpr uint64_t kVersusPadsFight = 1200;          // the first fight frame of host/versus_pads.txt
constexpr int kVersusWarmupLimit = 12000;

double thread_cpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Whether the sound engine was asked for the fight's start since the last look.
bool fight_started(HostMedia& media)
{
    bool started = false;
    for (const std::string& call : media.calls()) started = started || call == "sound_player_set_cue sy_kovra_go";
    media.clear_calls();
    return started;
}

// A run of frames through the host session, measured on the frame thread: its processor time
// per frame and the stand-in's share of it (the frame_work counters of the session).
struct FrameRun {
    double cpu_start = 0;
    Clock::time_point start;
    uint64_t busy_start = 0;
    uint64_t calls_start = 0;
    explicit FrameRun(HostSession& session)
        : cpu_start(thread_cpu()), start(Clock::now()), busy_start(session.frame_work().busy_ns),
          calls_start(session.frame_work().calls)
    {
    }
    // Adds this run of `frames` frames to the sums; sets the iteration's time.
    // Per-frame sums of a run.
    struct Sums {
        double frame_cpu = 0, frame_p99 = 0, frame_max = 0, stand_in = 0, calls = 0, call_time = 0, timing = 0,
               scopes = 0, untimed_frame = 0;
    };
    // `each`: the processor time of every frame of the run.
    void end(benchmark::State& state, HostSession& session, int frames, std::vector<double> each, Sums* sums) const
    {
        state.SetIterationTime(seconds_since(start) / frames);
        sums->frame_cpu += (thread_cpu() - cpu_start) / frames;
        if (!each.empty()) {
            std::sort(each.begin(), each.end());
            const auto rank = [&](double q) { return each[std::min(each.size() - 1, size_t(double(each.size()) * q))]; };
            sums->frame_p99 += rank(0.99);
            sums->frame_max += each.back();
        }
        sums->stand_in += double(session.frame_work().busy_ns - busy_start) / 1e9 / frames;
        sums->calls += double(session.frame_work().calls - calls_start) / frames;
    }
};

// The frames of a timed run in turn: the stand-in timing its calls, timing empty scopes at the
// same calls, and not timing (kp_d3d11_time_calls). Of each kind, the frames' processor time and
// the timed scopes' number and time: a scope of the first kind holds a call and the clock reads,
// one of the second the reads alone, so the calls' own time is what the first kind's scopes take
// beyond the second's, each on average, and the frame is the untimed frames' time. The kinds
// take turns in blocks of frames through the same fight; a block's first frame, which a frame
// of the kind before leaves its caches and predictions to, is not counted.
class TimedFrames {
public:
    static constexpr UINT kModes[3] = {KP_D3D11_TIME_CALLS, KP_D3D11_TIME_EMPTY, KP_D3D11_TIME_OFF};
    static constexpr int kBlock = 10;
    // The timing of frame `index` of the run.
    static UINT mode(int index) { return kModes[index / kBlock % 3]; }
    void add(int index, double cpu, uint64_t ns, uint64_t scopes)
    {
        if (index % kBlock == 0) return;
        Kind& k = kinds_[mode(index)];
        k.cpu += cpu;
        k.ns += double(ns);
        k.scopes += double(scopes);
        ++k.frames;
    }
    // Adds the run's figures per frame to the sums: the calls' own time, what the clock reads add
    // to it (both for the timed frames' scopes), the scopes and the untimed frame.
    void end(FrameRun::Sums* sums) const
    {
        const Kind& calls = kinds_[KP_D3D11_TIME_CALLS];
        const Kind& empty = kinds_[KP_D3D11_TIME_EMPTY];
        const Kind& untimed = kinds_[KP_D3D11_TIME_OFF];
        if (!calls.frames || !empty.frames || !untimed.frames || !calls.scopes || !empty.scopes) return;
        const double scopes = calls.scopes / calls.frames;
        const double reads = empty.ns / empty.scopes / 1e9;  // seconds per scope
        sums->call_time += (calls.ns / calls.scopes / 1e9 - reads) * scopes;
        sums->timing += reads * scopes;
        sums->scopes += scopes;
        sums->untimed_frame += untimed.cpu / untimed.frames;
    }

private:
    struct Kind {
        double cpu = 0, ns = 0, scopes = 0;
        int frames = 0;
    };
    Kind kinds_[3];
};

void report_frames(benchmark::State& state, const FrameRun::Sums& sums)
{
    state.counters[kFrameCpuCounter] = benchmark::Counter(sums.frame_cpu, benchmark::Counter::kAvgIterations);
    state.counters[kFrameP99Counter] = benchmark::Counter(sums.frame_p99, benchmark::Counter::kAvgIterations);
    state.counters[kStandInCounter] = benchmark::Counter(sums.stand_in, benchmark::Counter::kAvgIterations);
    state.counters[kStandInCallsCounter] = benchmark::Counter(sums.calls, benchmark::Counter::kAvgIterations);
    state.counters[kFrameMaxCounter] = benchmark::Counter(sums.frame_max, benchmark::Counter::kAvgIterations);
    state.counters[kCallTimeCounter] = benchmark::Counter(sums.call_time, benchmark::Counter::kAvgIterations);
    state.counters[kTimingCounter] = benchmark::Counter(sums.timing, benchmark::Counter::kAvgIterations);
    state.counters[kScopesCounter] = benchmark::Counter(sums.scopes, benchmark::Counter::kAvgIterations);
    state.counters[kUntimedFrameCounter] = benchmark::Counter(sums.untimed_frame, benchmark::Counter::kAvgIterations);
}

// Player 1 presses start every 120 frames up to `limit`; with `decide`, both players also press
// decide 60 frames after each start, which takes the select screens.
bool start_presses(PadScript* pads, int limit, bool decide, std::string* error)
{
    std::string presses;
    for (int f = 120; f < limit; f += 120) {
        presses += std::to_string(f) + " 0 0x100\n" + std::to_string(f + 1) + " 0 0\n";
        if (decide)
            presses += std::to_string(f + 60) + " 0 0x1\n" + std::to_string(f + 60) + " 1 0x1\n" +
                       std::to_string(f + 61) + " 0 0\n" + std::to_string(f + 61) + " 1 0\n";
    }
    return pads->load_text(presses, error);
}

// A run of the match through the session, repeated per iteration: module start, then either
// the frames up to the first round's fight (player 1 pressing start, released when the fight
// begins) and kVersusFrames of the fight, or `frames` frames from the start with the presses.
struct MatchRun {
    uint64_t options;
    bool to_fight;
    int frames;
    bool timed = false;  // the stand-in times its calls over the measured frames (TimedFrames)
};

void match_frames(benchmark::State& state, const MatchRun& m)
{
    if (!ready(state)) return;
    HostSession& session = host().session;
    PadScript pads;
    std::string error;
    const int press_limit = m.to_fight ? kVersusWarmupLimit : m.frames;
    if (!start_presses(&pads, press_limit, m.to_fight, &error)) return state.SkipWithError(error.c_str());
    PadScript fight;
    if (m.to_fight && !fight.load_file(KOVRA_BENCH_VERSUS_PADS, &error)) return state.SkipWithError(error.c_str());
    FrameRun::Sums sums;
    const char* failure = nullptr;
    for (auto _ : state) {
        Silence quiet;
        if (session.start(host_default_root(), m.options) != 0 || !session.callback()) {
            failure = "the module does not start";
            break;
        }
        session.media().clear_calls();
        bool fighting = false;
        for (int frame = 0; m.to_fight && frame < kVersusWarmupLimit && !fighting; ++frame) {
            pads.apply(uint64_t(frame), session.frame_record().pad);
            if (session.frame() == -1) break;
            fighting = fight_started(session.media());
        }
        // The presses stop with the fight: the fight's pads take over.
        std::vector<double> each;
        each.reserve(size_t(m.frames));
        TimedFrames timed;
        const FrameRun run(session);
        int ran = 0;
        for (; (fighting || !m.to_fight) && ran < m.frames; ++ran) {
            if (m.to_fight)
                fight.apply(kVersusPadsFight + uint64_t(ran), session.frame_record().pad);
            else
                pads.apply(uint64_t(ran), session.frame_record().pad);
            const UINT mode = m.timed ? TimedFrames::mode(ran) : KP_D3D11_TIME_OFF;
            if (m.timed) kp_d3d11_time_calls(mode);
            const uint64_t ns = session.frame_work().call_ns, scopes = session.frame_work().timed;
            const double before = thread_cpu();
            const int32_t result = session.frame();
            each.push_back(thread_cpu() - before);
            if (m.timed) timed.add(ran, each.back(), session.frame_work().call_ns - ns, session.frame_work().timed - scopes);
            if (result == -1) break;
        }
        kp_d3d11_time_calls(KP_D3D11_TIME_OFF);
        run.end(state, session, m.frames, std::move(each), &sums);
        if (m.timed) timed.end(&sums);
        const int32_t stopped = session.stop();
        if (m.to_fight && !fighting) failure = "no fight of the versus match began";
        else if (ran != m.frames || stopped != 0) failure = "the match does not run or stop";
        if (failure) break;
    }
    if (failure) return state.SkipWithError(failure);
    report_frames(state, sums);
}

void versus_frames(benchmark::State& state) { match_frames(state, MatchRun{kVersusOptions, true, kVersusFrames}); }

// The least processor time of each of the README run's measured frames over its repetitions.
std::vector<double> g_readme_least;

// Takes a repetition's frame times into the least of each frame.
void keep_least(const std::vector<double>& each)
{
    if (each.size() != size_t(kReadmeFrames)) return;
    if (g_readme_least.empty()) {
        g_readme_least = each;
        return;
    }
    for (size_t i = 0; i < each.size(); ++i) g_readme_least[i] = std::min(g_readme_least[i], each[i]);
}

// The README's versus run (kovra-host --options 0x02001E0300C7 --pads host/versus_pads.txt):
// its frames 1,300 to 5,300, the first match's rounds with the knock-outs, the replays and the
// next rounds' starts between them, where the slowest frames are; each run on the module loaded
// afresh.
void readme_versus_frames(benchmark::State& state)
{
    if (!ready(state)) return;
    HostSession& session = host().session;
    PadScript pads;
    std::string error;
    if (!pads.load_file(KOVRA_BENCH_VERSUS_PADS, &error)) return state.SkipWithError(error.c_str());
    FrameRun::Sums sums;
    const char* failure = nullptr;
    for (auto _ : state) {
        Silence quiet;
        // The module loaded afresh, as a fresh kovra-host process loads it: what it keeps in its
        // own statics from one start to the next (its C runtime's random numbers) starts over,
        // so that every run plays the README's match, and a frame's least is over the same frame.
        if (!session.load(host_default_module(), &error)) {
            failure = "the module does not load again";
            break;
        }
        if (session.start(host_default_root(), 0x02001E0300C7) != 0 || !session.callback()) {
            failure = "the module does not start";
            break;
        }
        int frame = 0;
        for (; frame < kReadmeFirstFrame; ++frame) {
            pads.apply(uint64_t(frame), session.frame_record().pad);
            if (session.frame() == -1) break;
        }
        std::vector<double> each;
        each.reserve(size_t(kReadmeFrames));
        const FrameRun run(session);
        for (; frame < kReadmeFirstFrame + kReadmeFrames; ++frame) {
            pads.apply(uint64_t(frame), session.frame_record().pad);
            const double before = thread_cpu();
            const int32_t result = session.frame();
            each.push_back(thread_cpu() - before);
            if (result == -1) break;
        }
        keep_least(each);
        run.end(state, session, kReadmeFrames, std::move(each), &sums);
        const int32_t stopped = session.stop();
        if (frame != kReadmeFirstFrame + kReadmeFrames || stopped != 0) failure = "the run does not go on or stop";
        if (failure) break;
    }
    if (failure) return state.SkipWithError(failure);
    report_frames(state, sums);
}

// The same fight with the stand-in timing its calls: the time the frames spend in it.
void versus_frames_timed(benchmark::State& state)
{
    match_frames(state, MatchRun{kVersusOptions, true, kVersusFrames, true});
}

// The console start with one-second rounds (kovra-host --options 0x0200010100C7 and player 1
// pressing start every 120 frames, no decide), from module start over 3,000 frames: the title
// and the character select, which waits for a decide press: the menu frames, no match.
void console_select_frames(benchmark::State& state) { match_frames(state, MatchRun{0x0200010100C7, false, kConsoleSelectFrames}); }

void start_to_first_frame(benchmark::State& state) { session_runs(state, true); }

// The start as a player meets it: `kovra-host --frames 1 --quiet` (the host beside the module)
// in a fresh process, from its exec to its exit: the SDK library, the module load,
// module_start, the first frame, the stop. Per iteration the child's processor time (user and
// system, as the kernel accounts it) and minor page faults.
void fresh_process_start(benchmark::State& state)
{
    const std::string host = (std::filesystem::path(host_default_module()).parent_path() / "kovra-host").string();
    std::string frames_flag = "--frames", frames = "1", quiet = "--quiet", root_flag = "--root",
                root = host_default_root(), module_flag = "--module", module = host_default_module();
    std::string program = host;
    char* argv[] = {program.data(), frames_flag.data(), frames.data(), quiet.data(), root_flag.data(), root.data(),
                    module_flag.data(), module.data(), nullptr};
    Totals totals;
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const Clock::time_point start = Clock::now();
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, host.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return state.SkipWithError(("kovra-host cannot be started: " + host).c_str());
        int status = 0;
        rusage child{};
        if (wait4(pid, &status, 0, &child) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return state.SkipWithError("kovra-host --frames 1 does not run cleanly");
        state.SetIterationTime(seconds_since(start));
        const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        totals.add(Usage{0, 0}, Usage{child.ru_minflt, seconds(child.ru_utime) + seconds(child.ru_stime)});
    }
    totals.report(state);
}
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
    define(kFreshProcessStart, fresh_process_start, 2);
    define(kStartStopCycle, start_stop_cycle, 2);
    define(kHeapCreation, module_heap_creation, 2);
    benchmark::RegisterBenchmark(kVersusFrame, versus_frames)
        ->Repetitions(kVersusRepetitions)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(kReadmeVersusFrame, readme_versus_frames)
        ->Repetitions(kVersusRepetitions)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(kVersusFrameTimed, versus_frames_timed)
        ->Repetitions(kVersusRepetitions)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(kConsoleSelectFrame, console_select_frames)
        ->Repetitions(kVersusRepetitions)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
}

bool host_sdk_ready() { return host().loaded; }

const std::vector<double>& readme_frame_least() { return g_readme_least; }

void end_startup_benchmarks()
{
    if (!g_host) return;
    Silence quiet;
    g_host->session.unload();
    g_host->session.end_sdk();
    g_host.reset();
}

}  // namespace bench
