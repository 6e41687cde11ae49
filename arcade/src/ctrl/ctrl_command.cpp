// The control commands of the compiled control scripts and their dispatcher.
#include "arcade/src/ctrl/ctrl_command.h"

#include <algorithm>
#include <cstring>

#include "arcade/src/ctrl/mono_stm.h"
#include "arcade/src/ctrl/rob_controller.h"
#include "arcade/src/ctrl/rob_input.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_management.h"
#include "fw/prj/prj_assert.h"

namespace {

// Runs script commands for one bound controller and turns each handler's result into a code for
// the script machine. The machine calls dispatch_ctrl_command with a table index and raw operand
// words, and the handler takes these in order through read_operand. Input tests read the record at
// g_scan.index and may move it into the past, while most other handlers query the status blocks,
// post a request or steer the state machine. All calls share the state below, so
// bind_ctrl_commands must come first and runs of two controllers must not be interleaved.
CtrlCallState g_call{};
KeyScan g_scan{};
KeyScan g_scan_stack[kKeyScanStackSize]{};
int16_t g_scan_top = -1;

using C = RobController;

// ---- helpers ----

int32_t fail(C* c) { return c->stm && c->stm->current_in_wait() ? 1 : -1; }

// Side 0 is the controller's own status; every other value selects the opponent.
RobCtrlStatus& side_status(C* c, int32_t side) { return side == 0 ? c->self_status : c->opp_status; }

// The scan index stays within 0 to 63 because init_key_scan and step_back mask it, matching the
// 64-record ring.
RobInputRecord& scan_record(C* c) { return *c->input_map->record_at(g_scan.index); }

int32_t key_lever(C* c, int32_t key) { return c->input_map->relative_to_lever(key); }
int32_t bit_lever(C* c, int32_t bit) { return c->input_map->relative_to_lever(int32_t(1u << (uint32_t(bit) & 31u))); }

// Script results are 32-bit integers, so a float travels as its bit pattern: 1.0f is pushed as
// 0x3F800000, not as 1.
int32_t float_bits(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

int32_t first_word(const uint8_t* bytes)
{
    int32_t w;
    std::memcpy(&w, bytes, 4);
    return w;
}

void push_value(C* c, int32_t value)
{
    // Without a state machine the value is dropped, and the command still goes on.
    if (c->stm) c->stm->set_result(value);
}

// Makes the record just matched the new starting point: its lever bits become the base, and the
// tolerances set by ok_level or ng_trigbtn are cleared. Those commands therefore have to follow
// the match they apply to. The remaining step count in back is kept, so one time budget can serve
// several tests.
void rebase(const RobInputRecord& r)
{
    g_scan.mode = 0;
    g_scan.base = r.word & 0xF0;
    g_scan.allowed = 0;
    g_scan.mask = 0xF0;
    g_scan.changes = 0;
    g_scan.ng_buttons = 0;
}

// Moves the scan one record into the past while it may; -2 runs the command again there.
int32_t step_back(C* c)
{
    // Every -2 costs one unit of back, which is what ends the dispatcher's repeat loop. The index
    // wraps, so 0 steps to 63. Reaching the selected start record counts as failure, and that
    // record is not tested.
    if (g_scan.back > 0) {
        --g_scan.back;
        g_scan.index = uint16_t((g_scan.index - 1) & 63);
        if (int32_t(g_scan.index) != c->input_map->get_selected_start()) return -2;
    }
    return fail(c);
}

// Decides whether a record that failed a test may be skipped in search of an older one. Mode 1
// skips while the buttons differ from ng_buttons; mode 0 judges the lever bits against base and
// allowed.
int32_t mismatch(C* c, const RobInputRecord& r)
{
    bool skip = false;
    if (g_scan.mode == 1) {
        skip = g_scan.ng_buttons != 0 && g_scan.ng_buttons != (r.buffered & 15);
    } else if (g_scan.mode == 0) {
        const int32_t v = r.word & g_scan.mask & 0xF0;
        const int32_t b = g_scan.base & g_scan.mask;
        const int32_t a = g_scan.allowed & g_scan.mask;
        // An unchanged lever costs only a step. With no allowed bits set, the first change ends
        // the search.
        if (v == b) {
            skip = true;
        } else if (a == 0) {
            skip = false;
        } else if (a == b) {
            // Here the lever has already settled on an allowed position, so a further move uses up
            // one change and may only keep or drop bits, not add any.
            if (g_scan.changes > 0) {
                --g_scan.changes;
                if ((v & ~a) == 0) {
                    skip = true;
                    g_scan.base = g_scan.allowed = v;
                }
            }
        } else if (v == 0) {
            skip = true;
            g_scan.base = 0;
        } else if ((v & ~a) == 0) {
            // Narrows the tolerance to the position found. With base 0x20 and allowed 0x60, a
            // record of 0x40 passes, costs one change and sets both to 0x40; a later 0x20 then
            // fails, as it adds a bit outside 0x40.
            --g_scan.changes;
            skip = true;
            g_scan.base = g_scan.allowed = v;
        }
    }
    return skip ? step_back(c) : fail(c);
}

// Closes the running node after a request.
void close_node(C* c)
{
    // Needs a state machine. Callers post their request before this; a caller that wants the
    // script suspended must do so afterwards, because resume_current is called here.
    c->stm->clear_wait();
    c->stm->resume_current();
    c->stm->request_node(1);
    c->drop_node_list();
}

int32_t post_and_close(C* c, int32_t result)
{
    // Separate declarators are evaluated from left to right, which keeps the operand order.
    // Reading the operands directly as call arguments would leave that order open.
    const int32_t t = read_operand(), x = read_operand(), y = read_operand(), z = read_operand(), w = read_operand();
    c->request.post_by_type(t, x, y, z, w);
    close_node(c);
    return result;
}

// ---- script flow ----

int32_t cmd_assert(C*) { return 0; }
int32_t cmd_end(C* c)
{
    // The -3 reaches the machine as 1 through the dispatcher's last case, and the stored last
    // result stays as it was.
    c->stm->reset_current();
    return -3;
}
// These three differ only in the number left for get_last_ctrl_result; the machine receives 0 for
// each.
int32_t cmd_set(C* c) { return post_and_close(c, 1); }
int32_t cmd_set_dir(C* c) { return post_and_close(c, 3); }
int32_t cmd_set_kamae(C* c) { return post_and_close(c, 4); }
int32_t cmd_next_node(C* c)
{
    c->stm->request_node(2);
    return 0;
}
int32_t cmd_next_node_s(C* c)
{
    c->stm->request_node(1);
    c->stm->resume_current();
    return 0;
}
int32_t cmd_evaluation_once(C* c)
{
    c->stm->request_node(3);
    return 0;
}
int32_t cmd_ret_node(C* c)
{
    // The -1 gives the machine the same code, 2, as a failed test outside a wait.
    c->stm->request_return();
    return -1;
}
int32_t cmd_ret_node_cancel(C* c)
{
    c->stm->cancel_return();
    return 0;
}
int32_t cmd_save(C* c)
{
    c->node_list.choice = read_operand();
    return 0;
}
int32_t cmd_com_clear(C* c)
{
    c->stm->reset_main_machine();
    c->cancel_slot.clear();
    c->follow_slot.reset(c, false);
    return 0;
}
int32_t cmd_com_clear_mh(C* c)
{
    c->stm->reset_slot(1);
    c->cancel_slot.clear();
    c->follow_slot.reset(c, false);
    c->drop_node_list();
    return 0;
}
int32_t cmd_com_leave_other(C* c)
{
    c->stm->keep_others();
    return 0;
}

// ---- input tests ----

int32_t cmd_level(C* c)
{
    const int32_t k = key_lever(c, read_operand());
    const RobInputRecord& r = scan_record(c);
    // The whole lever nibble must match, so a diagonal does not satisfy a single direction;
    // level_bit is the looser test.
    if ((r.word & 0xF0) != k) return mismatch(c, r);
    rebase(r);
    return 0;
}

int32_t cmd_ok_level(C* c)
{
    // Loosens the search that follows a matched level: up to the given count of lever changes
    // within the allowed bits. The base is left from the last match, and the current record must
    // already equal it or lie within the allowed bits.
    const int32_t count = read_operand();
    const int32_t k = key_lever(c, read_operand());
    g_scan.mode = 0;
    g_scan.allowed = k & 0xF0;
    g_scan.mask = 0xF0;
    g_scan.changes = int16_t(count);
    const int32_t v = scan_record(c).word & g_scan.mask & 0xF0;
    return v == g_scan.base || (v & ~g_scan.allowed) == 0 ? 0 : fail(c);
}

int32_t cmd_ng_trigbtn(C* c)
{
    g_scan.ng_buttons = read_operand() & 0xF;
    g_scan.mode = 1;
    // The result is dropped on purpose of control flow: the move to the previous record is kept,
    // but the command itself passes and is not run again.
    if (g_scan.ng_buttons == 0 || g_scan.ng_buttons == (scan_record(c).buffered & 15)) step_back(c);
    return 0;
}

int32_t level_bit(C* c, bool set)
{
    const int32_t k = bit_lever(c, read_operand());
    const RobInputRecord& r = scan_record(c);
    // One body serves both polarities: level_bit wants the bit present and level_bit0 wants it
    // absent. The operand is a bit number, so 8 is looked up as 0x100.
    if (((r.word & 0xF0 & k) != 0) != set) return mismatch(c, r);
    rebase(r);
    return 0;
}
int32_t cmd_level_bit(C* c) { return level_bit(c, true); }
int32_t cmd_level_bit0(C* c) { return level_bit(c, false); }

int32_t cmd_level_endir(C* c)
{
    const RobCtrlStatus& o = c->opp_status;
    const int32_t word = scan_record(c).word;
    bool pass = false;
    // Without this opponent bit the test fails whatever the lever does. If flags 13 and 14 are
    // both set, 13 decides.
    if (o.motion_bits[2] & 0x20) {
        if (o.state_flags[0] & (1u << 13))
            pass = (word & 0x80) != 0;
        else if (o.state_flags[0] & (1u << 14))
            pass = (word & 0x40) != 0;
    }
    return pass ? 0 : fail(c);
}

int32_t cmd_trig(C* c)
{
    const int32_t k = key_lever(c, read_operand());
    const RobInputRecord& r = scan_record(c);
    const int32_t pressed = r.buffered & 0xF0;
    // Records without a fresh lever press are passed over, but the first press found must be
    // exactly the wanted one and still be held in that record; otherwise the test fails without
    // looking further back.
    if (pressed == 0) return step_back(c);
    if (k != pressed || k != (r.word & 0xF0)) return fail(c);
    rebase(r);
    return 0;
}

int32_t cmd_trig_bit(C* c)
{
    const int32_t k = bit_lever(c, read_operand());
    const RobInputRecord& r = scan_record(c);
    const int32_t pressed = r.buffered & 0xF0;
    // Unlike trig, a press of another direction is also passed over, and extra directions pressed
    // at the same time do no harm.
    if (pressed == 0 || (pressed & k) == 0) return step_back(c);
    rebase(r);
    return 0;
}

int32_t cmd_last_bit(C* c)
{
    const int32_t k = bit_lever(c, read_operand());
    return (scan_record(c).latch & k & 0xF0) != 0 ? 0 : fail(c);
}

int32_t cmd_time(C*)
{
    // Sets how many records the following tests may step back in total. The count is used up
    // across them and is not refilled by a match.
    g_scan.back = uint16_t(read_operand());
    return 0;
}

// ---- waits ----

int32_t cmd_wait_start(C* c)
{
    c->stm->open_wait();
    return 6;
}
int32_t cmd_wait_end(C* c)
{
    c->stm->close_wait();
    return 0;
}
float frame_target(C* c)
{
    // The field number is read in its own statement so that it is taken before the float offset;
    // within one sum the order of the two reads would not be fixed.
    const uint32_t field = uint32_t(read_operand());
    return c->self_status.read_frame_value(field) + read_float_operand();
}
int32_t cmd_wait_frame(C* c)
{
    const float target = frame_target(c);
    const RobCtrlStatus& s = c->self_status;
    // While the target is not reached, 6 makes the dispatcher return 3. Otherwise the old wait has
    // to be cleared before the script goes on.
    if (MonoStmGroup::wait_allows(s.motion_frame, s.frame_count, target)) {
        c->stm->set_wait(target);
        return 6;
    }
    c->stm->clear_wait();
    return 0;
}
int32_t cmd_limit_frame(C* c)
{
    const float target = frame_target(c);
    // The target frame itself still passes: with target 12, frame 12 is accepted and 12.5 fails.
    return c->self_status.motion_frame > target ? fail(c) : 0;
}
int32_t cmd_post_wait_mot(C* c)
{
    c->stm->set_post_motion(read_operand());
    return 0;
}

// ---- queries ----

int32_t cmd_get_now_level(C* c)
{
    // The get_now queries read the map's cursor record, not the scan record, so earlier steps into
    // the past do not affect them.
    push_value(c, c->input_map->cursor_record()->word);
    return 0;
}
int32_t cmd_get_now_trig(C* c)
{
    push_value(c, c->input_map->cursor_record()->buffered);
    return 0;
}
int32_t cmd_get_now_swflag(C* c)
{
    push_value(c, c->input_map->cursor_record()->extra);
    return 0;
}
int32_t cmd_get_now_mot(C* c)
{
    push_value(c, first_word(side_status(c, read_operand()).view + 72));
    return 0;
}
int32_t cmd_get_last_dir(C* c)
{
    const int32_t latch = scan_record(c).latch;
    int32_t value = 0;
    // Both masks go through the input map first, so the result is in relative terms; 0x100 wins if
    // both are latched.
    if (latch & key_lever(c, 0x100))
        value = 256;
    else if (latch & key_lever(c, 0x200))
        value = 512;
    push_value(c, value);
    return 0;
}
int32_t cmd_get_release(C* c)
{
    static const int32_t kMasks[11] = {0, 0, 0, 0x2, 0x8, 0x20, 0x80, 0x2000, 0x200, 0x800, 0x8000};
    const int32_t i = read_operand();
    const int32_t k = key_lever(c, read_operand());
    RobInputMap& map = *c->input_map;
    const RobInputRecord& r = *map.cursor_record();
    // A zero mask covers indexes outside 3 to 10, which also keeps i - 4 from going negative
    // below.
    const int32_t mask = i >= 0 && i <= 10 ? kMasks[i] : 0;
    int32_t value = 0;
    if (mask != 0 && (r.press_state & mask)) {
        value = i == 3 ? r.set_frames : r.hold_frames[i - 4];
        const int32_t s = (map.get_cursor() - map.get_selected_start()) & 63;
        // Drops a hold that reaches back to the start of a short window. With cursor 5 and start
        // 60 the distance is (5 - 60) & 63 = 9, so a count of 9 or more becomes 0 and 8 is kept.
        if (s <= 12 && value >= s) value = 0;
        if (i == 3 && k != (map.relative_to_lever(r.lever_set) & 0xF0)) value = 0;
    }
    push_value(c, value);
    return 0;
}
int32_t cmd_get_char_id(C* c)
{
    const RobCtrlStatus& s = side_status(c, read_operand());
    RobManagement* manager = get_rob_management();
    push_value(c, manager ? manager->get_chara_id(s.player) : 0);
    return 0;
}
int32_t cmd_get_is_female(C* c)
{
    const RobCtrlStatus& s = side_status(c, read_operand());
    RobManagement* manager = get_rob_management();
    const RobCharaData* row = manager ? manager->get_chara_data(s.player) : nullptr;
    // A missing manager or missing character row gives 0, the same answer as any other gender
    // value.
    push_value(c, row && row->gender == 1 ? 1 : 0);
    return 0;
}
int32_t cmd_get_common_mot(C* c)
{
    const int32_t kind = read_operand();
    RobManagement* manager = get_rob_management();
    RobImpl* rob = manager ? manager->get_rob(c->player) : nullptr;
    push_value(c, rob ? rob->get_motion_for_action(kind) : -1);
    return 0;
}
int32_t cmd_get_chgov_flag(C* c)
{
    const int32_t i = read_operand();
    push_value(c, i >= 0 && i <= 3 ? c->chgov_flags[i] : 0);
    return 0;
}
int32_t cmd_load(C* c)
{
    const RobCtrlStatus& s = side_status(c, read_operand());
    push_value(c, read_view_value(s.view, uint32_t(read_operand())));
    return 0;
}
int32_t cmd_store(C* c)
{
    // Writes go to the controller's own status only, whereas load can read either side.
    const uint32_t field = uint32_t(read_operand());
    c->self_status.write_view_value(field, read_operand());
    return 0;
}
int32_t cmd_wall_height(C* c)
{
    const RobCtrlStatus& s = side_status(c, read_operand());
    const int32_t dir = read_operand();
    // Only directions 0 and 2 have a value here; others yield the bits of -1.0f as a marker.
    push_value(c, float_bits(dir == 0 || dir == 2 ? s.wall_height[dir] : -1.0f));
    return 0;
}
int32_t cmd_get_posy(C* c)
{
    push_value(c, float_bits(side_status(c, read_operand()).height));
    return 0;
}

// ---- conditions ----

int32_t cmd_dist_near(C* c) { return read_float_operand() > c->self_status.distance ? 0 : fail(c); }
// Written as the exact negation of dist_near, so equal distances pass here and fail there, and one
// of the two always holds.
int32_t cmd_dist_far(C* c) { return !(read_float_operand() > c->self_status.distance) ? 0 : fail(c); }
int32_t cmd_drank_limit(C* c) { return c->self_status.drank >= read_operand() ? 0 : fail(c); }
int32_t cmd_wall_near(C* c)
{
    const RobCtrlStatus& s = side_status(c, read_operand());
    const float x = read_float_operand();
    const int32_t dir = read_operand();
    if (dir != 0 && dir != 2) return fail(c);
    // The 16-bit wrap gives a signed offset from the facing the direction expects. For direction
    // 2, angle 0x7F00 minus 0x8000 becomes -0x100, well inside the 0x2000 limit on either side.
    const int16_t off = int16_t(uint16_t(s.wall_angle[dir] - (dir == 0 ? 0 : 0x8000)));
    const bool pass = s.wall_height[dir] > 0.95f && x >= s.wall_distance[dir] && off >= -0x2000 && off <= 0x2000;
    return pass ? 0 : fail(c);
}

// ---- requests ----

int32_t cmd_cancel_set(C* c)
{
    const int32_t x = read_operand(), y = read_operand();
    c->request.post_by_type(12, x, y, 0, 0);
    close_node(c);
    c->follow_slot.reset(c, false);
    return 5;
}
int32_t cmd_set_jump(C* c)
{
    const int32_t x = read_operand(), y = read_operand(), z = read_operand();
    c->request.post_by_type(4, x, y, z, 0);
    close_node(c);
    // Arming comes after the request is posted and the node closed, and only for the value -1.
    if (x == -1) c->cancel_slot.arm(c, x, y, z, 0);
    return 1;
}
int32_t cmd_set_jattack(C* c)
{
    const int32_t x = read_operand(), y = read_operand(), z = read_operand();
    const RobCtrlStatus& s = c->self_status;
    // Either the state words allow the attack at once, or, with the motion bit set, the move must
    // have reached the frame stored in its motion data. Nothing is posted when both fail.
    bool allowed = first_word(s.state_copy_a) == 7 && s.state_head == 0;
    if (!allowed && (s.motion_bits[0] & 8)) {
        // The movement block's third frame (its payload is checked at load to hold 20 bytes).
        if (const void* block = find_mot_head_entry(uint32_t(x), 0, 2)) {
            int16_t frame;
            std::memcpy(&frame, static_cast<const uint8_t*>(block) + 4, 2);
            allowed = s.move_frame >= float(frame);
        }
    }
    if (!allowed) return fail(c);
    c->request.post_by_type(4, x, y, z, 0);
    close_node(c);
    return 1;
}
int32_t cmd_reset_jump(C* c)
{
    c->cancel_slot.clear();
    return 0;
}

// ---- throws and escapes ----

int32_t throw_post(C* c, bool push)
{
    int32_t v[6];
    for (int32_t& value : v) value = read_operand();
    // This push is the only difference between the two throw commands.
    if (push) push_value(c, 0);
    c->request.post_throw(v[0], v[1], v[2], v[3], v[4], v[5]);
    close_node(c);
    // Has to follow close_node, which resumes the current script and would otherwise undo the
    // suspension.
    c->stm->suspend_current(1);
    c->input_map->set_mark2_window(0, -1);
    return 2;
}
int32_t cmd_set_nage(C* c) { return throw_post(c, true); }
int32_t cmd_set_nage_tsukami(C* c) { return throw_post(c, false); }
int32_t cmd_nage_change(C* c)
{
    const int32_t v = read_operand();
    // The second operand is taken but has no effect; the first is handed to the manager, and no
    // request is posted.
    read_operand();
    if (RobManagement* manager = get_rob_management()) manager->set_rob_word_a(c->player, v);
    c->stm->clear_wait();
    c->stm->resume_current();
    c->stm->request_node(1);
    c->drop_node_list();
    c->stm->suspend_current(1);
    return 1;
}
int32_t cmd_hit_nage(C* c)
{
    const RobCtrlStatus& s = c->self_status;
    const RobCtrlStatus& o = c->opp_status;
    // Any one of these conditions refuses the throw. Two have exceptions: remaining hit time is
    // ignored if the opponent's motion bit 8 in byte 3 is set, and the opponent's bit 1 in byte 0
    // is ignored in state 3.
    const bool refused = (s.hit_time > 0.0f && !(o.motion_bits[3] & 8)) || (s.motion_bits[0] & 1) ||
                         (s.hit_info_bits[0] & 0x80) || (o.motion_bits[0] & 0xB8) || (o.motion_bits[2] & 0x0A) ||
                         (o.motion_bits[3] & 1) || ((o.motion_bits[0] & 1) && first_word(o.state_copy_a) != 3);
    return refused ? fail(c) : 0;
}
int32_t cmd_0frame_nage(C* c)
{
    read_operand();
    push_value(c, 0);
    return 0;
}
int32_t cmd_check_nuke(C* c)
{
    c->ctrl_flags |= 6;
    ++c->nuke_count;
    // The count includes this call, so a counter at 0 pushes 1; the maximum never drops here.
    c->nuke_max = std::max(c->nuke_max, c->nuke_count);
    push_value(c, c->nuke_count);
    return 0;
}
int32_t cmd_set_nuke_rnot(C* c)
{
    c->input_map->set_mark2_window(read_operand(), -1);
    return 2;
}

// ---- follow-ups ----

int32_t cmd_set_guard_cancel(C* c)
{
    const int32_t v = read_operand();
    if (v == 0) {
        c->stm->set_state_current(1);
    } else if (v == 1) {
        c->stm->set_state_current(3);
        // Changes the request as it stands now, so one posted afterwards keeps its own kind.
        if (c->request.kind == 1) c->request.kind = 20;
    }
    return 0;
}
// The operands of "flwp" and "tec": a number, the trigger flags, the time and the value.
struct FollowOperands {
    int32_t n, flags;
    float time;
    int32_t value;
};
FollowOperands read_follow_operands()
{
    FollowOperands o{};
    o.n = read_operand();
    o.flags = read_operand();
    o.time = read_float_operand();
    o.value = read_operand();
    return o;
}
int32_t cmd_flwp(C* c)
{
    const FollowOperands o = read_follow_operands();
    c->follow_slot.arm_bits(o.n, o.flags, o.time, o.value);
    // Bit 0 of the value also changes the state of the running script; tec has no such effect.
    if (o.value & 1) c->stm->set_state_current(1);
    return 0;
}
int32_t cmd_get_flwp_flag(C* c)
{
    push_value(c, c->follow_slot.get_bit(read_operand()));
    return 0;
}
int32_t cmd_tec(C* c)
{
    const FollowOperands o = read_follow_operands();
    c->follow_slot.arm_script(o.n, o.flags, o.time, o.value);
    return 0;
}
int32_t cmd_reset_tec(C* c)
{
    c->follow_slot.reset(c, false);
    return 0;
}

}  // namespace

// The position of a row is the index passed to the dispatcher, so inserting or moving a row
// redirects existing calls. The names play no part in dispatch.
const CtrlCommand g_ctrl_commands[kCtrlCommandCount] = {
    {cmd_assert, "assert"},
    {cmd_end, "end"},
    {cmd_set, "set"},
    {cmd_set_dir, "set_dir"},
    {cmd_set_kamae, "set_kamae"},
    {cmd_next_node, "next_node"},
    {cmd_next_node_s, "next_node_s"},
    {cmd_evaluation_once, "evaluation_once"},
    {cmd_ret_node, "ret_node"},
    {cmd_ret_node_cancel, "ret_node_cancel"},
    {cmd_save, "save"},
    {cmd_com_clear, "com_clear"},
    {cmd_com_clear_mh, "com_clear_mh"},
    {cmd_com_leave_other, "com_leave_other"},
    {cmd_level, "level"},
    {cmd_ok_level, "ok_level"},
    {cmd_ng_trigbtn, "ng_trigbtn"},
    {cmd_level_bit, "level_bit"},
    {cmd_level_bit0, "level_bit0"},
    {cmd_level_endir, "level_endir"},
    {cmd_trig, "trig"},
    {cmd_trig_bit, "trig_bit"},
    {cmd_last_bit, "last_bit"},
    {cmd_time, "time"},
    {cmd_wait_start, "wait_start"},
    {cmd_wait_end, "wait_end"},
    {cmd_wait_frame, "wait_frame"},
    {cmd_limit_frame, "limit_frame"},
    {cmd_get_now_level, "get_now_level"},
    {cmd_get_now_trig, "get_now_trig"},
    {cmd_get_now_swflag, "get_now_swflag"},
    {cmd_get_now_mot, "get_now_mot"},
    {cmd_get_last_dir, "get_last_dir"},
    {cmd_get_release, "get_release"},
    {cmd_get_char_id, "get_char_id"},
    {cmd_get_is_female, "get_is_female"},
    {cmd_get_common_mot, "get_common_mot"},
    {cmd_get_chgov_flag, "get_chgov_flag"},
    {cmd_load, "load"},
    {cmd_store, "store"},
    {cmd_dist_near, "dist_near"},
    {cmd_dist_far, "dist_far"},
    {cmd_cancel_set, "cancel_set"},
    {cmd_set_jump, "set_jump"},
    {cmd_set_jattack, "set_jattack"},
    {cmd_reset_jump, "reset_jump"},
    {cmd_set_nage, "set_nage"},
    {cmd_set_nage_tsukami, "set_nage_tsukami"},
    {cmd_nage_change, "nage_change"},
    {cmd_hit_nage, "hit_nage"},
    {cmd_0frame_nage, "0frame_nage"},
    {cmd_check_nuke, "check_nuke"},
    {cmd_set_nuke_rnot, "set_nuke_rnot"},
    {cmd_set_guard_cancel, "set_guard_cancel"},
    {cmd_flwp, "flwp"},
    {cmd_get_flwp_flag, "get_flwp_flag"},
    {cmd_tec, "tec"},
    {cmd_reset_tec, "reset_tec"},
    {cmd_drank_limit, "drank_limit"},
    {cmd_wall_near, "wall_near"},
    {cmd_wall_height, "wall_height"},
    {cmd_post_wait_mot, "post_wait_mot"},
    {cmd_get_posy, "get_posy"},
};

CtrlCallState& ctrl_call_state() { return g_call; }
KeyScan& ctrl_key_scan() { return g_scan; }
int16_t ctrl_key_scan_top() { return g_scan_top; }

int32_t read_operand()
{
    // The position advances even past the end. With two operands, a third read prints "num 2 - 2"
    // and yields 0, so a short call runs on with zeros.
    const uint32_t pos = g_call.operand_pos++;
    if (pos >= g_call.operand_count || !g_call.operands) {
        prj::print("num %d - %d", int(g_call.operand_count), int(pos));
        return 0;
    }
    return g_call.operands[pos];
}

float read_float_operand()
{
    const int32_t bits = read_operand();
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

void init_key_scan(RobController* controller)
{
    RobInputMap& map = *controller->input_map;
    // Starts at the newest position with the present lever as base. With back at 0 no test can
    // step into the past until a time command grants steps; saved scans are discarded.
    g_scan.index = uint16_t(map.get_cursor() & 63);
    g_scan.mode = 0;
    g_scan.base = map.record_at(g_scan.index)->word & 0xF0;
    g_scan.allowed = 0;
    g_scan.mask = 0xF0;
    g_scan.changes = 0;
    g_scan.ng_buttons = 0;
    g_scan.back = 0;
    g_scan_top = -1;
}

void bind_ctrl_commands(RobController* controller)
{
    // Also clears the last result. Binding null leaves no controller, and the dispatcher then
    // answers 1 to every call.
    g_call = CtrlCallState{controller, 0, 0, nullptr, 0};
    if (controller && controller->stm) {
        controller->stm->set_command_hook(&dispatch_ctrl_command);
        controller->stm->set_function_hooks(&push_key_scan, &pop_key_scan);
    }
}

int32_t get_last_ctrl_result() { return g_call.last_result; }

void push_key_scan()
{
    // At full depth the index stays at 31 and the top entry is overwritten, so the write never
    // leaves the array.
    g_scan_top = int16_t(std::min<int32_t>(g_scan_top + 1, kKeyScanStackSize - 1));
    g_scan_stack[g_scan_top] = g_scan;
}

void pop_key_scan()
{
    // With nothing saved the current scan is left as it is.
    if (g_scan_top < 0) return;
    g_scan = g_scan_stack[g_scan_top--];
}

int32_t dispatch_ctrl_command(int32_t index, int32_t count, const int32_t* arguments)
{
    if (index < 0 || index >= kCtrlCommandCount) return 1;
    const CtrlCommand& row = g_ctrl_commands[index];
    if (!row.handler || !g_call.controller) return 1;
    g_call.operand_count = uint32_t(std::max(count, 0));
    g_call.operands = arguments;
    int32_t result;
    do {
        // A repeated command must read its operands again from the first one, now against an older
        // record.
        g_call.operand_pos = 0;
        result = row.handler(g_call.controller);
    } while (result == -2);
    // Only positive results are remembered; 0 and negative ones keep the earlier value. A failed
    // test inside a wait returns 1 and is therefore recorded too.
    if (result > 0) g_call.last_result = result;
    if (result >= 0 && result <= 5) return 0;
    if (result == 6) return 3;
    if (result == -1) return 2;
    return 1;
}
