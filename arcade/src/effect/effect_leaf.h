// The fallen leaves of stages 5 and 9: up to 2000 leaves on the ring floor, kicked up by the
// fighters' feet and body, fluttering down and settling again.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kLeafCount = 2000;
constexpr int32_t kLeafActiveCapacity = 400;
constexpr int32_t kLeafGridSize = 32;
constexpr int32_t kLeafCellCapacity = 10;
constexpr int32_t kLeafShadowCapacity = 100;
constexpr int32_t kLeafRotationSteps = 72;
constexpr int32_t kLeafCellNone = -1;
constexpr int32_t kLeafCellOutside = -2;

enum LeafState : int32_t { LEAF_RESTING = 0, LEAF_SETTLING = 1, LEAF_FLYING = 2, LEAF_LANDED = 3 };

struct LeafSettings {
    int32_t reserved;
    int32_t leaf_count;
    int32_t start_in_use;
    int32_t active_capacity;
    int32_t drop_interval;
    float area_half;
    float second_extent;
    float ground_height;
    float edge_limit;
    float raised_landing;
    float further;
    float off_edge_height;
};
extern const LeafSettings leaf_settings;

struct LeafWind {
    float kick_factor;
    float speed_cap;
    float upward_cap;
    float second_factor;
    float unused[3];
    float gravity;
    float drag;
    float unused2[3];
};
extern const LeafWind leaf_wind_defaults;

struct Leaf {
    float position[3];
    float velocity[3];
    float normal[3];
    float spin;
    float spin_floor;
    float ground_height;  // also where it lands
    float tilt;           // degrees
    float turn;
    float roll;
    int32_t cell;  // -1 none, -2 outside the grid
    int32_t index;
    int32_t state;
    float strength;
    int32_t variant;  // 0 to 3
    int32_t frames;
};

struct LeafVertex {
    float position[3];
    float normal[3];
    float uv[2];
};
static_assert(sizeof(LeafVertex) == 32);
static_assert(offsetof(LeafVertex, normal) == 12);
static_assert(offsetof(LeafVertex, uv) == 24);

// The frame's kick: where, how far and how hard.
struct LeafSource {
    float radius;
    float position[3];
    float direction[3];
    float push[3];
    float speed_cap;
    float upward_cap;
};

// What the leaves share between frames (module-wide).
struct LeafShared {
    LeafSettings settings;
    LeafWind wind;
    uint16_t grid[kLeafGridSize * kLeafGridSize][kLeafCellCapacity];  // 0xFFFF = empty
    uint32_t buffers[4];  // two leaf buffers, two shadow buffers
    Leaf* leaves;                              // "LEAF_DATA"
    float (*rotations)[3][3];                  // "ZROT_DATA"
    int32_t* active[2];                        // "LEAF_ACT_BUF", 401 entries each
    int32_t active_index;                      // the list being read this frame
    int32_t active_count;
    LeafVertex* shadows;                       // "SDWBUF"
    int32_t shadow_count;
    LeafVertex* vertices[2];                   // what each leaf buffer holds
    int32_t in_use;
    int32_t rebin_cursor;
    int32_t source_count;
    LeafSource source;
    float body_previous[2][3][3];
    uint8_t body_known[2];
    float best_speed;
};

LeafShared* get_leaf_shared();
// Grid cell of a position: -2 outside the half-open square [-8, 8) x [-8, 8).
int32_t leaf_grid_cell(float x, float z);
// Length of a 3-float vector.
float vec3_length(const float* v);
