// The pause menu of command training ("TRN_CMD_PAUSE") and the rows of its item window.
#pragma once

#include <cstdint>

#include "arcade/src/training/trn_pause_item.h"
#include "port/task.h"

// Watches for the pause button while a command is practised and runs the item window.
class TaskTrnCmdPause : public Task {
public:
    // The actions of the item rows; each returns the menu's next state (-1 is taken as the
    // closing state).
    int32_t trn_cmd_pause_item_none();
    int32_t trn_cmd_pause_open_list();
    int32_t trn_cmd_pause_reset();
    int32_t trn_cmd_pause_open_disp();
    int32_t trn_cmd_pause_open_pos();
    int32_t trn_cmd_pause_item_none2();
    int32_t trn_cmd_pause_end_confirm2();
    int32_t trn_cmd_pause_end_confirm();
};

using TrnCmdPauseItem = TrnPauseItem<TaskTrnCmdPause>;

constexpr int32_t kTrnCmdPauseItemCount = 8;
extern const TrnCmdPauseItem trn_cmd_pause_items[kTrnCmdPauseItemCount];
