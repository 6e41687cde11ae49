// What the fighter chain and the fighter input builder ask of the AI brains.
#pragma once

#include <cstdint>

class RobDetail;
struct AiBrain;

// The damage percentage that a player's AI chips add; 0 without an active brain.
int32_t ai_chip_eval(int32_t player, uint32_t hit_flags, int32_t hit_count, int32_t mode);
// The steps of the tasks "ROB_AI" and "ROB_AI_LEARN".
void ai_init_players(const RobDetail* detail0, const RobDetail* detail1);
void ai_update();
void ai_stop_brains();
void ai_learn_update();
void ai_learn_disp();
// The learning monitor of a brain: its summary every frame, its views from the display step.
void ai_monitor_update(AiBrain* brain);
void ai_monitor_view(AiBrain* brain);
// Hook handlers: round start (5), fight start (6), round decided (8), replay start (10).
void ai_on_round_start(void* object, void* argument);
void ai_on_fight_start(void* object, void* argument);
void ai_on_round_end(void* object, void* argument);
void ai_on_replay_start(void* object, void* argument);

// The AI brain drives the player; its command (word and the two option bytes) and its input bits.
bool ai_is_driving(int32_t player);
bool ai_get_command(int32_t player, int32_t* word, uint8_t* option1, uint8_t* option2);
uint32_t ai_get_input_bits(int32_t player);
// The final input word of a frame, for the brain's idle count and learning.
void ai_feed_input(int32_t player, int32_t word, uint8_t option1, uint8_t option2);
