// The button assignment "OPTION CONTROL": a preset and, row by row, the action of each of the
// eight assignable buttons; applied at once into a test view whose lever and P, K and G marks
// follow the pad, and stored in the user data (and saved) when the screen closes.
#include "arcade/src/aet/aet_obj_param.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/select/main_menu.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/select/selector.h"
#include "cs/option/option.h"
#include "cs/string_array.h"
#include "cs/system_data.h"
#include "port/cs_pad.h"
#include "port/input.h"
#include "port/mode.h"

namespace {

// ctrl() tests kApplyButton only in the edit view and kBackButton only in the test view.
constexpr uint32_t kApplyButton = 0x200;
constexpr uint32_t kBackButton = 0x100;
constexpr int32_t kScene = 672;
constexpr float kLineStep = 36.0f;

// Pairs the action code kept in the pad settings with the string id of its name. The assignments
// hold indices into this table, not codes.
struct ActionName {
    int32_t code;
    int32_t name;
};
// The table order is the order in which left and right step through the actions, and entry 0 is
// also the fallback for bad indices and unknown codes.
constexpr ActionName kActions[kOptionActionCount] = {{99, 847},  {7, 848},   {8, 849},   {9, 850},
                                                     {100, 851}, {102, 853}, {101, 852}, {103, 854}};
// Label strings of rows 1 to 8, read as kRowLabels[row - 1] because row 0 is the preset.
constexpr int32_t kRowLabels[8] = {815, 816, 818, 817, 829, 830, 832, 833};

// Test-view objects.
enum : int32_t {
    // The values are slots of objects[]; the P, K and G marks are reached as kPOn + b and kPHit +
    // b, so each group of three must stay contiguous and in the order of kMarks.
    kLeverBase = 0,
    kLeverMark = 1,
    kLever = 2,
    kPOn = 3,  // 3 to 5: P, K, G held
    kPHit = 6,  // 6 to 8: P, K, G pressed
};
struct ButtonMark {
    int32_t action;
    const char* on;
    const char* hit;
    const char* start;
    const char* stay;
};
constexpr ButtonMark kMarks[3] = {{ACTION_BUTTON_1, "p_on_ctrl", "p_hit_eff_ctrl", "p_st", "p_stay"},
                                  {ACTION_BUTTON_2, "k_on_ctrl", "k_hit_eff_ctrl", "p_st", "p_stay"},
                                  {ACTION_BUTTON_3, "g_on_ctrl", "g_hit_eff_ctrl", "g_st", "g_stay"}};

// The numeric-keypad marker of the held lever directions.
const char* lever_marker(const InputState* input)
{
    static const char* const kMarkers[3][3] = {{"7", "8", "9"}, {"4", "5", "6"}, {"1", "2", "3"}};
    // Up wins over down, and left over right, when both are held. Down with right gives v = 2 and
    // h = 2, marker "3"; a neutral lever gives "5".
    const int32_t v = input_held(input, ACTION_UP) ? 0 : input_held(input, ACTION_DOWN) ? 2 : 1;
    const int32_t h = input_held(input, ACTION_LEFT) ? 0 : input_held(input, ACTION_RIGHT) ? 2 : 1;
    return kMarkers[v][h];
}

}  // namespace

int32_t option_action_code(int32_t index)
{
    return index >= 0 && index < kOptionActionCount ? kActions[index].code : kActions[0].code;
}

int32_t option_action_index(int32_t code)
{
    // Inverse of option_action_code(): code 102 gives index 5, and an unknown code gives 0, the
    // index of code 99.
    for (int32_t i = 0; i < kOptionActionCount; ++i)
        if (kActions[i].code == code) return i;
    return 0;
}

bool TaskOptionControl::alone_over_selector() const
{
    // When true, init() leaves the windows unframed and picks a per-player anchor, and ctrl()
    // leaves out the control help.
    return open_mode == 2 && is_task_alive(get_selector_task());
}

void TaskOptionControl::set_preset_arrows()
{
    // The preset row does not wrap, so the arrow at either end goes dark: preset 0 shows only the
    // right one, preset 5 only the left.
    cursor.set_arrow(-1, preset > 0);
    cursor.set_arrow(1, preset < 5);
}

bool TaskOptionControl::init()
{
    const int32_t mode = get_mode_state()->mode;
    set_windows_framed(mode != MODE_MENU && mode != MODE_ONLINE && !alone_over_selector());
    TaskCsMenu::init();
    row = 0;
    last_row = 8;
    wrap_rows = 0;
    const UserPadSettings config = get_user_pad_config(pad);
    // The preset indexes assignments[], so a stored value outside the range becomes 0.
    preset = config.preset >= 0 && config.preset < kPadPresetCount ? config.preset : 0;
    for (int32_t p = 0; p < kPadPresetCount; ++p) {
        int32_t codes[8] = {};
        // Only the current preset takes the player's stored actions; the others start from the
        // built-in tables. Since store() writes a single preset, edits left in another one last
        // only until this screen closes.
        if (p == preset) {
            for (int32_t i = 0; i < 8; ++i) codes[i] = config.actions[i];
        } else {
            get_button_preset(codes, p);
        }
        // Codes become table indices here, so that a cursor column can be used directly as an
        // assignment; store() converts them back.
        for (int32_t i = 0; i < 8; ++i) assignments[p][i] = option_action_index(codes[i]);
    }
    column = preset;
    last_column = 5;
    wrap_columns = 0;
    for (uint8_t& d : row_disabled) d = 0;
    cursor.init_lr();
    set_preset_arrows();

    AetLayoutMap layout;
    aet_get_layout(&layout, kScene, "ctrl_point", 0, 9, nullptr, -1.0f);
    const char* anchor = "p_ctrl_center_lt";
    if (alone_over_selector())
        anchor = ((get_play_mode() == 8) != (find_player_by_pad_row(pad) == 1)) ? "p_ctrl_2p_lt" : "p_ctrl_1p_lt";
    // If the layout lacks the anchor, position keeps the value it had, initially 0, 0.
    if (const LayerStatus* status = aet_layout_find(layout, anchor)) {
        position[0] = status->position[0];
        position[1] = status->position[1];
    }
    edit_window.init();
    edit_window.set_priority(14);
    edit_window.set_offset(position[0], position[1]);
    edit_window.open(40);
    test_window.init();
    test_window.set_priority(14);
    applied = 0;
    closing = 0;
    changed = 0;
    // The slots must be zero before the first make_object(), which frees whatever handle it finds
    // in its slot.
    for (int32_t n = 0; n < 10; ++n) objects[n] = 0;
    // Both lever parts are created hidden; update_test_view() shows them while the test window is
    // open.
    make_object(kLeverBase, "lever_base_ctrl", 16, 0x10000, nullptr, nullptr, false);
    make_object(kLeverMark, "lev_mark_eff_ctrl", 16, 0x10000, "loop_st", "loop_en", false);
    return true;
}

// A handle of 0 means an empty slot, so freeing the same slot twice does no harm.
void TaskOptionControl::free_object(int32_t n)
{
    if (objects[n]) aet_free_object(objects[n]);
    objects[n] = 0;
}

void TaskOptionControl::make_object(int32_t n, const char* layer, int32_t priority, uint32_t flags, const char* start,
                                    const char* end, bool visible)
{
    // A slot owns at most one object, so the previous one goes before its handle is overwritten.
    free_object(n);
    AetObjParam request;
    request.scene_id = kScene;
    request.layer_name = layer;
    request.start_marker = start;
    request.end_marker = end;
    request.flags = flags;
    request.priority = priority;
    request.sprite_layer = 2;
    request.position_mode = 9;
    request.position[0] = position[0];
    request.position[1] = position[1];
    request.position[2] = 1.0f;
    objects[n] = aet_create_object(request);
    if (objects[n]) aet_set_object_visible(objects[n], visible);
}

bool TaskOptionControl::store()
{
    // Starts from the present settings so that fields other than the preset and the actions are
    // written back as they were.
    UserPadSettings config = get_user_pad_config(pad);
    config.preset = preset;
    for (int32_t i = 0; i < 8; ++i) config.actions[i] = uint16_t(option_action_code(assignments[preset][i]));
    return set_user_pad_config(pad, &config);
}

void TaskOptionControl::apply()
{
    // The edit view is already closed once applied is set; ctrl() clears the flag when it returns
    // to editing.
    if (applied) return;
    // The flag is set but not cleared here, so dest() still saves even if its own store() returns
    // false.
    if (store()) changed = 1;
    play_decide_sound();
    cursor.release();
    edit_window.close();
    test_window.set_offset(position[0], position[1]);
    test_window.open(41);
    applied = 1;
}

bool TaskOptionControl::ctrl()
{
    edit_window.update();
    test_window.update();
    // The pad queries below are meant for this pad alone; mode 2 is put back before the function
    // returns.
    set_pad_enable_mode(pad);
    explain_id = control_id = kStringArrayNone;
    if (!closing) {
        if (!applied) {
            // Tested ahead of the base menu, so the frame that applies cannot also move the cursor
            // or decide.
            if (get_pad_with_buttons(kApplyButton, false) >= 0) {
                apply();
            } else {
                TaskCsMenu::ctrl();
                // The help is held back until the user storage is ready, because on_decide()
                // ignores the button until then.
                if (user_storage_ready() && !alone_over_selector()) set_control_id(0);
            }
        } else if (get_pad_with_buttons(kBackButton, false) >= 0) {
            // Going back undoes nothing: the actions were stored by apply(), and the edit view
            // reopens with the same row and values.
            play_decide_sound();
            test_window.close();
            edit_window.set_offset(position[0], position[1]);
            edit_window.open(40);
            applied = 0;
        }
    }
    set_pad_enable_mode(2);
    // Runs in every state, including closing, so that the marks vanish as soon as the test window
    // is no longer open.
    update_test_view();
    // Reports the end only after the base menu's windows and both of its own have finished
    // closing.
    return closing && !windows_busy() && edit_window.is_closed() && test_window.is_closed();
}

void TaskOptionControl::update_test_view()
{
    if (!test_window.is_open()) {
        // The lever parts are only hidden and can be shown again, while the button marks are freed
        // and remade on demand.
        for (int32_t n : {kLeverBase, kLeverMark, kLever})
            if (objects[n]) aet_set_object_visible(objects[n], false);
        for (int32_t n = kPOn; n < 10; ++n) free_object(n);
        return;
    }
    for (int32_t n : {kLeverBase, kLeverMark, kLever})
        if (objects[n]) aet_set_object_visible(objects[n], true);
    // Input is read by player slot, not by pad number, and a pad without slot 0 or 1 leaves the
    // marks as they are.
    const int32_t slot = find_player_by_pad_row(pad);
    if (slot != 0 && slot != 1) return;
    const InputState* input = get_input(slot);
    if (!input) return;
    const char* marker = lever_marker(input);
    // Start and end are the same marker, so the lever stands still in the pose of the held
    // direction.
    make_object(kLever, "lever_ctrl", 18, 0x10000, marker, marker, true);
    for (int32_t b = 0; b < 3; ++b) {
        const ButtonMark& mark = kMarks[b];
        if (input_held(input, mark.action)) make_object(kPOn + b, mark.on, 18, 0x20000, mark.start, mark.stay, true);
        else free_object(kPOn + b);
        if (input_pressed(input, mark.action)) {
            // The previous effect plays out: it is let go, not freed.
            objects[kPHit + b] = 0;
            // With the slot at 0, the free inside make_object() does nothing, so the effects of
            // quick presses can overlap.
            make_object(kPHit + b, mark.hit, 18, 0, mark.start, mark.stay, true);
        }
    }
}

bool TaskOptionControl::on_cursor_v(int32_t)
{
    if (row < 0 || row > 8 || row_disabled[row]) return false;
    // Column and its limits are shared by all rows and must be reloaded for the row just entered:
    // 0 to 5 without wrap for the preset, 0 to 7 with wrap for an action.
    if (row == 0) {
        column = preset;
        set_preset_arrows();
        last_column = 5;
        wrap_columns = 0;
    } else {
        // Row 0 is the preset, so button rows are shifted by one: row 3 edits
        // assignments[preset][2].
        column = assignments[preset][row - 1];
        cursor.set_arrow(-1, true);
        cursor.set_arrow(1, true);
        last_column = kOptionActionCount - 1;
        wrap_columns = 1;
    }
    play_cursor_sound();
    return true;
}

bool TaskOptionControl::on_cursor_h(int32_t delta)
{
    if (row == 0) {
        // Only the index changes; the rows below then show that preset's own assignments,
        // including edits made to it earlier in this visit.
        preset = column;
        set_preset_arrows();
    } else if (row >= 1 && row <= 8) {
        // Duplicates are not checked, so two buttons may carry the same action.
        assignments[preset][row - 1] = column;
    } else {
        return false;
    }
    cursor.hit_arrow(delta);
    play_cursor_sound();
    return true;
}

void TaskOptionControl::on_decide(int32_t pad_index)
{
    // Without ready storage the screen stays open, since closing it leads to the store and save in
    // dest().
    if (!user_storage_ready()) return;
    TaskCsMenu::on_decide(pad_index);
    close_windows();
    edit_window.close();
    test_window.close();
    cursor.release();
    closing = 1;
}

// Overrides the base handler with nothing, so the cancel button does not close the screen;
// deciding does.
void TaskOptionControl::on_cancel(int32_t) {}

bool TaskOptionControl::dest()
{
    // Catches edits made after the last apply(), or made without ever opening the test view.
    if (store()) changed = 1;
    if (changed) {
        // The full option screen calls the save directly with the player's pad, while the other
        // open modes only file a request.
        if (open_mode == 0) save_user_data(true, get_player_pad(pad));
        else request_user_data_save();
    }
    TaskCsMenu::dest();
    edit_window.reset();
    test_window.reset();
    cursor.release();
    for (int32_t n = 0; n < 10; ++n) free_object(n);
    return true;
}

void TaskOptionControl::disp()
{
    CsDrawLayer2 layer;
    int32_t title = 754;
    // In play mode 4 the title names the player's side, 814 for slot 1 and 813 otherwise, except
    // in MODE_CS_TERM.
    if (get_play_mode() == 4 && get_mode_state()->mode != MODE_CS_TERM)
        title = find_player_by_pad_row(pad) == 1 ? 814 : 813;
    if (edit_window.is_open()) {
        option_print(edit_window, "p_small_head_lt", 0.0f, title, kCsColorTitle, 0);
        CsLayerPos pos{};
        if (edit_window.get_layer_pos(&pos, "p_ctrl_typesel_ct", true, nullptr)) {
            CsTextPrinter printer(18, row == 0 ? kCsColorSelected : kCsColorNormal, pos.opacity);
            // The six preset names are consecutive strings, 861 to 866.
            const char* name = string_array_get(861 + preset);
            printer.print_at(pos.x, pos.y, app::kPrintCentreCursor, name);
            if (row == 0) {
                CsLayerPos at{};
                if (edit_window.get_layer_pos(&at, "p_txt_00_lt", true, nullptr)) edit_window.put_cursor(at.x, at.y);
                // The width stays 0 for a missing name; otherwise it tells the cursor how far
                // apart to place its arrows.
                float w = 0.0f, h = 0.0f;
                if (name) printer.gc.measureString(name, -1, 0.0f, &w, &h);
                cursor.update_lr(pos.x, pos.y, 0, 18, w);
            }
        }
        CsLayerPos top{}, right{};
        if (edit_window.get_layer_pos(&top, "p_txt_01_lt", true, nullptr)) {
            // Without the right-hand layer the values fall back to the x of the labels.
            const float value_x = edit_window.get_layer_pos(&right, "p_txt_03_rt", true, nullptr) ? right.x : top.x;
            float y = top.y;
            // All rows hang from one layer at a fixed step of 36, so row 3 is drawn 72 below row
            // 1.
            for (int32_t r = 1; r <= 8; ++r, y += kLineStep) {
                const bool selected = r == row;
                CsTextPrinter printer(18, selected ? kCsColorSelected : kCsColorNormal, top.opacity);
                printer.print_at(top.x, y, 0, string_array_get(kRowLabels[r - 1]));
                const char* action = string_array_get(kActions[assignments[preset][r - 1]].name);
                printer.print_at(value_x, y, app::kPrintRight, action);
                if (selected) {
                    edit_window.put_cursor(top.x, y);
                    float w = 0.0f, h = 0.0f;
                    if (action) printer.gc.measureString(action, -1, 0.0f, &w, &h);
                    cursor.update_lr(value_x, y, 4, 18, w);
                }
            }
        }
        if (edit_window.get_layer_pos(&pos, "p_ctrl_come_and_go_ct", true, nullptr)) {
            // A std::string must not be built from a null pointer, so a missing string becomes
            // empty text.
            std::string text = string_array_get(827) ? string_array_get(827) : "";
            text += ":";
            text += string_array_get(867) ? string_array_get(867) : "";
            CsTextPrinter printer(18, kCsColorNormal, pos.opacity);
            printer.print_at(pos.x, pos.y, app::kPrintCentreCursor, text.c_str());
        }
    }
    if (test_window.is_open()) {
        option_print(test_window, "p_small_head_lt", 0.0f, title, kCsColorTitle, 0);
        option_print(test_window, "p_ctrl_come_and_go_ct", 0.0f, 868, kCsColorNormal, app::kPrintCentreCursor);
    }
}
