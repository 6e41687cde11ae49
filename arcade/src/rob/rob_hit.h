// The attack hit pass of the fighter chain ("ROB_COLLI_ATTACK") and its steps between the two
// fighters.
#pragma once

#include <vector>

class RobImpl;

// One frame of the hit pass over the chain's fighters (player 0 first).
void rob_colli_attack_frame(const std::vector<RobImpl*>& robs);
// Settles the attacks of both fighters that touched this frame; a is player 0's fighter.
void resolve_attack_trade(RobImpl* a, RobImpl* b);
// The drink points an attack that connected takes from the opponent.
void rob_drink_cut(RobImpl* rob);
