// The dynamic instance node: an instance moved by its owner, with a motion record.
#include "ct/qel_ct_node_dynamic_instance.h"

#if KOVRA_OPTIMIZED

#include <cmath>
#include <cstring>

#include "ct/qel_ct_transform.h"
#include "sl/qel_sl_log.h"
#include "qel_ct_vector.h"

namespace qel {

using namespace ctv;

namespace {

// Gives a placed instance one motion record, so that its velocity is known as well as its
// position. The owner moves it with a matrix or with a position and rotation; either way the input
// is checked, compared with the current pose, turned into velocities by record_move and only then
// applied by place. A pose that is nearly the same goes to hold, which clears the velocities and
// leaves the node where it is. Velocities can also be set directly or cleared without moving the
// node. The moving bit in state_flags and bit 0 of the word in velocity.w are kept in step with
// these calls.
constexpr uint32_t kDynamicKind = 0x40000;
constexpr uint32_t kMoving = 0x40000;
constexpr uint32_t kDynamic = 0x1000000;
constexpr float kStill = 0x1p-16f;
constexpr const char* kSourcePath = "sdk/qel_lib4/source/ct/qel_ct_node_dynamic_instance";

bool finite4(v4 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w); }
// An absolute limit of about 0.0000153. A NaN on either side makes the result false.
bool near(float a, float b) { return std::fabs(a - b) <= kStill; }

float word_as_float(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

uint32_t float_as_word(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

}  // namespace

// The zeroed record is given the identity rotation, so that it holds a valid pose before
// initialize has run.
ct_node_dynamic_instance::ct_node_dynamic_instance() : motion{}
{
    motion.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    state_flags |= kDynamic;
}

// The last two parameters are unnamed and have no effect.
ct_node_dynamic_instance* ct_node_dynamic_instance::create(const sl::handle_t* child_handle, const mm::float4x4* m,
                                                           const void*, uint32_t)
{
    return ct_create_node<ct_node_dynamic_instance>(child_handle, m);
}

// The base class sets child, which the kind below is built from, so it must succeed first. Any
// negative result from it is returned as E_FAIL.
HRESULT ct_node_dynamic_instance::initialize(const sl::handle_t* child_handle, const mm::float4x4* m)
{
    if (ct_node_instance::initialize(child_handle, m) < 0) return E_FAIL;
    // The child's kind is kept and only the dynamic bit is added, so the kind still tells what is
    // placed.
    kind = child->kind | kDynamicKind;
    // The w lane holds the handle as raw bits and not a coordinate. Every later write of the
    // position puts it back.
    motion.position = with_w(m->r[3], word_as_float(handle));
    motion.rotation = mm::quat_from_matrix(*m);
    state_flags &= ~kMoving;
    motion.velocity.w = 0.0f;
    return 0;
}

// Guards the operations that write the motion record. The line number is a constant chosen by each
// caller, which tells the reports apart.
bool ct_node_dynamic_instance::check_kind(int line) const
{
    if (kind & kDynamicKind) return true;
    if (sl::check_enabled(sl::check_kind::ASSERT)) sl::check_failed(sl::check_kind::ASSERT, kSourcePath, line);
    return false;
}

// Marks the node as still. The flag word is written anew with only the caller's flag in bit 8, so
// it is 0x100 or 0. The pose is not touched, so small steps that are each held add up against it
// until one exceeds the limit.
void ct_node_dynamic_instance::hold(bool user_flag)
{
    motion.velocity = with_w(v4{}, word_as_float(uint32_t(user_flag) << 8));
    motion.angular_velocity = v4{};
    state_flags &= ~kMoving;
}

// Derives the velocities from the step between the recorded pose and the new one, then stores the
// new pose. It must run once per move, since a second call would measure from the pose just
// stored.
void ct_node_dynamic_instance::record_move(v4 p, v4 q, float rate, bool user_flag)
{
    const v4 o = motion.rotation;
    const uint32_t flags = float_as_word(motion.velocity.w);
    // Both velocities are computed before anything is stored, because they need the old position
    // and rotation. A shift of 0.25 at rate 60 gives a velocity of 15.
    const v4 angular = ct_angular_velocity(o, q, rate);
    const v4 velocity = (p - motion.position) * rate;
    // Replaces bit 8 with the caller's flag, sets the moving bit and keeps the others: 0x100
    // becomes 0x1 when the flag is false. The w lane of the difference is made from handle bits,
    // so it has to be overwritten here.
    motion.velocity = with_w(velocity, word_as_float((flags & ~0x100u) | (uint32_t(user_flag) << 8) | 1u));
    motion.angular_velocity = angular;
    motion.position = with_w(p, word_as_float(handle));
    motion.rotation = q;
}

// Applies a pose that the caller has already checked. The inverse and the bounds follow the world
// matrix and must be renewed with it, or queries would use the old place.
void ct_node_dynamic_instance::place(const mm::float4x4& m)
{
    world = m;
    mm::matrix_inverse_rigid(&world_inverse, world);
    update_bounds();
    state_flags |= kMoving;
}

// Returns 0 if the node moved and 1 if it did not, whether the matrix was refused or nearly the
// same. All sixteen values are compared and checked, the last column included.
int32_t ct_node_dynamic_instance::set_world(const mm::float4x4* m, float rate, bool user_flag)
{
    if (!check_kind(83)) return 1;
    bool same = true;
    bool finite = true;
    for (int i = 0; i < 4; ++i) {
        const v4 a = m->r[i], b = world.r[i];
        same = same && near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z) && near(a.w, b.w);
        finite = finite && finite4(a);
    }
    // A refused matrix leaves pose, velocities and flags exactly as they were, whereas a nearly
    // equal one resets the velocities through hold.
    if (!finite) return 1;
    if (same) {
        hold(user_flag);
        return 1;
    }
    const v4 q = mm::matrix_to_quat(m->r[0], m->r[1], m->r[2], 1.0f);
    // An all-zero quaternion means that the rows give no rotation, and such a matrix is refused
    // before anything is written.
    if (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 0.0f) return 1;
    // The motion record comes before place and is built from the same matrix, so record and world
    // matrix describe one pose.
    record_move(m->r[3], mm::quat_from_matrix(*m), rate, user_flag);
    place(*m);
    return 0;
}

// The same contract as set_world, with the same return values, but the pose is compared with the
// motion record and not with the world matrix.
int32_t ct_node_dynamic_instance::set_position_rotation(const v4* position, const v4* rotation, float rate,
                                                        bool user_flag)
{
    if (!check_kind(157)) return 1;
    const v4 p = *position, q = *rotation;
    // The w lane of the position is ignored here and in the comparison below, so the caller may
    // leave anything in it. A rotation of all zeroes is refused because it describes no turn.
    if (!finite4(with_w(p, 0.0f)) || !finite4(q) || (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 0.0f))
        return 1;
    const v4 o = motion.position, r = motion.rotation;
    if (near(p.x, o.x) && near(p.y, o.y) && near(p.z, o.z) && near(q.x, r.x) && near(q.y, r.y) && near(q.z, r.z) &&
        near(q.w, r.w)) {
        hold(user_flag);
        return 1;
    }
    record_move(p, q, rate, user_flag);
    mm::float4x4 m;
    mm::quat_to_matrix(&m, q);
    // The translation row needs 1 in its w lane to form an affine matrix, whatever the caller's
    // position held there.
    m.r[3] = with_w(p, 1.0f);
    place(m);
    return 0;
}

// Records velocities without changing the pose; nothing here moves the node along them. The return
// value is 0 whether or not the kind check passes.
int32_t ct_node_dynamic_instance::set_velocity(const v4* velocity, const v4* angular_velocity)
{
    if (!check_kind(230)) return 0;
    const v4 v = *velocity, w = *angular_velocity;
    // All eight components must be exactly zero, the w lanes included, so a value in w alone marks
    // the node as moving.
    const bool still = v.x == 0.0f && v.y == 0.0f && v.z == 0.0f && v.w == 0.0f && w.x == 0.0f && w.y == 0.0f &&
                       w.z == 0.0f && w.w == 0.0f;
    // The word is replaced and not merged, which drops the flag in bit 8.
    motion.velocity = with_w(v, word_as_float(still ? 0u : 1u));
    motion.angular_velocity = with_w(w, 0.0f);
    if (still) state_flags &= ~kMoving;
    else state_flags |= kMoving;
    return 0;
}

// Unlike hold, this clears the whole flag word, including the caller's flag in bit 8. The pose
// stays.
int32_t ct_node_dynamic_instance::stop()
{
    if (!check_kind(252)) return 0;
    motion.velocity = v4{};
    motion.angular_velocity = v4{};
    state_flags &= ~kMoving;
    return 0;
}

// One record serves the whole node, so the index is ignored and the result is never null. It
// points into the node and is valid only while the node lives.
const ct::motion_t* ct_node_dynamic_instance::get_shape_motion(uint32_t) { return &motion; }

const ct::motion_t* ct_node_dynamic_instance::get_motion(uint32_t) { return &motion; }

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
