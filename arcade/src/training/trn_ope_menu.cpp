// The tutorial's lesson select, how-to pages and after-lesson menu.
#include "arcade/src/training/trn_ope_menu.h"

#include <algorithm>
#include <cstdio>

#include "arcade/src/training/training_start.h"
#include "arcade/src/training/training_systems.h"
#include "arcade/src/training/trn_ope_lesson.h"
#include "cs/string_array.h"
#include "port/cs_pad.h"

namespace {

// These pointers own the three menu tasks from their create call to their destroy call and are
// null outside that time, which is why entry points such as open_tutorial_select() test them
// first.
TaskTrnOpeSelect* g_ope_select = nullptr;
TaskTrnOpHowto* g_ope_howto = nullptr;
TaskTrnOpeEnd* g_ope_end = nullptr;

constexpr float kOpePitch = 36.0f;  // glyph height 32 and vertical spacing 4
constexpr int32_t kOpeSelectTitle = 535;
constexpr int32_t kOpeSelectHelp = 158;
constexpr uint32_t kOpeTextFrame = 9;
constexpr uint32_t kOpeTitleFrame = 26;
constexpr int32_t kOpeGuideNextPage = 29;
constexpr int32_t kOpeGuideLastPage = 8;

// Next lesson, retry, lesson select, end: {label, help, the value the tutorial acts on}.
constexpr TrnMenuOption kOpeEndOptions[4] = {{542, 23052, 2}, {543, 23052, 1}, {544, 23052, 3}, {397, 23052, 4}};

// "NN." with the lesson's number, then its title.
void ope_lesson_line(char* out, size_t size, int32_t lesson)
{
    // The number shown is one above the index, so lesson 0 prints as "01." and lesson 19 as "20.".
    // A missing title becomes an empty string, since %s must not be given a null pointer.
    const char* title = string_array_get(tutorial_lesson_title(lesson));
    std::snprintf(out, size, "%02d.%s", lesson + 1, title ? title : "");
}

}  // namespace

// ---- module-wide objects ------------------------------------------------------------------

void create_tutorial_select_task()
{
    // A second create call keeps the existing object, and with it the row and the result.
    if (!g_ope_select) g_ope_select = new TaskTrnOpeSelect();
}

void destroy_tutorial_select_task()
{
    delete g_ope_select;
    // Clearing the pointer lets the getters answer null and a later create call build a new
    // object.
    g_ope_select = nullptr;
}

void create_tutorial_howto_task()
{
    if (!g_ope_howto) g_ope_howto = new TaskTrnOpHowto();
}

void destroy_tutorial_howto_task()
{
    delete g_ope_howto;
    g_ope_howto = nullptr;
}

void create_tutorial_end_task()
{
    if (!g_ope_end) g_ope_end = new TaskTrnOpeEnd();
}

void destroy_tutorial_end_task()
{
    delete g_ope_end;
    g_ope_end = nullptr;
}

TaskTrnOpeSelect* get_tutorial_select_task() { return g_ope_select; }
TaskTrnOpHowto* get_tutorial_howto_task() { return g_ope_howto; }
TaskTrnOpeEnd* get_tutorial_end_task() { return g_ope_end; }

// ---- the console training menu's entry points ---------------------------------------------

bool open_tutorial_select(int32_t plain)
{
    if (!g_ope_select) return false;
    // The frame setting goes in before the task starts; plain 0 asks for framed windows, which is
    // how the manager opens the select after a lesson.
    g_ope_select->set_windows_framed(plain == 0);
    return start_task_pri(g_ope_select, "TRN_OPE_SELECT", 0);
}

Task* get_tutorial_select() { return g_ope_select; }

void tutorial_select_refresh()
{
    if (g_ope_select) g_ope_select->reset_all();
}

void set_tutorial_select_flag(int32_t value)
{
    if (g_ope_select) g_ope_select->menu_flag = uint8_t(value);
}

int32_t tutorial_select_flag() { return g_ope_select ? g_ope_select->menu_flag : 0; }

int32_t tutorial_kind()
{
    // 0 means the select is still running. Once it has gone, 4 means a lesson was decided and 1
    // that none was; the manager's state 16 polls this and either changes the lesson or brings the
    // after-lesson menu back.
    if (g_ope_select && is_task_registered(g_ope_select)) return 0;
    return g_ope_select && g_ope_select->result == 1 ? 4 : 1;
}

// ---- the training's entry points ----------------------------------------------------------

int32_t tutorial_current_lesson() { return g_ope_select ? g_ope_select->row : 0; }

void select_tutorial_lesson(int32_t lesson)
{
    TaskTrnOpeSelect* s = g_ope_select;
    if (!s || !is_tutorial_lesson(lesson)) return;
    s->row = lesson;
    // Puts the lesson on the top row unless that would leave empty rows at the bottom. With 20
    // items and 8 rows, lesson 3 gives 3 and lesson 15 gives 12; the lower bound of 0 covers a
    // list shorter than the window.
    s->first_row = std::max(0, std::min(lesson, int32_t(s->items.size()) - TaskTrnOpeSelect::kVisibleRows));
    s->update_scroll_arrows();
}

void open_tutorial_howto(int32_t lesson)
{
    if (!g_ope_howto) return;
    // The lesson is set before the start because init() takes the page count from it.
    g_ope_howto->lesson = lesson;
    start_task(g_ope_howto, "TRN_OPE_HOWTO");
}

bool is_tutorial_howto_done() { return !is_task_alive(g_ope_howto); }

void open_tutorial_end(bool succeeded, bool last)
{
    TaskTrnOpeEnd* e = g_ope_end;
    if (!e) return;
    e->set_item_disabled(0, last, last);
    // Success starts on next lesson. After the last lesson that row is disabled, so success starts
    // on lesson select, row 2. A failure starts on retry, row 1.
    e->set_row(succeeded ? (last ? 2 : 0) : 1);
    start_task_pri(e, "TRN_OPE_END", 0);
}

void reopen_tutorial_end()
{
    // The rows and the disabled state stay as open_tutorial_end() left them.
    if (g_ope_end) start_task_pri(g_ope_end, "TRN_OPE_END", 0);
}

int32_t tutorial_end_choice()
{
    // 0 covers both a menu that is still up and one that does not exist, so the manager can poll
    // this each frame and act only on a non-zero choice.
    if (!g_ope_end || is_task_registered(g_ope_end)) return 0;
    return g_ope_end->choice;
}

void close_tutorial_select() { kill_task(g_ope_select); }
void close_tutorial_howto() { kill_task(g_ope_howto); }
void close_tutorial_end() { kill_task(g_ope_end); }

// ---- the lesson select --------------------------------------------------------------------

TaskTrnOpeSelect::TaskTrnOpeSelect()
{
    title_id = kOpeSelectTitle;
    title_layer = "p_small_head_lt";
    window_scene = 672;
    window_layer = "tutorial_sel_win";
    label_layer = "p_txt_01_lt";
    cancel_allowed = 1;
    // The second bound guards options, which has exactly 20 places.
    for (int32_t lesson = 0; lesson < tutorial_lesson_count() && lesson < 20; ++lesson) {
        options[lesson] = {tutorial_lesson_title(lesson), kOpeSelectHelp, -1};
        // The item is given the address of a member, so the option lives as long as the menu does.
        add_item(-1, &options[lesson], 1, 0);
        set_last_item_guide(3);
    }
    scroll_arrows.init();
}

void TaskTrnOpeSelect::update_scroll_arrows()
{
    scroll_arrows.set_arrow(-1, first_row > 0);
    // With first_row 12 the window ends at 20, which is not below the 20 items, so the lower arrow
    // goes off.
    scroll_arrows.set_arrow(1, first_row + kVisibleRows < int32_t(items.size()));
}

bool TaskTrnOpeSelect::on_cursor_v(int32_t delta)
{
    if (is_item_disabled(row)) return false;
    TrnMenuBase::on_cursor_v(delta);
    // The cursor row stays among the eight rows shown.
    if (delta < 0) first_row = std::min(first_row, row);
    else if (delta > 0 && row - first_row > kVisibleRows - 1) first_row = row - (kVisibleRows - 1);
    // Moving down to row 8 with first_row 0 gives 8 > 7, so first_row becomes 1. The arrows are
    // worked out from first_row and therefore come after it.
    update_scroll_arrows();
    if (delta != 0) scroll_arrows.hit_arrow(delta < 0 ? -1 : 1);
    return true;
}

void TaskTrnOpeSelect::on_decide(int32_t)
{
    if (is_tutorial_lesson(row)) {
        commit();
        play_decide_sound();
        result = 1;
    } else {
        result = 0;
    }
    // The state is the same on both paths; result is what lets tutorial_kind() tell a chosen
    // lesson from none.
    state = 3;
}

void TaskTrnOpeSelect::on_init()
{
    scroll_arrows.init();
    // Selecting the row it already has recomputes first_row and the arrows. The call works through
    // g_ope_select, not through this object.
    select_tutorial_lesson(row);
}

void TaskTrnOpeSelect::on_dest() { scroll_arrows.release(); }

void TaskTrnOpeSelect::reset_all()
{
    TrnMenuBase::reset_all();
    on_init();
}

void TaskTrnOpeSelect::disp()
{
    if (!window) return;
    window->layout.clear();
    // The positions looked up below come from this evaluation, so it has to precede them.
    window->eval_layout(window_layer, -1.0f);
    const AetLayoutMap& layout = window->layout;
    CsDrawLayer2 draw_layer;
    if (const LayerStatus* at = aet_layout_find(layout, title_layer)) {
        CsTextPrinter printer(19, kCsColorTitle, at->opacity);
        printer.print_at(at->position[0], at->position[1], 0, string_array_get(title_id));
    }
    const LayerStatus* up = aet_layout_find(layout, "p_yaji_up_c");
    const LayerStatus* down = aet_layout_find(layout, "p_yaji_down_c");
    if (state == 4 || !up || !down)
        scroll_arrows.release();
    else
        scroll_arrows.update(up->position[0], up->position[1], down->position[0], down->position[1], 19,
                             "newcsr_ud_hit", true);
    const LayerStatus* label = aet_layout_find(layout, label_layer);
    bool cursor_drawn = false;
    // Stops at eight rows or at the end of the items. Line i lies i times 36 below the label
    // layer, so the fourth is 108 lower.
    for (int32_t i = 0; label && i < kVisibleRows && first_row + i < int32_t(items.size()); ++i) {
        const int32_t lesson = first_row + i;
        char line[256];
        ope_lesson_line(line, sizeof line, lesson);
        const float y = label->position[1] + float(i) * kOpePitch;
        CsTextPrinter printer(19, lesson == row ? kCsColorSelected : kCsColorNormal, label->opacity);
        printer.print_at(label->position[0], y, 0, line);
        if (lesson == row) {
            // A copy is moved to the row's height, since the layout's own layer is still the base
            // for the remaining rows.
            LayerStatus at = *label;
            at.position[1] = y;
            cursor.place(&at, 18, 0.0f, 0.0f);
            cursor_drawn = true;
        }
    }
    // Without the label layer no row is drawn, and the cursor is hidden instead of staying at its
    // last place.
    if (!cursor_drawn && cursor.aet) cursor.aet->set_visible_key(0, false);
}

// ---- the how-to pages ---------------------------------------------------------------------

void TaskTrnOpHowto::open_pages()
{
    text_window.set_priority(14);
    text_window.open(kOpeTextFrame);
    CsLayerPos at{};
    // The title window is placed from a layer of the text window, so the text window has to be
    // opened first.
    if (text_window.get_layer_pos(&at, "p_txt_01_lt", true, "neu_s")) title_window.set_offset(at.x, at.y);
    title_window.set_priority(15);
    title_window.open(kOpeTitleFrame);
}

bool TaskTrnOpHowto::init()
{
    set_windows_framed(false);
    TaskCsMenu::init();
    explain_id = control_id = kStringArrayNone;
    page = 0;
    page_count = tutorial_page_count(lesson);
    text_window.init();
    title_window.init();
    open_pages();
    done = 0;
    return true;
}

bool TaskTrnOpHowto::ctrl()
{
    text_window.update();
    title_window.update();
    // The player's pad is enabled only for the span of this call. The mode goes back to 2 before
    // the single return, so an early return added in between would leave it changed.
    set_pad_enable_mode(get_player_pad_row(get_training_player_side()));
    bool finished = false;
    if (!windows_busy() && text_window.is_closed() && title_window.is_closed()) {
        finished = true;
    } else {
        // on_decide() leaves decided set when another page follows. Once the text window has shut,
        // both windows open again, and page has already moved on.
        if (decided && text_window.is_closed()) {
            // The next page.
            decided = 0;
            open_pages();
        }
        // After the last page or a cancel the menu takes no more input while the windows close.
        if (!done) TaskCsMenu::ctrl();
    }
    set_pad_enable_mode(2);
    return finished;
}

void TaskTrnOpHowto::on_decide(int32_t pad)
{
    // Input counts only while the window is open, so a press during closing cannot turn a second
    // page.
    if (!text_window.is_open()) return;
    TaskCsMenu::on_decide(pad);
    // With three pages, the first two decides give page 1 and 2 and ask for a reopening; the third
    // gives 3 and ends. page then equals page_count, and disp() takes the lower of page and the
    // last index.
    ++page;
    if (page < page_count) {
        text_window.close();
        title_window.close();
        return;
    }
    // Clears the request that the base call left, so ctrl() does not open the windows again.
    decided = 0;
    close_windows();
    text_window.close();
    title_window.close();
    done = 1;
}

void TaskTrnOpHowto::on_cancel(int32_t pad)
{
    if (!text_window.is_open()) return;
    // The remaining pages are skipped.
    TaskCsMenu::on_cancel(pad);
    decided = 0;
    close_windows();
    text_window.close();
    title_window.close();
    done = 1;
}

bool TaskTrnOpHowto::dest()
{
    TaskCsMenu::dest();
    text_window.reset();
    title_window.reset();
    return true;
}

void TaskTrnOpHowto::disp()
{
    CsDrawLayer2 draw_layer;
    CsLayerPos at{};
    if (title_window.is_open() && title_window.get_layer_pos(&at, "p_small_head_lt", false, nullptr)) {
        char line[256];
        ope_lesson_line(line, sizeof line, lesson);
        CsTextPrinter printer(title_window.priority + 1, kCsColorTitle, at.opacity);
        printer.print_at(at.x, at.y, 0, line);
    }
    CsLayerPos lt{}, rb{};
    if (!text_window.is_open() || !text_window.get_layer_pos(&lt, "p_txt_01_lt", false, nullptr) ||
        !text_window.get_layer_pos(&rb, "p_txt_02_rb", false, nullptr))
        return;
    CsTextPrinter printer(text_window.priority + 1, kCsColorNormal, lt.opacity);
    // A lesson without pages shows none (page -1 answers null).
    const TrnOpePage* p = tutorial_page(lesson, std::min(page, page_count - 1));
    // The text starts one line pitch below the upper corner and its height is cut by the same 36,
    // so the lower edge stays at rb.y.
    if (p && p->kind == 0 && p->text_id)
        printer.print_in(lt.x, lt.y + kOpePitch, rb.x - lt.x, rb.y - lt.y - kOpePitch, app::kPrintWrap,
                         string_array_get(*p->text_id));
    printer.print_at(rb.x, rb.y, app::kPrintRight,
                     string_array_get(page < page_count - 1 ? kOpeGuideNextPage : kOpeGuideLastPage));
}

// ---- the after-lesson menu ----------------------------------------------------------------

TaskTrnOpeEnd::TaskTrnOpeEnd()
{
    window_scene = 672;
    window_layer = "cmn_win_m_02";
    label_layer = value_layer = "p_txt_01_lt";
    group1_line = 4;
    for (int32_t i = 0; i < 4; ++i) {
        // Set just before the fourth item is added, so that it applies to the end option.
        if (i == 3) next_group = 1;
        add_item(-1, &kOpeEndOptions[i], 1, 0);
        set_last_item_guide(0);
    }
}

void TaskTrnOpeEnd::on_init()
{
    // A choice from an earlier showing must not survive, because tutorial_end_choice() treats a
    // non-zero value as a new decision.
    choice = 0;
    set_explain_framed(false);
}

void TaskTrnOpeEnd::on_decide(int32_t)
{
    // This is the option's third value, not the row: next lesson on row 0 gives 2, and retry on
    // row 1 gives 1.
    choice = item_committed_value(row);
    commit();
    play_decide_sound();
    result = 1;
    state = 3;
}
