// The read-only view of a fighter.
#include "arcade/src/ctrl/rob_ctrl_handle.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_mot_tbl.h"
#include "arcade/src/stage/stage_data.h"

namespace {
// Answers questions about one fighter by reading its RobState and RobImpl. Plain getters hand back
// a single field, while those returning pointers expose the live state, so the values behind them
// change as the simulation runs. Queries about the controller go through ctrl_of, which yields
// null when the fighter or its handle is absent, and each of those getters then returns a fixed
// fallback.
const RobCtrlHandle* ctrl_of(const RobImpl* rob) { return rob ? rob->ctrl_handle : nullptr; }
}  // namespace

int32_t RobDetail::get_action_state() const { return state->action.slots[0].kind; }
const int32_t* RobDetail::get_action_state_ptr() const { return &state->action.slots[0].kind; }
// Slot 0 holds the current action and slot 1 the one before it.
int32_t RobDetail::get_prev_action() const { return state->action.slots[1].kind; }
const uint8_t* RobDetail::get_state_head() const { return &state->action.action_substate; }
int32_t RobDetail::get_attack_kind() const { return state->mhd.attack_kind; }
const uint32_t* RobDetail::get_hit_record() const { return &state->action.hit_class; }
const uint32_t* RobDetail::get_hit_flags() const { return &state->action.hit_flags; }
// Reads last_hit_flags, which is a separate field from the hit_flags behind get_hit_flags.
const uint32_t* RobDetail::get_hit_attr() const { return &state->action.last_hit_flags; }
// Entry 2 of wall_range is the probe half a turn from the effective facing, so this is the room
// behind the fighter. It is 1000 when that probe finds no wall, the same value as on the stages
// excluded here.
float RobDetail::get_wall_distance() const
{
    // Stages of another kind have no walls the AI should keep clear of.
    return get_stage_data_value() != 0 ? 1000.0f : state->shape.wall_range[2];
}
int32_t RobDetail::get_chara_id() const { return rob->chara_id; }
int32_t RobDetail::get_player_index() const { return rob->player_index; }
int32_t RobDetail::get_costume() const { return rob->costume; }
int32_t RobDetail::get_kamae_count() const { return get_cmn_kamae_count(rob->chara_id); }
// A fighter without a handle reports mode 1, not 0.
int32_t RobDetail::get_control_mode() const
{
    const RobCtrlHandle* h = ctrl_of(rob);
    return h ? h->get_control_mode() : 1;
}
int32_t RobDetail::get_vm_word_25() const
{
    const RobCtrlHandle* h = ctrl_of(rob);
    return h ? h->get_transitions() : 0;
}
// Having no handle counts as halted, so a caller waiting for the script to stop does not wait on a
// fighter that has none.
bool RobDetail::is_script_halted() const
{
    const RobCtrlHandle* h = ctrl_of(rob);
    return h ? h->is_vm_halted() : true;
}
// Absence reads as false here and in the two flag getters below, the opposite of is_script_halted.
bool RobDetail::get_vm_node_flag() const
{
    const RobCtrlHandle* h = ctrl_of(rob);
    return h && h->get_vm_node_flag();
}
bool RobDetail::get_ctrl_flag_bit0() const
{
    const RobCtrlHandle* h = ctrl_of(rob);
    return h && h->get_flag_bit0();
}
bool RobDetail::get_ctrl_flag_bit1() const
{
    const RobCtrlHandle* h = ctrl_of(rob);
    return h && h->get_flag_bit1();
}
float RobDetail::get_stun_frames() const { return state->action.stun_frames; }
// Null when no opponent is set, so the result needs a check before use.
RobDetail* RobDetail::get_opponent() const { return rob->opponent ? rob->opponent->detail : nullptr; }
float RobDetail::get_ai_distance_value() const { return state->results.opponent_distance; }
const uint8_t* RobDetail::get_hit_info() const { return state->results.rel_flags; }
int16_t RobDetail::get_vitality() const { return rob->vitality; }
const float* RobDetail::get_position_ptr() const { return state->place.base_position; }
int32_t RobDetail::get_kamae() const { return state->action.kamae; }
int32_t RobDetail::get_attack_phase() const { return state->mot.attack_phase; }
const MhdWork* RobDetail::get_mhd_work() const { return &state->mhd; }
float RobDetail::get_attack_start_frame() const { return state->mhd.attack_start; }
float RobDetail::get_attack_end_frame() const { return state->mhd.attack_end; }
float RobDetail::get_recover_frame() const { return state->mhd.recover_frame; }
float RobDetail::get_motion_frame() const { return state->mot.motion_frame; }
int32_t RobDetail::get_motion_id() const { return state->mot.motion_id; }
const int32_t* RobDetail::get_motion_id_ptr() const { return &state->mot.motion_id; }
const uint32_t* RobDetail::get_motion_flags() const { return state->mhd.flags; }
const uint32_t* RobDetail::get_action_flags() const { return state->mhd.head_flags; }
float RobDetail::get_frame_gap() const { return state->results.frame_gap_kept; }
const RobState* RobDetail::get_state() const { return state; }
int32_t RobDetail::get_control_kind() const { return rob->control_kind; }
const uint8_t* RobDetail::get_motion_state_flags() const { return state->action.motion_state_flags; }
// Compares the current action kind with that of prev_state, so a restart of the same kind is not
// seen as a change.
bool RobDetail::action_state_changed() const { return prev_state->action.slots[0].kind != state->action.slots[0].kind; }
bool RobDetail::get_state_flag_bit0() const { return (state->results.state_bits & 1) != 0; }
bool RobDetail::get_state_flag_bit4() const { return (state->mot.motion_state_bits & 0x10) != 0; }
int32_t RobDetail::get_motion_for_action(int32_t kind) const { return rob->get_motion_for_action(kind); }
// Depends on the stance as well as on the motion, whereas has_mhd_entry_18 looks at the motion
// alone.
int32_t RobDetail::get_mhd_entry_26() const { return mhd_last_entry26(state->mot.motion_id, state->action.kamae); }
bool RobDetail::has_mhd_entry_18() const { return mhd_has_entry18(state->mot.motion_id); }
