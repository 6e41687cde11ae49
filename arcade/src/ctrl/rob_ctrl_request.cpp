// The request the controller leaves for its fighter, the cancel and follow-up slots, the node
// list and the idle handlers that the action step runs when no script node runs.
#include <algorithm>
#include <cstring>

#include "arcade/src/ctrl/ctrl_file.h"
#include "arcade/src/ctrl/mhd_comd.h"
#include "arcade/src/ctrl/mono_stm.h"
#include "arcade/src/ctrl/rob_controller.h"
#include "arcade/src/ctrl/rob_input.h"

// ---- the request ----

void RobCtrlRequest::init()
{
    owner = nullptr;
    clear();
}

// Leaves owner alone, so the clear that TaskRobCtrl::ctrl() makes each frame does not cut the
// request off from the slots that post() resets.
void RobCtrlRequest::clear()
{
    pending = 0;
    kind = 0;
    a = b = c = d = e = f = 0;
}

// Fills seven values, kind first and then a to f, so out needs room for seven. Until something is
// posted they all read 0.
void RobCtrlRequest::read(int32_t* out) const
{
    if (!out) return;
    const int32_t values[7] = {kind, a, b, c, d, e, f};
    for (int i = 0; i < 7; ++i) out[i] = pending ? values[i] : 0;
}

// Every post ends here, after its kind and first values are stored. Without an owner only the
// pending mark is set and no slot is touched.
void RobCtrlRequest::post()
{
    pending = 1;
    if (!owner) return;
    owner->cancel_slot.clear();
    // These kinds leave a follow-up alone; any other kind ends it, script machine included,
    // because keep is false. The kind 2 posted by idle handler 8 therefore lets a follow-up run
    // on, while a move (kind 1) stops it.
    if (kind == 2 || kind == 5 || kind == 14 || kind == 16 || kind == 17) return;
    owner->follow_slot.reset(owner, false);
}

void RobCtrlRequest::post_values(int32_t k, int32_t x, int32_t y)
{
    kind = k;
    a = x;
    b = y;
    post();
}

void RobCtrlRequest::post_move(int32_t x, int32_t y) { post_values(1, x, y); }
// Passing b back in leaves it unchanged, so only a is new. Kinds 5 and 15 do the same, and kind 11
// keeps both a and b.
void RobCtrlRequest::post_kind2(int32_t x) { post_values(2, x, b); }
void RobCtrlRequest::post_kind4(int32_t x, int32_t y, int32_t z) { post_generic(4, x, y, z); }
void RobCtrlRequest::post_kind5(int32_t x) { post_values(5, x, b); }

// The first two arguments and the last go to d, e and f, the middle three to a, b and c. A reader
// therefore gets 7, r, s, t, p, q, u in that order.
void RobCtrlRequest::post_throw(int32_t p, int32_t q, int32_t r, int32_t s, int32_t t, int32_t u)
{
    d = p;
    e = q;
    f = u;
    post_generic(7, r, s, t);
}

// Bit 0x40 is forced into c whatever the caller passes: z = 3 is stored as 0x43.
void RobCtrlRequest::post_kind8(int32_t x, int32_t y, int32_t z) { post_generic(8, x, y, z | 0x40); }

// d is y with extra bits chosen by z: bit 0 for 2 to 5 and 10 to 15, bit 1 for 18. With y = 2 and
// z = 3, b is 2, c is 3 and d becomes 3.
void RobCtrlRequest::post_reaction(int32_t x, int32_t y, int32_t z)
{
    d = y;
    if ((z >= 2 && z <= 5) || (z >= 10 && z <= 15)) d |= 1;
    if (z == 18) d |= 2;
    post_generic(9, x, y, z);
}

void RobCtrlRequest::post_kind10(int32_t x, int32_t y) { post_values(10, x, y); }
void RobCtrlRequest::post_kind11() { post_values(11, a, b); }
void RobCtrlRequest::post_kind12(int32_t x, int32_t y) { post_values(12, x, y); }
void RobCtrlRequest::post_kind13(int32_t x, int32_t y) { post_values(13, x, y); }
// Kinds 14, 16, 17 and 18 store the second argument in a and the first in b, so post_kind14(5, 0)
// gives a = 0 and b = 5.
void RobCtrlRequest::post_kind14(int32_t x, int32_t y) { post_values(14, y, x); }
void RobCtrlRequest::post_kind15(int32_t x) { post_values(15, x, b); }
void RobCtrlRequest::post_kind16(int32_t x, int32_t y) { post_values(16, y, x); }
void RobCtrlRequest::post_kind17(int32_t x, int32_t y) { post_values(17, y, x); }
void RobCtrlRequest::post_kind18(int32_t x, int32_t y) { post_values(18, y, x); }

// The third argument goes to d and the fourth to c, the reverse of what the parameter order
// suggests.
void RobCtrlRequest::post_kind19(int32_t x, int32_t y, int32_t z, int32_t w)
{
    d = z;
    post_generic(19, x, y, w);
}

void RobCtrlRequest::post_kind21(int32_t x, int32_t y) { post_values(21, x, y); }

void RobCtrlRequest::post_generic(int32_t k, int32_t x, int32_t y, int32_t z)
{
    c = z;
    post_values(k, x, y);
}

// Turns a numeric type and four loose values into the matching post. A type without a case, such
// as 5 or 7, posts nothing and leaves an earlier request as it was.
void RobCtrlRequest::post_by_type(int32_t t, int32_t x, int32_t y, int32_t z, int32_t w)
{
    switch (t) {
    case 1:
        post_move(x, y);
        break;
    case 2:
        post_kind2(z);
        break;
    case 3:
        // Type 3 is never posted as kind 3: the bits of z pick the kind, with bit 1 tested before
        // bit 2. For z = 5 and w = 6, bit 2 is set and k is 2, then bit 0 selects kind 17, stored
        // as a = 0 and b = 2.
        if (z & 2) {
            post_kind18(w == 4 ? 1 : (w == 5 ? 2 : 0), 0);
        } else if (z & 4) {
            const int32_t k = w == 1 ? 1 : (w == 6 ? 2 : 0);
            if (z & 1)
                post_kind17(k, 0);
            else
                post_kind16(k, 0);
        } else {
            post_kind14(w, 0);
        }
        break;
    case 4:
        post_kind4(x, y, z);
        break;
    case 6:
        post_generic(6, x, y, z);
        break;
    case 8:
        post_kind8(x, y, z);
        break;
    case 9:
        post_reaction(x, y, z);
        break;
    case 12:
    case 13:
    case 21:
        post_values(t, x, y);
        break;
    case 14:
        post_kind14(w, z);
        break;
    case 15:
        post_kind15(z);
        break;
    case 16:
    case 17:
    case 18:
        // This bypasses the swapping helpers, so a is z and b is w, the same layout that
        // post_kind14(w, z) gives for type 14.
        post_values(t, z, w);
        break;
    case 19:
        // w and z change places here so that, after post_kind19() has placed them, c holds z and d
        // holds w.
        post_kind19(x, y, w, z);
        break;
    case 20:
        post_move(x, y);
        // The request goes through post() as a move, which clears the cancel slot and resets the
        // follow-up, and only then takes the number its readers see.
        if (kind == 1) kind = 20;
        break;
    default:
        break;
    }
}

// ---- the cancel slot ----

void CtrlCancelSlot::clear()
{
    state = 0;
    motion = -1;
    b = c = d = 0;
}

// Stores the motion and its values for fire() and suspends the current script under number 0, the
// number fire() later resumes. A second call simply replaces the stored values.
void CtrlCancelSlot::arm(RobController* controller, int32_t motion_id, int32_t b_value, int32_t c_value,
                         int32_t d_value)
{
    state = 1;
    motion = motion_id;
    b = b_value;
    c = c_value;
    d = d_value;
    if (controller && controller->stm) controller->stm->suspend_current(0);
}

// Posts the stored motion as kind 4. That post clears the owner's cancel slot, which is why the
// values travel by value; the clear() at the end also covers an unarmed slot or a null controller.
void CtrlCancelSlot::fire(RobController* controller)
{
    if (is_armed() && controller) {
        controller->request.post_kind4(motion, b, c);
        if (controller->stm) controller->stm->resume_all(0);
    }
    clear();
}

// ---- the follow-up slot ----

void CtrlFollowSlot::clear_all()
{
    state = kind = flags = value = 0;
    time = 0.0f;
    bits = 0;
    entry = machine = -1;
}

// With keep set, bit 0 of value protects the slot from the reset. Otherwise the script machine is
// reset first, because clear_all() forgets its number. Only numbers above 0 count as a started
// machine.
void CtrlFollowSlot::reset(RobController* controller, bool keep)
{
    if (keep && (value & 1)) return;
    if (machine > 0 && controller && controller->stm) controller->stm->reset_machine(machine);
    clear_all();
}

// States 0 to 2 have not been triggered yet. State 3, which waits for the next step(), and state
// 4, which is running, are left alone.
void CtrlFollowSlot::drop_if_not_started()
{
    if (state >= 0 && state <= 2) clear_all();
}

// State goes from 0 (empty) to 1 (armed), 2 (motion started), 3 (triggered) and 4 (running). Only
// an empty slot accepts, so a waiting or running follow-up is never replaced, and the negated time
// test also refuses NaN. Flag 0x200 skips the waiting and lets the next step() start it.
bool CtrlFollowSlot::arm(int32_t n, int32_t slot_kind, int32_t slot_flags, float slot_time, int32_t slot_value)
{
    // A bit number outside 0 to 31 names no bit.
    if (!(slot_time > 0.0f) || n < 0 || n >= 32 || state != 0) return false;
    kind = slot_kind;
    flags = slot_flags;
    value = slot_value;
    time = slot_time;
    bits = 1u << n;
    state = (slot_flags & 0x200) ? 3 : 1;
    return true;
}

// Bit 30 is reserved for script follow-ups: it is refused here, used by arm_script() and hidden by
// get_bit().
bool CtrlFollowSlot::arm_bits(int32_t n, int32_t slot_flags, float slot_time, int32_t slot_value)
{
    return n != 30 && arm(n, 0, slot_flags, slot_time, slot_value);
}

bool CtrlFollowSlot::arm_script(int32_t script_entry, int32_t slot_flags, float slot_time, int32_t slot_value)
{
    if (!arm(30, 1, slot_flags, slot_time, slot_value)) return false;
    entry = script_entry;
    return true;
}

// The first motion start after arming moves the slot on, straight to triggered with flag 0x400. A
// second start while it still waits in state 2 drops it; states 3 and 4 do not react.
void CtrlFollowSlot::on_motion_start()
{
    if (state == 1)
        state = (flags & 0x400) ? 3 : 2;
    else if (state == 2)
        clear_all();
}

// One shared bit between flags and mask is enough. A trigger that comes before the motion start
// finds state 1 and is lost, not remembered.
void CtrlFollowSlot::trigger(int32_t mask)
{
    if (state == 2 && (flags & mask) != 0) state = 3;
}

int32_t CtrlFollowSlot::get_bit(int32_t n) const
{
    // The range test must come before the shift, since shifting a 32-bit value by 32 or more is
    // undefined. A bit only answers while the follow-up is running.
    if (n < 0 || n > 31 || n == 30 || state != 4) return 0;
    return int32_t((bits >> n) & 1u);
}

void CtrlFollowSlot::step(RobController* controller)
{
    // A triggered slot starts and falls through to the countdown in the same call. With a time of
    // 3 the bit can be read after three steps, at 2, 1 and 0 left, and the fourth step takes time
    // below 0 and clears the slot.
    if (state == 3) {
        state = 4;
        MonoStmGroup* stm = controller ? controller->stm : nullptr;
        if (kind == 1 && stm) {
            // The control file is added as machine -1 only when has_idle() finds none, so
            // follow-ups that come later can use the one already there.
            if (!stm->has_idle(-1)) {
                const int32_t player = controller->player;
                stm->add_machine(-1, get_ctrl_file_data(player), get_ctrl_file_size(player));
            }
            machine = stm->start_machine(-1, entry, 20, 0, value & 1);
        }
    }
    if (state == 4) {
        time -= 1.0f;
        if (time < 0.0f) {
            if (machine > 0 && controller && controller->stm) controller->stm->reset_machine(machine);
            clear_all();
        }
    }
}

// ---- the node list ----

void set_node_list(CtrlNodeList& list, int32_t owner, const Unaligned<int32_t>* offsets)
{
    // The old list goes even when offsets is null, which leaves it empty with owner -1. Otherwise
    // the offsets are read up to the first zero, so the array must end with one.
    list.commands.clear();
    list.owner = -1;
    if (!offsets) return;
    list.owner = owner;
    for (const Unaligned<int32_t>* at = offsets; *at != 0; ++at) list.commands.push_back(rel_target<MhdComd>(*at));
}

void drop_marked_nodes(CtrlNodeList& list)
{
    auto& c = list.commands;
    // The nodes that stay keep their order. Only the pointers are removed; the commands themselves
    // belong to the motion data.
    c.erase(std::remove_if(c.begin(), c.end(), [](const MhdComd* m) { return (m->flags & 1) != 0; }), c.end());
}

// ---- the idle handlers ----

bool RobController::run_idle(int32_t kind)
{
    // Needs input_map and stm to be set. The result says only whether the kind has a handler, not
    // whether anything was posted: kind 2 returns true even when reaction_input() leaves early.
    RobInputMap& map = *input_map;
    const RobInputRecord* cursor = map.cursor_record();
    switch (kind) {
    case 0:
    case 1:
        scan_inputs(&RobController::scan_attack, true);
        return true;
    case 2:
        reaction_input();
        return true;
    case 3:
    case 4: {
        const int32_t buffered = cursor->buffered;
        // Kind 3 reacts to any buffered bit, kind 4 only to the low four. A buffered 0x10 restarts
        // the main script and runs reason 6 for kind 3 but does nothing for kind 4.
        if (kind == 3 ? buffered != 0 : (buffered & 15) != 0) {
            stm->restart_main();
            run_script(kind == 3 ? 6 : 7);
        }
        return true;
    }
    case 6:
        recovery_input();
        return true;
    case 7:
        if (!(self_status.state_bits2 & 1) && !stm->last_waits()) stm->rewind_main();
        scan_inputs(&RobController::scan_attack, false);
        return true;
    case 8:
        // The scan runs first and may post its own request; the plain kind 2 is posted only when
        // it finds nothing and bit 0 of flags is clear.
        if (!scan_inputs(&RobController::scan_attack_b, false) && !(flags & 1)) request.post_kind2(0);
        return true;
    case 9:
        stance_input();
        return true;
    default:
        return false;
    }
}

void RobController::reaction_input()
{
    RobInputMap& map = *input_map;
    const RobCtrlStatus& s = self_status;
    const int32_t t = map.add_relative_bits(map.cursor_record()->buffered);
    const int32_t h = map.add_relative_bits(map.cursor_record()->word);
    if (s.head_bits[2] & 8) return;
    int32_t action;
    // The first word of the slot 0 copy made by refresh(). memcpy is used because the copy is a
    // byte array with no alignment promise.
    std::memcpy(&action, s.state_copy_a, 4);
    if (action != 9) {
        // Outside action 9 the only possible post is an empty reaction, made while bit 0 of the
        // fighter's motion state bits is set and bit 4 is clear. The input is not marked on this
        // path.
        if ((s.flag_bits_b[1] & 1) && !(s.flag_bits_b[1] & 2)) request.post_reaction(-1, 0, 0);
        return;
    }
    // Bit 0x40 is bit 11 of the first motion flag word, as packed by pack_motion_bits(). If script
    // reason 4 takes the input, no reaction is posted; if it does not, the controller is restarted
    // and the normal choice below goes on.
    if ((s.motion_bits[0] & 0x40) && (t & 15)) {
        stm->restart_main();
        if (run_script(4)) return;
        restart_controller(this);
    }
    const int32_t y = t != 0 ? 2 : 0;
    int32_t z = 0;
    // Bit 1 of the buffered input wins over bit 2, and bit 2 over bit 0. For bit 0 the held
    // direction decides, and the hit bit swaps the two sides: 0x100 gives 8 with it and 1 without,
    // 0x200 gives 1 with it and 9 without.
    if (t & 2) {
        int32_t third;
        std::memcpy(&third, s.state_copy_a + 8, 4);
        z = third == 0 ? 17 : 0;
    } else if (t & 4) {
        z = (h & 0x20) ? 3 : 2;
    } else if (t & 1) {
        const bool hit = (s.hit_info_bits[0] & 2) != 0;
        if (h & 0x400)
            z = 6;
        else if (h & 0x800)
            z = 7;
        else if (h & 0x100)
            z = hit ? 8 : 1;
        else if (h & 0x200)
            z = hit ? 1 : 9;
        else
            z = 1;
    }
    // Posted even when nothing was pressed, then with y and z both 0. With bit 2 pressed and 0x20
    // held, y is 2 and z is 3, so post_reaction() also sets bit 0 of d.
    request.post_reaction(-1, y, z);
    map.mark(0);
}

void RobController::recovery_input()
{
    RobInputMap& map = *input_map;
    // Moves the shared cursor to the newest record, unlike reaction_input(), which reads wherever
    // the cursor stands.
    map.cursor_to_head();
    const int32_t t = map.add_relative_bits(map.cursor_record()->buffered);
    const int32_t h = map.add_relative_bits(map.cursor_record()->word);
    const uint8_t m = self_status.motion_state_bits;
    // There are two ways in. With bit 0 of m clear, buffered bits 0 to 2 must all be set and bit 2
    // of m too; with bit 0 set, bit 1 of m is enough and no press is needed.
    const bool go = (!(m & 1) && (t & 7) == 7 && (m & 4)) || ((m & 1) && (m & 2));
    if (!go) return;
    if (m & 2) {
        // 2 stands for no direction. The tests run in a fixed order, so holding 0x400 together
        // with 0x100 gives 3, not 5.
        int32_t x = 2;
        if (h & 0x400)
            x = 3;
        else if (h & 0x800)
            x = 4;
        else if (h & 0x100)
            x = 5;
        else if (h & 0x200)
            x = 6;
        request.post_kind10(x, 1);
    } else {
        request.post_kind10(1, (self_status.state_bits2 & 2) ? 2 : 0);
    }
    map.mark(0);
}

void RobController::stance_input()
{
    const int32_t n = input_map->cursor_record()->word;
    int32_t w;
    std::memcpy(&w, self_status.state_copy_a + 4, 4);
    // Keeps bits 1, 3 and 4 of the second word of the slot 0 copy. Exactly one must be set: 2, 8
    // and 16 go on, while a mix such as 10 posts nothing.
    const int32_t s = w & 0x1A;
    if (s != 2 && s != 8 && s != 16) return;
    // Bit 8 of the word is carried along. For w = 0x103 c is 0x102, and the request gets 0x103
    // with 0x20 held and 0x142 without. For w = 8, where bit 0 is clear, it gets 0x29 or 8.
    const int32_t c = s | (w & 0x100);
    if (w & 1)
        request.post_kind5(c | ((n & 0x20) ? 1 : 0x40));
    else
        request.post_kind5((n & 0x20) ? (c | 0x21) : c);
}
