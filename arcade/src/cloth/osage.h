// Spring-bone chains and the bone collision shapes they and the cloth are kept out of.
//
// A chain (`Osage`) swings a string of bones behind its root bone: every step moves its nodes
// under gravity, a pull toward the rest direction, damping and wind, keeps the segment lengths,
// pushes the nodes out of the character's collision shapes, off the stage floor outside the
// ring and, under water, lets them float; then it writes a world matrix into every bone record.
// Time is counted in frame steps (1.0 per frame at normal speed); lengths scale with the
// caller's x scale only.
//
// Shapes are authored relative to one or two bones (`OsageColi`) and turned into world-space
// shapes (`OsageColiShape`) before each step. The step allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "arcade/src/motion/skeleton.h"
#include "arcade/src/objset/objset.h"

// Shape kinds; 0 ends a list.
constexpr int32_t kOsageColiEnd = 0;
constexpr int32_t kOsageColiBall = 1;
constexpr int32_t kOsageColiCylinder = 2;  // a capsule from point 1 to point 2
constexpr int32_t kOsageColiPlane = 3;     // through point 1, normal point 2
constexpr int32_t kOsageColiEllipse = 4;   // foci point 1 and point 2, semi-minor axis = radius

// A bone-relative shape, as stored in object files, parameter records and the parameter pool.
struct OsageColi {
    int32_t kind;
    int32_t bone1;  // index into the skeleton's bone matrices
    int32_t bone2;  // capsule and ellipsoid
    float radius;
    float point1[3];  // in bone 1's space
    float point2[3];  // in bone 2's space; a plane's normal in bone 1's axes
};
static_assert(sizeof(OsageColi) == 40);
static_assert(offsetof(OsageColi, radius) == 12);
static_assert(offsetof(OsageColi, point1) == 16);
static_assert(offsetof(OsageColi, point2) == 28);

// A world-space shape.
struct OsageColiShape {
    int32_t kind;
    float radius;
    MotVec3 point1;
    MotVec3 point2;  // a world point, or a plane's world normal
};
static_assert(sizeof(OsageColiShape) == 32);

// Pushes the point out of every shape of the list in order (each push moves the point at once);
// returns the number of shapes that pushed.
int32_t collide_shapes(MotVec3& point, const OsageColiShape* shapes, float radius);
// The same, 0 without a list.
int32_t collide_shapes_if_any(MotVec3& point, const OsageColiShape* shapes, float radius);
// Moves the point toward the anchor until it lies at most d from it; it only shortens.
void limit_distance(MotVec3& point, const MotVec3& anchor, float d);
// 1 and the push onto the surface when the point lies inside the sphere, else 0.
int32_t push_out_sphere(MotVec3& push, const MotVec3& point, const MotVec3& centre, float radius);
// 1 and the push out of the ellipsoid of revolution with the two foci, else 0.
int32_t push_out_ellipse(MotVec3& push, const MotVec3& point, const MotVec3& focus1, const MotVec3& focus2,
                         float radius);

// One node of a chain. The bone record receives the node's world matrix (the record's unscaled
// matrix, `Node::matrix_unscaled`) and the caller's scale (`scale_accum`); the extra matrix (the
// record's scaled `Node::matrix`) receives the same matrix scaled.
struct JOINT_NODE {
    float length;  // rest distance from the previous node
    MotVec3 position;
    MotVec3 prev_position;
    MotVec3 velocity;     // per step
    float child_length;   // rest distance to the next node; the last node keeps its own length
    Node* bone;
    MotMat4* extra_matrix;
    float spring;
    float damping;
    JOINT_NODE* link;  // a node of another chain kept within link_distance
    float link_distance;
};

// The chain root's placement under the parent bone; only position and rotation are read.
struct OsageRootTransform {
    MotVec3 position;
    MotVec3 rotation;  // radians
    float scale[6];
};

class Osage {
public:
    Osage();

    // Empties the nodes (keeping their storage), zeroes the tail and every parameter.
    void clear();
    // clear, then frees the node storage.
    void clear_nodes();
    // Builds the nodes from the chain's node data, the joint list (`joint_count` entries from its
    // start) and the skin's bone records; hangs the chain at rest under an identity root.
    // Bone ids beyond the records, joints beyond the list or a chain without joints leave the
    // chain empty.
    void setup(const OsageNodeData& data, const OsageJointData* joints, size_t joint_count, Node* bones,
               size_t bone_count);

    // Spring of node 1 = first, of node n = first x ratio^(n-1).
    void set_spring(float first, float ratio);
    void set_air_damping(float damping);
    void set_rest_rotation(float y_degrees, float z_degrees);
    // Degrees; 180 and above become 179.
    void set_angle_limits(float a_degrees, float b_degrees);
    void set_mode(int32_t mode) { angle_mode = mode; }
    void set_collision_list(const OsageColiShape* shapes) { collision = shapes; }
    // Copies the wind vector; null means no wind.
    void set_wind_record(const float* wind);

    // Node n below the node count, the tail at the node count, null beyond.
    JOINT_NODE* get_node(size_t n);
    size_t node_count() const { return nodes.size(); }

    // One step under the parent's world matrix and scale.
    void simulate(const MotMat4& root, const MotVec3& scale, float dt);
    void simulate_core(const MotMat4& root, const MotVec3& scale, float dt, bool free_fall);
    // Places the chain on its rest pose.
    void reset_pose(const MotMat4& root, const MotVec3& scale, bool use_links);

    // Builds a world-space shape list from bone-relative shapes: at most `capacity` - 1 shapes and
    // the terminator, entries whose bones lie outside the `matrix_count` matrices skipped.
    // Returns the terminating entry (null when the capacity is 0).
    static OsageColiShape* set_collision(OsageColiShape* out, size_t capacity, const OsageColi* source,
                                         const MotMat4* matrices, size_t matrix_count);

    OsageRootTransform root_transform;
    std::vector<JOINT_NODE> nodes;
    JOINT_NODE tail;
    const OsageColiShape* collision;
    MotVec3 wind;
    MotVec3 rest_rotation;  // radians about X, Y, Z
    float angle_limit_a;    // radians, about the local Y axis
    float angle_limit_b;    // radians, about the local Z axis
    float radius;
    float friction;
    float wind_scale;
    float air_resistance;
    int32_t angle_mode;  // 1: turn about Y first

private:
    void root_frame(const MotMat4& root, const MotVec3& scale, MotMat4& frame, MotVec3& rest_dir);
    bool clamp_angles(MotMat4& frame, const MotVec3& local) const;
    void write_bone(JOINT_NODE& node, const MotMat4& frame, const MotVec3& scale);
    void place_tail(const MotVec3& scale);
};
