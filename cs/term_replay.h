// The terminal replay buffer of the console front end.
#pragma once

// Empties the buffer (size 0).
void term_replay_reset();
// The game state keeps replays of its matches.
bool term_replay_recordable();

namespace cs_trace {
// Copies the recorded match into the buffer; false when it does not fit.
bool close_replay_data();
}  // namespace cs_trace

// The buffer holds a replay.
bool term_replay_available();
// Starts reading the primary user's stored replay into the buffer.
void term_replay_read();
// True while the user storage is not ready; takes a finished read into the buffer.
bool term_replay_load();
