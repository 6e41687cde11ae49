// The terminal replay buffer of the console front end: the trace of the last match of the GAME
// or ONLINE mode, kept in one 131072-byte buffer, saved to and read from the user's storage,
// written to a file, uploaded, and played back by the CS_TERM replay sub-modes.
#pragma once

#include <cstdint>

constexpr int32_t kTermReplayCapacity = 0x20000;

// Empties the buffer (size 0).
void term_replay_reset();
// The game state keeps replays of its matches (GAME or ONLINE).
bool term_replay_recordable();
// The buffer holds a trace.
bool term_replay_available();
// The buffer's bytes and the length of the stored trace (null before the buffer is made).
const uint8_t* term_replay_data();
int32_t term_replay_size();
// Copies a trace into the buffer (tests and the replay read); false when it does not fit.
bool term_replay_store(const void* data, int32_t size);

// Builds the match of a playback from the buffer; false when the buffer is empty, no game is in
// progress or the trace is refused.
bool term_replay_setup_match();
// The description a saved replay carries: both characters' names, then the round score with
// the win and loss marks; empty when the trace does not parse or has no last round.
bool term_replay_description(char* out, int32_t capacity);
// Saves the buffer with its description to the primary user's storage.
void term_replay_save();
// Starts the platform upload of the buffer; false when empty, refused or marked not to send.
bool term_replay_send();
// Asks the storage for the primary user's stored replay (the buffer is emptied first).
void term_replay_read();
// True while the storage cannot be used; otherwise takes a finished read into the empty buffer
// and answers false.
bool term_replay_load();
// The platform storage is not ready for the current user.
bool user_storage_unavailable();
// Writes the bytes to "replay.bin" in the current directory; false when it cannot be opened.
bool term_replay_write_file(const void* data, int32_t length);
// Discards the replay's game state and plays the current replay sub-mode again.
void term_replay_restart();

// The playback steps of the CS_TERM sub-modes 38 to 40.
bool term_replay_play_init();
bool term_replay_play_ctrl();
bool term_replay_play_dest();
// The display mode of a playback (0 to 3) and the guide window's visibility.
int32_t term_replay_display_mode();
bool term_replay_guide_visible();

namespace cs_trace {
// Copies the recorded match into the buffer; false when it does not fit.
bool close_replay_data();
}  // namespace cs_trace
