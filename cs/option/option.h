// The options screen "OPTION": the hub that runs the option menu and one option page at a time
// (how-to pages, button assignment, game settings, save data, staff roll, information pages),
// the standalone button assignment of the second pad, and the calls that open and poll them.
#pragma once

#include <cstdint>

#include "cs/menu/cs_menu.h"
#include "cs/window_information.h"

// How the hub was opened: 0 the full option screen (main menu), 1 the pause menu, 2 the button
// assignment alone.
extern int32_t option_open_mode;

// ---- the option menu --------------------------------------------------------------------

class TaskOptionMenu : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_v(int32_t delta) override;
    void on_decide(int32_t pad) override;
    void on_cancel(int32_t pad) override;

    CsWindow head_window;
    CsWindow list_window;
    uint8_t closing = 0;
    uint8_t row_disabled[6] = {};
    int32_t saved_row = 0;
    int32_t pad = 2;

private:
    void close_all();
    void update_save_rows();
};

// ---- the how-to and information pages ---------------------------------------------------

class TaskOptionHowto : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void on_decide(int32_t pad) override;
    void on_cancel(int32_t pad) override;

    int32_t page = 0;
    int32_t last_page = 2;
    CsWindow window;
    uint8_t closing = 0;
    int32_t pad = 2;
};

class TaskOptionInfo : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void on_decide(int32_t pad) override;
    void on_cancel(int32_t pad) override;

    int32_t page = 0;
    int32_t last_page = 2;
    CsWindow page_window;
    CsWindow background_window;
    uint8_t closing = 0;
    int32_t pad = 2;

private:
    void open_page();
};

// ---- the button assignment --------------------------------------------------------------

constexpr int32_t kOptionActionCount = 8;
// Action index to the pad map's action code, and the code's index (unknown codes give 0).
int32_t option_action_code(int32_t index);
int32_t option_action_index(int32_t code);

class TaskOptionControl : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_v(int32_t delta) override;
    bool on_cursor_h(int32_t delta) override;
    void on_decide(int32_t pad) override;
    void on_cancel(int32_t pad) override;

    int32_t preset = 0;
    int32_t assignments[6][8] = {};
    CsWindow edit_window;
    CsWindow test_window;
    uint8_t closing = 0;
    uint8_t row_disabled[9] = {};
    int32_t pad = 0;
    int32_t open_mode = 0;
    CsCursor cursor;
    float position[2] = {0.0f, 0.0f};
    uint32_t objects[10] = {};
    uint8_t applied = 0;
    uint8_t changed = 0;

private:
    bool alone_over_selector() const;
    void set_preset_arrows();
    void apply();
    bool store();
    void update_test_view();
    void free_object(int32_t n);
    void make_object(int32_t n, const char* layer, int32_t priority, uint32_t flags, const char* start,
                     const char* end, bool visible);
};

// ---- the game settings ------------------------------------------------------------------

class TaskOptionSetting : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_v(int32_t delta) override;
    bool on_cursor_h(int32_t delta) override;
    void on_decide(int32_t pad) override;
    void on_cancel(int32_t pad) override;

    int32_t values[4] = {};
    int32_t found[3] = {};  // se_volume, bgm_volume, bgm_select at init
    CsWindow head_window;
    CsWindow list_window;
    uint8_t closing = 0;
    uint8_t row_disabled[4] = {};
    int32_t pad = 2;
    CsCursor cursor;

private:
    void set_arrows();
};

// ---- the save data page -----------------------------------------------------------------

class TaskOptionFile : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_v(int32_t delta) override;
    void on_decide(int32_t pad) override;
    void on_cancel(int32_t pad) override;

    CsWindow head_window;
    CsWindow list_window;
    TaskWindowInformation caution;
    uint8_t closing = 0;
    uint8_t row_disabled[3] = {};
    int32_t pad = 2;

private:
    void close_all();
};

// ---- the hub ----------------------------------------------------------------------------

class TaskOption : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    int32_t state = 0;  // 0 the menu runs, 1 a page runs, 2 the page has ended, 3 finished
    TaskOptionMenu menu;
    TaskOptionHowto howto;
    TaskOptionControl control;
    TaskOptionSetting setting;
    TaskOptionFile file;
    TaskOptionInfo info;
    CsWindow title_window;
    int32_t pad = 2;
    Task* current_page = nullptr;

private:
    void start_page(int32_t row);
};

// The resident objects (null before the create list made them).
TaskOption* get_option_task();
TaskOptionControl* get_option_control_task();

// Opens the hub (or, for open mode 2 and a pad other than 0, the standalone button assignment);
// the started task, or null when it is already running.
Task* open_option_menu(int32_t pad, int32_t open_mode, int32_t reset);
// The standalone button assignment (which != 0) or the hub (which 0) is alive.
bool option_menu_is_open(int32_t which);
bool option_task_alive();
// The applied flag of the alive button assignment (the standalone one, or the hub's for 0); else 0.
uint8_t option_result(int32_t which);
void close_option_menu();

// Prints one line of a console window at a layer of its frame: the string by id, the colour word
// with its alpha replaced by the layer's opacity times `alpha`.
void option_print(CsWindow& window, const char* layer, float dy, int32_t id, uint32_t color, uint32_t flags,
                  float alpha = 1.0f);
