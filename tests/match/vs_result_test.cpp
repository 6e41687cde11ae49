// The versus result screen: the series counters, the menu step and the decided item.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "arcade/src/card/card_systems.h"
#include "arcade/src/card/item_main.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/match/vs_result.h"
#include "port/cs_pad.h"
#include "port/host_record.h"
#include "port/module_entry.h"
#include "port/pad.h"
#include "port/task.h"
#include "tests/support/parked_card_requests.h"

namespace {

constexpr uint32_t kHostDecide = 1u << 0;
constexpr uint32_t kHostDown = 1u << 13;

class VsResult : public ::testing::Test {
protected:
    void SetUp() override
    {
        pad_adapter_init(get_pad_adapter());
        pad_layer_init();
        for (int row = 0; row < 2; ++row)
            for (int k = 0; k < 3; ++k) frame_.button_assign[row][k] = uint8_t(2 + k);
        current_frame_record = &frame_;
        press(0);
        create_vs_result();
        screen = get_vs_result();
        ASSERT_NE(screen, nullptr);
        screen->window = 1;
    }
    void TearDown() override
    {
        destroy_vs_result();
        current_frame_record = nullptr;
        destroy_game_sequence();
    }
    void press(uint32_t host0)
    {
        frame_.pad[0].buttons = host0;
        pad_layer_update();
    }
    // One frame: the pad's buttons, then the menu step; the next frame releases them.
    void step(uint32_t host0, bool storage = true, bool save_data = true)
    {
        press(host0);
        screen->menu_step(storage, save_data);
        press(0);
    }
    FrameRecord frame_{};
    TaskVsResult* screen = nullptr;
};

TEST_F(VsResult, TheSeriesCountsTheWinnerAndLoserUpTo999)
{
    screen->count_result(1, 1);
    EXPECT_EQ(vs_result_get_wins(1), 1);
    EXPECT_EQ(vs_result_get_losses(0), 1);
    screen->count_result(2, 0);  // a trace playback
    screen->count_result(1, 2);  // no winner
    screen->count_result(1, -1);
    EXPECT_EQ(vs_result_get_wins(0), 0);
    EXPECT_EQ(vs_result_get_losses(1), 0);
    EXPECT_EQ(vs_result_get_wins(1), 1);
    screen->wins[0] = 999;
    screen->losses[1] = 998;
    screen->count_result(0, 0);
    screen->count_result(0, 0);
    EXPECT_EQ(vs_result_get_wins(0), 999);
    EXPECT_EQ(vs_result_get_losses(1), 999);
    EXPECT_EQ(vs_result_get_wins(2), 0);
    EXPECT_EQ(vs_result_get_losses(-1), 0);
    vs_result_reset();
    EXPECT_EQ(vs_result_get_wins(0), 0);
    EXPECT_EQ(vs_result_get_losses(1), 0);
}

TEST_F(VsResult, WithoutStorageTheMenuIsFrozen)
{
    step(kHostDown, false);
    step(kHostDecide, false);
    EXPECT_EQ(screen->cursor[0], 0);
    EXPECT_EQ(screen->decided_pad, -1);
    step(kHostDown);
    EXPECT_EQ(screen->cursor[0], 1);
}

TEST_F(VsResult, ACursorOnTheSaveItemMovesToQuitWithoutSaveData)
{
    screen->cursor[0] = 3;
    step(0, true, false);
    EXPECT_EQ(screen->cursor[0], 4);
    EXPECT_EQ(screen->disabled[3], 1);
    screen->cursor[0] = 2;
    step(kHostDown, true, false);  // the move onto the disabled item goes on to quit
    EXPECT_EQ(screen->cursor[0], 4);
}

TEST_F(VsResult, SavingKeepsTheScreenAndOtherItemsEndItOnceClosed)
{
    screen->cursor[0] = 3;
    step(kHostDecide);
    EXPECT_EQ(screen->done, 0);
    EXPECT_EQ(screen->decided_pad, -1);
    EXPECT_EQ(screen->window, 1);
    EXPECT_FALSE(vs_result_is_done());

    screen->cursor[0] = 1;
    step(kHostDecide);
    EXPECT_EQ(screen->decided_pad, 0);
    EXPECT_EQ(screen->window, 2);
    EXPECT_EQ(screen->done, 0);
    step(0);
    EXPECT_EQ(screen->window, 0);
    EXPECT_TRUE(vs_result_is_done());
}

TEST_F(VsResult, DecidingNeedsAPadAndAWinningSideOneBecomesTheEntrySide)
{
    ASSERT_TRUE(create_game_sequence(0));
    GameSequence* game = get_game_sequence();
    game->get_versus_state()->set_winner(1);
    vs_result_decide();  // no deciding pad: nothing
    EXPECT_EQ(game->get_entry_side(), 0);
    screen->decided_pad = 0;
    screen->cursor[0] = 4;
    screen->wins[1] = 3;
    vs_result_decide();
    EXPECT_EQ(game->get_entry_side(), 1);
    EXPECT_EQ(vs_result_get_wins(1), 0);
    // The run of the new entry side starts afresh and counts the match it won; a second win of
    // the same side counts on.
    EXPECT_EQ(game->get_game_state()->get_win_count(), 1);
    vs_result_decide();
    EXPECT_EQ(game->get_entry_side(), 1);
    EXPECT_EQ(game->get_game_state()->get_win_count(), 2);
}

// Playing again rebuilds the match and reloads both sides' records from the item system, so
// the rematch keeps their names, card data and ranks, and the name displays follow the new match.
TEST_F(VsResult, PlayingAgainKeepsBothSidesRecords)
{
    task_manager_create();
    const bool made = !get_item_main();
    if (made) create_item_main();
    ASSERT_NE(get_item_main(), nullptr);
    ASSERT_TRUE(create_game_sequence(0));
    GameSequence* game = get_game_sequence();
    const char* names[2] = {"ALPHA", "BRAVO"};
    const uint8_t dans[2] = {12, 30};
    for (int32_t side = 0; side < 2; ++side) {
        PlayerRecord* record = get_item_main()->get_player_record(side);
        record->reset();
        record->has_card = 1;
        std::strcpy(record->name, names[side]);
        record->dan = dans[side];
        record->colour_costume[0] = 2;
        game->set_selection(side, side + 3, 2, 0, 0);
    }
    VersusState* versus = game->get_versus_state();
    versus->set_winner(0);
    screen->decided_pad = 0;
    screen->cursor[0] = 0;
    testing::internal::CaptureStdout();
    vs_result_decide();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(versus->get_match_kind(), 1);
    for (int32_t side = 0; side < 2; ++side) {
        const PlayerRecord* record = versus->get_player_record(side);
        EXPECT_STREQ(record->name, names[side]);
        EXPECT_EQ(record->has_card, 1) << side;
        EXPECT_EQ(versus->get_dan(side), dans[side]);
        EXPECT_FALSE(versus->name_display(side));
    }
    destroy_game_sequence();
    if (made) destroy_item_main();
    kill_all_tasks();
    task_manager_release();
}

// Choosing the characters again gives up the joined sides' cards that are not inserted, and
// enters the side that had not joined.
TEST_F(VsResult, ChoosingAgainGivesUpTheCardsThatAreNotInserted)
{
    task_manager_create();
    ASSERT_TRUE(create_game_sequence(0));
    GameSequence* game = get_game_sequence();
    game->set_selection(0, 4, 1, 0, 0);
    park_card_requests(1);
    screen->decided_pad = 0;
    screen->cursor[0] = 1;
    testing::internal::CaptureStdout();
    vs_result_decide();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(game->get_chara(0), 21);
    EXPECT_FALSE(card_request_pending(0));
    EXPECT_EQ(get_icrw_task(0)->lamp, 0);
    EXPECT_EQ(icrw_get_card_loaded(0), 0);
    // Side 1 had not joined: it is entered and its card task is left alone.
    EXPECT_TRUE(card_request_pending(1));
    get_icrw_task(1)->request = kIcrwNone;
    destroy_game_sequence();
    kill_all_tasks();
    task_manager_release();
}

TEST_F(VsResult, QuittingClearsTheCardBytesOfTheItemSystemsRecords)
{
    const bool made = !get_item_main();
    if (made) create_item_main();
    ASSERT_NE(get_item_main(), nullptr);
    ASSERT_TRUE(create_game_sequence(0));
    for (int32_t side = 0; side < 2; ++side) get_item_main()->get_player_record(side)->has_card = 1;
    screen->decided_pad = 1;
    screen->cursor[1] = 4;
    vs_result_decide();
    for (int32_t side = 0; side < 2; ++side) EXPECT_EQ(get_item_main()->get_player_record(side)->has_card, 0);
    if (made) destroy_item_main();
}

TEST(VsResultMissing, EveryQueryIsNeutralWithoutTheObject)
{
    destroy_vs_result();
    open_vs_result();
    vs_result_decide();
    vs_result_reset();
    close_vs_result();
    EXPECT_FALSE(vs_result_is_open());
    EXPECT_FALSE(vs_result_is_done());
    EXPECT_EQ(vs_result_get_wins(0), 0);
}

}  // namespace
