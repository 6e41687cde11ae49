// The random input source, which presses random actions for unattended play testing, and the
// absent device source.
#pragma once

#include <cstdint>

#include "port/input.h"

// One player's random input.
struct RandomPadRecord {
    InputSourceRecord input;  // pressed, released and held actions; analog values stay 0
    int32_t hold_counter;     // frames to keep the current held set
};

// Who gets random input.
enum RandomPadMode : int32_t {
    RANDOM_PAD_OFF = 0,
    RANDOM_PAD_BOTH = 1,
    RANDOM_PAD_PLAYER1 = 2,
    RANDOM_PAD_PLAYER2 = 3,
};

void random_pad_update();
void random_pad_update_one(int32_t player);
bool random_pad_source(InputSourceRecord* record, int32_t player);
void random_pad_reset();
void random_pad_end();

// The mode starts off and nothing in the game switches it; unattended play sets it.
int32_t random_pad_mode();
void random_pad_set_mode(int32_t mode);
const RandomPadRecord* random_pad_record(int32_t player);

// The choices of one frame in a game: on the select screen, and in a fight (which keeps the
// held set of the previous frame while the hold counter runs).
void random_pad_choose_select(RandomPadRecord* record);
void random_pad_choose_fight(RandomPadRecord* record, const ActionSet& previous_held);

// The absent device source.
void input_device_stub_init();
void input_device_stub_update();
void input_device_stub_end();
bool input_device_stub_poll(InputSourceRecord* record, int32_t player);
