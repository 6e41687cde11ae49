// Placeholders of the versus match flow until it exists.
#include "arcade/src/match/match_systems.h"

// PENDING(match): not built yet; nothing is created.
void create_match_entry_store() {}
// PENDING(match): not built yet; nothing to destroy.
void destroy_match_entry_store() {}

// PENDING(match): not built yet; nothing is created.
void create_game_store() {}
// PENDING(match): not built yet; nothing to destroy.
void destroy_game_store() {}

// PENDING(match): not built yet; nothing is created.
void create_game_vs_task() {}
// PENDING(match): not built yet; nothing to destroy.
void destroy_game_vs_task() {}

// PENDING(match): not built yet; nothing is created.
void create_vs_result_task() {}
// PENDING(match): not built yet; nothing to destroy.
void destroy_vs_result_task() {}

// PENDING(match): not built yet; nothing is created.
void create_vs_finish_ending_task() {}
// PENDING(match): not built yet; nothing to destroy.
void destroy_vs_finish_ending_task() {}

// PENDING(match): not built yet; nothing is created.
void create_ending_task() {}
// PENDING(match): not built yet; nothing to destroy.
void destroy_ending_task() {}

#include "arcade/src/match/game_sequence.h"

// PENDING(match): no game runs until the match flow exists.
GameSequence* get_game_sequence() { return nullptr; }
// PENDING(match): no side has joined a game yet.
bool GameSequence::is_entered(int32_t) const { return false; }

#include "arcade/src/match/game_continue.h"

// PENDING(match): no continue task yet; nothing waits for a choice.
bool continue_waiting() { return false; }

// PENDING(match): no game runs; no side is the entry side.
int32_t GameSequence::get_entry_side() const { return 2; }
// PENDING(match): no game runs; nobody can join.
bool GameSequence::enter_player(int32_t, int32_t, int32_t) { return false; }
// PENDING(match): no game runs; nobody has joined.
bool GameSequence::leave_player(int32_t) { return false; }
// PENDING(match): no game runs; nothing is kept.
void GameSequence::set_selection(int32_t, int32_t, int32_t, int32_t, int32_t) {}
// PENDING(match): no game runs; nothing is kept.
void GameSequence::clear_selection(int32_t) {}
// PENDING(match): no game runs; nothing is applied.
void GameSequence::commit_selection() {}
// PENDING(match): no game runs; nothing changes.
void GameSequence::switch_entry_side() {}
// PENDING(match): no game runs; no run state.
GameState* GameSequence::get_game_state() { return nullptr; }
// PENDING(match): no game runs; no versus state.
VersusState* GameSequence::get_versus_state() { return nullptr; }
// PENDING(match): no game runs; nothing to free.
bool destroy_game_sequence() { return false; }

// PENDING(match): no run state yet; no game kind.
int32_t GameState::get_game_kind() const { return -1; }
// PENDING(match): no run state yet; nothing is kept.
void GameState::set_game_kind(int32_t) {}
// PENDING(match): no run state yet; no route.
int32_t GameState::get_route() const { return -1; }
// PENDING(match): no run state yet; nothing is kept.
void GameState::set_route(int32_t) {}
// PENDING(match): no run state yet; nothing is kept.
void GameState::set_kot_value_a(int32_t) {}
// PENDING(match): no run state yet; nothing is kept.
void GameState::set_kot_value_b(int32_t) {}
// PENDING(match): no run state yet; the first stage.
int32_t GameState::get_stage_index() const { return 0; }
// PENDING(match): no run state yet; the first stage.
int32_t GameState::get_stage_reached() const { return 0; }
// PENDING(match): no run state yet; nothing played.
int32_t GameState::get_total_time() const { return 0; }
// PENDING(match): no run state yet; no score.
int32_t GameState::get_total_score() const { return 0; }
// PENDING(match): no run state yet; no continue.
int32_t GameState::get_continue_count() const { return 0; }
// PENDING(match): no run state yet; no bonus.
int32_t GameState::get_bonus_counter(int32_t) const { return 0; }
// PENDING(match): no run state yet.
bool GameState::is_final_stage() const { return false; }
// PENDING(match): no run state yet.
bool GameState::is_last_stage() const { return false; }
// PENDING(match): no run state yet.
bool GameState::is_course_complete() const { return false; }
// PENDING(match): no run state yet; nothing is added.
void GameState::add_play_time(int32_t) {}
// PENDING(match): no run state yet; nothing is added.
void GameState::add_score(int32_t) {}
// PENDING(match): no run state yet; nothing is added.
void GameState::merge_score_events(const VersusState*) {}
// PENDING(match): no run state yet; nothing is added.
void GameState::merge_play_counters(const VersusState*) {}
// PENDING(match): no run state yet; the stage stays.
void GameState::advance_stage() {}
// PENDING(match): no run state yet; nothing is counted.
void GameState::count_match() {}
// PENDING(match): no run state yet; nothing to reset.
void GameState::reset_match_state() {}
// PENDING(match): no run state yet; nothing to free.
void GameState::free_kotrial_data() {}
// PENDING(match): no run state yet; nothing to reset.
void GameState::reset() {}

// PENDING(match): no versus state yet; the kind after a reset (none).
int32_t VersusState::get_match_kind() const { return 5; }
// PENDING(match): no versus state yet; undecided.
int32_t VersusState::get_winner_side() const { return 2; }
// PENDING(match): no versus state yet; undecided.
int32_t VersusState::get_loser_side() const { return 2; }
// PENDING(match): no versus state yet; no player side.
int32_t VersusState::get_player_side() const { return 2; }
// PENDING(match): no versus state yet; no character.
int32_t VersusState::get_chara(int32_t) const { return 21; }
// PENDING(match): no versus state yet; no costume.
int32_t VersusState::get_costume(int32_t) const { return -1; }
// PENDING(match): no versus state yet; no colour.
int32_t VersusState::get_color(int32_t) const { return -1; }
// PENDING(match): no versus state yet; no option.
int32_t VersusState::get_option(int32_t) const { return -1; }
// PENDING(match): no versus state yet; no round won.
int32_t VersusState::get_round_wins(int32_t) const { return 0; }
// PENDING(match): no versus state yet; no round result.
int32_t VersusState::get_round_result() const { return -1; }
// PENDING(match): no versus state yet; no round.
const RoundState* VersusState::get_round_state() const { return nullptr; }
// PENDING(match): no versus state yet; nothing fought.
int32_t VersusState::get_fight_frames() const { return 0; }
// PENDING(match): no versus state yet; nothing to clear.
void VersusState::clear_fight_frames() {}
// PENDING(match): no versus state yet; no score.
int32_t VersusState::get_match_score() const { return 0; }
// PENDING(match): no versus state yet; nothing to clear.
void VersusState::clear_match_score() {}
// PENDING(match): no versus state yet; no card data.
bool VersusState::side_has_card(int32_t) const { return false; }
// PENDING(match): no versus state yet.
bool VersusState::two_player_finish() const { return false; }
// PENDING(match): no versus state yet.
bool VersusState::is_result_excluded() const { return false; }
// PENDING(match): no versus state yet; nothing is counted.
void VersusState::count_score_events_5_6(int32_t, int32_t) {}
// PENDING(match): no versus state yet; nothing is counted.
void VersusState::count_score_event_3() {}
// PENDING(match): no versus state yet; no recorder.
TraceRecorder* VersusState::get_trace_recorder() { return nullptr; }
// PENDING(match): no player records yet; nothing is recorded.
void VersusState::record_match_result() {}
// PENDING(match): no player records yet; nothing is recorded.
void VersusState::record_team_result() {}
// PENDING(match): no player records yet; nothing is recorded.
void VersusState::record_course_end(int32_t, int32_t) {}
// PENDING(match): no player records yet; nothing is recorded.
void VersusState::record_course_score(int32_t, int32_t, int32_t, int32_t) {}
// PENDING(match): no player records yet; nothing is recorded.
void VersusState::record_course_time(int32_t) {}
// PENDING(match): no player records yet; no record update.
void VersusState::hook_record_begin() {}
// PENDING(match): no player records yet; no record update.
void VersusState::hook_record_commit() {}
// PENDING(match): no player records yet; nothing to copy.
void VersusState::sync_player_records(int32_t) {}
// PENDING(match): no round state yet; no winner.
int32_t RoundState::get_round_winner() const { return 2; }
// PENDING(match): no player records yet; no card data.
bool PlayerRecord::has_card() const { return false; }
// PENDING(match): no player records yet; nothing is kept.
void PlayerRecord::set_select_values(uint8_t, uint8_t) {}

// PENDING(match): no continue owner without a game.
ContinueHandle* get_continue() { return nullptr; }
// PENDING(match): no continue task yet; nothing is offered.
void continue_setup(ContinueHandle*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
// PENDING(match): no continue task yet; nothing to accept.
bool continue_accept(ContinueHandle*) { return false; }
// PENDING(match): no continue task yet.
void continue_restart(ContinueHandle*) {}
// PENDING(match): no continue task yet.
void continue_close(ContinueHandle*) {}
// PENDING(match): no continue task yet; no side.
int32_t continue_get_side(ContinueHandle*) { return 2; }
// PENDING(match): no continue task yet; no character.
int32_t continue_get_chara(ContinueHandle*) { return 21; }
// PENDING(match): no continue task yet; no costume.
int32_t continue_get_costume(ContinueHandle*) { return -1; }
// PENDING(match): no continue task yet; no colour.
int32_t continue_get_color(ContinueHandle*) { return -1; }
// PENDING(match): no continue task yet; no option.
int32_t continue_get_option(ContinueHandle*) { return -1; }
// PENDING(match): no continue task yet; the kind after a reset.
int32_t continue_get_kind(ContinueHandle*) { return 5; }

#include "arcade/src/match/game_vs.h"

// PENDING(match): no versus task yet; nothing starts.
void start_game_vs(const char*, VersusState*) {}
// PENDING(match): no versus task yet.
void close_game_vs() {}
// PENDING(match): no versus task yet; nothing to reset.
bool game_vs_reset() { return false; }
// PENDING(match): no versus task yet.
void game_vs_finish_setup() {}
// PENDING(match): no versus task yet; no match has finished.
bool game_vs_is_finished() { return false; }
// PENDING(match): no versus task yet; no match runs.
bool game_vs_is_in_match() { return false; }
// PENDING(match): no versus task yet; nothing decided.
bool game_vs_is_match_decided() { return false; }
// PENDING(match): no versus task yet.
bool game_vs_is_join_ending() { return false; }
// PENDING(match): no versus task yet; nobody may join.
int32_t game_vs_get_join_window() { return 0; }
// PENDING(match): no versus task yet; the request is dropped.
void game_vs_request_join(int32_t) {}
// PENDING(match): no match set-up yet.
void setup_match_entries(GameSequence*) {}
// PENDING(match): no match set-up yet.
void setup_versus_match(GameSequence*, int32_t, uint8_t) {}
// PENDING(match): no trace set-up yet; nothing is accepted.
bool setup_match_entries_from_trace(GameSequence*, const void*, int32_t, int32_t, int32_t) { return false; }
// PENDING(match): no match resources yet.
void match_state_clear() {}
// PENDING(match): no match resources yet; nothing to release.
void match_sets_release_all() {}
// PENDING(match): no route choice yet; route 0.
int32_t choose_single_route(int32_t) { return 0; }
// PENDING(match): no join test yet; nobody joins.
bool join_start_test(int32_t, int32_t) { return false; }
// PENDING(match): no trace recorder yet; nothing in flight.
bool trace_file_busy(VersusState*) { return false; }
// PENDING(match): no challenge data load yet.
bool lc_data_busy() { return false; }
// PENDING(match): no message pump yet; the network queue is empty anyway.
void net_message_pump() {}
// PENDING(match): no trace recorder yet; no file copy.
const void* trace_get_file_copy(const TraceRecorder*) { return nullptr; }
// PENDING(match): no trace recorder yet; no file copy.
int32_t trace_get_file_copy_size(const TraceRecorder*) { return 0; }
// PENDING(match): no match bookkeeping yet.
void bookkeep_match_selection() {}
// PENDING(match): no match bookkeeping yet.
void bookkeep_match_events() {}
// PENDING(match): no match bookkeeping yet.
void bookkeep_match_end() {}
// PENDING(match): no match bookkeeping yet.
void bookkeep_entry_end() {}
// PENDING(match): no ending task yet; nothing starts.
void start_ending(int32_t, uint8_t, int32_t, uint8_t, uint8_t, uint8_t) {}
// PENDING(match): no ending task yet; nothing starts.
void start_vs_finish_ending() {}
// PENDING(match): no ending task yet.
bool is_ending_running() { return false; }
// PENDING(match): no ending task yet.
bool is_vs_finish_ending_running() { return false; }
// PENDING(match): no ending task yet.
void end_ending() {}
// PENDING(match): no versus result screen yet.
void open_vs_result() {}
// PENDING(match): no versus result screen yet.
bool vs_result_is_open() { return false; }
// PENDING(match): no versus result screen yet.
bool vs_result_is_done() { return false; }
// PENDING(match): no versus result screen yet.
void vs_result_decide() {}
// PENDING(match): no versus result screen yet.
void close_vs_result() {}
// PENDING(match): no versus result record yet; nothing to clear.
void vs_result_reset() {}
// PENDING(match): no replay upload task yet.
bool replay_upload_is_alive() { return false; }

#include "arcade/src/match/kotrial_status.h"

// PENDING(match): no team-battle status yet; nothing to reset.
void KoTrialStatus::reset() {}
// PENDING(match): no team-battle status yet; nothing is loaded.
void KoTrialStatus::load_from_record(const PlayerRecord*, int32_t, int32_t, int32_t) {}
// PENDING(match): no team-battle status yet.
uint8_t KoTrialStatus::ending_flag_1() const { return 0; }
// PENDING(match): no team-battle status yet.
uint8_t KoTrialStatus::ending_flag_2() const { return 0; }
// PENDING(match): no team-battle status yet.
bool KoTrialStatus::handover_flag() const { return false; }
// PENDING(match): no team-battle status is created yet.
KoTrialStatus* get_kotrial_status() { return nullptr; }

// PENDING(match): nothing constructed at load yet; to build: the TaskContinue task.
void static_objects_continue() {}
// PENDING(match): nothing constructed at load yet; to build: the two TaskGamePlayInfo tasks.
void static_objects_game_playinfo() {}
// PENDING(match): nothing constructed at load yet; to build: the entry record of the match set-up.
void static_objects_match_setup() {}
// PENDING(match): nothing constructed at load yet; to build: the durations and counters of the versus task.
void static_objects_game_vs() {}
// PENDING(match): nothing constructed at load yet; to build: the TaskGameVs2d task ("GAME_VS_2D").
void static_objects_game_vs2d() {}
// PENDING(match): nothing constructed at load yet; to build: the two TaskMkVideoIf tasks and the TaskReplayUpload task.
void static_objects_replay_upload() {}
// PENDING(match): nothing constructed at load yet; to build: the TaskGameYokeDisp task ("GAME_YOKE_DISP") and its per-player records.
void static_objects_yoke_disp() {}
