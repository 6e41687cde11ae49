// The dan (rank 0 to 45) of a carded player: experience, chains, promotion and demotion.
#pragma once

#include <cstdint>

class PlayerRecord;

// Change flags of a side.
constexpr int32_t kDanPromoteByPoints = 1;
constexpr int32_t kDanDemoteByPoints = 2;
constexpr int32_t kDanPromoteByChain = 4;
constexpr int32_t kDanDemoteByChain = 8;
constexpr int32_t kDanPromoteOnLoss = 64;
constexpr int32_t kDanPromotionMask = kDanPromoteByPoints | kDanPromoteByChain | kDanPromoteOnLoss;

constexpr int32_t kDanMax = 45;

struct DanSideState {
    uint8_t dan;
    int16_t experience;
    int16_t experience_range;
    uint8_t win_chain;
    uint8_t loss_chain;
    int32_t change_flags;
    uint8_t rank_item_flag;
    int32_t rank_item_id;  // -1 none
    int16_t win_gain;
    int16_t loss_change;
};

// The match context: filled before the match, applied after it, read by the screens between.
struct DanMatchState {
    uint8_t active;
    uint8_t deferred_item_grant;
    DanSideState side[2];
    uint8_t item_evaluated;
    int32_t value;
    uint8_t cpu_match;
};

// Table readers; a dan outside 0 to 45 answers the unreachable values (32767 for points and
// chains, -32768 for the demotion threshold). Dans 44 and 45 take a RankParams record in force.
int32_t dan_promotion_points(int32_t dan);
int32_t dan_win_chain_needed(int32_t dan);
int32_t dan_demotion_threshold(int32_t dan);
int32_t dan_loss_chain_limit(int32_t dan);
int32_t dan_experience_cap(int32_t dan);
// 0 to 4.
int32_t dan_tier(int32_t dan);
int32_t dan_floor_points(int32_t dan);
int32_t dan_range(int32_t dan);
int32_t dan_relative_experience(int32_t dan, int32_t experience);
int32_t dan_absolute_experience(int32_t dan, int32_t relative, int16_t* range);
// The dan after a promotion (up) or a demotion with the given points.
int32_t dan_step(int32_t dan, int32_t points, bool up);

bool dan_promotion_chance(int32_t dan, int32_t win_chain);
bool dan_demotion_risk(int32_t dan, int32_t loss_chain);
// "0" to "45"; "0" outside.
const char* dan_get_name_text(int32_t dan);
// "dan_icon1p" or "dan_icon2p", with "_e" under byte 6 of the option word.
const char* dan_icon_layer_name(int32_t side);
// The 2D layout object "opening" (or "opening_e") that opens a promotion match; its id, 0 when none.
uint32_t dan_open_opening_layer();

// The match context.
void dan_clear_state();
const DanMatchState* dan_get_state();
// Computes a side's gains and change flags against the other side from the context.
void dan_change_flags(int32_t side);
bool dan_prepare_versus(const PlayerRecord* record0, const PlayerRecord* record1, int32_t value, bool grant_now);
bool dan_prepare_cpu(int32_t side, const PlayerRecord* record, int32_t cpu_dan, bool check_card);
void dan_apply_result(PlayerRecord* record, int32_t side, bool won);
void dan_set_rank_item(int32_t side, int32_t item_id);
bool dan_apply_penalty(uint8_t* dan, int16_t* experience, int16_t* range, uint8_t* win_chain, uint8_t* loss_chain);

int32_t dan_get_change_flags(int32_t side);
const DanSideState* dan_get_side_snapshot(int32_t side);
int32_t dan_get_win_gain(int32_t side);
int32_t dan_get_loss_change(int32_t side);
bool dan_has_change(int32_t side);
bool dan_any_change();
bool dan_is_inactive();
// The side's rank item; -1 when none.
int32_t dan_get_rank_item(int32_t side);
