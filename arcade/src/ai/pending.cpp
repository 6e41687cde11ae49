// Placeholders of the fighter AI until it exists.
#include "arcade/src/ai/ai_systems.h"

// PENDING(ai): not built yet; nothing is created.
void create_ai_brains() {}
// PENDING(ai): not built yet; nothing to destroy.
void destroy_ai_brains() {}

// PENDING(ai): not built yet; nothing is created.
void create_ai_chip_table() {}
// PENDING(ai): not built yet; nothing to destroy.
void destroy_ai_chip_table() {}

#include "arcade/src/ai/ai_data_hooks.h"

// PENDING(ai): no effect, as in the finished AI.
void ai_data_request() {}
// PENDING(ai): nothing loads, as in the finished AI.
bool ai_data_is_loading() { return false; }
// PENDING(ai): no effect, as in the finished AI.
void ai_data_after_load() {}
// PENDING(ai): no effect, as in the finished AI.
void ai_data_release() {}

// PENDING(ai): nothing constructed at load yet; to build: the state words of the AI learning display.
void static_objects_ai_learning_display() {}

#include "arcade/src/ai/ai_brain_flags.h"

// PENDING(ai): no AI brains yet; the flag is not kept.
void ai_set_player_flag(int32_t, int32_t) {}

#include "arcade/src/ai/ai_setup.h"

// PENDING(ai): no brains yet.
void ai_clear_all() {}
// PENDING(ai): no brains yet.
void ai_setup_by_type(int32_t, int32_t, int32_t) {}
// PENDING(ai): no AI files yet.
void ai_files_request() {}
// PENDING(ai): no AI files yet; nothing loads.
bool ai_files_loading() { return false; }
// PENDING(ai): no AI files yet.
void ai_files_release() {}

#include "arcade/src/ai/ai_rob.h"

// PENDING(ai): no AI brain yet; no chip adds damage.
int32_t ai_chip_eval(int32_t, uint32_t, int32_t, int32_t) { return 0; }
// PENDING(ai): no AI brain yet; the chain's AI steps do nothing.
void ai_init_stub() {}
void ai_init_players(RobDetail*, RobDetail*) {}
void ai_update() {}
void ai_clear_commands() {}
void ai_learn_update() {}
void ai_learn_disp() {}
void ai_on_round_start(void*, void*) {}
void ai_on_fight_start(void*, void*) {}
void ai_on_round_end(void*, void*) {}
void ai_on_replay_start(void*, void*) {}
