/*
 * Puts fighters into known motions and positions, and flattens a fighter's state into one byte
 * vector for comparison. The local writer takes scalars by their memory and walks arrays and lists
 * element by element; the state dump feeds it field after field. The bytes carry no names or
 * separators, so only two results of the same dump can be compared.
 */
#include "tests/support/rob_script.h"

#include <cstring>

namespace {

// Collects values in one growing vector. Arrays and vectors pick the more specialised operators
// below, while anything else is copied whole, including any padding a struct has. Structs are
// therefore taken apart into their members before they get here.
class Bytes {
public:
    template <class T>
    Bytes& operator<<(const T& value)
    {
        // Takes the value's memory as it is, so 0.0f and -0.0f count as different, while two NaNs
        // with the same bits count as equal.
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        out.insert(out.end(), p, p + sizeof(T));
        return *this;
    }
    template <class T, size_t N>
    Bytes& operator<<(const T (&values)[N])
    {
        // A nested array comes back to this operator until its elements are reached. No length is
        // written, because N is fixed by the type.
        for (const T& v : values) *this << v;
        return *this;
    }
    template <class T>
    Bytes& operator<<(const std::vector<T>& values)
    {
        *this << values.size();
        // The length written before the elements keeps neighbouring lists apart: {1} followed by
        // {2, 3} and {1, 2} followed by {3} would otherwise give the same elements in the same
        // order.
        for (const T& v : values) *this << v;
        return *this;
    }
    // Writes the slot member by member, so that no padding gets into the bytes. A member added to
    // the slot or its request is compared only once it is listed here.
    Bytes& slot(const RobActionSlot& s)
    {
        return *this << s.kind << s.request.flags << s.request.value << s.request.word2 << s.request.word3
                     << s.request.extra << s.value << s.flag;
    }
    Bytes& stop(const RobStopRecord& r) { return *this << r.stop << r.delay << r.resume_blend << r.reset << r.variant; }
    std::vector<uint8_t> out;
};

}  // namespace

void script_motion(RobImpl& rob, int32_t motion_id, const ScriptedMotion& m)
{
    // The motion is started first and the header values are written over what that left; in the
    // other order the start could replace the scripted values.
    rob.set_motion(motion_id, 0, 0.0f, 1);
    MhdWork& h = rob.state.mhd;
    h.frame_count = m.frame_count;
    h.attack_start = m.attack_start;
    h.attack_end = m.attack_end;
    h.recover_frame = m.recover;
    h.next_kind = m.next_kind;
    h.next_motion = m.next_motion;
    h.loop_motion = m.loop_motion;
    h.loop_count = m.loop_count;
    // Both entries get the number of the last frame counted from 0, so a motion of 60 frames gives
    // 59. Entry 0 keeps what it had.
    h.move_frames[1] = m.frame_count - 1.0f;
    h.move_frames[2] = m.frame_count - 1.0f;
}

// Only x, z and the facing are set; the other members, height included, keep the defaults of
// RobStartPos.
void place_fighter(RobImpl& rob, float x, float z, int16_t facing)
{
    RobStartPos pos;  // kind 2: placed as given
    pos.x = x;
    pos.z = z;
    pos.facing = facing;
    rob.set_start_pos(&pos);
}

void place_pair(RobImpl& a, RobImpl& b)
{
    a.set_chara(0, 0);
    b.set_chara(1, 0);
    // Only b gets its index here, so a has to come in as player 0.
    b.player_index = 1;
    place_fighter(a, -1.0f, 0.0f, 0x4000);
    // A quarter turn is 0x4000. 0xC000 does not fit int16_t and becomes -0x4000, the quarter turn
    // the other way, so b looks back at a.
    place_fighter(b, 1.0f, 0.0f, int16_t(0xC000));
    link_opponents(&a, &b);
}

// Goes through the state one work struct at a time. A field that is not listed here can differ
// between two states without the comparison noticing, so a new field of the state needs its entry.
std::vector<uint8_t> rob_state_bytes(const RobState& s)
{
    Bytes b;
    b << s.flags0 << s.flags1 << s.flags2 << s.flags3;
    const RobActionWork& a = s.action;
    b << a.action_substate;
    for (const RobActionSlot& slot : a.slots) b.slot(slot);
    b << a.air_frames_left << a.frames_since << a.hit_bits << a.hit_class << a.hit_flags << a.prev_hit_class
      << a.prev_hit_flags << a.last_hit_class << a.last_hit_flags << a.guard_level << a.input_bits
      << a.damage << a.knock_speed << a.angle_offset << a.received_flags << a.slide_velocity << a.hit_velocity
      << a.hit_velocity2 << a.combo_count << a.damage_sum_hit << a.hit_count << a.damage_sum_combo
      << a.down_hit_count << a.damage_sum_down << a.counted_hits << a.juggle_count << a.combo_prev_best
      << a.ground_hit_count << a.damage_sum_guard << a.down_mark << a.combo_alt_flag << a.launch_mark << a.damage_trim_mark
      << a.juggle_reset << a.juggle_enable << a.wall_mark << a.last_mark << a.hit_events << a.launch_decay << a.launch_list
      << a.hit_motion_list << a.combo_best << a.damage_total << a.apply_damage << a.damage_aux << a.slow_time
      << a.slow_speed << a.since_hit << a.hit_time << a.throw_partner << a.parry_result << a.recover_timers
      << a.motion_state_flags << a.kamae << a.kamae_record << a.stun_frames << a.stun_extra << a.mash_count
      << a.drank_point << a.drink_delta << a.script_word_25;
    const RobHitWork& hw2 = a.hit;
    b << hw2.link_bits << hw2.link_flags << hw2.link_serial << hw2.link_node << hw2.counter_window << hw2.counter_side
      << hw2.counter_window2 << hw2.parry_block << hw2.guard_block << hw2.side_window << hw2.side_flag
      << hw2.stagger_left << hw2.armor_mask_hit << hw2.parry_sound << hw2.juggle_launch_count << hw2.step_timer
      << hw2.hit_short << hw2.screen_side << hw2.throw_damage << hw2.throw_target_frame
      << hw2.throw_target_facing << hw2.anchor;
    const RobMotionWork& m = s.mot;
    b << m.motion_id << m.prev_motion_id << m.motion_frame << m.prev_motion_frame << m.forced_frame << m.motion_speed
      << m.prev_speed << m.attack_phase << m.motion_state_bits << m.motion_state_bits2 << m.loop_count << m.event_bits
      << m.hit_history << m.height_ratio << m.base_ratio << m.root_offset << m.sub_motion_id << m.sub_frame
      << m.sub_frame_count << m.sub_length << m.disp_frame << m.disp_sub_frame;
    b.stop(m.pending_stop).stop(m.queued_stop);
    const MhdWork& h = s.mhd;
    b << h.motion_id << h.frame_count << h.head_flags << h.flags << h.next_kind << h.next_motion << h.next_flags
      << h.loop_motion << h.loop_flags << h.loop_count << h.attack_start << h.attack_end << h.recover_frame
      << h.attack_kind << h.move_frames << h.turn_angle << h.turn_angle2 << h.b57_byte << h.target_mode
      << h.target_end << h.target << h.cmd_cursor << h.nagenuke << h.attack_sounds;
    // The windows are structs, which the general operator would copy whole, so the loops write
    // their members one at a time.
    for (const auto& group : h.part_windows)
        for (const MhdPartWindow& w : group) b << w.active << w.value << w.frames;
    const RobPlacement& p = s.place;
    b << p.facing << p.effective_facing << p.body_facing << p.turn_target << p.turn_kind << p.turn_back
      << p.floor_height << p.landing_height << p.position << p.base_position << p.velocity << p.add_move
      << p.prev_base_position << p.base_delta << p.camera_point << p.root_matrix.m;
    b << s.shape.wall_release << s.shape.drop_below;
    const RobResults& r = s.results;
    b << r.opponent_distance << r.opponent_angle << r.rel_flags << r.rel_sector << r.prev_rel_flags << r.state_bits
      << r.rsr.flags_a << r.rsr.flags_b << r.rsr.flags_c << r.rsr.root_scale_y << r.rsr.root_scale_xz
      << r.rsr.motion_id << r.rsr.sub_motion_id;
    const RobHeadWork& hw = s.head;
    b << hw.attack_state << hw.push_end << hw.gravity_scale << hw.hold_value << hw.posture_kind << hw.guard_mode
      << hw.guard_bits << hw.guard_frame << hw.turn_bits << hw.second_attack << hw.idle_option;
    const RobFrameWork& f = s.frame;
    b << f.mash_now << f.throw_aim_count << f.prev_stun_frames << f.landing_counter << f.rise_timer << f.kind8_timer
      << f.timer_a << f.timer_b << f.reaction_value << f.timer_d << f.followup_timer
      << f.followup_flag << f.followup_values << f.recover_side << f.kind9_counter << f.kind9_timer << f.kind9_after
      << f.kind7_air_frames << f.kind7_direction << f.kind7_height << f.was_free << f.combo_timer << f.combo_float
      << f.combo_counter << f.combo_finished << f.damage_float << f.push << f.wall_contact << f.hold_value;
    return b.out;
}
