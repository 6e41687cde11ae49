/*
 * Zeroes the whole block, padding included, before writing the few nonzero defaults, so two
 * freshly initialised tables match byte for byte.
 */
#include "arcade/src/match/rank_params.h"

#include <cstring>

void rank_param_table_init(RankParams* params)
{
    std::memset(params, 0, sizeof(*params));
    params->marker = RankParams::kUnset;
    const int16_t unread_a[5] = {100, 25, 25, 25, 25};
    std::memcpy(params->unread_a, unread_a, sizeof(unread_a));
    params->top_pupil_level = 60;
    for (int16_t& value : params->unread_b) value = 1;
}
