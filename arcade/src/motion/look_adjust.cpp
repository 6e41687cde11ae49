// Head tracking, limb retargeting and leg grounding: corrections of a computed pose to the
// scene, run by the fighter after the matrices.
#include <algorithm>
#include <cmath>

#include "arcade/src/motion/motion.h"
#include "arcade/src/render/debug_draw.h"
#include "arcade/src/motion/motion_systems.h"
#include "arcade/src/stage/stage_floor.h"
#include "port/frame_timer.h"

namespace {

using prj::vecmath::Point3;
using prj::vecmath::Quaternion;

constexpr float kPi = 3.1415927f;

constexpr float deg(float d) { return d * kPi / 180.0f; }

// Look limits of one character, in radians.
struct LookLimits {
    // The pitch, yaw, hold and eye fields are angles, while factor_down and factor_up are plain
    // ratios that say how much pitch is lost as the yaw nears its limit.
    float pitch_min, pitch_max, yaw_limit, hold_range, eye_a, eye_b, factor_down, factor_up;
};

constexpr LookLimits row(float yaw, float hold, float eye_a, float eye_b, float up)
{
    return {deg(-60.0f), deg(35.0f), deg(yaw), deg(hold), deg(eye_a), deg(eye_b), 0.3f, up};
}

// Indexed by chara_id. apply_chara_adjust turns away ids of 21 and up, so the table size and that
// check must change together.
constexpr LookLimits kLookLimits[21] = {
    row(70, 150, 35, 25, 0.95f), row(75, 150, 30, 25, 0.95f), row(60, 150, 30, 25, 0.95f),
    row(65, 150, 30, 25, 0.95f), row(70, 150, 35, 25, 0.95f), row(75, 150, 30, 15, 0.95f),
    row(80, 150, 30, 25, 0.95f), row(70, 150, 40, 30, 0.45f), row(75, 150, 30, 25, 0.45f),
    row(75, 150, 30, 20, 0.95f), row(70, 150, 35, 15, 0.95f), row(70, 150, 35, 25, 0.95f),
    row(70, 150, 30, 20, 0.95f), row(75, 150, 30, 25, 0.95f), row(70, 150, 30, 25, 0.95f),
    row(70, 150, 30, 20, 0.95f), row(70, 120, 40, 25, 0.95f), row(75, 150, 35, 25, 0.95f),
    row(75, 150, 35, 25, 0.95f), row(75, 150, 35, 25, 0.95f), row(75, 150, 35, 25, 0.95f),
};

const float kYawRate = deg(10.0f);
const float kPitchRate = deg(5.0f);
const float kEyeRate = deg(15.0f);
// A target more than 75 degrees out of the neck's xy plane has no dependable yaw, and this cosine
// is the threshold for that test.
const float kCone = std::cos(deg(75.0f));
const float kHoldStep = deg(20.0f);

LookDebugRecord g_look_debug[2];
MotVec3 g_axis_x;
MotVec3 g_axis_y;

MotVec3 translation_of(const MotMat4& m) { return MotVec3(m.m[3], m.m[7], m.m[11]); }

MotVec3 transform_point(const MotMat4& m, const MotVec3& p)
{
    Point3<float> out;
    m.transform_point(Point3<float>(p), out);
    return MotVec3(out);
}

MotMat4 inverse(const MotMat4& m)
{
    MotMat4 inv = m;
    invert_motion_matrix(inv, false);
    return inv;
}

float xy_length(const MotVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// One tracked angle: its target this update, the angle of the last update and the angle kept
// while easing out; the applied angle comes back.
float smooth_angle(float target, float& last, float& hold, float rate, uint8_t limited, bool easing, bool active)
{
    // Easing bypasses the rate limit because look_weight already does the smoothing. Once the look
    // is released, the held angle is returned, so the head fades out from where it was looking.
    if (easing) {
        last = target;
        if (active) {
            hold = target;
            return target;
        }
        return hold;
    }
    float w = target;
    // The step takes the short way round: from -170 to 170 degrees the difference is -20, and a
    // rate of 10 moves the angle to -180.
    if (limited) w = last + std::fmax(-rate, std::fmin(rate, wrap_angle_diff(target, last)));
    last = hold = w;
    return w;
}

}  // namespace

void static_objects_motion()
{
    g_axis_x.set(1.0f, 0.0f, 0.0f);
    g_axis_y.set(0.0f, 1.0f, 0.0f);
    for (LookDebugRecord& r : g_look_debug) {
        r.target.set(0.0f, 0.0f, 0.0f);
        for (MotMat4& m : r.matrices) m.set_zero();
    }
}

const LookDebugRecord* get_look_debug_record(uint32_t player) { return player < 2 ? &g_look_debug[player] : nullptr; }

void Motion::draw_look_debug()
{
    if (const LookDebugRecord* r = get_look_debug_record(player_index)) {
        const float target[3] = {r->target.x, r->target.y, r->target.z};
        dbg_draw_sphere_at(target, 0.02f);
        for (const MotMat4& m : r->matrices) dbg_draw_axes(&m);
    }
    for (int32_t node : {74, 104}) {
        MotMat4 m;
        m.set_identity();
        get_node_matrix(node, &m);
        dbg_draw_axes(&m);
    }
}

float wrap_angle_diff(float a, float b)
{
    // One correction is enough only while the inputs differ by less than three pi, as two angles
    // within plus or minus pi do. For 3.0 and -3.0 the difference 6.0 becomes about -0.283.
    float d = a - b;
    if (double(d) > 3.141592653589793) {
        d = float(double(d) - 6.283185307179586);
    } else if (double(d) < -3.141592653589793) {
        d = float(double(d) + 6.283185307179586);
    }
    return d;
}

Quaternion<float> quat_from_axis_angle(const MotVec3& axis, float angle)
{
    // The axis need not have unit length, since a copy is normalized here.
    MotVec3 n = axis;
    normalize_vec3(n);
    const float s = std::sin(angle / 2.0f);
    return Quaternion<float>(n.x * s, n.y * s, n.z * s, std::cos(angle / 2.0f));
}

void rotate_matrix_axis_angle(MotMat4& m, const MotVec3& axis, float angle)
{
    Quaternion<float> q = quat_from_axis_angle(axis, angle);
    Quaternion<float> r;
    m.get(r);
    q.mul(q, r);
    m.set_rotation_scale(q);
}

void Motion::clear_look()
{
    look_target.set(0.0f, 0.0f, 0.0f);
    look_active = look_easing = 0;
    for (uint8_t& r : rate_limits) r = 0;
    look_weight = 0.0f;
    head_yaw = head_pitch = eye12_yaw = eye13_yaw = 0.0f;
    head_yaw_hold = head_pitch_hold = eye12_hold = eye13_hold = 0.0f;
    leg_ground[0] = leg_ground[1] = LegGroundState{};
    look_side = 0;
}

// Sets or, with a null point, releases the target that apply_chara_adjust tracks. The weight moves
// per call and not per step: an eased look takes eight calls from 0 to 1, an eased release four
// calls back to 0.
void Motion::look_at_point(const MotVec3* point, uint8_t ease)
{
    if (point) {
        look_easing = ease;
        if (ease) {
            look_weight += 0.125f;
            if (look_weight >= 1.0f || motion_is_zero(look_weight - 1.0f)) {
                look_easing = 0;
                look_weight = 1.0f;
            }
        } else {
            look_weight = 1.0f;
        }
        look_active = 1;
        float* t = &look_target.x;
        const float* p = &point->x;
        // The stored target trails the point inside a box of 0.1 per axis. With the point at 1.0,
        // a stored 0.0 jumps to 0.9, while a stored 0.95 stays, so small jitter does not reach the
        // head.
        for (int i = 0; i < 3; ++i) t[i] = std::clamp(t[i], p[i] - 0.1f, p[i] + 0.1f);
        for (uint8_t& r : rate_limits) r = ease;
        return;
    }
    // Releasing a look that is already idle must not start an ease-out, so the flag is taken over
    // only if something was running.
    if (look_active || look_easing) look_easing = ease;
    if (ease) {
        look_weight -= 0.25f;
        if (look_weight <= 0.0f || motion_is_zero(look_weight)) {
            look_easing = 0;
            look_weight = 0.0f;
        }
    } else {
        look_weight = 0.0f;
    }
    look_active = 0;
    for (uint8_t& r : rate_limits) r = 0;
}

// Reads the finished world matrices, turns the head and then blocks 12 and 13 towards the target,
// and rebuilds the world matrices from the changed locals. It therefore has to run after the pose
// has been computed.
void Motion::apply_chara_adjust()
{
    // Only a fighter bound to a character, on a skeleton with the blocks the tracking reads.
    if (chara_id >= 21 || !matrices || block_count <= 97) return;
    Block* b = blocks();
    if (b[10].type < 4 || !root_leaf()) return;
    const LookLimits& lim = kLookLimits[chara_id];
    const bool active = look_active != 0;
    const bool easing = look_easing != 0;

    // The rates scale with step, so an update with a step of 2 may turn the head by 20 degrees
    // instead of 10.
    const float yaw_rate = step * kYawRate;
    const float pitch_rate = step * kPitchRate;
    const float eye_rate = step * kEyeRate;
    float d = lim.yaw_limit;
    float h = -d;

    const MotMat4 n = *b[9].node[0].matrix;
    const MotVec3 e = translation_of(*b[10].node[2].matrix);
    // With no look running, the target is the head's own point, so the stored angles keep
    // following the pose and the next look starts from there.
    const MotVec3 t_world = (active || easing) ? look_target : e;
    const float c12 = std::atan2(b[12].local[0].m[2], b[12].local[0].m[10]);
    const float c13 = std::atan2(b[13].local[0].m[2], b[13].local[0].m[10]);

    // The shoulders' twist against the neck widens the limit on one side.
    const MotVec3 s97 = translation_of(*b[97].node[0].matrix);
    const MotVec3 s70 = translation_of(*b[70].node[0].matrix);
    const float w = wrap_angle_diff(std::atan2(s97.x - s70.x, s97.z - s70.z), std::atan2(n.m[0], n.m[8]));
    // Only one bound moves, and it moves towards zero: with a limit of 70 degrees and w at -20, d
    // becomes 50 while h stays at -70.
    if (w < 0.0f) d += w;
    if (w > 0.0f) h += w;

    const MotMat4 n_inv = inverse(n);
    MotVec3 t = transform_point(n_inv, t_world);
    const MotVec3 e_local = transform_point(n_inv, e);
    // Both lengths are used for scaling or direction below, so a zero one ends the update before
    // any state changes.
    if (motion_is_zero(t.length()) || motion_is_zero(e_local.length())) return;
    // Must be taken before t is rescaled, because the hold range depends on the real distance.
    const float m = xy_length(t);
    const float e_len = e_local.length();
    t.scale(e_len / t.length());
    // After scaling, t is as long as e_local, so this compares direction alone. Inside the cone
    // the last yaw is kept, since atan2 would swing wildly there.
    const float u = xy_length(t) < e_len * kCone ? head_yaw : std::atan2(-t.x, t.y);

    float yaw = u, eye12 = c12, eye13 = c13;
    uint32_t side = 0;
    if (active) {
        // The hold range depends on distance: a 150 degree entry becomes 130 for a target nearer
        // than 0.5 and 170 beyond 1.0.
        float hold = lim.hold_range;
        if (m < 0.5f) hold -= kHoldStep;
        if (m > 1.0f) hold += kHoldStep;
        // Keeps the head from whipping across when the target passes behind. With the head at -70
        // and the target moving from -170 to 170, the yaw stays at -70 until the target comes
        // within the hold range.
        if (u > hold && (h >= head_yaw || look_side == 1)) {
            yaw = h, eye12 = eye12_yaw, eye13 = eye13_yaw, side = 1;
        } else if (u < -hold && (head_yaw >= d || look_side == 2)) {
            yaw = d, eye12 = eye12_yaw, eye13 = eye13_yaw, side = 2;
        } else if (u > d) {
            // The eyes take what the head cannot reach: a target at 90 degrees with a limit of 70
            // leaves 20 for them, clamped further down.
            yaw = d, eye12 = eye13 = u - d, side = 2;
        } else if (u < h) {
            yaw = h, eye12 = eye13 = u - h, side = 1;
        }
    }
    look_side = side;
    const float y0 = yaw;
    const float applied_yaw = smooth_angle(y0, head_yaw, head_yaw_hold, yaw_rate, rate_limits[0], easing, active);

    LookDebugRecord* dbg = player_index < 2 ? &g_look_debug[player_index] : nullptr;
    MotMat4 head = *b[10].node[1].matrix;
    if (dbg) {
        dbg->target = t_world;
        dbg->matrices[0] = head;
        dbg->matrices[3] = n;
    }
    // The turning axis lies halfway between the neck's third matrix column and world up.
    const MotVec3 axis(n.m[2] / 2.0f, (n.m[6] + 1.0f) / 2.0f, n.m[10] / 2.0f);
    // Only the difference to the yaw the pose already has is added: pose 10, applied 30 and weight
    // 0.5 turn the head by 10 degrees.
    rotate_matrix_axis_angle(head, axis, (applied_yaw - std::atan2(-e_local.x, e_local.y)) * look_weight);
    if (dbg) dbg->matrices[1] = head;

    // Pitch is measured in the head frame after the yaw turn, so these two steps cannot be
    // swapped.
    const MotVec3 t_head = transform_point(inverse(head), t_world);
    float pitch = std::atan2(-t_head.z, xy_length(t_head));
    if (active) {
        const float factor = pitch < 0.0f ? lim.factor_down : lim.factor_up;
        // Pitch fades with the wanted yaw. At the full yaw limit, a factor of 0.95 leaves 5
        // percent of it and 0.3 leaves 70 percent.
        pitch *= (lim.yaw_limit - std::fabs(y0) * factor) / lim.yaw_limit;
        pitch = std::clamp(pitch, lim.pitch_min, lim.pitch_max);
    }
    const float applied_pitch =
        smooth_angle(pitch, head_pitch, head_pitch_hold, pitch_rate, rate_limits[1], easing, active);
    head.rotate_y(applied_pitch * look_weight);
    if (dbg) dbg->matrices[2] = head;

    // The turn goes into the head's joint, relative to the chain's first node.
    const MotMat4 keep10 = b[10].local[1];
    MotMat4 base = *b[10].node[0].matrix;
    // Translations are dropped so that the product below is the head's rotation relative to node 0
    // and nothing else.
    base.m[3] = base.m[7] = base.m[11] = 0.0f;
    MotMat4 turned = head;
    turned.m[3] = turned.m[7] = turned.m[11] = 0.0f;
    b[10].local[1].mul(inverse(base), turned);

    // The two blocks have mirrored limits: with 35 and 25, a wanted 40 degrees gives 35 here and
    // 25 for block 13.
    eye12 = std::clamp(eye12, -lim.eye_b, lim.eye_a);
    eye13 = std::clamp(eye13, -lim.eye_a, lim.eye_b);
    const float applied12 = smooth_angle(eye12, eye12_yaw, eye12_hold, eye_rate, rate_limits[2], easing, active);
    const float applied13 = smooth_angle(eye13, eye13_yaw, eye13_hold, eye_rate, rate_limits[3], easing, active);
    const MotMat4 keep12 = b[12].local[0];
    const MotMat4 keep13 = b[13].local[0];
    b[12].local[0].rotate_y((applied12 - c12) * look_weight);
    b[13].local[0].rotate_y((applied13 - c13) * look_weight);

    compute_world_range(10, 65, root_frame(nullptr));
    // The correction is meant to live in the world matrices only. Left in the locals, it would be
    // read as part of the pose by c12 and c13 on the next call.
    b[10].local[1] = keep10;
    b[12].local[0] = keep12;
    b[13].local[0] = keep13;
}

// Both lists hold ascending block indices, none below index, and end with -1. The walk goes
// upwards once, so after {8, 6} it would wait for 6 to the end and skip the remaining entries.
void Motion::retarget_limb(int32_t index, const MotVec3* target, const int32_t* local_list, const int32_t* world_list)
{
    if (!target || !local_list || !world_list || !matrices || index < 0 || uint32_t(index) >= block_count) return;
    Block* b = blocks();
    Block& limb = b[index];
    if (limb.leaf[0]) *limb.leaf[0] = *target;
    if (limb.leaf[1]) *limb.leaf[1] = *target;
    for (MotMat4& m : limb.local) m.set_identity();
    const MotMat4 q = root_frame(nullptr);
    const int32_t* next = local_list;
    for (int32_t i = index; i < int32_t(block_count) && *next != -1; ++i) {
        if (i != *next) continue;
        b[i].evaluate(1, 0, q, b);
        ++next;
    }
    // World matrices come in a second pass, after the listed local evaluations are done.
    next = world_list;
    for (int32_t i = index; i < int32_t(block_count) && *next != -1; ++i) {
        if (i != *next) continue;
        b[i].compute_world(1, q, b);
        ++next;
    }
}

// Returns the lower of the leg's end less offset and a point on the foot block, so a tilted foot
// counts too. The indices are not checked here; ground_leg does that first.
float Motion::get_foot_height(int32_t leg, int32_t foot, float offset, MotVec3* end)
{
    Block* b = blocks();
    const MotVec3 a = translation_of(*b[leg].node[3].matrix);
    const MotVec3 p = transform_point(*b[foot].node[0].matrix, MotVec3(0.01f, -0.05f, 0.0f));
    if (end) *end = a;
    return std::min(a.y - offset, p.y);
}

void Motion::ground_leg(int32_t leg, int32_t foot, float offset, LegGroundState& st)
{
    // A leg chain (type 5 or 6) and its foot block, or nothing.
    if (!matrices || leg < 0 || foot < 0 || uint32_t(std::max(leg, foot)) >= block_count) return;
    Block* b = blocks();
    if (b[leg].type < 5) return;
    MotVec3 a;
    const float lowest = get_foot_height(leg, foot, offset, &a);
    const float floor = get_stage_floor_height(a, offset);
    // A new floor height restarts the blend from the floor tracked until now, so a step in the
    // stage does not make the leg jump.
    if (floor != st.current) {
        st.previous = st.current;
        st.blend = 0.0f;
    }
    st.current = floor;
    const float span = 0.1f * get_frame_rate();
    // The blend lasts a tenth of the frame rate: at 60, a step of 1 adds one sixth. A zero span
    // gives 2.0, which the next test turns into a finished blend without dividing.
    st.blend = motion_is_zero(span) ? 2.0f : st.blend + step / span;
    if (st.blend > 1.0f) {
        st.previous = floor;
        st.blend = 1.0f;
    }
    // The leg is lifted but not pulled down. With lowest 0.02, previous floor 0, new floor 0.12,
    // blend 0.5 and a.y 0.1, the height is 0.15.
    const float height =
        std::max(0.0f, st.previous - lowest) * (1.0f - st.blend) + std::max(0.0f, floor - lowest) * st.blend + a.y;
    const MotVec3 placed(a.x, height, a.z);
    if (b[leg].leaf[0]) *b[leg].leaf[0] = placed;
    if (b[leg].leaf[1]) *b[leg].leaf[1] = placed;
}

void Motion::ground_legs(const MotMat4* root_matrix)
{
    if (!matrices) return;
    MotMat4 q = root_frame(nullptr);
    const float offset = get_skeleton_height_offset(skeleton_id2);
    // The leaf targets must be written before the loop below evaluates the blocks that use them.
    ground_leg(124, 126, offset, leg_ground[0]);
    ground_leg(128, 130, offset, leg_ground[1]);
    Block* b = blocks();
    for (uint32_t i = 124; i <= 137 && i < block_count; ++i) {
        for (MotMat4& m : b[i].local) m.set_identity();
        b[i].evaluate(1, 0, q, b);
    }
    // The blocks are solved in the default root frame, and the caller's root matrix enters only in
    // this world pass.
    compute_world_range(124, 137, root_frame(root_matrix));
}
