// kovra-host: loads a module, starts it, drives its frames, stops and unloads it.
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include "host/host_lines.h"
#include "host/host_media.h"
#include "host/host_options.h"
#include "host/host_session.h"
#include "gs/qel_gs_state.h"
#include "host/pad_script.h"
#include "platform/kovra_d3d11.h"
#include "platform/kovra_platform.h"
#include "port/host_record.h"
#include "sl/qel_sl_shared_state.h"

namespace {

// Set by SIGINT, SIGTERM or SIGHUP to the signal's number: the frame loop ends after the frame
// under way and the run stops as it does at its last frame, with its summary (so Ctrl-C, a
// `timeout` or a closed terminal each end a run cleanly). A second stop ends the run at once,
// by the signal's default action: one that no longer reaches the loop is ended so. The same
// signal again within kSameStopNs of the first is the same stop: `timeout` sends its signal to
// the host and then to the host's process group, so the host receives it twice within
// microseconds, while a second Ctrl-C by hand comes later.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int64_t kSameStopNs = 500'000'000;
// Any thread may take a signal, and two threads may each be in the handler at once: the first
// stop's time is stored before its signal, so that a handler that sees the signal sees the time.
std::atomic<int> g_stop_signal{0};
std::atomic<int64_t> g_stop_ns{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free,
              "the stop handler's atomics must be lock-free to be used in a signal handler");

void on_stop_signal(int signal)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t now_ns = int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    if (g_stop_signal.load() == 0) {
        g_stop_ns.store(now_ns);
        // A write of the log or of the host's lines held by a reader that does not read gives up,
        // so that the run comes back to its loop and ends with its summary.
        kp_std_stop_waiting();
        int none = 0;
        if (g_stop_signal.compare_exchange_strong(none, signal) || none == signal) return;
    }
    if (signal == g_stop_signal.load() && now_ns - g_stop_ns.load() < kSameStopNs) return;
    // Delivered with its default action once this handler returns.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
    raise(signal);
}

// Before the program's other static objects are made, so that a stop that comes as the host
// begins (`timeout 0.01`) finds the handlers set.
__attribute__((constructor(101))) void catch_stop_signals()
{
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    for (int s : kStopSignals) sigaddset(&action.sa_mask, s);
    // A signal the host was started with ignored (SIGHUP under nohup, SIGINT in a script's
    // background job) stays ignored, as the one who started it asked.
    sigset_t stops;
    sigemptyset(&stops);
    for (int s : kStopSignals) {
        struct sigaction given {};
        if (sigaction(s, nullptr, &given) == 0 && given.sa_handler == SIG_IGN) continue;
        sigaction(s, &action, nullptr);
        sigaddset(&stops, s);
    }
    // A stop signal the host was started with blocked (it may be pending already) is taken.
    sigprocmask(SIG_UNBLOCK, &stops, nullptr);
}

const char* signal_name(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

// Why the module's log could not be written to standard output, empty while all of it was: the
// SDK writes it through the standard handle, the host's own code through stdio.
std::string log_lost()
{
    const int handle_error = kp_std_write_error(STD_OUTPUT_HANDLE);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return std::strerror(errno != 0 ? errno : EIO);
    return handle_error != 0 ? std::strerror(handle_error) : std::string();
}

// Whether the module's log or the host's lines could no longer be written (a closed pipe, as
// `| head` leaves, or a full disk): what the run does from then on is lost, so it stops.
bool output_lost()
{
    return kp_std_write_error(STD_OUTPUT_HANDLE) != 0 || std::ferror(stdout) || host_lines_lost() != 0;
}

// Prints what the module reported in a frame's output flags, then clears them for the next
// frame (the module only sets them).
void report_outputs(uint64_t frame, FrameRecord& record, bool quiet)
{
    const uint32_t out = record.flags & (FRAME_FLAG_START_ACCEPTED | FRAME_FLAG_START_REFUSED |
                                         FRAME_FLAG_START_TITLE | FRAME_FLAG_RESULT_REPORT |
                                         FRAME_FLAG_CHARA_CHOSEN);
    if (out == 0) return;
    std::string text;
    if (out & FRAME_FLAG_START_ACCEPTED) {
        text += (out & FRAME_FLAG_START_TITLE) ? ", start accepted on the title" : ", start accepted";
    }
    if (out & FRAME_FLAG_START_REFUSED) text += ", start refused";
    if (out & FRAME_FLAG_RESULT_REPORT) {
        text += ", result of character " + std::to_string(record.report_chara) + " on stage " +
                std::to_string(record.report_stage);
    }
    if (out & FRAME_FLAG_CHARA_CHOSEN) text += ", character " + std::to_string(record.report_chara) + " chosen";
    if (!quiet) host_line("frame %llu: flags 0x%X%s", static_cast<unsigned long long>(frame), out, text.c_str());
    record.flags &= ~out;
}

// Prints the sounds the module started in a frame (cues and streams by name), then lets the
// media stand-in's call log go for the next frame.
void report_sounds(uint64_t frame, HostMedia& media, bool quiet)
{
    for (const std::string& call : media.calls()) {
        if (quiet || call.rfind("sound_player_start ", 0) != 0) continue;
        host_line("frame %llu: %s", static_cast<unsigned long long>(frame), call.c_str());
    }
    media.clear_calls();
}

// Prints the mode and sub-mode the module entered in a frame, when they changed: the road a run
// takes, one line per change.
void report_mode(uint64_t frame, const HostSession& session, std::string* last, bool quiet)
{
    const std::string mode = session.mode_name();
    if (mode.empty()) return;
    const std::string now = mode + ", sub-mode " + session.sub_mode_name();
    if (now == *last) return;
    *last = now;
    if (!quiet) host_line("frame %llu: mode %s", static_cast<unsigned long long>(frame), now.c_str());
}

// Every this many frames (ten minutes of game time at 60 frames a second, a few seconds of a
// run) the host says how far a run is, so that a long run shows it has not hung.
constexpr uint64_t kProgressFrames = 36000;
// A count past an hour of game time is a run whose end a user would not wait for: the host says
// so when it starts.
constexpr uint64_t kFramesPerHour = 60 * 3600;
constexpr uint64_t kLongRunFrames = kFramesPerHour;

// Whether a line of the log is the cause of the error line before it, given on a line of its
// own: it begins with the name of a file that the error line names ("ERROR : can not open
// shader_used.txt", then "shader_used.txt: it is a FIFO, not a file").
bool is_cause_of(const std::string& line, const std::string& error_line)
{
    const size_t colon = line.find(": ");
    if (colon == 0 || colon == std::string::npos) return false;
    const std::string name = line.substr(0, colon);
    return name.find(' ') == std::string::npos && error_line.find(name) != std::string::npos;
}

// The lines of a log that report an error: those of the module's and the SDK's error and
// out-of-memory reports ("Error: ...", "ERROR : ...", "... failed."), of a data archive refused,
// of a damaged file ("rom/x.farc:y.bin: broken data, member not read"), and of a file that cannot
// be opened or written ("...: it cannot be opened: it is a FIFO, not a file"), each with the cause
// that follows it on a line of its own. What --quiet keeps of the log, and why a start failed.
std::vector<std::string> failure_lines(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    bool after_error = false;  // the line before was an error line
    for (std::string line; std::getline(in, line);) {
        const std::string text = lower(line);
        bool error = false;
        for (const char* mark :
             {"out of memory", "error", "refused", "failed", "cannot", "can not", "can't", "broken data"})
            error = error || text.find(mark) != std::string::npos;
        if (error || (after_error && is_cause_of(line, lines.back()))) lines.push_back(line);
        after_error = error;
    }
    return lines;
}

// What the log wrote since the last take, from the platform's copy of the debug output (which
// the log goes to as well as to standard output), emptied for the next take: whole lines, a line
// not yet ended waiting in *rest.
std::string take_log(std::string* rest)
{
    const uint64_t size = kp_debug_output_size();
    if (size == 0) return std::string();
    std::string text(size, '\0');
    text.resize(kp_debug_output_take(text.data(), text.size() + 1));
    text.insert(0, *rest);
    const size_t end = text.rfind('\n');
    *rest = end == std::string::npos ? text : text.substr(end + 1);
    text.resize(end == std::string::npos ? 0 : end + 1);
    return text;
}

// Under --quiet, the error lines of what the log wrote since the last take, as host lines.
void show_log_errors(std::string* rest)
{
    for (const std::string& line : failure_lines(take_log(rest))) host_line("%s", line.c_str());
}

// The line a run with no end, or a very long one, starts with; it promises the progress lines
// where they are printed (not under --quiet).
void announce_run(const HostOptions& opt)
{
    char progress[64] = "";
    if (!opt.quiet)
        std::snprintf(progress, sizeof progress, "; a progress line every %llu frames",
                      static_cast<unsigned long long>(kProgressFrames));
    if (opt.frames == 0) {
        host_line("no frame limit (--frames 0): the run ends when the game does or on Ctrl-C%s", progress);
    } else if (opt.frames > kLongRunFrames) {
        const uint64_t hours = opt.frames / kFramesPerHour;
        host_line("%llu frames to run, at least %llu %s of game time: Ctrl-C stops the run%s",
                  static_cast<unsigned long long>(opt.frames), static_cast<unsigned long long>(hours),
                  hours == 1 ? "hour" : "hours", progress);
    }
}

bool stop_requested() { return g_stop_signal.load() != 0; }

// What a stream that took no more after the stop lost of what was written to it: "; after the
// stop, 3 lines of the log (190 bytes) were dropped: standard output took no more"; empty when
// nothing was.
std::string dropped_after_stop(DWORD id, const char* what, const char* stream)
{
    uint64_t lines = 0;
    const uint64_t bytes = kp_std_dropped(id, &lines);
    if (bytes == 0) return std::string();
    return "; after the stop, " + std::to_string(lines) + (lines == 1 ? " line of " : " lines of ") + what + " (" +
           std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") + ") were dropped: " + stream + " took no more";
}

// Under --quiet, a descriptor of the standard output the host was given; -1 otherwise.
int g_given_stdout = -1;

// The summary of a run stopped before its module was started: while the pad script was read
// from a pipe that stayed open, or before that.
int stopped_before_start(const char* while_doing)
{
    const int signal = g_stop_signal.load();
    host_line("interrupted by %s: 0 frames run; the module was not started (stopped %s)", signal_name(signal),
              while_doing);
    return 128 + signal;
}

// A run of the host; its exit status, before the streams are closed.
int run_host(int argc, char** argv)
{
    // A closed pipe is a write that fails (EPIPE), said in the summary and the status, not a
    // signal that ends the host before the module is stopped.
    std::signal(SIGPIPE, SIG_IGN);
    HostOptions opt;
    std::string error;
    if (!parse_host_options(argc, argv, &opt, &error)) {
        host_line("%s (kovra-host --help lists the options)", error.c_str());
        return 2;
    }
    if (opt.help) {
        std::fputs(host_usage(), stdout);
        return 0;
    }

    // Nothing starts on a root or module that is not there, or a module file that is no library
    // of this machine; that is said before a pad script is waited for (a FIFO, a terminal).
    if (!check_host_paths(&opt, &error)) {
        // A stop that came meanwhile (a check held on a path that answers slowly) is the stop.
        if (stop_requested()) return stopped_before_start("while the root was checked");
        host_line("%s", error.c_str());
        return 2;
    }
    if (!module_file_usable(opt.module_path, &error)) {
        host_line("%s", error.c_str());
        return 1;
    }

    PadScript pads;
    if (opt.pads_given && !pads.load_file(opt.pads_file, &error, stop_requested)) {
        if (error.empty()) return stopped_before_start("while the pad script was read");
        host_line("%s", error.c_str());
        return 2;
    }

    // In quiet mode the module's log is dropped; the host's own lines are on standard error. The
    // standard output given is kept aside, the one place left to say that standard error was lost.
    if (opt.quiet) {
        g_given_stdout = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        if (!std::freopen("/dev/null", "w", stdout)) host_line("cannot silence the log");
    }

    if (stop_requested()) return stopped_before_start("as it began");
    // Nothing in a host run reads the graphics stand-in's record of calls, markers and draws
    // (the tests do) unless it counts the sprites the debug print pass draws: otherwise its contexts keep none.
    kp_d3d11_keep_record(opt.debug_draws ? 1 : 0);
    // The SDK's debug table lives on pages of its own, taken as the program was loaded: a
    // process too short of memory for them has no table, and no SDK library to set up.
    if (!qel::sl::default_debug()) {
        host_line("out of memory: %zu bytes were asked for the SDK's debug table and not given; the run stops",
                  sizeof(qel::sl::debug_table));
        return 1;
    }
    HostSession session;
    if (!session.load(opt.module_path, &error)) {
        host_line("%s", error.c_str());
        return 1;
    }
    if (!session.module_has_symbols())
        host_line("the module %s has no symbol table (it is stripped): its mode names, and whether it holds the "
                  "host's collision state, are unknown",
                  quoted(opt.module_path).c_str());
    announce_run(opt);

    // The start's log goes to standard output as it is written (which --quiet drops) and to the
    // platform's in-memory copy of the debug output, shared with the module: the copy, emptied
    // first, holds the start's own lines. Why a start failed is shown from it under --quiet too,
    // and named in the summary.
    // Under --quiet the log's error lines are taken from that copy after every call of the
    // module, and shown.
    kp_debug_output_clear();
    const int32_t start_result = session.start(opt.module_root, opt.options);
    std::string log_rest;
    const std::string start_text = start_result != 0 || opt.quiet ? take_log(&log_rest) : std::string();
    if (opt.quiet)
        for (const std::string& line : failure_lines(start_text)) host_line("%s", line.c_str());
    // The cause of a failed start may be its last line, not yet ended.
    const std::vector<std::string> start_failure =
        start_result != 0 ? failure_lines(start_text + log_rest) : std::vector<std::string>();
    uint64_t frames_run = 0;
    uint64_t debug_sprites = 0;
    int32_t frame_result = 0;
    std::string last_mode;
    if (start_result == 0 && session.callback()) {
        // A stop signal or output that can no longer be written ends the loop before the next frame.
        for (uint64_t frame = 0; (opt.frames == 0 || frame < opt.frames) && g_stop_signal.load() == 0 && !output_lost();
             ++frame) {
            FrameRecord& record = session.frame_record();
            pads.apply(frame, record.pad);
            record.volume = uint8_t(opt.volume);
            if (opt.deny_start) record.flags &= ~uint32_t(FRAME_FLAG_START_ALLOWED);
            else record.flags |= FRAME_FLAG_START_ALLOWED;
            frame_result = session.frame();
            if (opt.quiet) show_log_errors(&log_rest);
            if (opt.debug_draws) {
                // Each frame's markers are read and forgotten, so that none falls out of the record.
                ID3D11DeviceContext* immediate = qel::gs::current_state()->device.context();
                debug_sprites += nested_events(immediate, u"pass_debug_print", u"SprArgs::drawObject()");
                kp_d3d11_clear_record(immediate);
            }
            report_outputs(frame, record, opt.quiet);
            report_sounds(frame, session.media(), opt.quiet);
            report_mode(frame, session, &last_mode, opt.quiet);
            ++frames_run;
            if (!opt.quiet && frames_run % kProgressFrames == 0)
                host_line("%llu frames run%s%s", static_cast<unsigned long long>(frames_run),
                          last_mode.empty() ? "" : ", in mode ", last_mode.c_str());
            if (frame_result == -1) break;  // the game has ended
            if (session.data_error()) {
                // The module stopped on a data file: the run ends here.
                host_line("frame %llu: fatal data error: %s: %s", static_cast<unsigned long long>(frame),
                          session.data_error_path().c_str(), session.data_error_reason().c_str());
                break;
            }
        }
    }
    // The signal that ended the frame loop; one that comes after the loop has ended changes nothing.
    const int stopped_by = g_stop_signal.load();
    // Asked while the module still runs.
    const std::string ended = last_mode.empty() ? std::string() : "; ended in mode " + last_mode;
    const char* collision = !session.module_has_symbols()                                ? "unknown"
                            : start_result == 0 && session.module_holds_collision_state() ? "held by the module"
                                                                                          : "not held by the module";
    // A start that returned 0 but handed back no frame callback: the module cannot run.
    const bool no_callback = start_result == 0 && !session.callback();
    const int32_t stop_result = session.stop();
    session.unload();
    const uint64_t leaks = session.end_sdk();
    if (opt.quiet) {
        show_log_errors(&log_rest);
        for (const std::string& line : failure_lines(log_rest)) host_line("%s", line.c_str());  // the last, unended
    }

    const std::string lost = log_lost();
    const bool failed = start_result != 0 || no_callback || stop_result != 0 || session.data_error() || !lost.empty();
    const std::string data_error =
        session.data_error() ? "; fatal data error: " + session.data_error_path() + " (" + session.data_error_reason() + ")"
                             : std::string();
    const std::string lost_log =
        lost.empty() ? std::string() : "; the log could not be written to standard output (" + lost + ")";
    const std::string dropped = dropped_after_stop(STD_OUTPUT_HANDLE, "the log", "standard output") +
                                dropped_after_stop(STD_ERROR_HANDLE, "the host's lines", "standard error");
    // The verdict: ok, FAILED, or that a signal stopped the run before its end.
    std::string verdict = failed ? "FAILED" : "ok";
    if (stopped_by != 0) verdict = (failed ? "FAILED, interrupted by " : "interrupted by ") + std::string(signal_name(stopped_by));
    // Counts as counts, the module's return codes as what returned them; per frame, what the
    // graphics stand-in did, so that a regression of the module's drawing or of the stand-in's
    // work shows here.
    std::string last_frame;
    if (frames_run != 0) {
        last_frame = ", the last frame returned " + std::to_string(frame_result);
        if (frame_result == -1) last_frame += " (the game ended)";
    }
    const std::string debug_pass =
        opt.debug_draws ? "; sprites drawn in the debug print pass: " + std::to_string(debug_sprites) : std::string();
    const KP_D3D11_WORK& work = session.frame_work();
    const double frames = frames_run ? double(frames_run) : 1.0;
    const std::string start_cause = no_callback             ? " but handed back no frame callback"
                                    : start_failure.empty() ? std::string()
                                                            : " (" + start_failure.front() + ")";
    host_line("%s: %llu %s run; module_start returned %d%s%s, module_stop returned %d; "
              "%llu SDK blocks leaked%s%s%s; per frame: draws %.1f, clears %.1f, resolves %.1f, copies %.1f, "
              "materialisations %.1f, bytes moved %.0f, calls %.0f%s; the host's collision state %s%s",
              verdict.c_str(), static_cast<unsigned long long>(frames_run), frames_run == 1 ? "frame" : "frames",
              start_result, start_cause.c_str(), last_frame.c_str(), stop_result, static_cast<unsigned long long>(leaks),
              data_error.c_str(), lost_log.c_str(), dropped.c_str(), double(work.draws) / frames, double(work.clears) / frames,
              double(work.resolves) / frames, double(work.copies) / frames, double(work.materialisations) / frames,
              double(work.bytes_moved) / frames, double(work.calls) / frames, debug_pass.c_str(),
              collision, ended.c_str());
    if (failed) return 1;
    return stopped_by != 0 ? 128 + stopped_by : 0;
}

}  // namespace

// The run, then the streams: a run whose log or lines could not be written fails. When standard
// error is what was lost, the one place left to say so is standard output, after the log (under
// --quiet the standard output the host was given, not the null device the log went to).
int main(int argc, char** argv)
{
    int status = run_host(argc, argv);
    if (std::fflush(stderr) != 0 || std::ferror(stderr) || host_lines_lost() != 0) {
        const int lost = host_lines_lost() != 0 ? host_lines_lost() : errno;
        const std::string notice = std::string("kovra-host: standard error could not be written (") +
                                   std::strerror(lost) + "): the host's lines are lost\n";
        if (g_given_stdout >= 0) (void)!write(g_given_stdout, notice.data(), notice.size());
        else std::fputs(notice.c_str(), stdout);
        if (status == 0) status = 1;
    }
    // The stream's error flag too: a write that failed before the end empties the buffer, and
    // the flush then succeeds. Said in the summary already when the log was lost during the run.
    const int handle_error = kp_std_write_error(STD_OUTPUT_HANDLE);
    const bool stdio_failed = std::fflush(stdout) != 0 || std::ferror(stdout);
    const int stdio_error = errno;
    if ((stdio_failed || handle_error != 0) && status == 0) {
        host_line("standard output could not be written (%s)",
                  std::strerror(handle_error != 0 ? handle_error : stdio_error));
        status = 1;
    }
    if (std::fclose(stdout) != 0 && status == 0) status = 1;
    if (std::fclose(stderr) != 0 && status == 0) status = 1;
    return status;
}
