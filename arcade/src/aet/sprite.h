// The game-facing sprite functions over the sprite database and the sprite manager: game code
// speaks in database ids, which these translate into set indexes and runtime sprite ids.
#pragma once

#include <cstdint>

struct SprArgs;

int32_t spr_get_draw_layer();
void spr_set_draw_layer(int32_t layer);
// Empties the sprite lists; once per frame before the task display pass.
void spr_clear_all();
// Draws and empties one draw layer (0 to 4); called by the render passes.
void spr_flush_layer(int32_t layer);
void spr_set_aspect(float value);
void spr_set_viewport(int32_t mode, float x, float y, float width, float height);

// Sprite sets, by database set id: one more or one less reference; true while loading.
void spr_load_set(uint32_t set_id);
void spr_unload_set(uint32_t set_id);
bool spr_is_set_loading(uint32_t set_id);
// Answers a read of the set that ended refused or short as it ends (SPRSET::check_read); called
// every frame by a screen that polls the set only after other loads.
void spr_check_set_read(uint32_t set_id);
int32_t spr_get_set_sprite_count(int32_t set_id);
int32_t spr_get_set_texture_count(int32_t set_id);

// Makes one set entry per set of the sprite database; releases every set.
void spr_init_sets();
void spr_release_all_sets();
// The sprite database "./rom/2d/spr_db.bin": its load at boot and its release.
void spr_db_load();
void spr_db_clear();

// Hooks of a removed sprite module with fixed answers, called around the boot data loads.
void removed_module_request_a();
void removed_module_request_b();
bool removed_module_is_loading();
void removed_module_finish();
void removed_module_release();
// Always 5, a database layout scene id.
int32_t removed_module_value5();
// A layer and a marker name for a player and a record value; always none.
const char* removed_module_zero_a(int32_t player, int32_t value);
const char* removed_module_zero_b(int32_t player, int32_t value);
int32_t removed_module_zero_c();

// The rectangle (x, y, width, height) of a database sprite in its texture; zeros when there
// is none.
void spr_get_sprite_rect(int32_t sprite_id, int32_t out[4]);
const char* spr_get_sprite_name(int32_t sprite_id);
// The width and height of a database sprite; 0 by 0 when there is none.
void spr_get_size(int32_t sprite_id, float* width, float* height);

// Untextured records in one screen mode (position and size), with an ARGB colour: a line, a
// rectangle outline and a filled rectangle between two corners; a filled box.
SprArgs* spr_put_line(float x0, float y0, float x1, float y1, int32_t resolution_mode, int32_t priority,
                      uint32_t color, int32_t layer_offset);
SprArgs* spr_put_rect_frame(float x0, float y0, float x1, float y1, int32_t resolution_mode, int32_t priority,
                            uint32_t color, int32_t layer_offset);
SprArgs* spr_put_box(const float rect[4], int32_t resolution_mode, int32_t priority, const uint8_t rgba[4],
                     int32_t layer_offset);
// Lines between point pairs (x0, y0, x1, y1 per line).
int32_t spr_put_lines(const float* points, int32_t count, int32_t resolution_mode, int32_t priority, uint32_t color,
                      int32_t layer_offset);
// Black bars over the top and bottom 64 pixels of a 1280 x 768 screen.
void spr_put_letterbox();
