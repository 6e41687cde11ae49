// The tutorial's pause "TRN_OPE_PAUSE": watches the pause button while a lesson runs and offers
// continue, retry, the lesson select, the command list, the pause pad's options and the end of
// the tutorial ("TRN_OPE_PAUSE_BASE").
#pragma once

#include <cstdint>

#include "arcade/src/training/trn_cmd_list.h"
#include "arcade/src/training/trn_menu_base.h"
#include "arcade/src/training/trn_mng.h"
#include "cs/window_information.h"
#include "port/task.h"

class TrnOpeMng;

class TaskTrnOpePauseBase : public TrnMenuBase {
public:
    TaskTrnOpePauseBase();
    void on_decide(int32_t pad) override;
};

class TaskTrnOpePause : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;

    TrnOpeMng* manager = nullptr;
    int32_t end_code = 0;
    int32_t state = 0;
    int32_t pause_pad = -1;
    uint8_t pause_allowed = 1;
    int32_t delay = 0;
    TaskTrnOpePauseBase pause_base;
    TrnCmdList command_list;
    TaskWindowInformation question;

private:
    bool step();
    int32_t act_on_list();
};

class TrnOpePauseStrategy : public IMenuStrategy {
public:
    bool open(TrnCommonMng* manager) override;
    void close() override;
    int32_t end_code() override;
};

TaskTrnOpePause* get_tutorial_pause_task();
// Kills the pause's list, the lesson select, the command list and the question, closes the
// options and puts the pause back to its closed state.
void close_tutorial_pause_menus();
void set_tutorial_pause_allowed(bool allowed);
// The pause list, its question and the after-lesson menu back to their defaults (a training
// starts).
void reset_tutorial_pause_menus();
