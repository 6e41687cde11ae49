// The customize editor's menus: the card menu "CUSTOMIZE MENU" that enters the customize mode
// with a card, the part selection menu "SEL PART MENU" with its item selection menu, exclusive
// warning and help window, the customize menu "CUSTOM MENU" with its costume menu, and the base
// window "BASE WINDOW" around them.
#pragma once

#include <cstdint>
#include <vector>

#include "arcade/src/aet/aet_layout.h"
#include "cs/menu/cs_menu.h"
#include "cs/window_information.h"

// ---- pads of the editor (pad 0 only while a menu's control step runs) ----

constexpr uint32_t kCustUp = 0x11000;
constexpr uint32_t kCustDown = 0x44000;
constexpr uint32_t kCustLeft = 0x88000;
constexpr uint32_t kCustRight = 0x22000;
constexpr uint32_t kCustStart = 0x200;

// The direction pressed on pad 0: 0 up, 1 down, 2 left, 3 right, 4 none.
int32_t pad_direction_pressed();

// ---- what the editor's framed menus share ----

// A console menu with one framed window: its control step drives the window with pad 0 alone
// and no help line or button guide; closing it closes both and the window.
class CustomizeWindowMenu : public TaskCsMenu {
public:
    bool dest() override;

    // Closes the help line, the button guide and the window, and sets closing.
    void close_all();

    CsWindow window;
    uint8_t closing = 0;

protected:
    // Steps the window, enables pad 0 only, clears both texts; whether the menu is still busy.
    bool begin_step();
    // Both pads again; the control step's result.
    static bool end_step(bool busy);
    // Constructs the window and opens it on a row of the frame table.
    void open_window(int32_t priority, uint32_t row);
    // The title text at the window's heading, orange (with the heading's opacity when asked).
    void print_title(int32_t text, bool layer_alpha);
};

// ---- help window ----

class TaskHelpWindow : public CustomizeWindowMenu {
public:
    bool init() override;
    bool ctrl() override;
    void disp() override;
    void on_cancel(int32_t pad) override;
    void on_decide(int32_t pad) override;
};

// ---- base window ----

class TaskBaseWindow : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void draw_points();
    void draw_item_info();
    bool frames_closed() const;
    bool frames_open() const;
    void close_frames();
    // The sum of the point costs of the current set's 24 ids, id 0 included.
    static int64_t point_total();

    CsWindow background;
    CsWindow guide_frame;
    CsWindow information;
    uint16_t item = 0;
    int32_t guide = 23052;
};

// ---- item selection menu ----

class TaskExclWarning : public CustomizeWindowMenu {
public:
    bool init() override;
    bool ctrl() override;
    void disp() override;
    void on_cancel(int32_t pad) override;
    void on_decide(int32_t pad) override;

    int32_t count = 0;
    int32_t items[6] = {};
};

class TaskSelItemMenu : public CustomizeWindowMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void on_cancel(int32_t pad) override;
    void on_decide(int32_t pad) override;

    void build_list(int32_t slot_id);
    void handle_input();
    void check_exclusive();
    void equip_with_point_check(int32_t item);
    void sort_list();
    void sort_by_texture_size();
    void draw_list();
    // The item under the cursor; 0 for an empty list.
    int32_t current_item() const;

    TaskWindowInformation notice;
    TaskExclWarning warning;
    TaskHelpWindow help;
    Task* sub = nullptr;
    CsCursor arrows;
    uint32_t title_object = 0;
    int16_t slot = 0;
    std::vector<uint16_t> items;
    int32_t page_start = 0;
    int32_t offset = 0;
    std::vector<uint64_t> sizes;
};

// The item display mode: 0 normal, 1 by item id, 2 by texture size (sizes shown).
int32_t customize_item_display_mode();
void set_customize_item_display_mode(int32_t mode);
bool customize_size_display_on();

// ---- customize menu and costume menu ----

class TaskCostumeMenu : public CustomizeWindowMenu {
public:
    bool init() override;
    bool ctrl() override;
    void disp() override;
    void on_cancel(int32_t pad) override;
    void on_decide(int32_t pad) override;

    TaskWindowInformation question;
    int32_t count = 0;
    int32_t types[6] = {};
};

class TaskCustomizeMenu : public CustomizeWindowMenu {
public:
    bool init() override;
    bool ctrl() override;
    void disp() override;
    void on_cancel(int32_t pad) override;
    void on_decide(int32_t pad) override;

    TaskCostumeMenu costume_menu;
    TaskWindowInformation question;
    Task* sub = nullptr;
    uint8_t exit = 0;
    int32_t saved_costume = 0;
    int32_t saved_items[24] = {};

private:
    void ask(int32_t text);
    void apply_row();
};

// The costume icon of a column (0 to 5) for the edited character.
int32_t costume_icon_sprite(int32_t column);

// ---- part selection menu ----

struct PartSlot {
    int32_t slot_id = -1;
    float x = 0.0f;
    float y = 0.0f;
    uint8_t red = 0, green = 0, blue = 0;
    uint8_t empty = 0;
    int32_t links[4] = {-1, -1, -1, -1};  // up, down, left, right
    uint32_t cursor_object = 0;
};

struct PartCategory {
    int32_t index = 0;
    int32_t name_text = 23052;
    int32_t slot_count = 0;
    int32_t current = 0;
    PartSlot slots[6];
    float label_x = 0.0f;
    float label_y = 0.0f;
    uint32_t cursor_object = 0;
    int32_t links[4] = {-1, -1, -1, -1};
};

struct PartWindowAnim {
    int32_t state = 0;  // 0 none, 1 start opening, 2 opening, 3 shown, 4 start closing, 5 closing
    uint8_t visible = 1;
    uint32_t object = 0;
    AetLayoutMap layers;
};

class TaskSelPartMenu : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void on_cancel(int32_t pad) override;
    void on_decide(int32_t pad) override;

    void refresh();
    void handle_input();
    int32_t current_slot_id() const;
    // Moves the current category's position in a direction; whether it changed.
    bool move_in_category(int32_t direction);
    void play_category_loop(int32_t category);
    void hide_cursors();
    void leave_editor();

    TaskSelItemMenu item_menu;
    TaskHelpWindow help;
    Task* sub = nullptr;
    uint8_t finished = 0;
    uint8_t slot_empty[24] = {};
    uint8_t category_level = 1;
    int32_t category = 0;
    PartCategory categories[5];
    PartWindowAnim part_window;

private:
    void build_category(int32_t index);
    void part_window_step();
    void start_part_window_phase(const char* start, const char* end, bool loop);
};

// A slot the player may empty: not required and holding an item in the current set.
bool is_slot_removable(int32_t slot);
int32_t slot_category(int32_t slot);
int32_t slot_name_text(int32_t slot);
// Mirror on every second call, freeze on every call.
void customize_toggle_view();
void customize_camera_keys();

TaskSelPartMenu* get_sel_part_menu();
TaskCustomizeMenu* get_customize_menu2();
TaskBaseWindow* get_base_window();

// ---- card menu ----

class TaskMenuCustomize : public CustomizeWindowMenu {
public:
    bool init() override;
    bool ctrl() override;
    void disp() override;
    bool on_cursor_v(int32_t delta) override;
    void on_cancel(int32_t pad) override;
    void on_decide(int32_t pad) override;

    int32_t card_index = -1;
    uint8_t rename_pending = 0;
    // The platform text entry's buffer: the card's name when it opens, the entered name after.
    char rename_text[21] = {};
};

TaskMenuCustomize* open_customize_menu();
bool is_customize_menu(const Task* task);
void set_customize_menu_value(int32_t card_index);
int32_t customize_menu_result();
void reset_customize_menu_decided();
// The character of the menu's card; 21 outside 0 to 149.
int32_t customize_card_chara();
TaskMenuCustomize* get_customize_card_menu();
