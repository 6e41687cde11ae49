// Placeholders of the items, equipment and customize until it exists.
#include "arcade/src/item/item_systems.h"

// PENDING(item): not built yet; nothing is created.
void create_item_scratch() {}
// PENDING(item): not built yet; nothing to destroy.
void destroy_item_scratch() {}

// PENDING(item): not built yet; nothing is created.
void create_word_item_maps() {}
// PENDING(item): not built yet; nothing to destroy.
void destroy_word_item_maps() {}

// PENDING(item): not built yet; nothing is created.
void create_item_id_maps() {}
// PENDING(item): not built yet; nothing to destroy.
void destroy_item_id_maps() {}

// PENDING(item): not built yet; nothing is created.
void create_rob_item_texchange() {}
// PENDING(item): not built yet; nothing to destroy.
void destroy_rob_item_texchange() {}

// PENDING(item): not built yet; nothing is created.
void create_rob_item_maps() {}
// PENDING(item): not built yet; nothing to destroy.
void destroy_rob_item_maps() {}

// PENDING(item): not built yet; nothing is created.
void create_customize_menu_task() {}
// PENDING(item): not built yet; nothing to destroy.
void destroy_customize_menu_task() {}

// PENDING(item): not built yet; nothing is created.
void create_customize_mode() {}
// PENDING(item): not built yet; nothing to destroy.
void destroy_customize_mode() {}

// PENDING(item): not built yet; nothing is created.
void create_sel_part_menu_task() {}
// PENDING(item): not built yet; nothing to destroy.
void destroy_sel_part_menu_task() {}

// PENDING(item): not built yet; nothing is created.
void create_costume_menu_task() {}
// PENDING(item): not built yet; nothing to destroy.
void destroy_costume_menu_task() {}

// PENDING(item): not built yet; nothing is created.
void create_base_window_task() {}
// PENDING(item): not built yet; nothing to destroy.
void destroy_base_window_task() {}

#include "arcade/src/item/input_hub_stub.h"

// PENDING(item): the absent input source has nothing to set up.
void input_hub_stub_init() {}
// PENDING(item): the absent input source has nothing to update.
void input_hub_stub_update() {}
// PENDING(item): the absent input source has nothing to end.
void input_hub_stub_end() {}
// PENDING(item): the absent input source reports no input.
bool input_hub_stub_test(InputSourceRecord*, int32_t) { return false; }
// PENDING(item): the absent input source answers no.
bool input_extra_source_stub(uint32_t, int32_t) { return false; }

// PENDING(item): nothing constructed at load yet; to build: the customize::ItemMain task ("CUST_MAIN").
void static_objects_customize() {}

#include "arcade/src/item/rob_item.h"

// PENDING(item): the work's 24 ids until the equipment work exists.
bool RobItemWork::has_item(const RobItemWork* work, int32_t item)
{
    if (!work) return false;
    for (int32_t id : work->item_ids)
        if (id == item) return true;
    return false;
}

#include "arcade/src/item/rob_item.h"
#include "arcade/src/rob/rob_disp.h"
#include "arcade/src/rob/rob_management.h"

// PENDING(item): no equipment objects yet; nothing is requested, loading or released.
void RobItemRequest::request_objsets(RobItemWork*) {}
bool RobItemRequest::poll_objsets(const RobItemWork*) { return false; }
void RobItemRequest::release_all(RobItemWork*) {}
void RobItemRequest::release_changed(RobItemWork*) {}
// PENDING(item): no equipment layer yet; the fighter keeps its body parts, whose shadow casters
// are merged again.
void RobItemWork::apply_equip(int32_t player)
{
    RobManagement* rm = get_rob_management();
    if (RobDisp* disp = rm ? rm->get_rob_disp(player) : nullptr) disp->rebuild();
}
// PENDING(item): no equipment layer yet; the ids are only kept in the work.
void RobItemWork::set_equip(int32_t chara, const int32_t* ids, RobItemWork* work, const void*)
{
    if (!work || !ids) return;
    work->chara_id = chara;
    for (int32_t i = 0; i < 24; ++i) work->item_ids[i] = ids[i];
}
// PENDING(item): no item scratch yet.
void item_scratch_clear() {}
