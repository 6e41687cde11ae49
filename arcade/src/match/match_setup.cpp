// The three builders of a match: the next match of a single-player run, a match between two
// players, and a match played back from a replay trace.
#include <cstring>

#include "arcade/src/ai/ai_setup.h"
#include "arcade/src/aidata/gm_kot_dat.h"
#include "arcade/src/aidata/kot_tables.h"
#include "arcade/src/card/profile_record.h"
#include "arcade/src/card/item_main.h"
#include "arcade/src/card/operator_settings.h"
#include "arcade/src/item/item_rewards.h"
#include "arcade/src/match/dan.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/match/kotrial_status.h"
#include "arcade/src/match/match_resources.h"
#include "arcade/src/match/trace_recorder.h"
#include "arcade/src/score/game_score.h"
#include "arcade/src/select/name_plate_text.h"
#include "arcade/src/score/game_score_setting.h"
#include "arcade/src/select/course_menu.h"
#include "arcade/src/select/main_menu.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/select/selector.h"
#include "arcade/src/select/wait_screen.h"
#include "cs/cs_state.h"
#include "cs/licence/lc_data.h"
#include "cs/licence/lc_fighter.h"
#include "cs/licence_challenge.h"
#include "cs/system_data.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_string.h"
#include "port/arcade_stubs.h"
#include "port/cs_stubs.h"
#include "port/input.h"
#include "port/module_entry.h"

namespace {

constexpr int32_t kPlayModeScoreAttack = 1;
constexpr int32_t kPlayModeChallenge = 2;
constexpr int32_t kPlayModeTeamCourse = 3;
constexpr int32_t kStageNoHome = 22;

MatchSetup default_setup()
{
    MatchSetup s = {};
    s.match_kind = 5;
    s.run_kind = -1;
    s.dan_match = 5;
    for (int32_t side = 0; side < 2; ++side) {
        s.chara[side] = kCharaNone;
        s.costume[side] = -1;
        s.color[side] = -1;
        s.option[side] = -1;
        s.player_kind[side] = 4;
    }
    s.player_side = kSideNone;
    s.stage = kStageNone;
    return s;
}

int32_t setting(int32_t index)
{
    WrapInterface** table = get_operator_settings();
    return table ? get_setting_value(table + index) : 0;
}

// A carded side's extra card block goes through the platform's copy (no effect here); the
// player record keeps no extra block of its own.
void copy_card_extra(int32_t side)
{
    ItemMain* items = get_item_main();
    const PlayerRecord* record = items ? items->get_player_record(side) : nullptr;
    if (!record || !record->has_card) return;
    CardExtraBlock extra;
    card_extra_clear(&extra);
    card_extra_copy(&extra, &extra);
}

void common_preparation()
{
    reset_item_owner_state();
    dan_clear_state();
    ai_clear_all();
}

void take_selection(MatchSetup* s, const GameSequence* game, int32_t side)
{
    s->chara[side] = game->get_chara(side);
    s->costume[side] = game->get_costume(side);
    s->color[side] = game->get_color(side);
    s->option[side] = game->get_option(side);
    s->player_kind[side] = 0;
}

// Time, both lives and rounds from the play-mode selection.
void rules_from_play_mode(MatchSetup* s)
{
    const PlayModeRequest* rules = get_play_mode_rules();
    s->time_limit = rules->round_time * 60;
    s->start_life[0] = static_cast<int16_t>(rules->life_1p + 1);
    s->start_life[1] = static_cast<int16_t>(rules->life_2p + 1);
    s->rounds_to_win = rules->rounds;
}

void rules_from_settings(MatchSetup* s, int32_t time_index, int32_t energy_index, int32_t point_index)
{
    s->time_limit = setting(time_index) * 60;
    s->start_life[0] = s->start_life[1] = static_cast<int16_t>(setting(energy_index) + 1);
    s->rounds_to_win = setting(point_index);
}

// The ordinary run's opponent at stage index S.
void ordinary_opponent(MatchSetup* s, GameSequence* game, int32_t entry, int32_t other, int32_t stage_index)
{
    GameState* state = game->get_game_state();
    const int32_t chara = get_route_enemy_or_default(state->get_route(), stage_index);
    s->chara[other] = chara;
    if (chara == s->chara[entry]) s->costume[other] = s->costume[entry] == 0 ? 1 : 0;
    else s->costume[other] = chara == 20 ? state->strength_bonus() : 0;
    s->color[other] = 0;
    s->option[other] = 0;
    s->player_kind[other] = 1;
    const int32_t play_mode = get_play_mode();
    const int32_t difficulty = (play_mode == 0 || play_mode == kPlayModeScoreAttack)
                                   ? get_play_mode_option()
                                   : setting(WRAP_ENEMY_LEVEL_SINGLE_SA);
    ai_setup_by_type(other, get_difficulty_param(difficulty, stage_index), chara);
    const int32_t home = get_chara_stage(chara);
    // No home stage (-1), or one outside the stage table, fights on the fallback stage.
    s->stage = home < 0 || home > 40 ? kStageNoHome : home;
    if (stage_index == 0) award_play_mode_unlock(4, 0);
    if (chara == 20) {
        award_play_mode_unlock(3, 0);
        // Reaching the boss makes it selectable from then on, unless the host unlocks it already.
        if (!module_option_boss_unlocked() && !user_boss_unlocked()) {
            get_system_data()->users[0].user_flags |= 1u;
            request_user_data_save();
        }
    }
}

// A challenge step's fight: its rules, the built-in opponent of its row with the step's AI
// level, and its stage.
void challenge_opponent(MatchSetup* s, int32_t other, int32_t stage_index)
{
    const lc::DB::SParameter step = lc_step_param(stage_index);
    if (step.condition == 15) lc_reset_fighter_checks();
    PlayModeRequest rules = *get_play_mode_rules();
    rules.life_2p = static_cast<int16_t>(step.life);
    rules.round_time = static_cast<uint8_t>(step.round_time);
    rules.rounds = static_cast<uint8_t>(lc_judge_is(8) || step.condition == 8 ? 1 : step.round_points);
    set_play_mode_chara(rules);
    KotEnemy opponent;
    make_builtin_opponent(&opponent, step.opponent);
    s->chara[other] = opponent.chara;
    s->costume[other] = opponent.costume1;
    s->color[other] = 0;
    s->option[other] = 0;
    s->player_kind[other] = 1;
    ai_setup_by_type(other, lc_step_ai_level(stage_index), opponent.chara);
    // A stage code the stage table lacks (-1) fights on the fallback stage.
    s->stage = step.stage < 0 || step.stage > 40 ? kStageNoHome : step.stage;
}

// A team-battle step's fight: the enemy of the step's NPC type and index from the run's opponent
// lists (NPC types 6 to 9), else the built-in opponent of the index; and the step's stage.
void kotrial_opponent(MatchSetup* s, GameSequence* game, int32_t entry, int32_t other, int32_t stage_index)
{
    GameState* state = game->get_game_state();
    const int32_t type = state->get_plan_opponent_type(stage_index);
    const int32_t index = state->get_plan_opponent_index(stage_index);
    prj::print("NPC_TYPE %d\n", type);
    const InputState* input = get_input(entry);
    const bool second_look = input_held(input, 2) && input_held(input, 8);
    const int32_t level = state->get_kot_value_b() == 9 ? -1 : kot_level_for_option();
    const uint8_t* record = type >= 6 && type <= 9 ? state->get_kotrial_entry(index, type) : nullptr;
    if (record) {
        const ProfileRecord* profile = reinterpret_cast<const ProfileRecord*>(record);
        s->chara[other] = profile->chara;
        s->costume[other] = profile->costume[second_look ? 1 : 0];
        s->color[other] = second_look ? 1 : 0;
        s->player_kind[other] = 1;
        ai_setup_with_level(other, level, record);
    } else {
        KotEnemy opponent;
        make_builtin_opponent(&opponent, index);
        const bool second = play_mode_continued() || second_look;
        s->chara[other] = opponent.chara;
        s->costume[other] = second ? opponent.costume2 : opponent.costume1;
        s->color[other] = second ? 1 : 0;
        s->player_kind[other] = 1;
        // A built-in opponent owns every item, whatever its look asks for.
        if (ItemMain* items = get_item_main())
            if (PlayerRecord* owner = items->get_player_record(other))
                for (int32_t item = 0; item < kOwnedItemCount; ++item)
                    owner->owned_items[item / 64] |= uint64_t{1} << (item % 64);
        ai_setup_from_profile(other, level, opponent.fileid, &opponent.ai);
    }
    s->stage = state->get_plan_stage_number(stage_index);
}

// The rewards of a recorded match as its game had them. The team-battle status starts over; a
// team-battle trace gives it the recorded opponent type, enemy, special course values and mode,
// plays the platform kinds 3 and 4 as plain matches with their item grant marked special, and
// otherwise runs the dan calculation of the player side against the CPU's dan; other traces run
// the promotion test of both records. Either calculation takes the recorded rank items. The item
// owner is preset with both blocks' reward values and its grant looks at the trace's own copies of
// the records, never at the live players' ones. A trace records no reward row, so a team-battle
// trace selects none and the item owner's preset rows stay unset.
void restore_trace_rewards(const TraceData& data, bool team, MatchSetup* s)
{
    const TraceHeader& h = data.header;
    PlayerRecord records[2];
    for (int32_t side = 0; side < 2; ++side) {
        PlayerRecord stored;
        std::memcpy(static_cast<void*>(&stored), data.charas[static_cast<size_t>(side)].player_record,
                    sizeof(data.charas[0].player_record));
        records[side].assign(stored);
    }
    const auto block = [&](int32_t side) -> const TraceCharaData& { return data.charas[static_cast<size_t>(side)]; };
    // A rank item is stored as a byte: 0xFF is none.
    const auto rank_item = [&](int32_t side) { return static_cast<int32_t>(static_cast<int8_t>(block(side).dan_result)); };
    // A reward kind is stored as a byte: 0xFF is none.
    const auto start_item_owner = [&] {
        item_owner_start(static_cast<int8_t>(block(0).reward_b), static_cast<int8_t>(block(1).reward_b),
                         block(0).reward_a, block(1).reward_a, h.item_owner_player, h.item_owner_flag);
    };
    const int32_t player = h.player_side;
    const bool player_known = player == 0 || player == 1;

    KoTrialStatus* status = get_kotrial_status();
    if (status) status->reset();
    if (team) {
        // The recorded mode is the low two bits of the header's kot flags; a second kot value of 9
        // gives the special course values.
        if (status)
            status->set_match_values(h.kot_npc_type, h.kot_enemy_index, static_cast<int32_t>(h.kot_flags & 3u),
                                     (h.match_flags & (1u << 3)) != 0);
        bool special_grant = false;
        if (s->dan_match == 3 || s->dan_match == 4) {
            s->dan_match = 0;
            special_grant = true;
        } else if (!h.no_dan && player_known &&
                   dan_prepare_cpu(player, &records[player], block(1 - player).record_dan(), false)) {
            dan_set_rank_item(player, rank_item(player));
        }
        if (h.item_owner_enabled) {
            start_item_owner();
            item_reward_draw(&records[0], &records[1], special_grant, false);
        }
    } else {
        const int32_t streak = player_known ? block(player).win_streak : 0;
        if (!h.no_dan && dan_prepare_versus(&records[0], &records[1], streak, false)) {
            dan_set_rank_item(0, rank_item(0));
            dan_set_rank_item(1, rank_item(1));
        }
        if (h.item_owner_enabled) {
            start_item_owner();
            item_reward_draw(&records[0], &records[1], false, false);
        }
    }
}

}  // namespace

void setup_match_entries(GameSequence* game)
{
    if (!game) return;
    const int32_t entry = game->get_entry_side();
    copy_card_extra(entry);
    common_preparation();
    GameState* state = game->get_game_state();
    VersusState* versus = game->get_versus_state();
    const int32_t other = other_side_of(entry);
    const int32_t stage_index = state->get_stage_index();
    const int32_t kind = state->get_game_kind();
    const int32_t play_mode = get_play_mode();

    MatchSetup s = default_setup();
    s.match_kind = 0;
    s.run_kind = kind;
    s.dan_match = 0;
    if (entry < 2) take_selection(&s, game, entry);
    if (other < 2) {
        if (kind == 1) {
            // The team-battle step's opponent from the run's stage plan.
            state->prepare_kotrial_stage();
            kotrial_opponent(&s, game, entry, other, stage_index);
            // The team-battle status starts the match with the course's two values and the plan
            // entry: the trace and the upload read them.
            if (KoTrialStatus* status = get_kotrial_status())
                status->begin_match(state->get_kot_value_a(), state->get_kot_value_b(),
                                    state->get_plan_value(stage_index), state->get_plan_opponent_type(stage_index),
                                    state->get_plan_opponent_index(stage_index));
        } else if (kind == 0 && play_mode != kPlayModeChallenge) {
            ordinary_opponent(&s, game, entry, other, stage_index);
        } else if (kind == 0) {
            challenge_opponent(&s, other, stage_index);
        }
    }
    if (kind == 1) rules_from_settings(&s, WRAP_TIME_LIMIT_SINGLE_KT, WRAP_ENERGY_MAX_SINGLE_KT, WRAP_POINT_MAX_SINGLE_KT);
    else rules_from_settings(&s, WRAP_TIME_LIMIT_SINGLE_SA, WRAP_ENERGY_MAX_SINGLE_SA, WRAP_POINT_MAX_SINGLE_SA);
    if (play_mode >= 0 && play_mode <= kPlayModeTeamCourse) rules_from_play_mode(&s);
    s.player_side = entry;
    s.win_streak = state->get_win_count();
    s.play_entry = stage_index == 0 && state->get_continue_count() <= 0 ? 1 : 0;
    s.intro_variant = (kind == 0 && state->is_final_stage()) || kind == 1 ? 0 : 1;
    s.flag = state->is_last_stage() ? 1 : 0;

    versus->setup(s);
    versus->load_side_record(0);
    versus->load_side_record(1);
    versus->resolve_mirror_costume();

    int32_t variant = 0;
    if (state->is_last_stage()) variant = 3;
    else if (state->is_penultimate_stage()) variant = 2;
    else if (stage_index > 0) variant = 1;
    if (kind == 1) open_wait_screen_vs2(s.chara[0], s.chara[1], variant, stage_index, entry);
    else if (kind == 0 && play_mode != kPlayModeChallenge) open_wait_screen_single(other < 2 ? s.chara[other] : 21, variant);
    else if (kind == 0) open_wait_screen_vs(s.chara[0], s.chara[1], entry);
}

void setup_versus_match(GameSequence* game, int32_t stage, uint8_t reserved)
{
    if (!game) return;
    copy_card_extra(0);
    copy_card_extra(1);
    common_preparation();
    GameState* state = game->get_game_state();
    VersusState* versus = game->get_versus_state();

    MatchSetup s = default_setup();
    s.match_kind = 1;
    s.run_kind = state->get_game_kind();
    // A promotion match, else an item match, by the item owner's two records.
    ItemMain* items = get_item_main();
    PlayerRecord* record0 = items ? items->get_player_record(0) : nullptr;
    PlayerRecord* record1 = items ? items->get_player_record(1) : nullptr;
    if (dan_prepare_versus(record0, record1, state->get_win_count(), true)) s.dan_match = 1;
    else if (record0 && record1 && item_reward_draw(record0, record1, false, false)) s.dan_match = 2;
    else s.dan_match = 0;
    take_selection(&s, game, 0);
    take_selection(&s, game, 1);
    const int32_t play_mode = get_play_mode();
    if (play_mode == 4 || play_mode == 5) rules_from_play_mode(&s);
    else rules_from_settings(&s, WRAP_TIME_LIMIT_VS, WRAP_ENERGY_MAX_VS, WRAP_POINT_MAX_VS);
    s.player_side = game->get_entry_side();
    s.stage = stage;
    s.presentation_flag = reserved;
    s.win_streak = state->get_win_count();
    if (is_auto_mode()) {
        for (int32_t side = 0; side < 2; ++side) {
            s.option[side] = 0;
            s.player_kind[side] = 1;
            ai_setup_by_type(side, 31, s.chara[side]);
        }
        rules_from_play_mode(&s);
    }
    versus->setup(s);
    open_wait_screen_vs(s.chara[0], s.chara[1], s.player_side);
}

bool setup_match_entries_from_trace(GameSequence* game, const void* trace, int32_t size, int32_t slot,
                                    int32_t keep_intro)
{
    if (!game || !trace) return false;
    VersusState* versus = game->get_versus_state();
    TraceRecorder* recorder = versus->get_trace_recorder();
    if (!recorder || !recorder->load(trace, size) || recorder->header.charas.size() != 2) return false;
    TraceData& data = recorder->header;
    const TraceHeader& h = data.header;
    NamePlateText::blank_trace_plates(&data, slot);
    const bool term = is_cs_term_state() && get_play_mode() == kPlayModeScoreAttack;
    if (term) game->set_entry_side(h.player_side);
    game->set_rank_params(h.rank_params);

    common_preparation();
    const bool team = (h.match_flags & kTraceTeamBattle) != 0;
    MatchSetup s = default_setup();
    s.match_kind = term ? 0 : 2;
    s.run_kind = term ? 0 : (team ? 1 : -1);
    s.dan_match = h.special_kind;
    restore_trace_rewards(data, team, &s);
    for (int32_t side = 0; side < 2; ++side) {
        const TraceCharaData& c = data.charas[static_cast<size_t>(side)];
        s.chara[side] = c.chara;
        s.costume[side] = c.costume;
        s.color[side] = c.color;
        s.option[side] = static_cast<int8_t>(c.match_option);
        s.player_kind[side] = c.start_kind;
        s.start_life[side] = static_cast<int16_t>(h.life[side]);
    }
    s.time_limit = h.time_limit;
    s.rounds_to_win = h.rounds_to_win;
    s.stage = h.stage;
    s.player_side = h.player_side;
    s.win_streak = h.player_side < 2 ? data.charas[h.player_side].win_streak : 0;
    if (term) s.play_entry = game->get_game_state()->get_stage_index() == 0 ? 1 : 0;
    versus->setup(s);
    if (!keep_intro) versus->clear_intro_and_entry();
    for (int32_t side = 0; side < 2; ++side) {
        const TraceCharaData& c = data.charas[static_cast<size_t>(side)];
        PlayerRecord stored;
        std::memcpy(static_cast<void*>(&stored), c.player_record, sizeof(c.player_record));
        PlayerRecord record;
        record.assign(stored);
        if (team && side != h.player_side) record.has_card = 1;
        PupilRecord pupil;
        pupil.created = static_cast<uint32_t>(c.pupil_id);
        prj::strlcpy(pupil.master_name, c.pupil_name, sizeof(pupil.master_name));
        prj::strlcpy(pupil.long_name, c.pupil_text, sizeof(pupil.long_name));
        pupil.look_chara = c.pupil_bytes[0];
        pupil.look_color = c.pupil_bytes[1];
        versus->set_side_records(side, record, pupil);
    }
    if (s.match_kind != 0) {
        open_wait_screen_vs(s.chara[0], s.chara[1], s.player_side);
    } else {
        const int32_t stage_index = game->get_game_state()->get_stage_index();
        open_wait_screen_single(s.chara[1], stage_index == 0 ? 0 : (stage_index == 6 ? 2 : 1));
    }
    return true;
}
