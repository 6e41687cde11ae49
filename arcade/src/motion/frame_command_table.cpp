// The frame-command table of the motion headers and the dispatch of one command through it.
#include "arcade/src/motion/frame_command_table.h"

#include "fw/prj/prj_round.h"
#include "sl/qel_sl_relative_ptr.h"

namespace {

using C = MhdFrameCmdContext;

// Rows that name no flags get 0, so their commands run however late they are reached. Being
// constexpr, it lets the whole table be built as constant data.
constexpr MhdFrameCmdEntry row(MhdFrameCmdHandler handler, uint32_t flags = 0)
{
    return MhdFrameCmdEntry{handler, {0, 0}, flags};
}

}  // namespace

// The command type is the index, so a row's position is its meaning: row 25 is the bone effect,
// and a row inserted in the middle would shift all the types after it. The extern declaration in
// the header gives this constexpr array external linkage.
constexpr MhdFrameCmdEntry mhd_frame_cmd_table[kMhdFrameCmdCount] = {
    row(&C::cmd_play_se, kMhdFrameCmdSkipLate),
    row(&C::cmd_play_voice, kMhdFrameCmdSkipLate),
    row(&C::cmd_add_turn_angle),
    row(&C::cmd_set_flag_bit),
    row(&C::cmd_clear_flag_bit),
    row(&C::cmd_toggle_side_flag),
    row(&C::cmd_clear_damage_accum),
    row(&C::cmd_move_impulse),
    row(&C::cmd_play_se_camera_shake, kMhdFrameCmdSkipLate),
    row(&C::cmd_set_request_word),
    row(&C::cmd_set_own_stun),
    row(&C::cmd_self_damage),
    row(&C::cmd_set_camera_flags),
    row(&C::cmd_request_throw_camera),
    row(&C::cmd_add_counter),
    row(&C::cmd_sub_counter),
    row(&C::cmd_sub_opponent_counter),
    row(&C::cmd_place_target),
    row(&C::cmd_attack_request),
    row(&C::cmd_level_request),
    row(&C::cmd_opponent_stun),
    row(&C::cmd_opponent_stun_unless_25_20),
    row(&C::cmd_opponent_stun_on_25),
    row(&C::cmd_opponent_stun_on_20),
    row(&C::cmd_opponent_stun_to_attack_end),
    row(&C::cmd_bone_effect, kMhdFrameCmdSkipLate),
    row(&C::cmd_set_stance),
    row(&C::cmd_set_display_side),
    row(&C::cmd_vertical_rate),
    row(&C::cmd_limb_target),
    row(&C::cmd_clear_move_velocity),
    row(&C::cmd_play_wall_sound, kMhdFrameCmdSkipLate),
    row(&C::cmd_part_windows),
    row(&C::cmd_set_cmd_record),
    row(&C::cmd_rearm_attack),
    row(&C::cmd_rearm_or_count_attack),
    row(&C::cmd_apply_block_4),
    row(&C::cmd_apply_block_5),
    row(&C::cmd_apply_block_6),
    row(&C::cmd_apply_block_7),
    row(&C::cmd_apply_block_8),
    row(&C::cmd_apply_block_9),
    row(&C::cmd_apply_block_10),
    row(&C::cmd_apply_block_11),
    row(&C::cmd_apply_block_12),
    row(&C::cmd_apply_block_13),
    row(&C::cmd_apply_block_14),
    row(&C::cmd_apply_block_52),
    row(&C::cmd_apply_block_58),
    row(&C::cmd_apply_block_65),
    row(&C::cmd_set_sub_motion),
    row(&C::cmd_set_hit_time),
    row(&C::cmd_side_step),
    row(&C::cmd_set_req_record),
    row(&C::cmd_set_hit_request),
};

// The offset counts from the address of the payload field itself, so the item must be the one
// inside the relocated file. A copy of it elsewhere would lead to a wrong address unless its
// payload is 0.
const void* mhd_frame_item_payload(const MhdFrameItem* item) { return rel_target<void>(item->payload); }

bool run_mhd_frame_cmd(MhdFrameCmdContext* context, int32_t type, const MhdFrameItem* entry, float frame)
{
    // The unsigned comparison covers both ends: type -1 becomes 4294967295 and is turned away like
    // 55.
    if (static_cast<uint32_t>(type) >= static_cast<uint32_t>(kMhdFrameCmdCount)) return false;
    const MhdFrameCmdEntry& cmd = mhd_frame_cmd_table[type];
    if (cmd.handler == nullptr) return false;
    const int32_t whole_frame = prj::truncate_to_int32(frame);
    // The command's frame comes from the file: widen before subtracting.
    if ((cmd.flags & kMhdFrameCmdSkipLate) != 0 && whole_frame > 0 &&
        static_cast<int64_t>(whole_frame) - entry->frame > 1) {
        // A flagged command for frame 10 still runs when reached at 11.9, which truncates to 11,
        // and is dropped from 12 on. At whole frame 0 or below, nothing is dropped as late.
        return false;
    }
    (context->*cmd.handler)(mhd_frame_item_payload(entry), entry);
    // True says only that the handler was called, since handlers return nothing.
    return true;
}
