// The evade direction indicator: arrow kind, placement and when the arrow is made again.
#include <gtest/gtest.h>

#include "arcade/src/match/game_yoke_disp.h"
#include "arcade/src/match/match_systems.h"
#include "arcade/src/rob/rob_impl.h"
#include "port/task.h"

namespace {

YokeFighterView attacking(float x, float opponent_x, uint64_t attribute, int32_t motion = 10, bool flag1 = true)
{
    YokeFighterView v{};
    v.has_opponent = true;
    v.x = x;
    v.opponent_x = opponent_x;
    v.attack_kind = 2;
    v.attribute = attribute;
    v.motion_flag_1 = flag1;
    v.motion_id = motion;
    v.hit_stop_option = 1;
    return v;
}

TEST(GameYokeDisp, ArrowKindOfTheAttack)
{
    constexpr uint64_t b0 = 1, b1 = 2, b35 = 1ull << 35, b36 = 1ull << 36;
    const struct {
        int32_t attack_kind;
        uint32_t state;
        uint64_t attribute;
        bool flag62;
        int32_t kind;
    } cases[] = {
        {2, 0, b0, false, 0},        {2, 0, b0 | b36, false, 1}, {2, 0, b0 | b35, false, -1},
        {2, 0, b1, false, 1},        {2, 0, b1 | b36, false, 0}, {2, 0, b1 | b35, false, -1},
        {2, 0, 0, false, -1},        {2, 8, 0, false, 2},        {3, 0, 0, true, 2},
        {9, 8, b0, true, -1},        {0, 0, b0, false, -1},      {8, 0, b0, false, -1},
        {11, 0, b0, false, -1},      {12, 0, b0, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(yoke_arrow_kind(c.attack_kind, c.state, c.attribute, c.flag62), c.kind)
            << c.attack_kind << " " << c.state << " " << c.attribute;
}

TEST(GameYokeDisp, RightSideSwapsAndPlacementStaysNearTheMiddle)
{
    YokeIndicator ind;
    ind.update(attacking(1300, 900, 1), 1280);
    EXPECT_EQ(ind.on_right, 1);
    EXPECT_EQ(ind.kind, 1);  // up becomes down on the right
    EXPECT_EQ(ind.position[0], 1140.0f);
    EXPECT_EQ(ind.position[1], 300.0f);
    ind.update(attacking(400, 900, 1), 1280);
    EXPECT_EQ(ind.on_right, 0);
    EXPECT_EQ(ind.kind, 0);
    EXPECT_EQ(ind.position[0], 200.0f);
    ind.update(attacking(100, 900, 1), 1280);
    EXPECT_EQ(ind.position[0], 140.0f);  // half the width minus 500
}

TEST(GameYokeDisp, TheArrowIsMadeAgainOnlyForANewMotionOfAnotherKind)
{
    YokeIndicator ind;
    ind.update(attacking(400, 900, 1, 10), 1280);
    EXPECT_EQ(ind.creations, 1u);
    ind.update(attacking(400, 900, 1, 10), 1280);  // flag 1 held, same motion
    EXPECT_EQ(ind.creations, 1u);
    ind.update(attacking(400, 900, 3, 11), 1280);  // new motion, same kind as before
    EXPECT_EQ(ind.creations, 1u);
    ind.update(attacking(400, 900, 1ull << 1, 12), 1280);  // new motion, down
    EXPECT_EQ(ind.creations, 2u);
    ind.update(attacking(400, 900, 0, 12, false), 1280);  // no kind
    ind.update(attacking(400, 900, 1, 12, true), 1280);  // flag 1 rises again
    EXPECT_EQ(ind.creations, 3u);
    YokeFighterView alone = attacking(400, 900, 1, 13);
    alone.has_opponent = false;  // no opponent: nothing but the previous values move
    ind.update(alone, 1280);
    EXPECT_EQ(ind.creations, 3u);
    EXPECT_EQ(ind.prev_motion, 13);
}

// The indicator reads its fighter's running attack: kind, state, evade attributes and hit-stop
// option come from the fighter's state, so an attack with attribute bit 0 shows "arrow_up", and
// on the right of the opponent "arrow_down".
TEST(GameYokeDisp, TheViewReadsTheFightersAttack)
{
    RobImpl a;
    RobImpl b;
    link_opponents(&a, &b);
    a.state.mhd.attack_kind = 2;
    a.state.head.attack.attribute = 1;
    a.state.head.hit_stop_option = 1;
    YokeFighterView v = yoke_fighter_view(*a.detail);
    EXPECT_TRUE(v.has_opponent);
    EXPECT_EQ(v.attack_kind, 2);
    EXPECT_EQ(v.attribute, 1u);
    EXPECT_EQ(v.hit_stop_option, 1);
    EXPECT_EQ(yoke_arrow_kind(v.attack_kind, v.attack_state, v.attribute, v.motion_flag_62), 0);
    v.x = 900.0f;
    v.opponent_x = 400.0f;
    YokeIndicator right;
    right.update(v, 1280.0f);
    EXPECT_EQ(right.kind, 1);
    a.state.head.attack_state = 8;  // bit 3: either way
    EXPECT_EQ(yoke_fighter_view(*a.detail).attack_state, 8u);
    right.release();
}

TEST(GameYokeDisp, EnableSetsBothIndicatorsAndInitKeepsIt)
{
    if (!get_game_yoke_disp()) static_objects_yoke_disp();
    task_manager_create();
    set_yoke_disp_enable(true);
    start_game_yoke_disp();
    ctrl_task();
    TaskGameYokeDisp* t = get_game_yoke_disp();
    EXPECT_TRUE(is_task_alive(t));
    EXPECT_EQ(t->indicators[0].enabled, 1);
    EXPECT_EQ(t->indicators[1].player, 1);
    EXPECT_EQ(t->indicators[1].kind, -1);
    set_yoke_disp_enable(false);
    EXPECT_EQ(t->indicators[1].enabled, 0);
    close_game_yoke_disp();
    for (int i = 0; i < 3; ++i) ctrl_task();
    EXPECT_FALSE(is_task_alive(t));
    kill_all_tasks();
    task_manager_release();
}

}  // namespace
