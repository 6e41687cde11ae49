// The extension blocks of a skinned object, one class per kind: null (a bone at a fixed offset
// from its parent), osage (a swinging chain), cloth, afterimage (a light trail), constraint and
// expression. The blocks are built by SkinDisp::build from the node records of the object's
// extension data and hold pointers into the loaded object data and into the SkinDisp's bones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "arcade/src/cloth/cloth.h"
#include "arcade/src/cloth/osage.h"
#include "arcade/src/cloth/osage_param.h"
#include "arcade/src/objset/skin_disp.h"

// ---- shared by the blocks ----

// The program-wide buffer of world-space shapes the osage and cloth blocks convert their
// collision lists into right before each simulation call: 15 shapes and the end entry.
constexpr size_t kExShapeCapacity = 16;
OsageColiShape* ex_shape_buffer();

// Places the bone under its parent: the parent's unscaled matrix and accumulated scale, then
// the bone's translation, rotation (Z, Y, X) and scale. Nothing when either is missing.
void ex_place_bone(BoneNode* bone, const BoneNode* parent);
// A matrix scaled by 0.2 drawn as an axis cross in the three colours; nothing for null.
void ex_draw_axes(const prj::vecmath::Matrix4f* m, uint32_t x, uint32_t y, uint32_t z);
// The base debug display of a block: the axes of its parent and of its bone, and the bone's
// name, rotation and translation.
void ex_debug_disp(const ExNodeBlock* block);

// ---- null ----

class ExNullBlock : public ExNodeBlock {
public:
    void setup(SkinDisp* skin, const uint8_t* node_record, BoneNode* own);
    void init() override;
    void update() override;
    void disp() override {}
    void debug_disp() override { ex_debug_disp(this); }
    void reset_pose() override { update(); }
    void warm_up_step() override {}

    const uint8_t* record = nullptr;
};

// ---- osage and cloth ----

// Copies a parameter record's collision entries of types 1 to 4, at most 15 and skipping those
// whose bones lie outside the skeleton's `matrix_count` matrices, then the entry that ends the
// list (always of type 0).
void ex_copy_collision(const OsageParam* param, uint32_t matrix_count, std::vector<OsageColi>& out);

class ExOsageBlock : public ExNodeBlock {
public:
    ExOsageBlock();
    ~ExOsageBlock() override;
    // Sets the chain up from its "OSG" record, the extension bones and, when given, the
    // parameter record; k is the chain's index among the object's chains.
    void setup(SkinDisp* skin, const OsageNodeData* node_record, const OsageParam* param, uint64_t k,
               const char* chain_name);
    void init() override {}
    void update() override;
    void disp() override {}
    void detach() override;
    void debug_disp() override {}
    void reset_pose() override;
    void warm_up_step() override;

    Osage chain;
    std::vector<OsageColi> collision_list;
    prj::vecmath::Matrix4f* skeleton_matrices = nullptr;
    uint32_t matrix_count = 0;
    float warm_up_step_size = 1.0f;
    uint64_t chain_index = 0;

private:
    void prepare();
};

class ExClothBlock : public ExNodeBlock {
public:
    ExClothBlock();
    ~ExClothBlock() override;
    void setup(SkinDisp* skin, const uint8_t* cloth_record, const OsageParam* param, uint64_t k,
               const char* cloth_name);
    void init() override;
    void update() override;
    void disp() override;
    void detach() override;
    void debug_disp() override {}
    void reset_pose() override;
    void warm_up_step() override;

    RobCloth cloth;
    const uint8_t* record = nullptr;
    prj::vecmath::Matrix4f* skeleton_matrices = nullptr;
    uint32_t matrix_count = 0;
    std::vector<OsageColi> collision_list;
    uint64_t cloth_index = 0;

private:
    void prepare();
};

// ---- constraint ----

enum ExConstraintType : int32_t {
    kExConstraintNone = 0,
    kExConstraintOrientation = 1,
    kExConstraintDirection = 2,
    kExConstraintPosition = 3,
    kExConstraintDistance = 4,
};

class ExConstraintBlock : public ExNodeBlock {
public:
    void setup(SkinDisp* skin, const uint8_t* cns_record);
    void init() override;
    void update() override;
    void disp() override {}
    void debug_disp() override;
    void reset_pose() override { update(); }
    void warm_up_step() override {}

    int32_t constraint_type = kExConstraintNone;
    BoneNode* source = nullptr;
    BoneNode* up_node = nullptr;
    const uint8_t* record = nullptr;
};

// The rotation with rows (xxC + c, xyC + zs, xzC - ys), (xyC - zs, yyC + c, yzC + xs),
// (xzC + ys, yzC - xs, zzC + c) about the normalised axis, C = 1 - c.
void axis_angle_matrix(prj::vecmath::Matrix4f& out, const MotVec3& axis, float c, float s);

// ---- expression ----

constexpr int32_t kExprFormulas = 9;
constexpr int32_t kExprNodes = 384;
constexpr int32_t kExprStack = 20;

enum ExprNodeType : int32_t {
    kExprConstant = 0,
    kExprVariable = 1,
    kExprAngle = 2,  // a variable in radians, read as degrees
    kExprFunc1 = 3,
    kExprFunc2 = 4,
    kExprFunc3 = 5,
};

struct ExprNode {
    int32_t type = kExprConstant;
    float constant = 0.0f;
    const float* variable = nullptr;
    float (*func1)(float) = nullptr;
    float (*func2)(float, float) = nullptr;
    float (*func3)(float, float, float) = nullptr;
    ExprNode* operands[3] = {};
};

float expr_eval(const ExprNode* node);
// Channel 0 to 8 of the bone (translation, rotation, scale, x y z each); the kind slot gets 1
// for a plain channel and 2 for an angle. Null, writing nothing, for another channel.
float* get_channel_address(BoneNode* bone, int32_t channel, int32_t* kind);

class ExExpressionBlock : public ExNodeBlock {
public:
    void setup(SkinDisp* skin, const uint8_t* exp_record);
    void init() override { frame = 0.0f; }
    void update() override;
    void disp() override {}
    void debug_disp() override;
    void reset_pose() override { update(); }
    void warm_up_step() override {}

    float* targets[kExprFormulas] = {};
    int32_t target_kinds[kExprFormulas] = {};
    ExprNode* roots[kExprFormulas] = {};
    ExprNode nodes[kExprNodes];
    const uint8_t* record = nullptr;
    float frame = 0.0f;

private:
    // Parses one formula into root i; false ends the parse.
    bool parse_formula(int32_t i, const char* text, int32_t& used);
};

// ---- afterimage ----

struct TrailGeometry {
    uint64_t cursor = 0;
    uint64_t count = 0;
    std::vector<float> positions;  // 3 floats a vertex, the ring stored twice
    std::vector<float> texcoords;  // 2 floats a vertex
    VertexBuffer buffer;
};

struct AfterimageState {
    TrailGeometry* trail = nullptr;
    uint64_t history_frames = 15;
    uint64_t subdivisions = 4;
    uint64_t ring_index = 0;
    float ring[4][3] = {};
    uint32_t restart = 2;
    float size = 0.025f;
    float intensity = 1.0f;
    BoneNode* parent = nullptr;
    BoneNode* bone = nullptr;
    uint32_t flare_texture = 0;
    uint32_t trail_texture = 0;
    uint32_t queries[4] = {};
    uint32_t query_results[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint64_t query_index = 0;
};

// The texture id of the trail by the light's bone name (the flare's is one less).
int32_t zanzou_trail_texture_id(const char* bone_name);
// The light's intensity before the occlusion: 1 above 0.5, else (d + 0.2) / 0.7.
float zanzou_facing(float d);
// The display-list callbacks of the afterimage, with the state as their data.
void zanzou_draw_occlusion(void* state);
void zanzou_draw_trail(void* state);

class ExZanzouBlock : public ExNodeBlock {
public:
    ExZanzouBlock();
    ~ExZanzouBlock() override;
    void setup(SkinDisp* skin, const uint8_t* lgt_record, BoneNode* own);
    void init() override { reset_trail(); }
    void update() override;
    void disp() override;
    void detach() override;
    void debug_disp() override { ex_debug_disp(this); }
    void reset_pose() override { state.restart = 2; }
    void warm_up_step() override {}

    AfterimageState state;
    const uint8_t* record = nullptr;

private:
    void reset_trail();
};
