// Whole runs of kovra-host on the sample root that no hand-written script plays: the console
// start's end of a match, the home start's pick when the select time runs out, the boss and the
// English presentation, and a soak of random pads from fixed seeds on the console start, the
// arcade route, the versus route and the options menu. The soak of `make test` plays one seed per
// route; `make soak` sets KOVRA_SOAK=long and plays several seeds per route, longer, and with the
// mixed pads (soft resets among them) every start path, team-battle course and score-attack route,
// and the start routes with soft resets of their own, each of which must lead to a match again
// (RandomPadSoakLongHost); KOVRA_SOAK_ROUTE keeps only the runs whose route's name holds its text.
// KOVRA_SOAK_JOBS host processes run at once (1 when unset).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

#include "tests/host/menu_session.h"
#include "tests/support/build_paths.h"
#include "tests/support/host_log_check.h"

namespace random_pad_soak {

using menu_session::TempRoot;

constexpr uint32_t kDecide = 0x1, kStart = 0x100, kDown = 0x2000;

using menu_session::kSoftResetChord;
using menu_session::PadLine;
using menu_session::script_text;
using menu_session::sorted;
using menu_session::taps;

// Both players press decide for five frames in every 60, from frame `from` on: the console start's
// title and select screens take the cursors' characters and stage; in a fight the sample control
// script answers each press with its attack, so the fighters knock each other out.
std::vector<PadLine> decide_pads(int from, int frames)
{
    std::vector<PadLine> lines = {{0, 0, 0}, {0, 1, 0}};
    for (int f = from; f < frames; f += 60)
        for (int player = 0; player < 2; ++player) {
            lines.push_back({f, player, kDecide});
            lines.push_back({f + 5, player, 0});
        }
    return lines;
}

struct HostOutcome {
    int status = -1;
    std::string out;
};

// kovra-host on the sample root in its own directory (the run's files outside the root, such as
// shader_used.txt, go there), with the pad script given; the module's log and the host's lines.
HostOutcome run_host(const std::string& dir, const std::string& pads, const std::string& arguments)
{
    {
        std::ofstream file(dir + "/pads.txt");
        file << pads;
    }
    const std::string command = "cd '" + dir + "' && '" + test_run_host_path() + "' --root '" + test_sample_root_path() +
                                "' --pads pads.txt " + arguments + " 2>&1";
    HostOutcome r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    r.status = pclose(pipe);
    return r;
}

bool ran_ok(const HostOutcome& r) { return WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0; }

// What a run did, read from its log: the host's mode lines, the judged rounds (each at the frame of
// the host line after it) and the sounds that mark the phases of a match.
struct Event {
    enum Kind { kSubMode, kRound, kRoundCall, kWinJingle, kChallenger } kind;
    int frame;
    std::string text;  // the sub-mode ("GAME VS"), the judge line, or the sound
    int round = 0;     // a round's number
    int winner = 2;    // a round's winner side, 2 for none
};

struct RunLog {
    std::vector<Event> events;
    int frames_run = 0;
};

RunLog read_log(const std::string& out)
{
    static const std::regex mode_line(R"(^kovra-host: frame (\d+): mode (\S+), sub-mode (\S+)$)");
    static const std::regex sound_line(R"(^kovra-host: frame (\d+): sound_player_start (\S+)$)");
    static const std::regex frame_line(R"(^kovra-host: frame (\d+): )");
    static const std::regex judge_line(R"(^judge: round (\d+): [a-z -]+, winner (\d), vitality)");
    static const std::regex summary(R"(^kovra-host: (?:ok|FAILED): (\d+) frames run)");
    RunLog log;
    std::istringstream lines(out);
    std::string line;
    std::vector<size_t> unframed;  // judged rounds waiting for the frame of the next host line
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, m, judge_line)) {
            log.events.push_back({Event::kRound, -1, line, std::stoi(m[1]), std::stoi(m[2])});
            unframed.push_back(log.events.size() - 1);
            continue;
        }
        if (std::regex_search(line, m, summary)) log.frames_run = std::stoi(m[1]);
        if (!std::regex_search(line, m, frame_line)) continue;
        const int frame = std::stoi(m[1]);
        for (size_t i : unframed) log.events[i].frame = frame;
        unframed.clear();
        if (std::regex_match(line, m, mode_line)) {
            log.events.push_back({Event::kSubMode, frame, m[2].str() + " " + m[3].str()});
        } else if (std::regex_match(line, m, sound_line)) {
            const std::string sound = m[2];
            if (sound.find("/kovra_jng_win") != std::string::npos || sound.find("/kovra_jng_los.adx") != std::string::npos)
                log.events.push_back({Event::kWinJingle, frame, sound});
            else if (sound.find("/kovra_jng_cha.adx") != std::string::npos)
                log.events.push_back({Event::kChallenger, frame, sound});
            else if (sound.rfind("sy_kovra_round0", 0) == 0 || sound == "sy_kovra_sudden_death")
                log.events.push_back({Event::kRoundCall, frame, sound});
        }
    }
    for (size_t i : unframed) log.events[i].frame = log.frames_run;
    return log;
}

// The frame at which the run entered `sub_mode` the n-th time (from 0), -1 when it did not.
int entered(const RunLog& log, const std::string& sub_mode, int n = 0)
{
    for (const Event& e : log.events)
        if (e.kind == Event::kSubMode && e.text == sub_mode && n-- == 0) return e.frame;
    return -1;
}

int first_of(const RunLog& log, Event::Kind kind, int from = 0)
{
    for (const Event& e : log.events)
        if (e.kind == kind && e.frame >= from) return e.frame;
    return -1;
}

std::string judged(const RunLog& log)
{
    std::string text;
    for (const Event& e : log.events)
        if (e.kind == Event::kRound) text += e.text.substr(0, e.text.find(", checksum")) + "\n";
    return text;
}

// ---- the console start's end of a match ----------------------------------------------------

// On decide presses the fighters knock each other out in every round: each round a draw for
// both until both have their rounds to win, then a sudden-death round whose double knock-out goes
// to side 0. The winner's caption then waits: its wait ends on a skip (start) of the winner's
// pad, or on the end of the winner scene with every stream silent, and the host's streams play
// until stopped. So without a start the run stays in VS; the loser's start does nothing; the
// winner's start ends the game for both, and the select screen follows.
TEST(ConsoleMatchEndHost, ADecidedMatchWaitsForItsWinnersStartThenTheSelectScreenFollows)
{
    struct Case {
        const char* options;
        const char* rounds;  // the judge lines without checksums
    };
    const Case cases[] = {
        {"0x02000A0100C7",
         "judge: round 1: draw, winner 2, vitality 0 0\njudge: round 2: knock-out, winner 0, vitality 0 0\n"},
        {"0x02000A0200C7",
         "judge: round 1: draw, winner 2, vitality 0 0\njudge: round 2: draw, winner 2, vitality 0 0\n"
         "judge: round 3: knock-out, winner 0, vitality 0 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        TempRoot dir;
        ASSERT_FALSE(dir.dir.empty());
        const int frames = 6500;
        const HostOutcome waiting = run_host(dir.dir, script_text(decide_pads(30, frames)),
                                     std::string("--options ") + c.options + " --frames " + std::to_string(frames));
        ASSERT_TRUE(ran_ok(waiting)) << waiting.out;
        EXPECT_EQ(unexpected_log_lines(waiting.out), "");
        const RunLog log = read_log(waiting.out);
        EXPECT_EQ(judged(log), c.rounds) << waiting.out;
        const int jingle = first_of(log, Event::kWinJingle);
        ASSERT_GT(jingle, 0) << waiting.out;
        EXPECT_EQ(entered(log, "GAME VS", 1), -1);
        EXPECT_EQ(entered(log, "GAME SELECTOR", 1), -1) << waiting.out;
        EXPECT_NE(waiting.out.find("ended in mode GAME, sub-mode VS"), std::string::npos) << waiting.out;

        // The same pads, with the loser's start and then the winner's.
        std::vector<PadLine> pads = decide_pads(30, frames);
        const int loser_start = jingle + 600, winner_start = jingle + 1200;
        pads.push_back({loser_start, 1, kStart});
        pads.push_back({loser_start + 1, 1, 0});
        pads.push_back({winner_start, 0, kStart});
        pads.push_back({winner_start + 1, 0, 0});
        const HostOutcome pressed =
            run_host(dir.dir, script_text(sorted(pads)),
                     std::string("--options ") + c.options + " --frames " + std::to_string(winner_start + 300));
        ASSERT_TRUE(ran_ok(pressed)) << pressed.out;
        const RunLog after = read_log(pressed.out);
        EXPECT_EQ(judged(after), c.rounds);
        const int selector = entered(after, "GAME SELECTOR", 1);
        EXPECT_GT(selector, winner_start) << pressed.out;
        EXPECT_LT(selector, winner_start + 30) << pressed.out;
    }
}

// ---- what is picked is what is reported and drawn ------------------------------------------

// The home start's script up to its first decide on the character select, then no pads: the
// select time runs out and the cursor decides on the character under it, 18 for side 0. The host
// is told the character the match then loads.
TEST(PickReportHost, TheHomeStartsTimedOutPickIsReportedAsPlayed)
{
    TempRoot dir;
    ASSERT_FALSE(dir.dir.empty());
    std::ifstream file(std::string(test_source_dir()) + "/host/home_pads.txt");
    std::string pads, line;
    while (std::getline(file, line))
        if (!line.empty() && line[0] != '#' && std::stoi(line) <= 401) pads += line + "\n";
    const HostOutcome r = run_host(dir.dir, pads, "--options 0x010000000000 --frames 2400");
    ASSERT_TRUE(ran_ok(r)) << r.out;
    EXPECT_EQ(unexpected_log_lines(r.out), "");
    std::smatch chosen;
    ASSERT_TRUE(std::regex_search(r.out, chosen, std::regex(R"(character (\d+) chosen)"))) << r.out;
    EXPECT_EQ(chosen[1], "18") << r.out;
    EXPECT_NE(r.out.find("--- req  objset [GUL_BODY]", size_t(chosen.position(0))), std::string::npos) << r.out;
}

// The boss (character 20, two cells below the first cursor's) on the console start, and the
// English presentation's boot: no layout the presentation asks for is missing.
TEST(PickReportHost, TheBossAndTheEnglishPresentationFindEveryLayer)
{
    TempRoot dir;
    ASSERT_FALSE(dir.dir.empty());
    std::vector<PadLine> pads = decide_pads(510, 3000);
    for (int f : {450, 470}) {
        pads.push_back({f, 0, kDown});
        pads.push_back({f + 5, 0, 0});
    }
    // Byte 7's high half unlocks the boss.
    const HostOutcome boss = run_host(dir.dir, script_text(sorted(pads)), "--options 0x100002000A0100C7 --frames 3000");
    ASSERT_TRUE(ran_ok(boss)) << boss.out;
    EXPECT_NE(boss.out.find("character 20 chosen"), std::string::npos) << boss.out;
    EXPECT_NE(boss.out.find("--- req  objset [VXL_BODY]"), std::string::npos) << boss.out;
    EXPECT_EQ(boss.out.find("can not find"), std::string::npos) << boss.out;
    EXPECT_EQ(unexpected_log_lines(boss.out), "");

    const HostOutcome english = run_host(dir.dir, "", "--options 0x01000000000000 --frames 600");
    ASSERT_TRUE(ran_ok(english)) << english.out;
    EXPECT_NE(english.out.find("sub-mode CS_TITLE"), std::string::npos) << english.out;
    EXPECT_EQ(english.out.find("can not find"), std::string::npos) << english.out;
}

// ---- the soak ------------------------------------------------------------------------------

// A small generator of our own (splitmix64), so that a seed gives the same pads everywhere.
struct Random {
    uint64_t state;
    uint32_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return uint32_t((z ^ (z >> 31)) >> 32);
    }
    int range(int low, int high) { return low + int(next() % uint32_t(high - low + 1)); }
};

// The longest a player goes without pressing start, and the longest idle stretch of the mixed
// pads (during which nobody presses start either).
constexpr int kStartGap = 600;
constexpr int kLongestIdle = 1500;

constexpr uint32_t kAllButtons = 0xF30F | kStart;  // every button the pads press, start too

// Each player's buttons change after 3 to 40 frames: decide, cancel, guard, punch, the button
// 0x200 (which leaves the button assignment's test view) and each direction held with a chance of
// 1 in 5, start pressed with a chance of 1 in 16 and at the latest kStartGap frames after that
// player's last start. The mixed pads break that pattern now and then, each change choosing one
// of: a burst of mashing (the buttons change every frame or two for 20 to 120 frames), buttons
// held for 200 to 1500 frames, every button at once for 5 to 60 frames, an idle stretch of 300 to
// kLongestIdle frames, start alone at a random moment, and (player 0) the soft-reset chord:
// 0x200, 0x40 and 0x80 held, then start pressed with them.
class RandomPads {
public:
    RandomPads(uint64_t seed, bool mixed) : random_{seed}, mixed_(mixed) {}
    uint32_t buttons(int player, int frame)
    {
        Player& p = players_[player];
        if (frame < p.next) return p.held;
        if (frame < p.mash_end) {
            p.held = random_.next() & kAllButtons & ~kStart;
            p.next = frame + random_.range(1, 2);
            return p.held;
        }
        if (p.chord) {
            p.held = kSoftResetChord | kStart;
            p.next = frame + 1;
            p.chord = false;
            return p.held;
        }
        // A player overdue for a start gets the ordinary pads, which press it.
        const bool overdue = frame - p.last_start > kStartGap - 40;
        const int kind = mixed_ && !overdue ? random_.range(0, 199) : 0;
        if (kind < 140) {
            normal(p, frame);
        } else if (kind < 156) {
            p.mash_end = frame + random_.range(20, 120);
            p.held = 0;
            p.next = frame + 1;
        } else if (kind < 168) {
            normal(p, frame);
            p.next = frame + random_.range(200, kLongestIdle);
        } else if (kind < 176) {
            p.held = kAllButtons;
            p.last_start = frame;
            p.next = frame + random_.range(5, 60);
        } else if (kind < 188) {
            p.held = 0;
            p.next = frame + random_.range(300, kLongestIdle);
        } else if (kind < 198 || player != 0) {
            p.held = kStart;
            p.last_start = frame;
            p.next = frame + random_.range(1, 3);
        } else {
            p.held = kSoftResetChord;
            p.next = frame + 2;
            p.chord = true;
            p.last_start = frame;
        }
        return p.held;
    }
    // The longest gap between two starts of a player that the checks must allow.
    int start_gap() const { return mixed_ ? kStartGap + kLongestIdle : kStartGap; }

private:
    struct Player {
        uint32_t held = 0;
        int next = 0;
        int last_start = 0;
        int mash_end = 0;
        bool chord = false;
    };
    void normal(Player& p, int frame)
    {
        static const uint32_t kButtons[] = {0x1, 0x2, 0x4, 0x8, 0x200, 0x1000, 0x2000, 0x4000, 0x8000};
        p.held = 0;
        for (uint32_t b : kButtons)
            if (random_.range(0, 4) == 0) p.held |= b;
        if (random_.range(0, 15) == 0 || frame - p.last_start > kStartGap - 40) {
            p.held |= kStart;
            p.last_start = frame;
        }
        p.next = frame + random_.range(3, 40);
    }
    Random random_;
    bool mixed_;
    Player players_[2];
};

// Where a reset route takes the soft-reset chord: on the select screen, in a fight, or on the
// select screen and again on the one the reset leads to; then, once a match has been reached,
// again at the next such place.
enum class ResetAt { kNowhere, kSelectScreen, kFight, kTwice };

// The most frames a reset route may take from the title a soft reset returns to up to the next
// match (on the arcade start the title, the notice and the menus come before its select screen;
// the seeds of the soak take up to about 1100).
constexpr int kResetToMatch = 2000;

// A route: its option word, the scripted presses that take the title to its first screen (in
// frame order, played up to `from`), the rules of its matches where the option word gives them,
// whether the menu mode plays the options menu (its rows in turn, then random pads in it), and
// where it takes soft resets of its own.
struct Route {
    std::string name;
    uint64_t options;
    std::vector<PadLine> prefix;
    int from;
    int rounds_to_win;  // 0 when the players' settings decide it
    int round_frames;   // the round time in frames, 0 when the players' settings decide it
    bool options_menu = false;
    ResetAt reset_at = ResetAt::kNowhere;
};

// The lines of a pad script of host/ before `from`.
std::vector<PadLine> script_prefix(const char* name, int from)
{
    std::vector<PadLine> lines;
    std::istringstream in(menu_session::script_file(name));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        PadLine l{};
        std::string buttons;
        if (!(fields >> l.frame >> l.player >> buttons) || l.frame >= from) continue;
        l.buttons = uint32_t(std::stoul(buttons, nullptr, 0));
        lines.push_back(l);
    }
    return lines;
}

// The console start (2 rounds to win, 10-second rounds; the title goes straight to the select
// screen), the arcade run (the title, the notice and the main menu's first row), the main menu's
// versus with both players up to their select screen, and the options menu (the main menu's
// eighth row).
Route console_route() { return {"console start", 0x02000A0200C7ull, {}, 0, 2, 600}; }
Route arcade_route() { return {"arcade route", 0, {}, 0, 0, 0}; }
Route versus_route() { return {"versus route", 0, script_prefix("menu_versus_pads.txt", 640), 640, 0, 0}; }
Route options_route()
{
    Route r{"options menu", 0, menu_session::main_menu_presses(), 560, 0, 0, true};
    taps(&r.prefix, 538, 7, kDown, 2);
    taps(&r.prefix, 552, 1, kDecide, 1);
    return r;
}
// The home console's start; each of the twenty team-battle courses (arcade, the team-battle row,
// its settings, the course); the score attack's three routes, and its first route with the
// one-life button (0x800) held while the menu closes.
Route home_route() { return {"home console", 0x010000000000ull, {}, 0, 0, 0}; }
Route team_course_route(int course)
{
    Route r{"team course " + std::to_string(course), 0, {}, 0, 0, 0};
    r.from = menu_session::team_course_presses(&r.prefix, course);
    return r;
}
// A start route with soft resets of its own.
Route reset_route(Route route, ResetAt at)
{
    static const char* const kWhere[] = {"", "on the select screen", "in a fight", "twice in a row"};
    route.name += ", resets " + std::string(kWhere[int(at)]);
    route.reset_at = at;
    return route;
}
Route score_attack_route(int route, bool one_life)
{
    Route r{"score attack route " + std::to_string(route) + (one_life ? ", one life" : ""), 0, menu_session::main_menu_presses(), 0, 0, 0};
    taps(&r.prefix, 538, 1, kDecide, 1);
    taps(&r.prefix, 580, 1, kDown, 1);
    taps(&r.prefix, 582, 1, kDecide, 1);
    taps(&r.prefix, 624, route, kDown, 6);
    const int decide = 630 + 6 * route;
    if (one_life) {
        r.prefix.push_back({decide - 5, 0, 0x800});
        taps(&r.prefix, decide, 1, kDecide, 1, 0x800);
        r.prefix.push_back({decide + 150, 0, 0});
        r.from = decide + 151;
    } else {
        taps(&r.prefix, decide, 1, kDecide, 1);
        r.from = decide + 2;
    }
    return r;
}

// What a play of the pads did: the modes and sub-modes it went through ("GAME VS", each on a
// line) and its judged rounds with their checksums.
struct Played {
    std::string modes;
    std::string rounds;
    int options_pages = 0;  // pages of the options menu opened by the scripted row and decide
    int resets = 0;         // soft-reset chords of a reset route
};

Played played(const RunLog& log)
{
    Played p;
    for (const Event& e : log.events) {
        if (e.kind == Event::kSubMode) p.modes += e.text + "\n";
        if (e.kind == Event::kRound) p.rounds += e.text + "\n";
    }
    return p;
}

// The route played in-process: its scripted presses, then random pads in the game's modes; where
// the pads have left the route, for the title or the main menu, start and decide take it up again
// (the main menu keeps the row last chosen). On the options route the menu mode plays the options
// menu: at each opening its cursor goes one row further down (the rows in turn) and decides,
// random pads without cancel play the page for 300 frames (not the button assignment's), then
// cancel (with the presses that leave the button assignment) leaves the options, and where it
// does not, the soft-reset chord. A reset route plays the chord on pad 0 at its place: 60 frames
// into a select screen, or 200 frames after the first round's call of a fight; after one (two on
// the route of two in a row) it waits for a match before the next, and it takes none in the last
// kResetToMatch frames; after a reset its scripted presses from the main menu on are played again
// from the menu's next entry, so that it starts the same play again, and up to the next match
// both players press decide in the game's screens (5 frames in every 60). The presses made, as a
// pad script of kovra-host, what the play did, and the module's log.
std::string route_pads(const Route& route, uint64_t seed, bool mixed, int frames, Played* play, std::string* log_out,
                       std::string* error)
{
    menu_session::MenuSession s(test_sample_root_path());
    if (!s.start(error, route.options)) return "";
    auto mode = s.symbol<const char*()>("_Z17get_cur_mode_namev");
    auto sub_mode = s.symbol<const char*()>("_Z21get_cur_sub_mode_namev");
    auto options_alive = s.symbol<bool()>("_Z17option_task_alivev");
    if (!mode || !sub_mode || !options_alive) {
        *error = "the module has no get_cur_mode_name, get_cur_sub_mode_name or option_task_alive";
        s.finish();
        return "";
    }
    std::vector<PadLine> prefix = sorted(route.prefix);
    std::string last;
    RandomPads random(seed, mixed);
    uint32_t held[2] = {0, 0};
    size_t next = 0;
    int opened_at = -1, openings = 0;
    // A reset route: the frame of the sub-mode's entry, of the fight's first round call (-1 before
    // it) and of the chord being played (-1 none), and the resets still to take before a match.
    const int resets_per_match = route.reset_at == ResetAt::kTwice ? 2 : 1;
    int entered_at = 0, round_call = -1, chord = -1, resets_due = resets_per_match;
    // The first entry of the main menu, and the frames the scripted presses are played late by.
    int menu_at = -1, late = 0;
    bool replay_due = false, to_match = false;
    for (int f = 0; f < frames && !s.ended(); ++f) {
        const std::string m = mode();
        const std::string now = m + " " + sub_mode();
        if (now != last) {
            play->modes += now + "\n";
            entered_at = f;
            round_call = -1;
            if (now == "GAME VS") resets_due = resets_per_match, to_match = false;
            if (now == "MENU MENU_MAIN" && menu_at < 0) {
                menu_at = f;
            } else if (now == "MENU MENU_MAIN" && replay_due && menu_at < route.from) {
                late = f - menu_at;
                replay_due = false;
                for (next = 0; next < prefix.size() && prefix[next].frame < menu_at; ++next) {}
                held[0] = held[1] = 0;
            }
        }
        last = now;
        if (route.reset_at != ResetAt::kNowhere && chord < 0 && resets_due > 0 && f >= route.from &&
            f < frames - kResetToMatch) {
            const bool place = route.reset_at == ResetAt::kFight ? round_call >= 0 && f == round_call + 200
                                                                 : now == "GAME SELECTOR" && f - entered_at == 60;
            if (place) chord = f, --resets_due, ++play->resets, replay_due = to_match = true;
        }
        const bool options = route.options_menu && m == "MENU" && options_alive();
        if (options && opened_at < 0) opened_at = f, ++openings;
        if (options && f - opened_at == 90) ++play->options_pages;
        if (!options) opened_at = -1;
        if (f - late < route.from) {
            for (; next < prefix.size() && prefix[next].frame <= f - late; ++next) held[prefix[next].player] = prefix[next].buttons;
        } else if (chord >= 0) {
            const int t = f - chord;
            held[0] = t < 2 ? kSoftResetChord : t == 2 ? kSoftResetChord | kStart : 0;
            held[1] = 0;
            if (t == 3) chord = -1;
        } else if (to_match && m == "GAME") {
            held[0] = held[1] = f % 60 < 5 ? kDecide : 0;
        } else if (m == "STARTUP") {
            held[0] = f % 120 < 3 ? kStart : f % 120 >= 60 && f % 120 < 63 ? kDecide : 0;
            held[1] = 0;
        } else if (options && f - opened_at < 100) {
            const int t = f - opened_at - 40, rows = (openings - 1) % 6;
            held[0] = t >= 0 && t % 6 == 0 && t / 6 < rows ? kDown : t == 50 ? kDecide : 0;
            held[1] = 0;
        } else if (options && f - opened_at >= 1500) {
            // Still in the options (random pads can change the decide and cancel buttons' meaning
            // on the button assignment): the soft-reset chord, every 200 frames.
            const int t = (f - opened_at - 1500) % 200;
            held[0] = t < 2 ? kSoftResetChord : t == 2 ? kSoftResetChord | kStart : 0;
            held[1] = 0;
        } else if (options && f - opened_at >= 400) {
            // Cancel until the options close (the main menu's decide opens them again); on the
            // button assignment start opens its test view, 0x200 goes back and decide leaves it.
            static const uint32_t kLeave[6] = {menu_session::kCancel, menu_session::kCancel, kStart, 0x200,
                                               menu_session::kCancel, kDecide};
            const int t = f - opened_at - 400;
            held[0] = t % 30 < 2 ? kLeave[t / 30 % 6] : 0;
            held[1] = 0;
        } else if (m == "MENU" && !options) {
            held[0] = held[1] = f % 60 < 3 ? kDecide : 0;
        } else if (options) {
            // Random pads in the page, without cancel (which would leave it); none on the button
            // assignment, where they would change what the buttons mean.
            const bool assignment = (openings - 1) % 6 == 1;
            held[0] = assignment ? 0 : random.buttons(0, f) & ~menu_session::kCancel;
            held[1] = assignment ? 0 : random.buttons(1, f) & ~menu_session::kCancel;
        } else {
            held[0] = random.buttons(0, f);
            held[1] = random.buttons(1, f);
        }
        const size_t calls = s.mark();
        s.step(held[0], held[1]);
        if (now == "GAME VS" && round_call < 0 && s.sounded("sy_kovra_round01", calls)) round_call = f;
    }
    *log_out = s.finish();
    std::istringstream log(*log_out);
    std::string line;
    while (std::getline(log, line))
        if (line.rfind("judge: ", 0) == 0) play->rounds += line + "\n";
    return s.script();
}

// Phases of a match after its deciding round, in frames: the judge call (181) and the short replay
// (240) with their fades, the winner's pause (20), its caption until the winner's start, the
// continue countdown (ten counts of 60 frames), the game-over scene until a start, and the hand-over
// to the next screen or match; `start_gap` the longest a player goes without a start.
int after_decided(int start_gap) { return 181 + 240 + 120 + 20 + start_gap + 660 + start_gap + 240; }
// A round in frames besides its time: the round call and the ready and go calls (152 control
// steps), and the frame the judge line waits for.
constexpr int kRoundCalls = 152 + 8;
// A sudden-death round's time in frames, whatever the option word gives the other rounds.
constexpr int kSuddenDeathFrames = 900;
int round_time(const Route& route, bool sudden_death) { return sudden_death ? kSuddenDeathFrames : route.round_frames; }

// The longest a console-start VS may last: the loading and the stage and entry scenes (1200
// frames at most, each scene skipped by a start), at most twice the rounds to win of rounds (the
// last a sudden-death one), each with its calls, its time, its judge call, replay and fades, and
// the end of the match.
int longest_vs(const Route& route, int start_gap)
{
    const int phases = kRoundCalls + 181 + 240 + 120;
    return 1200 + start_gap + (2 * route.rounds_to_win - 1) * (phases + round_time(route, false)) +
           phases + round_time(route, true) + after_decided(start_gap);
}

// The checks of one run: every match is decided (its win jingle comes once one side has more
// won rounds than the other and at least the rounds to win), unless a challenger interrupts it
// or the players leave it from the pause; a decided match is left, for the next screen or the
// next match, within what its phases allow; on the console start, whose matches have no pause,
// every round is judged within its time. Returns the number of decided matches.
int check_matches(const Route& route, int start_gap, const RunLog& log, const std::string& out)
{
    int decided = 0;
    int wins[2] = {0, 0};
    int rounds = 0;
    int decided_at = -1;  // the frame of the deciding round of the match being left
    int round_call = -1;
    int last_round = -1;  // the frame of the last judged round
    int vs_entered = -1;
    bool in_vs = false;
    bool sudden_death = false;  // the last round call was a sudden-death round's
    auto left = [&](int frame) {
        if (decided_at >= 0) {
            EXPECT_LE(frame - decided_at, after_decided(start_gap)) << route.name << ": a match decided at frame " << decided_at
                                                         << " was left at frame " << frame << "\n" << out;
        }
        decided_at = -1;
        wins[0] = wins[1] = rounds = 0;
    };
    for (const Event& e : log.events) {
        switch (e.kind) {
        case Event::kSubMode:
            if (in_vs) {
                left(e.frame);
                if (route.round_frames > 0) {
                    EXPECT_LE(e.frame - vs_entered, longest_vs(route, start_gap)) << route.name << ": VS from frame " << vs_entered;
                }
            }
            in_vs = e.text == "GAME VS";
            vs_entered = e.frame;
            break;
        case Event::kRoundCall:
            // A first round's call starts a match in the same VS (a continue's or a rematch's).
            if (e.text == "sy_kovra_round01" && decided_at >= 0) left(e.frame);
            round_call = e.frame;
            sudden_death = e.text == "sy_kovra_sudden_death";
            break;
        case Event::kRound:
            EXPECT_EQ(e.round, rounds + 1) << route.name << ": " << e.text << "\n" << out;
            rounds = e.round;
            last_round = e.frame;
            for (int side = 0; side < 2; ++side) wins[side] += e.winner == side || e.winner == 2;
            if (route.round_frames > 0 && round_call >= 0) {
                EXPECT_LE(e.frame - round_call, kRoundCalls + round_time(route, sudden_death)) << route.name << ": " << e.text;
            }
            if (route.rounds_to_win > 0) {
                EXPECT_LE(rounds, 2 * route.rounds_to_win) << route.name << ": " << e.text;
            }
            break;
        case Event::kWinJingle:
            EXPECT_NE(wins[0], wins[1]) << route.name << ": a match ended level at frame " << e.frame << "\n" << out;
            EXPECT_GE(std::max(wins[0], wins[1]), std::max(route.rounds_to_win, 1))
                << route.name << ": a match ended at frame " << e.frame << "\n" << out;
            ++decided;
            decided_at = last_round >= 0 ? last_round : e.frame;
            break;
        case Event::kChallenger:
            wins[0] = wins[1] = rounds = 0;
            decided_at = -1;
            break;
        }
    }
    if (in_vs && decided_at >= 0 && log.frames_run - decided_at > after_decided(start_gap))
        ADD_FAILURE() << route.name << ": the match decided at frame " << decided_at << " was never left\n" << out;
    if (in_vs && route.round_frames > 0) {
        EXPECT_LE(log.frames_run - vs_entered, longest_vs(route, start_gap)) << route.name << ": VS from frame " << vs_entered;
    }
    return decided;
}

// The game's own lines that random pads bring about.
const std::vector<ExpectedLine> kKnownLines = {
    {"trace data error",
     "a match cut short (by the run's stop, or by the pause's end) ends its recording in the middle of a round, "
     "and the recorder's read-back of the trace, whose only effect is its messages, refuses the unfinished round"},
};

// Lines that mark a fault: those of the common check, any line saying ERROR, a trap or an
// assertion, in any case, and the module heap's leak line at the stop (a static of the module
// that still held a block would run its destructor on the freed heap at unload); the known lines
// aside.
std::string fault_lines(const std::string& out)
{
    static const std::regex fault(R"(error|trap|assert|memory block leak count)", std::regex::icase);
    std::string found = unexpected_log_lines(out, kKnownLines);
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        bool known = false;
        for (const ExpectedLine& k : kKnownLines) known = known || line.find(k.text) != std::string::npos;
        if (!known && std::regex_search(line, fault) && found.find(line) == std::string::npos) found += line + "\n";
    }
    return found;
}

struct SoakRun {
    Route route;
    uint64_t seed;
    bool mixed;   // the mixed pads (mashing, holds, every button, idle stretches, soft resets)
    int frames;
    int matches;  // decided matches the run must play at least
    std::string pads;
    Played in_process;  // the play that made the pads
    std::string in_process_log;
    HostOutcome host;   // the same pads played by kovra-host
};

// A reset route's checks: the host took each chord the pads' own play made ("*** SOFT RESET ***"),
// and each title after the boot's is followed by a match within kResetToMatch frames.
void check_resets(const SoakRun& s, const RunLog& log)
{
    if (s.route.reset_at == ResetAt::kNowhere) return;
    int taken = 0;
    for (size_t at = s.host.out.find("\n*** SOFT RESET ***\n"); at != std::string::npos;
         at = s.host.out.find("\n*** SOFT RESET ***\n", at + 1))
        ++taken;
    EXPECT_EQ(taken, s.in_process.resets) << s.host.out;
    EXPECT_GT(s.in_process.resets, 0) << s.in_process.modes;
    int titles = 0, title = -1;
    for (const Event& e : log.events) {
        if (e.kind != Event::kSubMode) continue;
        if (e.text == "STARTUP CS_TITLE" && ++titles > 1 && title < 0) title = e.frame;
        if (e.text == "GAME VS" && title >= 0) {
            EXPECT_LE(e.frame - title, kResetToMatch) << "the title at frame " << title << "\n" << s.in_process.modes;
            title = -1;
        }
    }
    EXPECT_EQ(title, -1) << "no match after the title at frame " << title << "\n" << s.in_process.modes;
}

// The host processes a soak runs at once besides its own: KOVRA_SOAK_JOBS (make soak passes its
// JOBS), 1 when unset, as under ctest, whose own jobs already fill the machine.
size_t soak_jobs()
{
    const char* text = std::getenv("KOVRA_SOAK_JOBS");
    const long jobs = text ? std::strtol(text, nullptr, 10) : 1;
    return size_t(std::max(1L, jobs));
}

// Makes each run's pads in this process, one run at a time, and plays them again through
// kovra-host as they are made, `jobs` runs at a time (the in-process play among them); then
// checks each: status 0, a summary, no fault line and the module heap empty at the stop, in both
// plays, and the host plays what the pads' own play did.
void soak(std::vector<SoakRun>& runs, size_t jobs)
{
    std::vector<TempRoot> dirs(runs.size());
    std::vector<std::thread> hosts;
    std::vector<size_t> waiting;  // runs whose host play is running, oldest first
    auto host_play = [&runs, &dirs](size_t i) {
        SoakRun& s = runs[i];
        const std::string arguments = "--options " + std::to_string(s.route.options) + " --frames " + std::to_string(s.frames);
        s.host = run_host(dirs[i].dir, s.pads, arguments);
    };
    for (size_t i = 0; i < runs.size(); ++i) {
        SoakRun& s = runs[i];
        std::string error;
        s.pads = route_pads(s.route, s.seed, s.mixed, s.frames, &s.in_process, &s.in_process_log, &error);
        EXPECT_FALSE(s.pads.empty()) << s.route.name << ": " << error;
        if (jobs <= 1) {
            host_play(i);
            continue;
        }
        // At most jobs - 1 host plays beside the next in-process play.
        if (hosts.size() >= jobs - 1) {
            hosts.front().join();
            hosts.erase(hosts.begin());
        }
        hosts.emplace_back(host_play, i);
    }
    for (std::thread& t : hosts) t.join();
    for (const SoakRun& s : runs) {
        SCOPED_TRACE(s.route.name + ", seed " + std::to_string(s.seed) + (s.mixed ? ", mixed pads" : ""));
        EXPECT_TRUE(ran_ok(s.host)) << s.host.out;
        EXPECT_NE(s.host.out.find("\nkovra-host: ok: "), std::string::npos) << s.host.out;
        EXPECT_NE(s.host.out.find("<<<< Module Stop End >>>>"), std::string::npos) << s.host.out;
        EXPECT_EQ(fault_lines(s.host.out), "");
        EXPECT_EQ(s.in_process_log.find("memory block leak count"), std::string::npos) << s.in_process_log;
        const RunLog log = read_log(s.host.out);
        const int decided = check_matches(s.route, RandomPads(s.seed, s.mixed).start_gap(), log, s.host.out);
        EXPECT_GE(decided, s.matches) << s.in_process.modes;
        check_resets(s, log);
        const Played host = played(log);
        int sub_modes = 0, resets = 0;
        for (const Event& e : log.events) sub_modes += e.kind == Event::kSubMode;
        for (size_t at = s.host.out.find("sub-mode CS_TITLE"); at != std::string::npos;
             at = s.host.out.find("sub-mode CS_TITLE", at + 1))
            ++resets;
        std::printf("soak: %s, seed %d%s: %d frames, %d matches decided, %d sub-modes entered, title %d times%s%s%s\n",
                    s.route.name.c_str(), int(s.seed), s.mixed ? " (mixed)" : "", log.frames_run, decided, sub_modes,
                    resets, s.route.options_menu ? (", " + std::to_string(s.in_process.options_pages) + " options pages").c_str() : "",
                    s.route.reset_at != ResetAt::kNowhere ? (", " + std::to_string(s.in_process.resets) + " soft resets").c_str() : "",
                    ran_ok(s.host) ? "" : ", FAILED");
        EXPECT_EQ(host.modes, s.in_process.modes);
        EXPECT_EQ(host.rounds, s.in_process.rounds);
    }
}

// `make test`: one seed of each route of the short list, the options menu with the mixed pads, and
// the console start with two soft resets in a row on its select screen.
TEST(RandomPadSoakHost, EveryRouteDecidesAndLeavesItsMatchesAndItsPadsPlayTheSameTwice)
{
    std::vector<SoakRun> runs;
    for (const Route& route : {console_route(), arcade_route(), versus_route()})
        runs.push_back({route, 1, false, 12000, 1, {}, {}, {}, {}});
    runs.push_back({options_route(), 1, true, 4000, 0, {}, {}, {}, {}});
    runs.push_back({reset_route(console_route(), ResetAt::kTwice), 1, false, 6000, 0, {}, {}, {}, {}});
    soak(runs, soak_jobs());
}

// `make soak`: four seeds of each route of the short list with the plain pads, 60000 frames (over
// sixteen minutes of game time) each; then the mixed pads, which bring soft resets on every start
// path: two seeds of the console start, the arcade run, the versus route, the home console and
// the options menu, 30000 frames each; every team-battle course (plain pads, 12000 frames); every
// score-attack route with the plain pads (20000 frames, and the first route with one life too)
// and with the mixed pads (12000 frames); the console start, the arcade run and the versus route
// with soft resets of their own on the select screen, in a fight and twice in a row (plain pads,
// 20000 frames).
TEST(RandomPadSoakLongHost, EveryRouteDecidesAndLeavesItsMatchesAndItsPadsPlayTheSameTwice)
{
    const char* kind = std::getenv("KOVRA_SOAK");
    if (!kind || std::string(kind) != "long") GTEST_SKIP() << "played by make soak (KOVRA_SOAK=long)";
    std::vector<SoakRun> runs;
    for (const Route& route : {console_route(), arcade_route(), versus_route()})
        for (uint64_t seed = 2; seed <= 5; ++seed) runs.push_back({route, seed, false, 60000, 3, {}, {}, {}, {}});
    for (const Route& route : {console_route(), arcade_route(), versus_route(), home_route(), options_route()})
        for (uint64_t seed = 6; seed <= 7; ++seed) runs.push_back({route, seed, true, 30000, 0, {}, {}, {}, {}});
    for (int course = 0; course < 20; ++course)
        runs.push_back({team_course_route(course), 8, false, 12000, 1, {}, {}, {}, {}});
    for (int route = 0; route < 3; ++route)
        for (bool mixed : {false, true})
            runs.push_back({score_attack_route(route, false), 9, mixed, mixed ? 12000 : 20000, 0, {}, {}, {}, {}});
    runs.push_back({score_attack_route(0, true), 9, false, 20000, 1, {}, {}, {}, {}});
    for (const Route& route : {console_route(), arcade_route(), versus_route()})
        for (ResetAt at : {ResetAt::kSelectScreen, ResetAt::kFight, ResetAt::kTwice})
            runs.push_back({reset_route(route, at), 10, false, 20000, 0, {}, {}, {}, {}});
    if (const char* only = std::getenv("KOVRA_SOAK_ROUTE"))
        runs.erase(std::remove_if(runs.begin(), runs.end(),
                                  [only](const SoakRun& r) { return r.route.name.find(only) == std::string::npos; }),
                   runs.end());
    soak(runs, soak_jobs());
}

}  // namespace random_pad_soak
