// The game settings page "OPTION SETTING" (music and effect volumes heard while they change, the
// fight music selection, automatic saving) and the save data page "OPTION FILE" (save now, reload
// after a caution, the third storage command).
#include "arcade/src/select/main_menu.h"
#include "cs/option/option.h"
#include "cs/string_array.h"
#include "cs/system_data.h"
#include "port/cs_pad.h"
#include "port/mode.h"
#include "port/platform_system.h"

namespace {

constexpr float kLineStep = 36.0f;

struct SettingRow {
    int32_t maximum;
    int32_t label;
    int32_t help;
};
// The label id is also the base of the value texts: value v uses label + v + 1. Row 0 at 20 gives
// 780 + 20 + 1 = 801, just below row 2's label 802. A larger maximum would therefore run into the
// next row's texts.
constexpr SettingRow kSettingRows[4] = {{20, 780, 248}, {20, 758, 249}, {6, 802, 252}, {1, 810, 250}};

struct FileRow {
    int32_t label;
    int32_t help;
};
constexpr FileRow kFileRows[3] = {{870, 259}, {871, 260}, {873, 261}};

bool in_menu_mode() { return get_mode_state()->mode == MODE_MENU; }

// The head window moves onto the list window's first text line and opens there.
void open_head(CsWindow& head, CsWindow& list)
{
    CsLayerPos pos{};
    // Without this layer the head window is not opened at all, so the list window has to be opened
    // before this is called.
    if (!list.get_layer_pos(&pos, "p_txt_01_lt", true, "neu_s")) return;
    head.set_offset(pos.x, pos.y);
    head.set_priority(16);
    head.open(26);
}

// A changed setting is saved at once from the main menu's option screen, else by the main menu
// at its next visit.
void save_changed_settings(int32_t pad)
{
    if (option_open_mode == 0) save_user_data(true, get_player_pad(pad));
    else request_user_data_save();
}

}  // namespace

// ---- game settings ------------------------------------------------------------------------

bool TaskOptionSetting::init()
{
    const bool framed = !in_menu_mode();
    set_windows_framed(framed);
    TaskCsMenu::init();
    row = 0;
    // Open mode 1 offers just the two volumes; the fight music and automatic saving rows are left
    // out.
    last_row = option_open_mode == 1 ? 1 : 3;
    wrap_rows = 0;
    // column is the base menu's horizontal position and doubles as the value of the current row.
    // Its limit is therefore that row's maximum.
    last_column = kSettingRows[0].maximum;
    wrap_columns = 0;
    const UserSettings* stored = get_user_settings();
    values[0] = stored->bgm_volume;
    values[1] = stored->se_volume;
    values[2] = stored->bgm_select;
    values[3] = *get_user_auto_save();
    // Keeps the volumes as they were on entry, in the opposite order to values[]: effects first,
    // then music. dest() compares them crosswise, so both places must change together.
    found[0] = stored->se_volume;
    found[1] = stored->bgm_volume;
    found[2] = stored->bgm_select;
    column = values[0];
    for (uint8_t& d : row_disabled) d = 0;
    cursor.init_lr();
    set_arrows();
    head_window.init();
    list_window.init();
    list_window.set_priority(14);
    list_window.open(option_open_mode == 1 ? 14 : 16);
    open_head(head_window, list_window);
    closing = 0;
    return true;
}

// An arrow is lit while the value can still move that way. A volume of 20 out of 20 shows just the
// left one, a volume of 0 just the right one.
void TaskOptionSetting::set_arrows()
{
    if (row < 0 || row > 3) return;
    cursor.set_arrow(-1, values[row] > 0);
    cursor.set_arrow(1, values[row] < kSettingRows[row].maximum);
}

bool TaskOptionSetting::ctrl()
{
    head_window.update();
    list_window.update();
    set_pad_enable_mode(pad);
    explain_id = control_id = kStringArrayNone;
    if (!closing) {
        TaskCsMenu::ctrl();
        // The fight music row explains the selected value, not the row: values 0 to 6 use texts
        // 252 to 258.
        if (row >= 0 && row <= 3) set_explain_id(row == 2 ? 252 + column : kSettingRows[row].help);
        // The key guide appears under the same condition that on_decide() checks, so it is not
        // shown while a decision would be ignored.
        if (user_storage_ready()) set_control_id(0);
    }
    set_pad_enable_mode(2);
    return closing && !windows_busy() && head_window.is_closed() && list_window.is_closed();
}

bool TaskOptionSetting::on_cursor_v(int32_t)
{
    if (row < 0 || row > 3 || row_disabled[row]) return false;
    // Loads the new row's value and limit before the next sideways move. Otherwise on_cursor_h()
    // would write the previous row's column into this row.
    column = values[row];
    last_column = kSettingRows[row].maximum;
    wrap_columns = 0;
    set_arrows();
    play_cursor_sound();
    return true;
}

bool TaskOptionSetting::on_cursor_h(int32_t delta)
{
    if (row < 0 || row > 3) return false;
    values[row] = column;
    if (row <= 1) {
        // The volumes are heard while they change.
        UserSettings settings = *get_user_settings();
        // The copy changes in its two volumes alone. A changed fight music selection stays in
        // values[] until dest() stores it, as does automatic saving.
        settings.bgm_volume = values[0];
        settings.se_volume = values[1];
        set_user_sound_settings(&settings);
    }
    set_arrows();
    cursor.hit_arrow(delta);
    play_cursor_sound();
    return true;
}

// Nothing is stored here. This starts the closing, and dest() writes the values once the windows
// are gone.
void TaskOptionSetting::on_decide(int32_t pad_index)
{
    if (!user_storage_ready()) return;
    TaskCsMenu::on_decide(pad_index);
    close_windows();
    head_window.close();
    list_window.close();
    cursor.release();
    closing = 1;
}

// Cancel does nothing, so the player leaves through on_decide() and the changes are kept.
void TaskOptionSetting::on_cancel(int32_t) {}

bool TaskOptionSetting::dest()
{
    UserSettings settings = *get_user_settings();
    // Both comparisons must come before the new values are written below. The volumes were already
    // handed over while they changed, so a move from 10 to 12 may show no difference here;
    // found[1] still holds 10 and makes volume_moved true. Going to 12 and back to 10 asks for no
    // save.
    const bool differs = settings.bgm_volume != values[0] || settings.se_volume != values[1] ||
                         settings.bgm_select != values[2] || *get_user_auto_save() != values[3];
    const bool volume_moved = values[0] != found[1] || values[1] != found[0];
    settings.bgm_volume = values[0];
    settings.se_volume = values[1];
    settings.bgm_select = values[2];
    set_user_sound_settings(&settings);
    set_user_auto_save(&values[3]);
    if (differs || volume_moved) save_changed_settings(pad);
    TaskCsMenu::dest();
    head_window.reset();
    list_window.reset();
    cursor.release();
    return true;
}

void TaskOptionSetting::disp()
{
    CsDrawLayer2 layer;
    if (head_window.is_open()) option_print(head_window, "p_small_head_lt", 0.0f, 755, kCsColorTitle, 0);
    if (!list_window.is_open()) return;
    CsLayerPos top{}, right{};
    if (!list_window.get_layer_pos(&top, "p_txt_01_lt", true, nullptr)) return;
    const bool has_right = list_window.get_layer_pos(&right, "p_txt_03_rt", true, nullptr);
    // Values are right-aligned at the right-hand layer. If that layer has no position, they fall
    // back to the label's x.
    const float value_x = has_right ? right.x : top.x;
    float y = top.y + kLineStep;
    for (int32_t r = 0; r <= last_row && r < 4; ++r, y += kLineStep) {
        const bool selected = r == row;
        CsTextPrinter printer(18, selected ? kCsColorSelected : kCsColorNormal, top.opacity);
        printer.print_at(top.x, y, 0, string_array_get(kSettingRows[r].label));
        const char* value = string_array_get(kSettingRows[r].label + values[r] + 1);
        printer.print_at(value_x, y, app::kPrintRight, value);
        if (selected) {
            list_window.put_cursor(top.x, y);
            float w = 0.0f, h = 0.0f;
            // The arrows are placed around the printed value, so they need its width. A missing
            // text leaves the width at 0.
            if (value) printer.gc.measureString(value, -1, 0.0f, &w, &h);
            cursor.update_lr(value_x, y, 4, 18, w);
        }
    }
}

// ---- save data ---------------------------------------------------------------------------------

bool TaskOptionFile::init()
{
    set_windows_framed(!in_menu_mode());
    TaskCsMenu::init();
    last_row = 2;
    wrap_rows = 0;
    row = 0;
    for (uint8_t& d : row_disabled) d = 0;
    head_window.init();
    list_window.init();
    list_window.set_priority(14);
    list_window.open(15);
    open_head(head_window, list_window);
    closing = 0;
    // ctrl() reads the caution's answer from its first frame, before any caution has been shown,
    // so the box has to be set up here.
    caution.setup();
    return true;
}

void TaskOptionFile::close_all()
{
    close_windows();
    head_window.close();
    list_window.close();
    closing = 1;
}

// Each frame takes one of four ways: wait for storage, wait for the caution, carry out a confirmed
// reload, or run the menu. done is set in the last one alone, so the page cannot end while storage
// is away or the caution is up.
bool TaskOptionFile::ctrl()
{
    head_window.update();
    list_window.update();
    set_pad_enable_mode(pad);
    control_id = kStringArrayNone;
    bool done = false;
    const int32_t user = get_player_pad(pad);
    if (!user_storage_ready()) {
        // nothing until the storage is back
    } else if (is_task_registered(&caution)) {
        // The question loses its object when the user's data goes away, so the box is removed. The
        // menu branch then closes the page.
        if (!is_user_data_ready(user)) kill_task(&caution);
    } else if (caution.get_answer() == 0) {
        load_user_data(1, 0, user);
        // Sets the box up afresh after the reload, so the same answer is not acted on again in the
        // next frame.
        caution.setup();
    } else {
        if (!closing) {
            if (is_user_data_ready(user)) {
                // Choosing a row does not close this page, so the decision is cleared before the
                // base menu runs again.
                decided = 0;
                TaskCsMenu::ctrl();
                if (row >= 0 && row <= 2) set_explain_id(kFileRows[row].help);
                set_control_id(3);
            } else {
                close_all();
            }
        }
        done = closing && !windows_busy() && head_window.is_closed() && list_window.is_closed();
    }
    set_pad_enable_mode(2);
    return done;
}

bool TaskOptionFile::on_cursor_v(int32_t)
{
    if (row < 0 || row > 2 || row_disabled[row]) return false;
    play_cursor_sound();
    return true;
}

// Saving and the third command start at once. Row 1 just puts up the question; ctrl() does the
// reload when the answer is 0.
void TaskOptionFile::on_decide(int32_t pad_index)
{
    TaskCsMenu::on_decide(pad_index);
    const int32_t user = get_player_pad(pad);
    switch (row) {
    case 0: save_user_data(false, user); break;
    case 1:
        caution.setup();
        caution.set_yes_no(1);
        caution.pads = pad;
        caution.text = string_array_get(970);
        caution.show_guide = 0;
        start_task(&caution, "CAUTION");
        break;
    case 2: user_data_file_action(user); break;
    default: break;
    }
}

void TaskOptionFile::on_cancel(int32_t pad_index)
{
    TaskCsMenu::on_cancel(pad_index);
    close_all();
}

bool TaskOptionFile::dest()
{
    TaskCsMenu::dest();
    head_window.reset();
    list_window.reset();
    return true;
}

void TaskOptionFile::disp()
{
    CsDrawLayer2 layer;
    if (head_window.is_open()) option_print(head_window, "p_small_head_lt", 0.0f, 756, kCsColorTitle, 0);
    if (!list_window.is_open()) return;
    CsLayerPos top{};
    if (!list_window.get_layer_pos(&top, "p_txt_01_lt", true, nullptr)) return;
    float y = top.y + kLineStep;
    for (int32_t r = 0; r < 3; ++r, y += kLineStep) {
        const bool selected = r == row;
        if (selected) list_window.put_cursor(top.x, y);
        CsTextPrinter printer(18, selected ? kCsColorSelected : kCsColorNormal, top.opacity);
        printer.print_at(top.x, y, 0, string_array_get(kFileRows[r].label));
    }
}
