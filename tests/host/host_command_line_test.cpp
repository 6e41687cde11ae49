// The stand-in host's command line as a user meets it: a bare run reaches the title and says so; a
// wrong option, root, module or pad script is refused before anything starts, with one line and a
// non-zero status (a root too long for the module's paths among them); numbers are decimal unless
// they begin with 0x, and a value may be joined to its option with '='; a run with no end says so
// as it starts and shows its progress, and a stop signal (SIGINT, SIGTERM, SIGHUP) stops it
// cleanly with the summary (the same one twice, as `timeout` sends it, is one stop; a later or
// other one ends the run at once); a lost log or lost host lines fail the run, and a closed pipe
// stops it; a root runs however it is spelled, and one refused is refused for the cause the
// system gave (an archive that is no regular file at once, never waited on); a pad script may
// come from standard input (a terminal too, no other device), a pipe or the null device, with
// any line ends, not in UTF-16, and a stop while it is read (or before the host begins) is
// answered; a console start and the home console refuse values their match cannot play; --quiet
// keeps the log's error lines; the host's own lines share one stream, the module's log the
// other; each start path of the README reaches the mode it names, shown in the host's mode
// lines. And kovra-mkroot's own command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "host/host_lines.h"
#include "host/host_options.h"
#include "host/pad_script.h"
#include "port/host_record.h"
#include "tests/support/build_paths.h"
#include "tests/support/host_log_check.h"
#include "tests/support/shell_command.h"
#include "tools/datagen/sample_root.h"

extern char** environ;

namespace {

// The host started with the given arguments, its standard output and error in one pipe: the
// sanitized host, or for a whole run the host that whole runs play.
class HostProcess {
public:
    // With `room` above 0 the pipe is made small (two pages) and filled up to a page and that
    // many bytes first, so that the host soon blocks writing until the test reads (a writer
    // waits for a whole page to be free).
    // With `input` given, that descriptor is the host's standard input; with `errors`, its
    // standard error is that file.
    explicit HostProcess(const std::vector<std::string>& arguments, const char* program = test_host_path(),
                         size_t room = 0, int input = -1, const char* errors = nullptr)
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        if (room != 0) {
            fcntl(fds[1], F_SETPIPE_SZ, 8192);
            const int capacity = fcntl(fds[1], F_GETPIPE_SZ);
            if (capacity > int(room) + 4096) {
                const std::string filler(size_t(capacity) - 4096 - room, '.');
                if (write(fds[1], filler.data(), filler.size()) == ssize_t(filler.size())) filled_ = filler.size();
            }
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        if (errors) posix_spawn_file_actions_addopen(&actions, 2, errors, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        else posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        if (input >= 0) posix_spawn_file_actions_adddup2(&actions, input, 0);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> args = {program};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_fd_ = fds[0];
    }
    ~HostProcess()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_fd_ >= 0) close(out_fd_);
    }
    bool started() const { return pid_ > 0; }
    const std::string& out() const { return out_; }

    // Reads what the host wrote until the text appears, the output ends or the time is up;
    // whether the text appeared.
    bool read_until(const std::string& text, std::chrono::seconds limit)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (out_.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{out_fd_, POLLIN, 0};
            if (poll(&p, 1, int(left.count())) <= 0) continue;
            char buffer[4096];
            const ssize_t n = read(out_fd_, buffer, sizeof buffer);
            if (n <= 0) return out_.find(text) != std::string::npos;
            out_.append(buffer, size_t(n));
        }
        return true;
    }
    // Waits until the host has written into a pipe filled up (see the constructor), that is
    // until it runs past its start; whether it did within the limit.
    bool wrote_into_filled_pipe(std::chrono::seconds limit) const
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (int queued = 0; std::chrono::steady_clock::now() < until; usleep(1000)) {
            if (ioctl(out_fd_, FIONREAD, &queued) == 0 && size_t(queued) > filled_) return true;
        }
        return false;
    }
    size_t filled() const { return filled_; }
    void interrupt() const { kill(pid_, SIGINT); }
    void signal(int number) const { kill(pid_, number); }
    // Reads to the end of the output and waits for the exit; the wait status, -1 when the host
    // had not ended within the limit.
    int finish(std::chrono::seconds limit)
    {
        read_until(std::string(1, '\0'), limit);  // to the end: a zero byte never comes
        return wait(limit);
    }
    // Waits for the exit, reading nothing; the wait status, -1 when the host had not ended
    // within the limit.
    int wait(std::chrono::seconds limit)
    {
        int status = -1;
        const auto until = std::chrono::steady_clock::now() + limit;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) return -1;
            usleep(10000);
        }
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int out_fd_ = -1;
    size_t filled_ = 0;
    std::string out_;
};

// Both players' buttons that a script gives at each frame of a table.
struct PadsAt {
    uint64_t frame;
    uint32_t first, second;
};
template <size_t N>
void expect_pads(PadScript& script, const PadsAt (&cases)[N])
{
    for (const PadsAt& c : cases) {
        SCOPED_TRACE(c.frame);
        HostPad pads[2];
        script.apply(c.frame, pads);
        EXPECT_EQ(pads[0].buttons, c.first);
        EXPECT_EQ(pads[1].buttons, c.second);
    }
}

struct RefusedCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* line;
};

// A scratch directory of the test, removed with it.
struct ScratchDir {
    ScratchDir()
    {
        char pattern[] = "/tmp/kovra_cmdline_XXXXXX";
        if (mkdtemp(pattern)) dir = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    std::string write(const std::string& name, const std::string& text) const
    {
        const std::string path = dir + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        FILE* f = std::fopen(path.c_str(), "w");
        if (f) {
            std::fputs(text.c_str(), f);
            std::fclose(f);
        }
        return path;
    }
    std::string dir;
};

// Roots and pad scripts that cannot serve a run: the first line the host prints names the
// problem (the data archive when it is the archive that is missing, the field of a pad-script
// line with what it may hold), nothing is started, and the status is 2.
TEST(HostCommandLine, ABadRootOrPadScriptIsNamedInTheFirstLine)
{
    ScratchDir scratch;
    ASSERT_FALSE(scratch.dir.empty());
    const std::string empty_root = scratch.dir + "/empty";
    std::filesystem::create_directories(empty_root);
    // A root with its media but without its data archive.
    scratch.write("no_archive/kovra_media/rom/sound/voice/orsen441.adx", "x");
    const std::string no_archive = scratch.dir + "/no_archive";
    const std::string bad_player = scratch.write("bad_player.txt", "# comment\n10 0 0x1\n20 2 0x1\n");
    const std::string bad_stick = scratch.write("bad_stick.txt", "10 0 0x1 0.5 1.5\n");
    const std::string bad_buttons = scratch.write("bad_buttons.txt", "10 1 0x100000000\n");
    const std::string leading_zero_player = scratch.write("leading_zero_player.txt", "010 01 0x1\n020 02 0x1\n");
    const std::string huge_frame = scratch.write("huge_frame.txt", "10 0 0x1\n18446744073709551616 0 0x1\n");
    const std::string huge_player = scratch.write("huge_player.txt", "10 0x10000000000000000 0x1\n");
    // A frame of 8 MB of digits: its echo is cut.
    const std::string endless_frame = scratch.write("endless_frame.txt", std::string(8000000, '7') + " 0 0x1\n");
    const std::string loop = scratch.dir + "/loop";
    std::filesystem::create_symlink(scratch.dir + "/loop_back", loop);
    std::filesystem::create_symlink(loop, scratch.dir + "/loop_back");
    const std::string not_a_dir = scratch.write("a_file", "x");
    const std::string archive_loop = scratch.dir + "/archive_loop";
    std::filesystem::create_directories(archive_loop);
    std::filesystem::create_symlink(archive_loop + "/kovra_data.par", archive_loop + "/kovra_data.par");
    // An archive that is no regular file: a FIFO (whose open would wait for a writer for ever)
    // and a directory.
    const std::string fifo_archive = scratch.dir + "/fifo_archive";
    std::filesystem::create_directories(fifo_archive);
    EXPECT_EQ(mkfifo((fifo_archive + "/kovra_data.par").c_str(), 0600), 0);
    const std::string dir_archive = scratch.dir + "/dir_archive";
    std::filesystem::create_directories(dir_archive + "/kovra_data.par");
    // UTF-16 text, as some editors save a script: with its byte-order mark, and without one.
    auto utf16 = [&](const std::string& name, const std::string& mark, const std::string& text) {
        std::string bytes = mark;
        for (char c : text) bytes += std::string{c, '\0'};
        std::ofstream(scratch.dir + "/" + name, std::ios::binary) << bytes;
        return scratch.dir + "/" + name;
    };
    const std::string utf16_marked = utf16("utf16_marked.txt", "\xFF\xFE", "10 0 0x1\n");
    const std::string utf16_plain = utf16("utf16_plain.txt", "", "10 0 0x1\n");
    const std::string long_name = scratch.dir + "/" + std::string(300, 'p');
    // A stick given half: RX without RY, LX without LY.
    const std::string half_right = scratch.write("half_right.txt", "10 0 0x1 0.5 0.5 0.5\n");
    const std::string half_left = scratch.write("half_left.txt", "10 0 0x1\n20 1 0 -1\n");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string first_line;
    };
    const Case cases[] = {
        {"empty directory", {"--root", empty_root},
         "kovra-host: the root '" + empty_root + "' is no game root: its data archive '" + empty_root +
             "/kovra_data.par' is missing"},
        {"missing archive", {"--root", no_archive},
         "kovra-host: the root '" + no_archive + "' is no game root: its data archive '" + no_archive +
             "/kovra_data.par' is missing"},
        {"pad script that is a directory", {"--pads", scratch.dir},
         "kovra-host: cannot read pad script '" + scratch.dir + "': it is a directory\n"},
        {"pad script player", {"--pads", bad_player},
         "kovra-host: pad script '" + bad_player + "' line 3: PLAYER must be 0 or 1"},
        // "02" is two, not a player.
        {"pad script player with a leading zero", {"--pads", leading_zero_player},
         "kovra-host: pad script '" + leading_zero_player + "' line 2: PLAYER must be 0 or 1"},
        {"pad script stick", {"--pads", bad_stick},
         "kovra-host: pad script '" + bad_stick + "' line 1: LY must be a number from -1 to 1"},
        {"pad script buttons", {"--pads", bad_buttons},
         "kovra-host: pad script '" + bad_buttons + "' line 1: BUTTONS must be the host button word, 0 to 0xFFFFFFFF"},
        {"pad script frame past 2^64-1", {"--pads", huge_frame},
         "kovra-host: pad script '" + huge_frame + "' line 2: FRAME 18446744073709551616 is too large: FRAME must be a "
             "frame number from 0 (decimal or 0x hex)\n"},
        {"pad script player past 2^64-1", {"--pads", huge_player},
         "kovra-host: pad script '" + huge_player + "' line 1: PLAYER 0x10000000000000000 is too large: PLAYER must be "
             "0 or 1\n"},
        {"pad script frame of 8 MB of digits", {"--pads", endless_frame},
         "kovra-host: pad script '" + endless_frame + "' line 1: FRAME 77777777777777777777777777777777... (8000000 "
             "bytes) is too large: FRAME must be a frame number from 0 (decimal or 0x hex)\n"},
        // Refused as an empty root is, not a run without pads.
        {"empty pad script name", {"--pads", ""}, "kovra-host: cannot read pad script '': no such file\n"},
        // The null device is an empty script (a run without pads); another device may never end.
        {"pad script that is a device", {"--pads", "/dev/zero"},
         "kovra-host: cannot read pad script '/dev/zero': not a regular file or a pipe\n"},
        // Each refusal names the cause the system gave, not "missing" for what is there.
        {"root that is a loop of symbolic links", {"--root", loop},
         "kovra-host: the root '" + loop + "' cannot be reached: a loop of symbolic links\n"},
        {"root under a file", {"--root", not_a_dir + "/root"},
         "kovra-host: the root '" + not_a_dir + "/root' cannot be reached: a step of its path is not a directory\n"},
        {"archive that is a loop of symbolic links", {"--root", archive_loop},
         "kovra-host: the root '" + archive_loop + "' cannot be read: its data archive '" + archive_loop +
             "/kovra_data.par': a loop of symbolic links\n"},
        // Spelled with doubled slashes, the archive's path is joined without them.
        {"root spelled with doubled slashes", {"--root", empty_root + "//"},
         "kovra-host: the root '" + empty_root + "//' is no game root: its data archive '" + empty_root +
             "/kovra_data.par' is missing"},
        {"archive that is a FIFO", {"--root", fifo_archive, "--frames", "10"},
         "kovra-host: the root '" + fifo_archive + "' cannot be read: its data archive '" + fifo_archive +
             "/kovra_data.par' is a FIFO, not a file\n"},
        {"archive that is a directory", {"--root", dir_archive},
         "kovra-host: the root '" + dir_archive + "' cannot be read: its data archive '" + dir_archive +
             "/kovra_data.par' is a directory, not a file\n"},
        {"pad script with half a right stick", {"--pads", half_right},
         "kovra-host: pad script '" + half_right + "' line 1: RY is missing: a stick takes X and Y (LX LY, then RX RY)\n"},
        {"pad script with half a left stick", {"--pads", half_left},
         "kovra-host: pad script '" + half_left + "' line 2: LY is missing: a stick takes X and Y (LX LY, then RX RY)\n"},
        {"pad script under a file", {"--pads", not_a_dir + "/pads.txt"},
         "kovra-host: cannot read pad script '" + not_a_dir + "/pads.txt': a step of its path is not a directory\n"},
        {"pad script in UTF-16 with its mark", {"--pads", utf16_marked},
         "kovra-host: pad script '" + utf16_marked + "' is UTF-16 text (it begins with a UTF-16 byte-order mark): "
             "a pad script is ASCII or UTF-8 text\n"},
        {"pad script in UTF-16 without a mark", {"--pads", utf16_plain},
         "kovra-host: pad script '" + utf16_plain + "' line 1: a zero byte, as UTF-16 text or a device such as "
             "/dev/zero gives: a pad script is ASCII or UTF-8 text\n"},
        // The system's words spelled as the host's own beside them ("no such file").
        {"pad script whose name is too long", {"--pads", long_name},
         "kovra-host: cannot read pad script '" + long_name + "': file name too long\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostProcess host(c.arguments);
        ASSERT_TRUE(host.started());
        const int status = host.finish(std::chrono::seconds(10));
        ASSERT_TRUE(WIFEXITED(status)) << host.out();
        EXPECT_EQ(WEXITSTATUS(status), 2) << host.out();
        EXPECT_EQ(host.out().rfind(c.first_line, 0), 0u) << host.out();
        EXPECT_LT(std::count(host.out().begin(), host.out().end(), '\n'), 20) << host.out();
        EXPECT_EQ(host.out().find("Module Start"), std::string::npos) << host.out();
    }
}

// The host (or another program) run with the arguments given, through the shell; what it
// printed on the stream kept (`streams` is the shell's redirection, "2>&1 >/dev/null" for
// standard error alone) and its wait status.
ShellRun run_shell(const std::string& arguments, const char* streams, const char* program = test_run_host_path())
{
    return run_command(std::string(program) + " " + arguments + " " + streams);
}

// A run with no arguments: long enough for the boot (366 frames) to reach the title, which its
// mode line and its summary name.
TEST(HostCommandLine, ABareRunReachesTheTitleAndSaysSo)
{
    const ShellRun run = run_shell("", "2>&1");
    ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out;
    EXPECT_NE(run.out.find("kovra-host: frame 370: mode STARTUP, sub-mode CS_TITLE\n"), std::string::npos) << run.out;
    const size_t summary = run.out.find("kovra-host: ok: 600 frames run;");
    ASSERT_NE(summary, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("; ended in mode STARTUP, sub-mode CS_TITLE\n", summary), std::string::npos) << run.out;
}

// The smoke run that `make test` gives the Release and Retail hosts, on the Optimized module:
// its debug print pass draws the debug text screen (the frame timer's figures, from the first
// frames on), which the summary counts; the Release and Retail runs must count none.
TEST(HostCommandLine, TheOptimizedModulesDebugPrintPassDrawsTheDebugText)
{
    const ShellRun run = run_shell("--frames 120 --quiet --debug-draws", "2>&1");
    ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out;
    const std::string figure = "; sprites drawn in the debug print pass: ";
    const size_t at = run.out.find(figure);
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_GT(std::strtoull(run.out.c_str() + at + figure.size(), nullptr, 10), 0u) << run.out;
    // Without the option the record is not kept and the summary has no such figure.
    EXPECT_EQ(run_shell("--frames 2 --quiet", "2>&1").out.find(figure), std::string::npos);
}

// Whatever is wrong on the command line: one line naming the option and what it takes, with the
// pointer to --help, status 2, and nothing started.
TEST(HostCommandLine, AWrongOptionOrValueIsOneLine)
{
    const struct {
        const char* arguments;
        const char* line;
    } cases[] = {
        // As typed, in quotes: a blank in it shows.
        {"--frmes 10", "kovra-host: unknown option '--frmes' (kovra-host --help lists the options)\n"},
        {"'--frames ' 10", "kovra-host: unknown option '--frames ' (kovra-host --help lists the options)\n"},
        // A word that is no option is an argument, which nothing takes.
        {"--frames 10 extra",
         "kovra-host: unexpected argument 'extra': the host takes no arguments but its options "
         "(kovra-host --help lists the options)\n"},
        {"--frames", "kovra-host: --frames needs a value (kovra-host --help lists the options)\n"},
        {"--frames ten",
         "kovra-host: --frames takes a count of frames from 0 (no end) to 18446744073709551615, not \"ten\" "
         "(kovra-host --help lists the options)\n"},
        // strtoull would read it as 2^64-1.
        {"--frames ' -1'",
         "kovra-host: --frames takes a count of frames from 0 (no end) to 18446744073709551615, not \" -1\" "
         "(kovra-host --help lists the options)\n"},
        {"--frames 18446744073709551617",
         "kovra-host: --frames 18446744073709551617 is too large: it takes a count of frames from 0 (no end) to "
         "18446744073709551615 (kovra-host --help lists the options)\n"},
        {"--options 0x1FFFFFFFFFFFFFFFF",
         "kovra-host: --options 0x1FFFFFFFFFFFFFFFF is too large: it takes a 64-bit number, decimal or 0x hex "
         "(kovra-host --help lists the options)\n"},
        {"--volume 21", "kovra-host: --volume takes a number from 0 to 20, not \"21\" (kovra-host --help lists the options)\n"},
        // Decimal: not octal 17.
        {"--volume=021",
         "kovra-host: --volume takes a number from 0 to 20, not \"021\" (kovra-host --help lists the options)\n"},
        // Octal would have had no 9; hex is only behind 0x.
        {"--frames 0A",
         "kovra-host: --frames takes a count of frames from 0 (no end) to 18446744073709551615, not \"0A\" "
         "(kovra-host --help lists the options)\n"},
        // An empty value is named as empty (`make run FRAMES=`), a long one is echoed cut.
        {"--frames=", "kovra-host: --frames is given an empty value: it takes a count of frames from 0 (no end) to "
                      "18446744073709551615 (kovra-host --help lists the options)\n"},
        {"--frames ''", "kovra-host: --frames is given an empty value: it takes a count of frames from 0 (no end) to "
                        "18446744073709551615 (kovra-host --help lists the options)\n"},
        {"--frames 1234567890123456789012345678901234567890123456789012345678901234567890",
         "kovra-host: --frames 12345678901234567890123456789012... (70 bytes) is too large: it takes a count of frames "
         "from 0 (no end) to 18446744073709551615 (kovra-host --help lists the options)\n"},
        {"--volume 0123456789012345678901234567890123456789x",
         "kovra-host: --volume takes a number from 0 to 20, not \"01234567890123456789012345678901... (41 bytes)\" "
         "(kovra-host --help lists the options)\n"},
        {"--quiet=1", "kovra-host: --quiet takes no value (kovra-host --help lists the options)\n"},
        {"--frmes=10", "kovra-host: unknown option '--frmes=10' (kovra-host --help lists the options)\n"},
        // A console start plays by the word's rules at once, and a match takes 1 to 5 rounds.
        {"--options 0x02001E0000C7",
         "kovra-host: --options 0x2001E0000C7: byte 2, the rounds to win, is 0, and a console start (byte 5 = 2) "
         "takes 1 to 5 (kovra-host --help lists the options)\n"},
        {"--options=0x02001E0600C7",
         "kovra-host: --options 0x2001E0600C7: byte 2, the rounds to win, is 6, and a console start (byte 5 = 2) "
         "takes 1 to 5 (kovra-host --help lists the options)\n"},
        // The match set-up adds 1 to bytes 0-1 in the fighters' signed 16-bit vitality: from
        // 0x7FFF on it wraps to 0 or below, and every round is a perfect at once.
        {"--options 0x02001E037FFF",
         "kovra-host: --options 0x2001E037FFF: bytes 0-1, the vitality less 1, are 0x7FFF, and a console start "
         "(byte 5 = 2) takes 0 to 0x7FFE (a vitality of 1 to 32767) (kovra-host --help lists the options)\n"},
        {"--options 0x02001E038000",
         "kovra-host: --options 0x2001E038000: bytes 0-1, the vitality less 1, are 0x8000, and a console start "
         "(byte 5 = 2) takes 0 to 0x7FFE (a vitality of 1 to 32767) (kovra-host --help lists the options)\n"},
        {"--options 0x02001E03FFFE",
         "kovra-host: --options 0x2001E03FFFE: bytes 0-1, the vitality less 1, are 0xFFFE, and a console start "
         "(byte 5 = 2) takes 0 to 0x7FFE (a vitality of 1 to 32767) (kovra-host --help lists the options)\n"},
        // The home console's first play wraps the vitality the same way (its zero rounds and
        // round time are taken: its sample run plays by them).
        {"--options 0x010000007FFF",
         "kovra-host: --options 0x10000007FFF: bytes 0-1, the vitality less 1, are 0x7FFF, and the home console "
         "(byte 5 = 0x1) takes 0 to 0x7FFE (a vitality of 1 to 32767) (kovra-host --help lists the options)\n"},
        // A round time of 0 makes every round a draw at once.
        {"--options 0x0200000300C7",
         "kovra-host: --options 0x200000300C7: byte 3, the round time, is 0, and a console start (byte 5 = 2) takes "
         "1 to 255 seconds (kovra-host --help lists the options)\n"},
        // "--" ends the options, and the host takes no other arguments.
        {"--frames 10 -- --quiet",
         "kovra-host: unexpected argument '--quiet' after --: the host takes no arguments but its options "
         "(kovra-host --help lists the options)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ShellRun run = run_shell(c.arguments, "2>&1");
        ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
        EXPECT_EQ(WEXITSTATUS(run.status), 2);
        EXPECT_EQ(run.out, c.line);
    }
}

// The host's lines (modes, the start flags, the summary) on standard error and nothing else
// there; the module's log on standard output, without a host line.
TEST(HostCommandLine, TheHostsLinesShareOneStreamAndTheLogTheOther)
{
    const std::string arguments = "--frames 480 --pads '" + std::string(test_source_dir()) + "/host/run_pads.txt'";
    const ShellRun host_lines = run_shell(arguments, "2>&1 >/dev/null");
    const ShellRun log = run_shell(arguments, "2>/dev/null");
    ASSERT_TRUE(WIFEXITED(host_lines.status) && WIFEXITED(log.status)) << host_lines.out;
    EXPECT_EQ(WEXITSTATUS(host_lines.status), 0) << host_lines.out;
    size_t at = 0;
    for (const char* line : {"mode STARTUP, sub-mode CS_TITLE", "start accepted on the title", "mode STARTUP, sub-mode WARNING",
                             "kovra-host: ok: 480 frames run"}) {
        const size_t found = host_lines.out.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << host_lines.out;
        if (found != std::string::npos) at = found;
    }
    std::istringstream lines(host_lines.out);
    for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("kovra-host: ", 0), 0u) << line;
    EXPECT_NE(log.out.find("<<<< Module Start End >>>>"), std::string::npos) << log.out;
    EXPECT_EQ(log.out.find("kovra-host: "), std::string::npos) << log.out;
}

// A run with no end, or one longer than an hour of game time, says so before its first frame and
// gives a progress line every 36000 frames; Ctrl-C ends it.
TEST(HostCommandLine, ARunWithNoEndSaysSoAndShowsItsProgress)
{
    const struct {
        const char* frames;
        const char* notice;
        const char* until;  // read before the interrupt
    } cases[] = {
        {"0",
         "kovra-host: no frame limit (--frames 0): the run ends when the game does or on Ctrl-C; "
         "a progress line every 36000 frames\n",
         "kovra-host: 36000 frames run, in mode STARTUP, sub-mode CS_TITLE\n"},
        {"216001",
         "kovra-host: 216001 frames to run, at least 1 hour of game time: Ctrl-C stops the run; a progress line "
         "every 36000 frames\n",
         "<<<< Module Start End >>>>"},
        {"18446744073709551615",
         "kovra-host: 18446744073709551615 frames to run, at least 85401592933840 hours of game time: Ctrl-C stops "
         "the run; a progress line every 36000 frames\n",
         "<<<< Module Start End >>>>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        HostProcess host({"--frames", c.frames}, test_run_host_path());
        ASSERT_TRUE(host.started());
        ASSERT_TRUE(host.read_until(c.until, std::chrono::seconds(120))) << host.out();
        host.interrupt();
        const int status = host.finish(std::chrono::seconds(60));
        ASSERT_TRUE(WIFEXITED(status)) << host.out();
        EXPECT_EQ(WEXITSTATUS(status), 130);
        const size_t first = host.out().find("kovra-host: ");
        EXPECT_EQ(host.out().find(c.notice), first) << host.out();
        EXPECT_LT(host.out().find(c.notice), host.out().find("<<<< Module Start Begin >>>>")) << host.out();
    }
}

// --quiet drops the log but keeps its error lines, as the host's lines: a root of the data
// archive alone has no media, and the boot's voice is "not found" once; a damaged optional file's
// line of broken data is kept too. A run with no end under
// --quiet promises no progress line, since it prints none.
TEST(HostCommandLine, QuietKeepsTheLogsErrorLinesAndPromisesOnlyWhatItPrints)
{
    ScratchDir scratch;
    ASSERT_FALSE(scratch.dir.empty());
    const std::string root = scratch.dir + "/archive_only";
    std::filesystem::create_directories(root);
    std::filesystem::create_symlink(std::string(test_sample_root_path()) + "/kovra_data.par", root + "/kovra_data.par");
    const ShellRun run = run_shell("--quiet --frames 30 --root '" + root + "'", "2>&1");
    ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out;
    const std::string error_line = "kovra-host: Error: [rom/sound/voice/orsen441.adx] not found.\n";
    EXPECT_EQ(run.out.rfind(error_line + "kovra-host: ok: 30 frames run;", 0), 0u) << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << run.out;

    // An optional file's line of broken data names the damaged file: it is kept.
    const std::string damaged = scratch.dir + "/damaged";
    std::string error;
    ASSERT_TRUE(datagen::write_root(damaged, datagen::sample_root_files(), &error,
                                    [](const std::string& path, datagen::Bytes& bytes) {
                                        if (path == "kovra_data/rom/gm_itm_tbl.farc") bytes[0] = 'X';
                                        return true;
                                    }))
        << error;
    const ShellRun broken = run_shell("--quiet --frames 400 --root '" + damaged + "'", "2>&1");
    ASSERT_TRUE(WIFEXITED(broken.status)) << broken.out;
    EXPECT_EQ(WEXITSTATUS(broken.status), 0) << broken.out;
    EXPECT_NE(broken.out.find("kovra-host: rom/gm_itm_tbl.farc:gm_itm_capsule.bin: broken data, member not read\n"),
              std::string::npos)
        << broken.out;

    HostProcess host({"--quiet", "--frames", "0"}, test_run_host_path());
    ASSERT_TRUE(host.started());
    const std::string notice = "kovra-host: no frame limit (--frames 0): the run ends when the game does or on Ctrl-C\n";
    ASSERT_TRUE(host.read_until(notice, std::chrono::seconds(60))) << host.out();
    host.interrupt();
    const int status = host.finish(std::chrono::seconds(60));
    ASSERT_TRUE(WIFEXITED(status)) << host.out();
    EXPECT_EQ(WEXITSTATUS(status), 130) << host.out();
    EXPECT_EQ(host.out().rfind(notice + "kovra-host: interrupted by SIGINT: ", 0), 0u) << host.out();
}

// The README's start paths, each with its ready command: the run reaches the mode and sub-mode
// its row names, as the host's mode lines show (the arcade row is `make run`: the title, the
// notice "WARNING" and the main menu, where the run ends). Each runs only until its mode is
// reached.
TEST(HostCommandLine, EveryStartPathOfTheReadmeReachesItsMode)
{
    const std::string pads = std::string(test_source_dir()) + "/host/";
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> lines;  // in this order
    };
    const Row rows[] = {
        {"arcade (make run)",
         {"--frames", "900", "--pads", pads + "run_pads.txt"},
         {"mode STARTUP, sub-mode CS_TITLE", "start accepted on the title", "mode STARTUP, sub-mode WARNING",
          "mode MENU, sub-mode MENU_MAIN", "ended in mode MENU, sub-mode MENU_MAIN"}},
        {"console start", {"--options", "0x02001E0300C7", "--frames", "600", "--pads", pads + "versus_pads.txt"},
         {"mode GAME, sub-mode SELECTOR", "mode GAME, sub-mode VS"}},
        {"home console", {"--options", "0x010000000000", "--frames", "680", "--pads", pads + "home_pads.txt"},
         {"mode STARTUP, sub-mode CS_TITLE", "mode GAME, sub-mode SELECTOR", "mode GAME, sub-mode VS"}},
        {"versus", {"--frames", "1100", "--pads", pads + "menu_versus_pads.txt"},
         {"mode MENU, sub-mode MENU_MAIN", "mode GAME, sub-mode SELECTOR", "mode GAME, sub-mode VS"}},
        {"training", {"--frames", "640", "--pads", pads + "training_pads.txt"},
         {"mode MENU, sub-mode MENU_MAIN", "mode CS_TRAINING, sub-mode CS_TRAINING"}},
        {"command training", {"--frames", "680", "--pads", pads + "cmd_training_pads.txt"},
         {"mode MENU, sub-mode MENU_MAIN", "mode CS_TRAINING, sub-mode CS_TRAINING"}},
        {"tutorial", {"--frames", "660", "--pads", pads + "tutorial_pads.txt"},
         {"mode MENU, sub-mode MENU_MAIN", "mode CS_TRAINING, sub-mode CS_TRAINING"}},
        {"customize", {"--frames", "750", "--pads", pads + "customize_pads.txt"},
         {"mode MENU, sub-mode MENU_MAIN", "mode CS_TERM, sub-mode CS_TERM_CUSTOMIZE"}},
        {"licence", {"--frames", "880", "--pads", pads + "licence_pads.txt"},
         {"mode MENU, sub-mode MENU_MAIN", "mode GAME, sub-mode SELECTOR", "mode GAME, sub-mode VS"}},
        {"score attack", {"--frames", "680", "--pads", pads + "menu_score_attack_pads.txt"},
         {"mode MENU, sub-mode MENU_MAIN", "mode GAME, sub-mode SELECTOR"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HostProcess host(row.arguments, test_run_host_path());
        ASSERT_TRUE(host.started());
        const int status = host.finish(std::chrono::seconds(240));
        ASSERT_TRUE(WIFEXITED(status)) << host.out();
        EXPECT_EQ(WEXITSTATUS(status), 0) << host.out();
        size_t at = 0;
        for (const std::string& line : row.lines) {
            const size_t found = host.out().find(line, at);
            EXPECT_NE(found, std::string::npos) << "no \"" << line << "\" after offset " << at << ":\n" << host.out();
            if (found != std::string::npos) at = found + line.size();
        }
    }
}

TEST(HostCommandLine, WhatIsNotThereIsRefusedAtOnceInOneLine)
{
    ScratchDir scratch;
    ASSERT_FALSE(scratch.dir.empty());
    const std::string fifo = scratch.dir + "/pads";  // no writer ever comes
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const RefusedCase cases[] = {
        // Said before a pad script is waited for.
        {"missing root, pads from a FIFO", {"--root", "/nonexistent/kovra_root", "--pads", fifo},
         "kovra-host: the root '/nonexistent/kovra_root' does not exist; kovra-mkroot DIR writes a sample root\n"},
        {"missing module, pads from a FIFO", {"--module=/nonexistent/kovra.so", "--pads", fifo},
         "kovra-host: no module at '/nonexistent/kovra.so'\n"},
        {"missing root", {"--root", "/nonexistent/kovra_root"},
         "kovra-host: the root '/nonexistent/kovra_root' does not exist; kovra-mkroot DIR writes a sample root\n"},
        {"empty root", {"--root", ""}, "kovra-host: the root '' does not exist; kovra-mkroot DIR writes a sample root\n"},
        {"root that is a file", {"--root", test_host_path()},
         nullptr},  // the line names the file; checked below
        {"missing module", {"--module=/nonexistent/kovra.so"}, "kovra-host: no module at '/nonexistent/kovra.so'\n"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto begin = std::chrono::steady_clock::now();
        HostProcess host(c.arguments);
        ASSERT_TRUE(host.started());
        const int status = host.finish(std::chrono::seconds(10));
        const auto took = std::chrono::steady_clock::now() - begin;
        ASSERT_TRUE(WIFEXITED(status)) << host.out();
        EXPECT_EQ(WEXITSTATUS(status), 2) << host.out();
        // At once: the one line shows that nothing started; the bound leaves room for a loaded
        // machine starting a sanitized program.
        EXPECT_LT(took, std::chrono::seconds(5));
        if (c.line) {
            EXPECT_EQ(host.out(), c.line);
        } else {
            EXPECT_EQ(host.out(), "kovra-host: the root '" + std::string(test_host_path()) + "' is not a directory\n");
        }
    }
}

// The README's `kovra-host --help`: the options, at once, status 0, and no fault line.
TEST(HostCommandLine, HelpListsTheOptions)
{
    // --help wins over a wrong option or value before or after it, as in most programs; as the
    // value of an option, or after "--", it is no option.
    const struct {
        const char* arguments;
        const char* begins;
    } wins[] = {
        {"--help --bogus", "usage: kovra-host [options]\n"},
        {"--bogus -h", "usage: kovra-host [options]\n"},
        {"--help --options 0x020000000000", "usage: kovra-host [options]\n"},
        {"--frames ten --help", "usage: kovra-host [options]\n"},
        {"--pads --help --frames ten", "kovra-host: --frames takes a count of frames"},
        {"--frames ten -- --help", "kovra-host: --frames takes a count of frames"},
    };
    for (const auto& c : wins) {
        SCOPED_TRACE(c.arguments);
        const ShellRun run = run_shell(c.arguments, "2>&1");
        EXPECT_EQ(run.out.rfind(c.begins, 0), 0u) << run.out;
    }
    HostProcess host({"--help"});
    ASSERT_TRUE(host.started());
    const int status = host.finish(std::chrono::seconds(10));
    ASSERT_TRUE(WIFEXITED(status)) << host.out();
    EXPECT_EQ(WEXITSTATUS(status), 0) << host.out();
    EXPECT_EQ(host.out().rfind("usage: kovra-host [options]\n", 0), 0u) << host.out();
    for (const char* option : {"--root DIR", "--frames N", "--options WORD", "--pads FILE", "--quiet", "--help",
                               "byte 2     rounds to win, 1 to 5", "FILE - is standard", "/dev/null an empty script",
                               "plus 1 (0xC7: vitality 200); 0 to 0x7FFE\n", "byte 3     round time in seconds, 1 to 255 (",
                               "vitality 200\n", "-- ends the", "other value is the home console\n",
                               "lines end in LF, CR LF or\n", "--help, -h", "none, LX LY or all four",
                               "0x200 of the pad that opened the pause\n  leaves the options' button test, alone or with "
                               "other buttons",
                               "refuses bytes 0-1 from\n             0x7FFF on",
                               "keep the log's error lines (those that say error,\n                   failed, refused, "
                               "cannot, can not, can't, out of memory or broken\n                   data, in any case",
                               "(ten minutes of game time; none under --quiet)",
                               "a signal the host was started with\n                   ignored (nohup's SIGHUP) stays ignored",
                               "this text, whatever else the command line holds\n"})
        EXPECT_NE(host.out().find(option), std::string::npos) << option;
    EXPECT_EQ(unexpected_log_lines(host.out()), "");
}

// Ctrl-C, `timeout` (SIGTERM) and a closed terminal (SIGHUP) each stop an endless run after its
// frame: the module stopped and unloaded, the summary saying which signal ended the run, and the
// status 128 and the signal's number.
TEST(HostCommandLine, AStopSignalStopsAnEndlessRunCleanlyWithTheSummary)
{
    char pattern[] = "/tmp/kovra_cmdline_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string root = dir + "/root";
    const std::string mkroot = std::string(test_mkroot_path()) + " '" + root + "' > /dev/null";
    ASSERT_EQ(std::system(mkroot.c_str()), 0) << mkroot;
    const struct {
        int signal;
        const char* verdict;
    } cases[] = {
        {SIGINT, "kovra-host: interrupted by SIGINT: "},
        {SIGTERM, "kovra-host: interrupted by SIGTERM: "},
        {SIGHUP, "kovra-host: interrupted by SIGHUP: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verdict);
        HostProcess host({"--root", root, "--frames", "0"});
        ASSERT_TRUE(host.started());
        ASSERT_TRUE(host.read_until("<<<< Module Start End >>>>", std::chrono::seconds(120))) << host.out();
        // Frames run meanwhile (their log read, so that the pipe never fills).
        host.read_until("kovra-host: frame 0: ", std::chrono::seconds(10));
        host.signal(c.signal);
        const int status = host.finish(std::chrono::seconds(60));
        ASSERT_TRUE(WIFEXITED(status)) << host.out();
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal) << host.out();
        const std::string& out = host.out();
        const size_t summary = out.find(c.verdict);
        ASSERT_NE(summary, std::string::npos) << out;
        EXPECT_NE(out.find(" run; module_start returned 0, the last frame returned 0, module_stop returned 0; "
                           "0 SDK blocks leaked",
                           summary),
                  std::string::npos)
            << out;
        EXPECT_GT(std::strtoull(out.c_str() + summary + std::strlen(c.verdict), nullptr, 10), 0u) << out;
        EXPECT_EQ(out.find("memory block leak"), std::string::npos) << out;
        EXPECT_EQ(out.find("kovra-host: ok: "), std::string::npos) << out;
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// A number is decimal unless it begins with 0x, a leading zero included (octal would run 8
// frames for 010 and refuse 09); a value joined to its option with '=' is the same value.
TEST(HostCommandLine, NumbersAreDecimalUnlessTheyBeginWith0x)
{
    ScratchDir scratch;
    ASSERT_FALSE(scratch.dir.empty());
    const std::string pads = scratch.write("leading_zeros.txt", "09 0 010\n010 1 0x1 0 0\n");
    const struct {
        std::string arguments;
        const char* summary;
    } cases[] = {
        {"--frames 010", "kovra-host: ok: 10 frames run;"},
        {"--frames 09", "kovra-host: ok: 9 frames run;"},
        {"--frames=10", "kovra-host: ok: 10 frames run;"},
        {"--frames=0x0A", "kovra-host: ok: 10 frames run;"},
        {"--frames 0X0b --volume=020 --options=00", "kovra-host: ok: 11 frames run;"},
        {"--frames=012 --pads='" + pads + "'", "kovra-host: ok: 12 frames run;"},
        // "--" ends the options; the null device is an empty pad script.
        {"--frames 3 --pads /dev/null --", "kovra-host: ok: 3 frames run;"},
        // The widest range of a console start's values: vitality 32767, 255 s rounds, 5 to win.
        {"--frames 3 --options 0x0200FF057FFE", "kovra-host: ok: 3 frames run;"},
        {"--frames 3 --options 0x010000007FFE", "kovra-host: ok: 3 frames run;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ShellRun run = run_shell("--quiet " + c.arguments, "2>&1");
        ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out;
        EXPECT_EQ(run.out.rfind(c.summary, 0), 0u) << run.out;
    }
}

// The pad script's fields read as the options do: "09" and "010" are frames 9 and 10, "010"
// buttons ten.
TEST(HostCommandLine, PadScriptNumbersAreDecimalUnlessTheyBeginWith0x)
{
    PadScript script;
    std::string error;
    ASSERT_TRUE(script.load_text("09 0 010\n010 1 0x1\n0x10 00 0\n", &error)) << error;
    const PadsAt cases[] = {{8, 0, 0}, {9, 10, 0}, {10, 10, 1}, {15, 10, 1}, {16, 0, 1}};
    expect_pads(script, cases);
}

// A root the module's 260-byte paths cannot hold with the longest file it opens under it is
// refused before anything starts, in one line giving the limit (however long the root, the line
// is whole); a root of the limit runs and
// finds its files. With the sample root the longest is a media file; with the data archive alone,
// the archive (the module's own "/kovra_data.par": 259 - 15 = 244).
TEST(HostCommandLine, ARootTooLongForTheModulesPathsIsRefusedInOneLine)
{
    ScratchDir scratch;
    ASSERT_FALSE(scratch.dir.empty());
    const std::string sample = test_sample_root_path();
    const std::string archive_only = scratch.dir + "/archive_only";
    std::filesystem::create_directories(archive_only);
    std::filesystem::create_symlink(sample + "/kovra_data.par", archive_only + "/kovra_data.par");
    const std::string longest_media = "/kovra_media/rom/sound/bgm/kovra_jng_kot_win_league.adx";
    ASSERT_TRUE(std::filesystem::is_regular_file(sample + longest_media));
    // A root of the length asked: a link to the given one, under a name that fills it up.
    int made = 0;
    auto root_of = [&](size_t length, const std::string& target) {
        const std::string head = scratch.dir + "/" + std::to_string(made++) + "_";
        const std::string root = head + std::string(length - head.size(), 'r');
        std::filesystem::create_symlink(target, root);
        return root;
    };
    const size_t media_limit = 259 - longest_media.size();
    // A root past 2 KB, whose refusal is longer still and must end with its limit.
    std::string deep = scratch.dir + "/deep";
    while (deep.size() < 2100) deep += "/" + std::string(200, 'n');
    std::filesystem::create_directories(deep);
    const std::string past_2k = deep + "/r";
    std::filesystem::create_symlink(sample, past_2k);
    const struct {
        const char* name;
        std::string root;
        int status;
        std::string refusal;  // after "kovra-host: the root 'ROOT' "; empty: the root runs
    } cases[] = {
        {"sample root at its limit", root_of(media_limit, sample), 0, ""},
        {"sample root one byte over", root_of(media_limit + 1, sample), 2,
         "is too long: " + std::to_string(media_limit + 1) + " bytes, and the module's paths hold at most 259, "
         "so with its longest file, '" + longest_media + "', a root may have at most " + std::to_string(media_limit) +
             "\n"},
        {"sample root past 2 KB", past_2k, 2,
         "is too long: " + std::to_string(past_2k.size()) + " bytes, and the module's paths hold at most 259, so with "
         "its longest file, '" + longest_media + "', a root may have at most " + std::to_string(media_limit) + "\n"},
        {"data archive alone at its limit", root_of(244, archive_only), 0, ""},
        {"data archive alone one byte over", root_of(245, archive_only), 2,
         "is too long: 245 bytes, and the module's paths hold at most 259, so with its longest file, "
         "'/kovra_data.par', a root may have at most 244\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ShellRun run = run_shell("--frames 30 --root '" + c.root + "'", "2>&1");
        ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
        EXPECT_EQ(WEXITSTATUS(run.status), c.status) << run.out;
        if (!c.refusal.empty()) {
            EXPECT_EQ(run.out, "kovra-host: the root '" + c.root + "' " + c.refusal);
            continue;
        }
        EXPECT_NE(run.out.find("kovra-host: ok: 30 frames run;"), std::string::npos) << run.out;
        // The boot starts a voice from the media path: at the limit its path is whole.
        if (std::filesystem::exists(c.root + "/kovra_media")) {
            EXPECT_NE(run.out.find("sound_player_start " + c.root + "/kovra_media/rom/sound/voice/orsen441.adx\n"),
                      std::string::npos)
                << run.out;
            EXPECT_EQ(run.out.find("not found"), std::string::npos) << run.out;
        }
    }
}

// kovra-mkroot as a user meets it: --help the usage alone, --list every file it writes, a
// directory it cannot make (DIR or a folder in it) refused naming the step in the way and what
// stands there or the system's reason, and "--" before the directory.
TEST(MkrootCommandLine, HelpListAndARefusedDirectory)
{
    ScratchDir scratch;
    ASSERT_FALSE(scratch.dir.empty());
    const std::string file = scratch.write("a_file", "x");
    // A root whose media folder's place is taken by a file: the folder is what cannot be made.
    scratch.write("blocked/kovra_media", "x");
    const std::string blocked = scratch.dir + "/blocked";
    const std::string fifo = scratch.dir + "/fifo";
    std::filesystem::create_directory(fifo);
    ASSERT_EQ(mkfifo((fifo + "/kovra_media").c_str(), 0600), 0);
    const struct {
        std::string arguments;
        int status;
        std::string begins;
        size_t fewer_lines;  // the output has fewer lines than this (0: no bound)
        const char* holds;   // a line the output holds, or null
    } cases[] = {
        {"--help", 0, "usage: kovra-mkroot DIR\n", 20, "  --list   lists every file it writes and what it is for\n"},
        {"", 2, "usage: kovra-mkroot DIR\n", 20, nullptr},
        {"--list", 0, "It writes:\n  kovra_data.par ", 0, "\n    rom/mot_db.bin "},
        // The step in the way is named, with what stands in its place.
        {"'" + file + "'", 1, "kovra-mkroot: cannot make the directory '" + file + "': a file is in its place\n", 2, nullptr},
        {"'" + file + "/root'", 1, "kovra-mkroot: cannot make the directory '" + file + "': a file is in its place\n", 2,
         nullptr},
        {"'" + blocked + "'", 1,
         "kovra-mkroot: cannot make the directory '" + blocked + "/kovra_media': a file is in its place\n", 2, nullptr},
        {"'" + fifo + "'", 1,
         "kovra-mkroot: cannot make the directory '" + fifo + "/kovra_media': a FIFO is in its place\n", 2, nullptr},
        // "--" ends the options, as it does for kovra-host.
        {"-- '" + scratch.dir + "/root'", 0, "", 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ShellRun run = run_shell(c.arguments, "2>&1", test_mkroot_path());
        const std::string& out = run.out;
        ASSERT_TRUE(WIFEXITED(run.status)) << out;
        EXPECT_EQ(WEXITSTATUS(run.status), c.status) << out;
        EXPECT_EQ(out.rfind(c.begins, 0), 0u) << out;
        if (c.fewer_lines) {
            EXPECT_LT(size_t(std::count(out.begin(), out.end(), '\n')), c.fewer_lines) << out;
        }
        if (c.holds) {
            EXPECT_NE(out.find(c.holds), std::string::npos) << out;
        }
    }
    // Another user's folder, where the test may run as another user.
    if (geteuid() != 0 || std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") != 0) return;
    chmod(scratch.dir.c_str(), 0755);
    const ShellRun other = run_shell("'" + scratch.dir + "'", "2>&1",
                                     ("setpriv --reuid=65534 --regid=65534 --clear-groups '" +
                                      std::string(test_mkroot_path()) + "'").c_str());
    ASSERT_TRUE(WIFEXITED(other.status)) << other.out;
    EXPECT_EQ(WEXITSTATUS(other.status), 1) << other.out;
    EXPECT_EQ(other.out, "kovra-mkroot: cannot make the directory '" + scratch.dir + "/kovra_media': Permission denied\n");
}

// A log or host lines that could not be written fail the run, whatever else went well: a lost
// log is said in the summary (or, for the help text, in a line of its own), lost lines on
// standard output, the one stream left.
TEST(HostCommandLine, ALostStandardOutputOrErrorFailsTheRun)
{
    const struct {
        const char* arguments;
        const char* streams;  // the stream kept is the one not lost
        const char* line;
    } cases[] = {
        {"--frames 10", "2>&1 >/dev/full",
         "; 0 SDK blocks leaked; the log could not be written to standard output (No space left on device); "},
        {"--help", "2>&1 >/dev/full", "kovra-host: standard output could not be written (No space left on device)\n"},
        {"--frames 10", "2>/dev/full",
         "kovra-host: standard error could not be written (No space left on device): the host's lines are lost\n"},
        // --quiet has sent the log to the null device: the standard output given is where the
        // notice can still be read.
        {"--frames 10 --quiet", "2>/dev/full",
         "kovra-host: standard error could not be written (No space left on device): the host's lines are lost\n"},
        {"--frames 10 --quiet", "2>&-",
         "kovra-host: standard error could not be written (Bad file descriptor): the host's lines are lost\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.arguments) + " " + c.streams);
        const ShellRun run = run_shell(c.arguments, c.streams);
        ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
        EXPECT_EQ(WEXITSTATUS(run.status), 1) << run.out;
        EXPECT_NE(run.out.find(c.line), std::string::npos) << run.out;
    }
}

// A command run by the shell (bash, for its <(...)) in a directory; what it printed and its wait
// status.
ShellRun run_in(const std::string& dir, const std::string& command)
{
    ShellRun r;
    const std::string script = dir + "/command.sh";
    FILE* f = std::fopen(script.c_str(), "w");
    if (!f) return r;
    std::fprintf(f, "cd '%s' || exit 99\n%s\n", dir.c_str(), command.c_str());
    std::fclose(f);
    FILE* pipe = popen(("bash '" + script + "' 2>&1").c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
    r.status = pclose(pipe);
    return r;
}

// A root names the same directory however the shell user spells it: with "./", as ".", through
// "..", with "/./" or a trailing "/", in a deep tree too, and from a working directory that has no
// full path. Each runs as the plain spelling does and finds every file.
TEST(HostCommandLine, ARootRunsHoweverItIsSpelled)
{
    ScratchDir scratch;
    ASSERT_FALSE(scratch.dir.empty());
    const std::string work = scratch.dir + "/work";
    std::filesystem::create_directories(work + "/sub");
    const std::string mkroot = std::string(test_mkroot_path()) + " '" + work + "/myroot' > /dev/null";
    ASSERT_EQ(std::system(mkroot.c_str()), 0) << mkroot;
    const struct {
        const char* in;  // the working directory, under the scratch's "work"
        std::string root;
    } cases[] = {
        {"", "myroot"},
        {"", "myroot/"},
        {"", "./myroot"},
        {"myroot", "."},
        {"sub", "../myroot"},
        {"", "sub/../myroot"},
        {"", work + "/sub/../myroot"},
        {"", work + "/./myroot"},
        {"", "./sub/.././myroot/"},
        {"", "myroot///"},
        {"", "./myroot/./"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root + " in work/" + c.in);
        const ShellRun run =
            run_in(work + "/" + c.in, "'" + std::string(test_run_host_path()) + "' --frames 30 --root '" + c.root + "'");
        ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out;
        EXPECT_NE(run.out.find("kovra-host: ok: 30 frames run;"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("not found"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Fatal data error"), std::string::npos) << run.out;
        // The paths the module makes from the root are joined without "/./" or doubled slashes.
        const size_t voice = run.out.find("sound_player_start ");
        ASSERT_NE(voice, std::string::npos) << run.out;
        const std::string line = run.out.substr(voice, run.out.find('\n', voice) - voice);
        EXPECT_NE(line.find("myroot/kovra_media/rom/sound/voice/"), std::string::npos) << line;
        EXPECT_EQ(line.find("//"), std::string::npos) << line;
        EXPECT_EQ(line.find("/./"), std::string::npos) << line;
    }
    // A spelling with "." or ".." names its root by the full path, which in a deep tree is too
    // long for the module's paths where the spelling is not: "./r" (its full path 245 bytes), "."
    // in the root itself (250) and "../X/r" from a folder beside it (254) each run as "r" does,
    // and find the boot's voice.
    const std::string shallow = scratch.dir + "/" + std::string(242 - scratch.dir.size(), 's');
    std::filesystem::create_directories(shallow + "/r");
    std::filesystem::create_directories(shallow + "/sub");
    std::filesystem::create_symlink(work + "/myroot/kovra_data.par", shallow + "/r/kovra_data.par");
    const std::string deep = scratch.dir + "/" + std::string(249 - scratch.dir.size(), 'd');
    std::filesystem::create_directories(deep + "/X/r");
    std::filesystem::create_directories(deep + "/sub");
    std::filesystem::create_symlink(work + "/myroot/kovra_data.par", deep + "/kovra_data.par");
    std::filesystem::create_directory_symlink(work + "/myroot/kovra_media", deep + "/kovra_media");
    std::filesystem::create_symlink(work + "/myroot/kovra_data.par", deep + "/X/r/kovra_data.par");
    const struct {
        std::string in;
        const char* root;
    } deep_cases[] = {{shallow, "./r"}, {shallow, "r"}, {deep, "."}, {deep + "/sub", "../X/r"}};
    for (const auto& c : deep_cases) {
        SCOPED_TRACE(std::string(c.root) + " in a folder of " + std::to_string(c.in.size()) + " bytes");
        const ShellRun run = run_in(c.in, "'" + std::string(test_run_host_path()) + "' --frames 30 --root " + c.root);
        ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out;
        EXPECT_NE(run.out.find("kovra-host: ok: 30 frames run;"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Fatal data error"), std::string::npos) << run.out;
    }
    const ShellRun with_media = run_in(deep, "'" + std::string(test_run_host_path()) + "' --frames 30 --root .");
    EXPECT_NE(with_media.out.find("/kovra_media/rom/sound/voice/orsen441.adx\n"), std::string::npos) << with_media.out;
    EXPECT_EQ(with_media.out.find("not found"), std::string::npos) << with_media.out;
    // A working directory with no full path, removed or deeper than PATH_MAX (25 folders of 200
    // bytes): "../D/r" runs as "r" does, the root handed by descriptor.
    std::filesystem::create_directories(scratch.dir + "/gone/D");
    std::filesystem::create_directory_symlink(work + "/myroot", scratch.dir + "/gone/D/r");
    std::string folders;
    for (int i = 0; i < 25; ++i) folders += "mkdir " + std::string(200, 'p') + " && cd " + std::string(200, 'p') + " && ";
    const struct {
        const char* name;
        std::string into;  // shell commands that leave the working directory where the run starts
    } no_full_path[] = {
        {"removed", "mkdir gone/w && cd gone/w && rmdir ../w && "},
        {"past PATH_MAX", folders + "mkdir -p D w && ln -s '" + work + "/myroot' D/r && cd w && "},
    };
    for (const auto& c : no_full_path) {
        SCOPED_TRACE(c.name);
        const ShellRun run = run_in(scratch.dir, c.into + "'" + test_run_host_path() + "' --frames 30 --root ../D/r");
        ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out;
        EXPECT_NE(run.out.find("kovra-host: ok: 30 frames run;"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Fatal data error"), std::string::npos) << run.out;
    }
}

// A pad script from standard input ("-", /dev/stdin), from a pipe the shell makes (<(...)), or
// saved with a UTF-8 byte-order mark, is the script: its start press on the title is accepted.
TEST(HostCommandLine, APadScriptComesFromAPipeOrAFileWithAByteOrderMark)
{
    ScratchDir scratch;
    ASSERT_FALSE(scratch.dir.empty());
    const std::string pads = std::string(test_source_dir()) + "/host/run_pads.txt";
    const std::string marked = scratch.dir + "/marked.txt";
    const std::string copy = "{ printf '\\357\\273\\277'; cat '" + pads + "'; } > '" + marked + "'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    const std::string host = "'" + std::string(test_run_host_path()) + "' --frames 420 ";
    const std::string cases[] = {
        "cat '" + pads + "' | " + host + "--pads -",
        host + "--pads - < '" + marked + "'",
        "cat '" + pads + "' | " + host + "--pads /dev/stdin",
        host + "--pads <(cat '" + pads + "')",
        host + "--pads '" + marked + "'",
    };
    for (const std::string& command : cases) {
        SCOPED_TRACE(command);
        const ShellRun run = run_in(scratch.dir, command);
        ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out;
        EXPECT_NE(run.out.find("start accepted on the title"), std::string::npos) << run.out;
    }
}

// Standard input is a pad script on the terms of a file named: a device other than the null
// device (which may never end: /dev/zero would be read until memory runs out) and a directory
// are refused at once, as they are named as /dev/stdin; the null device is an empty script. A
// stream that never ends is refused at its first zero byte, or once it passes the bound of a
// script (16 MiB), as a file past the bound is. A terminal is read as its user types the lines,
// to Ctrl-D, and a socket (as a launcher may hand its child) to its end, as a pipe is.
TEST(HostCommandLine, StandardInputIsAScriptOnTheTermsOfAFileOrATerminal)
{
    ScratchDir scratch;
    ASSERT_FALSE(scratch.dir.empty());
    const std::string host = "timeout 10 '" + std::string(test_host_path()) + "' --frames 3 --quiet ";
    const struct {
        std::string command;
        int status;
        std::string first_line;
    } cases[] = {
        {host + "--pads - < /dev/zero", 2,
         "kovra-host: cannot read pad script '-' (standard input): not a regular file or a pipe\n"},
        {host + "--pads /dev/stdin < /dev/zero", 2, "kovra-host: cannot read pad script '/dev/stdin': not a regular file or a pipe\n"},
        {host + "--pads - < .", 2, "kovra-host: cannot read pad script '-' (standard input): it is a directory\n"},
        {host + "--pads - < /dev/null", 0, "kovra-host: ok: 3 frames run;"},
        // Streams that never end: zero bytes are refused as they are read, lines past the bound
        // when it is passed, before memory runs short.
        {"cat /dev/zero | " + host + "--pads -", 2,
         "kovra-host: pad script '-' (standard input) line 1: a zero byte, as UTF-16 text or a device such as "
         "/dev/zero gives: a pad script is ASCII or UTF-8 text\n"},
        {"{ echo '10 0 0x1'; cat /dev/zero; } | " + host + "--pads -", 2,
         "kovra-host: pad script '-' (standard input) line 2: a zero byte,"},
        {"yes '0 0 0x1' | " + host + "--pads -", 2,
         "kovra-host: cannot read pad script '-' (standard input): it is larger than 16 MiB, the most a pad script "
         "may hold\n"},
        {"truncate -s 16777217 big.txt && " + host + "--pads big.txt", 2,
         "kovra-host: cannot read pad script 'big.txt': it is larger than 16 MiB, the most a pad script may hold\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const ShellRun run = run_in(scratch.dir, c.command);
        ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
        EXPECT_EQ(WEXITSTATUS(run.status), c.status) << run.out;
        EXPECT_EQ(run.out.rfind(c.first_line, 0), 0u) << run.out;
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    }

    // The script typed on a terminal (without its echo), then Ctrl-D: its start press on the
    // title is accepted.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const int user_side = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(user_side, 0);
    termios mode {};
    ASSERT_EQ(tcgetattr(user_side, &mode), 0);
    mode.c_lflag &= ~tcflag_t(ECHO);
    ASSERT_EQ(tcsetattr(user_side, TCSANOW, &mode), 0);
    HostProcess typed({"--frames", "420", "--pads", "-"}, test_run_host_path(), 0, user_side);
    close(user_side);
    ASSERT_TRUE(typed.started());
    std::ifstream script(std::string(test_source_dir()) + "/host/run_pads.txt");
    for (std::string line; std::getline(script, line);) {
        line += "\n";
        ASSERT_EQ(write(terminal, line.data(), line.size()), ssize_t(line.size()));
    }
    ASSERT_EQ(write(terminal, "\x04", 1), 1);
    const int status = typed.finish(std::chrono::seconds(120));
    close(terminal);
    ASSERT_TRUE(WIFEXITED(status)) << typed.out();
    EXPECT_EQ(WEXITSTATUS(status), 0) << typed.out();
    EXPECT_NE(typed.out().find("start accepted on the title"), std::string::npos) << typed.out();

    int sockets[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
    HostProcess fed({"--frames", "420", "--pads", "-"}, test_run_host_path(), 0, sockets[1]);
    close(sockets[1]);
    ASSERT_TRUE(fed.started());
    std::ifstream pads(std::string(test_source_dir()) + "/host/run_pads.txt");
    const std::string text((std::istreambuf_iterator<char>(pads)), std::istreambuf_iterator<char>());
    ASSERT_EQ(write(sockets[0], text.data(), text.size()), ssize_t(text.size()));
    shutdown(sockets[0], SHUT_WR);
    const int fed_status = fed.finish(std::chrono::seconds(120));
    close(sockets[0]);
    ASSERT_TRUE(WIFEXITED(fed_status)) << fed.out();
    EXPECT_EQ(WEXITSTATUS(fed_status), 0) << fed.out();
    EXPECT_NE(fed.out().find("start accepted on the title"), std::string::npos) << fed.out();
}

// `timeout` sends its SIGTERM to the host and again to its process group: the same stop twice,
// which gives the summary every time (timeout's own status 124, or the host's 143 with
// --preserve-status); and two copies of SIGTERM sent back to back are one stop as well.
TEST(HostCommandLine, TheSameStopTwiceIsOneStop)
{
    const struct {
        const char* timeout;
        int status;
    } cases[] = {{"timeout 3", 124}, {"timeout --preserve-status 3", 143}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeout);
        const ShellRun run = run_shell("--frames 0 --quiet", "2>&1", (std::string(c.timeout) + " '" + test_run_host_path() + "'").c_str());
        ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
        EXPECT_EQ(WEXITSTATUS(run.status), c.status) << run.out;
        EXPECT_NE(run.out.find("kovra-host: interrupted by SIGTERM: "), std::string::npos) << run.out;
    }
    // Both copies reach a host held writing into a full pipe: one stop, which its writes give
    // up for (what they drop, the summary too, is no failure).
    HostProcess host({"--frames", "0"}, test_run_host_path(), 300);
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(host.wrote_into_filled_pipe(std::chrono::seconds(30)));
    host.signal(SIGTERM);
    usleep(2000);
    host.signal(SIGTERM);
    const int status = host.wait(std::chrono::seconds(60));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 143);
}

// A stop while the log or the host's lines wait on a reader that does not read (an unpaged
// `| less`, a stalled consumer): the writes that wait give up, the run stops with the module
// stopped and the status of its signal, and the summary (where its stream still takes it) counts
// the lines dropped. Standard output is a pipe of one page, filled, that the test never reads;
// standard error a file, or the same pipe.
TEST(HostCommandLine, AStopEndsARunWhoseOutputWaits)
{
    ScratchDir scratch;
    ASSERT_FALSE(scratch.dir.empty());
    const std::string errors = scratch.dir + "/errors.txt";
    const struct {
        int signal;
        bool errors_in_pipe;
        const char* verdict;
    } cases[] = {
        {SIGINT, false, "kovra-host: interrupted by SIGINT: "},
        {SIGTERM, false, "kovra-host: interrupted by SIGTERM: "},
        {SIGHUP, false, "kovra-host: interrupted by SIGHUP: "},
        {SIGTERM, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.signal) + (c.errors_in_pipe ? ", standard error in the pipe" : ""));
        HostProcess host({"--frames", "0"}, test_run_host_path(), 300, -1, c.errors_in_pipe ? nullptr : errors.c_str());
        ASSERT_TRUE(host.started());
        ASSERT_TRUE(host.wrote_into_filled_pipe(std::chrono::seconds(60)));
        usleep(200000);  // held in its write by now
        host.signal(c.signal);
        const int status = host.wait(std::chrono::seconds(60));
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
        if (!c.verdict) continue;
        std::ifstream in(errors);
        const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t summary = out.find(c.verdict);
        ASSERT_NE(summary, std::string::npos) << out;
        EXPECT_NE(out.find("module_stop returned 0; 0 SDK blocks leaked; after the stop, ", summary), std::string::npos)
            << out;
        EXPECT_NE(out.find(" of the log (", summary), std::string::npos) << out;
        EXPECT_NE(out.find(" bytes) were dropped: standard output took no more; per frame: ", summary), std::string::npos)
            << out;
        EXPECT_EQ(out.find("FAILED"), std::string::npos) << out;
    }
}

// A signal the host was started with ignored (SIGHUP under nohup, SIGINT in a script's
// background job) stays ignored: the run goes on, and another signal stops it.
TEST(HostCommandLine, ASignalIgnoredOnEntryStaysIgnored)
{
    ScratchDir scratch;
    ASSERT_FALSE(scratch.dir.empty());
    const std::string host = std::string(test_run_host_path()) + " --frames 0 --quiet > out.txt 2>&1";
    const struct {
        const char* signal;
        std::string start;
    } cases[] = {
        {"HUP", "(trap '' HUP; exec " + host + ") &"},
        {"HUP", "nohup " + host + " &"},
        // A script's background job starts with SIGINT ignored.
        {"INT", host + " &"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        const ShellRun run = run_in(scratch.dir, "rm -f out.txt; " + c.start +
                                                     " P=$!; n=0; until grep -qs 'no frame limit' out.txt || [ $n -gt 600 ]; "
                                                     "do sleep 0.1; n=$((n+1)); done; sleep 0.5; kill -" +
                                                     c.signal + " $P; sleep 1; kill -0 $P && echo running; kill -TERM $P; "
                                                     "wait $P; echo status $?; cat out.txt");
        EXPECT_EQ(run.out.rfind("running\nstatus 143\n", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("kovra-host: interrupted by SIGTERM: "), std::string::npos) << run.out;
    }
}

// A second stop that comes later than the first's own copy, or is another signal, ends the run
// at once, by the signal: the host is held in a frame that never returns (the tests' own module),
// so without it the run would not end.
TEST(HostCommandLine, ASecondStopEndsTheRunAtOnce)
{
    const struct {
        int first, second;
    } cases[] = {{SIGINT, SIGINT}, {SIGTERM, SIGINT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        HostProcess host({"--module", test_stub_module_path(), "--options", "1", "--frames", "0"}, test_run_host_path());
        ASSERT_TRUE(host.started());
        ASSERT_TRUE(host.read_until("no frame limit", std::chrono::seconds(30))) << host.out();
        usleep(200000);  // in its frame by now
        host.signal(c.first);
        usleep(700000);  // past the half second in which a copy of the first is the same stop
        host.signal(c.second);
        const int status = host.finish(std::chrono::seconds(30));
        ASSERT_TRUE(WIFSIGNALED(status)) << status << "\n" << host.out();
        EXPECT_EQ(WTERMSIG(status), c.second);
        EXPECT_EQ(host.out().find("kovra-host: interrupted by"), std::string::npos) << host.out();
    }
}

// A closed pipe (`| head -1`) is lost output: the run stops at once, the module is stopped, and
// the status is 1; the summary, on standard error when that still works, says why.
TEST(HostCommandLine, AClosedPipeStopsTheRunAndFailsIt)
{
    ScratchDir scratch;
    ASSERT_FALSE(scratch.dir.empty());
    const std::string host = "timeout 60 '" + std::string(test_run_host_path()) + "' --frames 0";
    const struct {
        std::string command;
        std::string errors;  // the host's standard error holds this; empty: it was the pipe too
    } cases[] = {
        {"{ " + host + " 2> errors.txt; echo $? > status.txt; } | head -1",
         "module_stop returned 0; 0 SDK blocks leaked; the log could not be written to standard output (Broken pipe); "},
        {"{ " + host + " 2>&1; echo $? > status.txt; } | head -1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::filesystem::remove(scratch.dir + "/errors.txt");
        const ShellRun run = run_in(scratch.dir, c.command);
        ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
        std::ifstream status_file(scratch.dir + "/status.txt");
        int status = -1;
        status_file >> status;
        EXPECT_EQ(status, 1) << run.out;
        if (c.errors.empty()) continue;
        std::ifstream errors_file(scratch.dir + "/errors.txt");
        std::stringstream errors;
        errors << errors_file.rdbuf();
        EXPECT_NE(errors.str().find("kovra-host: FAILED: "), std::string::npos) << errors.str();
        EXPECT_NE(errors.str().find(c.errors), std::string::npos) << errors.str();
    }
}

// A file name the module reports may hold any bytes (a damaged database names files from its
// own bytes): the host's lines show valid UTF-8 as it is, and escape every byte that begins no
// valid sequence and every byte of a control character.
TEST(HostLines, InvalidBytesAndControlCharactersAreShownEscaped)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"rom/mot_\xffhr118.bin: missing", "rom/mot_\\xffhr118.bin: missing"},
        {"tab\tand line\n", "tab\\x09and line\\x0a"},
        {std::string("\x7f\x80 ~!\x1f", 6), "\\x7f\\x80 ~!\\x1f"},
        {"'a path' (a reason)", "'a path' (a reason)"},
        // Two-, three- and four-byte sequences as they are.
        {"/tmp/caf\xc3\xa9/\xe6\x97\xa5\xe6\x9c\xac/\xf0\x9f\x8e\xae", "/tmp/caf\xc3\xa9/\xe6\x97\xa5\xe6\x9c\xac/\xf0\x9f\x8e\xae"},
        // A C1 control (U+0085), an overlong '/', a surrogate, past U+10FFFF, a cut sequence.
        {"a\xc2\x85" "b", "a\\xc2\\x85b"},
        {"\xc0\xaf", "\\xc0\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"caf\xc3", "caf\\xc3"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(printable_text(text), shown) << shown;
}

// Paths the host's lines join: no "." step, doubled or trailing slash; ".." kept.
TEST(HostLines, PathsAreJoinedTidily)
{
    const struct {
        const char* dir;
        const char* joined;  // with "kovra_media"
        const char* tidy;    // the directory alone
    } cases[] = {
        {"r///", "r/kovra_media", "r"},
        {"x/./", "x/kovra_media", "x"},
        {"./r", "r/kovra_media", "r"},
        {".", "kovra_media", "."},
        {"/", "/kovra_media", "/"},
        {"//a/./b/", "/a/b/kovra_media", "/a/b"},
        {"../r/", "../r/kovra_media", "../r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        EXPECT_EQ(join_path(c.dir, "kovra_media"), c.joined);
        EXPECT_EQ(tidy_path(c.dir), c.tidy);
    }
}

// A root refused for what the system call said: the line names that cause, for the root and for
// its archive, whatever errno it is (permission denied is tried as another user below).
TEST(HostLines, ARefusedRootNamesTheCauseTheSystemGave)
{
    const struct {
        int number;
        const char* root_line;
        const char* archive_line;
    } cases[] = {
        {ENOENT, "the root 'r' does not exist; kovra-mkroot DIR writes a sample root",
         "the root 'r' cannot be read: its data archive 'r/kovra_data.par': does not exist"},
        {EACCES, "the root 'r' cannot be reached: permission denied",
         "the root 'r' cannot be read: its data archive 'r/kovra_data.par': permission denied"},
        {EPERM, "the root 'r' cannot be reached: permission denied",
         "the root 'r' cannot be read: its data archive 'r/kovra_data.par': permission denied"},
        {ELOOP, "the root 'r' cannot be reached: a loop of symbolic links",
         "the root 'r' cannot be read: its data archive 'r/kovra_data.par': a loop of symbolic links"},
        {ENOTDIR, "the root 'r' cannot be reached: a step of its path is not a directory",
         "the root 'r' cannot be read: its data archive 'r/kovra_data.par': a step of its path is not a directory"},
        // The system's own words, spelled as the host's are.
        {EIO, "the root 'r' cannot be reached: input/output error",
         "the root 'r' cannot be read: its data archive 'r/kovra_data.par': input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(root_refusal("r", "the root", "r", c.number), c.root_line);
        EXPECT_EQ(root_refusal("r", "its data archive", "r/kovra_data.par", c.number), c.archive_line);
    }
}

// A root the running user may not enter, tried as another user where the machine lets the test
// run one: the line says permission denied for the folder, not that the archive is missing or
// unreadable; an archive that may not be read is named.
TEST(HostCommandLine, ARootTheUserMayNotEnterIsSaidToBeSo)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the host as another user";
    if (std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") != 0)
        GTEST_SKIP() << "setpriv cannot run a program as another user here";
    ScratchDir scratch;
    ASSERT_FALSE(scratch.dir.empty());
    const std::string root = scratch.dir + "/closed";
    std::filesystem::create_directories(root);
    scratch.write("closed/kovra_data.par", "PARC");
    const std::string readable = scratch.dir + "/unreadable_archive";
    std::filesystem::create_directories(readable);
    scratch.write("unreadable_archive/kovra_data.par", "PARC");
    chmod(scratch.dir.c_str(), 0755);
    chmod(root.c_str(), 0);
    chmod((readable + "/kovra_data.par").c_str(), 0);
    const struct {
        std::string root;
        std::string line;
    } cases[] = {
        // The folder itself, not the archive in it.
        {root, "kovra-host: the root '" + root + "' cannot be entered: permission denied\n"},
        {readable, "kovra-host: the root '" + readable + "' cannot be read: its data archive '" + readable +
                       "/kovra_data.par': permission denied\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        const ShellRun run = run_shell("--frames 1 --root '" + c.root + "'", "2>&1",
                                       ("setpriv --reuid=65534 --regid=65534 --clear-groups '" +
                                        std::string(test_run_host_path()) + "'")
                                           .c_str());
        ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
        EXPECT_EQ(WEXITSTATUS(run.status), 2) << run.out;
        EXPECT_EQ(run.out, c.line);
    }
    chmod(root.c_str(), 0755);
}

// A stop signal is answered however early it comes: while the pad script is read from a FIFO
// whose writer stays open, and when it is pending as the host begins (sent while the host's
// parent kept it blocked): the run ends with its summary line and the signal's status.
TEST(HostCommandLine, AStopBeforeTheStartIsAnsweredWithTheSummary)
{
    ScratchDir scratch;
    ASSERT_FALSE(scratch.dir.empty());
    const std::string fifo = scratch.dir + "/pads";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    {
        HostProcess host({"--pads", fifo, "--frames", "10"}, test_run_host_path());
        ASSERT_TRUE(host.started());
        const int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // held open: the script never ends
        ASSERT_GE(writer, 0);
        ASSERT_EQ(write(writer, "10 0 0x1\n", 9), 9);
        usleep(300000);
        host.signal(SIGTERM);
        const int status = host.finish(std::chrono::seconds(30));
        close(writer);
        ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << host.out();
        EXPECT_EQ(WEXITSTATUS(status), 143) << host.out();
        EXPECT_EQ(host.out(), "kovra-host: interrupted by SIGTERM: 0 frames run; the module was not started (stopped "
                              "while the pad script was read)\n");
    }
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &blocked);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    // The child starts with SIGTERM blocked; sent at once, it is pending when the host begins.
    sigset_t before;
    sigprocmask(SIG_BLOCK, &blocked, &before);
    std::string program = test_run_host_path(), frames = "--frames", count = "0", quiet = "--quiet";
    char* argv[] = {program.data(), frames.data(), count.data(), quiet.data(), nullptr};
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(fds[1]);
    if (spawned == 0) kill(pid, SIGTERM);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    ASSERT_EQ(spawned, 0);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << out;
    EXPECT_EQ(WEXITSTATUS(status), 143) << out;
    EXPECT_EQ(out, "kovra-host: interrupted by SIGTERM: 0 frames run; the module was not started (stopped as it "
                   "began)\n");
}

// Pad-script lines end in LF, CR LF or CR alone: a script saved with CR line ends is its lines,
// a first '#' comment swallowing nothing after it, and line numbers count each end once.
TEST(PadScript, LinesEndInLfCrLfOrCr)
{
    const std::string texts[] = {"# start\n20 0 0x100\n21 0 0\n40 1 0x1\n",
                                 "# start\r\n20 0 0x100\r\n21 0 0\r\n40 1 0x1\r\n",
                                 "# start\r20 0 0x100\r21 0 0\r40 1 0x1"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        PadScript script;
        std::string error;
        ASSERT_TRUE(script.load_text(text, &error)) << error;
        HostPad pads[2];
        script.apply(20, pads);
        EXPECT_EQ(pads[0].buttons, 0x100u);
        script.apply(40, pads);
        EXPECT_EQ(pads[0].buttons, 0u);
        EXPECT_EQ(pads[1].buttons, 0x1u);
    }
    PadScript script;
    std::string error;
    EXPECT_FALSE(script.load_text("# one\r\n10 0 0x1\r20 5 0x1\n", &error));
    EXPECT_EQ(error, "pad script line 3: PLAYER must be 0 or 1");
}

// What the README says of a script's order: lines out of frame order are sorted, and of two
// lines of one player on one frame the later wins (the other player's line between them counts
// for that player alone).
TEST(PadScript, LinesAreSortedByFrameAndTheLaterOfOneFrameWins)
{
    PadScript script;
    std::string error;
    ASSERT_TRUE(script.load_text("30 0 0x2\n10 0 0x1\n20 0 0x4\n20 1 0x100\n20 0 0x8\n", &error)) << error;
    const PadsAt cases[] = {{9, 0, 0}, {10, 0x1, 0}, {19, 0x1, 0}, {20, 0x8, 0x100}, {30, 0x2, 0x100}};
    expect_pads(script, cases);
}

// A script with one line per frame costs a step per frame when its frames are applied in order:
// 200,000 frames of a 200,000-line script take well under a second where a walk from the first
// line every frame takes minutes. A frame earlier than the last one applied still gives the
// state of that frame.
TEST(PadScript, FramesInOrderCostAStepEachAndAnEarlierFrameIsRight)
{
    constexpr uint64_t kFrames = 200000;
    std::string text;
    for (uint64_t f = 0; f < kFrames; ++f) text += std::to_string(f) + " " + std::to_string(f % 2) + " " + std::to_string(f) + "\n";
    PadScript script;
    std::string error;
    ASSERT_TRUE(script.load_text(text, &error)) << error;
    HostPad pads[2];
    const auto begin = std::chrono::steady_clock::now();
    uint64_t sum = 0;
    for (uint64_t f = 0; f < kFrames; ++f) {
        script.apply(f, pads);
        sum += pads[f % 2].buttons;
    }
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_LT(took, std::chrono::seconds(2));
    EXPECT_EQ(sum, kFrames * (kFrames - 1) / 2);  // each frame's own line
    const struct {
        uint64_t frame;
        uint32_t first, second;
    } earlier[] = {{1000, 1000, 999}, {7, 6, 7}, {0, 0, 0}, {150001, 150000, 150001}, {3, 2, 3}};
    for (const auto& c : earlier) {
        SCOPED_TRACE(c.frame);
        script.apply(c.frame, pads);
        EXPECT_EQ(pads[0].buttons, c.first);
        EXPECT_EQ(pads[1].buttons, c.second);
    }
}

}  // namespace
