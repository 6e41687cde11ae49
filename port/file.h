// The game file layer: requests for game files, read in the background.
#pragma once

// Creates the file layer (reference-counted).
void file_system_init();
// Releases one reference; the last destroys the layer.
void file_system_term();
