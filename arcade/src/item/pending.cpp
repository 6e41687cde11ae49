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

// PENDING(item): nothing constructed at load yet; to build: the item-owner record.
void static_objects_item_owner() {}
// PENDING(item): nothing constructed at load yet; to build: the customize::ItemMain task ("CUST_MAIN").
void static_objects_customize() {}

#include "arcade/src/item/rob_item.h"


#include "arcade/src/item/rob_item.h"

// PENDING(item): no item scratch yet.
void item_scratch_clear() {}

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
