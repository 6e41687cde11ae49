// What the stage contact means for the fight: falls out over the edge, edge reactions and edge
// landings, wall slams with their damage and breakable walls, and the landing at the end of the
// collision frame.
#include <cmath>
#include <cstring>

#include "arcade/src/cloth/field_coli.h"
#include "arcade/src/ctrl/rob_ctrl_handle.h"
#include "arcade/src/rob/rob_coli.h"
#include "arcade/src/rob/rob_coli_local.h"
#include "arcade/src/rob/rob_management.h"
#include "port/hook.h"

namespace {

// Turns the edge, floor and wall contacts kept per body sphere in the shape block into fight
// events. ring_event_step gets an event code from decide_edge_event, latches the matching flag in
// the results, and for events 1 to 3 starts action 12 through start_edge_reaction. wall_hit
// handles one wall polygon: it either marks the fighter with flags0 0x08, which the edge decision
// reads later, or stops and slams him. end_coli_frame settles a landing and renews the 0x40
// landing mark that the next edge step reads.
constexpr int32_t kHookWallHit = 23;
// Waist, chest, thighs: the spheres whose place over an edge matters.
constexpr uint32_t kBodySpheres = 0x30c007u;

bool knocked_out(const RobState& s) { return (s.results.state_bits & kRobKnockedOut) != 0; }

// With no manager, push counts as on. decide_edge_event asks this after its landing and
// edge_pending branches, so those two still answer while push is off.
bool body_push_on()
{
    const RobManagement* m = get_rob_management();
    return !m || m->get_body_push();
}

// The bottom of wall sphere 0, 1 or 2 is below 0.05.
bool low_body(const RobShapeBlock& k)
{
    for (int32_t i = 0; i < 3; ++i)
        if (k.wall_spheres[i].centre[1] - k.wall_spheres[i].radius < 0.05f) return true;
    return false;
}

// Used where event 3 is already likely: with no body sphere over or touching an edge the event
// drops to 0.
int32_t final_edge_test(const RobShapeBlock& k) { return coli_any(k.edge_over_mask | k.edge_touch_mask, kBodySpheres) ? 3 : 0; }

// Returns event 5, so ring_event_step sets edge_land, and also latches edge_pending. A later
// decision then takes the edge_pending branch, which can turn the lying fighter's state into event
// 3.
int32_t lie_at_edge(RobState& s)
{
    s.results.edge_pending = 1;
    s.shape.wall_release = 0;
    return 5;
}

bool in_range(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

}  // namespace

// A null fighter counts as free. edge_event_a is not looked at here, although end_coli_frame
// reports it together with the other latches.
bool rob_free_of_edge(const RobImpl* rob)
{
    if (!rob) return true;
    const RobState& s = rob->state;
    const RobResults& r = s.results;
    return !coli_down(s) && !r.ring_out && !r.edge_stagger && !r.edge_event_b && !r.edge_land;
}

// Height at or below which an airborne fighter lands; decide_edge_event and end_coli_frame must
// use the same value. With flag 10 set and chara_id other than 18 the offset is taken raw,
// otherwise it is scaled: offset 0.5 with a scale of 0.8 on floor 0 gives 0.4 instead of 0.5.
float RobImpl::landing_threshold() const
{
    const float offset = state.head.coli.landing_offset;
    if (mflag(state, 10) && chara_id != 18) return state.place.floor_height + offset;
    return state.place.floor_height + offset * get_speed_value_a();
}

void RobImpl::ring_event_step()
{
    RobState& s = state;
    RobShapeBlock& k = s.shape;
    RobResults& r = s.results;
    if (!coli_down(s)) {
        // While the fighter is not down, leaving the edge with sphere 0 ends both lying latches
        // together; contacts of other spheres do not keep them.
        if ((r.edge_pending || r.edge_land) && !bit_of(k.edge_over_mask | k.edge_touch_mask, 0)) r.edge_pending = r.edge_land = 0;
        if (coli_held_by_edge(s) && (k.edge_touch_count != 0 || bit_of(k.edge_over_mask, 0))) {
            const bool air = coli_airborne(s);
            const int32_t action_state = s.action.slots[0].kind;
            const float frame = s.mot.motion_frame;
            // Three separate ways out: the drop below -2 or the 0x40 landing mark, action 6
            // between its landing frame and recover_frame, and action 12 more than 20 frames into
            // a ring-out. The last two need a grounded fighter.
            const bool out = (k.drop_below && s.place.base_position[1] < -2.0f) || (s.flags0 & 0x40) ||
                             (!air && action_state == 6 && aflag(s, 10) && frame >= coli_landing_frame(s) &&
                              frame < s.mhd.recover_frame) ||
                             (!air && action_state == 12 && r.ring_out && frame > 20.0f);
            if (out) {
                s.flags0 |= kRobDown;
                if (ctrl_handle) ctrl_handle->set_control_mode(2);
            }
        }
    }
    const int32_t e = decide_edge_event();
    const bool state12 = s.action.slots[0].kind == 12;
    switch (e) {
    case 1:
        r.ring_out = 1;
        if (!state12) {
            // Without a drop below, list a is read and fall is 1, which limits the facing to
            // straight outward or straight inward. Over a drop the motion comes from list b with
            // fall 0.
            if (!k.drop_below)
                start_edge_reaction(get_edge_list_a() + ((r.rel_sector & 0x08) ? 0 : 4), 1, 0);
            else
                start_edge_reaction(get_edge_list_b() + (mflag(s, 22) ? 4 : 0), 0, 0);
        }
        break;
    case 2:
    case 3:
        r.edge_stagger = 1;
        if (!state12) {
            // Start of a block in list b; start_edge_reaction adds the direction index. Event 2
            // with flag 22 set and neither 0x08 nor edge_pending starts at 8 + 4 = 12, so
            // direction 3 reads entry 15.
            const int32_t from = ((s.flags0 & 0x08) ? 16 : r.edge_pending ? 0 : 8) + (mflag(s, 22) ? 4 : 0);
            start_edge_reaction(get_edge_list_b() + from, 0, e == 2 ? 1 : 0);
        }
        break;
    case 5:
        r.edge_land = 1;
        break;
    default:
        return;
    }
    // Reached for accepted events only, since the default case returns. Clearing 0x08 in flags1
    // makes wall_hit leave before its slam, so one contact does not give both an edge reaction and
    // a slam.
    s.flags1 &= uint8_t(~0x08);
    k.wall_release = 0;
    k.floor8_count = 0;
}

// Returns 0 for nothing, 1 for a fall, 2 or 3 for a stagger and 5 for a landing at the edge. The
// branches stand in order of priority and most return at once, so moving one changes which event
// wins. It also writes state: stage_closed, edge_land, edge_pending, wall_release and flags0 0x08.
int32_t RobImpl::decide_edge_event()
{
    RobState& s = state;
    RobShapeBlock& k = s.shape;
    RobResults& r = s.results;
    if (s.action.slots[0].kind == 12) return 0;

    // A stage walled in all four directions, or a fighter pressed against an outer wall, does not
    // let the fighter fall out.
    k.stage_closed = 1;
    static constexpr float kOut[4][3] = {{20, 0.1f, 0}, {0, 0.1f, 20}, {-20, 0.1f, 0}, {0, 0.1f, -20}};
    for (const auto& end : kOut) {
        const float origin[3] = {0.0f, 0.1f, 0.0f};
        float contact[3];
        // A single ray that meets no wall is enough to open the stage, so the loop ends there.
        if (field_coli_nearest_wall(contact, end, origin, 1u << 9) < 0) {
            k.stage_closed = 0;
            break;
        }
    }
    if (k.wall_count != 0) {
        const float* b = s.place.base_position;
        // The larger of x and z picks the side of the stage. A push against the sign of the
        // position points back to the centre: at x 8, z 3 a push of -0.02 on x closes the stage,
        // while +0.02 does not.
        const int32_t axis = std::fabs(b[0]) > std::fabs(b[2]) ? 0 : 2;
        const float v = b[axis];
        const float p0 = k.wall_push[0][axis];
        const float p1 = k.wall_push[1][axis];
        if ((v > 0.0f && (p0 < -1e-4f || p1 < -1e-4f)) || (v < 0.0f && (p0 > 1e-4f || p1 > 1e-4f))) k.stage_closed = 1;
    }

    const bool air = coli_airborne(s);
    const bool at_edge0 = bit_of(k.edge_over_mask | k.edge_touch_mask, 0);
    // Nearly the landing test of end_coli_frame. It returns in either case, so a fighter about to
    // land gets 5 or nothing, and none of the fall tests below. After a ring-out, a stagger or a
    // down, sphere 0 must be at the edge.
    if (air && !(s.flags1 & 0x80) && s.place.base_position[1] <= landing_threshold() &&
        ((!r.ring_out && !r.edge_stagger && !coli_down(s)) || at_edge0))
        return (bit_of(k.floor_mask, 0) && k.floor8_count == 0 && k.edge_touch_count != 0) ? 5 : 0;

    if (r.edge_pending) {
        r.edge_land = 0;
        // The lying fighter waits here until sphere_bottom is under 0.15, no sphere touches the
        // edge and at least one is over it. edge_request_flag then travels into the flags of the
        // action 12 request.
        if (k.sphere_bottom >= 0.15f || k.edge_touch_count != 0 || k.edge_over_count == 0) return 0;
        r.edge_request_flag = 1;
        return final_edge_test(k);
    }
    const bool thrown = mflag(s, 19) || mflag(s, 20);
    const float frame = s.mot.motion_frame;
    // A thrown fighter cannot go out before ring_out_start, whatever his spheres touch.
    if (!body_push_on() || (thrown && frame < s.head.coli.ring_out_start)) return 0;

    // wall_hit set this mark at a wall with attribute bit 17. Sphere 0 over the edge is enough for
    // event 2; spheres 1 and 2 also need sphere 0 off the wall and at most three hits. Failing all
    // tests, the mark is dropped and wall_release makes wall_hit skip its slam filters.
    if (s.flags0 & 0x08) {
        if (!air || (s.flags1 & 0x40)) {
            s.flags0 &= uint8_t(~0x08);
            return 0;
        }
        if (bit_of(k.edge_over_mask, 0)) return 2;
        if (coli_any(k.edge_over_mask, 0x6) && !bit_of(k.wall_mask, 0) && s.action.hit_count <= 3) return 2;
        if (k.wall_polygon != -1) {
            const prj::FieldCollision* p = field_coli_get_polygon(k.wall_polygon);
            // A wall top under 0.5 widens the test to spheres 0, 1, 2, 14 and 20.
            if (p && p->top_height < 0.5f && coli_any(k.edge_over_mask, 0x104007u)) return 2;
        }
        s.flags0 &= uint8_t(~0x08);
        k.wall_release = 1;
        return 0;
    }

    const RobState* opp = opponent ? &opponent->state : nullptr;
    // One edge event at a time: a latch from an earlier one blocks a new decision until it is
    // cleared.
    if (r.ring_out || r.edge_stagger || r.edge_land || r.edge_event_b || coli_down(s) || (air && (s.flags1 & 0x80)) ||
        mflag(s, 54) || mflag(s, 17))
        return 0;
    if (k.edge_over_count == 0 && (!opp || !coli_down(*opp) || !mflag(*opp, 55) || k.floor8_count != 0)) return 0;

    int32_t e;
    // A fighter thrown through the air misses the first branch and is judged by decide_edge_hit if
    // flag 10 is set.
    if (thrown && !air) {
        e = decide_edge_thrown();
    } else if (mflag(s, 10)) {
        e = decide_edge_hit();
    } else if (!mflag(s, 6) || k.floor8_count != 0) {
        e = 1;
    } else if (!bit_of(k.edge_over_mask, 0)) {
        return 0;
    } else {
        e = 5;
        if (!air) {
            r.edge_pending = 1;
            k.wall_release = 0;
        }
    }
    if (e == 1) {
        if (k.stage_closed) return 0;
        // During an attack or throw, before recover_frame, sphere 0 alone decides the fall.
        // Otherwise spheres 14, 15, 20 and 21 count too, so sphere 14 alone over the edge drops an
        // idle fighter but not an attacking one.
        const uint32_t m = ((aflag(s, 14) || thrown) && frame < s.mhd.recover_frame) ? 1u : 0x30c001u;
        if (!(k.edge_over_mask & m)) return 0;
        // A knocked-out fighter, or one with flag 114, gets event 3 in place of the plain fall.
        if (!mflag(s, 114) && !knocked_out(s)) return 1;
        return final_edge_test(k);
    }
    if (e == 3) return final_edge_test(k);
    return e;
}

// Edge decision for a fighter with flag 10. A result of 1 or 3 is a proposal: the caller still
// checks 1 against stage_closed and the sphere mask, and 3 against final_edge_test, while 2 and 5
// pass as they are.
int32_t RobImpl::decide_edge_hit()
{
    RobState& s = state;
    RobShapeBlock& k = s.shape;
    const bool air = coli_airborne(s);
    const float frame = s.mot.motion_frame;
    const bool low = low_body(k);
    if (!knocked_out(s) && frame < s.head.push_end && !mflag(s, 6) && !mflag(s, 11)) return 1;
    // The mask leaves out spheres 16 to 19 and 22 to 25, so an airborne fighter touching the floor
    // with those alone still gets 5.
    if (air && (k.floor_mask & 0xfc30ffffu) == 0) return 5;
    if (aflag(s, 14)) return (bit_of(k.edge_over_mask, 0) && (air || !k.stage_closed)) ? 3 : 0;
    auto two_or_three = [&k] { return coli_any(k.floor8_mask, 0x30c00fu) ? 2 : 3; };
    const bool lying = s.action.slots[0].kind == 8 && (s.action.slots[0].request.flags & 1u);
    if (aflag(s, 6) && !k.stage_closed && (lying || mflag(s, 95) || (!air && frame >= coli_landing_frame(s)))) {
        if (coli_any(k.edge_over_mask, kBodySpheres)) {
            if (k.floor8_count != 0) return two_or_three();
            if (low && k.edge_touch_count == 0) return two_or_three();
            if (bit_of(k.edge_over_mask, 0) && k.sphere_bottom < 0.15f && k.edge_touch_count == 0) return lie_at_edge(s);
        }
        // Ends the aflag 6 case here; falling through would let the looser tests below answer for
        // it.
        return 0;
    }
    if (coli_any(k.edge_over_mask, kBodySpheres)) {
        if (coli_any(k.floor8_mask, 0x71c00fu) && !k.stage_closed) return 2;
        if (!aflag(s, 6) && bit_of(k.edge_over_mask, 0) && k.floor8_count == 0 && k.sphere_bottom < 0.15f &&
            k.edge_touch_count == 0)
            return lie_at_edge(s);
    }
    if ((s.flags0 & 0x40) && !k.wall_release && !k.stage_closed && bit_of(k.edge_over_mask, 0)) return 2;
    return 0;
}

// Edge decision for a thrown fighter on the ground; nothing happens until sphere 0 is over the
// edge. The lying test comes first, so a body with no floor contact can rest at the edge before
// flags 94 and 27 force a stagger.
int32_t RobImpl::decide_edge_thrown()
{
    RobState& s = state;
    RobShapeBlock& k = s.shape;
    if (!bit_of(k.edge_over_mask, 0)) return 0;
    const bool untouched_low = k.sphere_bottom < 0.15f && k.edge_touch_count == 0;
    if (k.floor_count == 0 && (mflag(s, 20) || mflag(s, 53) || aflag(s, 6)) && untouched_low) return lie_at_edge(s);
    if (mflag(s, 94) || mflag(s, 27)) return 3;
    if (!knocked_out(s) && !mflag(s, 6) && !mflag(s, 10)) return 1;
    if (k.wall_release || k.stage_closed) return 0;
    if (low_body(k) && k.edge_touch_count == 0) return coli_any(k.floor8_mask, 0x30c00fu) ? 2 : 3;
    if (untouched_low) return (!knocked_out(s) && !mflag(s, 10) && mflag(s, 6)) ? 1 : 3;
    return 0;
}

// Entry list[e] gives the motion, where e is the direction found from the facing against the
// outward axis. fall 1 allows two directions and facing_mode 1 four. The height is settled before
// action 12 is posted.
void RobImpl::start_edge_reaction(const int32_t* list, int32_t fall, int32_t facing_mode)
{
    RobState& s = state;
    RobShapeBlock& k = s.shape;
    RobResults& r = s.results;
    const float* b = s.place.base_position;
    float axis[3] = {0.0f, 0.0f, 0.0f};
    // Outward is snapped to one stage axis, with ties going to z. At x 3, z -7 the axis is (0, 0,
    // -7), the drift becomes (0, 0, -0.03) and the heading is a half turn.
    if (std::fabs(b[0]) <= std::fabs(b[2]))
        axis[2] = b[2];
    else
        axis[0] = b[0];
    std::memcpy(r.edge_drift, axis, sizeof(axis));
    const int16_t c = get_facing_with_offset(0);
    int16_t h = c;
    const float len2 = axis[0] * axis[0] + axis[2] * axis[2];
    // At the very centre there is no outward direction, so the current facing stays and the drift
    // is left at practically zero.
    if (len2 > 1e-6f) {
        // Through 32 bits: atan2 of a half turn gives 32768, which wraps to -32768.
        h = angle_from_float(std::atan2(axis[0], axis[2]) * 32768.0f / 3.14159265358979323846f);
        const float len = std::sqrt(len2);
        for (int32_t i = 0; i < 3; ++i) r.edge_drift[i] = axis[i] / len * 0.03f;
    }
    // The 16-bit wrap gives the shortest turn, so headings on both sides of the half turn compare
    // correctly.
    const int16_t diff = int16_t(c - h);
    if (fall == 0 && r.edge_pending) {
        r.edge_pending = 0;
        fall = 1;
    }
    int32_t e = 0;
    if (fall == 1) {
        if (std::abs(int32_t(diff)) > 0x4000) {
            h = int16_t(h + 0x8000);
            e = 1;
        }
    } else if (facing_mode == 1) {
        const bool mirrored = (s.mot.motion_state_bits & 0x04) != 0;
        // Quarters are centred on the outward heading. A difference of 0x3000 falls in the second:
        // the heading turns by 0x4000 and e is 2, or 3 when mirrored, because left and right
        // motions swap.
        if (in_range(diff, -0x2000, 0x1fff)) {
            e = 0;
        } else if (in_range(diff, 0x2000, 0x5fff)) {
            h = int16_t(h + 0x4000);
            e = mirrored ? 3 : 2;
        } else if (in_range(diff, -0x6000, -0x2001)) {
            h = int16_t(h - 0x4000);
            e = mirrored ? 2 : 3;
        } else {
            h = int16_t(h + 0x8000);
            e = 1;
        }
    } else if (std::abs(int32_t(diff)) > 0x4000) {
        h = int16_t(h + 0x8000);
        e = s.action.slots[0].kind == 7 ? (mflag(s, 22) ? 0 : 5) : 1;
    }

    // The lowest centre among the spheres in contact gives the height; with none, the base height
    // stands in for the 9999 start value.
    const uint32_t mask = (facing_mode == 1 || k.floor8_mask == 0) ? k.wall17_mask : k.floor8_mask;
    float v = 9999.0f;
    bool found = false;
    for (int32_t i = 0; i < kRobColiParts; ++i) {
        if (!bit_of(mask, i)) continue;
        v = std::fmin(v, k.wall_spheres[i].centre[1]);
        found = true;
    }
    if (!found) v = b[1];
    if (!coli_airborne(s)) {
        if (r.edge_stagger) set_height(v, 1);
    } else if (k.floor8_count == 0 && !(s.flags0 & 0x08) && !bit_of(k.floor_mask, 0) && facing_mode == 0) {
        // Over a drop with no sphere in contact this leaves before posting action 12, so the
        // current action runs on, with the drift and the event latch already set.
        if (!found && k.drop_below) return;
        land(s.place.landing_height, 0);
        s.flags0 |= 0x40;
    } else {
        if (s.flags0 & 0x08) {
            const prj::FieldCollision* p = field_coli_get_polygon(k.wall_polygon);
            // Above a wall the body rests on its top: top 1.2 and radius 0.3 give 1.5, or 1.2 with
            // flag 22. A missing polygon counts as top 0.
            v = (p ? p->top_height : 0.0f) + (mflag(s, 22) ? 0.0f : k.wall_spheres[0].radius);
        } else if (facing_mode == 1) {
            v = k.wall_spheres[0].radius;
        }
        land(v, !(s.action.slots[0].kind == 7 && !aflag(s, 14)));
        s.flags0 |= 0x40;
    }
    RobRequest request;
    RobRequest::init(&request, 12);
    request.flags = r.edge_request_flag;
    post_request(12, get_motion_for_action(list[e]), &request, 0);
    r.edge_request_flag = 0;
    s.place.facing = h;
    set_mflag(s, 8, false);
}

// Works in two parts. The first marks the wall or stops horizontal movement on each call; the
// second, the slam, needs flags1 0x08 and clears it at the end, so one arming gives one slam.
// pass_is_1 picks the wall_push slot to flatten.
void RobImpl::wall_hit(bool pass_is_1, bool near_low_wall)
{
    RobState& s = state;
    RobShapeBlock& k = s.shape;
    RobActionWork& a = s.action;
    const prj::FieldCollision* p = field_coli_get_polygon(k.wall_polygon);
    if (!p) return;
    const uint32_t attr = p->flags;
    const bool air = coli_airborne(s);
    if ((attr & (1u << 17)) && !(s.flags1 & 0x80) && !k.wall17_skip) {
        // Velocity is kept on this branch, since the edge decision may still carry the fighter
        // over the wall.
        s.flags0 |= 0x08;
    } else if (!mflag(s, 59) && (!air || (!mflag(s, 7) && !mflag(s, 10))) && !(attr & (1u << 10))) {
        s.place.velocity[0] = s.place.velocity[2] = 0.0f;
    }
    if (!(s.flags1 & 0x08)) return;
    const float height = s.place.base_position[1] - s.place.floor_height;
    if (mflag(s, 10) && height < 0.8f * get_speed_value_a()) return;
    // The edge wins over the wall: with sphere 0 over or touching it, no slam starts.
    if (bit_of(k.edge_over_mask | k.edge_touch_mask, 0) || mflag(s, 51)) return;
    const float frame = s.mot.motion_frame;
    if (!k.wall_release) {
        // Walls with attribute bit 9 pass the first test outright. Others need bit 14, a height
        // under 1.1 and no near low wall.
        if (((near_low_wall || !(attr & (1u << 14)) || height >= 1.1f) && !(attr & (1u << 9))) || k.wall_hit_block ||
            frame >= s.mhd.attack_end)
            return;
        if ((mflag(s, 7) || mflag(s, 11)) && frame < s.head.push_end) return;
        const float u[2] = {s.place.base_delta[0], s.place.base_delta[2]};
        const float ul = std::sqrt(u[0] * u[0] + u[1] * u[1]);
        // The step must run into the wall within 60 degrees of head-on. With normal (1, 0), a step
        // of (-0.1, 0.1) gives -0.71 and passes, (-0.1, 0.3) gives -0.32 and is refused. A fighter
        // standing still skips the test.
        if (std::fabs(ul) > 1e-6f && (p->normal[0] * u[0] + p->normal[2] * u[1]) / ul > -0.5f) return;
        if (near_low_wall && !mflag(s, 6) && !mflag(s, 10) && !knocked_out(s)) return;
    }

    a.counted_hits = 0;
    int16_t slam_damage = 0;
    bool dealt = false;
    if (mflag(s, 20)) {
        // -1 in the header means no value of its own, so the throw's wall damage is used; 0 is a
        // real value and deals nothing.
        const int16_t g = s.head.coli.wall_slam_damage != -1 ? s.head.coli.wall_slam_damage : a.throw_wall_damage;
        set_hit_damage(g, g);
        if (g != 0 && frame < coli_landing_frame(s)) {
            a.combo_count++;
            a.hit_events = 2;
            if (mflag(s, 10)) {
                // hit_count must rise before damage_scale reads it. Going from 1 to 2 also counts
                // a down hit, and hit_events ends as 2 + 8 + 16 = 26; a first hit ends as 10.
                a.hit_count++;
                a.hit_events |= 8;
                if (a.hit_count > 1) {
                    a.down_hit_count++;
                    a.hit_events |= 8 | 16;
                }
            }
            a.apply_damage = damage_scale(g, a.hit_count, 1, 0);
            add_damage(a.apply_damage, uint32_t(a.hit_events));
            slam_damage = a.apply_damage;
            dealt = true;
        }
        RobImpl* partner = a.throw_partner;
        if (partner) {
            const float* hold = partner->state.head.coli.hold_frames;
            const float value = hold[0] != -1.0f ? hold[0] : hold[1];
            if (value != -1.0f) {
                MhdWork& pm = partner->state.mhd;
                // The thrower's recovery follows the slam but stays at least one frame ahead: a
                // hold value of 40 at frame 45 gives 46. attack_end can only move earlier.
                pm.recover_frame = std::fmax(value, partner->state.mot.motion_frame + 1.0f);
                pm.attack_end = std::fmin(pm.attack_end, value);
            }
        }
    }

    const RobManagement* manager = get_rob_management();
    const int32_t clock = manager ? manager->get_vs_time() : 0;
    bool counted = false;
    bool broke = false;
    // launch_mark limits the knockout throw to one counted wall strike while it stays set; an
    // explicit break request ignores it.
    if (k.wall_break_request || (mflag(s, 20) && mflag(s, 56) && knocked_out(s) && a.launch_mark == 0)) {
        broke = field_coli_hit_wall(k.wall_polygon, clock, 3);
        a.launch_mark = 1;
        counted = true;
    }

    const int32_t pass = pass_is_1 ? 1 : 0;
    k.wall_push[pass][1] = 0.0f;
    // Facing relative to the wall picks one of four slam directions, and angle turns the body by
    // the same quarter. m of 0x3000 gives dir 3 and a quarter turn added to the wall's reversed
    // angle.
    const int16_t m = int16_t(s.place.effective_facing + p->angle);
    int32_t dir;
    int16_t angle = int16_t(-p->angle);
    if (in_range(m, -0x2000, 0x2000)) {
        dir = 2;
    } else if (in_range(m, 0x2001, 0x5fff)) {
        dir = 3;
        angle = int16_t(angle + 0x4000);
    } else if (in_range(m, -0x5fff, -0x2001)) {
        dir = 1;
        angle = int16_t(angle - 0x4000);
    } else {
        dir = 0;
        angle = int16_t(angle - 0x8000);
    }
    const float* base = s.place.base_position;
    float q[3] = {base[0], base[1], base[2]};
    const float w[3] = {-p->normal[0], 0.0f, -p->normal[2]};
    const float to_wall[3] = {k.wall_point[0] - base[0], k.wall_point[1] - base[1], k.wall_point[2] - base[2]};
    const float d = coli_dot(to_wall, w);
    const float l = coli_len(w);
    // Moves the body up to the wall plane, then 0.2 back along the normal unless the wall broke.
    // From x 8 with the wall at 9 and normal (-1, 0, 0) that is 8.8. A body already at or past the
    // plane keeps its place.
    if (d > 0.0f && l > 0.0f) {
        for (int32_t c = 0; c < 3; ++c) q[c] = base[c] + w[c] * d / l;
        if (!broke)
            for (int32_t c = 0; c < 3; ++c) q[c] += p->normal[c] * 0.2f;
    }
    wall_slam_reaction(dir, q, angle, near_low_wall, broke);
    k.wall_release = 0;

    RobWallHitEvent ev{};
    ev.player_index = player_index;
    ev.opponent_index = opponent ? opponent->player_index : 2;
    ev.wall_polygon = k.wall_polygon;
    std::memcpy(ev.wall_point, k.wall_point, sizeof(ev.wall_point));
    ev.floor_height = s.place.floor_height;
    ev.push_length = k.wall_push_length;
    ev.break_counted = counted ? 1 : 0;
    ev.wall_broke = broke ? 1 : 0;
    ev.wall_kind = field_coli_wall_slot(k.wall_polygon);
    ev.wall_attr = field_coli_wall_hits(k.wall_polygon);
    ev.match_time = clock;
    ev.slam_damage = slam_damage;
    // Combo and damage sums stay 0 unless this slam dealt damage, so listeners do not count an
    // earlier hit twice.
    ev.combo_count = dealt ? uint16_t(a.combo_count) : 0;
    ev.damage_sum_hit = dealt ? uint16_t(a.damage_sum_hit) : 0;
    hook_call(kHookWallHit, &ev);
    s.results.rsr.event24 = ev;
    s.results.rsr.flags_b |= 0x02;
    s.flags1 &= uint8_t(~0x08);
    k.wall_break_request = 0;
}

void RobImpl::end_coli_frame()
{
    RobState& s = state;
    RobShapeBlock& k = s.shape;
    const RobResults& r = s.results;
    s.flags0 &= uint8_t(~0x40);
    if (coli_airborne(s) && !(s.flags1 & 0x80) && s.place.base_position[1] <= landing_threshold()) {
        const uint32_t edge = k.edge_over_mask | k.edge_touch_mask;
        if ((!r.ring_out && !r.edge_stagger && !coli_down(s)) || bit_of(edge, 0)) {
            // A staggering fighter with a body sphere at the edge, but sphere 0 not touching it,
            // is kept from landing so that he can go on over.
            if (!(r.edge_stagger && !bit_of(k.edge_touch_mask, 0) && coli_any(edge, kBodySpheres))) {
                land(s.place.landing_height, 0);
                s.flags0 |= 0x40;
            }
        }
    }
    // While aflag 6 holds, flag 6 is worked out afresh. It drops on ground contact without upward
    // speed, but not in the frame of the landing itself, because 0x40 was set just above.
    if (aflag(s, 6)) {
        if (mflag(s, 11) || mflag(s, 121))
            set_mflag(s, 6, false);
        else if (k.ground_touch_count != 0 && s.place.velocity[1] <= 0.0f && !(s.flags0 & (kRobAirborne | 0x40)))
            set_mflag(s, 6, false);
        else
            set_mflag(s, 6, true);
    }
    probe_walls();
    choose_wall_classes();
    // The movement's move-to reads the wall contact of the last collision frame.
    s.frame.wall_contact = k.wall_mask;
    if (r.ring_out || r.edge_stagger || r.edge_event_b || r.edge_land || r.edge_event_a) s.results.rsr.flags_b |= 0x20;
}
