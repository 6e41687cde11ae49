// Texture records of the texture manager: one record per texture id, reference-counted.
#pragma once

#include <cstddef>
#include <cstdint>

struct TEXTURE {
    int32_t ref_count;         // references held; 1 after creation
    uint32_t id;               // texture id (top four bits: memory category)
    uint32_t flags;            // bit 0: block-compressed format
    int16_t width;             // level 0
    int16_t height;            // level 0
    uint32_t gl_name;          // GL texture name; 0 = none
    uint32_t target;           // GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP or GL_TEXTURE_RECTANGLE_ARB
    uint32_t internal_format;  // GL internal format
    int32_t max_level;         // mip levels beyond level 0
    int32_t size;              // bytes of all levels of all faces
};
static_assert(offsetof(TEXTURE, ref_count) == 0);
static_assert(offsetof(TEXTURE, id) == 4);
static_assert(offsetof(TEXTURE, flags) == 8);
static_assert(offsetof(TEXTURE, width) == 12);
static_assert(offsetof(TEXTURE, height) == 14);
static_assert(offsetof(TEXTURE, gl_name) == 16);
static_assert(offsetof(TEXTURE, target) == 20);
static_assert(offsetof(TEXTURE, internal_format) == 24);
static_assert(offsetof(TEXTURE, max_level) == 28);
static_assert(offsetof(TEXTURE, size) == 32);

// Creates a GL_TEXTURE_RECTANGLE_ARB texture under id (pixels: one pointer per level, or null for
// levels without data), or returns the existing record of the id with one more reference;
// null on failure.
TEXTURE* create_texture_rect(uint32_t id, uint32_t internal_format, int32_t width, int32_t height, int32_t max_level,
                             const void* const* pixels);
// Drops one reference; the last one deletes the texture. Null does nothing.
void release_texture(TEXTURE* texture);
// Makes the texture manager available with an empty map and zeroed counters.
void init_texture_manager();
// The texture database "./rom/objset/tex_db.bin": reset of its record, and its synchronous load.
void texdb_reset();
void texdb_load();
// The record of a texture id; null when unknown.
TEXTURE* get_texture(uint32_t id);

// Creates the texture of one "TXHD" entry held in memory by itself under id; null when the
// entry has no levels or the creation fails.
TEXTURE* create_texture_from_txhd_entry(const void* entry, uint32_t id);
// Creates all textures of a "TXHD" set held whole in memory (ids[i] the id of entry i) into a
// new null-terminated list stored in *list_out; list_out, or null when no list was made.
TEXTURE*** create_textures_from_txhd(const void* set, TEXTURE*** list_out, const uint32_t* ids);
// Releases the textures of a null-terminated list up to its first null entry and frees the
// list; a null list does nothing.
void release_texture_list(TEXTURE** list);
