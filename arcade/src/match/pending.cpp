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
// PENDING(match): no in-match play record yet; the statistics stay.
void fold_play_record(int32_t, PlayerRecord*) {}


#include "arcade/src/match/game_vs.h"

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
// PENDING(match): nothing constructed at load yet; to build: the TaskGameYokeDisp task ("GAME_YOKE_DISP") and its per-player records.
void static_objects_yoke_disp() {}

// PENDING(match): no in-match play records yet.
void play_info_start(int32_t, int32_t, int32_t, int32_t, int32_t) {}
// PENDING(match): no in-match play records yet.
void play_info_close() {}

// PENDING(match): no in-match HUD yet.
Task* get_game_vs2d_task() { return nullptr; }
// PENDING(match): no promotion layer yet; no object.
uint32_t dan_create_opening_layer() { return 0; }

// PENDING(match): no in-match play records yet; no mark.
uint8_t play_info_get_mark(int32_t) { return 0; }

#include "arcade/src/match/dan.h"

// PENDING(match): the dan result value of a match is not kept yet; none.
int32_t dan_get_result_value(int32_t) { return -1; }

// PENDING(match): no team-battle game record yet.
KotGameRecord* get_kot_game_record() { return nullptr; }
