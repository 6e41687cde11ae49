// The console menu tree run through the task manager on the sample console scenes with scripted
// pads: the main menu and its return path, the arcade settings, the score attack, versus, the
// multi-player entry with the platform's stubs, the team courses and the staff roll.
#include <gtest/gtest.h>

#include <cstring>
#include <source_location>
#include <string>

#include "arcade/src/aidata/gm_kot_dat.h"
#include "arcade/src/card/profile_record.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/select/course_menu.h"
#include "arcade/src/select/main_menu.h"
#include "arcade/src/select/menu_tree.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/select/staffroll.h"
#include "cs/string_array.h"
#include "cs/system_data.h"
#include "port/cs_pad.h"
#include "port/platform_system.h"
#include "tests/support/console_screen.h"
#include "tests/motion/motion_root.h"
#include "tools/datagen/chritm_writers.h"
#include "arcade/src/aet/aet_object.h"

namespace {

constexpr uint32_t kHostStart = 1u << 8;
constexpr uint32_t kHostMask8 = 1u << 2;      // the button with mask 8
constexpr uint32_t kHostMask1024 = 1u << 11;  // the button with mask 1024
constexpr uint32_t kHostMask512 = 1u << 8;    // the button with mask 512 (start)

class MenuTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.start());
        main = get_main_menu();
        ASSERT_NE(main, nullptr);
        CsUserData& user = get_system_data()->users[0];
        std::memset(user.arcade_settings, 0, sizeof user.arcade_settings);
        std::memset(user.courses_cleared, 0, sizeof user.courses_cleared);
        user.best_score = -1;
        reset_main_menu(main, true);
        main_menu_return_from_online();
    }
    void TearDown() override
    {
        main_menu_close();
        kill_task(get_staffroll());
        screen.frames(60);
        destroy_game_sequence();
        reset_play_mode();
    }
    // Starts the main menu and runs frames until its list is open.
    void open_main()
    {
        ASSERT_TRUE(open_main_menu());
        settle([&] { return main->list_window.is_open(); });
    }
    template <class Until>
    void settle(Until until, int limit = 200, std::source_location from = std::source_location::current())
    {
        for (int i = 0; i < limit && !until(); ++i) screen.frame();
        ASSERT_TRUE(until()) << "waited from line " << from.line();
    }
    // One press and one frame without it (a press is seen on the frame it starts).
    void press(uint32_t pad0, uint32_t pad1 = 0)
    {
        screen.frame(pad0, pad1);
        screen.frame();
    }
    int count(const std::string& cue) const { return screen.sounded(cue); }
    // Decides the main menu's row and waits for its child to run.
    void open_row(int32_t row, Task* child)
    {
        main->row = row;
        press(kHostDecide);
        settle([&] { return is_task_running(child); });
        screen.frames(2);
    }
    ConsoleScreen screen;
    TaskMenuMain* main = nullptr;
};

// Cancel does nothing; the cursor stops at the first and the exit row; while a child runs the
// main menu takes no decide and its cursor stays.
TEST_F(MenuTree, MainMenuClampsIgnoresCancelAndWaitsForItsChild)
{
    open_main();
    screen.frame(kHostCancel);
    EXPECT_EQ(count("button06_05"), 0);
    EXPECT_TRUE(is_task_running(main));
    screen.frame();
    screen.frame(kHostUp);
    EXPECT_EQ(main->row, 0);
    EXPECT_EQ(count("button02_09"), 0);
    main->row = 8;
    screen.frame();
    screen.frame(kHostDown);
    EXPECT_EQ(main->row, 8);
    EXPECT_EQ(count("button02_09"), 0);

    open_row(1, &main->versus_menu);
    EXPECT_EQ(main->child, &main->versus_menu);
    const Task* child = main->child;
    press(kHostDown);
    press(kHostDecide);
    EXPECT_EQ(main->row, 1);
    EXPECT_EQ(main->child, child);
    // The versus menu took the presses: without a second pad it stays on row 0, undecided.
    EXPECT_EQ(main->versus_menu.row, 0);
    EXPECT_EQ(main->versus_menu.decided, 0);
}

// A save asked for while the menu is not running happens at the next start, once.
TEST_F(MenuTree, ASaveAskedForDuringAGameHappensAtTheNextStartOnce)
{
    platform_user_store_install(true);
    CsSystemData* data = get_system_data();
    data->user_ids[0] = 0;
    data->users[0].sound_settings.auto_save = 1;
    data->users[0].best_score = 1234;
    request_user_data_save();
    open_main();
    size_t size = 0;
    const uint8_t* stored = platform_user_store_block(0, &size);
    ASSERT_NE(stored, nullptr);
    ASSERT_GE(size, sizeof(CsUserData));
    int32_t best = 0;
    std::memcpy(&best, stored + offsetof(CsUserData, best_score), 4);
    EXPECT_EQ(best, 1234);

    data->users[0].best_score = 99;
    main_menu_close();
    screen.frames(5);
    open_main();
    stored = platform_user_store_block(0, &size);
    std::memcpy(&best, stored + offsetof(CsUserData, best_score), 4);
    EXPECT_EQ(best, 1234);
    platform_user_store_install(false);
}

// A game started from the arcade settings: the menus keep their flags, so the next main menu
// reopens "ARCADE MENU", which reopens "NORMAL MENU".
TEST_F(MenuTree, TheNextMainMenuReopensThePathToTheLastGame)
{
    open_main();
    open_row(0, &main->arcade_menu);
    TaskMenuArcade& arcade = main->arcade_menu;
    press(kHostDecide);  // row 0: the arcade settings
    settle([&] { return is_task_running(&arcade.normal_menu) && arcade.normal_menu.list_window.is_open(); });
    screen.frames(2);
    press(kHostDecide);
    settle([&] { return get_play_mode() == 0; });
    // The MENU mode ends with the game's start, killing the menus.
    main_menu_close();
    screen.frames(10);
    EXPECT_FALSE(is_task_alive(&arcade.normal_menu));
    EXPECT_EQ(arcade.normal_menu.decided, 1);

    open_main();
    EXPECT_EQ(main->child, &main->arcade_menu);
    settle([&] { return is_task_running(&arcade.normal_menu); });
    EXPECT_EQ(arcade.child, &arcade.normal_menu);
}

// The arcade settings: values stop at their ends without a sound, are stored only when the game
// starts, and the mask-8 button held at the end puts the player on side 2 with the lives
// exchanged.
TEST_F(MenuTree, ArcadeSettingsClampStoreOnDecideAndSwapSides)
{
    open_main();
    open_row(0, &main->arcade_menu);
    TaskMenuArcadeNormal& normal = main->arcade_menu.normal_menu;
    press(kHostDecide);
    settle([&] { return normal.list_window.is_open(); });
    screen.frames(2);
    screen.frame(kHostLeft);
    EXPECT_EQ(normal.value[0], 0);
    EXPECT_EQ(count("button02_09"), 0);
    screen.frame();
    for (int i = 0; i < 6; ++i) press(kHostRight);
    EXPECT_EQ(normal.value[0], 4);
    // Row 4 (the opponent's life) to 260.
    for (int i = 0; i < 4; ++i) press(kHostDown);
    for (int i = 0; i < 3; ++i) press(kHostRight);
    EXPECT_EQ(normal.value[4], 3);
    EXPECT_EQ(get_system_data()->users[0].arcade_settings[0], 0);  // nothing stored yet

    screen.frame(kHostDecide);
    for (int i = 0; i < 200 && get_play_mode() != 0; ++i) screen.frame(kHostMask8);
    ASSERT_EQ(get_play_mode(), 0);
    const PlayModeRequest* rules = get_play_mode_rules();
    EXPECT_EQ(rules->life_1p, 260);  // exchanged: the player is on side 2
    EXPECT_EQ(rules->life_2p, 200);
    EXPECT_EQ(get_play_mode_option(), 4);
    screen.frames(3);
    EXPECT_EQ(get_system_data()->users[0].arcade_settings[0], 4);
    EXPECT_EQ(get_system_data()->users[0].arcade_settings[4], 3);
}

// Cancelled settings are not stored; a stored index outside its row reads as the first value.
TEST_F(MenuTree, CancelledSettingsStayAndStoredIndexesOutOfRangeReadAsTheFirst)
{
    get_system_data()->users[0].arcade_settings[2] = 7;   // round time: only 0 to 2
    get_system_data()->users[0].arcade_settings[3] = -1;  // life
    open_main();
    open_row(0, &main->arcade_menu);
    TaskMenuArcadeNormal& normal = main->arcade_menu.normal_menu;
    press(kHostDecide);
    settle([&] { return normal.list_window.is_open(); });
    EXPECT_EQ(normal.value[2], 0);
    EXPECT_EQ(normal.value[3], 0);
    screen.frames(2);
    press(kHostRight);
    EXPECT_EQ(normal.value[0], 1);
    press(kHostCancel);
    settle([&] { return !is_task_alive(&normal); });
    EXPECT_EQ(get_system_data()->users[0].arcade_settings[0], 0);
    EXPECT_EQ(get_system_data()->users[0].arcade_settings[2], 7);
    EXPECT_EQ(normal.decided, 0);
}

// The boss notice opens on the first arcade settings after the game that unlocked the boss.
TEST_F(MenuTree, TheBossNoticeOpensOnceAfterTheUnlock)
{
    open_main();
    open_row(0, &main->arcade_menu);
    TaskMenuArcadeNormal& normal = main->arcade_menu.normal_menu;
    press(kHostDecide);
    settle([&] { return normal.list_window.is_open(); });
    EXPECT_FALSE(is_task_registered(&normal.unlock_window));
    // The game unlocks the boss; the arcade menu reopens the settings after it.
    press(kHostDecide);
    settle([&] { return get_play_mode() == 0; });
    main_menu_close();
    screen.frames(10);
    get_system_data()->users[0].user_flags |= 1;
    open_main();
    settle([&] { return is_task_running(&normal); });
    EXPECT_TRUE(is_task_registered(&normal.unlock_window));
    // Not again on the next visit (a reopened menu has taken its path back: the main menu is
    // plain now).
    main_menu_close();
    screen.frames(10);
    open_main();
    EXPECT_EQ(main->child, nullptr);
    open_row(0, &main->arcade_menu);
    press(kHostDecide);
    settle([&] { return is_task_running(&normal); });
    EXPECT_FALSE(is_task_registered(&normal.unlock_window));
    get_system_data()->users[0].user_flags &= ~1u;
}

// Score attack: the mask-1024 button held at the start gives the opponent one life and one
// round; without a best record the panel shows 0, route 0 and character 0.
TEST_F(MenuTree, ScoreAttackPanelAndTheOneLifeStart)
{
    open_main();
    open_row(0, &main->arcade_menu);
    TaskMenuScoreAttack& score = main->arcade_menu.score_attack_menu;
    main->arcade_menu.row = 1;
    press(kHostDecide);
    settle([&] { return score.head_window.is_open(); });
    screen.frame();
    EXPECT_EQ(screen.printed("BEST SCORE").size(), 1u);
    EXPECT_EQ(screen.printed("0").size(), 1u);
    EXPECT_EQ(screen.printed(get_chara_local_name(0)).size(), 1u);

    press(kHostDown);
    EXPECT_EQ(score.row, 1);
    screen.frame(kHostDecide);
    for (int i = 0; i < 200 && get_play_mode() != 1; ++i) screen.frame(kHostMask1024);
    ASSERT_EQ(get_play_mode(), 1);
    EXPECT_EQ(get_play_mode_option2(), 1);
    EXPECT_EQ(get_play_mode_rules()->life_1p, 220);
    EXPECT_EQ(get_play_mode_rules()->life_2p, 1);
    EXPECT_EQ(get_play_mode_rules()->rounds, 1);
}

// Versus: without a second pad the help line is 129, the guide 6 and decide is ignored; the
// second pad joins with decide; cancel drops it again.
TEST_F(MenuTree, VersusNeedsASecondPad)
{
    open_main();
    open_row(1, &main->versus_menu);
    TaskMenuVersus& versus = main->versus_menu;
    screen.frame();
    EXPECT_EQ(versus.second_pad, 0);
    EXPECT_EQ(versus.explain_id, 129);
    EXPECT_EQ(versus.control_id, 6);
    screen.frame(kHostDecide);
    EXPECT_EQ(count("button05_04"), 0);
    EXPECT_EQ(versus.decided, 0);
    screen.frame();
    screen.frame(0, kHostDecide);
    EXPECT_EQ(versus.second_pad, 1);
    EXPECT_GE(get_player_pad(1), 0);
    screen.frame();
    EXPECT_EQ(versus.explain_id, 123);
    EXPECT_EQ(versus.control_id, 3);
    press(kHostCancel);
    settle([&] { return !is_task_alive(&versus); });
    EXPECT_LT(get_player_pad(1), 0);
    EXPECT_EQ(main->child, nullptr);
}

// Versus decided with the stage-select row on: the settings are stored and play mode 4 starts
// with option 3.
TEST_F(MenuTree, VersusDecidedStartsPlayModeFourWithItsSettings)
{
    open_main();
    open_row(1, &main->versus_menu);
    TaskMenuVersus& versus = main->versus_menu;
    screen.frame(0, kHostStart);
    screen.frame();
    for (int i = 0; i < 4; ++i) press(kHostDown);
    press(kHostRight);
    EXPECT_EQ(versus.value[4], 1);
    press(kHostDecide);
    settle([&] { return get_play_mode() == 4; });
    EXPECT_EQ(get_play_mode_option3(), 1);
    EXPECT_EQ(get_play_mode_rules()->rounds, 1);
    EXPECT_EQ(get_play_mode_rules()->round_time, 30);
    screen.frames(3);
    EXPECT_EQ(get_system_data()->users[0].arcade_settings[9], 1);
}

// Multi-player with the platform's stubs (no privilege, service down): the privilege warning
// becomes the offline notice of string 1018; confirmed, the menu ends and the main menu is back.
TEST_F(MenuTree, MultiPlayerShowsTheOfflineNoticeAndReturns)
{
    open_main();
    TaskMenuMulti* multi = get_multi_menu();
    ASSERT_NE(multi, nullptr);
    open_row(2, multi);
    EXPECT_EQ(multi->offline_notice, 1);
    EXPECT_EQ(multi->info_window.text, string_array_get(1018));
    settle([&] { return multi->info_window.message_window.is_open(); });
    screen.frames(2);
    press(kHostDecide);
    settle([&] { return !is_task_alive(multi); });
    screen.frames(2);
    EXPECT_EQ(main->child, nullptr);
    EXPECT_EQ(get_multi_menu_choice(), 2);
    EXPECT_TRUE(is_task_running(main));
}

// The course list scrolls past its eighth course; the arrows follow the view.
TEST_F(MenuTree, TheCourseListScrollsPastTheEighth)
{
    open_main();
    open_row(0, &main->arcade_menu);
    main->arcade_menu.row = 3;
    press(kHostDecide);
    TaskMenuSetting* setting = get_course_setting_menu();
    settle([&] { return setting->list_window.is_open(); });
    screen.frames(2);
    press(kHostDecide);
    TaskMenuTeam* team = get_course_team_menu();
    settle([&] { return is_task_running(team) && team->list_window.is_open(); });
    screen.frames(2);
    for (int i = 0; i < 7; ++i) press(kHostDown);
    EXPECT_EQ(team->row, 7);
    EXPECT_EQ(team->first_visible, 0u);
    press(kHostDown);
    EXPECT_EQ(team->first_visible, 1u);
    EXPECT_EQ(team->arrows.left_shown, 1);
    press(kHostUp);
    EXPECT_EQ(team->first_visible, 1u);
    for (int i = 0; i < 7; ++i) press(kHostUp);
    EXPECT_EQ(team->row, 0);
    EXPECT_EQ(team->first_visible, 0u);
    EXPECT_EQ(team->arrows.left_shown, 0);
    // Decided: play mode 3 on course 0 with the settings' rules.
    press(kHostDecide);
    settle([&] { return get_play_mode() == 3; });
    EXPECT_EQ(get_course_state()->current_course, 0);
    EXPECT_EQ(get_course_state()->course_first_clear, 1);
}

// The clear notice: "COMPLETE" the first time a course is cleared, nothing when it was cleared
// before, "COMPLETE ALL" on frame row 48 for the twentieth.
TEST_F(MenuTree, TheClearNoticeComesOnlyTheFirstTime)
{
    TaskMenuTeam* team = get_course_team_menu();
    struct Case {
        int32_t course;
        uint8_t first_clear;
        int32_t cleared_before;  // courses already cleared
        bool notice;
        int32_t mode;
        int32_t frame_row;
    };
    const Case cases[] = {{3, 1, 0, true, 0, 0}, {3, 0, 0, false, 0, 0}, {19, 1, 19, true, 1, 48}};
    for (const Case& c : cases) {
        uint8_t* cleared = get_system_data()->users[0].courses_cleared;
        std::memset(cleared, 0, 20);
        for (int32_t i = 0; i < c.cleared_before; ++i) cleared[i] = 1;
        get_course_state()->current_course = c.course;
        get_course_state()->course_first_clear = c.first_clear;
        // The last member beaten: the course is marked and the menu state is 2.
        EXPECT_FALSE(team_course_finish(team_course_member_count() - 1));
        EXPECT_TRUE(team_course_finish(team_course_member_count()));
        EXPECT_EQ(cleared[c.course], 1);
        set_team_menu_entry_state(2);
        ASSERT_NE(open_course_team_menu(PlayModeRequest{}, 0), nullptr);
        screen.frames(3);
        EXPECT_EQ(is_task_registered(&team->clear_window), c.notice) << c.course;
        if (c.notice) {
            EXPECT_EQ(team->clear_window.mode, c.mode);
            EXPECT_EQ(team->clear_window.frame_row, c.frame_row);
        }
        kill_task(team);
        screen.frames(20);
    }
}

// The course queries: members in order, the last-member test, the kind, and indexes outside a
// course; a course finished twice asks for one save.
TEST_F(MenuTree, CourseQueriesAnswerTheCurrentCourse)
{
    get_course_state()->current_course = 18;
    EXPECT_EQ(team_course_member_count(), 8);
    EXPECT_EQ(team_course_value(4), 138);
    EXPECT_EQ(team_course_value(8), -1);
    EXPECT_EQ(team_course_value(-1), -1);
    EXPECT_TRUE(is_last_team_member(7));
    EXPECT_EQ(team_course_kind(), 4);
    get_course_state()->current_course = 19;
    EXPECT_EQ(team_course_kind(), 3);
    get_course_state()->current_course = 25;  // read as course 0
    EXPECT_EQ(team_course_member_count(), 7);
    EXPECT_EQ(team_course_kind(), 0);
    EXPECT_EQ(team_course_value(0), 0);
    main->save_pending = 0;
    EXPECT_TRUE(team_course_finish(9));
    EXPECT_EQ(get_system_data()->users[0].courses_cleared[0], 1);
    EXPECT_EQ(main->save_pending, 1);
    main->save_pending = 0;
    EXPECT_TRUE(team_course_finish(9));
    EXPECT_EQ(main->save_pending, 0);
}

// The built-in opponents: row 0 as given, row 2 without pairs, an out-of-range row as row 0, and
// the profile of a row.
TEST_F(MenuTree, BuiltInOpponentsFillTheirRecords)
{
    KotEnemy enemy;
    make_builtin_opponent(&enemy, 151);
    EXPECT_EQ(enemy.chara, 8);
    EXPECT_EQ(enemy.costume1, 0);
    EXPECT_EQ(enemy.costume2, 2);
    EXPECT_EQ(enemy.fileid, 2590);
    EXPECT_EQ(enemy.ai.presets[1], 4);
    EXPECT_EQ(enemy.ai.motion_params[0], (20334 << 16) | 10000);
    EXPECT_EQ(enemy.ai.attack, 50);
    EXPECT_EQ(enemy.ai.start_stance, 100);
    make_builtin_opponent(&enemy, 2);
    EXPECT_EQ(enemy.chara, 11);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(enemy.ai.motion_params[i], int32_t(0xFFFF0000u)) << i;
    EXPECT_EQ(builtin_opponent(149).chara, 20);
    EXPECT_EQ(builtin_opponent(150).number, 2720);
    int per_chara[21] = {};
    for (int32_t r = 0; r < kBuiltinOpponentCount; ++r) ++per_chara[builtin_opponent(r).chara];
    for (int32_t c = 0; c <= 18; ++c) EXPECT_TRUE(per_chara[c] >= 7 && per_chara[c] <= 11) << c;
    EXPECT_EQ(per_chara[19], 0);

    // Each row's two looks (costume bytes A and B, 24 slots each) wear items of the sample root's
    // character tables in their own slots, on costumes those tables have rows for, within the
    // equipment's points: a look the character select hands out equips without a refusal.
    const datagen::ChritmTableIn items = datagen::sample_chritm_table();
    for (int32_t r = 0; r < kBuiltinOpponentCount; ++r) {
        const BuiltinOpponent& o = builtin_opponent(r);
        for (int32_t set = 0; set < 2; ++set) {
            EXPECT_LT(set == 0 ? o.byte_a : o.byte_b, items.costume_rows.size() - 1) << r;
            int32_t points = 0;
            for (int32_t slot = 0; slot < 24; ++slot) {
                const uint16_t item = o.equipment[24 * set + slot];
                if (item == 0) continue;
                ASSERT_LT(item, items.entries.size()) << r << " " << slot;
                EXPECT_EQ(items.entries[item].slot, slot) << r << " " << item;
                points += items.entries[item].points;
            }
            EXPECT_LE(points, 10) << r;
        }
    }

    alignas(8) ProfileRecord profile{};
    make_kot_profile(&profile, 1);
    EXPECT_EQ(profile.kind, 3);
    EXPECT_STREQ(profile.display_name, string_array_get(22383));
    EXPECT_STREQ(profile.name, profile.display_name);
    EXPECT_STREQ(profile.pr1, string_array_get(22384));
    EXPECT_EQ(profile.chara, builtin_opponent(1).chara);
}

// UI strings used as formats only with exactly their one conversion.
TEST(MenuFormat, OnlyTheOneConversionFormats)
{
    struct Case {
        const char* format;
        const char* want;
    };
    const Case ints[] = {{"%d members", "7 members"}, {"%s", "%s"}, {"%d of %d", "%d of %d"}, {"100%", "100%"}};
    char out[64];
    for (const Case& c : ints) {
        menu_format_int(out, sizeof out, c.format, 7);
        EXPECT_STREQ(out, c.want) << c.format;
    }
    menu_format_text(out, sizeof out, "%s cleared", "A");
    EXPECT_STREQ(out, "A cleared");
    menu_format_text(out, sizeof out, "%d cleared", "A");
    EXPECT_STREQ(out, "%d cleared");
    menu_format_text(out, sizeof out, nullptr, "A");
    EXPECT_STREQ(out, "");
}

// The staff roll: cancel ends the plain roll with the cancel sound; the mask-8 button scrolls 8
// a frame; the ending mode ignores cancel and ends only on the mask-512 button.
TEST_F(MenuTree, StaffRollScrollsAndEnds)
{
    const auto& lines = staffroll_lines();
    int kinds[5] = {};  // headings, sub-headings, "-", names, empty
    for (const std::string& l : lines) {
        ASSERT_LE(l.size(), 40u);
        if (l.empty()) ++kinds[4];
        else ++kinds[l[0] == '*' ? 0 : l[0] == '+' ? 1 : l[0] == '-' ? 2 : 3];
    }
    EXPECT_EQ(lines.size(), 514u);
    EXPECT_EQ(kinds[0], 5);
    EXPECT_EQ(kinds[1], 135);
    EXPECT_EQ(kinds[2], 1);
    EXPECT_EQ(kinds[3], 207);
    EXPECT_EQ(kinds[4], 166);
    EXPECT_EQ(lines[0][0], '*');

    TaskStaffroll* roll = open_staffroll(0, 0);
    ASSERT_NE(roll, nullptr);
    screen.frames(2);
    const float before = roll->scroll;
    screen.frame(kHostMask8);
    EXPECT_EQ(roll->scroll - before, 8.0f);
    screen.frame();
    EXPECT_EQ(roll->scroll - before, 9.0f);
    screen.frame(0, kHostCancel);  // pad 1 is not read
    EXPECT_TRUE(is_task_alive(roll));
    screen.frame(kHostCancel);
    EXPECT_EQ(count("button06_05"), 1);
    settle([&] { return !is_task_alive(roll); });

    ASSERT_NE(open_staffroll(2, 1), nullptr);
    // The ending mode waits for its layout set.
    MotionRoot::settle([] { return aet_is_set_loading(273); });
    settle([&] { return is_task_running(roll); });
    press(kHostCancel);
    EXPECT_TRUE(is_task_alive(roll));
    screen.frame(kHostMask512);
    settle([&] { return !is_task_alive(roll); });
}

// The licence stages with only stage 0 open: the cursor stays on it without a sound, the other
// stages show "???", and the mask-8 button opens no area choice below class 11.
TEST_F(MenuTree, LicenceStagesOnlyStageZeroOpen)
{
    open_main();
    open_row(0, &main->arcade_menu);
    TaskMenuArcadeLicenceChallenge& licence = main->arcade_menu.licence_menu;
    main->arcade_menu.row = 2;
    press(kHostDecide);
    settle([&] { return licence.head_window.is_open(); });
    screen.frames(2);
    screen.frame(kHostDown);
    EXPECT_EQ(licence.row, 0);
    EXPECT_EQ(count("button02_09"), 0);
    EXPECT_EQ(screen.printed("???").size(), 4u);
    EXPECT_EQ(screen.printed("01.").size(), 1u);
    screen.frame();
    press(kHostMask8);
    EXPECT_FALSE(is_task_registered(&licence.difficulty_window));
    EXPECT_EQ(licence.control_id, 3);
    // Decided: the challenge play mode starts on the stage.
    press(kHostDecide);
    settle([&] { return get_play_mode() == 2; });
    EXPECT_EQ(get_play_mode_rules()->life_1p, 220);
    EXPECT_EQ(get_play_mode_rules()->rounds, 2);
}

// The replay menu with an empty replay buffer: the last-match row is dimmed and the cursor steps
// over it.
TEST_F(MenuTree, ReplayMenuSkipsTheLastMatchWithoutAReplay)
{
    open_main();
    open_row(4, &main->terminal_menu);
    TaskMenuReplay& replay = main->terminal_menu.replay_menu;
    main->terminal_menu.row = 1;
    press(kHostDecide);
    settle([&] { return is_task_running(&replay) && replay.list_window.is_open(); });
    EXPECT_EQ(replay.row_state[1], 1);
    screen.frames(2);
    press(kHostDown);
    EXPECT_EQ(replay.row, 2);
    press(kHostUp);
    EXPECT_EQ(replay.row, 0);
    // Cancel goes back to the terminal list.
    press(kHostCancel);
    settle([&] { return !is_task_alive(&replay); });
    settle([&] { return main->terminal_menu.list_window.is_open(); });
}

// Training: a command-training value from an earlier run outside 0 to 1 starts at 0; decided,
// command training starts with option 4 from the value; cancel in the training menu clears it.
TEST_F(MenuTree, TrainingMenuCommandTrainingValueAndCancel)
{
    open_main();
    open_row(3, &main->training_menu);
    TaskMenuTraining& training = main->training_menu;
    training.command_menu.value = 5;
    start_task(&training.command_menu, "COMMAND_TRAINING MENU");
    training.child = &training.command_menu;
    training.list_window.close();
    settle([&] { return training.command_menu.list_window.is_open(); });
    EXPECT_EQ(training.command_menu.value, 0);
    screen.frames(2);
    press(kHostRight);
    EXPECT_EQ(training.command_menu.value, 1);
    press(kHostCancel);
    settle([&] { return !is_task_alive(&training.command_menu); });
    settle([&] { return training.list_window.is_open(); });
    screen.frames(2);
    press(kHostCancel);
    settle([&] { return !is_task_alive(&training); });
    EXPECT_EQ(training.command_menu.value, 0);
    EXPECT_EQ(training.row, 0);
}

}  // namespace
