// The texture manager: one reference-counted record per texture id, made through the GL layer,
// with the memory counted in total and per id category (the top four bits of the id). Also the
// texture database "./rom/objset/tex_db.bin" (id <-> name) and the texture sets that object and
// sprite sets ship their textures in.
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

    // Size of a mip level: level 0 shifted right, at least 4 for a block-compressed texture, else at least 1.
    int32_t get_width(int32_t level) const;
    int32_t get_height(int32_t level) const;
    // Bytes of one level (no block minimum on the sizes).
    int32_t get_level_size(int32_t level) const;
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

// Id kinds of the texture id categories.
constexpr uint32_t kTextureIdUnique = 0x30000000;
constexpr uint32_t kTextureIdRender = 0x23000000;
constexpr uint32_t kTextureIdNone = 0xFFFFFFFF;

// Makes the manager available with an empty map and zeroed counters ("initialize twice" when it is).
void init_texture_manager();
// Empties the map (GL textures are kept) and makes the manager unavailable.
void dest_texture_manager();
// Finds or makes the record of id and adds one reference; null when the manager is unavailable.
TEXTURE* alloc_texture_handle(uint32_t id);
// Creates a texture under id (pixels: one pointer per level, face-major for a cube map, or null
// for levels without data), or returns the existing record of the id with one more reference;
// null on failure.
TEXTURE* create_texture_sub(uint32_t id, uint32_t target, uint32_t internal_format, int32_t width, int32_t height,
                            int32_t max_level, const void* const* pixels);
TEXTURE* create_texture_2d(uint32_t id, uint32_t internal_format, int32_t width, int32_t height, int32_t max_level,
                           const void* const* pixels);
TEXTURE* create_texture_cube(uint32_t id, uint32_t internal_format, int32_t width, int32_t height, int32_t max_level,
                             const void* const* pixels);
TEXTURE* create_texture_rect(uint32_t id, uint32_t internal_format, int32_t width, int32_t height, int32_t max_level,
                             const void* const* pixels);
// kind 0x30000000: a fresh unique id; any other kind 0xFFFFFFFF.
uint32_t create_texture_uid(uint32_t kind);
// A new texture under id with a GPU copy of the 2D texture source; null for any other target.
TEXTURE* copy_texture(uint32_t id, const TEXTURE* source);
// The record of a texture id; null when unknown.
TEXTURE* get_texture(uint32_t id);
// Drops one reference; the last one deletes the texture. Null does nothing.
void release_texture(TEXTURE* texture);
// Releases a null-terminated texture list up to its first null entry, then frees the list.
void release_texture_list(TEXTURE** list);
// Uploads one level; 0, or -1 on a GL error.
int32_t upload_texture_level(uint32_t target, uint32_t internal_format, int32_t width, int32_t height, int32_t level,
                             const void* data);
// Bytes of one level of a format; 0 for an unknown format.
int32_t calc_texture_size(uint32_t internal_format, int32_t width, int32_t height);
// The upload format and type of an internal format (either out may be null); returns the type.
uint32_t get_pixel_format_and_type(uint32_t internal_format, uint32_t* format, uint32_t* type);
bool is_float_texture_format(uint32_t internal_format);
void get_texture_memory_info(int32_t* bytes, int32_t* peak);
void get_texture_memory_category_info(int32_t category, int32_t* bytes, int32_t* peak);

struct TextureMapEntry {
    uint32_t id;
    TEXTURE* texture;
    const char* name;
};
constexpr int32_t kTextureMapEntries = 1024;
// Fills the debug table with the records in id order; the table of 1024 entries.
const TextureMapEntry* dbg_get_texture_map();

// CPU encoders of packed RGB8 or RGBA8 pixels into DXT5 blocks.
void encode_dxt5_two_channel(int32_t width, int32_t height, uint32_t internal_format, uint8_t* blocks,
                             const uint8_t* pixels, int32_t neutral);
void encode_dxt5_ycbcr(int32_t width, int32_t height, uint32_t internal_format, uint8_t* blocks,
                       const uint8_t* pixels, int32_t neutral);

// The texture database.
void texdb_reset();
void texdb_load();
void texdb_request();
bool texdb_poll();
void texdb_unload();
// Checks, relocates in place and indexes a loaded image of size bytes, which stays the caller's
// and must outlive the database; false (the database unloaded) when it is refused.
bool texdb_relocate(void* image, uint64_t size);
// The relocated image, null while not loaded.
const void* texdb_get_data();
// The id whose name equals name byte for byte, or 0xFFFFFFFF.
uint32_t find_texture_by_name(const char* name);
// The name of id, or null.
const char* get_texture_name(uint32_t id);
// Whether the loaded database has an entry of id (false while it is not loaded).
bool texdb_holds(uint32_t id);

// Texture sets. The set (or entry) is size bytes long; nothing outside it is read.
// Creates every texture of a set, entry i under ids[i] (0xFFFFFFFF for all when ids is null),
// into a null-terminated list from the module heap ("TXHD") stored in *list_out; returns
// list_out, or null when the set is refused or the list cannot be allocated.
TEXTURE*** create_textures_from_txhd(const void* set, size_t size, TEXTURE*** list_out, const uint32_t* ids);
// The texture of one entry held by itself; null when it has no levels or is refused.
TEXTURE* create_texture_from_txhd_entry(const void* entry, size_t size, uint32_t id);
// Notification hooks of the set loaders; no effect.
void texmgr_async_end(const void* set, int32_t whole);
void texmgr_async_begin(const void* entry);
