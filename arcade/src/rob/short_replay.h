// The short replay of the fighters: the recorded ring of the last frames, played back after
// each round.
#pragma once

#include <cstdint>

void short_replay_start(int32_t fighters);
void short_replay_clear();
void short_replay_reset();
void short_replay_set_record();
void short_replay_set_play_plain();
// Plays back the last frames of the ring (-1: the last 240).
void short_replay_play_last(int32_t frames);
// Non-zero while the replay plays.
int32_t short_replay_get_state();
// Frames of the short replay that played last.
int32_t short_replay_length();
