// Placeholders of the motion and skeleton until it exists.
#include "arcade/src/motion/motion_systems.h"

// PENDING(motion): nothing constructed at load yet; to build: the cleared matrix of the bone evaluation.
void static_objects_bone_evaluation() {}
// PENDING(motion): nothing constructed at load yet; to build: the unit axes, matrices and words of the per-character motion adjustments.
void static_objects_motion() {}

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

#include "arcade/src/motion/motion.h"

// PENDING(motion): no motion player yet; each operation keeps nothing and answers neutrally.
MotBase::MotBase() = default;
MotBase::~MotBase() = default;
void MotBase::reset() {}
void MotBase::draw_debug() {}
void MotBase::clear() {}
void MotBase::build_skeleton() {}
void MotBase::evaluate() {}
void MotBase::compute_matrices(const prj::vecmath::Matrix4f*) {}
void MotBase::set_motion(uint32_t) {}
void MotBase::set_motion_data(const void*) {}
void MotBase::select_skeleton(uint32_t) {}
void MotBase::set_frame(float) {}
float MotBase::get_frame() const { return 0.0f; }
float MotBase::get_frame_count() const { return 0.0f; }
prj::vecmath::Matrix4f* MotBase::get_bone_matrix(uint64_t) { return nullptr; }
Motion::Motion() = default;
Motion::~Motion() = default;
void Motion::reset() {}
void Motion::clear() {}
void Motion::evaluate() {}
void Motion::compute_matrices(const prj::vecmath::Matrix4f*) {}
void Motion::set_motion(uint32_t) {}
void Motion::select_skeleton(uint32_t) {}
void Motion::set_flag2(uint32_t) {}
void Motion::set_flag4(uint32_t) {}
void Motion::set_flag8(uint32_t) {}
void Motion::set_flag10(uint32_t) {}
void Motion::set_flag20(uint32_t) {}
void Motion::set_flag40(uint32_t) {}
void Motion::set_step(float) {}
void Motion::set_rotation(float) {}
void Motion::set_blend_in(float) {}
void Motion::set_blend_out(float, float, uint32_t) {}
void Motion::set_blend_out_turn(float) {}
void Motion::set_blend_in_turn(float) {}
void Motion::set_blend_lock_out(uint8_t) {}
void Motion::set_blend_lock_in(uint8_t) {}
void Motion::set_sub_motion(uint32_t) {}
void Motion::set_sub_frame(float) {}
void Motion::set_root_position(const float*) {}
void Motion::get_root_position(float* out) const { out[0] = out[1] = out[2] = 0.0f; }
float Motion::get_blend_in() const { return 0.0f; }
float Motion::get_blend_out() const { return 0.0f; }
float Motion::get_blend_out_start() const { return 0.0f; }
uint32_t Motion::get_blend_out_target() const { return 21; }
float Motion::get_leg_ratio() const { return 1.0f; }
float Motion::get_param_a() const { return 1.0f; }
void Motion::store_prev_pose() {}
void Motion::save_pose_slot(uint32_t) {}
void Motion::compute_body_ratios() {}
void Motion::clear_look() {}

#include "arcade/src/motion/mhd_work.h"

// PENDING(motion): the header blocks are not run yet; the work only learns its motion.
void MhdWork::start(RobImpl*, int32_t motion, float count)
{
    motion_id = motion;
    frame_count = count;
}
