// Placeholders of the score attack and result screens until it exists.
#include "arcade/src/score/score_systems.h"

// PENDING(score): not built yet; nothing is created.
void create_edg_result_task() {}
// PENDING(score): not built yet; nothing to destroy.
void destroy_edg_result_task() {}
