// Placeholders of the fighter simulation until it exists.
#include "arcade/src/rob/rob_systems.h"

// PENDING(rob): not built yet; nothing is created.
void create_short_replay_store() {}
// PENDING(rob): not built yet; nothing to destroy.
void destroy_short_replay_store() {}

// PENDING(rob): not built yet; nothing is created.
void create_short_replay() {}
// PENDING(rob): not built yet; nothing to destroy.
void destroy_short_replay() {}

// PENDING(rob): nothing constructed at load yet; to build: the two colours of the fighter display.
void static_objects_rob_display() {}

#include "arcade/src/rob/rob_sound.h"
#include "arcade/src/sound/sound.h"

// PENDING(rob): the fighter sound is not built yet; this one line is already its whole behaviour.
uint32_t play_rob_se(const char* cue_name) { return play_sound_port(2, cue_name); }

// PENDING(rob): the sound sets are not built yet; no effect has a name.
void play_rob_se_by_id(int32_t) {}

#include "arcade/src/rob/rob_impl.h"

// PENDING(rob): the fighter voice is not built yet; nothing plays.
void RobImpl::play_voice(int32_t) {}
// PENDING(rob): the per-character names are not built yet; none is found.
const char* RobImpl::find_chara_anim_name(int32_t) const { return nullptr; }

#include "arcade/src/rob/rob_disp.h"

// PENDING(rob): fighter display does not enter objects yet.
void rob_disp_set_stage_entry_bytes(uint8_t, uint8_t) {}

#include "arcade/src/rob/rob_management.h"

// PENDING(rob): no fighter sound ports to stop yet.
void stop_rob_sounds() {}

#include "arcade/src/rob/short_replay.h"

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


#include "arcade/src/rob/rob_chara_data.h"

// PENDING(rob): the stance records are not built yet; no record has a kind.
int32_t get_kamae_record_kind(const RobKamaeRecord*) { return 0; }

#include "arcade/src/rob/rob_management.h"
#include "arcade/src/rob/short_replay.h"

// PENDING(rob): the match clock is not set from outside yet; it runs on.
void rob_vs_time_set(int32_t) {}
// PENDING(rob): no short replay yet; it has no length.
int32_t short_replay_length() { return 0; }
