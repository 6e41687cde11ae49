// Whole runs of kovra-host on the sample root that no hand-written script plays: the console
// start's end of a match, the home start's pick when the select time runs out, the boss and the
// English presentation, and a soak of random pads from fixed seeds on the console start, the
// arcade route and the versus route. The soak of `make test` plays one seed per route; `make
// soak` sets KOVRA_SOAK=long and plays several seeds per route, longer (RandomPadSoakLongHost).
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

struct PadLine {
    int frame;
    int player;
    uint32_t buttons;
};

std::string script_text(const std::vector<PadLine>& lines)
{
    std::ostringstream out;
    for (const PadLine& l : lines) out << l.frame << ' ' << l.player << " 0x" << std::hex << l.buttons << std::dec << '\n';
    return out.str();
}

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

// The lines in frame order (a stable sort keeps each player's own order).
std::vector<PadLine> sorted(std::vector<PadLine> lines)
{
    std::stable_sort(lines.begin(), lines.end(), [](const PadLine& a, const PadLine& b) { return a.frame < b.frame; });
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

// The longest a player goes without pressing start.
constexpr int kStartGap = 600;

// Each player's buttons change after 3 to 40 frames: decide, cancel, guard, punch, the button
// 0x200 (which leaves the button assignment's test view) and each direction held with a chance of
// 1 in 5, start pressed with a chance of 1 in 16 and at the latest kStartGap frames after that
// player's last start.
class RandomPads {
public:
    explicit RandomPads(uint64_t seed) : random_{seed} {}
    uint32_t buttons(int player, int frame)
    {
        static const uint32_t kButtons[] = {0x1, 0x2, 0x4, 0x8, 0x200, 0x1000, 0x2000, 0x4000, 0x8000};
        Player& p = players_[player];
        if (frame < p.next) return p.held;
        p.held = 0;
        for (uint32_t b : kButtons)
            if (random_.range(0, 4) == 0) p.held |= b;
        if (random_.range(0, 15) == 0 || frame - p.last_start > kStartGap - 40) {
            p.held |= kStart;
            p.last_start = frame;
        }
        p.next = frame + random_.range(3, 40);
        return p.held;
    }

private:
    struct Player {
        uint32_t held = 0;
        int next = 0;
        int last_start = 0;
    };
    Random random_;
    Player players_[2];
};

// A route: its option word, the scripted presses that take the title to its first screen (a pad
// script of host/, played up to `from`), and the rules of its matches where the option word gives
// them.
struct Route {
    const char* name;
    uint64_t options;
    const char* script;  // none: the route needs no presses of its own to start
    int from;
    int rounds_to_win;   // 0 when the players' settings decide it
    int round_frames;    // the round time in frames, 0 when the players' settings decide it
};

const Route kRoutes[] = {
    // 2 rounds to win, 10-second rounds; the title goes straight to the select screen.
    {"console start", 0x02000A0200C7ull, nullptr, 0, 2, 600},
    // The title, the notice and the main menu's first row: the arcade run.
    {"arcade route", 0, nullptr, 0, 0, 0},
    // The main menu's versus with both players, up to their select screen.
    {"versus route", 0, "menu_versus_pads.txt", 640, 0, 0},
};

// What a play of the pads did: the modes and sub-modes it went through ("GAME VS", each on a
// line) and its judged rounds with their checksums.
struct Played {
    std::string modes;
    std::string rounds;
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

// The route played in-process with random pads in the game's modes; where the pads have left the
// route, for the title or the main menu, start and decide take it up again (the main menu keeps
// the row last chosen). The presses made, as a pad script of kovra-host, and what the play did.
std::string route_pads(const Route& route, uint64_t seed, int frames, Played* play, std::string* error)
{
    std::vector<PadLine> scripted;
    if (route.script) {
        std::istringstream lines(menu_session::script_file(route.script));
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream in(line);
            PadLine l{};
            std::string buttons;
            if (!(in >> l.frame >> l.player >> buttons) || l.frame >= route.from) continue;
            l.buttons = uint32_t(std::stoul(buttons, nullptr, 0));
            scripted.push_back(l);
        }
    }
    menu_session::MenuSession s(test_sample_root_path());
    if (!s.start(error, route.options)) return "";
    auto mode = s.symbol<const char*()>("_Z17get_cur_mode_namev");
    auto sub_mode = s.symbol<const char*()>("_Z21get_cur_sub_mode_namev");
    if (!mode || !sub_mode) {
        *error = "the module has no get_cur_mode_name or get_cur_sub_mode_name";
        s.finish();
        return "";
    }
    std::string last;
    RandomPads random(seed);
    uint32_t held[2] = {0, 0};
    size_t next = 0;
    for (int f = 0; f < frames && !s.ended(); ++f) {
        const std::string m = mode();
        const std::string now = m + " " + sub_mode();
        if (now != last) play->modes += now + "\n";
        last = now;
        if (f < route.from) {
            for (; next < scripted.size() && scripted[next].frame <= f; ++next)
                held[scripted[next].player] = scripted[next].buttons;
        } else if (m == "STARTUP") {
            held[0] = f % 120 < 3 ? kStart : f % 120 >= 60 && f % 120 < 63 ? kDecide : 0;
            held[1] = 0;
        } else if (m == "MENU") {
            held[0] = held[1] = f % 60 < 3 ? kDecide : 0;
        } else {
            held[0] = random.buttons(0, f);
            held[1] = random.buttons(1, f);
        }
        s.step(held[0], held[1]);
    }
    std::istringstream log(s.finish());
    std::string line;
    while (std::getline(log, line))
        if (line.rfind("judge: ", 0) == 0) play->rounds += line + "\n";
    return s.script();
}

// Phases of a match after its deciding round, in frames: the judge call (181) and the short replay
// (240) with their fades, the winner's pause (20), its caption until the winner's start, the
// continue countdown (ten counts of 60 frames), the game-over scene until a start, and the hand-over
// to the next screen or match.
constexpr int kAfterDecided = 181 + 240 + 120 + 20 + kStartGap + 660 + kStartGap + 240;
// A round in frames besides its time: the round call and the ready and go calls (152 control
// steps), and the frame the judge line waits for.
constexpr int kRoundCalls = 152 + 8;

// The longest a console-start VS may last: the loading and the stage and entry scenes (1200
// frames at most, each scene skipped by a start), at most twice the rounds to win of rounds, each
// with its calls, its time, its judge call, replay and fades, and the end of the match.
int longest_vs(const Route& route)
{
    return 1200 + kStartGap + 2 * route.rounds_to_win * (kRoundCalls + route.round_frames + 181 + 240 + 120) +
           kAfterDecided;
}

// The checks of one run: every match is decided (its win jingle comes once one side has more
// won rounds than the other and at least the rounds to win), unless a challenger interrupts it
// or the players leave it from the pause; a decided match is left, for the next screen or the
// next match, within what its phases allow; on the console start, whose matches have no pause,
// every round is judged within its time. Returns the number of decided matches.
int check_matches(const Route& route, const RunLog& log, const std::string& out)
{
    int decided = 0;
    int wins[2] = {0, 0};
    int rounds = 0;
    int decided_at = -1;  // the frame of the deciding round of the match being left
    int round_call = -1;
    int last_round = -1;  // the frame of the last judged round
    int vs_entered = -1;
    bool in_vs = false;
    auto left = [&](int frame) {
        if (decided_at >= 0) {
            EXPECT_LE(frame - decided_at, kAfterDecided) << route.name << ": a match decided at frame " << decided_at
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
                    EXPECT_LE(e.frame - vs_entered, longest_vs(route)) << route.name << ": VS from frame " << vs_entered;
                }
            }
            in_vs = e.text == "GAME VS";
            vs_entered = e.frame;
            break;
        case Event::kRoundCall:
            // A first round's call starts a match in the same VS (a continue's or a rematch's).
            if (e.text == "sy_kovra_round01" && decided_at >= 0) left(e.frame);
            round_call = e.frame;
            break;
        case Event::kRound:
            EXPECT_EQ(e.round, rounds + 1) << route.name << ": " << e.text << "\n" << out;
            rounds = e.round;
            last_round = e.frame;
            for (int side = 0; side < 2; ++side) wins[side] += e.winner == side || e.winner == 2;
            if (route.round_frames > 0 && round_call >= 0) {
                EXPECT_LE(e.frame - round_call, kRoundCalls + route.round_frames) << route.name << ": " << e.text;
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
    if (in_vs && decided_at >= 0 && log.frames_run - decided_at > kAfterDecided)
        ADD_FAILURE() << route.name << ": the match decided at frame " << decided_at << " was never left\n" << out;
    if (in_vs && route.round_frames > 0) {
        EXPECT_LE(log.frames_run - vs_entered, longest_vs(route)) << route.name << ": VS from frame " << vs_entered;
    }
    return decided;
}

// The game's own lines that random pads bring about.
const std::vector<ExpectedLine> kKnownLines = {
    {"trace data error",
     "a match cut short (by the run's stop, or by the pause's end) ends its recording in the middle of a round, "
     "and the recorder's read-back of the trace, whose only effect is its messages, refuses the unfinished round"},
};

// Lines that mark a fault: those of the common check, and any line saying ERROR, a trap or an
// assertion, in any case; the known lines aside.
std::string fault_lines(const std::string& out)
{
    static const std::regex fault(R"(error|trap|assert)", std::regex::icase);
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
    const Route* route;
    uint64_t seed;
    int frames;
    int matches;  // decided matches the run must play at least
    std::string pads;
    Played in_process;  // the play that made the pads
    HostOutcome host;   // the same pads played by kovra-host
};

// Makes each run's pads in this process, one run at a time, plays them again through kovra-host,
// as many runs at once as `parallel`, and checks each: the host plays what the pads' own play did.
void soak(std::vector<SoakRun>& runs, int parallel)
{
    for (SoakRun& s : runs) {
        std::string error;
        s.pads = route_pads(*s.route, s.seed, s.frames, &s.in_process, &error);
        ASSERT_FALSE(s.pads.empty()) << s.route->name << ": " << error;
    }
    std::vector<TempRoot> dirs(runs.size());
    for (size_t start = 0; start < runs.size(); start += size_t(parallel)) {
        std::vector<std::thread> threads;
        for (size_t i = start; i < runs.size() && i < start + size_t(parallel); ++i)
            threads.emplace_back([&runs, &dirs, i] {
                SoakRun& s = runs[i];
                const std::string arguments = "--options " + std::to_string(s.route->options) + " --frames " +
                                              std::to_string(s.frames);
                s.host = run_host(dirs[i].dir, s.pads, arguments);
            });
        for (std::thread& t : threads) t.join();
    }
    for (const SoakRun& s : runs) {
        SCOPED_TRACE(std::string(s.route->name) + ", seed " + std::to_string(s.seed));
        EXPECT_TRUE(ran_ok(s.host)) << s.host.out;
        EXPECT_EQ(fault_lines(s.host.out), "");
        const RunLog log = read_log(s.host.out);
        const int decided = check_matches(*s.route, log, s.host.out);
        EXPECT_GE(decided, s.matches) << s.in_process.modes;
        std::printf("soak: %s, seed %d: %d frames, %d matches decided\n", s.route->name, int(s.seed), log.frames_run,
                    decided);
        const Played host = played(log);
        EXPECT_EQ(host.modes, s.in_process.modes);
        EXPECT_EQ(host.rounds, s.in_process.rounds);
    }
}

TEST(RandomPadSoakHost, EveryRouteDecidesAndLeavesItsMatchesAndItsPadsPlayTheSameTwice)
{
    std::vector<SoakRun> runs;
    for (const Route& route : kRoutes) runs.push_back({&route, 1, 12000, 1, {}, {}, {}});
    soak(runs, 3);
}

// `make soak`: four seeds per route, 60000 frames (over sixteen minutes of game time) each.
TEST(RandomPadSoakLongHost, EveryRouteDecidesAndLeavesItsMatchesAndItsPadsPlayTheSameTwice)
{
    const char* kind = std::getenv("KOVRA_SOAK");
    if (!kind || std::string(kind) != "long") GTEST_SKIP() << "played by make soak (KOVRA_SOAK=long)";
    std::vector<SoakRun> runs;
    for (const Route& route : kRoutes)
        for (uint64_t seed = 2; seed <= 5; ++seed) runs.push_back({&route, seed, 60000, 3, {}, {}, {}});
    soak(runs, 4);
}

}  // namespace random_pad_soak
