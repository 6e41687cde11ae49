// The sprite layer's default draw layer.
#pragma once

#include <cstdint>

int32_t spr_get_draw_layer();
void spr_set_draw_layer(int32_t layer);
// Empties the sprite lists; once per frame before the task display pass.
void spr_clear_all();

// Sprite sets, by database set id: one more or one less reference; true while loading.
void spr_load_set(uint32_t set_id);
void spr_unload_set(uint32_t set_id);
bool spr_is_set_loading(uint32_t set_id);

// Makes one set entry per set of the sprite database.
void spr_init_sets();
// The sprite database "./rom/2d/spr_db.bin": its load at boot and its release.
void spr_db_load();
void spr_db_clear();

// Hooks of a removed sprite module with fixed answers, called around the boot data loads.
void removed_module_request_a();
void removed_module_request_b();
bool removed_module_is_loading();
void removed_module_finish();
void removed_module_release();

// The width and height of a database sprite; 0 by 0 when there is none.
void spr_get_size(int32_t sprite_id, float* width, float* height);
