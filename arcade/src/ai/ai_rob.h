// What the fighter chain asks of the AI brains.
#pragma once

#include <cstdint>

class RobDetail;

// The damage percentage that a player's AI chips add; 0 without an active brain.
int32_t ai_chip_eval(int32_t player, uint32_t hit_flags, int32_t hit_count, int32_t mode);
// The steps of the tasks "ROB_AI" and "ROB_AI_LEARN".
void ai_init_stub();
void ai_init_players(RobDetail* detail0, RobDetail* detail1);
void ai_update();
void ai_clear_commands();
void ai_learn_update();
void ai_learn_disp();
// Hook handlers: round start (5), fight start (6), round decided (8), replay start (10).
void ai_on_round_start(void* object, void* argument);
void ai_on_fight_start(void* object, void* argument);
void ai_on_round_end(void* object, void* argument);
void ai_on_replay_start(void* object, void* argument);
