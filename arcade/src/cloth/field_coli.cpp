// The stage's field collision.
#include "arcade/src/cloth/field_coli.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "arcade/src/cloth/cloth_systems.h"
#include "arcade/src/motion/data_reloc.h"
#include "arcade/src/render/object_manager.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_round.h"
#include "port/file.h"
#include "port/gl/ktgl.h"
#include "port/module_heap.h"

namespace {

constexpr uint64_t kHeaderSize = 40;
constexpr uint64_t kRecordSize = 92;
constexpr float kFlat = 1e-6f;
constexpr float kStartGap = 1000000.0f;
constexpr float kFarWall = 9999.0f;

// One question to field_coli_hit_segment, by the bits of its arguments, and what the scan of the
// table answered to it: the polygon (-1 for none), its contact point and the distance output of
// its sphere test, before the cap.
struct SegmentCacheEntry {
    uint32_t epoch = 0;  // valid while it is the manager's epoch
    uint32_t mask;
    uint32_t with_distance;
    float a[3];
    float b[3];
    float radius;
    int32_t index;
    float contact[3];
    float distance;
};

// Sets of two entries, the newer first.
constexpr uint32_t kSegmentCacheSets = 64;

// A polygon's first four vertices and the edges that leave them, component by component in
// lanes of four, for the inside test of all its edges at once. The edges are the differences
// the scalar test takes (vertex i + 1 minus vertex i), found once when the table is built.
struct EdgeLanes {
    alignas(16) float vx[4];
    alignas(16) float vy[4];
    alignas(16) float vz[4];
    alignas(16) float ex[4];
    alignas(16) float ey[4];
    alignas(16) float ez[4];
    int32_t lanes;  // the lanes of the polygon's edges: bit i for edge i below its vertex count
};

struct FieldColiManager {
    File file;
    uint8_t loaded = 0;
    std::vector<prj::FieldCollision> polygons;
    std::vector<EdgeLanes> edges;  // one per polygon, in the same order
    int32_t count = 0;
    FieldWallState walls[kFieldWallCount] = {};
    uint8_t state = 0;
    uint8_t prev_state = 0;

    // The answers of field_coli_hit_segment, which the fighters' two wall passes ask twice a
    // frame with the same spheres. An answer depends on the query's bits, the table and what
    // the exclusion test reads besides: the state byte (for layout polygons) and which wall
    // records are broken (for breakable ones). A new table starts a new epoch, and so does a
    // change of the exclusion state, which every query compares with the one its answers were
    // found under; an entry of an older epoch is never used. The scan has no other input, so
    // an answer taken from here is the one the scan would give.
    uint32_t epoch = 1;
    uint32_t exclusion = 0;  // bit 0: layout polygons left out; bit 1 + slot: that wall broken
    bool has_layout = false;
    bool has_breakable = false;
    SegmentCacheEntry segment_cache[kSegmentCacheSets][2];
};

FieldColiManager* g_field = nullptr;

// ---- small vector helpers ----

struct V {
    float x, y, z;
};
V v(const float p[3]) { return {p[0], p[1], p[2]}; }
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator*(V a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
void put(float out[3], V a)
{
    if (!out) return;
    out[0] = a.x;
    out[1] = a.y;
    out[2] = a.z;
}

int32_t quadrant_bit(float x, float z)
{
    if (x >= 0.0f && z >= 0.0f) return 1;
    if (x < 0.0f && z >= 0.0f) return 2;
    if (x < 0.0f && z < 0.0f) return 4;
    if (x >= 0.0f && z < 0.0f) return 8;
    return 0;  // NaN
}

void reset_wall(FieldWallState& w, int32_t slot)
{
    w.slot = slot;
    w.hits = 2;
    w.reserved = -1;
    w.hit_value[0] = w.hit_value[1] = w.hit_value[2] = -1;
    w.saved_hits = -1;
}

bool excluded(const prj::FieldCollision& p, uint32_t mask, int32_t quadrant)
{
    if ((p.flags & mask) == 0 || (p.quadrant_mask & quadrant) == 0) return true;
    if ((p.flags & kFieldFlagLayout) && g_field && g_field->state != 0) return true;
    if (!(p.flags & kFieldFlagBreakable)) return false;
    const bool broken = p.wall && p.wall->hits == 3;
    if (p.flags & kFieldFlagChangesWhenBroken) {
        if (broken) return (mask & kFieldFlagChangesWhenBroken) == 0;
        return (p.flags & mask & ~kFieldFlagChangesWhenBroken) == 0;
    }
    return broken;
}

EdgeLanes edge_lanes(const prj::FieldCollision& p)
{
    EdgeLanes l{};
    l.lanes = 0;
    for (int32_t i = 0; i < 4; ++i) {
        const V e = v(p.vertices[i + 1]) - v(p.vertices[i]);
        l.vx[i] = p.vertices[i][0];
        l.vy[i] = p.vertices[i][1];
        l.vz[i] = p.vertices[i][2];
        l.ex[i] = e.x;
        l.ey[i] = e.y;
        l.ez[i] = e.z;
        if (i < p.vertex_count) l.lanes |= 1 << i;
    }
    return l;
}

// Whether x lies inside polygon n: on the inner side of each edge, the sign of
// dot(cross(e, x - vertex), normal) for every edge e, lane by lane with the same operations in
// the same order as one edge at a time (the vertex count is at most 4: the build refuses more).
bool inside(int32_t n, V x)
{
    const prj::FieldCollision& p = g_field->polygons[size_t(n)];
    const EdgeLanes& l = g_field->edges[size_t(n)];
    const __m128 wx = _mm_sub_ps(_mm_set1_ps(x.x), _mm_load_ps(l.vx));
    const __m128 wy = _mm_sub_ps(_mm_set1_ps(x.y), _mm_load_ps(l.vy));
    const __m128 wz = _mm_sub_ps(_mm_set1_ps(x.z), _mm_load_ps(l.vz));
    const __m128 ex = _mm_load_ps(l.ex);
    const __m128 ey = _mm_load_ps(l.ey);
    const __m128 ez = _mm_load_ps(l.ez);
    const __m128 cx = _mm_sub_ps(_mm_mul_ps(ey, wz), _mm_mul_ps(ez, wy));
    const __m128 cy = _mm_sub_ps(_mm_mul_ps(ez, wx), _mm_mul_ps(ex, wz));
    const __m128 cz = _mm_sub_ps(_mm_mul_ps(ex, wy), _mm_mul_ps(ey, wx));
    const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(cx, _mm_set1_ps(p.normal[0])), _mm_mul_ps(cy, _mm_set1_ps(p.normal[1]))),
                                _mm_mul_ps(cz, _mm_set1_ps(p.normal[2])));
    return (_mm_movemask_ps(_mm_cmplt_ps(d, _mm_setzero_ps())) & l.lanes) == 0;
}

// The moving-sphere test against the second plane copy; `distance` may be null.
bool sphere_hit(const prj::FieldCollision& p, V a, V b, float r, V* contact, float* distance)
{
    const V n = v(p.plane2.normal);
    const float s = dot(n, a) - p.plane2.d;
    if (std::fabs(s) <= r) {
        *contact = a + n * r;
        if (distance) *distance = r - s;
        return true;
    }
    const V move = a - b;
    const float e = dot(n, move);
    if (e * s >= 0.0f) return false;
    const float side = s > 0.0f ? r : -r;
    const float t = (side - s) / e;
    if (!(t >= 0.0f && t <= 1.0f)) return false;
    *contact = a + move * t - n * side;
    if (!distance) return false;
    const V off = *contact - a;
    *distance = dot(off, off);
    return r >= *distance;
}

bool segment_cross(const prj::FieldCollision& p, V from, V to, V* crossing)
{
    const V n = v(p.plane2.normal);
    const V d = to - from;
    const float l = dot(n, d);
    if (std::fabs(l) <= kFlat) return false;
    const float t = (p.plane2.d - dot(n, from)) / l;
    if (!(t >= 0.0f && t <= 1.0f)) return false;
    *crossing = from + d * t;
    return true;
}

// What the exclusion test reads of the manager besides the polygons (see FieldColiManager).
uint32_t exclusion_state(const FieldColiManager& f)
{
    uint32_t x = f.has_layout && f.state != 0 ? 1u : 0u;
    if (f.has_breakable)
        for (int32_t i = 0; i < kFieldWallCount; ++i)
            if (f.walls[i].hits == 3) x |= 2u << i;
    return x;
}

// Leaves every cached answer behind.
void new_epoch(FieldColiManager& f)
{
    if (++f.epoch == 0) {
        // After a wrap an old entry could meet its epoch again: none is kept.
        for (auto& set : f.segment_cache)
            for (SegmentCacheEntry& e : set) e.epoch = 0;
        f.epoch = 1;
    }
}

// The set of a query's entries: by the address of its point, as the fighters ask each query
// again from the same sphere. Any set would do; this one spreads a caller's queries.
uint32_t segment_set(const float* a)
{
    return uint32_t((uint64_t(reinterpret_cast<uintptr_t>(a)) * 0x9e3779b97f4a7c15ull) >> 58);
}
static_assert(kSegmentCacheSets == 64);

// Whether the entry holds this query, bit for bit.
bool holds(const SegmentCacheEntry& e, uint32_t epoch, const float* a, const float* b, float radius, uint32_t mask,
           uint32_t with_distance)
{
    return e.epoch == epoch && e.mask == mask && e.with_distance == with_distance &&
           std::memcmp(e.a, a, sizeof(e.a)) == 0 && std::memcmp(e.b, b, sizeof(e.b)) == 0 &&
           std::memcmp(&e.radius, &radius, sizeof(radius)) == 0;
}

// The scan of field_coli_hit_segment over the table: the first polygon that is not excluded,
// that the sphere test hits and whose contact lies inside it.
void scan_segment(SegmentCacheEntry& e)
{
    const V a = v(e.a);
    const V b = v(e.b);
    const int32_t q = quadrant_bit(a.x, a.z);
    e.index = -1;
    for (int32_t i = 0; i < g_field->count; ++i) {
        const prj::FieldCollision& p = g_field->polygons[size_t(i)];
        if (excluded(p, e.mask, q)) continue;
        V contact{};
        if (!sphere_hit(p, a, b, e.radius, &contact, e.with_distance ? &e.distance : nullptr) || !inside(i, contact))
            continue;
        e.index = i;
        put(e.contact, contact);
        return;
    }
}

const prj::FieldCollision* polygon_at(int32_t n)
{
    if (!g_field || n < 0 || n >= g_field->count || size_t(n) >= g_field->polygons.size()) return nullptr;
    return &g_field->polygons[size_t(n)];
}

// The wall record of polygon n, when the field is loaded and the polygon is breakable.
FieldWallState* wall_of(int32_t n)
{
    if (!g_field || !g_field->loaded) return nullptr;
    const prj::FieldCollision* p = polygon_at(n);
    if (!p || !(p->flags & kFieldFlagBreakable)) return nullptr;
    return p->wall;
}

template <class T>
T read_at(const uint8_t* data, uint64_t at)
{
    T value;
    std::memcpy(&value, data + at, sizeof(T));
    return value;
}

// Two stored corners are the same when their bytes are, or their coordinates compare equal
// (0 and -0).
bool same_corner(const uint8_t* a, const uint8_t* b)
{
    if (std::memcmp(a, b, 12) == 0) return true;
    float p[3], q[3];
    std::memcpy(p, a, sizeof(p));
    std::memcpy(q, b, sizeof(q));
    return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
}

// Checks the file and relocates its offsets; the position of the records, or -1 when refused.
int64_t relocate_field_coli(void* data, uint64_t size, const char* name, int32_t* count)
{
    DataReloc r(data, size);
    // The records need not be aligned: their offset fields are relocated where they lie.
    r.allow_unaligned_fields();
    if (!r.holds(0, kHeaderSize, 1, "header")) {
        r.report(name);
        return -1;
    }
    // Everything but the relocated offsets is plain data that no conversion may touch.
    r.keep(0, 8, 1, "header");
    r.keep(12, kHeaderSize - 12, 1, "header");
    const int32_t n = r.s32(36);
    int64_t records = DataReloc::kNone;
    if (n < 0) {
        r.refuse("negative polygon count", 36);
    } else {
        records = r.note(8, 0, kRecordSize * uint64_t(n), 1, "polygon records");
        if (records == DataReloc::kNone && n > 0) r.refuse("no polygon records", 8);
    }
    for (int32_t i = 0; i < n && records >= 0 && !r.failed(); ++i) {
        const uint64_t rec = uint64_t(records) + kRecordSize * uint64_t(i);
        r.keep(int64_t(rec), 16, 1, "polygon record");
        r.keep(int64_t(rec + 20), kRecordSize - 20, 1, "polygon record");
        const uint8_t corners = r.u8(rec + 10);
        if (corners > 4) r.refuse("vertex count above 4", rec + 10);
        // The record closes its edge loop by repeating the first corner after the last: a
        // repeat that differs from the first corner is damage to one of the two.
        else if (!same_corner(r.data() + rec + 32, r.data() + rec + 32 + 12 * uint64_t(corners)))
            r.refuse("repeated corner differs from the first", rec + 32);
        // The data behind this offset is never read: it only has to lie inside the file.
        r.note(rec + 16, 0, 0, 1, "polygon data");
    }
    if (!r.apply()) {
        r.report(name);
        return -1;
    }
    *count = n;
    return records == DataReloc::kNone ? 0 : records;
}

}  // namespace

// ---- polygons ----

namespace prj {

FieldCollision::FieldCollision(int32_t id_, uint32_t flags_, int16_t value_a_, int16_t angle_, const float normal_[3],
                               int32_t count, const float vertices_[5][3], int32_t quadrant_mask_,
                               FieldWallState* wall_, int32_t index_)
    : id(id_),
      flags(flags_),
      value_a(value_a_),
      angle(angle_),
      vertex_count(count),
      quadrant_mask(quadrant_mask_),
      wall(wall_),
      index(index_),
      touched(0)
{
    std::memcpy(vertices, vertices_, sizeof(vertices));
    std::memcpy(origin, vertices[0], sizeof(origin));
    std::memcpy(normal, normal_, sizeof(normal));
    std::memcpy(plane.normal, normal_, sizeof(plane.normal));
    plane.d = dot(v(normal), v(vertices[0]));
    plane2 = plane;
    // A polygon without vertices takes vertex 0's height.
    top_height = vertices[0][1];
    for (int32_t i = 1; i < std::min(count, 5); ++i) top_height = std::max(top_height, vertices[i][1]);
    if (flags & kFieldFlagAngle) update_angle(this);
}

void FieldCollision::update_angle(FieldCollision* p)
{
    const V n = v(p->normal);
    if (std::fabs(n.x) > kFlat || std::fabs(n.z) > kFlat) return;
    const V e1 = v(p->vertices[1]) - v(p->vertices[0]);
    const V e2 = v(p->vertices[2]) - v(p->vertices[1]);
    const V e = dot(e1, e1) > dot(e2, e2) ? e1 : e2;
    V w = cross(e, n);
    if (dot(w, v(p->vertices[0])) > 0.0f) {
        w.x = -w.x;
        w.z = -w.z;
    }
    // A half turn either way is 0x8000: through 32 bits, then wrapped to 16 (a NaN direction is
    // INT32_MIN there, angle 0).
    const float turns = std::atan2(w.x, -w.z) * 32768.0f / 3.14159265f;
    p->angle = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(prj::truncate_to_int32(turns))));
}

bool FieldCollision::hit_sphere_sweep(const FieldCollision* p, float out[3], const float a_[3], const float b_[3],
                                      float radius)
{
    const V n = v(p->plane2.normal);
    const V a = v(a_);
    const V b = v(b_);
    const float d = p->plane2.d;
    if (std::fabs(dot(n, b - a)) <= kFlat) return false;
    if (dot(n, b) + d > radius || dot(n, a) + d < -radius) return false;
    const V w = b - a - n * (2.0f * radius);
    const float nv = dot(n, w);
    if (std::fabs(nv) <= kFlat) return false;
    const float t = -(dot(n, a) + d + radius) / nv;
    put(out, a + n * radius + w * t);
    return true;
}

}  // namespace prj

// ---- spheres ----

bool Sphere::sweep_test(const Sphere& a, const Sphere& b)
{
    const float r = a.radius + b.radius;
    const V d = v(b.current) - v(a.current);
    const float k = dot(d, d) - r * r;
    const V m = (v(b.previous) - v(b.current)) - (v(a.previous) - v(a.current));
    const float mm = dot(m, m);
    if (mm < 1.1920929e-7f) return false;
    const float p = dot(d, m);
    if (p >= 0.0f) return false;
    const float disc = p * p - mm * k;
    if (disc < 0.0f) return false;
    const float t = (-p - std::sqrt(disc)) / mm;
    return t >= 0.0f && t < 1.0f;
}

bool Sphere::hit_test(Sphere& a, Sphere& b)
{
    const float r = a.radius + b.radius;
    const V d = v(b.current) - v(a.current);
    const float k = dot(d, d) - r * r;
    if (!(k < 0.0f) && !sweep_test(a, b)) return false;
    const float depth = r * r - k;
    a.depth = std::max(a.depth, depth);
    b.depth = std::max(b.depth, depth);
    return true;
}

// ---- life cycle ----

void create_field_coli()
{
    if (!g_field) g_field = new (std::nothrow) FieldColiManager;
}

void destroy_field_coli()
{
    delete g_field;
    g_field = nullptr;
}

void field_coli_request_load(const char* path)
{
    if (!g_field) return;
    g_field->loaded = 0;
    g_field->file.load_file(path, 1);
}

void field_coli_build(void* data, uint64_t size, const char* name)
{
    if (!g_field) return;
    // The last field's tables go with their memory: the new ones are sized by the new file.
    std::vector<prj::FieldCollision>().swap(g_field->polygons);
    std::vector<EdgeLanes>().swap(g_field->edges);
    g_field->count = 0;
    g_field->has_layout = g_field->has_breakable = false;
    new_epoch(*g_field);
    // A file that is refused, or no file at all, still leaves a loaded (empty) field.
    g_field->loaded = 1;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!data) return;
    // A stage without its ground is no stage to fight on: a refused file is named and the run
    // ends, as for a missing one.
    const char* asked = name && std::strncmp(name, "./", 2) == 0 ? name + 2 : name;
    if (size >= 8 && read_at<uint32_t>(bytes, 4) != kFieldColiVersion) {
        prj::print("Invalid Field-Collision data.(data ver %d | valid ver %d)\n", read_at<int32_t>(bytes, 4),
                   int32_t(kFieldColiVersion));
        file_fatal_data_error(asked, "refused: not field collision of this version");
        return;
    }
    int32_t count = 0;
    const int64_t records = relocate_field_coli(data, size, name, &count);
    if (records < 0) {
        file_fatal_data_error(asked, "refused: broken field collision");
        return;
    }

    // Each 92-byte record becomes a polygon and its edge lanes, near three times its bytes.
    const uint64_t needed = uint64_t(count) * (sizeof(prj::FieldCollision) + sizeof(EdgeLanes));
    if (!module_heap_can_give(needed)) {
        file_fatal_data_error(asked, ("refused: " + too_large_for_module_heap(needed)).c_str());
        return;
    }
    for (int32_t i = 0; i < kFieldWallCount; ++i) reset_wall(g_field->walls[i], i);
    g_field->polygons.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t rec = uint64_t(records) + kRecordSize * uint64_t(i);
        const uint32_t flags = read_at<uint32_t>(bytes, rec + 4);
        const int32_t n = bytes[rec + 10];
        const uint8_t slot = bytes[rec + 11];
        float normal[3];
        float vertices[5][3];
        std::memcpy(normal, bytes + rec + 20, sizeof(normal));
        std::memcpy(vertices, bytes + rec + 32, sizeof(vertices));
        int32_t quadrants = 0;
        for (int32_t k = 0; k < n; ++k) quadrants |= quadrant_bit(vertices[k][0], vertices[k][2]);
        FieldWallState* wall = (flags & kFieldFlagBreakable) && slot <= 9 ? &g_field->walls[slot] : nullptr;
        g_field->has_layout = g_field->has_layout || (flags & kFieldFlagLayout);
        g_field->has_breakable = g_field->has_breakable || (flags & kFieldFlagBreakable);
        g_field->polygons.emplace_back(read_at<int32_t>(bytes, rec), flags, read_at<int16_t>(bytes, rec + 12),
                                       read_at<int16_t>(bytes, rec + 14), normal, n, vertices, quadrants, wall, i);
    }
    g_field->edges.reserve(g_field->polygons.size());
    for (const prj::FieldCollision& p : g_field->polygons) g_field->edges.push_back(edge_lanes(p));
    g_field->count = int32_t(g_field->polygons.size());
    g_field->state = 1;
    g_field->prev_state = 1;
}

bool field_coli_check_loaded()
{
    if (!g_field) return false;
    if (g_field->file.is_busy()) return true;
    if (g_field->loaded) return false;
    const char* name = g_field->file.get_name();
    if (name && (!g_field->file.get_data() || g_field->file.get_size() == 0))
        file_fatal_data_error(std::strncmp(name, "./", 2) == 0 ? name + 2 : name, "refused: an empty file");
    {
        const ModuleHeapReading reading(name);
        field_coli_build(g_field->file.get_data(), g_field->file.get_size(), name ? name : "field collision");
    }
    g_field->file.close(true);
    return false;
}

void field_coli_unload()
{
    if (!g_field) return;
    g_field->polygons.clear();
    g_field->edges.clear();
    g_field->count = 0;
    g_field->has_layout = g_field->has_breakable = false;
    new_epoch(*g_field);
    // Also a read still in flight goes: its data would leak and hold the request busy.
    if (g_field->loaded || g_field->file.is_busy()) g_field->file.close(true);
    g_field->loaded = 0;
}

bool field_coli_is_loaded() { return g_field && g_field->loaded; }

// ---- queries ----

int32_t field_coli_hit_segment(float out[3], float* distance, const float a[3], const float b[3], float radius,
                               uint32_t mask)
{
    const SegmentCacheEntry* answer = nullptr;
    if (g_field && g_field->count > 0) {
        FieldColiManager& f = *g_field;
        const uint32_t x = exclusion_state(f);
        if (x != f.exclusion) {
            f.exclusion = x;
            new_epoch(f);
        }
        const uint32_t with_distance = distance ? 1u : 0u;
        SegmentCacheEntry* set = f.segment_cache[segment_set(a)];
        if (holds(set[0], f.epoch, a, b, radius, mask, with_distance)) {
            answer = &set[0];
        } else if (holds(set[1], f.epoch, a, b, radius, mask, with_distance)) {
            answer = &set[1];
        } else {
            set[1] = set[0];
            SegmentCacheEntry& e = set[0];
            e.epoch = f.epoch;
            e.mask = mask;
            e.with_distance = with_distance;
            std::memcpy(e.a, a, sizeof(e.a));
            std::memcpy(e.b, b, sizeof(e.b));
            e.radius = radius;
            scan_segment(e);
            answer = &e;
        }
    }
    // The writes of the scan through the caller's pointers that stay, in their order: the
    // distance output of the polygon found, its touched flag, the contact, the capped distance.
    if (!answer || answer->index < 0) {
        if (distance) *distance = kFieldNoHit;
        put(out, V{0.0f, 0.0f, 0.0f});
        return -1;
    }
    const int32_t index = answer->index;
    const V contact = v(answer->contact);
    if (distance) *distance = answer->distance;
    g_field->polygons[size_t(index)].touched = 1;
    put(out, contact);
    if (distance) *distance = std::min(*distance, kFieldNoHit);
    return index;
}

int32_t field_coli_nearest_wall(float out[3], const float p_[3], const float q_[3], uint32_t mask)
{
    if (!g_field || !g_field->loaded || g_field->count <= 0) return -1;
    const V p = v(p_);
    const V q = v(q_);
    const int32_t quadrant = quadrant_bit(p.x, p.z);
    V best{kFarWall, kFarWall, kFarWall};
    int32_t found = -1;
    for (int32_t i = 0; i < g_field->count; ++i) {
        const prj::FieldCollision& poly = g_field->polygons[size_t(i)];
        V crossing{};
        if (excluded(poly, mask, quadrant) || !segment_cross(poly, p, q, &crossing)) continue;
        // A crossing no nearer the origin than the best is never kept: its inside test can go.
        if (!(dot(crossing, crossing) < dot(best, best)) || !inside(i, crossing)) continue;
        best = crossing;
        found = i;
    }
    if (found >= 0) put(out, best);
    return found;
}

float field_coli_floor_height(const float p_[3], int32_t* index, uint32_t mask, float contact[3])
{
    if (!g_field || !g_field->loaded) return 0.0f;
    if (index) *index = -1;
    if (g_field->count < 1) return kFieldNoFloor;
    const V p = v(p_);
    const V below{p.x, kFieldNoFloor, p.z};
    const int32_t q = quadrant_bit(p.x, p.z);
    float best_gap = kStartGap;
    float height = kFieldNoFloor;
    for (int32_t i = 0; i < g_field->count; ++i) {
        const prj::FieldCollision& poly = g_field->polygons[size_t(i)];
        V crossing{};
        if (excluded(poly, mask, q) || !segment_cross(poly, p, below, &crossing)) continue;
        const float gap = p.y - crossing.y;
        // A crossing no nearer below than the best is never kept: its inside test can go.
        if (!(gap < best_gap) || !inside(i, crossing)) continue;
        best_gap = gap;
        if (index) *index = i;
        put(contact, crossing);
        height = crossing.y;
    }
    return height;
}

float field_coli_floor_height_plus(const float p[3], float offset)
{
    return field_coli_floor_height(p, nullptr, 0xffff, nullptr) + offset;
}

float field_coli_floor_height_in(const float p[3], float offset, uint32_t mask)
{
    return field_coli_floor_height(p, nullptr, mask, nullptr) + offset;
}

float field_coli_floor_height_idx(const float p[3], float offset, int32_t* index, uint32_t mask)
{
    return field_coli_floor_height(p, index, mask, nullptr) + offset;
}

float field_coli_floor_height_ex(const float p[3], float offset, int32_t* index, uint32_t mask, float contact[3])
{
    return field_coli_floor_height(p, index, mask, contact) + offset;
}

float field_coli_floor_height_any(const float p[3], float offset, int32_t* index)
{
    return field_coli_floor_height(p, index, 0xffff, nullptr) + offset;
}

const prj::FieldCollision* field_coli_get_polygon(int32_t n) { return polygon_at(n); }

int32_t field_coli_polygon_count() { return g_field ? int32_t(g_field->polygons.size()) : 0; }

bool field_coli_hit_polygon(float out[3], float* depth, const float a_[3], const float b_[3], float radius,
                            uint32_t mask, int32_t n)
{
    const prj::FieldCollision* p = polygon_at(n);
    if (!p) return false;
    const V a = v(a_);
    if (excluded(*p, mask, quadrant_bit(a.x, a.z))) return false;
    V contact{};
    float distance = 0.0f;
    if (!sphere_hit(*p, a, v(b_), radius, &contact, &distance)) return false;
    put(out, contact);
    if (depth) {
        const V off = contact - a;
        *depth = std::max(radius * radius - dot(off, off), 0.0f);
    }
    return true;
}

void field_coli_pair_weight(FieldPairRecord* a, const FieldPairRecord* b)
{
    if (!a || !b) return;
    const V first = v(a->first) - v(b->first);
    const V second = v(a->second) - v(b->second);
    const float near_first = std::min(1.0f, dot(first, first));
    const float near_second = std::min(1.0f, dot(second, second));
    const V dir_a = v(a->second) - v(a->first);
    const V dir_b = v(b->second) - v(b->first);
    float weight = 0.4f;
    if (dot(dir_a, dir_b) >= 0.0f) weight = 0.3f;
    else if (near_second < near_first) weight = 0.7f;
    a->result = near_first + (a->radius + b->radius) * weight;
}

// ---- breakable walls and layout ----

int32_t field_coli_wall_slot(int32_t n)
{
    const FieldWallState* w = wall_of(n);
    return w ? w->slot : kFieldNoWallSlot;
}

int32_t field_coli_wall_hits(int32_t n)
{
    const FieldWallState* w = wall_of(n);
    return w ? w->hits : -1;
}

bool field_coli_wall_is_broken(const FieldWallState* record) { return record && record->hits == 3; }

bool field_coli_wall_add_hit(FieldWallState* record, int32_t value)
{
    // A record copied back from a caller may hold any counter: only 0 to 2 index a hit value.
    if (!record || record->hits < 0 || record->hits > 2) return false;
    record->hit_value[record->hits] = value;
    ++record->hits;
    return record->hits == 3;
}

bool field_coli_hit_wall(int32_t n, int32_t value, int32_t count)
{
    FieldWallState* w = wall_of(n);
    if (!w || count <= 0) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (w->hits < 0 || w->hits > 2) return false;
        if (field_coli_wall_add_hit(w, value)) return true;
    }
    return false;
}

void field_coli_reset_walls()
{
    if (!g_field || !g_field->loaded) return;
    for (int32_t i = 0; i < kFieldWallCount; ++i) reset_wall(g_field->walls[i], i);
}

void field_coli_save_state(FieldWallState* record)
{
    if (!record || !g_field || !g_field->loaded) return;
    std::memcpy(record, g_field->walls, sizeof(g_field->walls));
}

void field_coli_restore_state(const FieldWallState* record)
{
    if (!record || !g_field || !g_field->loaded) return;
    std::memcpy(g_field->walls, record, sizeof(g_field->walls));
}

void field_coli_set_state(uint8_t state)
{
    if (!g_field || !g_field->loaded) return;
    g_field->prev_state = g_field->state;
    g_field->state = state;
}

uint8_t field_coli_get_state() { return g_field && g_field->loaded ? g_field->state : 0; }

uint8_t field_coli_get_prev_state() { return g_field && g_field->loaded ? g_field->prev_state : 0; }

bool field_coli_state_switched_on()
{
    return g_field && g_field->loaded && g_field->state != 0 && g_field->prev_state == 0;
}

bool field_coli_state_switched_off()
{
    return g_field && g_field->loaded && g_field->state == 0 && g_field->prev_state != 0;
}

void field_coli_wall_rewind(FieldWallState* w, int32_t value)
{
    if (!w || w->hits <= 0) return;
    if (w->saved_hits == -1) w->saved_hits = w->hits;
    else w->hits = w->saved_hits;
    while (w->hits > 0 && w->hits <= 3 && w->hit_value[w->hits - 1] >= 0 && w->hit_value[w->hits - 1] >= value)
        --w->hits;
}

void field_coli_rewind_walls(int32_t value)
{
    if (!g_field) return;
    for (FieldWallState& w : g_field->walls) field_coli_wall_rewind(&w, value);
}

void field_coli_wall_restore(FieldWallState* w)
{
    if (!w || w->saved_hits == -1) return;
    w->hits = w->saved_hits;
    w->saved_hits = -1;
}

void field_coli_restore_walls()
{
    if (!g_field) return;
    for (FieldWallState& w : g_field->walls) field_coli_wall_restore(&w);
}

void field_coli_debug_draw_polygon(const prj::FieldCollision* p)
{
    if (!p) return;
    float centre[3] = {};
    for (int32_t v = 0; v < 4; ++v)
        for (int32_t k = 0; k < 3; ++k) centre[k] += p->vertices[v][k] * 0.25f;
    const float* n = p->normal;
    constexpr float kToDegrees = 57.29578f;
    glPushMatrix();
    glTranslatef(centre[0], centre[1], centre[2]);
    glRotatef(std::atan2(n[1], n[0]) * kToDegrees, 0.0f, 0.0f, 1.0f);
    glRotatef(std::atan2(-n[2], std::sqrt(n[0] * n[0] + n[1] * n[1])) * kToDegrees, 0.0f, 1.0f, 0.0f);
    entry_object_id(0x10001);
    glPopMatrix();
}
