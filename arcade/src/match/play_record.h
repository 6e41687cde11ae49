// The in-match play record of a side as the result bookkeeping uses it.
#pragma once

#include <cstdint>

class PlayerRecord;

// Adds the side's match counts to the record's play statistics.
void fold_play_record(int32_t side, PlayerRecord* record);
