// The character select "SEL_CHARA": a cursor per side over the 7 x 3 character grid, the large
// character graphic and the costume plate of each side, the cancel question and the select time,
// and per side the character and costume that the sequencer hands to the game flow.
#pragma once

#include <cstdint>

#include "arcade/src/select/sel_cursor.h"
#include "cs/window_information.h"
#include "port/task.h"

// One side's costume choice.
struct SelCostumeChoice {
    int32_t side = 0;
    uint8_t fixed = 0;
    int32_t chara = 21;
    int32_t anim = 0;
    int32_t costume_main = 0;
    int32_t label_main = 0;
    int32_t costume_sub = 1;
    int32_t label_sub = 0;
    int32_t use_sub = 0;
    uint8_t dirty = 1;
};

class TaskSelChara : public Task {
public:
    struct SideBlock {
        int32_t chara = 21;
        int32_t random_pick = 0;
        uint8_t in_data_selector = 0;
        uint8_t data_has_entries = 0;
        uint8_t cursor_active = 0;
        uint8_t cursor_active_last = 0;
        uint8_t fixed = 0;
        uint32_t warmup = 0;
        const char* graph_layer = nullptr;
        const char* graph_start = nullptr;
        const char* graph_end = nullptr;
    };

    bool init() override;
    bool ctrl() override;
    bool dest() override;
    // The operation guide under the title, outside the home console.
    void disp() override;

    // A live cursor on character 18 (side 0) or 17 (side 1) and 20 seconds; false when it has one.
    bool activate_side(int32_t side);
    // The side's cursor fixed at once on the character; false when decided or without a cell.
    bool preset_side(int32_t side, int32_t chara, int32_t colour);
    void mark_partner(int32_t side);
    bool is_selecting() const { return state == 2; }
    bool is_busy() const { return state != 4; }
    void request_close() { state = 3; }
    bool cancel_confirmed();
    // The side's customize-card selector or its pad's option menu is open.
    bool in_submenu(int32_t side);
    // The side decides on the character with the costume numbers.
    void fix_side(int32_t side, int32_t chara, int32_t costume_main, int32_t costume_sub);
    void refresh_side(int32_t side);

    int32_t state = 0;
    SideBlock sides[2];
    TaskSelCursor cursor;
    TaskWindowInformation caution;

private:
    void select_state();
    void side_step(int32_t side);
    void apply_customize_card(int32_t side);
    // The value under the cursor, the random cell resolved; 21 for none.
    int32_t value_under_cursor(int32_t side) const;
    bool on_random_cell(int32_t side) const;
    void show(int32_t side, int32_t shown);
    void update_graphic(int32_t side);
    void update_plate(int32_t side);
    void decide_on(int32_t side, int32_t chara);
};

// The per-side costume choices (side 0 and 1).
SelCostumeChoice* get_sel_costume_choice(int32_t side);
// The grid entry of a character; null when it has none.
const SelGridEntry* find_chara_cell(int32_t chara);
