// Constraint blocks: an extension bone placed from other bones' matrices every frame (copy a
// source bone's orientation, aim an axis at a point of the source bone with an optional up
// bone, or sit at the source bone turned toward a second bone).
#include <cmath>
#include <cstring>

#include "arcade/src/objset/skin_blocks.h"
#include "sl/qel_sl_relative_ptr.h"

using prj::vecmath::Matrix4f;

namespace {

// Offsets of the "CNS" record.
constexpr uint32_t kTypeName = 40;
constexpr uint32_t kOwnName = 44;
constexpr uint32_t kNameCount = 48;
constexpr uint32_t kNames = 52;
// The bytes from here on are read by type, so the ranges overlap: Orientation takes three floats
// at 56 to 67, while Direction and Position take their axis at 64 to 75.
constexpr uint32_t kOrientOffsets = 56;
constexpr uint32_t kUpAxis = 64;  // Position: the axis turned toward the second bone
constexpr uint32_t kSecondName = 88;
constexpr uint32_t kAimAxis = 92;
// Position reads 92 as a flag where Direction reads the first float of its aim axis, so these
// offsets hold only once the type is known.
constexpr uint32_t kFlagA = 92;
constexpr uint32_t kOffsetA = 100;
constexpr uint32_t kTarget = 104;
constexpr uint32_t kFlagB = 112;
constexpr uint32_t kOffsetB = 120;

MotVec3 vec_at(const uint8_t* record, uint32_t at)
{
    float f[3];
    std::memcpy(f, record + at, sizeof f);
    return MotVec3(f);
}

uint32_t u32_at(const uint8_t* record, uint32_t at)
{
    uint32_t v;
    std::memcpy(&v, record + at, sizeof v);
    return v;
}

// The stored offset counts from its own field, so the record has to be read in place; a copied
// record would resolve to wrong names.
const char* name_at(const uint8_t* record, uint32_t at)
{
    return qel::sl::relative_ptr_get<const char>(reinterpret_cast<const int32_t*>(record + at));
}

// Matrices are row by row with column vectors: translation sits in elements 3, 7 and 11, and 12 to
// 15 are the bottom row.
MotVec3 translation_of(const Matrix4f& m) { return MotVec3(m.m[3], m.m[7], m.m[11]); }

// M applied to a direction.
MotVec3 turn(const Matrix4f& m, const MotVec3& v)
{
    return MotVec3(m.m[0] * v.x + m.m[1] * v.y + m.m[2] * v.z, m.m[4] * v.x + m.m[5] * v.y + m.m[6] * v.z,
                   m.m[8] * v.x + m.m[9] * v.y + m.m[10] * v.z);
}

MotVec3 apply_point(const Matrix4f& m, const MotVec3& p)
{
    const MotVec3 t = turn(m, p);
    return MotVec3(t.x + m.m[3], t.y + m.m[7], t.z + m.m[11]);
}

// The point in the frame of a rigid matrix: R^T (p - t).
MotVec3 rigid_inverse_point(const Matrix4f& m, const MotVec3& p)
{
    const MotVec3 d(p.x - m.m[3], p.y - m.m[7], p.z - m.m[11]);
    return MotVec3(m.m[0] * d.x + m.m[4] * d.y + m.m[8] * d.z, m.m[1] * d.x + m.m[5] * d.y + m.m[9] * d.z,
                   m.m[2] * d.x + m.m[6] * d.y + m.m[10] * d.z);
}

void set_translation(Matrix4f& m, const MotVec3& t)
{
    m.m[3] = t.x;
    m.m[7] = t.y;
    m.m[11] = t.z;
}

}  // namespace

// Under the column-vector product of turn() this rotates by the negative angle: axis (0, 0, 1), c
// = 0, s = 1 sends (1, 0, 0) to (0, -1, 0). Callers choose the sign of s accordingly.
void axis_angle_matrix(Matrix4f& out, const MotVec3& axis, float c, float s)
{
    MotVec3 k = axis;
    normalize_vec3(k);
    const float t = 1.0f - c;
    out.set_identity();
    out.m[0] = k.x * k.x * t + c;
    out.m[1] = k.x * k.y * t + k.z * s;
    out.m[2] = k.x * k.z * t - k.y * s;
    out.m[4] = k.x * k.y * t - k.z * s;
    out.m[5] = k.y * k.y * t + c;
    out.m[6] = k.y * k.z * t + k.x * s;
    out.m[8] = k.x * k.z * t + k.y * s;
    out.m[9] = k.y * k.z * t - k.x * s;
    out.m[10] = k.z * k.z * t + c;
}

// Resolves the names to bones once, so update() does no lookups. The parent is not set here, and
// update() does nothing while it is null. A missing or unrecognised type name leaves
// kExConstraintNone, which still places the bone under its parent.
void ExConstraintBlock::setup(SkinDisp* skin, const uint8_t* cns_record)
{
    owner = skin;
    kind = kExBlockConstraint;
    record = cns_record;
    bone = skin->get_bone(skin->find_bone_id(name_at(cns_record, kOwnName)));
    source = u32_at(cns_record, kNameCount) ? skin->get_bone(skin->find_bone_id(name_at(cns_record, kNames))) : nullptr;
    name = bone ? bone->name : nullptr;
    up_node = nullptr;
    const char* type = name_at(cns_record, kTypeName);
    constraint_type = kExConstraintNone;
    if (!type) return;
    if (std::strcmp(type, "Orientation") == 0) {
        constraint_type = kExConstraintOrientation;
    } else if (std::strcmp(type, "Direction") == 0) {
        constraint_type = kExConstraintDirection;
    } else if (std::strcmp(type, "Position") == 0) {
        constraint_type = kExConstraintPosition;
    } else if (std::strcmp(type, "Distance") == 0) {
        constraint_type = kExConstraintDistance;
    }
    // Relies on the enum order: Direction, Position and Distance have a second name. For Distance
    // the bone found serves only the debug axes.
    if (constraint_type >= kExConstraintDirection) up_node = skin->find_bone(name_at(cns_record, kSecondName));
}

// The bone itself is kept, so a later update() falls back to the base placement and never reads
// the null record.
void ExConstraintBlock::init()
{
    constraint_type = kExConstraintNone;
    source = nullptr;
    up_node = nullptr;
    record = nullptr;
}

// Builds the world placement without scale, then derives the bone's local rotation from it. The
// parent, source and second bone matrices are read as they stand, so they must already be current
// for the frame.
void ExConstraintBlock::update()
{
    BoneNode* p = parent;
    BoneNode* n = bone;
    if (!p || !n || !p->matrix || !p->matrix_unscaled || !n->matrix || !n->matrix_unscaled) return;
    const MotVec3& ps = p->transform.scale_accum;
    Matrix4f base = *p->matrix_unscaled;
    // The offset grows with the parent's accumulated scale: scale 2 and translation 3 give 6. The
    // bone's own rotation is not used, since it is an output here.
    base.translate(ps.x * n->transform.translation.x, ps.y * n->transform.translation.y,
                   ps.z * n->transform.translation.z);

    Matrix4f placed = base;
    const bool with_source = source && source->matrix;
    if (constraint_type == kExConstraintOrientation && with_source) {
        // The source's rotation without its scale, turned by the offsets, at the base position.
        Matrix4f e = *source->matrix;
        for (int c = 0; c < 3; ++c) {
            const float len = std::sqrt(e.m[c] * e.m[c] + e.m[4 + c] * e.m[4 + c] + e.m[8 + c] * e.m[8 + c]);
            // A column of zero length is left alone to avoid dividing by zero.
            if (len > 0.0f)
                for (int r = 0; r < 3; ++r) e.m[4 * r + c] /= len;
        }
        const MotVec3 off = vec_at(record, kOrientOffsets);
        e.rotate_z(off.z);
        e.rotate_y(off.y);
        e.rotate_x(off.x);
        e.m[12] = e.m[13] = e.m[14] = 0.0f;
        e.m[15] = 1.0f;
        set_translation(e, translation_of(base));
        placed = e;
    } else if (constraint_type == kExConstraintDirection && with_source) {
        const MotVec3 target = apply_point(*source->matrix, vec_at(record, kTarget));
        // The target goes into the base's frame because r is multiplied on the right of base.
        const MotVec3 u = rigid_inverse_point(base, target);
        Matrix4f r;
        rotation_between(r, vec_at(record, kAimAxis), u);
        if (up_node && up_node->matrix) {
            // The twist about the aim direction that brings the up axis toward the up bone.
            Matrix4f q;
            // A trial placement without twist, needed to see where the up axis and the bone land
            // in the world.
            q.mul(base, r);
            const MotVec3 w = turn(q, vec_at(record, kUpAxis));
            const MotVec3 qt = translation_of(q), ut = translation_of(*up_node->matrix);
            const MotVec3 d(ut.x - qt.x, ut.y - qt.y, ut.z - qt.z);
            const MotVec3 a = turn(base, u);
            MotVec3 e1, e2, k;
            // Both cross products are perpendicular to the aim direction, so the angle between
            // them is the twist alone, whatever part of w or d lies along the aim.
            e1.cross(a, w);
            normalize_vec3(e1);
            e2.cross(a, d);
            normalize_vec3(e2);
            const float c = e1.dot(e2);
            k.cross(e1, e2);
            // The sign is reversed to suit axis_angle_matrix(). With a = z, e1 = x and e2 = y, k
            // is +z, so s = -1 and the matrix turns x onto y.
            const float s = k.dot(a) < 0.0f ? k.length() : -k.length();
            Matrix4f twist, turned;
            axis_angle_matrix(twist, u, c, s);
            // The twist comes after r and turns about u, so the aim that r set up is kept.
            turned.mul(twist, r);
            r = turned;
        }
        placed.mul(base, r);
    } else if (constraint_type == kExConstraintPosition && with_source && up_node && up_node->matrix) {
        Matrix4f x = *source->matrix;
        MotVec3 o = vec_at(record, kOffsetB);
        // A non-zero flag takes the offset along the source bone's axes; zero takes it along the
        // world's.
        if (u32_at(record, kFlagB)) o = turn(x, o);
        const MotVec3 xt = translation_of(x);
        set_translation(x, MotVec3(xt.x + o.x, xt.y + o.y, xt.z + o.z));
        const MotVec3 w = rigid_inverse_point(x, translation_of(*up_node->matrix));
        Matrix4f r, aimed;
        rotation_between(r, vec_at(record, kUpAxis), w);
        aimed.mul(x, r);
        // Added after aiming, so this offset moves the bone without changing its orientation.
        MotVec3 q = vec_at(record, kOffsetA);
        if (u32_at(record, kFlagA)) q = turn(aimed, q);
        const MotVec3 at = translation_of(aimed);
        set_translation(aimed, MotVec3(at.x + q.x, at.y + q.y, at.z + q.z));
        placed = aimed;
    }
    // Types 0 and 4, and a constraint missing its source or second bone, keep the base placement.

    Matrix4f inverse = *p->matrix;
    inverse.invert();
    Matrix4f local;
    // Taking the parent out again leaves the rotation relative to it, which replaces the bone's
    // stored one.
    local.mul(inverse, placed);
    matrix_to_euler(local, n->transform.rotation);
    *n->matrix_unscaled = placed;
    // Must follow the store to matrix_unscaled. Only the parent's scale enters the matrix; the
    // bone's own goes into scale_accum: parent 2 and own 3 scale this matrix by 2 and accumulate
    // 6.
    placed.scale(ps.x, ps.y, ps.z);
    *n->matrix = placed;
    n->transform.scale_accum.set(ps.x * n->transform.scale.x, ps.y * n->transform.scale.y, ps.z * n->transform.scale.z);
}

void ExConstraintBlock::debug_disp()
{
    ex_debug_disp(this);
    if (up_node) ex_draw_axes(up_node->matrix, 0xFFFF8080, 0xFF80FF80, 0xFF8080FF);
}
