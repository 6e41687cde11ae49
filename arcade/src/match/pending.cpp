// Placeholders of the versus match flow until it exists.
#include "arcade/src/match/match_systems.h"

// PENDING(match): not built yet; nothing is created.
void create_match_entry_store() {}
// PENDING(match): not built yet; nothing to destroy.
void destroy_match_entry_store() {}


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


// PENDING(match): the end of a two-player game is not decided yet; the game goes on.
bool VersusState::two_player_finish() const { return false; }
// PENDING(match): no replay trace yet; no recorder is made.
TraceRecorder* trace_recorder_create(int32_t, int32_t) { return nullptr; }
// PENDING(match): no replay trace yet; there is no recorder to release.
void trace_recorder_destroy(TraceRecorder*) {}
// PENDING(match): no in-match play record yet; the statistics stay.
void fold_play_record(int32_t, PlayerRecord*) {}


#include "arcade/src/match/game_vs.h"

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

// PENDING(match): no trace recorder yet.
void trace_begin_match(TraceRecorder*) {}
// PENDING(match): no trace recorder yet.
void trace_end_match(TraceRecorder*) {}
// PENDING(match): no trace recorder yet.
void trace_reset(TraceRecorder*) {}
// PENDING(match): no trace recorder yet.
void trace_count_frame(TraceRecorder*) {}
// PENDING(match): no trace recorder yet.
void trace_next_round(TraceRecorder*) {}
// PENDING(match): no trace recorder yet; no video asked for.
bool trace_video_requested(const TraceRecorder*) { return false; }
// PENDING(match): no trace recorder yet.
bool trace_uploaded(const TraceRecorder*) { return false; }
// PENDING(match): no trace playback yet.
void trace_play_match_start(TraceRecorder*, uint8_t*) {}
// PENDING(match): no trace playback yet.
void trace_play_round_start(TraceRecorder*, VersusState*) {}
// PENDING(match): no trace playback yet; the live seed stays.
uint32_t trace_get_round_seed(TraceRecorder*, uint32_t seed) { return seed; }
// PENDING(match): no trace playback yet.
void trace_play_judge(TraceRecorder*, uint8_t*, VersusState*) {}
// PENDING(match): no trace playback yet; no variant.
int32_t trace_get_stage_variant(TraceRecorder*) { return 255; }
// PENDING(match): no trace playback yet; no variant.
int32_t trace_get_entry_variant(TraceRecorder*, int32_t) { return 255; }
// PENDING(match): no trace playback yet; no variant.
int32_t trace_get_win_variant(TraceRecorder*) { return 255; }
// PENDING(match): no trace playback yet; no pose.
bool trace_get_win_pose(TraceRecorder*, int32_t*) { return false; }
// PENDING(match): no trace capture yet.
void trace_capture_match_start(TraceRecorder*, VersusState*) {}
// PENDING(match): no trace capture yet.
void trace_capture_round_start(TraceRecorder*, VersusState*, uint32_t) {}
// PENDING(match): no trace capture yet.
void trace_capture_round_end(TraceRecorder*, VersusState*) {}
// PENDING(match): no trace capture yet.
void trace_capture_replay_length(TraceRecorder*, VersusState*) {}
// PENDING(match): no trace capture yet.
void trace_capture_match_end(TraceRecorder*, VersusState*) {}
// PENDING(match): no trace recorder yet; nothing in flight.
bool trace_is_file_busy(const TraceRecorder*) { return false; }
// PENDING(match): no trace recorder yet; nothing is accepted.
bool trace_setup_match(TraceRecorder*, GameSequence*, const void*, int32_t, int32_t, bool) { return false; }

// PENDING(match): no in-match play records yet.
void play_info_start(int32_t, int32_t, int32_t, int32_t, int32_t) {}
// PENDING(match): no in-match play records yet.
void play_info_close() {}

// PENDING(match): no in-match HUD yet.
Task* get_game_vs2d_task() { return nullptr; }
// PENDING(match): no make-video prompts yet.
void mkvideo_close_all() {}
// PENDING(match): no make-video prompts yet; none was taken.
bool mkvideo_is_taken(int32_t) { return false; }
// PENDING(match): no make-video prompts yet.
void mkvideo_close(int32_t) {}
// PENDING(match): no promotion layer yet; no object.
uint32_t dan_create_opening_layer() { return 0; }
