// The in-match play record: what each side's task counts from hand-fired hook events.
#include <gtest/gtest.h>

#include <cstring>

#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/match_systems.h"
#include "arcade/src/match/play_record.h"
#include "arcade/src/match/player_record.h"
#include "arcade/src/motion/mhd_block.h"
#include "arcade/src/rob/rob_hit_work.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/rob/rob_systems.h"
#include "arcade/src/rob/short_replay.h"
#include "port/hook.h"
#include "port/random_stream.h"
#include "port/task.h"

namespace {

struct InputRecord {
    uint8_t player;
    int32_t word1;
    int32_t word2;
};
// Hook 28's record: the side's fighter (the thrower) and the fighter it holds.
struct ActionRecord {
    RobImpl* partner;
    RobImpl* fighter;
};

class PlayRecord : public ::testing::Test {
public:
    void SetUp() override
    {
        task_manager_create();
        hook_init();
        random_streams_create();
        ASSERT_TRUE(create_game_sequence(0));
        if (!get_play_info_task(0)) static_objects_game_playinfo();
    }
    void TearDown() override
    {
        play_info_close();
        for (int i = 0; i < 3; ++i) ctrl_task();
        kill_all_tasks();
        destroy_game_sequence();
        task_manager_release();
        random_streams_destroy();
        hook_term();
    }

    void start(int32_t kind, int32_t rounds_to_win = 2)
    {
        play_info_start(kind, 0, rounds_to_win, 3, 4);
        ctrl_task();
        ASSERT_NE(get_play_info(0), nullptr);
    }
    TaskGamePlayInfo* task(int32_t side) { return get_play_info_task(side); }
    RoundState* round() { return get_game_sequence()->get_versus_state()->get_round_state(); }

    static HitEvent hit(uint8_t side, int16_t damage, int16_t hits, int32_t attack_kind = 2, int32_t kind = 1)
    {
        HitEvent e;
        e.player = side;
        e.damage = damage;
        e.combo[0] = hits;
        e.combo[2] = hits;
        e.motion_id = 100;
        e.attack_kind = attack_kind;
        e.kind = kind;
        return e;
    }
    void end_round(int32_t winner, int32_t result, int32_t elapsed)
    {
        round()->time_limit = 3600;
        round()->time_left = 3600 - elapsed;
        round()->round_winner = winner;
        round()->result_kind = result;
        hook_call(9, nullptr);
    }
};

TEST_F(PlayRecord, OnlyTheListeningKindsCountAnything)
{
    for (int32_t kind : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(kind);
        start(kind);
        hook_call(5, nullptr);
        hook_call(6, nullptr);
        InputRecord in{0, 7, 0};
        hook_call(41, &in);
        RobImpl thrower;
        thrower.player_index = 0;
        ActionRecord act{&thrower, nullptr};
        hook_call(28, &act);
        end_round(0, 1, 1000);
        const uint16_t* counts = get_play_info_match(0);
        const bool listens = kind != 3;
        EXPECT_EQ(counts[22], listens ? 3 : 0);
        EXPECT_EQ(counts[5], listens ? 1 : 0);
        EXPECT_EQ(counts[89], listens ? 1 : 0);
        EXPECT_EQ(get_play_round(0), listens ? 1 : 0);
        play_info_close();
        for (int i = 0; i < 3; ++i) ctrl_task();
        EXPECT_EQ(get_play_info(0), nullptr);
        EXPECT_EQ(get_play_round(0), 0);
    }
}

TEST_F(PlayRecord, CountersStopAtTheirLimits)
{
    start(1);
    hook_call(5, nullptr);
    TaskGamePlayInfo* t = task(0);
    t->match_counts[92] = 65535;  // counted rows never wrap
    t->round_counts[5] = 32767;   // `+s` rows saturate
    t->match_counts[5] = 32767;
    t->match_counts[22] = 32766;  // amounts clamp to 32767
    RobImpl thrower;
    thrower.player_index = 0;
    ActionRecord act{&thrower, nullptr};
    hook_call(28, &act);
    InputRecord in{0, 7, 0};
    hook_call(41, &in);  // not enabled before the fight starts
    EXPECT_EQ(t->match_counts[22], 32766);
    hook_call(6, nullptr);
    hook_call(41, &in);
    end_round(0, 0, 2000);
    EXPECT_EQ(t->match_counts[92], 65535);
    EXPECT_EQ(t->round_counts[5], 32767);
    EXPECT_EQ(t->match_counts[5], 32767);
    EXPECT_EQ(t->match_counts[22], 32767);
    EXPECT_EQ(t->round_counts[22], 3);
}

TEST_F(PlayRecord, TheRoundNumberIsCappedByTheRoundsToWin)
{
    start(1, 3);
    for (int i = 0; i < 9; ++i) hook_call(5, nullptr);
    EXPECT_EQ(get_play_round(0), 5);
    play_info_close();
    for (int i = 0; i < 3; ++i) ctrl_task();
    start(4, 0);  // training: no cap
    for (int i = 0; i < 9; ++i) hook_call(5, nullptr);
    EXPECT_EQ(get_play_round(1), 9);
}

TEST_F(PlayRecord, CombosCloseIntoDamageLongestAndSequences)
{
    start(1);
    hook_call(5, nullptr);
    for (int16_t n = 1; n <= 3; ++n) {
        HitEvent e = hit(0, 10, n);
        hook_call(21, &e);
    }
    HitEvent other = hit(1, 50, 1);  // the other side's hit is not this side's
    hook_call(21, &other);
    TaskGamePlayInfo* t = task(0);
    EXPECT_EQ(t->combo_hits_a, 3);
    EXPECT_EQ(t->combo_damage_a, 30);
    t->close_a();
    t->close_b();
    const uint16_t* c = get_play_info(0);
    EXPECT_EQ(c[0], 30);
    EXPECT_EQ(c[4], 1);  // one sequence started
    EXPECT_EQ(c[76], 3);
    EXPECT_EQ(c[77], 30);
    EXPECT_EQ(c[103], 1);
    EXPECT_EQ(c[63], 1);  // the first hit only: attack group 1 (attack kind 2), hit class 0
    EXPECT_EQ(c[58] + c[64] + c[68], 0);
    EXPECT_EQ(get_play_info(1)[4], 1);
    EXPECT_EQ(get_play_info(1)[0], 0);

    // A single hit closes into nothing.
    HitEvent one = hit(0, 40, 1);
    hook_call(21, &one);
    t->close_a();
    t->close_b();
    EXPECT_EQ(c[0], 30);
    EXPECT_EQ(c[103], 1);
}

// The damage of a throw (hook 26, the thrower's side first) and a damage command of the motion
// header (hook 34, the dealing side in its last field) feed the sequence tracker of the side that
// deals the damage.
TEST_F(PlayRecord, ThrowDamageAndDamageCommandsFeedTheDealersSequence)
{
    start(1);
    hook_call(5, nullptr);
    RobImpl robs[2];
    robs[0].player_index = 0;
    robs[1].player_index = 1;
    ThrowDamageEvent thrown{};
    thrown.partner = &robs[0];
    thrown.fighter = &robs[1];
    thrown.damage = 30;
    thrown.values[0] = 30;
    thrown.values[1] = 1;
    thrown.values[3] = 1;
    hook_call(26, &thrown);
    MhdHitSummary command{&robs[0], &robs[1], 12, 2, 0, 0};
    hook_call(34, &command);
    TaskGamePlayInfo* t = task(0);
    EXPECT_EQ(t->combo_hits_a, 1);
    EXPECT_EQ(t->combo_damage_a, 30);
    EXPECT_EQ(t->combo_hits_b, 2);
    EXPECT_EQ(t->combo_damage_b, 42);
    t->close_b();
    const uint16_t* c = get_play_info(0);
    EXPECT_EQ(c[4], 1);  // one sequence
    EXPECT_EQ(c[76], 2);
    EXPECT_EQ(c[77], 42);
    EXPECT_EQ(c[103], 1);
    EXPECT_EQ(get_play_info(1)[4], 0);  // the thrown side dealt nothing
    EXPECT_EQ(task(1)->combo_damage_b, 0);
}

TEST_F(PlayRecord, RoundResultsQuickWinsAndIdleFramesSetTheVideoFlag)
{
    start(1);
    hook_call(5, nullptr);
    hook_call(6, nullptr);
    end_round(0, 3, 400);  // a quick win without any button pressed
    EXPECT_EQ(get_play_video_flag(0), 1);
    EXPECT_EQ(get_play_info(0)[91], 1);
    EXPECT_EQ(get_play_info(0)[104], 1);
    EXPECT_EQ(get_play_info(1)[95], 1);
    EXPECT_EQ(get_play_video_flag(1), 0);

    hook_call(5, nullptr);
    hook_call(6, nullptr);
    InputRecord idle{1, 0, 0};
    for (int i = 0; i < 299; ++i) hook_call(41, &idle);
    EXPECT_EQ(get_play_video_flag(1), 0);
    hook_call(41, &idle);
    EXPECT_EQ(get_play_video_flag(1), 1);
    end_round(2, 6, 3600);
    EXPECT_EQ(get_play_info_match(0)[99], 1);
    EXPECT_EQ(get_play_info_match(0)[91], 1);
    EXPECT_EQ(get_play_info(0)[91], 0);  // the second round start cleared the round counts
}

// A round won while the short replay may loop a knock-out counts for the winner alone.
TEST_F(PlayRecord, AWinWithAKnockOutLoopCounts)
{
    create_short_replay();
    create_short_replay_store();
    RobImpl a;
    RobImpl b;
    a.player_index = 0;
    b.player_index = 1;
    TaskRobShortReplay_Rec rec;
    rec.robs = {&a, &b};
    rec.init();
    short_replay_set_record();
    start(1);
    for (const bool knock_out : {false, true}) {
        hook_call(5, nullptr);
        hook_call(6, nullptr);
        struct {
            RobImpl* rob;
            int32_t loop;
        } ko{&b, 1};
        if (knock_out) hook_call(29, &ko);
        end_round(0, 1, 1000);
        EXPECT_EQ(get_play_info(0)[106], knock_out ? 1 : 0);
        EXPECT_EQ(get_play_info(1)[106], 0);
    }
    rec.dest();
    destroy_short_replay_store();
    destroy_short_replay();
}

TEST_F(PlayRecord, FoldingSaturatesTheStatisticsAndAdaptsTheStyleAfterFiveMatches)
{
    start(1);
    TaskGamePlayInfo* t = task(0);
    for (int32_t i = 0; i < kPlayCountCount; ++i) t->match_counts[i] = uint16_t(100 + i);
    PlayerRecord record;
    record.play_statistics[0] = 65500;
    record.play_statistics_count = 0;
    fold_play_record(0, &record);
    EXPECT_EQ(record.play_statistics[0], 65535);  // count 0 (100) saturates
    EXPECT_EQ(record.play_statistics[1], 102);    // count 2
    EXPECT_EQ(record.play_statistics[7], 101);    // count 1
    EXPECT_EQ(record.play_statistics_count, 1);
    fold_play_record(2, &record);  // no such side: nothing
    EXPECT_EQ(record.play_statistics_count, 1);

    // Five matches: every statistic met its target but the first; the raise takes the weights
    // above 30, so the first one is lowered.
    const uint16_t stats[8] = {599, 45, 15, 10, 30, 100, 30, 30};
    std::memcpy(record.play_statistics, stats, sizeof stats);
    const uint8_t weights[8] = {4, 4, 4, 4, 4, 4, 4, 4};
    std::memcpy(record.card_bytes, weights, sizeof weights);
    record.play_statistics_count = 5;
    adapt_play_style(&record);
    int32_t total = 0;
    for (uint8_t w : record.card_bytes) total += w;
    EXPECT_EQ(total, 32);
    EXPECT_EQ(record.card_bytes[0], 3);
    EXPECT_GE(record.card_value_s, 1);
    EXPECT_EQ(record.card_bytes[record.card_value_s], 5);
    EXPECT_EQ(record.play_statistics_count, 0);
    EXPECT_EQ(record.play_statistics[1], 0);
}

}  // namespace

namespace {

PlayFighterAction thrown(int32_t state_class, int32_t motion, const uint16_t* levers = nullptr, int32_t count = 0)
{
    PlayFighterAction a{};
    a.state_class = state_class;
    a.thrown = 1;
    a.motion = motion;
    a.escape_levers = levers;
    a.escape_count = count;
    return a;
}

TEST_F(PlayRecord, ThrowsCountAttemptsEscapesAndMissingEscapeLists)
{
    start(1);
    hook_call(5, nullptr);
    const uint16_t* c = get_play_info(0);
    TaskGamePlayInfo* t = task(0);

    // A watched throw without an escape list: index 25, nothing pending.
    play_info_fighter_action(0, thrown(7, 4869));
    EXPECT_EQ(t->tracking.analysis, 1);
    play_info_fighter_action(0, thrown(5, 4869));
    EXPECT_EQ(c[25], 1);
    EXPECT_EQ(c[23], 0);
    EXPECT_EQ(t->tracking.pending_lever, 7);
    EXPECT_EQ(t->tracking.pending_four, 4);

    // An escape entry with lever flags 544 (category 0), then the escape succeeds.
    const uint16_t levers[1] = {544};
    PlayFighterAction connect = thrown(5, 4869, levers, 1);
    connect.motion_flags = 0x400000;
    play_info_fighter_action(0, connect);
    EXPECT_EQ(c[27], 1);
    EXPECT_EQ(c[26], 1);
    EXPECT_EQ(c[23], 1);
    PlayFighterAction escaped = thrown(6, 4869);
    escaped.state_flags = 0x40;
    play_info_fighter_action(0, escaped);
    EXPECT_EQ(c[34], 1);
    EXPECT_EQ(c[27], 0);
    EXPECT_EQ(c[26], 0);
    EXPECT_EQ(t->tracking.pending_lever, 7);

    // The watched motion ends: the analysis closes with index 23.
    play_info_fighter_action(0, thrown(1, 100));
    EXPECT_EQ(t->tracking.analysis, 0);
    EXPECT_EQ(c[23], 2);

    // Without an analysis: an exempt throw counts nothing, another counts 24 (and 25).
    play_info_fighter_action(0, thrown(5, 2311));
    EXPECT_EQ(c[24], 0);
    play_info_fighter_action(0, thrown(5, 777));
    EXPECT_EQ(c[24], 1);
    EXPECT_EQ(c[25], 2);
    EXPECT_EQ(get_play_info(1)[25], 0);
}

}  // namespace
