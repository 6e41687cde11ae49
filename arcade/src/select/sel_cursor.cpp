// The select screens' grid cursor.
#include "arcade/src/select/sel_cursor.h"

#include <cstring>
#include <new>

#include "arcade/src/aet/aet_layout.h"
#include "arcade/src/aet/spr_args.h"
#include "arcade/src/select/sel_common.h"
#include "arcade/src/sound/sound.h"
#include "port/cs_pad.h"
#include "port/input.h"
#include "port/module_heap.h"

namespace {

// Moves one cursor per side over a grid of cells and plays its effects. In ctrl(), input() turns
// the pad into a request with a target cell, advance() commits it to the cursor state and current
// cell, and effects() starts the matching layers in side slots 2 and 3 of the shared select layer.
// The end of those layers in turn lets advance() take a move back to idle or a decision on to
// fixed. activate() and place() post the same kind of request from outside. build_cells() has to
// succeed first, as ctrl() does nothing without cells.
constexpr int32_t kActionUp = 3;
constexpr int32_t kActionDown = 4;
constexpr int32_t kActionLeft = 5;
constexpr int32_t kActionRight = 6;
constexpr int32_t kRepeatFirst = 20;
constexpr int32_t kRepeatNext = 10;
constexpr int32_t kEffectPriority = 13;

bool is_side(int32_t side) { return side == 0 || side == 1; }

int32_t effect_scene() { return sel_wide_screen() ? 332 : 331; }

// Without the shared layer a slot counts as done, so moves and decisions still run to their end,
// only without effects.
bool slot_done(int32_t side, int32_t slot)
{
    const TaskSelCommon* common = get_sel_common();
    return !common || common->side_layer_done(side, slot);
}

void stop_slot(int32_t side, int32_t slot)
{
    if (TaskSelCommon* common = get_sel_common()) common->stop_side_layer(side, slot);
}

void play_at(int32_t side, int32_t slot, const char* layer, const SelCell* cell, uint32_t flags)
{
    TaskSelCommon* common = get_sel_common();
    if (!common || !cell) return;
    const float position[3] = {cell->pos_x, cell->pos_y, cell->pos_z};
    common->play_side_layer(side, slot, effect_scene(), layer, position, kEffectPriority, flags, nullptr, nullptr);
}

}  // namespace

TaskSelCursor::~TaskSelCursor() { free_cells(); }

// Clears pointer and count together, so the lookups find nothing afterwards and the destructor can
// follow dest() without a second free.
void TaskSelCursor::free_cells()
{
    if (cells) module_heap_free(0, cells);
    cells = nullptr;
    cell_count = 0;
}

bool TaskSelCursor::init()
{
    joint = 0;
    // Only the sides are reset; cells that are already built stay.
    for (Side& s : sides) s = Side{};
    return true;
}

void TaskSelCursor::build_cells(const SelGridEntry* table, size_t count)
{
    // The grid is built once; a later call changes nothing until free_cells() has run.
    if (cells || !table || count == 0) return;
    void* block = module_heap_alloc(0, sizeof(SelCell) * count, "SEL_DATA", alignof(SelCell));
    if (!block) return;
    cells = static_cast<SelCell*>(block);
    cell_count = int64_t(count);
    // The limits start reversed so that the first entry sets them all. They grow at the end of
    // each pass, so inside the loop they cover only the entries before the current one.
    min_x = min_y = 255;
    max_x = max_y = 0;
    // The reference point and the steps between columns and rows, from the anchored cells.
    float ref_x = 0.0f, ref_y = 0.0f, step_x = 0.0f, step_y = 0.0f, last_z = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        const SelGridEntry& e = table[i];
        // The block is raw memory, so each cell is constructed in place. It keeps a pointer into
        // the table, which therefore has to outlive the cells.
        SelCell& cell = *::new (&cells[i]) SelCell{&e, 0.0f, 0.0f, 0.0f, 0};
        const LayerStatus* anchor = nullptr;
        AetLayoutMap layout;
        if (e.anchor) {
            aet_get_layout(&layout, sel_wide_screen() ? e.scene_wide : e.scene_4_3, nullptr, 0, 9, nullptr, 0.0f);
            anchor = aet_layout_find(layout, e.anchor);
        }
        if (anchor) {
            cell.pos_x = anchor->position[0];
            cell.pos_y = anchor->position[1];
            cell.pos_z = last_z = anchor->position[2];
            // The first anchored cell becomes the reference, and a later one in another column
            // gives the step. With column 0 at 100 and column 1 at 180 the step is 80, and an
            // entry without an anchor in column 3 lands at 3 * 80 + 100 = 340. The table thus has
            // to list the anchored cells of the lowest column and row, and of a second column and
            // row, before the entries that rely on them.
            if (e.x <= min_x) ref_x = cell.pos_x;
            if (e.y <= min_y) ref_y = cell.pos_y;
            if (e.x != min_x) step_x = (cell.pos_x - ref_x) / float(e.x - min_x);
            if (e.y != min_y) step_y = (cell.pos_y - ref_y) / float(e.y - min_y);
        } else {
            cell.pos_x = float(e.x - min_x) * step_x + ref_x;
            cell.pos_y = float(e.y - min_y) * step_y + ref_y;
            cell.pos_z = last_z;
        }
        if (e.x < min_x) min_x = e.x;
        if (e.y < min_y) min_y = e.y;
        if (e.x > max_x) max_x = e.x;
        if (e.y > max_y) max_y = e.y;
    }
}

// Disabled cells are passed over by find_cell(), and so by moves, activate() and place(). A cursor
// already standing on one is not moved off.
void TaskSelCursor::disable_value(int32_t value)
{
    for (int64_t i = 0; i < cell_count; ++i)
        if (cells[i].entry && cells[i].entry->value == value) cells[i].disabled = 1;
}

SelCell* TaskSelCursor::find_cell(int32_t x, int32_t y) const
{
    for (int64_t i = 0; i < cell_count && cells[i].entry; ++i)
        if (!cells[i].disabled && cells[i].entry->x == x && cells[i].entry->y == y) return &cells[i];
    return nullptr;
}

void TaskSelCursor::activate(int32_t side, int32_t x, int32_t y)
{
    if (!is_side(side)) return;
    Side& s = sides[side];
    s.active = 1;
    SelCell* cell = find_cell(x, y);
    // An unknown or disabled cell leaves the cursor where it is. If it was never placed, current
    // stays null and input() ignores the side.
    s.target = cell ? cell : s.current;
    s.request = SEL_CURSOR_IDLE;
}

void TaskSelCursor::place(int32_t side, int32_t x, int32_t y, bool decide)
{
    if (!is_side(side)) return;
    Side& s = sides[side];
    s.active = 1;
    SelCell* cell = find_cell(x, y);
    s.target = cell ? cell : s.current;
    // Deciding goes through the fix effect and its sound before it becomes fixed; the other way
    // goes straight to fixed without them.
    s.request = decide ? SEL_CURSOR_DECIDING : SEL_CURSOR_FIXED;
}

bool TaskSelCursor::is_active(int32_t side) const { return is_side(side) && sides[side].active; }

void TaskSelCursor::set_input_enabled(int32_t side, bool flag)
{
    if (is_side(side)) sides[side].input_enabled = flag ? 1 : 0;
}

void TaskSelCursor::mark_partner(int32_t side)
{
    if (is_side(side)) sides[side].partner_mark = 1;
}

bool TaskSelCursor::is_decided(int32_t side) const
{
    if (!is_side(side)) return false;
    const Side& s = sides[side];
    // A requested decision counts before advance() has committed it.
    return s.cursor_state == SEL_CURSOR_DECIDING || s.cursor_state == SEL_CURSOR_FIXED ||
           s.request == SEL_CURSOR_DECIDING;
}

bool TaskSelCursor::is_fixed(int32_t side) const
{
    return is_side(side) && sides[side].cursor_state == SEL_CURSOR_FIXED;
}

int32_t TaskSelCursor::get_value(int32_t side) const
{
    if (!is_side(side) || !sides[side].current || !sides[side].current->entry) return -1;
    return sides[side].current->entry->value;
}

bool TaskSelCursor::is_settling() const
{
    for (const Side& s : sides)
        if (s.active && s.cursor_state != SEL_CURSOR_FIXED) return true;
    return false;
}

// On columns 0 to 6, a step to 7 gives 0 and a step to -1 gives 6.
int32_t TaskSelCursor::wrap_x(int32_t x) const { return x < min_x ? max_x : x > max_x ? min_x : x; }
int32_t TaskSelCursor::wrap_y(int32_t y) const { return y < min_y ? max_y : y > max_y ? min_y : y; }

// Expects a current cell with an entry, which input() has checked. It only posts the request;
// advance() does the actual move.
void TaskSelCursor::move(int32_t side, int32_t dx, int32_t dy, int32_t state)
{
    Side& s = sides[side];
    int32_t nx = s.current->entry->x;
    int32_t ny = wrap_y(s.current->entry->y + dy);
    // A vertical move scans the new row to the right; a horizontal one goes on along its row; a
    // row without an enabled cell passes the search to the next row. Every row tried without
    // one: the cursor stays.
    const int32_t rows = max_y - min_y + 1;
    const int32_t columns = max_x - min_x + 1;
    int32_t first_column = 0;
    bool have_first = false;
    bool hold_column = false;
    int32_t rows_tried = 1;
    // Each pass tests one cell, so a 7 x 3 grid is used up after 21 passes and the row count ends
    // the search; the guard of 32 is just an upper bound.
    for (int32_t guard = 0; guard < (columns + 1) * (rows + 1); ++guard) {
        nx = wrap_x(nx + (hold_column ? 0 : dx));
        hold_column = false;
        if (!have_first) {
            first_column = nx;
            have_first = true;
        }
        if (SelCell* cell = find_cell(nx, ny)) {
            s.target = cell;
            s.request = state;
            return;
        }
        // From the second pass on, a vertical move also steps to the right, and a horizontal one
        // gets a direction for changing rows, which is down.
        if (dx == 0) dx = 1;
        if (dy == 0) dy = 1;
        // The next column would be the first one tried, so the row is used up. The search goes on
        // in the next row from that same column, and hold_column keeps the coming pass from
        // stepping past it.
        if (wrap_x(nx + dx) == first_column) {
            if (++rows_tried > rows) return;
            ny = wrap_y(ny + dy);
            nx = first_column;
            hold_column = true;
        }
    }
}

void TaskSelCursor::input(int32_t side)
{
    Side& s = sides[side];
    if (!s.active || s.cursor_state == SEL_CURSOR_DECIDING || s.cursor_state == SEL_CURSOR_FIXED ||
        s.request == SEL_CURSOR_DECIDING || !s.current || !s.current->entry || !s.input_enabled)
        return;
    // The decide button is taken from the side's own pad only.
    const int32_t row = get_player_pad_row(side);
    if (row == 0 || row == 1) {
        // The mode is narrowed to the side's row for this one query and set to 2 straight after;
        // otherwise the next reader of the pads would still find this row set.
        set_pad_enable_mode(row);
        const int32_t pad = get_decide_pad();
        set_pad_enable_mode(2);
        if (pad == row) {
            // A decision wins over a direction held at the same time and replaces a pending
            // request, so it falls on the cell the cursor is on now.
            s.target = s.current;
            s.request = SEL_CURSOR_DECIDING;
            return;
        }
    }
    const InputState* in = get_input(side);
    int32_t action = 0;
    // The first direction held wins, so up and left together move up.
    for (int32_t a : {kActionUp, kActionDown, kActionLeft, kActionRight})
        if (in && input_held(in, a)) {
            action = a;
            break;
        }
    if (action == 0) {
        // 99 matches no action, so the next press counts as new and moves at once.
        s.held_dir = 99;
        s.repeat = 0;
        return;
    }
    // A held direction moves on the first call, again on the 21st call after it once 20 has
    // counted down to 0, and from then on every 11 calls.
    if (action == s.held_dir && s.repeat != 0) {
        --s.repeat;
        return;
    }
    s.repeat = action == s.held_dir ? kRepeatNext : kRepeatFirst;
    s.held_dir = action;
    switch (action) {
    case kActionUp: move(side, 0, -1, SEL_CURSOR_UP); break;
    case kActionDown: move(side, 0, 1, SEL_CURSOR_DOWN); break;
    case kActionLeft: move(side, -1, 0, SEL_CURSOR_LEFT); break;
    default: move(side, 1, 0, SEL_CURSOR_RIGHT); break;
    }
}

void TaskSelCursor::advance(int32_t side)
{
    Side& s = sides[side];
    // A move waits for both its out and in effects, a decision only for the fix effect in slot 3.
    const bool ready = s.cursor_state == SEL_CURSOR_IDLE ||
                       (slot_done(side, 3) && (slot_done(side, 2) || s.cursor_state == SEL_CURSOR_DECIDING));
    // A decision or a fixed placement that is already requested is not overwritten by the
    // automatic return.
    if (s.request != SEL_CURSOR_DECIDING && s.request != SEL_CURSOR_FIXED && ready &&
        s.cursor_state >= SEL_CURSOR_UP && s.cursor_state <= SEL_CURSOR_DECIDING) {
        s.request = s.cursor_state == SEL_CURSOR_DECIDING ? SEL_CURSOR_FIXED : SEL_CURSOR_IDLE;
        s.target = s.current;
    }
    s.cursor_state_last = s.cursor_state;
    if (s.request == SEL_CURSOR_NONE) return;
    s.cursor_state = s.request;
    // The cell just left is kept for the out effect of the move.
    s.previous = s.current;
    s.current = s.target;
    s.active = 1;
    s.request = SEL_CURSOR_NONE;
    s.target = nullptr;
    // side_effect() starts nothing while either slot is still running, so emptying both lets the
    // new state's effect begin in this same step.
    stop_slot(side, 2);
    stop_slot(side, 3);
}

void TaskSelCursor::side_effect(int32_t side)
{
    if (!slot_done(side, 2) || !slot_done(side, 3)) return;
    Side& s = sides[side];
    const bool p1 = side == 0;
    struct Move {
        const char* out[2];
        const char* in[2];
    };
    // Indexed by the cursor state counted from SEL_CURSOR_UP, so the rows have to stay in the
    // order up, down, left, right. A cursor going up leaves its old cell upwards and enters the
    // new one from below.
    static const Move kMoves[4] = {
        {{"cursor_nml_out_1p_up", "cursor_nml_out_2p_up"}, {"cursor_nml_in_1p_dw", "cursor_nml_in_2p_dw"}},
        {{"cursor_nml_out_1p_dw", "cursor_nml_out_2p_dw"}, {"cursor_nml_in_1p_up", "cursor_nml_in_2p_up"}},
        {{"cursor_nml_out_1p_lf", "cursor_nml_out_2p_lf"}, {"cursor_nml_in_1p_ri", "cursor_nml_in_2p_ri"}},
        {{"cursor_nml_out_1p_ri", "cursor_nml_out_2p_ri"}, {"cursor_nml_in_1p_lf", "cursor_nml_in_2p_lf"}},
    };
    switch (s.cursor_state) {
    case SEL_CURSOR_IDLE:
        play_at(side, 2, p1 ? "eff_choice_1p_nml_idle" : "eff_choice_2p_nml_idle", s.current, kSelLoop);
        break;
    case SEL_CURSOR_UP:
    case SEL_CURSOR_DOWN:
    case SEL_CURSOR_LEFT:
    case SEL_CURSOR_RIGHT: {
        const Move& m = kMoves[s.cursor_state - SEL_CURSOR_UP];
        play_at(side, 2, m.out[side], s.previous, kSelHold);
        play_at(side, 3, m.in[side], s.current, kSelHold);
        // Cuts the side's previous move sound, so quick moves do not pile up.
        if (s.move_sound) stop_sound_id(s.move_sound);
        s.move_sound = play_sound("sy_cursor_move");
        break;
    }
    case SEL_CURSOR_DECIDING:
        play_at(side, 3, p1 ? "eff_fix_1p_nml" : "eff_fix_2p_nml", s.current, kSelHold);
        // The flash sits in a shared slot, so a decision by the other side restarts it instead of
        // adding a second one.
        if (TaskSelCommon* common = get_sel_common())
            common->play_layer(22, effect_scene(), "fix_beta_white_flash", nullptr, 7, 0, nullptr, nullptr);
        play_sound("sy_select_kettei_B");
        break;
    case SEL_CURSOR_FIXED:
        play_at(side, 2, p1 ? "eff_choice_1p_nml_crnt" : "eff_choice_2p_nml_crnt", s.current, kSelHold);
        break;
    default: break;
    }
}

void TaskSelCursor::effects()
{
    const Side& a = sides[0];
    const Side& b = sides[1];
    auto resting = [](const Side& s) { return s.cursor_state == SEL_CURSOR_IDLE || s.cursor_state == SEL_CURSOR_FIXED; };
    joint = 0;
    // 0 means the sides do not rest on one cell, 1 that both are idle there, 2 that only side 0 is
    // fixed, 3 that only side 1 is, and 4 that both are. joint - 1 picks the layer in kJoint.
    if (a.current && a.current == b.current && resting(a) && resting(b))
        joint = 1 + (a.cursor_state == SEL_CURSOR_FIXED ? 1 : 0) + (b.cursor_state == SEL_CURSOR_FIXED ? 2 : 0);
    const bool changed = joint != joint_last;
    // Clears the effects of both sides, so single and joint effects never overlap and the new kind
    // can start at once.
    if (changed)
        for (int32_t side = 0; side < 2; ++side) {
            stop_slot(side, 2);
            stop_slot(side, 3);
        }
    if (joint == 0) {
        side_effect(0);
        side_effect(1);
    } else if (a.current->entry && (slot_done(0, 2) || changed)) {
        static const char* const kJoint[4] = {"eff_choice_1p2p_nml_idle", "eff_choice_crnt1p_idle2p_nml",
                                              "eff_choice_crnt2p_idle1p_nml", "eff_choice_1p2p_nml_crnt"};
        // The joint effect uses slot 2 of side 0 for both cursors; side 1 has nothing playing
        // meanwhile.
        play_at(0, 2, kJoint[joint - 1], a.current, kSelLoop);
    }
    joint_last = joint;
}

bool TaskSelCursor::ctrl()
{
    if (!cells) return false;
    // The order lets a press be read, committed and shown within one call.
    input(0);
    input(1);
    advance(0);
    advance(1);
    effects();
    return false;
}

void TaskSelCursor::disp()
{
    for (const Side& s : sides) {
        if (!s.partner_mark || !s.current) continue;
        // The partner mark is hidden while the cursor is moving between cells. It is put as a
        // sprite on each call, so it takes up no layer slot.
        if (s.cursor_state != SEL_CURSOR_IDLE && s.cursor_state != SEL_CURSOR_DECIDING &&
            s.cursor_state != SEL_CURSOR_FIXED)
            continue;
        SprArgs args;
        args.id = kSelPartnerMarkSprite;
        args.resolution_mode = 9;
        args.size_resolution_mode = 9;
        args.priority = kEffectPriority;
        args.flags = SPR_ANCHOR_C;
        args.position[0] = s.current->pos_x;
        args.position[1] = s.current->pos_y;
        args.position[2] = s.current->pos_z;
        spr_put(args);
    }
}

bool TaskSelCursor::dest()
{
    for (int32_t side = 0; side < 2; ++side) {
        stop_slot(side, 2);
        stop_slot(side, 3);
    }
    free_cells();
    return true;
}
