// The timed frame commands of the motion headers: the entry of a frame-command list, the
// per-fighter command context with one handler per command type, and the 55-row table through
// which a command is dispatched to its handler.
#pragma once

#include <cstdint>

#include "arcade/src/motion/data_reloc.h"

class RobImpl;
class RobState;
class MhdWork;

// One entry of a motion header's frame-command list (12 bytes). After the header file has been
// relocated, `payload` is self-relative: the payload lies at the field's own address plus its
// value, and 0 means the command has no payload.
struct MhdFrameItem {
    Unaligned<int32_t> type;
    Unaligned<int32_t> frame;
    Unaligned<int32_t> payload;
};
static_assert(sizeof(MhdFrameItem) == 12);

// The payload of a frame command, or null when its offset is 0.
const void* mhd_frame_item_payload(const MhdFrameItem* item);

// What every frame-command handler works on: the fighter, its current state, the opponent's
// state of the previous frame, then again the fighter, its current state and its motion-header
// work (the last three are the context of the header-block handlers, so that a command can
// re-apply a block).
class MhdFrameCmdContext {
public:
    RobImpl* rob;
    RobState* state;
    RobState* opp_prev_state;
    RobImpl* block_rob;
    RobState* block_state;
    MhdWork* work;

    // One handler per frame-command type, in type order; each gets the command's payload (null
    // when it has none) and the command itself.
    void cmd_play_se(const void* payload, const MhdFrameItem* item);                      // 0
    void cmd_play_voice(const void* payload, const MhdFrameItem* item);                   // 1
    void cmd_add_turn_angle(const void* payload, const MhdFrameItem* item);               // 2
    void cmd_set_flag_bit(const void* payload, const MhdFrameItem* item);                 // 3
    void cmd_clear_flag_bit(const void* payload, const MhdFrameItem* item);               // 4
    void cmd_toggle_side_flag(const void* payload, const MhdFrameItem* item);             // 5
    void cmd_clear_damage_accum(const void* payload, const MhdFrameItem* item);           // 6
    void cmd_move_impulse(const void* payload, const MhdFrameItem* item);                 // 7
    void cmd_play_se_camera_shake(const void* payload, const MhdFrameItem* item);         // 8
    void cmd_set_request_word(const void* payload, const MhdFrameItem* item);             // 9
    void cmd_set_own_stun(const void* payload, const MhdFrameItem* item);                 // 10
    void cmd_self_damage(const void* payload, const MhdFrameItem* item);                  // 11
    void cmd_set_camera_flags(const void* payload, const MhdFrameItem* item);             // 12
    void cmd_request_throw_camera(const void* payload, const MhdFrameItem* item);         // 13
    void cmd_add_counter(const void* payload, const MhdFrameItem* item);                  // 14
    void cmd_sub_counter(const void* payload, const MhdFrameItem* item);                  // 15
    void cmd_sub_opponent_counter(const void* payload, const MhdFrameItem* item);         // 16
    void cmd_place_target(const void* payload, const MhdFrameItem* item);                 // 17
    void cmd_attack_request(const void* payload, const MhdFrameItem* item);               // 18
    void cmd_level_request(const void* payload, const MhdFrameItem* item);                // 19
    void cmd_opponent_stun(const void* payload, const MhdFrameItem* item);                // 20
    void cmd_opponent_stun_unless_25_20(const void* payload, const MhdFrameItem* item);   // 21
    void cmd_opponent_stun_on_25(const void* payload, const MhdFrameItem* item);          // 22
    void cmd_opponent_stun_on_20(const void* payload, const MhdFrameItem* item);          // 23
    void cmd_opponent_stun_to_attack_end(const void* payload, const MhdFrameItem* item);  // 24
    void cmd_bone_effect(const void* payload, const MhdFrameItem* item);                  // 25
    void cmd_set_stance(const void* payload, const MhdFrameItem* item);                   // 26
    void cmd_set_display_side(const void* payload, const MhdFrameItem* item);             // 27
    void cmd_vertical_rate(const void* payload, const MhdFrameItem* item);                // 28
    void cmd_limb_target(const void* payload, const MhdFrameItem* item);                  // 29
    void cmd_clear_move_velocity(const void* payload, const MhdFrameItem* item);          // 30
    void cmd_play_wall_sound(const void* payload, const MhdFrameItem* item);              // 31
    void cmd_part_windows(const void* payload, const MhdFrameItem* item);                 // 32
    void cmd_set_cmd_record(const void* payload, const MhdFrameItem* item);               // 33
    void cmd_rearm_attack(const void* payload, const MhdFrameItem* item);                 // 34
    void cmd_rearm_or_count_attack(const void* payload, const MhdFrameItem* item);        // 35
    void cmd_apply_block_4(const void* payload, const MhdFrameItem* item);                // 36
    void cmd_apply_block_5(const void* payload, const MhdFrameItem* item);                // 37
    void cmd_apply_block_6(const void* payload, const MhdFrameItem* item);                // 38
    void cmd_apply_block_7(const void* payload, const MhdFrameItem* item);                // 39
    void cmd_apply_block_8(const void* payload, const MhdFrameItem* item);                // 40
    void cmd_apply_block_9(const void* payload, const MhdFrameItem* item);                // 41
    void cmd_apply_block_10(const void* payload, const MhdFrameItem* item);               // 42
    void cmd_apply_block_11(const void* payload, const MhdFrameItem* item);               // 43
    void cmd_apply_block_12(const void* payload, const MhdFrameItem* item);               // 44
    void cmd_apply_block_13(const void* payload, const MhdFrameItem* item);               // 45
    void cmd_apply_block_14(const void* payload, const MhdFrameItem* item);               // 46
    void cmd_apply_block_52(const void* payload, const MhdFrameItem* item);               // 47
    void cmd_apply_block_58(const void* payload, const MhdFrameItem* item);               // 48
    void cmd_apply_block_65(const void* payload, const MhdFrameItem* item);               // 49
    void cmd_set_sub_motion(const void* payload, const MhdFrameItem* item);               // 50
    void cmd_set_hit_time(const void* payload, const MhdFrameItem* item);                 // 51
    void cmd_side_step(const void* payload, const MhdFrameItem* item);                    // 52
    void cmd_set_req_record(const void* payload, const MhdFrameItem* item);               // 53
    void cmd_set_hit_request(const void* payload, const MhdFrameItem* item);              // 54
};

using MhdFrameCmdHandler = void (MhdFrameCmdContext::*)(const void* payload, const MhdFrameItem* item);

// Flags bit 0 of a row: the command is dropped when it is reached more than one frame after its
// own frame (sounds, voices, camera shakes, bone effects, wall sounds).
constexpr uint32_t kMhdFrameCmdSkipLate = 0x1;
constexpr int32_t kMhdFrameCmdCount = 55;

// One row of the frame-command table: the handler (a member function, whose this-adjustment is
// 0 in every row), two reserved words and the flags.
struct MhdFrameCmdEntry {
    MhdFrameCmdHandler handler;
    uint32_t reserved[2];
    uint32_t flags;
};
static_assert(sizeof(MhdFrameCmdEntry) == 32);

// Row n holds the handler of frame-command type n. Constant data, complete before the module
// starts.
extern const MhdFrameCmdEntry mhd_frame_cmd_table[kMhdFrameCmdCount];

// Fires one frame command of `type` reached at `frame` (truncated toward zero) through the
// table: types outside 0 to 54 and rows without a handler are passed over, and a row with the
// skip-when-late bit is passed over when the frame is above 0 and more than one past the
// command's own frame. Returns whether a handler ran.
bool run_mhd_frame_cmd(MhdFrameCmdContext* context, int32_t type, const MhdFrameItem* entry, float frame);
