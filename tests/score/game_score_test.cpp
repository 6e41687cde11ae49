// The in-match score: fight events fired through the hook registry over a scripted single-player
// match, the round and match steps the versus task calls, and the score plates on a layout
// database with set 247.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "arcade/src/aet/aet_mgr.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/motion/mhd_block.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/rob/rob_coli.h"
#include "arcade/src/rob/rob_hit_work.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/rob/rob_systems.h"
#include "arcade/src/rob/short_replay.h"
#include "arcade/src/score/game_score.h"
#include "arcade/src/score/game_score_setting.h"
#include "arcade/src/select/play_mode.h"
#include "port/hook.h"
#include "port/random_stream.h"
#include "port/task.h"
#include "tests/aet/aet_root.h"
#include "tools/datagen/score_writers.h"

namespace {

// The sample settings: damage rows {0,10},{20,30},{50,60}; combo 100 a hit (150 from the side)
// plus combo damage {0,50},{40,200}; first attack 500; time 100 per 5 s; round streak 500 a
// round up to 1200.
void load_sample_settings()
{
    destroy_game_score_setting();
    create_game_score_setting();
    const std::string text = datagen::game_score_text(datagen::sample_game_score_pairs());
    get_game_score_setting()->parse_text(text.data(), text.size());
}

HitEvent strike(uint8_t side, int16_t damage, int16_t hits, int16_t combo_damage, uint8_t side_flag = 0)
{
    HitEvent e;
    e.player = side;
    e.damage = damage;
    e.combo[0] = hits;
    e.combo[1] = combo_damage;
    e.side_hit = side_flag;
    return e;
}

// A single-player ordinary match of the score-attack play mode, side 0 the player, with the
// score task's init run. Inside a started module the module's task manager, hook registry and
// random streams serve; alone, the match makes its own.
class ScoreMatch {
public:
    explicit ScoreMatch(bool standalone = true) : standalone_(standalone)
    {
        if (standalone_) {
            task_manager_create();
            hook_init();
            random_streams_create();
        }
        reset_play_mode();
        set_play_mode(1);
        load_sample_settings();
        create_game_sequence(0);
        game()->get_game_state()->set_game_kind(0);
        new_match();
        task.init();
    }
    ~ScoreMatch()
    {
        task.dest();
        destroy_game_sequence();
        destroy_game_score_setting();
        reset_play_mode();
        if (!standalone_) return;
        random_streams_destroy();
        hook_term();
        task_manager_release();
    }
    static GameSequence* game() { return get_game_sequence(); }
    static VersusState* versus() { return game()->get_versus_state(); }
    static GameScore* score() { return get_game_score(); }
    static void new_match()
    {
        MatchSetup s{};
        s.match_kind = 0;
        s.run_kind = 0;
        s.rounds_to_win = 2;
        s.player_side = 0;
        s.chara[0] = 3;
        s.chara[1] = 9;
        s.stage = 0;
        versus()->setup(s);
    }
    // A round: its start, then the events, then its end with the winner and the frames left.
    static void end_round(int32_t winner, int32_t time_left = 0)
    {
        RoundState* round = versus()->get_round_state();
        round->round_winner = winner;
        round->time_left = time_left;
        round->result_kind = 0;
        game_score_round_end();
    }
    static std::vector<int32_t> kinds()
    {
        std::vector<int32_t> out;
        for (const GameScore::ScoreData& item : score()->items) out.push_back(item.kind);
        return out;
    }

    TaskGameScore task;

private:
    bool standalone_;
};

class GameScoreRules : public ::testing::Test, protected ScoreMatch {
protected:
    void SetUp() override
    {
        game_score_match_start();
        game_score_round_start();
        ASSERT_TRUE(score()->is_active());
    }
};

TEST_F(GameScoreRules, TheFirstDamagingHitTakesTheFirstAttackWhoeverDealtIt)
{
    HitEvent cpu = strike(1, 25, 1, 25);
    hook_call(21, &cpu);
    HitEvent mine = strike(0, 25, 1, 25);
    hook_call(21, &mine);
    // The CPU's hit pays nothing; the player's pays its damage at once and, one hit long, no combo.
    EXPECT_TRUE(score()->items.empty());
    EXPECT_EQ(versus()->get_match_score(), 30);
    EXPECT_EQ(versus()->get_score_event(0), 0);

}

// A strike that deals no damage takes no first attack, but otherwise scores as any strike: the
// damage score of 0 (10 in the sample rows), the combo side latch, the combo's hit count and its
// plate. Each row is one round of the player's strikes (damage, combo hits, combo damage, side
// flag), and what the round holds after them.
TEST_F(GameScoreRules, AStrikeWithoutDamageTakesNoFirstAttackButCountsInTheCombo)
{
    struct Hit {
        int16_t damage, hits, combo_damage;
        uint8_t side_flag;
    };
    struct Case {
        const char* name;
        std::vector<Hit> hits;
        bool first_taken;
        std::vector<int32_t> kinds;
        int32_t match_score;
        int32_t combo_hits;
        bool combo_side;
        int32_t combo_points;  // the last plate's points (-1: no combo plate)
    };
    const Case cases[] = {
        {"a first strike of no damage", {{0, 1, 0, 1}}, false, {}, 10, 1, true, -1},
        {"then one of damage: its first attack and a combo of two",
         {{0, 1, 0, 1}, {25, 2, 25, 0}},
         true,
         {SCORE_KIND_FIRST, SCORE_KIND_COMBO},
         10 + 30,
         2,
         true,
         50 + 2 * 150},
        {"a fifth hit of no damage",
         {{10, 1, 10, 0}, {10, 2, 20, 0}, {10, 3, 30, 0}, {10, 4, 40, 0}, {0, 5, 40, 0}},
         true,
         {SCORE_KIND_FIRST, SCORE_KIND_COMBO},
         5 * 10,
         5,
         false,
         200 + 5 * 100},
    };
    for (const Case& c : cases) {
        game_score_round_start();
        score()->combo_side = false;
        const int32_t start = versus()->get_match_score();
        for (const Hit& h : c.hits) {
            HitEvent e = strike(0, h.damage, h.hits, h.combo_damage, h.side_flag);
            hook_call(21, &e);
        }
        EXPECT_EQ(score()->first_attack_taken, c.first_taken) << c.name;
        EXPECT_EQ(kinds(), c.kinds) << c.name;
        EXPECT_EQ(versus()->get_match_score() - start, c.match_score) << c.name;
        EXPECT_EQ(score()->combo_hits, c.combo_hits) << c.name;
        EXPECT_EQ(score()->combo_side, c.combo_side) << c.name;
        if (c.combo_points >= 0) {
            ASSERT_FALSE(score()->items.empty()) << c.name;
            EXPECT_EQ(score()->items.back().hits, c.combo_hits) << c.name;
            EXPECT_EQ(score()->items.back().points, c.combo_points) << c.name;
        }
    }
    // The CPU's strike of no damage leaves the first attack to the player's damaging one.
    game_score_round_start();
    const int32_t counted = versus()->get_score_event(0);
    HitEvent cpu = strike(1, 0, 1, 0);
    hook_call(21, &cpu);
    HitEvent mine = strike(0, 25, 1, 25);
    hook_call(21, &mine);
    EXPECT_EQ(kinds(), std::vector<int32_t>{SCORE_KIND_FIRST});
    EXPECT_EQ(score()->items.front().points, 500);
    EXPECT_EQ(versus()->get_score_event(0), counted + 1);
}

TEST_F(GameScoreRules, ACombosHitsUpdateOnePlateAndItsEndStartsAnother)
{
    for (int16_t hits = 1; hits <= 3; ++hits) {
        HitEvent e = strike(0, 10, hits, int16_t(10 * hits));
        if (hits == 3) score()->items.back().timer = 40;
        hook_call(21, &e);
    }
    ASSERT_EQ(kinds(), (std::vector<int32_t>{SCORE_KIND_FIRST, SCORE_KIND_COMBO}));
    const GameScore::ScoreData& combo = score()->items.back();
    EXPECT_EQ(combo.hits, 3);
    EXPECT_EQ(combo.points, 50 + 3 * 100);
    EXPECT_EQ(combo.timer, kScoreItemTime);
    EXPECT_TRUE(combo.rebuild);
    // The defender recovers: the combo ends, counted as a long combo from 4 hits only.
    RobImpl defender;
    defender.player_index = 1;
    hook_call(30, &defender);
    EXPECT_EQ(score()->combo_serial, 1);
    EXPECT_EQ(versus()->get_score_event(3), 0);
    // A throw, a wall slam and a damage command count as the player's hits too.
    RobImpl thrower;
    thrower.player_index = 0;
    ThrowDamageEvent thrown{};
    thrown.partner = &thrower;
    thrown.values[0] = 20;
    thrown.values[1] = 2;
    thrown.values[2] = 40;
    hook_call(26, &thrown);
    EXPECT_EQ(score()->items.size(), 3u);
    EXPECT_EQ(score()->items.back().points, 200 + 2 * 100);
    RobWallHitEvent wall{};
    wall.opponent_index = 0;
    wall.slam_damage = 50;
    wall.combo_count = 3;
    wall.damage_sum_hit = 90;
    hook_call(23, &wall);
    EXPECT_EQ(score()->items.size(), 3u);  // the same combo
    EXPECT_EQ(score()->items.back().hits, 3);
    MhdHitSummary command{};
    command.damage = 20;
    command.hit_count = 4;
    command.combo_word = 110;
    command.player = 0;
    hook_call(34, &command);
    EXPECT_EQ(score()->items.back().points, 200 + 4 * 100);
    EXPECT_EQ(versus()->get_match_score(), 10 + 10 + 10 + 30 + 60 + 30);
}

TEST_F(GameScoreRules, ALostRoundShowsZeroAndGivesThePointsBack)
{
    for (const int32_t loser_side_wins : {1, 2}) {  // lost, then a draw
        versus()->add_match_score(1000);
        game_score_round_start();
        const int32_t start = versus()->get_match_score();
        HitEvent e = strike(0, 60, 2, 60);
        hook_call(21, &e);
        EXPECT_EQ(versus()->get_match_score(), start + 60);
        end_round(loser_side_wins, 6000);
        EXPECT_EQ(versus()->get_match_score(), start) << loser_side_wins;
        ASSERT_EQ(kinds(), (std::vector<int32_t>{SCORE_KIND_FIRST, SCORE_KIND_COMBO}));
        for (const GameScore::ScoreData& item : score()->items) {
            EXPECT_EQ(item.points, 0);
            EXPECT_TRUE(item.rebuild);
        }
        // After the round nothing scores.
        hook_call(21, &e);
        EXPECT_EQ(versus()->get_match_score(), start);
    }
}

TEST_F(GameScoreRules, WonRoundsInARowAcrossMatchesPayTheStreak)
{
    end_round(0, 600);  // time 600 frames: 2 x 100
    EXPECT_EQ(kinds(), std::vector<int32_t>{SCORE_KIND_TIME});
    EXPECT_EQ(score()->items.front().points, 200);
    versus()->set_winner(0);
    game_score_match_end();
    EXPECT_EQ(score()->earlier_streak, 1);
    game_score_flush();
    EXPECT_EQ(versus()->get_match_score(), 200);

    new_match();
    game_score_match_start();
    game_score_round_start();
    end_round(0);
    ASSERT_EQ(kinds(), std::vector<int32_t>{SCORE_KIND_ROUND});
    EXPECT_EQ(score()->items.front().points, get_round_score(2));
    // A lost round starts the count again.
    game_score_round_start();
    end_round(1);
    game_score_round_start();
    end_round(0);
    EXPECT_TRUE(score()->items.empty());
    EXPECT_EQ(score()->match_streak, 1);
}

TEST_F(GameScoreRules, TheMatchScoreStaysInsideItsRange)
{
    score()->add_item(SCORE_KIND_TIME, 9000000, 0, 0);
    score()->add_item(SCORE_KIND_ENERGY, 9000000, 0, 0);
    game_score_flush();
    EXPECT_EQ(versus()->get_match_score(), 9999999);
    versus()->add_match_score(-20000000);
    EXPECT_EQ(versus()->get_match_score(), 0);
}

TEST_F(GameScoreRules, TheReplayStartPaysEveryItemAtOnce)
{
    score()->add_item(SCORE_KIND_TIME, 300, 0, 0);
    score()->add_item(SCORE_KIND_ENERGY, 40, 0, 0);
    hook_call(11, nullptr);
    EXPECT_TRUE(score()->items.empty());
    EXPECT_EQ(versus()->get_match_score(), 340);
}

TEST_F(GameScoreRules, NothingScoresWhileTheShortReplayPlays)
{
    create_short_replay();
    short_replay_set_play_plain();
    RobImpl b;
    b.player_index = 1;
    ASSERT_NE(short_replay_get_state(), 0);
    HitEvent e = strike(0, 60, 2, 60);
    hook_call(21, &e);
    RobKnockOutEvent ko{&b, 1};
    hook_call(29, &ko);
    EXPECT_TRUE(score()->items.empty());
    EXPECT_EQ(versus()->get_match_score(), 0);
    EXPECT_FALSE(score()->special_finish);
    short_replay_reset();
    hook_call(29, &ko);
    EXPECT_TRUE(score()->special_finish);
    destroy_short_replay();
}

TEST_F(GameScoreRules, OutsideTheScoringRulesNothingCounts)
{
    // The arcade play mode outside the home console, and a two-player match, do not score.
    set_play_mode(0);
    EXPECT_FALSE(score()->is_active());
    set_play_mode(1);
    game()->get_game_state()->set_game_kind(0);
    MatchSetup s{};
    s.match_kind = 1;
    versus()->setup(s);
    EXPECT_FALSE(score()->is_active());
    HitEvent e = strike(0, 60, 2, 60);
    hook_call(21, &e);
    EXPECT_TRUE(score()->items.empty());
}

// ---- The plates ----

constexpr int32_t kSlotY[6] = {500, 440, 380, 320, 260, 200};

datagen::AetLayerIn placed(const std::string& name, float x, float y, int32_t item_type = 1, int32_t item = 0)
{
    datagen::AetLayerIn l = aet_test::video_layer(name);
    l.item_type = uint8_t(item_type);
    l.item = item;
    l.video->position_x = datagen::aet_value(x);
    l.video->position_y = datagen::aet_value(y);
    return l;
}

class GameScorePlates : public ::testing::Test, protected aet_test::AetRoot {
protected:
    void SetUp() override
    {
        // Composition 0: a plate with its digit places and hit-digit places; the root holds the
        // area slots of both sides, every plate (the combo plates over composition 0) and the
        // hit-count digits with their markers.
        std::vector<datagen::AetLayerIn> plate;
        for (const char* prefix : {"p_combo_", "p_time_"})
            for (const char* place : {"100000_c", "010000_c", "001000_c", "000100_c", "000010_c", "000001_c"})
                plate.push_back(aet_test::video_layer(std::string(prefix) + place));
        plate.push_back(placed("p_cmb_count01_c", 30.0f, 5.0f));
        plate.push_back(placed("p_cmb_count10_c", 20.0f, 5.0f));
        std::vector<datagen::AetLayerIn> root;
        for (int i = 0; i < 6; ++i) {
            const std::string slot = i == 0 ? "area_out_" : "area_0" + std::to_string(i) + "_";
            root.push_back(placed(slot + "1p_lc", 100.0f, float(kSlotY[i])));
            root.push_back(placed(slot + "2p_rc", 1100.0f, float(kSlotY[i])));
        }
        for (const char* name : {"pla_combo01_1p", "pla_combo10_1p", "pla_combo01_2p", "pla_combo10_2p"})
            root.push_back(placed(name, 0.0f, 0.0f, 3, 0));
        for (const char* name : {"pla_first_1p", "pla_time_1p", "pla_energy_1p", "pla_special_1p"})
            root.push_back(aet_test::video_layer(name));
        datagen::AetLayerIn digits = aet_test::video_layer("cmb_count");
        for (int d = 0; d < 10; ++d) {
            digits.markers.push_back({float(d * 6), std::to_string(d)});
            digits.markers.push_back({float(d * 6 + 5), std::to_string(d) + "_end"});
        }
        root.push_back(digits);
        datagen::AetSceneIn scene = aet_test::scene_of(plate);
        scene.comps.push_back({root});
        put_set("aet_a.bin", {scene});
        ASSERT_TRUE(start(datagen::aet_db_image({{kGameScoreLayoutSet, "AET_GAME_SCORE", "aet_a.bin", 0, 32}},
                                                {{uint32_t(kGameScoreScene), "score", 0}})));
        aet_test::load(kGameScoreLayoutSet);
        ASSERT_TRUE(aet_get_set_ready(kGameScoreLayoutSet));
        match_ = std::make_unique<ScoreMatch>(false);
        game_score_match_start();
        game_score_round_start();
        GameScore* s = ScoreMatch::score();
        s->combo_serial = 1;  // no combo runs: the plates leave on their time
    }
    void TearDown() override { match_.reset(); }

    static AetObj* object(uint32_t id) { return get_aet_mgr()->get_object(id); }
    static GameScore* score() { return ScoreMatch::score(); }
    // The sprite ids put on the digit places of a plate, by place name.
    static std::map<std::string, int32_t> digits(uint32_t plate) { return object(plate)->sprite_by_name; }

    std::unique_ptr<ScoreMatch> match_;
};

TEST_F(GameScorePlates, TheAreaSlotsComeFromTheScene)
{
    EXPECT_EQ(score()->area[0].y, 500.0f);
    EXPECT_EQ(score()->area[5].y, 200.0f);
    EXPECT_EQ(score()->scroll_distance, 60.0f);
    EXPECT_EQ(score()->scroll_step, 12.0f);
}

TEST_F(GameScorePlates, DigitsShowFromTheFirstNonZeroAndTheUnitsAlways)
{
    score()->add_item(SCORE_KIND_TIME, 7, 0, 0);
    score()->add_item(SCORE_KIND_TIME, 100203, 0, 0);
    score()->update();
    auto it = score()->items.begin();
    // Time colours {0 white}, {1000 orange}: white digits from 1407, orange from 1417.
    EXPECT_EQ(digits(it->plate), (std::map<std::string, int32_t>{{"p_time_000001_c", 1407 + 7}}));
    ++it;
    EXPECT_EQ(digits(it->plate), (std::map<std::string, int32_t>{{"p_time_100000_c", 1418},
                                                                 {"p_time_010000_c", 1417},
                                                                 {"p_time_001000_c", 1417},
                                                                 {"p_time_000100_c", 1419},
                                                                 {"p_time_000010_c", 1417},
                                                                 {"p_time_000001_c", 1420}}));
    // Revoked points rebuild the plate with a single zero.
    score()->revoke_round();
    score()->update();
    EXPECT_EQ(digits(score()->items.front().plate), (std::map<std::string, int32_t>{{"p_time_000001_c", 1407}}));
}

TEST_F(GameScorePlates, TenHitsTakeTheWidePlateWithTwoHitDigits)
{
    score()->combo_serial = 0;
    score()->add_item(SCORE_KIND_COMBO, 900, 9, 0);
    score()->update();
    GameScore::ScoreData& combo = score()->items.front();
    EXPECT_EQ(object(combo.plate)->layer, aet_find_layer(object(combo.plate)->scene, "pla_combo01_1p"));
    ASSERT_NE(combo.units, 0u);
    EXPECT_EQ(combo.tens, 0u);
    score()->add_item(SCORE_KIND_COMBO, 1000, 12, 0);
    score()->update();
    EXPECT_EQ(object(combo.plate)->layer, aet_find_layer(object(combo.plate)->scene, "pla_combo10_1p"));
    ASSERT_NE(combo.tens, 0u);
    EXPECT_EQ(object(combo.units)->start_frame, aet_get_marker_frame(kGameScoreScene, "cmb_count", "2"));
    EXPECT_EQ(object(combo.tens)->start_frame, aet_get_marker_frame(kGameScoreScene, "cmb_count", "1"));
    EXPECT_EQ(combo.units_offset.x, 30.0f);
    EXPECT_EQ(combo.tens_offset.x, 20.0f);
}

TEST_F(GameScorePlates, FiveSlotsShowAndTheHeadSlidesOutInFiveFrames)
{
    for (int i = 0; i < 6; ++i) score()->add_item(SCORE_KIND_TIME, 10 + i, 0, 0);
    score()->update();
    int built = 0;
    for (const GameScore::ScoreData& item : score()->items) built += item.plate != 0;
    EXPECT_EQ(built, 5);
    EXPECT_EQ(score()->items.back().plate, 0u);
    // The head leaves when its 120 frames are up, then rises for five frames and pays.
    for (int f = 1; f < kScoreItemTime; ++f) score()->update();
    EXPECT_EQ(score()->items.front().state, SCORE_ITEM_LEAVING);
    for (int f = 1; f < 5; ++f) {
        EXPECT_EQ(score()->items.size(), 6u) << f;
        score()->update();
    }
    EXPECT_EQ(score()->items.size(), 5u);
    EXPECT_EQ(ScoreMatch::versus()->get_match_score(), 10);
    // The slide has ended (the next head, its time up too, starts the next one): the sixth item
    // is built in slot 5, raised with the queue.
    score()->update();
    const GameScore::ScoreData& sixth = score()->items.back();
    ASSERT_NE(sixth.plate, 0u);
    EXPECT_EQ(object(sixth.plate)->position[1], float(kSlotY[5]) + sixth.rise);
}

TEST_F(GameScorePlates, TheColumnSitsNearerTheCentreOnANarrowScreen)
{
    int32_t wide = -1, narrow = -1;
    for (int32_t mode = 0; mode < kScreenModeCount; ++mode) {
        ScreenMode record{};
        screen_mode_init(&record, mode);
        (record.wide ? wide : narrow) = mode;
    }
    ASSERT_GE(wide, 0);
    ASSERT_GE(narrow, 0);
    const int32_t before = get_screen_mode()->mode;
    float x[2] = {};
    for (int k = 0; k < 2; ++k) {
        screen_mode_set(k == 0 ? wide : narrow);
        score()->clear();
        score()->add_item(SCORE_KIND_TIME, 10, 0, 0);
        score()->update();
        x[k] = object(score()->items.front().plate)->position[0];
    }
    screen_mode_set(before);
    EXPECT_EQ(x[0], 100.0f);
    EXPECT_EQ(x[1], 228.0f);
}

TEST_F(GameScorePlates, WithoutTheLayoutSetItemsDropUnpaid)
{
    score()->add_item(SCORE_KIND_TIME, 10, 0, 0);
    aet_unload_set(kGameScoreLayoutSet);
    score()->update();
    EXPECT_TRUE(score()->items.empty());
    EXPECT_EQ(ScoreMatch::versus()->get_match_score(), 0);
}

}  // namespace
