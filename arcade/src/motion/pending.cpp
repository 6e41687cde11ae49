// Placeholders of the motion and skeleton until it exists.
#include "arcade/src/motion/frame_command_table.h"

// PENDING(motion): the frame-command handlers are not built yet; each one does nothing.
void MhdFrameCmdContext::cmd_play_se(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_play_voice(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_add_turn_angle(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_set_flag_bit(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_clear_flag_bit(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_toggle_side_flag(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_clear_damage_accum(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_move_impulse(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_play_se_camera_shake(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_set_request_word(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_set_own_stun(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_self_damage(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_set_camera_flags(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_request_throw_camera(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_add_counter(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_sub_counter(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_sub_opponent_counter(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_place_target(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_attack_request(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_level_request(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_opponent_stun(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_opponent_stun_unless_25_20(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_opponent_stun_on_25(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_opponent_stun_on_20(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_opponent_stun_to_attack_end(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_bone_effect(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_set_stance(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_set_display_side(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_vertical_rate(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_limb_target(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_clear_move_velocity(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_play_wall_sound(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_part_windows(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_set_cmd_record(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_rearm_attack(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_rearm_or_count_attack(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_apply_block_4(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_apply_block_5(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_apply_block_6(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_apply_block_7(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_apply_block_8(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_apply_block_9(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_apply_block_10(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_apply_block_11(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_apply_block_12(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_apply_block_13(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_apply_block_14(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_apply_block_52(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_apply_block_58(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_apply_block_65(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_set_sub_motion(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_set_hit_time(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_side_step(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_set_req_record(const void*, const MhdFrameItem*) {}
void MhdFrameCmdContext::cmd_set_hit_request(const void*, const MhdFrameItem*) {}

#include "arcade/src/motion/mhd_work.h"

// PENDING(motion): the header blocks are not run yet; the work only learns its motion.
void MhdWork::start(RobImpl*, int32_t motion, float count)
{
    motion_id = motion;
    frame_count = count;
}
