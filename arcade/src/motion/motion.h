// The skeletal motion player of a fighter: `MotBase` plays one motion onto a skeleton, `Motion`
// adds mirroring, body scaling, pose blending and an overlay motion.
#pragma once

#include <cstdint>

namespace prj::vecmath {
class Matrix4f;
}

class MotBase {
public:
    MotBase();
    virtual ~MotBase();
    virtual void reset();
    virtual void draw_debug();
    virtual void clear();
    virtual void build_skeleton();
    virtual void evaluate();
    virtual void compute_matrices(const prj::vecmath::Matrix4f* root);
    virtual void set_motion(uint32_t motion_id);
    virtual void set_motion_data(const void* data);
    virtual void select_skeleton(uint32_t id);

    void set_frame(float frame);
    float get_frame() const;
    float get_frame_count() const;
    // The world matrix of a bone after this frame's evaluation; null when the id is out of range.
    prj::vecmath::Matrix4f* get_bone_matrix(uint64_t bone);
};

class Motion : public MotBase {
public:
    Motion();
    ~Motion() override;
    void reset() override;
    void clear() override;
    void evaluate() override;
    void compute_matrices(const prj::vecmath::Matrix4f* root) override;
    void set_motion(uint32_t motion_id) override;
    void select_skeleton(uint32_t id) override;

    void set_flag2(uint32_t on);
    void set_flag4(uint32_t on);
    void set_flag8(uint32_t on);
    void set_flag10(uint32_t on);
    void set_flag20(uint32_t on);
    void set_flag40(uint32_t on);
    void set_step(float step);
    void set_rotation(float radians);
    void set_blend_in(float length);
    void set_blend_out(float length, float start, uint32_t target);
    void set_blend_out_turn(float radians);
    void set_blend_in_turn(float radians);
    void set_blend_lock_out(uint8_t on);
    void set_blend_lock_in(uint8_t on);
    void set_sub_motion(uint32_t motion_id);
    void set_sub_frame(float frame);
    void set_root_position(const float* position);
    void get_root_position(float* out) const;
    float get_blend_in() const;
    float get_blend_out() const;
    float get_blend_out_start() const;
    uint32_t get_blend_out_target() const;
    float get_leg_ratio() const;
    float get_param_a() const;
    void store_prev_pose();
    void save_pose_slot(uint32_t slot);
    void compute_body_ratios();
    void clear_look();

    // Written by the fighter when a character is put into it.
    uint32_t player_index = 0;
    uint32_t chara_id = 21;
};
