// The lock-step input exchange of online matches.
#pragma once

// The exchange's per-frame input work; the input hub calls it after the console pads.
void sync_io_input_hook();

#include <cstdint>

// The lock-step exchange task exists; it runs with a valid session and received data.
bool sync_io_alive();
bool sync_io_is_active();
// The received 16-bit input word of a player while the exchange runs, else 0.
int32_t sync_io_get_input(int32_t player);

// Opens the exchange for a match (side 0 or 1, 2 an observer; the number of players) and
// closes it after the match; finish ends it after the last round.
void sync_io_open(int32_t side, int32_t participants);
void sync_io_close();
void sync_io_finish();
// The exchange has failed; supervision is off (the last round is armed, or it was reset).
bool sync_io_failed();
bool sync_io_closing();
