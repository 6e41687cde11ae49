// The result screen of a single-player run: the name entry on scripted input records, the sheet's
// numbers, times and letter slots at a made-up layout, the three windows (new best, upload, end
// menu) run through the task manager, and the screen's own path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arcade/src/aet/spr_args.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/score/game_score.h"
#include "arcade/src/score/result_screen.h"
#include "cs/string_array.h"
#include "cs/system_data.h"
#include "port/input.h"
#include "port/platform_system.h"
#include "tests/support/console_screen.h"
#include "tests/motion/motion_root.h"
#include "arcade/src/aet/aet_object.h"

namespace {

std::vector<SprArgs> g_sprites;
void keep_sprite(const SprArgs& args) { g_sprites.push_back(args); }

class ResultScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.start());
        result_set_sprite_hook(keep_sprite);
        g_sprites.clear();
        entry.setup();
    }
    void TearDown() override
    {
        result_set_sprite_hook(nullptr);
        platform_set_operation_poll(nullptr);
        if (TaskEdgResult* r = get_result_screen()) kill_task(r);
        screen.frames(10);
        destroy_game_sequence();
    }
    // One update of the entry with these actions pressed (and held), then a frame that takes the
    // queued sounds.
    bool step(std::initializer_list<int32_t> pressed = {}, std::initializer_list<int32_t> held = {},
              std::initializer_list<int32_t> repeat = {})
    {
        InputState* in = get_input(0);
        in->pressed = {};
        in->held = {};
        in->repeat = {};
        for (int32_t a : pressed) in->pressed.set(a);
        for (int32_t a : held) in->held.set(a);
        for (int32_t a : repeat) in->repeat.set(a);
        const bool done = entry.update(0);
        screen.frame();
        return done;
    }
    void type(const std::string& text)
    {
        for (char c : text) {
            for (int32_t i = 0; i < kEntryTableSize; ++i)
                if (name_entry_table[i].code == uint8_t(c)) entry.cursor = i;
            entry.select_from_cursor();
            step({9});
        }
    }
    int sounded(const std::string& cue) const { return screen.sounded(cue); }
    // Frames until the screen's sheet set is read (the file layer let through between them).
    void settle_sheet(TaskEdgResult& r)
    {
        for (int i = 0; i < 200 && r.state < 2; ++i) {
            MotionRoot::settle([] { return aet_is_set_loading(273); });
            screen.frame();
        }
    }
    ConsoleScreen screen;
    NameEntry entry;
};

// ---- the name entry ----

TEST_F(ResultScreen, NameEntryWithoutInputEndsEmptyOnTheStepAfterItsTime)
{
    for (int32_t i = 0; i < kEntryFrames; ++i) ASSERT_FALSE(step()) << i;
    EXPECT_EQ(entry.timer, 0);
    EXPECT_TRUE(step());
    EXPECT_EQ(sounded("sy_select_kettei_B"), 1);
    EXPECT_EQ(entry.name, "");
    EXPECT_EQ(entry.display, "");
}

TEST_F(ResultScreen, NameEntryOffersOnlyEndAndBackspaceWhenFull)
{
    type("ABCD");
    EXPECT_EQ(entry.name, "ABCD");
    EXPECT_EQ(entry.selected, kEntryEnd);
    step({}, {}, {6});
    EXPECT_EQ(entry.selected, kEntryBackspace);
    step({}, {}, {6});
    EXPECT_EQ(entry.selected, kEntryEnd);
    step({}, {}, {5});
    EXPECT_EQ(entry.selected, kEntryBackspace);
    // No fifth character: the button on BS erases one.
    step({9});
    EXPECT_EQ(entry.name, "ABC");
    EXPECT_EQ(sounded("button02_06"), 1);
}

TEST_F(ResultScreen, BackspaceOnAnEmptyNameStillSounds)
{
    step({9}, {3});
    EXPECT_EQ(entry.name, "");
    EXPECT_EQ(entry.selected, kEntryBackspace);
    EXPECT_EQ(sounded("button02_06"), 1);
}

// Forbidden words are found at any place of the name, spaces included; a clean name keeps its
// spaces in the display text.
TEST_F(ResultScreen, ForbiddenWordsAnywhereGiveThreeHyphens)
{
    struct Case {
        std::string name;
        std::string display;
    };
    const Case cases[] = {
        {"A   ", "\uFF21\u3000\u3000\u3000"},
        {"BADX", "\uFF0D\uFF0D\uFF0D"},
        {"XBAD", "\uFF0D\uFF0D\uFF0D"},
        {"X EW", "\uFF0D\uFF0D\uFF0D"},
    };
    for (const Case& c : cases) {
        entry.setup();
        type(c.name);
        step({98});  // the confirm action ends the entry at once
        EXPECT_EQ(entry.done, 1) << c.name;
        EXPECT_EQ(entry.display, c.display) << c.name;
    }
    // Every word of the table has the table's form.
    for (const char* word : forbidden_word_table) {
        const std::string w(word);
        EXPECT_TRUE(w.size() >= 2 && w.size() <= 4 && w.back() != ' ') << w;
        for (char ch : w) EXPECT_TRUE(ch == ' ' || (ch >= 'A' && ch <= 'Z')) << w;
    }
}

TEST_F(ResultScreen, RightAndUpHeldTogetherNeverShowBackspace)
{
    for (int i = 0; i < 10; ++i) {
        step({}, {6, 3}, i % 3 == 0 ? std::initializer_list<int32_t>{6} : std::initializer_list<int32_t>{});
        EXPECT_NE(entry.shown, kEntryBackspace) << i;
    }
    EXPECT_EQ(entry.cursor, 4);
}

// ---- the sheet ----

struct SheetCase {
    const char* what;
    int32_t value;
    std::vector<std::pair<std::string, int32_t>> drawn;  // layer x, sprite
};

class ResultSheet : public ResultScreen {
protected:
    void SetUp() override
    {
        ResultScreen::SetUp();
        r.layout = new RsltAet(327);
    }
    // A layout entry per name, each at its own x.
    void put(const std::vector<std::string>& names)
    {
        for (const std::string& n : names) {
            LayerStatus s{};
            s.position[0] = float(r.layout->layout.size() + 1);
            s.opacity = 1.0f;
            s.screen_mode = 9;
            r.layout->layout[n] = s;
        }
    }
    float x_of(const std::string& name) { return r.layout->layout[name].position[0]; }
    TaskEdgResult r;
};

TEST_F(ResultSheet, NumbersAndTimesLandOnTheirDigitLayers)
{
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) {
        std::string mask(8, '0');
        mask[size_t(i)] = '1';
        names.push_back("p_score1_num" + mask + "_lt");
    }
    for (const char* m : {"10", "01"}) {
        names.push_back(std::string("p_time1_num") + m + "_00_00_lt");
        names.push_back(std::string("p_time1_num00_") + m + "_00_lt");
        names.push_back(std::string("p_time1_num00_00_") + m + "_lt");
    }
    put(names);
    // A stage score of 0: one "0" at the last digit.
    r.draw_number(0, 8, "p_score1_num", "_lt", kResultStageDigits, false);
    ASSERT_EQ(g_sprites.size(), 1u);
    EXPECT_EQ(g_sprites[0].id, 1619);
    EXPECT_EQ(g_sprites[0].position[0], x_of("p_score1_num00000001_lt"));

    struct Time {
        int32_t frames;
        std::vector<int32_t> digits;  // minutes (without a leading space), seconds, hundredths
    };
    for (const Time& t : {Time{3599, {0, 5, 9, 9, 8}}, Time{360000, {9, 9, 5, 9, 9, 9}}}) {
        g_sprites.clear();
        r.draw_time(t.frames, "p_time1_num", "_lt", kResultStageDigits);
        std::vector<int32_t> ids;
        for (const SprArgs& s : g_sprites) ids.push_back(s.id - 1619);
        EXPECT_EQ(ids, t.digits) << t.frames;
    }
    // Ten digits: the largest value (10^10 - 1) does not fit 32 bits; the value is drawn whole.
    std::vector<std::string> ten;
    for (int i = 0; i < 10; ++i) {
        std::string mask(10, '0');
        mask[size_t(i)] = '1';
        ten.push_back("p_x" + mask + "_lt");
    }
    put(ten);
    g_sprites.clear();
    r.draw_number(2147483647, 10, "p_x", "_lt", kResultStageDigits, true);
    std::string digits;
    for (const SprArgs& s : g_sprites) digits += char('0' + s.id - 1619);
    EXPECT_EQ(digits, "2147483647");
}

TEST_F(ResultSheet, TheEightDigitNumberIsSpacePaddedAndCapped)
{
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) {
        std::string mask(8, '0');
        mask[size_t(i)] = '1';
        names.push_back("p_total_score_num" + mask + "_lt");
    }
    put(names);
    struct Case {
        int32_t value;
        std::string digits;
        const char* first_layer;
    };
    for (const Case& c : {Case{4021, "4021", "p_total_score_num00001000_lt"},
                          Case{123456789, "99999999", "p_total_score_num10000000_lt"},
                          Case{-5, "0", "p_total_score_num00000001_lt"}}) {
        g_sprites.clear();
        r.draw_number8(c.value, "p_total_score_num", "_lt", kResultStageDigits);
        std::string digits;
        for (const SprArgs& s : g_sprites) digits += char('0' + s.id - 1619);
        EXPECT_EQ(digits, c.digits) << c.value;
        ASSERT_FALSE(g_sprites.empty());
        EXPECT_EQ(g_sprites[0].position[0], x_of(c.first_layer)) << c.value;
    }
}

TEST_F(ResultSheet, RankStampsAndLetterSlots)
{
    struct Rank {
        int32_t time_rank;
        std::vector<std::string> played, not_played;
    };
    for (const Rank& k : {Rank{2, {"rnk_time_03", "ptcl_time"}, {}}, Rank{3, {"rnk_time_04"}, {"ptcl_time"}}}) {
        r.layout->clear();
        r.time_rank = k.time_rank;
        r.score_rank = -1;
        r.start_layout();
        for (const std::string& n : k.played) EXPECT_EQ(r.layout->objects.count(n), 1u) << n;
        for (const std::string& n : k.not_played) EXPECT_EQ(r.layout->objects.count(n), 0u) << n;
        EXPECT_EQ(r.layout->objects.count("ptcl_score"), 0u);
    }

    put({"p_entry_10000_c", "p_entry_01000_c", "p_entry_00100_c", "p_entry_00010_c", "p_entry_00001_c",
         "p_entry_eff_10000_c", "p_entry_eff_01000_c", "p_entry_eff_00100_c", "p_entry_eff_00010_c",
         "p_entry_eff_00001_c"});
    r.entry.setup();
    r.entry.name = "AB";
    r.entry.shown = 'C';
    r.blink = 250;
    r.draw_entry_slots("p_entry_", true, 0, -1);
    ASSERT_EQ(g_sprites.size(), 3u);  // slots 3 and 4 empty
    EXPECT_EQ(g_sprites[2].id, 1577);
    EXPECT_EQ(g_sprites[2].color >> 24, 255u);
    g_sprites.clear();
    r.blink = 10;
    r.draw_entry_slots("p_entry_", true, 0, -1);
    EXPECT_EQ(g_sprites[2].color >> 24, 10u);

    g_sprites.clear();
    r.entry.name = "ABCD";
    r.draw_entry_slots("p_entry_", false, 0, -1);
    r.draw_entry_slots("p_entry_eff_", false, 2, -1);
    ASSERT_EQ(g_sprites.size(), 8u);
    EXPECT_EQ(g_sprites[4].blend_mode, 2);
    EXPECT_EQ(g_sprites[7].position[0], x_of("p_entry_eff_00010_c"));
}

TEST(ResultClock, FramesToClock)
{
    struct Case {
        int32_t frames, minutes, seconds, hundredths;
    };
    for (const Case& c : {Case{3599, 0, 59, 98}, Case{360000, 99, 59, 99}, Case{-1, 99, 59, 99}, Case{3600, 1, 0, 0}}) {
        int32_t m, s, h;
        result_clock(c.frames, &m, &s, &h);
        EXPECT_EQ(m, c.minutes) << c.frames;
        EXPECT_EQ(s, c.seconds) << c.frames;
        EXPECT_EQ(h, c.hundredths) << c.frames;
    }
}

// ---- the windows ----

uint8_t g_poll_result = 0;
int g_poll_steps = 0;
bool scripted_poll(uint8_t* result)
{
    if (g_poll_steps > 0) {
        --g_poll_steps;
        return false;
    }
    *result = g_poll_result;
    return true;
}

// The stub ends the upload at once with no result, the service down: "UPLOAD NG" with string
// 1090 until it is closed; a successful upload ends one step later without a window.
TEST_F(ResultScreen, UploadEndsAtOnceFailedOrSucceeded)
{
    TaskEdgResult& r = *get_result_screen();
    ASSERT_TRUE(start_task(&r.upload, "UPLOAD_SCORE"));
    screen.frames(2);
    EXPECT_EQ(r.upload.state, 2);
    EXPECT_TRUE(is_task_registered(&r.upload.information));
    EXPECT_EQ(r.upload.information.text, string_array_get(1090));
    for (int i = 0; i < 100 && !r.upload.information.message_window.is_open(); ++i) screen.frame();
    screen.frames(2);
    screen.frame(kHostDecide);
    for (int i = 0; i < 100 && is_task_alive(&r.upload); ++i) screen.frame();
    EXPECT_FALSE(is_task_alive(&r.upload));

    g_poll_result = 1;
    g_poll_steps = 0;
    platform_set_operation_poll(scripted_poll);
    ASSERT_TRUE(start_task(&r.upload, "UPLOAD_SCORE"));
    screen.frame();
    EXPECT_EQ(r.upload.state, 3);
    screen.frames(2);
    EXPECT_FALSE(is_task_alive(&r.upload));
    EXPECT_FALSE(is_task_registered(&r.upload.information));
}

// Cancel on the 599th frame is not seen; after the 600th it cancels with its sound, which ends the
// pending upload at once without the "UPLOAD NG" notice.
TEST_F(ResultScreen, UploadCancelOnlyAfterSixHundredFrames)
{
    TaskEdgResult& r = *get_result_screen();
    g_poll_steps = 100000;
    platform_set_operation_poll(scripted_poll);
    ASSERT_TRUE(start_task(&r.upload, "UPLOAD_SCORE"));
    screen.frame();  // init, and the first step
    for (int i = 1; i < 599; ++i) screen.frame();
    screen.frame(kHostCancel);
    EXPECT_EQ(r.upload.state, 0);
    EXPECT_EQ(screen.sounded("button06_05"), 0);
    screen.frame();
    screen.frame(kHostCancel);
    EXPECT_EQ(r.upload.state, 3);
    EXPECT_EQ(screen.sounded("button06_05"), 1);
    screen.frames(3);
    EXPECT_FALSE(is_task_alive(&r.upload));
    EXPECT_FALSE(is_task_registered(&r.upload.information));
}

// The end menu: rows 0 to 2 without wrap, cancel silent, decide on row 1 gives choice 1.
TEST_F(ResultScreen, EndMenuChoice)
{
    TaskEdgResult& r = *get_result_screen();
    clear_end_menu_choice();
    EXPECT_EQ(get_end_menu_choice(), 2);
    ASSERT_TRUE(start_task(&r.end_menu, "END_MENU"));
    screen.frames(3);
    screen.frame(kHostUp);
    EXPECT_EQ(r.end_menu.row, 0);
    screen.frame();
    for (int i = 0; i < 3; ++i) {
        screen.frame(kHostDown);
        screen.frame();
    }
    EXPECT_EQ(r.end_menu.row, 2);
    screen.frame(kHostCancel);
    EXPECT_EQ(screen.sounded("button06_05"), 0);
    screen.frame();
    screen.frame(kHostUp);
    screen.frame();
    screen.frame(kHostDecide);
    for (int i = 0; i < 100 && is_task_alive(&r.end_menu); ++i) screen.frame();
    EXPECT_FALSE(is_task_alive(&r.end_menu));
    EXPECT_EQ(get_end_menu_choice(), 1);
    clear_end_menu_choice();
    EXPECT_EQ(get_end_menu_choice(), 2);
}

// The best-score window prints an old best of -1 as 0.
TEST_F(ResultScreen, BestScoreWindowPrintsNoOldBestAsZero)
{
    TaskEdgResult& r = *get_result_screen();
    r.update.new_score = 1234;
    r.update.old_score = -1;
    ASSERT_TRUE(start_task(&r.update, "UPDATE_SCORE"));
    for (int i = 0; i < 100 && !r.update.window.is_open(); ++i) screen.frame();
    screen.frame();
    EXPECT_EQ(screen.sounded("kovra_dani_moji01"), 0);  // played at its start, frames ago
    EXPECT_EQ(screen.printed("0").size(), 1u);
    EXPECT_EQ(screen.printed("1234").size(), 1u);
    kill_task(&r.update);
}

// ---- the screen ----

TEST_F(ResultScreen, WithoutAGameTheScreenEndsAfterOneStep)
{
    destroy_game_sequence();
    get_system_data()->users[0].best_score = 50;
    start_result_screen();
    screen.frames(3);
    EXPECT_FALSE(is_result_screen_alive());
    EXPECT_EQ(get_system_data()->users[0].best_score, 50);
    EXPECT_FALSE(is_task_registered(&get_result_screen()->upload));
}

TEST_F(ResultScreen, TheBlinkValueCycles)
{
    TaskEdgResult& r = *get_result_screen();
    r.blink = 10;
    for (int i = 0; i < 30; ++i) r.disp2();
    EXPECT_EQ(r.blink, 250);
    r.disp2();
    EXPECT_EQ(r.blink, 10);
}

// A run: nothing happens to a decide in the first 240 frames; 1200 frames later the screen moves
// on alone; a total equal to the best starts no new-best window, the upload and the end menu run.
TEST_F(ResultScreen, TheRunWaitsThenUploadsAndOffersTheEndMenu)
{
    ASSERT_TRUE(create_game_sequence(0));
    get_game_sequence()->get_game_state()->add_score(0);
    CsUserData& user = get_system_data()->users[0];
    user.best_score = 0;
    TaskEdgResult& r = *get_result_screen();
    start_result_screen();
    settle_sheet(r);
    ASSERT_EQ(r.state, 2);
    screen.frame(kHostDecide);
    for (int i = 0; i < 240 && r.state == 2; ++i) screen.frame();
    EXPECT_EQ(r.state, 3);
    for (int i = 0; i < 1199; ++i) screen.frame();
    EXPECT_EQ(r.state, 3);
    for (int i = 0; i < 3 && r.state < 7; ++i) screen.frame();
    EXPECT_GE(r.state, 7);
    EXPECT_FALSE(is_task_registered(&r.update));
    for (int i = 0; i < 100 && !is_task_registered(&r.upload.information); ++i) screen.frame();
    EXPECT_TRUE(is_task_registered(&r.upload.information));
    for (int i = 0; i < 100 && !r.upload.information.message_window.is_open(); ++i) screen.frame();
    screen.frames(2);
    screen.frame(kHostDecide);
    for (int i = 0; i < 200 && !is_task_running(&r.end_menu); ++i) screen.frame();
    EXPECT_TRUE(is_task_running(&r.end_menu));
}

// No best stored and a total of 0: 0 becomes the best, with the new-best window.
TEST_F(ResultScreen, NoBestAndZeroTotalMakesZeroTheBest)
{
    ASSERT_TRUE(create_game_sequence(0));
    CsUserData& user = get_system_data()->users[0];
    user.best_score = -1;
    TaskEdgResult& r = *get_result_screen();
    start_result_screen();
    settle_sheet(r);
    r.timer = 0;
    screen.frames(2);
    r.timer = 0;
    for (int i = 0; i < 5 && r.state < 7; ++i) screen.frame();
    EXPECT_EQ(user.best_score, 0);
    EXPECT_TRUE(is_task_registered(&r.update));
    EXPECT_EQ(r.update.old_score, -1);
}

// On the home console the screen shows the sheet and waits for the bonus, then ends in state 6:
// no best score, upload or end menu.
TEST(ResultScreenHome, TheHomeConsoleEndsInStateSix)
{
    ConsoleScreen screen(true, 0x0000010000000000ull);
    ASSERT_TRUE(screen.start());
    ASSERT_TRUE(create_game_sequence(0));
    CsUserData& user = get_system_data()->users[0];
    user.best_score = -1;
    TaskEdgResult& r = *get_result_screen();
    start_result_screen();
    for (int i = 0; i < 200 && r.state < 2; ++i) {
        MotionRoot::settle([] { return aet_is_set_loading(273); });
        screen.frame();
    }
    r.timer = 0;
    int last = r.state;
    for (int i = 0; i < 1400 && is_result_screen_alive(); ++i) {
        last = r.state;
        screen.frame();
    }
    EXPECT_FALSE(is_result_screen_alive());
    EXPECT_EQ(last, 6);
    EXPECT_EQ(user.best_score, -1);
    EXPECT_FALSE(is_task_registered(&r.upload));
    destroy_game_sequence();
}

}  // namespace
