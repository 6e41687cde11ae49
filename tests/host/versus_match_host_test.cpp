// A versus match run through the stand-in host: the console start with the presentation variant
// (option word byte 5 = 2) starts play mode 4 from the title, the fighters stand through their
// rounds (a one-second round ends by time, a draw, and the sudden-death round goes to the
// player's side), and after the winner phase the game goes through the select screen into the
// next match.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/build_paths.h"

namespace {

struct TempDir {
    TempDir()
    {
        char pattern[] = "/tmp/kovra_vs_XXXXXX";
        if (mkdtemp(pattern)) dir = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    std::string dir;
};

struct HostRun {
    int status = -1;
    std::string out;
};

HostRun run_host(const std::string& arguments)
{
    HostRun r;
    const std::string command = std::string(test_host_path()) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) r.out.append(buffer, n);
    r.status = pclose(pipe);
    return r;
}

size_t count_of(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

TEST(VersusMatchHost, ConsoleStartPlaysMatchesOneAfterAnotherThroughTheSelectScreen)
{
    TempDir tmp;
    ASSERT_FALSE(tmp.dir.empty());
    const std::string root = tmp.dir + "/root";
    const std::string mkroot = std::string(test_mkroot_path()) + " '" + root + "' > /dev/null";
    ASSERT_EQ(std::system(mkroot.c_str()), 0) << mkroot;
    // Player 1 presses start every 120 frames: on the way to the title, and as the confirm
    // button, which skips the winner's caption (the winner's jingle plays until it is stopped).
    const std::string pads = tmp.dir + "/pads.txt";
    {
        std::ofstream file(pads);
        for (int f = 120; f < 8000; f += 120) file << f << " 0 0x100\n" << f + 1 << " 0 0\n";
    }
    // Byte 5 = 2: the console start; bytes 0-1 life 199, byte 2 one round to win, byte 3 1 s.
    const HostRun r =
        run_host("--root '" + root + "' --options 0x0200010100C7 --frames 8000 --pads '" + pads + "'");
    ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.out;

    // Each judged round prints the frame statistics of its fight; the placeholders report no
    // frame times, so they stay 0.
    const size_t rounds = count_of(r.out, "delay: 0/0, max time: 0(C:0 D:0 F:0)\n\tavr time: 0(C:0 D:0)\n");
    EXPECT_EQ(rounds, count_of(r.out, "delay: "));
    // A draw and the sudden-death round decide a match: two judged rounds per match, and more
    // than one match means the game went through the select screen into the next.
    EXPECT_GE(rounds, 4u) << r.out;
    EXPECT_NE(r.out.find("kovra-host: ok: 8000 frames run"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("; 0 SDK blocks leaked"), std::string::npos) << r.out;
    // The summary gives what the graphics stand-in did per frame: the match draws and clears.
    const size_t per_frame = r.out.find("per frame: draws ");
    ASSERT_NE(per_frame, std::string::npos) << r.out;
    EXPECT_GT(std::strtod(r.out.c_str() + per_frame + 17, nullptr), 0.0) << r.out.substr(per_frame);
    const size_t clears = r.out.find(", clears ", per_frame);
    ASSERT_NE(clears, std::string::npos) << r.out.substr(per_frame);
    EXPECT_GT(std::strtod(r.out.c_str() + clears + 9, nullptr), 0.0) << r.out.substr(per_frame);
    EXPECT_NE(r.out.find(", resolves ", per_frame), std::string::npos) << r.out.substr(per_frame);
    // And the calls made of it (each recorded), so that a binding made over and over shows.
    const size_t calls = r.out.find(", calls ", per_frame);
    ASSERT_NE(calls, std::string::npos) << r.out.substr(per_frame);
    EXPECT_GT(std::strtod(r.out.c_str() + calls + 8, nullptr), 0.0) << r.out.substr(per_frame);
    // The match's jingles are in the sample root.
    EXPECT_EQ(r.out.find("not found."), std::string::npos) << r.out;
    // The game still in progress at the stop is freed with the module's other objects.
    EXPECT_EQ(r.out.find("memory block leak"), std::string::npos) << r.out;
}

}  // namespace
