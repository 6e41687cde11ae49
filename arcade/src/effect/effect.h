// The effect tasks as the versus match drives them.
#pragma once

#include <cstdint>

// Every effect task stops and clears its running instances.
void effect_clear_all();
// Passes a command pair to one effect task.
void effect_command_by_id(int32_t effect, int32_t a, int32_t b);
// Tells every effect task whether a replay runs.
void effect_replay_notify_all(int32_t value);
// Runs the match-start operation of every effect task.
void effect_match_start_all();
