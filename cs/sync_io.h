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
