// The replay trace with the versus match: the category of a finished match, the capture of
// the match into the trace, its playback, the prompts and the upload, and a whole match
// recorded from a pad script and played back through the match set-up from the trace.
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/item/item_rewards.h"
#include "arcade/src/match/dan.h"
#include "arcade/src/match/kotrial_status.h"
#include "arcade/src/match/replay_upload.h"
#include "arcade/src/match/trace_recorder.h"
#include "cs/online/online.h"
#include "tests/match/game_vs_support.h"
#include "tools/datagen/trace_writer.h"

namespace {

// The scripted fighters with what the trace keeps of them.
class TraceWorld : public ScriptedWorld {
public:
    bool fighter_exists(int32_t) override { return exists; }
    int32_t drink_point(int32_t side) override { return drink[side]; }
    void set_drink_point(int32_t side, int32_t points) override { drink[side] = points; }
    int32_t match_option(int32_t side) override { return 10 + side; }
    int32_t match_clock() override { return clock; }
    void set_match_clock(int32_t counter) override { clock = counter; }
    void round_start(int32_t, int32_t, int16_t life0, int16_t life1) override
    {
        life[0] = life0;
        life[1] = life1;
    }

    bool exists = true;
    int32_t drink[2] = {3, 4};
    int32_t clock = 0;
};

class TraceMatch : public GameVsFixture {
public:
    void SetUp() override
    {
        GameVsFixture::SetUp();
        set_vs_world(&trace_world);
        if (!get_replay_upload_task()) static_objects_replay_upload();
    }

    TraceRecorder* recorder() { return versus()->get_trace_recorder(); }

    // A recording with the header and both fighter blocks captured.
    void begin_recording(int32_t kind = 1, int32_t rounds = 1)
    {
        setup_match(kind, 3600, rounds);
        recorder()->begin_match();
        trace_capture_match_start();
    }

    TraceWorld trace_world;
};

// ---- category ----------------------------------------------------------------------------

TEST_F(TraceMatch, ADominantWinIsCategorySixUnlessTeamBattle)
{
    begin_recording(1, 3);
    VersusState* v = versus();
    v->set_round_number(3);
    v->set_round_wins(0, 3);
    v->set_winner(0);
    TraceSubRecord* record = recorder()->category.record;
    ASSERT_NE(record, nullptr);
    for (int32_t n = 0; n < 3; ++n) record->rounds[n] = {900, {166, 0}};  // 221 × 75 / 100 = 165
    EXPECT_EQ(recorder()->category.choose_category(&recorder()->header, false), 6);
    EXPECT_EQ(recorder()->category.choose_category(&recorder()->header, true), 0);
    record->rounds[2].elapsed = 901;
    EXPECT_EQ(recorder()->category.choose_category(&recorder()->header, false), 0);
    record->rounds[2] = {900, {164, 0}};
    EXPECT_EQ(recorder()->category.choose_category(&recorder()->header, false), 0);
}

TEST_F(TraceMatch, AComebackOfACardPlayerIsCategoryFiveWithItsMark)
{
    begin_recording(1, 3);
    VersusState* v = versus();
    recorder()->header.charas[0].player_record[1] = 1;  // side 0 has a card
    v->set_round_wins(1, 2);                             // side 1 at match point
    trace_world.life[0] = 50;
    trace_world.life[1] = 149;
    TraceSubRecord* record = recorder()->category.record;
    trace_sub_check_comeback(record, 0, 0, 2, 300);  // trailing by 99: no mark
    EXPECT_EQ(record->sides[0].comeback.frame, 0);
    trace_world.life[1] = 150;
    trace_sub_check_comeback(record, 3, 0, 2, 310);
    EXPECT_EQ(record->sides[0].comeback.frame, 310);
    trace_sub_check_comeback(record, 0, 0, 3, 500);  // the first mark stays
    EXPECT_EQ(record->sides[0].comeback.round, 2);

    v->set_round_wins(0, 3);
    v->set_winner(0);
    EXPECT_EQ(recorder()->category.choose_category(&recorder()->header, false), 5);
    TraceComeback mark;
    std::memcpy(&mark, recorder()->header.header.comeback, sizeof(mark));
    EXPECT_EQ(mark.round, 2);
    EXPECT_EQ(mark.frame, 310);

    recorder()->header.charas[0].player_record[1] = 0;  // without a card: no comeback
    std::memset(recorder()->header.header.comeback, 0, 24);
    EXPECT_EQ(recorder()->category.choose_category(&recorder()->header, false), 0);
}

TEST_F(TraceMatch, OnlyTheFirstQualifyingComboIsConfirmedAndOnlyLongBeforeTheJudge)
{
    begin_recording();
    recorder()->header.charas[1].player_record[1] = 1;
    TraceSubRecord* record = recorder()->category.record;
    // Side 1: a 3-hit combo of 80 damage in round 0 from frame 10 to 20: kind 12.
    trace_sub_start_combo(record, 1, 0, 10);
    trace_sub_set_combo_damage(record, 1, 80, 11);
    trace_sub_end_combo(record, 1, 80, 3, 1, 3, 0, 20);
    EXPECT_EQ(record->sides[1].pending.kind, 12);
    // A bigger later combo is ignored while one is pending.
    trace_sub_start_combo(record, 1, 0, 30);
    trace_sub_end_combo(record, 1, 95, 12, 1, 12, 1, 40);
    EXPECT_EQ(record->sides[1].pending.kind, 12);
    EXPECT_EQ(record->sides[1].pending.end_frame, 20);
    trace_sub_confirm_highlight(record, 1, 0, 80);  // 60 frames after its end: too close
    EXPECT_EQ(record->sides[1].confirmed.counter_e, 0);
    trace_sub_confirm_highlight(record, 1, 1, 200);  // another round: never
    EXPECT_EQ(record->sides[1].confirmed.counter_e, 0);
    EXPECT_EQ(recorder()->category.choose_category(&recorder()->header, false), 0);

    // Side 0 without a card confirms, but only a carded side is a candidate.
    trace_sub_start_combo(record, 0, 0, 100);
    trace_sub_end_combo(record, 0, 60, 6, 2, 7, 0, 110);
    EXPECT_EQ(record->sides[0].pending.kind, 13);
    trace_sub_confirm_highlight(record, 0, 0, 171);
    EXPECT_EQ(record->sides[0].confirmed.end_frame, 110 + 59);
    EXPECT_EQ(recorder()->category.choose_category(&recorder()->header, false), 0);
    recorder()->header.charas[0].player_record[1] = 1;
    EXPECT_EQ(recorder()->category.choose_category(&recorder()->header, false), 13);
    TraceHighlight chosen;
    std::memcpy(&chosen, recorder()->header.header.highlight, sizeof(chosen));
    EXPECT_EQ(chosen.side, 0);
    EXPECT_EQ(chosen.counter_e, 7);
    EXPECT_EQ(chosen.start_frame, 100);
    EXPECT_EQ(recorder()->category.choose_category(&recorder()->header, true), 0);
}

TEST_F(TraceMatch, CombosThatDoNotQualifyRecordNothing)
{
    begin_recording();
    TraceSubRecord* record = recorder()->category.record;
    struct Combo {
        int32_t damage, hits, d, e, flag;
    };
    for (const Combo& c : {Combo{74, 2, 1, 2, 0}, Combo{59, 6, 1, 6, 0}, Combo{89, 9, 1, 9, 1},
                           Combo{90, 3, 0, 3, 1}, Combo{90, 3, 1, 2, 1}}) {
        trace_sub_start_combo(record, 0, 0, 5);
        trace_sub_end_combo(record, 0, c.damage, c.hits, c.d, c.e, c.flag, 9);
        EXPECT_EQ(record->sides[0].pending.counter_e, 0) << c.damage << " " << c.hits;
    }
    trace_sub_end_combo(record, 0, 99, 10, 1, 10, 1, 9);  // no combo open
    trace_sub_start_combo(record, 0, 0, 9);
    trace_sub_end_combo(record, 0, 99, 10, 1, 10, 1, 9);  // started in its end frame
    EXPECT_EQ(record->sides[0].pending.counter_e, 0);
}

// ---- capture and playback ----------------------------------------------------------------

TEST_F(TraceMatch, TheMatchStartFillsTheHeaderAndBothBlocks)
{
    begin_recording(1, 3);
    const TraceData& data = recorder()->header;
    const TraceHeader& h = data.header;
    EXPECT_EQ(h.stage, 3);
    EXPECT_EQ(h.rounds_to_win, 3);
    EXPECT_EQ(h.time_limit, 3600);
    EXPECT_EQ(h.life[1], 221);
    EXPECT_EQ(h.player_side, 0);
    EXPECT_EQ(h.place_id, 0xFFFF);  // the card system is ready in this system
    ASSERT_EQ(data.charas.size(), 2u);
    EXPECT_EQ(data.charas[1].chara, 1);
    EXPECT_EQ(data.charas[1].start_kind, 1);
    EXPECT_EQ(data.charas[1].match_option, 11);
    // No card code is ever obtained: no code, no net data, so no prompt and no upload.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&h);
    for (int i = 154; i < 228; ++i) EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(recorder()->net_data, 0);
    EXPECT_EQ(recorder()->card_code_taken[0], 0);
    trace_capture_match_end();
    EXPECT_FALSE(recorder()->can_upload());
}

TEST_F(TraceMatch, ATeamBattleMatchKeepsTheStatusMatchAndItsShownFlag)
{
    const bool had_status = get_kotrial_status() != nullptr;
    if (!had_status) create_kotrial_status();
    KoTrialStatus* status = get_kotrial_status();
    ASSERT_NE(status, nullptr);
    status->reset();
    status->set_match_values(8, 42, 0, true);  // NPC type 8, the special course parameter 9
    setup_match(0, 3600, 1, true, 1);
    recorder()->begin_match();
    trace_capture_match_start();
    const TraceHeader& h = recorder()->header.header;
    EXPECT_EQ(h.match_flags & 0xEu, 0xEu);  // team battle, NPC type 6 to 11, second kot value 9
    EXPECT_EQ(h.kot_npc_type, 8);
    EXPECT_EQ(h.kot_enemy_index, 42);
    EXPECT_EQ(h.result_flags & kTraceResultExcluded, 0u);
    // A taken make-video prompt marks the record shown: the result is kept out of the records.
    status->set_presentation(1);
    trace_capture_match_end();
    EXPECT_NE(h.result_flags & kTraceResultExcluded, 0u);
    status->reset();
    if (!had_status) destroy_kotrial_status();
}

TEST_F(TraceMatch, AnEleventhRoundSetsTheOverflowAndLaterCapturesChangeNothing)
{
    begin_recording();
    for (int32_t n = 1; n <= 10; ++n) {
        versus()->set_round_number(n);
        trace_capture_round_start(100u + n);
    }
    EXPECT_EQ(recorder()->round_overflow, 0);
    trace_capture_round_start(111);
    EXPECT_EQ(recorder()->round_overflow, 1);
    EXPECT_EQ(recorder()->header.rounds.size(), 10u);
    EXPECT_EQ(recorder()->header.rounds.back().seed, 110u);
    EXPECT_EQ(recorder()->header.rounds.back().drink[1], 4);
    versus()->get_round_state()->round_winner = 1;
    trace_capture_round_end();
    EXPECT_EQ(recorder()->header.rounds.back().winner, 0);
}

TEST_F(TraceMatch, ARoundWithoutBothFightersStaysZero)
{
    begin_recording();
    trace_world.exists = false;
    versus()->set_round_number(1);
    trace_capture_round_start(77);
    const TraceRoundData& round = recorder()->header.rounds.back();
    EXPECT_EQ(round.round_number, 0);
    EXPECT_EQ(round.seed, 0u);
}

TEST_F(TraceMatch, AThreeRoundPlaybackIsDecidedOnlyAfterTheThirdRound)
{
    datagen::TraceFileIn file;
    file.winner = 1;
    for (uint8_t n = 1; n <= 3; ++n) {
        datagen::TraceRoundIn round;
        round.number = n;
        round.seed = 500u + n;
        round.wins[1] = static_cast<uint8_t>(n - 1);
        file.rounds.push_back(round);
    }
    const datagen::Bytes image = datagen::trace_image(file);
    setup_match(2);
    ASSERT_TRUE(recorder()->load(image.data(), int64_t(image.size())));
    recorder()->begin_match();
    std::vector<int> decided;
    for (int32_t n = 1; n <= 3; ++n) {
        versus()->set_round_number(n);
        trace_play_round_start();
        EXPECT_EQ(versus()->get_round_wins(1), n - 1);
        uint32_t seed = 0;
        EXPECT_TRUE(trace_get_round_seed(&seed));
        EXPECT_EQ(seed, 500u + n);
        recorder()->next_round();
        uint8_t flag = 9;
        trace_play_judge(&flag);
        decided.push_back(flag);
    }
    EXPECT_EQ(decided, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(versus()->get_winner_side(), 1);
    versus()->set_round_number(4);
    uint32_t seed = 7;
    EXPECT_FALSE(trace_get_round_seed(&seed));
    EXPECT_EQ(seed, 7u);
}

// ---- prompts and upload ------------------------------------------------------------------

TEST_F(TraceMatch, NoPromptShowsInThisSystemNotEvenAgainstCharaTwenty)
{
    begin_recording();
    for (int32_t opponent : {20, 5}) {
        MatchSetup s = {};
        s.match_kind = 1;
        s.chara[0] = 0;
        s.chara[1] = opponent;
        s.rounds_to_win = 1;
        s.player_side = 0;
        versus()->setup(s);
        versus()->get_player_record(0)->card_flags[0] = 1;  // make-video enabled
        recorder()->net_data = 1;
        recorder()->card_code_taken[0] = 1;
        TaskMkVideoIf* prompt = get_mkvideo_task(0);
        prompt->open(0);
        frame();
        // The information strip gives no player flag here: the prompt shows nothing.
        EXPECT_EQ(prompt->state, 0);
        EXPECT_FALSE(mkvideo_any_open());
        mkvideo_close(0);
        frame();
    }
}

TEST_F(TraceMatch, AnOpenPromptAcceptsTheCombinationOnce)
{
    begin_recording();
    TaskMkVideoIf* prompt = get_mkvideo_task(1);
    prompt->open(1);
    frame();
    prompt->state = 1;  // as if the information layer were shown
    InputState* in = get_input(1);
    for (int32_t action : {7, 8, 9}) in->held.set(action);
    frame();
    EXPECT_EQ(prompt->state, 2);
    EXPECT_TRUE(mkvideo_is_taken(1));
    EXPECT_EQ(recorder()->video_requested, 1);
    frame();
    EXPECT_EQ(prompt->state, 2);
    // The match end notes the taker's record number and closes a prompt without delivery.
    versus()->get_player_record(1)->player_id_a = 4321;
    trace_capture_match_end();
    EXPECT_EQ(recorder()->header.header.sides[1].make_video, 4321);
    EXPECT_TRUE(recorder()->has_video_taker());
    EXPECT_FALSE(mkvideo_is_taken(1));
    clear_input();
}

TEST_F(TraceMatch, TheUploadSendsTheSerializedTraceAndEnds)
{
    TaskReplayUpload* upload = get_replay_upload_task();
    begin_recording();
    start_task(upload, "put_replay");
    testing::internal::CaptureStdout();
    frame();
    frame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(recorder()->uploaded, 0);  // nothing serialized yet
    EXPECT_FALSE(replay_upload_is_alive());

    recorder()->end_match();
    ASSERT_TRUE(trace_get_data(recorder(), nullptr));
    start_task(upload, "put_replay");
    testing::internal::CaptureStdout();
    frame();
    frame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "((((( upload replay:frame=0 )))))\n");
    EXPECT_EQ(recorder()->uploaded, 1);
    EXPECT_EQ(upload->handle, -1);
    EXPECT_FALSE(replay_upload_is_alive());
}

// ---- a whole match -----------------------------------------------------------------------

// Stands in for the fighter input builder: each control step it plays each fighter's recorded
// input, or records the live pad's; in the fight every new frame's input takes its low
// three bits off the other side's life.
class PadScriptTask : public Task {
public:
    bool ctrl() override
    {
        TraceRecorder* recorder = trace_recorder_of_game();
        const int32_t frame = trace_get_frame(recorder);
        const int32_t state = get_game_vs()->state;
        for (int32_t side = 0; side < 2; ++side) {
            // The live pad: a pattern of the step count, side and the run's own salt.
            const auto drawn = static_cast<int32_t>((steps * 37u + uint32_t(side) * 101u + salt * 7919u) % 0x1FFu);
            int32_t input = 0;
            uint8_t facing = 0;
            if (!trace_play_input(recorder, side, &input, &facing)) {
                input = drawn & 0xFF;
                facing = static_cast<uint8_t>(drawn >> 8);
                trace_record_input(recorder, side, input, facing);
            }
            if (state < 7 || state > 10 || frame == last_frame[side]) continue;
            last_frame[side] = frame;
            log.push_back(uint32_t(frame) << 16 | uint32_t(side) << 12 | uint32_t(facing) << 8 | uint32_t(input));
            if (state == 8) world->life[1 - side] = static_cast<int16_t>(world->life[1 - side] - (input & 7));
        }
        ++steps;
        return false;
    }

    TraceWorld* world = nullptr;
    uint32_t salt = 1;
    uint32_t steps = 0;
    int32_t last_frame[2] = {-1, -1};
    std::vector<uint32_t> log;
};

struct MatchRun {
    std::vector<uint32_t> log;
    int32_t winner = 2;
    int32_t rounds = 0;
    std::vector<int32_t> round_winners;
};

class TraceReplayMatch : public TraceMatch {
public:
    static void on_round_start(void* run, void*)
    {
        // The seeded streams: equal draws mean equal seeds.
        static_cast<MatchRun*>(run)->log.push_back(random_u32(5));
    }
    static void on_judged(void* run, void*)
    {
        auto* r = static_cast<MatchRun*>(run);
        const int32_t winner = get_game_sequence()->get_versus_state()->get_round_state()->get_round_winner();
        r->log.push_back(0xA0000000u | uint32_t(winner));
        r->round_winners.push_back(winner);
        ++r->rounds;
    }

    // Runs the started match until its winner phase; the pad script's log with the seeds and
    // round winners.
    MatchRun run_match()
    {
        MatchRun run;
        hook_add(5, &on_round_start, &run, 1);
        hook_add(9, &on_judged, &run, 1);
        pads.world = &trace_world;
        start_task(&pads, "PAD_SCRIPT");
        int guard = 0;
        while (vs()->state < 16 && guard++ < 20000) frame();
        hook_remove(5, &on_round_start, &run);
        hook_remove(9, &on_judged, &run);
        run.winner = versus()->get_winner_side();
        std::vector<uint32_t> merged = pads.log;
        merged.insert(merged.end(), run.log.begin(), run.log.end());
        run.log = merged;
        return run;
    }

    static uint32_t crc_of(const std::vector<uint32_t>& log)
    {
        return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(log.data()), uInt(log.size() * 4)));
    }

    PadScriptTask pads;
};

TEST_F(TraceReplayMatch, ARecordedMatchPlaysBackFrameForFrame)
{
    setup_match(1, 240, 2);
    world.charas[0] = world.charas[1] = 21;
    random_seed(11, 0);
    start();
    testing::internal::CaptureStdout();
    const MatchRun recorded = run_match();
    const std::string record_log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(record_log.find("trace "), std::string::npos) << record_log;
    ASSERT_GE(recorded.rounds, 2);
    ASSERT_LT(recorded.winner, 2);
    const uint8_t* data = nullptr;
    ASSERT_TRUE(trace_get_data(recorder(), &data));
    const std::vector<uint8_t> trace(data, data + trace_get_data_size(recorder()));
    TraceData parsed;
    ASSERT_TRUE(trace_parse(&parsed, trace.data(), int64_t(trace.size())));
    EXPECT_EQ(int32_t(parsed.rounds.size()), recorded.rounds);
    EXPECT_EQ(parsed.header.winner, recorded.winner);
    EXPECT_GT(parsed.rounds[0].frames, 240u);
    EXPECT_EQ(parsed.charas[0].match_option, 10);
    for (size_t i = 0; i < parsed.rounds.size(); ++i) {
        EXPECT_EQ(parsed.rounds[i].round_number, i + 1);
        EXPECT_EQ(parsed.rounds[i].winner, recorded.round_winners[i]);
        EXPECT_EQ(parsed.rounds[i].drink[1], 4);
    }

    // A fresh game plays the trace back with other random streams.
    // Its live pads give other inputs: only the trace can give the recorded ones back.
    pads.log.clear();
    pads.last_frame[0] = pads.last_frame[1] = -1;
    pads.salt = 2;
    pads.steps = 0;
    TearDown();
    SetUp();
    random_seed(99, 0);
    world.charas[0] = world.charas[1] = 21;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(setup_match_entries_from_trace(game(), trace.data(), int32_t(trace.size()), -1, 0));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(versus()->get_match_kind(), 2);
    EXPECT_EQ(versus()->get_time_limit(), 240);
    EXPECT_TRUE(trace_is_playing(recorder()));
    start();
    testing::internal::CaptureStdout();
    const MatchRun played = run_match();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(played.rounds, recorded.rounds);
    EXPECT_EQ(played.winner, recorded.winner);
    ASSERT_EQ(played.log.size(), recorded.log.size());
    EXPECT_EQ(crc_of(played.log), crc_of(recorded.log));
    EXPECT_EQ(played.log, recorded.log);
}

TEST_F(TraceMatch, TheMatchSetUpFromATraceTakesItsBlocksAndRecords)
{
    const bool had_status = get_kotrial_status() != nullptr;
    if (!had_status) create_kotrial_status();
    datagen::TraceFileIn file;
    file.player_side = 0;
    file.match_flags = kTraceTeamBattle | 8u;  // bit 3: the second kot value was 9
    file.chara[0] = 4;
    file.chara[1] = 7;
    file.rounds = {datagen::TraceRoundIn{}};
    datagen::Bytes image = datagen::trace_image(file);
    image[277] = 8;   // the kot record's NPC type
    image[278] = 42;  // and enemy index
    // Neither the fighter blocks nor the header's front are under the CRC.
    const size_t record0 = 3808 + 216;
    std::memcpy(&image[record0 + offsetof(PlayerRecord, name)], "NAME", 5);
    std::memcpy(&image[5504 + 216 + offsetof(PlayerRecord, name)], "OTHER", 6);
    image[5504 + 36] = 'P';  // the pupil's second name
    image[364] = 7;          // the rank parameters' marker
    image[247] = 3;          // a platform special kind
    image[240] = 150;        // side 0's life
    ASSERT_TRUE(setup_match_entries_from_trace(game(), image.data(), int32_t(image.size()), 0, 1));
    const VersusState* v = versus();
    EXPECT_EQ(v->get_match_kind(), 2);
    EXPECT_EQ(v->get_run_kind(), 1);
    EXPECT_EQ(v->get_dan_match(), 0);
    EXPECT_EQ(v->get_chara(0), 4);
    EXPECT_EQ(v->get_chara(1), 7);
    EXPECT_EQ(v->get_start_life(0), 150);
    EXPECT_EQ(v->get_player_side(), 0);
    EXPECT_TRUE(v->intro());  // kept
    EXPECT_STREQ(v->get_player_record(0)->name, "");  // the blanked slot
    EXPECT_STREQ(v->get_player_record(1)->name, "OTHER");
    EXPECT_EQ(v->get_player_record(0)->has_card, 0);
    EXPECT_EQ(v->get_player_record(1)->has_card, 1);  // the team battle's opponent
    EXPECT_STREQ(v->get_pupil_record(1)->master_name, "P");
    EXPECT_EQ(game()->get_rank_params()->marker, 7);
    EXPECT_TRUE(trace_is_playing(recorder()));
    // The team values of the recorded match reach the kot record again.
    if (const KotGameRecord* kot = get_kot_game_record()) {
        EXPECT_EQ(kot->npc_type, 8);
        EXPECT_EQ(kot->enemy_index, 42);
        EXPECT_EQ(kot->kot_value_b, 9);
    } else {
        ADD_FAILURE() << "no team-battle status";
    }
    if (!had_status) destroy_kotrial_status();
}

// A played-back match gets the rewards its game had. The team-battle status starts over and a
// team-battle trace gives it the recorded opponent, course values and mode. A team-battle trace
// plays the platform kinds as plain matches without a dan calculation; otherwise the dan
// calculation runs on the trace's records (against the CPU's dan in a team battle, the promotion
// test of both records otherwise, which only a ranked online match passes) and takes the recorded
// rank items. The item owner is preset with the recorded rewards and its grant looks at the
// trace's records, which the draw refuses to do in an online play mode.
struct TraceRewardCase {
    const char* name;
    bool team;
    uint8_t special_kind;
    uint8_t no_dan;
    uint8_t item_owner;
    bool ranked_online;
    int32_t want_special_kind;
    bool want_dan;
    int32_t want_rank_item[2];
    bool want_grant_read_records;
};

TEST_F(TraceMatch, TheMatchSetUpFromATraceRestoresItsRewards)
{
    const TraceRewardCase cases[] = {
        {"team battle", true, 0, 0, 1, false, 0, true, {5, -1}, true},
        {"team battle, platform kind 3", true, 3, 0, 1, false, 0, false, {-1, -1}, true},
        {"team battle, platform kind 4, no item owner", true, 4, 0, 0, false, 0, false, {-1, -1}, false},
        {"team battle, no dan", true, 1, 1, 1, false, 1, false, {-1, -1}, true},
        {"versus, promotion test passes", false, 1, 0, 1, true, 1, true, {5, 6}, false},
        {"versus, promotion test fails", false, 3, 0, 1, false, 3, false, {-1, -1}, true},
    };
    const bool had_status = get_kotrial_status() != nullptr;
    if (!had_status) create_kotrial_status();
    KoTrialStatus* status = get_kotrial_status();
    for (const TraceRewardCase& c : cases) {
        SCOPED_TRACE(c.name);
        datagen::TraceFileIn file;
        file.player_side = 0;
        file.match_flags = c.team ? kTraceTeamBattle | 8u : 0;  // bit 3: the second kot value was 9
        file.rounds = {datagen::TraceRoundIn{}};
        datagen::Bytes image = datagen::trace_image(file);
        const size_t block0 = 3808, block1 = 5504;
        const size_t record0 = block0 + 216, record1 = block1 + 216;
        image[record0 + offsetof(PlayerRecord, has_card)] = 1;
        image[record0 + offsetof(PlayerRecord, dan)] = 10;
        const int16_t experience = 260;  // 50 short of dan 11
        std::memcpy(&image[record0 + offsetof(PlayerRecord, experience)], &experience, sizeof experience);
        image[record1 + offsetof(PlayerRecord, dan)] = 12;
        image[block0 + 7] = 5;  // the recorded rank items
        image[block1 + 7] = 6;
        image[block0 + 6] = 7;  // side 0's reward kind and value
        datagen::trace_put32(image, block0 + 8, 300);
        image[block1 + 6] = 0xFF;  // side 1 has none
        image[247] = c.special_kind;
        image[253] = c.no_dan;
        image[260] = 2;  // the kot mode
        image[272] = c.item_owner;
        image[273] = 1;  // consolation
        image[274] = 2;  // level
        image[277] = 8;  // the kot record's NPC type and enemy index
        image[278] = 42;
        // The status of an earlier course.
        status->begin_match(1, 4, 0, 3, 17);
        set_play_mode(c.ranked_online ? 5 : 10);
        online_room_rules()->bytes[kRoomRuleRanked] = c.ranked_online ? 1 : 0;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(setup_match_entries_from_trace(game(), image.data(), int32_t(image.size()), -1, 1));
        testing::internal::GetCapturedStdout();
        set_play_mode(10);
        online_room_rules()->bytes[kRoomRuleRanked] = 0;

        EXPECT_EQ(versus()->get_dan_match(), c.want_special_kind);
        EXPECT_EQ(status->get_plan_type(), c.team ? 8 : -1);
        EXPECT_EQ(status->get_enemy_id(), c.team ? 42 : -1);
        EXPECT_EQ(status->get_course_parameter(), c.team ? 9 : -1);
        EXPECT_EQ(status->get_status_mode(), c.team ? 2 : -1);

        const DanMatchState* dan = dan_get_state();
        EXPECT_EQ(dan->active != 0, c.want_dan);
        EXPECT_EQ(dan->cpu_match != 0, c.want_dan && c.team);
        if (c.want_dan) {
            EXPECT_EQ(dan_get_change_flags(0), kDanPromoteByPoints);
        }
        EXPECT_EQ(dan_get_rank_item(0), c.want_rank_item[0]);
        EXPECT_EQ(dan_get_rank_item(1), c.want_rank_item[1]);

        const ItemOwnerState* owner = get_item_owner_state();
        EXPECT_EQ(item_owner_enabled(), c.item_owner != 0);
        EXPECT_EQ(owner->preset, c.item_owner);
        if (c.item_owner) {
            EXPECT_EQ(item_reward_kind(0), 7);
            EXPECT_EQ(item_reward_value(0), 300);
            EXPECT_EQ(item_reward_kind(1), -1);
            EXPECT_EQ(item_reward_consolation(), 1);
            EXPECT_EQ(item_reward_level(), 2);
        }
        // The grant looked at the trace's records: side 0's is carded, side 1's is not.
        EXPECT_EQ(owner->has_card[0], c.want_grant_read_records ? 1 : 0);
        EXPECT_EQ(owner->has_card[1], 0);
        // No reward row is recorded, so none is selected.
        EXPECT_EQ(item_reward_mode(), 0);
        EXPECT_EQ(item_reward_preset_row(0), -1);
    }
    if (!had_status) destroy_kotrial_status();
}

TEST_F(TraceReplayMatch, ABrokenTraceSetsNoMatchUp)
{
    setup_match(1);
    const datagen::Bytes bad(7200, 0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(setup_match_entries_from_trace(game(), bad.data(), int32_t(bad.size()), -1, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "trace hsize error\n");
    EXPECT_EQ(versus()->get_match_kind(), 1);
    EXPECT_TRUE(trace_is_recording(recorder()));
}

}  // namespace
