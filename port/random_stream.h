// The game's random streams.
#pragma once

// Creates and seeds the six streams unless they exist.
void random_streams_create();
// Destroys the streams.
void random_streams_destroy();
