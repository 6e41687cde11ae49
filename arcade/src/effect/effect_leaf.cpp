// The leaf effect: leaves lying on the ring, kicked up by the fighters and fluttering down.
#include "arcade/src/effect/effect_leaf.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "arcade/src/effect/effect_task.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/rob/rob_management.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_round.h"
#include "port/crt_rand.h"
#include "port/gl/ktgl.h"
#include "port/module_heap.h"
#include "port/static_objects.h"

// Simulates a fixed set of leaves over a square grid and draws each as one triangle. Each ctrl
// samples one fighter's body points, turns the strongest low movement into a single kick source,
// pushes leaves in the grid cells near it and steps the active list. A leaf that comes to rest
// drops off that list until a kick puts it back. The state sits in one shared object, with two
// sets of vertices and buffers used on alternate frames. init must build its blocks first, since
// ctrl and disp do nothing while the leaf array is null.
const LeafSettings leaf_settings = {0, 2000, 1333, 400, 18, 8.0f, 8.0f, 0.01f, 0.0f, 0.0f, 0.0f, -0.89f};
const LeafWind leaf_wind_defaults = {0.2f, 0.02f, 0.02f, 1.0f, {0.044f, 0.044f, 2.0f}, -0.0015f, 0.18f, {1.0f, 0.1f, 0.1f}};

namespace {

StaticObject<LeafShared> g_leaf;

constexpr float kDegToRad = 0.017453292f;
constexpr int32_t kBodyMatrices[3] = {0, 19, 25};
// Must stay below 0.5: kick scales its push by 1 - 2 * distance, which would turn negative and
// pull leaves backwards beyond that.
constexpr float kSourceRadius = 0.49f;
constexpr float kKickHeight = 0.7f;
constexpr float kKickSpeed = 0.1f;
constexpr int32_t kQuietFrames = 300;
constexpr float kShadowHeight = 2.0f;

// The leaf template triangle.
constexpr float kTemplate[3][3] = {{-0.1f, -0.125f, 0.0f}, {0.0f, 0.125f, 0.0f}, {0.1f, -0.125f, 0.0f}};

// Texture coordinates: rows 0 to 3 the four leaf images, rows 4 to 7 the shadow from dark to faint.
constexpr float kLeafUv[8][3][2] = {
    {{0.5f, 1.0f}, {0.75f, 0.5f}, {1.0f, 1.0f}},   {{0.0f, 1.0f}, {0.25f, 0.5f}, {0.5f, 1.0f}},
    {{0.5f, 0.5f}, {0.75f, 0.0f}, {1.0f, 0.5f}},   {{0.0f, 0.5f}, {0.25f, 0.0f}, {0.5f, 0.5f}},
    {{0.0f, 1.0f}, {0.125f, 0.75f}, {0.25f, 1.0f}}, {{0.25f, 1.0f}, {0.375f, 0.75f}, {0.5f, 1.0f}},
    {{0.5f, 1.0f}, {0.625f, 0.75f}, {0.75f, 1.0f}}, {{0.75f, 1.0f}, {0.875f, 0.75f}, {1.0f, 1.0f}},
};

// Kick strength by speed and kick falloff by height: both rise from 0 to 1 over 128 entries.
float strength_curve(int32_t i) { return std::sin(float(i) / 127.0f * 1.5707964f); }
// Squared, so it grows slowly at first: entry 64 gives about 0.25, entry 127 gives 1.
float falloff_curve(int32_t i)
{
    const float t = float(i) / 127.0f;
    return t * t;
}
int32_t curve_index(float x) { return std::clamp(prj::truncate_to_int32(x), 0, 127); }

struct LeafRow {
    int32_t stage;
    int32_t leaf_object;
    int32_t shadow_object;
};
// The stages that have leaves. An object id carries one number in its upper 16 bits and another in
// the lower; init fails for a stage without a row.
constexpr LeafRow kLeafRows[2] = {
    {5, (42 << 16) | 1, (42 << 16) | 0},
    {9, (35 << 16) | 524, (35 << 16) | 523},
};

// Brings an angle into 0 to under 360, rounded down to hundredths: -90 gives 270.
float wrap_angle(float a)
{
    a = std::fmod(a, 360.0f);
    if (a < 0.0f) a += 360.0f;
    a = std::floor(a * 100.0f) / 100.0f;
    // A tiny negative angle plus 360 can round to exactly 360 in a float, so that case is folded
    // back to 0.
    return a >= 360.0f ? 0.0f : a;
}

// v' = RotY(turn) RotX(tilt) v
void rotate(const Leaf& l, const float* v, float* out)
{
    // Roll is missing here on purpose of the data: it is already in the rotation table that
    // write_triangle picks its corners from.
    const float cx = std::cos(l.tilt * kDegToRad), sx = std::sin(l.tilt * kDegToRad);
    const float cy = std::cos(l.turn * kDegToRad), sy = std::sin(l.turn * kDegToRad);
    const float y1 = v[1] * cx - v[2] * sx;
    const float z1 = v[1] * sx + v[2] * cx;
    out[0] = v[0] * cy + z1 * sy;
    out[1] = y1;
    out[2] = -v[0] * sy + z1 * cy;
}

// Keeps the list ended by -1, which is written one past the last entry; a full list therefore
// needs capacity + 1 elements, as init allocates. Returns false and changes nothing when the list
// is full.
bool active_push(LeafShared& s, int32_t* list, int32_t& count, int32_t leaf)
{
    if (count >= s.settings.active_capacity) return false;
    list[count++] = leaf;
    list[count] = -1;
    return true;
}

void grid_remove(LeafShared& s, Leaf& l)
{
    // A negative cell means the leaf is in no grid list, and it must not be used as an index.
    if (l.cell >= 0)
        for (uint16_t& e : s.grid[l.cell])
            if (e == uint16_t(l.index)) e = 0xFFFF;
    l.cell = kLeafCellNone;
}

// Enters a leaf without a cell into the cell under it; a full cell gives a flying leaf the
// place of a resting one.
void grid_enter(LeafShared& s, Leaf& l)
{
    const int32_t cell = leaf_grid_cell(l.position[0], l.position[2]);
    // The negative result is kept in the leaf: update_leaf reads it to let a leaf fall past the
    // ring's edge.
    if (cell < 0) {
        l.cell = cell;
        return;
    }
    for (uint16_t& e : s.grid[cell]) {
        if (e == 0xFFFF) {
            e = uint16_t(l.index);
            l.cell = cell;
            return;
        }
    }
    // A leaf that is not flying stays without a cell when there is no room, and rebin_window tries
    // it again later.
    if (l.state != LEAF_FLYING) return;
    for (uint16_t& e : s.grid[cell]) {
        // Every entry is a real leaf index here, since the first loop would have returned at an
        // empty one. The resting leaf pushed out is still drawn but cannot be kicked until
        // rebin_window finds it a place.
        Leaf& other = s.leaves[e];
        if (other.state == LEAF_RESTING) {
            other.cell = kLeafCellNone;
            e = uint16_t(l.index);
            l.cell = cell;
            return;
        }
    }
}

void write_triangle(LeafShared& s, const Leaf& l, LeafVertex* buffer)
{
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float n[3];
    rotate(l, up, n);
    // The normal is turned to face upwards, so a leaf is lit alike whichever side is up.
    if (n[1] < 0.0f)
        for (float& c : n) c = -c;
    // The table holds one triangle per 5 degrees of roll: 123.4 uses step 24. The clamp keeps the
    // index inside the table.
    const int32_t step = std::clamp(prj::truncate_to_int32(l.roll / 5.0f), 0, kLeafRotationSteps - 1);
    // Each leaf owns three fixed vertices, so leaves that are not rewritten keep their triangle.
    // Texture coordinates are not touched here; init writes them once.
    LeafVertex* v = buffer + 3 * l.index;
    for (int32_t c = 0; c < 3; ++c) {
        float p[3];
        rotate(l, s.rotations[step][c], p);
        for (int32_t k = 0; k < 3; ++k) {
            v[c].position[k] = p[k] + l.position[k];
            v[c].normal[k] = n[k];
        }
    }
}

void add_shadow(LeafShared& s, const Leaf& l, const LeafVertex* leaf_vertices)
{
    // Rows step every half unit of height: at 1.2 the row is 4 + 2 = 6, and from 2.0 upwards there
    // is no shadow.
    const float height = l.position[1] - l.ground_height;
    if (l.state != LEAF_FLYING || height >= kShadowHeight || s.shadow_count >= kLeafShadowCapacity) return;
    // Higher leaves get fainter shadows; a leaf below its ground keeps the darkest row.
    const int32_t row = std::clamp(4 + prj::truncate_to_int32(2.0f * height), 4, 7);
    LeafVertex* v = s.shadows + 3 * s.shadow_count++;
    for (int32_t c = 0; c < 3; ++c) {
        // The leaf's finished corners are dropped straight down on to its ground height, so the
        // shadow turns with the leaf.
        v[c].position[0] = leaf_vertices[c].position[0];
        v[c].position[1] = l.ground_height;
        v[c].position[2] = leaf_vertices[c].position[2];
        v[c].normal[0] = 0.0f, v[c].normal[1] = 1.0f, v[c].normal[2] = 0.0f;
        v[c].uv[0] = kLeafUv[row][c][0];
        v[c].uv[1] = kLeafUv[row][c][1];
    }
}

// Steps a leaf by one frame. It goes from flying to settling, landed and resting, at most one
// state per call, and a resting leaf is left where it is.
void update_leaf(LeafShared& s, Leaf& l)
{
    switch (l.state) {
    case LEAF_FLYING: {
        if (l.frames < 100) ++l.frames;
        l.velocity[1] += s.wind.gravity;
        // Drag comes in over four frames, 0.25, 0.5, 0.75 and then 1, so a fresh kick is not
        // braked at once.
        const float ramp = std::min(float(l.frames) * 0.25f, 1.0f);
        float speed = vec3_length(l.velocity);
        // Guards the division below for a leaf that is standing still.
        if (speed > 0.0f) {
            const float vn = l.velocity[0] * l.normal[0] + l.velocity[1] * l.normal[1] + l.velocity[2] * l.normal[2];
            // The speed cancels out, leaving a share of the velocity along the normal. A leaf
            // lying flat against its motion is slowed, while one moving edge-on slips through.
            const float t = speed * s.wind.drag * (vn / speed) * ramp;
            for (int32_t k = 0; k < 3; ++k) l.velocity[k] -= l.normal[k] * t;
            speed = vec3_length(l.velocity);
        }
        // Tumbling follows speed: at 0.02 per frame and a spin of 300 the tilt moves 6 degrees,
        // the turn 1.5 and the roll 3. The spin then sinks by 1 a frame to its floor.
        const float rate = speed * l.spin;
        l.tilt = wrap_angle(l.tilt + rate);
        l.turn = wrap_angle(l.turn + rate * 0.25f);
        l.roll = wrap_angle(l.roll + rate * 0.5f);
        l.spin = std::max(l.spin - 1.0f, l.spin_floor);
        for (int32_t k = 0; k < 3; ++k) l.position[k] += l.velocity[k];
        if (l.position[1] <= l.ground_height) {
            // The cell is the one found at the end of the last step, because update_active enters
            // the grid after this call.
            if (l.cell == kLeafCellOutside && l.ground_height > s.settings.off_edge_height) {
                // Off the ring's edge: it falls on to the ground below.
                l.ground_height = s.settings.off_edge_height;
            } else {
                l.position[1] = l.ground_height;
                l.state = LEAF_SETTLING;
                // Without vertical speed the settling steps slide along the ground and do not sink
                // into it.
                l.velocity[1] = 0.0f;
            }
        }
        break;
    }
    case LEAF_SETTLING: {
        for (int32_t k = 0; k < 3; ++k) {
            l.position[k] += l.velocity[k] * 0.5f;
            l.velocity[k] *= 0.5f;
        }
        // Tilts of 90 and 270 both lie flat, and the leaf turns towards the one in its own half of
        // the circle.
        const float flat = (l.tilt >= 0.0f && l.tilt < 180.0f) ? 90.0f : 270.0f;
        const float before = l.tilt - flat;
        // Ten degrees per frame, snapping once the sign changes. A tilt of 117 is 27 off: it goes
        // to 107, then 97, and the third step would pass 90, so it stops there as landed.
        const float turned = before > 0.0f ? before - 10.0f : before + 10.0f;
        if (before == 0.0f || (before > 0.0f) != (turned > 0.0f)) {
            l.tilt = flat;
            for (float& v : l.velocity) v = 0.0f;
            l.state = LEAF_LANDED;
        } else {
            l.tilt = flat + turned;
        }
        break;
    }
    // This extra frame matters for the double buffering. The final pose was written to one vertex
    // set when the leaf landed; staying active once more writes it to the other, or a resting leaf
    // would flicker between two poses.
    case LEAF_LANDED:
        l.state = LEAF_RESTING;
        break;
    default:
        break;
    }
    // The normal that the drag and the triangle use.
    const float up[3] = {0.0f, 0.0f, 1.0f};
    rotate(l, up, l.normal);
    // Flipping does not change the drag, because the normal enters it twice.
    if (l.normal[1] < 0.0f)
        for (float& c : l.normal) c = -c;
}

// Gives leaf i its starting state from a single random number, whose bits are shared out among
// position and angles.
void place_leaf(LeafShared& s, Leaf& l, int32_t i, int32_t* active, int32_t& active_count)
{
    const int32_t r = crt_rand();
    const LeafSettings& set = s.settings;
    l = Leaf{};
    l.variant = i & 3;
    l.index = i;
    l.state = LEAF_RESTING;
    l.cell = kLeafCellNone;
    // Spreads the leaves over ten heights, up to 0.0135 apart, so that overlapping ones do not lie
    // in the same plane.
    l.ground_height = set.ground_height + float(i % 10) * 0.0015f;
    l.spin = float(r >> 24) * 0.35f + 300.0f;
    l.spin_floor = l.spin;
    // Maps a byte to -1 to 1 and then to the area: 0 gives the negative edge, 255 the positive
    // one.
    const float x = (float(r & 255) * 0.007843f - 1.0f) * set.area_half;
    const float z = (float((r >> 8) & 255) * 0.007843f - 1.0f) * set.area_half;
    if (i < set.start_in_use) {
        l.position[0] = x;
        l.position[2] = z;
        // The first 50 leaves start in the air, 1 to about 7 units up, and go on the active list.
        // The others in use lie flat and go straight into the grid.
        if (i >= 50) {
            l.position[1] = l.ground_height;
            l.tilt = (r & 1) ? 270.0f : 90.0f;
            l.turn = float((r >> 16) & 255) * 1.41f;
            l.roll = float((r >> 24) & 255) * 1.41f;
            grid_enter(s, l);
        } else {
            l.state = LEAF_FLYING;
            l.position[1] = l.ground_height + 1.0f + float((r >> 16) & 255) * 0.003906f * 6.0f;
            l.tilt = float((r >> 8) & 255) * 1.41f;
            l.turn = float((r >> 16) & 255) * 1.41f;
            l.roll = float((r >> 24) & 255) * 1.41f;
            active_push(s, active, active_count, i);
        }
    } else {
        // Spare leaves wait 5 units under the ground, outside both grid and active list, at a
        // point within 8 units of the centre. drop_leaf later raises them above that point.
        const float angle = float((r >> 8) & 255) * 1.41f * kDegToRad;
        const float radius = float(r & 255) * 0.003921f * 8.0f;
        l.position[0] = std::cos(angle) * radius;
        l.position[1] = l.ground_height - 5.0f;
        l.position[2] = std::sin(angle) * radius;
    }
    l.tilt = wrap_angle(l.tilt);
    l.turn = wrap_angle(l.turn);
    l.roll = wrap_angle(l.roll);
    const float up[3] = {0.0f, 0.0f, 1.0f};
    // Needed before the first step, since update_leaf applies the drag before it works out a new
    // normal.
    rotate(l, up, l.normal);
    if (l.normal[1] < 0.0f)
        for (float& c : l.normal) c = -c;
}

// Accepts a partly allocated set and a second call, as null blocks are skipped and all pointers
// end null. A null leaf array is what tells ctrl and disp to stay idle.
void free_blocks(LeafShared& s)
{
    void* blocks[] = {s.leaves, s.rotations, s.active[0], s.active[1], s.shadows, s.vertices[0], s.vertices[1]};
    for (void* b : blocks)
        if (b) module_heap_free(1, b);
    s.leaves = nullptr;
    s.rotations = nullptr;
    s.active[0] = s.active[1] = nullptr;
    s.shadows = nullptr;
    s.vertices[0] = s.vertices[1] = nullptr;
    s.active_count = 0;
    s.shadow_count = 0;
}

void draw_buffer(uint32_t buffer, int32_t vertices)
{
    // With a buffer bound, the pointers below are byte offsets into it: position at 0, normal at
    // 12, texture coordinates at 24.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(LeafVertex), nullptr);
    glNormalPointer(GL_FLOAT, sizeof(LeafVertex), reinterpret_cast<const void*>(uintptr_t(12)));
    glTexCoordPointer(2, GL_FLOAT, sizeof(LeafVertex), reinterpret_cast<const void*>(uintptr_t(24)));
    ktgl_use_array_buffer(true);
    // A leaf can show either side, so back faces must be drawn too.
    glDisable(GL_CULL_FACE);
    glDrawArrays(GL_TRIANGLES, 0, vertices);
    glEnable(GL_CULL_FACE);
    ktgl_use_array_buffer(false);
    glPopClientAttrib();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void draw_leaves(void* task, const void*)
{
    const LeafShared& s = *get_leaf_shared();
    const TaskEffectLeaf* t = static_cast<const TaskEffectLeaf*>(task);
    // Draws the whole set, resting leaves included, from the buffer that update_active filled for
    // this frame count.
    draw_buffer(s.buffers[t->frame_counter & 1], kLeafCount * 3);
}

void draw_shadows(void* task, const void*)
{
    const LeafShared& s = *get_leaf_shared();
    const TaskEffectLeaf* t = static_cast<const TaskEffectLeaf*>(task);
    draw_buffer(s.buffers[2 + (t->frame_counter & 1)], s.shadow_count * 3);
}

}  // namespace

void static_objects_leaf() { g_leaf.construct(); }

LeafShared* get_leaf_shared() { return g_leaf.built() ? g_leaf.ptr() : nullptr; }

float vec3_length(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Cells are half a unit wide and numbered row by row along z: x -3.2 and z 1.7 give column 9 and
// row 19. The negated test also sends a NaN outside.
int32_t leaf_grid_cell(float x, float z)
{
    // Half-open: +8 lies outside, so no cell index reaches 32.
    if (!(x >= -8.0f && x < 8.0f && z >= -8.0f && z < 8.0f)) return kLeafCellOutside;
    // Just under +8 the sum can round up to 16 and give 32, so the index is held to the last
    // column.
    const int32_t cx = std::min(int32_t((x + 8.0f) * 2.0f), kLeafGridSize - 1);
    const int32_t cz = std::min(int32_t((z + 8.0f) * 2.0f), kLeafGridSize - 1);
    return cz * kLeafGridSize + cx;
}

// --- task ---

TaskEffectLeaf::~TaskEffectLeaf()
{
    // After dest the pointers are already null, so this frees blocks only when the task goes
    // without it.
    if (g_leaf.built()) free_blocks(g_leaf.get());
}

void TaskEffectLeaf::pre_init(int32_t number) { stage = number; }

bool TaskEffectLeaf::init()
{
    const LeafRow* row = nullptr;
    for (const LeafRow& r : kLeafRows)
        if (r.stage == stage) row = &r;
    if (!row) return false;
    LeafShared& s = g_leaf.get();
    leaf_object = row->leaf_object;
    shadow_object = row->shadow_object;
    frame_counter = 0;
    // Has to come before the memset, which would wipe the pointers and lose the blocks.
    free_blocks(s);
    std::memset(&s, 0, sizeof s);

    // Buffers 0 and 1 hold the leaves and 2 and 3 the shadows, each pair picked by the low bit of
    // the frame counter.
    KTGLtexture::gen_buffers(4, s.buffers);
    for (int32_t b = 0; b < 4; ++b) {
        glBindBuffer(GL_ARRAY_BUFFER, s.buffers[b]);
        // With 32 bytes a vertex and three vertices a triangle, these sizes hold 2000 leaves and
        // 400 shadows.
        glBufferData(GL_ARRAY_BUFFER, b < 2 ? 192000 : 38400, nullptr, GL_DYNAMIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    s.settings = leaf_settings;
    s.wind = leaf_wind_defaults;
    // Marks each entry empty as 0xFFFF. The zeros left by the memset would name leaf 0.
    std::memset(s.grid, 0xFF, sizeof s.grid);

    s.rotations = static_cast<float(*)[3][3]>(module_heap_alloc(1, sizeof(float[3][3]) * kLeafRotationSteps, "ZROT_DATA", 16));
    s.active[0] = static_cast<int32_t*>(module_heap_alloc(1, sizeof(int32_t) * (kLeafActiveCapacity + 1), "LEAF_ACT_BUF", 16));
    s.active[1] = static_cast<int32_t*>(module_heap_alloc(1, sizeof(int32_t) * (kLeafActiveCapacity + 1), "LEAF_ACT_BUF", 16));
    s.leaves = static_cast<Leaf*>(module_heap_alloc(1, sizeof(Leaf) * kLeafCount, "LEAF_DATA", 16));
    s.shadows = static_cast<LeafVertex*>(module_heap_alloc(1, sizeof(LeafVertex) * 3 * kLeafShadowCapacity, "SDWBUF", 16));
    s.vertices[0] = static_cast<LeafVertex*>(module_heap_alloc(1, sizeof(LeafVertex) * 3 * kLeafCount, "a_malloc", 16));
    s.vertices[1] = static_cast<LeafVertex*>(module_heap_alloc(1, sizeof(LeafVertex) * 3 * kLeafCount, "a_malloc", 16));
    if (!s.rotations || !s.active[0] || !s.active[1] || !s.leaves || !s.shadows || !s.vertices[0] || !s.vertices[1]) {
        // Without its blocks the effect stays empty.
        free_blocks(s);
        return true;
    }
    // Halves the template and turns it in its own plane once per step, so a moving leaf needs no
    // roll sine or cosine each frame.
    for (int32_t i = 0; i < kLeafRotationSteps; ++i) {
        const float a = float(i) * 5.0f * kDegToRad;
        for (int32_t c = 0; c < 3; ++c) {
            const float x = kTemplate[c][0] * 0.5f, y = kTemplate[c][1] * 0.5f;
            s.rotations[i][c][0] = x * std::cos(a) - y * std::sin(a);
            s.rotations[i][c][1] = x * std::sin(a) + y * std::cos(a);
            s.rotations[i][c][2] = kTemplate[c][2] * 0.5f;
        }
    }
    // The lists must be ended and the count zero before place_leaf pushes the first flying leaves.
    s.active[0][0] = s.active[1][0] = -1;
    s.active_index = 0;
    s.active_count = 0;
    s.in_use = s.settings.start_in_use;
    for (int32_t i = 0; i < kLeafCount; ++i) place_leaf(s, s.leaves[i], i, s.active[0], s.active_count);
    // Both vertex sets are filled completely, because later steps rewrite active leaves alone and
    // no longer touch the texture coordinates.
    for (int32_t b = 0; b < 2; ++b) {
        for (int32_t i = 0; i < kLeafCount; ++i) {
            write_triangle(s, s.leaves[i], s.vertices[b]);
            for (int32_t c = 0; c < 3; ++c) {
                s.vertices[b][3 * i + c].uv[0] = kLeafUv[s.leaves[i].variant][c][0];
                s.vertices[b][3 * i + c].uv[1] = kLeafUv[s.leaves[i].variant][c][1];
            }
        }
        glBindBuffer(GL_ARRAY_BUFFER, s.buffers[b]);
        glBufferSubData(GL_ARRAY_BUFFER, 0, intptr_t(sizeof(LeafVertex)) * 3 * kLeafCount, s.vertices[b]);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    s.shadow_count = 0;
    return true;
}

// Measures how far three body points of one fighter moved since their last sample and keeps the
// strongest low movement as the frame's kick source.
void TaskEffectLeaf::find_source(int32_t slot, const float points[3][3])
{
    LeafShared& s = g_leaf.get();
    float (*previous)[3] = s.body_previous[slot];
    // On the first sample there is no earlier position, so the movement counts as zero instead of
    // a jump from the origin.
    const bool known = s.body_known[slot] != 0;
    for (int32_t i = 0; i < 3; ++i) {
        const float* p = points[i];
        const float dx = known ? p[0] - previous[i][0] : 0.0f;
        const float dz = known ? p[2] - previous[i][2] : 0.0f;
        const float low = std::min(p[1], known ? previous[i][1] : p[1]) - s.settings.ground_height;
        // Stored before the tests below can skip the point, so the next movement is measured from
        // the latest sample even after a quiet or high one.
        for (int32_t k = 0; k < 3; ++k) previous[i][k] = p[k];
        if (frame_counter <= kQuietFrames || low > kKickHeight) continue;
        const float horizontal = std::sqrt(dx * dx + dz * dz);
        // Full weight up to 0.6 above the ground, fading to nothing at 0.7: a movement of 0.4 at
        // height 0.65 counts as 0.2.
        const float w = horizontal * std::min((kKickHeight - low) * 10.0f, 1.0f);
        // The lower limit also means horizontal is above zero in the divisions that follow.
        // best_speed is shared by the points, so a weaker one cannot replace a stronger.
        if (w < kKickSpeed || w <= s.best_speed) continue;
        s.best_speed = w;
        LeafSource& src = s.source;
        src.radius = kSourceRadius;
        for (int32_t k = 0; k < 3; ++k) src.position[k] = p[k];
        src.direction[0] = dx / horizontal;
        src.direction[1] = 0.0f;
        src.direction[2] = dz / horizontal;
        // The curve is used from w 0.1 to 0.5, where 0.4 * 317.5 reaches entry 127; faster
        // movement kicks no harder.
        const float h = strength_curve(curve_index((w - kKickSpeed) * 317.5f)) * s.wind.kick_factor * s.wind.second_factor;
        src.push[0] = src.direction[0] * h;
        src.push[1] = h;
        src.push[2] = src.direction[2] * h;
        src.speed_cap = s.wind.speed_cap;
        src.upward_cap = s.wind.upward_cap;
        s.source_count = 1;
    }
    s.body_known[slot] = 1;
}

// Retries 50 leaves a frame, so with 1000 in use each gets its turn every 20 frames. This is how
// leaves that were pushed out or found no room return to the grid.
void TaskEffectLeaf::rebin_window()
{
    LeafShared& s = g_leaf.get();
    // Nothing in use would make the modulo below divide by zero.
    if (s.in_use <= 0) return;
    for (int32_t n = 0; n < 50; ++n) {
        s.rebin_cursor = (s.rebin_cursor + 1) % s.in_use;
        Leaf& l = s.leaves[s.rebin_cursor];
        if (l.cell < 0) grid_enter(s, l);
    }
}

bool TaskEffectLeaf::activate(int32_t leaf)
{
    LeafShared& s = g_leaf.get();
    return active_push(s, s.active[s.active_index], s.active_count, leaf);
}

void TaskEffectLeaf::drop_leaf()
{
    LeafShared& s = g_leaf.get();
    // Tested before the leaf is changed, so a full list does not leave a leaf marked as flying
    // that nothing steps.
    if (s.in_use >= s.settings.leaf_count || s.active_count >= s.settings.active_capacity) return;
    Leaf& l = s.leaves[s.in_use];
    l.state = LEAF_FLYING;
    l.position[1] = l.ground_height + 8.0f;
    // Gives the falling leaf full drag from its first frame, unlike a kicked one.
    l.frames = 100;
    if (activate(l.index)) ++s.in_use;
}

void TaskEffectLeaf::kick()
{
    LeafShared& s = g_leaf.get();
    for (int32_t n = 0; n < s.source_count; ++n) {
        const LeafSource& src = s.source;
        // Only the cells of the grid under the source's square.
        const auto cell = [](float at) { return prj::truncate_to_int32(std::floor((at + 8.0f) * 2.0f)); };
        // A source at 0 covers columns 15 and 16. One at 10 gives a first column of 35 against a
        // last of 31, so a source off the grid visits nothing.
        const int32_t x0 = std::max(cell(src.position[0] - src.radius), 0);
        const int32_t x1 = std::min(cell(src.position[0] + src.radius), kLeafGridSize - 1);
        const int32_t z0 = std::max(cell(src.position[2] - src.radius), 0);
        const int32_t z1 = std::min(cell(src.position[2] + src.radius), kLeafGridSize - 1);
        for (int32_t cz = z0; cz <= z1; ++cz) {
            for (int32_t cx = x0; cx <= x1; ++cx) {
                for (uint16_t e : s.grid[cz * kLeafGridSize + cx]) {
                    if (s.active_count >= s.settings.active_capacity) return;
                    if (e == 0xFFFF) continue;
                    Leaf& l = s.leaves[e];
                    const float ox = l.position[0] - src.position[0];
                    const float oz = l.position[2] - src.position[2];
                    const float m = std::sqrt(ox * ox + oz * oz);
                    const float dot = ox * src.direction[0] + oz * src.direction[2];
                    // Takes leaves within the radius, in front of the movement and no more than
                    // 0.5 above their ground.
                    if (m > src.radius || dot < 0.0f || l.position[1] - l.ground_height > 0.5f) continue;
                    // A leaf on the ground gets the full push, one 0.25 up about a quarter, and
                    // one 0.5 up none.
                    const float f = falloff_curve(curve_index((0.5f + l.ground_height - l.position[1]) * 254.0f));
                    // Weakens with distance and with the angle away from the movement: 0.2
                    // straight ahead on the ground gives 0.6. A leaf exactly at the source has no
                    // angle and counts as straight ahead.
                    const float k = (1.0f - 2.0f * m) * f * (m > 0.0f ? dot / m : 1.0f);
                    const int32_t r = crt_rand();
                    // Random factors vary the push from 0.3 to 1.0 sideways and 0.5 to 1.5
                    // upwards. It is added to the velocity, so repeated kicks build up to the caps
                    // below.
                    l.velocity[0] += (float(r & 255) * 0.00274f + 0.3f) * k * src.push[0];
                    l.velocity[2] += (float((r >> 8) & 255) * 0.00274f + 0.3f) * k * src.push[2];
                    l.velocity[1] += (float((r >> 4) & 255) * 0.00392f + 0.5f) * k * src.push[1];
                    l.velocity[1] = std::min(l.velocity[1], src.upward_cap);
                    const float speed = vec3_length(l.velocity);
                    if (speed > src.speed_cap)
                        for (float& v : l.velocity) v *= src.speed_cap / speed;
                    l.spin = (1.0f - 2.0f * m) * 500.0f + 700.0f;
                    // Leaves in other states are on the active list already; pushing them again
                    // would step them twice a frame.
                    if (l.state == LEAF_RESTING && !activate(l.index)) continue;
                    l.state = LEAF_FLYING;
                    l.frames = 0;
                }
            }
        }
    }
}

// Steps the active leaves, builds the next list from those not yet at rest and uploads the frame's
// triangles and shadows.
void TaskEffectLeaf::update_active()
{
    LeafShared& s = g_leaf.get();
    LeafVertex* buffer = s.vertices[frame_counter & 1];
    const int32_t* list = s.active[s.active_index];
    int32_t* next = s.active[s.active_index ^ 1];
    int32_t next_count = 0;
    next[0] = -1;
    for (int32_t i = 0; i < s.active_count && list[i] >= 0; ++i) {
        Leaf& l = s.leaves[list[i]];
        update_leaf(s, l);
        write_triangle(s, l, buffer);
        add_shadow(s, l, buffer + 3 * l.index);
        // The old entry must go first, because grid_enter does not look for one and the leaf would
        // end up in two places.
        grid_remove(s, l);
        grid_enter(s, l);
        // A leaf at rest drops out here but keeps its cell, where kick can find it.
        if (l.state != LEAF_RESTING) active_push(s, next, next_count, l.index);
    }
    // The lists swap roles, so the one just read is free to be filled next frame.
    s.active_index ^= 1;
    s.active_count = next_count;
    glBindBuffer(GL_ARRAY_BUFFER, s.buffers[frame_counter & 1]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, intptr_t(sizeof(LeafVertex)) * 3 * kLeafCount, buffer);
    glBindBuffer(GL_ARRAY_BUFFER, s.buffers[2 + (frame_counter & 1)]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, intptr_t(sizeof(LeafVertex)) * 3 * s.shadow_count, s.shadows);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

bool TaskEffectLeaf::ctrl()
{
    LeafShared& s = g_leaf.get();
    if (!s.leaves) return false;
    ++frame_counter;
    // find_source builds on the best speed and source count, so both must start at zero each
    // frame.
    s.shadow_count = 0;
    s.source_count = 0;
    s.best_speed = 0.0f;
    // The fighters take turns, so each one's movement spans two frames.
    const int32_t slot = frame_counter & 1;
    RobManagement* m = get_rob_management();
    RobImpl* rob = m ? m->get_rob(slot) : nullptr;
    if (rob) {
        float points[3][3] = {};
        bool all = true;
        for (int32_t i = 0; i < 3; ++i) {
            const prj::vecmath::Matrix4f* mat = rob->get_node_matrix(kBodyMatrices[i]);
            if (!mat) {
                all = false;
                break;
            }
            const float* e = mat->data();
            // Elements 3, 7 and 11 are the matrix's translation. If one matrix is missing the
            // fighter is skipped, and the old sample stays.
            points[i][0] = e[3], points[i][1] = e[7], points[i][2] = e[11];
        }
        if (all) find_source(slot, points);
    }
    rebin_window();
    if (frame_counter % s.settings.drop_interval == 0) drop_leaf();
    // Runs before update_active so that a kicked leaf already moves in this frame.
    kick();
    update_active();
    return false;
}

bool TaskEffectLeaf::dest()
{
    LeafShared& s = g_leaf.get();
    for (uint32_t& b : s.buffers) {
        // init makes the four buffers together, so the first name that is not a buffer ends the
        // loop.
        if (!glIsBuffer(b)) {
            prj::print("free_vertex_buffer(): vb is not buffer object.\n");
            break;
        }
        glDeleteBuffers(1, &b);
        b = 0;
    }
    free_blocks(s);
    return true;
}

void TaskEffectLeaf::disp()
{
    if (!enable || !g_leaf.get().leaves) return;
    // The draw callbacks get the task itself and read its frame counter when they run, so it must
    // still exist then.
    entry_object_id_ex(leaf_object, draw_leaves, this);
    entry_object_id_ex(shadow_object, draw_shadows, this);
}

// Affects drawing alone; ctrl goes on simulating while the leaves are hidden.
void TaskEffectLeaf::set_enable(uint8_t value) { enable = value; }
