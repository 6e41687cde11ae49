// The ending and game-over tasks: the sequence by play mode, skips, the scene's stay and music.
#include <gtest/gtest.h>

#include "arcade/src/match/ending.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/select/play_mode.h"
#include "port/input.h"
#include "port/movie.h"
#include "port/task.h"

namespace {

// Drives the ending and the versus finish ending as state machines, partly through ctrl_task and
// partly by calling ctrl directly, where a true return means the task is finished. Setup creates
// the task manager and the movie task before the two ending objects. Play mode and input are
// global, so they are reset before and after each test. Teardown kills the tasks and runs control
// passes while the objects still exist, and only then destroys them.
class Ending : public ::testing::Test {
protected:
    void SetUp() override
    {
        task_manager_create();
        movie_task_create();
        create_task_ending();
        create_task_vs_finish_ending();
        reset_play_mode();
        get_input(0)->pressed.clear();
    }
    void TearDown() override
    {
        kill_all_tasks();
        for (int i = 0; i < 3; ++i) ctrl_task();
        destroy_task_vs_finish_ending();
        destroy_task_ending();
        movie_task_destroy();
        task_manager_release();
        reset_play_mode();
        get_input(0)->pressed.clear();
    }
};

TEST_F(Ending, AnotherPlayModeFinishesOnTheSecondCtrl)
{
    set_play_mode(4);
    TaskEnding* t = get_task_ending();
    start_ending(0, 1, 0, 0, 0, 0);
    EXPECT_FALSE(t->ctrl());
    EXPECT_EQ(t->state, 7);
    EXPECT_TRUE(t->ctrl());
    EXPECT_FALSE(is_movie_playing());
    EXPECT_EQ(t->layout_id, 0u);
}

TEST_F(Ending, ASkipStopsTheMovieAndGoesOnAsIfItHadEnded)
{
    set_play_mode(0);
    TaskEnding* t = get_task_ending();
    start_ending(0, 1, 0, 0, 0, 0);
    for (int i = 0; i < 5 && t->state != 2; ++i) ctrl_task();
    ASSERT_EQ(t->state, 2);
    EXPECT_TRUE(is_movie_playing());
    // The press comes from the second input and lasts a single pass, after which the state is
    // still 2; the move to 6 comes in the passes that follow.
    get_input(1)->pressed.set(ACTION_SKIP);
    ctrl_task();
    get_input(1)->pressed.clear();
    EXPECT_EQ(t->state, 2);
    for (int i = 0; i < 5 && t->state != 6; ++i) ctrl_task();
    EXPECT_FALSE(is_movie_playing());
    EXPECT_EQ(t->state, 6);
    EXPECT_EQ(t->timer, kGameOverFrames);
    EXPECT_TRUE(is_ending_running());
}

TEST_F(Ending, TheSceneStaysItsFramesUnlessSkipped)
{
    start_vs_finish_ending();
    TaskVsFinishEnding* t = get_task_vs_finish_ending();
    EXPECT_EQ(t->kind, -1);
    EXPECT_FALSE(t->ctrl());
    EXPECT_EQ(t->state, 5);  // straight to the scene
    EXPECT_FALSE(t->ctrl());
    EXPECT_EQ(t->state, 6);
    // One disp2 and one ctrl make a frame of the stay. ctrl returns false for kGameOverFrames - 1
    // of them and true on the next.
    for (int i = 0; i < kGameOverFrames - 1; ++i) {
        t->disp2();
        ASSERT_FALSE(t->ctrl()) << i;
    }
    t->disp2();
    EXPECT_TRUE(t->ctrl());

    start_vs_finish_ending();
    EXPECT_FALSE(t->ctrl());
    EXPECT_FALSE(t->ctrl());
    get_input(0)->pressed.set(ACTION_SKIP);
    EXPECT_TRUE(t->ctrl());
}

TEST_F(Ending, MusicAndJingleByRunKindAndFlags)
{
    // Both answers are read from the fields, so no task has to run. For kind 0 the music needs
    // cleared set and run_flag 0. For kind 1 it also needs a flag: flag1 counts when run_flag is
    // 0, flag2 when it is 1. The jingle is missing only in the uncleared row of kind 1.
    const struct {
        int32_t kind;
        uint8_t cleared, run_flag, flag1, flag2;
        bool music, jingle;
    } cases[] = {
        {0, 1, 0, 0, 0, true, true},   {0, 1, 1, 0, 0, false, true},  {0, 0, 0, 0, 0, false, true},
        {1, 1, 0, 0, 0, false, true},  {1, 1, 0, 1, 0, true, true},   {1, 1, 1, 1, 0, false, true},
        {1, 1, 1, 0, 1, true, true},   {1, 0, 0, 1, 1, false, false}, {-1, 0, 0, 0, 0, false, true},
    };
    TaskEnding* t = get_task_ending();
    for (const auto& c : cases) {
        t->kind = c.kind;
        t->cleared = c.cleared;
        t->run_flag = c.run_flag;
        t->ending_flag_1 = c.flag1;
        t->ending_flag_2 = c.flag2;
        EXPECT_EQ(t->plays_ending_music(), c.music) << c.kind << int(c.cleared) << int(c.run_flag);
        EXPECT_EQ(t->plays_jingle(), c.jingle) << c.kind << int(c.cleared);
    }
}

TEST_F(Ending, WithoutTheObjectsNothingStarts)
{
    // TearDown destroys both objects again, so the destroy calls have to accept an object that is
    // already gone.
    destroy_task_ending();
    destroy_task_vs_finish_ending();
    start_ending(0, 1, 0, 0, 0, 0);
    start_vs_finish_ending();
    end_ending();
    EXPECT_FALSE(is_ending_running());
    EXPECT_FALSE(is_vs_finish_ending_running());
}

TEST_F(Ending, RunningUntilEnded)
{
    set_play_mode(0);
    start_ending(0, 1, 0, 0, 0, 0);
    EXPECT_TRUE(is_ending_running());
    end_ending();
    for (int i = 0; i < 3; ++i) ctrl_task();
    EXPECT_FALSE(is_ending_running());
    EXPECT_FALSE(is_movie_playing());
}

}  // namespace
