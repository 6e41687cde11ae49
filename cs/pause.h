// The pause menu "PAUSE" of a match.
#pragma once

// Starts the pause object with priority 0.
void open_pause();
void close_pause();
// The pause screen is up.
bool pause_is_open();
