// Placeholders of the score attack and result screens until it exists.
#include "arcade/src/score/score_systems.h"

// PENDING(score): not built yet; nothing is created.
void create_edg_result_task() {}
// PENDING(score): not built yet; nothing to destroy.
void destroy_edg_result_task() {}

#include "arcade/src/score/game_score_setting.h"

// PENDING(score): no score settings yet; nothing is created.
void create_game_score_setting() {}
// PENDING(score): no score settings yet; nothing is requested.
void request_game_score_setting() {}
// PENDING(score): no score settings yet; nothing is loading.
bool is_game_score_setting_loading() { return false; }
// PENDING(score): no score settings yet.
void parse_game_score_setting() {}
// PENDING(score): no score settings yet; nothing to destroy.
void destroy_game_score_setting() {}

#include "arcade/src/score/game_score.h"

// PENDING(score): no score task yet.
Task* get_game_score_task() { return nullptr; }
// PENDING(score): no score yet; nothing to reset.
void game_score_reset() {}
// PENDING(score): no score yet; no streak.
void game_score_clear_streak() {}
// PENDING(score): no result screen yet; the end menu holds no choice.
int32_t get_end_menu_choice() { return 2; }
// PENDING(score): no result screen yet; nothing to clear.
void clear_end_menu_choice() {}

// PENDING(score): nothing constructed at load yet; to build: the TaskGameScore task.
void static_objects_game_score() {}

#include "arcade/src/score/game_score.h"

// PENDING(score): no score task yet.
void game_score_entries_over() {}
// PENDING(score): no score task yet.
void game_score_round_start() {}
// PENDING(score): no score task yet.
void game_score_round_tally() {}
// PENDING(score): no score task yet.
void game_score_match_tally() {}
// PENDING(score): no score task yet.
void game_score_stop() {}
// PENDING(score): no score setting yet; type 0.
int32_t get_cpu_type(int32_t, int32_t) { return 0; }
// PENDING(score): no score setting yet; no home stage.
int32_t get_chara_stage(int32_t) { return 21; }
// PENDING(score): no score setting yet; no route enemy.
int32_t get_route_enemy_chara(int32_t, int32_t) { return 21; }

#include "arcade/src/score/score_systems.h"

// PENDING(score): no result screen yet; nothing starts.
void start_game_result() {}
// PENDING(score): no result screen yet; it never runs.
bool is_game_result_running() { return false; }
