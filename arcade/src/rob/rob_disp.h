// The display part of a fighter: what the fighter core sets on it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class RobDetail;
class SkinDisp;
struct Node;
struct RobCharaData;
struct ObjectRecord;
struct SkinRecord;
struct VertexBuffer;
namespace prj::vecmath {
class Matrix4f;
}

// One step of a tint program: from a colour to a colour over a number of frames.
struct RobTintStep {
    float from[3];
    float to[3];
    float frames;
};

// The colour program of a fighter (only character 20 has one): it runs through its three steps
// while the fighter's stance index is above 0 and back again when it returns to 0.
struct RobTintProgram {
    RobDetail* detail = nullptr;
    const RobTintStep* steps = nullptr;
    uint8_t start = 0;
    uint8_t running = 0;
    int32_t state = -1;
    float current[3] = {-1.0f, -1.0f, -1.0f};  // a negative red means no tint
    float delta[3] = {};
    float target[3] = {};

    void clear();
    void setup(RobDetail* detail);
    // Once per frame, from the derived-state step of the base update.
    void update();
    // One step of the colour toward the target; true when all three components arrived.
    bool advance();
};

constexpr int32_t kRobDispParts = 31;  // 0 the one-skin body, 1 to 14 body parts, 15 to 30 items

// Costume 14 is the one costume modelled as one object.
bool is_one_skin_costume(int32_t costume);
// The whole-body object of a costume from the chara data row; -1 for none.
int32_t rob_one_skin_object(const RobCharaData* row, int32_t costume);

class RobDisp {
public:
    RobDisp();
    ~RobDisp();
    RobDisp(const RobDisp&) = delete;
    RobDisp& operator=(const RobDisp&) = delete;

    // Blank: no skeleton, every part empty.
    void reset();
    // A new look on the skeleton's nodes (and its matrices, which begin at the first node's).
    void set_skeleton(Node* skeleton, uint32_t node_count, uint32_t matrix_count);
    void set_one_skin(bool on);
    void set_one_skin_object(int32_t object);
    // Part n (0 to 30) takes the object on the skeleton and is shown; nothing without one.
    void set_part(int32_t object, int32_t n);
    void set_body_part(int32_t n, int32_t object);
    void set_item_part(int32_t n, int32_t object);
    // The held item: part n (15 to 30) takes the object but stays hidden, and `held` is drawn
    // at the hand instead.
    void set_item_part_ex(int32_t n, int32_t object, int32_t held);
    // The texture replacements of the held item (none for a null list or a count of 0).
    void set_item_list(const uint64_t* list, int32_t count);
    void set_node_object(int32_t n, const uint64_t* list, int32_t count);
    void set_node_value(int32_t n, int32_t value);
    void set_node_points_a(int32_t n, const float* scale, const float* offset);
    void set_node_points_b(int32_t n, const float* scale, const float* offset);
    void set_node_transform(int32_t n, const float* position, const float* rotation, const float* scale);
    void set_node_shown(int32_t n, uint8_t shown);
    int32_t get_node_object(int32_t n) const;
    SkinDisp* get_part(int32_t n);
    void set_part_hidden1(int32_t n, bool on);
    void set_part_hidden2(int32_t n, bool on);
    void set_part_hidden4(int32_t n, bool on);
    void set_shadow_slot(int32_t player);
    // The parts' secondary motion: one step (unless the time stops), or back to rest.
    void update_parts();
    void reset_parts();
    // The parts in use entered with their entry flags (each part's own flags unless one-skin),
    // then the merged shadow casters (not with a one-skin costume).
    void draw_parts();
    // Enters the fighter into the display lists: shadow point and floor, colour, held item,
    // parts and merged shadow casters.
    void disp();
    // The held item at its hand bone; nothing without one or without the bone's matrix.
    void draw_held_item();
    // Where the held item sits: its bone's matrix times the hand's offset; false when there is
    // no held item or its bone (or the bone's matrix) is missing.
    bool held_item_matrix(prj::vecmath::Matrix4f* out);
    // The merged shadow casters: the eligible parts' objects merged in groups under 64 bones,
    // each with its own vertex buffer; a part whose own object uses 64 bones or more casts its
    // shadow in its own draw instead (bit 2 of its flags).
    void rebuild();
    void release_merged();

    // Item parts and authored scenes (chara the fighter's character, item an item number): hides
    // the item parts that show one of the item's objects; hands the item's objects with its
    // display flags to the scene's object map; hands the player's texture replacements of the
    // item to the scene (an empty list when the character has no such item).
    void equip_part_objects(int32_t chara, int32_t item);
    void preview_item(int32_t chara, int32_t item, int32_t scene);
    void preview_item_set(int32_t chara, int32_t item, int32_t scene, int32_t player);

    std::vector<ObjectRecord*> merged_objects;
    std::vector<VertexBuffer*> merged_buffers;
    SkinRecord* merged_skin = nullptr;

    Node* nodes = nullptr;
    prj::vecmath::Matrix4f* bone_matrices = nullptr;
    std::unique_ptr<SkinDisp[]> parts;
    uint32_t part_flags[kRobDispParts] = {};
    uint8_t one_skin = 0;
    int32_t first_part = 1;
    int32_t part_count = 30;
    uint32_t node_count = 0;
    uint32_t matrix_count = 0;

    uint8_t time_stop = 0;         // stops the display's own time
    int32_t held_hand = 0;         // 1 right hand, 2 left hand, other values the item's own bone
    std::vector<uint64_t> held_textures;
    int32_t held_object = -1;
    int32_t held_part = -1;
    float entry_value = 0.0f;  // the object manager's per-entry value of the fighter's entries
    int32_t round_start_word = 0;
    uint8_t round_start_byte = 0;
    int32_t shadow_slot = -1;
    int32_t disp_flags = 5;
    float wet = 0.0f;       // wetness of the clothes, 0 to 1, set every frame by the wet cloth effect
    float disp_vector[3] = {};    // kept in the short-replay record of each frame
    uint16_t vector_counter = 0;  // cleared when the short replay sets the vector
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // given to every entry of the fighter
    RobTintProgram tint;
};

// The shadow casters of a look: groups of parts whose merged objects stay under 64 distinct
// bones, in part order, and the eligible parts whose own object alone uses 64 bones or more
// (those cast their shadow in their own draw).
struct RobShadowGroups {
    std::vector<std::vector<int32_t>> groups;
    std::vector<int32_t> own_shadow;
};
// `bones` and `eligible` hold 31 entries, one per display part; part 0 never merges.
RobShadowGroups rob_disp_group_shadow_parts(const std::vector<int32_t>* bones, const bool* eligible);

// The entry flags of a fighter's draw: 0x100 and 0x400 while the stage shows fighters in its
// reflection and refraction; with a shadow slot also 0x1, and 0x4 with bit 0 of the display
// flags.
uint32_t rob_disp_entry_flags(int32_t shadow_slot, uint32_t disp_flags);
// The entry flags of body or item part with its part flags: bit 1 keeps it out of the stage's
// reflection and refraction, bit 0 casts no shadow, bit 2 (or an attachment drawn on its own)
// casts its shadow in its own draw.
uint32_t rob_disp_part_entry_flags(uint32_t part_flags, bool attachment);
// The shadow floor value of a fighter from the heights of bones 0, 131, 137, 73 and 102.
float rob_disp_shadow_floor(const float* heights);

// The colour of a fighter: character 3 blends from the neutral colour toward the drink colour
// with its drink points (40 and more: all the way); every other character the neutral one.
void rob_disp_fighter_color(int32_t chara, int32_t drank_point, float* out);

// The spot light a fighter lights itself with, from the matrix of its bone 13 (row-major) and
// the position of light 0 of the set.
struct RobFighterLight {
    float position[3];
    float direction[3];
    float intensity;  // the alpha of the diffuse colour (1, 1, 1, intensity)
};
RobFighterLight rob_fighter_light(int32_t chara, const float* bone, const float* light0);

// Rewrites the bone indices of an object's skin against skeleton `skeleton`'s node list; names
// the skeleton lacks keep their index.
void remap_skin_bones(int32_t object, int32_t skeleton);

// Fighter objects are entered with entry flag 0x100 while the first byte is set and 0x400 while
// the second is (the loaded stage shows fighters in its reflection or refraction).
void rob_disp_set_stage_entry_bytes(uint8_t flag100, uint8_t flag400);

class RobImpl;
// Debug markers of the display code (the marker object 0x10004 in a pushed GL matrix): the
// motion's turn, drawn while the motion-header work's block-57 switch byte is set, at the base
// position turned by the facing plus the header's turn angle; and the three facings (the
// position by the facing, the base position by the effective facing, the origin unturned).
void rob_debug_mark_turn(const RobImpl* rob);
void rob_debug_mark_facing(const RobImpl* rob);
