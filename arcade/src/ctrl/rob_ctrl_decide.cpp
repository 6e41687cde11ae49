// The controller's decision and action steps: the idle kind of the frame, script runs, the
// guard steps, the input scan with its callbacks and movement fallback, and the matching of
// the current motion's command records against recent inputs.
#include <cmath>
#include <cstring>

#include "arcade/src/ctrl/ctrl_command.h"
#include "arcade/src/ctrl/mhd_comd.h"
#include "arcade/src/ctrl/mono_stm.h"
#include "arcade/src/ctrl/rob_controller.h"
#include "arcade/src/ctrl/rob_ctrl_task.h"
#include "arcade/src/ctrl/rob_input.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/rob/rob_management.h"
#include "fw/prj/prj_assert.h"

namespace {

// Half of the summed motion_param values times 1.3 gives the reach in idle_move: 50 and 50 give
// 100 * 1.3 * 0.5 = 65.
constexpr float kReachScale = 1.3f;
constexpr float kStunMargin = 3.0f;
// Tolerance for treating two frame values as equal in scan_commands.
constexpr float kZero = 0.000001f;

// Writes the 32-bit word at byte offset 4 * n of the view. Word 0 takes the reason of a script
// run, word 1 the chosen command or the pressed buttons. The bytes are copied, so the view needs
// no alignment.
void set_view_word(RobCtrlStatus& status, int32_t n, int32_t value) { std::memcpy(status.view + 4 * n, &value, 4); }

// Direction codes by direction set (1 F, 2 B, 4 up, 8 down).
int32_t direction_code(int32_t d)
{
    // Opposite directions together (3 or 12) give 0, the same as no direction. Forward plus up is
    // 1 + 4 = 5 and gives 3; back plus down is 10 and gives 7.
    static const int32_t kCodes[16] = {0, 1, 6, 0, 5, 3, 8, 0, 4, 2, 7, 0, 0, 0, 0, 0};
    return kCodes[d & 15];
}

// Kind 1 compares the newly pressed bits under mask with value, kind 2 the held bits. With kind 0
// no bit of value may be held, and mask is not read.
struct InputCondition {
    int32_t value;
    int32_t mask;
    int32_t kind;
};

// The 76 rows of the input-condition table.
struct ConditionTable {
    // Motion command records refer to rows by index, so the order is fixed: 0 to 17 are kind 0, 18
    // to 46 kind 1 (buttons, levers, swaps) and 47 to 75 kind 2 in the same order.
    InputCondition rows[76];
    ConditionTable()
    {
        static const int32_t kButtons[15] = {2, 4, 1, 6, 3, 5, 7, 8, 10, 12, 9, 14, 11, 13, 15};
        static const int32_t kLevers[8] = {0x10, 0x20, 0x200, 0x100, 0x110, 0x210, 0x120, 0x220};
        static const int32_t kSwaps[6] = {0x2000, 0x1000, 0x2100, 0x1100, 0x2200, 0x1200};
        // A value of 0 can never meet a held bit, so this row always holds and stands for "no
        // condition".
        rows[0] = {0, 0, 0};
        rows[1] = {15, 0, 0};
        rows[2] = {0x330, 0, 0};
        for (int i = 0; i < 15; ++i) {
            // With i = 3 the value is 6: row 6 wants neither bit held, row 21 wants exactly 6
            // pressed among the low four bits (7 fails), and row 50 wants exactly 6 held.
            rows[3 + i] = {kButtons[i], 15, 0};
            rows[18 + i] = {kButtons[i], 15, 1};
            rows[47 + i] = {kButtons[i], 15, 2};
        }
        for (int i = 0; i < 8; ++i) {
            // The mask covers both lever axes, so a straight direction such as 0x10 does not match
            // the diagonal 0x110.
            rows[33 + i] = {kLevers[i], 0x330, 1};
            rows[62 + i] = {kLevers[i], 0x330, 2};
        }
        for (int i = 0; i < 6; ++i) {
            rows[41 + i] = {kSwaps[i], 0x3300, 1};
            rows[70 + i] = {kSwaps[i], 0x3300, 2};
        }
    }
};

// Whether hold condition `row` (1 to 15) holds for a record; any other row names none.
bool hold_holds(int32_t row, int16_t minimum, const RobInputRecord& r)
{
    static const int32_t kHoldBits[7] = {0x8, 0x20, 0x80, 0x2000, 0x200, 0x800, 0x8000};
    static const int32_t kLevers[8] = {0x10, 0x20, 0x200, 0x100, 0x110, 0x210, 0x120, 0x220};
    // Rows outside 1 to 15 set no hold requirement, so they must pass rather than fail.
    if (row < 1 || row > 15) return true;
    // Rows 1 to 7 pair one press_state bit with the hold counter of the same index. Row 3 tests
    // 0x80 and hold_frames[2], and reaching exactly the minimum is enough.
    if (row <= 7) return (r.press_state & kHoldBits[row - 1]) && float(r.hold_frames[row - 1]) >= float(minimum);
    return (r.press_state & 0x2) && float(r.set_frames) >= float(minimum) && (r.lever_set & 0x330) == kLevers[row - 8];
}

}  // namespace

int32_t ctrl_pair_word(const RobCtrlStatus& status, int32_t n)
{
    const uint8_t* record;
    // pair_a holds the bytes of a pointer, so the pointer is copied out before it is followed. A
    // result of 0 can mean a missing record or a stored 0; callers treat both alike.
    std::memcpy(&record, status.pair_a, sizeof(record));
    if (!record || n < 0) return 0;
    int32_t word;
    std::memcpy(&word, record + 4 * n, 4);
    return word;
}

// ---- script runs ----

int32_t RobController::finish_run(int32_t result)
{
    if (result < 0) prj::print("stm exec error:%d\n", result);
    // The value of the run itself serves only for the error message. What callers act on is the
    // result left by the last control command, even after a failed run.
    const int32_t r = get_last_ctrl_result();
    mark_by_result(r);
    return r;
}

namespace {

// Prepares the input window, the reason, the key scan and the command binding before the machine
// runs, since the script reads them. The finishing method comes as a member pointer because
// finish_run is private and this free function could not name it.
bool run_with(RobController& c, int32_t window, int32_t reason, int32_t (RobController::*finish)(int32_t))
{
    if (!c.stm || !c.input_map) return false;
    c.input_map->select_window(window);
    // A reason of -1 keeps the reason already in the view, which scan_attack uses to resume a
    // yielded script.
    if (reason != -1) set_view_word(c.self_status, 0, reason);
    init_key_scan(&c);
    bind_ctrl_commands(&c);
    return (c.*finish)(c.stm->run(false)) != 0;
}

}  // namespace

bool RobController::run_script(int32_t reason) { return run_with(*this, 0, reason, &RobController::finish_run); }
bool RobController::run_script_hold() { return run_with(*this, 4, 10, &RobController::finish_run); }
bool RobController::run_script_kind(int32_t reason) { return run_with(*this, 1, reason, &RobController::finish_run); }

void RobController::mark_by_result(int32_t result)
{
    // Results 1, 2, 3 and 5 mark the input as 0, 3, 1 and 2. Result 4 and anything outside 1 to 5
    // leave no mark.
    static const int32_t kMarks[6] = {-1, 0, 3, 1, -1, 2};
    if (result >= 1 && result <= 5 && kMarks[result] >= 0) input_map->mark(kMarks[result]);
}

// Rewinds the main machine unless its last run is waiting, so a waiting script keeps its place.
// Nothing happens while flag bit 0 is set.
void RobController::drop_idle()
{
    if (flags & 1) return;
    if (!stm->last_waits()) stm->rewind_main();
}

// ---- decision ----

bool RobController::decide()
{
    const RobCtrlStatus& s = self_status;
    ctrl_flags &= ~5;
    // Leaves before flags and idle_kind are touched, so both keep their values from the previous
    // decision.
    if (s.hit_info_bits[0] & 1) return false;
    // Bit 2 was left by guard_hold_step and must be read before the next line clears it. That line
    // keeps bit 1, the guard block that guard_press_step sets, across frames.
    const bool old = (flags & 4) != 0;
    flags &= ~0xD;
    if ((s.motion_bits[0] & 1) || (s.state_bits2 & 1)) {
        flags |= 1;
        stm->drop_last();
    }
    if (control_mode == 3) {
        idle_kind = 8;
        if (!(flags & 1) && !stm->last_waits()) stm->rewind_main();
        return true;
    }
    const int32_t a = s.action_state;
    const int8_t head = int8_t(s.state_head);
    int32_t kind;
    // The first matching test wins, so the order is the priority. A fighter in action 4 with
    // motion_bits[3] bit 1 set gets kind 3, even if it would also qualify for 7 or 9.
    if (!(s.motion_bits[2] & 4) && (a == 10 || s.motion_state_word != 0))
        kind = 6;
    else if ((a == 9 && head <= 3) || (s.motion_bits[0] & 0x40))
        kind = 2;
    else if (a == 7 && head <= 1)
        kind = 1;
    else if (a == 3 && (s.state_flags[0] & 1))
        kind = 5;
    else if (s.motion_bits[3] & 2)
        kind = 3;
    else if (s.motion_bits[3] & 4)
        kind = 4;
    else if (a == 4 && (s.state_flags[0] & 0x1a) && (old || (s.motion_bits[0] & 1)))
        kind = old ? 7 : 9;
    else
        kind = 0;
    // Only kind 0 rewinds an idle script here; the other kinds leave the machine where it stands.
    if (kind == 0) drop_idle();
    idle_kind = kind;
    return true;
}

// ---- action ----

void RobController::act()
{
    // The steps below are tried in order of priority. A step that takes the frame consumes the
    // input and returns, so later steps do not see it.
    RobInputMap& map = *input_map;
    const RobCtrlStatus& s = self_status;
    stm->clear_slots();
    stm->set_slot_enabled(0, true);
    map.cursor_to_head();
    const int32_t buffered = map.cursor_record()->buffered;
    // When extra_bit bit 0 is set, the remaining recovery less the margin must exceed the stun:
    // recover_frame 40 at motion_frame 20 leaves 17, which passes for 16 stun frames but not for
    // 17.
    if ((s.motion_bits[2] & 0x10) && s.extra_any && buffered != 0 &&
        (!(s.extra_bit & 1) || s.recover_frame - s.motion_frame - kStunMargin > s.stun_frames)) {
        // This is an equality test, so a lone 0x10 or 0x20 goes unmarked while 0x11 is marked.
        if (buffered != 0x10 && buffered != 0x20) map.mark(0);
        request.post_kind11();
        map.consume();
        return;
    }
    map.cursor_to_head();
    if (s.view[68]) {
        stm->restart_main();
        run_script(5);
        if (RobManagement* manager = get_rob_management()) manager->clear_rob_script_state(player);
        map.consume();
        return;
    }
    map.cursor_to_consumed();
    if (follow_slot.is_running_marked()) {
        run_script(0);
        map.consume();
        // Reset only after the run, so the slot still counts as running while its script executes.
        follow_slot.reset(this, false);
        return;
    }
    const bool fighting = control_mode == 4 && !(s.state_bits & 1);
    if (fighting) {
        map.cursor_to_head();
        // An early guard scan over the buffered records, allowed only when no script is yielded or
        // waiting and the fighter is idle. Without the fallback it cannot start a movement.
        if (!stm->last_yielded() && !stm->last_has_wait() && !(s.motion_bits[0] & 8) && !(flags & 1) &&
            idle_kind == 0 && scan_inputs(&RobController::scan_guard, false)) {
            map.consume();
            return;
        }
    }
    map.cursor_to_head();
    if (guard_press_step()) {
        map.consume();
        return;
    }
    if (fighting) {
        // Waits and motion commands run in slot 1, apart from the main script in slot 0. Both ways
        // out of this block that go on to run scripts must enable slot 0 again.
        stm->clear_slots();
        stm->set_slot_enabled(1, true);
        node_list.choice = -1;
        map.cursor_to_head();
        // nuke_base stays fixed during matching so that scan_commands can restart each record from
        // the same count. The maximum becomes the base of the next frame.
        nuke_count = nuke_max = nuke_base;
        map.cursor_to_consumed();
        bool taken = wait_step();
        if (!taken) taken = command_step();
        nuke_base = nuke_max;
        if (taken) {
            map.consume();
            // A script may take the input without choosing a command; then the frame ends here.
            // Otherwise the choice goes into view word 1 and the restarted main script runs with
            // reason 8.
            if (node_list.choice < 0) return;
            stm->restart_main();
            drop_node_list();
            set_view_word(self_status, 1, node_list.choice);
            node_list.choice = -1;
            stm->clear_slots();
            stm->set_slot_enabled(0, true);
            run_script(8);
            return;
        }
        stm->clear_slots();
        stm->set_slot_enabled(0, true);
    }
    map.cursor_to_consumed();
    if (!wait_step()) {
        // Kind 5 and kinds outside 0 to 9 have no handler here and return without consuming, so
        // the input stays available to later frames.
        if (idle_kind < 0 || idle_kind > 9 || idle_kind == 5) return;
        map.cursor_to_head();
        run_idle(idle_kind);
    }
    map.consume();
}

// A check result of 1 takes the frame without running anything, while 2 resumes the scripts and
// takes the frame whatever they return. The reason in view word 0 stays as it was. Exclusive state
// is cleared on every path.
bool RobController::wait_step()
{
    const int32_t r = stm->check_waits(self_status.motion_frame, self_status.frame_count);
    bool taken = r == 1;
    if (r == 2) {
        input_map->select_window(0);
        init_key_scan(this);
        bind_ctrl_commands(this);
        finish_run(stm->run(false));
        taken = true;
    }
    stm->clear_exclusive();
    return taken;
}

bool RobController::guard_press_step()
{
    const RobCtrlStatus& s = self_status;
    if ((s.motion_bits[0] & 0x60) || (s.motion_bits[3] & 2)) return false;
    const int32_t b = input_map->cursor_record()->buffered;
    if (!(b & 1)) return guard_hold_step();
    // Bit 0 pressed together with bit 1 or 2 sets flag bit 1, which keeps guard_hold_step from
    // guarding. Buffered 3 sets it; it falls once bits 1 and 2 are released or bit 0 is pressed
    // alone.
    if (b & 6) {
        flags |= 2;
        return false;
    }
    flags &= ~2;
    if (control_mode == 4 && idle_kind == 0) {
        const bool yielded = stm->last_yielded();
        if ((!yielded && !(flags & 1) && !(s.motion_bits[0] & 8)) || (yielded && !stm->last_has_wait())) {
            if (run_script(0) || run_script_hold()) return true;
        }
    }
    input_map->mark(4);
    // A new guard press cancels what was queued: the held-back jump, the follow-up, the running
    // machines and the command records marked with flag bit 0.
    if (!rob_ctrl_keep_slots(player)) {
        cancel_slot.clear();
        follow_slot.reset(this, true);
        stm->stop_all(1);
        drop_marked_nodes(node_list);
    }
    return guard_hold_step();
}

// True means the frame is taken and act consumes the input, which does not imply that a guard was
// posted.
bool RobController::guard_hold_step()
{
    const RobCtrlStatus& s = self_status;
    const int32_t w = input_map->cursor_record()->word;
    const int32_t b = input_map->cursor_record()->buffered;
    const int32_t p = input_map->previous_record()->word;
    const int32_t a = s.action_state;
    if (!(w & 1) || control_mode != 4 || (s.motion_bits[0] & 0x14) || (s.motion_bits[2] & 8) || a == 19) return false;
    if (!(w & 6)) flags &= ~2;
    if (ctrl_pair_word(s, 3) == 0 || (flags & 3)) return false;
    const float v = s.motion_value;
    const int32_t s1 = int32_t(s.state_flags[1]);
    if (a == 18 && s.recover_frame > v) return false;
    // Too early in action 16 the input is swallowed without a request. With state_flags[1] equal
    // to 1, a motion_value of 1.5 returns true here and 2.0 goes on.
    if (a == 16) {
        if ((s1 == 1 && v < 2.0f) || (s1 == 2 && v < s.recover_frame) || (s1 != 1 && s1 != 2 && v < 4.0f)) return true;
    }
    if (a == 17) {
        if ((s1 == 1 && v < 5.0f) || (s1 == 2 && v < s.recover_frame)) return true;
    }
    // Exactly one of the stance bits 2, 8 and 16 must be set. For f0 = 0x102 with word bit 0x20
    // held and motion_bits[2] bit 0 clear, g = 2 + 0x100 + 0x21 = 0x123. A matched stance makes g
    // nonzero, so 0 below means no stance.
    int32_t g = 0;
    const uint32_t f0 = s.state_flags[0];
    const int32_t stance = int32_t(f0 & 0x1a);
    if (a == 4 && (stance == 2 || stance == 8 || stance == 16)) {
        g = stance;
        if (f0 & 0x100) g += 0x100;
        if (s.motion_bits[2] & 1)
            g += 0x80 + int32_t(f0 & 1);
        else if (f0 & 1)
            g += (w & 0x20) ? 1 : 0x40;
        else if (w & 0x20)
            g += 0x21;
    }
    if (g == 0) {
        g = (w & 0x20) ? 1 : 0;
        if (!(opp_status.extra_byte & 0x40) && (s.hit_info_bits[1] & 8)) g += 2;
    }
    // Scripts get the chance to answer the press first; the plain guard request is posted only if
    // they decline.
    if ((b & 6) && run_script(2)) return true;
    if ((b & 1) && idle_kind == 7) {
        drop_idle();
        if (run_script_hold()) return true;
    }
    stm->reset_last();
    request.post_kind5(g);
    // Set only on the frame the guard button goes down. decide reads it on its next pass to tell
    // kind 7 from kind 9.
    if ((g & 0x1a) && !(p & 1)) flags |= 4;
    return true;
}

// ---- the input scan ----

bool RobController::scan_inputs(ScanCallback callback, bool fallback)
{
    RobInputMap& map = *input_map;
    map.cursor_after_consumed();
    if (flags & 1) {
        // With no machine able to go on, the scan is given up, and the movement fallback is
        // skipped as well.
        if (stm->all_stopped() || stm->current_runnable_suspended()) {
            map.cursor_back(true, 12);
            return false;
        }
    } else if (node_list.previous_copy && (node_list.previous_copy->flags & 1)) {
        map.cursor_back(false, 12);
    }
    do {
        if ((this->*callback)(*map.cursor_record())) return true;
    } while (map.step_cursor());
    if (!fallback) return false;
    map.cursor_to_head();
    idle_move();
    // Counts as taken even when idle_move posts nothing.
    return true;
}

bool RobController::scan_guard(const RobInputRecord& c) { return (c.buffered & 1) && run_script_hold(); }

// True ends the scan, either because a script took the record or because the input must be ignored
// for now. Action 7 with state_head up to 1 has its own rules; outside it the scripts are tried
// from reason 1 down to the lever.
bool RobController::scan_attack(const RobInputRecord& c)
{
    const RobCtrlStatus& s = self_status;
    const int8_t head = int8_t(s.state_head);
    if (s.action_state == 7 && head <= 1) {
        if (s.state_bits & 1) return false;
        if (stm->last_yielded() && cancel_slot.is_armed() == 0) return run_script(-1);
        if ((flags & 1) || (s.state_flags[0] & 8)) return true;
        if (s.state_bits2 & 2) return false;
        const int32_t buttons = c.buffered & 15;
        if (head < 0) {
            cancel_slot.clear();
            return false;
        }
        if (buttons == 0) return false;
        if (cancel_slot.is_armed()) drop_idle();
        // The script reads the pressed buttons from view word 1, so they are stored before the
        // run. The cancel slot is cleared only once the script accepts them.
        set_view_word(self_status, 1, buttons);
        if (!run_script(3)) return false;
        cancel_slot.clear();
        return true;
    }
    if (s.action_state == 7) cancel_slot.clear();
    if (((c.extra & 1) || (input_map->previous_record()->extra & 1)) && run_script(1)) return true;
    if ((c.buffered & 15) && run_script(0)) return true;
    if ((c.buffered & 1) && run_script_hold()) return true;
    // The lever must be held and also have changed: word 0x10 with nothing released or buffered
    // runs nothing.
    return (c.word & 0xF0) && (uint8_t(c.released + c.buffered) & 0xF0) && run_script_kind(0);
}

bool RobController::scan_attack_b(const RobInputRecord& c)
{
    // A button press settles the result alone; if its script declines, the lever is not tried for
    // this record.
    if (c.buffered & 15) return run_script(9);
    return (c.word & 0xF0) && (uint8_t(c.released + c.buffered) & 0xF0) && run_script_kind(9);
}

// The values of its requests are given in field order (a, b, c, d), as the posting commands give them.
void RobController::idle_move()
{
    const RobCtrlStatus& s = self_status;
    const int32_t w = input_map->add_relative_bits(input_map->cursor_record()->word);
    const float reach = (opp_status.motion_param + s.motion_param) * kReachScale * 0.5f;
    if ((flags & 1) || (s.motion_bits[0] & 0x10)) return;
    const int32_t x5 = ctrl_pair_word(s, 5);
    if (x5 == 0) {
        request.post_kind2(0);
        return;
    }
    const int32_t a = s.action_state;
    if ((w & 0xF00) == 0x100) {
        if (a == 15 && s.distance >= reach) return;
        if (a == 16 && s.state_flags[1] == 1 && (x5 == 3 || x5 == 4) && s.motion_frame > s.attack_end &&
            !(s.hit_info_bits[0] & 2) && s.distance >= reach) {
            request.post_kind15(0);
            return;
        }
    }
    if (a == 15) {
        if (w & 0x400) {
            request.post_kind16(4, 0);
            return;
        }
        if (w & 0x800) {
            request.post_kind16(3, 0);
            return;
        }
    }
    // Forward wins over back and up over down, so d never holds opposite directions. Word 0x500
    // gives d = 5 and code 3.
    int32_t d = (w & 0x100) ? 1 : ((w & 0x200) ? 2 : 0);
    d |= (w & 0x400) ? 4 : ((w & 0x800) ? 8 : 0);
    int32_t e = ((w & 0x20) && ctrl_pair_word(s, 2) == 1) ? 1 : 0;
    if (a == 19) {
        request.post_kind19(-1, 0, 0, direction_code(d));
        return;
    }
    bool plain;
    int32_t code = 0;
    if ((d & 2) && (s.hit_info_bits[1] & 8) && x5 != 5) {
        e |= 2;
        plain = true;
    } else if (e == 1 && ((s.head_bits[2] | s.motion_bits[2]) & 2)) {
        plain = true;
    } else {
        // Pair word 5 limits the movement: 2 allows only forward and back, 3 allows none, which
        // leads to the plain request.
        if (x5 == 2)
            d &= 3;
        else if (x5 == 3)
            d = 0;
        code = direction_code(d);
        if (code == 0)
            plain = true;
        else if (a >= 14 && a <= 18)
            plain = false;
        else
            plain = e == 1;
    }
    const bool busy = (a >= 16 && a <= 18) || (a == 4 && (s.state_flags[0] & 0x18));
    if (busy && s.attack_end > s.motion_frame) {
        // Before attack_end a plain request is dropped unless e has bit 1, which the backward case
        // above sets. With attack_end 20 at frame 12, e = 1 posts nothing and e = 2 is posted.
        if (plain && !(e & 0xe)) return;
    }
    if (plain) {
        request.post_kind2(e);
        return;
    }
    if (busy && s.recover_frame > s.motion_frame) return;
    if ((s.state_bits & 2) && (code == 1 || code == 6)) {
        request.post_kind2(e);
        return;
    }
    request.post_kind14(code, 0);
}

// ---- motion-command matching ----

bool RobController::in_window(const MhdComd& c)
{
    const float v = self_status.motion_value;
    // Flag bit 3 tells that a window is open or still to come. For cm_first 10 and cm_start 20, a
    // value of 5 sets it but returns false, 20 sets it and returns true, and 20.5 does neither.
    if (!(v > float(c.cm_start))) flags |= 8;
    return float(c.cm_first) <= v && v <= float(c.cm_start);
}

bool RobController::condition_holds(int32_t row)
{
    static const ConditionTable kTable;
    // Rows outside the table fall back to row 0, which always holds.
    const InputCondition& c = kTable.rows[row >= 0 && row <= 75 ? row : 0];
    const RobInputRecord& r = *input_map->cursor_record();
    const int32_t held = input_map->add_relative_bits(r.word);
    const int32_t pressed = input_map->add_relative_bits(r.buffered);
    switch (c.kind) {
    case 1: return (pressed & c.mask) == c.value;
    case 2: return (held & c.mask) == c.value;
    default: return (held & c.value) == 0;
    }
}

void RobController::drop_node_list()
{
    set_node_list(node_list, 0, nullptr);
    if (RobManagement* manager = get_rob_management()) manager->on_script_event(player);
}

bool RobController::command_step()
{
    if (node_list.commands.empty()) return false;
    bool all_in = false;
    if (self_status.motion_bits[2] & 0x40) {
        // Stays true only if each record without flag bit 2 is in its window; records with that
        // flag are not asked.
        all_in = true;
        for (const MhdComd* c : node_list.commands) {
            if (c->flags & 4) continue;
            if (in_window(*c)) {
                ctrl_flags |= 1;
            } else {
                ctrl_flags &= ~1;
                all_in = false;
            }
        }
    }
    if (all_in && input_map->has_mark2()) {
        const bool result = scan_commands(true, true);
        // Cleared after the scan whether or not it matched, so a marked window serves a single
        // pass.
        input_map->clear_mark2_window();
        return result;
    }
    return scan_commands(false, all_in);
}

bool RobController::scan_commands(bool from_mark, bool all_in)
{
    // The scripts may clear the list while it is walked.
    const std::vector<const MhdComd*> list = node_list.commands;
    const int32_t owner = node_list.owner;
    RobInputMap& map = *input_map;
    for (const MhdComd* c : list) {
        nuke_count = nuke_base;
        if (!in_window(*c)) continue;
        map.cursor_to_head();
        const float frame = self_status.motion_frame;
        const float first = float(c->cm_first);
        // Applies on the first frame of the window, where earlier inputs count too and the cursor
        // moves back. Frames below 1 count as equal: first 0 and frame 0.5 qualify.
        if ((c->flags & 2) && frame >= first &&
            (std::fabs(frame - first) <= kZero || (frame < 1.0f + kZero && first < 1.0f + kZero))) {
            if (from_mark || all_in)
                map.cursor_to_mark();
            else
                map.cursor_back(false, 12);
        }
        // The first record that matches ends the scan, so list order is priority.
        if (match_command(owner, *c)) return true;
    }
    return false;
}

bool RobController::match_command(int32_t owner, const MhdComd& c)
{
    RobInputMap& map = *input_map;
    do {
        bool holds = condition_holds(c.condition_a) && condition_holds(c.condition_b);
        if (holds && c.hold_condition != 0) holds = hold_holds(c.hold_condition, c.hold_frames, *map.cursor_record());
        if (holds && c.entry > 0) {
            // The record's script runs on a machine of its owner, which is added when none is
            // idle. It is reset after the run even if the script declined, and then the next input
            // record is tried.
            stm->reset_slot(1);
            if (!stm->has_idle(owner)) stm->add_machine(owner, get_mhd_file_data(owner), get_mhd_file_script_size(owner));
            const int32_t index = stm->start_machine(owner, c.entry, 10, 1, (c.flags & 1) ? 0 : 1);
            const bool taken = run_script(0);
            stm->reset_machine(index);
            if (taken) return true;
        }
        // Bit 1 must not carry over from a record that was not taken to the next one.
        ctrl_flags &= ~2;
    } while (map.step_cursor());
    return false;
}
