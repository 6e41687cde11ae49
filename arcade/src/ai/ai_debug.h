// The brain's debug actions and the accessors of its instruction board. Each debug action takes
// the monitor of one brain and acts on the brain whose monitor it is (nothing when no brain has
// it); the actions that report set that monitor's message text. No menu of the module calls them.
#pragma once

#include <cstdint>

struct AiMonitor;

// Writes 0xFFFF into the value.
void ai_debug_init(AiMonitor* monitor, int32_t* value);
// The brain's learned data back to empty.
void ai_debug_reset(AiMonitor* monitor);
// Copies of the other brain's learned combos appended to this brain's list (at most 64 kept):
// "COMBO APPENDED".
void ai_debug_append_combos(AiMonitor* monitor);
// Clears / sets the monitor's selected condition bit (below 10) of its selected learned combo.
void ai_debug_combo_off(AiMonitor* monitor);
void ai_debug_combo_on(AiMonitor* monitor);
// This brain's learned combos replaced by copies of the other brain's: "COMBO COPIED".
void ai_debug_copy_combos(AiMonitor* monitor);
// Removes the learned combo at the monitor's selected list position: "CLEARED".
void ai_debug_erase_combo(AiMonitor* monitor);
// Loads / saves the monitor's selected AI file of the developer directory for this brain,
// unless a file of the AI file manager is pending: "LOADED" or "LOAD FAILED", "SAVED" or "SAVE
// FAILED" (the file could not be opened or written).
void ai_debug_load(AiMonitor* monitor);
void ai_debug_save(AiMonitor* monitor);
// The monitor's 31 preset values into the brain's parameter override, applied again.
void ai_debug_copy_presets(AiMonitor* monitor);
// The other brain's defence table and its two extra rows copied into this brain:
// "STAND COUNT COPIED".
void ai_debug_copy_stand_counts(AiMonitor* monitor);

// The instruction board of a player's brain (neutral without that brain): its current
// instruction, level i as a float, the start of directive k, the phase of directive k with its
// ended flag, the round's fight-started marker, the class of level i, a step of level i and the
// taking of mark k.
int32_t ai_brain_board_state(int32_t player);
float ai_brain_board_entry(int32_t player, int32_t level);
bool ai_brain_board_entry_test(int32_t player, int32_t directive);
float ai_brain_board_entry_value(int32_t player, int32_t directive, bool* ended);
uint8_t ai_brain_board_fight_started(int32_t player);
int32_t ai_brain_board_entry_count(int32_t player, int32_t level);
void ai_brain_board_set_entry(int32_t player, int32_t level, int32_t step);
uint8_t ai_brain_board_entry_flag(int32_t player, int32_t mark);
