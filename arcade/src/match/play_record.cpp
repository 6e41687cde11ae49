// The in-match play record: "TASK_GAME_PLAYINFO 1P" and "2P" count each side's combos, hits,
// round results and input from the hook events of the fighters and the versus task.
#include "arcade/src/match/play_record.h"

#include <cstring>
#include <iterator>

#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/player_record.h"
#include "arcade/src/match/trace_sub.h"
#include "arcade/src/motion/mhd_block.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/rob/rob_hit_work.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/short_replay.h"
#include "arcade/src/select/play_mode.h"
#include "port/hook.h"
#include "port/random_stream.h"
#include "port/static_objects.h"

namespace {

// Two tasks, one per side, tally what happens in a match by listening to hook events.
// play_info_start sets up and starts both tasks. init then adds their hooks, a round start clears
// the round tallies and switches the round callbacks on, and a round end sorts the result and
// switches them off. A tally goes under one index into both a round array and a match array, and
// the match array lasts until the next init. Throw escapes arrive by a direct call,
// play_info_fighter_action, instead of a hook. After the match, fold_play_record adds eight match
// totals to the player's record, and adapt_play_style turns every five folds into a small change
// of the style weights.
constexpr int32_t kPlayHookRoundStart = 5;
constexpr int32_t kPlayHookFightStart = 6;
constexpr int32_t kPlayHookRoundEnd = 9;
constexpr int32_t kPlayHookHit = 21;
constexpr int32_t kPlayHookThrowDamage = 26;
constexpr int32_t kPlayHookAction = 28;
constexpr int32_t kPlayHookDamageCommand = 34;
constexpr int32_t kPlayHookComboEnd = 30;
constexpr int32_t kPlayHookReactionEnd = 31;
constexpr int32_t kPlayHookInput = 41;

// The largest int16_t value. Combo damage is held in int16_t fields, so sums are clamped to this
// before the cast; a larger sum would turn negative.
constexpr uint16_t kSaturated = 32767;
// The largest uint16_t value. A counter that reaches it stays there instead of wrapping to 0.
constexpr uint16_t kNoWrap = 65535;
constexpr int32_t kFastWinFrames = 600;
constexpr int32_t kQuickWinFrames = 480;
constexpr int32_t kIdleVideoFrames = 300;
constexpr int32_t kStyleStream = 0;

// The input record of hook 41: the fighter's side and its two input words.
struct PlayInputEvent {
    uint8_t player;
    int32_t word1;
    int32_t word2;
};

// The action record of hook 28: the side's fighter (the thrower) and the fighter it holds.
struct PlayActionEvent {
    RobImpl* partner;
    RobImpl* fighter;
};

// Storage only: the tasks exist once static_objects_game_playinfo has constructed them, so access
// goes through get_play_info_task, which checks for that.
StaticObject<TaskGamePlayInfo> g_play_info[2];

// Null while there is no game sequence, so callers test the result before use.
VersusState* versus_state()
{
    GameSequence* game = get_game_sequence();
    return game ? game->get_versus_state() : nullptr;
}

bool running(const TaskGamePlayInfo* task) { return task && is_task_alive(task); }

// Gate for the outside accessors below: null for a bad side, an unconstructed task or a task that
// is not alive. They then return zero or null, or do nothing.
TaskGamePlayInfo* running_task(int32_t side)
{
    TaskGamePlayInfo* task = get_play_info_task(side);
    return running(task) ? task : nullptr;
}

void count_versus(int32_t counter)
{
    if (VersusState* v = versus_state()) v->count_play_counter(counter);
}

// The hit class of a hit kind: 0-4, or -1 for kinds counted apart (11, 18-20) and outside 1-20.
int32_t hit_class(int32_t kind)
{
    switch (kind) {
    case 1: case 5: case 9: case 17: return 0;
    case 8: case 10: return 2;
    case 15: case 16: return 3;
    case 11: case 18: case 19: case 20: return -1;
    // The kinds left for class 1 are 2, 3, 4, 6, 7, 12, 13 and 14.
    default: return kind >= 2 && kind <= 20 ? 1 : -1;
    }
}

// The attack group of an attack kind: 0, 1, 2, or -1 for none.
int32_t attack_group(int32_t kind)
{
    switch (kind) {
    case 1: case 7: return 0;
    case 2: case 4: return 1;
    case 3: case 5: case 6: case 13: return 2;
    default: return -1;
    }
}

// Motions whose hits on_hit leaves out of the class counters; their damage still counts towards
// the combo.
bool unclassified_motion(int32_t motion)
{
    return motion == 5308 || motion == 5309 || motion == 16392 || motion == 16477 || motion == -1;
}

void on_round_start(void* object, void*);
void on_fight_start(void* object, void*);
void on_round_end(void* object, void*);
void on_hit(void* object, void* argument);
void on_action(void* object, void* argument);
void on_throw_damage(void* object, void* argument);
void on_damage_command(void* object, void* argument);
void on_combo_end(void* object, void* argument);
void on_reaction_end(void* object, void* argument);
void on_input(void* object, void* argument);

// Pairs an event with its callback, so that adding, toggling and removing the round hooks all walk
// one table and cannot drift apart.
struct PlayHook {
    int32_t event;
    HookFunc func;
};
// The callbacks that run between a round start and its end.
constexpr PlayHook kRoundHooks[] = {
    {kPlayHookHit, &on_hit},
    {kPlayHookAction, &on_action},
    {kPlayHookThrowDamage, &on_throw_damage},
    {kPlayHookDamageCommand, &on_damage_command},
    {kPlayHookComboEnd, &on_combo_end},
    {kPlayHookReactionEnd, &on_reaction_end},
};

// Toggles hooks that init has already added; it registers nothing. The input hook is not in the
// table and is switched separately.
void set_round_hooks(TaskGamePlayInfo* t, bool enabled)
{
    for (const PlayHook& h : kRoundHooks) {
        if (enabled) hook_enable(h.event, h.func, t);
        else hook_disable(h.event, h.func, t);
    }
}

void on_round_start(void* object, void*)
{
    auto* t = static_cast<TaskGamePlayInfo*>(object);
    t->reset_round();
    // The most rounds a match needs when each round has a winner: with 2 wins required the cap is
    // 3. Further rounds, such as after draws, leave round_number at 3. A rounds_to_win of 0 or
    // less means no cap.
    const int32_t cap = 2 * t->rounds_to_win - 1;
    if (t->rounds_to_win <= 0 || t->round_number < cap) ++t->round_number;
    t->idle_frames = 0;
    if (t->is_human_side()) count_versus(0);
    set_round_hooks(t, true);
}

// Input counts from the start of the fight, not of the round, so the lead-in does not add to the
// idle frames. For kind 4, init leaves the hook on from the outset.
void on_fight_start(void* object, void*)
{
    hook_enable(kPlayHookInput, &on_input, object);
}

void on_round_end(void* object, void*)
{
    auto* t = static_cast<TaskGamePlayInfo*>(object);
    // Runs for both sides and any result, before the round is sorted into win, loss or neither.
    trace_sub_confirm_highlight(t->side);
    const VersusState* v = versus_state();
    if (v) {
        const RoundState* round = v->get_round_state();
        const int32_t winner = round->get_round_winner();
        const int32_t result = round->get_result_kind();
        const int32_t elapsed = v->round_elapsed();
        if (winner == t->side) {
            // Wins by result 1, 2 and 3 land in counters 89, 90 and 91, and result 0 in 92. The
            // losing side mirrors this four places higher, in 93 to 96.
            if (result >= 1 && result <= 3) t->count(88 + result);
            else if (result == 0) t->count(92);
            if (short_replay_is_loop_allowed()) t->count(106);
            // Result 2 does not count as a fast win, however short the round was.
            if ((result == 0 || result == 1 || result == 3) && elapsed <= kFastWinFrames) t->count(104);
            if (result == 3 && elapsed <= kQuickWinFrames) {
                // Reads the flag of the previous round before the next line sets it. A quick win
                // therefore raises video_flag if it is the second in a row, or if counter 22, fed
                // by on_input, is still 0 for this round. reset_round leaves quick_win_flag alone
                // so that it carries over.
                if (t->quick_win_flag || t->round_counts[22] == 0) t->video_flag = 1;
                t->quick_win_flag = 1;
            } else {
                t->quick_win_flag = 0;
            }
        } else if (winner == 1 - t->side) {
            if (result >= 1 && result <= 3) t->count(92 + result);
            else if (result == 0) t->count(96);
            t->quick_win_flag = 0;
        } else {
            // Neither side won: results 5, 6 and 4 go to counters 98, 99 and 100, and the run of
            // quick wins is broken.
            if (result == 5) t->count(98);
            else if (result == 6) t->count(99);
            else if (result == 4) t->count(100);
            t->quick_win_flag = 0;
        }
    }
    // Must come last in the round: events after this point are not tallied until the next round
    // start enables the callbacks again.
    set_round_hooks(t, false);
}

void on_hit(void* object, void* argument)
{
    auto* t = static_cast<TaskGamePlayInfo*>(object);
    const auto* e = static_cast<const HitEvent*>(argument);
    if (!e) return;
    // Falls back to the side stored in the event when there is no attacker object.
    const int32_t attacker = e->attacker ? e->attacker->player_index : e->player;
    // Both tasks receive each hit. The one whose side did not attack only runs the comeback check,
    // so a hit is tallied once.
    if (attacker != t->side) {
        trace_sub_check_comeback(0, attacker);
        return;
    }
    const int16_t hits = e->combo[0];
    // Attack kinds 12 and 14 skip the A combo and the trace calls, but still feed the B combo
    // below.
    if (e->attack_kind != 12 && e->attack_kind != 14) {
        t->tracking.counter_mark = e->combo_alt;
        // Read before combo_hits_a is overwritten: a combo starts only when the old count was 0
        // and this hit brings it above 0.
        const bool first = t->combo_hits_a <= 0;
        t->combo_hits_a = hits;
        if (t->combo_hits_a > 0) {
            // Summed in 32 bits and then clamped: 32000 + 1000 is stored as 32767.
            const int32_t sum = t->combo_damage_a + e->damage;
            t->combo_damage_a = static_cast<int16_t>(sum > kSaturated ? kSaturated : sum);
        }
        t->combo_value_d = static_cast<uint16_t>(e->combo[2]);
        t->combo_value_e = static_cast<uint16_t>(e->combo[4]);
        t->combo_flag = e->combo_alt;
        if (first && hits > 0) trace_sub_start_combo(t->side);
        trace_sub_set_combo_damage(t->side, static_cast<uint16_t>(t->combo_damage_a));
    }
    t->update_b(e->damage, e->combo[2]);

    // Only the first hit of a combo is classified, so a long combo counts once by its opener. In
    // play mode 2 each hit is classified.
    if ((hits == 1 || get_play_mode() == 2) && !unclassified_motion(e->motion_id)) {
        const int32_t cls = hit_class(e->kind);
        const int32_t group = attack_group(e->attack_kind);
        // Each attack group has a block of five counters from 58 on: group 1 with class 3 gives 58
        // + 5 + 3 = 66. A -1 from either lookup skips the count, as it would land in a wrong slot.
        if (cls >= 0 && group >= 0) t->count(58 + group * 5 + cls);
        if (e->kind == 20) t->count(73);
        else if (e->kind == 18 || e->kind == 19) t->count(74);
        else if (e->kind == 11) t->count(75);
        if (cls == 3) {
            const VersusState* v = versus_state();
            // Counted for the player's side as the one being hit, hence the comparison with the
            // opposite side.
            if (v && v->get_player_side() == 1 - t->side) count_versus(4);
        }
    }
    // Starts at -1 so that a motion without entry 71 is not mistaken for one whose entry holds 0.
    // This check is outside the first-hit test, so later hits of a combo count too.
    int32_t entry71 = -1;
    if (const void* entry = find_mot_head_entry(static_cast<uint32_t>(e->motion_id), 0, 71))
        std::memcpy(&entry71, entry, sizeof entry71);
    if (entry71 == 0) t->count(105);
}

void on_action(void* object, void* argument)
{
    auto* t = static_cast<TaskGamePlayInfo*>(object);
    const auto* e = static_cast<const PlayActionEvent*>(argument);
    // The partner is the thrower, so the throw is credited to the side that performs it.
    if (!e || !e->partner || e->partner->player_index != t->side) return;
    t->count_s(5);
    if (t->tracking.class6_mark) t->count_s(21);
    if (t->is_human_side()) count_versus(5);
}

// Hook 26: the damage of this side's throw as the thrown fighter lands; the record carries the
// thrown fighter's combo values, read as the hit event's.
void on_throw_damage(void* object, void* argument)
{
    auto* t = static_cast<TaskGamePlayInfo*>(object);
    const auto* e = static_cast<const ThrowDamageEvent*>(argument);
    if (!e || !e->partner) return;
    const int32_t side = e->partner->player_index;
    if (side != t->side) {
        trace_sub_check_comeback(0, side);
        return;
    }
    // A record without damage must not touch the running combo.
    if (e->damage == 0) return;
    // The hit count sits at values[1] and the B count at values[3], one place later than combo[0]
    // and combo[2] in the hit event.
    const int16_t hits = e->values[1];
    t->combo_hits_a = hits;
    if (hits > 0) {
        const int32_t sum = t->combo_damage_a + e->damage;
        t->combo_damage_a = static_cast<int16_t>(sum > kSaturated ? kSaturated : sum);
    }
    t->update_b(e->damage, e->values[3]);
}

// Hook 34: a damage command of this side's motion header.
void on_damage_command(void* object, void* argument)
{
    auto* t = static_cast<TaskGamePlayInfo*>(object);
    const auto* e = static_cast<const MhdHitSummary*>(argument);
    if (!e || e->player != t->side) return;
    // Feeds the B combo only; the A combo and its trace values stay as they are.
    t->update_b(e->damage, e->hit_count);
}

// Gives -1 for a null fighter, which matches neither side, so the callers drop the event.
int32_t fighter_side(const void* argument)
{
    const auto* rob = static_cast<const RobImpl*>(argument);
    return rob ? rob->player_index : -1;
}

void on_combo_end(void* object, void* argument)
{
    auto* t = static_cast<TaskGamePlayInfo*>(object);
    // The event names the fighter that was being hit, so this side's combo ends when the opponent
    // is named.
    if (fighter_side(argument) != 1 - t->side) return;
    // Each hit overwrites the mark, so it shows the last hit of the A combo. Clearing it keeps one
    // combo from being counted twice.
    if (t->tracking.counter_mark) {
        t->count_s(1);
        t->tracking.counter_mark = 0;
    }
    // Reports the A values, which close_a clears at the reaction end. If that ran first, the trace
    // would receive zeros.
    trace_sub_end_combo(t->side, 0, t->combo_damage_a, t->combo_hits_a, 0, 0, t->combo_value_d,
                        t->combo_value_e, t->combo_flag);
    t->close_b();
}

void on_reaction_end(void* object, void* argument)
{
    auto* t = static_cast<TaskGamePlayInfo*>(object);
    if (fighter_side(argument) != 1 - t->side) return;
    t->close_a();
}

void on_input(void* object, void* argument)
{
    auto* t = static_cast<TaskGamePlayInfo*>(object);
    const auto* e = static_cast<const PlayInputEvent*>(argument);
    if (!e || e->player != t->side) return;
    // Each of the three bits counts by itself: a word1 of 5 has bits 1 and 4 set and adds 2 to
    // counter 22.
    for (int32_t bit : {1, 2, 4})
        if (e->word1 & bit) t->add_amount(22, 1);
    // Idle means both words are 0. After 300 such input events in a row video_flag goes up, and
    // later input resets only the idle count, not the flag.
    if (e->word1 == 0 && e->word2 == 0) {
        if (t->idle_frames < kSaturated) ++t->idle_frames;
        if (t->idle_frames >= kIdleVideoFrames) t->video_flag = 1;
    } else {
        t->idle_frames = 0;
    }
}

bool in_list(int32_t motion, const int32_t* list, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (list[i] == motion) return true;
    return false;
}

// Throws that fighter_action leaves uncounted when they connect without an analysis running.
constexpr int32_t kExemptThrows[] = {2311,  2326,  4948,  5109,  5112,  5113,  9022,  11598, 11600, 11684,
                                     11686, 16393, 17478, 17479, 18587, 18598, 18625, 18626, 18632, 19153,
                                     19154, 19545, 19646, 19714, 19715, 19739, 19740, 19742, 19792, -1};
// Throws that get analysis 2, where only two lever answers are told apart.
constexpr int32_t kTwoWayThrows[] = {547,  1301,  2564,  4925,  5108,  5852,  12472,
                                     12642, 13778, 13876, 14022, 17638, -1};
// This throw starts an analysis without needing flag 0x20000, so its end is recognised by the
// motion changing instead.
constexpr int32_t kWatchedThrow = 4869;

// The lever category of an escape's lever flags (7: none).
uint8_t lever_category(uint16_t flags, bool facing_right)
{
    switch (flags) {
    case 0: return 4;
    case 16: return 6;
    case 32: return 1;
    case 256: return 5;
    case 288: return 2;
    case 512: return 3;
    case 544: return 0;
    // The two flags that depend on facing map to the same pair of categories, swapped: 4096 is
    // category 1, like 32, when facing right, and category 6, like 16, when facing left.
    case 4096: return facing_right ? 1 : 6;
    case 8192: return facing_right ? 6 : 1;
    default: return 7;
    }
}

// 4 means no match. The results 0 to 3 are offsets into counters 45 to 48 for attempts and 49 to
// 52 for successes, so their numbering is fixed.
uint8_t four_way_category(uint16_t flags)
{
    switch (flags) {
    case 32: return 1;
    case 288: return 2;
    case 544: return 0;
    case 256: return 3;
    default: return 4;
    }
}

void bump(uint16_t& value, uint16_t limit)
{
    if (value < limit) ++value;
}

}  // namespace

// Must run before play_info_start, which skips a side whose task has not been constructed.
void static_objects_game_playinfo()
{
    for (int32_t side = 0; side < 2; ++side) {
        g_play_info[side].construct();
        g_play_info[side]->side = side;
    }
}

TaskGamePlayInfo* get_play_info_task(int32_t side)
{
    if (side < 0 || side > 1 || !g_play_info[side].built()) return nullptr;
    return g_play_info[side].ptr();
}

// Call before the task starts: init reads kind to decide whether the input hook stays on.
void TaskGamePlayInfo::setup(int32_t side_, int32_t chara_, int32_t kind_, int32_t match_value_,
                             int32_t rounds_to_win_)
{
    side = side_;
    chara = chara_;
    kind = kind_;
    match_value = match_value_;
    rounds_to_win = rounds_to_win_;
}

bool TaskGamePlayInfo::init()
{
    reset_round();
    // Match totals are cleared here and not in reset_round, so they add up over the rounds of one
    // match.
    std::memset(match_counts, 0, sizeof match_counts);
    combo_hits_a = combo_damage_a = combo_hits_b = combo_damage_b = 0;
    combo_value_d = combo_value_e = 0;
    combo_flag = counter_flag = 0;
    round_number = 0;
    video_flag = 0;
    idle_frames = 0;
    quick_win_flag = 0;
    if (listens()) {
        hook_add(kPlayHookRoundStart, &on_round_start, this, 0);
        hook_add(kPlayHookFightStart, &on_fight_start, this, 0);
        hook_add(kPlayHookRoundEnd, &on_round_end, this, 0);
        for (const PlayHook& h : kRoundHooks) hook_add(h.event, h.func, this, 0);
        hook_add(kPlayHookInput, &on_input, this, 0);
        // Outside kind 4, input stays off until on_fight_start enables it.
        if (kind != 4) hook_disable(kPlayHookInput, &on_input, this);
    }
    return true;
}

bool TaskGamePlayInfo::dest()
{
    // Removes each hook with the same event, function and object it was added with, because the
    // hooks hold a pointer to this task.
    hook_remove(kPlayHookRoundStart, &on_round_start, this);
    hook_remove(kPlayHookFightStart, &on_fight_start, this);
    hook_remove(kPlayHookRoundEnd, &on_round_end, this);
    for (const PlayHook& h : kRoundHooks) hook_remove(h.event, h.func, this);
    hook_remove(kPlayHookInput, &on_input, this);
    return true;
}

void TaskGamePlayInfo::reset_round()
{
    std::memset(round_counts, 0, sizeof round_counts);
    tracking = PlayTracking{};
    // After the zeroing, these fields need their "none" values. A pending value of 0 is a real
    // category, and the next escape would be credited to an attempt that never happened.
    tracking.watched_motion = -1;
    tracking.pending_lever = 7;
    tracking.pending_special = 2;
    tracking.pending_four = 4;
    tracking.pending_two = 2;
    combo_hits_a = combo_damage_a = combo_hits_b = combo_damage_b = 0;
}

// Adds one to the round and match counters, each stopping at 65535. The index is not checked, so
// it must be below kPlayCountCount.
void TaskGamePlayInfo::count(int32_t index)
{
    bump(round_counts[index], kNoWrap);
    bump(match_counts[index], kNoWrap);
}

// Like count, but the counters stop at 32767.
void TaskGamePlayInfo::count_s(int32_t index)
{
    bump(round_counts[index], kSaturated);
    bump(match_counts[index], kSaturated);
}

void TaskGamePlayInfo::add_amount(int32_t index, int32_t amount)
{
    // The two arrays are clamped separately to 0 to 32767, since the match total can reach the
    // limit while the round value is still small.
    for (uint16_t* counts : {round_counts, match_counts}) {
        int32_t value = counts[index] + amount;
        if (value < 0) value = 0;
        if (value > kSaturated) value = kSaturated;
        counts[index] = static_cast<uint16_t>(value);
    }
}

// Keeps the highest value seen, for the round and for the match. Negative values are ignored and
// 70000 would be stored as 65535.
void TaskGamePlayInfo::raise_max(int32_t index, int32_t value)
{
    if (value < 0) return;
    const uint16_t v = static_cast<uint16_t>(value > kNoWrap ? kNoWrap : value);
    for (uint16_t* counts : {round_counts, match_counts})
        if (counts[index] < v) counts[index] = v;
}

// Takes back one count, stopping at 0 so that the unsigned value cannot wrap to 65535.
void TaskGamePlayInfo::lower(int32_t index)
{
    for (uint16_t* counts : {round_counts, match_counts})
        if (counts[index] > 0) --counts[index];
}

void TaskGamePlayInfo::update_b(int32_t damage, int32_t hits)
{
    // The first damage after close_b opens a sequence and adds one to counter 4; later hits of the
    // same sequence do not.
    if (!tracking.sequence_open) {
        tracking.sequence_open = 1;
        add_amount(4, 1);
    }
    // The hit number is already a running count and replaces the old one, while damage comes per
    // event and is summed.
    combo_hits_b = static_cast<int16_t>(hits);
    const int32_t sum = combo_damage_b + damage;
    combo_damage_b = static_cast<int16_t>(sum > kSaturated ? kSaturated : sum);
}

void TaskGamePlayInfo::close_a()
{
    // Single hits add nothing. A combo of 3 hits with 60 damage adds 60 to counter 0, which makes
    // it a damage total, not a number of combos.
    if (combo_hits_a >= 2 && combo_damage_a > 0) add_amount(0, combo_damage_a);
    combo_hits_a = combo_damage_a = 0;
    combo_value_d = combo_value_e = 0;
    combo_flag = 0;
}

void TaskGamePlayInfo::close_b()
{
    // Only two or more hits with damage count as a combo: its hits and damage compete for the
    // maxima in 76 and 77. The versus counter takes four hits or more.
    if (combo_hits_b >= 2 && combo_damage_b > 0) {
        raise_max(76, combo_hits_b);
        raise_max(77, combo_damage_b);
        count(103);
        if (tracking.sequence_flag) raise_max(102, combo_damage_b);
        if (combo_hits_b > 3 && is_human_side()) count_versus(1);
    }
    combo_hits_b = combo_damage_b = 0;
    // Lets the next update_b open and count a new sequence.
    tracking.sequence_open = 0;
    tracking.sequence_flag = 0;
}

// True for the side the versus state names as the player's; false for both sides when there is no
// versus state.
bool TaskGamePlayInfo::is_human_side() const
{
    const VersusState* v = const_cast<const VersusState*>(versus_state());
    return v && v->get_player_side() == side;
}

// Sorts the escape input of a connected throw and remembers its category, so that fighter_action
// can later turn the attempt into a success. Reads escape_levers[0] unchecked: call it only with a
// list that is not empty.
void TaskGamePlayInfo::count_escape_attempt(const PlayFighterAction& a, bool with_23)
{
    if (a.motion_flags & 0x400000) count(26);
    const uint16_t lever = a.escape_levers[0];
    bool attempt = false;
    // The flags are tested in order and the first match decides; the general lever table is used
    // only when none of the three is set.
    if (a.motion_flags & 0x2000) {
        count(42);
        tracking.pending_special = 1;
        attempt = true;
    } else if (a.motion_flags & 0x4000) {
        count(41);
        tracking.pending_special = 0;
        attempt = true;
    } else if (a.motion_flags & 0x200000) {
        const uint8_t c = four_way_category(lever);
        if (c < 4) {
            count(45 + c);
            tracking.pending_four = c;
            attempt = true;
        }
    } else {
        const uint8_t c = lever_category(lever, a.facing_right != 0);
        if (c < 7) {
            // Category 2 counts in 29 and is kept as pending. An unknown lever gives 7, which
            // counts nothing and is no attempt.
            count(27 + c);
            tracking.pending_lever = c;
            attempt = true;
        }
    }
    if (attempt && is_human_side()) count_versus(2);
    if (with_23) count(23);
}

// Follows a throw against this side across repeated calls. The steps run in order within one call,
// so a throw can start its analysis and connect in the same call. analysis is 0 for none, 1 for a
// normal throw and 2 for a two-way throw.
void TaskGamePlayInfo::fighter_action(const PlayFighterAction& a)
{
    PlayTracking& t = tracking;
    const bool has_list = a.escape_levers && a.escape_count > 0;
    // 1. A throw against this side starts the analysis.
    if (a.thrown && (a.state_class == 7 || (a.state_class == 1 && a.start_bit))) {
        if (a.fighter_flags & 0x20000) {
            t.analysis = in_list(a.motion, kTwoWayThrows, std::size(kTwoWayThrows)) ? 2 : 1;
            t.watched_motion = -1;
        } else if (a.motion == kWatchedThrow) {
            t.analysis = 1;
            t.watched_motion = kWatchedThrow;
        }
    }
    if (a.state_class == 1 && a.motion == 3290) count(88);
    // 2. The throw connects.
    if (a.state_class == 5) {
        // Forgets unanswered attempts of an earlier throw, so that an escape is credited only to
        // this one.
        t.pending_lever = 7;
        t.pending_special = 2;
        t.pending_four = 4;
        t.pending_two = 2;
        if (t.analysis == 1) {
            if (a.escape_blocked) {
                // A throw that cannot be escaped drops out here uncounted, and step 4 then finds
                // no analysis to end.
                t.analysis = 0;
            } else if (a.fighter_flags & 0x20000) {
                count(57);
                count(23);
            } else if (a.fighter_flags & 0x42) {
                count(23);
            } else if (has_list) {
                count_escape_attempt(a, true);
            } else {
                count(25);
                if (is_human_side()) count_versus(2);
            }
        } else if (t.analysis == 2) {
            if (has_list) {
                const uint16_t lever = a.escape_levers[0];
                // Lever 32 is answer 0, 160 and 96 are answer 1, and anything else is 2, meaning
                // none.
                const uint8_t c = lever == 32 ? 0 : (lever == 160 || lever == 96) ? 1 : 2;
                if (c < 2) {
                    count(53 + c);
                    t.pending_two = c;
                }
            }
        } else if (!in_list(a.motion, kExemptThrows, std::size(kExemptThrows)) && !(a.fighter_flags & 0x20042)) {
            // No analysis was running, so the throw goes to counter 24 and the helper is told not
            // to add to 23.
            if (has_list) count_escape_attempt(a, false);
            count(24);
            if (!has_list) {
                count(25);
                if (is_human_side()) count_versus(2);
            }
        }
    }
    // 3. The escape succeeded.
    if (a.state_class == 6 && (a.state_flags & 0x40)) {
        auto resolve = [&](uint8_t& pending, uint8_t none, int32_t success, int32_t attempt) {
            // Nothing is pending, so there is no attempt to convert.
            if (pending >= none) return;
            // Moves an attempt to its success counter: pending lever 2 adds to 36 and takes one
            // back from 29 and from 26. Setting pending to none afterwards keeps a repeated call
            // in the same state from counting twice.
            count(success + pending);
            lower(attempt + pending);
            lower(26);
            pending = none;
        };
        resolve(t.pending_lever, 7, 34, 27);
        resolve(t.pending_special, 2, 43, 41);
        resolve(t.pending_four, 4, 49, 45);
        resolve(t.pending_two, 2, 55, 53);
    }
    // 4. A running analysis ends.
    if (t.analysis && (a.frames_reached || (t.watched_motion >= 0 && t.watched_motion != a.motion) ||
                       (t.watched_motion < 0 && !(a.fighter_flags & 0x20000)))) {
        // The watched throw ends when its motion changes, the others when flag 0x20000 drops, and
        // both when frames_reached is set.
        count(23);
        t.analysis = 0;
        t.watched_motion = -1;
    }
}

void play_info_fighter_action(int32_t side, const PlayFighterAction& action)
{
    if (TaskGamePlayInfo* task = running_task(side); task && task->listens()) task->fighter_action(action);
}

void play_info_start(int32_t match_kind, int32_t sub_kind, int32_t rounds_to_win, int32_t chara0, int32_t chara1)
{
    static const char* const kNames[2] = {"TASK_GAME_PLAYINFO 1P", "TASK_GAME_PLAYINFO 2P"};
    const int32_t charas[2] = {chara0, chara1};
    for (int32_t side = 0; side < 2; ++side) {
        TaskGamePlayInfo* task = get_play_info_task(side);
        if (!task) continue;
        // The second argument of play_info_start becomes match_value and the first becomes kind,
        // so mind the order.
        task->setup(side, charas[side], match_kind, sub_kind, rounds_to_win);
        start_task(task, kNames[side]);
    }
}

void play_info_close()
{
    for (int32_t side = 0; side < 2; ++side)
        if (TaskGamePlayInfo* task = running_task(side)) kill_task(task);
}

uint8_t get_play_video_flag(int32_t side)
{
    const TaskGamePlayInfo* task = running_task(side);
    return task ? task->video_flag : 0;
}

// Points into the task's live array: the values change with play and are cleared at the next round
// start. Use copy_play_round for a snapshot.
const uint16_t* get_play_info(int32_t side)
{
    const TaskGamePlayInfo* task = running_task(side);
    return task ? task->round_counts : nullptr;
}

const uint16_t* get_play_info_match(int32_t side)
{
    const TaskGamePlayInfo* task = running_task(side);
    return task ? task->match_counts : nullptr;
}

uint16_t get_play_round(int32_t side)
{
    const TaskGamePlayInfo* task = running_task(side);
    return task ? task->round_number : 0;
}

// The destination needs room for kPlayCountCount values and is left unchanged when the task is not
// running.
void copy_play_round(uint16_t* destination, int32_t side)
{
    if (const uint16_t* counts = get_play_info(side); counts && destination)
        std::memcpy(destination, counts, sizeof(uint16_t) * kPlayCountCount);
}

void copy_play_match(uint16_t* destination, int32_t side)
{
    if (const uint16_t* counts = get_play_info_match(side); counts && destination)
        std::memcpy(destination, counts, sizeof(uint16_t) * kPlayCountCount);
}

void reset_play_round(int32_t side)
{
    if (TaskGamePlayInfo* task = running_task(side)) task->reset_round();
}

// Needs the side's task still running, so call it before play_info_close; otherwise the record is
// left as it is.
void fold_play_record(int32_t side, PlayerRecord* record)
{
    const uint16_t* counts = get_play_info_match(side);
    if (!counts || !record) return;
    // Maps statistic slots to counters: slot 5 takes counter 3 and slot 7 takes counter 1.
    // kTargets and card_bytes use the same slot order.
    static constexpr int32_t kFolded[8] = {0, 2, 4, 5, 6, 3, 7, 1};
    for (int32_t i = 0; i < 8; ++i) {
        const uint32_t sum = uint32_t(record->play_statistics[i]) + counts[kFolded[i]];
        record->play_statistics[i] = static_cast<uint16_t>(sum > kNoWrap ? kNoWrap : sum);
    }
    if (record->play_statistics_count < 255) ++record->play_statistics_count;
    adapt_play_style(record);
}

void adapt_play_style(PlayerRecord* record)
{
    // Waits until five matches are folded in; the targets below are compared with their sum, not
    // with an average.
    if (record->play_statistics_count < 5) return;
    static constexpr uint16_t kTargets[8] = {600, 45, 15, 10, 30, 100, 30, 30};
    uint8_t* w = record->card_bytes;
    int32_t lower_best = -1, raise_best = -1;
    int32_t lowering[8], raising[8];
    int32_t lower_n = 0, raise_n = 0;
    for (int32_t i = 0; i < 8; ++i) {
        // A slot below its target may lose weight, the others may gain. Weights of 0 and of 15 or
        // more are skipped, which bounds them at both ends.
        if (kTargets[i] != 0 && record->play_statistics[i] < kTargets[i]) {
            if (w[i] == 0) continue;
            // Collects the lowest weight among the weak slots, with ties. A new best restarts the
            // list; the strong slots do the same for the highest weight, so 3, 5, 5 leaves the two
            // fives.
            if (lower_best < 0 || w[i] < lower_best) {
                lower_best = w[i];
                lower_n = 0;
            }
            if (w[i] == lower_best) lowering[lower_n++] = i;
        } else {
            if (w[i] >= 15) continue;
            if (raise_best < 0 || w[i] > raise_best) {
                raise_best = w[i];
                raise_n = 0;
            }
            if (w[i] == raise_best) raising[raise_n++] = i;
        }
    }
    // One of the tied slots is drawn at random, raised by one and noted in card_value_s.
    if (raise_n > 0) {
        const int32_t pick = raising[random_range(0, uint32_t(raise_n - 1), kStyleStream)];
        record->card_value_s = static_cast<uint8_t>(pick);
        ++w[pick];
    }
    int32_t total = 0;
    for (int32_t i = 0; i < 8; ++i) total += w[i];
    // The total is taken after the raise: 30 becomes 31, and one weak slot pays the point back.
    // With no weak slot to lower, the total stays above 30.
    if (total > 30 && lower_n > 0) --w[lowering[random_range(0, uint32_t(lower_n - 1), kStyleStream)]];
    // Starts the next five matches from zero.
    std::memset(record->play_statistics, 0, sizeof record->play_statistics);
    record->play_statistics_count = 0;
}
