// The match screens on a real 2D layout database: the HUD takes its layer records and win marks
// from the layout scenes, the promotion match opens its layer and the game-over scene is an
// object that holds its last frame and goes with the task.
#include <gtest/gtest.h>

#include <string>

#include "arcade/src/match/dan.h"
#include "arcade/src/match/ending.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/match/game_vs_2d.h"
#include "arcade/src/match/game_yoke_disp.h"
#include "arcade/src/match/vs_result.h"
#include "port/task.h"
#include "tests/aet/aet_root.h"

namespace {

using namespace aet_test;

datagen::AetLayerIn placed(const std::string& name, float x, float y, std::vector<datagen::AetMarkerIn> markers = {})
{
    datagen::AetLayerIn l = video_layer(name);
    l.video->position_x = datagen::aet_value(x);
    l.video->position_y = datagen::aet_value(y);
    l.markers = std::move(markers);
    return l;
}

// Set A: scene 0 the HUD's main scene (both screen modes' ids), scene 1 the promotion opening,
// scene 2 the game-over scene, scene 3 the versus result screen, scene 4 the evade arrows.
class MatchLayout : public ::testing::Test, protected AetRoot {
protected:
    void SetUp() override
    {
        const std::vector<datagen::AetMarkerIn> win_markers = {
            {0.0f, "win_1"}, {10.0f, "win_2"}, {20.0f, "win_3"}, {30.0f, "win_4"}, {40.0f, "win_5"}};
        const std::vector<datagen::AetMarkerIn> mark_markers = {{5.0f, "off"}, {25.0f, "end"}};
        std::vector<datagen::AetLayerIn> hud = {
            placed("lifegauge1p_end_r", 560.0f, 60.0f),  placed("lifegauge1p_start_l", 100.0f, 60.0f),
            placed("lifegauge2p_end_l", 720.0f, 60.0f),  placed("lifegauge2p_start_r", 1180.0f, 60.0f),
            placed("win_ball_base_1p", 0.0f, 0.0f, win_markers),
            placed("win_ball_base_2p", 0.0f, 0.0f, win_markers),
            placed("main_base_01", 0.0f, 0.0f),          placed("main_base_02", 0.0f, 0.0f),
        };
        for (const char* side : {"1p", "2p"})
            for (int k = 1; k <= 5; ++k)
                hud.push_back(placed(std::string("win_ball_") + side + "_0" + std::to_string(k), 0.0f, 0.0f,
                                     mark_markers));
        put_set("aet_a.bin", {scene_of(hud), scene_of({video_layer("opening"), video_layer("opening_e")}),
                              scene_of({video_layer("gameover_scene_bg")}),
                              scene_of({video_layer("game_start_1p"), video_layer("game_start_2p")}),
                              scene_of({video_layer("arrow_up"), video_layer("arrow_down"),
                                        video_layer("arrow_both")})});
        const uint32_t main = 0, opening = 1, over = 2, result = 3, arrows = 4;
        ASSERT_TRUE(start(datagen::aet_db_image({{kSetA, "AET_A", "aet_a.bin", 0, kSpriteSetA}},
                                                {{5, "result", result},
                                                 {270, "hud", main},
                                                 {271, "hud_wide", main},
                                                 {272, "opening_wide", opening},
                                                 {273, "opening", opening},
                                                 {279, "gameover", over},
                                                 {672, "arrows", arrows}})));
        load(kSetA);
        ASSERT_TRUE(aet_get_set_ready(kSetA));
    }
    static AetObj* object(uint32_t id) { return get_aet_mgr()->get_object(id); }
};

TEST_F(MatchLayout, TheHudsGaugeLayersAndWinMarksComeFromTheScene)
{
    GameVs2dEnergyUnit unit;
    unit.init();
    EXPECT_EQ(unit.layers[kLayerGauge1pEnd].position[0], 560.0f);
    EXPECT_EQ(unit.layers[kLayerGauge2pStart].position[1], 60.0f);
    EXPECT_EQ(unit.gauge_width, 1180.0f - 720.0f);
    // A layer the scene lacks reads as a zeroed record.
    EXPECT_EQ(unit.layers[kLayerRingName1p].position[0], 0.0f);
    EXPECT_EQ(unit.layers[kLayerRingName1p].width, 0.0f);

    // Without a match: one round to win, so the bases stand at "win_2" and one off mark a side.
    const AetObj* base = object(unit.objects[kObjWinBase1p]);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->start_frame, 10.0f);
    EXPECT_EQ(base->flags & AET_HOLD, AET_HOLD);
    EXPECT_EQ(base->priority, 5);
    const AetObj* mark = object(unit.objects[kObjWinMarks]);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->start_frame, 5.0f);
    EXPECT_EQ(unit.objects[kObjWinMarks + 1], 0u);
    ASSERT_NE(object(unit.objects[kObjWinMarks + 5]), nullptr);

    const uint32_t base_id = unit.objects[kObjWinBase1p];
    unit.dest();
    step();
    EXPECT_EQ(object(base_id), nullptr);
}

TEST_F(MatchLayout, APromotionMatchOpensItsLayerHeldAtTheEnd)
{
    const uint32_t id = dan_open_opening_layer();
    const AetObj* o = object(id);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->priority, 3);
    EXPECT_EQ(o->flags, AET_HOLD);
    EXPECT_EQ(o->scene_id, 1u);  // the objects keep the set's scene key
}

TEST_F(MatchLayout, TheGameOverSceneIsAHeldObjectThatTheTaskFrees)
{
    start_vs_finish_ending();
    TaskVsFinishEnding* t = get_task_vs_finish_ending();
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->ctrl());
    EXPECT_EQ(t->layout_id, 0u);
    EXPECT_FALSE(t->ctrl());
    ASSERT_EQ(t->state, 6);
    const AetObj* o = object(t->layout_id);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->scene_id, 2u);
    EXPECT_EQ(o->priority, 3);
    EXPECT_EQ(o->flags, AET_HOLD);
    const uint32_t id = t->layout_id;
    t->dest();
    step();
    EXPECT_EQ(object(id), nullptr);
}

TEST_F(MatchLayout, TheResultScreensPanelsStandRaisedUntilItCloses)
{
    TaskVsResult* screen = get_vs_result();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->init());
    uint32_t ids[2];
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        ids[side] = static_cast<uint32_t>(screen->panel[side]);
        const AetObj* o = object(ids[side]);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->scene_id, 3u);
        EXPECT_EQ(o->priority, 14);
        EXPECT_EQ(o->flags, AET_HOLD);
        EXPECT_EQ(o->position[1], -320.0f);
    }
    EXPECT_TRUE(screen->dest());
    step();
    EXPECT_EQ(object(ids[0]), nullptr);
    EXPECT_EQ(object(ids[1]), nullptr);
}

TEST_F(MatchLayout, TheEvadeArrowIsAnObjectThatFollowsTheFighterAndHidesWhenDisabled)
{
    YokeFighterView v{};
    v.has_opponent = true;
    v.x = 1300.0f;  // right of the opponent, clamped to 1140 on a 1280 screen
    v.opponent_x = 900.0f;
    v.attack_kind = 2;
    v.attribute = 1;
    v.motion_flag_1 = true;
    v.motion_id = 10;
    v.hit_stop_option = 1;
    YokeIndicator ind;
    ind.enabled = 1;
    ind.update(v, 1280.0f);
    const AetObj* o = object(ind.arrow.object);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->scene_id, 4u);
    EXPECT_EQ(o->priority, 27);
    EXPECT_EQ(o->flags & AET_HOLD, AET_HOLD);
    EXPECT_EQ(o->position[0], 1140.0f);
    EXPECT_EQ(o->position[1], 300.0f);
    EXPECT_TRUE(aet_get_object_visible(ind.arrow.object));

    v.x = 880.0f;  // now left of the opponent: the arrow stands 200 to its left
    v.motion_flag_1 = false;
    ind.enabled = 0;
    ind.update(v, 1280.0f);
    EXPECT_EQ(o->position[0], 680.0f);
    EXPECT_FALSE(aet_get_object_visible(ind.arrow.object));

    const uint32_t id = ind.arrow.object;
    ind.release();
    step();
    EXPECT_EQ(object(id), nullptr);
}

}  // namespace
