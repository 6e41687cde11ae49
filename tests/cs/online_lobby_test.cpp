// The online lobby run through the task manager on the sample console scenes: the room rules the
// lobby and the rule menu build for an entry, a search and a host, the rule menu's rows, the
// lobby menu's way into the rule menu and out through its exit question, and the music player.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "arcade/src/select/menu_tree.h"
#include "arcade/src/sound/sound.h"
#include "cs/data_select/data_select_task.h"
#include "cs/online/online_tasks.h"
#include "cs/string_array.h"
#include "port/cs_stubs.h"
#include "port/hook.h"
#include "port/mode_steps.h"
#include "port/task.h"
#include "tests/support/boot_root.h"
#include "tests/support/console_screen.h"
#include "tools/datagen/sprite_writers.h"

namespace {

constexpr uint32_t kHostMusicDown = 1u << 4;  // pad bit 16
constexpr uint32_t kHostMusicUp = 1u << 5;    // pad bit 32

// Each test drives the real menu tasks one frame at a time. The session stands in for the
// platform: its answers decide what the menus offer and it is swapped in for the length of a test.
class OnlineLobby : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen.extra_files.push_back({"rom/2d/spr_db.bin", datagen::sample_spr_db()});
        screen.extra_files.push_back({"rom/2d/spr_620.farc", datagen::sample_spr_set_farc_of(620)});
        ASSERT_TRUE(screen.start());
        // The common case for the tests; the one about a missing privilege turns it off again
        // before it builds its rules.
        session.answers.online_privilege = true;
        session_install(&session);
        ASSERT_NE(get_multi_menu_task(), nullptr);
        // The menu task is reached through a global accessor, so rule values chosen by an earlier
        // test could otherwise show up as the starting values of this one.
        reset_multi_menu_rules();
    }
    void TearDown() override
    {
        // The order matters: the tasks are asked to end, sixty frames let them run their closing
        // steps with the session still installed, and only then is the session taken out, before
        // the fixture member it points to is destroyed.
        kill_multi_menu();
        kill_multi_bg();
        screen.frames(60);
        session_install(nullptr);
    }
    // Tests the condition before each frame, so a condition that already holds costs no frame, and
    // once more after the last one. Files are settled after each frame so that loads do not use up
    // the limit.
    bool run_until(const std::function<bool()>& done, int limit = 300)
    {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            screen.frame();
            BootModule::settle_files();
        }
        return done();
    }
    // The second frame has no button down. Without that release, repeated calls with the same bits
    // would look like one held button instead of separate presses.
    void press(uint32_t bits)
    {
        screen.frame(bits);
        screen.frame();
    }
    TaskMultiMenu& menu() { return *get_multi_menu_task(); }
    TaskMultiMenuRule& rule() { return menu().rule; }

    ConsoleScreen screen;
    LoopbackSession session;
    OnlineLocalEntry entry{};
};

// One lobby state and the room-rule bytes it must give (the stage byte 11 aside).
struct RulesCase {
    const char* what;
    int32_t choice;
    bool signed_in;
    int32_t row;
    int32_t column;
    bool decided;
    bool host_rules;
    // Copied into the rule menu's six values by index, so a row must give all six even where the
    // expected bytes ignore them.
    std::vector<int32_t> rules;
    std::vector<std::pair<int, int>> bytes;  // the non-zero bytes
};

TEST_F(OnlineLobby, RoomRulesForEntrySearchHostAndInvitation)
{
    // Read side by side, the rows show the layout. Hosting puts rules 0 and 1 in bytes 2 and 3,
    // and rules 2 to 5 in bytes 5 to 8. Searching writes a lower bound from byte 12 and an upper
    // bound from byte 20, leaving out rule 1: rule 0 at 2 gives 2 in both, while "any" (7) gives 0
    // and 6. An entry sets bytes 28 and 29, a host only 28, a search only 29, an invitation
    // neither. The quick search and the invitation ignore the chosen rules.
    const RulesCase cases[] = {
        {"ranked entry decided on its first row", 0, false, 0, 1, true, true, {0, 0, 2, 1, 0, 1},
         {{1, 2}, {5, 2}, {6, 1}, {8, 1}, {16, 1}, {24, 1}, {28, 1}, {29, 1}, {30, 1}, {32, 1}}},
        {"unranked entry with the lobby column 0", 1, false, 2, 0, true, true, {0, 0, 2, 1, 0, 1},
         {{1, 2}, {5, 2}, {6, 1}, {28, 1}, {29, 1}}},
        {"hosting with chosen rules", 2, false, 2, 0, true, true, {3, 4, 1, 0, 1, 0},
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 3}, {5, 1}, {7, 1}, {16, 1}, {24, 1}, {28, 1}}},
        {"searching with every rule left at any", 2, false, 1, 0, true, false, {7, 8, 5, 3, 2, 1},
         {{0, 1}, {1, 2}, {5, 2}, {6, 1}, {8, 1}, {16, 1}, {20, 6}, {21, 4}, {22, 2}, {23, 1}, {24, 1}, {29, 1}}},
        {"searching with chosen rules", 2, false, 1, 0, true, false, {2, 8, 3, 1, 0, 0},
         {{0, 1}, {1, 2}, {5, 2}, {6, 1}, {8, 1}, {12, 2}, {13, 3}, {14, 1}, {20, 2}, {21, 3}, {22, 1}, {29, 1}}},
        {"quick search from the first row", 2, false, 0, 0, true, false, {2, 8, 3, 1, 0, 0},
         {{0, 1}, {1, 2}, {5, 2}, {6, 1}, {8, 1}, {16, 1}, {24, 1}, {29, 1}, {32, 1}}},
        {"joined by invitation", 2, true, 2, 0, true, true, {3, 4, 1, 0, 1, 0},
         {{0, 1}, {1, 2}, {5, 2}, {6, 1}, {8, 1}, {16, 1}, {24, 1}, {31, 1}}},
    };
    for (const RulesCase& c : cases) {
        SCOPED_TRACE(c.what);
        set_multi_menu_choice(c.choice);
        if (c.choice == 2) get_multi_menu()->decided = 0;  // the third row: no choice of the first two
        // Signed in with the same host rules as the third case, the room must fall back to the
        // default rules and set byte 31.
        session.answers.signed_in = c.signed_in;
        menu().row = c.row;
        menu().column = c.column;
        menu().decided = c.decided ? 1 : 0;
        rule().host = c.host_rules ? 1 : 0;
        for (int32_t k = 0; k < 6; ++k) rule().rules[k] = c.rules[k];
        OnlineRoomRules rules;
        // A non-zero filler makes a byte that the builder leaves unwritten fail the comparison,
        // also where zero is expected.
        std::memset(&rules, 0xEE, sizeof rules);
        build_room_rules(&rules);
        // The stage may differ from run to run, so it is checked for its range alone and then
        // cleared to match the zero in the expected array.
        EXPECT_LT(rules.bytes[11], 41);
        rules.bytes[11] = 0;
        uint8_t expected[34] = {};
        for (const auto& [at, value] : c.bytes) expected[at] = static_cast<uint8_t>(value);
        for (int32_t i = 0; i < 34; ++i) EXPECT_EQ(rules.bytes[i], expected[i]) << "byte " << i;
    }
}

// Uses the same "any" search as the table above, where byte 20 is 6. Without the privilege that
// byte must be 0, while the next rule keeps its upper bound of 4.
TEST_F(OnlineLobby, SearchingWithoutThePrivilegeHasNoUpperBoundOnTheFirstRule)
{
    session.answers.online_privilege = false;
    set_multi_menu_choice(2);
    get_multi_menu()->decided = 0;
    menu().row = 1;
    menu().decided = 1;
    rule().host = 0;
    const int32_t any[6] = {7, 8, 5, 3, 2, 1};
    std::memcpy(rule().rules, any, sizeof any);
    OnlineRoomRules rules{};
    build_room_rules(&rules);
    EXPECT_EQ(rules.bytes[20], 0);
    EXPECT_EQ(rules.bytes[21], 4);
}

// Covers both ways to open the rule menu: true for a host, who sets exact values, and false for a
// search, where each rule can also stay at "any".
TEST_F(OnlineLobby, TheRuleMenuCapsTheSecondRuleAndSkipsItWhenSearching)
{
    set_multi_menu_choice(2);
    get_multi_menu()->decided = 0;
    open_rule_menu(true);
    ASSERT_TRUE(run_until([&] { return rule().main_window.is_open(); }));
    screen.frame();
    press(kHostRight);
    press(kHostRight);
    EXPECT_EQ(rule().rules[0], 2);
    press(kHostDown);
    ASSERT_EQ(rule().row, 1);
    // Five presses are more than the range allows: with the first rule at 2 the value has to stop
    // at 3, so the surplus presses must have no effect.
    for (int i = 0; i < 5; ++i) press(kHostRight);
    EXPECT_EQ(rule().rules[1], 3);  // at most the first rule + 1
    press(kHostUp);
    // Two steps bring the first rule from 2 back to 0. The cap drops to 1, and the second rule,
    // still at 3, has to follow without being touched itself.
    press(kHostLeft);
    press(kHostLeft);
    EXPECT_EQ(rule().rules[0], 0);
    EXPECT_EQ(rule().rules[1], 1);  // lowered with it
    press(kHostCancel);
    ASSERT_TRUE(run_until([&] { return !is_task_alive(&rule()); }));
    EXPECT_FALSE(rule().decided);

    // Searching: the values start at "any" and the cursor steps over the second row.
    open_rule_menu(false);
    EXPECT_EQ(rule().rules[0], 7);
    EXPECT_EQ(rule().rules[2], 5);
    EXPECT_EQ(rule().rules[5], 1);
    ASSERT_TRUE(run_until([&] { return rule().main_window.is_open(); }));
    screen.frame();
    // A single press from the first row must land on row 2, since a search has no use for the
    // second rule.
    press(kHostDown);
    EXPECT_EQ(rule().row, 2);
    press(kHostDecide);
    ASSERT_TRUE(run_until([&] { return !is_task_alive(&rule()); }));
    EXPECT_TRUE(rule().decided);
}

// The lobby and the rule menu share one decision: choosing the host row only opens the rule menu,
// and the lobby counts as decided once the rules are confirmed there.
TEST_F(OnlineLobby, TheLobbyGoesIntoTheRuleMenuAndBackIntoItAfterAMatch)
{
    set_multi_menu_choice(2);
    get_multi_menu()->decided = 0;
    ASSERT_NE(open_multi_menu(&entry), nullptr);
    ASSERT_TRUE(run_until([&] { return menu().main_window.is_open(); }));
    screen.frame();
    press(kHostDown);
    press(kHostDown);
    ASSERT_EQ(menu().row, 2);
    press(kHostDecide);
    ASSERT_TRUE(run_until([&] { return is_task_alive(&rule()) && rule().main_window.is_open(); }));
    // Checked while the rule menu is open, so that opening it is not mistaken for the final
    // decision.
    EXPECT_FALSE(menu().decided);
    EXPECT_TRUE(rule().host);
    screen.frame();
    press(kHostDecide);
    ASSERT_TRUE(run_until([&] { return !multi_menu_alive(); }));
    EXPECT_TRUE(multi_menu_decided());

    // The next lobby goes straight back into the decided rule menu.
    ASSERT_NE(open_multi_menu(&entry), nullptr);
    ASSERT_TRUE(run_until([&] { return is_task_alive(&rule()); }));
    // No button was pressed since the second opening, so the rule menu came up from the remembered
    // decision and the lobby's own window stayed shut.
    EXPECT_FALSE(menu().main_window.is_open());
}

TEST_F(OnlineLobby, CancelAsksAndYesLeavesWithoutADecision)
{
    set_multi_menu_choice(1);
    ASSERT_NE(open_multi_menu(&entry), nullptr);
    ASSERT_TRUE(run_until([&] { return menu().main_window.is_open(); }));
    screen.frame();
    // With choice 1 the second row cannot be picked; the cursor steps over it, which the character
    // change test relies on when it counts its presses.
    EXPECT_TRUE(menu().row_disabled[1]);
    press(kHostCancel);
    ASSERT_TRUE(run_until([&] { return menu().exit_question.message_window.is_open(); }));
    EXPECT_EQ(std::string(menu().exit_question.text), std::string(string_array_get(1013)));
    screen.frame();
    // The question does not open on the answer that leaves, so the cursor has to move once before
    // deciding.
    press(kHostUp);
    press(kHostDecide);
    ASSERT_TRUE(run_until([&] { return !multi_menu_alive(); }));
    EXPECT_FALSE(multi_menu_decided());
}

// Follows a new character from the selector through the selection event into the local entry,
// which the online state keeps for the session.
TEST_F(OnlineLobby, TheCharacterChangeReachesTheLocalSelection)
{
    set_multi_menu_choice(1);
    online_local_entry()->selection.chara = 0;
    // The handler is connected by hand here, since no ONLINE mode is running to do it. Without it
    // the selector's event would not reach the local entry.
    hook_add(kEventSelection, online_on_selection, nullptr, 0);
    open_multi_bg();
    ASSERT_TRUE(run_until([&] { return multi_bg_running(); }));
    ASSERT_TRUE(online_menu_init());
    ASSERT_TRUE(run_until([&] { return menu().main_window.is_open(); }));
    screen.frame();
    // Three presses reach row 4, not 3, because the disabled row 1 is passed over: 0, 2, 3, 4.
    for (int i = 0; i < 3; ++i) press(kHostDown);
    ASSERT_EQ(menu().row, 4);
    press(kHostDecide);
    ASSERT_TRUE(run_until([&] { return is_task_alive(get_char_selector()); }));
    screen.frames(20);
    // Starting from character 0, set above, two steps right give the character 2 expected below.
    // The selector takes two decides, with frames between them for it to move on.
    press(kHostRight);
    press(kHostRight);
    press(kHostDecide);
    screen.frames(10);
    press(kHostDecide);
    ASSERT_TRUE(run_until([&] { return !is_task_alive(get_multi_sel_chara_task()); }));
    hook_remove(kEventSelection, online_on_selection, nullptr);
    EXPECT_EQ(online_selection_chara(online_local_entry()->selection), 2);
    EXPECT_EQ(online_local_entry()->selection.costume[1], 1);
    // Back in the lobby, which shows the new character.
    ASSERT_TRUE(run_until([&] { return menu().main_window.is_open(); }));
}

// The tracks run from 0 to 24 in a ring, and 24 is the silent place: no stream is busy there, and
// one step up starts track 0.
TEST_F(OnlineLobby, TheMusicPlayerWrapsThroughSilence)
{
    // Set before the background opens, so it starts on the silent entry and the first press has to
    // wrap.
    get_multi_bg_task()->music = 24;
    open_multi_bg();
    ASSERT_TRUE(run_until([&] { return multi_bg_running(); }));
    SoundStreamInfo info;
    EXPECT_FALSE(sound_stream_is_busy(0));
    press(kHostMusicUp);
    EXPECT_EQ(get_multi_bg_task()->music, 0);
    ASSERT_TRUE(get_sound_stream_info(&info, 0));
    EXPECT_NE(std::string(info.name.c_str()).find("xq5b_tti.adx"), std::string::npos);
    press(kHostMusicDown);
    EXPECT_EQ(get_multi_bg_task()->music, 24);
    press(kHostMusicDown);
    EXPECT_EQ(get_multi_bg_task()->music, 23);
}

}  // namespace
