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
