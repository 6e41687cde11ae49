// Writers of the motion system's data files: the motion database, motion files with their key
// data, the bone database, motion-header files and compiled script images (a small
// assembler). Every offset is laid out as the readers expect it on disk.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

// Little-endian bytes appended and patched in place.
class ByteWriter {
public:
    size_t size() const { return bytes.size(); }
    size_t u8(uint8_t value);
    size_t u16(uint16_t value);
    size_t u32(uint32_t value);
    size_t s32(int32_t value) { return u32(uint32_t(value)); }
    size_t f32(float value);
    size_t raw(const Bytes& data);
    size_t text(const std::string& value);  // with its zero byte
    size_t zeros(size_t count);
    void align(size_t alignment);
    void set_u32(size_t at, uint32_t value);
    void set_s32(size_t at, int32_t value) { set_u32(at, uint32_t(value)); }

    Bytes bytes;
};

// ---- motion database "mot_db.bin" ----

struct MotDbMotion {
    std::string name;
    uint32_t id;
};

struct MotDbFile {
    std::string name;  // the motion file is "mot_" + name
    uint32_t file_id;
    std::vector<MotDbMotion> motions;
};

Bytes mot_db_image(const std::vector<MotDbFile>& files, const std::vector<std::string>& bone_names);
// The database with its file list moved after it and lengthened by `entries` more entries that
// all share one table of `motions` motion ids (0x7E000000 on) and name no motions; they are
// named as the first file and lie past the file id table (no id requests them).
Bytes mot_db_with_shared_motion_ids(const Bytes& db, uint32_t entries, uint32_t motions);

// ---- key data of one motion ----

struct FcurveKeyIn {
    uint16_t frame;
    float value;
    float slope = 0.0f;
};

struct FcurveChannelIn {
    int32_t kind;        // 0 to 3
    float constant = 0;  // kind 1
    std::vector<FcurveKeyIn> keys;  // kinds 2 and 3
};

Bytes key_data_image(uint16_t frame_count, const std::vector<FcurveChannelIn>& channels, bool byte_frames,
                     bool position_set = false);

// ---- motion file "mot_<name>.bin" ----

struct MotionIn {
    Bytes key_data;
    std::vector<uint16_t> bone_list;
};

// Padded (the default), every key data and bone list starts at a 4-byte boundary. Packed, as a
// file may also be written: the key data (which the format aligns) back to back, then the bone
// lists back to back from a 2-byte boundary.
Bytes mot_file_image(const std::vector<MotionIn>& motions, bool packed = false);

// ---- bone database "bone_data.bin" ----

struct BoneBlockIn {
    uint8_t type;
    std::string name;
    uint8_t parent = 0;
    uint8_t has_parent = 0;
    uint8_t mirror = 255;
    uint8_t target = 0;  // main-matrix index of the pole, 0 for none
    uint8_t code_driven = 0;
};

struct SkeletonIn {
    std::string name;
    std::vector<BoneBlockIn> blocks;
    std::vector<float> positions;  // three floats per chain position
    float height = 0.0f;
    std::vector<std::string> object_bones;
    std::vector<std::string> nodes;
    std::vector<int16_t> parents;  // one per node
};

// Padded (the default), each skeleton record starts at a 4-byte boundary; packed, a record
// follows the 16-bit parent table before it directly.
Bytes bone_data_image(const std::vector<SkeletonIn>& skeletons, uint32_t version = 0x05041822, bool packed = false);

// ---- motion-header file "mothead_<name>.bin" ----

struct MhdItemIn {
    int32_t type;
    int32_t frame = 0;  // frame commands only
    Bytes payload;      // empty: payload offset 0
};

struct MhdComdIn {
    int16_t first = 0;
    int16_t cm_start = 0;
    int32_t entry = 0;
    uint8_t flags = 0;
    uint8_t condition_a = 0;
    uint8_t condition_b = 0;
    uint8_t hold_condition = 0;
    int16_t hold_frames = 0;
};

struct MhdHeaderIn {
    uint32_t flags[4] = {};
    uint16_t word_a = 0;
    uint16_t word_b = 0;
    std::vector<MhdItemIn> blocks;
    std::vector<MhdItemIn> frames;
    std::vector<MhdComdIn> commands;
    bool no_blocks = false;  // leave the list offsets 0
    bool no_frames = false;
};

// first..last covered; motions without an entry in `headers` have index entry 0. `script` is
// placed after everything else (empty: no script module). Padded (the default), headers, lists,
// payloads and command records start at 4-byte boundaries; packed, each follows the one before
// it directly (a 6-byte payload puts the next one on a 2-byte boundary), and without a script
// the last payload ends the file.
Bytes mhd_file_image(uint32_t first, uint32_t last, const std::map<uint32_t, MhdHeaderIn>& headers,
                     const Bytes& script = {}, bool packed = false);

// Little-endian payload bytes from 16-bit and 32-bit fields.
Bytes payload_s16(const std::vector<int16_t>& values);

// The attack entry: the payload of block 3 and, after two 16-bit values, of frame commands 34
// and 35 (32 bytes).
struct MhdAttackIn {
    int32_t param = 0;
    int16_t part = 0;  // the attacking body part
    int16_t kind = 0;
    uint16_t damage = 0;
    int32_t word = 0;
    uint16_t angle = 0;  // the push angle
    int16_t reaction_type = 0;
    int32_t flags = 0;
    int32_t value = 0;
    uint16_t value2 = 0;
};
Bytes mhd_attack_payload(const MhdAttackIn& in);

// The armour block (type 68, 28 bytes).
struct MhdArmorIn {
    uint64_t mask = 0;
    int16_t min_damage = 0;
    int16_t damage_limit = -1;
    int16_t percent = 100;
    int8_t mode = 0;
    int16_t slow_time = 0;
    int32_t slow_speed = 0;
    int32_t sound_id = 0;
};
Bytes mhd_armor_payload(const MhdArmorIn& in);

// A hit-stop request (blocks 76 to 79, 20 bytes): kind, then the attacker's stop, delay and
// blend frames with its reset byte, the `same` byte and the defender's four values.
struct MhdHitStopIn {
    int32_t kind = -1;
    int16_t attacker[3] = {};
    uint8_t attacker_reset = 0;
    uint8_t same = 0;
    int16_t defender[3] = {};
    uint8_t defender_reset = 0;
};
Bytes mhd_hit_stop_payload(const MhdHitStopIn& in);

// The motion's own push record (block 58 and frame command 48, 48 bytes): five 16-bit angles
// (down, normal, air, counter, airborne) and nine floats (launch, guard and down scales, the
// normal, air, counter and airborne speeds, the two lethal scales).
struct MhdPushIn {
    int16_t angles[5] = {};
    float values[9] = {};
};
Bytes mhd_push_payload(const MhdPushIn& in);

// ---- compiled script images ----

// A small assembler: instructions by opcode, labels resolved at the end, and a data image.
class ScriptAssembler {
public:
    // Appends one instruction; the operand may name a label ("@name").
    ScriptAssembler& op(uint8_t opcode, int32_t operand = 0, bool frame_relative = false);
    ScriptAssembler& op(uint8_t opcode, const std::string& label);
    // Marks the next instruction's index.
    ScriptAssembler& label(const std::string& name);
    int32_t here() const { return int32_t(code_.size()); }
    // The data image copied to data address 0.
    Bytes data;
    int32_t entry = 0;

    Bytes image() const;

private:
    struct Instr {
        uint8_t op;
        uint8_t flags;
        int32_t operand;
        std::string label;
    };
    std::vector<Instr> code_;
    std::map<std::string, int32_t> labels_;
};

// The opcodes by name, for assembling readable tests.
namespace sop {
constexpr uint8_t nop = 0, store_c = 1, store = 2, store_d = 3, add = 4, add_d = 5, add_i = 6, sub = 7, sub_d = 8,
                  sub_i = 9, mul = 10, mul_d = 11, mul_i = 12, div = 13, div_d = 14, div_i = 15, mod = 16,
                  mod_i = 17, band = 18, band_i = 19, bor = 20, bor_i = 21, land = 22, lor = 23, shl = 24,
                  shl_i = 25, shr = 26, shr_i = 27, neg = 28, neg_d = 29, comp = 30, dcomp = 31, compi = 32,
                  copy = 33, cpush = 34, push = 35, dpush = 36, pushi = 37, crval = 38, rval = 39, drval = 40,
                  remove = 41, cpop = 42, pop = 43, dpop = 44, setfr = 45, incfr = 46, decfr = 47,
                  int_dbl = 48, dbl_int = 49, jump = 50, jlt = 51, jle = 52, jeq = 53, jne = 54, jge = 55,
                  jgt = 56, call = 57, ret = 58, halt = 59, input = 60, output = 61, outstr = 62,
                  call_pse = 63, func_st = 64, func_ed = 65, nfunc_st = 66, nfunc_ed = 67, node_call = 68,
                  node_ret = 69, node_halt = 70;
}

// The common motion file's attack motion, which the sample control scripts start on a button.
inline constexpr uint32_t kSampleAttackMotion = 0x12;
// Its throw: the reach that grabs, the thrower's motion and the thrown fighter's.
inline constexpr uint32_t kSampleGrabMotion = 0x13;
inline constexpr uint32_t kSampleThrowMotion = 0x14;
inline constexpr uint32_t kSampleThrownMotion = 0x15;
// The hit reaction (a step back) and the down (lying on the floor).
inline constexpr uint32_t kSampleReactionMotion = 0x16;
inline constexpr uint32_t kSampleDownMotion = 0x17;
// The standing guard.
inline constexpr uint32_t kSampleGuardMotion = 0x18;
// The damage of the sample throw.
inline constexpr uint16_t kSampleThrowDamage = 50;
// A low attack (kind 3: a standing guard does not stop it) that sweeps from the attacker's side
// of attribute bit 0, which the control scripts start on kick and guard together.
inline constexpr uint32_t kSampleLowAttackMotion = 0x19;

// The sample root's motion data: a database with the common motion file (id 24, "cmn") of
// eleven motions (stand, walk, attack, grab, throw, thrown, hit reaction, down, guard, low
// attack, and the customize motion of characters 0, 19 and 20) and the characters' own files
// (ids 100 + n and 200 + n for the character's asset number n, one standing motion each; the
// second of characters 1 to 18 also holds the character's customize motion), the motion files (every motion over the whole fighter
// skeleton), the motion-header files of the common file and of each character's first file
// (with a script module), and a bone database of four skeletons: three of two blocks and the
// fighters' own (variant 3), the full fighter body. The characters' motion files and
// motion-header files are written packed; `packed` writes the others packed too.
Bytes sample_mot_db();
Bytes sample_mot_file(bool packed = false);
Bytes sample_mhd_file(bool packed = false);

// Motion-header files of one header, for `motion`, whose lists share bytes with other structures
// of the header (the format lets lists and records lie at any byte):
// - 80 bytes whose block list and command list both start at 0x40: the block there has type 0
//   and its payload at the end of the file (it runs past the end), and its type word is the
//   command list's terminating 0; a type -1 at 0x48 ends the block list;
// - a header whose frame-command and command-list offsets are 0, with an unaligned block list
//   at byte 27 of the header, over both fields: the block's payload offset begins on the last
//   byte of the command-list field.
Bytes mhd_short_block_over_commands(uint32_t motion);
Bytes mhd_blocks_over_empty_commands(uint32_t motion);
// A motion-header file of 0x70 bytes for `motion` whose block list starts on the first
// instruction of the file's script module (at 0x40, its code at 0x58): the no-op reads as block
// type 0, its operand as the payload offset, the file's last 4 bytes with `payload` (a payload
// that runs past the end), else 0 (none); the next instruction's op word is negative and ends the
// list.
Bytes mhd_blocks_over_script(uint32_t motion, bool payload);
// A motion-header file for `motion` whose block list holds `count` entries of type 0, each with
// its payload in the file's last 4 bytes (each runs past the end).
Bytes mhd_short_blocks(uint32_t motion, uint32_t count);
Bytes sample_bone_data(bool packed = false);

// The motion files the module's boot and the fighter loader wait for, by path under the data
// path.
struct SampleMotionFile {
    std::string path;  // "rom/..."
    std::string what;
    std::function<Bytes()> write;
};
const std::vector<SampleMotionFile>& sample_motion_files();

}  // namespace datagen
