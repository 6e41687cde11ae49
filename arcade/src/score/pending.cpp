// Placeholders of the result screens until they exist.
#include "arcade/src/score/game_score.h"
#include "arcade/src/score/score_systems.h"

// PENDING(score): not built yet; nothing is created.
void create_edg_result_task() {}
// PENDING(score): not built yet; nothing to destroy.
void destroy_edg_result_task() {}
// PENDING(score): no result screen yet; the end menu holds no choice.
int32_t get_end_menu_choice() { return 2; }
// PENDING(score): no result screen yet; nothing to clear.
void clear_end_menu_choice() {}
// PENDING(score): no result screen yet; nothing starts.
void start_game_result() {}
// PENDING(score): no result screen yet; it never runs.
bool is_game_result_running() { return false; }
