// The training's take record, the start distances by ring kind and the training entry points
// while no training runs.
#include <gtest/gtest.h>

#include <cmath>

#include "arcade/src/match/game_sequence.h"
#include "arcade/src/stage/stage_start_angles.h"
#include "arcade/src/stage/stage_task.h"
#include "arcade/src/training/training_start.h"
#include "arcade/src/training/trn_cmn_2d.h"
#include "arcade/src/training/trn_free_mng.h"
#include "arcade/src/training/trn_free_pause.h"
#include "arcade/src/training/trn_mng.h"
#include "arcade/src/training/trn_vs.h"
#include "tests/support/console_screen.h"
#include "tests/support/parked_card_requests.h"

namespace {

TEST(TrnRecWork, RunsOfEqualWordsDropTheFirstFrameAndStopWhenFull)
{
    auto* take = new TrnRecWork();
    EXPECT_FALSE(take->holds_take());
    for (int i = 0; i < 70000; ++i) take->record(0x40000010);
    EXPECT_TRUE(take->holds_take());
    EXPECT_EQ(take->entry(0).input, 0x40000010);
    EXPECT_EQ(take->entry(0).frames, 65535);
    EXPECT_EQ(take->entry(1).frames, 4464);
    EXPECT_EQ(take->entry(2).frames, -1);
    // Indexes outside the table read run 0, negative ones too.
    EXPECT_EQ(take->entry(512).frames, 65535);
    EXPECT_EQ(take->entry(-1).frames, 65535);

    take->reset();
    for (int i = 0; i < 2000; ++i) take->record(i);
    EXPECT_EQ(take->run_index, 511);
    EXPECT_EQ(take->entry(510).input, 511);  // the first frame (0) was dropped
    EXPECT_EQ(take->entry(511).frames, -1);
    const TrnAICsw last = take->entry(510);
    take->record(12345);
    EXPECT_EQ(take->entry(510).input, last.input);
    EXPECT_EQ(take->entry(510).frames, last.frames);
    delete take;
}

// The dummy page's row reset puts both cursors on row 0 and keeps every choice; reset_all
// also brings back the defaults.
TEST(TrnFreeCpuPage, RowResetKeepsTheChoices)
{
    auto* page = new TrnFreeCpu();
    page->set_row(3);
    page->set_item_choice(1, 2);
    ASSERT_NE(page->get_item(1).default_choice, 2);
    page->detail_menu.set_row(2);
    page->reset_rows();
    EXPECT_EQ(page->row, 0);
    EXPECT_EQ(page->saved_row, 0);
    EXPECT_EQ(page->detail_menu.row, 0);
    EXPECT_EQ(page->detail_menu.saved_row, 0);
    EXPECT_EQ(page->item_current_index(1), 2);
    page->reset_all();
    EXPECT_EQ(page->item_current_index(1), page->get_item(1).default_choice);
    delete page;
}

TEST(TrnFreePositions, DistanceByRingKind)
{
    const struct {
        int32_t kind;
        float distance;
    } cases[] = {{0, 6.2f}, {1, 6.2f}, {6, 6.2f}, {2, 4.4f}, {8, 4.4f}, {9, 4.4f},
                 {4, 3.0f}, {5, 1.4f}, {3, 3.4f}, {7, 3.4f}, {-1, 3.4f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(trn_free_ring_distance(c.kind), c.distance) << c.kind;
}

TEST(TrnEntryPoints, NothingRunsOutsideATraining)
{
    EXPECT_FALSE(is_training_running());
    EXPECT_EQ(get_training_kind(), 3);
    EXPECT_EQ(get_training_stage(), -1);
    EXPECT_EQ(get_training_player_side(), 0);
    request_training_reset_position();  // no manager: nothing happens
}

// In a started module: the kinds' stages and entered sides, the versus' stage and the dummy of
// a side not in the game.
class TrnStart : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(screen.start()); }
    void TearDown() override
    {
        cs_training_close();
        screen.frames(10);
    }
    ConsoleScreen screen;
};

// The over step's card clean-up (the training's dest runs the same): a waiting card task
// without a card gets its lamp off, its card data not loaded and its pending request dropped.
TEST_F(TrnStart, TheOverStepGivesUpTheCardsThatAreNotInserted)
{
    for (const bool present : {false, true}) {
        park_card_requests(1, present);
        TrnImplOver over;
        EXPECT_TRUE(over.ctrl());
        expect_card_clean_up(present);
    }
}

TEST_F(TrnStart, KindsTrainOnTheirStagesWithTheirSides)
{
    const struct {
        int32_t kind;
        bool option;
        int32_t stage;
        bool second_side;
    } cases[] = {{1, true, 11, false}, {1, false, 39, false}, {2, false, -1, false}, {0, false, -1, true}};
    for (const auto& c : cases) {
        start_training_impl(c.kind, c.option);
        screen.frame();
        ASSERT_TRUE(is_training_running());
        EXPECT_EQ(get_training_kind(), c.kind);
        EXPECT_EQ(get_training_stage(), c.stage) << c.kind << c.option;
        const GameSequence* game = get_game_sequence();
        ASSERT_NE(game, nullptr);
        EXPECT_TRUE(game->is_entered(0));
        EXPECT_EQ(game->is_entered(1), c.second_side) << c.kind;
        // The versus of this training: a stage outside 0..40 trains on 39; a side not in the
        // game fights as character 20 in costume 0.
        prepare_training_vs(c.stage, 0, false);
        EXPECT_EQ(get_trn_vs_task()->stage_number, c.stage < 0 ? 39 : c.stage);
        if (!c.second_side) {
            EXPECT_EQ(get_trn_vs_task()->chara[1], 20);
            EXPECT_EQ(get_trn_vs_task()->costume[1], 0);
        }
        EXPECT_EQ(get_training_vs_player_index(), 0);
        cs_training_close();
        for (int i = 0; i < 20 && is_training_running(); ++i) screen.frame();
        EXPECT_FALSE(is_training_running());
        EXPECT_EQ(get_game_sequence(), nullptr);
    }
    prepare_training_vs(41, 0, false);
    EXPECT_EQ(get_trn_vs_task()->stage_number, 39);
}

// "TRAINING_MNG" run while no training is alive (kind 3): no manager, no strategy, and the run
// ends in its first run step with code 0.
TEST_F(TrnStart, AKindThreeRunCreatesNothing)
{
    ASSERT_EQ(get_training_kind(), 3);
    TaskTrnMng mng;
    mng.step = 1;  // the versus is ready
    EXPECT_TRUE(mng.ctrl());
    EXPECT_EQ(mng.step, 2);
    EXPECT_EQ(mng.manager, nullptr);
    EXPECT_EQ(mng.strategy, nullptr);
    EXPECT_EQ(mng.end_code, 0);
}

// The first reset of a training versus opens the HUD; later resets put the fighters back
// without opening it again.
TEST_F(TrnStart, OnlyTheFirstResetOpensTheHud)
{
    prepare_training_vs(39, 0, false);
    TaskTrnCmn2d* hud = get_trn_cmn_2d_task();
    ASSERT_FALSE(is_task_alive(hud));
    training_vs_reset();
    screen.frame();
    EXPECT_TRUE(is_task_alive(hud));
    close_trn_cmn_2d();
    screen.frames(2);
    ASSERT_FALSE(is_task_alive(hud));
    training_vs_reset();
    screen.frame();
    EXPECT_FALSE(is_task_alive(hud));
    // A new versus opens it again at its first reset.
    prepare_training_vs(39, 0, false);
    training_vs_reset();
    screen.frame();
    EXPECT_TRUE(is_task_alive(hud));
    close_trn_cmn_2d();
    screen.frames(2);
}

// A pause task killed from outside without a code ends the training (code 1).
TEST_F(TrnStart, AKilledPauseTaskEndsTheTraining)
{
    TrnFreePauseStrategy strategy;
    TrnFreeMng manager;
    ASSERT_TRUE(strategy.open(&manager));
    screen.frame();
    EXPECT_EQ(strategy.end_code(), 0);
    strategy.close();
    screen.frames(3);
    EXPECT_EQ(strategy.end_code(), 1);
}

// The free-training manager without fighters: slots are checked, a take with no frame at control
// mode 4 holds nothing and is refused, and a full take tells the pause menu at once.
TEST_F(TrnStart, FreeManagerSlotsAndTakes)
{
    TrnFreeMng m;
    m.init();
    EXPECT_FALSE(m.start_record(-1));
    EXPECT_FALSE(m.start_record(3));
    EXPECT_FALSE(m.start_play(-1, false));
    ASSERT_TRUE(m.start_record(1));
    EXPECT_EQ(m.current_take, &m.takes[1]);
    m.record_mode = 1;
    for (int i = 0; i < 10; ++i) m.ctrl();
    EXPECT_FALSE(m.has_take(1));
    EXPECT_FALSE(m.start_play(1, false));
    EXPECT_FALSE(m.has_several_takes());

    TaskTrnFreePause* pause = get_trn_free_pause_task();
    ASSERT_NE(pause, nullptr);
    pause->take_ended = 0;
    for (int i = 0; i < 600; ++i) m.takes[1].record(i);
    m.state = 3;
    m.ctrl();
    EXPECT_EQ(pause->take_ended, 1);
    EXPECT_TRUE(m.has_take(1));
    EXPECT_TRUE(m.start_play(1, true));
    EXPECT_EQ(m.state, 4);
    // Random playback with one filled slot plays that slot every pass; with none, nothing.
    for (int pass = 0; pass < 8; ++pass) EXPECT_EQ(m.pick_take(), &m.takes[1]) << pass;
    m.takes[1].reset();
    EXPECT_EQ(m.pick_take(), nullptr);
    m.dest();
}

// Start points from the position page: position 0 keeps the stage's points, 1 and 2 scale them
// by 0.85 and move both by the ring distance along a start angle; swapping negates the points and
// turns both angles half round.
TEST_F(TrnStart, FreePositionsFromTheStagePoints)
{
    const float* points = get_stage_start_positions();
    const uint16_t* angles = get_stage_start_angles();
    ASSERT_NE(points, nullptr);
    ASSERT_NE(angles, nullptr);
    const float d = trn_free_ring_distance(stage_table_get_ring_type(get_stage_number()));
    TrnFreeMng m;
    const TaskTrnVs* vs = get_trn_vs_task();
    const struct {
        int32_t position;
        bool swap;
    } cases[] = {{0, false}, {0, true}, {1, false}, {2, true}};
    for (const auto& c : cases) {
        m.set_free_positions(c.position, c.swap);
        const float scale = c.position == 0 ? 1.0f : 0.85f;
        const uint16_t m_angle = c.position == 1 ? angles[1] : c.position == 2 ? angles[0] : 0;
        const float r = float(m_angle) * 3.14159265358979323846f / 32768.0f;
        const float dist = c.position == 0 ? 0.0f : d;
        for (int32_t side = 0; side < 2; ++side) {
            float x = points[side * 3] * scale + dist * std::sin(r);
            float z = points[side * 3 + 2] * scale + dist * std::cos(r);
            uint16_t a = angles[side];
            if (c.swap) {
                x = -x;
                z = -z;
                a = uint16_t(a + 0x8000);
            }
            EXPECT_FLOAT_EQ(vs->start[side].x, x) << c.position << c.swap << side;
            EXPECT_FLOAT_EQ(vs->start[side].z, z) << c.position << c.swap << side;
            EXPECT_EQ(uint16_t(vs->start[side].facing), a) << c.position << c.swap << side;
        }
    }
}

}  // namespace
