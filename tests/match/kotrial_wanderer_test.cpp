// The team-battle wanderers and opponent pickers against a small enemy data file: the
// appearance condition of each condition type, the wanderer reward, the planned-wanderer count
// and the pickers drawing from a scripted random stream.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "arcade/src/aidata/aidata_systems.h"
#include "arcade/src/aidata/gm_kot_dat.h"
#include "arcade/src/aidata/kot_data.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/kotrial_status.h"
#include "port/random_stream.h"
#include "tools/datagen/kot_writers.h"

namespace {

// Teams: 0 members 10, 11 boss 12; 1 member 20 boss 21 (each boss after one member). Areas 0
// and 1 hold teams 0 and 1 with bosses 50 and 51; areas 2 to 8 are empty. Zone 0 is area 0,
// zone 1 area 1. The wanderers come with each test.
datagen::KotDataIn world(const std::vector<datagen::KotWandererIn>& wanderers)
{
    datagen::KotDataIn in;
    in.enemies.resize(2);
    in.teams = {{"t0", 1, "10,11", 12, 1}, {"t1", 2, "20", 21, 1}};
    const char* teams[9] = {"0", "1", "", "", "", "", "", "", ""};
    for (int a = 0; a < 9; ++a) in.areas.push_back({"a", teams[a], uint16_t(50 + a), 0, "b", 1, 0});
    in.zones = {{"z0", "0", 0}, {"z1", "1", 1}};
    in.wanderers = wanderers;
    return in;
}

class KotWandererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!get_gm_kot_dat()) {
            create_kot_data();
            made_data_ = true;
        }
        if (!get_kotrial_status()) {
            create_kotrial_status();
            made_status_ = true;
        }
        random_streams_create();
        ASSERT_TRUE(create_game_sequence(0));
        record.has_card = 1;
    }
    void TearDown() override
    {
        destroy_game_sequence();
        get_kotrial_status()->reset();
        if (made_status_) destroy_kotrial_status();
        if (made_data_) destroy_kot_data();
        else kot_data_reset();
    }
    void parse(const std::vector<datagen::KotWandererIn>& wanderers)
    {
        kot_data_reset();
        const std::string text = datagen::kot_enemy_data_text(world(wanderers));
        kot_data_parse_bytes(get_gm_kot_dat(), text.data(), text.size());
        ASSERT_EQ(get_gm_kot_dat()->wanderer_count(), wanderers.size());
    }

public:  // for the preparations of the table
    // Loads the status from the record as it stands.
    void load() { status().load_from_record(&record, 0, -1, -1); }
    KoTrialStatus& status() { return *get_kotrial_status(); }
    GameSequence& game() { return *get_game_sequence(); }
    void count_totals(int32_t index, int32_t times)
    {
        VersusState* versus = game().get_versus_state();
        versus->set_sudden_death(1);
        for (int32_t i = 0; i < times; ++i) versus->count_play_counter(index);
        game().get_game_state()->merge_play_counters(versus);
        versus->reset();
    }

    PlayerRecord record;
    StagePlanEntry plan[kCourseStages];
    bool made_data_ = false;
    bool made_status_ = false;
};

TEST_F(KotWandererTest, EachConditionTypeAgainstTheStatusAndTheCourse)
{
    struct Case {
        int32_t cond, param;
        std::function<void(KotWandererTest*)> prepare;
        bool holds;
    };
    auto defeat = [](std::initializer_list<int32_t> ids) {
        return [ids](KotWandererTest* t) {
            for (int32_t id : ids) kot_set_add(t->record.team_battle_defeated, id);
            t->load();
        };
    };
    auto clear = [](std::initializer_list<int32_t> ids) {
        return [ids](KotWandererTest* t) {
            for (int32_t id : ids) kot_set_add(t->record.team_battle_cleared, id);
            t->load();
        };
    };
    auto nothing = [](KotWandererTest* t) { t->load(); };
    const Case cases[] = {
        {0, 1, defeat({12}), true},  // team 0's boss: one team cleared
        {0, 2, defeat({12}), false},
        {0, -1, nothing, false},  // a negative parameter fails
        {1, 33, defeat({33}), true},
        {1, 34, defeat({33}), false},
        {1, 151, nothing, false},
        {2, 1, clear({51}), true},  // zone 1: area 1's boss
        {2, 0, clear({51}), false},
        {2, 2, clear({50, 51}), false},
        {3, 2, [](KotWandererTest* t) { t->record.team_battle_marks[0] = 2; t->load(); }, true},
        {3, 3, [](KotWandererTest* t) { t->record.team_battle_marks[0] = 2; t->load(); }, false},
        {4, 1, clear({103}), true},  // the wanderer's own enemy
        {4, 1, nothing, false},
        {5, 77, clear({77}), true},
        {5, 77, defeat({77}), false},
        {6, 3, clear({1, 2, 3}), true},
        {6, 4, clear({1, 2, 3}), false},
        {6, 152, nothing, false},
        {7, 2, [](KotWandererTest* t) { t->count_totals(0, 2); t->load(); }, true},
        {7, 3, [](KotWandererTest* t) { t->count_totals(0, 2); t->load(); }, false},
        {8, 2, [](KotWandererTest* t) {
             VersusState* v = t->game().get_versus_state();
             v->add_distinct_id(5);
             v->add_distinct_id(9);
             t->game().get_game_state()->merge_play_counters(v);
             t->load();
         }, true},
        {8, 1, nothing, false},
        {9, 3, [](KotWandererTest* t) { for (int i : {4, 5, 6}) t->count_totals(i, 1); t->load(); }, true},
        {9, 4, [](KotWandererTest* t) { for (int i : {4, 5, 6}) t->count_totals(i, 1); t->load(); }, false},
        {9, 1, [](KotWandererTest* t) { for (int i : {4, 5}) t->count_totals(i, 3); t->load(); }, false},
        {10, 3, [](KotWandererTest* t) { for (int i : {1, 2, 3}) t->count_totals(i, 1); t->load(); }, true},
        {10, 1, [](KotWandererTest* t) { for (int i : {2, 3}) t->count_totals(i, 1); t->load(); }, false},
        {11, 7, [](KotWandererTest* t) { t->game().get_versus_state()->get_player_record(0)->dan = 7; t->load(); }, true},
        {11, 8, [](KotWandererTest* t) { t->game().get_versus_state()->get_player_record(0)->dan = 7; t->load(); }, false},
        {12, 0, nothing, false},  // the network calendar is not reachable
        {13, 2, [](KotWandererTest* t) { t->game().set_selection(0, 1, 2, 0, 0); t->load(); }, true},
        {13, 2, [](KotWandererTest* t) { t->game().set_selection(0, 1, 3, 0, 0); t->load(); }, false},
        {13, 6, [](KotWandererTest* t) { t->game().set_selection(0, 1, 8, 0, 0); t->load(); }, true},
        {13, 10, [](KotWandererTest* t) { t->game().set_selection(0, 1, 12, 0, 0); t->load(); }, false},
        {14, -1, nothing, true},
        {14, 40, clear({40}), true},
        {14, 40, nothing, false},
        {15, 0, nothing, true},
        {16, 2, defeat({50, 51}), true},
        {16, 2, defeat({50}), false},
        {17, 0, nothing, false},  // no such condition type
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "condition " << c.cond << " parameter " << c.param);
        record = PlayerRecord();
        record.has_card = 1;
        game().get_game_state()->reset();
        game().get_versus_state()->reset();
        game().clear_selection(0);
        parse({{c.cond, c.param, 0, 0, "0,3", "0,9", 0, 103}});
        c.prepare(this);
        EXPECT_EQ(status().wanderer_condition(0, 3), c.holds);
        // The course list: kinds 0 and 3 only; the index and the kind in range.
        EXPECT_FALSE(status().wanderer_condition(0, 1));
        EXPECT_FALSE(status().wanderer_condition(0, 6));
        EXPECT_FALSE(status().wanderer_condition(1, 3));
    }
}

TEST_F(KotWandererTest, AWandererWinTakesTheWanderersReward)
{
    parse({{15, 0, 1, 12, "0", "0,9", 0, 103}, {15, 0, 4, 7, "0", "0,9", 0, 104}});
    load();
    status().begin_match(0, 2, 0, 4, 103);
    game().get_versus_state()->set_winner(0);
    ASSERT_EQ(status().apply_match_result(0, &record), 7);
    EXPECT_EQ(status().get_reward_kind(0), 7);  // reward type 1: counter kind 7
    EXPECT_EQ(status().get_reward_value(0), 12);

    status().begin_match(0, 2, 0, 4, 104);
    status().add_wanderer_reward(&record);
    ASSERT_EQ(status().get_reward_count(), 1);
    const int32_t kind = status().get_reward_kind(0);
    EXPECT_TRUE(kind == 4 || kind == 9) << kind;  // the costume, or else (9, amount)
    if (kind == 9) {
        EXPECT_EQ(status().get_reward_value(0), 7);
    }
}

TEST_F(KotWandererTest, PlannedWanderersAreThoseOfConditionsFourteenAndFifteen)
{
    parse({{14, -1, 0, 0, "0", "0,9", 0, 100}, {15, 0, 0, 0, "0", "0,9", 0, 101}, {3, 0, 0, 0, "0", "0,9", 0, 102}});
    plan[0].opponent_index = 100;
    plan[1].opponent_index = 102;
    plan[2].opponent_index = 101;
    EXPECT_EQ(count_planned_wanderers(plan, 2), 1);
    EXPECT_EQ(count_planned_wanderers(plan, 3), 2);
    EXPECT_EQ(count_planned_wanderers(plan, 0), 0);
}

// The draws of a stream seeded with seed, as random_range takes them.
std::vector<uint32_t> scripted_draws(uint32_t seed, std::initializer_list<uint32_t> spans)
{
    MtRandom stream(seed);
    std::vector<uint32_t> draws;
    for (uint32_t span : spans) draws.push_back(static_cast<uint32_t>((uint64_t{stream.next()} * span) >> 32));
    return draws;
}

TEST_F(KotWandererTest, TheWandererPickerDrawsFromTheUndefeatedFirst)
{
    // Course kind of stage 2 is 1. Wanderer 3 needs three planned stages at least; wanderer 4
    // roams kind 0 only; wanderer 5 is planned already.
    parse({{15, 0, 0, 0, "1", "0,9", 0, 100},
           {3, 0, 0, 0, "1", "0,9", 0, 101},
           {14, -1, 0, 0, "1", "0,9", 1, 102},
           {3, 0, 0, 0, "1", "3,9", 0, 103},
           {3, 0, 0, 0, "0", "0,9", 0, 104},
           {3, 0, 0, 0, "1", "0,9", 0, 11}});
    plan[0].opponent_index = 11;
    plan[1].opponent_index = 20;
    load();
    for (uint32_t seed : {1u, 7u, 99u}) {
        random_seed(seed, 0);
        const uint16_t picked = pick_kotrial_wanderer(plan, 2, true, true);
        const uint16_t expected[3] = {100, 101, 102};
        EXPECT_EQ(picked, expected[scripted_draws(seed, {3})[0]]) << seed;
    }
    random_seed(5, 0);
    EXPECT_EQ(pick_kotrial_wanderer(plan, 2, false, false), 101);
    random_seed(5, 0);
    EXPECT_EQ(pick_kotrial_wanderer(plan, 2, true, false), uint16_t(std::vector<uint16_t>{101, 102}[scripted_draws(5, {2})[0]]));

    // Defeated: 101 drops out (no defeated flag), 102 keeps its place in the second list.
    kot_set_add(record.team_battle_defeated, 100);
    kot_set_add(record.team_battle_defeated, 101);
    kot_set_add(record.team_battle_defeated, 102);
    load();
    EXPECT_EQ(pick_kotrial_wanderer(plan, 2, true, true), 102);
    EXPECT_EQ(pick_kotrial_wanderer(plan, 2, false, true), kKotNoOpponent);
    EXPECT_TRUE(kotrial_cond14_wanderer_available(plan, 2));
    EXPECT_TRUE(kotrial_cond15_wanderer_available(plan, 2));
    plan[2].opponent_index = 100;
    EXPECT_FALSE(kotrial_cond15_wanderer_available(plan, 3));
}

TEST_F(KotWandererTest, TheDispatcherFallsToTheTeamPickerByChance)
{
    parse({{3, 5, 0, 0, "0,1,2", "0,9", 0, 100}});  // mark A below 5: never appears
    kot_set_add(record.team_battle_defeated, 10);
    load();
    plan[0].opponent_index = 20;
    // Team 0: 11 and its boss 12 (ready) undefeated; team 1: 20 planned, 21 not ready.
    const uint16_t first[2] = {11, 12};
    int32_t seen_team = 0, seen_none = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        random_seed(seed, 0);
        int32_t kind = 9;
        const uint16_t id = pick_kotrial_opponent(plan, 1, &kind);
        MtRandom stream(seed);
        const bool team = stream.next() < 1288490188u;
        if (team) {
            ++seen_team;
            EXPECT_EQ(kind, 0);
            EXPECT_EQ(id, first[(uint64_t{stream.next()} * 2) >> 32]);
        } else {
            ++seen_none;
            EXPECT_EQ(kind, -1);
            EXPECT_EQ(id, kKotNoOpponent);
        }
    }
    EXPECT_GT(seen_team, 0);
    EXPECT_GT(seen_none, 0);

    // A wanderer whose condition holds is taken first, with out kind 4.
    parse({{15, 0, 0, 0, "0,1", "0,9", 0, 100}});
    int32_t kind = 9;
    EXPECT_EQ(pick_kotrial_opponent(plan, 1, &kind), 100);
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(pick_kotrial_none(&kind), kKotNoOpponent);
    EXPECT_EQ(kind, -1);

    // Team 0's members defeated and its boss planned: the team picker's second list.
    kot_set_add(record.team_battle_defeated, 11);
    load();
    plan[1].opponent_index = 12;
    random_seed(3, 0);
    EXPECT_EQ(pick_kotrial_team(plan, 2), std::vector<uint16_t>({10, 11})[scripted_draws(3, {2})[0]]);
    plan[2].opponent_index = 10;
    plan[3].opponent_index = 11;
    EXPECT_EQ(pick_kotrial_team(plan, 4), kKotNoOpponent);
    EXPECT_EQ(kotrial_zone_leader(1), 51);
    EXPECT_EQ(kotrial_zone_leader(4), kKotNoOpponent);
}

}  // namespace
