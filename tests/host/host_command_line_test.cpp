// The stand-in host's command line as a user meets it: a root or module that is not there is
// refused before anything starts, with one line and a non-zero status; an interrupt (SIGINT)
// during an endless run stops the module cleanly and prints the summary.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/build_paths.h"
#include "tests/support/host_log_check.h"

extern char** environ;

namespace {

// The host started with the given arguments, its standard output and error in one pipe.
class HostProcess {
public:
    explicit HostProcess(const std::vector<std::string>& arguments)
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> args = {test_host_path()};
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
    void interrupt() const { kill(pid_, SIGINT); }
    // Reads to the end of the output and waits for the exit; the wait status, -1 when the host
    // had not ended within the limit.
    int finish(std::chrono::seconds limit)
    {
        read_until(std::string(1, '\0'), limit);  // to the end: a zero byte never comes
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
    std::string out_;
};

struct RefusedCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* line;
};

TEST(HostCommandLine, WhatIsNotThereIsRefusedAtOnceInOneLine)
{
    const RefusedCase cases[] = {
        {"missing root", {"--root", "/nonexistent/kovra_root"},
         "kovra-host: the root /nonexistent/kovra_root does not exist\n"},
        {"root that is a file", {"--root", test_host_path()},
         nullptr},  // the line names the file; checked below
        {"missing module", {"--module", "/nonexistent/kovra.so"}, "kovra-host: no module at /nonexistent/kovra.so\n"},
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
            EXPECT_EQ(host.out(), "kovra-host: the root " + std::string(test_host_path()) + " is not a directory\n");
        }
    }
}

// The README's `kovra-host --help`: the options, at once, status 0, and no fault line.
TEST(HostCommandLine, HelpListsTheOptions)
{
    HostProcess host({"--help"});
    ASSERT_TRUE(host.started());
    const int status = host.finish(std::chrono::seconds(10));
    ASSERT_TRUE(WIFEXITED(status)) << host.out();
    EXPECT_EQ(WEXITSTATUS(status), 0) << host.out();
    EXPECT_EQ(host.out().rfind("usage: kovra-host [options]\n", 0), 0u) << host.out();
    for (const char* option : {"--root DIR", "--frames N", "--options WORD", "--pads FILE", "--quiet", "--help"})
        EXPECT_NE(host.out().find(option), std::string::npos) << option;
    EXPECT_EQ(unexpected_log_lines(host.out()), "");
}

TEST(HostCommandLine, AnInterruptStopsAnEndlessRunCleanlyWithTheSummary)
{
    char pattern[] = "/tmp/kovra_cmdline_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string root = dir + "/root";
    const std::string mkroot = std::string(test_mkroot_path()) + " '" + root + "' > /dev/null";
    ASSERT_EQ(std::system(mkroot.c_str()), 0) << mkroot;
    {
        HostProcess host({"--root", root, "--frames", "0"});
        ASSERT_TRUE(host.started());
        ASSERT_TRUE(host.read_until("<<<< Module Start End >>>>", std::chrono::seconds(120))) << host.out();
        // Frames run meanwhile (their log read, so that the pipe never fills).
        host.read_until("kovra-host: ", std::chrono::seconds(2));
        host.interrupt();
        const int status = host.finish(std::chrono::seconds(60));
        ASSERT_TRUE(WIFEXITED(status)) << host.out();
        EXPECT_EQ(WEXITSTATUS(status), 130) << host.out();
        const std::string& out = host.out();
        const size_t summary = out.find("kovra-host: ok: ");
        ASSERT_NE(summary, std::string::npos) << out;
        EXPECT_NE(out.find(" run (interrupted); module_start returned 0, the last frame returned 0, "
                           "module_stop returned 0; 0 SDK blocks leaked",
                           summary),
                  std::string::npos)
            << out;
        EXPECT_GT(std::strtoull(out.c_str() + summary + 16, nullptr, 10), 0u) << out;
        EXPECT_EQ(out.find("memory block leak"), std::string::npos) << out;
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace
