// The skeleton records of the motion player and their evaluation: a skeleton is an ordered
// array of blocks, each owning one to four nodes, and every node points at its world matrix.
// A block's channel values become node matrices here: the block is placed under its parent,
// rotated, follows the fixed rules of some blocks of the fighter skeleton, and types 4 to 6
// aim and bend their joint chains toward their leaf position.
//
// Matrices are row-major, points transform as M x p, and W := W x X post-multiplies.
// Evaluation shares one work matrix across skeletons: it runs on the frame thread only.
#pragma once

#include <cstdint>

#include "arcade/src/motion/data_reloc.h"
#include "fw/prj/vecmath/matrix4f.h"

using MotVec3 = prj::vecmath::Vector3<float>;
using MotMat4 = prj::vecmath::Matrix4f;

constexpr int32_t kBlendSlotCount = 21;
constexpr int32_t kNoMirrorPartner = 255;

// The local transform of a node as the evaluation last wrote it.
struct NodeTransform {
    MotVec3 translation;
    MotVec3 rotation;  // x, y, z in radians
    MotVec3 scale{1.0f, 1.0f, 1.0f};
    MotVec3 scale_accum{1.0f, 1.0f, 1.0f};  // the scale handed on to child nodes
};

// A skeleton node; skinned display shares the record.
struct Node {
    const char* name = nullptr;
    MotMat4* matrix = nullptr;  // the node's world matrix
    Node* parent = nullptr;
    NodeTransform transform;
    MotMat4* matrix_unscaled = nullptr;

    // Null pointers, no translation or rotation, scale and accumulated scale 1.
    void clear()
    {
        *this = Node{};
    }
    // A local placement; the accumulated scale starts again at 1.
    void set_placement(const MotVec3& translation, const MotVec3& rotation, const MotVec3& scale)
    {
        transform.translation = translation;
        transform.rotation = rotation;
        transform.scale = scale;
        transform.scale_accum.set(1.0f, 1.0f, 1.0f);
    }
};

struct Block {
    float chain_pair[2];  // sine and cosine of the chain's last aim or bend
    int32_t type;         // 0 to 6
    int32_t has_parent;
    int32_t index;
    int32_t mirror;  // partner block, kNoMirrorPartner for itself
    int32_t parent;  // index of the parent's matrix in the main matrix array
    int32_t code_driven;
    MotVec3 rest[2];  // first chain position in tables A and B
    MotVec3 values;   // the three channel values
    MotVec3* values_ptr;
    MotVec3* leaf[2];  // types 3 to 6: the leaf position of each position set
    MotMat4 local[3];  // rotation, then the two chain joints
    MotVec3 slot_pos[kBlendSlotCount];
    MotMat4 slot_local[3][kBlendSlotCount];
    MotMat4* target;  // types 5 and 6: the pole matrix, or null
    MotMat4* parent_matrix;
    Node* node;              // first node; the others follow it
    float bone_length[4];    // indexed as position set + 2 x joint
    const char* name;
    const Unaligned<float>* cursor[2];  // where the chain positions begin in tables A and B
    int32_t block_count;     // blocks of the skeleton this block belongs to
    // The sine and cosine (angle_sc[k][0], [1]) of the rotation angles z, y and x (k = 0, 1, 2)
    // that evaluate last turned local[0] by, with each angle's bits; bit k of angle_known says
    // entry k is set. A pose evaluated again with an angle unchanged takes its pair from here.
    uint32_t angle_bits[3];
    float angle_sc[3][2];
    uint8_t angle_known;
    // The last two turns of local[0] by evaluate: the rotation it turned, the angles' bits and
    // the rotation they gave (bit e of turns_kept: entry e is set; turn_next: the entry the next
    // new turn replaces). The same rotation turned by the same angles again is taken from here.
    uint8_t turns_kept;
    uint8_t turn_next;
    uint32_t turned_by[2][3];
    MotMat4 turned_from[2];
    MotMat4 turned_to[2];
    // Set by plan_pose_pass: the pose pass may leave this block's world matrix out of its
    // evaluation, as nothing reads it before compute_world writes it again.
    uint8_t local_only;
    // Set by plan_pose_pass: a pass whose node values the next pass writes again before anything
    // else reads them (set_pass_recomputed) may leave this block's compute_world out: it
    // has no code, and no read of the next pass, nor any compute_world that stays, meets one of
    // its node matrices before that pass writes it again.
    uint8_t world_rewritten;

    // Block `n` of the same skeleton when it exists and is at least of `min_type`, else null.
    Block* sibling(Block* blocks, int32_t n, int32_t min_type = 0) const;

    void evaluate(uint32_t s, uint8_t local_target, const MotMat4& root, Block* blocks);
    // What evaluate leaves of a block without chain and code besides its world matrix: the local
    // rotation and the node transform.
    void evaluate_local(uint32_t s);
    void compute_world(uint32_t s, const MotMat4& root, Block* blocks);
    void place_leaf(uint32_t s);
    void solve_chain(uint32_t s, uint8_t local_target, MotMat4& w);
    void apply_coupled_angles(NodeTransform& t, Block* blocks);
    void apply_look_rules(Block* blocks);
    // The matrix the block's look rule reads (another block's node or pole), null for a block
    // without a rule or a rule that reads none, and when the skeleton lacks what it reads.
    const MotMat4* look_rule_input(Block* blocks) const;
    void draw_debug(uint32_t s);
};

// The pose pass of the motion player evaluates blocks 0 to count - 1, then computes their world
// matrices in the same order. Marks (Block::local_only) the blocks of no chain and no code whose
// world matrix from the evaluation no read takes before compute_world replaces it: nothing of
// theirs but the local rotation and the node transform needs evaluating. Also marks
// Block::world_rewritten. Run again whenever the skeleton's links (parents, poles, node parents,
// types) change.
void plan_pose_pass(Block* blocks, uint32_t count);

// Rotations of the work matrix used by the look rules.
void aim_x_at_point(Block* block, const MotVec3& point);
void aim_y_along(Block* block, MotVec3& direction);
void turn_x_toward(Block* block, const MotVec3& point, float weight);

// Whether the last Block::apply_look_rules ran a rule.
bool look_rules_applied();

// While on (the pass is followed by another before anything reads a node's matrix or transform),
// the evaluation leaves out the node rotations it takes from matrices (matrix_to_euler
// and the chain's atan2 angles: compute_world's of the code-driven blocks, the chain nodes' and
// pose blending's) wherever the next pose pass writes them again, so that nothing can read them
// in between: the caller promises that pass before any read of a node's transform or matrix.
// Nodes without a matrix, chains without both leaf positions, and a parent matrix whose inversion
// reports itself keep their work. The local rotations and chain pairs are computed as ever, and
// the world matrices but those of the blocks marked world_rewritten.
void set_pass_recomputed(bool on);
bool pass_recomputed();

// An angle brought into [-pi, pi).
float wrap_angle(float a);
float atan2f_wrap(float y, float x);
// (x, y, z) of M = Rz(z) Ry(y) Rx(x).
void matrix_to_euler(const MotMat4& m, MotVec3& out);
// Unit length; a zero vector is reported and left as it is.
void normalize_vec3(MotVec3& v);
// m inverted in place as Matrix4f::invert does (rows 0 to 2 alone when `top_rows`); false, and
// m left as it is, when it has no inverse. The player's own inversions go through it: a block
// that no channel of its motion reaches keeps the zero matrices it was made with, and every
// frame would report them again, so a matrix of no inverse is reported the first time only.
bool invert_motion_matrix(MotMat4& m, bool top_rows);
inline MotMat4 identity_matrix()
{
    MotMat4 m;
    m.set_identity();
    return m;
}

// |x| <= 0.000001.
inline bool motion_is_zero(float x) { return x <= 0.000001f && x >= -0.000001f; }

// Node transform helpers of skinned display.
struct BoneTransform {
    // M := M x T(translation) x Rz x Ry x Rx x S(scale).
    static void apply(const NodeTransform& t, MotMat4& m);
};

struct BoneScaleNode {
    // As BoneTransform::apply with translation and scale multiplied by the inherited scale p;
    // the accumulated scale is stored, M keeps no scale and out gets it.
    static void apply(NodeTransform& t, const MotVec3& p, MotMat4& m, MotMat4& out);
    static void apply_parent_scale(NodeTransform& t, const NodeTransform& parent, MotMat4& m, MotMat4& out);
};

// The rotation that turns direction a into direction b (out x a' = b').
void rotation_between(MotMat4& out, const MotVec3& a, const MotVec3& b);
