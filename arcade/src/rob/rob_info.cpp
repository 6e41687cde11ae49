// The relative information of the fighter chain: distance and direction to the opponent, the
// facing and sector bits, the throw and hold options of the frame, the screen side, the frames
// until landing and the getting-up window.
#include <algorithm>
#include <cmath>

#include "arcade/src/auth3d/camera.h"
#include "arcade/src/motion/frame_command_table.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_coli.h"
#include "arcade/src/rob/rob_coli_local.h"
#include "arcade/src/rob/rob_management.h"
#include "fw/prj/prj_numeric.h"
#include "fw/prj/vecmath/prj_vecmath.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
// The count given to an airborne fighter that never comes down (no gravity, not falling).
constexpr float kNeverLands = 9999.0f;

bool in_range(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
// Widening before the absolute value lets -32768, a half turn, come out as 32768, which an int16
// can't hold.
int32_t abs16(int16_t v) { return std::abs(int32_t(v)); }

bool knocked_out(const RobState& s) { return (s.results.state_bits & kRobKnockedOut) != 0; }

// The bits of a sector code for the options of this frame.
uint64_t situation_for(const RobImpl& rob, const RobState& s, const RobState& o, int32_t code)
{
    // The code is built by update_situation: 1 for an opponent in front, 2 for one at the back, 4,
    // 8 and 0x10 for the side of the opponent this fighter stands on, and 0x40 or 0x80 for the
    // branch taken below. Those last two exclude each other.
    if (code == 0) return 0;
    const float dist = s.results.opponent_distance;
    const RobCharaParams* params = rob.chara_data ? rob.chara_data->params : nullptr;
    const float p7 = params ? params->p[7] : 2.0f;
    const float p8 = params ? params->p[8] : 1.7f;
    const float dh = std::fabs(s.place.base_position[1] - o.place.base_position[1]);
    if (code & 0x80) {
        if (dist > p8 || (mflag(s, 6) && mflag(o, 6))) return 0;
        if (!mflag(s, 6)) {
            // The 0x11 mask asks for an opponent in front or for a place at its back. Either is
            // enough, but the height gap must also stay under 1.2.
            if (!(mflag(o, 6) && mflag(o, 10) && (code & 0x11) && dh < 1.2f)) return 0;
            const bool behind = (code & 0x10) != 0;
            if (!mflag(o, 22)) return behind ? 0x400000 : 0x200000;
            return behind ? 0x800000 : 0x1000000;
        }
        if (mflag(o, 10) || (code & 0x20) || !(dh < 1.2f)) return 0;
        if (aflag(s, 7) && (s.flags1 & 0x80) && !(s.place.base_position[1] >= s.place.floor_height + 1.5f)) return 0;
        // The whole code is matched, not single bits, so a combination without a case gives
        // nothing: 0x92 (2, 0x10 and 0x80) ends in the default.
        switch (code) {
        case 0x81: return 0x4000;
        case 0x82: return 0x10000;
        case 0x85: return 0x20000;
        case 0x86: return 0x80000;
        case 0x89: return 0x40000;
        case 0x8a: return 0x100000;
        case 0x91: return 0x8000;
        default: return 0;
        }
    }
    if (code & 0x40) {
        const bool f22 = mflag(o, 22);
        uint64_t bits = 0;
        // The two ranges are tested separately. At distance 1.3, code 0x44 gets nothing, since its
        // side bit needs less than 1.2 and the second block skips codes with 4 or 8, while code
        // 0x50 still gets its bit.
        if (dist < 1.2f) {
            if (code & 4) bits |= f22 ? 0x80000000ull : 0x8000000ull;
            if (code & 8) bits |= f22 ? 0x100000000ull : 0x10000000ull;
        }
        if (dist < 1.4f) {
            if (code & 0x10)
                bits |= f22 ? 0x40000000ull : 0x4000000ull;
            else if (!(code & 0xc))
                bits |= f22 ? 0x20000000ull : 0x2000000ull;
        }
        return bits;
    }
    if (mflag(s, 6) || dist > p7) return 0;
    const float timer = o.frame.timer_d;
    const bool flag = o.frame.timer_d_flag != 0;
    if (!(code & 2)) {
        switch (code) {
        case 1: {
            // A running timer turns the plain front case into a side case: the low part, 0x40 or
            // 0x100, is what codes 5 and 9 return, with bit 40 added to tell the two apart. Code
            // 0x21 does the same with the values of 0x25 and 0x29.
            if (timer > 0.0f) return flag ? 0x10000000040ull : 0x10000000100ull;
            if (mflag(o, 48)) return 0x800000000ull;
            uint64_t bits = 0x11;
            const RobWallInfo* w = s.shape.wall_info;
            // The two wall tests add their bits independently, so one frame can offer both on top
            // of the basic 0x11.
            if (w[0].wall_distance < 2.4f && w[0].wall_height > 0.95f) bits |= 0x200000000ull;
            if (w[2].wall_distance < 1.5f && w[2].wall_height > 0.95f) bits |= 0x400000000ull;
            return bits;
        }
        case 5: return 0x40;
        case 9: return 0x100;
        case 0x11: return mflag(o, 48) ? 0x1000000000ull : 4;
        case 0x21:
            if (timer <= 0.0f) return 0x22;
            return flag ? 0x10000000080ull : 0x10000000200ull;
        case 0x25: return 0x80;
        case 0x29: return 0x200;
        case 0x31: return 8;
        default: return 0;
        }
    }
    switch (code) {
    case 2: return 0x400;
    case 6: return 0x1000;
    case 10: return 0x2000;
    case 0x22: return 0x800;
    default: return 0;
    }
}

}  // namespace

// The order matters. The old relation flags are saved before update_relation overwrites them,
// update_situation and update_screen_side read the angle and sector it has just written, and
// update_wakeup_window needs the air_frames_left set by update_air_frames.
void RobImpl::update_info()
{
    RobState& s = state;
    RobResults& r = s.results;
    r.prev_rel_flags[0] = r.rel_flags[0];
    r.prev_rel_flags[1] = r.rel_sector;
    if (s.shape.wall_push_length > 0.01f) s.flags2 |= 0x40;
    if ((s.mot.motion_state_bits & 0x10) && s.action.slots[0].kind == 18 && (s.action.slots[0].request.flags & 1u))
        s.flags3 |= 0x01;
    if ((s.flags1 & 0x02) && aflag(s, 14) && ((s.mot.motion_state_bits & 0x10) || (s.flags1 & 0x04))) s.flags3 |= 0x02;
    update_relation();
    update_situation();
    update_screen_side();
    update_air_frames();
    update_wakeup_window();
}

// Measures direction and distance on the ground plane and sorts two angles into bands: where the
// opponent lies relative to the own facing (delta), and how the opponent is turned relative to
// that same line (eps). Without an opponent the last results stay as they are.
void RobImpl::update_relation()
{
    if (!opponent) return;
    RobState& s = state;
    const RobState& o = opponent->state;
    RobResults& r = s.results;
    const float dx = o.place.base_position[0] - s.place.base_position[0];
    const float dz = o.place.base_position[2] - s.place.base_position[2];
    const float d = std::sqrt(dx * dx + dz * dz);
    // When the fighters nearly coincide the last distance is kept, so readers don't see it drop to
    // zero.
    if (d > 0.05f) r.opponent_distance = d;
    if (r.opponent_distance > 0.2f) {
        // Through 32 bits: straight behind, atan2 gives a half turn that wraps to -32768.
        const int16_t a = angle_from_float(std::atan2(dx, dz) * 32768.0f / kPi);
        r.opponent_angle_near = a;
        // The direction gets unsteady as the gap shrinks, so the main angle freezes sooner than
        // the near one. At distance 0.4 only opponent_angle_near follows, and opponent_angle keeps
        // its last value.
        if (r.opponent_distance > 0.55f) r.opponent_angle = a;
    }
    uint8_t flags = 0;
    uint8_t sector = 0;
    // The cast wraps the difference to the shorter signed turn: angle 0x7000 against facing
    // -0x7000 gives 0xe000, which is -0x2000, a turn of 45 degrees and not of 315.
    const int16_t delta = int16_t(r.opponent_angle - s.place.effective_facing);
    const int16_t eps = int16_t(r.opponent_angle - o.place.effective_facing);
    if (abs16(delta) > 0x47ff) flags |= 0x01;
    if (delta < 0) flags |= 0x02;
    // An eps of half a turn means the opponent looks straight at this fighter, so subtracting
    // 0x8000 gives its deviation from that. The bit is set from 90 degrees on.
    if (abs16(int16_t(eps - 0x8000)) > 0x3fff) flags |= 0x04;
    const uint16_t ue = uint16_t(eps);
    // Unsigned comparison keeps the band around 0x8000 in one piece. Within 0x2400 (about 51
    // degrees) of it the opponent faces this fighter, within 0x2400 of zero it has its back
    // turned, and the rest are its two sides. An eps of 0x4000 gives -0x4000 after the half turn
    // and so sector bit 0x01, and 0xc000 gives 0x02.
    if (ue >= 0x5c00 && ue <= 0xa400)
        flags |= 0x40;
    else if (ue >= 0x2401 && ue <= 0xdbff)
        sector |= int16_t(eps - 0x8000) < -0x2400 ? 0x01 : 0x02;
    else
        flags |= 0x80;
    // These four bands cover the circle without gap or overlap, so exactly one of the bits 0x04
    // (front), 0x08 (back), 0x10 and 0x20 (sides) is set.
    if (abs16(delta) <= 0x2400) sector |= 0x04;
    if (abs16(delta) >= 0x5c00) sector |= 0x08;
    if (in_range(delta, -0x5bff, -0x2401)) sector |= 0x10;
    if (in_range(delta, 0x2401, 0x5bff)) sector |= 0x20;
    // An opponent that is knocked out or down gets none of the bits 0x08, 0x10 and 0x20.
    if (!knocked_out(o) && !coli_down(o) && !(mflag(o, 17) && mflag(o, 14))) {
        if (mflag(o, 63)) {
            flags |= 0x38;
        } else if ((mflag(o, 10) || mflag(o, 11)) && !mflag(o, 47)) {
            flags |= 0x30;
            if (mflag(o, 11) || (!mflag(o, 6) && !mflag(o, 40))) flags |= 0x08;
        }
    }
    r.rel_flags[0] = flags;
    r.rel_flags[1] = sector;
    r.rel_sector = sector;
}

// Builds a sector code from both fighters' angles and motion flags and lets situation_for turn it
// into option bits. The results are cleared first, so each early return leaves the frame without
// options.
void RobImpl::update_situation()
{
    RobState& s = state;
    RobResults& r = s.results;
    r.situation_bits = r.situation_bits_work = 0;
    if (!opponent) return;
    const RobState& o = opponent->state;
    if (!rob_free_of_edge(this) || !rob_free_of_edge(opponent) || (s.flags0 & 0x10)) return;
    if (mflag(s, 17) && !mflag(s, 16) && !mflag(s, 76) && aflag(s, 14) && (mflag(s, 1) || mflag(s, 14))) return;
    if (mflag(o, 27) || mflag(o, 94) || mflag(o, 34)) return;
    for (const RobState* x : {static_cast<const RobState*>(&s), &o})
        if ((mflag(*x, 19) || mflag(*x, 20)) && mflag(*x, 0) && !mflag(*x, 85)) return;

    int32_t code;
    const int16_t delta = int16_t(r.opponent_angle - s.place.effective_facing);
    // A code of 0 for an opponent at the side isn't final. Later bits can still make it count:
    // 0x10 and 0x40 give 0x50, which has an option within distance 1.4.
    if (in_range(delta, -0x2400, 0x2400))
        code = 1;
    else if (in_range(delta, -0x5bff, 0x5bff))
        code = (mflag(o, 25) && !mflag(s, 14)) ? 1 : 0;
    else
        code = 2;
    // This uses the opponent's own measured angle. If the opponent comes later in the task's list,
    // its update_relation hasn't run yet in this pass and the angle is an older one. No bit is
    // added when the opponent faces this fighter within 45 degrees.
    const int16_t eps = int16_t(o.results.opponent_angle - o.place.effective_facing);
    if (in_range(eps, 0x2001, 0x5fff))
        code |= 8;
    else if (in_range(eps, -0x5fff, -0x2001))
        code |= 4;
    else if (abs16(eps) >= 0x6000)
        code |= 0x10;
    if ((o.flags0 & 0x20) || mflag(o, 26)) code |= 0x20;
    if (mflag(o, 10) && !mflag(o, 6) && !mflag(o, 47)) {
        code |= 0x40;
    } else if (aflag(o, 17) && aflag(o, 14)) {
        // Reaching this branch ends the chain even if the inner test fails, so such an opponent
        // never gets 0x80.
        if (mflag(o, 1) || mflag(o, 14)) code = 0;
    } else if (mflag(o, 17) && o.mot.motion_frame < o.mhd.recover_frame && !mflag(o, 43)) {
        code = 0;
    } else if (mflag(s, 6) || mflag(o, 6)) {
        code |= 0x80;
    }
    const uint32_t* filter = o.head.coli.chara_filter;
    // A zero first word switches the filter off, and ids outside 0 to 127 are not filtered. Id 40
    // is looked up in word 1, bit 8.
    if (filter[0] != 0 && chara_id >= 0 && chara_id < 128 && !bit_of(filter[chara_id / 32], chara_id % 32)) code = 0;
    // Only the front and back-turned bits survive here, leading to the special results that
    // situation_for has for codes 1 and 0x11 under flag 48.
    if (mflag(o, 48)) code &= 0x11;
    r.situation_bits = r.situation_bits_work = situation_for(*this, s, o, code);
}

void RobImpl::update_screen_side()
{
    RobState& s = state;
    RobResults& r = s.results;
    // Bit 0x02 is a one-shot hold: it keeps the sides unchanged for this update and clears itself.
    if (r.state_bits & 0x02) {
        r.state_bits &= uint8_t(~0x02);
        return;
    }
    const int32_t action_state = s.action.slots[0].kind;
    const bool window_open = s.action.motion_state_flags[0] | s.action.motion_state_flags[1] |
                             s.action.motion_state_flags[2] | s.action.motion_state_flags[3];
    const int16_t heading = angle_from_float(camera_get_rotation_y() * 32768.0f / 180.0f);
    int16_t b;
    if ((!mflag(s, 16) && (action_state == 10 || window_open)) || (action_state == 9 && s.action.action_substate < 4) ||
        mflag(s, 11)) {
        // With the opponent more than about 101 degrees off the facing, the half turn makes the
        // direction point away from it, so the result stays on the side the fighter is turned to.
        b = int16_t(r.opponent_angle + ((r.rel_flags[0] & 1) ? 0x8000 : 0));
    } else {
        b = s.place.effective_facing;
        if (r.rel_sector & 0x30) {
            const int16_t rel = int16_t(b - heading);
            // With the opponent at the side, the facing is used only if it lies between 45 and 135
            // degrees from the camera heading. Nearer the view axis its sign says little about
            // left or right, so the opponent's direction decides.
            if (!in_range(rel, 0x2001, 0x5fff) && !in_range(rel, -0x5fff, -0x2001)) b = r.opponent_angle;
        }
    }
    r.state_bits = uint8_t((r.state_bits & ~0x01) | (int16_t(b - heading) < 0 ? 0x01 : 0));
    bool right = false;
    if (opponent) {
        prj::vecmath::Vector3<float> own_at(s.place.base_position[0], s.place.base_position[1], s.place.base_position[2]);
        const float* ob = opponent->prev_state.place.base_position;
        prj::vecmath::Vector3<float> opp_at(ob[0], ob[1], ob[2]);
        prj::vecmath::Vector3<float> own_screen;
        prj::vecmath::Vector3<float> opp_screen;
        camera_world_to_screen(&own_screen, &own_at, false);
        camera_world_to_screen(&opp_screen, &opp_at, false);
        right = own_screen.x > opp_screen.x;
    }
    r.state_bits = uint8_t((r.state_bits & ~0x10) | (right ? 0x10 : 0));
    const bool thrown = mflag(s, 19) || mflag(s, 20) || (opponent && (mflag(opponent->state, 19) || mflag(opponent->state, 20)));
    // Bit 0x10 follows the screen order on each update that gets here, while 0x08 keeps its value
    // as long as either fighter has flag 19 or 20, unless this one has flag 29.
    if (!(!mflag(s, 29) && thrown)) r.state_bits = uint8_t((r.state_bits & ~0x08) | (right ? 0x08 : 0));
}

// Counts the frames until landing: from the fall itself in the air, otherwise from the motion
// data. The count ends up whole and never negative.
void RobImpl::update_air_frames()
{
    RobState& s = state;
    float frames = 0.0f;
    if (coli_airborne(s)) {
        const float t = landing_threshold();
        const float g = prj::tiny_float_constant() * s.head.gravity_scale;
        const float v = s.place.velocity[1];
        const float y = s.place.base_position[1];
        if (g != 0.0f) {
            // A fall of n frames, with gravity added to the speed before each step, covers g*n*n/2
            // + q*n, and this solves for n. With g 0.01, v 0 and a height of 0.55, q is 0.005, the
            // root 0.105 and n 10. The added 0.5 makes the later truncation round to the nearest
            // frame.
            const float q = g / 2.0f - v;
            frames = (std::sqrt(std::fmax(0.0f, (y - t) * 2.0f * g + q * q)) - q) / g + 0.5f;
        } else if (v < 0.0f) {
            // Without gravity a falling fighter comes down in a straight line.
            frames = (y - t) / -v + 0.5f;
        } else {
            frames = kNeverLands;
        }
        if (!std::isfinite(frames) || frames > kNeverLands) frames = kNeverLands;
    } else if (!(s.flags0 & 0x40)) {
        bool found = false;
        if (s.mot.motion_id >= 0) {
            // The first item of type 6 gives the landing frame, and a negative type ends the list.
            // An item at frame 30 with the motion at 22.4 leaves 7.6, truncated to 7.
            for (const MhdFrameItem* e = mhd_header_frames(get_mot_head(uint32_t(s.mot.motion_id))); e && e->type >= 0; ++e) {
                if (e->type != 6) continue;
                frames = float(e->frame) - s.mot.motion_frame;
                found = true;
                break;
            }
        }
        if (!found) frames = (mflag(s, 20) || mflag(s, 6)) ? coli_landing_frame(s) - s.mot.motion_frame : 0.0f;
    }
    frames = std::trunc(frames);
    s.action.air_frames_left = frames > 0.0f ? frames : 0.0f;
}

void RobImpl::update_wakeup_window()
{
    RobState& s = state;
    uint8_t* block = s.action.motion_state_flags;
    // b0 and b1 are references into the block, so clearing the block further down also changes
    // what the later tests see.
    uint8_t& b0 = block[0];
    uint8_t& b1 = block[1];
    if (!(b0 & 0x01)) return;
    const RobColiHead& h = s.head.coli;
    const float w0 = h.wakeup_start;
    const float w1 = h.wakeup_end;
    const float w2 = h.wakeup_limit;
    const uint32_t wf = h.wakeup_flags;
    const float f = s.mot.motion_frame;
    // e reaches zero when the window starts. A positive start counts frames before landing: 5 with
    // 3 air frames left gives 2, already open. A negative one counts from the motion's landing
    // frame onward: -5 with landing at 40 opens at frame 45.
    const float e = (w0 < 0.0f || (wf & 2u)) ? f - coli_landing_frame(s) + w0 : w0 - s.action.air_frames_left;
    // A limit of zero or less means no waiting; otherwise the motion has to reach that frame.
    const bool late = w2 <= 0.0f || w2 <= f;
    const bool ok = !(wf & 1u) || e >= 0.0f;
    auto put = [](uint8_t& byte, uint8_t bit, bool on) { byte = uint8_t(on ? (byte | bit) : (byte & ~bit)); };
    // Both bits are dropped on each update and must be earned again below.
    put(b0, 0x08, false);
    put(b1, 0x02, false);
    if (w0 >= 0.0f && w2 <= 0.0f && !mflag(s, 20) && (s.flags0 & 0x40)) b1 |= 0x01;
    const bool past_push = f >= s.head.push_end;
    if (!(b0 & 0x10)) {
        if (!(b0 & 0x02)) {
            put(b0, 0x40, false);
            if (past_push) {
                if ((b0 & 0x80) && ok) {
                    put(b0, 0x40, true);
                    put(b0, 0x08, late);
                    put(b1, 0x02, late);
                } else if (!(b0 & 0x80)) {
                    // Past the end frame the whole block is cleared, which also stops later
                    // updates at the 0x01 test on entry.
                    if (f > w1)
                        block[0] = block[1] = block[2] = block[3] = 0;
                    else if (e >= 0.0f)
                        put(b0, 0x40, true);
                }
            }
        } else if (past_push && (b0 & 0x80) && ok) {
            if (b0 & 0x04) put(b0, 0x08, late);
            put(b1, 0x02, late);
        }
    }
    const bool allowed = !(s.flags0 & (kRobAirborne | 0x40)) && (mflag(s, 20) || !(b0 & 0x80));
    const bool open = block[0] | block[1] | block[2] | block[3];
    if (open && past_push && allowed) {
        if (!(wf & 2u)) {
            // Without flag 2 the fighter must have less than one air frame left, and if bit 0x01
            // of b1 is set, the landing counter must also have passed 2.
            if (!(s.action.air_frames_left >= 1.0f || ((b1 & 0x01) && s.frame.landing_counter <= 2.0f))) {
                put(b0, 0x08, late);
                put(b1, 0x02, late);
            }
        } else if (e >= 0.0f) {
            put(b0, 0x08, late);
            put(b1, 0x02, late);
        }
    }
    // Written last on purpose of order: the tests above see the flags0 bit as it was at the
    // previous update, so 0x80 is still set for one update after that bit drops.
    put(b0, 0x80, (s.flags0 & 0x40) != 0);
}

// ---- the task ----

bool TaskRobInfo::init()
{
    // update_relation leaves this angle alone until the fighters are more than 0.55 apart, so it
    // needs a defined start value.
    for (RobImpl* rob : robs) rob->state.results.opponent_angle = 0;
    return true;
}

bool TaskRobInfo::ctrl()
{
    // Each fighter is updated completely before the next, so a later one sees the new results of
    // those before it.
    for (RobImpl* rob : robs) rob->update_info();
    return false;
}

bool TaskRobInfo::dest()
{
    robs.clear();
    return true;
}
