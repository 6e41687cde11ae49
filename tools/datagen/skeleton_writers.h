// The fighter skeleton and motions for the motion player: a bone database whose skeleton 3
// has the fighter's 141 blocks (the block types, parents, mirror partners, poles and
// code-driven flags that the player's fixed rules expect at their indices), and a motion
// database and motion file that animate every block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/motion_writers.h"

namespace datagen {

constexpr int kFighterBlocks = 141;
constexpr int kHugeBlocks = 40000;

// Key data over every block of the fighter skeleton in block order, then the root values:
// `frames` long, standing or crouched; the root steps forward in x, an arm and a leg swing.
Bytes fighter_motion_key_data(uint16_t frames, bool crouch, float advance = 0.0f);

// "blk_000" to "blk_140".
std::string fighter_block_name(int index);
// The block type of the fighter skeleton at an index.
uint8_t fighter_block_type(int index);
// The fighter skeleton with its rest positions scaled by `scale`.
SkeletonIn fighter_skeleton(const std::string& name, float scale = 1.0f, float height = 0.0f);
// Skeletons 0 "STD" (the standard body), 1 and 2 of one block, 3 "FIGHTER" (standard body),
// 4 "FIGHTER_L" (1.1 times as large, height 0.05) and 5 "SEVEN": one block of each type 0 to
// 6, with a parent, a pole and a mirror partner out of range and node tables of 10 entries;
// 6 "HUGE": kHugeBlocks blocks of type 0, more than the module heap holds; 7 "ZERO": the
// fighter skeleton with every rest position and bone of length 0. `packed`: the file written
// packed (bone_data_image).
Bytes fighter_bone_data(bool packed = false);

// Motion ids and file of the fighter motions.
constexpr uint32_t kFighterMotionFile = 5;
constexpr uint32_t kFighterMotionA = 0x100;  // 60 frames: steps forward in x, an arm and a leg swinging
constexpr uint32_t kFighterMotionB = 0x101;  // 40 frames: crouched, byte key frames, position set 1
// Blocks 0, 1, 2 and 3 by a bone list with an entry past the name table and two names of no
// block before block 3.
constexpr uint32_t kFighterMotionC = 0x102;
// Last in the file: 50 channels, a bone list of one entry (block 1) and the file's end
// padding after it.
constexpr uint32_t kFighterMotionD = 0x103;
// The sample motion database with the fighter file "fgt" added; the bone names are the
// fighter's block names, then two that name no block.
Bytes fighter_mot_db();
// `packed`: the file written packed (mot_file_image).
Bytes fighter_mot_file(bool packed = false);

}  // namespace datagen
