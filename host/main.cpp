// kovra-host: loads a module, starts it, drives its frames, stops and unloads it.
#include <cstdio>
#include <string>

#include "host/host_options.h"
#include "host/host_session.h"
#include "host/pad_script.h"
#include "port/host_record.h"

namespace {

// Prints what the module reported in a frame's output flags, then clears them for the next
// frame (the module only sets them).
void report_outputs(uint64_t frame, FrameRecord& record)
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
    std::printf("kovra-host: frame %llu: flags 0x%X%s\n", static_cast<unsigned long long>(frame), out,
                text.c_str());
    std::fflush(stdout);  // in order with the module's log
    record.flags &= ~out;
}

}  // namespace

int main(int argc, char** argv)
{
    HostOptions opt;
    std::string error;
    if (!parse_host_options(argc, argv, &opt, &error)) {
        std::fprintf(stderr, "kovra-host: %s\n%s", error.c_str(), host_usage());
        return 2;
    }
    if (opt.help) {
        std::fputs(host_usage(), stdout);
        return 0;
    }

    PadScript pads;
    if (!opt.pads_file.empty() && !pads.load_file(opt.pads_file, &error)) {
        std::fprintf(stderr, "kovra-host: %s\n", error.c_str());
        return 2;
    }

    // In quiet mode the module's log is dropped; the summary still goes to stderr.
    if (opt.quiet && !std::freopen("/dev/null", "w", stdout)) {
        std::fprintf(stderr, "kovra-host: cannot silence the log\n");
    }

    HostSession session;
    if (!session.load(opt.module_path, &error)) {
        std::fprintf(stderr, "kovra-host: %s\n", error.c_str());
        return 1;
    }

    const int32_t start_result = session.start(opt.root, opt.options);
    uint64_t frames_run = 0;
    int32_t frame_result = 0;
    if (start_result == 0 && session.callback()) {
        for (uint64_t frame = 0; opt.frames == 0 || frame < opt.frames; ++frame) {
            FrameRecord& record = session.frame_record();
            pads.apply(frame, record.pad);
            frame_result = session.frame();
            report_outputs(frame, record);
            ++frames_run;
            if (frame_result == -1) break;  // the game has ended
            if (session.data_error()) {
                // The module stopped on a data file: the run ends here.
                std::printf("kovra-host: frame %llu: fatal data error: %s: %s\n",
                            static_cast<unsigned long long>(frame), session.data_error_path().c_str(),
                            session.data_error_reason().c_str());
                std::fflush(stdout);
                break;
            }
        }
    }
    const int32_t stop_result = session.stop();
    session.unload();
    const uint64_t leaks = session.end_sdk();
    std::fflush(stdout);

    const bool failed = start_result != 0 || stop_result != 0 || session.data_error();
    const std::string data_error =
        session.data_error() ? ", data error " + session.data_error_path() + " (" + session.data_error_reason() + ")"
                             : std::string();
    std::fprintf(stderr, "kovra-host: %s: frames %llu, start %d, last frame %d%s, stop %d, leaks %llu%s\n",
                 failed ? "FAILED" : "ok", static_cast<unsigned long long>(frames_run), start_result,
                 frame_result, frame_result == -1 ? " (game ended)" : "", stop_result,
                 static_cast<unsigned long long>(leaks), data_error.c_str());
    return failed ? 1 : 0;
}
