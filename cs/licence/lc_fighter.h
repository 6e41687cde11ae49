// The challenge's fighter rules: the chain records of kind 15 (a new move may recover early at
// its chain frame while no move repeats) and the slow scale of kind 16.
#pragma once

#include <cstdint>

namespace lc {

constexpr int32_t kChainMoves = 100;

struct SFighterCheck {
    uint8_t recorded = 0;    // the move started this frame joined the chain without a repeat
    uint8_t recover_set = 0; // the rule set the recover frame on the last check
    uint8_t failed = 0;      // a move repeated, or 100 moves were recorded
    int32_t move_count = 0;
    float recover_frame = 0.0f;
    struct Entry {
        int32_t motion = 0;
        float chain_frame = -1.0f;
    } entries[kChainMoves];
};

SFighterCheck* fighter_check(int32_t side);

// What the chain rule reads of a fighter that started a move, and the recover frame it may set.
struct ChainFighter {
    int32_t side = 0;
    int32_t action_kind = 0;
    int32_t motion = 0;
    // The motion header's entries the rule looks at: a type-6 entry in list 1; the largest
    // second 16-bit field of the type-34 entries of list 1 and the fifth of list 0's type-2
    // entry (each -1 when the entry or its data is absent).
    bool has_type6 = false;
    int32_t type34_frame = -1;
    int32_t type2_frame = -1;
    float motion_frame = 0.0f;
    float early_recovery = 0.0f;  // the earlier recovery frame
    float recover_frame = 0.0f;   // the later one, which the rule may move
    int32_t attack_phase = 0;
    bool state_bit6 = false;
    bool state_bit14 = false;
    int32_t move_class = 0;
};

// Fills the header part of a chain fighter from the header of `motion`: a type-6 entry of list 1,
// the type-34 entries of list 1 and list 0's type-2 entry. An entry whose data are shorter than
// the field counts as absent.
void lc_read_chain_header(int32_t motion, ChainFighter* fighter);
// Adds the fighter's move to its side's chain.
void lc_record_move(const ChainFighter& fighter);
// The check of a fighter that started a move: records it and, when the chain allows, gives the
// early recover frame; false when the recover frame stays as it is.
bool lc_special_check(const ChainFighter& fighter, float* recover_frame);

}  // namespace lc

// Clears one record, or both.
void lc_reset_fighter_check(int32_t side);
void lc_reset_fighter_checks();
float lc_fighter_value(int32_t side);
void lc_set_fighter_value(int32_t side, float value);
bool lc_fighter_recorded(int32_t side);
bool lc_fighter_failed(int32_t side);
int32_t lc_fighter_move_count(int32_t side);
// Bit 10 of a motion record's flags word (the slow flag); false for no record.
bool lc_motion_scaled(const uint32_t* flags);
// The chain ends once the last move has run to its normal recovery: the side's record is
// cleared when its stored recover frame is at or below the motion frame.
void lc_chain_end_check(int32_t side, float motion_frame);
