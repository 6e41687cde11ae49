// What the fighter chain and loader ask of the training mode.
#pragma once

#include <cstdint>

class RobImpl;

// The training dummy AI steps that "ROB_AI" runs.
void trn_ai_init();
void trn_ai_bind(int32_t player, RobImpl* rob);
void trn_ai_update();
void trn_ai_dest();
// Requests the training command files of a player and character.
void request_trncmd_file_pair(int32_t player, int32_t chara);

// The training dummy drives the player; its command (word, side bit, own swap flag) and raw bits.
bool trn_ai_active(int32_t player);
bool trn_ai_get_command(int32_t player, int32_t* word, uint8_t* side, uint8_t* own);
uint32_t trn_ai_get_input_bits(int32_t player);
// The dummy's query used by the neutral-stance extras; non-zero disables them.
int32_t trn_ai_query2(int32_t player);
// The dummy's request that the next hit be a counter hit; non-zero asks for it.
int32_t trn_ai_query(int32_t player);
