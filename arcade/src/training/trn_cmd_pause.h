// The pause menu of command training ("TRN_CMD_PAUSE"): watches the pause button while a command
// is practised and runs the eight-row item window, the command list with its demonstrations, the
// display and start-position menus, the button configuration and the questions that end the run.
#pragma once

#include <cstdint>
#include <memory>

#include "arcade/src/training/trn_cmd_list.h"
#include "arcade/src/training/trn_ctrl_disp.h"
#include "arcade/src/training/trn_menu_base.h"
#include "arcade/src/training/trn_pause_item.h"
#include "cs/window_information.h"
#include "port/task.h"

class TrnCmdMng;

// The start-position menu: mirrored start positions or not.
class TrnCmdPos : public TrnMenuBase {
public:
    TrnCmdPos();
    void on_decide(int32_t pad) override;
};

class TaskTrnCmdPause : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    // The actions of the item rows; each returns the menu's next state (-1 is taken as the
    // closing state).
    int32_t trn_cmd_pause_item_close();
    int32_t trn_cmd_pause_open_list();
    int32_t trn_cmd_pause_next_command();
    int32_t trn_cmd_pause_open_disp();
    int32_t trn_cmd_pause_open_pos();
    int32_t trn_cmd_pause_option();
    int32_t trn_cmd_pause_end_confirm2();
    int32_t trn_cmd_pause_end_confirm();

    TrnCmdMng* manager = nullptr;
    int32_t end_code = 0;
    int32_t state = 0;
    uint8_t decided = 0;
    int32_t pause_pad = -1;
    uint8_t pause_allowed = 1;
    int32_t row = 0;
    int32_t countdown = 0;
    int32_t row_count = 0;
    const TrnPauseItem<TaskTrnCmdPause>* items = nullptr;
    const TrnPauseItem<TaskTrnCmdPause>* previous_items = nullptr;
    std::unique_ptr<TrnAet> layer;
    TrnCtrlDisp display_menu;
    TrnCmdList command_list;
    TrnCmdPos position_menu;
    TaskWindowInformation question;
    TaskWindowExplain help;
    TaskWindowControl control;
    TaskWindowControl demo_control;
    TrnMenuCursor cursor;

private:
    bool step();
    void ask(int32_t text);
};

using TrnCmdPauseItem = TrnPauseItem<TaskTrnCmdPause>;

constexpr int32_t kTrnCmdPauseItemCount = 8;
extern const TrnCmdPauseItem trn_cmd_pause_items[kTrnCmdPauseItemCount];

TaskTrnCmdPause* get_trn_cmd_pause_task();
void trn_cmd_pause_open(TrnCmdMng* manager);
void trn_cmd_pause_close();
int32_t trn_cmd_pause_end_code();
void trn_cmd_pause_allow(bool on);
int32_t trn_cmd_pause_position_choice();
void trn_cmd_pause_reset_settings();
void trn_cmd_pause_reset_windows();
