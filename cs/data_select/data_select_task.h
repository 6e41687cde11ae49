// The data selector: a character row ("CHAR SELECT") and a paged list of that character's
// customize cards ("DATA SELECT") in one framed window, used as the terminal's card selector, the
// online lobby's character selector and the character select screen's per-side card selectors.
#pragma once

#include <cstdint>

#include "cs/data_selector.h"
#include "cs/menu/cs_menu.h"
#include "cs/window_information.h"

constexpr int32_t kDataSelectCharaCount = 21;
constexpr int32_t kDataSelectCardCount = 150;

// Flags of a selector.
enum DataSelectFlag : uint8_t {
    DATA_SELECT_CARD_MODE = 1,     // a header row for a new card, new cards and erasing
    DATA_SELECT_CHARA_FIRST = 2,   // a character is chosen first
    DATA_SELECT_BOSS = 4,          // characters 19 and 20 may be reached
    DATA_SELECT_DATA_ONLY = 8,     // no character row; the title by side
};

// The list's paging: pages of `page_len` entries over `count` entries.
struct DataPager {
    int32_t page_len = 5;
    int32_t count = 0;
    int32_t page_base = 0;

    bool next_ok() const { return page_base + page_len < count; }
    bool prev_ok() const { return page_base >= page_len; }
    int32_t get_page_base() const { return page_base; }
    // Entries on the current page (0 to page_len).
    int32_t page_entries() const;
    // The next page; the row offset (from the page's first entry) is lowered so that it stays on
    // the page's last entry. False when there is no next page.
    bool next(int32_t* offset);
    bool prev();
};

// One entry of the list: the card's slot and a copy of its record.
struct DataSelectEntry {
    int32_t slot;
    uint8_t card[128];
};

class TaskDataSelector;

class CharSelector : public TaskCsMenu {
public:
    bool init() override { return true; }
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_h(int32_t delta) override;
    bool on_cursor_v(int32_t) override { return false; }

    uint8_t active = 0;
    int32_t pads = 2;
    CsWindow* frame = nullptr;
    uint8_t disabled[kDataSelectCharaCount] = {};
    CsCursor arrows;
    float name_pos[3] = {0.0f, 0.0f, 0.0f};
};

class DataSelector : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_h(int32_t delta) override;
    void on_decide(int32_t pad) override;

    // The card under the cursor: -1 for an empty list or the header row.
    int32_t current_card() const;
    // Builds the list of the character's cards in use (characters outside 0-20 are in no list).
    void build(int32_t chara);
    // last_row and the page arrows after a change.
    void update_arrows();
    void make_cursor();
    void free_cursor();

    uint8_t active = 0;
    int32_t pads = 2;
    CsWindow* frame = nullptr;
    int32_t header = 1;
    uint8_t card_mode = 0;
    CsCursor arrows;
    uint32_t cursor_object = 0;
    int32_t list_count = 0;
    DataSelectEntry list[kDataSelectCardCount] = {};
    DataPager pager;
};

class TaskDataSelector : public TaskCsMenu {
public:
    void setup(int32_t chara, int32_t with_flags, int32_t with_side);

    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_h(int32_t) override { return false; }
    void on_decide(int32_t pad) override;
    void on_cancel(int32_t pad) override;

    CsWindow window;
    CharSelector chara_select;
    DataSelector data_select;
    uint8_t flags = 0;
    int32_t side = 0;
    TaskCsMenu* focus = nullptr;
    uint8_t ending = 0;
    int32_t shown_chara = 21;
    int32_t erase_card = -1;
    int32_t new_card = -1;
    uint8_t changed = 0;
    TaskWindowInformation info;

private:
    bool erase_step();
    void focus_data();
    void focus_chara();
    void deactivate_list();
};

// The four resident selectors: the card selector, the character selector and one per side.
TaskDataSelector* get_card_selector();
TaskDataSelector* get_char_selector();
TaskDataSelector* get_side_data_selector(int32_t side);

// Starts "CARD SELECTOR" (its page and character kept with keep); the started task.
Task* open_card_selector(bool keep);
void open_char_selector(int32_t chara, bool boss_allowed);
void close_data_selector(int32_t side);
bool data_selector_alive(int32_t side);
bool is_card_selector(const Task* task);
int32_t card_selector_result();
int32_t char_selector_result();
int32_t card_selector_choice();
int32_t char_selector_choice(int32_t* chara);
bool data_selector_on_card(int32_t side);
void reset_card_selector_decided();
void reset_data_selector_decided(int32_t side);
