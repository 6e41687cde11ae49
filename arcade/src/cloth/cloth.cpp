// The cloth simulation and the character cloth's build from its data block.
#include "arcade/src/cloth/cloth.h"

#include <cmath>
#include <cstring>

#include "arcade/src/aet/debug_sprite.h"
#include "arcade/src/cloth/cloth_math.h"
#include "arcade/src/cloth/cloth_span.h"
#include "arcade/src/effect/effect_ripple.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/object_manager.h"
#include "arcade/src/stage/stage_task.h"
#include "arcade/src/cloth/osage_param.h"
#include "arcade/src/objset/skin_disp.h"
#include "fw/prj/prj_numeric.h"
#include "port/gl/ktgl.h"
#include "sl/qel_sl_relative_ptr.h"
#include "port/debug_print.h"

using cloth_math::add;
using cloth_math::mul;
using cloth_math::sub;

namespace {

// Fixed values of the cloth.
constexpr float kClothDampingScale = 1.0f;
// Added to the sideways rest lengths in solve_lengths; at 0 a row may not stretch past the stored
// spacing at all.
constexpr float kClothSlack = 0.0f;
// Multiplies gravity for a particle under the water line. The result is subtracted like gravity,
// so -0.2 turns the fall into a rise at a fifth of its strength.
constexpr float kClothBuoyancy = -0.2f;
// A ground height at or above this value counts as no ground, and the ground clamp is then
// skipped.
constexpr float kClothNoGround = 1001.0f;
constexpr int32_t kClothSettleSteps = 30;
constexpr float kClothDebugLine = 0.05f;

// The cloth data block.
constexpr uint32_t kBlockFrontName = 0;
constexpr uint32_t kBlockBackName = 4;
constexpr uint32_t kBlockWidth = 12;
// The height counts the root row as well, so the particle table holds (height - 1) x width
// records.
constexpr uint32_t kBlockHeight = 16;
constexpr uint32_t kBlockFlags = 20;
constexpr uint32_t kBlockMatrices = 24;
constexpr uint32_t kBlockRoots = 28;
constexpr uint32_t kBlockParticles = 32;
constexpr uint32_t kBlockFrontTable = 36;
constexpr uint32_t kBlockBackTable = 40;
constexpr uint32_t kBlockSize = 44;
// 40 bytes of the root's own values, then four bone entries of 16 bytes: 40 + 4 x 16 = 104.
constexpr uint32_t kRootSize = 104;
constexpr uint32_t kRootBonesAt = 40;
// Within an entry the name reference is at 0, the weight at 4 and the matrix index at 8.
constexpr uint32_t kRootBoneSize = 16;
// The build reads the position at 4, the velocity at 16 and four rest lengths at 28, which end at
// 28 + 16 = 44.
constexpr uint32_t kParticleSize = 44;
constexpr uint32_t kMatrixSize = 64;

// Copies the bytes out, so p needs no alignment. The range is not checked here: the caller must
// have tested it against the span first.
template <class T>
T cloth_read(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

MotVec3 cloth_read_vec(const uint8_t* p)
{
    float f[3];
    std::memcpy(f, p, sizeof(f));
    return MotVec3(f);
}

// The triple product t . (b x n): 1 for the x, y and z axes in that order, -1 when one of them is
// reversed.
float cloth_det(const MotVec3& t, const MotVec3& b, const MotVec3& n)
{
    MotVec3 c;
    c.cross(b, n);
    return t.dot(c);
}

// An index table (count, then grid indexes) wholly inside the data with every index inside the
// grid.
bool cloth_table_ok(const ClothSpan& span, const uint8_t* table, uint64_t grid)
{
    // The count itself has to lie inside the data before it can be read and used to size the
    // second check. A count of 3 then needs 6 more bytes after the first 2.
    if (!span.holds(table, 2)) return false;
    const uint16_t count = cloth_read<uint16_t>(table);
    if (!span.holds(table + 2, uint64_t(count) * 2)) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (cloth_read<uint16_t>(table + 2 + 2 * i) >= grid) return false;
    return true;
}

}  // namespace

// ---- CLOTH ----

CLOTH::CLOTH() : vertices(), springs() { clear(); }

CLOTH::~CLOTH() = default;

// Resets the simulation parameters and the collision pointer along with the grid. RobCloth::build
// gets here through clear_grid, so radius, friction, wind, force and collision have to be set
// after a build; values set before it are lost. The collision shapes are not owned and are not
// freed.
void CLOTH::clear()
{
    flags = 0;
    width = 0;
    height = 0;
    vertices.clear();
    force = force_decay = damping = 0.0f;
    wind.set(0.0f, 0.0f, 0.0f);
    radius = friction = wind_scale = resistance = 0.0f;
    springs.clear();
    collision = nullptr;
}

void CLOTH::set_wind(const float* w)
{
    if (w)
        wind.set(w[0], w[1], w[2]);
    else
        wind.set(0.0f, 0.0f, 0.0f);
}

// The force pulls a particle along its hanging direction; the decay is applied once per row on the
// way down, in integrate.
void CLOTH::set_force_params(float force_value, float decay, float damping_value)
{
    force = force_value;
    force_decay = decay;
    damping = damping_value;
}

// Links the particles below the root row to the one above and to their right neighbour. With width
// 3 and height 2 that gives 0-3, 3-4, 1-4, 4-5 and 2-5, plus 3-5 for closed rows. Lengths are
// measured from the current positions, so these must be filled in first. The solver does not use
// this list: it works from the particles' own rest_length.
void CLOTH::build_springs()
{
    springs.clear();
    auto add_spring = [this](uint64_t a, uint64_t b) {
        springs.push_back(CLOTH_SPRING{a, b, sub(vertices[a].position, vertices[b].position).length()});
    };
    for (uint64_t r = 1; r < height; ++r) {
        for (uint64_t j = 0; j < width; ++j) {
            add_spring((r - 1) * width + j, r * width + j);
            if (j + 1 < width) add_spring(r * width + j, r * width + j + 1);
        }
        if (flags & kClothClosedRows) add_spring(r * width, r * width + width - 1);
    }
}

void CLOTH::debug_draw()
{
    if (!debug_cloth_enabled()) return;
    for (const CLOTH_SPRING& s : springs) {
        float a[2], b[2];
        dprint_project(a, &vertices[s.first].position, 0);
        dprint_project(b, &vertices[s.second].position, 0);
        spr_put_rect(a[0], a[1], b[0], b[1], 15, 29, 0xffff0000, 0);
    }
}

// One height serves the whole cloth, sampled under the last root. It needs a built grid and roots
// already moved for this step. The radius is included, so a particle's centre stops one radius
// above the ground.
float CLOTH::ground_level()
{
    const MotVec3& p = at(0, width - 1).position;
    const float xyz[3] = {p.x, p.y, p.z};
    return stage_outside_ring(xyz) + radius;
}

// Moves rows 1 and below; row 0 was already placed by the bones. The velocity is updated first and
// the position then uses the new velocity. No length, shape or ground is respected yet:
// solve_lengths and finish correct the result afterwards.
void CLOTH::integrate(float dt, int32_t mode)
{
    if (height < 2) return;
    const float f0 = (1.0f - kClothDampingScale * damping) * (1.0f - resistance);
    // Taken off the vertical acceleration below, so it acts as gravity.
    const float g = prj::tiny_float_constant();
    const MotVec3 w = mul(wind, wind_scale);
    const float water = effect_ripple_get_water_level() + radius;
    float pull = force;
    for (uint64_t r = 1; r < height; ++r) {
        for (uint64_t j = 0; j < width; ++j) {
            CLOTH_VERTEX& v = at(r, j);
            // The stored direction is in the root's frame, so a column's pull turns with the bones
            // of its own root.
            const MotVec3 d = cloth_math::vector(root_matrix(j), v.direction);
            float f = f0;
            // f is the share of the velocity removed per unit of dt. When settling, a falling
            // particle keeps its velocity, while one that is rising or level loses all of it in a
            // step of 1.0, so the cloth sinks into place without bouncing.
            if (mode == 1) f = v.velocity.y < 0.0f ? 0.0f : 1.0f;
            const float gy = water > v.position.y ? kClothBuoyancy * g : g;
            const MotVec3 acc(pull * d.x - f * v.velocity.x + w.x, pull * d.y - gy - f * v.velocity.y + w.y,
                              pull * d.z - f * v.velocity.z + w.z);
            v.velocity = add(v.velocity, mul(acc, dt));
            // Must be saved before the move: finish computes the final velocity from the distance
            // to this point.
            v.prev_position = v.position;
            v.position = add(v.position, mul(v.velocity, dt));
        }
        // With force 1 and decay 0.5, row 1 is pulled with 1, row 2 with 0.5 and row 3 with 0.25.
        pull *= force_decay;
    }
}

// Limits the lengths in two stages: up the columns from the hem, then along the rows. The columns
// are limited once more from the roots down in finish, so the hold on the roots has the last word.
void CLOTH::solve_lengths()
{
    if (height < 2) return;
    // Signed, because the loop below counts down past 0 and starts at -1 for a width of 1; an
    // unsigned index would wrap.
    const int64_t wide = int64_t(width);
    // Stops at r = 2 so that the row being corrected is at least row 1; the roots stay where the
    // bones put them. With height 4 the pairs are rows 2-3, then 1-2.
    for (uint64_t r = height - 1; r >= 2; --r)
        for (uint64_t j = 0; j < width; ++j) {
            CLOTH_VERTEX& upper = at(r - 1, j);
            limit_distance(upper.position, at(r, j).position, upper.rest_length[kClothDown]);
        }

    const bool closed = flags & kClothClosedRows;
    // Two copies of the row: a is solved from right to left, c from left to right. A single pass
    // would favour the side it starts from.
    std::vector<MotVec3> a(width), c(width);
    for (uint64_t r = 1; r < height; ++r) {
        CLOTH_VERTEX* row = &at(r, 0);
        for (int64_t j = 0; j < wide; ++j) a[j] = c[j] = row[j].position;
        for (int64_t j = wide - 2; j >= 0; --j) limit_distance(a[j], a[j + 1], kClothSlack + row[j].rest_length[kClothRight]);
        if (closed) limit_distance(a[wide - 1], a[0], kClothSlack + row[wide - 1].rest_length[kClothLeft]);
        for (int64_t j = 1; j < wide; ++j) limit_distance(c[j], c[j - 1], kClothSlack + row[j].rest_length[kClothLeft]);
        if (closed) limit_distance(c[0], c[wide - 1], kClothSlack + row[0].rest_length[kClothRight]);
        // The mean of both passes: a particle put at x = 1 by one and x = 3 by the other ends at
        // 2.
        for (int64_t j = 0; j < wide; ++j) row[j].position = mul(add(a[j], c[j]), 0.5f);
    }
}

// Last stage of a step. Rows run from the top down, so the row above already has its final
// position when the next is measured against it. dt must not be zero, as the velocity is divided
// by it.
void CLOTH::finish(float dt)
{
    if (height < 2) return;
    const float ground = ground_level();
    const float water = effect_ripple_get_water_level() + radius;
    // The share of velocity left after touching a shape: friction 0.5 and resistance 0.2 leave 0.8
    // x 0.5 = 0.4.
    const float m = (1.0f - resistance) * friction;
    const float k = 1.0f / dt;
    for (uint64_t r = 1; r < height; ++r)
        for (uint64_t j = 0; j < width; ++j) {
            CLOTH_VERTEX& v = at(r, j);
            limit_distance(v.position, at(r - 1, j).position, v.rest_length[kClothUp]);
            const int32_t hits = collide_shapes_if_any(v.position, collision, radius);
            // Taken from the distance really covered, so the length and shape corrections count
            // too: 0.2 in a step of 0.5 gives 0.4. This replaces the velocity that integrate left.
            v.velocity = mul(sub(v.position, v.prev_position), k);
            if (ground > v.position.y && ground < kClothNoGround) {
                v.position.y = ground;
                v.velocity.set(0.0f, 0.0f, 0.0f);
            }
            // The position is kept; the next step starts from rest and buoyancy lifts the
            // particle.
            if (water > v.position.y) v.velocity.set(0.0f, 0.0f, 0.0f);
            if (hits > 0) v.velocity = mul(v.velocity, m);
        }
}

// The tangent ends up along a x weight_b - b x weight_a, which lies in the plane of both edges.
// For a = (1, 0, 0), b = (0, 1, 0), weight_a 0 and weight_b 1 the normal is (0, 0, 1), the tangent
// (1, 0, 0), the binormal (0, -1, 0) and the result -1.
float cloth_frame_from_axes(const MotVec3& a, const MotVec3& b, float weight_a, float weight_b, MotVec3& tangent,
                            MotVec3& binormal, MotVec3& normal)
{
    normal.cross(a, b);
    normalize_vec3(normal);
    MotVec3 v = sub(mul(a, weight_b), mul(b, weight_a));
    normalize_vec3(v);
    binormal.cross(v, normal);
    tangent.cross(normal, binormal);
    return cloth_det(tangent, binormal, normal);
}

// ---- RobCloth ----

RobCloth::RobCloth() : roots(), skin(nullptr), data(nullptr), matrix_table(nullptr), front_table(nullptr),
                       back_table(nullptr), has_back(false), mesh_copies(), submesh_copies(), bounding_sphere(),
                       object_buffers()
{
    for (VertexBuffer& b : buffers) {
        b = VertexBuffer{};
        b.init();
    }
}

RobCloth::~RobCloth()
{
    for (VertexBuffer& b : buffers) free_vertex_buffer(b);
}

// Frees the vertex buffers as well as the grid. The skin pointer stays, but draw and upload stop
// at the empty grid. The destructor frees the buffers again, so free_vertex_buffer has to accept
// one already freed.
void RobCloth::release()
{
    for (VertexBuffer& b : buffers) free_vertex_buffer(b);
    clear_grid();
}

void RobCloth::clear_grid()
{
    roots.clear();
    data = matrix_table = front_table = back_table = nullptr;
    has_back = false;
    clear();
}

bool RobCloth::build(const uint8_t* block, const ObjDataSpan& object_data, const ClothMeshStreams& mesh,
                     const ClothBoneLookup& find_bone)
{
    // Every size, table, name and index of the block is checked before anything is built; a
    // refused block leaves the cloth without a grid.
    clear_grid();
    const ClothSpan span(object_data);
    if (!span.holds(block, kBlockSize)) return false;
    // Both sizes are widened to 64 bits here, so the size products below are computed in 64 bits.
    const uint64_t w = cloth_read<uint32_t>(block + kBlockWidth);
    const uint64_t h = cloth_read<uint32_t>(block + kBlockHeight);
    if (w < 1 || h < 2) return false;
    // Both tables must fit the data, which also keeps the products below from overflowing.
    if (w > object_data.size / kRootSize || h - 1 > object_data.size / (w * kParticleSize)) return false;
    // Collects the failures of the lookups below, so one test after them covers them together.
    bool bad = false;
    // Asked for with size 0 because the table carries no count; the root loop below checks each
    // matrix that a named bone uses. The table may be missing when no root names a bone. The
    // alignment is needed because the matrices are read in place.
    const uint8_t* matrices = span.target(block + kBlockMatrices, 0, bad, 4);
    const uint8_t* root_records = span.target(block + kBlockRoots, w * kRootSize, bad);
    const uint8_t* particles = span.target(block + kBlockParticles, (h - 1) * w * kParticleSize, bad);
    const uint8_t* front = span.target(block + kBlockFrontTable, 2, bad, 2);
    // The name, not the table, decides whether there is a back mesh; a named back without a table
    // is refused.
    const bool back_named = cloth_read<int32_t>(block + kBlockBackName) != 0;
    const uint8_t* back = back_named ? span.target(block + kBlockBackTable, 2, bad, 2) : nullptr;
    if (bad || !root_records || !particles || !front || (back_named && !back)) return false;
    const uint64_t grid = w * h;
    if (!cloth_table_ok(span, front, grid) || (back && !cloth_table_ok(span, back, grid))) return false;
    const uint16_t front_count = cloth_read<uint16_t>(front);
    for (uint64_t j = 0; j < w; ++j)
        for (uint32_t k = 0; k < 4; ++k) {
            const uint8_t* ref = root_records + j * kRootSize + kRootBonesAt + k * kRootBoneSize;
            span.text(ref, bad);
            const uint64_t index = cloth_read<uint32_t>(ref + 8);
            // An entry without a name gets no inverse bind matrix later, so its index is not
            // checked. A named one needs the table and a whole matrix inside the data.
            if (bad || (cloth_read<int32_t>(ref) && (!matrices || !span.holds(matrices + index * kMatrixSize, kMatrixSize))))
                return false;
        }

    // From here on the block is accepted. The cloth keeps pointers into the object data (tables
    // and inverse bind matrices), so that data must outlive the grid.
    data = block;
    matrix_table = matrices;
    front_table = front;
    back_table = back;
    has_back = back_named;
    flags = kClothBuilt | ((cloth_read<uint32_t>(block + kBlockFlags) & 1) ? kClothClosedRows : 0);
    width = w;
    height = h;

    roots.resize(w);
    for (uint64_t j = 0; j < w; ++j) {
        const uint8_t* rec = root_records + j * kRootSize;
        CLOTH_WEIGHTED_ROOT& root = roots[j];
        root = CLOTH_WEIGHTED_ROOT{};
        root.rest_position = cloth_read_vec(rec);
        root.rest_normal = cloth_read_vec(rec + 12);
        for (uint32_t k = 0; k < 4; ++k) {
            const uint8_t* ref = rec + kRootBonesAt + k * kRootBoneSize;
            const char* name = span.text(ref, bad);
            CLOTH_ROOT_BONE& slot = root.bones[k];
            // An unknown bone is no error: its matrix stays null and update_roots passes over it.
            // For a known bone the matrix pointer is kept and read afresh each step, so the bone
            // record has to outlive the roots.
            slot.bone = name ? find_bone(name) : nullptr;
            slot.matrix = slot.bone ? slot.bone->matrix : nullptr;
            slot.inverse_bind = name ? reinterpret_cast<const MotMat4*>(matrices + cloth_read<uint32_t>(ref + 8) * kMatrixSize)
                                     : nullptr;
            slot.weight = cloth_read<float>(ref + 4);
        }
    }

    // Grid particle -> mesh vertex, from the front table.
    std::vector<uint32_t> map(grid, 0);
    // The indexes were checked against the grid above. A grid index listed twice keeps its last
    // place: the table 3, 4, 3, 4 gives map[3] = 2 and map[4] = 3. A particle not in the table
    // keeps vertex 0.
    for (uint32_t i = 0; i < front_count; ++i) map[cloth_read<uint16_t>(front + 2 + 2 * i)] = i;

    vertices.assign(grid, CLOTH_VERTEX{});
    for (uint64_t j = 0; j < w; ++j) {
        CLOTH_VERTEX& v = vertices[j];
        v.position = v.rest_position = roots[j].rest_position;
    }
    // The root records hold a position and a normal but no tangent, so it comes from the mesh. The
    // table may list more entries than the mesh has vertices, hence the test of map[j].
    if ((mesh.attributes & 0x17) && mesh.tangent)
        for (uint64_t j = 0; j < w; ++j)
            if (map[j] < mesh.vertex_count) {
                const float* t = mesh.tangent + 4 * uint64_t(map[j]);
                roots[j].rest_tangent.set(t[0], t[1], t[2]);
                roots[j].rest_handedness = t[3];
            }
    // The records are row-major and start at row 1, so rec moves on by one record per particle and
    // is not reset between rows.
    const uint8_t* rec = particles;
    for (uint64_t r = 1; r < h; ++r)
        for (uint64_t j = 0; j < w; ++j, rec += kParticleSize) {
            CLOTH_VERTEX& v = at(r, j);
            v.position = v.rest_position = cloth_read_vec(rec + 4);
            v.velocity = cloth_read_vec(rec + 16);
            // The stored velocity doubles as the hanging direction: (0, -2, 0) gives (0, -1, 0).
            v.direction = v.velocity;
            normalize_vec3(v.direction);
            // Starting frame until compute_frames runs; the tangent matters longer, as it is kept
            // while the texture coordinates are degenerate.
            v.normal.set(0.0f, 0.0f, 1.0f);
            v.tangent.set(1.0f, 0.0f, 0.0f);
            std::memcpy(v.rest_length, rec + 28, sizeof(v.rest_length));
            // In a 3 x 3 grid the first particle of the last row has up and right: 0x1 | 0x8 =
            // 0x9. The join of closed rows is not flagged here.
            v.flags = kClothHasUp | (r + 1 < h ? kClothHasDown : 0) | (j > 0 ? kClothHasLeft : 0) |
                      (j + 1 < w ? kClothHasRight : 0);
            const uint32_t vi = map[r * w + j];
            if ((mesh.attributes & 0x10) && mesh.uv && vi < mesh.vertex_count) {
                v.uv[0] = mesh.uv[2 * uint64_t(vi)];
                v.uv[1] = mesh.uv[2 * uint64_t(vi) + 1];
            }
        }
    // Comes after the loops above because it measures the positions they set.
    build_springs();
    return true;
}

// Blends weight x (bone matrix x inverse bind) over a root's bones and carries the rest values
// through the sum. Two bones at weight 0.5, one unmoved and one shifted by 2, shift the root by 1.
// When a bone is skipped the remaining weights are not rescaled.
void RobCloth::update_roots()
{
    for (uint64_t j = 0; j < roots.size() && j < vertices.size(); ++j) {
        CLOTH_WEIGHTED_ROOT& root = roots[j];
        MotMat4 m;  // zero
        for (const CLOTH_ROOT_BONE& b : root.bones) {
            if (!b.matrix || !b.inverse_bind) continue;
            MotMat4 t;
            t.mul(*b.matrix, *b.inverse_bind);
            t.mul(b.weight);
            m.add(t);
        }
        CLOTH_VERTEX& v = vertices[j];
        v.position = cloth_math::point(m, root.rest_position);
        v.normal = cloth_math::vector(m, root.rest_normal);
        v.tangent = cloth_math::vector(m, root.rest_tangent);
        v.handedness = root.rest_handedness;
        v.prev_position = v.position;
        // Read through root_matrix by integrate and directly by settle, so the roots must be
        // updated before either uses it.
        root.current = m;
    }
}

// The order matters: integrate and the ground height need this step's roots, the solver needs the
// moved particles, and finish needs the solved positions to derive the velocity.
void RobCloth::one_step(float dt, int32_t mode)
{
    if (vertices.empty()) return;
    update_roots();
    integrate(dt, mode);
    solve_lengths();
    finish(dt);
}

// The matrix is ignored; the roots take their place from the bones. A dt of zero or less leaves
// the whole cloth as it is, roots included, which also protects the division in finish.
void RobCloth::step(const MotMat4&, float dt)
{
    if (dt > 0.0f) one_step(dt, 0);
}

void RobCloth::step_settling(const MotMat4&, float dt)
{
    if (dt > 0.0f) one_step(dt, 1);
}

// Runs one ordinary frame step; positions and velocities are carried on, not put back to rest.
void RobCloth::reset() { one_step(1.0f, 0); }

// Gives the cloth a resting pose at once: lays the columns out from the current roots, lets them
// sink for a fixed number of settling steps and then stops all motion.
void RobCloth::settle()
{
    if (vertices.empty()) return;
    update_roots();
    const float ground = ground_level();
    const float g = prj::tiny_float_constant();
    for (uint64_t r = 1; r < height; ++r)
        for (uint64_t j = 0; j < width; ++j) {
            CLOTH_VERTEX& v = at(r, j);
            // Gravity is added to the unit direction before normalizing, so the column leans
            // slightly downwards from the direction its root gives.
            MotVec3 d = sub(cloth_math::vector(roots[j].current, v.direction), MotVec3(0.0f, g, 0.0f));
            normalize_vec3(d);
            // Builds on the row above, which is already placed. With rest lengths of 0.1 and
            // nothing in the way, row 3 ends 0.3 from its root along d.
            v.position = add(at(r - 1, j).position, mul(d, v.rest_length[kClothUp]));
            collide_shapes_if_any(v.position, collision, radius);
            if (ground > v.position.y && ground < kClothNoGround) v.position.y = ground;
            v.prev_position = v.position;
            v.velocity.set(0.0f, 0.0f, 0.0f);
        }
    for (int32_t i = 0; i < kClothSettleSteps; ++i) one_step(1.0f, 1);
    // Starts at width to pass over the roots. The speed gained while settling is dropped, so the
    // first normal step starts from rest.
    for (uint64_t i = width; i < vertices.size(); ++i) vertices[i].velocity.set(0.0f, 0.0f, 0.0f);
}

// Takes a particle's frame from its edges to the upper and right neighbours, so it needs two rows
// and two columns. Row 0 is left alone, as update_roots gives it its normal and tangent from the
// bones.
void RobCloth::compute_frames()
{
    if (height < 2 || width < 2) return;
    for (uint64_t r = 1; r < height; ++r) {
        for (uint64_t j = 0; j + 1 < width; ++j) {
            CLOTH_VERTEX& p = at(r, j);
            const CLOTH_VERTEX& u = at(r - 1, j);
            const CLOTH_VERTEX& rt = at(r, j + 1);
            const MotVec3 e1 = sub(u.position, p.position), e2 = sub(rt.position, p.position);
            MotVec3 n;
            n.cross(e1, e2);
            // The edges are parallel or collapsed, so there is no direction to normalize. The
            // tangent and binormal of the previous frame stay.
            if (n.length() <= 1e-6f) {
                p.normal = n;
                p.handedness = 1.0f;
                continue;
            }
            normalize_vec3(n);
            const float du1 = u.uv[0] - p.uv[0], dv1 = u.uv[1] - p.uv[1];
            const float du2 = rt.uv[0] - p.uv[0], dv2 = rt.uv[1] - p.uv[1];
            // Twice the signed area of the triangle in texture space; zero means the tangent
            // cannot be solved for.
            const float det = du1 * dv2 - dv1 * du2;
            // Degenerate texture coordinates keep the previous tangent.
            MotVec3 t = p.tangent;
            if (det != 0.0f) {
                // Solves for the direction in which u grows. With the upper edge at (0, 1) and the
                // right edge at (1, 0) in texture space, det is -1 and the result is the right
                // edge itself.
                const MotVec3 raw = mul(sub(mul(e1, dv2), mul(e2, dv1)), 1.0f / det);
                const float len = raw.length();
                // A tiny det can overflow the division; such a result is dropped and the previous
                // tangent stays.
                if (len > 0.0f && std::isfinite(len)) t = mul(raw, 1.0f / len);
            }
            p.normal = n;
            // Crossing twice removes the part of t along n, so a tangent kept from an earlier
            // frame is fitted to the new normal.
            p.binormal.cross(t, n);
            p.tangent.cross(n, p.binormal);
            p.handedness = cloth_det(p.tangent, p.binormal, p.normal);
        }
        // The last column has no right neighbour and takes the frame of the column before it, also
        // when the rows are closed.
        CLOTH_VERTEX& last = at(r, width - 1);
        const CLOTH_VERTEX& left = at(r, width - 2);
        last.normal = left.normal;
        last.tangent = left.tangent;
        last.binormal = left.binormal;
        last.handedness = left.handedness;
    }
}

uint32_t RobCloth::fill_vertices(uint8_t* out, uint32_t stride, uint32_t vertex_count, uint32_t attributes,
                                 const uint16_t* table, uint32_t count, float sign, uint32_t first) const
{
    const bool with_tangent = attributes & 0x4;
    // Ten floats or six: position at byte 0, normal at 12 and, when present, tangent and
    // handedness at 24.
    const uint32_t bytes = with_tangent ? 40 : 24;
    if (!out || !table || stride < bytes) return first;
    uint32_t i = first;
    for (uint32_t k = 0; k < count && i < vertex_count; ++k, ++i) {
        const uint16_t index = table[k];
        // An index outside the grid leaves its vertex unwritten but still uses up the slot, so
        // later entries keep their places.
        if (index >= vertices.size()) continue;
        const CLOTH_VERTEX& v = vertices[index];
        float f[10] = {v.position.x, v.position.y, v.position.z, v.normal.x * sign, v.normal.y * sign, v.normal.z * sign,
                       v.tangent.x, v.tangent.y, v.tangent.z, v.handedness};
        std::memcpy(out + uint64_t(i) * stride, f, bytes);
    }
    return i;
}

// Meant to follow the step, since the frames are computed from the positions it leaves. The front
// buffer is filled first, and the back one when the block names a back mesh.
void RobCloth::upload()
{
    if (vertices.empty()) return;
    compute_frames();
    fill_buffer(0);
    if (has_back) fill_buffer(1);
}

void RobCloth::draw()
{
    if (!skin || vertices.empty()) return;
    // The object record is borrowed for the entry: its header points at the cloth's meshes and
    // goes back as it was right after.
    auto* object = const_cast<ObjectRecord*>(objset_get_object(skin->object_id));
    if (!object) return;
    // The upper 16 bits of the object id give the set: 0x00120003 gives 0x12.
    const uint32_t texture_set = uint32_t(skin->object_id) >> 16;
    const MotVec3& first = vertices.front().position;
    const MotVec3& last = vertices.back().position;
    // Halfway between the first root and the last particle, an estimate that avoids walking the
    // grid.
    const float centre[3] = {(first.x + last.x) * 0.5f, (first.y + last.y) * 0.5f, (first.z + last.z) * 0.5f};

    ObjectRecord saved;
    // A plain byte copy: its relative offsets are valid again once it is copied back to the same
    // address, so it must not be read as a record here.
    std::memcpy(&saved, object, sizeof(saved));
    object->mesh_count = object_buffers[1] != 0 ? 2 : 1;
    set_relative_offset(&object->meshes, mesh_copies);
    // The radius is the fourth float and is doubled in place; the later copy of the centre writes
    // just the first three.
    object->bounding_sphere[3] *= 2.0f;
    for (uint32_t k = 0; k < object->mesh_count; ++k) {
        std::memcpy(mesh_copies[k].bounding_sphere, centre, sizeof(centre));
        const uint32_t subs = mesh_copies[k].submesh_count < 4 ? mesh_copies[k].submesh_count : 4;
        for (uint32_t i = 0; i < subs; ++i) std::memcpy(submesh_copies[k][i].bounding_sphere, centre, sizeof(centre));
    }
    std::memcpy(object->bounding_sphere, centre, sizeof(centre));

    const bool changes = !skin->texture_changes.empty();
    // Applies to the entry that follows and is cleared after it, so the changes do not carry over
    // to the next object.
    if (changes) set_object_texture_change(int32_t(skin->texture_changes.size()), skin->texture_changes.data());
    entry_object(object, nullptr, buffers, object_buffers, objset_get_textures(texture_set),
                 objset_get_texture_count(texture_set), nullptr, nullptr, nullptr, 0.0f, 0, nullptr, nullptr, nullptr,
                 nullptr, nullptr, false, 0);
    std::memcpy(object, &saved, sizeof(saved));
    if (changes) set_object_texture_change(0, nullptr);
}

bool RobCloth::copy_mesh(int32_t k, const ObjectRecord* object, int32_t mesh, const ObjDataSpan& object_data)
{
    const ClothSpan span(object_data);
    if (k < 0 || k > 1 || !object || mesh < 0 || uint32_t(mesh) >= object->mesh_count) return false;
    bool bad = false;
    const uint8_t* meshes = span.target(&object->meshes, uint64_t(object->mesh_count) * sizeof(MeshRecord), bad, 4);
    if (bad || !meshes) return false;
    const MeshRecord& src = reinterpret_cast<const MeshRecord*>(meshes)[mesh];
    const uint8_t* subs = span.target(&src.submeshes, uint64_t(src.submesh_count) * sizeof(SubmeshRecord), bad, 4);
    if (bad) return false;

    // Offsets of the copies point where the originals point.
    auto rebase = [](int32_t& to, const int32_t& from) { set_relative_offset(&to, qel::sl::relative_ptr_get(&from)); };
    MeshRecord& copy = mesh_copies[k];
    copy = src;
    // An offset counts from its own address, so the plain copy above points elsewhere. A field at
    // 1000 with offset 200 means 1200; its copy at 5000 needs -3800.
    for (int32_t i = 0; i < 20; ++i) rebase(copy.streams[i], src.streams[i]);
    SubmeshRecord* own = subs ? const_cast<SubmeshRecord*>(reinterpret_cast<const SubmeshRecord*>(subs)) : nullptr;
    const uint32_t count = own ? (src.submesh_count < 4 ? src.submesh_count : 4) : 0;
    // Written into the shared object data and to all submeshes of the mesh, also those beyond the
    // four copied. The copies clear the flag again below.
    for (uint32_t i = 0; own && i < src.submesh_count; ++i) own[i].submesh_flags |= 0x8;
    for (uint32_t i = 0; i < count; ++i) {
        SubmeshRecord& sub = submesh_copies[k][i];
        sub = own[i];
        rebase(sub.bone_indices, own[i].bone_indices);
        rebase(sub.indices, own[i].indices);
        rebase(sub.aabb, own[i].aabb);
        sub.submesh_flags &= ~0x8u;
        // The centre is a placeholder that draw overwrites; the radius of 1000 stays.
        sub.bounding_sphere[0] = sub.bounding_sphere[1] = sub.bounding_sphere[2] = 0.0f;
        sub.bounding_sphere[3] = 1000.0f;
    }
    copy.submesh_count = count;
    set_relative_offset(&copy.submeshes, count ? submesh_copies[k] : nullptr);
    copy.bounding_sphere[0] = copy.bounding_sphere[1] = copy.bounding_sphere[2] = 0.0f;
    copy.bounding_sphere[3] = 1000.0f;
    return true;
}

// The skin is kept and not owned, and draw reads it later, so it must outlive the cloth. If a
// first call stops early there is no grid, and stepping, uploading and drawing do nothing.
void RobCloth::set_data(const uint8_t* block, SkinDisp* owner)
{
    skin = owner;
    if (!owner) return;
    const ObjectRecord* object = objset_get_object(owner->object_id);
    ObjDataSpan object_data;
    if (!object || !objset_get_object_ex_data(owner->object_id, &object_data)) return;
    const ClothSpan span(object_data);
    if (!span.holds(block, kBlockSize) || !span.holds(object, sizeof(ObjectRecord)) || !ClothSpan::aligned(object, 4))
        return;

    // The meshes the cloth replaces, copied.
    bool bad = false;
    const char* front_name = span.text(block + kBlockFrontName, bad);
    const char* back_name = span.text(block + kBlockBackName, bad);
    if (bad) return;
    // A missing name or mesh is meant to end as -1, which copy_mesh refuses, so the buffer names
    // below are not indexed with it.
    const int32_t front = front_name ? object_find_mesh(object, front_name) : -1;
    const int32_t back = back_name ? object_find_mesh(object, back_name) : -1;
    if (!copy_mesh(0, object, front, object_data)) return;
    const bool two = back_name && copy_mesh(1, object, back, object_data);

    // The object's own buffers and a dynamic buffer per copy.
    const uint32_t* names = objset_get_object_buffer(owner->object_id, 0);
    object_buffers[0] = names ? names[front] : 0;
    object_buffers[1] = names && two ? names[back] : 0;
    if (!objset_build_vertex_buffer(&buffers[0], &mesh_copies[0])) return;
    if (two && !objset_build_vertex_buffer(&buffers[1], &mesh_copies[1])) return;

    // The front mesh's texture coordinates and tangents for the particles and roots. The copy's
    // offsets point where the object's own do: at streams the set's loader checked to hold the
    // mesh's vertices, in the object data or in the loaded file a compacted set keeps. A stream
    // the set no longer has (cleared with its released file) is read as absent.
    ClothMeshStreams streams;
    const MeshRecord& mesh = mesh_copies[0];
    streams.vertex_count = mesh.vertex_count;
    streams.attributes = mesh.vertex_format;
    auto stream = [&mesh](int32_t kind) {
        const void* at = qel::sl::relative_ptr_get(&mesh.streams[kind]);
        return ClothSpan::aligned(at, 4) ? static_cast<const float*>(at) : nullptr;
    };
    streams.uv = stream(4);
    streams.tangent = stream(2);
    // Last, because it reads the streams through the mesh copy. The lookup is used during the
    // build and not stored.
    build(block, object_data, streams, [owner](const char* name) { return owner->find_bone(name); });
}

void RobCloth::fill_buffer(int32_t k)
{
    const MeshRecord& mesh = mesh_copies[k];
    // fill_vertices writes both position and normal, so a mesh without both low format bits is
    // left untouched.
    if ((mesh.vertex_format & 0x3) != 0x3) return;
    VertexBuffer& vb = buffers[k];
    vb.flip();
    // The name is taken after the flip, so the write goes to the buffer that is current for the
    // next draw.
    glBindBuffer(GL_ARRAY_BUFFER, vb.current_name());
    uint8_t* out = static_cast<uint8_t*>(glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
    // A failed mapping gives null; this update is then skipped and nothing is unmapped.
    if (out) {
        auto table_of = [](const uint8_t* t, uint16_t& count) {
            // The count is copied out, but the indexes after it are read in place, which is why
            // build asks for tables aligned to 2.
            std::memcpy(&count, t, 2);
            return reinterpret_cast<const uint16_t*>(t + 2);
        };
        uint16_t count = 0;
        const uint8_t* source = (k == 1) ? back_table : front_table;
        const uint16_t* table = source ? table_of(source, count) : nullptr;
        if (table && has_back) {
            fill_vertices(out, mesh.vertex_stride, mesh.vertex_count, mesh.vertex_format, table, count, k == 1 ? -1.0f : 1.0f, 0);
        } else if (table) {
            // Without a back mesh one mesh carries both sides: the first half of the table faces
            // front, the rest gets reversed normals. A count of 10 fills vertices 0-4 and 5-9; 11
            // splits into 5 and 6. The second call goes on where the first stopped.
            const uint32_t half = count / 2u;
            const uint32_t next = fill_vertices(out, mesh.vertex_stride, mesh.vertex_count, mesh.vertex_format, table, half, 1.0f, 0);
            fill_vertices(out, mesh.vertex_stride, mesh.vertex_count, mesh.vertex_format, table + half, count - half, -1.0f, next);
        }
        glUnmapBuffer(GL_ARRAY_BUFFER);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void RobCloth::debug_draw()
{
    if (!debug_cloth_enabled()) return;
    CLOTH::debug_draw();
    // Starts after the root row and draws the three frame axes as short lines from the particle.
    for (uint64_t i = width; i < vertices.size(); ++i) {
        const CLOTH_VERTEX& v = vertices[i];
        const MotVec3* axes[3] = {&v.normal, &v.tangent, &v.binormal};
        const uint32_t colours[3] = {0xff00ff00, 0xff00ffff, 0xffffffff};
        for (int k = 0; k < 3; ++k) {
            const MotVec3 end = add(v.position, mul(*axes[k], kClothDebugLine));
            float a[2], b[2];
            dprint_project(a, &v.position, 0);
            dprint_project(b, &end, 0);
            spr_put_rect(a[0], a[1], b[0], b[1], 15, 29, colours[k], 0);
        }
    }
}
