// The two sides of a throw as actions: kind 5 the thrower's stage, kind 6 the thrown fighter's.
// Each turns to its throw facing, moves to its partner's anchor, plays its motion and ends in a
// follow-up action; the thrown side takes the throw damage when it lands.
#include <cmath>
#include <cstring>

#include "arcade/src/auth3d/camera.h"
#include "arcade/src/motion/frame_command_table.h"
#include "arcade/src/motion/mot_db.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/rob/rob_hit_impl.h"
#include "arcade/src/rob/rob_throw.h"
#include "fw/prj/prj_round.h"
#include "port/hook.h"

namespace {

constexpr int32_t kHookThrowDamage = 26;
constexpr int32_t kHookThrowDamageHeld = 28;

bool any_bit(uint32_t f, std::initializer_list<int32_t> bits)
{
    for (int32_t b : bits)
        if (f >> b & 1u) return true;
    return false;
}

// Angles wrap at 0x10000, so the cut to 16 bits gives the short way round: 0x1000 minus 0xF000
// gives 0x2000, not -0xE000.
int16_t angle_diff(int32_t a, int32_t b) { return int16_t(uint16_t(uint32_t(a - b))); }

}  // namespace

// Counts the hit, scales the damage and applies it, returning the scaled amount. With flag 10 set
// and hit_count going from 1 to 2, down_hit_count rises too and hit_events ends as 2 + 8 + 16 =
// 26. The counts change before scaling because damage_scale takes the new hit_count.
int16_t rob_hit::add_held_damage(RobImpl* rob, int16_t damage)
{
    RobActionWork& a = rob->state.action;
    a.combo_count++;
    a.hit_events = 2;
    if (mflag(rob->state, 10)) {
        a.hit_count++;
        a.hit_events |= 8;
        if (a.hit_count > 1) {
            a.down_hit_count++;
            a.hit_events |= 8 | 16;
        }
    }
    a.apply_damage = damage_scale(damage, a.hit_count, 1, 0);
    rob->add_damage(a.apply_damage, uint32_t(a.hit_events));
    return a.apply_damage;
}

float mhd_release_frame(int32_t motion, float frame)
{
    const float limit = std::trunc(frame);
    const MhdFrameItem* e = mhd_header_frames(get_mot_head(uint32_t(motion)));
    // Stops at the first item at or past the limit, which relies on the items being in frame
    // order; a negative type ends the list. For frame 30.7 the limit is 30, and an item at 30 is
    // not examined.
    for (; e && e->type >= 0 && float(e->frame) < limit; ++e) {
        if (e->type != 4) continue;
        const void* p = mhd_frame_item_payload(e);
        int32_t code = 0;
        if (p) std::memcpy(&code, p, sizeof code);
        if (code == 51) return float(e->frame);
    }
    return limit;
}

// Spreads the remaining turn over the frames left and returns true once the facing is reached. It
// snaps at once if the motion is too short: with a target frame of 22, a 20-frame motion does not
// turn gradually.
bool RobImpl::turn_to_throw_target()
{
    RobState& s = state;
    RobHitWork& h = s.action.hit;
    const float frame = s.mot.motion_frame;
    if (frame < h.throw_target_frame && s.mhd.frame_count > h.throw_target_frame - 2.0f) {
        // At frame 3 with target 10, left is 8, so a gap of 4096 at speed 1 turns 512 this frame.
        // The floor of 1 keeps the division from overshooting.
        const float left = std::fmax(1.0f, h.throw_target_frame - frame + 1.0f);
        const int16_t step =
            int16_t(prj::truncate_to_int32(float(angle_diff(h.throw_target_facing, s.place.facing)) *
                                           s.mot.motion_speed / left));
        rotate_origin(int16_t(-step));
        s.place.facing = int16_t(s.place.facing + step);
        return false;
    }
    s.place.facing = h.throw_target_facing;
    std::memcpy(s.place.position, h.anchor, sizeof h.anchor);
    return true;
}

// Uses the same frame test as turn_to_throw_target, so both finish in the same call. What it
// closes is the gap between the two anchors, not between the positions: a gap of 80 with 8 left
// moves 10 at speed 1.
bool RobImpl::move_to_throw_target(const RobImpl* partner)
{
    RobState& s = state;
    RobHitWork& h = s.action.hit;
    const float frame = s.mot.motion_frame;
    if (frame < h.throw_target_frame && s.mhd.frame_count > h.throw_target_frame - 2.0f) {
        const float left = std::fmax(1.0f, h.throw_target_frame - frame + 1.0f);
        for (int i = 0; i < 3; ++i)
            s.place.position[i] += (partner->state.action.hit.anchor[i] - h.anchor[i]) * s.mot.motion_speed / left;
        return false;
    }
    // The final snap takes the anchor from the partner's prev_state, while the gradual steps above
    // read its current state.
    std::memcpy(s.place.position, partner->prev_state.action.hit.anchor, sizeof h.anchor);
    return true;
}

// Runs one frame of either side. Substate 0 sets up, 1 fixes the shared target, 2 turns and moves,
// 3 copies the position, 4 plays on and, for the thrown side, deals the damage, and 5 waits for
// the end. Substates 0 to 2 each take at least one call; 3 runs on into 4, and 4 into 5, within
// the same call.
static void throw_stage(RobImpl* rob, bool thrower)
{
    RobState& s = rob->state;
    RobActionSlot& cur = s.action.slots[0];
    // A copy taken at entry, so later changes to the request's flags do not affect this call.
    const uint32_t f = cur.request.flags;
    uint8_t& sub = s.action.action_substate;
    RobHitWork& h = s.action.hit;
    RobImpl* p = s.action.throw_partner;
    const bool b6 = (f & 0x40u) != 0;
    // Bits 2, 4 and 10 make the thrown side do the aligning; otherwise the thrower does. As
    // resolve_throw gives both the same flags, one moves and the other holds its place.
    const bool m = (f & 0x414u) != 0;
    const bool aligning = thrower ? !m : m;
    const bool airborne = (s.flags0 & kRobAirborne) != 0;
    auto end_action = [&] { cur.kind = 0; };

    if (sub == 0) {
        uint8_t& msb = s.mot.motion_state_bits;
        const uint8_t partner_side = p ? (p->prev_state.mot.motion_state_bits & 0x04) : 0;
        const bool b8 = (f & 0x100u) != 0;
        // Decides who adopts the other's motion state bit 0x04. By default the thrower copies it
        // and the thrown side keeps its own; bits 9 and 17 reverse that. Bit 8 clears the bits on
        // both sides, as do bits 1, 13 and 14 when 9 and 17 are clear.
        const bool keep_partner_side = any_bit(f, {9, 17});
        const bool own_side = any_bit(f, {1, 13, 14});
        if (thrower) {
            rob_hit::cmd_flag(rob, 256);
            s.flags0 &= uint8_t(~0x10);
            if (b8) {
                msb &= uint8_t(~0x0C);
            } else if (!keep_partner_side) {
                if (own_side)
                    msb &= uint8_t(~0x0C);
                else
                    msb = uint8_t((msb & ~0x04) | partner_side);
            }
            if (!(f & 0x04u) && airborne) rob->land(s.place.landing_height, 1);
        } else {
            h.screen_side = (s.results.state_bits >> 4) & 1u;
            rob->clear_stun_frames();
            s.flags0 |= 0x10;
            s.flags1 |= 0x08;
            if (b8)
                msb &= uint8_t(~0x0C);
            else if (keep_partner_side)
                msb = uint8_t((msb & ~0x04) | partner_side);
            else if (own_side)
                msb &= uint8_t(~0x0C);
            if (airborne) rob->land(s.place.landing_height, (f & 0x04u) ? 0 : 1);
        }
        // The throw facing.
        int32_t t = s.place.effective_facing;
        if (!thrower) {
            // A wall counts when its height is above 0. Wall 0 gives its angle turned by half a
            // circle, wall 2 its angle unchanged. Either can still be replaced by the partner or
            // opponent angle below.
            const RobWallInfo* wall = s.shape.wall_info;
            if ((f & (1u << 18)) && wall[0].wall_height > 0.0f)
                t = wall[0].wall_angle - 0x8000;
            else if ((f & (1u << 19)) && wall[2].wall_height > 0.0f)
                t = wall[2].wall_angle;
        }
        bool turned = false;
        // Bits 5 and 7 swap meaning by side: bit 5 makes the thrower keep its facing and the
        // thrown side follow, bit 7 the reverse.
        if (!(f & (thrower ? 0x20u : 0x80u))) {
            if ((f & (thrower ? 0x80u : 0x20u)) && p) {
                t = p->prev_state.place.effective_facing;
                // The offsets mirror each other so that the pair ends up in the same relation
                // whoever follows. With bit 13 the thrower is a quarter turn (0x4000) ahead of the
                // thrown fighter; bit 14 reverses that, and bits 0 or 12 give equal facings.
                if (!any_bit(f, {0, 12})) {
                    if (f & (1u << 13))
                        t += thrower ? 0x4000 : -0x4000;
                    else if (f & (1u << 14))
                        t += thrower ? 0xC000 : 0x4000;
                    else
                        t += thrower ? 0x8000 : -0x8000;
                }
                turned = true;
            } else if (any_bit(f, {1, 17})) {
                t = s.results.opponent_angle;
                if (thrower && (f & (1u << 12))) t -= 0x8000;
                turned = true;
            }
        }
        if (turned) {
            // If the turn needed exceeds 0x6b00, about 150 degrees, the motion's turn angle is
            // flipped by half a circle: a gap of 0x7000 becomes -0x1000.
            const int16_t gap = angle_diff(t, s.place.facing + int16_t(s.mhd.turn_angle));
            if (std::abs(int32_t(gap)) > 0x6b00) {
                s.mhd.turn_angle = uint16_t(s.mhd.turn_angle + 0x8000);
                set_mflag(s, 8, true);
            }
        }
        h.throw_target_facing = int16_t(uint16_t(uint32_t(t)));
        if (thrower && b6) gamecam_stop_auth3d();
        if (!thrower && !b6) rob->stop_voice();
        rob->set_motion(cur.value, cur.flag, 0.0f, 1);
        if (!thrower) {
            // mhd_release_frame searches for the command that clears this same flag.
            set_mflag(s, 51, true);
            const bool damaged = int32_t(int16_t(s.mhd.damage_total)) + h.throw_damage != 0;
            rob->set_sub_motion(rob->get_motion_for_action(362), 0.0f, damaged ? 0.0f : -1.0f);
        }
        if (thrower) {
            // The thrower writes the damage into both fighters' work; the thrown side later reads
            // its own copy when it lands.
            const int16_t damage = int16_t(s.mhd.throw_damage);
            h.throw_damage = damage;
            if (p) p->state.action.hit.throw_damage = damage;
            // A negative release frame means none was given. Entry 46 then supplies it in its
            // third value, or, if that is negative too, its first value limits the search in
            // mhd_release_frame.
            if (s.head.release_frame < 0.0f) {
                if (const void* t46 = find_mot_head_entry(uint32_t(cur.value), 0, 46)) {
                    int16_t v[3];
                    std::memcpy(v, t46, sizeof v);
                    s.head.release_frame = v[2] >= 0 ? float(v[2]) : mhd_release_frame(cur.value, float(v[0]));
                }
            }
            // Bit 1 adds half of the partner's own throw damage to both copies: 40 against a
            // partner's 25 becomes 52. A throw that deals nothing itself gets no bonus.
            if ((f & 0x02u) && damage > 0 && p) {
                const int16_t extra = int16_t(int16_t(p->prev_state.mhd.throw_damage) / 2);
                h.throw_damage = int16_t(h.throw_damage + extra);
                p->state.action.hit.throw_damage = int16_t(p->state.action.hit.throw_damage + extra);
            }
        } else if (s.head.release_frame < 0.0f) {
            s.head.release_frame = mhd_release_frame(cur.value, s.mhd.move_frames[2]);
        }
        // Covers the frames left until recovery plus 10 more.
        if (b6) rob->set_hit_time(s.mhd.recover_frame - s.mot.motion_frame + 10.0f, 1);
        std::memset(s.place.velocity, 0, sizeof s.place.velocity);
        std::memset(s.action.slide_velocity, 0, sizeof s.action.slide_velocity);
        if (!thrower) {
            s.flags0 |= 0x10;
            s.flags1 |= 0x08;
            rob_hit::ctrl_event(rob, 2);
        }
        sub = 1;
        return;
    }
    if (sub == 1) {
        // Waits for the call after set-up because it reads the facing the partner stored in its
        // own substate 0. Bits 1, 5, 7 and 17 keep the facing already chosen there.
        if (aligning) {
            int32_t t = h.throw_target_facing;
            if (!any_bit(f, {1, 5, 7, 17}) && p) {
                t = p->state.action.hit.throw_target_facing;
                if (!any_bit(f, {0, 12})) {
                    // Bit 6 swaps the direction of the quarter turns.
                    const int32_t q = b6 ? -0x4000 : 0x4000;
                    if (f & (1u << 13))
                        t += thrower ? q : -q;
                    else if (f & (1u << 14))
                        t += thrower ? -q : q;
                    else
                        t -= 0x8000;
                }
            }
            h.throw_target_facing = int16_t(uint16_t(uint32_t(t)));
            // Both fighters get the aligning side's attack_start as target frame, so they reach
            // their facing and place together.
            h.throw_target_frame = s.mhd.attack_start;
            if (p) p->state.action.hit.throw_target_frame = s.mhd.attack_start;
        }
        // The anchor is worked out for the turn still to be made, and move_to_throw_target
        // compares it with the partner's.
        rob->rotated_origin(angle_diff(h.throw_target_facing, s.place.facing), h.anchor);
        sub = 2;
        return;
    }
    if (sub == 2) {
        const bool done = rob->turn_to_throw_target();
        // Recomputed after each turn step, since the remaining angle has shrunk, and before the
        // move that uses it.
        rob->rotated_origin(angle_diff(h.throw_target_facing, s.place.facing), h.anchor);
        const bool moved = aligning && p ? rob->move_to_throw_target(p) : true;
        if (done && (!aligning || moved)) sub = 3;
        return;
    }
    if (sub == 3) {
        if (aligning && p) std::memcpy(s.place.position, p->prev_state.place.position, sizeof s.place.position);
        sub = 4;
    }
    // Kind 4 is left out because request_next_throw_stage takes over at the end of such a stage.
    const bool at_end = s.mot.motion_frame >= s.mhd.recover_frame && s.mhd.next_kind != 4 && s.mhd.next_kind != 1;
    if (thrower) {
        if (sub != 4 || airborne || !at_end) return;
        if (s.head.posture_b == 3) {
            if (mflag(s, 11)) s.place.add_move[1] = s.place.landing_height - s.place.position[1];
            s.flags0 |= 0x10;
            rob->set_stun_frames(2.0f);
            rob->post_action(74, 9);
        } else {
            // end_action clears just the slot's kind, so these two bits would otherwise remain in
            // the request.
            cur.request.flags &= ~((1u << 1) | (1u << 17));
            end_action();
        }
        return;
    }
    if (sub == 4) {
        // The throw lands once the fighter is off the air and past move_frames[2], the frame that
        // also bounds its release frame search.
        if (airborne || s.mot.motion_frame < s.mhd.move_frames[2]) return;
        if (aflag(s, 10)) {
            rob->send_floor_event();
            s.place.add_move[1] = s.place.landing_height - s.place.position[1];
            // Has to be set before add_held_damage below, which counts a hit in hit_count and its
            // event bits when this flag is on.
            set_mflag(s, 10, true);
        }
        s.shape.wall_release = 0;
        int16_t d = h.throw_damage;
        RobActionWork& a = s.action;
        // Zero damage skips add_held_damage, so the combo count does not rise. Otherwise d becomes
        // the scaled damage, which the event below reports.
        if (s.flags1 & 0x08) {
            rob->set_hit_damage(d, d);
            if (d != 0) d = rob_hit::add_held_damage(rob, d);
        }
        // With bit 6 the hook gets just the two fighters, the partner first; with bit 16 and no
        // bit 6 no hook is called.
        if (b6) {
            RobImpl* pair[2] = {p, rob};
            hook_call(kHookThrowDamageHeld, pair);
        } else if (!(f & 0x10000u)) {
            ThrowDamageEvent e{};
            e.partner = p;
            const int16_t header_damage = int16_t(s.mhd.damage_total);
            // The first value includes the motion header's damage while e.damage leaves it out: 40
            // scaled plus 10 from the header gives 50 and 40.
            e.values[0] = int16_t(d + header_damage);
            const int16_t combo[6] = {a.combo_count,      a.damage_sum_hit, a.hit_count,
                                      a.damage_sum_combo, a.down_hit_count, a.damage_sum_down};
            std::memcpy(e.values + 1, combo, sizeof combo);
            e.combo_alt = a.combo_alt_flag;
            e.fighter = rob;
            e.damage = d;
            hook_call(kHookThrowDamage, &e);
            // The short replay fires the same record again as event 27.
            static_assert(sizeof(e) <= sizeof(RSRData::event27), "the throw damage record fits its replay block");
            std::memcpy(s.results.rsr.event27, &e, sizeof(e));
            s.results.rsr.flags_b |= 0x40;
            if (header_damage + d > 0) {
                // Damage from this throw starts the marked sub motion. If the damage is the
                // header's alone, another sub motion is cleared but the marked one is left
                // running.
                const int32_t marked = rob->get_motion_for_action(360);
                if (d > 0)
                    rob->set_sub_motion(marked, 0.0f, 0.0f);
                else if (s.mot.sub_motion_id != marked)
                    rob->set_sub_motion(-1, 0.0f, 0.0f);
            }
        }
        if (!aflag(s, 10)) {
            rob->clear_stun_frames();
            a.stun_extra = 0.0f;
        }
        // A fighter on the floor waits in substate 5 even with no vitality left. One without
        // vitality who is not down goes to action 72 unless find_entry49 finds an entry. With no
        // next action (-1) the stage ends here, without waiting for the recover frame.
        if (mflag(s, 10)) {
            sub = 5;
        } else if (rob->vitality <= 0) {
            if (!rob->find_entry49(8)) {
                rob->post_action(72, 8);
                return;
            }
            s.mot.event_bits |= 0x8;
            sub = 5;
        } else if (s.mhd.next_kind == -1) {
            s.flags0 &= uint8_t(~0x10);
            end_action();
            return;
        } else {
            sub = 5;
        }
    }
    // Reached in the same call as the landing if the recover frame has already passed. The 0x10
    // bit is cleared when the slot is freed, but stays set when action 74 follows.
    if (sub == 5 && at_end) {
        if (mflag(s, 10)) {
            rob->post_action(74, 9);
        } else {
            s.flags0 &= uint8_t(~0x10);
            end_action();
        }
    }
}

void RobImpl::state_kind5() { throw_stage(this, true); }
void RobImpl::state_kind6() { throw_stage(this, false); }
