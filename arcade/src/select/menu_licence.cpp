// The licence challenge's stage menu "LICENCECHALLENGE MENU" with its congratulation window and
// its area choice.
#include <cstdio>

#include "arcade/src/aet/spr_args.h"
#include "arcade/src/select/menu_tree.h"
#include "cs/licence_challenge.h"
#include "cs/string_array.h"
#include "cs/system_data.h"
#include "port/cs_pad.h"

namespace {

// Runs the 50-stage list of the licence challenge and the two windows that can stand over it.
// init() restores the scroll position and may raise the congratulation; ctrl() holds the list back
// while a window waits for its decision. Deciding or cancelling only starts the closing, and a
// later ctrl() sees the frame closed, starts play if a stage was decided and reports the end.
// Progress is read from the first user's lc_progress block, whose byte 1 is written by the area
// choice and read back by the list.
constexpr int32_t kStages = 50;
constexpr int32_t kShown = 5;
constexpr uint32_t kDifficultyMask = 8;

// Fetched anew on each call, so a change of area or progress shows up at the next read without a
// cached copy to refresh.
const uint8_t* user_block() { return get_system_data()->users[0].lc_progress; }
bool expert_area() { return user_block()[1] != 0; }
int32_t cleared_count() { return lc_cleared_count(user_block()); }
int32_t current_class() { return lc_class_of_count(cleared_count()); }

void put_mark(int32_t id, uint32_t flags, int32_t priority, float x, float y)
{
    SprArgs args;
    args.id = id;
    args.flags = flags;
    args.priority = priority;
    args.position[0] = x;
    args.position[1] = y;
    spr_put(args);
}

}  // namespace

void reset_licence_challenge_menu(TaskMenuArcadeLicenceChallenge* menu)
{
    if (!menu) return;
    menu->row = 0;
    menu->first_visible = 0;
    menu->decided = 0;
    // -1 means no count has been seen yet: the next init() then records the current count without
    // scrolling the list.
    menu->count_seen = -1;
    lc_load_progress();
}

// ---- the stage menu ------------------------------------------------------------------------

void TaskMenuArcadeLicenceChallenge::refresh_locked()
{
    for (int32_t n = 0; n < kStages; ++n) locked[n] = lc_stage_unlocked(n) ? 0 : 1;
}

void TaskMenuArcadeLicenceChallenge::set_arrows()
{
    const int32_t c = cleared_count();
    // The list may scroll one stage past the cleared count, up to the last stage. With 7 cleared
    // shown_to is 8, so the down arrow goes out at first_visible = 3, where the five rows end at
    // index 7.
    const int32_t shown_to = c + 1 < kStages ? c + 1 : kStages;
    arrows.set_arrow(-1, first_visible > 0);
    arrows.set_arrow(1, first_visible + kShown < shown_to);
}

bool TaskMenuArcadeLicenceChallenge::init()
{
    menu_family_start(this);
    if (row > kStages - 1) row = 0;
    if (first_visible > kStages - 1) first_visible = 0;
    last_row = kStages - 1;
    wrap_rows = 0;
    refresh_locked();
    arrows.init();
    head_window.init();
    head_window.priority = 14;
    head_window.open(46);
    ending = 0;
    difficulty_open = 0;
    const uint8_t* snapshot = lc_progress_block();
    // The congratulation appears when byte 3 is set in the user block but not in the block from
    // lc_progress_block(); a null block counts as not set. The comparison comes before the
    // lc_load_progress call below.
    if (user_block()[3] != 0 && !(snapshot && snapshot[3] != 0)) start_task(&all_clear_window, "ALL CLEAR INFO WIN");
    const int32_t c = cleared_count();
    if (!expert_area() && c <= 49) {
        // A first visit only notes the count. A later visit with a higher count may scroll the
        // list to bring the newly opened stage into view.
        if (count_seen < 0) {
            count_seen = c;
        } else if (count_seen < c) {
            count_seen = c;
            int32_t first_locked = 0;
            for (int32_t n = 0; n < kStages; ++n)
                if (locked[n]) {
                    first_locked = n;
                    break;
                }
            // Scrolls one line at most. With first_visible = 0 and index 6 the first locked one, 6
            // > 5 moves the view to indices 1 to 5, so the open stage 5 shows; with index 5
            // locked, 0 to 4 already fit. If no stage is locked, first_locked stays 0 and nothing
            // moves.
            if (first_locked - first_visible > 5) ++first_visible;
        }
    }
    set_arrows();
    lc_load_progress();
    return true;
}

void TaskMenuArcadeLicenceChallenge::close_all()
{
    close_windows();
    head_window.close();
    arrows.release();
    // Stops input handling in ctrl() while the frame plays its closing; the task ends only when
    // ctrl() finds it closed.
    ending = 1;
}

bool TaskMenuArcadeLicenceChallenge::ctrl()
{
    bool result = false;
    const bool closed = menu_step_begin(this, &head_window, nullptr);
    refresh_locked();
    // An undecided congratulation holds the whole list, though its frame has already been updated
    // for this step. The early return has to give both pads back first.
    if (is_task_registered(&all_clear_window) && !all_clear_window.decided) {
        menu_pads_both();
        return false;
    }
    const int32_t klass = current_class();
    if (klass > 10 && is_task_registered(&difficulty_window) && difficulty_open) {
        if (!difficulty_window.decided) {
            menu_pads_both();
            return false;
        }
        // Clearing the flag lets the list run again from this same step and lets the window be
        // opened another time.
        difficulty_open = 0;
    }
    if (closed) {
        // Cancelling and deciding both end the menu here; `decided` tells them apart, and only a
        // decision starts play. The stage index is handed over before the play mode starts.
        result = true;
        if (decided) {
            lc_set_current_index(row);
            PlayModeRequest request;
            request.set(220, 220, 45, 2);
            start_play_mode(2, request, 2, false);
        }
    }
    if (!ending) {
        TaskCsMenu::ctrl();
        // `ending` and `decided` are tested again because the base ctrl() just above can have
        // handled a decision or a cancel. The area choice opens only above class 10, which is also
        // where the button guide below changes from 3 to 36.
        if (klass > 10 && !ending && !decided && !difficulty_open && get_pad_with_buttons(kDifficultyMask, false) >= 0) {
            start_task(&difficulty_window, "DIFFICULTY CHANGE WINDOW");
            difficulty_open = 1;
        }
        set_explain_id(127);
        set_control_id(klass <= 10 ? 3 : 36);
    }
    menu_pads_both();
    return result;
}

bool TaskMenuArcadeLicenceChallenge::on_cursor_v(int32_t delta)
{
    // A locked row is refused before the scroll position or the arrows change.
    if (row < 0 || row >= kStages || locked[row]) return false;
    if (delta < 0 && row < first_visible) --first_visible;
    // `row` already holds the new position here. Moving from 6 to 7 with first_visible = 2 gives 5
    // > 4, so the view becomes 3 to 7. One line per call is enough because the cursor moves a
    // single row at a time.
    if (delta > 0 && row - first_visible > kShown - 1) ++first_visible;
    set_arrows();
    arrows.hit_arrow(delta);
    return TaskCsMenu::on_cursor_v(delta);
}

void TaskMenuArcadeLicenceChallenge::on_decide(int32_t pad)
{
    TaskCsMenu::on_decide(pad);
    close_all();
}

void TaskMenuArcadeLicenceChallenge::on_cancel(int32_t pad)
{
    TaskCsMenu::on_cancel(pad);
    close_all();
}

bool TaskMenuArcadeLicenceChallenge::dest()
{
    TaskCsMenu::dest();
    head_window.reset();
    // Both windows were registered by address from this menu, so they are taken down with it.
    kill_task(&all_clear_window);
    kill_task(&difficulty_window);
    lc_load_progress();
    arrows.release();
    return true;
}

void TaskMenuArcadeLicenceChallenge::disp()
{
    if (!head_window.is_open()) return;
    CsDrawLayer2 layer;
    const bool under = (is_task_registered(&all_clear_window) && !all_clear_window.decided) ||
                       (is_task_registered(&difficulty_window) && !difficulty_window.decided);
    // The text drops from 18 to 16 while a window waits above it, so that the window's own text,
    // drawn at 18, stays on top.
    const int32_t priority = under ? 16 : 18;
    CsLayerPos pos;
    if (head_window.get_layer_pos(&pos, "p_small_head_lt", true, nullptr)) {
        char title[256];
        // Either string may be null, and printing null through "%s" is undefined, so an empty text
        // takes its place.
        const char* main = string_array_get(416);
        if (expert_area()) {
            const char* area = string_array_get(423);
            std::snprintf(title, sizeof title, "%s(%s)", main ? main : "", area ? area : "");
        } else {
            std::snprintf(title, sizeof title, "%s", main ? main : "");
        }
        CsTextPrinter printer(priority, kCsColorTitle, pos.opacity);
        printer.print_at(pos.x, pos.y, 0, title);
    }
    CsLayerPos up, down;
    if (head_window.get_layer_pos(&up, "p_yaji_up_c", false, nullptr) &&
        head_window.get_layer_pos(&down, "p_yaji_down_c", false, nullptr))
        arrows.update(up.x, up.y, down.x, down.y, 16, "newcsr_ud_hit", true);

    CsLayerPos left, right;
    if (!head_window.get_layer_pos(&left, "p_txt_01_lt", false, nullptr)) return;
    if (!head_window.get_layer_pos(&right, "p_txt_03_rt", false, nullptr)) right = left;
    for (int32_t i = 0; i < kShown; ++i) {
        const int32_t s = first_visible + i;
        // Stops short at the end of the list: from first_visible = 47 only indices 47, 48 and 49
        // are drawn.
        if (s >= kStages) break;
        const float y = left.y + 43.0f * float(i);
        const bool selected = s == row;
        const float alpha = locked[s] ? 0.5f : left.opacity;
        CsTextPrinter printer(priority, selected ? kCsColorSelected : kCsColorNormal, alpha);
        char number[16];
        std::snprintf(number, sizeof number, "%02d.", s + 1);
        // A second printer, so that the number's spacing settings do not carry over to the stage
        // name.
        CsTextPrinter numbers(priority, selected ? kCsColorSelected : kCsColorNormal, alpha);
        numbers.font.setSpacingType(0);
        numbers.font.character_spacing = 0.0f;
        numbers.print_at(left.x, y, 0, number);
        float w = 0.0f, h = 0.0f;
        // The width of a fixed sample text sets where the names start, which keeps them in one
        // column whatever the number measures.
        printer.gc.measureString("leng", -1, 0.0f, &w, &h);
        printer.print_at(left.x + w, y, 0, locked[s] ? "???" : string_array_get(lc_stage_name_id(s)));
        if (selected) head_window.put_cursor(left.x, y);
        // Asked with the stage's own step count; the answer chooses between the mark and the
        // dashes.
        if (lc_stage_cleared(s, lc_stage_step_count(s))) {
            put_mark(54397, 0x100000, priority, right.x, y);
        } else {
            CsTextPrinter dash(priority, selected ? kCsColorSelected : kCsColorTitle, alpha);
            dash.print_at(right.x, y, 2, "--");
        }
    }
}

// ---- the congratulation --------------------------------------------------------------------

bool CTaskAllClearInfoWindow::init()
{
    menu_family_start(this);
    row = 0;
    window.init();
    window.priority = 16;
    window.open(48);
    ending = 0;
    return true;
}

bool CTaskAllClearInfoWindow::ctrl()
{
    const bool closed = menu_step_begin(this, &window, nullptr);
    // The window finishes only when it has been decided and its frame has closed. The stage menu
    // looks at `decided` alone, so it resumes while this frame is still closing.
    const bool result = closed && decided;
    if (!ending) {
        TaskCsMenu::ctrl();
        set_control_id(21);
    }
    menu_pads_both();
    return result;
}

void CTaskAllClearInfoWindow::on_decide(int32_t pad)
{
    TaskCsMenu::on_decide(pad);
    close_windows();
    window.close();
    ending = 1;
}

// Left empty so that cancel does not close the window; the stage menu waits for a decision.
void CTaskAllClearInfoWindow::on_cancel(int32_t) {}

bool CTaskAllClearInfoWindow::dest()
{
    TaskCsMenu::dest();
    window.reset();
    return true;
}

void CTaskAllClearInfoWindow::disp()
{
    if (!window.is_open()) return;
    CsDrawLayer2 layer;
    CsLayerPos pos;
    if (window.get_layer_pos(&pos, "p_cong_txt_ct", true, nullptr)) {
        CsTextPrinter printer(18, kCsColorTitle, pos.opacity);
        printer.font.setFont(2);
        printer.font.line_spacing = 0.0f;
        printer.print_at(pos.x, pos.y, 4, "CONGRATULATIONS!");
    }
    if (window.get_layer_pos(&pos, "p_txt_center_ct", false, nullptr)) {
        CsTextPrinter printer(18, kCsColorNormal, pos.opacity);
        printer.print_at(pos.x, pos.y, 4, string_array_get(455));
    }
}

// ---- the area choice -----------------------------------------------------------------------

bool CTaskDifficultyChangeWindow::init()
{
    // Saved before the shared start runs the base init, so the cursor can return to the row used
    // last time. A value other than 0 or 1 becomes 0.
    const int32_t kept = row;
    menu_family_start(this);
    row = kept >= 0 && kept <= 1 ? kept : 0;
    last_row = 1;
    wrap_rows = 0;
    row_state[0] = row_state[1] = 0;
    list_window.init();
    list_window.priority = 16;
    list_window.open(14);
    head_window.init();
    // Comes after the list is opened, because the title frame takes its position from the list.
    menu_open_head_over_list(&head_window, &list_window, 26);
    ending = 0;
    return true;
}

bool CTaskDifficultyChangeWindow::ctrl()
{
    const bool closed = menu_step_begin(this, &head_window, &list_window);
    const bool result = closed;
    // The area is written only after both frames have closed on a decision: row 1 sets the byte
    // that expert_area() reads, row 0 clears it.
    if (result && decided) get_system_data()->users[0].lc_progress[1] = row == 1 ? 1 : 0;
    if (!ending) {
        TaskCsMenu::ctrl();
        set_control_id(0);
    }
    menu_pads_both();
    return result;
}

bool CTaskDifficultyChangeWindow::on_cursor_v(int32_t delta)
{
    // A row with a nonzero state refuses the cursor; disp() draws the same rows dimmed.
    if (row_state[row] != 0) return false;
    return TaskCsMenu::on_cursor_v(delta);
}

void CTaskDifficultyChangeWindow::on_decide(int32_t pad)
{
    TaskCsMenu::on_decide(pad);
    menu_close_frames(this, &head_window, &list_window);
    ending = 1;
}

// Cancel does nothing here either, so one of the two areas has to be decided.
void CTaskDifficultyChangeWindow::on_cancel(int32_t) {}

bool CTaskDifficultyChangeWindow::dest()
{
    TaskCsMenu::dest();
    head_window.reset();
    list_window.reset();
    return true;
}

void CTaskDifficultyChangeWindow::disp()
{
    menu_draw_small_title(&head_window, string_array_get(419));
    const MenuRowLine rows[2] = {{string_array_get(422), nullptr, row == 0, row_state[0] != 0},
                                 {string_array_get(423), nullptr, row == 1, row_state[1] != 0}};
    // One line is skipped because the title frame was placed on the list's first text position. No
    // arrows are passed, as the rows carry no values.
    menu_draw_rows(&list_window, rows, 2, 1, nullptr);
}
