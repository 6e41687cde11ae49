// Placeholders of the items, equipment and customize until it exists.
#include "arcade/src/item/item_systems.h"

// PENDING(item): not built yet; nothing is created.
void create_item_table() {}
// PENDING(item): not built yet; nothing to destroy.
void destroy_item_table() {}

// PENDING(item): not built yet; nothing is created.
void create_item_group_index() {}
// PENDING(item): not built yet; nothing to destroy.
void destroy_item_group_index() {}

// PENDING(item): not built yet; nothing is created.
void create_item_scratch() {}
// PENDING(item): not built yet; nothing to destroy.
void destroy_item_scratch() {}

// PENDING(item): not built yet; nothing is created.
void create_chritm_tables() {}
// PENDING(item): not built yet; nothing to destroy.
void destroy_chritm_tables() {}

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

#include "arcade/src/item/chritm_table.h"
#include "arcade/src/item/equip_rules.h"
#include "arcade/src/item/item_tex_size.h"

// PENDING(item): no character item tables yet.
void chritm_tables_set_names() {}
// PENDING(item): no character item tables yet; nothing is requested.
void chritm_tables_request() {}
// PENDING(item): no character item tables yet; nothing is left to parse.
bool chritm_tables_parse() { return false; }
// PENDING(item): no character item tables yet.
void chritm_tables_release() {}
// PENDING(item): no character item tables yet; no character has one.
const RobItemTableInfo* chritm_table_of(int32_t) { return nullptr; }
// PENDING(item): no character item tables yet; no items.
uint32_t chritm_table_item_count(int32_t) { return 0; }
// PENDING(item): no character item tables yet; no entries.
RobItemTableEntry* chritm_table_entries(int32_t) { return nullptr; }
// PENDING(item): no character item tables yet; the list stays as it is.
void chritm_table_apply_info(int32_t, std::vector<uint32_t>&) {}
// PENDING(item): no character item tables yet; no entry.
const RobItemTableEntry* rob_item_entry(int32_t, int32_t) { return nullptr; }
// PENDING(item): no character item tables yet; no slot.
int32_t rob_item_slot(int32_t, int32_t) { return -1; }
// PENDING(item): no character item tables yet; no part group.
int32_t rob_item_part_group(int32_t, int32_t) { return -1; }
// PENDING(item): no character item tables yet; the list stays as it is (emptied when asked).
void rob_item_node_transforms(int32_t, int32_t, std::vector<RobItemNodeTransform>& list, bool clear)
{
    if (clear) list.clear();
}
// PENDING(item): no character item tables yet; every slot counts as required.
bool rob_item_slot_required(int32_t, int32_t) { return true; }
// PENDING(item): no equip rules yet; every list passes unchanged.
bool item_equip_validate(int32_t, int32_t, int32_t*, const PlayerRecord*) { return true; }
// PENDING(item): no texture size table yet.
uint32_t item_texture_size(int32_t, int32_t) { return 0; }
// PENDING(item): no texture size table yet.
uint32_t costume_texture_size(int32_t, const int32_t*) { return 0; }
// PENDING(item): no game item table yet.
void item_table_reset() {}
// PENDING(item): no game item table yet; nothing is requested.
void item_table_request() {}
// PENDING(item): no game item table yet; no work remains.
bool item_table_poll() { return false; }
// PENDING(item): no game item table yet.
void item_table_release_loader() {}
// PENDING(item): no game item table yet.
void item_table_release() {}
// PENDING(item): no game item table yet; no character has a net-attribute text.
const char* gm_itm_net_attr_bits(int32_t) { return nullptr; }
// PENDING(item): no item group index yet.
void item_group_index_build() {}

// PENDING(item): nothing constructed at load yet; to build: the item-owner record.
void static_objects_item_owner() {}
// PENDING(item): nothing constructed at load yet; to build: the customize::ItemMain task ("CUST_MAIN").
void static_objects_customize() {}

#include "arcade/src/item/item_rewards.h"

// PENDING(item): no item ownership yet; nothing is granted.
int32_t item_grant(PlayerRecord*, int32_t, int32_t) { return 0; }
// PENDING(item): no item counters yet; the first counter kind.
int32_t item_counter_kind(int32_t) { return 6; }
// PENDING(item): no item counters yet; nothing is added.
int32_t item_counter_by_kind(PlayerRecord*, int32_t, int32_t) { return 0; }
// PENDING(item): no item counters yet; nothing is added.
int32_t item_counter_by_index(PlayerRecord*, int32_t, int32_t) { return 0; }
// PENDING(item): no unlock table yet; no step.
int32_t item_unlock_steps(const PlayerRecord*, int32_t) { return -1; }
// PENDING(item): no unlock table yet; nothing is granted.
int32_t item_unlock_by_count(PlayerRecord*, int32_t) { return -1; }
// PENDING(item): no costume unlock yet.
bool item_unlock_costume(PlayerRecord*, int32_t, int32_t) { return false; }
// PENDING(item): no reward state yet; no reward applies.
bool item_reward_ready(PlayerRecord*, int32_t) { return false; }
// PENDING(item): no reward state yet; no reward applies.
bool item_reward_ready_row(PlayerRecord*, int32_t) { return false; }
// PENDING(item): no ownership test yet; every costume is owned.
bool costume_owned_by(int32_t, const PlayerRecord*) { return true; }

#include "arcade/src/item/rob_item.h"

// PENDING(item): no item table yet; no items.
int32_t gm_itm_chara_item_count(int32_t) { return 0; }
// PENDING(item): no item table yet; no items.
const GmItmCharaItem* gm_itm_chara_items(int32_t) { return nullptr; }
// PENDING(item): no item table yet; no voice lines.
int32_t gm_itm_chara_voice_count(int32_t) { return 0; }
// PENDING(item): no item table yet; no voice lines.
const GmItmVoice* gm_itm_chara_voices(int32_t) { return nullptr; }
// PENDING(item): no item owner yet; nothing to clear.
void reset_item_owner_state() {}

// PENDING(item): no reward table yet; no grant applies.
bool grant_items_after_game(PlayerRecord*, PlayerRecord*, bool, bool) { return false; }

#include "arcade/src/item/rob_item.h"

// PENDING(item): no item scratch yet.
void item_scratch_clear() {}

// PENDING(item): no item table yet; every item costs nothing.
int32_t item_point_cost(int32_t, int32_t) { return 0; }

#include "arcade/src/item/item_rewards.h"

// PENDING(item): no item owner yet; ownership is inactive.
bool item_owner_enabled() { return false; }
// PENDING(item): no item owner yet.
uint8_t item_owner_player() { return 0; }
// PENDING(item): no item owner yet.
uint8_t item_owner_flag() { return 0; }
// PENDING(item): no item rewards yet.
int32_t item_reward_value(int32_t) { return 0; }
// PENDING(item): no item rewards yet.
int32_t item_reward_value2(int32_t) { return 0; }
