// Whole runs of kovra-host on the sample root that end where a module's stop or a soft reset
// meets what the run left behind: every page of the options menu open or left when the run
// stops, the soft reset after a console-start match and from the main menu, and the console
// start's select screen after a reset there or in a fight.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "tests/host/menu_session.h"
#include "tests/support/build_paths.h"
#include "tests/support/host_log_check.h"

namespace stop_and_reset_host {

using menu_session::kCancel;
using menu_session::kDecide;
using menu_session::kDown;
using menu_session::kLeft;
using menu_session::kRight;
using menu_session::kStart;
using menu_session::kSoftResetChord;
using menu_session::PadLine;
using menu_session::script_text;
using menu_session::sorted;
using menu_session::taps;
using menu_session::TempRoot;

// Pad 0's soft-reset chord from `frame` on, then start with it.
void soft_reset_chord(std::vector<PadLine>* pads, int frame)
{
    pads->push_back({frame, 0, kSoftResetChord});
    pads->push_back({frame + 2, 0, kSoftResetChord | kStart});
    pads->push_back({frame + 3, 0, 0});
}

struct Outcome {
    int status = -1;
    std::string out;
};

Outcome run(const std::vector<PadLine>& pads, const std::string& arguments)
{
    TempRoot dir;
    Outcome r;
    if (dir.dir.empty()) return r;
    {
        std::ofstream file(dir.dir + "/pads.txt");
        file << script_text(pads);
    }
    const menu_session::HostRun h = menu_session::run_host("--root '" + std::string(test_sample_root_path()) +
                                                           "' --pads '" + dir.dir + "/pads.txt' " + arguments);
    r.status = h.status;
    r.out = h.out;
    return r;
}

// A run that stopped cleanly: status 0, the summary, and the module heap empty at the stop (its
// leak line names the blocks a static of the module still held; their destructors at unload
// would run on the freed heap).
void expect_clean_stop(const Outcome& r)
{
    ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.out;
    EXPECT_NE(r.out.find("\nkovra-host: ok: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("<<<< Module Stop End >>>>"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("memory block leak count"), std::string::npos) << r.out;
}

// The main menu's options row (seven rows down), then the options menu's cursor 0 to 5 rows
// down and decide: the page is open when the run stops at frame 1200, or (second pass) left with
// cancel first. The staff roll's credits were made on the module heap, at its first draw, in a
// local static whose destructor ran at unload on the freed heap (from three rows down on: SIGSEGV
// right after "<<<< Module Stop End >>>>", no summary).
TEST(ModuleStopHost, EveryOptionsPageOpenOrLeftWhenTheRunStops)
{
    for (int row = 0; row <= 5; ++row)
        for (bool leave : {false, true}) {
            SCOPED_TRACE(std::to_string(row) + " rows down in the options menu" + (leave ? ", left" : ", open"));
            std::vector<PadLine> pads = menu_session::main_menu_presses();
            taps(&pads, 538, 7, kDown, 2);
            taps(&pads, 552, 1, kDecide, 1);
            taps(&pads, 594, row, kDown, 6);
            taps(&pads, 630, 1, kDecide, 1);
            if (leave) taps(&pads, 900, 1, kCancel, 1);
            const Outcome r = run(pads, "--frames 1200");
            expect_clean_stop(r);
            EXPECT_EQ(unexpected_log_lines(r.out), "");
        }
}

// The console start, one round to win of 10 s: the side that presses decide wins the round on
// time, its start leads to the select screen, and the soft reset there goes back to the title.
// The match's end ended the loser's play; when the loser was the entry side (side 0), the end of
// the game ended it again: "Error: bookkeep_player_end_internal: not start, but end". The title
// after the reset shows the short logo, whose layer the sample root holds.
TEST(SoftResetHost, OnTheSelectScreenAfterEitherSideWonAConsoleMatch)
{
    for (int winner = 0; winner < 2; ++winner) {
        SCOPED_TRACE("winner " + std::to_string(winner));
        std::vector<PadLine> pads = {{0, 0, 0}, {0, 1, 0}};
        for (int f = 30; f < 2600; f += 60) {
            pads.push_back({f, winner, kDecide});
            pads.push_back({f + 5, winner, 0});
            if (f < 900) {
                pads.push_back({f, 1 - winner, kDecide});
                pads.push_back({f + 5, 1 - winner, 0});
            }
        }
        pads.push_back({3000, winner, kStart});
        pads.push_back({3001, winner, 0});
        soft_reset_chord(&pads, 3300);
        const Outcome r = run(sorted(pads), "--options 0x02000A0100C7 --frames 3700");
        expect_clean_stop(r);
        const size_t judged = r.out.find("judge: round 1: time up, winner " + std::to_string(winner));
        const size_t select = r.out.find("sub-mode SELECTOR", judged);
        const size_t reset = r.out.find("\n*** SOFT RESET ***\n", select);
        const size_t title = r.out.find("sub-mode CS_TITLE", reset);
        ASSERT_NE(judged, std::string::npos) << r.out;
        ASSERT_NE(select, std::string::npos) << r.out;
        ASSERT_NE(reset, std::string::npos) << r.out;
        EXPECT_NE(title, std::string::npos) << r.out;
        EXPECT_EQ(unexpected_log_lines(r.out), "");
        EXPECT_EQ(r.out.find("can not find"), std::string::npos) << r.out;
    }
}

// The console start (three rounds to win of 30 s) with the soft reset on the select screen, in a
// fight and twice in a row: PLAYER 1 steps left, PLAYER 0 steps left and decides, then both
// press left, right, decide, start and cancel in turn, and the select screen after the last reset
// leads to a match. The end of GAME kept only the primary user's pad, and the title's direct start
// entered both sides again without giving slot 1 its pad: PLAYER 1's presses did nothing there,
// and once PLAYER 0 had decided the screen waited for it for ever.
TEST(SoftResetHost, TheConsoleStartsSelectScreenAfterAResetTakesBothPads)
{
    struct Case {
        const char* name;
        std::vector<int> resets;  // the frames of the chords
        const char* before;       // what each reset comes after
    };
    const Case cases[] = {
        {"on the select screen", {600}, "mode GAME, sub-mode SELECTOR"},
        {"in a fight", {2310}, "sy_kovra_round01"},
        {"twice in a row", {600, 700}, "mode GAME, sub-mode SELECTOR"},
    };
    const int frames = 3600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PadLine> pads = {{0, 0, 0}, {0, 1, 0}};
        for (const PadLine& press : {PadLine{500, 1, kLeft}, {1200, 1, kLeft}, {1300, 0, kLeft}, {1400, 0, kDecide}}) {
            pads.push_back(press);
            pads.push_back({press.frame + 1, press.player, 0});
        }
        const uint32_t turns[] = {kLeft, kRight, kDecide, kStart, kCancel};
        for (int f = 1500, k = 0; f < frames; f += 40, ++k)
            for (int player = 0; player < 2; ++player) {
                pads.push_back({f, player, turns[k % 5]});
                pads.push_back({f + 1, player, 0});
            }
        for (int frame : c.resets) soft_reset_chord(&pads, frame);
        const Outcome r = run(sorted(pads), "--options 0x02001E0300C7 --frames " + std::to_string(frames));
        expect_clean_stop(r);
        size_t at = 0;
        for (size_t i = 0; i < c.resets.size(); ++i) {
            at = r.out.find(c.before, at);
            ASSERT_NE(at, std::string::npos) << "before reset " << i << "\n" << r.out;
            at = r.out.find("\n*** SOFT RESET ***\n", at);
            ASSERT_NE(at, std::string::npos) << "reset " << i << "\n" << r.out;
            at = r.out.find("mode GAME, sub-mode SELECTOR", at);
            ASSERT_NE(at, std::string::npos) << "after reset " << i << "\n" << r.out;
        }
        EXPECT_NE(r.out.find("mode GAME, sub-mode VS", at), std::string::npos) << r.out;
        EXPECT_EQ(unexpected_log_lines(r.out), "");
    }
}

// Option word 0: the soft reset on the main menu goes back to the title, which plays the short
// logo ("logo_xq5_short"; the full one follows only the system start-up), and the title takes
// its start again.
TEST(SoftResetHost, FromTheMainMenuTheTitleFindsEveryLayer)
{
    std::vector<PadLine> pads = menu_session::main_menu_presses();
    soft_reset_chord(&pads, 600);
    taps(&pads, 900, 1, kStart, 1);
    const Outcome r = run(pads, "--frames 1100");
    expect_clean_stop(r);
    const size_t menu = r.out.find("sub-mode MENU_MAIN");
    ASSERT_NE(menu, std::string::npos) << r.out;
    const size_t title = r.out.find("sub-mode CS_TITLE", menu);
    ASSERT_NE(title, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("start accepted on the title", title), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("can not find"), std::string::npos) << r.out;
    EXPECT_EQ(unexpected_log_lines(r.out), "");
}

}  // namespace stop_and_reset_host
