// The equipment work of a fighter.
#pragma once

#include <cstdint>

// PENDING(item): only the fields that the fighter core and its loader use until the equipment
// work exists: the character it was set up for and the 24 equipment item ids.
struct RobItemWork {
    int32_t chara_id = 21;
    int32_t item_ids[24] = {};
};
