// The customize editor's menus over the customize view: the part selection menu with its item
// selection menu, exclusive warning and help window, the customize and costume menus, the base
// window, and the card menu that enters the customize mode.
#include "arcade/src/item/customize_menus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/spr_args.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/item/chritm_table.h"
#include "arcade/src/item/customize_card.h"
#include "arcade/src/item/customize_mode.h"
#include "arcade/src/item/item_systems.h"
#include "arcade/src/item/item_table.h"
#include "arcade/src/item/item_tex_size.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/select/main_menu.h"
#include "cs/string_array.h"
#include "cs/system_data.h"
#include "port/cs_pad.h"
#include "port/cs_stubs.h"
#include "port/mode.h"
#include "port/platform_system.h"
#include "port/random_stream.h"

namespace {

// Scene passed to each Aet layout and object request in these menus, so the layer and marker names
// used below must exist in it.
constexpr int32_t kLayoutScene = 679;
// Stands for "no line": the base window prints no guide for it, slot_name_text() returns it for a
// bad slot, and begin_step() sets it before a menu picks its own texts.
constexpr int32_t kNoText = 23052;
// Exclusive upper bound of the item numbers that owns() looks up in the ownership bits.
constexpr int32_t kItemLimit = 2000;

// ---- drawing ----

constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) { return r | g << 8 | b << 16 | a << 24; }
// Colours are packed with red in the low byte, so rgba(255, 183, 57) becomes 0xFF39B7FF.
constexpr uint32_t kOrange = rgba(255, 183, 57);
constexpr uint32_t kRed = rgba(255, 91, 91);
constexpr uint32_t kGrey = rgba(198, 200, 208);
constexpr uint32_t kWhite = rgba(255, 255, 255);
constexpr uint32_t kBlack = rgba(0, 0, 0);
constexpr uint32_t kDefault = rgba(128, 128, 128);

// Null text is skipped, so a lookup result can be passed on unchecked. The glyph size has to be
// set on the printer's font before print_at() draws with it.
void print_text(float x, float y, float glyph, int32_t priority, uint32_t color, uint32_t flags, const char* text,
                float opacity = 1.0f)
{
    if (!text) return;
    CsTextPrinter printer(priority, color, opacity);
    printer.font.setSize(glyph);
    printer.print_at(x, y, flags, text);
}

void print_id(float x, float y, float glyph, int32_t priority, uint32_t color, uint32_t flags, int32_t id,
              float opacity = 1.0f)
{
    print_text(x, y, glyph, priority, color, flags, string_array_get(id), opacity);
}

// An id of -1 means no sprite and draws nothing. The grey tint multiplies each colour channel by
// about one half and leaves alpha at full.
void draw_icon_sprite(int32_t id, float x, float y, int32_t priority, bool grey, float scale, uint32_t anchor = SPR_ANCHOR_C)
{
    if (id == -1) return;
    SprArgs args;
    args.id = id;
    args.priority = priority;
    args.flags = anchor;
    args.position[0] = x;
    args.position[1] = y;
    args.scale[0] = args.scale[1] = scale;
    args.color = grey ? 0xFF7F7F7Fu : 0xFFFFFFFFu;
    spr_put(args);
}

// A window layer's point; (0, 0) with full opacity when the layer is missing.
CsLayerPos layer_pos(CsWindow& window, const char* layer)
{
    CsLayerPos pos{0.0f, 0.0f, 1.0f};
    window.get_layer_pos(&pos, layer, false, nullptr);
    return pos;
}

// Sizes up to and including 1024 print in bytes, larger ones in whole kilobytes rounded down: 1024
// gives "1024B", 1025 and 2047 both give "1KB".
void print_size(float x, float y, uint64_t bytes, int32_t priority)
{
    char text[32];
    if (bytes <= 1024) std::snprintf(text, sizeof(text), "%dB", int32_t(bytes));
    else std::snprintf(text, sizeof(text), "%dKB", int32_t(bytes / 1024));
    print_text(x, y, 20.0f, priority, kWhite, 0, text);
}

// ---- pads ----

bool pressed(uint32_t bits) { return get_pad_with_buttons(bits, false) == 0; }
// The pad queries report a match as 0, hence the comparisons in these helpers. This one differs
// from pressed() just by the true flag, and the item list uses it for cursor movement.
bool repeated(uint32_t bits) { return get_pad_with_buttons(bits, true) == 0; }
bool held(uint32_t bits) { return get_pad_with_held(bits) == 0; }
// While either modifier is held the directions belong to customize_camera_keys(), so the part and
// item cursors must ignore them.
bool camera_modifier_held() { return held(0x40) || held(0x80); }
// Lets decide and cancel win over the help and unequip buttons when several are pressed in one
// step.
bool decide_or_cancel() { return get_decide_pad() == 0 || get_cancel_pad() == 0; }

// ---- tables ----

const int32_t kSlotNameTexts[24] = {717, 718, 719, 720, 721, 722, 723, 724, 725, 726, 727, 731,
                                    732, 733, 734, 728, 729, 735, 736, 737, 738, 739, 740, 730};
// Category of each slot, as an index into kCategories. It has to agree with the slot lists there:
// slot 23, for example, is 3 here and stands last in the list of category 3.
const int32_t kSlotCategories[24] = {0, 0, 0, 1, 1, 1, 1, 1, 3, 3, 3, 2, 2, 2, 2, 3, 3, 4, 4, 4, 4, 4, 4, 3};

// Fixed description of one body category; build_category() turns it into a PartCategory with
// positions and cursors.
struct CategoryInfo {
    // Goes into layer names such as "p_category_head_lt" and "p_point_head_01_lt", and into the
    // animation markers "head_s" and "head_e".
    const char* key;
    int32_t name_text;
    // Number of valid leading entries in slots; the remaining entries are -1.
    int32_t count;
    int32_t slots[6];
    int32_t icon;
    int32_t icon_highlighted;
    // Sprite drawn in place of an empty slot while its category is the current one; empty_other is
    // used for the other categories.
    int32_t empty_current;
    int32_t empty_other;
    int32_t links[4];  // up, down, left, right
};
// The index is the category number shared with kSlotCategories, kLinkTables and the title names of
// the item menu, so the order must change in all of them together. A link of -1 means no
// neighbour: from face (1), down leads to 3, left to 0, right to 2 and up nowhere.
const CategoryInfo kCategories[5] = {
    {"head", 712, 3, {0, 1, 2, -1, -1, -1}, 54711, 54706, 54716, 54740, {-1, 3, -1, 1}},
    {"face", 713, 5, {3, 4, 5, 6, 7, -1}, 54710, 54705, 54715, 54739, {-1, 3, 0, 2}},
    {"arm", 715, 4, {11, 12, 13, 14, -1, -1}, 54708, 54703, 54713, 54737, {-1, 4, 1, -1}},
    {"bust", 714, 6, {8, 9, 10, 15, 16, 23}, 54709, 54704, 54714, 54738, {0, -1, -1, 4}},
    {"lower", 716, 6, {17, 18, 19, 20, 21, 22}, 54712, 54707, 54717, 54741, {2, -1, 3, -1}},
};

// Link offsets (up, down, left, right) of each position, by category shape.
using Offsets = int8_t[6][4];
// Each offset is added to the position it belongs to, and 0 means no link. Rows left out are zero
// and therefore have no links.
const Offsets kHeadLinks = {{0, 1, 0, 0}, {-1, 1, 0, 0}, {-1, 0, 0, 0}};
// Two columns, positions 0 to 2 and 3 to 4: right from 0 adds 3 and lands on 3, left from 4
// subtracts 3 and lands on 1. Position 2 has no partner to its right.
const Offsets kFaceLinks = {{0, 1, 0, 3}, {-1, 1, 0, 3}, {-1, 0, 0, 0}, {0, 1, -3, 0}, {-1, 0, -3, 0}};
// Position 3 lies to the left of position 2, so left from 2 adds 1 and right from 3 subtracts 1.
const Offsets kArmLinks = {{0, 1, 0, 0}, {-1, 1, 0, 0}, {-1, 0, 1, 0}, {0, 0, 0, -1}};
// Two full columns of three, which is why the last two categories can share the table.
const Offsets kSixLinks = {{0, 1, 0, 3}, {-1, 1, 0, 3}, {-1, 0, 0, 3}, {0, 1, -3, 0}, {-1, 1, -3, 0}, {-1, 0, -3, 0}};
const Offsets* const kLinkTables[5] = {&kHeadLinks, &kFaceLinks, &kArmLinks, &kSixLinks, &kSixLinks};

// Pairs of text ids, left column and right column, one pair for each line of the help window.
const int32_t kHelpLines[7][2] = {{837, 681}, {830, 700}, {833, 701}, {708, 702}, {709, 703}, {838, 704}, {834, 705}};

// Rows are characters 0 to 18 and columns are costume types 0 to 5; costume_icon_sprite() checks
// both indices before reading.
const int32_t kCostumeIcons[19][6] = {
    {2364, 2365, 2366, 2367, 2368, 45641},       {6875, 6876, 6877, 6878, 23329, 45772},
    {4675, 4676, 4677, 4678, 23087, 45712},      {7240, 7241, 7242, 7243, 23366, 45782},
    {3804, 3805, 3806, 3807, 23020, 45682},      {6529, 6530, 6531, 6532, 23288, 45762},
    {3443, 3444, 3445, 3446, 3447, 45672},       {4173, 4174, 4175, 4176, 23050, 45692},
    {5388, 5389, 5390, 5391, 23168, 45732},      {7993, 7994, 7995, 7996, 23446, 45812},
    {2708, 2709, 2710, 2711, 22897, 45651},      {5031, 5032, 5033, 5034, 23127, 45722},
    {7600, 7601, 7602, 7603, 23398, 45802},      {2714, 2715, 2716, 2717, 2718, 45652},
    {3067, 3068, 3069, 3070, 22950, 45662},      {5738, 5739, 5740, 5741, 23202, 45742},
    {6144, 6145, 6146, 6147, 23238, 45752},      {27863, 27864, 27865, 27866, 27867, 45702},
    {28516, 28517, 28518, 28519, 28520, 45792},
};

// Indexed by character 0 to 20; the card menu draws an icon just for characters in that range.
const int32_t kCardCharaIcons[21] = {54670, 54685, 54679, 54686, 54676, 54684, 54675, 54677, 54681, 54689, 54671,
                                     54680, 54688, 54672, 54674, 54682, 54683, 54678, 54687, 54670, 54673};

// Preset looks of the card menu: costume and {item, slot} pairs, up to the first item 0. Constant
// data: a table built on first use would hold module heap blocks past the module's stop.
struct Preset {
    int32_t chara;
    int32_t costume;
    // Unfilled pairs are zero and so end the list. A preset that fills all ten, like the one for
    // character 7, has no end mark, and the array bound stops the loop instead.
    std::pair<int32_t, int32_t> pairs[10];
};
// At most one entry per character. The first says that character 2 wears costume 3 with item 33 in
// slot 10, item 17 in slot 17 and so on; a character without an entry keeps the card's own look.
constexpr Preset kPresets[] = {
    {2, 3, {{33, 10}, {17, 17}, {627, 20}, {681, 19}, {480, 1}, {499, 18}}},
    {7, 6, {{1002, 1}, {703, 2}, {1003, 7}, {1004, 10}, {35, 14}, {1041, 16}, {1035, 17}, {499, 18}, {1001, 19}, {19, 20}}},
    {9, 9, {{1, 1}, {76, 6}, {706, 10}, {28, 19}, {705, 20}, {704, 15}, {406, 18}, {68, 8}, {480, 14}}},
    {10, 9, {{749, 10}, {95, 19}, {665, 20}, {664, 1}, {667, 14}, {499, 18}, {584, 15}}},
    {11, 0, {{3, 10}, {8, 19}, {9, 20}, {676, 1}, {492, 16}, {499, 18}, {448, 0}}},
    {12, 8, {{714, 10}, {1001, 19}, {671, 20}, {749, 1}, {435, 0}, {670, 2}, {499, 18}, {52, 4}}},
    {17, 9, {{601, 10}, {1001, 19}, {599, 20}, {600, 1}, {602, 0}, {55, 18}}},
    {18, 7, {{1004, 10}, {557, 17}, {29, 20}, {394, 1}, {495, 19}, {494, 16}, {406, 18}, {562, 5}}},
};

// ---- module objects ----

TaskSelPartMenu* g_part_menu = nullptr;
TaskCustomizeMenu* g_custom_menu = nullptr;
TaskBaseWindow* g_base_window = nullptr;
TaskMenuCustomize* g_card_menu = nullptr;
// Step of the unattended run in TaskSelPartMenu::ctrl(): 0 waits for the base window, 1 pauses, 2
// opens an item list, 3 changes the costume, 4 waits for the equipment, 5 pauses, 6 ends the run.
int32_t g_terminal_state = 0;
// Counts calls of TaskSelPartMenu::ctrl() during the pauses, not time.
int32_t g_terminal_counter = 0;
// Stays 0 or 1 between calls of customize_toggle_view(); it decides whether the next call also
// flips the mirror.
uint32_t g_view_toggles = 0;
// 0 keeps the list in its build order, 1 sorts by item number and prints the number, 2 sorts by
// texture size and prints sizes as well. Opening the editor does not reset it, so the choice
// carries over to the next session.
int32_t g_display_mode = 0;

// A second call keeps the existing object, so pointers already handed out stay valid.
template <class T>
void create_object(T*& global)
{
    if (!global) global = new T();
}

// Deleting null does nothing, so this may run without a matching create. Clearing the pointer
// makes the getters return null and lets create_object() build a new one.
template <class T>
void destroy_object(T*& global)
{
    delete global;
    global = nullptr;
}

// The result can be null. The readers here then fall back to costume 0, empty slots and no owned
// items.
const PlayerRecord* record() { return customize_player_record(); }

// The current set's item of a slot; 0 without one.
int32_t set_item(int32_t slot)
{
    const PlayerRecord* r = record();
    // Without a record or with a slot outside 0 to 23 the answer is "no item", which callers
    // cannot tell from an empty slot.
    if (!r || slot < 0 || slot >= 24) return 0;
    // Two sets are addressed here: set 1 when it is current, otherwise set 0.
    return r->equipment[get_current_set() == 1 ? 1 : 0][slot];
}

// The range test comes first so that 0, used by build_list() for "no candidate", and numbers from
// kItemLimit up do not reach the bit lookup.
bool owns(int32_t item)
{
    const PlayerRecord* r = record();
    return r && item > 0 && item < kItemLimit && item_bit_test(r->owned_items, item);
}

void set_base_guide(int32_t text)
{
    if (g_base_window) g_base_window->guide = text;
}

// The number is narrowed to 16 bits; 0 empties the information frame.
void set_base_item(int32_t item)
{
    if (g_base_window) g_base_window->item = uint16_t(item);
}

// The flags outlive the customize menu because the item and part menus read them after it has
// closed. They must be cleared once acted on, or the item list would close itself again the next
// time it opens. The exit flag is left alone: it counts only together with decided, and
// TaskCustomizeMenu::init() resets it.
void clear_customize_menu_flags()
{
    if (!g_custom_menu) return;
    g_custom_menu->row = 0;
    g_custom_menu->decided = 0;
    g_custom_menu->costume_menu.decided = 0;
}

// Returns true, and plays the sound, only if the task really started. Callers store the task in
// sub on true; otherwise they would hold a sub task that was not started.
bool open_sub_task(Task* task, const char* name)
{
    if (!task || !start_task(task, name)) return false;
    play_decide_sound();
    return true;
}

// Opens a yes/no question without waiting. The caller polls get_answer() once the task is no
// longer registered and takes 0 as yes.
void ask_question(TaskWindowInformation& question, int32_t text)
{
    question.setup();
    question.set_yes_no(1);
    question.pads = 0;
    question.show_guide = 0;
    question.text = string_array_get(text);
    start_task(&question, "CONFIRM");
}

}  // namespace

// The numbers follow the link order up, down, left, right, so the result can index a links array
// directly; 4 means no direction and must be ruled out first. On a diagonal the first match wins,
// so up beats left.
int32_t pad_direction_pressed()
{
    if (pressed(kCustUp)) return 0;
    if (pressed(kCustDown)) return 1;
    if (pressed(kCustLeft)) return 2;
    if (pressed(kCustRight)) return 3;
    return 4;
}

// A bad slot falls back to category 0, which keeps the result usable as a table index.
int32_t slot_category(int32_t slot) { return slot >= 0 && slot < 24 ? kSlotCategories[slot] : 0; }
int32_t slot_name_text(int32_t slot) { return slot >= 0 && slot < 24 ? kSlotNameTexts[slot] : kNoText; }

// A slot can be emptied if it is not a required one and the current set has an item in it; for a
// bad slot the range test answers first.
bool is_slot_removable(int32_t slot) { return slot >= 0 && slot < 24 && !is_slot_required(slot) && set_item(slot) != 0; }

int32_t customize_item_display_mode() { return g_display_mode; }
void set_customize_item_display_mode(int32_t mode) { g_display_mode = mode; }
bool customize_size_display_on() { return g_display_mode == 2; }

TaskSelPartMenu* get_sel_part_menu() { return g_part_menu; }
TaskCustomizeMenu* get_customize_menu2() { return g_custom_menu; }
TaskBaseWindow* get_base_window() { return g_base_window; }
TaskMenuCustomize* get_customize_card_menu() { return g_card_menu; }

// The create functions only allocate. The tasks begin to run when open_customize_menus(), the part
// menu or open_customize_menu() starts them.
void create_sel_part_menu_task() { create_object(g_part_menu); }
void destroy_sel_part_menu_task() { destroy_object(g_part_menu); }
void create_customize_menu2_task() { create_object(g_custom_menu); }
void destroy_customize_menu2_task() { destroy_object(g_custom_menu); }
void create_base_window_task() { create_object(g_base_window); }
void destroy_base_window_task() { destroy_object(g_base_window); }
void create_customize_menu_task() { create_object(g_card_menu); }
void destroy_customize_menu_task() { destroy_object(g_card_menu); }

// ---- editor entry, camera keys and view toggles ----

void open_customize_menus()
{
    // Restarts the toggle cycle, so the first toggle of a session changes the freeze alone.
    g_view_toggles = 0;
    customize::ItemMain* main = get_customize_main();
    // The part menu and base window run as children of the editor's main task; the customize menu
    // is started later, on demand.
    if (g_part_menu) start_child_task(g_part_menu, main, "SEL PART MENU");
    if (g_base_window) start_child_task(g_base_window, main, "BASE WINDOW");
    if (g_custom_menu) {
        // Snapshot of set 0 as it was on entry. Row 4 of the customize menu puts it back, so it
        // must be taken before anything is changed.
        const PlayerRecord* r = record();
        g_custom_menu->saved_costume = r ? r->colour_costume[0] : 0;
        for (int32_t i = 0; i < 24; ++i) g_custom_menu->saved_items[i] = r ? r->equipment[0][i] : 0;
    }
    // A decision left from the last session would otherwise close the first item list at once.
    clear_customize_menu_flags();
    // Also puts the unattended run back to its first step.
    g_terminal_state = g_terminal_counter = 0;
}

// Besides answering, this moves the camera, and held keys move it by a fixed amount per call, so
// calling it twice in a frame would double the speed.
bool customize_menus_running()
{
    const bool menu_open = g_custom_menu && is_task_registered(g_custom_menu);
    const Task* dialog = g_part_menu ? g_part_menu->item_menu.sub : nullptr;
    // Camera keys are off while the customize menu or a dialog over the item list is up, since
    // those use the same directions and buttons. They stay on over the bare part menu and item
    // list.
    if (!menu_open && (!dialog || !is_task_registered(dialog))) customize_camera_keys();
    return g_part_menu && is_task_alive(g_part_menu);
}

// Freeze flips on each call and mirror on every second one, giving a cycle of four. From both off:
// freeze on; mirror on and freeze off; freeze on again; then both off.
void customize_toggle_view()
{
    if (++g_view_toggles >= 2) {
        g_view_toggles = 0;
        toggle_mirror();
    }
    toggle_freeze();
}

// Held keys act on each call, while the last two act once per press. Within a pair the first
// direction wins if both are held; separate pairs can act together, so 0x40 and 0x80 with left
// turn both the scene and the model.
void customize_camera_keys()
{
    if (held(0x40) && held(kCustUp)) add_camera_height(0.02f);
    else if (held(0x40) && held(kCustDown)) add_camera_height(-0.02f);
    if (held(0x80) && held(kCustLeft)) add_scene_and_camera_yaw(-4.0f);
    else if (held(0x80) && held(kCustRight)) add_scene_and_camera_yaw(4.0f);
    if (held(0x40) && held(kCustLeft)) add_model_yaw(4.0f);
    else if (held(0x40) && held(kCustRight)) add_model_yaw(-4.0f);
    if (held(0x10)) add_camera_fov(-0.4f);
    else if (held(0x20)) add_camera_fov(0.4f);
    if (pressed(0x100)) reset_view();
    if (pressed(0x400)) customize_toggle_view();
}

// ---- framed menus ----

bool CustomizeWindowMenu::dest()
{
    TaskCsMenu::dest();
    window.reset();
    return true;
}

// Only begins the closing animation. The closing flag keeps the menu from taking more input until
// begin_step() reports that everything has closed.
void CustomizeWindowMenu::close_all()
{
    close_windows();
    window.close();
    closing = 1;
}

// Must open the ctrl() of a framed menu and be paired with end_step(), which sets the pad mode
// back to 2; a return between the two would leave it at 0. The texts are cleared each step, so a
// menu has to set its own again. The result stays true until the frame and the base menu's windows
// have closed.
bool CustomizeWindowMenu::begin_step()
{
    window.update();
    set_pad_enable_mode(0);
    set_explain_id(kNoText);
    set_control_id(kNoText);
    return windows_busy() || !window.is_closed();
}

// Returning true ends the task. The busy value was taken at the start of the step, so a menu that
// calls close_all() during the step still runs on until its windows are gone.
bool CustomizeWindowMenu::end_step(bool busy)
{
    set_pad_enable_mode(2);
    return !busy;
}

// With layer_alpha the title fades with the window's own layer; without it the title is fully
// opaque throughout.
void CustomizeWindowMenu::print_title(int32_t text, bool layer_alpha)
{
    const CsLayerPos title = layer_pos(window, "p_small_head_lt");
    print_id(title.x, title.y, 32.0f, 18, kOrange, 0, text, layer_alpha ? title.opacity : 1.0f);
}

// The row selects the window: help passes 70, the exclusive warning 65, the item list 63, the
// costume menu 64, the customize menu 69 and the card menu 49.
void CustomizeWindowMenu::open_window(int32_t priority, uint32_t row)
{
    window.init();
    window.set_priority(priority);
    window.open(row);
}

// ---- help window ----

bool TaskHelpWindow::init()
{
    // Has to come before TaskCsMenu::init(), which opens the windows this setting applies to.
    set_windows_framed(false);
    TaskCsMenu::init();
    closing = 0;
    open_window(14, 70);
    window.get_layer_pos(nullptr, "p_txt_01_lt", true, "neu_s");
    return true;
}

bool TaskHelpWindow::ctrl()
{
    const bool busy = begin_step();
    // Input stops as soon as closing is set, but the step itself goes on so that the window can
    // finish its animation.
    if (!closing) {
        TaskCsMenu::ctrl();
        set_base_guide(6);
    }
    return end_step(busy);
}

void TaskHelpWindow::on_cancel(int32_t pad)
{
    TaskCsMenu::on_cancel(pad);
    close_all();
}

// Overrides the base handler with nothing: decide is ignored here, and cancel is the way out.
void TaskHelpWindow::on_decide(int32_t) {}

void TaskHelpWindow::disp()
{
    if (!window.is_open()) return;
    CsDrawLayer2 layer;
    print_title(699, true);
    const CsLayerPos first = layer_pos(window, "p_txt_01_lt");
    const float step = 32.0f + 4.0f;
    float y = first.y;
    for (int32_t i = 0; i < 7; ++i) {
        print_id(first.x, y, 32.0f, 18, kGrey, 0, kHelpLines[i][0]);
        print_id(first.x + 350.0f, y, 32.0f, 18, kGrey, 0, kHelpLines[i][1]);
        // A double gap follows the first line to set it apart: the lines sit at 0, 72, 108, 144
        // and so on below the layer's point.
        y += step * (i == 0 ? 2.0f : 1.0f);
    }
}

// ---- base window ----

bool TaskBaseWindow::init()
{
    CsWindow* frames[3] = {&background, &guide_frame, &information};
    // Rows and priorities run parallel to frames, so the three arrays must keep the same order.
    const uint32_t rows[3] = {68, 66, 67};
    const int32_t priorities[3] = {8, 10, 8};
    for (int32_t i = 0; i < 3; ++i) {
        frames[i]->init();
        frames[i]->set_priority(priorities[i]);
        frames[i]->open(rows[i]);
    }
    guide = kNoText;
    return true;
}

// Not the opposite of frames_open(): while a frame is still opening or closing, both are false.
bool TaskBaseWindow::frames_closed() const
{
    return background.is_closed() && guide_frame.is_closed() && information.is_closed();
}

bool TaskBaseWindow::frames_open() const { return background.is_open() && guide_frame.is_open() && information.is_open(); }

void TaskBaseWindow::close_frames()
{
    background.close();
    guide_frame.close();
    information.close();
}

// Runs until the three frames are closed, which happens after leave_editor() calls close_frames().
// The test comes first, so the task ends one step after the last frame has closed.
bool TaskBaseWindow::ctrl()
{
    if (frames_closed()) return true;
    background.update();
    guide_frame.update();
    information.update();
    return false;
}

// TaskSelPartMenu::dest() also calls this directly, so it has to tolerate running more than once.
bool TaskBaseWindow::dest()
{
    background.reset();
    guide_frame.reset();
    information.reset();
    return true;
}

// Adds up the current set's 24 slots; an empty slot is passed on as item 0.
int64_t TaskBaseWindow::point_total()
{
    int64_t total = 0;
    for (int32_t slot = 0; slot < 24; ++slot) total += item_point_cost(customize_chara(), set_item(slot));
    return total;
}

void TaskBaseWindow::draw_points()
{
    const CsLayerPos label = layer_pos(background, "p_txt_item_point_lt");
    print_id(label.x, label.y, 24.0f, 10, kGrey, 0, 695);
    const CsLayerPos count = layer_pos(background, "p_txt_item_point_count_rt");
    char text[32];
    // The 10 is fixed text here; whether an item goes over the limit is decided by
    // is_point_over().
    std::snprintf(text, sizeof(text), "%lld/10", static_cast<long long>(point_total()));
    print_text(count.x, count.y, 24.0f, 10, kGrey, app::kPrintRight, text);
    // The total texture size of the worn set appears in display mode 2 alone, rounded down to
    // whole kilobytes.
    if (g_display_mode != 2) return;
    int32_t items[24];
    for (int32_t slot = 0; slot < 24; ++slot) items[slot] = set_item(slot);
    std::snprintf(text, sizeof(text), "%dKB", int32_t(costume_texture_size(customize_chara(), items) / 1024));
    print_text(count.x - 72.0f, count.y + 32.0f, 24.0f, 18, kWhite, 0, text);
}

void TaskBaseWindow::draw_item_info()
{
    // The part and item menus set this through set_base_item(); 0 means the cursor is on nothing
    // that has details.
    if (item == 0) return;
    const CsLayerPos name = layer_pos(information, "p_txt_01_lt");
    print_text(name.x, name.y, 24.0f, 10, kDefault, 0, rob_item_name(customize_chara(), item));
    const CsLayerPos points = layer_pos(information, "p_txt_03_rt");
    char text[32];
    std::snprintf(text, sizeof(text), "%dpt(s)", item_point_cost(customize_chara(), item));
    print_text(points.x, points.y, 24.0f, 10, kDefault, app::kPrintRight, text);
}

void TaskBaseWindow::disp()
{
    // Tests for closed rather than open, so the contents are already drawn while the frames
    // animate and move with their layers.
    if (background.is_closed() || guide_frame.is_closed() || information.is_closed()) return;
    CsDrawLayer2 layer;
    // The title switches on which sub task the part menu holds, so it also stays on the item title
    // while a dialog covers the list.
    const bool item_menu_open = g_part_menu && g_part_menu->sub == &g_part_menu->item_menu;
    const CsLayerPos title = layer_pos(background, "head_tit_lt");
    print_id(title.x, title.y, 32.0f, 10, kOrange, 0, item_menu_open ? 697 : 696);
    draw_points();
    draw_item_info();
    if (guide != kNoText) {
        const CsLayerPos right = layer_pos(guide_frame, "p_sousa_win_02_rb");
        const CsLayerPos top = layer_pos(guide_frame, "p_sousa_win_01_lt");
        // The horizontal position comes from one layer and the vertical one from another, because
        // the text is right aligned but measured from the top.
        print_id(right.x, top.y, 24.0f, 12, kDefault, app::kPrintRight, guide);
    }
    const PlayerRecord* r = record();
    const CsLayerPos plate = layer_pos(background, "p_cos_plt_c");
    draw_icon_sprite(costume_plate_sprite(0, r ? r->colour_costume[get_current_set() == 1 ? 1 : 0] : 0), plate.x, plate.y,
                     18, false, 1.0f);
}

// ---- exclusive warning ----

bool TaskExclWarning::init()
{
    // Set before the base init for the same reason as in the help window.
    set_windows_framed(false);
    TaskCsMenu::init();
    closing = 0;
    // The cursor starts on the second answer. TaskSelItemMenu::ctrl() equips on row 0, so pressing
    // decide at once replaces nothing.
    row = 1;
    last_column = 0;
    last_row = 1;
    wrap_rows = 0;
    open_window(14, 65);
    return true;
}

bool TaskExclWarning::ctrl()
{
    const bool busy = begin_step();
    if (!closing) {
        set_base_guide(3);
        TaskCsMenu::ctrl();
    }
    return end_step(busy);
}

// The choice is not acted on here. TaskSelItemMenu::ctrl() reads decided and row once this task is
// no longer registered, so both must survive the closing.
void TaskExclWarning::on_decide(int32_t pad)
{
    close_all();
    TaskCsMenu::on_decide(pad);
}

void TaskExclWarning::on_cancel(int32_t pad)
{
    close_all();
    TaskCsMenu::on_cancel(pad);
}

void TaskExclWarning::disp()
{
    if (!window.is_open()) return;
    CsDrawLayer2 layer;
    print_title(710, false);
    const CsLayerPos top_left = layer_pos(window, "p_txt_01_lt");
    const CsLayerPos bottom_right = layer_pos(window, "p_txt_02_rb");
    {
        CsTextPrinter printer(20, kGrey);
        // The two layers give opposite corners, so width and height are their difference.
        printer.print_in(top_left.x, top_left.y, bottom_right.x - top_left.x, bottom_right.y - top_left.y, app::kPrintWrap,
                         string_array_get(1057));
    }
    const CsLayerPos yes = layer_pos(window, "p_txt_yes_01_lt");
    for (int32_t i = 0; i < 2; ++i)
        print_id(yes.x, yes.y + 36.0f * float(i), 32.0f, 18, i == row ? kRed : kGrey, 0, i ? 1004 : 1003, yes.opacity);
    window.put_cursor(yes.x, yes.y + 36.0f * float(row));
    const CsLayerPos label = layer_pos(window, "p_txt_warning_item_c");
    print_id(label.x, label.y, 24.0f, 18, kGrey, app::kPrintCentreCursor, 711);
    const CsLayerPos left = layer_pos(window, "p_txt_warning_item_icon_01_lc");
    const CsLayerPos right = layer_pos(window, "p_txt_warning_item_icon_02_rc");
    const float mid = (left.x + right.x) * 0.5f;
    // Icons stand 80 apart, centred between the two layers: three of them land at mid - 80, mid
    // and mid + 80, a single one at mid.
    for (int32_t i = 0; i < count; ++i)
        draw_icon_sprite(rob_item_icon_sprite(customize_chara(), items[i]), mid - 40.0f * float(count - 1) + 80.0f * float(i),
                         left.y, 18, false, 1.0f);
}

// ---- item selection menu ----

void TaskSelItemMenu::build_list(int32_t slot_id)
{
    // Fills the list with the owned items that fit the slot. Groups come from the slot, members
    // from each group, and a member may bring in two related items from the character's branch
    // list.
    slot = int16_t(slot_id);
    items.clear();
    std::vector<gm_itm::ItemGroupData> groups;
    slot_groups(slot_id, &groups);
    const int32_t chara = customize_chara();
    // A character may have no branch list; the count then stays 0 and the search below is skipped.
    const BranchItem* pairs = gm_itm_branch_list(chara);
    const int64_t pair_count = pairs ? gm_itm_branch_count(chara) : 0;
    for (const gm_itm::ItemGroupData& group : groups) {
        std::vector<customize::ItmEqTask::Item> members;
        group_items(group.g_id, &members);
        for (const customize::ItmEqTask::Item& member : members) {
            // The first branch entry whose id equals the member is used.
            const int32_t e = int32_t(member.item);
            const BranchItem* pair = nullptr;
            for (int64_t i = 0; i < pair_count && !pair; ++i)
                if (pairs[i].id == e) pair = &pairs[i];
            // Without a branch entry the candidates are the member and two zeros, and owns() drops
            // the zeros. With an entry they are id_a, the member, id_b in that order, so the
            // related items stay next to each other in display mode 0.
            const int32_t candidates[3] = {pair ? pair->id_a : e, pair ? e : 0, pair ? pair->id_b : 0};
            for (int32_t c : candidates)
                if (owns(c)) items.push_back(uint16_t(c));
        }
    }
    // A new list must match the display mode already chosen, including the sizes that mode 2
    // prints.
    sort_list();
}

// Mode 0 changes nothing, so after switching from mode 2 the size order remains until build_list()
// runs again.
void TaskSelItemMenu::sort_list()
{
    if (g_display_mode == 1) std::sort(items.begin(), items.end());
    else if (g_display_mode == 2) sort_by_texture_size();
}

// Pairs compare by size first and then by item number, which gives equal sizes a fixed order.
// Items and sizes are refilled together so that sizes[i] belongs to items[i], as draw_list()
// expects.
void TaskSelItemMenu::sort_by_texture_size()
{
    std::vector<std::pair<uint64_t, uint16_t>> pairs;
    for (uint16_t item : items) pairs.push_back({item_texture_size(customize_chara(), item), item});
    std::sort(pairs.begin(), pairs.end());
    items.clear();
    sizes.clear();
    for (const auto& [size, item] : pairs) {
        items.push_back(item);
        sizes.push_back(size);
    }
}

// The absolute index is the first visible index plus the cursor's place on the page. An empty list
// gives 0, which callers take as "nothing here".
int32_t TaskSelItemMenu::current_item() const
{
    const size_t index = size_t(page_start + offset);
    return index < items.size() ? items[index] : 0;
}

bool TaskSelItemMenu::init()
{
    set_windows_framed(false);
    TaskCsMenu::init();
    closing = 0;
    row = 0;
    offset = page_start = 0;
    sub = nullptr;
    open_window(8, 63);
    arrows.init();
    // Arrows show whether rows are hidden above or below the 40 visible cells, five rows of eight.
    arrows.set_arrow(-1, page_start != 0);
    arrows.set_arrow(1, page_start + 40 < int32_t(items.size()));
    static const char* const kTitles[5] = {"itemsel_title_head", "itemsel_title_face", "itemsel_title_arm",
                                           "itemsel_title_bust", "itemsel_title_lower"};
    // Frees a title left from an earlier run before its handle is overwritten.
    if (title_object) aet_free_object(title_object);
    title_object = aet_create_object_simple(kLayoutScene, kTitles[slot_category(slot)], 10, 0, nullptr, nullptr);
    if (title_object) aet_set_object_visible(title_object, true);
    return true;
}

bool TaskSelItemMenu::ctrl()
{
    const bool busy = begin_step();
    if (title_object) {
        const CsLayerPos plate = layer_pos(window, "p_part_plt_lt");
        // The title object is separate from the window, so it is moved to the plate layer each
        // step to follow the opening and closing animation.
        aet_set_object_position(title_object, plate.x, plate.y, 0.0f);
    }
    if (!closing) {
        // While a dialog is registered the list takes no input, so the cursor still points to the
        // item the dialog was opened for.
        if (sub && is_task_registered(sub)) {
            set_base_guide(0);
        } else {
            sub = nullptr;
            // The exclusive warning has ended with its first answer, so the item under the cursor
            // is equipped after all. Clearing decided keeps this from happening again on the next
            // step.
            if (warning.decided && !is_task_registered(&warning) && warning.row == 0) {
                equip_with_point_check(current_item());
                warning.decided = 0;
            }
            const TaskCustomizeMenu* menu = g_custom_menu;
            // Closes the list when the customize menu has ended the editor, changed the costume,
            // or reset or restored the items, since the list was built for the earlier state. The
            // part menu clears these flags after the list is gone.
            if (menu && ((menu->decided && menu->exit) || (menu->row == 1 && menu->costume_menu.decided) ||
                         ((menu->row == 3 || menu->row == 4) && menu->decided)))
                close_all();
            handle_input();
            // handle_input() has already used the start button in this step, so the base menu must
            // not see the same press.
            if (!pressed(kCustStart)) TaskCsMenu::ctrl();
        }
    }
    return end_step(busy);
}

// The cursor is kept as page_start, the index of the first visible item and a multiple of 8, plus
// offset, the place within the 40 visible cells. Scrolling moves page_start by one row and leaves
// offset where it is.
void TaskSelItemMenu::handle_input()
{
    const int32_t count = int32_t(items.size());
    if (!camera_modifier_held()) {
        if (repeated(kCustUp)) {
            // In the top visible row the page scrolls instead of the cursor, provided a row is
            // hidden above.
            if (offset < 8) {
                if (page_start > 7) {
                    page_start -= 8;
                    arrows.set_arrow(-1, page_start != 0);
                    arrows.set_arrow(1, page_start + 40 < count);
                    arrows.hit = -1;
                    play_cursor_sound();
                }
            } else {
                offset -= 8;
                play_cursor_sound();
            }
        } else if (repeated(kCustDown) && (page_start + offset) / 8 * 8 + 8 < count) {
            // From the bottom visible row the page scrolls. The enclosing condition has already
            // checked that another row exists: with 20 items, index 15 passes because 16 < 20,
            // index 16 fails because 24 is not.
            if (offset + 8 >= 40) {
                page_start += 8;
                arrows.set_arrow(-1, true);
                arrows.set_arrow(1, page_start + 40 < count);
                arrows.hit = 1;
            } else {
                offset += 8;
            }
            play_cursor_sound();
            // The row below may be shorter. With 20 items, down from 15 gives 23, which is pulled
            // back to the last item, 19.
            if (page_start + offset >= count) offset = count - page_start - 1;
        }
        if (repeated(kCustLeft)) {
            // Left wraps within the row. A full row goes from column 0 to column 7, a short last
            // row to its last item: with 20 items, offset 16 moves by 20 % 8 - 1 = 3 to 19.
            if (offset % 8 != 0) offset -= 1;
            else if (page_start + offset + 7 < count) offset += 7;
            else offset += count % 8 - 1;
            play_cursor_sound();
        } else if (repeated(kCustRight)) {
            // Right wraps to column 0 from column 7 or from the last item of a short row.
            if (offset % 8 == 7) offset -= 7;
            else if (page_start + offset + 1 < count) offset += 1;
            else offset -= offset % 8;
            play_cursor_sound();
        }
    }
    // With an empty list the left wrap computes 0 % 8 - 1 and gives -1; this brings the cursor
    // back to 0.
    if (offset < 0) offset = 0;
    const bool removable = is_slot_removable(slot);
    if (pressed(kCustStart)) {
        if (open_sub_task(g_custom_menu, "CUSTOM MENU")) sub = g_custom_menu;
    } else if (!decide_or_cancel()) {
        // Button 8 has priority over help, so pressing both empties the slot, or does nothing if
        // the slot cannot be emptied.
        if (!pressed(8) && pressed(1)) {
            if (open_sub_task(&help, "HELP")) sub = &help;
        } else if (pressed(8) && removable) {
            clear_slot(slot);
            play_cancel_sound();
        }
    }
    // Guide 39 replaces 38 when the slot can be emptied. The state was read before the buttons, so
    // the guide follows a removal one step later.
    set_base_guide(removable ? 39 : 38);
    if (pressed(0x800)) {
        // Cycles 0, 1, 2 and back to 0, then brings the list into the new mode's order.
        g_display_mode = (g_display_mode + 1) % 3;
        sort_list();
    }
}

void TaskSelItemMenu::on_decide(int32_t pad)
{
    check_exclusive();
    TaskCsMenu::on_decide(pad);
}

void TaskSelItemMenu::check_exclusive()
{
    // An empty list has nothing under the cursor: nothing to equip.
    const int32_t item = current_item();
    if (item == 0) return;
    std::vector<int32_t> removed;
    // Collects the worn items that would have to go if this one were equipped; without such a
    // conflict no question is needed.
    removed_items(item, &removed);
    if (removed.empty()) {
        equip_with_point_check(item);
        return;
    }
    // Limits the icons in the warning, not what happens on equipping: the list is used for drawing
    // alone.
    warning.count = std::min<int32_t>(int32_t(removed.size()), 6);
    for (int32_t i = 0; i < warning.count; ++i) warning.items[i] = removed[size_t(i)];
    // Setting sub makes ctrl() wait; the equipping follows there if the first answer is chosen.
    if (start_task(&warning, "EXCLUSIVE WARNING")) sub = &warning;
}

// Called directly when nothing conflicts, and from ctrl() after an accepted warning. The costume
// is adjusted before the point test, and an item over the limit is not equipped but answered with
// a notice that offers no choice.
void TaskSelItemMenu::equip_with_point_check(int32_t item)
{
    if (item == 0) return;
    adjust_costume_for_item(slot, item);
    if (!is_point_over(item)) {
        equip_item(item);
        return;
    }
    notice.setup();
    notice.show_guide = 0;
    notice.pads = 0;
    notice.text = string_array_get(1056);
    notice.yes_no = 0;
    if (start_task(&notice, "POINT OVER WARNING")) sub = &notice;
}

void TaskSelItemMenu::on_cancel(int32_t pad)
{
    TaskCsMenu::on_cancel(pad);
    close_all();
}

bool TaskSelItemMenu::dest()
{
    // The base part resets the window; the arrows and the title object belong to this menu and are
    // released here. Zeroing the handle keeps init() from freeing it a second time.
    CustomizeWindowMenu::dest();
    arrows.release();
    if (title_object) aet_free_object(title_object);
    title_object = 0;
    return true;
}

void TaskSelItemMenu::disp()
{
    if (!window.is_open()) return;
    CsDrawLayer2 layer;
    draw_list();
}

void TaskSelItemMenu::draw_list()
{
    // Unlike layer_pos(), this starts from a usable position, so the slot name still appears in
    // place if the layer is missing.
    CsLayerPos name{530.0f, 84.0f, 1.0f};
    window.get_layer_pos(&name, "p_txt_part_name_c", false, nullptr);
    const int32_t text = slot_name_text(slot);
    // A black copy shifted by two pixels is drawn first as the shadow.
    print_id(name.x + 2.0f, name.y + 2.0f, 32.0f, 12, kBlack, app::kPrintCentreCursor, text);
    print_id(name.x, name.y, 32.0f, 12, kGrey, app::kPrintCentreCursor, text);
    const CsLayerPos icon_origin = layer_pos(window, "p_itemsel_icon_c");
    const CsLayerPos marker_origin = layer_pos(window, "p_itemsel_info_icon_c");
    const int32_t count = int32_t(items.size());
    const int32_t chara = customize_chara();
    for (int32_t i = page_start; i < count && i < page_start + 40; ++i) {
        // Cells are 80 apart in both directions. With page_start 8, item 13 is cell 5 and lies at
        // column 5, row 0, so 400 to the right of the first icon.
        const float dx = 80.0f * float((i - page_start) % 8);
        const float dy = 80.0f * float((i - page_start) / 8);
        const float x = icon_origin.x + dx, y = icon_origin.y + dy;
        const int32_t item = items[size_t(i)];
        if (i == page_start + offset) window.put_cursor(x, y);
        // Items that would exceed the point limit are greyed, but the cursor can still reach them.
        draw_icon_sprite(rob_item_icon_sprite(chara, item), x, y, 10, is_point_over(item), 1.0f);
        // One marker shows the item worn in this slot; the other, below, shows items that would
        // push out something else.
        if (set_item(slot) == item) draw_icon_sprite(54727, marker_origin.x + dx, marker_origin.y + dy, 10, false, 1.0f);
        std::vector<int32_t> removed;
        removed_items(item, &removed);
        if (!removed.empty()) draw_icon_sprite(54725, marker_origin.x + dx, marker_origin.y + dy, 10, false, 1.0f);
        char id_text[16];
        std::snprintf(id_text, sizeof(id_text), "%3d", item);
        if (g_display_mode == 1) {
            print_text(x - 12.0f, y + 32.0f, 20.0f, 12, kBlack, 0, id_text);
        } else if (g_display_mode == 2) {
            // Sizes are filled only by the sort for mode 2, hence the bound check before reading
            // them.
            if (size_t(i) < sizes.size()) print_size(x - 24.0f, y + 26.0f, sizes[size_t(i)], 12);
            print_text(x - 12.0f, y + 42.0f, 20.0f, 12, kBlack, 0, id_text);
        }
    }
    const CsLayerPos up = layer_pos(window, "p_yaji_up_c");
    const CsLayerPos down = layer_pos(window, "p_yaji_down_c");
    arrows.update(up.x, up.y, down.x, down.y, 10, "newcsr_ud_hit", true);
    // The information frame follows the cursor from here, so it shows the item currently drawn as
    // selected, and nothing for an empty list.
    set_base_item(current_item());
}

// ---- costume menu ----

int32_t costume_icon_sprite(int32_t column)
{
    const int32_t chara = customize_chara();
    // A character or column outside the table falls back to index 0.
    const int32_t row = chara < 0 || chara > 18 ? 0 : chara;
    return kCostumeIcons[row][column < 0 || column > 5 ? 0 : column];
}

bool TaskCostumeMenu::init()
{
    set_windows_framed(false);
    TaskCsMenu::init();
    last_row = 0;
    const PlayerRecord* r = record();
    open_window(14, 64);
    closing = 0;
    count = 0;
    const int32_t chara = customize_chara();
    // Types 0 to 4 each get an entry if available. The list is packed, so a column is not a type:
    // with types 0, 2 and 4 available, column 1 means type 2.
    for (int32_t type = 0; type < 5; ++type)
        if (costume_available(chara, type, r)) types[count++] = type;
    // Costumes 5 to 9 share one entry, added at the first one available; without the break it
    // would appear several times.
    for (int32_t type = 5; type <= 9; ++type)
        if (costume_available(chara, type, r)) {
            types[count++] = 5;
            break;
        }
    // With no entry at all the last column stays 0 instead of becoming -1.
    last_column = std::max(count - 1, 0);
    wrap_columns = 0;
    // The cursor starts on the entry of the costume worn (costumes 5 to 9 share the entry of 5).
    const int32_t worn = std::min<int32_t>(r ? r->colour_costume[0] : 0, 5);
    column = 0;
    for (int32_t i = 0; i < count; ++i)
        if (types[i] == worn) column = i;
    // ctrl() looks at the answer whenever no question is running, so a yes left from an earlier
    // run has to be cleared before the first step.
    question.setup();
    return true;
}

bool TaskCostumeMenu::ctrl()
{
    const bool busy = begin_step();
    set_explain_id(235);
    if (!closing) {
        // Three cases: the question is open and the menu waits; there is no yes, so the menu takes
        // input; or the answer is yes and the costume is applied.
        if (is_task_registered(&question)) {
            set_control_id(0);
        } else if (question.get_answer() != 0) {
            TaskCsMenu::ctrl();
            set_control_id(3);
        } else {
            // Clears the yes so that the costume is not applied again while the window closes.
            question.setup();
            // The column is translated to its costume type; with an empty list costume 0 is used.
            set_costumes(0, column < count ? types[column] : 0, 1);
            // Makes the part menu work out again which slots have items to offer.
            if (g_part_menu) g_part_menu->refresh();
            close_all();
        }
    }
    return end_step(busy);
}

void TaskCostumeMenu::on_decide(int32_t pad)
{
    ask_question(question, 1058);
    TaskCsMenu::on_decide(pad);
}

void TaskCostumeMenu::on_cancel(int32_t pad)
{
    TaskCsMenu::on_cancel(pad);
    close_all();
}

void TaskCostumeMenu::disp()
{
    if (!window.is_open()) return;
    CsDrawLayer2 layer;
    print_title(683, true);
    const CsLayerPos label = layer_pos(window, "p_txt_cos_type_c");
    const CsLayerPos icon = layer_pos(window, "p_cos_icon_c");
    for (int32_t i = 0; i < count; ++i) {
        // Label, icon and the costume applied all follow the entry's costume type.
        print_id(label.x + 123.0f * float(i), label.y, 24.0f, 18, kGrey, app::kPrintCentreCursor, 689 + types[i],
                 label.opacity);
        // Entries are 123 apart; the cursor below uses the same spacing and must be changed with
        // it.
        draw_icon_sprite(costume_icon_sprite(types[i]), icon.x + 123.0f * float(i), icon.y, 16, false, 1.0f);
    }
    window.put_cursor(icon.x + 123.0f * float(column), icon.y);
}

// ---- customize menu ----

bool TaskCustomizeMenu::init()
{
    TaskCsMenu::init();
    // Clears an exit request from the last session, which together with decided would make the
    // part menu leave the editor.
    closing = exit = 0;
    row = 0;
    sub = nullptr;
    last_column = 0;
    // Seven rows, 0 to 6, matching the cases in apply_row() and on_decide() and the seven lines
    // drawn.
    last_row = 6;
    wrap_rows = 0;
    open_window(14, 69);
    return true;
}

void TaskCustomizeMenu::ask(int32_t text)
{
    ask_question(question, text);
    // ctrl() tells by this pointer that the ended sub task was the question and that its answer
    // should be read.
    sub = &question;
}

// Runs after a yes, for the rows that ask first: 3 resets the items, 4 restores the look saved on
// entry, 5 leaves without saving, 6 saves and leaves. The exit flag is only noted here; the part
// menu acts on it when this menu has closed.
void TaskCustomizeMenu::apply_row()
{
    switch (row) {
    case 3: reset_costume_items(); break;
    case 4:
        set_costume_items(saved_costume, saved_items);
        // Slot contents may differ after the restore, so the part menu is rebuilt.
        if (g_part_menu) g_part_menu->refresh();
        break;
    case 5: exit = 1; break;
    case 6:
        // User data is written only if the card accepted the change; the editor is left either
        // way.
        if (save_customize_card()) request_user_data_save();
        exit = 1;
        break;
    default: break;
    }
}

bool TaskCustomizeMenu::ctrl()
{
    const bool busy = begin_step();
    if (!closing) {
        if (sub && is_task_registered(sub)) {
            if (sub == &question) set_control_id(0);
        } else {
            bool go_on = true;
            if (sub == &question) {
                // Answer 0 is yes and closes the menu after applying the row; otherwise sub is
                // cleared and the menu goes on with its rows.
                if (question.get_answer() == 0) {
                    apply_row();
                    close_all();
                    go_on = false;
                }
                // Cleared in both cases, so the answer is read once.
                sub = nullptr;
            } else if (sub == &costume_menu) {
                sub = nullptr;
                // Coming back from the costume menu closes this one too, whether a costume was
                // chosen or not.
                close_all();
                go_on = false;
            }
            if (go_on) {
                set_control_id(3);
                // The start button also closes the menu, but only once the window is fully open,
                // so the press that opened it cannot close it straight away.
                if (window.is_open() && pressed(kCustStart)) {
                    play_decide_sound();
                    close_all();
                } else {
                    TaskCsMenu::ctrl();
                }
            }
        }
    }
    return end_step(busy);
}

void TaskCustomizeMenu::on_decide(int32_t pad)
{
    switch (row) {
    case 0: close_all(); break;
    case 1:
        if (start_task(&costume_menu, "COSTUME MENU")) sub = &costume_menu;
        break;
    case 2:
        // The view changes at once, without a question, and the menu closes to show it.
        customize_toggle_view();
        close_all();
        break;
    // Rows 3 to 6 ask with texts 1059 to 1062, and apply_row() does the work after a yes.
    default: ask(1059 + (row - 3)); break;
    }
    TaskCsMenu::on_decide(pad);
}

void TaskCustomizeMenu::on_cancel(int32_t pad)
{
    close_all();
    TaskCsMenu::on_cancel(pad);
}

void TaskCustomizeMenu::disp()
{
    const bool sub_open = sub && is_task_registered(sub);
    // The menu hides behind its own question or costume window and returns when that task has
    // ended.
    window.set_visible(!sub_open);
    if (sub_open || !window.is_open()) return;
    CsDrawLayer2 layer;
    print_title(681, false);
    const CsLayerPos first = layer_pos(window, "p_txt_01_lt");
    const float step = 32.0f + 4.0f;
    float y = first.y;
    for (int32_t i = 0; i < 7; ++i) {
        // An extra gap sets the two leaving rows apart: row 4 lies 144 below the first line, row 5
        // at 216.
        if (i == 5) y += step;
        print_id(first.x, y, 32.0f, 18, i == row ? kRed : kGrey, 0, 682 + i);
        if (i == row) window.put_cursor(first.x, y);
        y += step;
    }
    // Explanation texts run from 234 for row 0 to 240 for row 6. begin_step() clears the text each
    // step, so it is set again with each drawing.
    set_explain_id(234 + row);
}

// ---- part selection menu ----

bool TaskSelPartMenu::init()
{
    set_windows_framed(false);
    TaskCsMenu::init();
    // Two levels: 1 while a category is chosen, 0 while a slot inside it is chosen.
    category_level = 1;
    // The base menu gets a single cell, because movement here follows the link tables instead of
    // rows and columns.
    last_row = last_column = 0;
    wrap_rows = wrap_columns = 0;
    finished = 0;
    sub = nullptr;
    category = 0;
    part_window.state = 0;
    part_window.visible = 1;
    part_window.object = 0;
    part_window.layers.clear();
    // The layout must be loaded before refresh(), which takes the label and slot positions from
    // these layers.
    aet_get_layout(&part_window.layers, kLayoutScene, "part_win", 0, 9, nullptr, 0.0f);
    // Hands over to part_window_step(), which starts the opening animation on the next step.
    part_window.state = 1;
    refresh();
    return true;
}

// Called on entry and after a costume or item change. It finds the slots without item groups,
// rebuilds the categories, which puts each slot cursor back to its start, and hides the cursor
// objects just created.
void TaskSelPartMenu::refresh()
{
    for (int32_t slot = 0; slot < 24; ++slot) {
        std::vector<gm_itm::ItemGroupData> groups;
        slot_groups(slot, &groups);
        slot_empty[slot] = groups.empty() ? 1 : 0;
    }
    for (int32_t i = 0; i < 5; ++i) build_category(i);
    hide_cursors();
}

void TaskSelPartMenu::build_category(int32_t index)
{
    const CategoryInfo& info = kCategories[index];
    PartCategory& c = categories[index];
    c.index = index;
    c.name_text = info.name_text;
    c.slot_count = info.count;
    c.current = 0;
    std::copy(std::begin(info.links), std::end(info.links), std::begin(c.links));
    char name[48];
    std::snprintf(name, sizeof(name), "p_category_%s_lt", info.key);
    // If the layer is missing, the position keeps its former value.
    if (const LayerStatus* label = aet_layout_find(part_window.layers, name)) {
        c.label_x = label->position[0];
        c.label_y = label->position[1];
    }
    const Offsets& offsets = *kLinkTables[index];
    for (int32_t i = 0; i < 6; ++i) {
        PartSlot& s = c.slots[i];
        // Positions beyond the category's count are marked -1 and left without cursor or links.
        s.slot_id = i < info.count ? info.slots[i] : -1;
        if (s.slot_id < 0) continue;
        s.empty = slot_empty[s.slot_id];
        // Layer numbers start at 1, so position 0 of the face category reads "p_point_face_01_lt".
        std::snprintf(name, sizeof(name), "p_point_%s_%02d_lt", info.key, i + 1);
        if (const LayerStatus* point = aet_layout_find(part_window.layers, name)) {
            s.x = point->position[0];
            s.y = point->position[1];
            s.red = point->red;
            s.green = point->green;
            s.blue = point->blue;
        }
        for (int32_t d = 0; d < 4; ++d) {
            // Turns the offset into an absolute position: face position 0 has +3 for right, so its
            // link becomes 3. Offset 0 and targets outside the category become -1.
            const int32_t target = i + offsets[i][d];
            s.links[d] = offsets[i][d] != 0 && target >= 0 && target < info.count ? target : -1;
        }
        // refresh() can run many times, so the old object is freed before its handle is replaced.
        if (s.cursor_object) aet_free_object(s.cursor_object);
        s.cursor_object = aet_create_object_simple(kLayoutScene, "sel_cursor_part", 12, 0, nullptr, nullptr);
        if (s.cursor_object) aet_set_object_position(s.cursor_object, s.x, s.y, 0.0f);
    }
    // When the first slot is empty the cursor starts at the first filled one found by following
    // the down links; if there is none it stays on 0. The guard bounds the walk to six steps.
    if (c.slots[0].empty) {
        int32_t pos = 0;
        for (int32_t guard = 0; guard < 6; ++guard) {
            const int32_t next = c.slots[pos].links[1];
            if (next < 0 || next == 0) break;
            pos = next;
            if (!c.slots[pos].empty) {
                c.current = pos;
                break;
            }
        }
    }
    if (c.cursor_object) aet_free_object(c.cursor_object);
    c.cursor_object = aet_create_object_simple(kLayoutScene, "sel_cursor_category", 12, 0, nullptr, nullptr);
    if (c.cursor_object) aet_set_object_position(c.cursor_object, c.label_x, c.label_y, 0.0f);
}

void TaskSelPartMenu::hide_cursors()
{
    for (PartCategory& c : categories) {
        if (c.cursor_object) aet_set_object_visible(c.cursor_object, false);
        for (PartSlot& s : c.slots)
            if (s.cursor_object) aet_set_object_visible(s.cursor_object, false);
    }
}

// Replaces the running animation by the part between two markers. The new object starts with
// default visibility, so part_window_step() applies the wanted one again.
void TaskSelPartMenu::start_part_window_phase(const char* start, const char* end, bool loop)
{
    if (part_window.object) aet_free_object(part_window.object);
    part_window.object = aet_create_object_simple(kLayoutScene, "part_win", 10, loop ? 1u : 0u, start, end);
}

void TaskSelPartMenu::play_category_loop(int32_t index)
{
    char start[16], end[16];
    std::snprintf(start, sizeof(start), "%s_s", kCategories[index].key);
    std::snprintf(end, sizeof(end), "%s_e", kCategories[index].key);
    start_part_window_phase(start, end, true);
}

// States: 0 no window, 1 start opening, 2 wait for it, 3 category loop, 4 start closing, 5 wait
// and free. State 3 needs no work here; leave_editor() moves it on to 4. ctrl() cannot finish
// until the state is back at 0.
void TaskSelPartMenu::part_window_step()
{
    PartWindowAnim& w = part_window;
    switch (w.state) {
    case 1:
        start_part_window_phase("sta_s", "sta_e", false);
        w.state = 2;
        break;
    case 2:
        if (!aet_object_wait_over(w.object)) break;
        play_category_loop(0);
        w.state = 3;
        break;
    case 4:
        start_part_window_phase("end_s", "end_e", false);
        w.state = 5;
        break;
    case 5:
        if (!aet_object_wait_over(w.object)) break;
        if (w.object) aet_free_object(w.object);
        w.object = 0;
        w.layers.clear();
        w.state = 0;
        break;
    default: break;
    }
    // Applied on each step because every phase and every category change creates a new object.
    if (w.object) aet_set_object_visible(w.object, w.visible != 0);
}

int32_t TaskSelPartMenu::current_slot_id() const
{
    const PartCategory& c = categories[category];
    return c.slots[c.current].slot_id;
}

// Follows the links in one direction and jumps over empty slots: with face position 1 empty, down
// from 0 lands on 2. If the chain ends or returns to the start, the cursor stays and the result is
// false, so no sound is played.
bool TaskSelPartMenu::move_in_category(int32_t direction)
{
    // Also rejects 4, the "no direction" value of pad_direction_pressed().
    if (direction < 0 || direction > 3) return false;
    PartCategory& c = categories[category];
    const int32_t start = c.current;
    int32_t pos = start;
    for (int32_t guard = 0; guard < 6; ++guard) {
        const int32_t next = c.slots[pos].links[direction];
        if (next < 0 || next == pos || next == start) return false;
        pos = next;
        if (!c.slots[pos].empty) {
            c.current = pos;
            return true;
        }
    }
    return false;
}

// Starts closing and returns; ctrl() keeps the task alive until the windows, the part window and
// the base frames are gone.
void TaskSelPartMenu::leave_editor()
{
    leave_customize_view();
    close_windows();
    // The closing animation is played only from the category loop; in other states the object is
    // dropped at once so that ctrl() is not left waiting.
    if (part_window.state == 3) {
        part_window.state = 4;
    } else {
        if (part_window.object) aet_free_object(part_window.object);
        part_window.object = 0;
        part_window.state = 0;
    }
    if (g_base_window) g_base_window->close_frames();
    hide_cursors();
    finished = 1;
}

bool TaskSelPartMenu::ctrl()
{
    part_window_step();
    set_explain_id(kNoText);
    set_control_id(kNoText);
    set_pad_enable_mode(0);
    // Taken before input is handled, so a step that calls leave_editor() on an open editor still
    // counts as busy and closing can run its course.
    const bool busy =
        windows_busy() || part_window.state != 0 || (g_base_window && !g_base_window->frames_closed());
    if (!finished) {
        if (!sub) {
            handle_input();
        } else if (!is_task_registered(sub)) {
            // A closed sub task with an exit request ends the editor. This also covers the
            // customize menu opened over the item list, since the list closes itself on the same
            // flags.
            if (g_custom_menu && g_custom_menu->decided && g_custom_menu->exit) {
                sub = nullptr;
                leave_editor();
            } else {
                // on_decide() hid the part window for the list; it is shown again here.
                if (sub == &item_menu) part_window.visible = 1;
                sub = nullptr;
                // The flags have done their work for the list and this menu, so they are cleared
                // before new input is read.
                clear_customize_menu_flags();
                handle_input();
            }
        }
    }
    // Unattended run: opens an item list, changes the costume, waits for it to load and ends the
    // editor, with pauses of 60 steps between.
    if (is_terminal_menu()) {
        if (g_terminal_state == 2) {
            // Two decisions in a row: the first goes from the category to its slots, the second
            // opens the item list of the current slot.
            on_decide(0);
            on_decide(0);
        }
        switch (g_terminal_state) {
        case 0:
            if (g_base_window && g_base_window->frames_open()) {
                g_terminal_counter = 60;
                g_terminal_state = 1;
            }
            break;
        case 1:
        case 5:
            // Shared by both pauses: state 1 moves on to 2, state 5 to 6.
            if (--g_terminal_counter <= 0) ++g_terminal_state;
            break;
        case 2:
            g_terminal_counter = 60;
            g_terminal_state = 3;
            break;
        case 3: {
            g_terminal_state = 4;
            const PlayerRecord* r = record();
            const int32_t pick = int32_t(random_range(0, 5, 3));
            // The worn costume shifts the pick, and the remainder keeps the result within 0 to 5:
            // with costume 2 worn, a pick of 0 gives (0 + 2 + 1) % 6 = 3.
            const int32_t costume = (pick + (r ? r->colour_costume[0] : 0) + 1) % 6;
            set_costumes(0, costume, costume != 1 ? 1 : 0);
            break;
        }
        case 4:
            // Holds the run until the view's equipment reaches state 3, so the second pause begins
            // after that.
            if (get_customize_mode() && get_customize_mode()->view.equipment.state == 3) {
                g_terminal_counter = 60;
                g_terminal_state = 5;
            }
            break;
        default:
            terminal_menu_end();
            // Sets the flags an accepted exit row would leave behind. The open item list sees them
            // and closes, and then this menu calls leave_editor().
            if (g_custom_menu) g_custom_menu->exit = g_custom_menu->decided = 1;
            break;
        }
    }
    set_pad_enable_mode(2);
    return !busy && finished;
}

void TaskSelPartMenu::handle_input()
{
    // The start button is handled below, so the base menu is skipped on that press. Its ctrl() may
    // call on_decide() or on_cancel(), so the level and slot are read after it.
    if (!pressed(kCustStart)) TaskCsMenu::ctrl();
    const int32_t slot_id = current_slot_id();
    const bool removable = is_slot_removable(slot_id);
    if (!camera_modifier_held()) {
        const int32_t direction = pad_direction_pressed();
        if (category_level) {
            const int32_t next = direction < 4 ? categories[category].links[direction] : -1;
            // Direction 4 and missing neighbours both end up as -1 and are filtered here.
            if (next >= 0 && next != category) {
                category = next;
                // Each category has its own looping section of the part window animation.
                play_category_loop(category);
                play_cursor_sound();
            }
        } else if (move_in_category(direction)) {
            play_cursor_sound();
        }
    }
    if (pressed(kCustStart)) {
        if (open_sub_task(g_custom_menu, "CUSTOM MENU")) sub = g_custom_menu;
    } else if (!decide_or_cancel()) {
        if (pressed(8)) {
            // Emptying a slot needs the slot level; at category level button 8 does nothing.
            if (!category_level && removable) {
                clear_slot(slot_id);
                play_cancel_sound();
            }
        } else if (pressed(1)) {
            if (open_sub_task(&help, "HELP")) sub = &help;
        }
    }
    set_base_guide(category_level ? 37 : removable ? 39 : 38);
    // The slot is looked up again because the cursor may have moved since the start of this
    // function.
    set_base_item(category_level ? 0 : set_item(current_slot_id()));
}

// The first decision enters the slots of the category, the next one opens the item list.
void TaskSelPartMenu::on_decide(int32_t pad)
{
    if (category_level) {
        category_level = 0;
        focus_slot(current_slot_id());
        TaskCsMenu::on_decide(pad);
        return;
    }
    const PartCategory& c = categories[category];
    // An empty slot has no list to show, so the press is ignored without a sound.
    if (c.slots[c.current].empty) return;
    if (!start_task(&item_menu, "SEL ITEM MENU")) return;
    item_menu.build_list(current_slot_id());
    sub = &item_menu;
    // The list takes the place of the part window, so window and cursors are hidden; ctrl() shows
    // the window again and disp() restores the cursors.
    part_window.visible = 0;
    hide_cursors();
    TaskCsMenu::on_decide(pad);
}

void TaskSelPartMenu::on_cancel(int32_t)
{
    // Cancel goes back one level at most. The editor itself is left through the customize menu.
    if (category_level) return;
    category_level = 1;
    play_cancel_sound();
}

bool TaskSelPartMenu::dest()
{
    TaskCsMenu::dest();
    if (part_window.object) aet_free_object(part_window.object);
    // Handles are zeroed after freeing because the object may be started again, and
    // build_category() frees handles that are not zero.
    part_window.object = 0;
    part_window.state = 0;
    part_window.layers.clear();
    if (g_base_window) g_base_window->dest();
    for (PartCategory& c : categories) {
        if (c.cursor_object) aet_free_object(c.cursor_object);
        c.cursor_object = 0;
        for (PartSlot& s : c.slots) {
            if (s.cursor_object) aet_free_object(s.cursor_object);
            s.cursor_object = 0;
        }
    }
    return true;
}

void TaskSelPartMenu::disp()
{
    if (finished || (sub == &item_menu && is_task_registered(&item_menu))) return;
    CsDrawLayer2 layer;
    const int32_t chara = customize_chara();
    for (int32_t i = 0; i < 5; ++i) {
        PartCategory& c = categories[i];
        const CategoryInfo& info = kCategories[i];
        const bool current = i == category;
        for (int32_t p = 0; p < c.slot_count; ++p) {
            PartSlot& s = c.slots[p];
            // A slot is highlighted when its category is current, the slot level is active and the
            // slot cursor is on it.
            const bool current_slot = current && !category_level && p == c.current;
            if (s.cursor_object) aet_set_object_visible(s.cursor_object, current_slot);
            if (s.empty) {
                draw_icon_sprite(current ? info.empty_current : info.empty_other, s.x, s.y, 12, false, 1.0f, SPR_ANCHOR_TL);
                continue;
            }
            // Slots of other categories are drawn at about half brightness (200 becomes 101),
            // those of the current one in their layer colour, and the selected one in white.
            const uint32_t color = !current      ? rgba(s.red / 2 + 1, s.green / 2 + 1, s.blue / 2 + 1)
                                   : current_slot ? kWhite
                                                  : rgba(s.red, s.green, s.blue);
            print_id(s.x + 10.0f, s.y + 1.0f, 20.0f, 13, color, 0, slot_name_text(s.slot_id));
            const int32_t item = set_item(s.slot_id);
            if (item != 0) {
                draw_icon_sprite(rob_item_icon_sprite(chara, item), s.x + 40.0f, s.y + 41.0f, 13, !current, 0.75f);
                char text[32];
                std::snprintf(text, sizeof(text), "%dpt(s)", item_point_cost(chara, item));
                print_text(s.x + 100.0f, s.y + 41.0f, 20.0f, 13, color, app::kPrintCentreCursor, text);
                if (g_display_mode == 2) print_size(s.x + 96.0f, s.y, item_texture_size(chara, item), 18);
            } else {
                // A slot that has items to offer but wears none gets a fixed text in place of icon
                // and points.
                print_id(s.x + 70.0f, s.y + 41.0f, 20.0f, 13, color, app::kPrintCentreCursor, 698);
            }
        }
        if (c.cursor_object) aet_set_object_visible(c.cursor_object, category_level && current);
        const uint32_t name_color = current ? kWhite : kGrey;
        // Black copy shifted by one pixel as a shadow under the name.
        print_id(c.label_x + 43.0f, c.label_y + 18.0f, 24.0f, 13, kBlack, app::kPrintMiddleCursor, c.name_text);
        print_id(c.label_x + 42.0f, c.label_y + 17.0f, 24.0f, 13, name_color, app::kPrintMiddleCursor, c.name_text);
        draw_icon_sprite(category_level && current ? info.icon_highlighted : info.icon, c.label_x + 21.0f,
                         c.label_y + 17.0f, 13, !current, 1.0f);
    }
}

// ---- card menu ----

TaskMenuCustomize* open_customize_menu()
{
    // The pointer is returned whether or not the task started; it is null if the menu has not been
    // created.
    if (g_card_menu) start_task(g_card_menu, "CUSTOMIZE MENU");
    return g_card_menu;
}

// The null test comes first, so a null task does not match a menu that has not been created.
bool is_customize_menu(const Task* task) { return task && task == g_card_menu; }

void set_customize_menu_value(int32_t card_index)
{
    if (g_card_menu) g_card_menu->card_index = card_index;
}

int32_t customize_menu_result() { return g_card_menu ? g_card_menu->decided : 0; }

void reset_customize_menu_decided()
{
    if (g_card_menu) g_card_menu->decided = 0;
}

// Returns 21, one past the last character, when there is no menu, no valid card index or no card.
int32_t customize_card_chara()
{
    if (!g_card_menu || g_card_menu->card_index < 0 || g_card_menu->card_index >= kCustomizeCardCount) return 21;
    const customize::Card* card = get_customize_card(g_card_menu->card_index);
    return card ? card->chara : 21;
}

bool TaskMenuCustomize::init()
{
    set_windows_framed(false);  // the help line and the button guide open without a frame
    TaskCsMenu::init();
    row = 0;
    closing = rename_pending = 0;
    open_window(14, 49);
    last_row = 0;  // one row: the rename row is not offered
    wrap_rows = 0;
    return true;
}

namespace {

void request_customize_mode()
{
    request_mode(MODE_CS_TERM);
    request_sub_mode(SUB_CS_TERM_CUSTOMIZE);
}

}  // namespace

bool TaskMenuCustomize::ctrl()
{
    const bool busy = begin_step();
    if (!closing && window.is_open()) {
        if (!rename_pending) {
            TaskCsMenu::ctrl();
            set_explain_id(row == 0 ? 232 : 233);
            if (user_storage_ready()) set_control_id(3);
            else if (row == 0) set_control_id(0);
        } else if (platform_text_input_done()) {
            // The entered name (at most 20 characters) becomes the card's and is saved.
            rename_text[sizeof rename_text - 1] = '\0';
            CustomizeCardStore* store = customize_card_store();
            if (rename_text[0] && store && card_index >= 0 && card_index < kCustomizeCardCount) {
                std::memcpy(store->cards[card_index].name, rename_text, sizeof rename_text);
                save_user_data(true, -1);
            }
            rename_pending = 0;
        }
        if (is_terminal_menu()) {
            // Unattended run: a random card is loaded, or card 0 if the chosen one is not in use,
            // and the editor is entered without input.
            const int32_t pick = int32_t(random_range(0, kCustomizeCardCount - 1, 3));
            const customize::Card* card = get_customize_card(pick);
            load_customize_card(card && card->in_use ? pick : 0);
            request_customize_mode();
        }
    }
    return end_step(busy);
}

bool TaskMenuCustomize::on_cursor_v(int32_t delta) { return TaskCsMenu::on_cursor_v(delta); }

void TaskMenuCustomize::on_decide(int32_t pad)
{
    if (row == 1) {
        // Renaming the card through the platform's text entry, while user storage is ready.
        if (!user_storage_ready()) return;
        TaskCsMenu::on_decide(pad);
        rename_pending = 1;
        std::memset(rename_text, 0, sizeof rename_text);
        if (const customize::Card* card = get_customize_card(card_index))
            std::snprintf(rename_text, sizeof rename_text, "%s", card->name);
        platform_show_keyboard(get_primary_user(), 20, rename_text, string_array_get(1063));
        return;
    }
    if (row != 0) return;
    TaskCsMenu::on_decide(pad);
    // Closing starts before the card index is checked, so the menu goes away even if no card can
    // be loaded.
    close_all();
    if (card_index < 0 || card_index >= kCustomizeCardCount) return;
    CustomizeCardStore* store = customize_card_store();
    // Holding button 8 while deciding overwrites the card's costume and items with the preset for
    // its character; without a preset the card stays as it is.
    if (store && held(8)) {
        const customize::Card& card = store->cards[card_index];
        for (const Preset& preset : kPresets) {
            if (preset.chara != card.chara) continue;
            customize::Card& edited = store->cards[card_index];
            edited.costume = uint8_t(preset.costume);
            // Clears the 24 slots first, so the preset replaces the old look instead of mixing
            // with it.
            std::fill(std::begin(edited.items), std::end(edited.items), 0u);
            for (const auto& [item, slot] : preset.pairs) {
                if (item == 0) break;
                if (slot >= 0 && slot < 24) edited.items[slot] = uint32_t(item);
            }
        }
    }
    // Must follow the preset step so that the edited card is the one loaded, and precede the mode
    // request so that the editor starts with it.
    load_customize_card(card_index);
    request_customize_mode();
}

void TaskMenuCustomize::on_cancel(int32_t pad)
{
    // Cancel has no effect until user storage is ready.
    if (!user_storage_ready()) return;
    TaskCsMenu::on_cancel(pad);
    close_all();
    row = 0;
    // Cleared last, after the base handler, so that customize_menu_result() reports 0 for a
    // cancelled menu.
    decided = 0;
}

void TaskMenuCustomize::disp()
{
    if (!window.is_open()) return;
    CsDrawLayer2 layer;
    print_title(665, true);
    const CsLayerPos first = layer_pos(window, "p_txt_01_lt");
    for (int32_t i = 0; i < 2; ++i) {
        const float y = first.y + 36.0f * float(i);
        float opacity = first.opacity;
        if (i == 1 && !user_storage_ready()) opacity *= 0.5f;
        if (i == row) window.put_cursor(first.x, y);
        print_id(first.x, y, 32.0f, 18, i == row ? kRed : kGrey, 0, 679 + i, opacity);
    }
    // Without a valid card the rows above are still drawn and the card details are left out.
    if (card_index < 0 || card_index >= kCustomizeCardCount) return;
    const customize::Card* card = get_customize_card(card_index);
    if (!card) return;
    // A character outside the roster shows as character 0 without an icon.
    const bool known = card->chara < 21;
    const int32_t chara = known ? card->chara : 0;
    char name[22];
    const CsLayerPos name_pos = layer_pos(window, "p_txt_term_name_c");
    print_text(name_pos.x, name_pos.y, 32.0f, 18, kGrey, app::kPrintCentreCursor, customize_card_name(card, name));
    const CsLayerPos chara_pos = layer_pos(window, "p_txt_term_chara_name_c");
    print_text(chara_pos.x, chara_pos.y, 32.0f, 18, kGrey, app::kPrintCentreCursor, get_chara_local_name(chara));
    const CsLayerPos icon = layer_pos(window, "p_term_chara_icon_c");
    if (known) draw_icon_sprite(kCardCharaIcons[chara], icon.x, icon.y, 18, false, 0.75f);
    const CsLayerPos plate = layer_pos(window, "p_txt_term_cos_plt_c");
    draw_icon_sprite(costume_plate_sprite(0, card->costume), plate.x, plate.y, 18, false, 1.0f);
}
