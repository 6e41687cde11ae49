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
// PENDING(rob): no fighter manager yet; every slot is free.
RobImpl* RobManagement::get_rob(int32_t) { return nullptr; }
// PENDING(rob): no fighter manager is created yet.
RobManagement* get_rob_management() { return nullptr; }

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
