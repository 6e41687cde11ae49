// Placeholders of the items, equipment and customize until it exists.
#include "arcade/src/item/item_systems.h"

// PENDING(item): not built yet; nothing is created.
void create_item_scratch() {}
// PENDING(item): not built yet; nothing to destroy.
void destroy_item_scratch() {}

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


#include "arcade/src/item/rob_item.h"

// PENDING(item): no item scratch yet.
void item_scratch_clear() {}

#include "arcade/src/item/customize_mode.h"

// PENDING(item): the customize mode is not built yet; it finishes at once.
bool CustomizeMode::init() { return true; }
// PENDING(item): the customize mode is not built yet; it finishes at once.
bool CustomizeMode::ctrl() { return true; }
// PENDING(item): the customize mode is not built yet; it finishes at once.
bool CustomizeMode::dest() { return true; }
#include "arcade/src/item/customize_card.h"

// PENDING(item): no customize cards yet; none.
const uint8_t* get_customize_card(int32_t, int32_t) { return nullptr; }
// PENDING(item): no costume labels yet.
int32_t item_text_id(int32_t, int32_t) { return 0; }

#include "arcade/src/item/customize_mode.h"

// PENDING(item): no customize menu yet; it does not start.
Task* open_customize_menu() { return nullptr; }
// PENDING(item): no customize menu yet; the entry is not kept.
void set_customize_menu_value(int32_t) {}
// PENDING(item): no customize menu yet; never decided.
bool customize_menu_result() { return false; }
// PENDING(item): no customize menu yet; nothing to clear.
void reset_customize_menu_decided() {}
