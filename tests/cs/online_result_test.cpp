// The online result menu run through the task manager on the sample console scenes (its rows by
// the local member, its countdown by who is signed in, its end when the user is offline), the
// countdown's digits and rank animations, and the online state's tables: rounds and round time of
// a room, the points of a decided match, the unlocks of the match-over upload and the member list
// as the platform delivers it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cs/online/online_tasks.h"
#include "cs/string_array.h"
#include "port/cs_stubs.h"
#include "port/hook.h"
#include "port/task.h"
#include "tests/support/console_screen.h"

namespace {

// Opens the result menu on a member table of the test's own, with no match behind it. The default
// is a finished two-player match seen by its winner; tests change the table or the session's
// answers before opening the menu.
class OnlineResult : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.start());
        // Needed for the menu to stay up: with the user offline it ends by itself, as a test below
        // shows.
        session.answers.user_online = true;
        session_install(&session);
        table.count = 2;
        table.local_index = 0;
        std::strcpy(table.members[0].name, "ALPHA");
        std::strcpy(table.members[1].name, "BRAVO");
        // The points gained start at bit 1, above the winner flag: 4 for the winner and 2 for the
        // loser, two of the values online_match_points gives.
        table.members[0].result_flags = kMemberWinner | (4u << 1);
        table.members[1].result_flags = 2u << 1;
    }
    void TearDown() override
    {
        // The closing frames run while the session is still installed and the table still exists,
        // because the task may go on using both until it has ended.
        kill_multi_result();
        screen.frames(30);
        session_install(nullptr);
    }
    bool run_until(const std::function<bool()>& done, int limit = 200)
    {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            screen.frame();
        }
        return done();
    }
    TaskMultiResult& result() { return *get_multi_result_task(); }
    // Looks the text up by its string id, so the check holds whatever wording the string table
    // carries.
    bool printed_text(int32_t id) const { return !screen.printed(string_array_get(id)).empty(); }

    ConsoleScreen screen;
    LoopbackSession session;
    OnlineMemberTable table{};
};

TEST_F(OnlineResult, RowsFollowTheLocalMemberAndLeavingEndsTheMenu)
{
    open_multi_result(&table);
    ASSERT_TRUE(run_until([&] { return result().window.is_open(); }));
    // The cursor starts on the row that leaves. A row state of 0 can be chosen, 1 is dimmed and 2
    // is hidden; for a player the hidden pair is 1 and 2.
    EXPECT_EQ(result().row, 5);
    EXPECT_EQ(result().row_state[1], 2);
    EXPECT_EQ(result().row_state[2], 2);
    EXPECT_EQ(result().row_state[0], 0);
    EXPECT_EQ(result().row_state[4], 1);  // no replay kept
    screen.frame();
    EXPECT_TRUE(printed_text(524));
    EXPECT_FALSE(printed_text(526));
    EXPECT_FALSE(screen.printed("WINNER").empty());
    EXPECT_FALSE(screen.printed("LOSER").empty());

    // The first row shows the opponent; the menu stays.
    screen.frame(kHostUp);
    // A frame without buttons, so that the next Up counts as a new press.
    screen.frame();
    screen.frame(kHostUp);
    screen.frame();
    EXPECT_EQ(result().row, 0);  // the dimmed and hidden rows are stepped over
    screen.frame(kHostDecide);
    screen.frame();
    // Viewing a member goes out to the platform and is no decision, so the menu has to stay open
    // afterwards.
    EXPECT_EQ(session.count("member_view"), 1);
    EXPECT_TRUE(multi_result_alive());
    EXPECT_FALSE(result().decided);

    screen.frame(kHostDown);
    screen.frame();
    screen.frame(kHostDown);
    screen.frame();
    EXPECT_EQ(result().row, 5);
    screen.frame(kHostDecide);
    ASSERT_TRUE(run_until([&] { return !multi_result_alive(); }));
    EXPECT_TRUE(result().decided);
}

// The local member is the third one, so neither player is "the opponent": rows 1 and 2 appear, and
// rows 0 and 3, meant for a player, are hidden.
TEST_F(OnlineResult, AnObserverSeesBothPlayersRows)
{
    table.count = 3;
    table.local_index = 2;
    open_multi_result(&table);
    ASSERT_TRUE(run_until([&] { return result().window.is_open(); }));
    EXPECT_EQ(result().row_state[0], 2);
    EXPECT_EQ(result().row_state[3], 2);
    EXPECT_EQ(result().row_state[1], 0);
    EXPECT_EQ(result().row_state[2], 0);
}

TEST_F(OnlineResult, OfflineUserEndsTheMenuAtOnceWithoutShowingIt)
{
    session.answers.user_online = false;
    open_multi_result(&table);
    for (int i = 0; i < 10; ++i) {
        screen.frame();
        // Checked on each frame, not just at the end, so that a menu flashing up for one frame
        // fails too.
        EXPECT_FALSE(printed_text(531));
    }
    EXPECT_FALSE(multi_result_alive());
    EXPECT_FALSE(result().window.is_open());
}

TEST_F(OnlineResult, TheCountdownRunsOnlyWhileSomeoneIsSignedIn)
{
    open_multi_result(&table);
    ASSERT_TRUE(run_until([&] { return result().window.is_open(); }));
    screen.frames(100);
    // Nobody is signed in yet, so a hundred frames must leave the full 600 untouched.
    EXPECT_EQ(result().countdown, 600);
    EXPECT_TRUE(multi_result_alive());

    session.answers.signed_in = true;
    screen.frames(100);
    EXPECT_LT(result().countdown, 600);
    // The limit is raised because the default of 200 frames is shorter than what is left of the
    // countdown.
    ASSERT_TRUE(run_until([&] { return !multi_result_alive(); }, 700));
    EXPECT_EQ(result().countdown, 0);
    // Running out counts as a decision, though no button was pressed.
    EXPECT_TRUE(result().decided);
}

TEST(OnlineResultDisplay, CountdownDigitsAndRankAnimations)
{
    const struct {
        int32_t frames, seconds, hundredths;
    } digits[] = {{600, 10, 0}, {5999, 99, 98}, {6000, 99, 99}, {90000, 99, 99}, {30, 0, 50}, {0, 0, 0}};
    for (const auto& d : digits) {
        int32_t s = -1, h = -1;
        online_time_digits(d.frames, &s, &h);
        EXPECT_EQ(s, d.seconds) << d.frames;
        EXPECT_EQ(h, d.hundredths) << d.frames;
    }
    // With both flags set the promotion wins; with neither there is no animation and the result is
    // null.
    EXPECT_STREQ(online_rank_anm_layer(kMemberPromoted | kMemberDemoted), "prom_rank_anm");
    EXPECT_STREQ(online_rank_anm_layer(kMemberDemoted), "dem_rank_anm");
    EXPECT_EQ(online_rank_anm_layer(kMemberWinner), nullptr);
}

TEST(OnlineStateTables, RoomRoundsTimesPointsAndUnlocks)
{
    EXPECT_EQ(online_rounds_of(0), 1);
    EXPECT_EQ(online_rounds_of(4), 5);
    // Values past the end of a table still give a usable setting: 5 rounds here and 60 seconds for
    // the time below.
    EXPECT_EQ(online_rounds_of(7), 5);
    EXPECT_EQ(online_round_time_of(0), 30);
    EXPECT_EQ(online_round_time_of(1), 45);
    EXPECT_EQ(online_round_time_of(9), 60);
    EXPECT_EQ(online_match_points(true, true), 4);
    EXPECT_EQ(online_match_points(false, true), 2);
    EXPECT_EQ(online_match_points(false, false), 1);
    // The gap between the two counts decides: 10 or more sets both bits, 1 to 9 sets the lowest
    // one, and 0 sets none.
    EXPECT_EQ(online_unlocks_for(20, 10), 3u);
    EXPECT_EQ(online_unlocks_for(19, 10), 1u);
    EXPECT_EQ(online_unlocks_for(11, 10), 1u);
    EXPECT_EQ(online_unlocks_for(10, 10), 0u);
}

TEST(OnlineStateMembers, TheMemberListIsTakenSafely)
{
    // Twelve records announced: only the table's eight are taken.
    std::vector<uint8_t> list(4 + 12 * sizeof(OnlineMember), 0);
    // The message starts with the member count and the local index; the records follow from byte
    // 4.
    list[0] = 12;
    list[1] = 1;
    auto member = [&](int i) { return reinterpret_cast<OnlineMember*>(list.data() + 4 + i * sizeof(OnlineMember)); };
    std::memset(member(0)->name, 'A', sizeof member(0)->name);  // no end inside the field
    member(0)->selection.chara = 0x80 | 40;                     // no such character
    member(1)->selection.chara = 7;
    member(1)->record.points = 123;
    member(7)->record.points = 7;
    online_on_member_list(nullptr, list.data());
    const OnlineMemberTable& t = *online_member_table();
    EXPECT_EQ(t.count, 8);
    EXPECT_EQ(t.local_index, 1);
    // The last byte of the field has to become the terminator, which costs one character of an
    // overlong name.
    EXPECT_EQ(std::strlen(t.members[0].name), sizeof t.members[0].name - 1);
    // The low seven bits hold the character and the top bit is separate: 0x80 | 40 loses the
    // unknown 40, falls back to character 0 and keeps the top bit.
    EXPECT_EQ(t.members[0].selection.chara, 0x80);
    EXPECT_EQ(online_selection_chara(t.members[1].selection), 7);
    EXPECT_EQ(online_member(1)->record.points, 123);
    EXPECT_EQ(online_member(7)->record.points, 7);
    EXPECT_EQ(online_member(8)->record.points, 0);  // past the table: an all-zero record
    online_on_member_list(nullptr, nullptr);
    // A null list is ignored. The reference is to the shared table itself, so this reads its state
    // after the second call.
    EXPECT_EQ(t.count, 8);

    // A selection of character 20 is not taken.
    OnlineSelection s{};
    s.chara = 5;
    online_on_selection(nullptr, &s);
    EXPECT_EQ(online_selection_chara(online_local_entry()->selection), 5);
    // The refused value must leave the earlier 5 in place, not reset the selection to 0.
    s.chara = 20;
    online_on_selection(nullptr, &s);
    EXPECT_EQ(online_selection_chara(online_local_entry()->selection), 5);
}

}  // namespace
