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

#include "arcade/src/item/equip_rules.h"
#include "arcade/src/item/item_tex_size.h"

// PENDING(item): no equip rules yet; every list passes unchanged.
bool item_equip_validate(int32_t, int32_t, int32_t*, const PlayerRecord*) { return true; }
// PENDING(item): no texture size table yet.
uint32_t item_texture_size(int32_t, int32_t) { return 0; }
// PENDING(item): no texture size table yet.
uint32_t costume_texture_size(int32_t, const int32_t*) { return 0; }

// PENDING(item): nothing constructed at load yet; to build: the item-owner record.
void static_objects_item_owner() {}
// PENDING(item): nothing constructed at load yet; to build: the customize::ItemMain task ("CUST_MAIN").
void static_objects_customize() {}

#include "arcade/src/item/rob_item.h"


#include "arcade/src/item/rob_item.h"

// PENDING(item): no item scratch yet.
void item_scratch_clear() {}

#include "arcade/src/item/item_systems.h"
#include "arcade/src/item/item_table.h"

// PENDING(item): no game item table yet; nothing is created.
void create_item_table() {}
// PENDING(item): no game item table yet; nothing to destroy.
void destroy_item_table() {}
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
// PENDING(item): no game item table yet; no lists.
const CapsuleItem* gm_itm_capsule_list(int32_t) { return nullptr; }
int64_t gm_itm_capsule_count(int32_t) { return 0; }
const RankupItem* gm_itm_rankup_list(int32_t) { return nullptr; }
int64_t gm_itm_rankup_count(int32_t) { return 0; }
const CapItem* gm_itm_cap_list(int32_t) { return nullptr; }
int64_t gm_itm_cap_count(int32_t) { return 0; }
const CapItem* gm_itm_terminal_list(int32_t) { return nullptr; }
int64_t gm_itm_terminal_count(int32_t) { return 0; }
const TalkItem* gm_itm_chara_voices(int32_t) { return nullptr; }
int64_t gm_itm_chara_voice_count(int32_t) { return 0; }
const Auth3dItem* gm_itm_auth_3d_list(int32_t) { return nullptr; }
int64_t gm_itm_auth_3d_count(int32_t) { return 0; }
const BranchItem* gm_itm_branch_list(int32_t) { return nullptr; }
int64_t gm_itm_branch_count(int32_t) { return 0; }
const ColorItem* gm_itm_color_list(int32_t) { return nullptr; }
int64_t gm_itm_color_count(int32_t) { return 0; }
const ExItem* gm_itm_ex_list(int32_t) { return nullptr; }
int64_t gm_itm_ex_count(int32_t) { return 0; }
const gm_itm::ItemGroupData* gm_itm_group_list(int32_t) { return nullptr; }
int64_t gm_itm_group_count(int32_t) { return 0; }
const gm_itm::WordItemData* gm_itm_word_list(int32_t) { return nullptr; }
int64_t gm_itm_word_count(int32_t) { return 0; }
const CapsuleItem* gm_itm_premium_capsule_list(int32_t) { return nullptr; }
int64_t gm_itm_premium_capsule_count(int32_t) { return 0; }
// PENDING(item): no game item table yet; no character has a net-attribute text.
const char* gm_itm_net_attr_bits(int32_t) { return nullptr; }
// PENDING(item): no game item table yet.
int32_t gm_itm_chara_count() { return 21; }
// PENDING(item): no symbol list yet; no text names a symbol.
int32_t item_symbol_lookup(const std::string&) { return kItemSymbolNone; }

// PENDING(item): no item group index yet; nothing is created.
void create_item_group_index() {}
// PENDING(item): no item group index yet; nothing to destroy.
void destroy_item_group_index() {}
// PENDING(item): no item group index yet.
void item_group_index_build() {}
// PENDING(item): no item group index yet; no item is excluded.
bool item_group_excluded(int32_t, int32_t) { return false; }
// PENDING(item): no item group index yet; nothing to dump.
void item_group_index_dump() {}

#include "arcade/src/item/item_rewards.h"

// PENDING(item): no item ownership yet; nothing is owned, granted or unlocked.
bool item_owned(const PlayerRecord*, int32_t) { return false; }
// PENDING(item): no item ownership yet; every costume counts as complete.
bool item_costume_complete(const PlayerRecord*, int32_t, int32_t) { return true; }
void item_history_push(PlayerRecord*, int32_t, int64_t, int32_t) {}
int32_t item_grant(PlayerRecord*, int32_t, int32_t) { return 0; }
int32_t item_unlock_costume(PlayerRecord*, int32_t, int32_t) { return 0; }
int32_t rankup_next_value(const PlayerRecord*, int32_t) { return -1; }
int32_t item_unlock_by_count(PlayerRecord*, int32_t) { return -1; }
// PENDING(item): no capsules yet; nothing can be drawn.
int32_t capsule_owned_count(const PlayerRecord*) { return 0; }
int32_t capsule_rarity_of(int32_t, int32_t) { return -1; }
int32_t capsule_costume_list(const PlayerRecord*, int32_t, int32_t*) { return 0; }
bool capsule_candidate(const PlayerRecord*, int32_t, const CapsuleItem&, int32_t, int32_t, const int32_t*, int32_t)
{
    return false;
}
bool premium_costume_candidate(const PlayerRecord*, int32_t, const CapsuleItem&, int32_t, int32_t, int32_t)
{
    return false;
}
int32_t capsule_draw(const PlayerRecord*, int32_t, int32_t, int32_t) { return 0; }
int32_t premium_capsule_draw(const PlayerRecord*, int32_t, int32_t, int32_t) { return 0; }
bool item_capsule_exhausted(const PlayerRecord*, int32_t, int32_t) { return true; }
bool premium_capsule_exhausted(const PlayerRecord*, int32_t, int32_t) { return true; }
int32_t premium_capsule_rarity_of(int32_t, int32_t) { return -1; }
int32_t capsule_grant_by_type(PlayerRecord*, int32_t) { return 0; }
int32_t premium_capsule_grant_by_type(PlayerRecord*, int32_t) { return 0; }
int32_t net_capsule_grant(PlayerRecord*, int32_t) { return 0; }
// PENDING(item): no reward counters yet; nothing is added.
int32_t item_kind_counter(int32_t) { return 4; }
int32_t item_counter_kind(int32_t) { return 10; }
int32_t item_counter_add(PlayerRecord*, int32_t, int32_t) { return 0; }
int32_t item_counter_add_by_kind(PlayerRecord*, int32_t, int32_t) { return 0; }
int32_t item_counter_add_by_type(PlayerRecord*, int32_t, int32_t) { return 0; }
// PENDING(item): no match reward yet; never active.
void ItemOwnerState::reset() {}
void ItemOwnerState::pick_item(int32_t, const PlayerRecord*) {}
ItemOwnerState* get_item_owner_state() { return nullptr; }
void reset_item_owner_state() {}
bool item_reward_draw(PlayerRecord*, PlayerRecord*, bool, bool) { return false; }
void item_owner_start(int32_t, int32_t, int32_t, int32_t, uint8_t, uint8_t) {}
void item_owner_set_row(int32_t, int32_t, uint8_t) {}
void item_owner_set_mode(int32_t, int32_t, int32_t) {}
bool item_reward_grant(PlayerRecord*, int32_t) { return false; }
bool item_reward_grant_share(PlayerRecord*, int32_t) { return false; }
int32_t item_stub_a() { return 0; }
int32_t item_stub_b() { return 0; }
void item_stub_c() {}
void item_stub_d(int32_t) {}
void item_stub_e() {}
void item_stub_f() {}
int32_t item_query_stub() { return 0; }
int32_t item_query_stub2() { return 0; }
bool item_owner_enabled() { return false; }
uint8_t item_reward_consolation() { return 0; }
int32_t item_reward_value(int32_t) { return 0; }
int32_t item_reward_kind(int32_t) { return -1; }
bool item_reward_pending() { return false; }
uint8_t item_reward_level() { return 0; }
int32_t item_reward_row(int32_t) { return -1; }
int32_t item_reward_preset_row(int32_t) { return -1; }
bool item_reward_won(int32_t) { return false; }
int32_t item_reward_chance() { return 10; }
int32_t item_reward_granted_kind(int32_t) { return -1; }
int32_t item_reward_granted_value(int32_t) { return 0; }
int32_t item_reward_draw_row(int32_t) { return -1; }
int32_t item_reward_mode() { return 0; }
int32_t item_reward_weight(int32_t, int32_t) { return 0; }
int32_t item_reward_row_count() { return 5; }
