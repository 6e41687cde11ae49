// The training dummy: one per player, turning a behaviour mode and its settings into fighter
// input words frame by frame (queue, decision and action layers), and what the fighter chain,
// the input builder and the loader ask of the training mode.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

class RobImpl;
class RobDetail;

// The training dummy AI steps that "ROB_AI" runs.
void trn_ai_init();
void trn_ai_bind(int32_t player, RobImpl* rob);
void trn_ai_update();
void trn_ai_dest();

// The training dummy drives the player. Its command: the recorded input byte with the two
// recorded flags (flag A, flag B), true while a recorded frame has been read; and its word.
bool trn_ai_active(int32_t player);
bool trn_ai_get_command(int32_t player, int32_t* word, uint8_t* side, uint8_t* own);
uint32_t trn_ai_get_input_bits(int32_t player);
// Extra byte 2 of the player's dummy (read by the stance motions of characters 6, 12 and 20).
int32_t trn_ai_query2(int32_t player);
// Extra byte 1 of the player's dummy (read by the attack-hit resolution of the fighter hit).
int32_t trn_ai_query(int32_t player);

// One queue entry: an input word (bit 30 marks a recorded frame: bits 0-7 the input byte, bit 28
// flag A, bit 29 flag B) and how many frames it is output; a negative count ends a list.
struct TrnAICsw {
    int32_t input;
    int32_t frames;
};
static_assert(sizeof(TrnAICsw) == 8);

// One entry of the built-in input sequences, ended by {0, -1}.
struct TrnAISeq {
    uint16_t input;
    int16_t frames;
};

class TrnAICswQueue {
public:
    bool push_sequence(int32_t index, int32_t times);
    bool push_entries(const TrnAISeq* entries, int32_t times);
    bool push_list(const TrnAICsw* list);
    void step();
    void clear();
    bool empty() const { return entries.empty(); }

    std::deque<TrnAICsw> entries;
    int32_t played = 0;
    int32_t output = 0;
    uint8_t flag_a = 0;
    uint8_t flag_b = 0;
    uint8_t recorded = 0;
};

class TrnAIExtCmd {
public:
    TrnAIExtCmd() { lists.reserve(10); }
    virtual ~TrnAIExtCmd() = default;
    // The next list in turn (order 1) or at random; null without lists.
    const TrnAICsw* pick();

    std::vector<const TrnAICsw*> lists;  // not owned
    int32_t order = 0;
    int32_t next = 0;
};

// Situation word bits.
constexpr uint32_t kTrnIdle = 0x2000;
constexpr uint32_t kTrnRepeat = 0x4000;
constexpr uint32_t kTrnBusy = 0x10000;

class TrnAIMain {
public:
    TrnAIMain(RobImpl* rob);
    virtual ~TrnAIMain();
    TrnAIMain(const TrnAIMain&) = delete;
    TrnAIMain& operator=(const TrnAIMain&) = delete;

    void reset(int32_t new_mode);
    void reset_action();
    void update();
    void run();
    void update_status();
    void draw_count();
    void free_count_window();
    bool idle() const { return (status & kTrnIdle) != 0; }
    bool busy() const { return (status & kTrnBusy) != 0; }
    // Decision layer.
    void start_action(int32_t n);
    void start_if_idle(int32_t n);
    void set_action_idle(int32_t n);
    void decide();
    void check_approach(float limit);
    void check_recovery();
    void decide_free();
    void react_attack();
    bool react_guard();
    void react_special();

    RobImpl* fighter = nullptr;
    RobDetail* own = nullptr;
    RobDetail* opponent = nullptr;
    int32_t mode = 0;
    int32_t sequence_index = 0;
    int32_t expected_stance = -1;
    uint8_t extra1 = 0;
    uint8_t extra2 = 0;
    uint32_t update_count = 0;
    uint32_t status = kTrnIdle;
    uint32_t prev_status = 0;
    int32_t pick_c = 1;
    int32_t action = 0;
    int32_t step = 0;
    uint32_t frames = 0;
    int32_t flag_word = 0;
    int32_t pick_a = -1;
    int32_t pick_b = -1;
    int32_t count_value = -1;
    uint32_t count_window = 0;
    float count_pos[3] = {};
    int32_t guard = 0;
    int32_t reaction = 0;
    int32_t recovery = 0;
    int32_t throw_escape = 0;
    int32_t tech = 0;
    int32_t rise_attack = 0;
    int32_t stun_mash = 0;
    int32_t crumple = 0;
    int32_t special_mash = 0;
    TrnAICswQueue queue;
    TrnAIExtCmd ext;
    uint8_t counter_kinds[6] = {};
};

// The dummy of a player; null when there is none.
TrnAIMain* trn_ai_find(int32_t player);

// Set by the training managers and menus.
void trn_ai_set_mode(int32_t player, int32_t mode, int32_t index, int32_t expected_stance, uint8_t extra1,
                     uint8_t extra2);
void trn_ai_set_guard(int32_t player, int32_t value);
void trn_ai_set_reaction(int32_t player, int32_t value);
void trn_ai_set_recovery(int32_t player, int32_t value);
void trn_ai_set_throw_escape(int32_t player, int32_t value);
void trn_ai_set_tech(int32_t player, int32_t value);
void trn_ai_set_rise_attack(int32_t player, int32_t value);
void trn_ai_set_stun_mash(int32_t player, int32_t value);
void trn_ai_set_crumple(int32_t player, int32_t value);
void trn_ai_set_special_mash(int32_t player, int32_t value);
void trn_ai_set_counter_kind(int32_t player, int32_t mask);
void trn_ai_set_ext_order(int32_t player, int32_t order);
bool trn_ai_play_list(int32_t player, const TrnAICsw* list);
bool trn_ai_is_playing_list(int32_t player);
void trn_ai_add_ext_cmd(int32_t player, const TrnAICsw* list);
void trn_ai_reset_all();
// Draws every dummy's count window (from a training manager's display step).
void trn_ai_draw();

// The built-in tables.
const TrnAISeq* trn_ai_get_sequence(int32_t index);
const TrnAISeq* trn_ai_get_default_attack();
int32_t trn_ai_get_stance_id(int32_t setting);
const TrnAISeq* trn_ai_get_stance_sequence(int32_t setting);
// The counter-move row of a character: per kind, an available flag and its sequence numbers.
struct TrnAICounterKind {
    uint8_t available;
    const int32_t* sequences;
    int32_t count;
};
struct TrnAICounterRow {
    TrnAICounterKind kinds[6];
};
const TrnAICounterRow* trn_ai_get_counter_table(int32_t chara_id);

// The argument of an action routine.
struct TrnAIActCtx {
    RobImpl* fighter;
    RobDetail* own;
    RobDetail* opponent;
    TrnAIMain* ai;
    uint8_t valid;
    int32_t chara_id;

    // The routine's result: 1 runs the current action's routine again at once.
    int32_t run(int32_t action);
    void end_action();
    void perform_after_count();
    void approach(float limit);
    void mash(int32_t setting);
    void press_all(int32_t kind);
    int32_t escape_lever() const;
    int32_t pick_counter();
    void push(int32_t sequence) { ai->queue.push_sequence(sequence, 1); }
};
