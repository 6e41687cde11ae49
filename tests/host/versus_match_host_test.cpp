// A versus match run through the stand-in host: the console start with the presentation variant
// (option word byte 5 = 2) starts play mode 4 from the title. On decide presses alone the
// fighters stand through their rounds (a one-second round ends by time, a draw, and the
// sudden-death round goes to the player's side), and after the winner phase the game goes
// through the select screen into the next match; on host/versus_pads.txt they walk in, hit each
// other and every round ends by knock-out, on stages of each kind, in two matches one after the
// other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "arcade/src/aet/aet_mgr.h"
#include "arcade/src/card/backup_records.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_yoke_disp.h"
#include "arcade/src/match/trace_recorder.h"
#include "arcade/src/training/trn_vs.h"
#include "gs/qel_gs.h"
#include "gs/qel_gs_state.h"
#include "host/module_symbol.h"
#include "platform/kovra_d3d11.h"
#include "host/pad_script.h"
#include "tests/support/build_paths.h"
#include "tests/host/menu_session.h"
#include "tests/support/host_log_check.h"
#include "tests/support/host_run.h"
#include "tests/support/sample_root_copy.h"
#include "tools/datagen/motion_writers.h"
#include "tools/datagen/sample_root.h"

namespace {

using TempDir = menu_session::TempRoot;

struct HostOutput {
    int status = -1;
    std::string out;
};

HostOutput run_host(const std::string& arguments)
{
    HostOutput r;
    const std::string command = std::string(test_run_host_path()) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) r.out.append(buffer, n);
    r.status = pclose(pipe);
    EXPECT_EQ(unexpected_log_lines(r.out), "") << arguments;
    return r;
}

size_t count_of(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

// The sample root written by kovra-mkroot under the directory; empty when it could not be.
std::string written_root(const TempDir& tmp)
{
    if (tmp.dir.empty()) return "";
    const std::string root = tmp.dir + "/root";
    const std::string mkroot = std::string(test_mkroot_path()) + " '" + root + "' > /dev/null";
    return std::system(mkroot.c_str()) == 0 ? root : "";
}

TEST(VersusMatchHost, ConsoleStartPlaysMatchesOneAfterAnotherThroughTheSelectScreen)
{
    TempDir tmp;
    const std::string root = written_root(tmp);
    ASSERT_FALSE(root.empty());
    // Player 1 presses start every 120 frames: on the way to the title, and as the confirm
    // button, which skips the winner's caption (the winner's jingle plays until it is stopped).
    const std::string pads = tmp.dir + "/pads.txt";
    {
        std::ofstream file(pads);
        // Both players press decide 60 frames after each start: the select screens' cursors
        // decide where they stand, and the stage select takes the stage under its cursor.
        for (int f = 120; f < 8000; f += 120) {
            file << f << " 0 0x100\n" << f + 1 << " 0 0\n";
            file << f + 60 << " 0 0x1\n" << f + 60 << " 1 0x1\n" << f + 61 << " 0 0\n" << f + 61 << " 1 0\n";
        }
    }
    // Byte 5 = 2: the console start; bytes 0-1 life 199, byte 2 one round to win, byte 3 1 s.
    const HostOutput r =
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

// The judge's lines of a run: one per judged round, with how it ended and a checksum of both
// fighters' positions and vitality.
std::string judge_lines(const std::string& out)
{
    std::string lines;
    for (size_t at = out.find("judge: round "); at != std::string::npos; at = out.find("judge: round ", at + 1)) {
        lines += out.substr(at, out.find('\n', at) - at) + "\n";
    }
    return lines;
}

// Lines of a request the root cannot answer, layout requests without a set or scene among them:
// between two matches the fight's presses reach the select screens too (punch and guard open a
// side's data selector, kick closes it, the lever moves the cursors).
const char* const kMissingLines[] = {"not found",  "can't find", "can't open", "can not find",
                                     "is missing", "illegal",    "Not XQ5_IBL"};

// Two runs of the console-start match on decide presses only (the fighters stand, so the
// one-second rounds end by time): every round is judged with its kind, nothing the match asks
// for is missing from the sample root, and the two runs give the same judge lines, checksums
// included: the host lets every read end in the frame that asked for it, so the fight meets the
// pads, which are given by frame, on the same frame in every run.
TEST(VersusMatchHost, DecidePressesGiveTheSameJudgedRoundsTwice)
{
    TempDir tmp;
    const std::string root = written_root(tmp);
    ASSERT_FALSE(root.empty());
    // The select screens' time stands in the console start: both players press decide every
    // 60 frames of the first 1200.
    const std::string pads = tmp.dir + "/pads.txt";
    {
        std::ofstream file(pads);
        for (int f = 30; f < 1200; f += 60)
            file << f << " 0 0x1\n" << f << " 1 0x1\n" << f + 1 << " 0 0\n" << f + 1 << " 1 0\n";
    }
    const std::string arguments = "--root '" + root + "' --options 0x0200010100C7 --frames 3000 --pads '" + pads + "'";
    const HostOutput first = run_host(arguments);
    const HostOutput second = run_host(arguments);
    for (const HostOutput* r : {&first, &second}) {
        ASSERT_TRUE(WIFEXITED(r->status)) << r->out;
        EXPECT_EQ(WEXITSTATUS(r->status), 0) << r->out;
        for (const char* missing : kMissingLines) EXPECT_EQ(r->out.find(missing), std::string::npos) << missing << "\n" << r->out;
    }
    const std::string judged = judge_lines(first.out);
    EXPECT_GE(count_of(judged, "judge: round "), 2u) << first.out;
    EXPECT_EQ(count_of(judged, "judge: round "), count_of(first.out, "delay: ")) << first.out;
    EXPECT_EQ(count_of(judged, ": none,"), 0u) << judged;
    EXPECT_NE(judged.find(", checksum "), std::string::npos) << judged;
    EXPECT_EQ(judged, judge_lines(second.out));
}

// The home console (byte 5 = 1) on the pads of host/home_pads.txt: the host allows a start every
// frame, so the title takes a press and play mode 0 plays a match (a judged round); pad 0's
// soft-reset chord then sends the game back to the title, which takes a press again.
TEST(HomeConsoleHost, StartPlaySoftResetAndStartAgain)
{
    TempDir tmp;
    ASSERT_FALSE(tmp.dir.empty());
    const std::string root = tmp.dir + "/root";
    const std::string mkroot = std::string(test_mkroot_path()) + " '" + root + "' > /dev/null";
    ASSERT_EQ(std::system(mkroot.c_str()), 0) << mkroot;
    const std::string pads = std::string(test_source_dir()) + "/host/home_pads.txt";
    const HostOutput r = run_host("--root '" + root + "' --options 0x0100010100C7 --frames 1500 --pads '" + pads + "'");
    ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.out;
    const size_t first = r.out.find("start accepted on the title");
    const size_t judged = r.out.find("delay: ", first);
    const size_t reset = r.out.find("\n*** SOFT RESET ***\n", judged);
    const size_t again = r.out.find("start accepted on the title", reset);
    EXPECT_NE(first, std::string::npos) << r.out;
    EXPECT_NE(judged, std::string::npos) << r.out;
    EXPECT_NE(reset, std::string::npos) << r.out;
    EXPECT_NE(again, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("start refused"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("; 0 SDK blocks leaked"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("memory block leak"), std::string::npos) << r.out;

    // Without the host's leave, every press on the title is refused.
    const HostOutput denied =
        run_host("--root '" + root + "' --options 0x0100010100C7 --deny-start --frames 700 --pads '" + pads + "'");
    EXPECT_NE(denied.out.find("start refused"), std::string::npos) << denied.out;
    EXPECT_EQ(denied.out.find("start accepted"), std::string::npos) << denied.out;
}

// Checks the judge lines of a knock-out run: at least three judged rounds, every one ended by
// knock-out (or a perfect one, or ring-out), each with a loser at 0 and, in some round, a winner
// who took damage too (both sides hit).
void expect_knock_outs(const std::string& judged)
{
    const size_t rounds = count_of(judged, "judge: round ");
    EXPECT_GE(rounds, 3u) << judged;
    EXPECT_EQ(count_of(judged, ": knock-out,") + count_of(judged, ": perfect,") + count_of(judged, ": ring out,"), rounds)
        << judged;
    bool both_hit = false;
    for (size_t at = judged.find(", vitality "); at != std::string::npos; at = judged.find(", vitality ", at + 1)) {
        int a = -1, b = -1;
        std::sscanf(judged.c_str() + at, ", vitality %d %d", &a, &b);
        EXPECT_TRUE(a == 0 || b == 0) << judged;
        both_hit = both_hit || (a == 0 && b > 0 && b < 199) || (b == 0 && a > 0 && a < 199);
    }
    EXPECT_TRUE(both_hit) << judged;
}

// The same fight on a stage with walls and on one with an open edge. The console start's stage
// cursor rests on the random stage, which the decide press resolves by the frame count: the
// decide presses from frame 400 on come `shift` frames later than in host/versus_pads.txt.
struct StageKind {
    const char* kind;
    int shift;
    const char* stage;
};

class VersusStageKindHost : public ::testing::TestWithParam<StageKind> {};

TEST_P(VersusStageKindHost, TheVersusPadsKnockOut)
{
    const StageKind& c = GetParam();
    TempDir tmp;
    const std::string root = written_root(tmp);
    ASSERT_FALSE(root.empty());
    const std::string pads = tmp.dir + "/pads.txt";
    {
        std::ofstream file(pads);
        std::ifstream in(std::string(test_source_dir()) + "/host/versus_pads.txt");
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            const int frame = std::atoi(line.c_str());
            if (frame >= 400 && frame < 1200) line = std::to_string(frame + c.shift) + line.substr(line.find(' '));
            file << line << "\n";
        }
    }
    const HostOutput r = run_host("--root '" + root + "' --options 0x02001E0300C7 --frames 6000 --pads '" + pads + "'");
    ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.out;
    EXPECT_NE(r.out.find(std::string("--- req  objset [") + c.stage + "]"), std::string::npos) << r.out;
    for (const char* missing : kMissingLines) EXPECT_EQ(r.out.find(missing), std::string::npos) << missing << "\n" << r.out;
    expect_knock_outs(judge_lines(r.out));
}

INSTANTIATE_TEST_SUITE_P(Stages, VersusStageKindHost,
                         ::testing::Values(StageKind{"walls", 18, "STGJIN"}, StageKind{"open_edge", 16, "STGBAR"}),
                         [](const ::testing::TestParamInfo<StageKind>& info) { return std::string(info.param.kind); });

// A ring-out on the open-edge stage (host/versus_ringout_pads.txt, 99-second rounds): the first
// player walks into the second, who stands, and pushes its body back until it is over the ground
// past the ring's edge; it goes out of the fight and the round is judged a ring-out for the first.
TEST(VersusMatchHost, PushedOverTheOpenEdgeTheRoundEndsByRingOut)
{
    TempDir tmp;
    const std::string root = written_root(tmp);
    ASSERT_FALSE(root.empty());
    const HostOutput r = run_host("--root '" + root + "' --options 0x0200630100C7 --frames 5200 --pads '" +
                                  std::string(test_source_dir()) + "/host/versus_ringout_pads.txt'");
    ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.out;
    EXPECT_NE(r.out.find("--- req  objset [STGBAR]"), std::string::npos) << r.out;
    for (const char* missing : kMissingLines) EXPECT_EQ(r.out.find(missing), std::string::npos) << missing << "\n" << r.out;
    const std::string judged = judge_lines(r.out);
    EXPECT_EQ(count_of(judged, "judge: "), 1u) << judged;
    EXPECT_NE(judged.find("judge: round 1: ring out, winner 0, vitality 200 200"), std::string::npos) << judged;
}

// Walking closes the distance: on the sample root's console start, after decide presses up to the
// round's placement, both players hold the lever towards each other for 400 frames. The fighters
// are placed about 2 m apart; the step forward plays the walking motion, whose root moves on, so
// they walk in until the push between their bodies holds them apart.
class VersusWalkHost : public HostRun {
protected:
    void SetUp() override
    {
        HostRun::SetUp();
        ASSERT_FALSE(tmp.dir.empty());
        std::string error;
        ASSERT_TRUE(copy_sample_root(tmp.dir, &error)) << error;
    }
    // A function of the loaded module by its symbol name.
    void* symbol(const char* name) const
    {
        return module_symbol(reinterpret_cast<const void*>(session.start_function()), name);
    }
    // Finds the fighters' functions the tests read; false when one is missing.
    bool find_fighter_functions()
    {
        manager = reinterpret_cast<void* (*)()>(symbol("_Z18get_rob_managementv"));
        detail = reinterpret_cast<const void* (*)(void*, int32_t)>(symbol("_ZN13RobManagement14get_rob_detailEi"));
        motion_id = reinterpret_cast<int32_t (*)(const void*)>(symbol("_ZNK9RobDetail13get_motion_idEv"));
        vitality = reinterpret_cast<int32_t (*)(const void*)>(symbol("_ZNK9RobDetail12get_vitalityEv"));
        root_pos =
            reinterpret_cast<const float* (*)(const void*, int32_t)>(symbol("_ZNK13RobManagement16get_rob_root_posEi"));
        return manager && detail && motion_id && vitality && root_pos;
    }
    // The distance between the fighters' roots on the floor, -1 without fighters.
    float distance()
    {
        const float* a = root_pos(manager(), 0);
        const float* b = root_pos(manager(), 1);
        return a && b ? std::hypot(a[0] - b[0], a[2] - b[2]) : -1.0f;
    }
    // Starts the console start's one-round match and runs it on decide presses of both players
    // every 60 frames up to the round's placement (the fighters placed about 2 m apart).
    void start_and_place()
    {
        std::string presses, error;
        for (int f = 30; f < 1200; f += 60)
            presses += std::to_string(f) + " 0 0x1\n" + std::to_string(f) + " 1 0x1\n" + std::to_string(f + 1) +
                       " 0 0\n" + std::to_string(f + 1) + " 1 0\n";
        PadScript pads;
        ASSERT_TRUE(pads.load_text(presses, &error)) << error;
        ASSERT_EQ(session.start(tmp.dir, 0x02001E0100C7), 0);
        for (int frame = 0; frame < 3000 && distance() < 1.8f; ++frame) {
            pads.apply(uint64_t(frame), session.frame_record().pad);
            ASSERT_NE(session.frame(), -1);
        }
    }
    // Starts the console start's one-round match on a pad script of host/.
    void start_on_pads(const std::string& name)
    {
        std::string error;
        ASSERT_TRUE(pads.load_file(std::string(test_source_dir()) + "/host/" + name, &error)) << error;
        ASSERT_EQ(session.start(tmp.dir, 0x02001E0100C7), 0);
    }
    // One frame on the pads; false when the module ends the run. `d` gets both fighters' views,
    // null while there are no fighters.
    bool pad_frame(int frame, const void* d[2])
    {
        pads.apply(uint64_t(frame), session.frame_record().pad);
        if (session.frame() == -1) return false;
        void* m = manager();
        d[0] = m ? detail(m, 0) : nullptr;
        d[1] = m ? detail(m, 1) : nullptr;
        return true;
    }
    TempDir tmp;  // the sample root
    PadScript pads;
    void* (*manager)() = nullptr;
    const void* (*detail)(void*, int32_t) = nullptr;
    int32_t (*motion_id)(const void*) = nullptr;
    int32_t (*vitality)(const void*) = nullptr;
    const float* (*root_pos)(const void*, int32_t) = nullptr;
};

// Both players on host/versus_pads.txt alone (it takes the console start's title and select
// screens too) with 30-second rounds and three rounds to win (byte 3 = 0x1E, byte 2 = 3; the
// one-second rounds of 0x0200010100C7 end by time before a fighter is down): the control scripts
// start the attack motion on the pads' buttons, its hits deal damage on both sides, and every
// round ends by knock-out; the select screens between the matches take the pads' presses, so a
// second match is fought and judged the same way. The run of the module in this process and
// the README's kovra-host command give the same judge lines, checksums included; the operator
// statistics of the run hold its two matches and its rounds, and nothing else.
TEST_F(VersusWalkHost, TheVersusPadsKnockOutTheSameTwice)
{
    auto statistics = reinterpret_cast<const Statistics* (*)()>(symbol("_Z14get_statisticsv"));
    ASSERT_NE(statistics, nullptr);
    std::string error;
    ASSERT_TRUE(pads.load_file(std::string(test_source_dir()) + "/host/versus_pads.txt", &error)) << error;
    ASSERT_EQ(session.start(tmp.dir, 0x02001E0300C7), 0);
    const Statistics before = *statistics();
    for (int frame = 0; frame < 9600; ++frame) {
        pads.apply(uint64_t(frame), session.frame_record().pad);
        ASSERT_NE(session.frame(), -1) << frame;
    }
    const Statistics after = *statistics();
    const std::string in_process = finish();
    EXPECT_EQ(unexpected_log_lines(in_process), "");
    for (const char* missing : kMissingLines) EXPECT_EQ(in_process.find(missing), std::string::npos) << missing;

    const HostOutput host = run_host("--root '" + tmp.dir + "' --options 0x02001E0300C7 --frames 9600 --pads '" +
                                     std::string(test_source_dir()) + "/host/versus_pads.txt'");
    ASSERT_TRUE(WIFEXITED(host.status)) << host.out;
    EXPECT_EQ(WEXITSTATUS(host.status), 0) << host.out;
    for (const char* missing : kMissingLines) EXPECT_EQ(host.out.find(missing), std::string::npos) << missing << "\n" << host.out;
    EXPECT_NE(host.out.find("--- req  objset [STGBAN]"), std::string::npos) << host.out;  // water round the ring
    const std::string judged = judge_lines(host.out);
    expect_knock_outs(judged);
    EXPECT_EQ(judged, judge_lines(in_process));
    // The rounds themselves, as this run has always judged them: work that only makes a frame
    // cheaper leaves every fighter's positions and vitality at each judged end the same.
    std::string checksums;
    for (size_t at = judged.find(", checksum "); at != std::string::npos; at = judged.find(", checksum ", at + 1))
        checksums += judged.substr(at + 11, 8) + " ";
    EXPECT_EQ(checksums, "1adee8aa fcbcc907 fcbcc907 fcbcc907 2f6c73bc 62659e9b 62659e9b ") << judged;
    // The select screen's music after the first judged round starts the screens between the
    // matches; each match's rounds are judged on their own side of it.
    const size_t between = host.out.find("kovra_bgm_sel.adx", host.out.find("judge: round "));
    ASSERT_NE(between, std::string::npos) << host.out;
    const std::string first_match = judge_lines(host.out.substr(0, between));
    expect_knock_outs(first_match);
    const std::string second_match = host.out.substr(between);
    EXPECT_NE(second_match.find("--- req  objset [STG"), std::string::npos) << second_match;
    expect_knock_outs(judge_lines(second_match));

    // The statistics: two versus games of the judged rounds, each with its loser's play ended.
    const uint32_t rounds = uint32_t(count_of(judged, "judge: round "));
    const uint32_t first_rounds = uint32_t(count_of(first_match, "judge: round "));
    ASSERT_GT(first_rounds, 0u);
    uint32_t events = 0, stage_games = 0, stage_events = 0, versus_games = 0, wins = 0;
    for (int i = 0; i < 10; ++i) events += after.event_buckets[i] - before.event_buckets[i];
    for (int i = 0; i < 32; ++i) {
        stage_games += after.vs_stages[i].games - before.vs_stages[i].games;
        stage_events += after.vs_stages[i].events - before.vs_stages[i].events;
    }
    for (int c = 0; c < 24; ++c) {
        versus_games += after.vs_rows[c].games - before.vs_rows[c].games;
        for (int o = 0; o < 24; ++o) wins += after.vs_rows[c].wins_over[o] - before.vs_rows[c].wins_over[o];
    }
    std::printf("statistics of the run: %u rounds (%u + %u), versus games %u, events %u, stage games %u, "
                "stage events %u, game lengths %u, player ends %u, character games %u, wins %u\n",
                rounds, first_rounds, rounds - first_rounds, after.vs_game_count - before.vs_game_count, events,
                stage_games, stage_events, after.vs_length.count - before.vs_length.count,
                after.player_end_count - before.player_end_count, versus_games, wins);
    EXPECT_EQ(after.vs_game_count - before.vs_game_count, 2u);
    EXPECT_EQ(after.vs_length.count - before.vs_length.count, 2u);
    EXPECT_EQ(events, rounds);
    EXPECT_EQ(stage_games, 2u);
    EXPECT_EQ(stage_events, rounds);
    EXPECT_EQ(after.player_end_count - before.player_end_count, 2u);  // each match's loser
    EXPECT_EQ(versus_games, 4u);                                        // winner and loser of each
    EXPECT_EQ(wins, 2u);
}


// Two starts in one process, the module loaded afresh for each as a new kovra-host process
// loads it, on the same pads: the second plays the first's match, judged the same (checksums
// included) with the same draws, since nothing outside the module carries one run into the next.
TEST_F(VersusWalkHost, TwoStartsInOneProcessPlayTheSameMatch)
{
    std::string error;
    ASSERT_TRUE(pads.load_file(std::string(test_source_dir()) + "/host/versus_pads.txt", &error)) << error;
    uint64_t draws[2] = {};
    for (int run = 0; run < 2; ++run) {
        if (run > 0) {
            ASSERT_EQ(session.stop(), 0);
            session.unload();
            ASSERT_TRUE(session.load(test_run_module_path(), &error)) << error;
        }
        ASSERT_EQ(session.start(tmp.dir, 0x02001E0300C7), 0);
        const uint64_t before = session.frame_work().draws;
        for (int frame = 0; frame < 5300; ++frame) {
            pads.apply(uint64_t(frame), session.frame_record().pad);
            ASSERT_NE(session.frame(), -1) << "run " << run << ", frame " << frame;
        }
        draws[run] = session.frame_work().draws - before;
    }
    const std::string out = finish();
    const size_t second = out.find("<<<< Module Start Begin >>>>", out.find("<<<< Module Start Begin >>>>") + 1);
    ASSERT_NE(second, std::string::npos) << out;
    const std::string first_judged = judge_lines(out.substr(0, second));
    expect_knock_outs(first_judged);
    EXPECT_EQ(judge_lines(out.substr(second)), first_judged);
    EXPECT_EQ(draws[1], draws[0]);
}

TEST_F(VersusWalkHost, HoldingForwardClosesTheDistanceUntilTheBodiesPush)
{
    ASSERT_TRUE(find_fighter_functions());
    // Up to the round's placement, then 400 frames of both holding the lever forward.
    ASSERT_NO_FATAL_FAILURE(start_and_place());
    const float placed = distance();
    EXPECT_GT(placed, 1.8f);
    for (int i = 0; i < 400; ++i) {
        session.frame_record().pad[0].buttons = 0x8000;
        session.frame_record().pad[1].buttons = 0x4000;
        ASSERT_NE(session.frame(), -1);
    }
    const float walked = distance();
    EXPECT_LT(walked, 1.2f) << placed;
    EXPECT_GT(walked, 0.3f);
}

// A knock-out by the sample attack is a special finish (the attack's header has a type-71 entry
// whose first value is 0, and the lethal hit carries bit 8): on the versus pads without their
// throws, the short replay after the round marks the knock-out loop and plays it three times, so
// its window is longer by two loops.
TEST_F(VersusWalkHost, AKnockOutStartsTheShortReplaysLoop)
{
    struct Cursors {
        int32_t write_cursor, read_cursor, frames_recorded, play_start, play_end, loop_start, loop_end, loop_pass, mode;
    };
    auto cursors = reinterpret_cast<bool (*)(Cursors*)>(symbol("_Z24short_replay_get_cursorsP18ShortReplayCursors"));
    auto loop_allowed = reinterpret_cast<int32_t (*)()>(symbol("_Z28short_replay_is_loop_allowedv"));
    auto length = reinterpret_cast<int32_t (*)()>(symbol("_Z19short_replay_lengthv"));
    ASSERT_TRUE(cursors && loop_allowed && length);
    // The versus pads without their throws, so that the knock-out comes from the attack, and
    // without their presses for the screens between matches (decide, start), which would skip
    // the replay.
    std::ifstream file(std::string(test_source_dir()) + "/host/versus_pads.txt");
    std::string text, line, error;
    while (std::getline(file, line)) {
        const size_t at = line.rfind(' ');
        const std::string buttons = at == std::string::npos ? "" : line.substr(at + 1);
        if (line[0] != '#' && std::atoi(line.c_str()) >= 1200 && (buttons == "0xC" || buttons == "0x1" || buttons == "0x100"))
            line = line.substr(0, at) + " 0x0";
        text += line + "\n";
    }
    PadScript pads;
    ASSERT_TRUE(pads.load_text(text, &error)) << error;
    ASSERT_EQ(session.start(tmp.dir, 0x02001E0100C7), 0);
    int32_t max_pass = 0, loop_frames = 0, window = 0;
    bool allowed = false;
    for (int frame = 0; frame < 4800; ++frame) {
        pads.apply(uint64_t(frame), session.frame_record().pad);
        ASSERT_NE(session.frame(), -1);
        Cursors c{};
        if (loop_allowed() && cursors(&c) && c.loop_end != c.loop_start) {
            allowed = true;
            max_pass = std::max(max_pass, c.loop_pass);
            loop_frames = (c.loop_end - c.loop_start + 720) % 720;  // the ring holds 720 frames
            window = std::max(window, length());
        }
    }
    EXPECT_TRUE(allowed);
    EXPECT_EQ(loop_frames, 30);
    EXPECT_GE(max_pass, 2);
    EXPECT_GT(window, 2 * loop_frames);
}

// The 2D layouts of a match, watched in the module's layout manager while the versus pads fight a
// one-round match: the HUD's main scene and both name plates are shown through the fight, and
// the round's captions (round number, ready, knock-out, replay, winner) play one after another.
TEST_F(VersusWalkHost, TheHudAndTheRoundCaptionsPlayAsLayouts)
{
    auto manager = reinterpret_cast<const AetMgr* (*)()>(symbol("_Z11get_aet_mgrv"));
    ASSERT_TRUE(manager);
    std::string error;
    PadScript pads;
    ASSERT_TRUE(pads.load_file(std::string(test_source_dir()) + "/host/versus_pads.txt", &error)) << error;
    ASSERT_EQ(session.start(tmp.dir, 0x02001E0100C7), 0);
    // Per "scene/layer": the frames it was shown on, and whether its frame moved while shown.
    struct Shown {
        int frames = 0;
        bool moved = false;
    };
    std::map<std::string, Shown> shown;
    std::map<uint32_t, float> last_frame;
    for (int frame = 0; frame < 4000; ++frame) {
        pads.apply(uint64_t(frame), session.frame_record().pad);
        ASSERT_NE(session.frame(), -1);
        const AetMgr* mgr = manager();
        ASSERT_TRUE(mgr);
        std::map<uint32_t, float> now;
        for (const auto& [id, object] : mgr->objects) {
            now[id] = object.frame;
            if (!object.scene || (object.flags & AET_HIDE)) continue;
            Shown& s = shown[std::string(aet_name(object.scene->name)) + "/" +
                             (object.layer ? aet_name(object.layer->name) : "")];
            ++s.frames;
            const auto seen = last_frame.find(id);
            s.moved = s.moved || (seen != last_frame.end() && seen->second != object.frame);
        }
        last_frame.swap(now);
    }
    std::string listing;
    for (const auto& [name, s] : shown) listing += name + " " + std::to_string(s.frames) + (s.moved ? " moved\n" : "\n");
    // The HUD (the host's window is wide): its bases play in and hold, the plates hold their
    // characters' keys.
    for (const char* name : {"main_wide/main_base_01", "main_wide/main_base_02", "main_wide/win_ball_base_1p",
                             "main_wide/win_ball_base_2p", "chara_plate_wide/chara_plate_1p",
                             "chara_plate_wide/chara_plate_2p", "chara_plate_wide/chara_name_1p",
                             "chara_plate_wide/chara_name_2p"})
        EXPECT_GT(shown[name].frames, 600) << name << "\n" << listing;
    EXPECT_TRUE(shown["main_wide/main_base_01"].moved) << listing;
    for (const char* name : {"match/round1", "match/ready", "match/ko", "match/replay", "match/winner"}) {
        EXPECT_GT(shown[name].frames, 30) << name << "\n" << listing;
        EXPECT_TRUE(shown[name].moved) << name << "\n" << listing;
    }
    EXPECT_NE(finish().find("judge: round 1: knock-out"), std::string::npos);
}

// A throw lands on the throw pads (host/versus_throw_pads.txt): on punch and guard pressed together the sample control script
// throws, the grab reaches, its follow-up row starts the throw motion, the throw motion's entry
// gives the other fighter the thrown motion at the same time, and the thrown fighter takes the
// throw's damage when it lands.
TEST_F(VersusWalkHost, PunchAndGuardThrow)
{
    ASSERT_TRUE(find_fighter_functions());
    ASSERT_NO_FATAL_FAILURE(start_on_pads("versus_throw_pads.txt"));
    int throws = 0, landed = 0;
    int32_t motions[2] = {-1, -1};
    int32_t at_start = -1;  // the thrown fighter's vitality as the throw began
    for (int frame = 0; frame < 3600; ++frame) {
        const void* d[2];
        ASSERT_TRUE(pad_frame(frame, d));
        if (!d[0] || !d[1]) continue;
        for (int side = 0; side < 2; ++side) {
            const int32_t now = motion_id(d[side]);
            const int32_t other = motion_id(d[1 - side]);
            if (now == int32_t(datagen::kSampleThrowMotion) && motions[side] != now) {
                ++throws;
                // Both motions start in the same frame.
                EXPECT_EQ(other, int32_t(datagen::kSampleThrownMotion)) << frame;
                at_start = vitality(d[1 - side]);
            }
            // The thrown motion played out: the fighter took the throw's damage as it landed (scaled
            // down when it comes in a combo).
            if (motions[side] == int32_t(datagen::kSampleThrownMotion) && now != motions[side] && at_start > 0) {
                const int32_t taken = at_start - vitality(d[side]);
                if (taken > 0 && taken <= int32_t(datagen::kSampleThrowDamage)) ++landed;
                at_start = -1;
            }
            motions[side] = now;
        }
    }
    EXPECT_GE(throws, 1);
    EXPECT_GE(landed, 1);
    EXPECT_EQ(unexpected_log_lines(finish()), "");
}

// The fight's reactions on the versus pads: every hit of the attack puts the fighter that takes
// it into the hit reaction (the sample reaction table's common action 33) within two frames, and
// the fighter knocked out lies down in the down motion (common action 72) before the round is
// judged.
TEST_F(VersusWalkHost, AHitPlaysTheReactionAndAKnockOutTheDown)
{
    ASSERT_TRUE(find_fighter_functions());
    ASSERT_NO_FATAL_FAILURE(start_on_pads("versus_pads.txt"));
    const int32_t reaction = int32_t(datagen::kSampleReactionMotion);
    const int32_t down = int32_t(datagen::kSampleDownMotion);
    int hits[2] = {0, 0}, reacted[2] = {0, 0};
    int32_t last_vitality[2] = {-1, -1}, last_motion[2] = {-1, -1};
    int pending[2] = {-1, -1};  // frame of a hit whose reaction is still awaited
    int knocked_out = -1, down_at = -1;
    std::string late;  // hits without a reaction
    for (int frame = 0; frame < 3000 && down_at < 0; ++frame) {
        const void* d[2];
        ASSERT_TRUE(pad_frame(frame, d));
        if (!d[0] || !d[1]) continue;
        for (int side = 0; side < 2; ++side) {
            const int32_t now = motion_id(d[side]);
            const int32_t v = vitality(d[side]);
            // Damage outside a throw (the thrown fighter takes it as it lands) is a hit; the round's
            // placement brings the entry's vitality of 221 down to the match's.
            if (last_vitality[side] > v && last_vitality[side] < 221 &&
                last_motion[side] != int32_t(datagen::kSampleThrownMotion)) {
                ++hits[side];
                pending[side] = frame;
            }
            if (pending[side] >= 0 && now == reaction) {
                ++reacted[side];
                pending[side] = -1;
            }
            if (pending[side] >= 0 && frame - pending[side] > 2) {
                late += "side " + std::to_string(side) + " hit at frame " + std::to_string(pending[side]) + "\n";
                pending[side] = -1;
            }
            if (v == 0 && knocked_out < 0) knocked_out = side;
            if (knocked_out == side && now == down) down_at = frame;
            last_vitality[side] = v;
            last_motion[side] = now;
        }
    }
    finish();  // the output captured so far goes, so that failures show
    EXPECT_EQ(late, "");
    for (int side = 0; side < 2; ++side) {
        EXPECT_GE(hits[side], 1) << side;
        EXPECT_EQ(reacted[side], hits[side]) << side;
    }
    ASSERT_GE(knocked_out, 0);
    EXPECT_GE(down_at, 0);
}

// Guarding blocks the attack: after the round's placement the first player walks in to within
// reach and punches while the second stands or holds guard. Standing, the second takes the
// attack's damage; guarding, it plays the standing guard and takes no damage.
class VersusGuardHost : public VersusWalkHost, public ::testing::WithParamInterface<bool> {};

TEST_P(VersusGuardHost, AGuardBlocksThePunch)
{
    const bool guard = GetParam();
    ASSERT_TRUE(find_fighter_functions());
    // Up to the round's placement, then the round's start.
    ASSERT_NO_FATAL_FAILURE(start_and_place());
    for (int i = 0; i < 300; ++i) ASSERT_NE(session.frame(), -1);
    const void* defender = detail(manager(), 1);
    ASSERT_TRUE(defender);
    HostPad* pad = session.frame_record().pad;
    // The first player walks in to within reach, then punches.
    for (int i = 0; i < 600 && distance() > 1.3f; ++i) {
        pad[0].buttons = 0x8000;
        pad[1].buttons = guard ? 0x4 : 0;
        ASSERT_NE(session.frame(), -1);
    }
    ASSERT_LE(distance(), 1.3f);
    const int32_t before = vitality(defender);
    bool guarded = false;
    for (int i = 0; i < 90; ++i) {
        pad[0].buttons = i < 3 ? 0x8 : 0;
        pad[1].buttons = guard ? 0x4 : 0;
        ASSERT_NE(session.frame(), -1);
        guarded = guarded || motion_id(defender) == int32_t(datagen::kSampleGuardMotion);
    }
    EXPECT_EQ(guarded, guard);
    if (guard)
        EXPECT_EQ(vitality(defender), before);
    else
        EXPECT_LT(vitality(defender), before);
}

INSTANTIATE_TEST_SUITE_P(Guard, VersusGuardHost, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "guarding" : "standing"; });

// The fighters' hits emit sparks, and every frame with live sparks reaches the device with one
// point draw of exactly that many points (the effect draw after the translucent lists).
TEST_F(VersusWalkHost, HitSparksReachTheDeviceAsPointDraws)
{
    struct Spark {  // the pool's record as the module lays it out
        float position[4], velocity[4], angle[3], spin[4], color[4];
        uint8_t live;
        float life;
    };
    auto pool = reinterpret_cast<const Spark* (*)()>(symbol("_Z14hit_spark_poolv"));
    ASSERT_NE(pool, nullptr);
    std::string error;
    PadScript pads;
    ASSERT_TRUE(pads.load_file(std::string(test_source_dir()) + "/host/versus_pads.txt", &error)) << error;
    ASSERT_EQ(session.start(tmp.dir, 0x02001E0100C7), 0);
    ID3D11DeviceContext* immediate = qel::gs::current_state()->device.context();
    ASSERT_NE(immediate, nullptr);
    std::vector<KP_D3D11_DRAW> draws(8192);
    int32_t spark_frames = 0, drawn_frames = 0;
    for (int frame = 0; frame < 2400; ++frame) {
        pads.apply(uint64_t(frame), session.frame_record().pad);
        kp_d3d11_clear_record(immediate);
        ASSERT_NE(session.frame(), -1);
        const Spark* sparks = pool();
        UINT live = 0;
        for (int32_t i = 0; sparks && i < 256; ++i) live += sparks[i].live != 0;
        if (live == 0) continue;
        ++spark_frames;
        const UINT n = kp_d3d11_draws(immediate, draws.data(), UINT(draws.size()));
        for (UINT i = 0; i < n; ++i)
            if (draws[i].topology == D3D11_PRIMITIVE_TOPOLOGY(1) && draws[i].count == live) {
                ++drawn_frames;
                break;
            }
    }
    EXPECT_GT(spark_frames, 10);
    EXPECT_EQ(drawn_frames, spark_frames);
}

// On the snow stage (16, its set carrying the snow texture) the snow reaches the device each
// frame of the fight: the flakes and the static cloud as point draws of their row's counts
// (6144 flakes, 32768 cloud points). The stage select's random pick lands on stage 16 when the
// decide presses from frame 400 on come 4 frames later than in host/versus_pads.txt.
TEST_F(VersusWalkHost, SnowReachesTheDeviceOnTheSnowStage)
{
    std::string text;
    {
        std::ifstream in(std::string(test_source_dir()) + "/host/versus_pads.txt");
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            const int frame = std::atoi(line.c_str());
            if (frame >= 400 && frame < 1200) line = std::to_string(frame + 4) + line.substr(line.find(' '));
            text += line + "\n";
        }
    }
    std::string error;
    PadScript pads;
    ASSERT_TRUE(pads.load_text(text, &error)) << error;
    ASSERT_EQ(session.start(tmp.dir, 0x02001E0100C7), 0);
    ID3D11DeviceContext* immediate = qel::gs::current_state()->device.context();
    ASSERT_NE(immediate, nullptr);
    std::vector<KP_D3D11_DRAW> draws(8192);
    int32_t flake_frames = 0, cloud_frames = 0;
    for (int frame = 0; frame < 1600; ++frame) {
        pads.apply(uint64_t(frame), session.frame_record().pad);
        kp_d3d11_clear_record(immediate);
        ASSERT_NE(session.frame(), -1);
        const UINT n = kp_d3d11_draws(immediate, draws.data(), UINT(draws.size()));
        bool flakes = false, cloud = false;
        for (UINT i = 0; i < n; ++i) {
            if (draws[i].topology != D3D11_PRIMITIVE_TOPOLOGY(1)) continue;
            flakes |= draws[i].count == 6144;
            cloud |= draws[i].count == 32768;
        }
        flake_frames += flakes;
        cloud_frames += cloud;
    }
    const std::string& out = finish();
    ASSERT_NE(out.find("--- req  objset [STGYUK]"), std::string::npos);
    EXPECT_GT(flake_frames, 100);
    EXPECT_EQ(cloud_frames, flake_frames);
}

// The play records of a host versus match count what the fighters did: by the last frame of the
// match both sides' match counts hold the first hits of their lunges by class (58, 59), the
// combo damage (4) and the hits of an attack whose header marks a special finish (105).
TEST_F(VersusWalkHost, ThePlayRecordsCountTheMatch)
{
    auto match_counts = reinterpret_cast<const uint16_t* (*)(int32_t)>(symbol("_Z19get_play_info_matchi"));
    ASSERT_NE(match_counts, nullptr);
    std::string error;
    PadScript pads;
    ASSERT_TRUE(pads.load_file(std::string(test_source_dir()) + "/host/versus_pads.txt", &error)) << error;
    ASSERT_EQ(session.start(tmp.dir, 0x02001E0100C7), 0);
    constexpr int32_t kCounts = 107;
    uint16_t last[2][kCounts] = {};
    for (int frame = 0; frame < 2400; ++frame) {
        pads.apply(uint64_t(frame), session.frame_record().pad);
        ASSERT_NE(session.frame(), -1);
        for (int32_t side = 0; side < 2; ++side)
            if (const uint16_t* counts = match_counts(side)) std::copy(counts, counts + kCounts, last[side]);
    }
    for (int32_t side = 0; side < 2; ++side) {
        EXPECT_GT(last[side][4], 0) << side;                       // combo damage
        EXPECT_GT(last[side][58] + last[side][59], 0) << side;     // first hits by class
        EXPECT_GT(last[side][105], 0) << side;
    }
}

}  // namespace

namespace versus_streak_host {

using menu_session::kDecide;
using menu_session::kDown;
using menu_session::kStart;
using menu_session::to_main_menu;
using menu_session::versus_to_the_match;

// A console session on a sample root of its own (started by each test).
class VersusStreakHost : public menu_session::SampleRootSessionTest {};

// A decided two-player match counts its winner's win streak. On the versus result screen the
// first row plays the match again: the winner becomes the entry side, the run counts the match it
// won, and the rematch starts with that count as the winner's win streak, which the replay trace
// of the rematch carries in the winner's block.
TEST_F(VersusStreakHost, ARematchCarriesTheWinnersStreakIntoTheTrace)
{
    std::string error;
    GameSequence* (*game)() = nullptr;
    ASSERT_TRUE(s.start(&error, 0, [&] { game = reinterpret_cast<GameSequence* (*)()>(s.symbol("_Z17get_game_sequencev")); }))
        << error;
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(to_main_menu(s)) << s.finish();
    s.press(0, kDown);  // versus
    ASSERT_TRUE(versus_to_the_match(s)) << s.finish();
    const size_t before_match = s.mark();
    ASSERT_TRUE(s.until([&] { return s.sounded("kovra_jng_win.adx", before_match); }, 8000)) << s.finish();
    VersusState* versus = game()->get_versus_state();
    const int32_t winner = versus->get_winner_side();
    ASSERT_TRUE(winner == 0 || winner == 1);
    EXPECT_EQ(versus->get_win_streak(winner), 1);
    EXPECT_TRUE(versus->has_streak_winner());
    EXPECT_EQ(game()->get_game_state()->get_win_count(), 0);

    // The winner's caption skipped, the result screen's first row: play again.
    for (int i = 0; i < 3; ++i) {
        s.press(0, kStart);
        s.wait(120);
    }
    const size_t before_rematch = s.mark();
    s.press(0, kDecide);
    ASSERT_TRUE(s.until([&] { return s.sounded("sy_kovra_go", before_rematch); }, 4000)) << s.starts(before_rematch) << s.finish();
    GameSequence* running = game();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->get_entry_side(), winner);
    EXPECT_EQ(running->get_game_state()->get_win_count(), 1);
    versus = running->get_versus_state();
    EXPECT_EQ(versus->get_match_kind(), 1);
    EXPECT_EQ(versus->get_win_streak(winner), 1);
    EXPECT_FALSE(versus->has_streak_winner());  // undecided
    const TraceData& trace = versus->get_trace_recorder()->header;
    ASSERT_EQ(trace.charas.size(), 2u);
    EXPECT_EQ(trace.charas[winner].win_streak, 1);
    EXPECT_EQ(trace.charas[1 - winner].win_streak, 0);

    const std::string log = s.finish();
    EXPECT_EQ(log.find("not found."), std::string::npos) << log;
    EXPECT_EQ(log.find("trace data error"), std::string::npos) << log;
    EXPECT_EQ(s.leaks(), 0u);
}

// In free training the evade indicator runs beside the fight: the player's kick and guard
// together start the sample low attack (kind 3, attribute bit 0), whose arrow is "up", seen from the right of the dummy
// "down"; the punch's attack carries no evade attribute and gives none.
TEST_F(VersusStreakHost, TheEvadeIndicatorGivesTheLowAttacksSide)
{
    std::string error;
    void (*start_mode)(int32_t, uint8_t) = nullptr;
    TaskTrnVs* (*trn_vs)() = nullptr;
    TaskGameYokeDisp* (*yoke)() = nullptr;
    void* (*manager)() = nullptr;
    const void* (*detail)(void*, int32_t) = nullptr;
    int32_t (*motion_id)(const void*) = nullptr;
    ASSERT_TRUE(s.start(&error, 0, [&] {
        start_mode = reinterpret_cast<void (*)(int32_t, uint8_t)>(s.symbol("_Z19start_training_modeih"));
        trn_vs = reinterpret_cast<TaskTrnVs* (*)()>(s.symbol("_Z15get_trn_vs_taskv"));
        yoke = reinterpret_cast<TaskGameYokeDisp* (*)()>(s.symbol("_Z18get_game_yoke_dispv"));
        manager = reinterpret_cast<void* (*)()>(s.symbol("_Z18get_rob_managementv"));
        detail = reinterpret_cast<const void* (*)(void*, int32_t)>(s.symbol("_ZN13RobManagement14get_rob_detailEi"));
        motion_id = reinterpret_cast<int32_t (*)(const void*)>(s.symbol("_ZNK9RobDetail13get_motion_idEv"));
    })) << error;
    ASSERT_TRUE(start_mode && trn_vs && yoke && manager && detail && motion_id) << s.finish();
    ASSERT_TRUE(to_main_menu(s)) << s.finish();
    start_mode(8, 0);  // free training
    ASSERT_TRUE(s.until([&] { return trn_vs()->state == 4; }, 3000, kDecide, 40)) << s.finish();
    s.wait(120);
    const int32_t side = trn_vs()->player_side;
    ASSERT_TRUE(side == 0 || side == 1) << s.finish();
    const YokeIndicator& indicator = yoke()->indicators[side];
    // Presses a button on the player's pad and watches the indicator while the motion it started
    // plays: per frame the kind it gave, counted against the side the player stood on (the
    // lunge may carry the player past the dummy on screen).
    std::set<int32_t> seen;
    auto watch = [&](uint32_t button, uint32_t motion) {
        std::map<std::pair<int32_t, bool>, int> kinds;  // (kind, on the right): frames
        if (side == 0) s.step(button, 0); else s.step(0, button);
        for (int i = 0; i < 60; ++i) {
            s.step();
            seen.insert(motion_id(detail(manager(), side)));
            if (uint32_t(motion_id(detail(manager(), side))) != motion) continue;
            ++kinds[{indicator.kind, indicator.on_right != 0}];
        }
        return kinds;
    };
    const auto punch = watch(0x1, datagen::kSampleAttackMotion);
    s.wait(60);
    const auto low = watch(0x2 | 0x4, datagen::kSampleLowAttackMotion);  // kick and guard
    const std::string log = s.finish();
    ASSERT_FALSE(punch.empty()) << ::testing::PrintToString(seen);
    ASSERT_FALSE(low.empty()) << ::testing::PrintToString(seen);
    for (const auto& [kind_side, frames] : punch) EXPECT_EQ(kind_side.first, -1) << frames;
    // Attribute bit 0: up on the left of the dummy, down on its right.
    for (const auto& [kind_side, frames] : low) EXPECT_EQ(kind_side.first, kind_side.second ? 1 : 0) << frames;
    EXPECT_EQ(log.find("not found."), std::string::npos) << log;
    EXPECT_EQ(s.leaks(), 0u);
}

}  // namespace versus_streak_host
