// The spring-bone chain: set-up from the object's node data, the per-step simulation and the
// rest pose.
#include "arcade/src/cloth/osage.h"

#include <cmath>

#include "arcade/src/cloth/cloth_math.h"
#include "arcade/src/effect/effect_ripple.h"
#include "arcade/src/stage/stage_task.h"
#include "fw/prj/prj_numeric.h"

using cloth_math::add;
using cloth_math::mul;
using cloth_math::sub;

namespace {

// Fixed switches and factors of the chains.
constexpr bool kChainsOn = true;
constexpr bool kLinksOn = true;
constexpr bool kFreeFallAlways = false;
constexpr float kDampingFactor = 1.0f;
constexpr float kLinkFactor = 1.0f;
constexpr float kUnderWaterGravity = -0.1f;
constexpr float kFloorProbeLift = 0.2f;
// Compared with the floor height after the chain's radius is added; at or above this value the
// floor test is skipped.
constexpr float kNoFloorAbove = 1001.0f;
constexpr float kDegToRad = 0.017453292f;
constexpr float kMaxLimitDegrees = 179.0f;
constexpr float kOpenLimit = 3.1415927f;
constexpr uint32_t kBoneIndexMask = 0x7fff;

// The gravity term of node position a toward neighbour b.
MotVec3 osage_gravity_term(const MotVec3& a, const MotVec3& b, float g)
{
    // The result is plain gravity (0, -g, 0) plus -g * d.y along the segment. With g above 0, a
    // level segment gives (0, -g, 0) and one hanging straight down gives (0, -2g, 0). Swapping a
    // and b gives the same term, because d enters twice.
    MotVec3 d = sub(a, b);
    // A segment no longer than |g| has no dependable direction, so its y is replaced by g before
    // normalizing; coincident nodes then still get a vertical one when g is not 0.
    if (d.length() <= std::fabs(g)) d.y = g;
    normalize_vec3(d);
    return MotVec3(-g * d.y * d.x, -g - g * d.y * d.y, -g * d.y * d.z);
}

float osage_clamp(float v, float limit) { return v < -limit ? -limit : (v > limit ? limit : v); }

void osage_set_identity(MotMat4* m)
{
    if (m) m->set_identity();
}

}  // namespace

Osage::Osage()
{
    // clear() leaves root_transform alone, so the constructor has to fill it.
    root_transform.position.set(0.0f, 0.0f, 0.0f);
    root_transform.rotation.set(0.0f, 0.0f, 0.0f);
    for (float& s : root_transform.scale) s = 1.0f;
    clear();
}

void Osage::clear()
{
    nodes.clear();
    tail = JOINT_NODE{};
    collision = nullptr;
    wind.set(0.0f, 0.0f, 0.0f);
    rest_rotation.set(0.0f, 0.0f, 0.0f);
    // Zero limits would hold the chain rigid along its rest direction; setup opens them again
    // right after its own clear().
    angle_limit_a = 0.0f;
    angle_limit_b = 0.0f;
    radius = 0.0f;
    friction = 0.0f;
    wind_scale = 0.0f;
    air_resistance = 0.0f;
    angle_mode = 0;
}

void Osage::clear_nodes()
{
    clear();
    std::vector<JOINT_NODE>().swap(nodes);
}

void Osage::setup(const OsageNodeData& data, const OsageJointData* joints, size_t joint_count, Node* bones,
                  size_t bone_count)
{
    // This drops the springs, radius, friction, wind, shape list and angle mode too, so the
    // setters have to be called after setup. Node pointers taken earlier, including links held by
    // other chains, are stale from here on.
    clear();
    root_transform.position = MotVec3(data.position);
    root_transform.rotation = MotVec3(data.rotation);
    for (float& s : root_transform.scale) s = 1.0f;
    angle_limit_a = kOpenLimit;
    angle_limit_b = kOpenLimit;

    // Every bone and joint the chain names must exist; otherwise the chain stays empty.
    const uint32_t n = data.child_count;
    // Only the low 15 bits of an id select the record, so 0x8003 means bone 3.
    auto bone_at = [&](uint32_t id) -> Node* {
        const uint32_t i = id & kBoneIndexMask;
        return bones && i < bone_count ? &bones[i] : nullptr;
    };
    // These checks run before a bone record is touched, so a refused chain leaves parents and
    // matrices as they were.
    if (n == 0 || !joints || n > joint_count) return;
    Node* root_bone = bone_at(data.root_id);
    Node* tail_bone = bone_at(data.tail_id);
    if (!root_bone || !tail_bone) return;
    for (uint32_t j = 0; j < n; ++j)
        if (!bone_at(joints[j].bone)) return;

    nodes.reserve(n + 1);
    JOINT_NODE root{};
    root.child_length = joints[0].length;
    root.bone = root_bone;
    root.extra_matrix = root_bone->matrix;
    osage_set_identity(root_bone->matrix_unscaled);
    nodes.push_back(root);
    for (uint32_t j = 0; j < n; ++j) {
        JOINT_NODE node{};
        node.length = joints[j].length;
        // Joint lengths 2, 3, 4 give the root child length 2 and the nodes child lengths 3, 4, 4.
        // The last node repeats its own length, which place_tail uses to reach the chain's end.
        node.child_length = j + 1 < n ? joints[j + 1].length : joints[j].length;
        node.damping = 1.0f;
        node.bone = bone_at(joints[j].bone);
        node.extra_matrix = node.bone->matrix;
        node.bone->parent = nodes.back().bone;
        nodes.push_back(node);
    }
    // The tail stays outside nodes, so the simulation passes do not move it; place_tail derives
    // its matrix from the last bone.
    tail = nodes.back();
    tail.bone = tail_bone;
    tail.extra_matrix = tail_bone->matrix;
    tail_bone->parent = nodes.back().bone;
    osage_set_identity(tail_bone->matrix_unscaled);

    wind.set(0.0f, 0.0f, 0.0f);
    MotMat4 identity;
    identity.set_identity();
    // Springs are still 0 here, so gravity alone gives the direction of this first pose; a later
    // set_spring shows from the next step or reset_pose.
    reset_pose(identity, MotVec3(1.0f, 1.0f, 1.0f), false);
}

void Osage::set_spring(float first, float ratio)
{
    float spring = first;
    for (size_t i = 1; i < nodes.size(); ++i) {
        nodes[i].spring = spring;
        spring *= ratio;
    }
}

// A value of 1 means no drag and lower values mean more: with no air resistance, 0.9 takes a tenth
// of the velocity per frame step.
void Osage::set_air_damping(float damping)
{
    for (size_t i = 1; i < nodes.size(); ++i) nodes[i].damping = damping;
}

void Osage::set_rest_rotation(float y_degrees, float z_degrees)
{
    rest_rotation.y = y_degrees * kDegToRad;
    rest_rotation.z = z_degrees * kDegToRad;
}

void Osage::set_angle_limits(float a_degrees, float b_degrees)
{
    // 180 degrees ends up as about 3.124 radians, slightly tighter than the fully open limit setup
    // leaves.
    angle_limit_a = (a_degrees >= 180.0f ? kMaxLimitDegrees : a_degrees) * kDegToRad;
    angle_limit_b = (b_degrees >= 180.0f ? kMaxLimitDegrees : b_degrees) * kDegToRad;
}

void Osage::set_wind_record(const float* w)
{
    if (w)
        wind.set(w[0], w[1], w[2]);
    else
        wind.set(0.0f, 0.0f, 0.0f);
}

JOINT_NODE* Osage::get_node(size_t n)
{
    if (n < nodes.size()) return &nodes[n];
    // On an empty chain n = 0 already lands here, so a non-null result does not prove that the
    // chain has nodes.
    if (n == nodes.size()) return &tail;
    return nullptr;
}

void Osage::root_frame(const MotMat4& root, const MotVec3& scale, MotMat4& frame, MotVec3& rest_dir)
{
    // The scale stretches only the root offset and is kept out of the frame. Callers must have
    // checked that nodes is not empty.
    const MotVec3 p(scale.x * root_transform.position.x, scale.y * root_transform.position.y,
                    scale.z * root_transform.position.z);
    nodes[0].position = cloth_math::point(root, p);
    frame = root;
    frame.translate(p.x, p.y, p.z);
    frame.rotate_z(root_transform.rotation.z);
    frame.rotate_y(root_transform.rotation.y);
    frame.rotate_x(root_transform.rotation.x);
    // The rest rotation comes after the root's own rotation, so it turns about the already rotated
    // axes. The chain runs along the frame's X axis, which becomes rest_dir.
    frame.rotate_z(rest_rotation.z);
    frame.rotate_y(rest_rotation.y);
    frame.rotate_x(rest_rotation.x);
    rest_dir = cloth_math::vector(frame, MotVec3(1.0f, 0.0f, 0.0f));
}

bool Osage::clamp_angles(MotMat4& frame, const MotVec3& l) const
{
    // Turns the frame so that its X axis points at l, as far as the limits allow. In mode 0, l =
    // (1, 1, 0) asks for 45 degrees about Z; with angle_limit_b at 30 degrees the frame turns 30
    // and the result is true, telling simulate_core that the node is off the axis.
    const float a = angle_limit_a, b = angle_limit_b;
    float ty, tz;
    if (angle_mode == 1) {
        ty = std::atan2(-l.z, l.x);
        tz = std::atan2(l.y, std::sqrt(l.x * l.x + l.z * l.z));
        frame.rotate_y(osage_clamp(ty, a));
        frame.rotate_z(osage_clamp(tz, b));
    } else {
        tz = std::atan2(l.y, l.x);
        ty = std::atan2(-l.z, std::sqrt(l.x * l.x + l.y * l.y));
        frame.rotate_z(osage_clamp(tz, b));
        frame.rotate_y(osage_clamp(ty, a));
    }
    return ty > a || ty < -a || tz > b || tz < -b;
}

void Osage::write_bone(JOINT_NODE& node, const MotMat4& frame, const MotVec3& scale)
{
    if (node.bone) {
        node.bone->transform.scale_accum = scale;
        if (node.bone->matrix_unscaled) *node.bone->matrix_unscaled = frame;
    }
    if (node.extra_matrix) {
        *node.extra_matrix = frame;
        // Scale goes only into this copy; the unscaled frame is carried on, so scale does not
        // compound from bone to bone.
        node.extra_matrix->scale(scale.x, scale.y, scale.z);
    }
}

void Osage::place_tail(const MotVec3& scale)
{
    if (nodes.empty() || !tail.extra_matrix) return;
    const JOINT_NODE& last = nodes.back();
    if (!last.bone || !last.bone->matrix_unscaled) return;
    // Needs the last bone's matrix from the same update, so place_tail must follow the node loop.
    // The tail takes over that bone's orientation.
    MotMat4 a = *last.bone->matrix_unscaled;
    a.translate(scale.x * last.child_length, 0.0f, 0.0f);
    if (tail.bone) {
        if (tail.bone->matrix_unscaled) *tail.bone->matrix_unscaled = a;
        tail.bone->transform.scale_accum = scale;
    }
    *tail.extra_matrix = a;
    tail.extra_matrix->scale(scale.x, scale.y, scale.z);
}

void Osage::simulate(const MotMat4& root, const MotVec3& scale, float dt) { simulate_core(root, scale, dt, false); }

void Osage::simulate_core(const MotMat4& root, const MotVec3& scale, float dt, bool free_fall)
{
    // Written as !(dt > 0) so that a NaN step is refused as well; a zero step would make k
    // infinite.
    if (nodes.empty() || !(dt > 0.0f) || !kChainsOn) return;
    const float k = 1.0f / dt;
    MotMat4 frame;
    MotVec3 rest_dir;
    root_frame(root, scale, frame, rest_dir);
    const MotVec3 probe(nodes[0].position.x, nodes[0].position.y + kFloorProbeLift, nodes[0].position.z);
    const float probe_xyz[3] = {probe.x, probe.y, probe.z};
    // One height, sampled at the root, serves the whole chain. Adding the radius here lets node
    // centres be compared with it directly.
    const float floor = stage_outside_ring(probe_xyz) + radius;
    const float water = effect_ripple_get_water_level() + radius;
    const float contact_factor = (1.0f - air_resistance) * friction;
    const float gravity = prj::tiny_float_constant();
    const size_t last = nodes.size() - 1;
    const MotVec3 wind_force = mul(wind, wind_scale);

    // Forces: velocities only.
    for (size_t i = 1; i <= last; ++i) {
        JOINT_NODE& n = nodes[i];
        float g = gravity;
        const float pos[3] = {n.position.x, n.position.y, n.position.z};
        // A node counts as under water once its centre is less than radius above the surface; its
        // gravity then becomes a tenth as strong and reversed.
        if (water > n.position.y && !stage_outside_ring_margin(pos, radius)) g = gravity * kUnderWaterGravity;
        MotVec3 gterm = osage_gravity_term(n.position, nodes[i - 1].position, g);
        // Inner nodes average the terms of both their segments; the last node has only one.
        // Positions must not change in this loop, since each node reads its neighbours.
        if (i < last) gterm = mul(add(gterm, osage_gravity_term(n.position, nodes[i + 1].position, g)), 0.5f);
        float h = (1.0f - kDampingFactor * n.damping) * (1.0f - air_resistance);
        // In free fall a sinking node is not braked, while a rising one loses its full velocity
        // per frame step.
        if (free_fall || kFreeFallAlways) h = n.velocity.y < 0.0f ? 0.0f : 1.0f;
        const MotVec3 acc = add(sub(add(mul(rest_dir, n.spring), gterm), mul(n.velocity, h)), wind_force);
        n.velocity = add(n.velocity, mul(acc, dt));
    }

    // Integration and the links across chains.
    for (size_t i = 1; i <= last; ++i) {
        JOINT_NODE& n = nodes[i];
        // Kept from before the integration, because the forward pass replaces the velocity with
        // the distance really covered.
        n.prev_position = n.position;
        n.position = add(n.position, mul(n.velocity, dt));
        // The link is one-sided: the other chain's node is read but not moved, so the result
        // depends on which chain steps first.
        if (kLinksOn && n.link) limit_distance(n.position, n.link->position, kLinkFactor * n.link_distance);
    }

    // Backward pass: each node within its child length of the next.
    for (size_t i = last; i-- > 1;) limit_distance(nodes[i].position, nodes[i + 1].position, scale.x * nodes[i].child_length);

    // Forward pass with the running frame.
    for (size_t i = 1; i <= last; ++i) {
        JOINT_NODE& n = nodes[i];
        const MotVec3& prev_node = nodes[i - 1].position;
        const float len = scale.x * n.length;
        // The previous node is already final in this pass. Length, shapes and floor follow in that
        // order, so the floor overrides a shape's push.
        limit_distance(n.position, prev_node, len);
        int32_t contacts = collision ? collide_shapes(n.position, collision, radius) : 0;
        if (floor > n.position.y && floor < kNoFloorAbove) {
            n.position.y = floor;
            ++contacts;
        }
        const bool clamped = clamp_angles(frame, cloth_math::inverse_point(frame, n.position));
        // Must come before the translate below: the bone sits at the previous node and points
        // toward this one.
        write_bone(n, frame, scale);
        // Measured again because a push may have changed the distance. With len 2, a distance of
        // 1.5 is stretched to 2, while 2.3 is kept and the frame follows it.
        float dist = sub(n.position, prev_node).length();
        bool short_segment = false;
        if (dist < len) {
            dist = len;
            short_segment = true;
        }
        frame.translate(dist, 0.0f, 0.0f);
        // Otherwise the frame's origin already coincides with the node. A node moved here is not
        // tested against shapes or floor again in this step.
        if (short_segment || clamped) n.position = cloth_math::translation(frame);
        // Corrections thus feed into the velocity: a move of 0.3 in a step of 0.5 gives 0.6.
        n.velocity = mul(sub(n.position, n.prev_position), k);
        // Friction is the share kept on contact: 0.5 with air resistance 0.2 keeps 0.4 of the
        // velocity, and 0 stops the node.
        if (contacts > 0) n.velocity = mul(n.velocity, contact_factor);
    }

    place_tail(scale);
}

void Osage::reset_pose(const MotMat4& root, const MotVec3& scale, bool use_links)
{
    if (nodes.empty()) return;
    MotMat4 frame;
    MotVec3 rest_dir;
    root_frame(root, scale, frame, rest_dir);
    nodes[0].velocity.set(0.0f, 0.0f, 0.0f);
    const float probe_xyz[3] = {nodes[0].position.x, nodes[0].position.y + kFloorProbeLift, nodes[0].position.z};
    const float floor = stage_outside_ring(probe_xyz) + radius;
    const float gravity = prj::tiny_float_constant();

    MotVec3 q = nodes[0].position;
    for (size_t i = 1; i < nodes.size(); ++i) {
        JOINT_NODE& n = nodes[i];
        MotVec3 d = sub(mul(rest_dir, n.spring), MotVec3(0.0f, gravity, 0.0f));
        normalize_vec3(d);
        // Built on the previous node's corrected position, so a push by a link, shape or the floor
        // shifts the nodes after it too.
        q = add(q, mul(d, scale.x * n.length));
        if (use_links && n.link) limit_distance(q, n.link->position, kLinkFactor * n.link_distance);
        if (collision) collide_shapes(q, collision, radius);
        if (floor > q.y && floor < kNoFloorAbove) q.y = floor;
        n.position = q;
        // prev_position needs no reset, since simulate_core writes it before reading it.
        n.velocity.set(0.0f, 0.0f, 0.0f);
        clamp_angles(frame, cloth_math::inverse_point(frame, q));
        write_bone(n, frame, scale);
    }
    place_tail(scale);
}
