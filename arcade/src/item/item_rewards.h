// Item ownership and rewards of a player record as the game model uses them.
#pragma once

#include <cstdint>

class PlayerRecord;

// Marks an item owned; 0 when refused.
int32_t item_grant(PlayerRecord* record, int32_t item_id, int32_t source);
// The counter kind 6 to 9 of an index 0 to 3.
int32_t item_counter_kind(int32_t index);
// Add to a player's item counters by kind (6 to 9) or index.
int32_t item_counter_by_kind(PlayerRecord* record, int32_t kind, int32_t amount);
int32_t item_counter_by_index(PlayerRecord* record, int32_t index, int32_t amount);
// The unlock step reached for a count, -1 when none; the grant of that step's item.
int32_t item_unlock_steps(const PlayerRecord* record, int32_t count);
int32_t item_unlock_by_count(PlayerRecord* record, int32_t count);
// Grants the costume unlock; false when it is not available.
bool item_unlock_costume(PlayerRecord* record, int32_t a, int32_t b);
// The pending reward of the winner's row or of the loser's row; true when a reward applied.
bool item_reward_ready(PlayerRecord* record, int32_t side);
bool item_reward_ready_row(PlayerRecord* record, int32_t row);
// Whether the record owns the costume selected at a colour slot.
bool costume_owned_by(int32_t colour_slot, const PlayerRecord* record);

// The item owner of the game in progress: active, its player and flag; the reward values of a side.
bool item_owner_enabled();
uint8_t item_owner_player();
uint8_t item_owner_flag();
int32_t item_reward_value(int32_t side);
int32_t item_reward_value2(int32_t side);
