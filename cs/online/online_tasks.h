// The task objects of the online screens: the lobby ("MULTI_BG", "MULTI MENU" with its "RULE
// MENU", "MULTI SEL CHARA", "MULTI_WARN"), the result menu "MULTI RESULT", the rank-change notice
// "MULTI RNKCHG" and the observer overlay "MULTI OBSERVER". Each is made once by the start-up list.
#pragma once

#include <cstdint>

#include "cs/menu/cs_menu.h"
#include "cs/online/online.h"
#include "cs/window_information.h"

// ---- the lobby ---------------------------------------------------------------------------

class TaskMultiBg : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    CsWindow background;
    CsWindow title;
    CsWindow bottom;
    int32_t music = 0;  // 0 to 24; 24 silence
    uint8_t loading = 0;  // the sets were asked for and are loading
};

// The rule rows: label, highest value, host default, help string.
struct MultiRuleRow {
    int32_t label;
    int32_t maximum;
    int32_t host_default;
    int32_t help;
};
extern const MultiRuleRow kMultiRuleRows[6];

class TaskMultiMenuRule : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_v(int32_t delta) override;
    bool on_cursor_h(int32_t delta) override;
    void on_decide(int32_t pad) override;
    void on_cancel(int32_t pad) override;

    // The six values by the kind: host defaults, or "any" on rows 0 to 4 when searching.
    void load_defaults();
    // The highest column of a row by the kind, the privilege and (row 1) row 0's value.
    int32_t row_last_column(int32_t row) const;

    int32_t rules[6] = {0, 0, 2, 1, 0, 1};
    CsWindow header_window;
    CsWindow main_window;
    uint8_t host = 1;
    uint8_t row_disabled[6] = {};
    uint8_t closed = 0;
    CsCursor arrows;

private:
    void close_all();
};

class TaskMultiSelChara : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override { return true; }

    OnlineSelection selection{};
    uint8_t mode = 0;
};

class TaskMultiWarning : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    CsWindow window;
    int32_t countdown = 0;
};

class TaskMultiMenu : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_v(int32_t delta) override;
    bool on_cursor_h(int32_t delta) override;
    void on_decide(int32_t pad) override;
    void on_cancel(int32_t pad) override;

    // Closes the menu's windows, both frames, the exit question and the cursor; finished.
    void close();

    CsWindow main_window;
    CsWindow player_window;
    TaskWindowInformation exit_question;
    uint8_t finished = 0;
    uint8_t row_disabled[6] = {};
    CsCursor arrows;
    Task* sub = nullptr;
    TaskMultiMenuRule rule;
    OnlineLocalEntry* entry = nullptr;
    char tag[64] = {};
    uint32_t dan_icon = 0;

private:
    void open_frames();
    void close_frames();
    void set_arrows();
};

// ---- the result and observer screens -------------------------------------------------------

class TaskMultiResult : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_v(int32_t delta) override;
    void on_decide(int32_t pad) override;
    void on_cancel(int32_t) override {}

    CsWindow window;
    uint8_t finished = 0;
    // The two player bars, two dan icons, two rank animations and the time gadget.
    uint32_t objects[7] = {};
    uint8_t row_state[6] = {};  // 0 normal, 1 dimmed, 2 hidden
    int32_t countdown = 0;
    OnlineMemberTable* members = nullptr;

    // A member of the stored table; an index at or beyond its count gives an all-zero record.
    const OnlineMember* member(int32_t index) const;

private:
    void leave();
    const OnlineMember* opponent() const;
};

class TaskMultiRnkChg : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    CsWindow window;
    uint8_t dan = 0;
    uint8_t promoted = 0;
    uint32_t icon = 0;
};

class TaskMultiObserver : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;

    TaskWindowInformation exit_question;
    uint8_t observer_only = 0;
    uint8_t signin_changed = 0;
    uint8_t question_started = 0;  // the question was started since the screen opened
};

// The resident objects (null before the start-up list made them).
TaskMultiBg* get_multi_bg_task();
TaskMultiMenu* get_multi_menu_task();
TaskMultiSelChara* get_multi_sel_chara_task();
TaskMultiWarning* get_multi_warning_task();
TaskMultiResult* get_multi_result_task();
TaskMultiRnkChg* get_multi_rnkchg_task();
TaskMultiObserver* get_multi_observer_task();

// How an online screen prints a text: colour word, opacity, print flags, font, glyph size,
// spacing type, print priority.
struct OnlineTextStyle {
    uint32_t color;
    float opacity;
    uint32_t flags;
    int32_t font;
    float width;
    float height;
    int32_t spacing;
    int32_t priority;
};
void online_print(float x, float y, const OnlineTextStyle& style, const char* text);
// One sprite at (x, y) with the draw flags; the opacity becomes its alpha.
void online_put_sprite(int32_t id, float x, float y, int32_t priority, float opacity, uint32_t flags);

// Draws the countdown of the result menu from layout scene 271 at the priority.
void draw_time_counter(int32_t frames, int32_t priority);
