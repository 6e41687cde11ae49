// The in-match play record of each side: two tasks that count, from the fighters' events, what
// a player does in the current round and over the whole match.
#pragma once

#include <cstdint>

#include "port/task.h"

class PlayerRecord;

constexpr int32_t kPlayCountCount = 107;

// The running analysis of one side; cleared at every round start.
struct PlayTracking {
    uint8_t counter_mark;
    uint8_t class16_mark;
    uint8_t class11_mark;
    uint8_t class3_mark;
    uint8_t v_mark;
    uint8_t class18_mark;
    uint8_t follow_mark;
    uint8_t class6_mark;
    uint8_t sequence_open;  // index 4 counted for the running sequence
    uint8_t sequence_flag;
    uint8_t events_enabled;
    int32_t opponent_class;
    // The throw-escape analysis: 0 none, 1 general, 2 two-way; the watched motion (-1 none)
    // and the pending categories (lever 7, special 2, four-way 4, two-way 2: none).
    uint8_t analysis;
    int32_t watched_motion;
    uint8_t pending_lever;
    uint8_t pending_special;
    uint8_t pending_four;
    uint8_t pending_two;
};

// What the play record reads of its side's fighter at an action event.
struct PlayFighterAction {
    int32_t state_class;
    uint8_t thrown;            // the thrown flag of the action flags
    uint32_t fighter_flags;    // 0x20000, 0x42, 0x20 ...
    uint32_t motion_flags;     // 0x400000, 0x4000, 0x2000, 0x200000
    uint32_t state_flags;      // 0x40: the escape succeeded
    uint8_t escape_blocked;    // one of the state bits 25-32
    uint8_t start_bit;         // state bit 81
    uint8_t facing_right;
    int32_t motion;            // the current motion
    uint8_t frames_reached;    // the first frame counter has reached the second
    const uint16_t* escape_levers;  // lever flags of the attacking motion's escape entries
    int32_t escape_count;
};

class TaskGamePlayInfo : public Task {
public:
    bool init() override;
    bool ctrl() override { return false; }
    bool dest() override;
    void disp() override {}
    void setup(int32_t side, int32_t chara, int32_t kind, int32_t match_value, int32_t rounds_to_win);

    // The record keeps listening only for these kinds (4: training, input from the start).
    bool listens() const { return kind == 0 || kind == 1 || kind == 2 || kind == 4; }
    void reset_round();
    // Counter rules: `+s` saturates at 32767, the others stop at 65535; amounts clamp to 0..32767.
    void count(int32_t index);
    void count_s(int32_t index);
    void add_amount(int32_t index, int32_t amount);
    void raise_max(int32_t index, int32_t value);
    void lower(int32_t index);
    // Closing a combo: part A (tracker A), part B (tracker B).
    void close_a();
    void close_b();
    void update_b(int32_t damage, int32_t hits);
    bool is_human_side() const;
    // The throw-escape analysis of one action event of this side's fighter.
    void fighter_action(const PlayFighterAction& a);
    void count_escape_attempt(const PlayFighterAction& a, bool with_23);

    int32_t side = 0;
    int32_t chara = 0;
    int32_t kind = 0;
    int32_t match_value = 0;
    int32_t rounds_to_win = 0;
    int16_t combo_hits_a = 0;
    int16_t combo_damage_a = 0;
    uint16_t combo_value_d = 0;
    uint16_t combo_value_e = 0;
    uint8_t combo_flag = 0;
    int16_t combo_hits_b = 0;
    int16_t combo_damage_b = 0;
    uint8_t counter_flag = 0;
    uint16_t round_number = 0;
    uint8_t video_flag = 0;
    uint16_t idle_frames = 0;
    uint8_t quick_win_flag = 0;
    uint16_t round_counts[kPlayCountCount] = {};
    uint16_t match_counts[kPlayCountCount] = {};
    PlayTracking tracking = {};
};

// Starts "TASK_GAME_PLAYINFO 1P" and "2P" with the shared values and each side's character.
void play_info_start(int32_t match_kind, int32_t sub_kind, int32_t rounds_to_win, int32_t chara0, int32_t chara1);
void play_info_close();
// The video flag of a side's task while it is alive, else 0.
uint8_t get_play_video_flag(int32_t side);

// The side's task (built at load); null for a side other than 0 or 1.
TaskGamePlayInfo* get_play_info_task(int32_t side);
// The round and match counts while the side's task runs, else null.
const uint16_t* get_play_info(int32_t side);
const uint16_t* get_play_info_match(int32_t side);
uint16_t get_play_round(int32_t side);
void copy_play_round(uint16_t* destination, int32_t side);
void copy_play_match(uint16_t* destination, int32_t side);
void reset_play_round(int32_t side);
// Hands one action event of a side's fighter to its running play record.
void play_info_fighter_action(int32_t side, const PlayFighterAction& action);

// Adds the side's match counts to the record's play statistics and adapts its style weights.
void fold_play_record(int32_t side, PlayerRecord* record);
// The style weights of a record after a fold (also called on its own by tests).
void adapt_play_style(PlayerRecord* record);
