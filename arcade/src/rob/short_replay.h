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
// Frames of the short replay window with its knock-out loop; -1 without a window.
int32_t short_replay_length();
// Set when a knock-out loop was marked in the recording (the play record counts a knock-out
// win with it at round end).
int32_t short_replay_is_loop_allowed();

class RobImpl;
struct RSRData;

// The cursors of the ring, for the debug displays.
struct ShortReplayCursors {
    int32_t write_cursor;
    int32_t read_cursor;
    int32_t frames_recorded;
    int32_t play_start;
    int32_t play_end;
    int32_t loop_start;
    int32_t loop_end;
    int32_t loop_pass;
    int32_t mode;
};
// False while the status record is absent.
bool short_replay_get_cursors(ShortReplayCursors* out);
// The ring record of a player index; null when there is none.
const RSRData* short_replay_get_record(int32_t player, int32_t index);

// Copies the fighter's drink points and hit bit 0 into its live record.
void short_replay_store_extras(RobImpl* rob);
