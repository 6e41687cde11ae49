// The card task of a player side, "ICRW_1P" (side 0) or "ICRW_2P" (side 1).
#pragma once

#include <cstdint>

#include "port/task.h"

class TaskIcrw : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    int32_t side = 0;
};

// The side's card task from the table of two task pointers; null for another side.
TaskIcrw* get_icrw_task(int32_t side);
// Stores the side in the task and starts it by name.
void start_icrw_task(TaskIcrw* task, int32_t side);

// Queries of the card tasks as the game flow asks them (each takes the side).
// The reader state; 5 when the side's task is not alive.
int32_t icrw_get_state(int32_t side);
bool icrw_is_card_present(int32_t side);
void icrw_clear_lamp(int32_t side);
void icrw_set_card_loaded(int32_t side, uint8_t loaded);
void icrw_reset_request(int32_t side);
// No card data is loaded for the side.
bool icrw_is_guest(int32_t side);
// The side's card information display holds its card-entry effect.
bool icrw_info_is_shown(int32_t side);
// Hides the card information of the sides without a card in use.
void icrw_info_hide_unused();

// The card information displays of both sides.
void icrw_info_show_round(int32_t round);
void icrw_info_show_round_npc(int32_t round);
void icrw_info_show_dan_notices();
// Clears both displays (their layout objects and state).
void icrw_info_clear();
// Clears both displays' pending requests.
void icrw_info_clear_requests();
