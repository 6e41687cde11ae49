// The select screens' grid cursor "SEL_CURSOR": up to two player cursors over a grid of cells
// that each carry one value (a character or a stage), with held-direction repeat, wrapping,
// disabled cells, decide and placement by the owner, and the cursor effects on the shared
// select layer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/task.h"

// One row of an owner's grid table.
struct SelGridEntry {
    int32_t x;
    int32_t y;
    int32_t value;
    int32_t scene_wide;
    int32_t scene_4_3;
    const char* anchor;  // the layer marking the cell on screen; null for none
};

struct SelCell {
    const SelGridEntry* entry;
    float pos_x;
    float pos_y;
    float pos_z;
    uint8_t disabled;
};

// Cursor states.
enum SelCursorState : int32_t {
    SEL_CURSOR_IDLE = 1,
    SEL_CURSOR_UP = 2,
    SEL_CURSOR_DOWN = 3,
    SEL_CURSOR_LEFT = 4,
    SEL_CURSOR_RIGHT = 5,
    SEL_CURSOR_DECIDING = 6,
    SEL_CURSOR_FIXED = 7,
    SEL_CURSOR_NONE = 8,
};

class TaskSelCursor : public Task {
public:
    struct Side {
        uint8_t active = 0;
        uint8_t input_enabled = 1;
        SelCell* current = nullptr;
        SelCell* previous = nullptr;
        SelCell* target = nullptr;
        int32_t cursor_state = SEL_CURSOR_NONE;
        int32_t cursor_state_last = SEL_CURSOR_NONE;
        int32_t request = SEL_CURSOR_NONE;
        uint32_t move_sound = 0;
        int32_t held_dir = 99;
        int32_t repeat = 0;
        uint8_t partner_mark = 0;
    };

    ~TaskSelCursor() override;
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    // Once per life of the buffer: the cells of the table with their screen positions.
    void build_cells(const SelGridEntry* table, size_t count);
    void disable_value(int32_t value);
    void activate(int32_t side, int32_t x, int32_t y);
    // Puts the cursor on the cell, deciding there (effect and sound) or fixed at once.
    void place(int32_t side, int32_t x, int32_t y, bool decide);
    bool is_active(int32_t side) const;
    void set_input_enabled(int32_t side, bool flag);
    void mark_partner(int32_t side);
    bool is_decided(int32_t side) const;
    bool is_fixed(int32_t side) const;
    // The value of the cell under the cursor; -1 for none.
    int32_t get_value(int32_t side) const;
    bool is_settling() const;
    // The first enabled cell at (x, y); null when none.
    SelCell* find_cell(int32_t x, int32_t y) const;

    // The steps of ctrl, one side at a time.
    void input(int32_t side);
    void advance(int32_t side);
    void effects();

    SelCell* cells = nullptr;
    int32_t min_x = 255;
    int32_t min_y = 255;
    int32_t max_x = 0;
    int32_t max_y = 0;
    int64_t cell_count = 0;
    int32_t joint = 0;
    int32_t joint_last = 0;
    Side sides[2];

private:
    void free_cells();
    void side_effect(int32_t side);
    void move(int32_t side, int32_t dx, int32_t dy, int32_t state);
    int32_t wrap_x(int32_t x) const;
    int32_t wrap_y(int32_t y) const;
};

// The partner marker's database sprite.
constexpr int32_t kSelPartnerMarkSprite = 54454;
