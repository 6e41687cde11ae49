// The motion-header work record: the motion-header data of the motion a fighter plays. Each
// fighter state embeds one; the header blocks fill it when a motion starts, the frame commands
// change it while the motion plays. The fighter core copies the whole state every frame, so the
// work copies by value: copies own their own lists.
#pragma once

#include <cstdint>
#include <vector>

#include "arcade/src/motion/data_reloc.h"
#include "arcade/src/rob/rob_hit_work.h"

class RobImpl;
struct MhdFrameItem;
struct MhdBlockItem;
// The payload of a throw-escape block (type 47), 8 bytes: the escape kind (16-bit), a 16-bit
// value, and from byte 4 the lever word (fighter input bits; the training dummy reads 32 bits of
// it, the AI and the play record its low 16). The loader takes a block only with all 8 bytes in
// the file; a payload lies at any byte, so it is read through the readers below.
struct MhdNagenuke {
    int16_t kind;
    uint16_t value;
    uint32_t lever;
};
static_assert(sizeof(MhdNagenuke) == 8);
int16_t mhd_nagenuke_kind(const MhdNagenuke* entry);
uint16_t mhd_nagenuke_value(const MhdNagenuke* entry);
uint32_t mhd_nagenuke_lever(const MhdNagenuke* entry);
struct MhdAttackSound;  // the payload of an attack-sound block (type 65)

// One frame window {value, start, end}; -1 is "not set" for start and end.
struct MhdWindow {
    float value;
    float start;
    float end;
};

// One entry of the per-part windows of frame command 32.
struct MhdPartWindow {
    uint8_t active;
    float value;
    float frames;
};

// A modifier row: the limb record of frame command 29, which the motion modifiers pull by.
struct ModifierRow {
    int16_t mode;       // 0 from start on, 1 within [start, end); any other value: inactive
    float start;
    float end;
    uint16_t ref_kind;  // the target reference 0 to 25; above 25 inactive
    int16_t axes;       // the target axes used: 0 all, 1 x, 2 y, 3 z, 4 xy, 5 xz, 6 yz
    float offset[3];
    float min[3];       // limits of the change per axis; 0 none
    float max[3];
};

// The record of frame command 33.
struct MhdCmdRecord {
    float frame;
    float value;
    uint8_t byte;
    int32_t a;
    int32_t b;
    int32_t state_word_a;
    int32_t c;
    int32_t state_word_b;
};

// The records of frame commands 53 and 54: {frame or start, end, a, b, c, d}.
struct MhdReqRecord {
    float frame;
    float end;
    int32_t a;
    float b;
    int32_t c;
    int32_t d;
};

constexpr int32_t kMhdWindowCount = 32;
constexpr int32_t kMhdReactionCount = 20;
constexpr int32_t kMhdPartGroups = 3;
constexpr int32_t kMhdPartsPerGroup = 26;
constexpr int32_t kMhdLimbCount = 4;

class MhdWork {
public:
    MhdWork();

    // Full reset, then frees the two lists' storage.
    void clear();
    // Clears both flag-word sets, resets the block work and the frame-command state, clears
    // the command list and the file id; the lists keep their storage.
    void restart();
    // The attack and reaction group back to its initial values.
    void reset_attack();
    // Fills the work from the header of a motion that starts on the fighter.
    void start(RobImpl* rob, int32_t motion, float count);
    // Sets the frame-command cursor back to the first command.
    void rewind_frame_cmds();

    int32_t motion_id;
    float frame_count;
    uint16_t damage_total;
    uint32_t head_flags[4];
    uint32_t flags[4];
    uint16_t head_word_a;
    uint16_t head_word_b;
    uint16_t head_word_b_flags;

    // The end-of-motion choice.
    int32_t next_kind;
    int32_t next_motion;
    int32_t next_flags;
    int32_t loop_motion;
    int32_t loop_flags;
    int32_t loop_count;

    float attack_start;
    float attack_end;
    float recover_frame;

    // Attack data.
    int32_t attack_count;
    uint8_t has_attack;
    int32_t attack_param;
    int32_t attack_kind2;
    int32_t attack_kind;
    uint16_t damage;
    uint16_t damage_scaled;
    uint16_t damage_alt;
    int32_t attack_word;
    uint16_t attack_angle;
    int32_t reaction_type;
    int32_t attack_flags;
    int32_t attack_value;
    int32_t attack_value2;
    int32_t reaction[kMhdReactionCount];
    int32_t reaction_alt[kMhdReactionCount];

    float speed_a;
    float speed_b;
    // The attack's timing table, read by the hits as {stun, recover frame, hit time}; the
    // blocks that write three windows at once write the crouching, side and raised variants.
    MhdWindow windows[kMhdWindowCount];

    // Movement.
    int32_t move_kind;
    float move_frames[4];
    int32_t move_word;
    float move_scale;

    // Throw.
    int32_t throw_a;
    int32_t throw_b;
    int32_t throw_c;
    int32_t throw_d;
    float throw_frame;
    float throw_x;
    float throw_y;
    uint16_t throw_damage;
    std::vector<const MhdNagenuke*> nagenuke;

    // Single-block values, named by their block type.
    uint16_t b48_kind;
    float b48_angle;
    int32_t b48_value;
    uint16_t b49_count;
    const MhdBlockItem* b49_first;
    float b51_vec[3];
    int32_t b51_value;
    int32_t b52_a;
    int32_t b52_b;
    int32_t b53_a;
    int32_t b53_b;
    int32_t b52_c;
    uint16_t turn_angle;
    int32_t b55_a;
    int32_t b55_b;
    int32_t b55_c;
    uint16_t b55_word;
    float b55_value;
    int32_t b56_a;
    int32_t b56_b;
    float b56_value;
    int32_t b57_a;
    float b57_value;
    uint8_t b57_byte;
    float b57_value2;
    int32_t b57_c;
    int32_t b57_d;
    const void* b58_ptr;
    uint16_t turn_angle2;
    int32_t b63_a;
    int32_t b63_b;
    int32_t b63_c;
    float b64_value;
    std::vector<const MhdAttackSound*> attack_sounds;
    uint16_t b66_word;
    int32_t b66_value;
    int32_t b69_value;
    int32_t b68_a;
    int32_t b68_b;
    uint16_t b68_w[3];
    int32_t b68_byte;
    float b68_value;
    int32_t b68_c;
    int32_t b68_d;
    int32_t b70_kind;
    uint16_t b70_word;
    float b72_value;
    int32_t b72_b;
    int32_t b72_c;
    float b74_value;
    float b75_value;
    HitStopRequest hit_stop[4];  // blocks 76 (all four) to 79
    float b80_value;
    float b80_b;
    int32_t camera[6];
    uint16_t b82_a;
    uint16_t b82_b;
    int32_t b83_motion;
    int32_t b83_value;

    // Frame-command state.
    const MhdFrameItem* cmd_cursor;
    const MhdFrameItem* cmd_first;
    uint32_t request_word;
    uint32_t camera_flags;
    int32_t target_mode;
    float target_end;
    float target[3];
    MhdPartWindow part_windows[kMhdPartGroups][kMhdPartsPerGroup];
    uint32_t last_request[2];
    MhdCmdRecord cmd_record;
    float rearm_a;
    float rearm_b;
    uint8_t cmd_fired;
    ModifierRow limbs[kMhdLimbCount];
    MhdReqRecord req_record;
    MhdReqRecord hit_request;

    const Unaligned<int32_t>* commands;  // the header's command list
    int32_t file_id;

private:
    void reset_blocks();
    void reset_frame_cmds();
};

// Runs the frame commands of the running motion's header that are due up to `frame`.
void run_mhd_frame_cmds(MhdWork* work, RobImpl* rob, float frame);
