// The in-match play record of a side as the result bookkeeping uses it.
#pragma once

#include <cstdint>

class PlayerRecord;

// Adds the side's match counts to the record's play statistics.
void fold_play_record(int32_t side, PlayerRecord* record);

// The play-information tasks "TASK_GAME_PLAYINFO 1P" and "2P".
void play_info_start(int32_t match_kind, int32_t sub_kind, int32_t rounds_to_win, int32_t chara0, int32_t chara1);
void play_info_close();
// The mark byte of a side's play-information task while it is alive, else 0.
uint8_t play_info_get_mark(int32_t side);
