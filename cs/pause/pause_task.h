// The pause "PAUSE" of a console match or replay and its menu "PAUSE MENU".
#pragma once

#include <cstdint>

#include "cs/menu/cs_menu.h"
#include "cs/pause.h"
#include "cs/window_information.h"

class TrnCmdList;

// Item actions of the pause menu.
enum PauseAction : int32_t {
    PAUSE_RESUME = 0,
    PAUSE_COMMAND_LIST = 1,
    PAUSE_OPTIONS = 2,
    PAUSE_RESTART = 6,
    PAUSE_COURSE_MENU = 8,
    PAUSE_END = 9,
    PAUSE_ONLINE = 10,
    PAUSE_UPLOAD = 11,
    PAUSE_LOAD = 12,
    PAUSE_SAVE = 13,
};

// Item states.
enum PauseItemState : uint8_t { PAUSE_ITEM_NORMAL = 0, PAUSE_ITEM_DISABLED = 1, PAUSE_ITEM_HIDDEN = 2, PAUSE_ITEM_MARKED = 3 };

class TaskPauseMenu : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_v(int32_t delta) override;
    void on_decide(int32_t pad) override;
    void on_cancel(int32_t pad) override;

    // The items of a pause kind with their states.
    void build(int32_t kind);
    // The action of the last decision; -1 without one.
    int32_t chosen_action() const;

    CsWindow window;
    uint8_t closing = 0;
    int32_t kind = 0;
    int32_t pad = 0;
    uint8_t item_state[6] = {};
    int32_t chosen = 0;
    int32_t item_count = 0;
    int32_t items[6][2] = {};  // action, string id

private:
    void refresh_online_items();
    void close_menu();
};

class TaskPause : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    int32_t state = 0;
    int32_t pad = -1;
    float saved_speed = 1.0f;
    int32_t kind = 0;
    int32_t countdown = 0;
    int32_t upload_timer = 0;
    TaskPauseMenu menu;
    TaskWindowInformation info;
    TaskWindowControl guide;
    TrnCmdList* command_list = nullptr;
    CsWindow extra_window;
    CsWindow upload_window;
    uint8_t upload_cancelled = 0;

private:
    void check_open();
    void open(int32_t with_pad, int32_t with_kind, float speed);
    void resume();
    void show_notice(const char* name, int32_t text);
    void step();
};

TaskPause* get_pause_task();
