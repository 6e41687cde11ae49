// Placeholders of the fighter simulation until it exists.
#include "arcade/src/rob/rob_systems.h"

#include "arcade/src/rob/rob_impl.h"

// PENDING(rob): the per-character names are not built yet; none is found.
const char* RobImpl::find_chara_anim_name(int32_t) const { return nullptr; }

#include "arcade/src/rob/rob_chara_data.h"

// PENDING(rob): the stance records are not built yet; no record has a kind.
int32_t get_kamae_record_kind(const RobKamaeRecord*) { return 0; }

