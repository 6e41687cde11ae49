// The lock-step input exchange of online matches.
#pragma once

// The exchange's per-frame input work; the input hub calls it after the console pads.
void sync_io_input_hook();
