// The training menu base: rows, values, window, cursor, arrows and the drop-changes question.
#include "arcade/src/training/trn_menu_base.h"

#include "arcade/src/aet/aet_obj_param.h"
#include "arcade/src/aet/aet_object.h"
#include "cs/string_array.h"
#include "port/cs_pad.h"

namespace {

// Runs a menu of rows, each holding a current choice and a committed one, as a state machine from
// the window's opening through input to its closing. Cursor moves change only the current choice;
// commit makes it permanent, while cancelling or pausing out makes dest revert it. Drawing
// evaluates the window layout anew on each frame and places titles, rows, cursor and arrows from
// its anchors. Derived menus hook in through the virtual calls around init, each frame, the
// buttons, the interlude and dest.
constexpr uint32_t kMenuPauseMask = 0x200;
constexpr int32_t kMenuDropChangesText = 1095;
constexpr uint32_t kMenuTitleFrameRow = 26;
constexpr float kMenuGlyph = 32.0f;
constexpr float kMenuPitch = kMenuGlyph + 4.0f;
// About half opaque in its alpha byte, and disp halves the opacity again for greyed rows.
constexpr uint32_t kMenuGreyed = 0x7FD0C8C6;

// Gives null for kStringArrayNone and anything outside the table, so callers can test the text
// instead of the id.
const char* trn_menu_text(int32_t id) { return id >= 0 && id < kStringArrayNone ? string_array_get(id) : nullptr; }

}  // namespace

int32_t trn_menu_option_value(const TrnMenuDesc& item, int32_t choice)
{
    // The value -1 stands for no valid choice, so an option whose own value is -1 could not be
    // told apart from it.
    if (!item.options || choice < 0 || choice >= item.count) return -1;
    return item.options[choice].value;
}

// ---- the cursor ---------------------------------------------------------------------------

void TrnMenuCursor::place(const LayerStatus* entry, int32_t priority, float x_offset, float y_offset)
{
    if (!aet || !entry) return;
    // Also starts the cursor again when its object is gone from the key table.
    if (!aet->is_visible_key(0) || aet->by_key.find(0) == aet->by_key.end()) {
        const float at[3] = {entry->position[0] + x_offset, entry->position[1] + y_offset, entry->position[2]};
        aet->play_keyed_at(0, layer, at, priority, AET_LOOP, -1.0f, -1.0f, 1.0f);
        // Kept hidden until the position and opacity are set below, so it does not flash at full
        // opacity.
        aet->set_visible_key(0, false);
    }
    auto it = aet->by_key.find(0);
    if (it == aet->by_key.end() || it->second.id == 0) return;
    aet_set_object_position(it->second.id, entry->position[0] + x_offset, entry->position[1] + y_offset,
                            entry->position[2]);
    aet_set_object_alpha(it->second.id, entry->opacity);
    aet->set_visible_key(0, true);
}

// ---- construction -------------------------------------------------------------------------

TrnMenuBase::TrnMenuBase() { reset_fields(); }

TrnMenuBase::~TrnMenuBase() { reset_fields(); }

void TrnMenuBase::reset_fields()
{
    title_id = kStringArrayNone;
    title_layer = nullptr;
    framed_title = 0;
    cancel_allowed = 0;
    pause_closes = 0;
    pad_mode = 0;
    player = 2;
    items.clear();
    state = 0;
    result = 0;
    keep_window = keep_windows = 0;
    interlude_arg = -1;
    window_scene = 672;
    next_group = 0;
    window.reset();
    window_layer = label_layer = value_layer = nullptr;
    // The line counter never goes below 0, so -1 turns off the jump to a second group in disp.
    group1_line = -1;
    arrows.init_lr();
    // Needs pad_mode, which it copies into the dialog, so it must follow the reset of that field.
    setup_dialog();
    cursor.scene = 672;
    cursor.layer = "cursor_tri_46";
}

void TrnMenuBase::setup_dialog()
{
    dialog.setup();
    dialog.set_yes_no(1);
    dialog.pads = int32_t(pad_mode);
    dialog.text = string_array_get(kMenuDropChangesText);
}

// ---- rows ---------------------------------------------------------------------------------

void TrnMenuBase::add_item(int32_t index, const TrnMenuOption* options, int32_t count, int32_t default_choice)
{
    // An index of -1 appends; any other must equal the current row count. With two rows, only 2 or
    // -1 is accepted, which keeps the callers' row numbers in step with the list.
    if (index != -1 && size_t(index) != items.size()) return;
    if (count <= 0 || !options) return;
    TrnMenuDesc item;
    // A default outside the options falls back to the first one.
    item.default_choice = default_choice >= 0 && default_choice < count ? default_choice : 0;
    item.count = count;
    // Rows take the group set at the time they are added; changing next_group does not move
    // earlier rows.
    item.group = int32_t(next_group);
    item.options = options;
    items.push_back(item);
    last_row = int32_t(items.size()) - 1;
    wrap_rows = 0;
}

void TrnMenuBase::set_last_item_label(int32_t id)
{
    if (!items.empty()) items.back().label_id = id;
}

void TrnMenuBase::set_last_item_guide(int32_t id)
{
    if (!items.empty()) items.back().guide_id = id;
}

const TrnMenuDesc& TrnMenuBase::get_item(int32_t i) const
{
    // An empty menu has no row 0 to fall back to.
    static const TrnMenuDesc empty{};
    return valid(i) ? items[size_t(i)] : empty;
}

// A row that does not exist counts as disabled, which lets on_cursor_v and init use this as their
// range check.
bool TrnMenuBase::is_item_disabled(int32_t i) const { return !valid(i) || items[size_t(i)].disabled; }

void TrnMenuBase::set_item_disabled(int32_t i, bool disabled, bool greyed)
{
    if (!valid(i)) return;
    // The two flags work together: disabled alone removes the row from the display, while disabled
    // and greyed keeps it visible but dim.
    items[size_t(i)].disabled = disabled ? 1 : 0;
    items[size_t(i)].greyed = greyed ? 1 : 0;
}

void TrnMenuBase::set_item_value_hidden(int32_t i, bool hidden)
{
    if (valid(i)) items[size_t(i)].value_hidden = hidden ? 1 : 0;
}

void TrnMenuBase::set_item_lines(int32_t i, int32_t n)
{
    if (valid(i)) items[size_t(i)].lines = n;
}

void TrnMenuBase::set_item_group1(int32_t i)
{
    if (valid(i)) items[size_t(i)].group = 1;
}

void TrnMenuBase::set_item_choice(int32_t i, int32_t choice)
{
    if (!valid(i)) return;
    // Both are set, so the choice does not count as a pending change and cancelling asks nothing.
    items[size_t(i)].current = choice;
    items[size_t(i)].committed = choice;
}

void TrnMenuBase::clear_item(TrnMenuDesc* item)
{
    if (!item) return;
    // The label, guide and group stay as they were. With a count of 0 and no options, no choice is
    // valid.
    item->current = item->committed = item->default_choice = item->count = 0;
    item->disabled = item->greyed = item->value_hidden = 0;
    item->lines = 1;
    item->changed = 0;
    item->options = nullptr;
}

void TrnMenuBase::set_row(int32_t r)
{
    row = valid(r) ? r : 0;
    // The saved row moves as well, so a later revert keeps the cursor here.
    saved_row = row;
}

int32_t TrnMenuBase::item_current_index(int32_t i) const { return valid(i) ? items[size_t(i)].current : 0; }
int32_t TrnMenuBase::item_committed_index(int32_t i) const { return valid(i) ? items[size_t(i)].committed : 0; }

int32_t TrnMenuBase::item_current_value(int32_t i) const
{
    // Two results mean nothing was found: 0 for a row that does not exist, and -1 for a row whose
    // choice has no option.
    return valid(i) ? trn_menu_option_value(items[size_t(i)], items[size_t(i)].current) : 0;
}

int32_t TrnMenuBase::item_committed_value(int32_t i) const
{
    return valid(i) ? trn_menu_option_value(items[size_t(i)], items[size_t(i)].committed) : 0;
}

bool TrnMenuBase::item_was_changed(int32_t i) const { return valid(i) && items[size_t(i)].changed; }

bool TrnMenuBase::is_changed() const
{
    // Compares choice indices, so changing a row and then changing it back counts as no change.
    for (const TrnMenuDesc& item : items)
        if (item.current != item.committed) return true;
    return false;
}

void TrnMenuBase::set_first_item_default_by_count()
{
    if (!items.empty()) items[0].default_choice = items[0].count >= 2 ? 1 : 0;
}

void TrnMenuBase::reset_all()
{
    row = saved_row = 0;
    for (TrnMenuDesc& item : items) item.current = item.committed = item.default_choice;
}

void TrnMenuBase::commit()
{
    for (TrnMenuDesc& item : items) {
        // Must be worked out before the next line overwrites the committed choice. With 0
        // committed and 2 current, the row is marked changed and 2 becomes the committed choice.
        item.changed = item.current != item.committed ? 1 : 0;
        item.committed = item.current;
    }
    saved_row = row;
}

void TrnMenuBase::revert()
{
    for (TrnMenuDesc& item : items) item.current = item.committed;
    // The cursor goes back too, to the row of the last commit, init or set_row.
    row = saved_row;
}

void TrnMenuBase::load_defaults()
{
    // The committed choices are left alone, so the defaults are a pending change that cancelling
    // can still drop.
    for (TrnMenuDesc& item : items) item.current = item.default_choice;
}

// ---- windows ------------------------------------------------------------------------------

void TrnMenuBase::open_windows()
{
    start_windows();
    if (!framed_title) return;
    AetLayoutMap layout;
    // The title is placed from the layout at the "neu_s" marker, where the idle loop starts, not
    // from the opening animation that is playing at this moment.
    const float frame = aet_get_marker_frame(int32_t(window_scene), window_layer, "neu_s");
    aet_get_layout(&layout, int32_t(window_scene), window_layer, 0, 9, nullptr, frame);
    if (const LayerStatus* label = label_layer ? aet_layout_find(layout, label_layer) : nullptr)
        title_frame.set_offset(label->position[0], label->position[1]);
    title_frame.set_priority(18);
    title_frame.open(kMenuTitleFrameRow);
}

void TrnMenuBase::close_windows()
{
    TaskCsMenu::close_windows();
    title_frame.close();
}

bool TrnMenuBase::windows_busy() const { return TaskCsMenu::windows_busy() || !title_frame.is_closed(); }

bool TrnMenuBase::is_showing() const
{
    // State 6 counts because the window stays up behind the question; an interlude counts only
    // when the window is kept.
    return state == 2 || state == 6 || (state >= 7 && state <= 9 && keep_window);
}

// ---- cursors and buttons ------------------------------------------------------------------

void TrnMenuBase::update_arrows(const TrnMenuDesc& item)
{
    // Each arrow shows only where there is a choice left: with three options, choice 0 lights just
    // the right one and choice 2 just the left.
    arrows.set_arrow(-1, item.current > 0);
    arrows.set_arrow(1, item.current < item.count - 1);
}

bool TrnMenuBase::on_cursor_v(int32_t delta)
{
    if (is_item_disabled(row)) return false;
    // A delta of 0 comes from init, which needs only the column setup below and not the base
    // class's handling of a move.
    if (delta != 0) TaskCsMenu::on_cursor_v(delta);
    const TrnMenuDesc& item = items[size_t(row)];
    // The column mirrors the row's choice: it is loaded here on arrival, and on_cursor_h writes it
    // back to the row after a sideways move.
    column = item.current;
    last_column = item.count - 1;
    wrap_columns = 0;
    update_arrows(item);
    arrows.release();
    return true;
}

bool TrnMenuBase::on_cursor_h(int32_t delta)
{
    play_cursor_sound();
    if (!valid(row)) return true;
    TrnMenuDesc& item = items[size_t(row)];
    item.current = column;
    arrows.hit_arrow(delta < 0 ? -1 : 1);
    update_arrows(item);
    return true;
}

void TrnMenuBase::on_cancel(int32_t pad)
{
    if (!cancel_allowed) return;
    TaskCsMenu::on_cancel(pad);
    // Pending changes lead to the question and state 6; without them the menu closes directly with
    // result 0.
    if (is_changed()) {
        setup_dialog();
        start_task(&dialog, "MENUBASE_DIALOG");
        state = 6;
    } else {
        result = 0;
        state = 3;
    }
}

void TrnMenuBase::on_decide(int32_t pad) { TaskCsMenu::on_decide(pad); }

void TrnMenuBase::update_guide()
{
    const TrnMenuDesc& item = get_item(row);
    // A row without a valid choice shows help id 0 instead of reading past its options.
    const int32_t help = item.options && item.current >= 0 && item.current < item.count
                             ? item.options[item.current].help_id
                             : 0;
    set_explain_id(help);
    set_control_id(item.guide_id);
}

// ---- task ---------------------------------------------------------------------------------

bool TrnMenuBase::init()
{
    TaskCsMenu::init();
    state = 0;
    result = 0;
    keep_window = keep_windows = 0;
    interlude_arg = -1;
    if (!cursor.aet) cursor.aet = std::make_unique<TrnAet>(cursor.scene);
    arrows.init_lr();
    setup_dialog();
    title_frame.init();
    for (TrnMenuDesc& item : items) {
        // Choices left uncommitted from an earlier run are dropped, so the menu opens on the
        // committed ones.
        item.current = item.committed;
        item.changed = 0;
    }
    // Checked before on_cursor_v below, which does nothing on a disabled row.
    if (is_item_disabled(row)) row = 0;
    saved_row = row;
    last_row = int32_t(items.size()) - 1;
    wrap_rows = 0;
    on_cursor_v(0);
    on_init();
    // Made after on_init, so a scene chosen there is the one used.
    if (!window) window = std::make_unique<TrnAet>(int32_t(window_scene));
    return true;
}

bool TrnMenuBase::ctrl()
{
    if (!window) return true;
    on_frame();
    title_frame.update();
    update_guide();
    bool finished = false;
    // States 0 and 1 open the window, 2 takes input, 3 and 4 close it and 5 is finished. State 6
    // waits for the question, and 7 to 9 step aside for an interlude and come back.
    switch (state) {
    case 0:
        window->play_keyed(0, window_layer, 17, AET_HOLD, "sta_s", "sta_e");
        open_windows();
        state = 1;
        break;
    case 1:
        if (!window->is_end_key(0)) break;
        window->play_keyed(0, window_layer, 17, AET_LOOP | AET_HOLD, "neu_s", "neu_e");
        state = 2;
        [[fallthrough]];
    case 2:
        // The pad mode is shared, so it is narrowed only while the buttons are read and set to 2
        // again after.
        set_pad_enable_mode(int32_t(pad_mode));
        // The empty body is intended: a handler that returns true uses up the press, and neither
        // the pause check nor the base menu sees it.
        if (const int32_t a = get_pad_with_buttons(0x1, false); a >= 0 && on_button_a(a)) {
        } else if (const int32_t b = get_pad_with_buttons(0x8, false); b >= 0 && on_button_b(b)) {
        } else if (pause_closes && get_pad_with_buttons(kMenuPauseMask, false) >= 0) {
            play_cancel_sound();
            result = 2;
            state = 3;
        } else {
            TaskCsMenu::ctrl();
        }
        set_pad_enable_mode(2);
        break;
    case 3:
        window->play_keyed(0, window_layer, 17, AET_HOLD, "end_s", "end_e");
        close_windows();
        state = 4;
        break;
    case 4:
        // Both the window's end animation and the other windows must be done, or they would be cut
        // off by dest.
        if (window->is_end_key(0) && !windows_busy()) {
            state = 5;
            finished = true;
        }
        break;
    case 5:
        return true;
    case 6:
        // Answer 1 goes back to input with the changes still pending, and 0 closes with result 0,
        // which makes dest revert them. Any other answer keeps waiting.
        switch (dialog.get_answer()) {
        case 1: state = 2; break;
        case 0:
            state = 3;
            result = 0;
            break;
        default: break;
        }
        break;
    case 7:
        if (!keep_window) window->play_keyed(0, window_layer, 17, AET_HOLD, "end_s", "end_e");
        if (!keep_windows) close_windows();
        state = 8;
        [[fallthrough]];
    case 8:
        // Waits only for what is really closing; anything kept stays open and would never report
        // its end.
        if ((!keep_window && !window->is_end_key(0)) || (!keep_windows && windows_busy())) break;
        begin_interlude();
        state = 9;
        [[fallthrough]];
    case 9:
        // The state is tested again because interlude_done may itself move the menu to another
        // state, which must not be overwritten.
        if (interlude_done() && state == 9) {
            if (keep_window) {
                if (!keep_windows) open_windows();
                state = 2;
            } else {
                // The window was closed for the interlude, so the menu returns through its full
                // opening, which opens the other windows too.
                state = 0;
            }
        }
        break;
    default:
        break;
    }
    if (state == 9 && !keep_windows) close_windows();
    return finished;
}

bool TrnMenuBase::dest()
{
    cursor.aet.reset();
    arrows.release();
    title_frame.reset();
    window.reset();
    on_dest();
    // Comes after on_dest, which can therefore still read the choices as the player left them.
    // Other results keep the current choices.
    if (result == 0 || result == 2) revert();
    TaskCsMenu::dest();
    return true;
}

void TrnMenuBase::disp()
{
    if (state == 9 && !keep_window) return;
    if (!window) return;
    window->layout.clear();
    window->eval_layout(window_layer, -1.0f);
    // Dropped on each frame, so an anchor missing from the new layout comes back as null and is
    // not drawn at its old place.
    window->kept.clear();
    if (title_layer) window->keep_layout(0, title_layer);
    if (label_layer) window->keep_layout(1, label_layer);
    if (value_layer) window->keep_layout(2, value_layer);
    CsDrawLayer2 draw_layer;

    int32_t line = 0;
    if (const char* title = trn_menu_text(title_id)) {
        if (framed_title) {
            CsLayerPos at{};
            if (title_frame.is_open() && title_frame.get_layer_pos(&at, "p_small_head_lt", false, nullptr)) {
                CsTextPrinter printer(19, kCsColorTitle, at.opacity);
                printer.print_at(at.x, at.y, 0, title);
            }
            line = 1;
        } else if (const LayerStatus* at = window->get_kept_layout(0)) {
            CsTextPrinter printer(19, kCsColorTitle, at->opacity);
            printer.print_at(at->position[0], at->position[1], 0, title);
        }
    }

    const LayerStatus* label = window->get_kept_layout(1);
    const LayerStatus* value = window->get_kept_layout(2);
    bool cursor_drawn = false;
    int32_t previous_group = -1;
    for (size_t i = 0; i < items.size(); ++i) {
        const TrnMenuDesc& item = items[i];
        // Skipping here also skips the line advance at the end, so hidden rows leave no gap.
        if (item.disabled && !item.greyed) continue;
        const bool is_cursor = int32_t(i) == row;
        uint32_t color = kCsColorNormal;
        float factor = 1.0f;
        if (item.disabled) {
            color = kMenuGreyed;
            factor = 0.5f;
        } else if (is_cursor) {
            color = kCsColorSelected;
        }
        if (previous_group >= 0 && item.group > previous_group && line < group1_line) line = group1_line;
        previous_group = item.group;
        const float y = float(line) * kMenuPitch;
        const char* option = item.options && item.current >= 0 && item.current < item.count
                                 ? trn_menu_text(item.options[item.current].label_id)
                                 : nullptr;
        // A row with a label shows it on the left and its choice right-aligned at the value
        // anchor; a row without one shows the choice itself at the label anchor.
        if (item.label_id != kStringArrayNone) {
            if (label && value) {
                CsTextPrinter printer(19, color, label->opacity * factor);
                printer.print_at(label->position[0], label->position[1] + y, 0, trn_menu_text(item.label_id));
                if (is_cursor) {
                    cursor.place(label, 18, 0.0f, y);
                    cursor_drawn = true;
                }
                // A row without options, or with a choice outside them, shows no value or arrows.
                if (!option && is_cursor) arrows.release();
                if (!item.value_hidden && option) {
                    CsTextPrinter v(19, color, value->opacity * factor);
                    v.print_at(value->position[0], value->position[1] + y, app::kPrintRight, option);
                    if (is_cursor) {
                        // The arrows go as soon as the closing animation runs, while the text
                        // fades with the opacity of its anchor.
                        if (state == 4) {
                            arrows.release();
                        } else {
                            float w = 0.0f, h = 0.0f;
                            // The arrows are spaced by the measured width of the text, so they
                            // need the same printer that drew it.
                            if (option) v.gc.measureString(option, -1, 0.0f, &w, &h);
                            arrows.update_lr(value->position[0], y + value->position[1] + kMenuGlyph / 2.0f, 4, 19, w);
                        }
                    }
                }
            }
        } else if (label) {
            CsTextPrinter printer(19, color, label->opacity * factor);
            printer.print_at(label->position[0], label->position[1] + y, 0, option);
            if (is_cursor) {
                cursor.place(label, 18, 0.0f, y);
                cursor_drawn = true;
            }
        }
        line += item.lines;
    }
    // Reached when the cursor's row is hidden or its anchors are missing; otherwise the cursor
    // would stay at its last position.
    if (!cursor_drawn) {
        if (cursor.aet) cursor.aet->set_visible_key(0, false);
        arrows.release();
    }
}
