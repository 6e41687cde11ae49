// The whole score-attack pad script (host/score_attack_run_pads.txt) played by kovra-host on the
// sample root, through the log check. The script runs 80 000 frames; the test plays its first
// 53 400, the six routes that end by then (about 23 CPU seconds on a loaded machine with the host
// built without sanitizers; the whole script takes about 30 there, 21 on an idle machine): every
// route's seven opponents are beaten, each in its one round, the route ends in the game-over screen
// and the next one begins, and no line of the log marks a fault.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/host/menu_session.h"
#include "tests/support/host_log_check.h"

namespace {

TEST(ScoreAttackRunHost, SixRoutesAreWonWithACleanLog)
{
    menu_session::TempRoot root;
    std::string error;
    ASSERT_TRUE(!root.dir.empty() && copy_sample_root(root.dir, &error)) << error;
    const menu_session::HostRun run =
        menu_session::run_host("--root '" + root.dir + "' --frames 53400 --pads '" + std::string(test_source_dir()) +
                               "/host/score_attack_run_pads.txt'");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("kovra-host: ok: 53400 frames run"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("; 0 SDK blocks leaked"), std::string::npos) << run.out;
    EXPECT_EQ(unexpected_log_lines(run.out), "");
    // Six routes of seven judged rounds, every one won by the player; the seventh route has
    // begun.
    int routes = 0, rounds = 0, won = 0;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        routes += line.find("sub-mode GAMEOVER") != std::string::npos;
        if (line.rfind("judge: round 1: ", 0) != 0) continue;
        ++rounds;
        won += line.find(", winner 0, ") != std::string::npos;
    }
    EXPECT_EQ(routes, 6);
    EXPECT_EQ(rounds, 42);
    EXPECT_EQ(won, 42);
    EXPECT_NE(run.out.find("ended in mode GAME, sub-mode VS"), std::string::npos);
}

}  // namespace
