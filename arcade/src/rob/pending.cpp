// Placeholders of the fighter simulation until it exists.
#include "arcade/src/rob/rob_systems.h"

#include "arcade/src/rob/rob_impl.h"

// PENDING(rob): the per-character names are not built yet; none is found.
const char* RobImpl::find_chara_anim_name(int32_t) const { return nullptr; }
// PENDING(rob): the fight camera's motion rules are not built yet; it may always turn.
int32_t RobImpl::is_special_motion() const { return 0; }
// PENDING(rob): the throw's placement matrix is not built yet; there is none.
const prj::vecmath::Matrix4f* RobImpl::get_shadow_record() const { return nullptr; }

#include "arcade/src/rob/rob_chara_data.h"

// PENDING(rob): the stance records are not built yet; no record has a kind.
int32_t get_kamae_record_kind(const RobKamaeRecord*) { return 0; }

#include "arcade/src/rob/short_replay.h"

// PENDING(rob): no replay status yet; the short-replay flag reads clear.
bool short_replay_get_flag14() { return false; }
