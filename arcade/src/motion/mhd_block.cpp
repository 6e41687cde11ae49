// The header blocks: what a motion's header sets up in the motion-header work when the motion
// starts (end-of-motion choice, attack and throw data, frame windows, movement, camera, sound).
#include "arcade/src/motion/mhd_block.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "arcade/src/ctrl/rob_ctrl_handle.h"
#include "arcade/src/motion/mhd_state.h"
#include "arcade/src/motion/mot_db.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_yarare.h"
#include "cs/licence_challenge.h"
#include "port/random_stream.h"

using namespace mhd;

namespace {

// Tolerance for treating two distances as equal, and for letting a value that is zero up to
// rounding count as not negative.
constexpr float kZero = 0.000001f;

using Ctx = MhdBlockContext;

int16_t s16(const void* p, size_t at) { return read<int16_t>(p, at); }
int32_t s32(const void* p, size_t at) { return read<int32_t>(p, at); }
uint16_t u16(const void* p, size_t at) { return read<uint16_t>(p, at); }
uint32_t u32(const void* p, size_t at) { return read<uint32_t>(p, at); }
float f32(const void* p, size_t at) { return read<float>(p, at); }

// ---- end-of-motion choice ----

void block_next(Ctx* c, const void*, const MhdBlockItem* entry)
{
    MhdWork& w = *c->work;
    // The first type-0 block chooses for the whole list. The runner calls this handler again for
    // later ones, and a next_kind other than -1 makes those calls do nothing.
    if (w.next_kind != -1 || !entry) return;
    // Every type-0 block from this one to the end of the list, with its running weight sum.
    struct SelNext {
        const void* payload;
        uint32_t weight_sum;
    };
    std::vector<SelNext> candidates;
    uint32_t sum = 0;
    for (const MhdBlockItem* e = entry; e->type >= 0; ++e) {
        if (e->type != 0) continue;
        const void* p = mhd_block_item_payload(e);
        if (!p) continue;
        // Running sums turn weights into ranges: 30, 50 and 20 give 30, 80 and 100, so a draw of
        // 79 picks the second candidate and 80 the third.
        sum += u16(p, 22);
        candidates.push_back(SelNext{p, sum});
    }
    const int32_t count = int32_t(candidates.size());
    // Covers both an empty list and weights that are all zero. It protects the access to the first
    // candidate and the modulo below, and leaves next_kind at -1.
    if (sum == 0) return;
    const void* chosen = candidates[0].payload;
    // A single candidate is taken without a draw, so the random stream does not advance. Adding a
    // draw here would shift later results from that stream.
    if (count > 1) {
        const uint32_t r = random_u32(1) % sum;
        for (int32_t i = 0; i < count; ++i) {
            // A candidate of weight zero cannot win a draw, because its sum equals the one before
            // it.
            if (candidates[i].weight_sum > r) {
                chosen = candidates[i].payload;
                break;
            }
        }
    }
    w.next_kind = s16(chosen, 0);
    w.next_motion = s32(chosen, 4);
    w.next_flags = s32(chosen, 8);
    w.loop_motion = s32(chosen, 12);
    w.loop_flags = s32(chosen, 16);
    w.loop_count = s16(chosen, 20);
}

// ---- attack frames, movement, attack ----

void block_follow2(Ctx* c, const void* p, const MhdBlockItem*)
{
    MhdWork& w = *c->work;
    w.attack_start = s16(p, 0);
    const int16_t end = s16(p, 2);
    const int16_t recover = s16(p, 4);
    // A negative end or recover frame means no override, and the last frame set by MhdWork::start
    // stays.
    if (end >= 0) w.attack_end = end;
    if (recover >= 0) w.recover_frame = recover;
    w.flags[0] |= 0x2;
    c->state->mot.attack_phase = 0;
}

void block_move(Ctx* c, const void* p, const MhdBlockItem*)
{
    MhdWork& w = *c->work;
    w.move_kind = s32(p, 0);
    for (int i = 0; i < 4; ++i) w.move_frames[i] = s16(p, 4 + 2 * i);
    w.move_word = s32(p, 12);
    float amount = f32(p, 16);
    if (lc_step_is_type16() && (w.flags[0] & 0x400)) amount *= lc_scale_factor(0);
    // move_scale adds up over several move blocks, whereas speed_value is overwritten and reflects
    // the latest block only.
    w.move_scale += amount;
    speed_value(*c->state) = -(amount * kLiftScale);
    // Keeps the third frame from lying before the second: 10 and 5 become 10 and 10.
    if (w.move_frames[2] < w.move_frames[1]) w.move_frames[2] = w.move_frames[1];
}

void block_attack(Ctx* c, const void* p, const MhdBlockItem*)
{
    // Fills the attack fields, moves the previous hit result aside and opens a new attack.
    // Reaction and distance-damage blocks refine what is written here, so they only take effect
    // when they come later in the header's list.
    MhdWork& w = *c->work;
    RobState& s = *c->state;
    w.has_attack = 1;
    w.attack_param = s32(p, 0);
    w.attack_kind2 = s16(p, 4);
    w.attack_kind = s16(p, 6);
    w.damage = u16(p, 8);
    w.damage_scaled = uint16_t(scale_by_percent_plus(int16_t(w.damage), damage_mod(s)));
    w.attack_word = s32(p, 12);
    w.attack_angle = u16(p, 16);
    w.reaction_type = s16(p, 18);
    w.attack_flags = s32(p, 20);
    w.attack_value = s32(p, 24);
    w.attack_value2 = u16(p, 28);
    // Both reaction tables start out equal, and block_reaction may then change single entries.
    // Without a table entry they keep their earlier contents.
    if (const int32_t* entry = get_yarare_entry(w.reaction_type, 0)) {
        std::memcpy(w.reaction, entry, sizeof(w.reaction));
        std::memcpy(w.reaction_alt, entry, sizeof(w.reaction_alt));
    }
    // The old flags are needed twice after this, for the previous-hit record and for the test
    // below, so they are read before the live word is zeroed.
    const uint32_t old_flags = hit_flags(s);
    hit_word_prev(s) = hit_word(s);
    hit_flags_prev(s) = old_flags;
    // The extra hit data survives if the last attack had bit 0 set in its hit flags, or if the
    // fighter is in action state 1 with bit 0x400.
    if (!(old_flags & 1u) && !(action_state(s) == 1 && (action_word(s) & 0x400))) {
        s.header.hit_extra[0] = 0;
        s.header.hit_extra[1] = 0;
    }
    hit_word(s) = 0;
    hit_flags(s) = 0;
    // The attack is live and not yet resolved.
    s.head.attack_state |= 0x02u;
    hit_check(s) &= uint8_t(~0x01u);
    if (mirrored(s)) {
        w.attack_kind2 = get_mirror_kind(w.attack_kind2);
        // Negation wraps in 16 bits, so 0x2000 becomes 0xE000.
        w.attack_angle = uint16_t(-w.attack_angle);
        const int32_t f = w.attack_flags;
        // Swaps bits 0 and 1 and keeps the rest: binary 0101 becomes 0110. This has to precede the
        // attribute set, which is built from the swapped word.
        w.attack_flags = (f & ~3) | ((f & 1) << 1) | ((f >> 1) & 1);
    }
    // The fighter's 64-bit attack attribute set is the flag word and the value word after it
    // (mirrored, bits 0 and 1 trade places as the flag word's do).
    s.head.attack.attribute = uint64_t(uint32_t(w.attack_flags)) | uint64_t(uint32_t(w.attack_value)) << 32;
    w.attack_count += 1;
}

void block_speed(Ctx* c, const void* p, const MhdBlockItem*)
{
    c->work->speed_a = f32(p, 0);
    c->work->speed_b = f32(p, 4);
}

// ---- frame windows ----

void apply_window(MhdWork& w, int32_t index, int16_t a, int16_t b, int16_t cc)
{
    // Merges one window block into a window, where special values mean keep: zero or less for the
    // value, a negative start, and -1 for the end. Other negative ends are stored as they are.
    MhdWindow& win = w.windows[index];
    if (a > 0) win.value = a;
    if (b >= 0) win.start = b;
    // The start is limited to the last frame even when the block gave none: with 40 frames, a
    // start of 45 becomes 39. frame_count must therefore be set before the blocks run.
    if (win.start > w.frame_count - 1.0f) win.start = w.frame_count - 1.0f;
    if (cc != -1) win.end = cc;
}

void apply_windows(Ctx* c, const void* p, int32_t first, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) apply_window(*c->work, first + i, s16(p, 0), s16(p, 2), s16(p, 4));
}

void block_windows3(Ctx* c, const void* p, const MhdBlockItem*)
{
    // The payload is grouped by field, with three values, then three starts, then three ends. The
    // second set goes to windows 0 and 6, and the third to windows 2 to 4.
    MhdWork& w = *c->work;
    apply_window(w, 1, s16(p, 0), s16(p, 6), s16(p, 12));
    apply_window(w, 0, s16(p, 2), s16(p, 8), s16(p, 14));
    apply_window(w, 6, s16(p, 2), s16(p, 8), s16(p, 14));
    for (int32_t i = 2; i <= 4; ++i) apply_window(w, i, s16(p, 4), s16(p, 10), s16(p, 16));
}

// The window (or the first of three windows) a window block of `type` writes.
struct WindowRow {
    int16_t first;
    int16_t count;
};
WindowRow window_row(int32_t type)
{
    // The subtracted offset grows by one after each three-window type, since such a type rewrites
    // windows that already have types of their own. Types 8 to 10 map to windows 2 to 4, type 11
    // writes those three together, and type 12 goes on with window 5.
    if (type >= 6 && type <= 10) return {int16_t(type - 6), 1};
    if (type == 11) return {2, 3};
    if (type >= 12 && type <= 19) return {int16_t(type - 7), 1};
    if (type == 20) return {10, 3};
    if (type >= 21 && type <= 25) return {int16_t(type - 8), 1};
    if (type == 26) return {15, 3};
    if (type >= 27 && type <= 31) return {int16_t(type - 9), 1};
    if (type == 32) return {20, 3};
    if (type >= 33 && type <= 39) return {int16_t(type - 10), 1};
    if (type == 40) return {27, 3};
    return {int16_t(type - 11), 1};  // 41, 42
}

template <int Type>
void block_window(Ctx* c, const void* p, const MhdBlockItem*)
{
    // The type is a template argument because handlers are not told which type they were called
    // for.
    const WindowRow row = window_row(Type);
    apply_windows(c, p, row.first, row.count);
}

// ---- throws ----

void block_throw(Ctx* c, const void* p, const MhdBlockItem*)
{
    MhdWork& w = *c->work;
    RobState& s = *c->state;
    w.throw_a = s32(p, 0);
    w.throw_b = s32(p, 4);
    // Damage is scaled twice, first by the fighter's percentage and then according to bit 0x100000
    // of the action word.
    const int16_t damage = scale_by_percent_plus(int16_t(u16(p, 8)), damage_mod(s));
    w.throw_damage = uint16_t(scale_by_one_and_quarter(damage, (action_word(s) & 0x100000) ? 1 : 0));
    const int16_t frame = s16(p, 10);
    // A negative frame falls back to attack_start as it is at this moment, so a block that sets
    // attack_start counts only if it comes earlier in the list.
    w.throw_frame = frame < 0 ? w.attack_start : float(frame);
    w.throw_c = s32(p, 12);
    w.throw_d = s32(p, 16);
    w.throw_x = s16(p, 20);
    w.throw_y = s16(p, 22);
}

void block_throw2(Ctx* c, const void* p, const MhdBlockItem*)
{
    MhdWork& w = *c->work;
    w.move_frames[2] = s16(p, 0);
    // Unlike in block_throw, a negative frame is stored as it is.
    w.throw_frame = s16(p, 2);
    w.throw_x = s16(p, 4);
    if (c->rob && c->rob->ctrl_handle) c->rob->ctrl_handle->clear_escape_counters();
}

void block_nagenuke(Ctx* c, const void* p, const MhdBlockItem*)
{
    if (!p) return;
    // Stores a pointer into the motion data, not a copy, so that data must outlive the work. The
    // accessors further down read its fields.
    c->work->nagenuke.push_back(static_cast<const MhdNagenuke*>(p));
}

// ---- single-block values ----

void block_48(Ctx* c, const void* p, const MhdBlockItem*)
{
    MhdWork& w = *c->work;
    w.b48_kind = u16(p, 0);
    const float value = f32(p, 4);
    w.b48_angle = mirrored(*c->state) ? -value : value;
    w.b48_value = s32(p, 8);
    // Shares speed_value with block_move, so whichever of the two comes last in the list decides
    // it.
    speed_value(*c->state) = -(f32(p, 12) * kLiftScale);
}

void block_49(Ctx* c, const void*, const MhdBlockItem* entry)
{
    MhdWork& w = *c->work;
    // Remembers where the first block of this type sits and how many there are, so a reader can
    // walk the list from there.
    if (!w.b49_first) w.b49_first = entry;
    w.b49_count = uint16_t(w.b49_count + 1);
}

// The damage at distance d between (p0, d0) and (p1, d1); equal points give d0.
float lerp_damage(float d, float p0, float d0, float p1, float d1)
{
    // Guards the division when the points coincide. Otherwise, at distance 2 between (1, 10) and
    // (3, 30) the result is 20.
    if (std::fabs(p1 - p0) <= kZero) return d0;
    return d0 + (d1 - d0) * (d - p0) / (p1 - p0);
}

void block_distance_damage(Ctx* c, const void* p, const MhdBlockItem*)
{
    MhdWork& w = *c->work;
    RobState& s = *c->state;
    const float damage_b = s16(p, 0);
    const int16_t middle_damage = s16(p, 2);
    const float point_b = f32(p, 4);
    const float middle = f32(p, 8);
    const float point_a = f32(p, 12);
    // Takes the unscaled damage of the attack block, which must have run before this one.
    const float damage_a = w.damage;
    const float d = opp_dist(s);
    // Lower and upper point with their damages.
    const bool a_low = point_a <= point_b;
    const float lo = a_low ? point_a : point_b, lo_d = a_low ? damage_a : damage_b;
    const float hi = a_low ? point_b : point_a, hi_d = a_low ? damage_b : damage_a;
    float result;
    if (std::fabs(hi - lo) <= kZero)
        result = damage_a;
    else if (d <= lo)
        result = lo_d;
    else if (d >= hi)
        result = hi_d;
    else if (middle_damage != 0 && middle > lo && middle < hi)
        result = d <= middle ? lerp_damage(d, lo, lo_d, middle, middle_damage)
                             : lerp_damage(d, middle, middle_damage, hi, hi_d);
    else
        result = lerp_damage(d, lo, lo_d, hi, hi_d);
    // The clamp comes before the cast because converting an out-of-range float to an integer is
    // undefined.
    const int16_t truncated = int16_t(std::fmax(-32768.0f, std::fmin(32767.0f, std::trunc(result))));
    // Replaces the value that block_attack computed, while w.damage itself keeps the base damage.
    w.damage_scaled = uint16_t(scale_by_percent_plus(truncated, damage_mod(s)));
    w.damage_alt = uint16_t(scale_by_percent_plus(int16_t(damage_b), damage_mod(s)));
}

void block_51(Ctx* c, const void* p, const MhdBlockItem*)
{
    MhdWork& w = *c->work;
    for (int i = 0; i < 3; ++i) w.b51_vec[i] = s16(p, 2 * i);
    w.b51_value = s32(p, 8);
    const uint32_t one = 1;
    // Overwrites four bytes of the flags with the value 1, so bits set there earlier are lost.
    std::memcpy(c->state->action.motion_state_flags, &one, sizeof(one));
}

void block_52(Ctx* c, const void* p, const MhdBlockItem*)
{
    const int32_t b = s32(p, 4);
    // Bit 8 cancels the whole block, and the values of an earlier one remain.
    if (b & 8) return;
    c->work->b52_a = s32(p, 0);
    c->work->b52_b = b;
    c->work->b52_c = s16(p, 8);
}

void block_53(Ctx* c, const void* p, const MhdBlockItem*)
{
    c->work->b53_a = s32(p, 0);
    c->work->b53_b = s32(p, 4);
}

void block_turn(Ctx* c, const void* p, const MhdBlockItem*)
{
    MhdWork& w = *c->work;
    // Applies only to motions with the header bit for which MhdWork::start preset turn_angle, and
    // replaces that preset.
    if (!(w.head_flags[0] & 0x100)) return;
    const int16_t angle = s16(p, 0);
    // The negation happens in int, so even -32768 is valid and ends up as 0x8000.
    w.turn_angle = uint16_t(mirrored(*c->state) ? -angle : angle);
}

void block_55(Ctx* c, const void* p, const MhdBlockItem*)
{
    MhdWork& w = *c->work;
    w.b55_a = s32(p, 0);
    w.b55_b = s32(p, 4);
    w.b55_c = s32(p, 8);
    w.b55_word = u16(p, 12);
    w.b55_value = s16(p, 14);
}

void block_56(Ctx* c, const void* p, const MhdBlockItem*)
{
    MhdWork& w = *c->work;
    w.b56_a = s16(p, 0);
    w.b56_b = s32(p, 4);
    w.b56_value = s16(p, 8);
}

void block_57(Ctx* c, const void* p, const MhdBlockItem*)
{
    MhdWork& w = *c->work;
    w.b57_a = s32(p, 0);
    w.b57_value = s16(p, 4);
    w.b57_byte = read<uint8_t>(p, 6);
    w.b57_value2 = read<int8_t>(p, 7);
    w.b57_c = s32(p, 8);
    w.b57_d = s32(p, 12);
    side_flags(*c->state) |= 0x40;
}

void block_58(Ctx* c, const void* p, const MhdBlockItem*) { c->work->b58_ptr = p; }

void block_turn2(Ctx* c, const void* p, const MhdBlockItem*)
{
    const int16_t angle = s16(p, 0);
    // Needs no header bit. MhdWork::start later adds this angle to both the turn and the attack
    // angle.
    c->work->turn_angle2 = uint16_t(mirrored(*c->state) ? -angle : angle);
}

void block_60(Ctx* c, const void*, const MhdBlockItem*) { c->work->flags[2] |= 0x80; }
void block_61(Ctx*, const void*, const MhdBlockItem*) {}

void block_jump(Ctx* c, const void* p, const MhdBlockItem*)
{
    float* v = velocity(*c->state);
    const float scale = f32(p, 0);
    v[1] = 0.0f;
    // Keeps the horizontal direction and sets its speed: (3, 4) with a scale of 10 becomes (6, 8).
    // A fighter without horizontal speed gets none, as there is no direction to scale.
    const float length = std::sqrt(v[0] * v[0] + v[2] * v[2]);
    if (length > 0.0f) {
        v[0] = v[0] / length * scale;
        v[2] = v[2] / length * scale;
    }
    v[1] = kLiftScale * f32(p, 4);
}

void block_63(Ctx* c, const void* p, const MhdBlockItem*)
{
    c->work->b63_a = s32(p, 0);
    c->work->b63_b = s32(p, 4);
    c->work->b63_c = s32(p, 8);
}

void block_64(Ctx* c, const void* p, const MhdBlockItem*)
{
    const float value = f32(p, 0);
    // A negative payload means keep the current value. The tolerance still lets zero and tiny
    // rounding errors through.
    if (value > -kZero) c->work->b64_value = value;
}

void block_attack_sound(Ctx* c, const void* p, const MhdBlockItem*)
{
    // As with the nagenuke list, only a pointer into the motion data is kept.
    c->work->attack_sounds.push_back(static_cast<const MhdAttackSound*>(p));
}

void block_66(Ctx* c, const void* p, const MhdBlockItem*)
{
    c->work->b66_word = u16(p, 0);
    c->work->b66_value = s16(p, 2);
}

void block_ctrl_value(Ctx* c, const void* p, const MhdBlockItem*)
{
    if (c->rob && c->rob->ctrl_handle) c->rob->ctrl_handle->set_mhd_value(s16(p, 0));
}

void block_68(Ctx* c, const void* p, const MhdBlockItem*)
{
    MhdWork& w = *c->work;
    w.b68_a = s32(p, 0);
    w.b68_b = s32(p, 4);
    for (int i = 0; i < 3; ++i) w.b68_w[i] = u16(p, 8 + 2 * i);
    w.b68_byte = read<int8_t>(p, 14);
    w.b68_value = s16(p, 16);
    w.b68_c = s32(p, 20);
    w.b68_d = s32(p, 24);
}

void block_69(Ctx* c, const void* p, const MhdBlockItem*) { c->work->b69_value = s32(p, 0); }

void block_70(Ctx* c, const void* p, const MhdBlockItem*)
{
    c->work->b70_kind = s16(p, 0);
    c->work->b70_word = u16(p, 2);
}

void block_72(Ctx* c, const void* p, const MhdBlockItem*)
{
    const float value = f32(p, 0);
    c->work->b72_value = mirrored(*c->state) ? -value : value;
    c->work->b72_b = s32(p, 4);
    c->work->b72_c = s32(p, 8);
}

void block_reaction(Ctx* c, const void* p, const MhdBlockItem*)
{
    MhdWork& w = *c->work;
    const uint16_t index = u16(p, 0);
    const uint16_t value = u16(p, 2);
    const uint32_t mask = u32(p, 4);
    const uint8_t flags = read<uint8_t>(p, 8);
    // Without an opponent the mask is tested against kRobCharaNone, so that function decides
    // whether the entry applies.
    const int32_t opponent = c->rob && c->rob->opponent ? c->rob->opponent->chara_id : kRobCharaNone;
    if (!chara_in_mask(mask, opponent)) return;
    // The index comes from motion data and must stay within entries 0 to 19.
    if (index > 19) return;
    // With bit 0 set, only the alternative table changes, which is how the two tables come to
    // differ.
    if (!(flags & 1)) w.reaction[index] = value;
    w.reaction_alt[index] = value;
}

void block_74(Ctx* c, const void* p, const MhdBlockItem*) { c->work->b74_value = std::fabs(f32(p, 0)); }
void block_75(Ctx* c, const void* p, const MhdBlockItem*) { c->work->b75_value = s16(p, 0); }

// The hit-stop requests: the payload is the 20-byte request record itself.
void block_hit_stops(Ctx* c, const void* p, const MhdBlockItem*)
{
    // Fills the slots with one request. The single-slot handlers replace slots 1 to 3, so a common
    // block placed after them would undo their work.
    for (HitStopRequest& request : c->work->hit_stop) std::memcpy(&request, p, sizeof(request));
}

template <int Index>
void block_hit_stop(Ctx* c, const void* p, const MhdBlockItem*)
{
    std::memcpy(&c->work->hit_stop[Index], p, sizeof(HitStopRequest));
}

void block_80(Ctx* c, const void* p, const MhdBlockItem*)
{
    c->work->b80_value = s16(p, 0);
    c->work->b80_b = f32(p, 4);
}

void block_camera(Ctx* c, const void* p, const MhdBlockItem*)
{
    for (int i = 0; i < 6; ++i) c->work->camera[i] = s32(p, 4 * i);
    // The request is applied at once, so the six words must be stored before this call.
    if ((c->work->camera[0] & 4) && c->rob) c->rob->apply_camera_request();
}

void block_82(Ctx* c, const void* p, const MhdBlockItem*)
{
    c->work->b82_a = u16(p, 0);
    c->work->b82_b = u16(p, 2);
}

void block_83(Ctx* c, const void* p, const MhdBlockItem*)
{
    MhdWork& w = *c->work;
    const int32_t motion = s32(p, 0);
    // -1 stands for the motion being started, and b83_value is then left alone.
    if (motion == -1) {
        w.b83_motion = w.motion_id;
    } else {
        w.b83_motion = motion;
        w.b83_value = s32(p, 4);
    }
}

}  // namespace

int16_t mhd_nagenuke_kind(const MhdNagenuke* entry)
{
    int16_t v = 0;
    // Copying the bytes avoids relying on the alignment of the entry inside the motion data. A
    // null entry yields 0.
    if (entry) std::memcpy(&v, reinterpret_cast<const uint8_t*>(entry) + offsetof(MhdNagenuke, kind), sizeof v);
    return v;
}

uint16_t mhd_nagenuke_value(const MhdNagenuke* entry)
{
    uint16_t v = 0;
    if (entry) std::memcpy(&v, reinterpret_cast<const uint8_t*>(entry) + offsetof(MhdNagenuke, value), sizeof v);
    return v;
}

uint32_t mhd_nagenuke_lever(const MhdNagenuke* entry)
{
    uint32_t v = 0;
    if (entry) std::memcpy(&v, reinterpret_cast<const uint8_t*>(entry) + offsetof(MhdNagenuke, lever), sizeof v);
    return v;
}

// The position in the table is the block type, so an entry must not be moved, and each
// block_window argument has to equal its index. Null marks types that the runners skip.
const MhdBlockHandler mhd_block_table[kMhdBlockTypes] = {
    block_next, block_follow2, block_move, block_attack, block_speed, block_windows3,
    block_window<6>, block_window<7>, block_window<8>, block_window<9>, block_window<10>,
    block_window<11>, block_window<12>, block_window<13>, block_window<14>, block_window<15>,
    block_window<16>, block_window<17>, block_window<18>, block_window<19>, block_window<20>,
    block_window<21>, block_window<22>, block_window<23>, block_window<24>, block_window<25>,
    block_window<26>, block_window<27>, block_window<28>, block_window<29>, block_window<30>,
    block_window<31>, block_window<32>, block_window<33>, block_window<34>, block_window<35>,
    block_window<36>, block_window<37>, block_window<38>, block_window<39>, block_window<40>,
    block_window<41>, block_window<42>,
    nullptr, nullptr,  // 43, 44
    block_throw, block_throw2, block_nagenuke, block_48, block_49, block_distance_damage, block_51,
    block_52, block_53, block_turn, block_55, block_56, block_57, block_58, block_turn2, block_60,
    block_61, block_jump, block_63, block_64, block_attack_sound, block_66, block_ctrl_value, block_68,
    block_69, block_70,
    nullptr,  // 71
    block_72, block_reaction, block_74, block_75, block_hit_stops, block_hit_stop<1>, block_hit_stop<2>,
    block_hit_stop<3>, block_80, block_camera, block_82, block_83,
};

void run_mhd_block(MhdBlockContext* context, int32_t type, const MhdBlockItem* entry)
{
    if (type < 0 || type >= kMhdBlockTypes || !mhd_block_table[type]) return;
    const void* payload = entry ? mhd_block_item_payload(entry) : nullptr;
    // Even a handler that ignores its payload is not run without one.
    if (!payload) return;
    mhd_block_table[type](context, payload, entry);
}

void run_mhd_blocks(MhdWork* work, RobImpl* rob, const MhdBlockItem* first)
{
    MhdBlockContext context{rob, &rob->state, work};
    // Handlers run in list order, and later blocks build on or override earlier ones. A negative
    // type or a zero payload field ends the list, while a type without a handler is passed over.
    for (const MhdBlockItem* e = first; e && e->type >= 0 && e->payload != 0; ++e) {
        if (e->type >= kMhdBlockTypes || !mhd_block_table[e->type]) continue;
        mhd_block_table[e->type](&context, mhd_block_item_payload(e), e);
    }
}

// ---- the work of a starting motion ----

void MhdWork::start(RobImpl* rob, int32_t motion, float count)
{
    // The defaults are written first because handlers read them or leave them in place. Fields
    // that handlers add to, such as move_scale and attack_count, are not reset here and continue
    // from what the work holds.
    motion_id = motion;
    attack_start = 0.0f;
    // Frames count from zero, so a motion of 40 frames ends at 39.
    attack_end = recover_frame = count - 1.0f;
    move_frames[1] = move_frames[2] = count - 1.0f;
    frame_count = count;

    const MhdHeader* header = get_mot_head(uint32_t(motion));
    cmd_first = cmd_cursor = mhd_header_frames(header);
    commands = mhd_header_commands(header);
    file_id = int32_t(get_mot_file_id(uint32_t(motion)));

    std::memcpy(head_flags, header->flags, sizeof(head_flags));
    // head_flags keeps the header's bits as loaded, while flags is the working copy that blocks
    // may change.
    std::memcpy(flags, header->flags, sizeof(flags));
    flags[0] &= ~0x4000u;
    if (head_flags[0] & 0x100) turn_angle = 0x8000;
    if (head_flags[0] & 0x200000) turn_angle2 = 0x8000;

    head_word_a = header->word_a;
    head_word_b = header->word_b;
    // Moves bit 0x40 out of the header word into a flag word of its own, so later readers of
    // head_word_b do not see it.
    if (head_word_b & 0x40) {
        head_word_b_flags |= 0x40;
        head_word_b &= uint16_t(~0x40);
    }

    run_mhd_blocks(this, rob, mhd_header_blocks(header));

    // These derived bits are set after the blocks, so they also see flags changed by a handler.
    if (flags[0] & 0x200000) flags[0] |= 0x100;
    if ((flags[3] & 0x20000) && !(rob->state.header.hit_info[1] & 0x08)) flags[3] |= 0x400;

    // The sum wraps in 16 bits, so two presets of 0x8000 cancel to 0. Both angles must be final,
    // which is why this follows the blocks.
    turn_angle = uint16_t(turn_angle + turn_angle2);
    attack_angle = uint16_t(attack_angle + turn_angle2);

    uint32_t total = 0;
    for (const MhdFrameItem* e = cmd_first; e && e->type >= 0; ++e) {
        if (e->type != 11) continue;
        // Sign extension lets negative entries subtract: 10 and -3 add up to 7. Only the low 16
        // bits of the total are kept.
        if (const void* p = mhd_frame_item_payload(e)) total += uint32_t(int32_t(s16(p, 0)));
    }
    damage_total = uint16_t(total);
}

// Restarts the frame commands from the first one without running the header blocks again.
void MhdWork::rewind_frame_cmds() { cmd_cursor = cmd_first; }
