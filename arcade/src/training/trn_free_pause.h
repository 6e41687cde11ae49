// The pause menu of free training ("TRN_FREE_PAUSE"): watches the reset and pause buttons, runs
// the ten-row pause list and its sub-pages (dummy settings and their detail page, record and
// playback, positions, display settings, the command list, the options) and the questions that
// end the run with an end code.
#pragma once

#include <cstdint>
#include <memory>

#include "arcade/src/training/trn_cmd_list.h"
#include "arcade/src/training/trn_ctrl_disp.h"
#include "arcade/src/training/trn_menu_base.h"
#include "arcade/src/training/trn_pause_item.h"
#include "cs/window_information.h"
#include "port/task.h"

class TrnFreeMng;

// The entry window of the second pad: a text and a guide; cancel closes it, a pad joining as
// player 1 closes it as joined.
class TrnFreeEntryInfo : public TaskWindowInformation {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    uint8_t cancelled = 0;
    uint8_t joined = 0;
    uint8_t closing = 0;
};

// The dummy settings page's detail page.
class TrnFreeDetail : public TrnMenuBase {
public:
    TrnFreeDetail();
    void on_decide(int32_t pad) override;
    void begin_interlude() override;
    bool interlude_done() override;
};

// The dummy settings page.
class TrnFreeCpu : public TrnMenuBase {
public:
    TrnFreeCpu();
    void on_frame() override;
    void update_guide() override;
    void on_decide(int32_t pad) override;
    bool on_button_b(int32_t pad) override;
    void on_init() override;
    void reset_all() override;
    void begin_interlude() override;
    bool interlude_done() override;
    // The page's own slot after the base's: the cursor rows of this page and of the detail
    // page back to row 0; the choices stay.
    virtual void reset_rows();

    TrnFreeDetail detail_menu;
    TrnFreeEntryInfo entry;

private:
    void interlude(int32_t arg, bool keep);
};

// The start position page.
class TrnFreePos : public TrnMenuBase {
public:
    TrnFreePos();
    void on_decide(int32_t pad) override;
};

// The record and playback page: one row per take slot.
class TrnFreeRec : public TrnMenuBase {
public:
    TrnFreeRec();
    void on_init() override;
    void on_decide(int32_t pad) override;
    bool on_button_a(int32_t pad) override;
    bool on_button_b(int32_t pad) override;
    void begin_interlude() override;
    bool interlude_done() override;
    void disp() override;

    int32_t action = 0;  // 0 none, 1 record, 2 play
    uint8_t random = 0;
    TrnFreeMng* manager = nullptr;

private:
    void close_with(int32_t what, bool random_play);
    TrnMenuOption slot_options_[3] = {};
};

class TaskTrnFreePause : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;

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

    // The list fields back to their start (rows, windows, guide texts).
    void reset_list();
    bool apply_dummy_settings();
    void apply_detail_settings();
    void apply_positions();

    TrnFreeMng* manager = nullptr;
    int32_t end_code = 0;
    int32_t state = 0;
    uint8_t decided = 0;
    int32_t pause_pad = -1;
    int32_t row = 0;
    int32_t delay = 0;
    int32_t item_count = 10;
    const TrnPauseItem<TaskTrnFreePause>* items = nullptr;
    std::unique_ptr<TrnAet> layer;
    TrnFreeCpu cpu_menu;
    TrnCtrlDisp display_menu;
    TrnCmdList command_list;
    TrnFreePos position_menu;
    TrnFreeRec record_menu;
    TaskWindowInformation question;
    TaskWindowExplain help;
    TaskWindowControl control;
    TaskWindowControl record_control;
    TrnMenuCursor cursor;
    uint8_t take_ended = 0;

private:
    void ask(int32_t text);
    void close_guides();
};

using TrnFreePauseItem = TrnPauseItem<TaskTrnFreePause>;

constexpr int32_t kTrnFreePauseItemCount = 10;
extern const TrnFreePauseItem trn_free_pause_items[kTrnFreePauseItemCount];

TaskTrnFreePause* get_trn_free_pause_task();
// The settings of every page back to their defaults (a new training).
void reset_free_pause_menus();
// The manager's take is full or cannot be played.
void trn_free_pause_end_take();
bool trn_free_pause_apply_dummy_settings();
void trn_free_pause_apply_positions();
