// The fighters' collision: the spheres that follow each fighter's skeleton (hit, push and wall
// sets), the shape tables that place them, the contact and push between the two fighters,
// the wall and floor passes against the stage's field collision, the ring-out, edge and
// wall-slam events, and the small built-in reaction lists that the edge and hit reactions
// pick from.
#pragma once

#include <cstdint>

#include "fw/prj/vecmath/matrix4f.h"

class RobImpl;

// Body parts: the sphere index of each part of the hit, push and wall sets. Bit i of every
// sphere mask is part i; bits 26 and 27 stand for the held objects A and B.
enum RobColiPart : int32_t {
    CB_KOSI = 0,
    CB_MUNE1 = 1,
    CB_MUNE2 = 2,
    CB_KAO = 3,
    CB_KATA_R1 = 4,
    CB_KATA_R2 = 5,
    CB_UDE_R1 = 6,
    CB_UDE_R2 = 7,
    CB_TE_R = 8,
    CB_KATA_L1 = 9,
    CB_KATA_L2 = 10,
    CB_UDE_L1 = 11,
    CB_UDE_L2 = 12,
    CB_TE_L = 13,
    CB_MOMO_R1 = 14,
    CB_MOMO_R2 = 15,
    CB_SUNE_R1 = 16,
    CB_SUNE_R2 = 17,
    CB_ASI_R = 18,
    CB_TOE_R = 19,
    CB_MOMO_L1 = 20,
    CB_MOMO_L2 = 21,
    CB_SUNE_L1 = 22,
    CB_SUNE_L2 = 23,
    CB_ASI_L = 24,
    CB_TOE_L = 25,
};

constexpr int32_t kRobColiParts = 26;
constexpr int32_t kRobColiHitSpheres = 28;  // the body parts and the held objects A (26) and B (27)
constexpr int32_t kRobColiHeldA = 26;
constexpr int32_t kRobColiHeldB = 27;

// The part's own name ("CB_KOSI" …); "" outside 0 to 25.
const char* get_coli_part_name(int32_t part);
// The bone every character's sphere of a part follows; -1 outside 0 to 25.
int32_t get_coli_part_bone(int32_t part);

// One row of a shape table: the sphere centre's offset in the bone's space, its radius and the
// bone it follows.
struct RobColiShapeRow {
    float offset[3];
    float radius;
    int32_t bone;
};
static_assert(sizeof(RobColiShapeRow) == 20);

// A shape table: 26 rows, then 8 bytes of zero.
struct RobColiShape {
    RobColiShapeRow rows[kRobColiParts];
    uint8_t zero[8];
};
static_assert(sizeof(RobColiShape) == 528);

// The built-in tables: 2k and 2k+1 are character k's hit and push tables for k below 19, 38 the
// one table of the test row 19, 39 and 40 character 20's.
constexpr int32_t kRobColiTableCount = 41;
struct RobColiShapeSet {
    RobColiShape tables[kRobColiTableCount];
};
extern const RobColiShapeSet kRobColiShapeSet;
constexpr int32_t rob_coli_table_index(int32_t chara, bool hit)
{
    if (chara < 0 || chara > 20) return -1;
    if (chara == 19) return 38;
    if (chara == 20) return hit ? 39 : 40;
    return chara * 2 + (hit ? 0 : 1);
}

// The built-in hit (a) and push (b) tables of a character id 0 to 20; null outside.
const RobColiShape* get_coli_shape_a(int32_t chara);
const RobColiShape* get_coli_shape_b(int32_t chara);

// The symmetry check of a table: prints one line per rule broken, or " OK!" when none is.
// Returns the number of lines of findings (0 for a sound table; a null table prints nothing).
int32_t check_coli_shapes(const RobColiShape* table);

// One collision sphere.
struct RobColiSphere {
    float prev_centre[3];
    float centre[3];
    float radius;            // this frame's radius
    float contact_measure;   // the largest contact measure of the tests this sphere took part in
    uint32_t contact_mask;   // the other side's spheres it touched
    float base_radius;       // the radius of the shape table
};
static_assert(sizeof(RobColiSphere) == 40);

// A held-object slot: points at hit matrix and sphere 26 (A) or 27 (B) of the same block.
struct RobColiAttach {
    uint8_t active;
    prj::vecmath::Matrix4f* matrix;
    RobColiSphere* sphere;
};

// The nearest wall in one of four directions around the fighter.
struct RobWallInfo {
    float wall_distance;
    int16_t facing_angle;
    float wall_height;
    int16_t wall_angle;
};

// The wall-slam event record, handed to hook event 23.
struct RobWallHitEvent {
    uint8_t player_index;
    uint8_t opponent_index;  // 2 when there is none
    int32_t wall_polygon;
    float wall_point[3];
    float floor_height;
    float push_length;
    uint16_t unused;
    uint8_t break_counted;
    uint8_t wall_broke;
    int32_t wall_kind;   // 10 when the polygon is not breakable
    int32_t wall_attr;   // -1 when not breakable
    int32_t match_time;
    int16_t slam_damage;
    uint16_t combo_count;
    uint16_t damage_sum_hit;
};

// The collision block of a fighter's state (the shape block). The fields up to `last_index`
// are the placement's reset fields that other code reads; the rest is the collision's.
struct RobShapeBlock {
    uint32_t first_word = 0;
    int32_t indexes[6] = {-1, -1, -1, -1, -1, -1};
    uint8_t attached[2] = {};  // [0]: the contact byte that a new action clears
    float wall_range[4] = {1000.0f, 1000.0f, 1000.0f, 1000.0f};
    uint8_t flag_byte = 1;
    int32_t last_index = -1;

    // Contacts with the opponent.
    int8_t push_contact_count = 0;
    uint32_t push_contact_mask = 0;
    uint32_t attack_sphere_mask = 0;   // own hit spheres that attack this frame
    uint32_t attack_contact_mask = 0;  // own attacking hit spheres that touched the opponent
    uint32_t attacked_mask = 0;        // own hit spheres touched by an attacking opponent sphere

    // Walls and floors.
    uint32_t wall_class_mask = 0;
    int32_t wall_count = 0;
    uint32_t wall_mask = 0;
    int32_t wall17_count = 0;
    uint32_t wall17_mask = 0;
    int32_t wall14_count = 0;
    uint32_t wall14_mask = 0;
    int32_t wall16_count = 0;
    uint32_t wall16_mask = 0;
    int32_t floor_count = 0;
    uint32_t floor_mask = 0;
    int32_t floor8_count = 0;
    uint32_t floor8_mask = 0;
    int32_t edge_touch_count = 0;
    uint32_t edge_touch_mask = 0;
    int32_t edge_over_count = 0;
    uint32_t edge_over_mask = 0;
    int32_t ground_touch_count = 0;
    float wall_push_length = 0.0f;
    int32_t wall_polygon = -1;
    float wall_point[3] = {};

    // The spheres and their world matrices.
    prj::vecmath::Matrix4f hit_matrices[kRobColiHitSpheres];
    prj::vecmath::Matrix4f push_matrices[kRobColiParts];
    RobColiSphere hit_spheres[kRobColiHitSpheres] = {};
    RobColiSphere push_spheres[kRobColiParts] = {};
    RobColiSphere wall_spheres[kRobColiParts] = {};
    RobColiAttach attach[2] = {};

    float push_measure = 0.0f;
    float sphere_top = 0.0f;
    float sphere_bottom = 0.0f;
    float push_disp[3] = {};
    float push_accum[3] = {};
    float total_disp[3] = {};
    float far_pull[3] = {};
    float wall_push[2][3] = {};
    float wall14_push[2][3] = {};
    float wall16_push[2][3] = {};
    float wall_carry[2][3] = {};
    float wall_push_in[2][3] = {};
    RobWallInfo wall_info[4] = {{1000.0f, 5215, -1.0f, 0}, {1000.0f, 5215, -1.0f, 0},
                                {1000.0f, 5215, -1.0f, 0}, {1000.0f, 5215, -1.0f, 0}};
    uint8_t push_dir_reset = 1;
    float push_dir[3] = {};
    float contact_point[3] = {};  // where this fighter's attack touched, or the fighters' midpoint
    int32_t contact_sphere = -1;  // the hit sphere behind contact_point: 0 to 25, or 27

    // Flag bytes.
    uint8_t wall_break_request = 0;
    uint8_t wall17_skip = 0;
    uint8_t drop_below = 0;  // a body sphere is over an edge with no floor below it
    uint8_t wall_release = 0;
    uint8_t push_immediate = 0;
    uint8_t wall_hit_block = 0;
    uint8_t stage_closed = 0;
    uint8_t spheres_placed = 0;  // 0 until the spheres first follow the skeleton after a reset

    // The round-start values: identity matrices, held-object slots pointing into this block.
    // A copied block must be re-pointed (`attach_held_objects`) before its slots are used.
    void reset();
    void attach_held_objects();
};

// The steps between the two fighters, always with player 0's fighter as a.
void rob_coli_contact(RobImpl* a, RobImpl* b);
void rob_coli_push(RobImpl* a, RobImpl* b);
void rob_coli_far_pull(RobImpl* a, RobImpl* b);
void rob_coli_exchange_wall(RobImpl* a, RobImpl* b, int32_t pass);
// The whole collision frame of the two fighters (the collision task's step); either may be null.
void rob_coli_frame(RobImpl* a, RobImpl* b);
// The same with the body push given (the manager's flag in the frame above).
void rob_coli_frame(RobImpl* a, RobImpl* b, bool body_push);

// True when the fighter is not down and has none of the edge events.
bool rob_free_of_edge(const RobImpl* rob);

// The built-in reaction lists.
// The two edge lists: 24 common action numbers each, read four at a time.
const int32_t* get_edge_list_a();
const int32_t* get_edge_list_b();
// A special reaction list record: eight values, each a motion number unless its flag is set.
struct RobSpecialReaction {
    int32_t value[8];
    uint8_t is_action[8];
};
static_assert(sizeof(RobSpecialReaction) == 40);
// Record n (0 to 3); null outside.
const RobSpecialReaction* get_special_reaction_list(int32_t n);
// Element e (0 or 1) of action pair k (0 to 4) of the edge-down table; -1 outside.
int32_t get_action_pair(int32_t k, int32_t e);

// A held-object window of the running motion: active while the motion frame lies in
// [start, end); the sphere's radius and its offset from the fighter's base point.
struct RobHeldWindow {
    float start = -1.0f;
    float end = -1.0f;
    float radius = 0.0f;
    float offset[3] = {};
};

// The values of the running motion's header that the collision and the relative information read; back to these values
// whenever a motion starts (part of `RobHeadWork`).
struct RobColiHead {
    float attack_radius_scale = 1.0f;
    int32_t attack_radius_mode = 0;
    RobHeldWindow held[2];               // held objects A and B
    float landing_offset = 0.0f;
    float ring_out_start = 0.0f;         // frame before which a thrown fighter cannot fall out
    float hold_end_frame = -1.0f;        // end frame of the throw hold (wall push hand-over)
    int16_t wall_slam_damage = -1;       // -1: the throw's wall damage
    float hold_frames[2] = {-1.0f, -1.0f};  // a throw's first and second hold frame
    // The getting-up window of the relative information: start, end, limit and flags.
    float wakeup_start = 0.0f;
    float wakeup_end = 0.0f;
    float wakeup_limit = 0.0f;
    uint32_t wakeup_flags = 0;
    // The characters the running motion's options apply to (bit of the character id; all when
    // the first word is 0).
    uint32_t chara_filter[4] = {};
};
