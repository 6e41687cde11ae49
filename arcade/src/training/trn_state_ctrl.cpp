// The per-player state control and the training's own fighter operations on RobDetail.
#include "arcade/src/training/trn_state_ctrl.h"

#include "arcade/src/ctrl/rob_ctrl_handle.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_management.h"
#include "port/static_objects.h"

namespace {

StaticObject<TrnStateCtrlList> g_ctrls;

// Mode 1: while the fighter lies in action state 9 at its waiting step (head byte 3), its down
// timer stays at 40 frames, so that it does not rise on its own.
void mode_force_down_timer(TrnStateCtrl& c)
{
    RobState& s = *c.state;
    if (s.action.slots[0].kind == 9 && s.action.action_substate == 3) s.frame.kind9_timer = 40.0f;
}

void (*const kModeHandlers[2])(TrnStateCtrl&) = {nullptr, mode_force_down_timer};

constexpr int32_t kStanceCount[21] = {1, 2, 2, 6, 1, 1, 1, 3, 1, 1, 1, 7, 3, 1, 1, 1, 1, 1, 1, 1, 2};

}  // namespace

void static_objects_trn_state_ctrl() { g_ctrls.construct(); }

TrnStateCtrlList* trn_state_ctrl_list() { return g_ctrls.ptr(); }

int32_t trn_stance_count(int32_t chara_id)
{
    return chara_id >= 0 && chara_id <= 20 ? kStanceCount[chara_id] : 0;
}

void trn_state_ctrl_bind()
{
    TrnStateCtrlList& list = g_ctrls.get();
    while (list.size() < list.capacity) list.emplace_back();
    RobManagement* robs = get_rob_management();
    for (uint32_t i = 0; i < list.size(); ++i) {
        RobImpl* rob = robs ? robs->get_rob(int32_t(i)) : nullptr;
        list[i].state = rob ? &rob->state : nullptr;
        list[i].mode = 0;
    }
}

void trn_state_ctrl_update()
{
    TrnStateCtrlList& list = g_ctrls.get();
    for (uint32_t i = 0; i < list.size(); ++i) {
        TrnStateCtrl& c = list[i];
        // Only modes 0 and 1 have a handler; a negative mode must not index before the table.
        if (c.state && c.mode >= 0 && c.mode < 2 && kModeHandlers[c.mode]) kModeHandlers[c.mode](c);
    }
}

void trn_state_ctrl_clear_modes()
{
    TrnStateCtrlList& list = g_ctrls.get();
    for (uint32_t i = 0; i < list.size(); ++i) list[i].mode = 0;
}

void trn_state_ctrl_set_mode(int32_t index, int32_t mode)
{
    TrnStateCtrlList& list = g_ctrls.get();
    if (index >= 0 && uint32_t(index) < list.size()) list[uint32_t(index)].mode = mode;
}

void trn_state_ctrl_unbind()
{
    TrnStateCtrlList& list = g_ctrls.get();
    for (uint32_t i = 0; i < list.size(); ++i) {
        list[i].state = nullptr;
        list[i].mode = 0;
    }
}

// ---- the training's fighter operations ----

namespace {
RobCtrlHandle* ctrl_of(const RobImpl* rob) { return rob ? rob->ctrl_handle : nullptr; }
}  // namespace

const float* RobDetail::get_trn_sub_record() const { return state->shape.wall_range; }

const uint8_t* RobDetail::get_side_flags() const { return &state->mot.motion_state_bits; }

int32_t RobDetail::get_word_44() const { return state->action.slots[1].flag; }

int32_t RobDetail::get_prev_stance() const { return prev_state->action.kamae; }

int32_t RobDetail::get_ctrl_value() const
{
    const RobCtrlHandle* h = ctrl_of(rob);
    return h ? h->get_script_value() : -1;
}

bool RobDetail::is_ctrl_busy() const
{
    const RobCtrlHandle* h = ctrl_of(rob);
    return h && (h->get_flag_bit3() != 0 || h->get_vm_node_flag());
}

bool RobDetail::is_ctrl_training() const
{
    const RobCtrlHandle* h = ctrl_of(rob);
    return h && h->is_mode4();
}

void RobDetail::set_trn_stance(int32_t stance, bool flag)
{
    // A stance outside the character's count, a negative one included (the command file's
    // stance is signed), and any stance of a character outside the roster give stance 0.
    const int32_t s = stance >= 0 && stance < trn_stance_count(rob->chara_id) ? stance : 0;
    RobActionWork& a = state->action;
    a.kamae = uint8_t(s);
    a.kamae_record = rob->chara_data && rob->chara_data->kamae_records ? rob->chara_data->kamae_records[s] : nullptr;
    a.slots[0].kind = 2;
    const int32_t motion = rob->get_motion_for_action(0);
    a.slots[0].value = motion;
    a.slots[0].flag = flag ? 1 : 0;
    a.action_substate = 0;
    rob->set_motion(motion, flag ? 1 : 0, 0.0f, 0);
}

void RobDetail::set_trn_stand()
{
    RobActionWork& a = state->action;
    const int32_t motion = rob->get_motion_for_action(1);
    a.slots[0].value = motion;
    a.action_substate = 0;
    rob->set_motion(motion, 0, 0.0f, 0);
    if (RobCtrlHandle* h = ctrl_of(rob)) h->set_control_mode(4);
}

namespace {
void play_common_action(RobImpl* rob, int32_t action)
{
    rob->set_motion(rob->get_motion_for_action(action), 0, 0.0f, 0);
    rob->post_request(9, -1, nullptr, 0);
}
}  // namespace

void RobDetail::play_trn_action_72() { play_common_action(rob, 72); }
void RobDetail::play_trn_action_73() { play_common_action(rob, 73); }
