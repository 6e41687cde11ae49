// The shared pieces of the console menu tree.
#include "arcade/src/select/menu_family.h"

#include <cstdio>
#include <cstring>

#include "cs/string_array.h"
#include "cs/system_data.h"
#include "port/cs_pad.h"

namespace {

// Shared steps, value handling and drawing for sub-menus that own one or two frames. A sub-menu's
// step starts with menu_step_begin, which leaves the pads in mode 0, so the caller has to reach
// menu_pads_both on each way out. Settings stay list indices while they are edited in the caller's
// array; loading checks them, storing is a separate call, and menu_value_of turns an index into
// its list value. The drawing helpers take position and opacity from a frame's layers and draw
// nothing while that frame is closed.
constexpr int32_t kLives[] = {200, 220, 240, 260};
constexpr int32_t kTimes[] = {30, 45, 60};
constexpr int32_t kRounds[] = {1, 2, 3, 4, 5};
constexpr float kGlyph = 32.0f;
constexpr float kLineStep = kGlyph + 4.0f;

// Measured width of a text in the row font.
float text_width(CsTextPrinter& printer, const char* text)
{
    float w = 0.0f, h = 0.0f;
    if (text) printer.gc.measureString(text, -1, 0.0f, &w, &h);
    return w;
}

}  // namespace

void menu_family_start(TaskCsMenu* menu)
{
    menu->set_explain_framed(false);
    menu->set_control_framed(false);
    // The qualified name bypasses virtual dispatch. Sub-menus call this helper from their own
    // init(), so a plain menu->init() would come back here without end.
    menu->TaskCsMenu::init();
}

void menu_open_head_over_list(CsWindow* head, CsWindow* list, uint32_t row)
{
    CsLayerPos pos;
    // The list must already be open on its row, since its layer supplies the position. If the
    // layer is not found, the title frame keeps the offset it had and still opens.
    if (list->get_layer_pos(&pos, "p_txt_01_lt", true, "neu_s")) head->set_offset(pos.x, pos.y);
    head->priority = 16;
    head->open(row);
}

void menu_pads_primary() { set_pad_enable_mode(0); }
void menu_pads_both() { set_pad_enable_mode(2); }

bool menu_step_begin(TaskCsMenu* menu, CsWindow* first, CsWindow* second)
{
    first->update();
    if (second) second->update();
    menu_pads_primary();
    menu->set_explain_id(kStringArrayNone);
    menu->set_control_id(kStringArrayNone);
    // True once nothing is left on screen, which callers use as the moment to finish. A missing
    // second frame counts as closed.
    return !menu->windows_busy() && first->is_closed() && (!second || second->is_closed());
}

void menu_close_frames(TaskCsMenu* menu, CsWindow* first, CsWindow* second)
{
    menu->close_windows();
    first->close();
    if (second) second->close();
}

int32_t menu_value_highest(MenuValueKind kind)
{
    switch (kind) {
    case MENU_VALUE_LEVEL:
    // These limits are the table lengths minus one (kRounds 4, kTimes 2, kLives 3), so a change to
    // a table needs the same change here.
    case MENU_VALUE_ROUNDS: return 4;
    case MENU_VALUE_TIME: return 2;
    case MENU_VALUE_LIFE: return 3;
    case MENU_VALUE_FLAG: return 1;
    }
    return 0;
}

int32_t menu_value_index(MenuValueKind kind, int32_t stored)
{
    // An index beyond the end falls back to 0 and not to the nearest end: a stored life index of 4
    // gives 0, not 3.
    return stored >= 0 && stored <= menu_value_highest(kind) ? stored : 0;
}

int32_t menu_value_of(MenuValueKind kind, int32_t index)
{
    // Checked before the tables are read, so the lookups stay in bounds. A time index of 2 gives
    // 60, while 7 becomes 0 and gives 30.
    index = menu_value_index(kind, index);
    switch (kind) {
    case MENU_VALUE_ROUNDS: return kRounds[index];
    case MENU_VALUE_TIME: return kTimes[index];
    case MENU_VALUE_LIFE: return kLives[index];
    default: return index;
    }
}

void menu_load_settings(int32_t* value, const MenuValueRow* rows, int32_t count, int32_t first)
{
    const int32_t* stored = get_system_data()->users[0].arcade_settings;
    // `first` shifts only the stored side: with first = 5, value[0] and rows[0] belong to
    // stored[5].
    for (int32_t i = 0; i < count; ++i) value[i] = menu_value_index(rows[i].kind, stored[first + i]);
}

void menu_store_settings(const int32_t* value, int32_t count, int32_t first)
{
    int32_t* stored = get_system_data()->users[0].arcade_settings;
    for (int32_t i = 0; i < count; ++i) stored[first + i] = value[i];
}

void menu_value_row_changed(TaskCsMenu* menu, CsCursor* arrows, const int32_t* value, const MenuValueRow* rows)
{
    const int32_t highest = menu_value_highest(rows[menu->row].kind);
    menu->column = value[menu->row];
    menu->last_column = highest;
    menu->wrap_columns = 0;
    arrows->set_arrow(-1, menu->column > 0);
    arrows->set_arrow(1, menu->column < highest);
}

void menu_value_column_changed(TaskCsMenu* menu, CsCursor* arrows, int32_t* value, const MenuValueRow* rows,
                               int32_t delta)
{
    // Expects menu->column to hold the new index already and copies it into the edited array;
    // nothing reaches the user block until menu_store_settings.
    value[menu->row] = menu->column;
    arrows->set_arrow(-1, menu->column > 0);
    arrows->set_arrow(1, menu->column < menu_value_highest(rows[menu->row].kind));
    arrows->hit_arrow(delta);
}

void menu_draw_title(CsWindow* head, int32_t id)
{
    CsLayerPos pos;
    if (!head->is_open() || !head->get_layer_pos(&pos, "head_tit_ct", true, nullptr)) return;
    CsDrawLayer2 layer;
    CsTextPrinter printer(18, kCsColorTitle, pos.opacity);
    printer.font.setFont(2);
    printer.font.setSize(kGlyph);
    printer.print_at(pos.x, pos.y, 4, string_array_get(id));
}

void menu_draw_small_title(CsWindow* frame, const char* text)
{
    CsLayerPos pos;
    if (!frame->is_open() || !frame->get_layer_pos(&pos, "p_small_head_lt", true, nullptr)) return;
    CsDrawLayer2 layer;
    CsTextPrinter printer(18, kCsColorTitle, pos.opacity);
    printer.print_at(pos.x, pos.y, 0, text);
}

void menu_draw_rows(CsWindow* list, const MenuRowLine* rows, int32_t count, int32_t skip_lines, CsCursor* arrows)
{
    CsLayerPos left, right;
    if (!list->is_open() || !list->get_layer_pos(&left, "p_txt_01_lt", true, nullptr)) {
        // Arrows put up in an earlier step are let go when the list has nowhere to show them.
        if (arrows) arrows->release();
        return;
    }
    if (!list->get_layer_pos(&right, "p_txt_03_rt", false, nullptr)) right = left;
    CsDrawLayer2 layer;
    bool arrows_put = false;
    // Lines are 36 apart, so with skip_lines = 1 the first two rows stand 36 and 72 below the
    // anchor.
    float y = left.y + kLineStep * float(skip_lines);
    for (int32_t i = 0; i < count; ++i, y += kLineStep) {
        const MenuRowLine& row = rows[i];
        const float alpha = row.dimmed ? left.opacity * 0.5f : left.opacity;
        CsTextPrinter printer(18, row.selected ? kCsColorSelected : kCsColorNormal, alpha);
        if (row.selected) list->put_cursor(left.x, y);
        printer.print_at(left.x, y, 0, row.label);
        // A selected row without a value never places the arrows, so they are released after the
        // loop.
        if (!row.value) continue;
        printer.print_at(right.x, y, 2, row.value);
        if (row.selected && arrows) {
            arrows->update_lr(right.x, y + kGlyph / 2.0f, 4, 18, text_width(printer, row.value));
            arrows_put = true;
        }
    }
    if (arrows && !arrows_put) arrows->release();
}

namespace {

// The format holds exactly one "%" and it starts the conversion `kind`.
bool single_conversion(const char* format, char kind)
{
    // "%d" and "Round %d" pass for 'd'; "%02d" and "%d%%" do not. Reading from at + 2 stays inside
    // the string because at[1] has just matched a real character.
    const char* at = std::strchr(format, '%');
    return at && at[1] == kind && !std::strchr(at + 2, '%');
}

}  // namespace

void menu_format_int(char* out, size_t size, const char* format, int32_t value)
{
    if (!format) format = "";
    if (single_conversion(format, 'd')) std::snprintf(out, size, format, value);
    else std::snprintf(out, size, "%s", format);
}

void menu_format_text(char* out, size_t size, const char* format, const char* value)
{
    if (!format) format = "";
    if (single_conversion(format, 's')) std::snprintf(out, size, format, value ? value : "");
    else std::snprintf(out, size, "%s", format);
}
