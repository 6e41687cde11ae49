// The two fighters a training manager looks after: the player's and the partner's.
#pragma once

#include <cstdint>

#include "arcade/src/rob/rob_management.h"

// Stores the player's side, the other side as the partner's, the fighter manager, both fighters'
// details and the player's character (left as it is without a manager or a player fighter).
template <class Manager>
void trn_find_fighters(Manager& m, int32_t player_side)
{
    m.player_side = player_side;
    m.partner_side = player_side == 0 ? 1 : 0;
    m.rob_management = get_rob_management();
    if (!m.rob_management) return;
    m.player_detail = m.rob_management->get_rob_detail(m.player_side);
    m.partner_detail = m.rob_management->get_rob_detail(m.partner_side);
    if (m.player_detail) m.chara = m.player_detail->get_chara_id();
}
