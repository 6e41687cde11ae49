// The equipment work of a fighter and the object loads of its equipment.
#pragma once

#include <cstdint>

// PENDING(item): only the fields that the fighter core and its loader use until the equipment
// work exists: the character it was set up for and the 24 equipment item ids.
class RobItemWork {
public:
    int32_t chara_id = 21;
    int32_t item_ids[24] = {};

    // Stores the character's 24 equipment ids into the work, with the name-plate or equip
    // record they were chosen with.
    static void set_equip(int32_t chara, const int32_t* ids, RobItemWork* work, const void* plate_or_equip);
    // Whether one of the fighter's 24 equipment ids is the item.
    static bool has_item(const RobItemWork* work, int32_t item);
    // Dresses the fighter of the player from the equipment and rebuilds its display's merged
    // shadow casters.
    void apply_equip(int32_t player);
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

// Clears the item scratch before an equipment list is checked.
void item_scratch_clear();
