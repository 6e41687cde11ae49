// The stage select "SEL_STAGE": one side's cursor over the 7 x 3 stage grid, starting on the
// random cell, with the stage's preview and name, a cancel question and the select time; and
// the random stage choice, which gives each grid stage once before any repeats.
#pragma once

#include <cstdint>

#include "arcade/src/select/sel_cursor.h"
#include "cs/window_information.h"
#include "port/task.h"

constexpr int32_t kSelRandomStage = 41;

class TaskSelStage : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;

    // Gives the side a cursor on the random cell and 20 seconds; false when it has one.
    bool activate_side(int32_t side);
    // Pre-picks the random stage (stage 21 resolved to 21..24 by the frame counter); it is the
    // selection until the players choose.
    void preselect_random();
    bool is_selecting() const { return state == 2; }
    bool is_busy() const { return state != 4; }
    void request_close() { state = 3; }
    // The cancel question was answered yes.
    bool cancel_confirmed();
    // The preview of the selection.
    void update_preview();

    int32_t state = 0;
    int32_t selection = -1;
    int32_t random_stage = -1;
    int32_t shown_stage = -1;
    int32_t preview_slot = 0;
    TaskSelCursor cursor;
    TaskWindowInformation caution;
};

// The grid entry of a stage number; null when the grid has none.
const SelGridEntry* find_stage_cell(int32_t stage);
// The next stage of the random bag: the grid stages in table order, each once until all came
// (then the bag is refilled), indexed by the frame counter.
int32_t pick_random_stage();
// A random stage for callers outside the select screens (21 resolved to 21..24).
int32_t get_stage_or_random();
// Empties the random bag.
void reset_random_stage_bag();
