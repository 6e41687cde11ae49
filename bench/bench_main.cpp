// kovra-bench: runs every benchmark (repetitions interleaved at random, so that the load of a
// shared machine falls on yardstick and candidate alike), then prints one line per figure
// with its ratio and where it stands against its goal.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_figures.h"
#include "bench/bench_payload.h"

namespace bench {

namespace {

// What the repetitions of one benchmark measured, per iteration.
struct Samples {
    std::vector<double> real;  // seconds
    std::vector<double> cpu;   // seconds of the measuring thread
    std::vector<double> faults;
    std::vector<double> process_cpu;  // seconds of all the process's threads
    std::vector<double> frame_cpu;    // seconds of the frame thread per frame
    std::vector<double> frame_p99;    // its 99th percentile over the run's frames
    std::vector<double> stand_in;     // seconds of the graphics stand-in's byte work per frame
    std::vector<double> calls;        // calls of the stand-in per frame
    std::vector<double> frame_max;    // its slowest frame
    std::vector<double> call_time;    // seconds per frame in the stand-in's timed calls
    std::vector<double> timing;       // seconds per frame the clock reads add to the timed calls
    std::vector<double> scopes;       // timed scopes per frame
    std::vector<double> untimed_frame;  // seconds of the frame thread per untimed frame of a timed run
    std::string error;
};

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Collects the runs and shows progress on standard error; the figures come at the end.
class Collector : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            Samples& s = samples[run.run_name.function_name];
            if (run.error_occurred) {
                s.error = run.error_message;
                continue;
            }
            if (run.iterations <= 0) continue;
            const double n = double(run.iterations);
            s.real.push_back(run.real_accumulated_time / n);
            s.cpu.push_back(run.cpu_accumulated_time / n);
            // Each counter a run reports goes to its samples.
            const std::pair<const char*, std::vector<double> Samples::*> counters[] = {
                {kFaultsCounter, &Samples::faults},       {kProcessCpuCounter, &Samples::process_cpu},
                {kFrameCpuCounter, &Samples::frame_cpu},  {kFrameP99Counter, &Samples::frame_p99},
                {kStandInCounter, &Samples::stand_in},    {kStandInCallsCounter, &Samples::calls},
                {kFrameMaxCounter, &Samples::frame_max},  {kCallTimeCounter, &Samples::call_time},
                {kTimingCounter, &Samples::timing},       {kScopesCounter, &Samples::scopes},
                {kUntimedFrameCounter, &Samples::untimed_frame},
            };
            for (const auto& [name, values] : counters) {
                const auto found = run.counters.find(name);
                if (found != run.counters.end()) (s.*values).push_back(found->second.value);
            }
            std::fputc('.', stderr);
        }
    }

    void Finalize() override { std::fputc('\n', stderr); }

    std::map<std::string, Samples> samples;
};

// Throughput of a decompression benchmark in MB/s: 10^6 bytes of output per second of the
// thread's processor time (a busy machine delays the thread more than it slows its work), in
// its best repetition.
double throughput(const Samples& s)
{
    const double t = s.cpu.empty() ? 0 : *std::min_element(s.cpu.begin(), s.cpu.end());
    return t > 0 ? double(payload().plain.size()) / t / 1e6 : 0;
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

class Figures {
public:
    explicit Figures(const Collector& c) : c_(c) {}

    // Missing or failed: says so on the figure's line; false.
    bool usable(const char* label, const char* name)
    {
        const auto it = c_.samples.find(name);
        if (it == c_.samples.end()) {
            std::printf("%-36s not run (filtered out)\n", label);
            return false;
        }
        if (!it->second.error.empty() || it->second.real.empty()) {
            std::printf("%-36s FAILED: %s\n", label, it->second.error.c_str());
            ++failures;
            return false;
        }
        return true;
    }

    const Samples& get(const char* name) { return c_.samples.at(name); }

    // A decompression figure against the yardstick. goal: the lowest ratio to zlib that meets
    // it, or 0 for none; strict when the figure must exceed it.
    void decompression(const char* label, const char* name, const bench::Bytes& packed, double goal, bool strict)
    {
        if (!usable(label, name)) return;
        const double mbs = throughput(get(name));
        std::printf("%-36s %8.1f MB/s", label, mbs);
        const double yardstick = c_.samples.count(kZlibInflate) && get(kZlibInflate).error.empty()
                                     ? throughput(get(kZlibInflate))
                                     : 0;
        const double ratio = yardstick > 0 ? mbs / yardstick : 0;
        if (yardstick > 0) std::printf("  %5.2f of zlib", ratio);
        std::printf("  (packed %.2f:1)", double(payload().plain.size()) / double(packed.size()));
        if (goal > 0 && yardstick > 0) {
            const bool met = strict ? ratio > goal : ratio >= goal;
            std::printf("  goal %s %.2f: %s", strict ? ">" : ">=", goal, verdict(met));
            if (!met) ++missed;
        }
        std::printf("\n");
    }

    int failures = 0;
    int missed = 0;

private:
    const Collector& c_;
};

// Prints the figures; the number that failed.
int print_figures(const Collector& c, const FarcReadFigure& farc, const std::string& farc_error)
{
    double load[1] = {0};
    const int loads = getloadavg(load, 1);
    std::printf("kovra-bench: %ld cores (nproc), load average %.1f; decompression: best of %d repetitions, "
                "start-up: median of %d\n",
                sysconf(_SC_NPROCESSORS_ONLN), loads == 1 ? load[0] : 0.0, kDecompressRepetitions,
                kStartupRepetitions);
    Figures f(c);
    const Payload& p = payload();

    // Decompression.
    if (f.usable("zlib inflate (yardstick)", kZlibInflate)) {
        std::printf("%-36s %8.1f MB/s  %5.2f of zlib  (packed %.2f:1; payload %u MiB)\n", "zlib inflate (yardstick)",
                    throughput(f.get(kZlibInflate)), 1.0, double(p.plain.size()) / double(p.gzip.size()),
                    unsigned(p.plain.size() >> 20));
    }
    f.decompression("FArC member inflate, in memory", kFarcInflate, p.gzip, 0.9, false);
    f.decompression("SLLZ method 1, one-shot", kSllzLzOneShot, p.sllz_lz, 1.0, true);
    f.decompression("SLLZ method 1, streaming", kSllzLzStreaming, p.sllz_lz, 1.0, true);
    f.decompression("SLLZ method 2, one-shot", kSllzChunksOneShot, p.sllz_chunks, 0, false);
    f.decompression("SLLZ method 2, streaming", kSllzChunksStreaming, p.sllz_chunks, 0, false);

    // Pictures: output bytes per second of the thread's best repetition against memcpy.
    const auto picture_rate = [&](const char* name) {
        const Samples& s = f.get(name);
        const double t = *std::min_element(s.cpu.begin(), s.cpu.end());
        return t > 0 ? 1024.0 * 1024 * 4 / t / 1e6 : 0;
    };
    double copy_rate = 0;
    if (f.usable("picture memcpy (yardstick)", kPictureMemcpy)) {
        copy_rate = picture_rate(kPictureMemcpy);
        std::printf("%-36s %8.1f MB/s  %5.2f of memcpy  (1024 x 1024 x 4 bytes out)\n", "picture memcpy (yardstick)",
                    copy_rate, 1.0);
    }
    const struct {
        const char* label;
        const char* name;
    } pictures[] = {{"TGA raw decode", kPictureTgaRaw},         {"TGA run-length decode", kPictureTgaRle},
                    {"BMP 24-bit decode", kPictureBmp24},       {"PIC mixed run-length decode", kPicturePic},
                    {"PVRT twiddled 5-6-5 decode", kPicturePvr}, {"mip chain build", kPictureMips}};
    for (const auto& pic : pictures) {
        if (!f.usable(pic.label, pic.name)) continue;
        const double rate = picture_rate(pic.name);
        std::printf("%-36s %8.1f MB/s", pic.label, rate);
        if (copy_rate > 0) std::printf("  %5.3f of memcpy", rate / copy_rate);
        std::printf("\n");
    }

    // Start-up: wall-clock time (what a player waits for), with the processor time of the
    // whole process beside it (what a busy machine does not inflate).
    double first_frame_cpu = 0;
    if (f.usable("module start to first frame", kStartToFirstFrame)) {
        const Samples& s = f.get(kStartToFirstFrame);
        const double wall = median(s.real);
        first_frame_cpu = median(s.process_cpu);
        const bool met = wall < 0.25;
        if (!met) ++f.missed;
        std::printf("%-36s %8.3f s     %5.2f of goal  (processor %.3f s, %.0f page faults)  goal < 0.250 s: %s\n",
                    "module start to first frame", wall, wall / 0.25, first_frame_cpu, median(s.faults),
                    verdict(met));
    }
    // In a fresh process, as a player meets it: processor time against 0.1 s.
    if (f.usable("fresh process to first frame", kFreshProcessStart)) {
        const Samples& s = f.get(kFreshProcessStart);
        const double cpu = median(s.process_cpu);
        const bool met = cpu <= 0.1;
        if (!met) ++f.missed;
        std::printf("%-36s %8.3f s     %5.2f of goal  (wall %.3f s, %.0f page faults; kovra-host --frames 1, exec to "
                    "exit)  goal <= 0.100 s: %s\n",
                    "fresh process to first frame (cpu)", cpu, cpu / 0.1, median(s.real), median(s.faults), verdict(met));
    }
    // The other two as shares of the start to the first frame, in processor time.
    const auto share = [&](const char* label, const char* name) {
        if (!f.usable(label, name)) return;
        const Samples& s = f.get(name);
        const double cpu = median(s.process_cpu);
        std::printf("%-36s %8.3f s", label, median(s.real));
        if (first_frame_cpu > 0) std::printf("     %5.2f of start to first frame", cpu / first_frame_cpu);
        std::printf("  (processor %.3f s, %.0f page faults)\n", cpu, median(s.faults));
    };
    share("module start + stop cycle", kStartStopCycle);
    share("module heap creation (memory fill)", kHeapCreation);

    // Frames: the motion player of both fighters against the versus frame's goal (a sixteenth
    // of the 16.7 ms frame), in the thread's processor time of the best repetition.
    if (f.usable("skeleton evaluation, one fighter", kSkeletonEvaluation)) {
        const Samples& s = f.get(kSkeletonEvaluation);
        const double t = *std::min_element(s.cpu.begin(), s.cpu.end());
        const double frame_goal = (1.0 / 60.0) / 16.0;
        const double share = 2.0 * t / frame_goal;
        const bool met = share <= 0.25;
        if (!met) ++f.missed;
        std::printf("%-36s %8.1f us    %5.2f of the versus frame goal for two fighters  goal <= 0.25: %s\n",
                    "skeleton evaluation, one fighter", t * 1e6, share, verdict(met));
    }
    // A whole frame on one core, in the frame thread's processor time (the median repetition),
    // with its wall-clock time beside it, its 99th percentile against its goal, and the slowest
    // frame of a run (the median of the repetitions).
    // `goal` and `p99_goal` in seconds.
    const auto frame_figure = [&](const char* label, const char* name, double goal, double p99_goal) {
        if (!f.usable(label, name)) return;
        const Samples& s = f.get(name);
        const double t = median(s.frame_cpu);
        const bool met = t <= goal;
        if (!met) ++f.missed;
        std::printf("%-36s %8.1f us    %5.2f of goal  (wall %.1f us)  goal <= %.0f us: %s\n", label, t * 1e6, t / goal,
                    median(s.real) * 1e6, goal * 1e6, verdict(met));
        const double p99 = median(s.frame_p99);
        const bool p99_met = p99 <= p99_goal;
        if (!p99_met) ++f.missed;
        std::printf("%-36s %8.1f us    %5.2f of goal  goal <= %.0f us: %s\n", "  its 99th percentile frame", p99 * 1e6,
                    p99 / p99_goal, p99_goal * 1e6, verdict(p99_met));
        const size_t frames = std::strcmp(name, kVersusFrame) == 0         ? size_t(kVersusFrames)
                              : std::strcmp(name, kReadmeVersusFrame) == 0 ? size_t(kReadmeFrames)
                                                                           : size_t(kConsoleSelectFrames);
        std::printf("%-36s %8.1f us    (of %zu frames per run)\n", "  its slowest frame", median(s.frame_max) * 1e6,
                    frames);
    };
    // The fight frame: two skinned fighters, a stage, effects and a HUD in 0.15 ms on average
    // and 0.3 ms at the 99th percentile; the menu frames against a sixteenth of the frame.
    frame_figure("versus frame, two fighters", kVersusFrame, 0.15e-3, 0.3e-3);
    // The graphics stand-in's share of the fight frame, which must stay under a tenth so that
    // the figure measures the module: the same fight with the stand-in timing every call of its
    // contexts and markers (byte work included) in a third of the frames, what its clock reads
    // add to the calls' scopes measured in another third, against the untimed third's frame time.
    if (f.usable("  of it the graphics stand-in", kVersusFrameTimed)) {
        const Samples& s = f.get(kVersusFrameTimed);
        const double frame = median(s.untimed_frame), scopes = median(s.scopes), in_calls = median(s.call_time);
        const double reads = median(s.timing);
        const double share = frame > 0 ? in_calls / frame : 0;
        const bool met = frame > 0 && share < 0.10;
        if (!met) ++f.missed;
        std::printf("%-36s %8.1f us    %5.2f of the frame (timed calls: %.0f per frame, %.0f with the markers, %.1f ns "
                    "each beside %.1f ns of clock reads; untimed frame %.1f us; bytes %.1f us)  goal < 0.10: %s\n",
                    "  of it the graphics stand-in", in_calls * 1e6, share, median(s.calls), scopes,
                    scopes > 0 ? in_calls / scopes * 1e9 : 0.0, scopes > 0 ? reads / scopes * 1e9 : 0.0, frame * 1e6,
                    median(s.stand_in) * 1e6, verdict(met));
    }
    // The README's versus run over the rounds of its first match, between-round frames included,
    // against the fight frame's goals.
    frame_figure("README versus run, frames 1300-5299", kReadmeVersusFrame, 0.15e-3, 0.3e-3);
    // Where that run's slowest frames are: each frame's least time over the repetitions (the
    // frames a profile of the run should look at), and the 99th percentile of those least times.
    if (const std::vector<double>& least = readme_frame_least(); !least.empty()) {
        std::vector<size_t> order(least.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return least[a] > least[b]; });
        std::vector<double> sorted(least);
        std::sort(sorted.begin(), sorted.end());
        std::printf("%-36s %8.1f us    (99th percentile of each frame's least of %d runs); slowest:", "  its frames' least",
                    sorted[size_t(double(sorted.size()) * 0.99)] * 1e6, kVersusRepetitions);
        for (size_t i = 0; i < 8 && i < order.size(); ++i)
            std::printf(" %zu %.0f us%s", size_t(kReadmeFirstFrame) + order[i], least[order[i]] * 1e6, i < 7 ? "," : "");
        std::printf("\n");
    }
    frame_figure("console start, title and select", kConsoleSelectFrame, (1.0 / 60.0) / 16.0, (1.0 / 60.0) / 8.0);

    // Archive reading through the file layer against zlib inflating the member's stored bytes,
    // in the same child process, in turns: output bytes per second of wall-clock time of the
    // best round (the file threads read while the caller's pass inflates), and of processor
    // time (every thread of the child for the read, the inflating thread for zlib) beside it.
    if (farc.farc_wall.empty()) {
        std::printf("%-36s FAILED: %s\n", "FArC member read through the files", farc_error.c_str());
        ++f.failures;
    } else {
        const auto best = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
        const double mb = double(farc.plain) / 1e6;
        const double read_rate = mb / best(farc.farc_wall), zlib_rate = mb / best(farc.zlib_wall);
        const double read_cpu_rate = mb / best(farc.farc_cpu), zlib_cpu_rate = mb / best(farc.zlib_cpu);
        const double ratio = read_rate / zlib_rate;
        const bool met = ratio >= 1.0;
        if (!met) ++f.missed;
        std::printf("%-36s %8.1f MB/s  %5.2f of zlib (%.1f MB/s)  (processor time: %.1f MB/s, %.2f of zlib's %.1f; "
                    "packed %.2f:1, best of %zu)  goal >= 1.00: %s\n",
                    "FArC member read through the files", read_rate, ratio, zlib_rate, read_cpu_rate,
                    read_cpu_rate / zlib_cpu_rate, zlib_cpu_rate, double(farc.plain) / double(farc.stored),
                    farc.farc_wall.size(), verdict(met));
    }

    print_name_index_figures([&c](const std::string& name) -> const std::vector<double>* {
        const auto it = c.samples.find(name);
        return it == c.samples.end() || !it->second.error.empty() ? nullptr : &it->second.cpu;
    });

    if (f.failures || f.missed)
        std::printf("kovra-bench: %d figure(s) failed, %d goal(s) missed\n", f.failures, f.missed);
    return f.failures;
}

}  // namespace

}  // namespace bench

int main(int argc, char** argv)
{
    // The archive reading figure's child (farc_read_bench.cpp).
    if (argc == 2 && std::strcmp(argv[1], "--farc-read-child") == 0) return bench::farc_read_child();
    // Repetitions interleaved at random unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    const bool given = std::any_of(args.begin() + 1, args.end(), [](const char* a) {
        return std::strncmp(a, "--benchmark_enable_random_interleaving", 38) == 0;
    });
    if (!given) args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;

    bench::register_decompress_benchmarks();
    bench::register_startup_benchmarks();
    bench::register_skeleton_benchmarks();
    bench::register_picture_benchmarks();
    bench::register_name_index_benchmarks();
    bench::register_db_names_benchmarks();
    bench::register_properties_benchmarks();
    std::fprintf(stderr, "kovra-bench: preparing the payload\n");
    bench::payload();

    std::fflush(stdout);
    bench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    bench::end_startup_benchmarks();
    std::fprintf(stderr, "kovra-bench: reading the archive member through the file layer\n");
    bench::FarcReadFigure farc;
    std::string farc_error;
    if (!bench::farc_read_rounds("/proc/self/exe", &farc, &farc_error)) farc = bench::FarcReadFigure{};
    const int failed = bench::print_figures(collector, farc, farc_error);
    bench::print_db_names_figures();
    bench::print_properties_figures();
    std::fflush(stdout);
    benchmark::Shutdown();
    // A missed goal is a figure like any other; a benchmark that cannot run is a failure.
    return failed ? 1 : 0;
}
