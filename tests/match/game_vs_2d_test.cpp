// The in-match HUD: gauge, timer and score steps, the sprite records each draw step builds,
// and its reactions to the sequencer's hook events.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "arcade/src/aet/aet_systems.h"
#include "arcade/src/aet/spr_mgr.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_vs_2d.h"
#include "arcade/src/match/match_systems.h"
#include "arcade/src/match/player_record.h"
#include "port/hook.h"
#include "port/task.h"

namespace {

LayerStatus layer_at(float x, float y, int32_t mode = 9)
{
    LayerStatus l{};
    l.position[0] = x;
    l.position[1] = y;
    l.screen_mode = mode;
    return l;
}

std::vector<int32_t> ids_of(const std::vector<SprArgs>& list)
{
    std::vector<int32_t> ids;
    for (const SprArgs& a : list) ids.push_back(a.id);
    return ids;
}

struct GaugeStep {
    float vitality;
    int16_t combo;
    bool in_play;
    float shown, trail, flash_origin;
    int32_t flash;
};

struct GaugeCase {
    const char* name;
    std::vector<GaugeStep> steps;
};

class GameVs2dGauge : public ::testing::TestWithParam<GaugeCase> {};

TEST_P(GameVs2dGauge, TrailAndFlashFollowTheHits)
{
    GameVs2dEnergyUnit unit;
    unit.shown[0] = unit.trail[0] = unit.flash_origin[0] = 100.0f;
    int n = 0;
    for (const GaugeStep& s : GetParam().steps) {
        SCOPED_TRACE(n++);
        unit.update_gauge(0, s.vitality, s.combo, s.in_play);
        EXPECT_EQ(unit.shown[0], s.shown);
        EXPECT_EQ(unit.trail[0], s.trail);
        EXPECT_EQ(unit.flash_origin[0], s.flash_origin);
        EXPECT_EQ(unit.flash[0], s.flash);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameVs2dGauge,
    ::testing::Values(
        // One hit without a combo count: the trail takes the old life and drains on the same
        // frame; the flash origin equals the shown value, so no flash shows.
        GaugeCase{"OneHit", {{90, 0, true, 90, 99, 90, 19}, {90, 0, true, 90, 98, 90, 18}}},
        // Three hits of a combo: the trail holds the life before the first hit; every hit
        // restarts the flash over the life it took; the combo's end drains the trail.
        GaugeCase{"Combo",
                  {{90, 1, true, 90, 100, 100, 19},
                   {80, 2, true, 80, 100, 90, 19},
                   {80, 2, true, 80, 100, 90, 18},
                   {70, 3, true, 70, 100, 80, 19},
                   {70, 0, true, 70, 99, 70, 18}}},
        // A knocked-out fighter drains once the flash has run out, combo count or not.
        GaugeCase{"KnockedOut",
                  {{0, 2, false, 0, 100, 100, 19},
                   {0, 2, false, 0, 100, 100, 18},
                   {0, 2, false, 0, 100, 100, 17}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GameVs2dGaugeDrawing, KnockedOutDrainsAfterTheFlash)
{
    GameVs2dEnergyUnit unit;
    unit.shown[1] = unit.trail[1] = unit.flash_origin[1] = 50.0f;
    unit.update_gauge(1, 0.0f, 3, false);
    for (int i = 0; i < 19; ++i) unit.update_gauge(1, 0.0f, 3, false);
    EXPECT_EQ(unit.flash[1], 0);
    EXPECT_EQ(unit.trail[1], 50.0f);
    unit.update_gauge(1, 0.0f, 3, false);
    EXPECT_EQ(unit.trail[1], 49.0f);
    EXPECT_EQ(unit.flash_origin[1], 0.0f);
}

TEST(GameVs2dGaugeDrawing, GaugesPutTrailLifeAndFlashInOrder)
{
    GameVs2dEnergyUnit unit;
    std::vector<SprArgs> put;
    unit.capture = &put;
    unit.layers[kLayerGauge1pEnd] = layer_at(500, 40);
    unit.layers[kLayerGauge2pEnd] = layer_at(700, 40, 12);
    unit.gauge_width = 400.0f;
    unit.cap_width = 8.0f;
    unit.cap_height = 20.0f;
    unit.maximum[0] = unit.maximum[1] = 200.0f;
    unit.shown[0] = 100.0f;
    unit.trail[0] = 150.0f;
    unit.flash_origin[0] = 120.0f;
    unit.flash[0] = 10;
    unit.shown[1] = unit.trail[1] = unit.flash_origin[1] = 5.0f;  // 10 pixels: half caps
    unit.draw_gauges();
    ASSERT_EQ(ids_of(put), (std::vector<int32_t>{1299, 1297, 1297, 1298, 1296, -1, 1299, 1297, 1298, 1296, 1296, -1}));
    // Side 0: flipped, growing to the left.
    EXPECT_TRUE(put[0].flags & SPR_FLIP_X);
    EXPECT_EQ(put[0].size[0], 300.0f);
    EXPECT_EQ(put[2].position[0], 500.0f - 300.0f);
    EXPECT_EQ(put[2].scale[0], -1.0f);
    EXPECT_EQ(put[3].size[0], 200.0f);
    EXPECT_EQ(put[4].size[0], 8.0f);
    // The flash is a filled rectangle (a sprite id -1 of the plain kind would draw nothing).
    EXPECT_EQ(put[0].kind, SPR_KIND_SPRITE);
    EXPECT_EQ(put[5].kind, SPR_KIND_QUAD);
    EXPECT_EQ(put[11].kind, SPR_KIND_QUAD);
    EXPECT_EQ(put[5].size[0], 40.0f);  // the 20 points just lost
    EXPECT_EQ(put[5].position[0], 300.0f);
    EXPECT_EQ(put[5].color >> 24, 127u);
    // Side 1: unflipped, to the right, its layer's mode, caps halved on a short gauge.
    EXPECT_FALSE(put[6].flags & SPR_FLIP_X);
    EXPECT_EQ(put[6].resolution_mode, 12);
    EXPECT_EQ(put[9].size[0], 5.0f);
    EXPECT_EQ(put[10].position[0], 710.0f);
    EXPECT_EQ(put[11].size[0], 0.0f);
    EXPECT_EQ(put[11].color >> 24, 0u);

    // No life at round start: the gauge draws empty instead of dividing by it.
    put.clear();
    unit.maximum[0] = 0.0f;
    unit.maximum[1] = -5.0f;
    unit.draw_gauges();
    for (const SprArgs& a : put) EXPECT_EQ(a.size[0], 0.0f) << a.id;
}

TEST(GameVs2dGaugeDrawing, TheDrawStepFilesItsRecordsWithTheSpriteManager)
{
    const bool owns = get_spr_mgr() == nullptr;
    if (owns) spr_mgr_create();
    spr_clear_all();
    spr_set_draw_layer(0);
    GameVs2dEnergyUnit unit;
    std::vector<SprArgs> put;
    unit.capture = &put;
    unit.gauge_width = 400.0f;
    unit.maximum[0] = unit.maximum[1] = 200.0f;
    unit.shown[0] = unit.trail[0] = unit.flash_origin[0] = 100.0f;
    unit.shown[1] = unit.trail[1] = unit.flash_origin[1] = 100.0f;
    unit.draw_gauges();
    ASSERT_FALSE(put.empty());
    // Filed in put order (one layer and priority here); the sprite ids become the database's keys
    // (none without a sprite database), so the records are told apart by place and size.
    std::vector<std::pair<float, float>> filed, captured;
    for (int32_t layer = 0; layer < kSprLayerCount; ++layer)
        for (int32_t priority = 0; priority < kSprPriorityCount; ++priority)
            for (const SprArgs* a : get_spr_mgr()->list(layer, priority)) filed.emplace_back(a->position[0], a->size[0]);
    for (const SprArgs& a : put) captured.emplace_back(a.position[0], a.size[0]);
    EXPECT_EQ(filed, captured);
    spr_clear_all();
    if (owns) spr_mgr_destroy();
}

TEST(GameVs2dTimer, DigitsOfTheTimeLeft)
{
    struct Case {
        int32_t frames;
        std::vector<int32_t> ids;
    } cases[] = {
        {6000, {1341, 1341, 1351, 1351}},
        {7000, {1341, 1341, 1351, 1351}},
        {5999, {1341, 1341, 1351, 1350}},
        {61, {1332, 1333, 1342, 1343}},
        {0, {1332, 1332, 1342, 1342}},
        {-30, {1332, 1332, 1342, 1342}},
    };
    RoundState round;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        GameVs2dEnergyUnit unit;
        std::vector<SprArgs> put;
        unit.capture = &put;
        unit.round = &round;
        round.time_left = c.frames;
        unit.layers[kLayerTimeLargeLeft] = layer_at(600, 30);
        unit.draw_timer();
        EXPECT_EQ(ids_of(put), c.ids);
        EXPECT_TRUE(put[0].flags & SPR_ANCHOR_C);
        EXPECT_EQ(put[0].position[0], 600.0f);
        EXPECT_EQ(put[1].position[0], 0.0f);  // a missing layer reads zeroed
    }
}

TEST(GameVs2dMarks, WinMarkersAndRoundsToWinStayInTheList)
{
    GameVs2dEnergyUnit unit;
    const struct {
        int32_t rounds;
        const char* marker;
        int32_t marks;
    } cases[] = {{1, "win_2", 1}, {2, "win_3", 2}, {5, "win_1", 5}, {0, "win_2", 1}, {9, "win_1", 5}};
    for (const auto& c : cases) {
        unit.rounds_to_win = c.rounds;
        EXPECT_STREQ(unit.win_marker(), c.marker) << c.rounds;
        EXPECT_EQ(unit.mark_rounds(), c.marks) << c.rounds;
    }
}

TEST(GameVs2dPlayerUnit, ScoreTimeAndDrinkDigits)
{
    GameVs2dPlayer unit;
    std::vector<SprArgs> put;
    unit.capture = &put;
    unit.place_offsets(false);
    for (int32_t i = 0; i < 8; ++i) unit.layers[4 + i] = layer_at(100.0f + 10 * i, 20);
    unit.draw_score(0);
    EXPECT_EQ(ids_of(put), (std::vector<int32_t>{1427}));
    EXPECT_EQ(put[0].position[0], 100.0f + 128.0f);
    put.clear();
    unit.draw_score(10);
    EXPECT_EQ(ids_of(put), (std::vector<int32_t>{1428, 1427}));
    EXPECT_EQ(put[0].position[0], 110.0f + 128.0f);
    put.clear();
    unit.draw_score(123456789);  // at most 9999999
    EXPECT_EQ(ids_of(put), (std::vector<int32_t>{1436, 1436, 1436, 1436, 1436, 1436, 1436}));

    put.clear();
    unit.draw_time(3600 + 61 * 60 + 30);  // 2:01.50
    EXPECT_EQ(ids_of(put), (std::vector<int32_t>{1427, 1432, 1428, 1427, 1429, 1427}));
    EXPECT_EQ(put[0].position[0], -128.0f);
    put.clear();
    unit.draw_time(360000);
    EXPECT_EQ(ids_of(put), (std::vector<int32_t>{1436, 1436, 1436, 1432, 1436, 1436}));

    put.clear();
    unit.draw_drink_points(1, 7);
    unit.draw_drink_points(0, 123);
    EXPECT_EQ(ids_of(put), (std::vector<int32_t>{1329, 1324, 1325}));
    EXPECT_EQ(put[0].position[0], -128.0f);

    // A wide screen mode offsets nothing.
    unit.place_offsets(true);
    EXPECT_EQ(unit.score_offset[0], 0.0f);
    EXPECT_EQ(unit.detail_offset[0], 0.0f);
    EXPECT_EQ(unit.side_offset[0], 0.0f);
    EXPECT_EQ(unit.side_offset[1], 0.0f);
}

TEST(GameVs2dPlayerUnit, PlateKeysOnlyForKnownCharacters)
{
    EXPECT_STREQ(game_vs_2d_plate_key(0), "01tor");
    EXPECT_STREQ(game_vs_2d_name_key(0), "tor");
    EXPECT_STREQ(game_vs_2d_name_key(19), "NULL");
    EXPECT_STREQ(game_vs_2d_plate_key(20), "18vxl");
    EXPECT_EQ(game_vs_2d_plate_key(21), nullptr);
    EXPECT_EQ(game_vs_2d_name_key(-1), nullptr);
}

class GameVs2dTask : public ::testing::Test {
public:
    void SetUp() override
    {
        task_manager_create();
        hook_init();
        ASSERT_TRUE(create_game_sequence(0));
        if (!get_game_vs_2d()) static_objects_game_vs2d();
        open_game_vs_2d();
        ctrl_task();
    }
    void TearDown() override
    {
        close_game_vs_2d();
        for (int i = 0; i < 3; ++i) ctrl_task();
        kill_all_tasks();
        destroy_game_sequence();
        task_manager_release();
        hook_term();
    }
};

TEST_F(GameVs2dTask, ACardedSidesNamePlateStretchesToTheName)
{
    GameVs2dEnergyUnit unit;
    std::vector<SprArgs> put;
    unit.capture = &put;
    unit.versus = get_game_sequence()->get_versus_state();
    unit.layers[kLayerRingName1p] = layer_at(300, 50);
    unit.layers[kLayerNameBase1p] = layer_at(200, 60, 12);
    unit.layers[kLayerRingName2p] = layer_at(900, 50);
    unit.layers[kLayerNameBase2p] = layer_at(1100, 60);
    unit.draw_names();
    EXPECT_TRUE(put.empty());  // no side has a card
    unit.versus->get_player_record(1)->has_card = 1;
    unit.draw_names();
    ASSERT_EQ(ids_of(put), (std::vector<int32_t>{1320, 1321}));
    // The name measures 0 until the fonts exist: the plate spans the gap less 10.
    EXPECT_EQ(put[0].size[0], 190.0f);
    EXPECT_EQ(put[0].priority, 3);
    EXPECT_EQ(put[1].position[0], 1100.0f - 190.0f);
    EXPECT_FALSE(put[1].flags & SPR_FLIP_X);
    put.clear();
    unit.versus->get_player_record(0)->has_card = 1;
    unit.draw_names();
    ASSERT_EQ(put.size(), 4u);
    EXPECT_EQ(put[0].resolution_mode, 12);
    EXPECT_EQ(put[1].position[0], 200.0f + 90.0f);
    EXPECT_TRUE(put[1].flags & SPR_FLIP_X);
}

// A plate needs a record with a name to show (carded, profile-built in a team battle against the
// computer, or a team opponent) and the side's name display on.
TEST_F(GameVs2dTask, NamePlatesNeedANamedRecordAndTheNameDisplay)
{
    enum Kind { kCarded, kProfile, kTeamOpponent, kPlain, kProfileOutsideTeamBattle };
    const struct {
        Kind kind;
        bool display;
        bool plate;
    } cases[] = {
        {kCarded, true, true},        {kCarded, false, false},       {kProfile, true, true},
        {kProfile, false, false},     {kTeamOpponent, true, true},   {kTeamOpponent, false, false},
        {kPlain, true, false},        {kPlain, false, false},        {kProfileOutsideTeamBattle, true, false},
    };
    GameVs2dEnergyUnit unit;
    std::vector<SprArgs> put;
    unit.capture = &put;
    VersusState* versus = get_game_sequence()->get_versus_state();
    unit.versus = versus;
    unit.layers[kLayerRingName2p] = layer_at(900, 50);
    unit.layers[kLayerNameBase2p] = layer_at(1100, 60);
    for (const auto& c : cases) {
        MatchSetup s = {};
        s.match_kind = 0;
        s.run_kind = c.kind == kProfileOutsideTeamBattle ? 0 : 1;
        s.player_side = 0;
        versus->setup(s);
        PlayerRecord* record = versus->get_player_record(1);
        record->has_card = c.kind == kCarded;
        record->profile_opponent = c.kind == kProfile || c.kind == kProfileOutsideTeamBattle;
        record->team_opponent = c.kind == kTeamOpponent;
        if (!c.display) versus->clear_name_display(1);
        put.clear();
        unit.draw_names();
        EXPECT_EQ(ids_of(put), c.plate ? (std::vector<int32_t>{1320, 1321}) : std::vector<int32_t>{})
            << c.kind << "/" << c.display;
    }
}

TEST_F(GameVs2dTask, HookEventsShowHideAndPause)
{
    TaskGameVs2d* t = get_game_vs_2d();
    EXPECT_EQ(t->energy_shown, 0);
    hook_call(5, nullptr);
    EXPECT_EQ(t->energy_shown, 1);
    EXPECT_EQ(t->player_shown, 1);
    EXPECT_EQ(t->owner_shown, 1);

    // Paused, the gauges stand still; resumed, they move again.
    t->energy.shown[0] = 30.0f;
    hook_call(44, nullptr);
    EXPECT_EQ(t->energy.paused, 1);
    t->energy.ctrl();
    EXPECT_EQ(t->energy.shown[0], 30.0f);
    hook_call(45, nullptr);
    EXPECT_EQ(t->energy.paused, 0);

    for (int32_t hide : {10, 13, 18}) {
        hook_call(5, nullptr);
        hook_call(hide, nullptr);
        EXPECT_EQ(t->energy_shown, 0) << hide;
        EXPECT_EQ(t->player_shown, 0) << hide;
    }
    // Once killed the task listens no more.
    close_game_vs_2d();
    for (int i = 0; i < 3; ++i) ctrl_task();
    hook_call(5, nullptr);
    EXPECT_EQ(t->energy_shown, 0);
}

}  // namespace
