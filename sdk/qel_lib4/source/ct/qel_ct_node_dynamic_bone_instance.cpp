// The dynamic bone instance node: a bone instance with a motion record per bone.
#include "ct/qel_ct_node_bone_instance.h"

#if KOVRA_OPTIMIZED

#include <cmath>
#include <cstring>

#include "ct/qel_ct.h"
#include "ct/qel_ct_node_gct.h"
#include "ct/qel_ct_transform.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"
#include "qel_ct_vector.h"

namespace qel {

using namespace ctv;

namespace {

// Adds a motion record to every bone of a bone instance, so that a contact can be given the speed
// of the bone it touches. initialize lets the base class place the bones and then writes a resting
// record for each. update places the bones again and compares each new placement with its record,
// which still holds the earlier pose, to derive the velocities. One flag in state_flags says
// whether any bone moved in the last update, and the base class copies it into hits. Records are
// looked up by shape index or by group number.
constexpr uint32_t kDynamicKind = 0x40000;
// The same value as kDynamicKind but in another word: this one is a bit of state_flags, the other
// a bit of kind.
constexpr uint32_t kMoving = 0x40000;
constexpr uint32_t kDynamic = 0x1000000;
// About 0.0000153, used as an absolute limit for each component of position and rotation.
constexpr float kStill = 0x1p-16f;
constexpr const char* kSourcePath = "sdk/qel_lib4/source/ct/qel_ct_node_dynamic_bone_instance";

float word_as_float(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

uint32_t float_as_word(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// A NaN in either vector fails the comparisons, so it counts as a difference.
bool near4(v4 a, v4 b)
{
    const v4 d = vabs(a - b);
    return d.x <= kStill && d.y <= kStill && d.z <= kStill && d.w <= kStill;
}

}  // namespace

// The dynamic bit stays set for the node's whole life, while the moving bit comes and goes. The
// null pointer covers a node whose initialize fails before the records exist.
ct_node_dynamic_bone_instance::ct_node_dynamic_bone_instance() : motions(nullptr) { state_flags |= kDynamic; }

// Frees only the records. The base destructor runs after this one and gives up the file node and
// the matrix block.
ct_node_dynamic_bone_instance::~ct_node_dynamic_bone_instance()
{
    ct::shared_state* state = ct::current_state();
    if (motions && state && state->allocator) state->allocator->free(motions);
    motions = nullptr;
}

ct_node_dynamic_bone_instance* ct_node_dynamic_bone_instance::create(const sl::handle_t* file,
                                                                     const mm::float4x4* matrices,
                                                                     const uint8_t* bone_map)
{
    return ct_create_node<ct_node_dynamic_bone_instance>(file, matrices, bone_map);
}

// The base class must run first: bone_count sizes the records and bone_matrices supplies the first
// poses. The result is passed on, so success may be 0 or 1.
HRESULT ct_node_dynamic_bone_instance::initialize(const sl::handle_t* file, const mm::float4x4* matrices,
                                                  const uint8_t* bone_map)
{
    const HRESULT placed = ct_node_bone_instance::initialize(file, matrices, bone_map);
    if (placed < 0) return placed;
    // Added to the kind set by the base class, which gives 0xC0010. update and stop_motion test
    // this bit before they touch the records.
    kind |= kDynamicKind;
    ct::shared_state* state = ct::current_state();
    motions = state && state->allocator
                  ? static_cast<ct::motion_t*>(state->allocator->allocate(uint32_t(bone_count * sizeof(ct::motion_t)), 16))
                  : nullptr;
    if (!motions) return E_FAIL;
    for (uint32_t i = 0; i < bone_count; ++i) {
        const mm::float4x4& w = bone_matrices[2 * i];
        ct::motion_t& s = motions[i];
        // The w lane of the position carries the node's handle as raw bits, so comparisons and
        // differences must leave it out.
        s.position = with_w(w.r[3], word_as_float(handle));
        // The identity stays in place if the matrix rows hold no rotation.
        s.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
        ct_unit_rotation(w, &s.rotation);
        // The w lane of the velocity is a word of flags: bit 7 is set, bits 1 to 6 hold the bone
        // number, and bit 0, the moving bit, starts clear. Bone 5 gets 0x8A. The mask of 63 keeps
        // larger numbers from spilling into bit 7 and above.
        s.velocity = with_w(v4{}, word_as_float(((i & 63) << 1) | 0x80u));
        s.angular_velocity = v4{};
    }
    state_flags &= ~kMoving;
    return placed;
}

// Returns true when no bone moved. rate multiplies the change since the recorded pose, so it is
// the inverse of the time step: a shift of 0.5 at rate 60 is recorded as a velocity of 30.
bool ct_node_dynamic_bone_instance::update(const mm::float4x4* matrices, float rate, const uint8_t* bone_map,
                                           uint8_t tag)
{
    if (!(kind & kDynamicKind)) {
        // A node without motion records: reported, nothing written.
        if (sl::check_enabled(sl::check_kind::ASSERT)) sl::check_failed(sl::check_kind::ASSERT, kSourcePath, 82);
        return true;
    }
    // Must come before the loop, which reads the new world matrices. A bone whose matrix was
    // refused as not finite keeps its old one and so comes out as still.
    set_matrices(matrices, bone_map);
    bool any = false;
    for (uint32_t i = 0; i < bone_count; ++i) {
        ct::motion_t& s = motions[i];
        const mm::float4x4& w = bone_matrices[2 * i];
        const uint32_t flags = float_as_word(s.velocity.w);
        const float handle_word = s.position.w;
        // Starting from the recorded rotation means that rows without a rotation count as no turn.
        v4 q = s.rotation;
        ct_unit_rotation(w, &q);
        const v4 p = with_w(w.r[3], 0.0f);
        // A still bone keeps its recorded pose, so slow drift adds up until it shows. With steps
        // of 0.00001 the first is within the limit, but the second is measured as 0.00002 and
        // counts as a move.
        if (near4(q, s.rotation) && near4(p, with_w(s.position, 0.0f))) {
            // Clears the moving bit and the old tag bit and puts in the new tag from bit 8 up,
            // leaving the bone number alone. For bone 5 and tag 1 a still bone has 0x18A and a
            // moving one 0x18B.
            s.velocity = with_w(v4{}, word_as_float((flags & ~0x101u) | (uint32_t(tag) << 8)));
            s.angular_velocity = v4{};
            s.position.w = handle_word;
            continue;
        }
        any = true;
        // Both velocities are differences against the old pose, so they have to be worked out
        // before position and rotation are overwritten.
        s.angular_velocity = ct_angular_velocity(s.rotation, q, rate);
        s.velocity = with_w((p - with_w(s.position, 0.0f)) * rate, word_as_float((flags & ~0x100u) | 1u | (uint32_t(tag) << 8)));
        s.position = with_w(p, handle_word);
        s.rotation = q;
    }
    // One moving bone is enough to mark the whole node as moving.
    if (any) state_flags |= kMoving;
    else state_flags &= ~kMoving;
    return !any;
}

// Sets all velocities to zero but leaves the poses, so the next update measures from where the
// bones were last recorded. Bone number and bit 7 survive: 0x18B becomes 0x8A. The result is 1 on
// every path.
int32_t ct_node_dynamic_bone_instance::stop_motion()
{
    if (!(kind & kDynamicKind)) {
        if (sl::check_enabled(sl::check_kind::ASSERT)) sl::check_failed(sl::check_kind::ASSERT, kSourcePath, 82);
        return 1;
    }
    for (uint32_t i = 0; i < bone_count; ++i) {
        ct::motion_t& s = motions[i];
        s.velocity = with_w(v4{}, word_as_float(float_as_word(s.velocity.w) & ~0x101u));
        s.angular_velocity = v4{};
    }
    state_flags &= ~kMoving;
    return 1;
}

// Finds the record by way of the group number in the shape's word. Without groups the one record
// answers for every index. An index past the file's shapes, or a group without a bone, gives null,
// so callers must check.
const ct::motion_t* ct_node_dynamic_bone_instance::get_shape_motion(uint32_t index)
{
    if (!motions) return nullptr;
    if (!bone_source) return &motions[0];
    if (index >= child->shape_count) return nullptr;
    const uint32_t group = (child->header->shapes()[index].word >> 22) & 63;
    return group < bone_count ? &motions[group] : nullptr;
}

// Here the argument is the group number itself, not a shape index.
const ct::motion_t* ct_node_dynamic_bone_instance::get_motion(uint32_t group)
{
    return motions && group < bone_count ? &motions[group] : nullptr;
}

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
