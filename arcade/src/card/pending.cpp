// Placeholders of the card and records area's parts still to come.
#include "arcade/src/card/system_check.h"
#include "arcade/src/card/system_layer.h"

// PENDING(card): no arcade system layer yet; the check is always clear.
int32_t sys_get_system_check() { return 0; }

// PENDING(card): the cabinet knows no team emblems, as in the finished layer.
bool team_emblem_lookup(int32_t, int32_t* sprite_id, int32_t* set_id)
{
    if (sprite_id) *sprite_id = -1;
    if (set_id) *set_id = -1;
    return false;
}

