// The display state of one skinned object: its extension bones (bones the skeleton does not
// have, named by the object's extension data), their matrices, the extension blocks that move
// them every frame, and what the object is entered with (texture changes, colour adjustment).
//
// Bone ids: bit 15 set names the extension bone at id & 0x7FFF, otherwise the skeleton node at
// that index; -1 is none.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "arcade/src/motion/skeleton.h"
#include "arcade/src/objset/skin_palette.h"

// The bone record shared by the skeleton and the extension bones: `matrix` is the world matrix
// with the bone's accumulated scale, `matrix_unscaled` the one without it (children are placed in
// it), `transform` the local placement and the accumulated scale.
using BoneNode = Node;

struct ExDataHeader;
struct JOINT_NODE;
class RobDisp;
class SkinDisp;

// Block kinds, the node tags that create them.
enum ExBlockKind : uint32_t {
    kExBlockNull = 0,        // "ITM"
    kExBlockOsage = 1,       // "OSG"
    kExBlockExpression = 2,  // "EXP"
    kExBlockConstraint = 3,  // "CNS"
    kExBlockCloth = 4,       // "CLS"
    kExBlockZanzou = 5,      // "LGT"
};

// The base of every extension block.
class ExNodeBlock {
public:
    virtual ~ExNodeBlock();
    virtual void init() = 0;
    virtual void update() = 0;
    virtual void disp() = 0;
    // Lets go of the bone (and of what the block holds outside itself).
    virtual void detach();
    virtual void debug_disp();
    // The settle pass: rest pose, then the warm-up steps.
    virtual void reset_pose() = 0;
    virtual void warm_up_step() = 0;

    BoneNode* bone = nullptr;
    uint32_t kind = 0;
    const char* name = nullptr;
    BoneNode* parent = nullptr;
    SkinDisp* owner = nullptr;
};

class ExNullBlock;
class ExOsageBlock;
class ExExpressionBlock;
class ExConstraintBlock;
class ExClothBlock;
class ExZanzouBlock;

// An entry of the extension bones' name map.
struct ExBoneName {
    const char* name;
    uint64_t index;
};

class SkinDisp {
public:
    SkinDisp();
    ~SkinDisp();
    SkinDisp(const SkinDisp&) = delete;
    SkinDisp& operator=(const SkinDisp&) = delete;

    void reset(uint64_t new_tag);
    void clear();
    // Builds the extension bones and blocks of an object over a skeleton of `node_count` nodes
    // whose first node's matrix begins the skeleton's `matrix_count` matrices.
    void build(int32_t object, BoneNode* nodes, uint32_t node_count, uint32_t matrix_count);
    // The same over given extension data (null: the object has none).
    void build_from(int32_t object, const ExDataHeader* ex, BoneNode* nodes, uint32_t node_count,
                    uint32_t matrix_count);
    void prepare_build(int32_t) {}
    void update();
    void disp();
    void settle();
    void after_disp(int32_t) {}
    void destroy_blocks();

    void set_owner(RobDisp* disp) { rob_disp = disp; }
    void set_texture_changes(int32_t count, const uint64_t* entries);
    void set_colour_disabled(int32_t value) { colour.disabled = value; }
    void set_colour1(const float* scale, const float* offset);
    void set_colour2(const float* scale, const float* offset);
    // Moves every null bone of the object: rotation in degrees.
    void set_null_transforms(const float* translation, const float* rotation, const float* scale);

    int32_t find_bone_id(const char* bone_name) const;
    BoneNode* get_bone(int32_t id);
    BoneNode* find_bone(const char* bone_name);

    uint64_t tag = 0x12345678;
    prj::vecmath::Matrix4f* skeleton_matrices = nullptr;
    int32_t object_id = -1;
    std::vector<uint64_t> texture_changes;
    SkinColour colour{};
    uint8_t visible = 1;
    BoneNode* skeleton_nodes = nullptr;
    uint32_t skeleton_node_count = 0;
    uint32_t skeleton_matrix_count = 0;
    std::vector<ExNodeBlock*> blocks;
    std::vector<ExOsageBlock*> osage_list;
    std::vector<ExClothBlock*> cloth_list;
    std::vector<BoneNode> ex_bones;
    std::vector<prj::vecmath::Matrix4f> ex_matrices;
    std::vector<prj::vecmath::Matrix4f> ex_matrices_unscaled;
    std::vector<ExBoneName> bone_name_map;
    std::vector<ExNullBlock*> null_blocks;
    std::vector<ExOsageBlock*> osage_blocks;
    std::vector<ExConstraintBlock*> constraint_blocks;
    std::vector<ExExpressionBlock*> expression_blocks;
    std::vector<ExClothBlock*> cloth_blocks;
    std::vector<ExZanzouBlock*> zanzou_blocks;
    const ExDataHeader* ex_data = nullptr;
    RobDisp* rob_disp = nullptr;

private:
    void build_blocks(const uint8_t* nodes);
    void link_osage_chains();
    // Pairs {bone id, chain node} of the osage chains built, for the side links.
    std::vector<std::pair<uint32_t, JOINT_NODE*>> chain_nodes_;
};
