// The equipment work of a fighter.
#pragma once

#include <cstdint>

// PENDING(item): only the fields that the fighter core and its loader use until the equipment
// work exists: the character it was set up for and the 24 equipment item ids.
struct RobItemWork {
    int32_t chara_id = 21;
    int32_t item_ids[24] = {};
};

// The object loads of a fighter's equipment.
class RobItemRequest {
public:
    // Requests the objects of the items that changed since the last request.
    static void request_objsets(RobItemWork* work);
    // True while any of them is still loading.
    static bool poll_objsets(const RobItemWork* work);
    static void release_all(RobItemWork* work);
    // Releases only the objects of the items that changed.
    static void release_changed(RobItemWork* work);
};
