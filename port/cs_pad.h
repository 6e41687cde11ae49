// The console pad layer: assigns the pads to the two player slots, maps each slot's pad bits
// to actions through its button map, answers the menus' pad questions and plays the menu
// sounds.
#pragma once

#include <cstdint>

#include "port/input.h"

struct PadAdapter;

// One entry of a button map: fires when the pad's current bits share a bit with the mask.
struct PadMapEntry {
    uint32_t mask;
    uint16_t action;
};

constexpr int32_t kPadMapEntries = 16;
constexpr int32_t kPadPresetCount = 6;

// Map actions beyond the action numbering: several game buttons at once.
enum PadMapAction : int32_t {
    PAD_MAP_NONE = 99,
    PAD_MAP_BUTTONS_1_3 = 100,    // actions 7 and 9
    PAD_MAP_BUTTONS_2_3 = 101,    // actions 8 and 9
    PAD_MAP_BUTTONS_1_2 = 102,    // actions 7 and 8
    PAD_MAP_BUTTONS_1_2_3 = 103,  // actions 7, 8 and 9
};

// One player slot of the console pad layer.
struct PadSlot {
    PadMapEntry map[kPadMapEntries];
    InputSourceRecord input;  // pressed, released and held actions of the frame
    int32_t pad;              // 0 or 1; -1 for none
    int32_t forced_action;    // held every frame; 99 for none
    int32_t preset;
    uint8_t vibration;        // 1 allows rumble
};

// Constructs the pad adapter, the device records and the slots at load.
void static_objects_cs_pad();

// Frame work.
void pad_layer_init();
void pad_layer_update();
void pad_layer_term();
bool pad_input_source(InputSourceRecord* record, int32_t row);
void pad_update_buttons(int32_t slot);

// The adapter's pad records read by the layer, and the slots.
PadAdapter* get_pad_adapter();
const PadSlot* get_pad_slot(int32_t slot);

// Assignment.
int32_t get_player_pad(int32_t slot);
bool is_player_pad_connected(int32_t slot);
// Slot 0 gets pad 0 and slot 1 pad 1, as at boot.
void assign_pads_by_slot();
void reset_pad_assignment(int32_t kind);
void update_pad_assignment();
void keep_primary_pads();
void reassign_primary_pad(int32_t pad);
void set_player_pad_row(int32_t row, int32_t slot);
int32_t get_player_pad_row(int32_t row);
void reset_player_pad_rows();
int32_t find_player_by_pad_row(int32_t slot);
void set_pad_enable_mode(int32_t kind);
bool is_pad_enabled(int32_t slot);

// Questions: a slot index (a pad index for get_start_pad and get_active_pad), or -1.
int32_t get_decide_pad();
int32_t get_cancel_pad();
int32_t get_pad_with_buttons(uint32_t pad_bits, bool use_repeat);
int32_t get_pad_with_held(uint32_t pad_bits);
int32_t get_start_pad();
int32_t get_active_pad();

// Menus and sounds.
bool menu_cursor_vertical(int32_t* cursor, int32_t maximum, bool wrap);
bool menu_cursor_horizontal(int32_t* cursor, int32_t maximum, bool wrap);
void play_decide_sound();
void play_cancel_sound();
void play_cursor_sound();

// Configuration.
void get_button_preset(int32_t* actions, int32_t preset);
void set_button_config(int32_t slot, int32_t preset, const int32_t* actions, const uint8_t* vibration);
void get_pad_config(int32_t slot, int32_t* preset, int32_t* actions, uint8_t* vibration);
const InputSourceRecord* get_pad_action_sets(int32_t slot);
// The same sets for the lock-step exchange, which writes the received input into them.
InputSourceRecord* pad_slot_input(int32_t slot);
void set_pad_forced_action(int32_t slot, int32_t action);
void clear_pad_forced_action(int32_t slot);
void pad_default_flag(uint8_t* flag);
bool pad_layer_available();
uint32_t get_pad_spare_word(int32_t slot);

// Rumble.
void pad_rumble(int32_t slot, float strength, int32_t duration, int32_t priority, int32_t motor, bool force);
void pad_stop_rumble(int32_t slot, int32_t motor);
// A player's vibration mode (1 allows rumble); player 0 with mode -1 stops both pads at once.
void set_pad_vibration(int32_t player, int32_t mode);
