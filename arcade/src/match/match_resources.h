// The match's 2D sets, the special-kind layers and the platform busy poll.
#pragma once

#include <cstdint>

// Requests the sprite and layout sets of the match kind (and, for kind 0, the run's game kind).
void match_sets_load(int32_t match_kind);
bool match_sets_loading();
void match_sets_release();
void match_special_note(int32_t special_kind, int32_t kot_event_kind);
void match_special_release();
// The platform's seven busy conditions (none reports here).
bool platform_busy();
// The route's enemy of the score setting, 9 when it names none.
int32_t get_route_enemy_or_default(int32_t route, int32_t stage_index);
