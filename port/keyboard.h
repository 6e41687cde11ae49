// The keyboard and mouse input source: the key, special-key and mouse callbacks of the
// application's callback layer turn events into raw keyboard and mouse actions, and the
// per-frame update hands the input hub one record per player with the game actions bound to
// keys.
#pragma once

#include <cstdint>

#include "port/input.h"

// A key table: pairs {key code, action} ended by a negative code.
struct KeyBinding {
    int32_t key;
    int32_t action;
};

// The tables of normal keys, of normal keys with Ctrl held, and of special keys.
const KeyBinding* keyboard_normal_table();
const KeyBinding* keyboard_ctrl_table();
const KeyBinding* keyboard_special_table();

// The action of a key in a table: 0 to 98, or 99 for none.
int32_t key_to_action(int32_t key, const KeyBinding* table);

void keyboard_register_callbacks();
// Hands a key event to the registered callbacks; bit 15 of the code marks a special key.
void key_event(int32_t code, bool down);
void keyboard_update();
void keyboard_poll();
void keyboard_end();
bool keyboard_source(InputSourceRecord* record, int32_t player);

int32_t get_mouse_x();
int32_t get_mouse_y();
