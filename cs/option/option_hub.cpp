// The options hub "OPTION" and its option menu "OPTION MENU": the menu lists the pages, the hub
// runs the chosen page as its child until it ends and brings the menu back; the standalone button
// assignment serves the second pad.
#include "cs/option/option.h"

#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/select/staffroll.h"
#include "cs/string_array.h"
#include "cs/system_data.h"
#include "port/cs_pad.h"
#include "port/mode.h"
#include "port/platform_system.h"

// Set by open_option_menu() before the hub starts and read by the hub, the menu and the pages. 0
// shows the title window and rows 0 to 4, 1 leaves the title out and stops at row 2, 2 skips the
// menu and goes straight to the button page. The standalone button page gets its mode through its
// own field and leaves this one alone.
int32_t option_open_mode = 0;

namespace {

TaskOption* g_option = nullptr;
TaskOptionControl* g_option_control = nullptr;

constexpr uint32_t kInfoButton = 0x1;
constexpr uint32_t kInfoSpriteSet = 612;
constexpr uint32_t kInfoAetSet = 516;
constexpr float kLineStep = 36.0f;  // glyph height 32 + line spacing 4

struct MenuRow {
    int32_t label;
    int32_t help;
};
// The index is the menu row and also the case number in start_page(). Row 5 gets no line on
// screen, since last_row stops at 4; it is reached through the info button.
constexpr MenuRow kMenuRows[6] = {{753, 241}, {754, 242}, {755, 243}, {756, 244}, {757, 245}, {757, 245}};

bool in_menu_mode() { return get_mode_state()->mode == MODE_MENU; }

}  // namespace

// The text takes its opacity from the window's layer, so it fades with the window. If the layer
// has no position, nothing is printed.
void option_print(CsWindow& window, const char* layer, float dy, int32_t id, uint32_t color, uint32_t flags, float alpha)
{
    CsLayerPos pos{};
    if (!window.get_layer_pos(&pos, layer, true, nullptr)) return;
    CsTextPrinter printer(18, color, pos.opacity * alpha);
    printer.print_at(pos.x, pos.y + dy, flags, string_array_get(id));
}

// ---- the option menu --------------------------------------------------------------------

bool TaskOptionMenu::init()
{
    const bool framed = !in_menu_mode();
    set_explain_framed(framed);
    set_control_framed(framed);
    TaskCsMenu::init();
    wrap_rows = 0;
    last_row = option_open_mode == 1 ? 2 : 4;
    // The hub starts this menu again after each page, so the cursor returns to the row that was
    // chosen last.
    row = saved_row;
    for (int32_t i = 0; i < 6; ++i) row_disabled[i] = 0;
    if (option_open_mode == 1) row_disabled[3] = row_disabled[4] = 1;
    row_disabled[5] = 1;
    // Runs before the row check below, so a remembered row that has since become unavailable falls
    // back to 0. With saved row 3 and user data not ready, row_disabled[3] is 1 and the cursor
    // starts on row 0, which is never disabled.
    if (option_open_mode == 0) update_save_rows();
    if (row < 0 || row > last_row || row_disabled[row]) row = 0;
    head_window.init();
    list_window.init();
    list_window.set_priority(14);
    if (option_open_mode == 1) {
        list_window.open(15);
        CsLayerPos pos{};
        if (list_window.get_layer_pos(&pos, "p_txt_01_lt", true, "neu_s")) head_window.set_offset(pos.x, pos.y);
        head_window.set_priority(16);
        head_window.open(26);
    } else {
        list_window.open(16);
    }
    closing = 0;
    return true;
}

// ctrl() repeats this each frame in open mode 0, so rows 3 and 4 switch on and off while the menu
// is up. Row 3 needs storage and the pad's user data, row 4 needs storage and menu mode.
void TaskOptionMenu::update_save_rows()
{
    const bool storage = user_storage_ready();
    row_disabled[3] = !(storage && is_user_data_ready(get_player_pad(pad)));
    row_disabled[4] = !(storage && in_menu_mode());
}

// This starts the closing but does not end the task. ctrl() keeps updating the windows and returns
// true once all of them have closed.
void TaskOptionMenu::close_all()
{
    close_windows();
    head_window.close();
    list_window.close();
    closing = 1;
}

bool TaskOptionMenu::ctrl()
{
    head_window.update();
    list_window.update();
    // The menu reads input under its own pad mode from here to the call with 2 near the end. A
    // return in between would leave this mode set for whatever runs next.
    set_pad_enable_mode(pad);
    explain_id = control_id = kStringArrayNone;
    if (!closing) {
        if (option_open_mode == 0) update_save_rows();
        if (row < 0 || row > 5 || row_disabled[row]) row = 0;
        bool handled = false;
        int32_t guide = 3;
        if (option_open_mode == 0 && in_menu_mode() && user_storage_ready()) {
            if (get_pad_with_buttons(kInfoButton, false) >= 0) {
                // The row is remembered before it becomes 5, and the base on_decide() is called
                // instead of this class's own, which would store 5. A stored 5 lies beyond
                // last_row, so the menu would come back on row 0 instead of where the cursor was.
                saved_row = row;
                row = 5;
                TaskCsMenu::on_decide(0);
                close_all();
                handled = true;
            } else {
                guide = 28;
            }
        }
        if (!handled) {
            TaskCsMenu::ctrl();
            if (row >= 0 && row < 6) set_explain_id(kMenuRows[row].help);
            set_control_id(guide);
        }
    }
    set_pad_enable_mode(2);
    return closing && !windows_busy() && head_window.is_closed() && list_window.is_closed();
}

bool TaskOptionMenu::dest()
{
    TaskCsMenu::dest();
    head_window.reset();
    list_window.reset();
    return true;
}

bool TaskOptionMenu::on_cursor_v(int32_t)
{
    if (row < 0 || row > 5 || row_disabled[row]) return false;
    play_cursor_sound();
    return true;
}

void TaskOptionMenu::on_decide(int32_t pad_index)
{
    TaskCsMenu::on_decide(pad_index);
    saved_row = row;
    close_all();
}

// Cancelling ends the hub as well, so the title closes here. on_decide() leaves it open because
// the hub goes on running with the chosen page. saved_row stays unchanged.
void TaskOptionMenu::on_cancel(int32_t pad_index)
{
    TaskCsMenu::on_cancel(pad_index);
    if (g_option) g_option->title_window.close();
    close_all();
}

void TaskOptionMenu::disp()
{
    CsDrawLayer2 layer;
    if (head_window.is_open()) option_print(head_window, "p_small_head_lt", 0.0f, 392, kCsColorTitle, 0);
    if (!list_window.is_open()) return;
    CsLayerPos top{};
    if (!list_window.get_layer_pos(&top, "p_txt_01_lt", true, nullptr)) return;
    // In open mode 1 the head window sits on the list's first text line, so the rows begin one
    // line, 36 units, lower.
    float y = top.y + (option_open_mode == 1 ? kLineStep : 0.0f);
    for (int32_t r = 0; r <= last_row && r < 6; ++r, y += kLineStep) {
        const bool selected = r == row;
        if (selected) list_window.put_cursor(top.x, y);
        CsTextPrinter printer(18, selected ? kCsColorSelected : kCsColorNormal,
                              top.opacity * (row_disabled[r] ? 0.5f : 1.0f));
        printer.print_at(top.x, y, 0, string_array_get(kMenuRows[r].label));
    }
}

// ---- the hub ----------------------------------------------------------------------------

bool TaskOption::init()
{
    title_window.init();
    if (option_open_mode == 0) {
        title_window.set_priority(8);
        title_window.open(25);
    }
    current_page = nullptr;
    if (option_open_mode == 2) {
        control.pad = pad;
        control.open_mode = 2;
        // No menu runs in this mode. If the page does not start, state 3 makes the next ctrl() end
        // the hub.
        if (start_task(&control, "OPTION CONTROL")) {
            current_page = &control;
            state = 1;
        } else {
            state = 3;
        }
    } else {
        state = 0;
        menu.pad = pad;
        start_task(&menu, "OPTION MENU");
    }
    return true;
}

// A page that fails to start leaves current_page null. State 1 then passes straight on to state 2,
// which brings the menu back.
void TaskOption::start_page(int32_t row)
{
    Task* page = nullptr;
    switch (row) {
    case 0:
        howto.pad = pad;
        if (start_task(&howto, "OPTION HOWTO")) page = &howto;
        break;
    case 1:
        control.pad = pad;
        control.open_mode = option_open_mode;
        if (start_task(&control, "OPTION CONTROL")) page = &control;
        break;
    case 2:
        setting.pad = pad;
        if (start_task(&setting, "OPTION SETTING")) page = &setting;
        break;
    case 3:
        file.pad = pad;
        if (start_task(&file, "OPTION FILE")) page = &file;
        break;
    case 4: page = open_staffroll(pad, 0); break;
    case 5:
        info.pad = pad;
        if (start_task(&info, "OPTION INFO")) {
            page = &info;
            // Done after the page has started, so a failed start neither blocks interrupts nor
            // loads the sprite sets.
            set_interrupt_allowed(0);
            spr_load_set(kInfoSpriteSet);
            aet_load_set(kInfoAetSet);
        }
        break;
    default: state = 3; return;
    }
    current_page = page;
    state = 1;
}

// State 0 waits for the menu, 1 waits for the page, 2 brings the menu back and 3 ends the hub.
// Returning true ends it.
bool TaskOption::ctrl()
{
    title_window.update();
    switch (state) {
    case 0:
        if (is_task_alive(&menu)) return false;
        // A menu that closed without a decision was cancelled, and that ends the hub.
        if (!menu.decided || menu.row < 0) return true;
        start_page(menu.row);
        return state == 3;
    case 1:
        if (current_page && is_task_alive(current_page)) return false;
        current_page = nullptr;
        state = 2;
        return false;
    case 2:
        // The button page was opened without a menu, so there is nothing to go back to.
        if (option_open_mode == 2) return true;
        state = 0;
        menu.pad = pad;
        start_task(&menu, "OPTION MENU");
        return false;
    default: return true;
    }
}

bool TaskOption::dest()
{
    title_window.reset();
    return true;
}

void TaskOption::disp()
{
    if (!title_window.is_open()) return;
    CsLayerPos pos{};
    if (!title_window.get_layer_pos(&pos, "head_tit_ct", true, nullptr)) return;
    CsDrawLayer2 layer;
    CsTextPrinter printer(10, kCsColorTitle, pos.opacity);
    printer.font.setFont(2);
    printer.font.setSize(32.0f);
    printer.print_at(pos.x, pos.y, 0, string_array_get(384));
}

// ---- objects and calls --------------------------------------------------------------------

void create_option_task()
{
    if (!g_option) g_option = new TaskOption();
}

void destroy_option_task()
{
    delete g_option;
    g_option = nullptr;
}

void create_option_control_task()
{
    if (!g_option_control) g_option_control = new TaskOptionControl();
}

void destroy_option_control_task()
{
    delete g_option_control;
    g_option_control = nullptr;
}

TaskOption* get_option_task() { return g_option; }
TaskOptionControl* get_option_control_task() { return g_option_control; }

// In open mode 2 pad 0 goes through the hub and its own button page, while another pad gets the
// standalone task, so both can be open together. Returns null when the object has not been created
// or the task does not start. A nonzero reset puts the cursor on row 0 instead of the remembered
// row.
Task* open_option_menu(int32_t pad, int32_t open_mode, int32_t reset)
{
    if (open_mode == 2 && pad != 0) {
        if (!g_option_control) return nullptr;
        g_option_control->pad = pad;
        g_option_control->open_mode = open_mode;
        return start_task(g_option_control, "OPTION CONTROL") ? g_option_control : nullptr;
    }
    if (!g_option) return nullptr;
    g_option->pad = pad;
    option_open_mode = open_mode;
    if (reset) g_option->menu.row = g_option->menu.saved_row = 0;
    return start_task(g_option, "OPTION") ? g_option : nullptr;
}

bool option_menu_is_open(int32_t which)
{
    return which != 0 ? is_task_alive(g_option_control) : is_task_alive(g_option);
}

bool option_task_alive() { return is_task_alive(g_option); }

// 0 picks the button page inside the hub, other values the standalone one. The result reads as 0
// once that page is no longer alive, so it has to be fetched while the page still runs.
uint8_t option_result(int32_t which)
{
    const TaskOptionControl* control = which != 0 ? g_option_control : (g_option ? &g_option->control : nullptr);
    return control && is_task_alive(control) ? control->applied : 0;
}

void close_option_menu()
{
    kill_task(g_option);
    kill_task(g_option_control);
}
