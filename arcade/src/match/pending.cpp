// Placeholders of the versus match flow until it exists.
#include "arcade/src/match/match_systems.h"

// PENDING(match): not built yet; nothing is created.
void create_match_entry_store() {}
// PENDING(match): not built yet; nothing to destroy.
void destroy_match_entry_store() {}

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
#include "arcade/src/match/game_continue.h"
#include "arcade/src/match/play_record.h"
#include "arcade/src/match/trace_recorder.h"

// PENDING(match): no continue task yet; nothing waits for a choice.
bool continue_waiting() { return false; }
// PENDING(match): no continue object yet; nothing is made.
void continue_create() {}
// PENDING(match): no continue object yet; nothing to free.
void continue_destroy() {}

// PENDING(match): the end of a two-player game is not decided yet; the game goes on.
bool VersusState::two_player_finish() const { return false; }
// PENDING(match): no replay trace yet; no recorder is made.
TraceRecorder* trace_recorder_create(int32_t, int32_t) { return nullptr; }
// PENDING(match): no replay trace yet; there is no recorder to release.
void trace_recorder_destroy(TraceRecorder*) {}
// PENDING(match): no in-match play record yet; the statistics stay.
void fold_play_record(int32_t, PlayerRecord*) {}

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

// PENDING(match): the ending flags of a cleared course are not decided yet.
uint8_t KoTrialStatus::ending_flag_1() const { return 0; }
// PENDING(match): the ending flags of a cleared course are not decided yet.
uint8_t KoTrialStatus::ending_flag_2() const { return 0; }
// PENDING(match): the course result is not handed to the platform yet.
bool KoTrialStatus::handover_flag() const { return false; }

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

#include "arcade/src/match/trace_recorder.h"

// PENDING(match): the trace is not built yet; nothing is played back or recorded.
bool trace_play_input(TraceRecorder*, int32_t, int32_t*, uint8_t*) { return false; }
void trace_record_input(TraceRecorder*, int32_t, int32_t, uint8_t) {}
