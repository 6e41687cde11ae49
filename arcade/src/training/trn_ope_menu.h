// The tutorial's menus: the lesson select "TRN_OPE_SELECT" (also the tutorial's entry screen in
// the console training menu), the how-to pages shown before a lesson "TRN_OPE_HOWTO" and the
// after-lesson menu "TRN_OPE_END".
#pragma once

#include <cstdint>

#include "arcade/src/training/trn_menu_base.h"
#include "cs/menu/cs_menu.h"

// Twenty rows, one per lesson, eight of them visible from `first_row`.
class TaskTrnOpeSelect : public TrnMenuBase {
public:
    static constexpr int32_t kVisibleRows = 8;

    TaskTrnOpeSelect();
    bool on_cursor_v(int32_t delta) override;
    void on_decide(int32_t pad) override;
    void on_init() override;
    void on_dest() override;
    void reset_all() override;
    void disp() override;

    // The scroll arrows shown where rows are hidden.
    void update_scroll_arrows();

    int32_t first_row = 0;
    uint8_t menu_flag = 0;
    TrnMenuOption options[20];
    CsCursor scroll_arrows;
};

// The lesson's how-to pages, one window each; decide turns the page, cancel skips the rest.
// The menu's decided byte is the request to open the windows again on the next page.
class TaskTrnOpHowto : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void on_decide(int32_t pad) override;
    void on_cancel(int32_t pad) override;

    CsWindow text_window;
    CsWindow title_window;
    int32_t page_count = 0;
    int32_t page = 0;
    uint8_t done = 0;
    int32_t lesson = 0;

private:
    void open_pages();
};

// Next lesson, retry, lesson select or end; it cannot be cancelled.
class TaskTrnOpeEnd : public TrnMenuBase {
public:
    TaskTrnOpeEnd();
    void on_init() override;
    void on_decide(int32_t pad) override;
    void on_cancel(int32_t) override {}

    int32_t choice = 0;
};

TaskTrnOpeSelect* get_tutorial_select_task();
TaskTrnOpHowto* get_tutorial_howto_task();
TaskTrnOpeEnd* get_tutorial_end_task();

// What the tutorial asks of its menus.
int32_t tutorial_current_lesson();
void select_tutorial_lesson(int32_t lesson);
void open_tutorial_howto(int32_t lesson);
bool is_tutorial_howto_done();
void open_tutorial_end(bool succeeded, bool last);
void reopen_tutorial_end();
int32_t tutorial_end_choice();
void close_tutorial_select();
void close_tutorial_howto();
void close_tutorial_end();
