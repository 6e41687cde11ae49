// The stop as a swept property: each route of the README's table (and the ring-out match)
// played once on the sample root, and after each of its frames a copy of the process (fork)
// stops the module there, as the host does at the end of a run, while the play goes on. A stop
// passes when module_stop returns 0 within a bound, the module heap is empty, no SDK block is
// left and no sanitizer spoke. `make stops` stops after every frame (KOVRA_STOPS=all); `make
// test` a seeded share of each route's frames (KOVRA_STOPS=N frames a route, KOVRA_STOPS_SEED=S
// another share) and the frames where a stop once hung; KOVRA_STOPS_JOBS stops at once,
// KOVRA_STOPS_ONLY=text keeps the routes whose name holds it, KOVRA_STOPS_FRAMES=A-B the frames
// from A to B (a share is drawn among them), KOVRA_STOPS_LOGS=DIR keeps each stop's log there.
// And a Ctrl-C in such a frame through kovra-host.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/host_session.h"
#include "host/pad_script.h"
#include "platform/kovra_platform.h"
#include "tests/support/build_paths.h"

namespace stop_sweep {

struct Route {
    const char* name;
    uint64_t options;
    const char* pads;
    int frames;
    // Frames always stopped after, in the share too: every frame whose stop loads a stage's
    // scenes (the frame in which the stage's effect tasks start, whose init waits for them: a
    // stop there once hung), some past the route's frames.
    std::vector<int> always;
};

// The README's table of the pad scripts of host/ (the versus script ends the game after frame
// 6217), and the ring-out match.
const Route kRoutes[] = {
    {"Arcade", 0, "host/run_pads.txt", 900, {}},
    {"ConsoleStart", 0x02001E0300C7ull, "host/versus_pads.txt", 9600, {698, 5885}},
    {"Home", 0x010000000000ull, "host/home_pads.txt", 2400, {757, 1597}},
    {"Versus", 0, "host/menu_versus_pads.txt", 6217, {1193}},
    {"Training", 0, "host/training_pads.txt", 3300, {1039}},
    {"CommandTraining", 0, "host/cmd_training_pads.txt", 1014, {878}},
    {"Tutorial", 0, "host/tutorial_pads.txt", 1100, {833}},
    {"Customize", 0, "host/customize_pads.txt", 1500, {789, 1427}},
    {"Licence", 0, "host/licence_pads.txt", 6200, {968, 2102, 3122, 4142, 5162}},
    {"ScoreAttack", 0, "host/menu_score_attack_pads.txt", 900, {1029}},
    {"RingOut", 0x0200630100C7ull, "host/versus_ringout_pads.txt", 5200, {714}},
};

constexpr auto kStopLimit = std::chrono::seconds(30);  // a stop under the sanitizers takes well under one

uint64_t env_number(const char* name, uint64_t fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The frames after which the route is stopped (1 is after its first frame): all of them or a
// seeded share, and its `always` frames; only those from `from` to `to` when they are given (0
// leaves that end open). The share is drawn from the route's frames inside that window, and a
// share that reaches the frames left there beside the `always` ones takes them all.
std::set<int> stop_frames(const Route& route, bool all, size_t share, uint64_t seed, int from, int to)
{
    const int first = std::max(from, 1);
    const int last = to > 0 ? std::min(to, route.frames) : route.frames;
    std::set<int> frames;
    for (int f : route.always)
        if (f >= first && (to <= 0 || f <= to)) frames.insert(f);
    if (first > last) return frames;
    const size_t window = size_t(last - first + 1);
    const size_t taken = size_t(std::count_if(frames.begin(), frames.end(), [&](int f) { return f <= last; }));
    if (all || share >= window - taken) {
        for (int f = first; f <= last; ++f) frames.insert(f);
        return frames;
    }
    std::mt19937_64 random(seed ^ std::hash<std::string>()(route.name));
    for (size_t n = 0; n < share;) n += frames.insert(int(random() % uint64_t(window)) + first).second ? 1 : 0;
    return frames;
}

// What one stop of the copy made after frame `frame` gave.
struct Stop {
    pid_t pid = -1;
    int frame = 0;
    std::chrono::steady_clock::time_point began;
    bool killed = false;
};

// In the copy: stops the module as the host does, its log (standard output and error) into
// `log`, and "stop R leaks N" into `result`; then ends without running the exit handlers of the
// play it was copied from.
[[noreturn]] void stop_in_copy(HostSession& session, const std::string& log, const std::string& result)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // no copy outlives the play
    kp_threads_after_fork();
    std::fflush(nullptr);
    const int fd = ::open(log.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        ::close(fd);
    }
    const int32_t stopped = session.stop();
    session.unload();
    const uint64_t leaks = session.end_sdk();
    std::fflush(nullptr);
    std::ofstream(result) << "stop " << stopped << " leaks " << leaks << "\n";
    _exit(0);
}

// Why the stop after `frame` failed, from how its copy ended and what it wrote; "" when it passed.
std::string judge(int status, const std::string& log, const std::string& result)
{
    if (WIFSIGNALED(status)) return "the stop ended on signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0) return "the stop exited with " + std::to_string(WEXITSTATUS(status)) + " (a sanitizer report)";
    const std::string text = read_file(log);
    int32_t stopped = -2;
    unsigned long long leaks = ~0ull;
    if (std::sscanf(read_file(result).c_str(), "stop %d leaks %llu", &stopped, &leaks) != 2) return "the stop wrote no result";
    std::string why;
    if (stopped != 0) why += "module_stop returned " + std::to_string(stopped) + "; ";
    if (leaks != 0) why += std::to_string(leaks) + " SDK blocks leaked; ";
    if (text.find("<<<< Module Stop End >>>>") == std::string::npos) why += "no \"Module Stop End\"; ";
    if (text.find("memory block leak count") != std::string::npos) why += "the module heap was not empty; ";
    if (text.find("runtime error") != std::string::npos || text.find("Sanitizer") != std::string::npos)
        why += "a sanitizer report; ";
    return why;
}

struct Sweep {
    int frames_played = 0;
    size_t stops = 0;
    std::map<int, std::string> failures;  // frame, why
    std::string error;
};

// What the sweep gave, as the test program reads it.
void write_sweep(const Sweep& sweep, const std::string& out)
{
    std::ofstream o(out);
    o << "played " << sweep.frames_played << "\nstops " << sweep.stops << "\nerror " << sweep.error << "\n";
    for (auto [f, why] : sweep.failures) {
        std::replace(why.begin(), why.end(), '\n', '|');
        o << "failure " << f << " " << why << "\n";
    }
}

// Plays the route in this process (a child of the test program) and stops a copy of it after
// each frame of `frames`, up to `jobs` copies at once; what they gave is written into `out`.
void sweep_route(const Route& route, const std::set<int>& frames, size_t jobs, const std::string& dir,
                 const std::string& keep_logs, const std::string& out)
{
    Sweep sweep;
    std::map<pid_t, Stop> running;
    auto log_of = [&](int f) {
        return (keep_logs.empty() ? dir : keep_logs) + "/" + route.name + "_" + std::to_string(f) + ".log";
    };
    auto result_of = [&](int f) { return dir + "/" + std::to_string(f) + ".result"; };
    // Takes the ended copies' results until at most `below` run (or, with `block` false, the
    // ended ones only); a copy past its bound is a stop that hangs, ended here.
    auto reap = [&](bool block, size_t below) {
        while (!running.empty()) {
            int status = 0;
            const pid_t done = waitpid(-1, &status, WNOHANG);
            if (done > 0) {
                auto it = running.find(done);
                if (it == running.end()) continue;
                const int f = it->second.frame;
                const std::string why = it->second.killed ? "module_stop did not return within " +
                                                                std::to_string(kStopLimit.count()) + " s"
                                                          : judge(status, log_of(f), result_of(f));
                if (!why.empty()) {
                    // The first few keep the end of their log (a sanitizer's report, the last lines).
                    const std::string text = sweep.failures.size() < 3 ? read_file(log_of(f)) : std::string();
                    sweep.failures[f] = why + (text.empty() ? "" : "; its log ends: " + text.substr(text.size() > 1500 ? text.size() - 1500 : 0));
                }
                if (keep_logs.empty()) std::remove(log_of(f).c_str());
                std::remove(result_of(f).c_str());
                running.erase(it);
                continue;
            }
            const auto now = std::chrono::steady_clock::now();
            for (auto& [pid, stop] : running)
                if (!stop.killed && now - stop.began > kStopLimit) {
                    kill(pid, SIGKILL);
                    stop.killed = true;
                }
            if (!block || running.size() <= below) return;
            usleep(1000);
        }
    };

    HostSession session;
    PadScript pads;
    std::string error;
    if (!session.load(test_module_path(), &error) ||
        !pads.load_file(std::string(test_source_dir()) + "/" + route.pads, &error)) {
        sweep.error = error;
    } else if (session.start(test_sample_root_path(), route.options) != 0) {
        sweep.error = "module_start failed";
    } else {
        const int last = frames.empty() ? 0 : *frames.rbegin();
        for (int f = 0; f < last; ++f) {
            FrameRecord& record = session.frame_record();
            pads.apply(uint64_t(f), record.pad);
            record.volume = 5;
            record.flags |= FRAME_FLAG_START_ALLOWED;
            const int32_t result = session.frame();
            record.flags &= FRAME_FLAG_START_ALLOWED;
            sweep.frames_played = f + 1;
            if (frames.count(f + 1)) {
                reap(true, jobs - 1);
                std::fflush(nullptr);
                const pid_t pid = fork();
                if (pid == 0) stop_in_copy(session, log_of(f + 1), result_of(f + 1));
                if (pid < 0) {
                    sweep.failures[f + 1] = "fork failed";
                } else {
                    running[pid] = {pid, f + 1, std::chrono::steady_clock::now(), false};
                    ++sweep.stops;
                }
            }
            reap(false, 0);
            if (result != 0) break;  // the game has ended: its stop was the last one made
        }
        reap(true, 0);
        // The play's own end is no stop of the sweep: the copy after its last frame was that
        // stop, judged within its bound. Stopped here, a module whose stop hangs in that frame
        // would hold the play for ever, and the test with it; so the play ends as it is.
        write_sweep(sweep, out);
        std::fflush(nullptr);
        _exit(0);
    }
    session.unload();
    session.end_sdk();
    write_sweep(sweep, out);
}

class StopSweep : public ::testing::Test {
public:
    explicit StopSweep(const Route& route) : route_(route) {}
    void TestBody() override;

private:
    const Route& route_;
};

void StopSweep::TestBody()
{
    const char* which = std::getenv("KOVRA_STOPS");
    const bool all = which && std::string(which) == "all";
    const size_t share = size_t(env_number("KOVRA_STOPS", 6));
    const uint64_t seed = env_number("KOVRA_STOPS_SEED", 7);
    const size_t jobs = size_t(std::max<uint64_t>(1, env_number("KOVRA_STOPS_JOBS", 1)));
    const char* logs = std::getenv("KOVRA_STOPS_LOGS");
    if (const char* only = std::getenv("KOVRA_STOPS_ONLY"); only && *only && !std::strstr(route_.name, only))
        GTEST_SKIP() << "KOVRA_STOPS_ONLY=" << only;
    int from = 0, to = 0;
    if (const char* window = std::getenv("KOVRA_STOPS_FRAMES"); window && *window)
        std::sscanf(window, "%d-%d", &from, &to);
    const std::set<int> frames = stop_frames(route_, all, share, seed, from, to);
    char pattern[] = "/tmp/kovra_stops_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const auto began = std::chrono::steady_clock::now();

    // The play runs in a child: the module, its threads and its copies stay out of the test
    // program, and the play's working directory (the shader list it appends to) is its own.
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int fd = ::open((dir + "/play.log").c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        if (chdir(dir.c_str()) != 0 || fd < 0) _exit(3);
        dup2(fd, 1);
        dup2(fd, 2);
        ::close(fd);
        sweep_route(route_, frames, jobs, dir, logs ? logs : "", dir + "/sweep");
        std::fflush(nullptr);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const std::string text = read_file(dir + "/sweep");
    const std::string play = read_file(dir + "/play.log");
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the play ended with status " << status << "; its log ends:\n" << play.substr(play.size() > 4000 ? play.size() - 4000 : 0);
    std::istringstream in(text);
    int played = 0;
    size_t stops = 0, failed = 0;
    std::string failures;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("played ", 0) == 0) played = std::atoi(line.c_str() + 7);
        else if (line.rfind("stops ", 0) == 0) stops = size_t(std::atoll(line.c_str() + 6));
        else if (line.rfind("error ", 0) == 0) EXPECT_EQ(line, "error ") << route_.name;
        else if (line.rfind("failure ", 0) == 0) {
            ++failed;
            if (failed <= 20) {
                std::string why = line.substr(8);
                for (size_t at = why.find('|'); at != std::string::npos; at = why.find('|', at)) why.replace(at, 1, "\n    ");
                failures += "  stop after frame " + why + "\n";
            }
        }
    }
    std::printf("%s: %zu stops of %d frames played in %lld s, %zu failed (%zu at once; KOVRA_STOPS=all stops after "
                "every frame, KOVRA_STOPS_SEED=%llu repeats this share)\n",
                route_.name, stops, played, static_cast<long long>(seconds.count()), failed, jobs,
                static_cast<unsigned long long>(seed));
    EXPECT_EQ(stops, frames.size()) << route_.name << ": the play ended after frame " << played;
    EXPECT_EQ(failed, 0u) << route_.name << ":\n" << failures;
}

// The frames a sweep stops after, on a route of 10 frames with an `always` frame inside it (4)
// and one past it (15). A share that reaches the frames left beside frame 4 takes them all (it
// once drew for ever, wanting 10 new frames of the 9 left), and a window bounds the draw itself:
// a share of 3 within frames 3 to 9 is 3 of those frames, not 3 of the route's cut down to the
// window.
TEST(StopSweepShare, TakesTheRouteFramesTheShareReachesAndDrawsInsideTheWindow)
{
    const Route route{"Share", 0, "", 10, {4, 15}};
    const std::set<int> every{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15};
    struct Case {
        const char* what;
        bool all;
        size_t share;
        int from, to;
        size_t count;          // frames chosen
        std::set<int> within;  // the frames they are chosen from
    };
    const Case cases[] = {
        {"a share of the route's frames", false, 10, 0, 0, 11, every},
        {"a share of the frames beside the always one", false, 9, 0, 0, 11, every},
        {"a share past the route's frames", false, 1000000, 0, 0, 11, every},
        {"a share below them", false, 2, 0, 0, 4, every},
        {"a share inside a window", false, 3, 3, 9, 4, {3, 4, 5, 6, 7, 8, 9}},
        {"a share reaching its window", false, 10, 3, 5, 3, {3, 4, 5}},
        {"a window open at its end", false, 1, 9, 0, 2, {9, 10, 15}},
        {"a window past the route's frames", false, 5, 11, 20, 1, {15}},
        {"a window of no frames", false, 5, 12, 14, 0, {}},
        {"every frame", true, 0, 0, 0, 11, every},
        {"every frame of a window", true, 0, 8, 20, 4, {8, 9, 10, 15}},
    };
    for (const Case& c : cases) {
        const std::set<int> frames = stop_frames(route, c.all, c.share, 7, c.from, c.to);
        EXPECT_EQ(frames.size(), c.count) << c.what;
        for (int f : frames) EXPECT_TRUE(c.within.count(f)) << c.what << ": frame " << f;
        if (c.within.count(4)) {
            EXPECT_TRUE(frames.count(4)) << c.what << ": the always frame";
        }
    }
}

// A Ctrl-C in the frame in which the console start's stage starts its effect tasks (frame 698,
// whose log has the splash effect's preparation) ends the run with its summary, as one in any
// other frame does: the signal is sent as that line is read, so that the host stops after the
// frame it is in. That frame's stop never returned; the host, which takes a second Ctrl-C only,
// hung in it. Tried up to five times, since the host may have gone on to the next frame before
// the signal came.
TEST(StopSignalHost, ACtrlCInTheFrameTheStageStartsItsEffectsEndsTheRunWithItsSummary)
{
    const std::string pads = std::string(test_source_dir()) + "/host/versus_pads.txt";
    int landed = 0;
    for (int attempt = 0; attempt < 5 && landed == 0; ++attempt) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        std::fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out[1], 1);
            dup2(out[1], 2);
            ::close(out[0]);
            ::close(out[1]);
            execl(test_run_host_path(), test_run_host_path(), "--root", test_sample_root_path(), "--options",
                  "0x02001E0300C7", "--pads", pads.c_str(), "--frames", "9600", static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(out[1]);
        fcntl(out[0], F_SETFL, O_NONBLOCK);
        std::string text;
        bool sent = false, ended = false;
        int status = 0;
        const auto began = std::chrono::steady_clock::now();
        while (!ended) {
            char buffer[4096];
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n > 0) text.append(buffer, size_t(n));
            if (!sent && text.find("TaskEffectSplash::pre_init()") != std::string::npos) {
                kill(pid, SIGINT);
                sent = true;
            }
            if (n == 0) ended = waitpid(pid, &status, 0) == pid;
            if (n < 0 && std::chrono::steady_clock::now() - began > std::chrono::seconds(120)) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ::close(out[0]);
                FAIL() << "the run did not end within 120 s; it ends:\n" << text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
            }
            if (n < 0) usleep(200);
        }
        ::close(out[0]);
        ASSERT_TRUE(sent) << text;
        ASSERT_TRUE(WIFEXITED(status)) << text;
        EXPECT_EQ(WEXITSTATUS(status), 130) << text;
        const size_t summary = text.find("kovra-host: interrupted by SIGINT: ");
        ASSERT_NE(summary, std::string::npos) << text;
        EXPECT_NE(text.find("module_stop returned 0; 0 SDK blocks leaked", summary), std::string::npos) << text;
        if (text.compare(summary + 35, 15, "698 frames run;") == 0) ++landed;
    }
    EXPECT_EQ(landed, 1) << "no Ctrl-C came in frame 698 in five runs";
}

const bool g_registered = [] {
    for (const Route& route : kRoutes)
        ::testing::RegisterTest(("StopSweep" + std::string(route.name)).c_str(), "EachStopEndsCleanly", nullptr,
                                nullptr, __FILE__, __LINE__, [&route]() -> ::testing::Test* { return new StopSweep(route); });
    return true;
}();

}  // namespace stop_sweep
