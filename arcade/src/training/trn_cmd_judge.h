// Command judgement: whether the player's newest motions in the history perform a command under
// its conditions (the sequence judgement, or the counted one for combos), and the stall watch
// that restarts a command whose start situation stays lost.
#pragma once

#include <cstdint>

#include "arcade/src/training/trn_mot_hist.h"

struct TrnCmdRecord;

// Facts of the fighters that the final rules of the sequence judgement test.
struct TrnJudgeFacts {
    int32_t player_action_state = 0;
    bool player_motion_starting = false;  // state flag bit 4 of the player
    bool partner_ctrl_flag_bit0 = false;
    int32_t player_attack_phase = 0;
    bool player_ctrl_busy = false;
    // Whether a motion has a motion-header entry of type 3 in list 0; null: none has.
    bool (*has_attack_entry)(int32_t motion) = nullptr;
};

// Walks one sequence (ended by -1, newest first) from the newest record; on a match `last` is
// the oldest matched record. Every matched record ORs its event flag into `accumulator`.
bool trncmd_walk_sequence(TrnMotHist* history, const int32_t* sequence, const TrnHistBuf** last,
                          uint8_t* accumulator);
// The judgement of a command (counted when its req_count is above 0).
bool trncmd_judge(const TrnCmdRecord& command, TrnMotHist* history, int32_t last_event, const TrnJudgeFacts& facts);

// Facts of the fighters that decide whether a command's start situation is lost.
struct TrnStallFacts {
    bool player_motion_flag0 = false;
    uint8_t player_hit_info[2] = {};  // bytes 0 and 1 of the hit information word
    float player_ai_distance = 0.0f;
    float player_wall_ahead = 1000.0f;
    float player_wall_behind = 1000.0f;
    float partner_wall_ahead = 1000.0f;
    float partner_wall_behind = 1000.0f;
    const uint32_t* player_motion_flags = nullptr;
    const uint32_t* partner_motion_flags = nullptr;
    int32_t player_kamae = 0;
    int32_t partner_kamae = 0;
};

// Whether the command's situation is lost in this frame.
bool trncmd_situation_lost(const TrnCmdRecord& command, const TrnStallFacts& facts, int32_t chara);
// One frame of the stall watch; true when the command must restart (the count reached 121; it
// goes back to 0).
bool trncmd_stall_step(const TrnCmdRecord* command, const TrnStallFacts& facts, int32_t chara, int32_t* stall_count);

// Bit n mod 32 of word n / 32.
bool test_state_bit(const uint32_t* words, int32_t n);
