// Item ownership of a player record (the 2000-bit item set, the item history, the reward
// counters), costume and rank-up unlocks, the capsule draws and the match reward.
#pragma once

#include <cstdint>

class PlayerRecord;
struct CapsuleItem;

// Causes of an item history entry.
constexpr int32_t kItemCauseMatchReward = 1;
constexpr int32_t kItemCauseRankup = 2;
constexpr int32_t kItemCauseBookkeeping = 12;

// ---- Ownership and unlocks ----

// Whether the record owns item n (1 to 1999); false outside that range.
bool item_owned(const PlayerRecord* record, int32_t item);
// True when costume is 0 to 9 and every nonzero item of the character's costume row is owned.
bool item_costume_complete(const PlayerRecord* record, int32_t chara, int32_t costume);
// Pushes {item, time, cause} as the newest of the ten history entries.
void item_history_push(PlayerRecord* record, int32_t item, int64_t time, int32_t cause);
// Sets the item's bit with a history entry stamped with the network time; the item, or 0 when
// nothing was granted (outside 1 to 1999, no network time, already owned).
int32_t item_grant(PlayerRecord* record, int32_t item, int32_t cause);
// Sets every item of the record character's costume with one history entry; 1, or 0 when
// nothing was unlocked.
int32_t item_unlock_costume(PlayerRecord* record, int32_t costume, int32_t cause);
// The value of the first rank-up entry not owned within the steps a count reaches; -1 when none.
int32_t rankup_next_value(const PlayerRecord* record, int32_t count);
// Unlocks every rank-up entry within the steps a count reaches; the value of the first entry
// that became owned, or -1.
int32_t item_unlock_by_count(PlayerRecord* record, int32_t count);

// ---- Capsules ----

// Capsule items of the record character that the record owns.
int32_t capsule_owned_count(const PlayerRecord* record);
// The capsule rarity of a character's item; -1 when not listed.
int32_t capsule_rarity_of(int32_t chara, int32_t item);
// The costumes that restrict a capsule draw: {0, 1, then each complete costume 2 to 9}; the
// count, 0 (no restriction) when all eight extra costumes are complete.
int32_t capsule_costume_list(const PlayerRecord* record, int32_t chara, int32_t* costumes);
// Whether an entry of the capsule list may be drawn for the record (wanted rarity -1: any).
bool capsule_candidate(const PlayerRecord* record, int32_t chara, const CapsuleItem& entry, int32_t rarity_cap,
                       int32_t wanted_rarity, const int32_t* costumes, int32_t costume_count);
// The premium list's further rule: an item of one of the character's costume rows 0 to 9.
bool premium_costume_candidate(const PlayerRecord* record, int32_t chara, const CapsuleItem& entry,
                               int32_t rarity_cap, int32_t wanted_rarity, int32_t costume_count);
// A uniform draw among the candidates (random stream 2); the item, or 0 when none.
int32_t capsule_draw(const PlayerRecord* record, int32_t chara, int32_t rarity_cap, int32_t wanted_rarity);
int32_t premium_capsule_draw(const PlayerRecord* record, int32_t chara, int32_t rarity_cap, int32_t wanted_rarity);
// True when no capsule candidate is left for the record character.
bool item_capsule_exhausted(const PlayerRecord* record, int32_t rarity_cap, int32_t wanted_rarity);
bool premium_capsule_exhausted(const PlayerRecord* record, int32_t rarity_cap, int32_t wanted_rarity);
int32_t premium_capsule_rarity_of(int32_t chara, int32_t item);
// Developer draws by result type (0 to 5) and their grant.
int32_t capsule_grant_by_type(PlayerRecord* record, int32_t type);
int32_t premium_capsule_grant_by_type(PlayerRecord* record, int32_t type);
int32_t net_capsule_grant(PlayerRecord* record, int32_t cause);

// ---- Counters ----

// Reward kind 6 to 9 to counter 0 to 3 (4: none), and back (10: none).
int32_t item_kind_counter(int32_t kind);
int32_t item_counter_kind(int32_t counter);
// Adds to a reward counter (0 to 3) without passing 65535; the amount added.
int32_t item_counter_add(PlayerRecord* record, int32_t counter, int32_t amount);
int32_t item_counter_add_by_kind(PlayerRecord* record, int32_t kind, int32_t amount);
int32_t item_counter_add_by_type(PlayerRecord* record, int32_t type, int32_t amount);

// ---- Match reward ----

// The reward state of one match: drawn at its set-up, granted at its end.
struct ItemOwnerState {
    uint8_t active;
    uint8_t consolation;
    uint8_t preset;
    uint8_t has_card[2];
    uint8_t won[2];
    uint8_t params_loaded;
    int32_t owned_count[2];
    uint8_t exhausted[2];
    int32_t row[2];
    int32_t value[2];
    int32_t kind[2];
    int32_t chance;
    uint16_t weights_p[5];
    uint16_t weights_q[5];
    uint16_t weights_r[5];
    uint16_t divisors[5];
    uint16_t points[4];
    uint16_t reserved_a;
    uint16_t premium_points[4];
    uint16_t points_b[4];
    uint16_t consolation_chance;
    int32_t preset_row[2];
    uint8_t four_rows;
    int32_t mode5_row;
    int32_t mode5_value;
    int32_t mode;
    uint8_t preset_level;
    uint8_t reserved_b;
    uint8_t level;
    int32_t pending_row;
    int32_t reserved_c[10];
    int32_t granted_kind[2];
    int32_t granted_value[2];
    int32_t draw_row[2];

    void reset();
    // Draws an item reward for the side (kind: its rarity; 9 with points[3] when none is left).
    void pick_item(int32_t side, const PlayerRecord* record);
    // One uniform draw among the capsule candidates: the item becomes the side's value and its
    // capsule rarity the side's kind; false (nothing stored) when no candidate is left.
    bool item_reward_draw_item(int32_t side, const PlayerRecord* record, int32_t rarity_cap, int32_t wanted_rarity);
};

// The resident reward state.
ItemOwnerState* get_item_owner_state();

void reset_item_owner_state();
// The lottery at the set-up of an arcade match; true when a reward row was drawn.
bool item_reward_draw(PlayerRecord* record0, PlayerRecord* record1, bool no_reward, bool card_check);
// Presets the result of a recorded match.
void item_owner_start(int32_t kind0, int32_t kind1, int32_t value0, int32_t value1, uint8_t consolation,
                      uint8_t level);
void item_owner_set_row(int32_t ignored, int32_t row, uint8_t four_rows);
// Developer mode set-up (modes 3, 4, 5).
void item_owner_set_mode(int32_t mode, int32_t mode5_row, int32_t mode5_value);
// The grant at match end: the side's own reward, or the shared part of the other side's.
bool item_reward_grant(PlayerRecord* record, int32_t side);
bool item_reward_grant_share(PlayerRecord* record, int32_t row);

// Match-flow hooks without effect.
int32_t item_stub_a();
int32_t item_stub_b();
void item_stub_c();
void item_stub_d(int32_t value);
void item_stub_e();
void item_stub_f();
int32_t item_query_stub();
int32_t item_query_stub2();

// Readers of the reward state.
bool item_owner_enabled();
uint8_t item_reward_consolation();
int32_t item_reward_value(int32_t side);
int32_t item_reward_kind(int32_t side);
bool item_reward_pending();
uint8_t item_reward_level();
int32_t item_reward_row(int32_t side);
int32_t item_reward_preset_row(int32_t side);
bool item_reward_won(int32_t side);
int32_t item_reward_chance();
int32_t item_reward_granted_kind(int32_t side);
int32_t item_reward_granted_value(int32_t side);
int32_t item_reward_draw_row(int32_t side);
int32_t item_reward_mode();
int32_t item_reward_weight(int32_t mode, int32_t row);
int32_t item_reward_row_count();
