// The fighters against the stage: the two wall passes with their carry and hand-over, the
// exchange of opposed wall pushes, the floor pass, the wall probe in four directions and the
// choice of the wall classes of the next frame.
#include <cmath>
#include <cstring>

#include "arcade/src/cloth/field_coli.h"
#include "arcade/src/rob/rob_coli.h"
#include "arcade/src/rob/rob_coli_local.h"
#include "fw/prj/prj_assert.h"

namespace {

// Finds where a fighter's spheres meet walls, floor and edges and turns that into pushes, masks
// and heights in the fighter's state. wall_pass gathers pushes by polygon attribute, splits them
// between this frame and a carry, and leaves a share in the opponent's wall_push_in, which
// rob_coli_exchange_wall applies to both fighters. floor_pass fills floor_mask, which
// choose_wall_classes reads when it picks the wall_class_mask that wall_pass hands to its polygon
// query. probe_walls fills wall_info, whose heights wall_pass consults before it calls wall_hit.
constexpr float kAxisEpsilon = 1.1920929e-7f;
constexpr uint32_t kWallAttrs = (1u << 9) | (1u << 17) | (1u << 18) | (1u << 19);

// Each axis of the push takes the contact's component when that is larger in magnitude.
void take_larger(float* push, const float* v, const float* n)
{
    // The sign is kept while magnitudes are compared: a push of 0.2 meeting -0.3 becomes -0.3, and
    // a later 0.25 leaves it alone. Taking the larger instead of adding keeps several spheres on
    // one wall from multiplying the push.
    for (int32_t c = 0; c < 3; ++c)
        if (std::fabs(n[c]) > kAxisEpsilon && std::fabs(v[c]) > std::fabs(push[c])) push[c] = v[c];
}

// The deepest contact of one class in a pass.
struct Deepest {
    int32_t count = 0;
    float depth = -1.0f;
    int32_t polygon = -1;
    float point[3] = {};

    // Every contact raises the count, but only a strictly deeper one replaces the record, so of
    // two equal depths the first sphere wins. The start depth of -1 lets the first contact in even
    // when its depth is small.
    void offer(float d, int32_t polygon_index, const float* p)
    {
        ++count;
        if (d > depth) {
            depth = d;
            polygon = polygon_index;
            std::memcpy(point, p, sizeof(point));
        }
    }
};

// Wall spheres that touch walls in a given pass may only be these when attribute bit 17 counts.
constexpr uint32_t kWall17Spheres = (1u << 0) | (1u << 1) | (1u << 2) | (1u << 4) | (1u << 5) | (1u << 9) |
                                    (1u << 10) | (1u << 14) | (1u << 20);

// v turned about the vertical axis by a 16-bit angle.
void turn(const float* v, int32_t angle, float* out)
{
    // A quarter turn of 0x4000 takes (0, 0, 1) to (1, 0, 0). The vertical component is dropped,
    // not carried over, so the result is horizontal.
    const float a = rad_from_angle(angle);
    const float c = std::cos(a);
    const float s = std::sin(a);
    out[0] = v[0] * c + v[2] * s;
    out[1] = 0.0f;
    out[2] = v[2] * c - v[0] * s;
}

void scale_to(const float* dir, float length, float* out)
{
    // A zero direction yields a zero vector instead of a division by zero.
    const float l = coli_len(dir);
    for (int32_t c = 0; c < 3; ++c) out[c] = l > 0.0f ? dir[c] / l * length : 0.0f;
}

// The start of the probe segment k: 20 units out at the effective facing + k quarter turns.
void probe_segment(const RobState& s, int32_t k, float* start, float* end)
{
    start[0] = s.place.base_position[0];
    start[1] = 0.1f;
    start[2] = s.place.base_position[2];
    const float out[3] = {0.0f, 0.0f, 20.0f};
    float t[3];
    turn(out, int32_t(s.place.effective_facing) + k * 0x4000, t);
    end[0] = start[0] + t[0];
    end[1] = 0.1f;
    end[2] = start[2] + t[2];
}

float horizontal_distance(const float* a, const float* b)
{
    const float dx = b[0] - a[0];
    const float dz = b[2] - a[2];
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

void RobImpl::wall_pass(int32_t p)
{
    RobState& s = state;
    RobShapeBlock& k = s.shape;
    const RobResults& r = s.results;
    // Added to the mask left by choose_wall_classes, before the sphere loop uses it.
    if (mflag(s, 16) || mflag(s, 17)) k.wall_class_mask |= 1u << 18;
    uint32_t wall_bits = 0, bits17 = 0, bits14 = 0, bits16 = 0;
    Deepest deep14;
    Deepest deep16;
    float deep_wall = -1.0f;
    for (int32_t i = 0; i < kRobColiParts; ++i) {
        if (i == CB_UDE_R1 || i == CB_UDE_L1) continue;
        const RobColiSphere& sp = k.wall_spheres[i];
        float contact[3];
        float d = 0.0f;
        const int32_t poly = field_coli_hit_segment(contact, &d, sp.centre, sp.prev_centre, sp.radius, k.wall_class_mask);
        const prj::FieldCollision* pc = poly >= 0 ? field_coli_get_polygon(poly) : nullptr;
        // Written as a negated comparison so that a NaN depth is skipped along with a vanishing
        // one.
        if (!pc || !(std::fabs(d) > 1e-6f)) continue;
        float v[3];
        for (int32_t c = 0; c < 3; ++c) v[c] = pc->normal[c] * d;
        const uint32_t a = pc->flags;
        // Bit 14 is tested first, so a polygon that also has one of the kWallAttrs bits still
        // counts as bit 14 only. Bit 16 is considered only when none of the others is present.
        if (a & (1u << 14)) {
            bits14 |= 1u << i;
            deep14.offer(d, poly, contact);
            take_larger(k.wall14_push[p], v, pc->normal);
        } else if (!(a & kWallAttrs)) {
            if (!(a & (1u << 16))) continue;
            bits16 |= 1u << i;
            deep16.offer(d, poly, contact);
            take_larger(k.wall16_push[p], v, pc->normal);
        } else {
            if (a & (1u << 17)) {
                // Attribute bit 17 needs a permitted sphere and a matching motion flag. The
                // continue drops the contact altogether, even if the polygon has another wall
                // attribute as well.
                if (k.wall17_skip || k.wall_release || !bit_of(kWall17Spheres, i) || !(mflag(s, 10) || mflag(s, 20)))
                    continue;
                bits17 |= 1u << i;
            }
            wall_bits |= 1u << i;
            // deep_wall starts afresh in each pass, so a contact in the second pass can replace
            // the polygon and point recorded by the first, even when it is shallower.
            if (d > deep_wall) {
                deep_wall = d;
                std::memcpy(k.wall_point, contact, sizeof(contact));
                k.wall_polygon = poly;
            }
            take_larger(k.wall_push[p], v, pc->normal);
        }
    }
    // Vertical push survives only for an airborne fighter with motion flag 6, no wall release and
    // no edge stagger. The vertical carry is cleared too, or last frame's remainder would still
    // lift or lower the fighter.
    if (!mflag(s, 6) || !coli_airborne(s) || k.wall_release || r.edge_stagger) {
        k.wall_push[p][1] = k.wall14_push[p][1] = k.wall16_push[p][1] = k.wall_carry[p][1] = 0.0f;
    }
    // The bit-14 contacts join the wall push only here, per axis and by the larger magnitude.
    // Their polygon serves as a fallback when no ordinary wall was recorded.
    if (k.wall17_skip || (s.flags1 & 0x40) || k.wall_release) {
        if (deep14.count) {
            for (int32_t c = 0; c < 3; ++c)
                if (std::fabs(k.wall14_push[p][c]) > std::fabs(k.wall_push[p][c])) k.wall_push[p][c] = k.wall14_push[p][c];
            if (k.wall_polygon == -1) {
                k.wall_polygon = deep14.polygon;
                std::memcpy(k.wall_point, deep14.point, sizeof(k.wall_point));
            }
        }
    }
    // Unlike the bit-14 push, the bit-16 push is added on top of what is already there, and only
    // in the down, edge and ring-out states.
    if (coli_down(s) || r.edge_land || r.edge_event_b || r.ring_out || r.edge_stagger) {
        if (deep16.count) {
            for (int32_t c = 0; c < 3; ++c) k.wall_push[p][c] += k.wall16_push[p][c];
            if (k.wall_polygon == -1) {
                k.wall_polygon = deep16.polygon;
                std::memcpy(k.wall_point, deep16.point, sizeof(k.wall_point));
            }
        }
    }
    k.wall_mask |= wall_bits;
    k.wall17_mask |= bits17;
    k.wall14_mask |= bits14;
    k.wall16_mask |= bits16;
    // Measured before the carry is added, so the wall hit test below reacts to contacts of this
    // pass and not to a remainder from the last frame.
    k.wall_push_length = coli_len(k.wall_push[p]);
    // The masks gather bits over the passes while the counts add the whole mask each time, so a
    // sphere found in the first pass is counted again in the second.
    k.wall_count += count_bits32(k.wall_mask);
    k.wall17_count += count_bits32(k.wall17_mask);
    k.wall14_count += count_bits32(k.wall14_mask);
    k.wall16_count += count_bits32(k.wall16_mask);

    // Outside the bit-16 selection only 60 % of the push acts now; the rest waits for the next frame.
    float w[3];
    for (int32_t c = 0; c < 3; ++c) w[c] = k.wall_push[p][c] + k.wall_carry[p][c];
    // The old carry is already in w, so it is cleared before a new one is stored. A push of 1.0
    // gives 0.6 now and 0.4 later; with a new push of 0.5 the next total is 0.9, of which 0.54
    // acts.
    std::memset(k.wall_carry[p], 0, sizeof(k.wall_carry[p]));
    const bool whole = (k.wall_class_mask & (1u << 16)) && !(k.wall_class_mask & (1u << 9));
    float applied[3];
    for (int32_t c = 0; c < 3; ++c) applied[c] = whole ? w[c] : w[c] * 0.6f;
    if (coli_len(applied) > 1e-6f)
        for (int32_t c = 0; c < 3; ++c) k.wall_carry[p][c] = w[c] - applied[c];
    std::memcpy(k.wall_push[p], applied, sizeof(applied));

    if (k.wall_push_length > 1e-6f && k.wall_polygon != -1) {
        bool near = false;
        // Heights of 0.5 and above, and the -1 that probe_walls stores for a direction without a
        // wall, do not count as near.
        for (const RobWallInfo& info : k.wall_info) near = near || (info.wall_height > 0.0f && info.wall_height < 0.5f);
        uint32_t m = 0xffffffffu;
        if (near && mflag(s, 10) && (aflag(s, 6) || aflag(s, 20)))
            m = 0xfc10463fu;
        else if (!near && mflag(s, 10) && (mflag(s, 6) || aflag(s, 20)) && (s.flags1 & 0x80) && s.action.hit_count >= 2)
            m = 0xfc107fffu;
        // The mask m decides which spheres may set off a hit; it stays all ones outside the two
        // special cases. Bit-14 contacts count only when no near wall was found.
        if ((k.wall_mask & m) || (!near && (k.wall14_mask & m))) wall_hit(p != 0, near);
    }

    if (s.action.slots[0].kind == 12 || !opponent || (s.flags0 & 0x08)) return;
    RobState& o = opponent->state;
    // The push is written into the opponent's block, to be applied later by
    // rob_coli_exchange_wall. If none of the conditions below holds, its horizontal part stays as
    // it was.
    float* in = o.shape.wall_push_in[p];
    if (mflag(s, 19) || mflag(s, 20)) {
        if (mflag(s, 100) || s.mot.motion_frame < s.head.coli.hold_end_frame || k.push_contact_count != 0)
            std::memcpy(in, k.wall_push[p], 3 * sizeof(float));
    } else if (k.push_contact_count != 0) {
        if (mflag(s, 10) || mflag(s, 9) || mflag(s, 23) || r.opponent_distance < coli_len(k.wall_push[p])) {
            std::memcpy(in, k.wall_push[p], 3 * sizeof(float));
            const float to[3] = {o.place.base_position[0] - s.place.base_position[0], 0.0f,
                                 o.place.base_position[2] - s.place.base_position[2]};
            const float h2 = in[0] * in[0] + in[2] * in[2];
            const float t2 = to[0] * to[0] + to[2] * to[2];
            // A push pointing away from the opponent would drag it towards this fighter, so its
            // horizontal part is dropped. With the opponent at +x, a push of -0.2 along x gives a
            // negative product and becomes 0.
            if (std::fabs(h2) > 1e-6f && std::fabs(t2) > 1e-6f && in[0] * to[0] + in[2] * to[2] < 0.0f) in[0] = in[2] = 0.0f;
        }
    }
    // Whether height may be passed on depends on the receiver's state, not on this fighter's.
    if (!mflag(o, 6) || !coli_airborne(o) || o.shape.wall_release) in[1] = 0.0f;
}

void rob_coli_exchange_wall(RobImpl* ra, RobImpl* rb, int32_t p)
{
    RobShapeBlock& ak = ra->state.shape;
    RobShapeBlock& bk = rb->state.shape;
    float* ia = ak.wall_push_in[p];
    float* ib = bk.wall_push_in[p];
    // A product of zero covers the case where one side has no push, so a lone push is applied
    // directly.
    if (coli_dot(ia, ib) >= 0.0f) {
        ra->shift_coli_spheres(ia);
        rb->shift_coli_spheres(ib);
        return;
    }
    // Opposed pushes are not applied at all when the fighters are at least 1.4 apart.
    if (ra->state.results.opponent_distance >= 1.4f) return;
    // Pressed against each other from opposite walls: both slide off along the same diagonal.
    float c1[3];
    float c2[3];
    turn(ak.push_dir, 0x2000, c1);
    turn(ak.push_dir, -0x6000, c2);
    // The two candidates lie half a turn apart. With push_dir and ia along +z and ib along -z, ia
    // picks the one it agrees with least and ib the one it agrees with most, which is c2 for both.
    // Each fighter keeps the length of its own push.
    const float* da = coli_dot(c1, ia) <= coli_dot(c2, ia) ? c1 : c2;
    const float* db = coli_dot(c1, ib) >= coli_dot(c2, ib) ? c1 : c2;
    scale_to(da, coli_len(ia), ia);
    ra->shift_coli_spheres(ia);
    scale_to(db, coli_len(ib), ib);
    rb->shift_coli_spheres(ib);
}

void RobImpl::floor_pass()
{
    RobState& s = state;
    RobShapeBlock& k = s.shape;
    k.floor_count = k.floor8_count = k.edge_touch_count = k.edge_over_count = k.ground_touch_count = 0;
    k.floor_mask = k.floor8_mask = k.edge_touch_mask = k.edge_over_mask = 0;
    static constexpr int32_t kSpheres[] = {0, 1, 2, 3, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
    for (int32_t i : kSpheres) {
        const RobColiSphere& sp = k.wall_spheres[i];
        // The query starts at sphere_top above the sphere's x and z, so the sphere's own height
        // matters only for the distance dy.
        const float at[3] = {sp.centre[0], k.sphere_top, sp.centre[2]};
        int32_t poly = -1;
        float contact[3];
        const float h = field_coli_floor_height_ex(at, 0.0f, &poly, 0xc000c700u, contact);
        const prj::FieldCollision* pc = poly >= 0 ? field_coli_get_polygon(poly) : nullptr;
        if (!pc) continue;
        const uint32_t a = pc->flags;
        const float dy = std::fabs(sp.centre[1] - h);
        const uint32_t bit = 1u << i;
        if (!(a & ((1u << 10) | (1u << 17) | (1u << 31)))) {
            ++k.floor_count;
            k.floor_mask |= bit;
            // A standing floor contact needs attribute bit 8 and a gap below the radius plus 0.01.
            // A fighter who is down has the sphere entered in floor_mask but not in floor8_mask.
            if (!coli_down(s) && dy < sp.radius + 0.01f && (a & (1u << 8))) {
                ++k.floor8_count;
                ++k.ground_touch_count;
                k.floor8_mask |= bit;
            }
        } else if (dy >= sp.radius) {
            ++k.edge_over_count;
            k.edge_over_mask |= bit;
            // The test looks at the mask gathered so far, so an earlier sphere can satisfy it.
            // drop_below is only ever set in this pass, never cleared.
            if (h < -100.0f && coli_any(k.edge_over_mask, 0x30c007u)) k.drop_below = 1;
        } else {
            k.edge_touch_mask |= bit;
            ++k.edge_touch_count;
            ++k.ground_touch_count;
        }
    }
    const float* q = s.place.base_position;
    bool on_edge = false;
    // An airborne fighter whose sphere 0 is still above ordinary floor but who touches nothing
    // except an edge takes the floor height under the first touching sphere instead of under its
    // base position.
    if (coli_airborne(s) && bit_of(k.floor_mask, 0) && k.floor8_count == 0 && k.edge_touch_count != 0 &&
        s.place.base_position[1] <= landing_threshold()) {
        on_edge = true;
        for (int32_t i = 0; i < kRobColiParts; ++i) {
            if (!bit_of(k.edge_touch_mask, i)) continue;
            q = k.wall_spheres[i].centre;
            break;
        }
    }
    const float at[3] = {q[0], q[1] + 0.5f, q[2]};
    int32_t poly = -1;
    s.place.floor_height = field_coli_floor_height_idx(at, 0.0f, &poly, 0xc000c500u);
    s.place.landing_height = (coli_down(s) || coli_held_by_edge(s) || on_edge) ? s.place.floor_height : 0.0f;
}

void RobImpl::probe_walls()
{
    RobState& s = state;
    RobShapeBlock& k = s.shape;
    // Facing is turned from -z while the probes run along +z, so a wall squarely in front, with
    // its normal towards the fighter, gives c = 1 and a facing angle of 0.
    const float ahead[3] = {0.0f, 0.0f, -1.0f};
    float d[3];
    turn(ahead, s.place.effective_facing, d);
    for (int32_t q = 0; q < 4; ++q) {
        float start[3];
        float end[3];
        probe_segment(s, q, start, end);
        float contact[3];
        RobWallInfo& info = k.wall_info[q];
        const int32_t poly = field_coli_nearest_wall(contact, end, start, 1u << 9);
        const prj::FieldCollision* pc = poly >= 0 ? field_coli_get_polygon(poly) : nullptr;
        if (!pc) {
            // Neither 1000 nor -1 falls in the band from 0 to 0.5, so this direction cannot count
            // as near in wall_pass.
            info = RobWallInfo{1000.0f, 5215, -1.0f, 0};
        } else {
            info.wall_distance = horizontal_distance(s.place.base_position, contact);
            float c = coli_dot(pc->normal, d);
            if (c > 1.0f + 1e-6f)
                prj::print("---- ROB_COLI INNER WARNING %8.7f > 1.0f, wall_idx = %d ----\n", double(c), poly);
            else if (c < -1.0f - 1e-6f)
                prj::print("---- ROB_COLI INNER WARNING %8.7f < -1.0f, wall_idx = %d ----\n", double(c), poly);
            // Rounding can push the product slightly past 1, where acos returns NaN; the warnings
            // above report only larger excesses.
            c = std::fmin(1.0f, std::fmax(-1.0f, c));
            // acos(-1) gives a half turn: 32768 wraps to -32768 rather than overflowing.
            info.facing_angle = angle_from_float(std::acos(c) * 32768.0f / 3.14159265358979323846f);
            info.wall_height = pc->top_height;
            // The subtraction wraps in 16 bits: an angle of 0x4000 stays 0x4000, while 0 becomes
            // -32768.
            info.wall_angle = int16_t(uint16_t(0x8000 - int32_t(pc->angle)));
        }
        // The second query also accepts attribute bit 18, so wall_range can be shorter than
        // wall_distance. It reuses contact, which is why wall_info must be filled first.
        const int32_t range_poly = field_coli_nearest_wall(contact, end, start, 0x40200u);
        k.wall_range[q] = range_poly >= 0 ? horizontal_distance(s.place.base_position, contact) : 1000.0f;
    }
}

void RobImpl::choose_wall_classes()
{
    RobState& s = state;
    RobShapeBlock& k = s.shape;
    const RobResults& r = s.results;
    // The ordinary case: bit 14 is admitted only under the conditions in which wall_pass merges
    // bit-14 pushes, and a fighter with none of the listed spheres above floor gets the bit-16
    // set.
    if (!r.ring_out && !r.edge_stagger && !r.edge_event_b && !r.edge_land && !coli_down(s)) {
        if (mflag(s, 120))
            k.wall_class_mask = 0;
        else if ((k.floor_mask & 0xfc30ffffu) == 0)
            k.wall_class_mask = 0xb0000;
        else if (!k.wall17_skip && !(s.flags1 & 0x40) && !k.wall_release)
            k.wall_class_mask = 0xa0200;
        else
            k.wall_class_mask = 0xa4200;
        return;
    }
    if (mflag(s, 52) && !coli_airborne(s)) {
        k.wall_class_mask = 0x84200;
    } else {
        const bool t = mflag(s, 28);
        const float frame = s.mot.motion_frame;
        const float push_end = s.head.push_end;
        const bool air = coli_airborne(s);
        const float left = s.action.air_frames_left;
        // When keep is set, the mask of the previous frame stays in force; otherwise the first
        // matching case decides, with 0xb0000 as the default.
        bool keep = false;
        uint32_t mask = 0xb0000;
        if (t && frame <= push_end)
            mask = 0x20000;
        else if (t && !air && left > 3.0f)
            keep = true;
        else if (t && r.edge_stagger && frame <= push_end)
            mask = 0x20000;
        else if (r.ring_out && t && !(frame > push_end && mflag(s, 6)) && frame < coli_landing_frame(s))
            mask = 0x20000;
        else if (r.ring_out && t && left > 3.0f)
            keep = true;
        if (!keep) k.wall_class_mask = mask;
    }
    // Contact with the opponent turns 0x20000 into 0x30000. Having bit 16 without bit 9 also makes
    // wall_pass apply the whole push at once instead of 60 % of it.
    if (k.push_contact_count != 0 && !(k.wall_class_mask & ((1u << 9) | (1u << 14)))) k.wall_class_mask |= 1u << 16;
}
