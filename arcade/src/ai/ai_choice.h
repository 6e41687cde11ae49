// The brain's choices from its learned data: defences, attacks, guards, throw escapes, risings,
// counter moves and the commands that play a chosen move.
#pragma once

#include <cstdint>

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
// The adaptation counters of the frame.
void ai_adapt_step(AiBrain* brain);
