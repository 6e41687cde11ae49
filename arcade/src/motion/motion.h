// The skeletal motion base and the motion player of a fighter.
//
// MotBase holds one character's skeleton as three linked arrays (blocks, nodes, matrices),
// binds the key data of a motion to the skeleton's blocks, evaluates it at a frame into
// channel values and has the blocks computed into node matrices. Motion, the only class
// derived from it, plays the motion mirrored or not, scales the root to the fighter's body,
// lays an overlay motion over the upper body, blends from pose to pose, turns head and eyes,
// retargets limbs and keeps the feet on the floor. The rest of the game reads bone matrices
// with MotBase::get_bone_matrix by bone number of the fighter skeleton.
#pragma once

#include <cstdint>

#include "arcade/src/motion/bone_data.h"
#include "arcade/src/motion/fcurve.h"
#include "arcade/src/motion/mot_db.h"
#include "arcade/src/motion/motion_array.h"
#include "arcade/src/motion/skeleton.h"

// The skeleton of the fighters in the bone database.
constexpr uint32_t kFighterSkeleton = 3;
constexpr uint8_t kNoSkeleton = 0xFF;
constexpr uint32_t kNoBlendTarget = 21;
constexpr uint32_t kNoCharacter = 21;

// The module's debug drawing option that MotBase::draw_debug hands to each block's debug
// drawing (the position set whose bone lengths it draws; 1 at start, above 1 draws nothing).
void set_mot_debug_draw_option(uint32_t option);
uint32_t get_mot_debug_draw_option();

class MotBase {
public:
    MotBase();
    virtual ~MotBase();
    MotBase(const MotBase&) = delete;
    MotBase& operator=(const MotBase&) = delete;

    virtual void reset();
    virtual void draw_debug();
    // The debug drawing of each block of the block list, with the module's debug option.
    void draw_blocks_debug();
    virtual void clear();
    virtual void build_skeleton(const BoneDataBlock* list, const Unaligned<float>* positions_a,
                                const Unaligned<float>* positions_b);
    virtual void evaluate();
    virtual void compute_matrices(const MotMat4* root);
    virtual void set_motion(uint32_t motion_id);
    virtual void set_motion_data(const void* key_data);
    virtual void select_skeleton(uint32_t skeleton_id);

    // Main matrix n, or null without a skeleton or past the main array.
    MotMat4* get_bone_matrix(uint64_t n);
    MotMat4* get_extra_matrix(uint64_t n);
    float get_frame() const { return frame; }
    void set_frame(float f) { frame = f; }
    void add_frame(float f) { frame += f; }
    float get_frame_count() const { return float(fcurve.frame_count); }
    void reset_fields();

    // The steps of the operations above.
    // Counts the blocks of `list` and sizes every array; false (skeleton empty, with a
    // message) when the module heap refuses.
    bool alloc_skeleton(const BoneDataBlock* list);
    void free_skeleton();
    void apply_channels(uint32_t set);
    // Node parents and names from tables of `count` entries; an entry past the table or out
    // of range gives none.
    void set_node_parents(const Unaligned<int16_t>* parents, uint32_t count);
    void set_node_names(const Unaligned<int32_t>* names, uint32_t count);
    // The blocks the motion animates, in channel order. `bone_entries` bounds the entries of
    // its bone list that are read; an entry past them or past the database's bone names is no
    // block, which the next entry replaces, and two in a row end the list.
    void build_block_list(const MotData* record, uint64_t bone_entries = UINT64_MAX);
    // The kept blocks of a bone name table of `table_size` names in the current skeleton
    // (bone_blocks), started again when the skeleton, the size or a database changed; null when
    // the module heap refuses the room.
    int32_t* bone_blocks_of_skeleton(uint32_t table_size);

    uint32_t get_block_count() const { return block_count; }
    uint32_t get_chain_count() const { return chain_count; }
    uint32_t get_leaf_count() const { return leaf_count; }
    uint32_t get_matrix_count() const { return matrix_count; }
    Block* blocks() { return block_array.data(); }
    Node* nodes() { return node_array.data(); }
    uint32_t node_count() const { return uint32_t(node_array.size()); }
    uint32_t channel_output_count() const { return uint32_t(output_array.size()); }
    const MotionArray<uint16_t>& get_block_list() const { return block_list; }
    const MotData* get_motion_record() const { return motion; }
    uint8_t get_position_set() const { return position_set; }
    const float* get_root_values() const { return root; }

protected:
    // Walks the block list over `count` channel values from `values`: fn(block, its channels)
    // for each block, as long as its channels (6 for types 3 to 6, else 3) are all there.
    template <class Fn>
    void for_each_channel_block(const float* values, size_t count, Fn fn)
    {
        if (!values) return;
        const float* end = values + count;
        for (uint16_t index : block_list) {
            if (index >= block_count) continue;
            Block& b = block_array[index];
            const int take = b.type > 2 ? 6 : 3;
            if (end - values < take) break;
            fn(b, values);
            values += take;
        }
    }
    // Builds the skeleton of block list `list_id` with position tables A and B of the two
    // skeletons; false (skeleton empty, with a message) when the bone database lacks them.
    bool setup_skeleton(uint32_t list_id, uint32_t a_id, uint32_t b_id);
    // Blocks of the block list past the block array are dropped.
    void drop_stale_block_list();
    // The root values at their place among the channel outputs.
    void read_root_values();
    // Block 0's leaf position of the current set, when the skeleton has one.
    MotVec3* root_leaf();
    const MotVec3* root_leaf() const { return const_cast<MotBase*>(this)->root_leaf(); }

    uint32_t block_count = 0;
    uint32_t chain_count = 0;
    uint32_t leaf_count = 0;
    uint32_t matrix_count = 0;
    MotVec3* leaf_a = nullptr;
    MotVec3* leaf_b = nullptr;
    FcurveKey* records = nullptr;
    MotMat4* matrices = nullptr;
    MotionArray<MotMat4> main_matrices;
    MotionArray<MotMat4> extra_matrices;
    MotionArray<FcurveKey> record_array;
    MotionArray<float> output_array;
    MotionArray<Node> node_array;
    MotionArray<MotVec3> leaf_arrays[2];
    uint8_t position_set = 0;
    FcurveSet fcurve;
    float* outputs = nullptr;
    float frame = 0.0f;
    float root[7] = {};
    uint8_t skeleton_id = kNoSkeleton;
    uint8_t skeleton_id2 = kNoSkeleton;
    const MotData* motion = nullptr;
    MotionArray<uint16_t> block_list;
    uint8_t matrices_ready = 0;
    MotionArray<Block> block_array;
    // find_block_index's answer for each entry of the motion database's bone name table in
    // skeleton bone_blocks_skeleton (kBoneNotLookedUp until asked), kept while neither
    // database changes (bone_blocks_generation: theirs when it was started), so that binding a
    // motion looks each name up once.
    static constexpr int32_t kBoneNotLookedUp = INT32_MIN;
    MotionArray<int32_t> bone_blocks;
    uint32_t bone_blocks_generation[2] = {};
    uint8_t bone_blocks_skeleton = kNoSkeleton;
};

// The blend state that Motion::update_blend works out once per frame.
struct PoseBlendState {
    uint8_t active = 0;
    float weight = 0.0f;
    int32_t slot = int32_t(kNoBlendTarget);
    uint8_t root_flag = 0;
    uint8_t horizontal_flag = 0;
    MotMat4 turn;
};

// Floor state of one leg: the floor it blends from, the one it blends to, and how far.
struct LegGroundState {
    float previous = 0.0f;
    float current = 0.0f;
    float blend = 0.0f;
};

class Motion : public MotBase {
public:
    Motion();
    ~Motion() override;

    void reset() override;
    void draw_debug() override;
    // The head tracking's debug record of this player (target and its four matrices) and the
    // frames of nodes 74 and 104, as debug shapes.
    void draw_look_debug();
    void clear() override;
    void evaluate() override;
    void compute_matrices(const MotMat4* root) override;
    void set_motion(uint32_t motion_id) override;
    void set_motion_data(const void* key_data) override;
    void select_skeleton(uint32_t skeleton_id) override;

    // Block list and table A of skeleton a, table B of skeleton b; nothing when both are in
    // place already.
    void set_skeleton(uint8_t a, uint8_t b);

    // Setters.
    void set_flag2(uint32_t on) { set_flag_bit(1, on); }
    void set_flag4(uint32_t on) { set_flag_bit(2, on); }
    void set_flag8(uint32_t on) { set_flag_bit(3, on); }
    void set_flag10(uint32_t on) { set_flag_bit(4, on); }
    void set_flag20(uint32_t on) { set_flag_bit(5, on); }
    void set_flag40(uint32_t on) { set_flag_bit(6, on); }
    void set_step(float s) { step = s; }
    void set_rotation(float radians) { facing = radians; }
    void set_vertical_scale(float s) { vertical_scale = s; }
    void set_horizontal_scale(float s) { horizontal_scale = s; }
    void set_scale_centre(float x, float y, float z) { scale_centre.set(x, y, z); }
    void set_blend_in(float length)
    {
        blend_in_length = length;
        blend_in_elapsed = 0.0f;
    }
    void set_blend_out(float length, float start, uint32_t target)
    {
        blend_out_length = length;
        blend_out_start = start;
        blend_out_target = target;
        blend_out_elapsed = 0.0f;
    }
    void set_blend_out_turn(float t) { blend_out_turn = t; }
    void set_blend_in_turn(float t) { blend_in_turn = t; }
    void set_blend_lock_out(uint8_t lock) { blend_out_lock = lock; }
    void set_blend_lock_in(uint8_t lock) { blend_in_lock = lock; }
    void set_sub_frame(float f)
    {
        if (overlay) overlay_frame = f;
    }
    void add_sub_frame(float f) { overlay_frame += f; }
    // The root block's leaf position of the current set, three floats.
    void set_root_position(const float* position);
    void set_sub_motion(uint32_t motion_id);
    void set_root_matrix(const MotMat4& m);
    // The next compute_matrices is followed by another before anything reads a node's matrix or
    // transform: it may leave out what that one writes again (set_pass_recomputed).
    void recompute_follows() { recompute_next = 1; }

    // Getters.
    bool get_flag2() const { return (flags & 2) != 0; }
    bool get_flag4() const { return (flags & 4) != 0; }
    bool get_flag10() const { return (flags & 0x10) != 0; }
    bool is_mirrored() const { return ((flags >> 1) ^ (flags >> 4)) & 1; }
    bool is_target_mirrored() const { return ((flags >> 1) ^ (flags >> 6)) & 1; }
    uint32_t get_flags() const { return flags; }
    float get_blend_in() const { return blend_in_length; }
    float get_blend_in_elapsed() const { return blend_in_elapsed; }
    float get_blend_out() const { return blend_out_length; }
    float get_blend_out_elapsed() const { return blend_out_elapsed; }
    float get_blend_out_start() const { return blend_out_start; }
    uint32_t get_blend_out_target() const { return blend_out_target; }
    float get_leg_ratio() const { return leg_ratio; }
    float get_upper_ratio() const { return upper_ratio; }
    float get_arm_ratio() const { return arm_ratio; }
    float get_param_a() const { return height_ratio; }
    // The scaled mode (1 = scaled) and its scale value; the fighter core leaves the mode off.
    bool is_scaled_mode() const { return scaled_mode == 1; }
    float get_scale_value() const { return scale_value; }
    void set_scaled_mode(uint8_t mode, float value)
    {
        scaled_mode = mode;
        scale_value = value;
    }
    float get_vertical_scale() const { return vertical_scale; }
    float get_horizontal_scale() const { return horizontal_scale; }
    uint32_t get_prev_position_set() const { return prev_position_set; }
    const PoseBlendState& get_blend_state() const { return blend; }
    float get_blend_weight() const { return blend.weight; }
    int32_t get_blend_slot() const { return blend.slot; }
    void get_root_position(float* out) const;
    void get_scaled_root_position(float out[3]) const;
    void get_unscaled_root_position(float out[3]) const;
    const MotVec3& get_root_offset() const { return root_offset; }
    void get_node_matrix(int32_t block, MotMat4* out);
    void get_matrix10(MotMat4* out);

    // Player steps (also run by the operations above).
    void apply_channels(uint32_t set);
    void apply_block_channels(Block& b, const float* cursor, uint32_t set);
    void apply_root();
    void apply_sub_channels(uint32_t set);
    void evaluate_sub();
    void evaluate_sub_blocks();
    void adjust_root();
    void store_prev_pose();
    void compute_body_ratios();
    void get_pose_matrix_at(MotMat4* out, float frame_at);
    void shift_to_ground();

    // Pose blending.
    void save_pose_slot(uint32_t slot);
    // A run of pose saves, each pose saved to its slot right after it was computed. Within the
    // run, a motion set while the pose is the one just saved to slot n > 0 (nothing of it
    // changed since but flag bits other than bit 2 and the overlay) has slot 0 take a copy of
    // slot n in place of saving the same pose again; the copy is made once, when the run ends,
    // before slot 0 or slot n is read or saved again, or before the skeleton is rebuilt.
    void begin_pose_saves();
    void end_pose_saves();
    void update_blend();
    void apply_blend();
    void update_and_apply_blend();

    // Head tracking, limb retargeting and leg grounding.
    void look_at_point(const MotVec3* point, uint8_t ease);
    void apply_chara_adjust();
    void clear_look();
    void retarget_limb(int32_t block, const MotVec3* target, const int32_t* local_list, const int32_t* world_list);
    void ground_legs(const MotMat4* root);
    void ground_leg(int32_t leg, int32_t foot, float offset, LegGroundState& state);
    float get_foot_height(int32_t leg, int32_t foot, float offset, MotVec3* end);
    LegGroundState& leg_ground_state(int i) { return leg_ground[i & 1]; }
    float get_look_weight() const { return look_weight; }
    float get_head_yaw() const { return head_yaw; }
    float get_head_pitch() const { return head_pitch; }
    float get_eye_yaw(int i) const { return i == 0 ? eye12_yaw : eye13_yaw; }
    uint32_t get_look_side() const { return look_side; }
    const MotVec3& get_look_target() const { return look_target; }

    // Written by the fighter when a character is put into it: the player (0 or 1) and the
    // roster row (kNoCharacter for none).
    uint32_t player_index = 0;
    uint32_t chara_id = kNoCharacter;

private:
    void set_flag_bit(int bit, uint32_t on)
    {
        if (bit == 2) pose_saved_slot = -1;  // a saved pose reads bit 2
        if (on) {
            flags |= 1u << bit;
        } else {
            flags &= ~(1u << bit);
        }
    }
    // This frame's blend state, advancing the running blend counter.
    PoseBlendState next_blend_state();
    void apply_blend_state(const PoseBlendState& state);
    // Identity translated by the root block's leaf position of the current set.
    MotMat4 root_frame(const MotMat4* base);
    // Blocks first to last (clamped to the skeleton), computed from their stored locals.
    void compute_world_range(int32_t first, int32_t last, const MotMat4& q);
    void release_overlay_arrays();
    // Slot 0 takes what save_pose_slot(0) would have stored in place of the copy owed it.
    void copy_pose_to_slot0();

    // Set by recompute_follows, taken by the next compute_matrices.
    uint8_t recompute_next = 0;
    // The run of pose saves: whether it is on, the slot the pose now in the skeleton was saved
    // to (-1: none, or changed since), the slot that slot 0 is owed a copy of (-1: none) and
    // the position set it was saved with.
    uint8_t pose_saves_on = 0;
    int8_t pose_saved_slot = -1;
    int8_t slot0_copy_of = -1;
    uint8_t slot0_copy_set = 0;
    uint32_t flags = 0;
    uint32_t prev_flags = 0;
    uint32_t prev_position_set = 0;
    PoseBlendState blend;
    float blend_in_length = 0.0f;
    float blend_in_elapsed = 0.0f;
    float blend_out_length = 0.0f;
    float blend_out_elapsed = 0.0f;
    float blend_out_start = 0.0f;
    uint32_t blend_out_target = kNoBlendTarget;
    float step = 1.0f;
    float leg_ratio = 1.0f;
    float upper_ratio = 1.0f;
    float arm_ratio = 1.0f;
    float height_ratio = 1.0f;
    uint8_t scaled_mode = 0;
    float scale_value = 1.0f;
    float vertical_scale = 1.0f;
    float horizontal_scale = 1.0f;
    MotVec3 scale_centre;
    MotVec3 root_offset;
    MotVec3 scaled_root;
    MotVec3 unscaled_root;
    float blend_out_turn = 0.0f;
    float blend_in_turn = 0.0f;
    uint8_t blend_out_lock = 0;
    uint8_t blend_in_lock = 0;
    float facing = 0.0f;
    // Head tracking.
    MotVec3 look_target;
    uint8_t look_active = 0;
    uint8_t look_easing = 0;
    uint8_t rate_limits[4] = {};
    float look_weight = 0.0f;
    float head_yaw = 0.0f;
    float head_pitch = 0.0f;
    float eye12_yaw = 0.0f;
    float eye13_yaw = 0.0f;
    float head_yaw_hold = 0.0f;
    float head_pitch_hold = 0.0f;
    float eye12_hold = 0.0f;
    float eye13_hold = 0.0f;
    LegGroundState leg_ground[2];
    uint32_t look_side = 0;
    // Overlay motion.
    const MotData* overlay = nullptr;
    MotionArray<FcurveKey> overlay_record_array;
    FcurveKey* overlay_records = nullptr;
    MotionArray<float> overlay_output_array;
    float* overlay_outputs = nullptr;
    FcurveSet overlay_set;
    float overlay_frame = 0.0f;
    // The lower of the two foot matrices at the last shift to the ground.
    int32_t lower_foot_matrix = 131;
};

// The rotation between a (t = 0) and b (t = 1): the X and Y axes interpolated and made
// orthonormal again; b when they degenerate.
void blend_rotation(MotMat4& out, const MotMat4& a, const MotMat4& b, float t);

// What head tracking last did for one player, for its debug drawing: the look target, the
// head before the turn, after the yaw, after the pitch, and the neck frame.
struct LookDebugRecord {
    MotVec3 target;
    MotMat4 matrices[4];
};
const LookDebugRecord* get_look_debug_record(uint32_t player);

// a - b brought into [-pi, pi].
float wrap_angle_diff(float a, float b);
// The unit quaternion of a rotation by `angle` about `axis`.
prj::vecmath::Quaternion<float> quat_from_axis_angle(const MotVec3& axis, float angle);
// The matrix's rotation replaced by the axis-angle rotation composed with it; its
// translation stays.
void rotate_matrix_axis_angle(MotMat4& m, const MotVec3& axis, float angle);
// The per-character post-adjustment of the evaluated pose (a fighter lying at the end of a
// reaction): it leaves the pose unchanged in every mode (what it adjusted is not known).
void motion_post_adjust(Motion* motion, int32_t mode);
