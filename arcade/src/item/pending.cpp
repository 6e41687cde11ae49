// Placeholders of the items, equipment and customize until it exists.
#include "arcade/src/item/item_systems.h"

// PENDING(item): not built yet; nothing is created.
void create_item_scratch() {}
// PENDING(item): not built yet; nothing to destroy.
void destroy_item_scratch() {}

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

#include "arcade/src/item/rob_item.h"

// PENDING(item): no item scratch yet.
void item_scratch_clear() {}

#include "arcade/src/item/customize_card.h"

// PENDING(item): no costume labels yet.
int32_t item_text_id(int32_t, int32_t) { return 0; }
