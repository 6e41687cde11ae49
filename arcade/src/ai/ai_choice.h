// The brain's choices from its learned data: defences, attacks, guards, throw escapes, risings,
// counter moves and the commands that play a chosen move.
#pragma once

#include <cstdint>

struct AiBrain;
struct AiCommand;
struct AiInputStep;

int32_t ai_choose_defence(AiBrain* brain);
uint16_t ai_choose_attack(AiBrain* brain);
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
