// The free-training pause menu and its sub-pages.
#include "arcade/src/training/trn_free_pause.h"

#include "arcade/src/aet/aet_obj_param.h"
#include "cs/data_selector.h"
#include "cs/string_array.h"
#include "arcade/src/training/training_start.h"
#include "arcade/src/training/training_systems.h"
#include "arcade/src/training/trn_ai.h"
#include "arcade/src/training/trn_free_mng.h"
#include "arcade/src/training/trn_vs.h"
#include "port/cs_pad.h"

namespace {

// The one pause task of the program, owned here: create_trn_free_pause_task() makes it and
// destroy_trn_free_pause_task() deletes it. The free functions below test it for null, so a call
// outside that span does nothing or returns false.
TaskTrnFreePause* g_pause = nullptr;

// The reset button is read in two states of ctrl(): during free play (0) and during playback (15).
// Both restart the fighters from the start positions.
constexpr uint32_t kFreeResetMask = 0x100;
constexpr uint32_t kFreePauseMask = 0x200;
constexpr int32_t kFreePauseScene = 678;
// Distance between two lines of the pause list. disp() skips one extra line, another 36 units,
// wherever the group number rises.
constexpr float kFreePausePitch = 36.0f;

// A sub-page's result: 3 while it runs.
int32_t page_result(const TrnMenuBase& menu) { return is_task_registered(&menu) ? 3 : menu.result; }

// ---- option tables ----

constexpr TrnMenuOption kModeOptions[] = {{564, 173, 9},  {565, 174, 10}, {566, 175, 10}, {567, 176, 10},
                                          {568, 177, 10}, {569, 178, 10}, {570, 179, 11}};
// Each entry is label id, help id, value. The values are not in screen order: the third entry has
// value 3 and the fourth value 2, so code must read this row by value, not by index.
constexpr TrnMenuOption kGuardOptions[] = {{572, 180, 0}, {573, 181, 1}, {575, 183, 3}, {574, 182, 2}};
// Value and index differ here too; the first entry has value 1. The last two, 16 and 17, are the
// ones that unlock the counter row in TrnFreeCpu::on_frame().
constexpr TrnMenuOption kReactionOptions[] = {{577, 184, 1},  {578, 185, 0},  {579, 186, 2},  {580, 187, 11},
                                              {581, 188, 12}, {582, 189, 5},  {583, 190, 4},  {584, 191, 8},
                                              {585, 192, 9},  {586, 193, 10}, {587, 194, 13}, {588, 195, 14},
                                              {589, 196, 15}, {590, 197, 16}, {591, 198, 17}};
// The values are bit positions: apply_dummy_settings() passes 1 << value, so the three entries
// give 32, 16 and 1.
constexpr TrnMenuOption kCounterOptions[] = {{593, 199, 5}, {594, 200, 4}, {598, 204, 0}};
// Both entries have the value -1, so the value cannot tell them apart. apply_dummy_settings() goes
// by the committed index, where index 0 means true.
constexpr TrnMenuOption kRecoveryOptions[] = {{600, 205, -1}, {601, 206, -1}};
// This row and the defaults row below have a single entry and work as buttons: on_decide()
// recognises them by row number, and their value -1 plays no part.
constexpr TrnMenuOption kDetailPageOption[] = {{602, 207, -1}};
constexpr TrnMenuOption kDefaultsOption[] = {{555, 171, -1}};

// The detail page: every option's value is its index.
struct DetailRow {
    int32_t label;
    // Label id of the first option; the others follow without gaps. Row 0 has seven options from
    // 604, so they use 604 to 610.
    int32_t first;
    // At most 8, the width of DetailTables::options. Row 5 already fills all eight places.
    int32_t count;
    int32_t help;
};
// The order is a contract with apply_detail_settings(), which reads rows 0 to 6 by number. Moving
// a row here means moving its setter there.
constexpr DetailRow kDetailRows[7] = {{603, 604, 7, 208}, {611, 612, 3, 209}, {615, 616, 5, 210}, {621, 622, 4, 211},
                                      {626, 627, 4, 212}, {631, 632, 8, 213}, {640, 641, 4, 214}};
struct DetailTables {
    TrnMenuOption options[7][8];
    DetailTables()
    {
        // Builds the entries from the compact rows. For r = 1, k = 2 the result is label 612 + 2 =
        // 614, help 209, value 2. Places past a row's count are not filled, and add_row() is given
        // the real count so that they stay out of the menu.
        for (int32_t r = 0; r < 7; ++r)
            for (int32_t k = 0; k < kDetailRows[r].count; ++k)
                options[r][k] = {kDetailRows[r].first + k, kDetailRows[r].help, k};
    }
};
// Lives as long as the program, so the pointers handed to add_item() stay valid. It is filled by a
// constructor, so no TrnFreeDetail may be built by a static initialiser that runs before it.
const DetailTables kDetail;

constexpr TrnMenuOption kPositionOptions[] = {{652, 216, 0}, {653, 217, 1}, {654, 218, 2}};
constexpr TrnMenuOption kStartOptions[] = {{656, 219, 0}, {657, 220, 1}};
constexpr TrnMenuOption kSwapOptions[] = {{659, 221, 0}, {660, 222, 1}};

// The label and guide setters act on the item added last, so they must follow add_item() directly.
// A negative guide leaves the item's guide as add_item() made it; 0 is a real value and is set.
void add_row(TrnMenuBase* menu, const TrnMenuOption* options, int32_t count, int32_t label, int32_t guide)
{
    menu->add_item(-1, options, count, 0);
    menu->set_last_item_label(label);
    if (guide >= 0) menu->set_last_item_guide(guide);
}

// Shared look of the dummy settings page and its detail page. The position and record pages use
// other layers and fill these fields themselves.
void set_up_page(TrnMenuBase* menu, int32_t title, const char* window, int32_t group1_line)
{
    menu->title_id = title;
    menu->title_layer = "p_small_head_lt";
    menu->window_scene = kFreePauseScene;
    menu->window_layer = window;
    menu->label_layer = "p_txt_01_lt";
    menu->value_layer = "p_txt_03_rt";
    menu->group1_line = group1_line;
}

// Opens a yes/no window that listens to the training player's pad row. The fields are filled after
// setup() and before the task starts. Callers poll get_answer(): negative means still open, 0
// accepts, any other answer declines.
void ask_question(TaskWindowInformation* window, int32_t text, const char* name)
{
    window->setup();
    window->set_yes_no(1);
    window->pads = get_player_pad_row(get_training_player_side());
    window->text = string_array_get(text);
    start_task(window, name);
}

}  // namespace

// ---- the entry window ---------------------------------------------------------------------

bool TrnFreeEntryInfo::init()
{
    keep_primary_pads();
    // The window is a member of the dummy settings page and is started again and again, so the
    // flags of the last run must be cleared before interlude_done() reads `joined`.
    cancelled = joined = closing = 0;
    yes_no = 0;
    text = string_array_get(1052);
    return TaskWindowInformation::init();
}

bool TrnFreeEntryInfo::ctrl()
{
    // Both windows are updated before any early return, so that their opening and closing go on in
    // the frames that take no input.
    message_window.update();
    guide_window.update();
    // After a choice the task stays alive until both windows have closed; only then does it report
    // its end.
    if (closing) return message_window.is_closed() && guide_window.is_closed();
    if (!message_window.is_open() || !guide_window.is_open()) return false;
    // Cancel is tested first, so it wins when a pad joins in the same frame.
    if (get_cancel_pad() >= 0) {
        play_cancel_sound();
        cancelled = 1;
    } else if (get_player_pad(1) >= 0) {
        play_decide_sound();
        joined = 1;
    } else {
        // Pads are reassigned only in frames with neither a cancel nor a press from player 1, and
        // the window goes on waiting.
        update_pad_assignment();
        return false;
    }
    decided = 1;
    closing = 1;
    message_window.close();
    guide_window.close();
    return false;
}

bool TrnFreeEntryInfo::dest() { return TaskWindowInformation::dest(); }

void TrnFreeEntryInfo::disp()
{
    CsDrawLayer2 layer;
    if (message_window.is_open() && text) {
        CsLayerPos top_left{}, bottom_right{};
        message_window.get_layer_pos(&top_left, "p_txt_01_lt", true, nullptr);
        message_window.get_layer_pos(&bottom_right, "p_txt_02_rb", false, nullptr);
        CsTextPrinter printer(priority + 2, kCsColorNormal, top_left.opacity);
        const float h = printer.measure_height(text, bottom_right.x - top_left.x);
        // Centres the text between the two corner layers. With a top of 100, a bottom of 300 and a
        // text height of 60, y is (100 + 300 - 60) / 2 = 170, which leaves 70 above and below.
        printer.print_in(top_left.x, (top_left.y + bottom_right.y - h) / 2.0f, bottom_right.x - top_left.x, h,
                         app::kPrintWrap, text);
    }
    if (guide_window.is_open()) {
        CsLayerPos top{}, right{};
        guide_window.get_layer_pos(&top, "p_sousa_win_01_lt", false, nullptr);
        guide_window.get_layer_pos(&right, "p_sousa_win_02_rb", false, nullptr);
        CsTextPrinter(priority + 1, kCsColorNormal, top.opacity)
            .print_at(right.x, top.y, app::kPrintRight, string_array_get(6));
    }
}

// ---- the detail page ----------------------------------------------------------------------

TrnFreeDetail::TrnFreeDetail()
{
    set_up_page(this, 602, "detail_set_win", 8);
    for (int32_t r = 0; r < 7; ++r) add_row(this, kDetail.options[r], kDetailRows[r].count, kDetailRows[r].label, 0);
    // Rows added from here on belong to the second group, so this must come after the seven
    // setting rows and before the defaults row.
    next_group = 1;
    add_row(this, kDefaultsOption, 1, kStringArrayNone, 0);
}

void TrnFreeDetail::on_decide(int32_t)
{
    // Row 7 is the defaults row. It commits nothing and asks first, with the window kept on
    // screen; deciding on any other row accepts the whole page with result 1.
    if (row == 7) {
        interlude_arg = 7;
        keep_window = keep_windows = 1;
        state = 7;
        return;
    }
    commit();
    play_decide_sound();
    result = 1;
    state = 3;
}

void TrnFreeDetail::begin_interlude() { ask_question(&dialog, 1094, "FREE_DETAIL_INIT"); }

bool TrnFreeDetail::interlude_done()
{
    const int32_t answer = dialog.get_answer();
    if (answer < 0) return false;
    if (answer == 0) load_defaults();
    return true;
}

// ---- the dummy settings page --------------------------------------------------------------

TrnFreeCpu::TrnFreeCpu()
{
    set_up_page(this, 551, "cpu_set_win", 6);
    // The order of these calls fixes the row numbers used elsewhere: 0 mode, 1 guard, 2 reaction,
    // 3 counter, 4 recovery, 5 detail page, 6 defaults. on_frame(), on_decide() and
    // apply_dummy_settings() all rely on them.
    add_row(this, kModeOptions, 7, 563, -1);
    add_row(this, kGuardOptions, 4, 571, -1);
    add_row(this, kReactionOptions, 15, 576, -1);
    add_row(this, kCounterOptions, 3, 592, -1);
    add_row(this, kRecoveryOptions, 2, 599, -1);
    next_group = 1;
    add_row(this, kDetailPageOption, 1, kStringArrayNone, -1);
    add_row(this, kDefaultsOption, 1, kStringArrayNone, -1);
}

// Works out anew which rows can be used from the current, not yet committed choices. It starts
// from a fixed state each time, with row 3 disabled and rows 1, 2 and 5 enabled, so nothing is
// left over from an earlier mode.
void TrnFreeCpu::on_frame()
{
    set_item_disabled(1, false, false);
    set_item_disabled(2, false, false);
    set_item_disabled(5, false, false);
    set_item_disabled(3, true, false);
    switch (item_current_value(0)) {
    case 9: {
        const int32_t guard = item_current_value(1);
        // Of the four guard values only 2 gets past this test, so under mode 9 it is the one
        // choice that disables the reaction row.
        if (guard != 0 && guard != 1 && guard != 3) set_item_disabled(2, true, false);
        break;
    }
    case 10:
        set_item_disabled(1, true, false);
        set_item_disabled(2, true, false);
        break;
    // Mode 11 also shuts the detail row. on_button_b() refuses the same mode, so the shortcut
    // cannot get round the disabled row.
    case 11:
        set_item_disabled(1, true, false);
        set_item_disabled(2, true, false);
        set_item_disabled(5, true, true);
        break;
    default: break;
    }
    const int32_t reaction = item_current_value(2);
    // The reaction row must itself be enabled. Otherwise a reaction of 16 chosen earlier would
    // open the counter row under mode 10, where reactions are disabled.
    if (!is_item_disabled(2) && (reaction == 16 || reaction == 17)) set_item_disabled(3, false, false);
}

void TrnFreeCpu::update_guide()
{
    // The base class runs first because the control id set below has to replace its choice.
    TrnMenuBase::update_guide();
    set_control_id(item_current_value(0) == 11 ? 0 : 47);
}

// Leaves the list for a step of its own. `arg` selects the branch in begin_interlude() and
// interlude_done(): 5 the detail page, 6 the defaults question, -1 the entry window. `keep` leaves
// this page's window visible meanwhile.
void TrnFreeCpu::interlude(int32_t arg, bool keep)
{
    interlude_arg = arg;
    keep_window = keep_windows = keep ? 1 : 0;
    state = 7;
}

void TrnFreeCpu::on_decide(int32_t)
{
    // The two button rows come before the mode test, so the defaults question can still be reached
    // in mode 11. Deciding on a setting row in mode 11 does not commit yet: a second pad has to
    // join first.
    if (row == 5) return interlude(5, false);
    if (row == 6) return interlude(6, true);
    if (item_current_value(0) == 11) return interlude(-1, false);
    commit();
    play_decide_sound();
    result = 1;
    state = 3;
}

bool TrnFreeCpu::on_button_b(int32_t)
{
    if (item_current_value(0) == 11) return false;
    interlude(5, false);
    return true;
}

void TrnFreeCpu::on_init()
{
    // The detail page is a member, not a row of the base menu, so its cursor is put back to its
    // saved row here.
    detail_menu.row = detail_menu.saved_row;
    dialog.setup();
    entry.setup();
}

void TrnFreeCpu::reset_all()
{
    TrnMenuBase::reset_all();
    // The base class knows nothing of the detail page; without this call its choices would survive
    // a reset.
    detail_menu.reset_all();
}

void TrnFreeCpu::reset_rows()
{
    set_row(0);
    detail_menu.set_row(0);
}

void TrnFreeCpu::begin_interlude()
{
    switch (interlude_arg) {
    case 5: start_task(&detail_menu, "TRN_FREE_DETAIL"); break;
    case 6: ask_question(&dialog, 1094, "FREE_CPU_INIT"); break;
    default: start_task(&entry, "FREE_CPU_ENTRY"); break;
    }
}

bool TrnFreeCpu::interlude_done()
{
    switch (interlude_arg) {
    // Only the end of the detail page matters here. What it committed is applied later, in state 6
    // of the pause task.
    case 5: return !is_task_registered(&detail_menu);
    case 6: {
        const int32_t answer = dialog.get_answer();
        if (answer < 0) return false;
        if (answer == 0) load_defaults();
        return true;
    }
    // Without a joined pad the page simply goes on, and mode 11 stays uncommitted.
    default:
        if (is_task_registered(&entry)) return false;
        if (entry.joined) {
            // A second pad joined: the page ends as decided.
            commit();
            result = 1;
            state = 3;
        }
        return true;
    }
}

// ---- the position page --------------------------------------------------------------------

TrnFreePos::TrnFreePos()
{
    title_id = 553;
    framed_title = 1;
    window_scene = kFreePauseScene;
    window_layer = "choice_win_04";
    label_layer = "p_txt_01_lt";
    value_layer = "p_txt_03_rt";
    add_row(this, kPositionOptions, 3, 651, 0);
    add_row(this, kStartOptions, 2, 655, 0);
    add_row(this, kSwapOptions, 2, 658, 0);
}

void TrnFreePos::on_decide(int32_t)
{
    // Commits only. The pause task sees result 1 in state 8 and then moves the fighters through
    // its apply_positions().
    commit();
    play_decide_sound();
    result = 1;
    state = 3;
}

// ---- the record page ----------------------------------------------------------------------

TrnFreeRec::TrnFreeRec()
{
    title_id = 552;
    title_layer = "p_small_head_lt";
    window_scene = kFreePauseScene;
    window_layer = "record_win";
    label_layer = "p_record_win_01_ct";
    value_layer = "p_record_win_01_ct";
    cursor.scene = kFreePauseScene;
    cursor.layer = "record_csr";
    cancel_allowed = 1;
    for (int32_t slot = 0; slot < 3; ++slot) {
        // The entries are members rather than constants because on_init() changes their labels to
        // match the takes. disp() reads the labels straight from this array.
        slot_options_[slot] = {645, 215, -1};
        add_row(this, &slot_options_[slot], 1, kStringArrayNone, 3);
    }
}

void TrnFreeRec::on_init()
{
    // Cleared at each opening, so an old request to record or play cannot be taken for a new one.
    action = 0;
    random = 0;
    const bool several = manager && manager->has_several_takes();
    for (int32_t slot = 0; slot < 3; ++slot) {
        const bool filled = manager && manager->has_take(slot);
        // An empty slot has label 645, a filled one its own: slot 1 gives 647. Without a manager
        // all slots count as empty.
        slot_options_[slot] = {filled ? 646 + slot : 645, 215, -1};
        // The guide follows what the buttons accept: 3 for an empty slot, 41 when this is the only
        // take, and 48 when several takes exist and on_button_a() can play at random.
        items[size_t(slot)].guide_id = !filled ? 3 : several ? 48 : 41;
    }
}

// Ends the page with a request. State 9 of the pause task reads `action`, and states 10 and 14
// pass `row` and `random` on to the manager.
void TrnFreeRec::close_with(int32_t what, bool random_play)
{
    action = what;
    random = random_play ? 1 : 0;
    commit();
    result = 1;
    state = 3;
}

void TrnFreeRec::on_decide(int32_t)
{
    play_decide_sound();
    // The three rows are the three slots, so `row` serves as the slot number. A filled slot asks
    // before it is overwritten; an empty one goes straight to recording.
    if (manager && manager->has_take(row)) {
        interlude_arg = row;
        keep_window = keep_windows = 1;
        state = 7;
        return;
    }
    close_with(1, false);
}

bool TrnFreeRec::on_button_b(int32_t)
{
    if (!manager || !manager->has_take(row)) return false;
    play_decide_sound();
    close_with(2, false);
    return true;
}

bool TrnFreeRec::on_button_a(int32_t)
{
    // Random playback needs several takes and also the cursor on a filled slot. Returning false
    // reports the button as unused.
    if (!manager || !manager->has_take(row) || !manager->has_several_takes()) return false;
    play_decide_sound();
    close_with(2, true);
    return true;
}

void TrnFreeRec::begin_interlude() { ask_question(&dialog, 1049, "FREE_REC_OVERWRITE"); }

bool TrnFreeRec::interlude_done()
{
    const int32_t answer = dialog.get_answer();
    if (answer < 0) return false;
    // Only a yes starts the recording; any other answer leads back to the list with the take
    // untouched.
    if (answer == 0) close_with(1, false);
    return true;
}

void TrnFreeRec::disp()
{
    if (state == 9 && !keep_window) return;
    if (!window) return;
    window->layout.clear();
    window->eval_layout(window_layer, -1.0f);
    CsDrawLayer2 draw_layer;
    if (const LayerStatus* at = aet_layout_find(window->layout, "p_small_head_lt")) {
        CsTextPrinter printer(19, kCsColorTitle, at->opacity);
        printer.print_at(at->position[0], at->position[1], 0, string_array_get(title_id));
    }
    static const char* const kLines[3] = {"p_record_win_01_ct", "p_record_win_02_ct", "p_record_win_03_ct"};
    for (int32_t slot = 0; slot < 3; ++slot) {
        const LayerStatus* at = aet_layout_find(window->layout, kLines[slot]);
        if (!at) continue;
        const bool is_cursor = slot == row;
        CsTextPrinter printer(19, is_cursor ? kCsColorSelected : kCsColorNormal, at->opacity);
        printer.print_at(at->position[0], at->position[1], app::kPrintCentreCursor,
                         string_array_get(slot_options_[slot].label_id));
        if (is_cursor) cursor.place(at, 18, 0.0f, 0.0f);
    }
}

// ---- the pause task -----------------------------------------------------------------------

void create_trn_free_pause_task()
{
    // A second call keeps the existing task and its menu choices.
    if (!g_pause) g_pause = new TaskTrnFreePause();
}

void destroy_trn_free_pause_task()
{
    delete g_pause;
    g_pause = nullptr;
}

TaskTrnFreePause* get_trn_free_pause_task() { return g_pause; }

void trn_free_pause_end_take()
{
    // Only raises a flag. ctrl() polls it in states 11 and 15, so the take is stopped there in the
    // usual order and not from within the caller.
    if (g_pause) g_pause->take_ended = 1;
}

bool trn_free_pause_apply_dummy_settings() { return g_pause && g_pause->apply_dummy_settings(); }

void trn_free_pause_apply_positions()
{
    if (g_pause) g_pause->apply_positions();
}

void reset_free_pause_menus()
{
    TaskTrnFreePause* p = g_pause;
    if (!p) return;
    p->reset_list();
    p->cpu_menu.reset_all();
    // The new default has to be in place before reset_all() returns the items to their defaults.
    p->display_menu.set_first_item_default_by_count();
    p->display_menu.reset_all();
    p->position_menu.reset_all();
    p->record_menu.reset_all();
}

void TaskTrnFreePause::reset_list()
{
    row = 0;
    state = 0;
    delay = 0;
    help.reset_text();
    control.reset_text();
    record_control.reset_text();
    // The texts are set after the resets, which would otherwise clear them again.
    control.text = string_array_get(3);
    record_control.text = string_array_get(649);
}

// Uses committed values, so changes on an open or cancelled detail page do not reach the dummy.
void TaskTrnFreePause::apply_detail_settings()
{
    if (!manager) return;
    const int32_t d = manager->partner_side;
    const TrnFreeDetail& m = cpu_menu.detail_menu;
    trn_ai_set_recovery(d, m.item_committed_value(0));
    trn_ai_set_throw_escape(d, m.item_committed_value(1));
    trn_ai_set_tech(d, m.item_committed_value(2));
    trn_ai_set_rise_attack(d, m.item_committed_value(3));
    trn_ai_set_stun_mash(d, m.item_committed_value(4));
    trn_ai_set_crumple(d, m.item_committed_value(5));
    trn_ai_set_special_mash(d, m.item_committed_value(6));
}

bool TaskTrnFreePause::apply_dummy_settings()
{
    if (!manager) return false;
    const int32_t d = manager->partner_side;
    const int32_t mode = cpu_menu.item_committed_value(0);
    // Five entries share mode 10, at indices 1 to 5, and the index tells them apart: the third
    // entry of the row, index 2, gives level 1. Every other mode passes 0.
    const int32_t level = mode == 10 ? cpu_menu.item_committed_index(0) - 1 : 0;
    trn_ai_set_mode(d, mode, level, 0, 0, 0);
    // Only mode 11 needs the second player's pad; any other mode goes back to the primary pads.
    if (mode != 11) keep_primary_pads();
    trn_ai_set_guard(d, cpu_menu.item_committed_value(1));
    trn_ai_set_reaction(d, cpu_menu.item_committed_value(2));
    const int32_t counter = cpu_menu.item_committed_value(3);
    // The range test keeps the shift valid; a value outside 0 to 5 gives an empty mask.
    trn_ai_set_counter_kind(d, counter >= 0 && counter <= 5 ? 1 << counter : 0);
    set_training_recover(cpu_menu.item_committed_index(4) == 0, true);
    apply_detail_settings();
    trn_ai_reset_all();
    // Tells the caller whether mode, guard or reaction changed. State 6 restarts the fighters only
    // then; counter, recovery and detail changes take effect without a restart.
    return cpu_menu.item_was_changed(0) || cpu_menu.item_was_changed(1) || cpu_menu.item_was_changed(2);
}

void TaskTrnFreePause::apply_positions()
{
    if (!manager) return;
    manager->set_free_positions(position_menu.item_committed_index(0), position_menu.item_committed_index(2) != 0);
    set_training_start_option(manager->player_side, position_menu.item_committed_index(1) != 0 ? 1 : 0);
    // Must come last, so that the restart uses the positions and start option set just above.
    training_vs_reset();
}

void TaskTrnFreePause::ask(int32_t text)
{
    const char* name = text == 1050 ? "FREE_PAUSE_SELCONF" : text == 1051 ? "FREE_PAUSE_SELCONF2" : "FREE_PAUSE_END";
    ask_question(&question, text, name);
}

void TaskTrnFreePause::close_guides()
{
    kill_task(&help);
    kill_task(&control);
}

bool TaskTrnFreePause::init()
{
    // ctrl() ends the task in its first call when there is no manager, so `manager` must be set
    // before the task starts.
    if (!manager) return true;
    state = 0;
    decided = 0;
    pause_pad = -1;
    row = 0;
    item_count = kTrnFreePauseItemCount;
    items = trn_free_pause_items;
    take_ended = 0;
    if (!layer) layer = std::make_unique<TrnAet>(kFreePauseScene);
    command_list.clear();
    command_list.setup(manager->player_side);
    if (!cursor.aet) cursor.aet = std::make_unique<TrnAet>(cursor.scene);
    reset_list();
    // Mode 11 depends on a second pad that joined in an earlier run. The row therefore falls back
    // to its first choice before the settings are applied below.
    if (cpu_menu.item_committed_value(0) == 11) cpu_menu.set_item_choice(0, 0);
    display_menu.apply();
    apply_dummy_settings();
    apply_positions();
    return true;
}

int32_t TaskTrnFreePause::trn_free_pause_item_none() { return 23; }

int32_t TaskTrnFreePause::trn_free_pause_open_cpu()
{
    start_task(&cpu_menu, "TRN_FREE_CPU");
    return 6;
}

int32_t TaskTrnFreePause::trn_free_pause_open_rec()
{
    // Lowered before each visit to the page, or the end of the last take would stop the next one
    // at once. States 13 and 17 also come through here after a take.
    take_ended = 0;
    record_menu.manager = manager;
    start_task(&record_menu, "TRN_FREE_REC");
    return 9;
}

int32_t TaskTrnFreePause::trn_free_pause_open_list()
{
    command_list.browse_only = 1;
    command_list.usability_mode = 0;
    start_task_pri(&command_list, "TRN_CMD_LIST", 0);
    return 18;
}

int32_t TaskTrnFreePause::trn_free_pause_open_disp()
{
    if (manager && (manager->player_side == 0 || manager->player_side == 1)) {
        display_menu.player = uint32_t(manager->player_side);
        start_task_pri(&display_menu, "TRN_FREE_DISP", 2);
    }
    return 7;
}

int32_t TaskTrnFreePause::trn_free_pause_open_pos()
{
    start_task(&position_menu, "TRN_FREE_POS");
    return 8;
}

// The options are opened for the pad that paused, so without one the menu returns to its list.
int32_t TaskTrnFreePause::trn_free_pause_item_none2() { return pause_pad < 0 ? 1 : 19; }

int32_t TaskTrnFreePause::trn_free_pause_selconf()
{
    ask(1050);
    return 25;
}

int32_t TaskTrnFreePause::trn_free_pause_selconf2()
{
    ask(1051);
    return 25;
}

int32_t TaskTrnFreePause::trn_free_pause_end_confirm()
{
    ask(1009);
    return 25;
}

// The states form groups: 0 is play, 1 to 5 open, run and close the list, 6 to 9 wait for
// sub-pages, 10 to 13 record, 14 to 17 play back, 18 waits for the command list, 19 to 22 handle
// the options, 23 and 24 lead back to play, and 25 to 28 ask and end the run. Only 26 to 28 finish
// the task, apart from the missing manager or layer below.
bool TaskTrnFreePause::ctrl()
{
    if (!manager || !layer) return true;
    const int32_t side = get_training_player_side();
    const int32_t own_pad = get_player_pad_row(side);
    // Input is limited to the training player's own pad for this call; the line after the switch
    // sets the mode back to 2.
    set_pad_enable_mode(own_pad);
    // The pause button counts on either player's pad. The index is a player slot: the options
    // opened for it read that slot's pad, so a pad no player holds cannot open them.
    auto pause_pressed = [] {
        // The mode stays at 2 after the call. A branch that then reads the player's own pad must
        // set `own_pad` again, as states 3 and 15 do.
        set_pad_enable_mode(2);
        return get_pad_with_buttons(kFreePauseMask, false);
    };
    bool finished = false;
    switch (state) {
    case 0: {
        // Reset is tested before pause and leaves the switch, so it wins when both are pressed in
        // one frame.
        if (get_pad_with_buttons(kFreeResetMask, false) >= 0) {
            apply_positions();
            break;
        }
        const int32_t pad = pause_pressed();
        if (pad >= 0) {
            pause_pad = pad;
            manager->suspend();
            // The training player gets the pause list. A pause from the other player opens just
            // the options, and state 22 then goes back to play.
            state = pad == side ? 1 : 21;
        }
        break;
    }
    case 1:
        layer->play_keyed(0, "f_menu_win", 14, AET_HOLD, "sta_s", "sta_e");
        help.reset_text();
        start_task(&help, "TRNFREE_PAUSE_EXP");
        start_task(&control, "TRNFREE_PAUSE_CTRL");
        control.text = string_array_get(3);
        state = 2;
        break;
    case 2:
        // The list takes no input until the opening animation has ended; then the neutral part
        // loops.
        if (layer->is_end_key(0)) {
            layer->play_keyed(0, "f_menu_win", 14, AET_LOOP | AET_HOLD, "neu_s", "neu_e");
            decided = 0;
            state = 3;
        }
        break;
    case 3:
        help.text = string_array_get(items[row].help_id);
        if (get_cancel_pad() >= 0 || pause_pressed() >= 0) {
            play_cancel_sound();
            decided = 0;
            state = 4;
        } else if (set_pad_enable_mode(own_pad), menu_cursor_vertical(&row, item_count - 1, false)) {
            play_cursor_sound();
        } else if (get_decide_pad() >= 0) {
            play_decide_sound();
            decided = 1;
            state = 4;
        }
        break;
    case 4:
        layer->play_keyed(0, "f_menu_win", 14, AET_HOLD, "end_s", "end_e");
        state = 5;
        break;
    case 5:
        if (!layer->is_end_key(0)) break;
        layer->stop_key(0);
        // The row's action runs only after the closing animation. It starts its page or question
        // and returns the state that waits for it. Without a decision the menu goes back to play.
        state = decided ? (this->*items[row].action)() : 23;
        break;
    case 6:
        switch (page_result(cpu_menu)) {
        case 0:
            // The detail page can be committed on its own and the dummy page left afterwards
            // without a decision, so the detail settings are applied here as well.
            apply_detail_settings();
            state = 1;
            break;
        case 1:
            if (apply_dummy_settings()) apply_positions();
            manager->suspend();
            state = 1;
            break;
        case 2:
            // Result 2 leaves the whole menu for play instead of returning to the list.
            apply_detail_settings();
            state = 23;
            break;
        default: break;
        }
        break;
    case 7:
        switch (page_result(display_menu)) {
        case 0:
        case 1: state = 1; break;
        case 2: state = 23; break;
        default: break;
        }
        break;
    case 8:
        switch (page_result(position_menu)) {
        case 0: state = 1; break;
        case 1:
            apply_positions();
            manager->suspend();
            state = 1;
            break;
        case 2: state = 23; break;
        default: break;
        }
        break;
    case 9:
        switch (page_result(record_menu)) {
        case 0: state = 1; break;
        case 2: state = 23; break;
        case 1:
            if (record_menu.action == 1) {
                // The fighters are put back first, so that a recording begins from the chosen
                // start positions; playback below does the same.
                apply_positions();
                state = 10;
            } else if (record_menu.action == 2) {
                apply_positions();
                manager->resume();
                state = 14;
            } else {
                state = 1;
            }
            break;
        default: break;
        }
        break;
    case 10:
        manager->resume();
        if (manager->start_record(record_menu.row)) {
            start_task(&record_control, "TRNFREE_REC_CTRL");
            record_control.text = string_array_get(649);
            state = 11;
        } else {
            // A refused start takes the normal stop path, which leads back to the record page.
            state = 12;
        }
        break;
    case 11:
        // Either player's pause button ends the recording, as does a take that reports its end.
        if (pause_pressed() >= 0 || take_ended) state = 12;
        break;
    case 12:
        kill_task(&record_control);
        manager->suspend();
        manager->stop_record();
        state = 13;
        break;
    case 14:
        manager->resume();
        if (manager->start_play(record_menu.row, record_menu.random != 0)) {
            start_task(&record_control, "TRNFREE_REC_CTRL");
            record_control.text = string_array_get(649);
            state = 15;
        } else {
            state = 16;
        }
        break;
    case 15:
        if (pause_pressed() >= 0 || take_ended) {
            state = 16;
        } else if (set_pad_enable_mode(own_pad), get_pad_with_buttons(kFreeResetMask, false) >= 0) {
            // The pass starts again from the start positions.
            apply_positions();
            state = 14;
        }
        break;
    case 16:
        kill_task(&record_control);
        manager->suspend();
        manager->stop_play();
        state = 17;
        break;
    case 13:
    case 17:
        // Waits for the old control guide to be gone, because the next take starts the same task
        // object again.
        if (!is_task_registered(&record_control)) state = trn_free_pause_open_rec();
        break;
    case 18:
        if (!is_task_registered(&command_list) && command_list.exit_kind != TRN_CMD_LIST_OPEN) state = 1;
        break;
    case 19:
    case 21:
        open_option_menu(pause_pad, 2, 1);
        // The odd and even pairs keep the origin: 19 and 20 return to the list, 21 and 22 go back
        // to play.
        state = state == 19 ? 20 : 22;
        break;
    case 20:
    case 22:
        if (!option_menu_is_open(pause_pad)) state = state == 20 ? 1 : 23;
        break;
    case 23:
        // State 24 counts this down once per call, so the fight resumes on its tenth call.
        delay = 10;
        state = 24;
        break;
    case 24:
        if (--delay <= 0) {
            manager->resume();
            state = 0;
        }
        break;
    case 25:
        switch (question.get_answer()) {
        case 1: state = 1; break;
        // A yes is told apart by the list row: 9 leads to end code 1, row 8 to 3 and row 7 to 2.
        // The order of trn_free_pause_items must match.
        case 0: state = row == 9 ? 28 : row == 8 ? 27 : row == 7 ? 26 : 1; break;
        default: break;
        }
        break;
    case 26:
        end_code = 2;
        finished = true;
        break;
    case 27:
        end_code = 3;
        finished = true;
        break;
    case 28:
        end_code = 1;
        finished = true;
        break;
    default: break;
    }
    set_pad_enable_mode(2);
    // The guides belong to states 2 and 3. State 1 starts them and moves on to 2 in the same call,
    // so they survive this test.
    if (state != 2 && state != 3) close_guides();
    return finished;
}

bool TaskTrnFreePause::dest()
{
    cursor.aet.reset();
    help.close_now();
    control.close_now();
    record_control.close_now();
    for (Task* page : std::initializer_list<Task*>{&cpu_menu, &display_menu, &command_list, &position_menu,
                                                  &record_menu, &question})
        kill_task(page);
    layer.reset();
    row = 0;
    state = 0;
    delay = 0;
    // Whoever starts the task again must set the manager anew; until then the apply functions do
    // nothing. The task object and its pages stay alive.
    manager = nullptr;
    return true;
}

void TaskTrnFreePause::disp()
{
    // Key 0 holds the list's window. Once state 5 has stopped it, nothing is drawn while a
    // sub-page is open.
    if (!layer || layer->by_key.find(0) == layer->by_key.end()) return;
    layer->layout.clear();
    layer->eval_layout("f_menu_win", -1.0f);
    CsDrawLayer2 draw_layer;
    if (const LayerStatus* at = aet_layout_find(layer->layout, "p_small_head_lt")) {
        CsTextPrinter printer(19, kCsColorTitle, at->opacity);
        printer.print_at(at->position[0], at->position[1], 0, string_array_get(540));
    }
    const LayerStatus* first = aet_layout_find(layer->layout, "p_txt_01_lt");
    if (!first || !items) return;
    int32_t line = 0;
    for (int32_t i = 0; i < item_count; ++i) {
        if (i > 0 && items[i].group > items[i - 1].group) ++line;
        const float y = first->position[1] + float(line) * kFreePausePitch;
        CsTextPrinter printer(19, i == row ? kCsColorSelected : kCsColorNormal, first->opacity);
        printer.print_at(first->position[0], y, 0, string_array_get(items[i].label_id));
        if (i == row) {
            // A copy, so that moving the cursor to its row does not shift the layer in the layout.
            LayerStatus at = *first;
            at.position[1] = y;
            cursor.place(&at, 18, 0.0f, 0.0f);
        }
        ++line;
    }
}
