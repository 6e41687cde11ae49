// The waiting screen "WAIT_SCREEN" shown between screens while data load.
#pragma once

// Starts the resident task (start-up).
void start_wait_screen_task();
void open_wait_screen();
void close_wait_screen();
// An animation or loading layer of the waiting screen runs.
bool wait_screen_busy();
