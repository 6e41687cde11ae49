// The stage's field collision: the convex polygons of one collision file (floors, walls, water
// and other kinds) with their planes, and the ten wall-state records that let walls break.
// One field at a time, held by a manager that the start-up list makes and the teardown list
// frees. Points go in and out as 3 floats (x, y, z).
#pragma once

#include <cstdint>

// Answers of the queries when they find nothing.
constexpr float kFieldNoFloor = -1001.0f;
constexpr float kFieldNoHit = 99999.0f;
constexpr int32_t kFieldNoWallSlot = 10;
constexpr uint32_t kFieldColiVersion = 1010;

// Polygon kind bits the field collision interprets itself.
constexpr uint32_t kFieldFlagBreakable = 0x1;
constexpr uint32_t kFieldFlagLayout = 0x2;
constexpr uint32_t kFieldFlagAngle = 0x20000;
constexpr uint32_t kFieldFlagChangesWhenBroken = 0x40000;

// One breakable wall: hit counter 2 intact, 3 broken.
struct FieldWallState {
    int32_t slot;
    int32_t hits;
    int32_t reserved;
    int32_t hit_value[3];
    int32_t saved_hits;  // -1 when none
};
static_assert(sizeof(FieldWallState) == 28);

constexpr int32_t kFieldWallCount = 10;

namespace prj {

// One convex polygon of the field.
struct FieldCollision {
    struct Plane {
        float normal[3];
        float d;
    };

    int32_t id;
    uint32_t flags;
    int16_t value_a;
    int16_t angle;  // 0x8000 is a half turn
    float origin[3];
    float normal[3];
    Plane plane;
    int32_t vertex_count;
    float vertices[5][3];
    Plane plane2;  // the segment and sphere tests use this copy
    int32_t quadrant_mask;
    float top_height;
    FieldWallState* wall;
    int32_t index;
    uint8_t touched;

    FieldCollision() = default;
    FieldCollision(int32_t id, uint32_t flags, int16_t value_a, int16_t angle, const float normal[3], int32_t count,
                   const float vertices[5][3], int32_t quadrant_mask, FieldWallState* wall, int32_t index);

    // Recomputes the angle of a flagged horizontal polygon from its longer first edge.
    static void update_angle(FieldCollision* p);
    // The sphere sweep with its own sign of the plane distance; writes the contact on a hit.
    static bool hit_sphere_sweep(const FieldCollision* p, float out[3], const float a[3], const float b[3],
                                 float radius);
};

}  // namespace prj

// A moving sphere of fighter body collision.
struct Sphere {
    float previous[3];
    float current[3];
    float radius;
    float depth;  // only ever raised by hit_test

    // True when the two spheres overlap or met during the step; raises both depths.
    static bool hit_test(Sphere& a, Sphere& b);
    // The swept part of hit_test alone.
    static bool sweep_test(const Sphere& a, const Sphere& b);
};

// A record of two points and a radius, weighed against another by field_coli_pair_weight.
struct FieldPairRecord {
    float first[3];
    float second[3];
    float radius;
    float result;
};

// Life cycle.
void field_coli_request_load(const char* path);
bool field_coli_check_loaded();
void field_coli_unload();
bool field_coli_is_loaded();

// Queries.
int32_t field_coli_hit_segment(float out[3], float* distance, const float a[3], const float b[3], float radius,
                               uint32_t mask);
int32_t field_coli_nearest_wall(float out[3], const float p[3], const float q[3], uint32_t mask);
float field_coli_floor_height(const float p[3], int32_t* index, uint32_t mask, float contact[3]);
float field_coli_floor_height_plus(const float p[3], float offset);
float field_coli_floor_height_in(const float p[3], float offset, uint32_t mask);
float field_coli_floor_height_idx(const float p[3], float offset, int32_t* index, uint32_t mask);
float field_coli_floor_height_ex(const float p[3], float offset, int32_t* index, uint32_t mask, float contact[3]);
float field_coli_floor_height_any(const float p[3], float offset, int32_t* index);
const prj::FieldCollision* field_coli_get_polygon(int32_t n);
int32_t field_coli_polygon_count();
// The marker object 0x10001 at the mean of vertices 0 to 3, turned to the polygon's normal.
void field_coli_debug_draw_polygon(const prj::FieldCollision* p);
bool field_coli_hit_polygon(float out[3], float* depth, const float a[3], const float b[3], float radius,
                            uint32_t mask, int32_t n);
void field_coli_pair_weight(FieldPairRecord* a, const FieldPairRecord* b);

// Breakable walls and layout.
int32_t field_coli_wall_slot(int32_t n);
int32_t field_coli_wall_hits(int32_t n);
bool field_coli_hit_wall(int32_t n, int32_t value, int32_t count);
void field_coli_reset_walls();
// The block of all ten records.
void field_coli_save_state(FieldWallState* record);
void field_coli_restore_state(const FieldWallState* record);
void field_coli_set_state(uint8_t state);
uint8_t field_coli_get_state();
uint8_t field_coli_get_prev_state();
bool field_coli_state_switched_on();
bool field_coli_state_switched_off();
bool field_coli_wall_is_broken(const FieldWallState* record);
// One hit step; true when it broke the wall.
bool field_coli_wall_add_hit(FieldWallState* record, int32_t value);
void field_coli_wall_rewind(FieldWallState* record, int32_t value);
void field_coli_rewind_walls(int32_t value);
void field_coli_wall_restore(FieldWallState* record);
void field_coli_restore_walls();

// Takes a loaded collision file in: checks and relocates it in place, builds the table (an
// empty one when the file is refused) and marks the field loaded. The load poll runs it once
// the read is done.
void field_coli_build(void* data, uint64_t size, const char* name);
