// What the menus of the console menu tree share: the unframed start of a sub-menu, the value
// rows of the settings menus, and the title and row drawing of the family.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arcade/src/select/play_mode.h"
#include "cs/menu/cs_menu.h"

// Help line and button guide without their frame animation, then the base start.
void menu_family_start(TaskCsMenu* menu);
// Moves the title frame onto the list frame's "p_txt_01_lt" (at "neu_s") when found, gives it
// priority 16 and opens it on the row.
void menu_open_head_over_list(CsWindow* head, CsWindow* list, uint32_t row);
// `set_pad_enable_mode`: only pad 0 for a sub-menu's step, both pads again.
void menu_pads_primary();
void menu_pads_both();
// The start of a sub-menu's step: its frames updated (the second may be null), only pad 0, help
// line and guide cleared; whether the menu's window tasks are gone and its frames are closed.
bool menu_step_begin(TaskCsMenu* menu, CsWindow* first, CsWindow* second);
// The family's closing: the window tasks killed and both frames closed.
void menu_close_frames(TaskCsMenu* menu, CsWindow* first, CsWindow* second);

// The match settings edited with left and right: five rows, each an index into its value list.
enum MenuValueKind : int32_t { MENU_VALUE_LEVEL, MENU_VALUE_ROUNDS, MENU_VALUE_TIME, MENU_VALUE_LIFE, MENU_VALUE_FLAG };
struct MenuValueRow {
    int32_t label;           // string id; the value texts are label + 1 + index
    MenuValueKind kind;
};
// The highest index of a kind's list.
int32_t menu_value_highest(MenuValueKind kind);
// The list value of an index (life, seconds, rounds, level or flag); an index outside the list
// reads as index 0.
int32_t menu_value_of(MenuValueKind kind, int32_t index);
// An index taken from storage: outside the list it becomes 0.
int32_t menu_value_index(MenuValueKind kind, int32_t stored);

// The five numbers of the user block's `arcade_settings` from `first` on, each made a valid
// index of its row; and the same numbers stored back.
void menu_load_settings(int32_t* value, const MenuValueRow* rows, int32_t count, int32_t first);
void menu_store_settings(const int32_t* value, int32_t count, int32_t first);

// A settings menu's cursor handlers: the column follows the row's value, the arrows its ends.
void menu_value_row_changed(TaskCsMenu* menu, CsCursor* arrows, const int32_t* value, const MenuValueRow* rows);
void menu_value_column_changed(TaskCsMenu* menu, CsCursor* arrows, int32_t* value, const MenuValueRow* rows,
                               int32_t delta);

// Drawing.
constexpr uint32_t kMenuColorShadowSelected = 0xFF00005A;  // (90, 0, 0)
constexpr uint32_t kMenuColorShadow = 0xFF75716E;          // (110, 113, 117)
constexpr uint32_t kMenuColorCleared = 0xFF6BFF5A;          // (90, 255, 107)
constexpr uint32_t kMenuColorValue = 0xFF0084FF;            // (255, 132, 0)
// The title in font 2 (glyph 32, priority 18) at the frame's "head_tit_ct".
void menu_draw_title(CsWindow* head, int32_t id);
// The title in the row font at the frame's "p_small_head_lt".
void menu_draw_small_title(CsWindow* frame, const char* text);
// One row line of the family: label at the left anchor, an optional value right-aligned at the
// right anchor, the list cursor on the selected row; dimmed rows at half alpha.
struct MenuRowLine {
    const char* label;
    const char* value;  // null: no value column
    bool selected;
    bool dimmed;
};
// Draws rows from the list frame's "p_txt_01_lt", starting `skip_lines` lines below it; the
// arrows (when given) surround the selected row's value. Rows a null label leaves empty keep
// their line.
void menu_draw_rows(CsWindow* list, const MenuRowLine* rows, int32_t count, int32_t skip_lines, CsCursor* arrows);

// A UI string used as a format for one value: only when it holds exactly that one conversion
// ("%d" or "%s"); otherwise it is printed as text. A null format gives an empty text.
void menu_format_int(char* out, size_t size, const char* format, int32_t value);
void menu_format_text(char* out, size_t size, const char* format, const char* value);
