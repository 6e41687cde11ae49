// The lock-step input exchange of online matches ("SYNC_IO"): every participant sends its own
// fighter input word for every frame, and no frame is simulated before the words of both
// players for it are in.
#pragma once

#include <cstdint>

class TaskSyncIo;

// The exchange's per-frame send step; the input hub calls it after the console pads.
void sync_io_input_hook();

// Opens the exchange for a match: local side 0 or 1 (2: an observer) and the player count.
void sync_io_open(int32_t side, int32_t participants);
void sync_io_close();
// Arms the next round (last: the arming after the deciding round); nothing when not alive.
void sync_io_next_round(bool last);
// Ends a round's start synchronisation and lets its frames be consumed.
void sync_io_begin_round();
// Ends the exchange after the match.
void sync_io_finish();

// The lock-step exchange task exists; it runs with a valid session and received data.
bool sync_io_alive();
// Frames are exchanged and the first frames of the round are in.
bool sync_io_connected();
// Connected and the match flow has begun the round: frames are consumed.
bool sync_io_is_active();
// The exchange timed out or lost a word it had judged present.
bool sync_io_failed();
// Supervision is off (reset, or the last round armed).
bool sync_io_closing();
// The local side: 0 or 1, 2 for an observer or a closed exchange.
int32_t sync_io_local_side();
// The received 16-bit input word of a player while the exchange runs, else 0.
int32_t sync_io_get_input(int32_t player);
TaskSyncIo* sync_io_get_task();
