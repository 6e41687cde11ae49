// Placeholders of the fighter simulation until it exists.
#include "arcade/src/rob/rob_systems.h"

// PENDING(rob): not built yet; nothing is created.
void create_rob_management() {}
// PENDING(rob): not built yet; nothing to destroy.
void destroy_rob_management() {}

// PENDING(rob): not built yet; nothing is created.
void create_short_replay_store() {}
// PENDING(rob): not built yet; nothing to destroy.
void destroy_short_replay_store() {}

// PENDING(rob): not built yet; nothing is created.
void create_short_replay() {}
// PENDING(rob): not built yet; nothing to destroy.
void destroy_short_replay() {}

#include "arcade/src/rob/rob_mot_tbl.h"

// PENDING(rob): no fighter motion table yet; nothing is requested.
void request_load_rob_mot_tbl() {}
// PENDING(rob): no fighter motion table yet.
void release_rob_mot_tbl() {}

#include "arcade/src/rob/rob_load.h"

// PENDING(rob): no fighter loader yet; nothing opens.
void TaskRobLoad::start() {}
// PENDING(rob): no fighter loader yet; nothing is requested.
void TaskRobLoad::reset_requests() {}
// PENDING(rob): no fighter loader yet; nothing to end.
void TaskRobLoad::end() {}

#include "arcade/src/rob/rob_management.h"

// PENDING(rob): no fighter yet; no counts.
int16_t RobImpl::get_combat_counter(int32_t) const { return 0; }
namespace {
// Until the fighter manager exists these stand for the two fighters of a match.
RobManagement g_rob_management_stand_in;
RobImpl g_rob_stand_in[2];
}  // namespace

// PENDING(rob): no fighter manager yet; two stand-in fighters keep their match option.
RobImpl* RobManagement::get_rob(int32_t side) { return side == 0 || side == 1 ? &g_rob_stand_in[side] : nullptr; }
// PENDING(rob): no fighter manager yet; a stand-in whose calls answer for two placeholder fighters.
RobManagement* get_rob_management() { return &g_rob_management_stand_in; }
// PENDING(rob): no fighter manager yet; no slot is taken.
int32_t RobManagement::entry_rob(int32_t, const RobStartPos*, int32_t) { return -1; }
// PENDING(rob): no fighter tasks yet.
void RobManagement::close_rob_tasks() {}
// PENDING(rob): no fighter chain yet; it answers running so that a match goes on.
bool RobManagement::is_rob_task_running() { return true; }
// PENDING(rob): always two fighters.
int32_t RobManagement::get_fighter_count() { return 2; }
// PENDING(rob): no fighter yet; no character.
int32_t RobManagement::get_chara_id(int32_t) { return 21; }
// PENDING(rob): no fighter yet; the default vitality.
int16_t RobManagement::get_vitality(int32_t) { return 221; }
// PENDING(rob): no fighter yet; nobody is down.
bool RobManagement::get_state_flag2(int32_t) { return false; }
// PENDING(rob): no fighter yet; none is free, so every round is judged at once.
int32_t RobManagement::is_rob_free(int32_t) { return 0; }
// PENDING(rob): no fighter yet; no equipment work.
RobItemWork* RobManagement::get_rob_item(int32_t) { return nullptr; }
// PENDING(rob): no fighter yet.
void RobManagement::set_rob_active(int32_t, bool) {}
// PENDING(rob): no controllers yet.
void RobManagement::set_control_mode(int32_t) {}
// PENDING(rob): no controllers yet.
void RobManagement::set_cpu_mode() {}
// PENDING(rob): no fighter yet.
void RobManagement::set_damage_lock_all() {}
// PENDING(rob): no equipment yet.
void RobManagement::equip_items(int32_t, const int32_t*, const PlayerRecord*) {}
// PENDING(rob): no equipment yet.
void RobManagement::equip_items_simple(int32_t, const int32_t*, const void*) {}
// PENDING(rob): no placement yet.
void RobManagement::set_round_start(int32_t, int32_t, int16_t, int16_t) {}
// PENDING(rob): no placement yet.
void RobManagement::set_start_positions(const RobStartPos*, const RobStartPos*) {}
// PENDING(rob): no placement yet.
void RobManagement::set_start_position(int32_t, const RobStartPos*) {}
// PENDING(rob): no match clock yet.
void rob_vs_time_reset() {}
// PENDING(rob): no short replay yet.
void short_replay_start(int32_t) {}
// PENDING(rob): no short replay yet.
void short_replay_clear() {}
// PENDING(rob): no short replay yet.
void short_replay_reset() {}
// PENDING(rob): no short replay yet.
void short_replay_set_record() {}
// PENDING(rob): no short replay yet.
void short_replay_set_play_plain() {}
// PENDING(rob): no short replay yet.
void short_replay_play_last(int32_t) {}
// PENDING(rob): no short replay yet; it never plays.
int32_t short_replay_get_state() { return 0; }
// PENDING(rob): no fighter sounds yet.
void stop_rob_sounds() {}

// PENDING(rob): nothing constructed at load yet; to build: the two colours of the fighter display.
void static_objects_rob_display() {}
// PENDING(rob): nothing constructed at load yet; to build: the TaskRobLoad task ("ROB LOAD") and the two fighter-management records.
void static_objects_rob_load() {}
// PENDING(rob): nothing constructed at load yet; to build: the File request of the fighter motion table.
void static_objects_rob_mot_tbl() {}

#include "arcade/src/rob/rob_yarare.h"

// PENDING(rob): no hit-reaction table yet; every type is out of range.
const int32_t* get_yarare_entry(int32_t, int32_t) { return nullptr; }

#include "arcade/src/rob/rob_sound.h"
#include "arcade/src/sound/sound.h"

// PENDING(rob): the fighter sound is not built yet; this one line is already its whole behaviour.
uint32_t play_rob_se(const char* cue_name) { return play_sound_port(2, cue_name); }
