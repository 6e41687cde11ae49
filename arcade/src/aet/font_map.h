// The font map file "rom/fontmap.bin" of the font-map manager.
#pragma once

// Requests the file unless it is loaded.
void font_map_load();
// True while the request is busy; parses the file once it has arrived.
bool font_map_is_loading();
// Closes the request and clears the loaded flag.
void font_map_unload();
