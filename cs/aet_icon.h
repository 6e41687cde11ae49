// Looping 2D icons of the console front end, kept in a caller's holder (an object id, 0 none).
#pragma once

#include <cstdint>

// Frees the holder's object and makes a looping object of the scene's layer (priority, draw
// layer 2, at x, y), hidden.
void play_icon_anim(int32_t* holder, int32_t scene, const char* layer, int32_t priority, float x, float y);
// Makes the loading icon ("loading" of scene 672 at 1145, 136) into the holder, hidden.
void show_loading_icon(int32_t* holder);
// Makes the save icon ("save_icon" of scene 672 at 1012, 136) into the holder, shown.
void show_save_icon(int32_t* holder);
// The save icon at (x, y), hidden.
void show_save_icon_at(int32_t* holder, float x, float y);
// Frees the holder's object, if any, and sets the holder to 0.
void release_aet_handle(int32_t* holder);
