// The brain's choices from its learned data: defences, attacks, guards, throw escapes, risings,
// counter moves and the commands that play a chosen move.
#pragma once

#include <cstdint>
#include <vector>

struct AiBrain;
struct AiCommand;
struct AiInputStep;
struct AI_AIAttackData;

// A draw over weights: the first index whose running sum exceeds the next value of random stream
// 0 modulo the sum; -1 when the weights sum to 0.
int32_t ai_pick_weighted(const int32_t* weights, int32_t n);
int32_t ai_pick_attack(const AI_AIAttackData* elements, int32_t n);
bool ai_pick_yes(int32_t yes, int32_t no);
// Moves part of one side to the other by a shift (50 neutral), then raises yes to the minimum
// percentage when it falls below it.
void ai_shift_and_floor(int32_t* yes, int32_t* no, int32_t shift, int32_t minimum);
// The personal-parameter floor of a driving brain.
void ai_with_driving_minimum(int32_t* yes, int32_t* no, int32_t m);

int32_t ai_choose_defence(AiBrain* brain);
// The attack from the learned lists of the stance, distance and advantage ("NO ATTACK!" for 30
// frames when none is found); the return counter from the near list of bucket 0.
uint16_t ai_choose_attack(AiBrain* brain);
uint16_t ai_choose_return_counter(AiBrain* brain);
uint16_t ai_choose_ex_attack(AiBrain* brain, int32_t list);
uint16_t ai_choose_rising_attack(AiBrain* brain, int32_t side);
bool ai_choose_stand_guard(AiBrain* brain);
bool ai_choose_crouch_guard(AiBrain* brain);
bool ai_choose_throw_escape(AiBrain* brain, int32_t slot);
bool ai_choose_rising(AiBrain* brain);
bool ai_choose_start_stance(AiBrain* brain);
int32_t ai_choose_rising_option(AiBrain* brain, int32_t side);
int32_t ai_choose_third(AiBrain* brain);
const AiInputStep* ai_choose_follow_up(AiBrain* brain);
int32_t ai_choose_counter_move(AiBrain* brain);
bool ai_attack_progress(AiBrain* brain, bool track_first, bool skip_check);
const AiCommand* ai_command_for_entry(AiBrain* brain, uint16_t entry);
const AiCommand* ai_command_random_reaction(AiBrain* brain);
// The attack candidates bent by the board (levels 3 and 4 and the height selection) and by the
// reach of their motions at the advantage (personal value 7); the board's feedback on a chosen
// entry (a throw against a positive level 3, a strike against a negative one).
void ai_board_weighting(AiBrain* brain, std::vector<AI_AIAttackData>* candidates);
void ai_reach_reweight(AiBrain* brain, std::vector<AI_AIAttackData>* candidates, float advantage);
void ai_board_feedback(AiBrain* brain, uint16_t entry);
// The adaptation counters of the frame.
void ai_adapt_step(AiBrain* brain);

// The single-purpose forms of the defence choice's steps:
// level 1 (v) on seven counters: v > 0 moves the attack counter's share into both guards (only
// when the bucket is not 0 and the own motion is not common motion 205 or 206, `common`), v < 0
// the guards' and the evade's shares into the attack; level 2 (w) moves between the two guards;
void ai_defence_level1(int32_t* counters, float v, int32_t bucket, bool common);
void ai_defence_level2(int32_t* counters, float w);
// the board mark of a response (0 and 1 mark 0, 2 mark 2, 6 mark 1; -1 none);
int32_t ai_response_mark(int32_t response);
// the allow table: may the candidate follow the previous response (any previous outside 0..6
// allows it);
bool ai_response_allowed(int32_t candidate, int32_t previous);
// the step-11 tests: a forward move against a class-2 motion turns into a guard; an evade turns
// into response 7 (draws one random number for the throw-start percentage);
bool ai_defence_forward_to_guard(const AiBrain* brain, int32_t opponent_class, int32_t response, int32_t distance_class);
bool ai_defence_evade_to_throw(const AiBrain* brain, int32_t response);
// the sign of a - b when it exceeds 9 in size, else 0; whether a + b exceeds 9 in size.
int32_t ai_sign_beyond_9(int32_t a, int32_t b);
bool ai_sum_beyond_9(int32_t a, int32_t b);
