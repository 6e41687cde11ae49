// The GL layer's single context record and the steps its parts call on one another.
//
// Every GL call of the game reads and changes this record; inside a frame the record also
// holds the SDK device context that the host lent for the frame, and the calls that reach the
// device write its fields at once. The record is zero-filled on creation and by every reset,
// so each sub-record is plain data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sl/qel_sl_container.h"

namespace qel {
class cgs_device_context;
class cgs_up_pool;
class cgs_vf;
class cgs_vb;
class cgs_ib;
class cgs_cb;
class cgs_occlusion_query;
}  // namespace qel

// Limits of the context's tables.
constexpr uint32_t KTGL_BUFFER_MAX = 5000;
constexpr uint32_t KTGL_TEXTURE_MAX = 1200;
constexpr uint32_t KTGL_FRAMEBUFFER_MAX = 100;
constexpr uint32_t KTGL_QUERY_MAX = 32;
constexpr uint32_t KTGL_LIST_MAX = 1024;
constexpr uint32_t KTGL_TEXTURE_UNITS = 16;
constexpr uint32_t KTGL_ATTRIB_STACK_DEPTH = 16;
constexpr uint32_t KTGL_MATRIX_STACKS = 27;
constexpr uint32_t KTGL_ATTRIBUTES = 16;
constexpr uint32_t KTGL_COLLECTION_FLOATS = 6144;
constexpr uint32_t KTGL_FIXED_FORMATS = 18;

// The context's size before any reset: 1280 x 720, the display target's size.
constexpr uint32_t KTGL_DISPLAY_WIDTH = 1280;
constexpr uint32_t KTGL_DISPLAY_HEIGHT = 720;

// ---- matrix stacks ----

// One stack: capacity matrices of 16 floats in GL order (element i of column c at 4c + i).
struct KtglMatrixStack {
    float* top;
    float* storage;
    uint32_t depth;  // index of the top matrix; 0 = only the bottom one
    uint32_t capacity;
};

// Stack 0 modelview, 1 projection, 2 colour, 3 + u texture unit u, 19 + k program matrix k.
struct KtglMatrixState {
    KtglMatrixStack stacks[KTGL_MATRIX_STACKS];
    uint32_t mode;  // GL id of the matrix mode
    KtglMatrixStack* current;
};

// ---- buffer objects ----

struct KtglBuffer {
    uint32_t flags;  // bit 0 allocated, 1 has storage, 3 mapped, 4 vertex layout defined
    uint32_t size;
    qel::cgs_vb* vertex_buffer;    // array buffers
    qel::cgs_ib* index_buffer;     // element buffers (16-bit indices)
    qel::cgs_vf* layout_formats[2][2];  // [texture set of TEXCOORD0][texture set of TEXCOORD1]
    qel::cgs_vf* two_stream_format;
    void* map_block;  // a map of an array buffer without shadow
    void* shadow;     // CPU copy of an array buffer's data
    void* memory;     // storage of pixel buffers
    uint32_t prefix_size;  // bytes of position, normal and tangent in one vertex of the layout
};

enum : uint32_t {
    KTGL_BUFFER_ALLOCATED = 0x1,
    KTGL_BUFFER_STORAGE = 0x2,
    KTGL_BUFFER_MAPPED = 0x8,
    KTGL_BUFFER_LAYOUT = 0x10,
};

// Binding targets, in this order.
enum : uint32_t { KTGL_BIND_ARRAY, KTGL_BIND_ELEMENT, KTGL_BIND_PIXEL_PACK, KTGL_BIND_PIXEL_UNPACK, KTGL_BIND_COUNT };

struct KtglBufferState {
    KtglBuffer records[KTGL_BUFFER_MAX];
    uint32_t hint;  // where the next name search starts
    KtglBuffer* bound[KTGL_BIND_COUNT];
    KtglBuffer* last_bound;  // the record most recently bound to any target
};

// ---- client arrays and immediate mode ----

struct KtglArraySlot {
    uint8_t enabled;
    uint32_t from_buffer;  // the array lies in the buffer bound to GL_ARRAY_BUFFER when it was given
    uint32_t stride;
    uint32_t size;     // components per vertex
    uint32_t type;     // GL id
    uint64_t pointer;  // user address, or the byte offset in the buffer
};

struct KtglClientArrays {
    uint32_t mask;         // spare; a saved record keeps the pushed mask here
    uint32_t active_unit;  // client active texture unit
    KtglArraySlot slots[KTGL_ATTRIBUTES];
};

struct KtglClientAttribStack {
    KtglClientArrays records[KTGL_ATTRIB_STACK_DEPTH];
    int32_t depth;
};

struct KtglCollection {
    uint32_t components;
    uint32_t vertex_count;
    uint32_t value_count;
    float values[KTGL_COLLECTION_FLOATS];
};

struct KtglImmediate {
    uint32_t flags;  // bit 0 primitive restart enabled, bit 1 between glBegin and glEnd
    qel::cgs_vb* ramp_vertex_buffer;
    uint32_t begin_mode;
    KtglCollection collections[KTGL_ATTRIBUTES];
};

// ---- programs and their flush ----

struct KtglProgram {
    uint32_t id;
    uint32_t target;  // 0 until a string is loaded, then GL_VERTEX_PROGRAM_ARB or GL_FRAGMENT_PROGRAM_ARB
    uint64_t handle;  // SDK program handle word
    uint32_t length;
    uint64_t flags;  // the shader container's flags word
};

// A node of the vertex-format cache: a registry tree ordered by the 64-bit key, its nodes made
// with operator new.
struct KtglVfCacheNode {
    qel::avl_link link;
    uint64_t key;
    qel::cgs_vf* format;
};
using KtglVfCache =
    qel::t_avl_tree<KtglVfCacheNode, uint64_t, qel::t_avl_tree_value_linker<KtglVfCacheNode, uint64_t, 0, 16>>;

struct KtglProgramState {
    float matrices[16][16];  // program matrices
    float params[80][4];     // env and local parameter rows
    // Constant-block staging rows of one flush.
    float matrix_rows[40][4];
    float material_rows[6][4];
    float light_rows[20][4];
    float texture_matrix_rows[16][4];
    float point_rows[2][4];
    uint32_t alpha_row[4];  // active flag, reference (float bits), 0, 0
    qel::cgs_cb* cached_blocks[5];
    uint32_t attribute_constants[KTGL_ATTRIBUTES][4];
    uint8_t attribute_enabled[KTGL_ATTRIBUTES];
    uint8_t fragment_lock;
    uint32_t dirty;  // 1 vertex program, 2 fragment program, 4 vertex format, 0x10000 alpha-test row
    uint64_t applied_handle;
    uint32_t bound_vertex, bound_fragment;
    uint32_t applied_vertex, applied_fragment;
    qel::cgs_vf* vertex_format;  // of the next draw
    uint64_t fragment_flags, vertex_flags;
    KtglProgram* programs;
    uint32_t program_count;
    uint64_t vf_cache_root;  // root link word of the KtglVfCacheNode tree
    uint32_t highlight_ps;   // pixel shader handle of the draw highlight
    // Written by the server-state setters for the flush: fog, per-light and material changes.
    uint8_t fog_changed[2];
    uint8_t light_changed[8][2];
    uint8_t material_changed[2];
};

// ---- server state ----

struct KtglLight {
    uint8_t enabled;
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float position[4];
    float attenuation[3];  // constant, linear, quadratic
    float spot_exponent;
    float spot_direction[3];
    float spot_cos_cutoff;
    // Light x material: ambient, diffuse, specular with the front material, then with the back.
    float products[6][4];
};

struct KtglMaterial {
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float emission[4];
    float shininess[4];
};

// The part of the server state that the attribute stack saves. In a saved record the first
// word holds the pushed mask and the second the live changed-group mask at the push.
struct KtglAttribBlock {
    uint32_t changed;  // GL attribute bits of every change since the last push
    uint32_t saved_changed;
    float clear_color[4];
    uint8_t color_mask[4];
    uint8_t alpha_test;
    uint32_t alpha_func;
    float alpha_ref;
    uint32_t logic_op;
    uint8_t color_logic_op;
    uint8_t dither;
    uint8_t color_spare;
    uint8_t blend;
    float blend_color[4];
    uint32_t blend_src_rgb, blend_eq_rgb, blend_dst_rgb;
    uint32_t blend_src_alpha, blend_eq_alpha, blend_dst_alpha;
    // SDK codes: operation RGB, operation alpha, source RGB, destination RGB, source alpha,
    // destination alpha.
    uint8_t blend_codes[6];
    uint32_t depth_func;
    float depth_clear;
    uint8_t depth_test;
    uint8_t depth_mask;
    uint8_t depth_spare;
    uint32_t depth_desc[2];  // SDK depth-stencil descriptor, low and high word
    uint32_t depth_mode;
    uint8_t fog;
    float fog_color[4];
    float fog_density, fog_start, fog_end, fog_scale, fog_index;
    uint32_t fog_mode;
    KtglLight lights[8];
    float light_model_ambient[4];
    KtglMaterial materials[2];  // front, back
    uint8_t lighting;
    uint32_t shade_model;
    uint8_t color_material;
    uint32_t color_material_face;
    uint32_t color_material_param;
    float line_width;
    float point_size;
    float point_attenuation[3];
    float point_size_min, point_size_max, point_fade;
    uint8_t point_sprite;
    uint8_t coord_replace[KTGL_TEXTURE_UNITS];
    uint32_t point_r_mode;
    uint32_t point_origin;
    uint32_t front_face;
    uint32_t polygon_mode[2];  // front, back
    uint8_t cull_face;
    uint32_t cull_mode;
    uint8_t polygon_offset_fill;
    float polygon_offset_factor, polygon_offset_units;
    uint8_t scissor_test;
    int32_t scissor[4];
    int32_t stencil_clear;
    uint32_t matrix_mode;
    uint8_t normalize;
    int32_t viewport[4];
    float depth_range[2];
    uint32_t texture_word;  // the word of GL_TEXTURE_BIT; nothing writes it
};

struct KtglServerState {
    KtglAttribBlock block;
    uint8_t vertex_program_enabled;
    uint8_t fragment_program_enabled;
};

struct KtglAttribStack {
    KtglAttribBlock records[KTGL_ATTRIB_STACK_DEPTH];
    int32_t depth;
};

// ---- textures ----

// A vector of u32 (items, capacity, count).
struct KtglU32Vector {
    uint32_t* items;
    uint32_t capacity;
    uint32_t count;
};

struct KtglTexture {
    uint32_t handle;           // SDK texture handle; 0 = no storage yet
    uint32_t readback_handle;  // CPU-readable copy made by ktgl_texture_duplicate
    KtglU32Vector level_targets;  // render-target handle per mip level, for framebuffer objects
    uint32_t format;           // SDK format word of the last image definition
    uint32_t state;            // bit 0 allocated, 1 initialised, 2 image defined
    uint32_t name;
    uint32_t user_flags;
    // From here to the end: the settings that ktgl_texture_duplicate copies.
    uint8_t border[4];         // border colour as bytes R, G, B, A
    float lod_bias;
    int32_t base_level;
    int32_t max_level;
    int32_t max_anisotropy;
    uint32_t filter;           // filter code 0-7
    uint32_t width, height;
    uint32_t wrap[3];          // wrap codes S, T, R
    float border_given[4];
    float lod_bias_given;
    float anisotropy_given;
    int32_t base_level_given;
    int32_t max_level_given;
    uint32_t min_filter, mag_filter;  // GL ids as given
    uint32_t wrap_given[3];
    uint32_t compare_func;
};

enum : uint32_t {
    KTGL_TEXTURE_ALLOCATED = 0x1,
    KTGL_TEXTURE_INITIALISED = 0x2,
    KTGL_TEXTURE_DEFINED = 0x4,
};

struct KtglSampler {
    KtglTexture* entry;
    uint32_t word;  // SDK sampler descriptor word of the layer
    float lod_bias;
    float min_lod;
    float max_lod;
    int32_t anisotropy_minus_one;
};

// A cached intermediate render target of framebuffer objects.
struct qel_fbo_t {
    uint32_t format;
    uint32_t samples;
    uint16_t width, height;
    uint32_t handle;
};
static_assert(sizeof(qel_fbo_t) == 16);

struct KtglRtCache {
    qel_fbo_t* items;
    uint32_t capacity;
    uint32_t count;
};

// Current-target slots.
enum : uint32_t { KTGL_SLOT_2D, KTGL_SLOT_3D, KTGL_SLOT_CUBE, KTGL_SLOT_RECT, KTGL_SLOT_COUNT };

struct KtglTextureState {
    KtglTexture entries[KTGL_TEXTURE_MAX];
    KtglTexture* current[KTGL_SLOT_COUNT];
    KtglTexture* unit_entry[KTGL_TEXTURE_UNITS];
    uint8_t option;
    uint32_t dirty_units;
    KtglSampler unit_samplers[KTGL_TEXTURE_UNITS];
    KtglSampler vertex_samplers[KTGL_TEXTURE_UNITS];
    KtglRtCache rt_cache;
    uint32_t active_unit;
    uint32_t depth_create_arg;  // handed to depth-texture creation
};

// ---- framebuffer objects ----

struct KtglFramebuffer {
    uint32_t flags;  // bit 0 allocated, 1 colour attached, 2 depth attached
    uint32_t color_target;
    uint32_t color_subresource;
    uint32_t depth_texture;
    KtglTexture* color_texture;
    uint32_t samples;
};

struct KtglFramebufferState {
    KtglFramebuffer records[KTGL_FRAMEBUFFER_MAX];
    KtglFramebuffer* current;  // null: the display target is bound
};

// ---- queries ----

struct KtglQuery {
    uint32_t flags;  // bit 0 allocated
    uint32_t object_index;
    uint32_t word;
};

struct KtglQueryState {
    KtglQuery records[KTGL_QUERY_MAX];
    uint32_t in_use;
    KtglQuery* active;
    qel::cgs_occlusion_query* objects[KTGL_QUERY_MAX];
};

// ---- display lists ----

struct KtglListRecord {
    uint32_t word;  // frame stamp in bits 3-31, state bits 1-2
    uint64_t contents[2];
};

struct KtglListState {
    int32_t count;
    uint16_t frame;
    uint16_t listed[KTGL_LIST_MAX];
    KtglListRecord records[KTGL_LIST_MAX];
};

// ---- the context ----

struct alignas(16) KtglContext {
    qel::cgs_device_context* device_context;  // the SDK device context of the current frame
    uint32_t display_target;                  // SDK handle of "xq5_display" (1280 x 720)
    uint32_t fbo_color_target;                // colour target of the bound framebuffer object
    uint32_t width, height;
    qel::cgs_up_pool* attribute_pools[KTGL_ATTRIBUTES];
    qel::cgs_vf* fixed_formats[KTGL_FIXED_FORMATS];
    qel::cgs_up_pool* index_pool;
    qel::cgs_vb* white_vertex_buffer;
    KtglMatrixState matrices;
    KtglBufferState buffers;
    KtglClientArrays client;
    KtglClientAttribStack client_stack;
    KtglImmediate immediate;
    KtglProgramState programs;
    KtglServerState server;
    KtglAttribStack server_stack;
    KtglTextureState textures;
    KtglFramebufferState framebuffers;
    KtglQueryState queries;
    KtglListState lists;
};

// ---- steps shared between the layer's parts ----

// Puts the server depth state back on the device (with the bound depth target's rules), then
// marks the programs and every texture unit dirty. Run by the end of frame and framebuffer binds.
void ktgl_rederive_depth_stencil();
// Before every device draw: program commit, texture-unit flush, draw counter and hook.
void ktgl_pre_draw();
// Transfers the dirty texture units and the sampler set of the bound fragment program.
void ktgl_texture_flush();
// Fills the live attribute block with the defaults and applies them.
void ktgl_reset_server_state();
// Applies every group of the live attribute block and clears its changed-group mask.
void ktgl_apply_server_state();
// The display lists' end-of-frame ageing pass.
void ktgl_lists_end_frame();
// The upload pools of the draws.
qel::cgs_up_pool* ktgl_attribute_pool(uint32_t attribute);
qel::cgs_up_pool* ktgl_index_pool();
// Binds a texture handle to a pixel-shader (vertex = false) or vertex-shader slot of the device
// context at once, as the texture code binds its units.
void ktgl_bind_device_texture(qel::cgs_device_context* context, uint32_t handle, uint32_t slot, bool vertex);
// The matrix stacks' storage: allocated and set to identity, and freed.
void ktgl_matrix_init();
void ktgl_matrix_release();

// Steps of the client arrays and programs that the context's life cycle calls.
// Client arrays to their reset state (slots disabled, white vertex buffer on slot 3).
void ktgl_reset_client_arrays();
// Creates the ramp vertex buffer of immediate mode.
void ktgl_create_ramp_buffer();
// Unbinds the vertex slots and releases the ramp vertex buffer.
void ktgl_release_client_state();
// Specifies array slot a again (the from-buffer flag follows the buffer bound now).
void ktgl_set_array(uint32_t slot, int32_t size, uint32_t type, int32_t stride, const void* pointer);
// Enables or disables array slot a; disabling slot 3 binds the white vertex buffer.
void ktgl_set_array_enabled(uint32_t slot, bool enabled);
// Hands the selected programs and vertex format to the device context.
void ktgl_program_commit();
// Program dirty flags 1, 2, 4 and 0x10000.
void ktgl_mark_programs_dirty();
// Releases the highlight shader, the vertex-format cache, the program shaders and table.
void ktgl_release_programs();
// The alpha-test row of the fragment programs.
void ktgl_set_alpha_test(bool enabled, uint32_t function, float reference);
