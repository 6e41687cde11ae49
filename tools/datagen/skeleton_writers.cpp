// The fighter skeleton and its motions.
#include "tools/datagen/skeleton_writers.h"

#include <cstdio>

namespace datagen {

namespace {

// Parent, mirror and target hold block indexes. fighter_skeleton turns parent and target into
// matrix indexes but writes mirror as it stands, so the 255 for a block with no partner reaches
// the output unchanged.
struct FighterBlock {
    uint8_t type = 0;
    int parent = -1;  // block index
    int mirror = 255;
    int target = -1;  // block index of the pole
    bool code_driven = false;
    float rest[3] = {0.0f, 0.05f, 0.0f};
    float bones[2] = {0.0f, 0.0f};
};

// Fills defaults, then overwrites by index; the skeleton and the key data both start from this
// result. Each parent has a lower index than its children, which fighter_skeleton needs because it
// looks up a parent's first node while still walking the blocks.
std::vector<FighterBlock> fighter_layout()
{
    std::vector<FighterBlock> b(kFighterBlocks);
    auto parent = [&](int from, int to, int p) {
        for (int i = from; i <= to; ++i) b[i].parent = p;
    };
    parent(1, 4, 0);
    parent(5, 6, 4);
    parent(7, 8, 6);
    parent(9, 9, 8);
    parent(10, 10, 9);
    parent(11, 11, 10);
    parent(12, 13, 11);
    parent(14, 65, 6);
    parent(66, 66, 4);
    parent(67, 67, 6);
    parent(68, 68, 67);
    parent(69, 69, 68);
    parent(70, 70, 69);
    parent(71, 93, 70);
    parent(94, 94, 6);
    parent(95, 95, 94);
    parent(96, 96, 95);
    parent(97, 97, 96);
    parent(98, 120, 97);
    parent(121, 121, 4);
    parent(122, 122, 121);
    parent(123, 123, 122);
    parent(124, 124, 123);
    parent(125, 125, 124);
    parent(126, 126, 125);
    parent(127, 127, 124);
    parent(128, 128, 123);
    parent(129, 129, 128);
    parent(130, 130, 129);
    parent(131, 131, 128);
    parent(132, 134, 124);
    parent(135, 137, 128);
    parent(138, 138, 4);
    parent(139, 139, 121);
    parent(140, 140, 4);
    for (int i = 0; i < kFighterBlocks; ++i) b[i].type = fighter_block_type(i);
    for (int i = 67; i <= 93; ++i) {
        b[i].mirror = i + 27;
        b[i + 27].mirror = i;
    }
    for (int i = 124; i <= 127; ++i) {
        b[i].mirror = i + 4;
        b[i + 4].mirror = i;
    }
    for (int i = 132; i <= 134; ++i) {
        b[i].mirror = i + 3;
        b[i + 3].mirror = i;
    }
    b[12].mirror = 13;
    b[13].mirror = 12;
    for (int i : {66, 127, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140}) b[i].code_driven = true;
    for (int i = 87; i <= 93; ++i) b[i].code_driven = b[i + 27].code_driven = true;
    auto rest = [&](int i, float x, float y, float z) {
        b[i].rest[0] = x;
        b[i].rest[1] = y;
        b[i].rest[2] = z;
    };
    rest(0, 0.0f, 0.0f, 0.0f);
    rest(5, 0.0f, 0.1f, 0.0f);
    b[5].bones[0] = 0.3f;
    rest(8, 0.0f, 0.35f, 0.0f);
    rest(10, 0.0f, 0.0f, 0.08f);  // up, in the neck's frame
    b[10].bones[0] = 0.12f;
    rest(12, 0.03f, 0.05f, 0.08f);
    rest(13, -0.03f, 0.05f, 0.08f);
    rest(67, 0.05f, 0.25f, 0.0f);
    rest(94, -0.05f, 0.25f, 0.0f);
    rest(70, 0.15f, 0.0f, 0.0f);
    rest(97, -0.15f, 0.0f, 0.0f);
    b[70].bones[0] = b[97].bones[0] = 0.28f;
    b[70].bones[1] = b[97].bones[1] = 0.25f;
    b[70].target = 67;
    b[97].target = 94;
    rest(124, 0.09f, -0.05f, 0.0f);
    rest(128, -0.09f, -0.05f, 0.0f);
    b[124].bones[0] = b[128].bones[0] = 0.42f;
    b[124].bones[1] = b[128].bones[1] = 0.4f;
    b[124].target = b[128].target = 122;
    rest(126, 0.0f, -0.05f, 0.08f);
    rest(130, 0.0f, -0.05f, 0.08f);
    return b;
}

// The main-matrix index of each block: one per block, three per two-bone chain.
std::vector<int> matrix_indexes(const std::vector<FighterBlock>& b)
{
    // Matrix indexes drift from block indexes after each two-bone chain: block 70 is at 70, block
    // 71 at 73, block 98 at 102 and block 140 at 148, which still fits the byte fighter_skeleton
    // stores.
    std::vector<int> at(b.size());
    int m = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        at[i] = m;
        m += b[i].type >= 5 ? 3 : 1;
    }
    return at;
}

// A channel that swings between two values over the motion.
FcurveChannelIn swing(float a, float b, uint16_t frames)
{
    // For 60 frames the keys fall at 0, 30 and 59, so the motion ends on its first value. Fewer
    // than 3 frames make keys coincide, and 0 wraps the last one to 65535.
    return {2, 0.0f, {{0, a}, {uint16_t(frames / 2), b}, {uint16_t(frames - 1), a}}};
}

FcurveChannelIn constant(float v) { return {1, v, {}}; }

// Key data over every block of the fighter skeleton in block order, then the root values.
Bytes fighter_key_data(uint16_t frames, bool crouch, bool byte_frames, float advance = 0.0f)
{
    // A block adds three position channels if its type is 3 or more, then three rotation channels;
    // seven root channels close the list. That makes 21 + 423 + 7 = 451. A channel carries no
    // block index, so leaving one out would shift those after it.
    const std::vector<FighterBlock> b = fighter_layout();
    std::vector<FcurveChannelIn> ch;
    // Crouching lowers the root and raises both leg targets by the same 0.25: 0.95 - 0.6 and 0.70
    // - 0.35 both give 0.35, so the feet keep their height.
    const float drop = crouch ? 0.25f : 0.0f;
    for (int i = 0; i < kFighterBlocks; ++i) {
        if (b[i].type >= 3) {
            float leaf[3] = {0.0f, 0.0f, 0.0f};
            switch (i) {
            case 5: leaf[1] = 0.4f, leaf[2] = 0.05f; break;
            case 10: leaf[1] = 0.6f, leaf[2] = 0.12f; break;
            case 70: leaf[0] = 0.35f, leaf[1] = 0.2f, leaf[2] = 0.2f; break;
            case 97: leaf[0] = -0.35f, leaf[1] = 0.2f, leaf[2] = 0.2f; break;
            case 124: leaf[0] = 0.1f, leaf[1] = -0.6f + drop, leaf[2] = 0.05f; break;
            case 128: leaf[0] = -0.1f, leaf[1] = -0.6f + drop, leaf[2] = -0.05f; break;
            default: break;
            }
            // The root block walks forward in x; an arm and a leg swing.
            ch.push_back(i == 0 || i == 70 ? swing(leaf[0], leaf[0] + 0.3f, frames) : constant(leaf[0]));
            ch.push_back(constant(leaf[1]));
            ch.push_back(i == 124 ? swing(leaf[2], leaf[2] + 0.2f, frames) : constant(leaf[2]));
        }
        if (i == 9) {
            // The neck frame: x toward the right shoulder (block 97's side), y forward, z up.
            ch.push_back(constant(1.5707964f));
            ch.push_back(constant(0.0f));
            ch.push_back(constant(3.1415927f));
        } else if (b[i].type == 1 || b[i].type == 2) {
            ch.push_back(constant(0.01f));
            ch.push_back(swing(0.02f, 0.05f, frames));
            ch.push_back(constant(0.0f));
        } else {
            // Unmoved axes still push a channel of kind 0 to hold their place. Multiples of 35,
            // such as blocks 0 and 70, swing on both of the first two axes.
            ch.push_back(i % 7 == 0 ? swing(-0.2f, 0.2f, frames) : FcurveChannelIn{0, 0.0f, {}});
            ch.push_back(i % 5 == 0 ? swing(0.1f, -0.3f, frames) : FcurveChannelIn{0, 0.0f, {}});
            ch.push_back(i == 71 || i == 98 ? constant(0.5f) : FcurveChannelIn{0, 0.0f, {}});
        }
    }
    // The root position; a motion that advances carries the root forward in its first quarter.
    ch.push_back(constant(0.0f));
    ch.push_back(constant(0.95f - drop));
    // With 60 frames the keys are at 0, 15 and 59, the last two equal so that the root holds its
    // place after the step. Fewer than 4 frames make keys coincide.
    ch.push_back(advance != 0.0f ? FcurveChannelIn{2, 0.0f, {{0, 0.0f}, {uint16_t(frames / 4), advance}, {uint16_t(frames - 1), advance}}}
                                 : constant(0.0f));
    ch.push_back(constant(0.0f));  // root rotation
    ch.push_back(swing(0.1f, -0.1f, frames));
    ch.push_back(constant(0.05f));
    ch.push_back(constant(0.0f));
    return key_data_image(frames, ch, byte_frames, crouch);
}

}  // namespace

Bytes fighter_motion_key_data(uint16_t frames, bool crouch, float advance)
{
    return fighter_key_data(frames, crouch, false, advance);
}

std::string fighter_block_name(int index)
{
    // The skeleton and the motion database both take their names from here, so they match.
    // fighter_skeleton also cuts off the four-character prefix by position.
    char name[16];
    std::snprintf(name, sizeof(name), "blk_%03d", index);
    return name;
}

// The type decides how much a block owns in matrices, key channels, positions and nodes, so a
// change here alters all four.
uint8_t fighter_block_type(int index)
{
    switch (index) {
    case 0: return 3;
    case 5:
    case 10: return 4;
    case 14: return 1;
    case 15: return 2;
    case 70:
    case 97: return 6;
    case 124:
    case 128: return 5;
    default: return 0;
    }
}

// Flattens the layout into parallel lists in one pass. The scale applies to rest offsets and bone
// lengths but not to height, so scale 0 keeps the whole hierarchy with no extent.
SkeletonIn fighter_skeleton(const std::string& name, float scale, float height)
{
    const std::vector<FighterBlock> b = fighter_layout();
    const std::vector<int> at = matrix_indexes(b);
    SkeletonIn s;
    s.name = name;
    s.height = height;
    std::vector<int> first_node(b.size());
    int nodes = 0;
    for (int i = 0; i < kFighterBlocks; ++i) {
        const FighterBlock& k = b[i];
        BoneBlockIn in;
        in.type = k.type;
        in.name = fighter_block_name(i);
        // The root's parent value is 0, the same as for a child of block 0, so has_parent is what
        // tells them apart.
        in.has_parent = k.parent >= 0 ? 1 : 0;
        in.parent = uint8_t(k.parent >= 0 ? at[k.parent] : 0);
        in.mirror = uint8_t(k.mirror);
        in.target = uint8_t(k.target >= 0 ? at[k.target] : 0);
        in.code_driven = k.code_driven ? 1 : 0;
        s.blocks.push_back(in);
        for (float v : k.rest) s.positions.push_back(v * scale);
        // Bone lengths follow the rest offset as x values: block 70 at scale 1 adds (0.15, 0, 0),
        // (0.28, 0, 0) and (0.25, 0, 0).
        const int bones = k.type == 4 ? 1 : (k.type >= 5 ? 2 : 0);
        for (int j = 0; j < bones; ++j) {
            s.positions.push_back(k.bones[j] * scale);
            s.positions.push_back(0.0f);
            s.positions.push_back(0.0f);
        }
        first_node[i] = nodes;
        const int count = k.type == 4 ? 3 : (k.type >= 5 ? 4 : 1);
        for (int j = 0; j < count; ++j) {
            s.nodes.push_back("node_" + fighter_block_name(i).substr(4) + "_" + std::to_string(j));
            // A block's first node hangs from the first node of its parent block, later ones from
            // the node before. Block 10 has nodes 12, 13 and 14 with parents 11, 12 and 13, while
            // block 11's node 15 goes back to 12.
            s.parents.push_back(int16_t(j > 0 ? nodes + j - 1 : (k.parent >= 0 ? first_node[k.parent] : -1)));
        }
        nodes += count;
        s.object_bones.push_back(fighter_block_name(i));
    }
    return s;
}

Bytes fighter_bone_data(bool packed)
{
    SkeletonIn small;
    small.blocks = {{0, "n_hara"}};
    small.positions = {0.0f, 1.0f, 0.0f};
    small.nodes = {"n_root"};
    small.parents = {-1};
    SkeletonIn one = small, two = small;
    one.name = "ONE";
    two.name = "TWO";
    SkeletonIn seven;
    seven.name = "SEVEN";
    // Here s1 has parent 200, s2 mirror 77 and s6 pole 250, all past the seven blocks; the node
    // parents below include 999 and -5.
    seven.blocks = {{0, "s0"}, {1, "s1", 200, 1}, {2, "s2", 0, 1, 77}, {3, "s3", 1, 1},
                    {4, "s4", 2, 1},  {5, "s5", 3, 1, 255, 1}, {6, "s6", 4, 1, 255, 250}};
    // Chain positions: one each for types 0 to 3, two for type 4, three for types 5 and 6.
    for (int i = 0; i < 12; ++i) {
        seven.positions.insert(seven.positions.end(), {0.1f * float(i + 1), 0.0f, 0.0f});
    }
    for (int i = 0; i < 10; ++i) seven.nodes.push_back("n" + std::to_string(i));
    seven.parents = {-1, 0, 999, 1, -5, 3, 4, 5, 6, 7};
    // More blocks than the module heap can hold.
    SkeletonIn huge;
    huge.name = "HUGE";
    for (int i = 0; i < kHugeBlocks; ++i) {
        huge.blocks.push_back({0, "h" + std::to_string(i)});
        huge.positions.insert(huge.positions.end(), {0.0f, 0.01f, 0.0f});
    }
    return bone_data_image({fighter_skeleton("STD"), one, two, fighter_skeleton("FIGHTER"),
                            fighter_skeleton("FIGHTER_L", 1.1f, 0.05f), seven, huge, fighter_skeleton("ZERO", 0.0f)},
                           0x05041822, packed);
}

Bytes fighter_mot_db()
{
    std::vector<std::string> bones;
    // A name's place in this list is the number that fighter_mot_file's bone lists use: 0 to 140
    // for blocks, then 141 and 142.
    for (int i = 0; i < kFighterBlocks; ++i) bones.push_back(fighter_block_name(i));
    bones.push_back("gblctr");
    bones.push_back("kg_ya_ex");
    return mot_db_image({{"cmn", 24, {{"CMN_STAND", 0x10}, {"CMN_WALK", 0x11}}},
                         {"fgt", kFighterMotionFile, {{"FGT_A", kFighterMotionA}, {"FGT_B", kFighterMotionB}, {"FGT_C", kFighterMotionC}, {"FGT_D", kFighterMotionD}}}},
                        bones);
}

Bytes fighter_mot_file(bool packed)
{
    std::vector<uint16_t> list;
    for (int i = 0; i < kFighterBlocks; ++i) list.push_back(uint16_t(i));
    list.push_back(kFighterBlocks);
    list.push_back(kFighterBlocks + 1);
    // 17 channels: the block list may hold 15 of them.
    std::vector<FcurveChannelIn> few(17, FcurveChannelIn{1, 0.25f, {}});
    // 9999 lies past the 143 names, and 142 and 141 name no block. Blocks 0 to 3 remain, taking 6
    // + 3 + 3 + 3 = 15 channels.
    const std::vector<uint16_t> gaps = {0, 9999, 1, 2, kFighterBlocks + 1, kFighterBlocks, 3};
    // The order must match the motions listed under "fgt" in fighter_mot_db, A to D.
    return mot_file_image({{fighter_key_data(60, false, false), list},
                           {fighter_key_data(40, true, true), list},
                           {key_data_image(10, few, false), gaps},
                           {key_data_image(10, std::vector<FcurveChannelIn>(50, FcurveChannelIn{1, 0.5f, {}}), false),
                            {1}}},
                          packed);
}

}  // namespace datagen
