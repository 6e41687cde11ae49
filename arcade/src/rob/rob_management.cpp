// The fighter manager, its slots and the fighter task chain.
#include "arcade/src/rob/rob_management.h"

#include <cstring>
#include <new>
#include <string>

#include "arcade/src/ai/ai_rob.h"
#include "arcade/src/ctrl/rob_ctrl_handle.h"
#include "arcade/src/item/equip_rules.h"
#include "arcade/src/item/rob_item.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/motion/motion.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_disp.h"
#include "arcade/src/rob/rob_load.h"
#include "arcade/src/rob/rob_systems.h"
#include "arcade/src/select/name_plate_text.h"
#include "arcade/src/sound/sound.h"
#include "arcade/src/stage/stage_data.h"
#include "arcade/src/stage/stage_start_angles.h"
#include "arcade/src/training/trn_ai.h"
#include "cs/system_data.h"
#include "port/hook.h"

namespace {

// Kinds 0 to 2 enter a versus fighter and 3 a single display, so the free mark has to lie outside
// them. A zeroed entry would read as kind 0, a taken slot.
constexpr int32_t kSlotFree = -1;

// The fighters and the tasks that run them, in one block.
struct RobBlock {
    // The fighters exist for the whole life of the block, whether or not their slot is in use.
    // Freeing a slot leaves the data here as it was, so a read may still return the last fighter's
    // values.
    RobImpl robs[2];
    // The task objects are members, and the task system is handed their addresses. The block must
    // therefore outlive every task started from it.
    TaskRobVersus versus;
    TaskRobSingle singles[2];
    RobManagementVsTime vs_time;
};

// All manager state hangs off one heap object. `RobManagement` itself has no fields, so its
// methods work on `g_state` and test it before use.
struct RobManagementState {
    RobManagement manager;
    RobBlock* block = nullptr;
    // The running tasks hold pointers into this array, so an entry must stay in place while its
    // task is alive.
    RobStartPos entries[2];
    int32_t chara_ids[2] = {21, 21};
    // Set per slot for a versus entry only. The versus chain starts when both are 1, so a single
    // display in one slot never counts as the second opponent.
    uint8_t ready[2] = {};
    int32_t instances = 0;
    // Written by the three placement methods, each by its own rule, and read through
    // `get_body_push`.
    uint8_t body_push = 0;
};

RobManagementState* g_state = nullptr;

// Clears the entry first and then marks it free, because the reset alone does not guarantee the
// free kind. The caller must have checked `g_state`; the index is not checked either.
void free_slot(int32_t slot)
{
    g_state->entries[slot] = RobStartPos{};
    g_state->entries[slot].kind = kSlotFree;
    g_state->ready[slot] = 0;
}

// The common guard of the per-player methods. It proves that the fighter's storage exists, not
// that anyone was entered; `is_slot_used` tells that. For example, slot 1 is valid right after
// creation although it is free.
bool valid_slot(int32_t slot) { return g_state && g_state->block && slot >= 0 && slot < 2; }

RobImpl* rob_of(int32_t slot) { return valid_slot(slot) ? &g_state->block->robs[slot] : nullptr; }

// The checks before a list of 24 item ids is stored into a fighter's item work: the list is
// copied into `checked` and repaired there by the equip rules (with the player's owned items
// when a record is given). The fighter, or null when the list is not taken.
RobImpl* equip_target(int32_t slot, const int32_t* items, const PlayerRecord* record, int32_t* checked)
{
    // On an early return `checked` may be unfilled or only copied, so callers may use it only when
    // a fighter comes back.
    RobImpl* rob = valid_slot(slot) ? &g_state->block->robs[slot] : nullptr;
    if (!rob || !items || rob->costume == 14) return nullptr;
    // The scratch data is emptied before the validation below, so that nothing left from an
    // earlier list is there when this one is checked.
    item_scratch_clear();
    bool any = false;
    for (int32_t i = 0; i < 24; ++i) {
        any = any || items[i] != 0;
        checked[i] = items[i];
    }
    // 24 zeros count as "no list" and leave the present equipment alone. One non-zero id is enough
    // to go on, and zeros beside it are passed to the validation as they are.
    if (!any) return nullptr;
    return item_equip_validate(rob->chara_id, rob->costume, checked, record) ? rob : nullptr;
}

// Reads the live state flags of both fighters, not their entries. It dereferences `g_state`
// unchecked, so call it only after `valid_slot` has passed.
bool both_active()
{
    RobBlock* b = g_state->block;
    return (b->robs[0].state.flags0 & kRobActive) && (b->robs[1].state.flags0 & kRobActive);
}

}  // namespace

// ---- life ----

void create_rob_management()
{
    // A second call keeps the existing instance and its fighters. A failed allocation leaves
    // `g_state` null, which the public methods treat as "no manager".
    if (g_state) return;
    g_state = new (std::nothrow) RobManagementState();
    if (!g_state) return;
    g_state->block = new (std::nothrow) RobBlock();
    // Without its rob block the instance is of no use: none is kept.
    if (!g_state->block) {
        delete g_state;
        g_state = nullptr;
        return;
    }
    g_state->instances = 1;
    // Both slots need the explicit free mark before the first `entry_rob`, which looks for that
    // mark alone.
    free_slot(0);
    free_slot(1);
}

void destroy_rob_management()
{
    if (!g_state) return;
    free_slot(0);
    free_slot(1);
    // The block is reached through `g_state`, so it has to go first. Clearing the pointer at the
    // end lets `create_rob_management` build a new instance later.
    delete g_state->block;
    delete g_state;
    g_state = nullptr;
}

RobManagement* get_rob_management() { return g_state ? &g_state->manager : nullptr; }

// ---- slots ----

int32_t RobManagement::entry_rob(int32_t chara, const RobStartPos* entry, int32_t costume)
{
    if (!g_state || !entry) return -1;
    // A character outside the roster (21, none, included) is refused before any slot changes.
    if (chara < 0 || chara >= kRobCharaCount) return -1;
    // The lowest free slot wins: the first fighter entered gets 0 and the next gets 1. With both
    // taken the search stops at 2 and the entry is refused with nothing changed.
    int32_t slot = 0;
    while (slot < 2 && g_state->entries[slot].kind != kSlotFree) ++slot;
    if (slot == 2) return -1;
    RobBlock* b = g_state->block;
    RobImpl& rob = b->robs[slot];
    // The entry is copied, so the caller's object may go away afterwards. The tasks are given the
    // address of this copy, never the caller's pointer.
    g_state->entries[slot] = *entry;
    g_state->chara_ids[slot] = chara;
    rob.player_index = uint8_t(slot);
    rob.set_chara(chara, costume);
    // Costume 14 takes no item list here, in line with `equip_target`, which refuses it too. For
    // other costumes a missing table leaves the item work untouched.
    if (costume != 14) {
        if (const int32_t* items = item_table(chara, costume)) {
            rob.item_work.chara_id = chara;
            for (int32_t i = 0; i < 24; ++i) rob.item_work.item_ids[i] = items[i];
        }
    }
    const int32_t kind = entry->kind;
    if (kind < 0) return -1;
    // The first versus fighter only marks its slot ready and returns its number; no task starts
    // yet. The second finds both marks set and starts the chain and the clock. With entries of
    // kind 0 and then 1, the calls return 0 and 1, and only the second starts "ROB_TASK_VS".
    if (kind <= 2) {
        g_state->ready[slot] = 1;
        if (g_state->ready[0] && g_state->ready[1]) {
            TaskRobVersus& vs = b->versus;
            start_task_pri(&vs, "ROB_TASK_VS", 2);
            for (int32_t s = 0; s < 2; ++s) {
                // These fields are filled after the task was started. That works because
                // `TaskRobVersus::init` does not read them; the first use is in state 2 of `ctrl`.
                // Keep `init` free of them.
                vs.robs[s] = &b->robs[s];
                vs.entries[s] = &g_state->entries[s];
                vs.chara_ids[s] = g_state->chara_ids[s];
            }
            start_task(&b->vs_time, "ROB_VS_TIME");
            set_task_multi_step(&b->vs_time, 1);
        }
    } else if (kind == 3) {
        // Each slot has its own single task, so two displays can run side by side, and one starts
        // without waiting for the other slot.
        TaskRobSingle& single = b->singles[slot];
        start_task_pri(&single, "ROB_TASK_SINGLE", 2);
        single.slot = slot;
        single.rob = &rob;
        single.entry = &g_state->entries[slot];
        single.chara_id = chara;
    } else {
        return -1;
    }
    return slot;
}

void RobManagement::close_rob_tasks()
{
    if (!g_state) return;
    // The versus task points at the slot entries, so it is killed before they are cleared.
    kill_task(&g_state->block->versus);
    kill_task(&g_state->block->vs_time);
    free_slot(0);
    free_slot(1);
}

void RobManagement::close_single(int32_t slot)
{
    if (!valid_slot(slot)) return;
    // Killing the task comes first, as it works with this slot's entry. Afterwards the slot can be
    // taken by a new `entry_rob`.
    kill_task(&g_state->block->singles[slot]);
    free_slot(slot);
}

bool RobManagement::is_slot_used(int32_t slot) const { return valid_slot(slot) && g_state->entries[slot].kind != kSlotFree; }

// Stricter than the per-player reads below: it gives null for a free slot, where `get_rob_state`
// and the others still reach the fighter left in it.
RobImpl* RobManagement::get_rob(int32_t slot) { return is_slot_used(slot) ? rob_of(slot) : nullptr; }

// Looks at the display task, which is started in the last step of `TaskRobSingle::ctrl`. The
// answer is therefore false while the fighter is still loading, even though the slot is already
// used.
bool RobManagement::is_single_running(int32_t slot) const
{
    return valid_slot(slot) && is_task_running(&g_state->block->singles[slot].disp_task);
}

// As with `is_single_running`, the display tasks are what counts, so a versus that is still
// loading its fighters does not yet make this true.
bool RobManagement::is_rob_task_running() const
{
    if (!g_state) return false;
    RobBlock* b = g_state->block;
    return is_task_running(&b->versus.disp_task) || is_task_running(&b->singles[0].disp_task) ||
           is_task_running(&b->singles[1].disp_task);
}

void RobManagement::restart_tasks()
{
    if (!g_state) return;
    resume_task(&g_state->block->versus);
    resume_task(&g_state->block->singles[0]);
    resume_task(&g_state->block->singles[1]);
}

// Acts on the versus task and both single tasks by name. The clock task is not among them, and
// `restart_tasks` resumes the same three.
void RobManagement::stop_tasks()
{
    if (!g_state) return;
    stop_task(&g_state->block->versus);
    stop_task(&g_state->block->singles[0]);
    stop_task(&g_state->block->singles[1]);
}

int32_t RobManagement::get_vs_time() const { return g_state ? g_state->block->vs_time.counter : -1; }

// Changes the counter only and neither starts nor stops the clock task. A value written before the
// clock starts is lost, since `RobManagementVsTime::init` sets 0 again.
void rob_vs_time_reset()
{
    if (g_state) g_state->block->vs_time.counter = 0;
}

void rob_vs_time_set(int32_t counter)
{
    if (g_state) g_state->block->vs_time.counter = counter;
}

// ---- per-player reads ----

int32_t RobManagement::get_chara_id(int32_t slot) const { return valid_slot(slot) ? rob_of(slot)->chara_id : 21; }
int32_t RobManagement::get_costume(int32_t slot) const { return valid_slot(slot) ? rob_of(slot)->costume : 0; }
// An invalid slot also reads as 0, so a caller that must tell it from a fighter without vitality
// has to check the slot itself.
int16_t RobManagement::get_vitality(int32_t slot) const { return valid_slot(slot) ? rob_of(slot)->vitality : 0; }
int16_t RobManagement::get_combo_count(int32_t slot) const
{
    return valid_slot(slot) ? rob_of(slot)->state.action.combo_count : 0;
}
int32_t RobManagement::get_drank_point(int32_t slot) const
{
    return valid_slot(slot) ? rob_of(slot)->state.action.drank_point : 0;
}
bool RobManagement::is_rob_active(int32_t slot) const
{
    return valid_slot(slot) && (rob_of(slot)->state.flags0 & kRobActive);
}
bool RobManagement::get_state_flag2(int32_t slot) const
{
    return valid_slot(slot) && (rob_of(slot)->state.flags0 & kRobDown);
}
// 1 only if the fighter is neither down nor knocked out. An invalid slot gives 0, so it is never
// reported as free.
int32_t RobManagement::is_rob_free(int32_t slot) const
{
    if (!valid_slot(slot)) return 0;
    const RobState& s = rob_of(slot)->state;
    return !(s.flags0 & kRobDown) && !(s.results.state_bits & kRobKnockedOut) ? 1 : 0;
}
// Any one of these six result fields is enough. This is not the opposite of `is_rob_free`, which
// tests other bits: for an invalid slot both are negative.
bool RobManagement::is_rob_busy(int32_t slot) const
{
    if (!valid_slot(slot)) return false;
    const RobResults& r = rob_of(slot)->state.results;
    return r.edge_event_a || r.edge_stagger || r.ring_out || r.edge_event_b || r.edge_land || r.edge_event_c;
}
bool RobManagement::get_rob_word_b(int32_t slot) const { return valid_slot(slot) && rob_of(slot)->get_input_bit(); }
RobState* RobManagement::get_rob_state(int32_t slot) { return valid_slot(slot) ? &rob_of(slot)->state : nullptr; }
// Hands out the address inside the live state, not a copy. The values can change under the caller,
// and the pointer ends with the manager.
const float* RobManagement::get_rob_root_pos(int32_t slot) const
{
    return valid_slot(slot) ? rob_of(slot)->state.place.base_position : nullptr;
}
const RobCharaData* RobManagement::get_chara_data(int32_t slot) const
{
    return valid_slot(slot) ? rob_of(slot)->chara_data : nullptr;
}
RobDetail* RobManagement::get_rob_detail(int32_t slot) { return valid_slot(slot) ? rob_of(slot)->detail : nullptr; }
Motion* RobManagement::get_motion(int32_t slot) { return valid_slot(slot) ? rob_of(slot)->motion : nullptr; }
RobDisp* RobManagement::get_rob_disp(int32_t slot) { return valid_slot(slot) ? rob_of(slot)->disp : nullptr; }
RobItemWork* RobManagement::get_rob_item(int32_t slot) { return valid_slot(slot) ? &rob_of(slot)->item_work : nullptr; }

// ---- per-player writes ----

void RobManagement::set_rob_word_a(int32_t slot, int32_t value)
{
    if (valid_slot(slot)) rob_of(slot)->set_request_value(value);
}
void RobManagement::set_costume(int32_t slot, int32_t costume)
{
    if (valid_slot(slot)) rob_of(slot)->set_costume(costume);
}
void RobManagement::set_rob_option(int32_t slot, uint8_t value)
{
    if (valid_slot(slot)) rob_of(slot)->disp->time_stop = value;
}
void RobManagement::set_rob_item_motion(int32_t slot)
{
    // The fighter object stays in the block after its slot is freed, so a non-null display or
    // motion does not show that the slot is in use. Hence the second test.
    if (!valid_slot(slot) || !is_slot_used(slot)) return;
    RobImpl* rob = rob_of(slot);
    RobDisp* disp = rob->disp;
    Motion* motion = rob->motion;
    if (!disp || !motion) return;
    disp->set_skeleton(motion->nodes(), motion->node_count(), motion->get_matrix_count());
    disp->set_shadow_slot(slot);
    disp->disp_flags = 5;
}
void RobManagement::set_rob_active(int32_t slot, bool on)
{
    if (valid_slot(slot)) rob_of(slot)->set_active(on);
}
void RobManagement::set_rob_input(int32_t slot, bool bit)
{
    if (valid_slot(slot)) rob_of(slot)->set_input_bit(bit);
}
void RobManagement::clear_rob_script_state(int32_t slot)
{
    if (valid_slot(slot)) rob_of(slot)->clear_script_words();
}
void RobManagement::on_script_event(int32_t slot)
{
    if (!valid_slot(slot)) return;
    RobState& s = rob_of(slot)->state;
    // List and owner are cleared together, so no file id remains for a command list that is gone.
    s.mhd.commands = nullptr;
    s.mhd.file_id = -1;
}
void RobManagement::request_rob_reset(int32_t slot)
{
    if (valid_slot(slot)) rob_of(slot)->request_reset();
}
void RobManagement::force_motion_frame(int32_t slot, float frame)
{
    if (valid_slot(slot)) rob_of(slot)->force_motion_frame(frame);
}
void RobManagement::request_motion(int32_t slot, int32_t value)
{
    if (valid_slot(slot)) rob_of(slot)->request_motion(value);
}
void RobManagement::set_rob_root_offset(int32_t slot, float x, float y, float z)
{
    const float xyz[3] = {x, y, z};
    if (valid_slot(slot)) rob_of(slot)->set_root_offset(xyz);
}
void RobManagement::set_rob_angle(int32_t slot, const int16_t* angle)
{
    if (valid_slot(slot) && angle) rob_of(slot)->set_facing(*angle);
}
// Applies the mode to each fighter that has a control handle and skips the rest; without a manager
// `rob_of` gives null and nothing happens.
void RobManagement::set_control_mode(int32_t mode)
{
    for (int32_t s = 0; s < 2; ++s)
        if (RobImpl* rob = rob_of(s); rob && rob->ctrl_handle) rob->ctrl_handle->set_control_mode(mode);
}
void RobManagement::set_cpu_mode()
{
    for (int32_t s = 0; s < 2; ++s) {
        RobImpl* rob = rob_of(s);
        // A handle in mode 1 keeps it; any other mode becomes 2. With modes 0 and 1, the result is
        // 2 and 1.
        if (rob && rob->ctrl_handle && rob->ctrl_handle->get_control_mode() != 1) rob->ctrl_handle->set_control_mode(2);
    }
}
void RobManagement::reset_controllers()
{
    reset_rob_control(0);
    reset_rob_control(1);
}
// Only switches the lock on, for both fighters and whether or not their slots are in use.
void RobManagement::set_damage_lock_all()
{
    for (int32_t s = 0; s < 2; ++s)
        if (RobImpl* rob = rob_of(s)) rob->set_damage_lock(true);
}

void RobManagement::equip_items(int32_t slot, const int32_t* items, const PlayerRecord* record)
{
    int32_t checked[24];
    RobImpl* rob = equip_target(slot, items, record, checked);
    if (!rob) return;
    NamePlateText plate;
    plate.set_from_player_info(record);
    // The repaired copy is stored, not the caller's list, so ids changed by the equip rules take
    // effect while `items` stays as it was.
    rob->item_work.set_equip(rob->chara_id, checked, &plate);
}

void RobManagement::equip_items_simple(int32_t slot, const int32_t* items, const void* equip)
{
    int32_t checked[24];
    // Null is passed as the record, so the rules run without the owned items. `equip` must really
    // point to a `NamePlateText`, since the cast is unchecked.
    if (RobImpl* rob = equip_target(slot, items, nullptr, checked))
        rob->item_work.set_equip(rob->chara_id, checked, static_cast<const NamePlateText*>(equip));
}

int32_t RobManagement::find_rob_event(uint16_t* value)
{
    *value = 0;
    for (int32_t s = 0; s < 2; ++s) {
        // A fighter left over in a free slot is not asked. Slot 0 has precedence: if it reports an
        // event, slot 1 is not asked in this call. `value` must not be null.
        if (!is_slot_used(s)) continue;
        if (rob_of(s)->get_event(value)) return s;
    }
    *value = 0;
    return -1;
}

void RobManagement::play_auth_voice(int32_t slot, const char* name)
{
    if (!valid_slot(slot) || !name) return;
    const size_t length = std::strlen(name);
    // The length test keeps the pointer `name + length - 3` inside the string; a name of two
    // characters would otherwise be read from before its start.
    if (length >= 3 && std::strcmp(name + length - 3, "adx") == 0) {
        const std::string path = std::string("rom/sound/voice/auth_voice/") + name + ".adx";
        play_sound_stream(2, path.c_str(), false);
        return;
    }
    std::string cue = name;
    if (cue == "zz_foot01" || cue == "zz_foot02") {
        // The footstep of the floor and of the fighter's foot size (the first word of its sound set).
        static const char* const kSizes[] = {"s", "m", "l"};
        const auto* sound_set = static_cast<const int32_t*>(rob_of(slot)->sound_set);
        // Without a sound set, or with a first word outside 0 to 2, the small size is used, which
        // keeps the index inside `kSizes`.
        const int32_t size = sound_set && *sound_set >= 0 && *sound_set <= 2 ? *sound_set : 0;
        // For "zz_foot01" on floor kind 1 with size 1 the cue is "zz_foot_mtl_m_01". For
        // "zz_foot02" on another floor without a sound set it is "zz_foot_def_s_02".
        cue = std::string(get_stage_floor_kind() == 1 ? "zz_foot_mtl_" : "zz_foot_def_") + kSizes[size] +
              (cue == "zz_foot01" ? "_01" : "_02");
    }
    // Each side has its own port, 3 for slot 0 and 4 for slot 1, so the fighters' sounds are
    // requested on separate ports.
    if (sound_is_ready()) play_sound_port(slot == 0 ? 3 : 4, cue.c_str());
}

// ---- round-start placement ----

void RobManagement::set_round_start(int32_t kind0, int32_t kind1, int16_t vitality0, int16_t vitality1)
{
    if (!g_state) return;
    const float* points = get_stage_data_record();
    const uint16_t* angles = get_stage_start_angles();
    RobStartPos pos[2];
    const int32_t kinds[2] = {kind0, kind1};
    const int16_t vitalities[2] = {vitality0, vitality1};
    for (int32_t s = 0; s < 2; ++s) {
        pos[s].kind = kinds[s];
        pos[s].vitality = vitalities[s];
        // The stage record holds three floats per fighter in a row: 0 to 2 for the first and 3 to
        // 5 for the second.
        pos[s].x = points[3 * s];
        pos[s].y = points[3 * s + 1];
        pos[s].z = points[3 * s + 2];
        // The same 16 bits are read as signed, so angles from 32768 up turn negative: 49152
        // becomes -16384.
        pos[s].facing = int16_t(angles[s]);
    }
    reset_controllers();
    // Pushing is switched on here without looking at the active flags, unlike in the two placement
    // methods below.
    g_state->body_push = 1;
    g_state->block->robs[0].set_start_pos(&pos[0]);
    g_state->block->robs[1].set_start_pos(&pos[1]);
}

void RobManagement::set_start_positions(const RobStartPos* pos0, const RobStartPos* pos1)
{
    if (!g_state || !pos0 || !pos1) return;
    // Taken from the two requested placements, so one inactive fighter is enough to switch the
    // pushing off.
    g_state->body_push = pos0->active && pos1->active;
    g_state->block->robs[0].set_start_pos(pos0);
    g_state->block->robs[1].set_start_pos(pos1);
}

void RobManagement::set_start_position(int32_t slot, const RobStartPos* pos)
{
    if (!valid_slot(slot) || !pos) return;
    rob_of(slot)->set_start_pos(pos);
    // Only one placement is given here, so the other side has to be judged by its live state. The
    // flags are read after the placement so that a change it makes to them counts.
    g_state->body_push = both_active();
}

bool RobManagement::get_body_push() const { return g_state && g_state->body_push; }

// ---- the versus chain ----

bool TaskRobVersus::init()
{
    TaskRobLoad::start();
    state = 0;
    return true;
}

bool TaskRobVersus::ctrl()
{
    // One state is handled per call: two calls clear the resident cache, then come the load
    // requests, the wait, and the set-up. State 5 has no case, so the finished set-up is not
    // repeated. The result is false in every state; `close_rob_tasks` ends the chain with
    // `kill_task`.
    switch (state) {
    case 0:
        resident_cache_clear();
        state = 1;
        break;
    case 1:
        resident_cache_clear();
        state = 2;
        break;
    case 2:
        // Both requests are posted before the first `is_busy` test, so the wait in state 3 covers
        // both fighters.
        TaskRobLoad::request_player(0, robs[0]);
        TaskRobLoad::request_player(1, robs[1]);
        state = 3;
        break;
    case 3:
        // The state stays at 3 until loading is done, so nothing in state 4 touches a fighter
        // whose data is still being loaded.
        if (TaskRobLoad::is_busy()) break;
        check_mhd_files();
        state = 4;
        break;
    case 4:
        robs[0]->init_player(0);
        robs[1]->init_player(1);
        robs[0]->set_start_pos(entries[0]);
        robs[1]->set_start_pos(entries[1]);
        // Linking comes after both fighters are initialised and placed, and the list must be
        // filled before `open_chain`, which copies it into every task.
        link_opponents(robs[0], robs[1]);
        rob_list = {robs[0], robs[1]};
        open_chain();
        state = 5;
        break;
    default:
        break;
    }
    return false;
}

void TaskRobVersus::open_chain()
{
    struct Link {
        RobImplTask* task;
        const char* name;
        uint8_t multi_step;
    };
    // The table gives the order in which the tasks are started, which differs from the order of
    // the members in the class. All use priority 2, and only the sound task has multi-step off.
    const Link chain[] = {
        {&ai, "ROB_AI", 1},
        {&prepare_control, "ROB_PREPARE_CONTROL", 1},
        {&prepare_action, "ROB_PREPARE_ACTION", 1},
        {&base, "ROB_BASE", 1},
        {&collision, "ROB_COLLISION", 1},
        {&info, "ROB_INFO", 1},
        {&colli_attack, "ROB_COLLI_ATTACK", 1},
        {&motion_modifier, "ROB_MOTION_MODIFIER", 1},
        {&short_replay_rec, "ROB_SHORT_REPLAY_REC", 1},
        {&short_replay, "ROB_SHORT_REPLAY", 1},
        {&ai_learn, "ROB_AI_LEARN", 1},
        {&disp_task, "ROB_DISP", 1},
        {&sound, "ROB_SOUND", 0},
    };
    int32_t n = 0;
    for (const Link& link : chain) {
        // The list has to be in place before the start, since `TaskRobAI::init` already reads the
        // fighters from it.
        link.task->set_robs(rob_list);
        start_task_pri(link.task, link.name, 2);
        set_task_multi_step(link.task, link.multi_step);
        // `n` reaches 2 right after "ROB_PREPARE_CONTROL" is started, so the controllers are bound
        // before "ROB_PREPARE_ACTION" and the later tasks start. Adding a link ahead of these two
        // would move the binding.
        if (++n == 2) {
            robs[0]->bind_controller();
            robs[1]->bind_controller();
        }
    }
}

bool TaskRobVersus::dest()
{
    // The null test covers a versus task whose fighters were never filled in.
    for (RobImpl* rob : robs)
        if (rob) rob->release_controller();
    TaskRobLoad::end();
    return true;
}

// ---- the chain's AI tasks ----

bool TaskRobAI::init()
{
    // The list may hold fewer than two fighters, and a missing one is passed as null. An entry
    // that is present must not be null, as its `detail` is read directly.
    ai_init_players(robs.size() > 0 ? robs[0]->detail : nullptr, robs.size() > 1 ? robs[1]->detail : nullptr);
    hook_add(5, &ai_on_round_start, nullptr, 0);
    hook_add(6, &ai_on_fight_start, nullptr, 0);
    hook_add(8, &ai_on_round_end, nullptr, 0);
    hook_add(10, &ai_on_replay_start, nullptr, 0);
    trn_ai_init();
    for (size_t i = 0; i < robs.size() && i < 2; ++i) trn_ai_bind(int32_t(i), robs[i]);
    return true;
}

bool TaskRobAI::ctrl()
{
    trn_ai_update();
    ai_update();
    return false;
}

bool TaskRobAI::dest()
{
    trn_ai_dest();
    ai_stop_brains();
    // Each hook is removed with the same number, function and null argument as in `init`. A hook
    // added there needs its partner here, or it would still be registered after the task has
    // ended.
    hook_remove(5, &ai_on_round_start, nullptr);
    hook_remove(6, &ai_on_fight_start, nullptr);
    hook_remove(8, &ai_on_round_end, nullptr);
    hook_remove(10, &ai_on_replay_start, nullptr);
    robs.clear();
    return true;
}

bool TaskRobAILearn::ctrl()
{
    ai_learn_update();
    return false;
}

void TaskRobAILearn::disp() { ai_learn_disp(); }

bool TaskRobAILearn::dest()
{
    robs.clear();
    return true;
}

// ---- the single display ----

bool TaskRobSingle::init()
{
    TaskRobLoad::start();
    state = 0;
    return true;
}

bool TaskRobSingle::ctrl()
{
    // The same idea as the versus task but for one fighter: one idle step, the request, the wait,
    // then placement and display. State 4 has no case and leaves the running display alone.
    switch (state) {
    case 0:
        state = 1;
        break;
    case 1:
        TaskRobLoad::request_player(slot, rob);
        state = 2;
        break;
    case 2:
        // `is_busy` covers the whole loader, so a load for the other slot holds this display back
        // as well.
        if (TaskRobLoad::is_busy()) break;
        check_mhd_files();
        state = 3;
        break;
    case 3:
        // A single display has nobody to face, so a link to an opponent from an earlier versus is
        // dropped before the fighter is placed.
        rob->release_opponent();
        rob->set_start_pos(entry);
        rob_list = {rob};
        disp_task.set_robs(rob_list);
        start_task(&disp_task, "ROB_DISP_SINGLE");
        state = 4;
        break;
    default:
        break;
    }
    return false;
}

bool TaskRobSingle::dest()
{
    // The order matters: `TaskRobLoad::end` acts only when neither player asks for a character, so
    // this slot's request must be withdrawn first. A request of the other slot keeps the loader
    // alive.
    TaskRobLoad::reset_player(slot);
    TaskRobLoad::end();
    return true;
}

// ---- the match clock ----

bool RobManagementVsTime::init()
{
    counter = 0;
    return true;
}

bool RobManagementVsTime::ctrl()
{
    // Counts calls of `ctrl`, not seconds. The first step after `init` makes it 1.
    ++counter;
    return false;
}

bool RobManagementVsTime::dest()
{
    // Back to -1, which `get_vs_time` also returns without a manager, so callers see one value for
    // "no match clock".
    counter = -1;
    return true;
}
