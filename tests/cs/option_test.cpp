// The options screen run through the task manager on the sample console scenes: the option menu's
// rows by how it was opened, the pages it runs, and what each page stores and saves.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/render/render_pass.h"
#include "arcade/src/select/main_menu.h"
#include "cs/option/option.h"
#include "cs/string_array.h"
#include "cs/system_data.h"
#include "port/cs_pad.h"
#include "port/input.h"
#include "port/mode.h"
#include "port/platform_system.h"
#include "tests/support/console_screen.h"
#include "tools/datagen/sprite_writers.h"

namespace {

// Host bits of the pad bits the option screens ask for.
constexpr uint32_t kHostInfo = 1u << 3;    // pad bit 0x1
constexpr uint32_t kHostStart = 1u << 8;   // pad bit 0x200
constexpr uint32_t kHostBack = 1u << 9;    // pad bit 0x100

class OptionScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The information pages' sprite set, which they wait for.
        screen.extra_files.push_back({"rom/2d/spr_db.bin", datagen::sample_spr_db()});
        screen.extra_files.push_back({"rom/2d/spr_612.farc", datagen::sample_spr_set_farc_of(612)});
        ASSERT_TRUE(screen.start());
        saved_mode = get_mode_state()->mode;
        get_mode_state()->mode = MODE_MENU;
        platform_user_store_install(true);
        system_data_poll();  // block 0 belongs to the primary user
        ASSERT_NE(get_option_task(), nullptr);
        ASSERT_NE(get_option_control_task(), nullptr);
    }
    void TearDown() override
    {
        close_option_menu();
        screen.frames(60);
        get_mode_state()->mode = saved_mode;
        platform_user_store_install(false);
    }
    // Frames until the condition holds (at most 200); whether it did.
    bool run_until(const std::function<bool()>& done, uint32_t pad0 = 0)
    {
        for (int i = 0; i < 200; ++i) {
            if (done()) return true;
            screen.frame(pad0);
        }
        return done();
    }
    // One press: a frame with the button, then a frame without.
    void press(uint32_t bits, uint32_t pad1 = 0)
    {
        screen.frame(bits, pad1);
        screen.frame();
    }
    TaskOption& hub() { return *get_option_task(); }
    TaskOptionMenu& menu() { return hub().menu; }
    bool menu_open() { return is_task_alive(&menu()) && menu().list_window.is_open(); }
    void open_menu(int32_t mode)
    {
        ASSERT_NE(open_option_menu(0, mode, 1), nullptr);
        ASSERT_TRUE(run_until([&] { return menu_open(); }));
        screen.frame();
    }
    bool stored() { return platform_user_store_block(0, nullptr) != nullptr; }
    // Starts one page of the hub alone, as the hub opened in the mode would, and waits until its
    // window is open.
    void open_page(TaskCsMenu* page, const char* name, int32_t mode, const std::function<bool()>& open)
    {
        option_open_mode = mode;
        ASSERT_TRUE(start_task(page, name));
        ASSERT_TRUE(run_until(open));
        screen.frame();
    }
    void open_setting(int32_t mode)
    {
        TaskOptionSetting& page = hub().setting;
        page.pad = 0;
        open_page(&page, "OPTION SETTING", mode, [&] { return page.list_window.is_open(); });
    }
    void open_file()
    {
        TaskOptionFile& page = hub().file;
        page.pad = 0;
        open_page(&page, "OPTION FILE", 0, [&] { return page.list_window.is_open(); });
    }
    void open_howto()
    {
        TaskOptionHowto& page = hub().howto;
        page.pad = 0;
        open_page(&page, "OPTION HOWTO", 0, [&] { return page.window.is_open(); });
    }
    // Runs frames (with the platform's poll) until the task is gone.
    bool until_gone(const Task* task)
    {
        return run_until([&] {
            platform_system_poll();
            return !is_task_registered(task);
        });
    }
    void set_volumes(int32_t bgm, int32_t se)
    {
        UserSettings settings = *get_user_settings();
        settings.bgm_volume = bgm;
        settings.se_volume = se;
        set_user_sound_settings(&settings);
    }
    ConsoleScreen screen;
    int32_t saved_mode = 0;
};

// Down from row 0 visits the rows the opening allows; rows never wrap.
TEST_F(OptionScreen, TheMenuRowsFollowHowItWasOpened)
{
    struct Case {
        int32_t mode;
        bool user_data;
        int32_t main_mode;
        std::vector<int32_t> rows;  // after each press of down, five presses
    } cases[] = {
        {0, true, MODE_MENU, {1, 2, 3, 4, 4}},
        {0, false, MODE_MENU, {1, 2, 4, 4, 4}},
        {0, true, MODE_GAME, {1, 2, 3, 3, 3}},
        {1, true, MODE_GAME, {1, 2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        platform_user_store_install(c.user_data);
        get_mode_state()->mode = c.main_mode;
        open_menu(c.mode);
        EXPECT_EQ(menu().last_row, c.mode == 1 ? 2 : 4);
        for (size_t i = 0; i < c.rows.size(); ++i) {
            press(kHostDown);
            EXPECT_EQ(menu().row, c.rows[i]) << "mode " << c.mode << " data " << c.user_data << " press " << i;
        }
        press(kHostCancel);
        ASSERT_TRUE(run_until([&] { return !option_task_alive(); }));
    }
}

// Cancel closes the whole option screen, its title frame included; the title is printed while
// the full screen is open.
TEST_F(OptionScreen, CancelClosesEverything)
{
    open_menu(0);
    EXPECT_TRUE(hub().title_window.is_open());
    EXPECT_EQ(menu().pad, 0);
    press(kHostCancel);
    ASSERT_TRUE(run_until([&] { return !option_task_alive(); }));
    EXPECT_TRUE(hub().title_window.is_closed());
    EXPECT_FALSE(is_task_registered(&menu()));
    EXPECT_EQ(menu().decided, 0);
}

// A chosen page runs alone, then the menu comes back on the row it had.
TEST_F(OptionScreen, APageRunsThenTheMenuReturnsOnItsRow)
{
    open_menu(0);
    press(kHostDown);
    press(kHostDown);
    press(kHostDecide);
    ASSERT_TRUE(run_until([&] { return is_task_alive(&hub().setting) && hub().setting.list_window.is_open(); }));
    EXPECT_FALSE(is_task_alive(&menu()));
    EXPECT_EQ(hub().state, 1);
    screen.frame();
    press(kHostDecide);
    ASSERT_TRUE(run_until([&] { return menu_open(); }));
    EXPECT_EQ(menu().row, 2);
    EXPECT_FALSE(is_task_alive(&hub().setting));
}

// The information button on the full screen in the menu mode goes straight to the information
// pages, which wait for their sprite and layout sets, keep render pass 12 off while they show,
// and give the menu back on the row it had.
TEST_F(OptionScreen, TheInformationButtonOpensTheInformationPages)
{
    open_menu(0);
    press(kHostDown);
    EXPECT_EQ(menu().control_id, 28);  // the guide names the information button
    press(kHostInfo);
    EXPECT_TRUE(run_until([&] { return is_task_alive(&hub().info); }));
    EXPECT_FALSE(interrupt_allowed());
    MotionRoot::settle([] { return spr_is_set_loading(612) || aet_is_set_loading(516); });
    ASSERT_TRUE(run_until([&] { return hub().info.page_window.is_open(); }));
    EXPECT_TRUE(interrupt_allowed());
    EXPECT_EQ(get_render_pass_enable(12), 0);
    EXPECT_EQ(hub().info.page, 0);
    press(kHostDecide);
    ASSERT_TRUE(run_until([&] { return hub().info.page_window.is_open(); }));
    EXPECT_EQ(hub().info.page, 1);
    press(kHostCancel);
    ASSERT_TRUE(run_until([&] { return menu_open(); }));
    EXPECT_EQ(menu().row, 1);
    EXPECT_EQ(get_render_pass_enable(12), 1);
}

// Volumes stop at 0 and 20 with only the arrow that can still move shown; from the pause only
// the two volumes are reached.
TEST_F(OptionScreen, SettingValuesStopAtTheirEnds)
{
    struct Case {
        int32_t start;
        uint32_t key;
        int32_t after;
        uint8_t left, right;
    } cases[] = {{0, kHostLeft, 0, 0, 1}, {0, kHostRight, 1, 1, 1}, {20, kHostRight, 20, 1, 0}, {20, kHostLeft, 19, 1, 1}};
    for (const Case& c : cases) {
        set_volumes(c.start, 5);
        open_setting(1);
        EXPECT_EQ(hub().setting.last_row, 1);
        press(c.key);
        EXPECT_EQ(hub().setting.values[0], c.after) << c.start;
        EXPECT_EQ(get_user_settings()->bgm_volume, c.after);  // heard while it changes
        EXPECT_EQ(hub().setting.cursor.left_shown, c.left) << c.start;
        EXPECT_EQ(hub().setting.cursor.right_shown, c.right) << c.start;
        press(kHostDown);
        press(kHostDown);
        EXPECT_EQ(hub().setting.row, 1);
        press(kHostCancel);
        EXPECT_TRUE(is_task_alive(&hub().setting));  // cancel is inert
        press(kHostDecide);
        ASSERT_TRUE(until_gone(&hub().setting));
    }
}

// The page saves on close only when a value ends up changed: a volume moved and moved back saves
// nothing, the music selection alone saves, and the values are stored in the user data.
TEST_F(OptionScreen, SettingsSaveOnlyWhatChanged)
{
    struct Case {
        std::vector<uint32_t> keys;
        int32_t auto_save;
        bool saved;
    } cases[] = {
        {{}, 1, false},
        {{kHostRight, kHostLeft}, 1, false},
        {{kHostDown, kHostLeft, kHostRight}, 1, false},
        {{kHostRight}, 1, true},
        {{kHostDown, kHostDown, kHostRight}, 1, true},
        // Switching automatic saving on is saved; switched off, the automatic save does not write.
        {{kHostDown, kHostDown, kHostDown, kHostRight}, 0, true},
        {{kHostDown, kHostDown, kHostDown, kHostLeft}, 1, false},
    };
    for (const Case& c : cases) {
        platform_user_store_install(true);
        system_data_poll();
        set_volumes(5, 5);
        UserSettings settings = *get_user_settings();
        settings.bgm_select = 0;
        settings.auto_save = c.auto_save;
        set_user_sound_settings(&settings);
        open_setting(0);
        for (uint32_t key : c.keys) press(key);
        press(kHostDecide);
        ASSERT_TRUE(until_gone(&hub().setting));
        EXPECT_EQ(stored(), c.saved) << c.keys.size();
        EXPECT_EQ(get_user_settings()->bgm_volume, hub().setting.values[0]);
        EXPECT_EQ(get_user_settings()->se_volume, hub().setting.values[1]);
        EXPECT_EQ(get_user_settings()->bgm_select, hub().setting.values[2]);
        EXPECT_EQ(*get_user_auto_save(), hub().setting.values[3]);
    }
    EXPECT_EQ(*get_user_auto_save(), 0);
}

// The save page: save now writes even with automatic save off; the reload caution answered no
// changes nothing, yes reloads the stored block and the page stays open; the page closes by
// itself when the user data go away.
TEST_F(OptionScreen, TheSavePageSavesReloadsAndClosesWithTheUserData)
{
    set_volumes(7, 5);
    int32_t off = 0;
    set_user_auto_save(&off);
    open_file();
    press(kHostDecide);
    EXPECT_TRUE(stored());
    set_volumes(3, 5);

    TaskOptionFile& page = hub().file;
    press(kHostDown);
    press(kHostDecide);
    ASSERT_TRUE(run_until([&] { return page.caution.message_window.is_open(); }));
    screen.frame();
    press(kHostDecide);  // "no" is preselected
    ASSERT_TRUE(until_gone(&page.caution));
    screen.frames(3);
    EXPECT_EQ(get_user_settings()->bgm_volume, 3);

    press(kHostDecide);
    ASSERT_TRUE(run_until([&] { return page.caution.message_window.is_open(); }));
    screen.frame();
    press(kHostUp);
    press(kHostDecide);
    ASSERT_TRUE(until_gone(&page.caution));
    for (int i = 0; i < 5; ++i) {
        screen.frame();
        platform_system_poll();
    }
    EXPECT_EQ(get_user_settings()->bgm_volume, 7);
    EXPECT_TRUE(is_task_alive(&page));

    platform_user_store_install(false);
    ASSERT_TRUE(until_gone(&page));
}

// The how-to pages turn on decide and close after the last one; cancel closes at once.
TEST_F(OptionScreen, HowtoPagesTurnAndClose)
{
    TaskOptionHowto& page = hub().howto;
    open_howto();
    EXPECT_EQ(page.window.frame, 37u);
    for (uint32_t frame : {38u, 39u}) {
        press(kHostDecide);
        ASSERT_TRUE(run_until([&] { return page.window.is_open(); }));
        screen.frame();
        EXPECT_EQ(page.window.frame, frame);
    }
    EXPECT_EQ(page.control_id, 8);
    press(kHostDecide);
    ASSERT_TRUE(until_gone(&page));
    EXPECT_EQ(page.decided, 0);

    open_howto();
    press(kHostDecide);
    ASSERT_TRUE(run_until([&] { return page.window.is_open(); }));
    screen.frame();
    press(kHostCancel);
    ASSERT_TRUE(until_gone(&page));
    EXPECT_EQ(page.page, 1);
}

// The button assignment: cancel is inert; each preset shows its defaults; action columns wrap
// and the preset column stops at its ends; closing stores the preset chosen last with its eight
// actions and saves once from the main menu.
TEST_F(OptionScreen, ButtonAssignmentStoresTheLastPresetWithItsActions)
{
    TaskOptionControl& page = hub().control;
    page.pad = 0;
    page.open_mode = 0;
    open_page(&page, "OPTION CONTROL", 0, [&] { return page.edit_window.is_open(); });
    EXPECT_EQ(page.preset, 0);
    press(kHostCancel);
    EXPECT_EQ(page.closing, 0);
    for (int32_t preset = 1; preset <= 5; ++preset) {
        press(kHostRight);
        int32_t codes[8] = {};
        get_button_preset(codes, preset);
        for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(option_action_code(page.assignments[preset][i]), codes[i]) << preset;
    }
    press(kHostRight);
    EXPECT_EQ(page.preset, 5);
    EXPECT_EQ(page.cursor.right_shown, 0);
    press(kHostDown);
    EXPECT_EQ(page.column, 1);  // preset 5's first button: P
    press(kHostLeft);
    press(kHostLeft);
    EXPECT_EQ(page.assignments[5][0], 7);  // none, then round to P+K+G
    EXPECT_FALSE(stored());
    press(kHostDecide);
    ASSERT_TRUE(until_gone(&page));
    const UserPadSettings config = get_user_pad_config(0);
    EXPECT_EQ(config.preset, 5);
    int32_t codes[8] = {};
    get_button_preset(codes, 5);
    EXPECT_EQ(config.actions[0], 103);
    for (int32_t i = 1; i < 8; ++i) EXPECT_EQ(config.actions[i], codes[i]) << i;
    EXPECT_TRUE(stored());

    // Opened again and closed without a change: nothing is saved.
    platform_user_store_install(true);
    system_data_poll();
    open_page(&page, "OPTION CONTROL", 0, [&] { return page.edit_window.is_open(); });
    EXPECT_EQ(page.preset, 5);
    press(kHostDecide);
    ASSERT_TRUE(until_gone(&page));
    EXPECT_FALSE(stored());
}

// Opened from the pause, a changed assignment is stored as the page closes and saved only when
// the main menu opens next.
TEST_F(OptionScreen, ButtonAssignmentFromThePauseIsSavedWhenTheMainMenuOpens)
{
    get_mode_state()->mode = MODE_GAME;
    TaskOptionControl& page = hub().control;
    page.pad = 0;
    page.open_mode = 1;
    open_page(&page, "OPTION CONTROL", 1, [&] { return page.edit_window.is_open(); });
    press(kHostRight);
    EXPECT_EQ(page.preset, 1);
    press(kHostDecide);
    ASSERT_TRUE(until_gone(&page));
    EXPECT_EQ(get_user_pad_config(0).preset, 1);
    screen.frames(30);
    EXPECT_FALSE(stored());

    get_mode_state()->mode = MODE_MENU;
    ASSERT_TRUE(open_main_menu());
    screen.frames(2);
    EXPECT_TRUE(stored());
    size_t size = 0;
    const auto* block = reinterpret_cast<const CsUserData*>(platform_user_store_block(0, &size));
    ASSERT_EQ(size, sizeof(CsUserData));
    EXPECT_EQ(block->pad_settings.preset, 1);
    main_menu_close();
}

// Apply shows the test view at once: the lever and the P mark follow the pad's player; back
// returns to the edit view. An edit made with every button on none is stored as the preset.
TEST_F(OptionScreen, TheTestViewFollowsThePad)
{
    TaskOptionControl& page = hub().control;
    page.pad = 0;
    page.open_mode = 1;
    open_page(&page, "OPTION CONTROL", 1, [&] { return page.edit_window.is_open(); });
    for (int32_t i = 0; i < 8; ++i) page.assignments[0][i] = 0;
    press(kHostStart);
    EXPECT_EQ(page.applied, 1);
    EXPECT_EQ(option_result(0), 1);
    ASSERT_TRUE(run_until([&] { return page.test_window.is_open(); }));
    EXPECT_EQ(get_user_pad_config(0).actions[0], 7);  // all none: the preset's defaults
    // The player's input of the frame: up-left and the punch held, nothing else. The screen's
    // frame runs no input update, so the record holds whatever the last run of one left there.
    screen.after_pads = [] {
        InputState* input = get_input(0);
        input->held.clear();
        input->pressed.clear();
        input->held.set(ACTION_UP);
        input->held.set(ACTION_LEFT);
        input->held.set(ACTION_BUTTON_1);
        input->pressed.set(ACTION_BUTTON_1);
    };
    screen.frame();
    EXPECT_NE(page.objects[2], 0u);  // the lever
    EXPECT_NE(page.objects[3], 0u);  // P held
    EXPECT_NE(page.objects[6], 0u);  // P pressed
    EXPECT_EQ(page.objects[4], 0u);  // K not held
    screen.after_pads = [] {
        get_input(0)->held.clear();
        get_input(0)->pressed.clear();
    };
    screen.frame();
    EXPECT_EQ(page.objects[3], 0u);
    screen.after_pads = nullptr;
    press(kHostBack);
    EXPECT_EQ(page.applied, 0);
    ASSERT_TRUE(run_until([&] { return page.edit_window.is_open(); }));
    press(kHostDecide);
    ASSERT_TRUE(until_gone(&page));
}

}  // namespace
