// One fighter (`RobImpl`): its identity, the objects that animate and draw it, and its
// per-frame state record `RobState`, kept for the current and for the previous frame; and the
// read-only view `RobDetail` that code outside the fighter core reads it through.
#pragma once

#include <cstdint>
#include <vector>

#include "arcade/src/item/rob_item.h"
#include "arcade/src/motion/mhd_work.h"
#include "arcade/src/rob/rob_coli.h"
#include "arcade/src/rob/rob_hit_work.h"
#include "fw/prj/vecmath/matrix4f.h"

class Motion;
class RobDisp;
class RobCtrlHandle;
class RobImpl;
class RobDetail;
struct RobCharaData;
struct RobKamaeRecord;

// The request record of an action slot.
struct RobRequest {
    uint32_t flags = 0;
    int32_t value = -1;
    int32_t word2 = 0;
    int32_t word3 = 0;
    int32_t extra = 41;

    // The defaults of a request kind.
    static void init(RobRequest* request, int32_t kind);
};

struct RobActionSlot {
    int32_t kind = 0;
    RobRequest request;
    int32_t value = -1;
    uint8_t flag = 0;
};

// The command record that the controllers produce for the action preparation.
struct RobCommand {
    int32_t type;
    int32_t word[7];  // word[0] unused; words 1 to 6 (word 5's first byte is a flag byte)
};

// The action slots and the hit and combo work (group 2 and 3 of the state).
struct RobActionWork {
    uint8_t action_substate = 0;
    RobActionSlot slots[5];
    float air_frames_left = 0.0f;
    int16_t frames_since = 0x7FFF;  // saturating frame counter
    uint8_t hit_bits = 0;
    uint32_t hit_class = 0;
    uint32_t hit_flags = 0;
    uint32_t prev_hit_class = 0;
    uint32_t prev_hit_flags = 0;
    uint32_t last_hit_class = 0;
    uint32_t last_hit_flags = 0;
    int32_t guard_level = 0;
    uint32_t input_bits = 0;
    int16_t damage = 0;
    float knock_speed = 0.0f;
    int16_t angle_offset = 0;
    uint32_t received_flags = 0;
    float slide_velocity[3] = {};
    float hit_velocity[3] = {};
    float hit_velocity2[3] = {};
    // Combo record.
    int16_t combo_count = 0;
    int16_t damage_sum_hit = 0;
    int16_t hit_count = 0;
    int16_t damage_sum_combo = 0;
    int16_t down_hit_count = 0;
    int16_t damage_sum_down = 0;
    int16_t counted_hits = 0;
    int16_t juggle_count = 0;
    int16_t combo_prev_best[2] = {};  // count and damage
    int16_t ground_hit_count = 0;
    int16_t damage_sum_guard = 0;
    uint8_t down_mark = 0;
    uint8_t combo_alt_flag = 0;  // the combo has gone airborne
    uint8_t launch_mark = 0;     // a wall slam of the combo was counted on a breakable wall
    uint8_t damage_trim_mark = 0;
    uint8_t juggle_reset = 0;
    uint8_t juggle_enable = 0;
    uint8_t wall_mark = 0;       // set by the wall-slam reaction
    uint8_t last_mark = 0;       // the eighth mark byte: only ever cleared
    int32_t hit_events = 0;
    uint8_t launch_decay = 0;    // the launch of the last juggle hit was lowered; the record's last byte
    std::vector<uint32_t> launch_list;
    std::vector<uint32_t> hit_motion_list;
    int16_t combo_best[6] = {};
    int16_t damage_total = 0;
    int16_t apply_damage = 0;
    int16_t damage_aux = 0;
    float slow_time = 0.0f;
    float slow_speed = 0.0f;
    float since_hit = 0.0f;
    float hit_time = 0.0f;
    RobImpl* throw_partner = nullptr;
    uint64_t parry_result = 0;  // class and level bits of the last successful parry
    float recover_timers[3] = {-1.0f, -1.0f, -1.0f};
    uint8_t motion_state_flags[8] = {};  // cleared when a motion starts
    uint8_t kamae = 0;
    const RobKamaeRecord* kamae_record = nullptr;
    float stun_frames = 0.0f;
    float stun_extra = 0.0f;  // the float after the stun frames
    int16_t mash_count = 0;
    int32_t drank_point = 0;
    int32_t drink_delta = 0;
    int32_t script_word_25 = 0;
    int16_t throw_wall_damage = 0;  // the wall damage of the running throw
    RobHitWork hit;
};

// A stop record of the control preparation.
struct RobStopRecord {
    float stop = 0.0f;
    float delay = 0.0f;
    float resume_blend = 0.0f;
    uint8_t reset = 0;
    uint8_t variant = 0;
};

// The motion record (group 4).
struct RobMotionWork {
    int32_t motion_id = -1;
    int32_t prev_motion_id = -1;
    float motion_frame = 0.0f;
    float prev_motion_frame = 0.0f;
    float forced_frame = 0.0f;
    float motion_speed = 0.0f;
    float prev_speed = 0.0f;
    int32_t attack_phase = 0;
    uint8_t motion_state_bits = 0;
    uint8_t motion_state_bits2 = 0;
    int32_t loop_count = 0;
    uint32_t event_bits = 0;
    RobHitHistory hit_history;
    float height_ratio = 1.0f;
    float base_ratio = 1.0f;
    float root_offset[3] = {};
    int32_t sub_motion_id = -1;
    float sub_frame = 0.0f;
    float sub_frame_count = 0.0f;
    float sub_length = 0.0f;
    RobStopRecord pending_stop;
    RobStopRecord queued_stop;
    float disp_frame = 0.0f;
    float disp_sub_frame = 0.0f;
};

// The placement group (group 6).
struct RobPlacement {
    int16_t facing = 0;
    int16_t effective_facing = 0;
    int16_t body_facing = 0;
    int16_t turn_target = 0;
    int32_t turn_kind = 0;
    uint8_t turn_back = 0;
    float floor_height = 0.0f;
    float landing_height = 0.0f;
    float position[3] = {};
    float base_position[3] = {};
    float velocity[3] = {};
    float add_move[3] = {};
    float prev_base_position[3] = {};
    float base_delta[3] = {};
    float camera_point[3] = {};
    prj::vecmath::Matrix4f root_matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// The shape block (group 7) is the collision's `RobShapeBlock` (rob_coli.h).

// Hook event 29's record: the fighter whose vitality reached 0, and 1 when the opponent's hit
// was a special finish (the short replay then loops the knock-out).
struct RobKnockOutEvent {
    RobImpl* rob;
    int32_t flag;
};

// One fighter's short-replay record of one frame.
struct RSRData {
    int16_t facing = 0;
    int16_t turn_out = 0;       // the frame's blend-out turn
    uint16_t turn_offset = 0;   // the header's turn word when the running motion started
    float position[3] = {};
    float base_position[3] = {};
    float velocity[3] = {};
    float root_translation[3] = {};  // what the collision moved the fighter by
    int32_t motion_id = -1;          // motion started this frame
    float motion_frame = 0.0f;
    float frame_step = 0.0f;
    // flags_a: bits 0-2 motion player flags 1, 3, 2; bit 3 motion (re)started; bit 4 knock-out
    // mark; bit 5 down mark; bits 6, 7 the previous motion's side bits
    uint8_t flags_a = 0;
    // flags_b: bit 0 hit event, 1 event 24, 2 event 1, 3 airborne at motion start, 4 voice stop,
    // 5 hold flag, 6 event 27, 7 event 35
    uint8_t flags_b = 0;
    // flags_c: bit 0 sub-motion set, 1 post-adjustment ran, 2 event 40, 3 hit bit 0
    uint8_t flags_c = 0;
    HitEvent hit_event;  // the last resolution of this fighter's attack (flags_b bit 0)
    int32_t hit_reaction = 0;
    uint8_t event1[48] = {};
    RobWallHitEvent event24{};
    uint8_t event27[40] = {};
    uint8_t event35[24] = {};
    uint8_t event40[24] = {};
    float blend_in = 0.0f;
    float blend_out_length = 0.0f;
    float blend_out_start = 0.0f;
    int32_t blend_out_target = 0;
    float root_scale_y = 1.0f;
    float root_scale_xz = 1.0f;
    float root_offset[3] = {};
    float root_height = 0.0f;
    uint8_t look_at_on = 0;
    float look_at_point[3] = {};
    int32_t drank_point = 0;
    int32_t match_time = 0;
    int32_t sub_motion_id = -1;
    float sub_motion_start = 0.0f;
    float sub_motion_length = 0.0f;
    float disp_vector[3] = {};
};
static_assert(sizeof(RobWallHitEvent) <= 56, "the wall-slam record fits its replay block");

// Relative information and per-frame results (group 8), ending with the short-replay record.
struct RobResults {
    float opponent_distance = 0.0f;
    int16_t opponent_angle = 0;
    int16_t opponent_angle_near = 0;
    uint8_t rel_flags[2] = {};
    uint8_t rel_sector = 0;
    uint8_t prev_rel_flags[2] = {};
    uint8_t state_bits = 0;
    uint64_t situation_bits = 0;
    uint64_t situation_bits_work = 0;
    float frame_gap = 0.0f;
    float frame_gap_kept = 0.0f;
    int32_t ids[3] = {-1, -1, -1};
    uint8_t edge_event_a = 0;
    uint8_t edge_stagger = 0;
    uint8_t ring_out = 0;
    uint8_t edge_event_b = 0;
    uint8_t edge_land = 0;
    uint8_t edge_pending = 0;
    uint8_t edge_request_flag = 0;
    uint8_t edge_event_c = 0;
    float edge_drift[3] = {};
    RSRData rsr;
};

// The side-step record of the motion headers: frames, active byte, the point beside the
// opponent and a flag byte (bit 0: the step goes to the opponent's other side).
struct RobSideStep {
    float frames = 0.0f;
    uint8_t active = 0;
    float point[3] = {};
    uint8_t flags = 0;
};

// The state the motion-header blocks and frame commands share with the hit code and the
// controller's snapshot.
struct RobHeaderFields {
    uint32_t hit_extra[2] = {};  // cleared by an attack block; the first is frame command 24's need word
    uint8_t hit_byte = 0;        // frame command 24 acts while it is set
    uint8_t hit_flags_ext = 0;   // the byte after the received-hit flags
    uint16_t request_level = 0;
    uint16_t combo_word = 0;
    int32_t state_word_a = 0;
    int32_t state_word_b = 0;
    uint64_t hittable_bits = 0;
    uint8_t hit_info[44] = {};  // byte 1 bit 3 and byte 8 bit 2 read by the headers; byte 9 bit 7 set by a hit
    uint8_t hit_summary[24] = {};
    RobSideStep side_step;
};

// The synchronisation of the motion speed with the opponent's motion.
struct RobSpeedSync {
    uint32_t mode = 0;  // low byte: column 0 to 5; bit 9: whatever the opponent's attack
    float target_frame = 0.0f;
    uint8_t reference = 0;  // 0 none, 1 frame count, 2 attack start, 3 attack end, 4 recover frame
    float offset = 0.0f;
    float min_speed = 0.0f;
    float max_speed = 0.0f;
};

// The height-ratio blend of a motion.
struct RobRatioBlend {
    float start = 0.0f;
    float end = 0.0f;
    uint8_t enable = 0;
    int32_t source = 0;
    float explicit_ratio = 0.0f;
    float start_ratio = 0.0f;
    float root_offset = 0.0f;
    float start_offset = 0.0f;
};

// The cancel record of a hit-stun motion.
struct RobCancelRecord {
    uint32_t bits = 0;
    int32_t motion = -1;
    uint8_t start_option = 0;
    int16_t min_count = 0;
    float min_frame = 0.0f;
};

// Values of the running motion's header that the frame step reads beside the header work;
// back to these values whenever a motion starts.
struct RobHeadWork {
    uint32_t attack_state = 0;
    float push_end = -1.0f;         // end frame of the push window
    uint8_t swing_played = 0;       // the swing of the running attack has been decided
    float gravity_scale = 1.0f;
    int16_t hold_value = 0;
    int16_t posture_kind = 0;
    int16_t posture_a = 0;
    int16_t posture_b = 0;
    uint32_t mash_option = 0;
    int32_t guard_mode = 0;
    uint32_t guard_bits = 0;
    float guard_frame = 0.0f;
    RobSpeedSync speed_sync;
    float root_travel[3] = {};
    uint32_t turn_bits = 0;
    RobRatioBlend ratio;
    float second_attack[2] = {-1.0f, -1.0f};  // start and end of a second attack window
    uint8_t hit_stop_option = 0;
    uint64_t guard_side = 0;  // the guard-side bits of an attack
    uint64_t idle_option = 0;
    int16_t air_frame_count = 0;
    float rise_height = 0.0f;
    float horizontal_speed = 0.0f;
    float target_offset[2] = {};
    RobCancelRecord cancel;
    float floor_event_frame = -1.0f;
    float release_frame = -1.0f;
    RobColiHead coli;
    RobAttackRecord attack;
};

// The timers and counters of the frame step.
struct RobFrameWork {
    uint8_t mash_now = 0;
    int8_t throw_aim_count = 0;
    float prev_stun_frames = 0.0f;
    float landing_counter = 0.0f;
    float rise_timer = 0.0f;
    float kind8_timer = 0.0f;
    float timer_a = 0.0f;
    float timer_b = 0.0f;
    int32_t reaction_value = 0;
    float timer_d = 0.0f;
    uint8_t timer_d_flag = 0;  // the byte after the third timer
    float followup_timer = 0.0f;
    uint8_t followup_flag = 0;
    int32_t followup_values[4] = {};  // the fourth begins with the follow-up side byte
    uint8_t recover_side = 0;
    float kind9_counter = 0.0f;
    float kind9_timer = 0.0f;
    float kind9_after = 0.0f;  // the float after the kind-9 timer
    float kind7_air_frames = 0.0f;
    float kind7_direction = 0.0f;
    float kind7_height = 0.0f;
    uint8_t was_free = 0;
    float combo_timer = 0.0f;
    float combo_float = 0.0f;      // the float of the motion record cleared with the combo
    int16_t combo_counter = 0;
    uint8_t combo_finished[2] = {};
    float damage_float = 0.0f;     // the float after the combo's damage sums
    float push[2] = {};            // push vector (x, z) of the action handlers
    uint32_t wall_contact = 0;     // wall-contact mask of the collision
    int16_t hold_value = 0;
};

// The per-frame state of a fighter. Value-initialise it: states are compared field by field.
struct RobState {
    uint8_t flags0;
    uint8_t flags1;
    uint8_t flags2;
    uint8_t flags3;
    RobActionWork action;
    RobMotionWork mot;
    MhdWork mhd;
    RobPlacement place;
    RobShapeBlock shape;
    RobResults results;
    RobHeaderFields header;
    RobHeadWork head;
    RobFrameWork frame;

    // The round-start values of every group.
    void reset();
};

// Bits of RobState fields.
constexpr uint8_t kRobActive = 0x01;        // flags0
constexpr uint8_t kRobAirborne = 0x02;      // flags0
constexpr uint8_t kRobDown = 0x04;          // flags0
constexpr uint8_t kRobDamageLock = 0x20;    // flags1
constexpr uint8_t kRobKnockedOut = 0x04;    // results.state_bits

// The start record of a fighter, also the slot entry of the manager.
struct RobStartPos {
    int32_t kind = 2;
    uint8_t active = 1;
    uint8_t start_option = 0;
    uint8_t clear_drank = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    int16_t facing = 0;
    int16_t vitality = 221;
};

// A motion's blend set-up: the inputs that the fighter's state gives, and the lengths, start and
// target it results in.
struct RobBlendInput {
    bool blend = false;             // the blend argument
    bool has_prev = false;          // a previous motion exists
    int32_t action_state = 0;
    int32_t chara_id = 0;
    int32_t stance = 0;             // after the header's type-26 entry
    uint8_t flags0 = 0;
    int32_t motion_id = -1;
    int32_t prev_motion_id = -1;
    float frame = 0.0f;
    float frame_count = 0.0f;
    const uint32_t* motion_flags = nullptr;  // 4 words
    const uint32_t* action_flags = nullptr;  // 4 words
    uint32_t transition = 0;        // the header's transition word
    int32_t header_blend_in = -1;
    int32_t header_blend_out = -1;
    uint32_t header_flags = 0;
};

struct RobBlendSetup {
    bool from_prev;
    float blend_in;
    float blend_out;
    float blend_out_start;
    uint32_t target;
};

RobBlendSetup rob_blend_setup(const RobBlendInput& in);

// The read-only view of a fighter.
class RobDetail {
public:
    virtual ~RobDetail();

    RobImpl* rob = nullptr;
    RobState* state = nullptr;
    RobState* prev_state = nullptr;

    int32_t get_action_state() const;
    const int32_t* get_action_state_ptr() const;
    int32_t get_prev_action() const;
    const uint8_t* get_state_head() const;
    int32_t get_attack_kind() const;
    const uint32_t* get_hit_record() const;
    const uint32_t* get_hit_flags() const;
    const uint32_t* get_hit_attr() const;
    float get_wall_distance() const;
    int32_t get_chara_id() const;
    int32_t get_player_index() const;
    int32_t get_costume() const;
    int32_t get_kamae_count() const;
    int32_t get_motion_for_action(int32_t kind) const;
    int32_t get_mhd_entry_26() const;
    bool has_mhd_entry_18() const;
    int32_t get_control_mode() const;
    int32_t get_vm_word_25() const;
    bool is_script_halted() const;
    bool get_vm_node_flag() const;
    bool get_ctrl_flag_bit0() const;
    bool get_ctrl_flag_bit1() const;
    float get_stun_frames() const;
    RobDetail* get_opponent() const;
    float get_ai_distance_value() const;
    const uint8_t* get_hit_info() const;
    int16_t get_vitality() const;
    const float* get_position_ptr() const;
    int32_t get_kamae() const;
    int32_t get_attack_phase() const;
    const MhdWork* get_mhd_work() const;
    float get_attack_start_frame() const;
    float get_attack_end_frame() const;
    float get_recover_frame() const;
    float get_motion_frame() const;
    int32_t get_motion_id() const;
    const int32_t* get_motion_id_ptr() const;
    const uint32_t* get_motion_flags() const;
    const uint32_t* get_action_flags() const;
    float get_frame_gap() const;
    const RobState* get_state() const;
    int32_t get_control_kind() const;
    const uint8_t* get_motion_state_flags() const;
    bool action_state_changed() const;
    bool get_state_flag_bit0() const;
    bool get_state_flag_bit4() const;

    // Training's own operations (arcade/src/training/trn_state_ctrl.cpp).
    const float* get_trn_sub_record() const;  // the wall distances of the state's shape block
    const uint8_t* get_side_flags() const;    // the motion side and start bits
    int32_t get_prev_stance() const;
    int32_t get_ctrl_value() const;
    bool is_ctrl_busy() const;
    bool is_ctrl_training() const;
    // The flag of the previous action slot, the 32-bit word at 0x44 of the state record.
    int32_t get_word_44() const;
    void set_trn_stance(int32_t stance, bool flag);
    void set_trn_stand();
    void play_trn_action_72();
    void play_trn_action_73();
};

void rob_detail_bind(RobDetail* detail, RobImpl* rob, RobState* state, RobState* prev_state);

class RobImpl {
public:
    RobImpl();
    ~RobImpl();
    RobImpl(const RobImpl&) = delete;
    RobImpl& operator=(const RobImpl&) = delete;

    uint8_t player_index = 0;
    int32_t control_kind = 0;
    int16_t vitality = 221;
    uint8_t reset_request = 0;
    int32_t chara_id = 21;
    int32_t costume = 0;
    int32_t match_option = -1;
    RobImpl* opponent = nullptr;
    Motion* motion = nullptr;
    RobDisp* disp = nullptr;
    RobItemWork item_work;
    RobState state{};
    RobState prev_state{};
    const RobCharaData* chara_data = nullptr;
    const void* sound_set = nullptr;
    RobCtrlHandle* ctrl_handle = nullptr;
    RobDetail* detail = nullptr;
    uint8_t disp_ready = 0;

    // Identity and controller.
    void set_chara(int32_t chara, int32_t costume_number);
    void set_costume(int32_t costume_number) { costume = costume_number; }
    void bind_controller();
    void release_controller();
    uint8_t set_active(uint8_t on);
    void set_damage_lock(bool on);
    bool is_state_flag2() const { return (state.flags0 & kRobDown) != 0; }
    int16_t get_combat_counter(int32_t index) const;
    const prj::vecmath::Matrix4f* get_root_matrix() const { return &state.place.root_matrix; }
    int32_t get_costume() const { return costume; }
    bool get_input_bit() const { return (state.results.state_bits & 1) != 0; }
    void set_input_bit(bool on);
    void clear_script_words() { state.action.parry_result = 0; }
    void request_motion(int32_t value);
    void force_motion_frame(float frame);
    void set_root_offset(const float* xyz);
    void set_facing(int16_t facing) { state.place.facing = facing; }
    const prj::vecmath::Matrix4f* get_node_matrix(int32_t node) const;
    void request_reset() { reset_request = 1; }
    void reset_controller();
    void restart_controller();
    void set_request_value(int32_t value) { state.action.slots[0].request.value = value; }

    // Placement for a round.
    void set_start_pos(const RobStartPos* pos);
    void init_player(int32_t player);
    void set_player(int32_t player);
    void release_opponent();
    void set_pose_slots();
    void set_pose_slot(uint32_t slot, int32_t motion_id);
    static void init_attack_slots(RobActionWork* work);
    static void init_hit_work(RobMotionWork* work);

    // Motion start, requests and damage.
    void post_request(int32_t kind, int32_t value, const RobRequest* request, uint8_t flag);
    static void request_from_command(RobActionSlot* slot, const RobCommand* command);
    void set_motion(int32_t motion_id, uint8_t flip, float start_frame, uint8_t blend);
    void switch_motion(int32_t motion_id, uint8_t reversed);
    void set_sub_motion(int32_t motion_id, float start, float length);
    float set_hit_time(float frames, uint8_t flag);
    float get_hit_time() const { return state.action.hit_time; }
    float set_stun_frames(float frames);
    void clear_stun_frames() { state.action.stun_frames = 0.0f; }
    void add_counter(int8_t value) { state.action.drink_delta += value; }
    void add_damage(int16_t damage, uint32_t flags);
    void set_hit_damage(int16_t damage, int16_t aux);
    void clear_hit_stop_bit();
    void set_air_flag();
    void land(float ground, uint8_t move_root);
    void set_height(float height, uint8_t move_root);
    // The motion id of a common action for the fighter's character and stance; -1 when none.
    int32_t get_motion_for_action(int32_t kind) const;
    // Re-arms the motion player's blend-in from its current pose.
    void restart_blend(float frames);
    // `position` turned about `base_position` by the angle in the horizontal plane.
    void rotated_origin(int16_t angle, float* out) const;
    void rotate_origin(int16_t angle);
    // The facing plus the angle offset, or the motion-header turn angle (see the definition).
    int16_t get_facing_with_offset(uint8_t use_flag) const;
    // The payload of the first matching type-49 entry of the running motion; null when none.
    const void* find_entry49(uint32_t condition) const;
    // The effective facing when the fighter turns with a side-step this frame (fight camera).
    bool get_event(uint16_t* value) const;
    // The camera matrix of the fighter; `exact` takes `position` itself as the camera point.
    void get_camera_target(prj::vecmath::Matrix4f* out, bool exact);
    // Frames for which the fight camera must not turn for the running motion: 0, 1 or 10.
    int32_t is_special_motion() const;
    // The matrix a throw's cut scene is placed with: the fighter's placement (its root matrix,
    // the only matrix the fighter's state holds).
    const prj::vecmath::Matrix4f* get_shadow_record() const { return &state.place.root_matrix; }
    void set_disp_option(uint8_t value);
    void queue_stop(float stop, float delay, float resume_blend, uint8_t reset, uint8_t variant);
    // Voice and camera requests of the motion headers.
    void play_voice(int32_t voice);
    // Plays the face motion of a voice line as the secondary motion (the character's common
    // face motion when the line has none).
    void find_chara_anim_name(int32_t voice);
    void apply_camera_request();

    // Control preparation: the stop record, the motion speed and the frame step.
    void run_stop();
    void choose_speed();
    void step_frame();
    void keep_motion_flag0();
    // Throws: the resolution of pass C and the end-of-motion throw step.
    void resolve_throw();
    void request_next_throw_stage();
    // Action preparation.
    void fix_air_timing();
    // The motion frame on to the landing frame, switching the pose at once and re-anchoring.
    void snap_to_landing_frame();
    void mark_motion_progress();
    void take_command();
    void take_request();
    void tick_timers();
    void reset_stance_for_action();
    void flag_next_action();
    void take_input_bits();
    void copy_to_previous();
    // Base update.
    void check_event_branch();
    void on_motion_end();
    void update_attack_phase();
    void arm_recovery_window();
    void update_second_attack_window();
    void update_height_ratio();
    void apply_motion();
    void anchor_root();
    void integrate_movement();
    void update_guard_level();
    void post_update();
    void reset_motion();
    // The challenge's chain check on a fighter that started a move this frame (kind-15 steps):
    // records the move and may bring its recover frame forward.
    void lc_special_check();
    // Facing turn.
    void turn_by_kind(int16_t target, int32_t kind);
    void turn_to_target();
    void update_state_flags();
    // Action dispatch.
    void run_action_step();
    void run_start_step();
    void run_state_step();
    int32_t get_kamae_count() const;
    int32_t get_side_motion(int32_t n, bool other_side) const;
    void get_slot_motion(const int32_t* list, int32_t i, int32_t* motion_out, int32_t* default_out) const;
    int32_t get_slot_motion(const int32_t* list, int32_t i) const;
    bool try_pair_motion(int32_t a, int32_t b, uint32_t request_flags, uint32_t bit);
    bool try_pair_motion2(int32_t a, int32_t b, uint32_t request_flags, uint32_t bit);
    bool hold_for_recovery();
    void store_position(int32_t kind);
    void send_floor_event();
    void stop_voice();
    // The cue name of a voice id of the fighter's sound set; null when there is none.
    const char* find_voice_name(int32_t voice) const;
    // The evade's two sounds on the effect port.
    void play_evade_se();
    void apply_idle_extras();
    // Shortens the neutral motion so that it ends when the opponent's attack starts.
    void sync_to_opponent_attack(RobImpl* opp, bool started);
    // The opponent target vector of a rise and fall (y 0).
    void get_target_vector(float* out) const;
    // Whether the opponent's attack leaves a side open (side 1 or 2).
    bool attack_side_open(int32_t side) const;
    bool attack_side_open_b(int32_t side) const;
    // Begins the next action: slot 0 := slot 2, the sub-state back to 0.
    void begin_action();
    // Action slot 4 := kind k with its default request, the motion of common action n.
    void post_action(int32_t n, int32_t k);
    void start_kind7();
    void continue_kind7();
    // The state handlers, by action kind.
    void state_kind1();
    void state_kind2();
    void state_kind3();
    void state_kind4();
    void state_kind5();
    void state_kind6();
    void state_kind7();
    void state_kind8();
    void state_kind9();
    void state_kind10();
    void state_kind11();
    void state_kind12();
    void state_kind13();
    void state_kind14();
    void state_kind15();
    void state_kind16();
    void state_kind17();
    void state_kind18();
    void state_kind19();
    // Motion modifiers: the head's look-at and one modifier row (true when it moved its node).
    void update_look_at();
    bool apply_modifier_row(int32_t r);
    // Collision (rob_coli*.cpp).
    void update_coli_spheres();
    void begin_coli_frame();
    void shift_coli_spheres(const float* v);
    void apply_coli_displacement();
    void wall_pass(int32_t pass);
    void floor_pass();
    void probe_walls();
    void choose_wall_classes();
    // Ring-out, falls and wall slams.
    float landing_threshold() const;
    void ring_event_step();
    int32_t decide_edge_event();
    int32_t decide_edge_hit();
    int32_t decide_edge_thrown();
    void start_edge_reaction(const int32_t* list, int32_t fall, int32_t facing_mode);
    void wall_hit(bool pass_is_1, bool near_low_wall);
    void end_coli_frame();
    // The hit reaction to a wall slam (k the wall direction 0 to 3).
    void wall_slam_reaction(int32_t dir, const float* point, int16_t angle, bool near_low_wall, bool wall_broke);
    // The centre of hit sphere n into `out` and its radius (26 and 27: the held objects while
    // their slot holds a sphere); 0 with `out` untouched for any other n.
    float get_coli_point(int32_t n, float* out) const;
    float get_coli_matrix(int32_t n, prj::vecmath::Matrix4f* out) const;
    // The height ratio and the base ratio, divided by the motion's scale in its scaled mode.
    float get_speed_value_a() const;
    float get_speed_value_b() const;
    // Relative information.
    void update_info();
    void update_relation();
    void update_situation();
    void update_screen_side();
    void update_air_frames();
    void update_wakeup_window();

    // Throw stages: turning and moving to the throw target.
    bool turn_to_throw_target();
    bool move_to_throw_target(const RobImpl* partner);

    // Attack hits (this fighter attacks; `def` is the defender).
    void begin_hit_frame();
    void check_attack_contact();
    bool attack_kind_hit_allowed() const;
    void resolve_hit(RobImpl* def, bool trade);
    void hit_follow_up();
    void throw_follow_up();
    void set_recover_frame(float frame);
    bool is_holding() const;
    bool is_held() const;
    bool partner_holds_me() const;
    bool partner_held_by_me() const;
    void release_hold_holder();
    void release_hold_held();
    void update_combo_best();
    void update_frame_gap();
    float recovery_left() const;
    // Guard and hit decision.
    int32_t classify_guard(RobImpl* def);
    int32_t classify_stand_guard(RobImpl* def);
    int32_t classify_crouch_guard(RobImpl* def);
    bool test_sabaki(RobImpl* def);
    bool test_reversal(RobImpl* def, int32_t type);
    // On the defender: whether the hit of `att` counts as a side hit; `side_out` picks the side.
    bool test_side_hit(const RobImpl* att, uint32_t hit_class, uint32_t hit_flags, uint8_t* side_out) const;
    int32_t apply_normal_hit(RobImpl* def);
    void compute_hit_damage(RobImpl* def, uint32_t* hit_class, uint32_t* hit_flags);
    int32_t classify_hit(RobImpl* def);
    bool is_juggle_hit(const RobImpl* def) const;
    bool is_stagger_hit(const RobImpl* def) const;
    bool test_armor(RobImpl* def, bool juggle);
    void count_hit(RobImpl* def);
    // Hit reactions, timing and knock-back (on the defender unless named otherwise).
    int32_t choose_reaction(const RobImpl* att, uint32_t hit_class, uint32_t hit_flags, float stun) const;
    int32_t apply_reaction_override(int32_t motion) const;
    float hit_stun_frames(const RobImpl* def) const;
    float guard_stun_frames(const RobImpl* receiver) const;
    void set_recover_after_hit();
    void set_hit_times(RobImpl* def, float x);
    void apply_knockback(const RobImpl* att, int16_t elevation);
    void launch_vector(float speed, int16_t elevation, int16_t direction, const float* in, float* out) const;
    void push_self_back();
    void guard_reaction(RobImpl* giver, bool request_bit);
    void apply_guard_hit(RobImpl* def, int32_t damage_mode, bool guard);
    void apply_deflect(RobImpl* def);
    void apply_juggle_hit(RobImpl* def);
    void apply_ordinary_hit(RobImpl* def);
    void apply_stagger_hit(RobImpl* def);
    void fall_from_hold_holder();
    void fall_from_hold_held();

private:
    void start_motion_header(int32_t motion_id);
};

// The payload byte of the last type-26 entry of a motion's header entry list, or `fallback`.
int32_t mhd_last_entry26(int32_t motion_id, int32_t fallback);
// True when a type-18 entry of the motion's header entry list has bit 1 set in its payload.
bool mhd_has_entry18(int32_t motion_id);

// Links two fighters as each other's opponent.
void link_opponents(RobImpl* a, RobImpl* b);

// The frame a switched motion starts at: the same relative phase in the new motion.
float switch_motion_frame(float frame, float old_count, float new_count, bool reversed);
// Damage scaled by the hits of a combo.
int16_t damage_scale(int16_t damage, int16_t hits, uint8_t step_back, int16_t extra);
int16_t scale_by_percent_plus(int16_t value, int32_t bonus);
int16_t scale_by_one_and_quarter(int16_t value, uint8_t flag);
// The factor of a character (1.0 for every row and above).
float get_chara_factor(int32_t chara);
// The name of a turn kind ("NORMAL" … "TYPE_MAX"); null outside 0 to 12.
const char* name_of_turn_kind(int32_t kind);
// x rounded half away from zero.
float roundf_half_away(float x);
