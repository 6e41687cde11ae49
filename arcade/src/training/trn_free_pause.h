// The pause menu of free training ("TRN_FREE_PAUSE") and the rows of its item list.
#pragma once

#include <cstdint>

#include "arcade/src/training/trn_pause_item.h"
#include "port/task.h"

// Watches the reset and pause buttons during free training and runs the pause list.
class TaskTrnFreePause : public Task {
public:
    // The actions of the list rows; each returns the menu's next state.
    int32_t trn_free_pause_item_none();
    int32_t trn_free_pause_open_cpu();
    int32_t trn_free_pause_open_rec();
    int32_t trn_free_pause_open_list();
    int32_t trn_free_pause_open_disp();
    int32_t trn_free_pause_open_pos();
    int32_t trn_free_pause_item_none2();
    int32_t trn_free_pause_selconf();
    int32_t trn_free_pause_selconf2();
    int32_t trn_free_pause_end_confirm();
};

using TrnFreePauseItem = TrnPauseItem<TaskTrnFreePause>;

constexpr int32_t kTrnFreePauseItemCount = 10;
extern const TrnFreePauseItem trn_free_pause_items[kTrnFreePauseItemCount];
