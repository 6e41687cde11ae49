// Skeleton block evaluation: node matrices from channel values, the fixed rules of the fighter
// skeleton, chain aiming and two-bone solving, world matrices from stored local rotations, and
// the angle and vector helpers.
#include <bit>
#include <cmath>
#include <cstring>

#include "arcade/src/motion/bone_data.h"
#include "arcade/src/motion/motion_systems.h"
#include "arcade/src/motion/skeleton.h"
#include "mm/qel_mm.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using prj::vecmath::Point3;

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// The running frame of every evaluation, and whether the last look rule ran.
MotMat4 g_work;
uint8_t g_applied = 0;
// The inverse of the parent matrix rotation_from_parent last inverted, and that matrix: the
// code-driven blocks under one parent node invert the same matrix one after another.
MotMat4 g_inverse_of;
MotMat4 g_inverse;
bool g_inverse_kept = false;
// Whether the pass is followed by another before any read of its node values (set_pass_recomputed).
bool g_pass_recomputed = false;
// A block that no channel of its motion reaches keeps the zero matrices it was made with, and
// the blocks under it build on them: evaluated frame after frame, each would report the same
// matrix of no inverse (invert_motion_matrix) or aim of no length again. Each of the two is
// reported once for the bone database loaded (the framework's assertion); afterwards the same
// result comes without the line, until the database is loaded or released again.
struct OnceReport {
    bool given = false;
    uint32_t generation = 0;
    bool already() const { return given && generation == get_bone_data_generation(); }
    void note()
    {
        given = true;
        generation = get_bone_data_generation();
    }
};
OnceReport g_singular_report;
OnceReport g_zero_aim_report;

// An aim direction to unit length (left as it is when of no length).
void normalize_aim(MotVec3& v)
{
    const bool zero = v.length() == 0.0f;
    if (zero && g_zero_aim_report.already()) return;
    normalize_vec3(v);
    if (zero) g_zero_aim_report.note();
}

MotVec3 translation_of(const MotMat4& m) { return MotVec3(m.m[3], m.m[7], m.m[11]); }

void set_translation(MotMat4& m, const MotVec3& p)
{
    m.m[3] = p.x;
    m.m[7] = p.y;
    m.m[11] = p.z;
}

MotVec3 transform_point(const MotMat4& m, const MotVec3& p)
{
    Point3<float> out;
    m.transform_point(Point3<float>(p), out);
    return MotVec3(out);
}

// The inverse of W applied to a point. transform_point reads rows 0 to 2 of the inverse alone, so
// row 3 is not computed.
MotVec3 inverse_point(const MotMat4& w, const MotVec3& p)
{
    MotMat4 inv = w;
    invert_motion_matrix(inv, true);
    return transform_point(inv, p);
}

// The matrix with columns x, y, z and no translation.
MotMat4 from_columns(const MotVec3& x, const MotVec3& y, const MotVec3& z)
{
    return MotMat4(x.x, y.x, z.x, 0.0f, x.y, y.y, z.y, 0.0f, x.z, y.z, z.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

// Whether two matrices hold the same bits.
bool same_bits(const MotMat4& a, const MotMat4& b)
{
#if defined(__SSE2__)
    // Word by word, as integers: a NaN equals its own bits and 0 does not equal -0.
    auto words = [](const MotMat4& x, const MotMat4& y, int i) {
        return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x.m + i)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(y.m + i)));
    };
    const __m128i eq = _mm_and_si128(_mm_and_si128(words(a, b, 0), words(a, b, 4)), _mm_and_si128(words(a, b, 8), words(a, b, 12)));
    return _mm_movemask_epi8(eq) == 0xffff;
#else
    return std::memcmp(a.m, b.m, sizeof(a.m)) == 0;
#endif
}

// Rows 0 to 2 of the inverse of p (row 3 is p's), the ones kept when p is the matrix inverted
// last. A singular matrix is not kept, so that each of its inversions reports it.
const MotMat4& parent_inverse(const MotMat4& p)
{
    if (g_inverse_kept && same_bits(g_inverse_of, p)) return g_inverse;
    g_inverse_of = p;
    g_inverse = p;
    // The inversion's determinant is p's, as determinant() computes it.
    g_inverse_kept = invert_motion_matrix(g_inverse, true);
    return g_inverse;
}

// A node's rotation as seen from its parent node: the Euler angles of parent^-1 x W (W itself
// for a node without a parent). matrix_to_euler reads rows 0 to 2 of the product, which take
// rows 0 to 2 of the inverse alone.
MotVec3 rotation_from_parent(const Node& node, const MotMat4& w)
{
    MotMat4 rel = w;
    if (node.parent && node.parent->matrix) rel.mul(parent_inverse(*node.parent->matrix), w);
    MotVec3 out;
    matrix_to_euler(rel, out);
    return out;
}

// Whether inverting node's parent matrix reports a singular matrix, as Matrix4f::invert does
// when the determinant is 0 (and the report has not been given yet): a rotation left out must
// not leave its report out too. The matrix whose inverse parent_inverse keeps has a determinant
// other than 0, and so has one of its bits.
bool parent_singular(const Node& node)
{
    if (g_singular_report.already() || !node.parent || !node.parent->matrix) return false;
    const MotMat4& p = *node.parent->matrix;
    if (g_inverse_kept && same_bits(g_inverse_of, p)) return false;
    return p.determinant() == 0.0f;
}

// Whether a chain block's node angles may be left out: the next pass solves its chain again
// whichever position set it runs with.
bool chain_angles_recomputed(const Block& b) { return g_pass_recomputed && b.leaf[0] && b.leaf[1]; }

// A node receives the whole transform record: translation, rotation, and scale and the fourth
// triple at 1.
void place_node(Node& node, const MotVec3& translation, const MotVec3& rotation)
{
    node.transform.translation = translation;
    node.transform.rotation = rotation;
    node.transform.scale.set(1.0f, 1.0f, 1.0f);
    node.transform.scale_accum.set(1.0f, 1.0f, 1.0f);
}

// The placement evaluate starts from: type 2 moves by the channel values, type 1 by them from
// its rest position, the others sit at their rest position turned by them.
NodeTransform pose_transform(const Block& b, uint32_t s)
{
    NodeTransform t;
    const MotVec3& own = b.values_ptr ? *b.values_ptr : b.values;
    if (b.type == 2) {
        t.translation = own;
    } else if (b.type == 1) {
        t.translation.add(b.rest[s], own);
    } else {
        t.translation = b.rest[s];
        t.rotation = own;
    }
    return t;
}

// local[0] := local[0] Rz Ry Rx of the angles whose bits are by[] (z, y, x), as rotate_z, rotate_y
// and rotate_x turn it, kept as the block's next turn; the sine and cosine of an angle it turned
// by last time are taken from its record.
void turn_afresh(Block& b, const uint32_t by[3])
{
    MotMat4& turned = b.local[0];
    const int kept = b.turn_next & 1;
    b.turned_from[kept] = turned;
    for (int k = 0; k < 3; ++k) {
        if ((b.angle_known >> k & 1) && b.angle_bits[k] == by[k]) continue;
        qel::mm::sincos(&b.angle_sc[k][0], &b.angle_sc[k][1], std::bit_cast<float>(by[k]));
        b.angle_bits[k] = by[k];
        b.angle_known = uint8_t(b.angle_known | 1u << k);
    }
    // The three turns on columns 0 to 2, row by row: each row goes through rotate_z's, rotate_y's
    // and rotate_x's products in their order, and no row reads another.
    const float sz = b.angle_sc[0][0], cz = b.angle_sc[0][1];
    const float sy = b.angle_sc[1][0], cy = b.angle_sc[1][1];
    const float sx = b.angle_sc[2][0], cx = b.angle_sc[2][1];
    float* m = b.local[0].m;
#if defined(__SSE2__)
    // The same products, lane r of each vector being row r: columns 0 to 3 as vectors.
    __m128 x = _mm_loadu_ps(m), y = _mm_loadu_ps(m + 4), z = _mm_loadu_ps(m + 8), w = _mm_loadu_ps(m + 12);
    _MM_TRANSPOSE4_PS(x, y, z, w);
    {
        const __m128 vsz = _mm_set1_ps(sz), vcz = _mm_set1_ps(cz), vsy = _mm_set1_ps(sy), vcy = _mm_set1_ps(cy);
        const __m128 vsx = _mm_set1_ps(sx), vcx = _mm_set1_ps(cx);
        const __m128 x1 = _mm_add_ps(_mm_mul_ps(x, vcz), _mm_mul_ps(y, vsz));
        const __m128 y1 = _mm_sub_ps(_mm_mul_ps(y, vcz), _mm_mul_ps(x, vsz));
        const __m128 z1 = _mm_add_ps(_mm_mul_ps(z, vcy), _mm_mul_ps(x1, vsy));
        x = _mm_sub_ps(_mm_mul_ps(x1, vcy), _mm_mul_ps(z, vsy));
        y = _mm_add_ps(_mm_mul_ps(y1, vcx), _mm_mul_ps(z1, vsx));
        z = _mm_sub_ps(_mm_mul_ps(z1, vcx), _mm_mul_ps(y1, vsx));
    }
    _MM_TRANSPOSE4_PS(x, y, z, w);
    _mm_storeu_ps(m, x);
    _mm_storeu_ps(m + 4, y);
    _mm_storeu_ps(m + 8, z);
    _mm_storeu_ps(m + 12, w);
#else
    float x[4], y[4], z[4];
    for (int r = 0; r < 4; ++r) {
        x[r] = m[4 * r];
        y[r] = m[4 * r + 1];
        z[r] = m[4 * r + 2];
    }
    for (int r = 0; r < 4; ++r) {
        const float x1 = x[r] * cz + y[r] * sz, y1 = y[r] * cz - x[r] * sz;  // rotate_z: columns 0, 1
        const float z1 = z[r] * cy + x1 * sy;                                 // rotate_y: columns 2, 0
        x[r] = x1 * cy - z[r] * sy;
        y[r] = y1 * cx + z1 * sx;  // rotate_x: columns 1, 2
        z[r] = z1 * cx - y1 * sx;
    }
    for (int r = 0; r < 4; ++r) {
        m[4 * r] = x[r];
        m[4 * r + 1] = y[r];
        m[4 * r + 2] = z[r];
    }
#endif
    b.turned_to[kept] = turned;
    std::memcpy(b.turned_by[kept], by, sizeof(b.turned_by[kept]));
    b.turns_kept = uint8_t(b.turns_kept | 1u << kept);
    b.turn_next = uint8_t(kept ^ 1);
}

// local[0] := local[0] Rz Ry Rx of the angles; a turn the block made last time or the time before
// is taken from its record (the same rotation turned by angles of the same bits gives the same
// bits), any other is computed by turn_afresh.
void turn_local(Block& b, const MotVec3& angles)
{
    const uint32_t by[3] = {std::bit_cast<uint32_t>(angles.z), std::bit_cast<uint32_t>(angles.y),
                            std::bit_cast<uint32_t>(angles.x)};
    MotMat4& turned = b.local[0];
    for (int e = 0; e < 2; ++e) {
        if ((b.turns_kept >> e & 1) && b.turned_by[e][0] == by[0] && b.turned_by[e][1] == by[1] &&
            b.turned_by[e][2] == by[2] && same_bits(b.turned_from[e], turned)) [[likely]] {
            turned = b.turned_to[e];
            return;
        }
    }
    turn_afresh(b, by);
}

}  // namespace

void static_objects_bone_evaluation()
{
    g_work.set_zero();
    g_inverse_kept = false;
}

bool look_rules_applied() { return g_applied != 0; }

void set_pass_recomputed(bool on) { g_pass_recomputed = on; }

bool pass_recomputed() { return g_pass_recomputed; }

// ---- helpers ----

float wrap_angle(float a)
{
    if (a < 0.0f) return -(std::fmod(-a + kPi, kTwoPi) - kPi);
    return std::fmod(a + kPi, kTwoPi) - kPi;
}

float atan2f_wrap(float y, float x) { return std::atan2(y, x); }

void matrix_to_euler(const MotMat4& m, MotVec3& out)
{
    const float m20 = m.m[8];
    const float s = -m20;
    out.y = s >= 1.0f ? kPi / 2.0f : (s <= -1.0f ? -kPi / 2.0f : std::asin(s));
    if (std::fabs(m20) >= 0.999999f) {
        out.x = 0.0f;
        out.z = std::atan2(m.m[6], m.m[5]);
        if (m20 > 0.0f) out.z = -out.z;
    } else {
        out.x = std::atan2(m.m[9], m.m[10]);
        out.z = std::atan2(m.m[4], m.m[0]);
    }
}

void normalize_vec3(MotVec3& v) { v.normalize(); }

bool invert_motion_matrix(MotMat4& m, bool top_rows)
{
    // The inversion's determinant is m's, as determinant() computes it.
    const bool singular = m.determinant() == 0.0f;
    if (singular && g_singular_report.already()) return false;
    if (top_rows) {
        prj::vecmath::invert_top_rows(m);
    } else {
        m.invert();
    }
    if (singular) g_singular_report.note();
    return !singular;
}

// ---- blocks ----

Block* Block::sibling(Block* blocks, int32_t n, int32_t min_type) const
{
    if (!blocks || n < 0 || n >= block_count) return nullptr;
    Block* b = &blocks[n];
    return b->type >= min_type ? b : nullptr;
}

void Block::apply_coupled_angles(NodeTransform& t, Block* blocks)
{
    // Each rule reads one or two blocks of the same skeleton; without them it does nothing.
    auto from = [&](int32_t n) { return sibling(blocks, n); };
    auto twist = [&](int32_t src, float factor) {
        if (Block* b = from(src)) t.rotation.x = wrap_angle(b->values.x) * factor;
    };
    auto bend = [&](int32_t src) {
        if (Block* b = from(src)) t.rotation.z = std::atan2(b->chain_pair[0], b->chain_pair[1]) * 0.5f;
    };
    auto knee = [&](int32_t src, float factor) {
        if (Block* b = from(src)) t.rotation.y = wrap_angle(b->values.y + b->values.x) * factor;
    };
    auto spine = [&](float a, float b) {
        Block* b121 = from(121);
        Block* b5 = from(5);
        if (b121 && b5) t.rotation.y = b121->values.y * a + b5->values.y * b;
    };
    switch (index) {
    case 66:
        if (Block* b = from(10)) {
            float e = std::atan2(b->chain_pair[0], b->chain_pair[1]);
            if (e < -kPi / 2.0f) e = float(double(e) + 2.0 * 3.141592653589793);
            t.rotation.y = e * 0.2f - 0.31415927f;
        }
        break;
    case 87:
    case 114:
        if (Block* b = from(index == 87 ? 71 : 98)) t.rotation.x = b->values.x;
        break;
    case 88:
    case 115:
        twist(index == 88 ? 71 : 98, 0.2f);
        break;
    case 89:
    case 116:
        twist(index == 89 ? 71 : 98, 0.3f);
        break;
    case 90: bend(70); break;
    case 117: bend(97); break;
    case 127: bend(124); break;
    case 131: bend(128); break;
    case 133: knee(124, 0.2f); break;
    case 134: knee(124, 0.5f); break;
    case 136: knee(128, 0.2f); break;
    case 137: knee(128, 0.5f); break;
    case 139: spine(0.6666667f, 0.33333334f); break;
    case 140: spine(0.33333334f, 0.6666667f); break;
    default: break;
    }
}

const MotMat4* Block::look_rule_input(Block* blocks) const
{
    auto node_matrix = [&](int32_t n, int32_t min_type, int32_t node_index) -> const MotMat4* {
        const Block* b = sibling(blocks, n, min_type);
        return b && b->node ? b->node[node_index].matrix : nullptr;
    };
    auto pole = [&](int32_t n) -> const MotMat4* {
        const Block* b = sibling(blocks, n);
        return b ? b->target : nullptr;
    };
    switch (index) {
    case 91:
    case 118: return node_matrix(index == 91 ? 70 : 97, 4, 2);
    case 92:
    case 93:
    case 119:
    case 120: return pole(index < 100 ? 70 : 97);
    case 132:
    case 135: return node_matrix(index == 132 ? 124 : 128, 4, 2);
    case 138: return node_matrix(7, 0, 0);
    default: return nullptr;
    }
}

void Block::apply_look_rules(Block* blocks)
{
    g_applied = 1;
    // A rule whose block, node or matrix the skeleton lacks does not run.
    const MotMat4* input = look_rule_input(blocks);
    bool ran = input != nullptr;
    const MotVec3 p = input ? translation_of(*input) : MotVec3();
    switch (index) {
    case 91:
    case 118:
        if (ran) aim_x_at_point(this, p);
        break;
    case 92:
    case 93:
    case 119:
    case 120:
        if (ran) turn_x_toward(this, p, (index == 92 || index == 119) ? 0.1f : 0.4f);
        break;
    case 132:
    case 135:
    case 138: {
        if (!ran) break;
        Point3<float> d;
        g_work.inverse_transform_point(Point3<float>(p), d);
        MotVec3 dir(d);
        if (index != 138) dir.negate();
        aim_y_along(this, dir);
        break;
    }
    case 70:
    case 97:
        ran = true;
        break;
    default:
        ran = false;
        break;
    }
    if (!ran) g_applied = 0;
}

void aim_x_at_point(Block*, const MotVec3& point)
{
    MotVec3 v = inverse_point(g_work, point);
    normalize_aim(v);
    const float x = v.x, y = v.y, z = v.z;
    MotVec3 zc(-z * (x + 1.0f), -y * z, x * x + y * y + x);
    normalize_aim(zc);
    MotVec3 yc;
    yc.cross(zc, v);
    g_work.mul(g_work, from_columns(v, yc, zc));
}

void aim_y_along(Block*, MotVec3& direction)
{
    normalize_aim(direction);
    const float x = direction.x, y = direction.y, z = direction.z;
    MotVec3 zc(-x * z, -z * (y + 1.0f), x * x + y * y + y);
    normalize_aim(zc);
    MotVec3 xc;
    xc.cross(direction, zc);
    g_work.mul(g_work, from_columns(xc, direction, zc));
}

void turn_x_toward(Block*, const MotVec3& point, float weight)
{
    const MotVec3 v = inverse_point(g_work, point);
    const float c = std::sqrt(v.z * v.z + v.y * v.y);
    if (motion_is_zero(c)) return;
    g_work.rotate_x(std::atan2(v.z / c, v.y / c) * weight);
}

// Both passes build the block's frame in a matrix of their own; the look rules work on the work
// matrix itself, which each pass sets before it runs them. Nothing reads the work matrix a block
// leaves (every use sets it first), so the frame is not copied there at the end.

void Block::evaluate(uint32_t s, uint8_t local_target, const MotMat4& root, Block* blocks)
{
    if (!node || !node->matrix || s > 1) return;
    MotMat4 w = (has_parent && parent_matrix) ? *parent_matrix : root;
    NodeTransform t = pose_transform(*this, s);
    if (code_driven && type != 1 && type != 2) apply_coupled_angles(t, blocks);
    w.translate(t.translation.x, t.translation.y, t.translation.z);
    if (code_driven) {
        // The rules see the node placed but not yet turned.
        *node->matrix = w;
        g_work = w;
        apply_look_rules(blocks);
        if (g_applied) t.rotation = rotation_from_parent(*node, g_work);
    }
    turn_local(*this, t.rotation);
    w.mul(w, local[0]);
    node->transform = t;
    *node->matrix = w;
    solve_chain(s, local_target, w);
}

void Block::evaluate_local(uint32_t s)
{
    if (!node || !node->matrix || s > 1) return;
    const NodeTransform t = pose_transform(*this, s);
    turn_local(*this, t.rotation);
    node->transform = t;
}

namespace {

// The nodes whose matrices compute_world writes: a chain's joints and end besides node 0.
int32_t world_nodes(const Block& b) { return b.type == 4 ? 3 : (b.type == 5 || b.type == 6) ? 4 : 1; }

// Marks (Block::world_rewritten) the blocks whose compute_world a pass may leave out when the
// next pass writes its node values again before anything else reads them (set_pass_recomputed):
// the blocks of no code (code runs look rules that may report, and takes its node's parent's
// matrix) whose node matrices no read of the next pass meets before that pass writes them again,
// and that no block whose compute_world stays reads. `reads` (b, in_eval, m) tells whether block
// b's evaluation or compute_world may read matrix m; local_only is planned already.
template <class Reads>
void plan_world_pass(Block* blocks, uint32_t count, const Reads& reads)
{
    // The block and node whose matrix m is, block -1 for none.
    auto owner = [&](const MotMat4* m, int32_t& q) -> int32_t {
        for (uint32_t j = 0; m && j < count; ++j) {
            const Block& b = blocks[j];
            if (!b.node || !b.node->matrix) continue;
            for (q = 0; q < world_nodes(b); ++q)
                if (b.node[q].matrix == m) return int32_t(j);
        }
        return -1;
    };
    // Whether the next pass's evaluation writes node q of block j again.
    auto evaluation_writes = [&](const Block& b, int32_t q) { return !b.local_only && (q == 0 || (b.leaf[0] && b.leaf[1])); };
    for (uint32_t j = 0; j < count; ++j) {
        Block& b = blocks[j];
        b.world_rewritten = b.node && b.node->matrix && !b.code_driven ? 1 : 0;
    }
    // The matrices block i may read in either pass: its parent, its pole, its rule's input and
    // its node's parent.
    auto inputs = [&](const Block& b, const MotMat4* out[4]) {
        out[0] = b.parent_matrix;
        out[1] = b.target;
        out[2] = b.code_driven ? b.look_rule_input(blocks) : nullptr;
        out[3] = b.code_driven && b.node && b.node->parent ? b.node->parent->matrix : nullptr;
    };
    for (uint32_t i = 0; i < count; ++i) {
        const Block& r = blocks[i];
        const MotMat4* in[4];
        inputs(r, in);
        for (const MotMat4* m : in) {
            int32_t q = 0;
            const int32_t j = owner(m, q);
            if (j < 0) continue;
            // Written again before the read: by an earlier block's evaluation, or (for a read of
            // the world pass) by any evaluation or an earlier block's compute_world.
            const bool eval_read = !r.local_only && reads(r, true, m);
            const bool world_read = reads(r, false, m);
            const bool before_eval = uint32_t(j) < i && evaluation_writes(blocks[j], q);
            const bool before_world = uint32_t(j) < i || evaluation_writes(blocks[j], q);
            if ((eval_read && !before_eval) || (world_read && !before_world)) blocks[j].world_rewritten = 0;
        }
    }
    // A block whose compute_world stays reads what its inputs' blocks computed before it.
    for (bool changed = true; changed;) {
        changed = false;
        for (uint32_t i = 0; i < count; ++i) {
            const Block& r = blocks[i];
            if (r.world_rewritten) continue;
            const MotMat4* in[4];
            inputs(r, in);
            for (const MotMat4* m : in) {
                int32_t q = 0;
                const int32_t j = owner(m, q);
                if (j < 0 || !blocks[j].world_rewritten || !reads(r, false, m)) continue;
                blocks[j].world_rewritten = 0;
                changed = true;
            }
        }
    }
}

}  // namespace

void plan_pose_pass(Block* blocks, uint32_t count)
{
    if (!blocks) return;
    // Whether block b's evaluation (in_eval) or its compute_world may read matrix m: its parent;
    // in the evaluation its pole; with code, its look rule's input and its node's parent.
    auto reads = [&](const Block& b, bool in_eval, const MotMat4* m) {
        if (!b.node || !b.node->matrix) return false;
        if (b.has_parent && b.parent_matrix == m) return true;
        if (in_eval && b.type >= 4 && b.type <= 6 && b.target == m && (b.leaf[0] || b.leaf[1])) return true;
        if (!b.code_driven) return false;
        return b.look_rule_input(blocks) == m || (b.node->parent && b.node->parent->matrix == m);
    };
    // From the last block back, so that a later block's evaluation counts only where it runs
    // whole: the evaluations after block j, and the compute_world calls up to j's own, see the
    // matrix j's evaluation leaves.
    for (uint32_t j = count; j-- > 0;) {
        Block& b = blocks[j];
        b.local_only = 0;
        if (!b.node || !b.node->matrix || b.code_driven || b.type > 3) continue;
        const MotMat4* m = b.node->matrix;
        bool read = false;
        for (uint32_t i = j + 1; i < count && !read; ++i) read = !blocks[i].local_only && reads(blocks[i], true, m);
        for (uint32_t i = 0; i <= j && !read; ++i) read = reads(blocks[i], false, m);
        b.local_only = read ? 0 : 1;
    }
    plan_world_pass(blocks, count, reads);
}

void Block::solve_chain(uint32_t s, uint8_t local_target, MotMat4& w)
{
    if (type < 4 || type > 6 || !leaf[s]) return;
    const MotVec3 v = local_target ? *leaf[s] : inverse_point(w, *leaf[s]);
    const float f = std::sqrt(v.x * v.x + v.y * v.y);
    const float e = v.x * v.x + v.y * v.y + v.z * v.z;
    const float g = std::sqrt(e);
    float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
    const bool angles = !chain_angles_recomputed(*this);
    if (!motion_is_zero(f) && !motion_is_zero(e)) {
        const float zs = v.y / f, zc = v.x / f, ys = -v.z / g, yc = f / g;
        chain_pair[0] = zs;
        chain_pair[1] = zc;
        w.rotate_z(zs, zc);
        w.rotate_y(ys, yc);
        // Only the single bone keeps the chain's angles; the two-bone types read the matrix.
        if (type == 4 && angles) {
            yaw = std::atan2(zs, zc);
            pitch = std::atan2(ys, yc);
        }
        local[1].rotate_z(zs, zc);
        local[1].rotate_y(ys, yc);
    }
    if (target) {
        const MotVec3 p = inverse_point(w, translation_of(*target));
        const float h = std::sqrt(p.z * p.z + p.y * p.y);
        if (!motion_is_zero(h)) {
            w.rotate_x(p.z / h, p.y / h);
            if (type == 4 && angles) roll = std::atan2(p.z / h, p.y / h);
            local[1].rotate_x(p.z / h, p.y / h);
        }
    }
    Node* n = node;
    const float u = bone_length[s];
    if (type == 4) {
        *n[1].matrix = w;
        place_node(n[1], MotVec3(), MotVec3(roll, pitch, yaw));
        place_node(n[2], MotVec3(u, 0.0f, 0.0f), MotVec3());
        w.translate(u, 0.0f, 0.0f);
        *n[2].matrix = w;
        return;
    }
    const float t = bone_length[s + 2];
    float a = 1.0f, c = 0.0f, cw = -1.0f, b = 0.0f;
    if (!motion_is_zero(e)) {
        if (motion_is_zero(u) || motion_is_zero(t)) {
            // A bone of no length cannot bend: the chain stays straight toward the target.
            cw = 1.0f;
        } else {
            const float d = (e - t * t + u * u) / (2.0f * u * g);
            a = d >= 1.0f ? 1.0f : std::fmax(-1.0f, d);
            c = std::sqrt(1.0f - a * a);
            const float k = (e - t * t - u * u) / (2.0f * u * t);
            cw = k >= 1.0f ? 1.0f : std::fmax(-1.0f, k);
            b = std::sqrt(1.0f - cw * cw);
            if (type == 6) c = -c;
            if (type == 5) b = -b;
        }
    }
    chain_pair[0] = b;
    chain_pair[1] = cw;
    w.rotate_z(c, a);
    *n[1].matrix = w;
    local[1].rotate_z(c, a);
    n[1].transform.translation = MotVec3();
    if (angles) matrix_to_euler(local[1], n[1].transform.rotation);
    w.translate(u, 0.0f, 0.0f);
    w.rotate_z(b, cw);
    local[2].rotate_z(b, cw);
    *n[2].matrix = w;
    place_node(n[2], MotVec3(u, 0.0f, 0.0f), MotVec3(0.0f, 0.0f, angles ? std::atan2(b, cw) : 0.0f));
    w.translate(t, 0.0f, 0.0f);
    *n[3].matrix = w;
    place_node(n[3], MotVec3(t, 0.0f, 0.0f), MotVec3());
}

void Block::compute_world(uint32_t s, const MotMat4& root, Block* blocks)
{
    if (!node || !node->matrix || s > 1) return;
    MotMat4 w = (has_parent && parent_matrix) ? *parent_matrix : root;
    const MotVec3& own = values_ptr ? *values_ptr : values;
    if (type == 2 || type == 1) {
        MotVec3 t = own;
        if (type == 1) t.add(rest[s]);
        w.translate(t.x, t.y, t.z);
        *node->matrix = w;
        return;
    }
    w.translate(rest[s].x, rest[s].y, rest[s].z);
    if (code_driven) {
        // The rules see the node placed but not yet turned.
        *node->matrix = w;
        g_work.mul(w, local[0]);
        apply_look_rules(blocks);
        if (!g_pass_recomputed || parent_singular(*node)) node->transform.rotation = rotation_from_parent(*node, g_work);
        w = g_work;
    } else if (type < 4 || type > 6) {
        // No chain follows: the product goes straight to the node's matrix.
        node->matrix->mul(w, local[0]);
        return;
    } else {
        w.mul(w, local[0]);
    }
    *node->matrix = w;
    if (type >= 4 && type <= 6) {
        w.mul(w, local[1]);
        *node[1].matrix = w;
        w.translate(bone_length[s], 0.0f, 0.0f);
        if (type == 4) {
            *node[2].matrix = w;
        } else {
            w.mul(w, local[2]);
            *node[2].matrix = w;
            w.translate(bone_length[s + 2], 0.0f, 0.0f);
            *node[3].matrix = w;
        }
    }
}

void Block::place_leaf(uint32_t s)
{
    if (!node || !node->matrix || s > 1) return;
    // A block without a parent matrix hangs from the origin.
    const MotMat4 p = parent_matrix ? *parent_matrix : identity_matrix();
    if (type == 1 || type == 2) {
        set_translation(*node->matrix, transform_point(p, values_ptr ? *values_ptr : values));
        return;
    }
    const MotVec3 at = transform_point(p, rest[s]);
    set_translation(*node->matrix, at);
    if (type < 4 || type > 6) return;
    set_translation(*node[1].matrix, at);
    if (type == 4) {
        if (leaf[s]) *leaf[s] = transform_point(*node[1].matrix, MotVec3(bone_length[s], 0.0f, 0.0f));
        return;
    }
    set_translation(*node[2].matrix, transform_point(*node[1].matrix, MotVec3(bone_length[s], 0.0f, 0.0f)));
    if (leaf[s]) *leaf[s] = transform_point(*node[2].matrix, MotVec3(bone_length[s + 2], 0.0f, 0.0f));
}

// ---- node transform helpers ----

void BoneTransform::apply(const NodeTransform& t, MotMat4& m)
{
    m.translate(t.translation.x, t.translation.y, t.translation.z);
    m.rotate_z(t.rotation.z);
    m.rotate_y(t.rotation.y);
    m.rotate_x(t.rotation.x);
    m.scale(t.scale.x, t.scale.y, t.scale.z);
}

void BoneScaleNode::apply(NodeTransform& t, const MotVec3& p, MotMat4& m, MotMat4& out)
{
    m.translate(t.translation.x * p.x, t.translation.y * p.y, t.translation.z * p.z);
    m.rotate_z(t.rotation.z);
    m.rotate_y(t.rotation.y);
    m.rotate_x(t.rotation.x);
    t.scale_accum.set(t.scale.x * p.x, t.scale.y * p.y, t.scale.z * p.z);
    out = m;
    out.scale(t.scale_accum.x, t.scale_accum.y, t.scale_accum.z);
}

void BoneScaleNode::apply_parent_scale(NodeTransform& t, const NodeTransform& parent, MotMat4& m, MotMat4& out)
{
    apply(t, parent.scale_accum, m, out);
}

void rotation_between(MotMat4& out, const MotVec3& a, const MotVec3& b)
{
    MotVec3 an = a, bn = b;
    normalize_vec3(an);
    normalize_vec3(bn);
    MotVec3 k;
    k.cross(bn, an);
    normalize_vec3(k);
    const float c = std::fmin(1.0f, std::fmax(-1.0f, an.dot(bn)));
    const float s = std::sqrt(std::fmin(1.0f, std::fmax(0.0f, 1.0f - c * c)));
    const float t = 1.0f - c;
    out.set(k.x * k.x * t + c, k.x * k.y * t + k.z * s, k.x * k.z * t - k.y * s, 0.0f,  //
            k.x * k.y * t - k.z * s, k.y * k.y * t + c, k.y * k.z * t + k.x * s, 0.0f,  //
            k.x * k.z * t + k.y * s, k.y * k.z * t - k.x * s, k.z * k.z * t + c, 0.0f,  //
            0.0f, 0.0f, 0.0f, 1.0f);
}
