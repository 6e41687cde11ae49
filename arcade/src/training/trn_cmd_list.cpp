// The command list window of the training pause menus.
#include "arcade/src/training/trn_cmd_list.h"

#include <cstdio>
#include <string>

#include "arcade/src/aet/aet_obj_param.h"
#include "arcade/src/aet/spr_args.h"
#include "arcade/src/training/trn_cmd_file.h"
#include "cs/string_array.h"
#include "port/cs_pad.h"

namespace {

// Layer key 0 holds the window itself, key 1 the cursor and keys 2 to 9 the entry backgrounds. An
// entry takes at least 2 lines, so 14 lines show at most 7 entries and their keys end at 8, inside
// the background range.
constexpr int32_t kScene = 672;
constexpr const char* kWindow = "wazalist_win";
constexpr int32_t kMaxLines = 14;
constexpr int32_t kCursorKey = 1;
constexpr int32_t kFirstBackgroundKey = 2;
constexpr int32_t kLastBackgroundKey = 9;
constexpr int32_t kDemoSprite = 54495;
constexpr int32_t kRepeatSprite = 54497;
constexpr uint32_t kMarkerAttributes = 0x400000;
constexpr float kDimmed = 0.4f;

const char* const kBackgrounds[3] = {"waza_head_bg_02", "waza_head_bg_03", "waza_head_bg_04"};
const char* const kCursors[3] = {"waza_cursor_02", "waza_cursor_03", "waza_cursor_04"};

// Picks the background or cursor graphic for an entry's height: 2 lines give row 0, 3 lines row 1
// and 4 lines row 2.
int32_t line_row(int32_t lines) { return lines <= 2 ? 0 : lines >= 4 ? 2 : 1; }

}  // namespace

// ---- printing helpers -------------------------------------------------------------------

void trn_cmd_list_font(CsTextPrinter& printer)
{
    printer.font.setFont(1);
    printer.font.setSpacingType(2);
    printer.font.setSize(24.0f);
    printer.font.character_spacing = 3.0f;
    printer.font.line_spacing = 2.0f;
}

// Measures the text with the printer's current font and calls it wrapped when it is taller than
// one glyph line. The list font must therefore be set before the call, or the line count will not
// match what disp draws.
bool text_wraps(CsTextPrinter& printer, const char* text)
{
    if (!text) return false;
    float w = 0.0f, h = 0.0f;
    printer.gc.measureString(text, -1, 0.0f, &w, &h);
    return h > printer.font.display_height;
}

// The box sizes get 1 unit of tolerance, so a text exactly as wide as the box still fits. A null
// text measures 0 by 0.
bool text_fits(CsTextPrinter& printer, const char* text, const float box[2])
{
    float w = 0.0f, h = 0.0f;
    if (text) printer.gc.measureString(text, -1, 0.0f, &w, &h);
    return w < box[0] + 1.0f && h < box[1] + 1.0f;
}

// ---- the list ---------------------------------------------------------------------------

TrnCmdList::TrnCmdList()
{
    guide.reset_text();
    entry_arrows.init();
    category_arrows.init_lr();
    clear();
}

TrnCmdList::~TrnCmdList()
{
    clear();
    visible.clear();
}

// Drops the category tables and the cursor state but leaves player, state and exit_kind alone;
// reset and setup set those themselves after calling this.
void TrnCmdList::clear()
{
    repeat = 0;
    category = 0;
    entry_per_category.clear();
    entry_count_per_category.clear();
    layout_valid = 0;
    first_visible = last_visible = -1;
    arrow_up = arrow_down = arrow_left = arrow_right = 0;
}

void TrnCmdList::reset()
{
    clear();
    browse_only = 1;
    state = 0;
    exit_kind = TRN_CMD_LIST_CANCELLED;
    player = 0;
    category_count = 0;
    usability_mode = 0;
    guide.reset_text();
    aet.reset();
    pad_mode = 2;
}

// The two per-category vectors are filled in step, one element for each group, and clear has to
// empty them first because the loop appends. An index other than 0 or 1 has no pad row and gets
// pad_mode -1.
void TrnCmdList::setup(int32_t player_index)
{
    clear();
    player = uint32_t(player_index);
    state = 0;
    exit_kind = TRN_CMD_LIST_CANCELLED;
    category_count = get_trncmd_group_count(player_index);
    for (int32_t g = 0; g < category_count; ++g) {
        entry_per_category.push_back(0);
        entry_count_per_category.push_back(get_trncmd_group_size(player_index, g));
    }
    pad_mode = player_index >= 0 && player_index <= 1 ? get_player_pad_row(player_index) : -1;
}

// Moves the cursor to a command through the group and position stored in its record. It leaves the
// cursor alone if there is no record or its group is outside the tables, so setup must have run
// before.
void TrnCmdList::select_command(int32_t command)
{
    const TrnCmdRecord* r = get_trncmd_record(int32_t(player), command);
    if (!r || r->group >= entry_per_category.size()) return;
    category = r->group;
    entry_per_category[r->group] = r->group_pos;
}

// 0xFFFF marks a missing group item. The 0 returned for it is also a command index, so a caller
// cannot tell the two apart by the result.
int32_t TrnCmdList::chosen_command() const
{
    const uint16_t k = get_trncmd_group_item(int32_t(player), category, current_entry());
    return k == 0xFFFF ? 0 : k;
}

// An out-of-range category gives entry 0, which keeps the vector access valid before setup has
// filled the tables.
int32_t TrnCmdList::current_entry() const
{
    return category >= 0 && size_t(category) < entry_per_category.size() ? entry_per_category[category] : 0;
}

int32_t TrnCmdList::category_size() const
{
    return category >= 0 && size_t(category) < entry_count_per_category.size() ? entry_count_per_category[category]
                                                                               : 0;
}

const TrnCmdRecord* TrnCmdList::entry_record(int32_t entry) const
{
    const uint16_t k = get_trncmd_group_item(int32_t(player), category, entry);
    return k == 0xFFFF ? nullptr : get_trncmd_record(int32_t(player), k);
}

// While repeat is on, usability no longer matters and only the presence of a demonstration chooses
// between 45 and 44. Otherwise a usable entry gives 43 or 42, and an unusable one 46 if it has a
// demonstration, else 6.
int32_t TrnCmdList::guide_text() const
{
    if (browse_only) return 6;
    const int32_t entry = current_entry();
    const bool demo = get_trncmd_group_demo(int32_t(player), category, entry) != nullptr;
    if (repeat) return demo ? 45 : 44;
    const bool usable = is_trncmd_record_usable(entry_record(entry), usability_mode != 0);
    if (usable) return demo ? 43 : 42;
    return demo ? 46 : 6;
}

// An entry takes 2 to 4 lines, one or two each for name and notation. With 12 lines already used,
// an entry of 2 still fits the 14, while one of 3 returns 0. An index outside the category also
// gives 0, which ends the growth in build_layout at both list ends.
int32_t TrnCmdList::entry_lines(int32_t entry, int32_t lines_so_far)
{
    if (entry < 0 || entry >= category_size()) return 0;
    const char* name = get_trncmd_group_item_name(int32_t(player), category, entry);
    const char* notation = get_trncmd_group_item_notation(int32_t(player), category, entry);
    if (!name || !notation) return 0;
    CsTextPrinter printer(19, kCsColorNormal);
    trn_cmd_list_font(printer);
    const int32_t lines = 2 + (text_wraps(printer, name) ? 1 : 0) + (text_wraps(printer, notation) ? 1 : 0);
    return lines_so_far + lines > kMaxLines ? 0 : lines;
}

// Starts the opening sequence in state 1 and registers the guide window as a task of its own,
// which ctrl and dest later have to see gone before they finish. An existing aet is kept and
// reused.
bool TrnCmdList::init()
{
    state = 1;
    exit_kind = TRN_CMD_LIST_OPEN;
    if (!aet) aet = std::make_unique<TrnAet>(kScene);
    layout_valid = 1;
    window_ready = 0;
    first_visible = last_visible = -1;
    arrow_up = arrow_down = arrow_left = arrow_right = 0;
    visible.clear();
    guide.reset_text();
    start_task(&guide, "TRN_CMD_LIST_CTRL");
    entry_arrows.init();
    category_arrows.init_lr();
    return true;
}

void TrnCmdList::input()
{
    // Input is limited to pad_mode while this method runs, and each way out sets mode 2 again. A
    // new early return has to do the same, or later readers of the pads would stay limited.
    set_pad_enable_mode(pad_mode);
    const int32_t entry = current_entry();
    const bool browse = browse_only != 0;
    // Repeat locks both cursors. A cursor move clears layout_valid, so build_layout rebuilds the
    // entries in the same frame, and returns before the buttons are read, so one frame cannot both
    // move and choose.
    if (!repeat && category_count > 0) {
        const int32_t before = category;
        if (menu_cursor_horizontal(&category, category_count - 1, false)) {
            layout_valid = 0;
            play_cursor_sound();
            category_arrows.hit_arrow(category < before ? -1 : 1);
            set_pad_enable_mode(2);
            return;
        }
    }
    // A category without entries has no cursor: a maximum of -1 would move it to -1.
    if (!repeat && category_size() > 0 && size_t(category) < entry_per_category.size()) {
        // The cursor is a reference into the table, so every category remembers its own entry when
        // the player switches away and back.
        int32_t& cursor = entry_per_category[category];
        const int32_t before = cursor;
        if (menu_cursor_vertical(&cursor, category_size() - 1, false)) {
            layout_valid = 0;
            entry_arrows.hit_arrow(cursor < before ? -1 : 1);
            play_cursor_sound();
            set_pad_enable_mode(2);
            return;
        }
    }
    const TrnCmdRecord* record = entry_record(entry);
    const bool usable = is_trncmd_record_usable(record, usability_mode != 0);
    const bool demo = get_trncmd_group_demo(int32_t(player), category, entry) != nullptr;
    // The buttons are tried in a fixed order, and cancel wins over the others when pressed in the
    // same frame. In browse-only mode cancel is the one way to close from here.
    if (get_cancel_pad() >= 0) {
        play_cancel_sound();
        exit_kind = TRN_CMD_LIST_CANCELLED;
        state = 4;
    } else if (get_decide_pad() >= 0 && !browse && record && usable && !repeat) {
        play_decide_sound();
        exit_kind = TRN_CMD_LIST_CHOSEN;
        // A demonstration does not require the entry to be usable, unlike choosing it or switching
        // repeat.
        state = 4;
    } else if (demo && !browse && get_pad_with_buttons(0x1, false) >= 0) {
        play_decide_sound();
        exit_kind = TRN_CMD_LIST_DEMO;
        state = 4;
    } else if (!browse && usable && get_pad_with_buttons(0x8, false) >= 0) {
        // Switching repeat closes the list as a choice, whether it goes on or off, so the owner
        // reads the new repeat value together with the chosen command.
        repeat = repeat ? 0 : 1;
        exit_kind = TRN_CMD_LIST_CHOSEN;
        state = 4;
        play_decide_sound();
    }
    set_pad_enable_mode(2);
}

// Steps through opening (1 and 2), input (3), closing (4) and waiting for the end (5). A state
// outside these returns true at once.
bool TrnCmdList::ctrl()
{
    bool finished = false;
    switch (state) {
    case 1:
        aet->play_keyed(0, kWindow, 17, AET_HOLD, "sta_s", "sta_e");
        state = 2;
        [[fallthrough]];
    case 2:
        // Rebuilt every frame while the window opens.
        layout_valid = 0;
        if (aet->is_end_key(0)) {
            window_ready = 1;
            aet->play_keyed(0, kWindow, 17, AET_LOOP | AET_HOLD, "neu_s", "neu_e");
            state = 3;
        }
        break;
    case 3:
        input();
        break;
    case 4:
        // The parts go before the closing animation starts. They are not built again by
        // build_layout below, because input reaches state 4 without clearing layout_valid.
        aet->layout.clear();
        entry_arrows.release();
        category_arrows.release();
        release_parts();
        aet->play_keyed(0, kWindow, 17, AET_HOLD, "end_s", "end_e");
        kill_task(&guide);
        state = 5;
        break;
    case 5:
        // Both the closing animation and the guide task must be over; the guide ends in its own
        // time after kill_task.
        finished = aet->is_end_key(0) && !is_task_registered(&guide);
        break;
    default:
        return true;
    }
    build_layout();
    if (state != 4 && state != 5) guide.text = string_array_get(guide_text());
    return finished;
}

// Returns false until the guide task is gone, and holds back the release of aet and parts until
// then. An exit kind still at open becomes cancelled, so the owner does not read an unfinished
// list as open.
bool TrnCmdList::dest()
{
    guide.close_now();
    if (is_task_registered(&guide)) return false;
    if (exit_kind == TRN_CMD_LIST_OPEN) exit_kind = TRN_CMD_LIST_CANCELLED;
    state = 0;
    aet.reset();
    layout_valid = 0;
    window_ready = 0;
    visible.clear();
    entry_arrows.release();
    category_arrows.release();
    return true;
}

// Stops keys 1 to 9 and leaves key 0, so the window stays on screen while its entries are rebuilt.
void TrnCmdList::release_parts()
{
    if (aet) {
        for (int32_t key = kFirstBackgroundKey; key <= kLastBackgroundKey; ++key) aet->stop_key(key);
        aet->stop_key(kCursorKey);
    }
    visible.clear();
}

void TrnCmdList::build_layout()
{
    if (!aet) return;
    aet->layout.clear();
    // The layout positions are evaluated on every call, even when the entries are still valid,
    // because disp reads title, arrow and text positions from them.
    aet->eval_layout(kWindow, -1.0f);
    if (layout_valid) return;
    release_parts();

    // The current entry stays in the window; entries above and below are added in turn until
    // neither side fits.
    int32_t first = -1, last = -1;
    const int32_t current = current_entry();
    int32_t total = entry_lines(current, 0);
    if (total > 0) {
        first = last = current;
        bool up = true, down = true;
        // Both sides take turns, which keeps the cursor near the middle. With two-line entries and
        // the cursor on 5 of 10, the window grows to 2 to 8 at 14 lines; with the cursor on 0, the
        // upper side fails at once and it becomes 0 to 6.
        while (up || down) {
            if (up) {
                const int32_t n = entry_lines(first - 1, total);
                if (n > 0) {
                    --first;
                    total += n;
                } else {
                    up = false;
                }
            }
            if (down) {
                const int32_t n = entry_lines(last + 1, total);
                if (n > 0) {
                    ++last;
                    total += n;
                } else {
                    down = false;
                }
            }
        }
    }

    const LayerStatus* text = aet_layout_find(aet->layout, "p_txt_01_lt");
    const LayerStatus* edge = aet_layout_find(aet->layout, "p_win_edg_lt");
    if (first >= 0 && text && edge) {
        CsTextPrinter printer(19, kCsColorNormal);
        trn_cmd_list_font(printer);
        const float pitch = printer.font.display_height + 2.0f;
        int32_t placed = 0;
        for (int32_t e = first; e <= last; ++e) {
            auto part = std::make_unique<CmdListParts>();
            part->name = get_trncmd_group_item_name(int32_t(player), category, e);
            part->notation = get_trncmd_group_item_notation(int32_t(player), category, e);
            part->name_lines = text_wraps(printer, part->name) ? 2 : 1;
            part->notation_lines = text_wraps(printer, part->notation) ? 2 : 1;
            const int32_t lines = part->name_lines + part->notation_lines;
            // Heights add up in text lines, not entries, so an entry of 3 lines pushes the next
            // one down by 3 pitches.
            const float y = text->position[1] + float(placed) * pitch;
            // The stripe depends on the entry's index in the category, so it moves along with its
            // entry when the list scrolls. The key depends on the place in the window, which keeps
            // it inside the background range.
            if (e % 2 == 0 && window_ready) {
                const float at[3] = {edge->position[0], y, text->position[2]};
                aet->play_keyed_at(e - first + kFirstBackgroundKey, kBackgrounds[line_row(lines)], at, 17, AET_HOLD,
                                   -1.0f, -1.0f, 1.0f);
            }
            part->x = text->position[0];
            part->y = y;
            part->z = text->position[2];
            const TrnCmdRecord* record = entry_record(e);
            part->demo = record && record->demo_script && window_ready && !browse_only ? 1 : 0;
            part->usable = is_trncmd_record_usable(record, usability_mode != 0) ? 1 : 0;
            if (e == current && window_ready) {
                const float at[3] = {part->x, y, part->z};
                aet->play_keyed_at(kCursorKey, kCursors[line_row(lines)], at, 18, AET_LOOP, -1.0f, -1.0f, 1.0f);
            }
            visible.push_back(std::move(part));
            placed += lines;
        }
    }
    first_visible = first;
    last_visible = last;

    // The arrows show whether more entries or categories lie beyond the window: entries 2 to 8 of
    // 10 light both up and down. During repeat they are cleared to match the locked cursors.
    if (state == 3) {
        if (repeat) {
            arrow_up = arrow_down = arrow_left = arrow_right = 0;
        } else {
            arrow_up = first > 0;
            arrow_down = last < category_size() - 1;
            arrow_left = category > 0;
            arrow_right = category < category_count - 1;
        }
    }
    layout_valid = 1;
}

void TrnCmdList::disp()
{
    // States 4 and 5 draw nothing here, since ctrl has cleared the layout and parts for closing.
    if (state == 4 || state == 5 || !aet) return;
    CsDrawLayer2 draw_layer;
    const AetLayoutMap& layout = aet->layout;

    // The character's title and the category name.
    const int32_t p = int32_t(player);
    const LayerStatus* title_at = aet_layout_find(layout, "p_waza_chara_txt_ct");
    const LayerStatus* category_at = aet_layout_find(layout, "p_waza_category_txt_ct");
    const char* title = get_trncmd_title(p);
    if (title_at && title) {
        const char* suffix = string_array_get(664);
        char line[256];
        std::snprintf(line, sizeof line, "%s%s", title, suffix ? suffix : "");
        CsTextPrinter printer(19, kCsColorTitle, title_at->opacity);
        printer.print_at(title_at->position[0], title_at->position[1], app::kPrintCentreCursor, line);
    }
    const char* category_name = get_trncmd_group_name(p, category);
    // Width and height of the category name place the left and right arrows further down; without
    // a name the width stays 0.
    float name_width = 0.0f, glyph_height = 0.0f;
    if (category_at) {
        CsTextPrinter printer(19, kCsColorNormal, category_at->opacity);
        glyph_height = printer.font.display_height;
        if (category_name) {
            float h = 0.0f;
            printer.gc.measureString(category_name, -1, 0.0f, &name_width, &h);
            printer.print_at(category_at->position[0], category_at->position[1], app::kPrintCentreCursor,
                             category_name);
        }
    }

    // The arrows of both directions.
    const LayerStatus* up = aet_layout_find(layout, "p_yaji_up_c");
    const LayerStatus* down = aet_layout_find(layout, "p_yaji_down_c");
    entry_arrows.set_arrow(-1, arrow_up != 0);
    entry_arrows.set_arrow(1, arrow_down != 0);
    if (up && down)
        entry_arrows.update(up->position[0], up->position[1], down->position[0], down->position[1], 19,
                            "newcsr_ud_hit", true);
    category_arrows.set_arrow(-1, arrow_left != 0);
    category_arrows.set_arrow(1, arrow_right != 0);
    if (category_at)
        category_arrows.update_lr(category_at->position[0], category_at->position[1] + glyph_height / 2.0f, 2, 19,
                                  name_width);

    // The entries: name over notation.
    const LayerStatus* text = aet_layout_find(layout, "p_txt_01_lt");
    const LayerStatus* right = aet_layout_find(layout, "p_txt_03_rt");
    if (!text) return;
    const int32_t current = current_entry();
    for (size_t i = 0; i < visible.size(); ++i) {
        const CmdListParts& part = *visible[i];
        // visible holds consecutive entries starting at first_visible, so the slot number plus
        // that start gives the entry index.
        const int32_t e = first_visible + int32_t(i);
        float alpha = text->opacity;
        // The two dimmings multiply: an unusable entry that is not the current one during repeat
        // is drawn at 0.4 * 0.4 = 0.16 of the layer's opacity.
        if (repeat && e != current) alpha *= kDimmed;
        if (!part.usable && !browse_only) alpha *= kDimmed;
        CsTextPrinter name(19, e == current ? kCsColorSelected : kCsColorNormal, alpha);
        trn_cmd_list_font(name);
        const float pitch = name.font.display_height + 2.0f;
        name.print_at(part.x, part.y, 0, part.name);
        if (right) {
            CsTextPrinter notation(19, kCsColorNormal, alpha);
            trn_cmd_list_font(notation);
            // The notation starts below the name's one or two lines, at the same pitch
            // build_layout used to reserve the space.
            notation.print_at(right->position[0], part.y + float(part.name_lines) * pitch, app::kPrintRight,
                              part.notation);
        }
        LayerStatus marker{};
        marker.opacity = text->opacity;
        if (part.demo) {
            marker.position[0] = text->position[0] - 67.0f;
            marker.position[1] = part.y + 29.0f;
            trn_aet_put_sprite(aet.get(), kDemoSprite, &marker, 19, kMarkerAttributes, 0, 0x00FFFFFF,
                               capture_sprites);
        }
        if (e == current && repeat && !browse_only && right) {
            marker.position[0] = right->position[0] + 43.0f;
            marker.position[1] = part.y + 29.0f;
            trn_aet_put_sprite(aet.get(), kRepeatSprite, &marker, 19, kMarkerAttributes, 0, 0x00FFFFFF,
                               capture_sprites);
        }
    }
}
