// The glue between the versus task and the trace recorder: the match's settings, records and
// round start states copied into the trace while a match is recorded, and given back to the
// versus state, the fighters, the camera and the field collision while a trace plays.
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "arcade/src/auth3d/camera.h"
#include "arcade/src/cloth/field_coli.h"
#include "arcade/src/match/dan.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_talk.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/match/game_vs_task.h"
#include "arcade/src/match/kotrial_status.h"
#include "arcade/src/match/play_record.h"
#include "arcade/src/match/replay_upload.h"
#include "arcade/src/match/trace_recorder.h"
#include "arcade/src/item/item_rewards.h"
#include "arcade/src/card/operator_settings.h"
#include "arcade/src/rob/short_replay.h"
#include "fw/prj/prj_round.h"
#include "fw/prj/prj_string.h"
#include "port/arcade_stubs.h"

namespace {

struct Glue {
    GameSequence* game;
    VersusState* versus;
    TraceRecorder* recorder;
};

// The game in progress, its versus state and its recorder; false when one is missing.
bool find_glue(Glue* g)
{
    // Each lookup goes through the one before it, so a non-null recorder proves that game and
    // versus are set too.
    g->game = get_game_sequence();
    g->versus = g->game ? g->game->get_versus_state() : nullptr;
    g->recorder = g->versus ? g->versus->get_trace_recorder() : nullptr;
    return g->recorder != nullptr;
}

bool glue_recording(Glue* g) { return find_glue(g) && trace_is_recording(g->recorder); }
bool glue_playing(Glue* g) { return find_glue(g) && trace_is_playing(g->recorder); }

bool both_fighters() { return vs_world()->fighter_exists(0) && vs_world()->fighter_exists(1); }

// The highlight score of a carded side's dan value.
int32_t dan_highlight(int32_t dan)
{
    // The tests run upward and each relies on the ones before it: dan 18 passes the 15 limit and
    // gives 12, dan 45 gives 30, and dan 46 is already rejected here with 0.
    if (dan <= 10 || dan > 45) return 0;
    if (dan <= 15) return 10;
    if (dan <= 19) return 12;
    if (dan <= 25) return 20;
    if (dan <= 31) return 25;
    return 30;
}

}  // namespace

// ---- recording ---------------------------------------------------------------------------

void trace_capture_match_start()
{
    Glue g;
    if (!find_glue(&g)) return;
    TraceRecorder* r = g.recorder;
    // These flags are cleared before the recording test, so values from an earlier match do not
    // linger when this one is not recorded.
    r->net_data = r->net_data_end = 0;
    r->card_code_taken[0] = r->card_code_taken[1] = 0;
    r->uploaded = r->video_requested = r->round_overflow = 0;
    if (!trace_is_recording(r)) return;
    // The side loop below appends to charas, and later code uses the side as the index, so the
    // list has to start empty.
    r->header.clear();
    TraceHeader& h = r->header.header;
    VersusState* v = g.versus;

    // Remembers that the card system was ready, because the card codes further down are fetched
    // only in that case.
    bool card_ready = false;
    if (card_system_ready()) {
        std::tm time = {};
        get_network_time(&time);
        // The fields are copied one by one into nine 32-bit values because std::tm may have
        // another member order or extra members on another platform. The month counts from 0 and
        // the year from 1900.
        const int32_t fields[9] = {time.tm_sec,  time.tm_min,  time.tm_hour, time.tm_mday,  time.tm_mon,
                                   time.tm_year, time.tm_wday, time.tm_yday, time.tm_isdst};
        std::memcpy(h.network_time, fields, sizeof(h.network_time));
        const char* place = get_place_id();
        // The place id is read as hexadecimal text and cut to 16 bits: "1A2B" becomes 6699, and
        // text that does not start with a hex number becomes 0.
        h.place_id = place ? static_cast<uint16_t>(std::strtoul(place, nullptr, 16)) : 0;
        h.place_code = platform_place_code();
        if (const char* text = platform_place_text()) prj::strlcpy(h.place_text, text, sizeof(h.place_text));
        card_ready = true;
    }
    h.stage = static_cast<uint8_t>(v->get_stage());
    h.rounds_to_win = static_cast<uint8_t>(v->get_rounds_to_win());
    h.time_limit = v->get_time_limit();
    h.life[0] = static_cast<uint16_t>(v->get_start_life(0));
    h.life[1] = static_cast<uint16_t>(v->get_start_life(1));
    h.special_kind = static_cast<uint8_t>(v->get_dan_match());
    h.player_side = static_cast<uint8_t>(v->get_player_side());
    h.rank_params = *g.game->get_rank_params();
    if (v->get_match_kind() == 1) h.standard_vs = is_vs_default() ? 1 : 0;
    h.match_value = net_is_match_ready() && platform_match_value() ? 1 : 0;
    h.no_dan = dan_is_inactive() ? 1 : 0;
    h.match_flags = 0;
    // Match kind 0 with run kind 1 is recorded as a team battle; trace_note_video_takers later
    // relies on this flag, and trace_capture_match_end repeats the same test.
    if (v->get_match_kind() == 0 && v->get_run_kind() == 1) {
        h.match_flags |= kTraceTeamBattle;
        if (const KotGameRecord* kot = get_kot_game_record()) {
            if (kot->npc_type >= 6 && kot->npc_type <= 11) h.match_flags |= 1u << 2;
            if (kot->kot_value_b == 9) h.match_flags |= 1u << 3;
            // Replaces the low two bits and keeps the others: source flags of 6 contribute 2.
            h.kot_flags = (h.kot_flags & ~3u) | (kot->flags & 3u);
            h.kot_npc_type = static_cast<uint8_t>(kot->npc_type);
            h.kot_enemy_index = kot->enemy_index;
        }
    }
    h.item_owner_enabled = item_owner_enabled() ? 1 : 0;
    h.item_owner_player = item_reward_consolation();
    h.music_kind = static_cast<uint8_t>(v->get_music_choice());
    h.side_parity = game_vs_get_side_parity();

    bool first_code = false;
    for (int32_t side = 0; side < 2; ++side) {
        TraceCharaData c;
        // Clears padding as well as fields, so nothing undefined reaches the trace; the entry
        // variant, round wins and rewards stay 0 until trace_capture_match_end fills them.
        std::memset(&c, 0, sizeof(c));
        c.chara = static_cast<uint8_t>(v->get_chara(side));
        c.costume = static_cast<uint8_t>(v->get_costume(side));
        c.color = static_cast<uint8_t>(v->get_color(side));
        c.start_kind = static_cast<uint8_t>(v->get_player_kind(side));
        c.win_streak = v->get_win_streak(side);
        c.match_option = static_cast<uint8_t>(vs_world()->match_option(side));
        c.player_value = platform_player_value(side);
        c.player_flag = platform_player_flag(side) ? 1 : 0;
        const PlayerRecord* record = v->get_player_record(side);
        // The size is that of the trace's field, so PlayerRecord must be at least that large, and
        // a change to its layout changes what the trace stores.
        std::memcpy(c.player_record, record, sizeof(c.player_record));
        if (record->has_card && card_ready) {
            char code[16] = {};
            // A result of 0 means the code was obtained; any other result leaves this side's
            // card_code_taken at 0, which also keeps its video prompt from opening.
            if (platform_get_card_code(static_cast<int32_t>(record->player_id_b), side, code) == 0) {
                std::memcpy(h.sides[side].card_code, code, sizeof(code));
                // The first code obtained also becomes the code of the whole trace: if side 0 has
                // none, side 1's is used.
                if (!first_code) std::memcpy(h.card_code, code, sizeof(code));
                first_code = true;
                r->card_code_taken[side] = 1;
            }
        }
        const PupilRecord* pupil = v->get_pupil_record(side);
        c.pupil_id = static_cast<int32_t>(static_cast<uint64_t>(pupil->created) & 0xFFFFFFFFu);
        prj::strlcpy(c.pupil_name, pupil->master_name, sizeof(c.pupil_name));
        prj::strlcpy(c.pupil_text, pupil->long_name, sizeof(c.pupil_text));
        c.pupil_bytes[0] = pupil->look_chara;
        c.pupil_bytes[1] = pupil->look_color;
        r->header.charas.push_back(c);
    }
    // One card code from either side is enough. Without any, net_data stays 0 and
    // TaskMkVideoIf::init refuses both prompts.
    r->net_data = first_code && card_ready ? 1 : 0;
}

void trace_capture_round_start(uint32_t seed)
{
    Glue g;
    if (!glue_recording(&g)) return;
    TraceData& data = g.recorder->header;
    // A trace holds at most ten rounds. An eleventh raises round_overflow, after which last_round
    // returns null, so the end of a refused round cannot overwrite the tenth record.
    if (data.rounds.size() > 9) {
        g.recorder->round_overflow = 1;
        return;
    }
    TraceRoundData round;
    std::memset(&round, 0, sizeof(round));
    // If a fighter is missing, the zeroed record is still appended, which keeps the list index in
    // step with the order of the rounds.
    if (both_fighters()) {
        const VersusState* v = g.versus;
        VsWorld* world = vs_world();
        round.round_number = static_cast<uint8_t>(v->get_round_number());
        round.sudden_death = v->is_sudden_death() ? 1 : 0;
        round.wins[0] = static_cast<uint8_t>(v->get_round_wins(0));
        round.wins[1] = static_cast<uint8_t>(v->get_round_wins(1));
        // Playback hands this value back through trace_get_round_seed.
        round.seed = seed;
        round.fight_frames = v->get_fight_frames();
        round.match_clock = world->match_clock();
        round.drink[0] = static_cast<uint8_t>(world->drink_point(0));
        round.drink[1] = static_cast<uint8_t>(world->drink_point(1));
        round.talked[0] = game_talk_get_talked(0);
        round.talked[1] = game_talk_get_talked(1);
        field_coli_save_state(round.field_state);
    }
    data.rounds.push_back(round);
}

// The last round record while no round was refused; null otherwise.
static TraceRoundData* last_round(Glue* g)
{
    if (!glue_recording(g) || g->recorder->round_overflow || g->recorder->header.rounds.empty()) return nullptr;
    return &g->recorder->header.rounds.back();
}

// Writes into the newest record, so it must follow trace_capture_round_start of the same round;
// otherwise it would change the previous round's result.
void trace_capture_round_end()
{
    Glue g;
    TraceRoundData* round = last_round(&g);
    if (!round) return;
    round->winner = static_cast<uint8_t>(g.versus->get_round_state()->get_round_winner());
    round->camera_pattern = int16_t(gamecam_get_start_pose());
    // Stays 0 unless trace_capture_replay_length runs afterwards; calling the two in the other
    // order would lose the length.
    round->replay_length = 0;
}

void trace_capture_replay_length()
{
    Glue g;
    if (TraceRoundData* round = last_round(&g)) round->replay_length = static_cast<uint32_t>(short_replay_length());
}

// Stores who accepted the video, then closes the prompts that need not stay. It checks for a
// recorder but not for recording.
void trace_note_video_takers()
{
    Glue g;
    if (!find_glue(&g)) return;
    TraceHeader& h = g.recorder->header.header;
    // The ids must be stored before any prompt is closed, because mkvideo_close zeroes the state
    // that mkvideo_is_taken reads. For the same reason a repeated call would store 0 for a side
    // closed by the first.
    for (int32_t side = 0; side < 2; ++side)
        h.sides[side].make_video =
            mkvideo_is_taken(side) ? static_cast<int32_t>(g.versus->get_player_record(side)->player_id_a) : 0;
    const bool team = (h.match_flags & kTraceTeamBattle) != 0;
    for (int32_t side = 0; side < 2; ++side) {
        // An accepted prompt stays open for delivery or in a team battle, the same two reasons for
        // which TaskMkVideoIf::ctrl shows its "mov_get" layer.
        const bool keep = mkvideo_is_taken(side) && (mkvideo_delivery_flag(side) || team);
        if (!keep) mkvideo_close(side);
    }
}

void trace_capture_match_end()
{
    Glue g;
    if (!glue_recording(&g)) return;
    VersusState* v = g.versus;
    TraceData& data = g.recorder->header;
    TraceHeader& h = data.header;
    const int32_t winner = v->get_winner_side();
    h.winner = static_cast<uint8_t>(winner);

    // Adds up the carded sides and then at most one bonus. Dans 18 and 30 give 12 + 25 = 37, and a
    // dan change on either side makes it 47.
    int32_t score = 0;
    bool dan_change = false;
    // The size test keeps the loop within charas when fewer than two sides were captured at match
    // start.
    for (int32_t side = 0; side < 2 && static_cast<size_t>(side) < data.charas.size(); ++side) {
        const TraceCharaData& c = data.charas[static_cast<size_t>(side)];
        if (!c.has_card()) continue;
        score += dan_highlight(c.record_dan());
        if (dan_get_change_flags(side) != 0) dan_change = true;
    }
    if (dan_change) {
        // The reward bonus counts only when no dan changed and a side won: kinds 3, 4 and 9 add
        // 10, kind 8 adds 5.
        score += 10;
    } else if (item_owner_enabled() && (winner == 0 || winner == 1)) {
        int32_t b = item_reward_kind(winner);
        if (b == 10) b = -1;
        if (b == 3 || b == 4 || b == 9) score += 10;
        else if (b == 8) score += 5;
    }
    h.highlight_score = score;

    h.stage_variant = static_cast<uint8_t>(auth_selection_variant(AUTH_STAGE, 0));
    h.win_variant = static_cast<uint8_t>(auth_selection_variant(AUTH_WINNER, 0));
    h.item_owner_flag = item_reward_level();
    const float scenes = auth_selection_value(AUTH_STAGE, 0) + auth_selection_value(AUTH_ENTRY, 0) +
                         auth_selection_value(AUTH_ENTRY, 1) + auth_selection_value(AUTH_WINNER, 0);
    // Truncated once after adding, so fractions of the four scenes count together: 100.5 + 50.5 +
    // 50.5 + 80.5 gives 282, where truncating each first would give 280.
    h.auth_frames = prj::truncate_to_int32(scenes);

    for (int32_t side = 0; side < 2 && static_cast<size_t>(side) < data.charas.size(); ++side) {
        TraceCharaData& c = data.charas[static_cast<size_t>(side)];
        c.entry_variant = static_cast<uint8_t>(auth_selection_variant(AUTH_ENTRY, side));
        c.round_wins = static_cast<uint8_t>(v->get_round_wins(side));
        c.reward_b = static_cast<uint8_t>(item_reward_kind(side));
        c.dan_result = static_cast<uint8_t>(dan_get_rank_item(side));
        c.reward_a = item_reward_value(side);
        c.result_byte = static_cast<uint8_t>(platform_result_byte(side));
        c.result_value = platform_result_value(side);
    }
    if (v->get_match_kind() == 1) {
        const uint32_t id0 = v->get_player_record(0)->player_id_a;
        // Equal ids count only when nonzero, since two players without an id would otherwise look
        // like the same person. A play-video flag on either side sets the bit too.
        if ((id0 != 0 && id0 == v->get_player_record(1)->player_id_a) || get_play_video_flag(0) ||
            get_play_video_flag(1))
            h.match_flags |= kTraceSamePlayer;
    }
    bool excluded = v->is_result_excluded();
    if (v->get_match_kind() == 0 && v->get_run_kind() == 1)
        if (const KotGameRecord* kot = get_kot_game_record()) excluded = excluded || kot->shown;
    // Sets or clears just the excluded bit and leaves the other result flags as they were.
    h.result_flags = excluded ? (h.result_flags | kTraceResultExcluded) : (h.result_flags & ~kTraceResultExcluded);
    h.win_pose = game_vs_get_win_pose();
    trace_note_video_takers();

    // Picks the side with the higher rank score. The comparison is strict, so 40 against 40 keeps
    // side 0, and a score of -1 or lower is never picked.
    int32_t best = -1;
    for (int32_t side = 0; side < 2; ++side) {
        if (!platform_has_rank(side)) continue;
        const int32_t rank_score = platform_rank_score(side);
        if (rank_score > best) {
            best = rank_score;
            h.pick_rank_id = platform_rank_id(side);
            h.pick_rank_score = rank_score;
        }
    }
    // Reset first so that the blocks hold their reset values when the platform supplies none.
    h.player_blocks[0].reset();
    h.player_blocks[1].reset();
    if (const void* blocks = platform_get_player_blocks()) std::memcpy(h.player_blocks, blocks, sizeof(h.player_blocks));
    h.match_block_result = platform_fill_match_block(h.match_block) ? 1 : 0;
    h.side_flag_a = platform_side_flag_a(1) || platform_side_flag_a(0) ? 1 : 0;
    for (int32_t side = 0; side < 2; ++side) {
        h.side_flag_b[side] = platform_side_flag_b(side) ? 1 : 0;
        h.rank_id[side] = platform_rank_id(side);
        h.value_b[side] = platform_value_b(side);
    }
    // Copied last, so a nonzero net_data_end tells that the header has been completed; it is 0
    // from match start until here.
    g.recorder->net_data_end = g.recorder->net_data;
}

// ---- playback ----------------------------------------------------------------------------

void trace_play_match_start()
{
    Glue g;
    if (glue_playing(&g)) game_vs_set_side_parity(g.recorder->header.header.side_parity);
}

// Puts the recorded start state of the round to play back into the versus state, the world, the
// camera and the field. Without recorded rounds it changes none of them.
void trace_play_round_start()
{
    Glue g;
    if (!glue_playing(&g)) return;
    TraceRecorder* r = g.recorder;
    trace_play_hook(r);
    const auto count = static_cast<int32_t>(r->header.rounds.size());
    int32_t index = trace_get_play_round(r);
    // A negative play round falls back to the versus state's round number, which counts from 1:
    // round 3 reads index 2.
    if (index < 0) index = g.versus->get_round_number() - 1;
    if (count == 0) return;
    // Past the end, the last record is used and also selected in the recorder so both agree: index
    // 4 with three rounds becomes 2.
    if (index >= count) {
        index = count - 1;
        trace_select_round(r, index);
    }
    // Reached with a negative index when the versus state's round number is still 0.
    if (index < 0) return;
    const TraceRoundData& round = r->header.rounds[static_cast<size_t>(index)];
    VersusState* v = g.versus;
    VsWorld* world = vs_world();
    // Must come after the index is worked out, since it overwrites the number the index may have
    // been taken from. trace_get_round_seed also uses this number, so later calls follow the
    // recorded one.
    v->set_round_number(round.round_number);
    v->set_sudden_death(round.sudden_death != 0 ? 1 : 0);
    v->set_round_wins(0, round.wins[0]);
    v->set_round_wins(1, round.wins[1]);
    v->set_fight_frames(round.fight_frames);
    world->set_match_clock(round.match_clock);
    if (both_fighters()) {
        world->set_drink_point(0, round.drink[0]);
        world->set_drink_point(1, round.drink[1]);
    }
    game_talk_set_talked(0, round.talked[0]);
    game_talk_set_talked(1, round.talked[1]);
    gamecam_set_start_pose(round.camera_pattern);
    field_coli_restore_state(round.field_state);
    const int32_t parity = r->header.header.side_parity;
    // The first round uses state 1 and later rounds alternate from the recorded parity: with
    // parity 1, index 1 gives 1, index 2 gives 0 and index 3 gives 1.
    field_coli_set_state(static_cast<uint8_t>(index == 0 ? 1 : (parity + index - 1) % 2));
}

// A null seed pointer is accepted and merely asks whether the current round has a record; on false
// the caller's value is untouched.
bool trace_get_round_seed(uint32_t* seed)
{
    Glue g;
    if (!glue_playing(&g)) return false;
    const TraceRoundData* round = g.recorder->header.get_round(g.versus->get_round_number() - 1);
    if (!round) return false;
    if (seed) *seed = round->seed;
    return true;
}

// While the recorder has a round to play, the match stays undecided and the winner is cleared.
// Otherwise the match is marked decided with the winner stored in the header.
void trace_play_judge(uint8_t* decided)
{
    Glue g;
    if (!glue_playing(&g)) return;
    if (trace_has_play_round(g.recorder)) {
        if (decided) *decided = 0;
        g.versus->set_winner(kSideNone);
    } else {
        if (decided) *decided = 1;
        const uint8_t winner = g.recorder->header.header.winner;
        // The winner was narrowed to a byte when recorded, so a value such as -1 would come back
        // as 255; anything above 1 becomes side 0.
        g.versus->set_winner(winner <= 1 ? winner : 0);
    }
}

// 255 is the answer when no trace is playing, so callers must test for it before using the value
// as a variant.
int32_t trace_get_stage_variant()
{
    Glue g;
    return glue_playing(&g) ? g.recorder->header.header.stage_variant : 255;
}

int32_t trace_get_entry_variant(int32_t side)
{
    Glue g;
    // The range tests come before the conversion to an index, so a bad side or a trace with fewer
    // sides gives 255 and no read past the list.
    if (!glue_playing(&g) || side < 0 || static_cast<size_t>(side) >= g.recorder->header.charas.size()) return 255;
    return g.recorder->header.charas[static_cast<size_t>(side)].entry_variant;
}

int32_t trace_get_win_variant()
{
    Glue g;
    if (!glue_playing(&g)) return 255;
    const uint8_t variant = g.recorder->header.header.win_variant;
    // Bytes from 128 up are negative values narrowed at recording, such as -1 stored as 255, and
    // play as variant 0. A result of 255 therefore means that no trace is playing.
    return variant >= 128 ? 0 : variant;
}

// Uses -1 as the answer without a playing trace, unlike the variant getters above, which use 255.
int32_t trace_get_win_pose()
{
    Glue g;
    return glue_playing(&g) ? g.recorder->header.header.win_pose : -1;
}

void mkvideo_request() {}
void trace_match_step() {}

