// The SDK device context: one Direct3D 11 context with the pipeline state callers request,
// the state last given to Direct3D, and the flush before every draw that applies only what
// changed, uploads the uniform blocks written since the last draw and (when the debug table
// asks) checks the bound shaders' bindings.
//
// Stage orders: sampler tables PS, VS, GS, HS, DS, CS; constant-buffer, texture and read-only
// buffer tables VS, PS, GS, HS, DS, CS; uniform block ids VS 0, PS 1, GS 2, CS 3, HS 4, DS 5.
#pragma once

#include <cstdint>

#include "gs/qel_gs_surface.h"
#include "platform/kovra_d3d11.h"

namespace vemo {

// What the device-layer utilities last bound on a Direct3D context; attached to it as private
// data under kTargetsGuid (8 bytes: the record's address).
struct context_targets_t {
    ID3D11RenderTargetView* views[8];
    ID3D11DepthStencilView* depth_view;
    uint32_t count;
    uint32_t width;
    uint32_t height;
    float depth_clear;
    float clear_colors[8][4];
};
inline constexpr GUID kTargetsGuid{0xA84B07F7, 0x3BD0, 0x4C4E, {0x89, 0x90, 0xE9, 0xD5, 0xAF, 0x6E, 0xFB, 0xA2}};

// The record of a context that a device context created itself (64-byte aligned).
struct alignas(64) owned_context_t {
    ID3D11DeviceContext* context;
    ID3D11CommandList* command_list;
    context_targets_t targets;
};

void init_targets(context_targets_t* record, ID3D11DepthStencilView* depth_view, float depth_clear, uint32_t width,
                  uint32_t height);
// The record attached to a context, or null.
context_targets_t* get_targets(ID3D11DeviceContext* context);
// Clears of the bound targets (depth with the record's depth_clear).
void clear_bound(ID3D11DeviceContext* context, const float color[4], uint8_t stencil);
void clear_bound_colors(ID3D11DeviceContext* context, const float color[4]);
void clear_bound_colors_each(ID3D11DeviceContext* context, const float (*colors)[4]);
void clear_bound_own_colors(ID3D11DeviceContext* context);
void clear_bound_own_colors_depth_stencil(ID3D11DeviceContext* context, uint8_t stencil);
// View i with colours[i] (the default colour when null), then depth and stencil together.
void clear_bound_colors_depth_stencil(ID3D11DeviceContext* context, const float (*colors)[4], uint8_t stencil);
void clear_bound_depth(ID3D11DeviceContext* context);
void clear_bound_depth_stencil(ID3D11DeviceContext* context, uint8_t stencil);
void clear_bound_stencil(ID3D11DeviceContext* context, uint8_t stencil);
// One viewport and scissor covering the record's size (offset pair or null).
void set_full_viewport(ID3D11DeviceContext* context, const context_targets_t* record, const float* offset);
// Rectangles are left, top, right, bottom.
void set_viewports(ID3D11DeviceContext* context, const RECT* rects, uint32_t count, const float* offsets);
void set_scissor_rects(ID3D11DeviceContext* context, const RECT* rects, uint32_t count);
// Map word: bits 0-2 map type, 3 read, 4 write, 5 dynamic allowed, 6 staging allowed, 20 do
// not wait. The mapped address or null.
void* map_buffer(ID3D11Buffer* buffer, ID3D11DeviceContext* context, uint32_t map_word);
HRESULT create_deferred_context(owned_context_t* record);
void release_deferred_context(owned_context_t* record);

// ---- targets by record ----
// A target is a texture descriptor record (kind 1 colour, 2 depth in the low bits of its
// kind byte), back_buffer() for the device's back buffer or depth buffer, or null for none.
using target_t = qel::gs::surface_t;
inline const target_t* back_buffer() { return reinterpret_cast<const target_t*>(~uintptr_t(0)); }

// A display target of the device code: its colour and depth surfaces.
struct display_target_t {
    target_t color;
    target_t depth;
};

// Each binding first clears the context's state, then binds, fills the attached record and
// sets one viewport and scissor covering the targets.
void set_render_target(ID3D11DeviceContext* context, const target_t* color, const target_t* depth);
// count 0 to 8; count 0 binds the depth target alone, which it then requires.
void set_render_targets(ID3D11DeviceContext* context, const target_t* const* colors, uint32_t count,
                        const target_t* depth);
void set_display_target(ID3D11DeviceContext* context, const display_target_t* display);
// Fills a record from explicit views (count 0 to 8, colours or null for the default).
void fill_targets(context_targets_t* record, ID3D11RenderTargetView* const* views, uint32_t count,
                  const float (*clear_colors)[4], ID3D11DepthStencilView* depth_view, uint32_t width,
                  uint32_t height, float depth_clear);

// Clears of explicit records (colour targets up to 7; depth with the record's clear value).
void clear_target(ID3D11DeviceContext* context, const target_t* color, const float* color_value);
void clear_targets(ID3D11DeviceContext* context, const target_t* const* colors, uint32_t count,
                   const float* one_color, const float (*each)[4], const target_t* depth, uint32_t depth_flags,
                   uint8_t stencil);
void clear_depth_target(ID3D11DeviceContext* context, const target_t* depth, uint32_t flags, uint8_t stencil);

// Copies and resolves; subresource words are bits 0-7 mip, 8-23 slice, 24-31 face.
void copy_resource(ID3D11DeviceContext* context, const target_t* dest, const target_t* source);
void copy_subresource(ID3D11DeviceContext* context, const target_t* dest, uint32_t dest_word, const target_t* source,
                      uint32_t source_word);
// Resolves a multisampled source, else copies the level (region copy into a texture of
// several levels, slices or faces, whole copy otherwise). Source back_buffer() is the
// swap chain's back buffer.
void resolve_into(ID3D11DeviceContext* context, const target_t* dest, uint32_t dest_word, const target_t* source,
                  uint32_t source_word);
// Copies a texture into a target or the back buffer.
void copy_to_target(ID3D11DeviceContext* context, const target_t* source, const target_t* target);
// The Direct3D subresource index of a word on a record.
uint32_t subresource_index(const target_t* record, uint32_t word);

}  // namespace vemo

namespace qel {

class cgs_vs;
class cgs_ps;
class cgs_gts;
class cgs_cs;
class cgs_vf;
class cgs_cb;
class cgs_vb;
class cgs_cb_pool;
class cgs_up_pool;
class cgs_ib;
struct cgs_input_layout;
struct gs_tex_mapped_t;

// A uniform block descriptor: bits 0-15 byte offset in the block, 16-23 block id, 24-31 stage
// mask, 32-43 rows, 44-63 row offset in the staging record.
constexpr uint64_t uniform_block(uint32_t id, uint32_t stages, uint32_t rows, uint32_t row_offset,
                                 uint32_t byte_offset = 0)
{
    return uint64_t(byte_offset) | uint64_t(id) << 16 | uint64_t(stages) << 24 | uint64_t(rows) << 32 |
           uint64_t(row_offset) << 44;
}

namespace gs {

constexpr uint32_t kUniformBlocks = 94;
constexpr uint32_t kUniformRows = 1010;
constexpr uint64_t kBlockBool[6] = {uniform_block(13, 1, 1, 0),  uniform_block(29, 2, 1, 1),
                                    uniform_block(45, 4, 1, 2),  uniform_block(61, 8, 1, 5),
                                    uniform_block(77, 16, 1, 3), uniform_block(93, 32, 1, 4)};
constexpr uint64_t kBlockPerScene = uniform_block(12, 0x27, 31, 6);
constexpr uint64_t kBlockMatrixTable = uniform_block(10, 0x05, 3, 37);
constexpr uint64_t kBlockMaterial = uniform_block(8, 0x07, 8, 805);
constexpr uint64_t kBlockCustomMaterial1 = uniform_block(5, 0x03, 2, 813);
constexpr uint64_t kBlockCustomMaterial2 = uniform_block(6, 0x03, 3, 815);
// Per stage in block-id order (VS, PS, GS, CS, HS, DS).
constexpr uint64_t kBlockUser[6] = {uniform_block(9, 1, 32, 818),   uniform_block(25, 2, 32, 850),
                                    uniform_block(41, 4, 32, 882),  uniform_block(57, 8, 32, 978),
                                    uniform_block(73, 16, 32, 914), uniform_block(89, 32, 32, 946)};

// The uniform staging record of a context.
struct alignas(16) uniform_record_t {
    uint64_t link;
    uint64_t pending[2];
    uint64_t entries[kUniformBlocks];
    float near_distance;
    float far_distance;
    void (*reset_callback)(uniform_record_t* record, void* user_area);
    float world[16];
    float view[16];
    float projection[16];
    float view_projection[16];
    float data[kUniformRows][4];
    // The user area follows.
    void* user_area() { return this + 1; }
};

// Writers on a staging record (no Direct3D call).
void uniform_write_row(uniform_record_t* record, uint64_t descriptor, const float row[4]);
void uniform_write_rows3(uniform_record_t* record, uint64_t descriptor, const float rows[12]);
// Length a multiple of 16 and inside the block; only those rows are uploaded.
void uniform_write_block(uniform_record_t* record, uint64_t descriptor, const void* data, uint32_t length);
// A pending block: bit 63 - (id mod 64) of pending[id / 64].
bool uniform_pending(const uniform_record_t* record, uint32_t id);

}  // namespace gs

class cgs_depth;
class cgs_rt;
struct gs_texture_resource;

namespace gs {
struct gs_text_attr;
// The depth target that stands for the host's depth buffer.
inline cgs_depth* default_depth_target() { return reinterpret_cast<cgs_depth*>(~uintptr_t(0)); }
}  // namespace gs

namespace gs {
// A push-draw batch of a device context.
struct push_batch_t {
    uint8_t* write_ptr;  // next free byte of the batch's staging area
    uint64_t key;        // of the open batch; 0 when closed
    uint32_t capacity;   // vertices that fit
    uint32_t count;      // vertices since the last flush
    int32_t nesting;     // open begins not yet ended
};
// Elements of the primitive draw (qel_gs_primitive.h).
struct primitive_point32_t;
struct primitive_point48a_t;
struct primitive_point48b_t;
struct primitive_point80_t;
struct primitive_point64_t;
struct primitive_sphere4_t;
struct primitive_sphere3_t;
}  // namespace gs

class cgs_device_context {
public:
    // A colour target: texture handle and subresource word (bits 0-7 mip, 8-23 slice, 24-31 face).
    struct target_word_t {
        uint32_t handle;
        uint32_t subresource;
    };
    // A resolve waiting for its source to leave the bound targets. It holds a reference on its
    // destination texture (dest_handle) until it has run, so that a texture released meanwhile
    // stays alive until the flush.
    struct resolve_que_t {
        gs_texture_resource* dest;
        gs::surface_t* source;
        uint32_t dest_word;
        uint32_t source_word;
        uint32_t dest_handle;
    };
    struct resolve_queue_t {
        resolve_que_t* entries;
        uint32_t capacity;
        uint32_t count;
    };
    // A pipeline state block: the groups of `mask` (bits 16-30) that capture_state holds.
    struct pipeline_block_t {
        uint32_t mask;
        int32_t target_count;
        uint16_t vs_id, ps_id, gts_id;
        uint32_t cs_id;
        uint64_t raster_key;
        uint32_t raster_param[2];
        uint64_t blend_key;
        uint64_t depth_key;
        uint32_t depth_mode;
        uint64_t sampler_words[4][16];  // PS, VS, GS, CS
        uint32_t sampler_filters[4][16];
        uint32_t texture_handles[4][16];  // VS, PS, GS, CS
        uint64_t ro_views[4][8];
        void* ro_records[4][8];
        uint64_t ua_views[8];
        void* ua_records[8];
        target_word_t targets[7];
        cgs_depth* depth_target;
    };
    struct state_block_t {
        uint64_t raster_key;
        uint32_t raster_param[2];
        uint64_t blend_key;
        uint64_t depth_key;
        uint32_t depth_mode;  // 0 read-write, 1 read-only, 3 no depth target
    };
    struct sampler_entry_t {
        uint64_t word;
        uint32_t filter;
    };
    struct sampler_set_t {
        uint32_t stamp;
        uint16_t count;
        uint16_t slot_mask;
        uint32_t declaration[16];
    };
    // Frame statistics, zeroed by begin.
    struct statistics_t {
        uint32_t draws;
        uint64_t primitive_count;
        uint32_t vb_binds;
        uint32_t ib_binds;
        uint32_t shader_binds[6];   // VS, PS, GS, HS, DS, CS
        uint32_t texture_binds[6];
        uint32_t target_bindings;
        uint32_t cb_binds;
        uint32_t uniform_uploads;
        uint64_t uniform_bytes;
        uint64_t upload_bytes;
        uint32_t upload_discards;  // map counter
        uint32_t read_maps;        // texture mappings for reading
    };
    static constexpr uint32_t kStampEmpty = 0x48674bc7;

    uint64_t dirty[3];
    ID3D11DeviceContext* d3d_context;
    vemo::owned_context_t* owned_context;
    cgs_cb_pool* cb_pool;
    cgs_up_pool* up_pool;
    gs::uniform_record_t* uniforms;
    state_block_t state;
    sampler_entry_t samplers[6][16];
    sampler_set_t sampler_sets[6];
    uint32_t stencil_ref;
    uint32_t begin_frame;
    uint32_t frame_value;
    uint32_t reserved_words[2];
    state_block_t applied_state;
    sampler_entry_t applied_samplers[6][16];
    uint32_t applied_set_stamp[6];
    uint32_t applied_stencil_ref;
    uint32_t topology;
    ID3D11DepthStencilState* applied_depth_state;
    uint16_t vs_id, ps_id, reserved_id, gts_id;
    uint16_t applied_vs_id, applied_ps_id, applied_reserved_id, applied_gts_id;
    uint32_t cs_id, applied_cs_id;
    cgs_vf* vertex_format;
    uint64_t layout_key;
    uint64_t applied_layout_key;
    cgs_vs* vs;
    cgs_input_layout* input_layout;
    cgs_ps* ps;
    cgs_gts* gts;
    cgs_cs* cs;
    uint64_t vb_key[16];
    uint32_t vb_offset[16];
    uint32_t vb_stride[16];
    uint64_t ib_key;
    uint32_t ib_offset;
    ID3D11Buffer* applied_cb[6][14];
    cgs_cb* applied_cb_record[6][14];
    uint64_t ro_view[6][8];
    uint64_t ua_view[8];
    void* ro_record[6][8];
    void* ua_record[8];
    uint32_t texture_handle[6][16];
    // A texture record begins with its descriptor's first word (bits 28-31 mip count).
    const void* texture_record[6][16];
    // Binding stages (bit per stage, VS to CS) whose texture slots 0-15 may hold a view on the
    // Direct3D context: every stage while the context is new or changed, a stage once a view is
    // bound on it, none after reset_textures (which unbinds only these).
    uint32_t texture_view_stages;
    // What the resets may find already empty, so that they empty only the rest:
    // - texture_slots: per binding stage, the slots whose texture_handle or texture_record may
    //   be nonzero. Every writer of those tables binds the slot's view right after, and
    //   bind_texture_view notes the slot; reset_textures zeroes the noted slots only.
    // - view_stages: bits 0-5 the binding stages whose ro_view row may be nonzero, bit 6 the
    //   unordered-access views (apply_state notes them; reset_bindings zeroes those only).
    // - sampler_stages: the sampler-table stages (bit per stage, PS to CS) whose requested or
    //   applied entries the flush, its merges or apply_state wrote since their last reset; a
    //   reset of a geometry, tessellation or compute stage not named here would write the same
    //   values again, and only marks its slots dirty.
    uint16_t texture_slots[6];
    uint32_t view_stages;
    uint32_t sampler_stages;
    // ---- bound targets ----
    // Colour targets bound, 0 to 7; -1 with a depth target alone.
    int32_t target_count;
    target_word_t targets[7];  // handle -1 and subresource 0 when cleared
    gs_texture_resource* target_texture[7];
    cgs_depth* depth_target;  // gs::default_depth_target() for the host's, null for none
    uint32_t binding_count;   // colour views of the last binding (1 for the single forms)
    resolve_queue_t resolve_queue;
    gs::surface_t* target_view[7];
    gs::surface_t* depth_view;
    int32_t target_width, target_height;
    // 0x10000-0x40000 kinds of depth (any of 0x170000: there is depth), 0x80000 stencil,
    // 0x100000 read-only depth, 0x200000 read-only stencil.
    uint32_t depth_flags;
    uint32_t viewport_count;
    int32_t viewports[4][4];  // left, top, right, bottom
    float viewport_offset[4][2];
    float viewport_size[4];  // width, height and their reciprocals of viewport 0
    int32_t scissors[4][4];
    // End-of-frame members, never set here; checked empty by end.
    uint64_t frame_end_words[4];
    // The mesh-drawing cache the bindings reset: the material animation applied last and the
    // time it was applied for.
    const void* mesh_record;
    float mesh_value;
    // Material animation: the time draws evaluate at, the offsets applied with the cached
    // record, and the per-draw block (two vectors of texture-coordinate values, a flag word
    // whose bit 58 marks an animated material, a state word).
    float animation_time;
    float animation_offsets[8];
    float draw_values[2][4];
    uint64_t draw_flags;
    uint64_t draw_state;
    statistics_t stats;
    ID3DUserDefinedAnnotation* annotation;
    // Push draw: the triangle and the line batch.
    gs::push_batch_t push_triangles;
    gs::push_batch_t push_lines;

    // ---- life cycle ----
    static void construct(cgs_device_context* context);
    // With a context: wraps it, result 1. With null: creates an owned deferred context.
    static HRESULT initialize(cgs_device_context* context, ID3D11DeviceContext* d3d);
    static void begin(cgs_device_context* context);
    static void end(cgs_device_context* context, uint32_t flags);
    static void finalize(cgs_device_context* context);
    static void destroy(cgs_device_context* context);
    // With `unbind` false the Direct3D context has just been cleared (ClearState unbinds every
    // shader, buffer and view): the context's records are reset and no slot is unbound again.
    static void reset(cgs_device_context* context, bool unbind = true);
    static void reset_bindings(cgs_device_context* context, bool unbind = true);
    static void reset_textures(cgs_device_context* context, bool unbind = true);
    static void reset_shaders(cgs_device_context* context, bool unbind = true);
    // Binds a view (or none) on texture slot 0-15 of a binding stage (VS, PS, GS, HS, DS, CS)
    // of the Direct3D context; the stage is noted in texture_view_stages.
    static void bind_texture_view(cgs_device_context* context, uint32_t stage, uint32_t slot,
                                  ID3D11ShaderResourceView* view);
    static void invalidate_shaders(cgs_device_context* context);
    static void reset_blend_state(cgs_device_context* context);
    static void reset_rasterizer_state(cgs_device_context* context);
    static void reset_depth_state(cgs_device_context* context);
    // One per stage, in the sampler-table order.
    static void reset_samplers(cgs_device_context* context, uint32_t sampler_stage);

    // ---- flush ----
    static void dirty_update(cgs_device_context* context);
    static void dirty_update_cs(cgs_device_context* context);
    static void flush_uniform_blocks(cgs_device_context* context);

    // ---- uniform setters ----
    // A stage's "SYS_USER" block, at most 512 bytes.
    static void set_vs_user(cgs_device_context* context, const void* data, uint32_t length);
    static void set_ps_user(cgs_device_context* context, const void* data, uint32_t length);
    static void set_gs_user(cgs_device_context* context, const void* data, uint32_t length);
    static void set_hs_user(cgs_device_context* context, const void* data, uint32_t length);
    static void set_ds_user(cgs_device_context* context, const void* data, uint32_t length);
    static void set_cs_user(cgs_device_context* context, const void* data, uint32_t length);
    static void set_material_matrix(cgs_device_context* context, const float rows[12]);
    static void set_material_rows(cgs_device_context* context, uint32_t index, const float rows[8]);
    static void set_material_row3(cgs_device_context* context, const float row[4]);
    static void set_world_identity(cgs_device_context* context);
    static void set_world_3x4(cgs_device_context* context, const float rows[12]);
    static void set_matrix_table(cgs_device_context* context, const float* matrices, uint32_t count);
    static void set_matrix_table_by_byte_index(cgs_device_context* context, const float* matrices,
                                               const uint8_t* indices, uint32_t count);
    static void set_matrix_table_by_index(cgs_device_context* context, const float* matrices,
                                          const uint16_t* indices, uint32_t count);
    static void set_scene_matrix(cgs_device_context* context, uint32_t index, const float matrix[16]);
    // Camera setters on "SYS_PER_SCENE" (matrices row-major, 16 floats). An aspect of 0 is
    // the width of viewport 0 divided by its height.
    static void set_view_lookat(cgs_device_context* context, const float eye[3], const float target[3],
                                const float up[3]);
    static void set_view(cgs_device_context* context, const float view[16]);
    static void set_view_projection(cgs_device_context* context, const float view[16], const float projection[16]);
    static void set_projection(cgs_device_context* context, const float projection[16]);
    static void set_ortho(cgs_device_context* context, float height, float near_z, float far_z, float aspect);
    static void set_perspective_angle(cgs_device_context* context, uint16_t angle, float near_z, float far_z,
                                      float aspect);
    static void set_perspective(cgs_device_context* context, float angle, float near_z, float far_z, float aspect);
    // The perspective forms with the depth range mapped the other way (near 1, far 0).
    static void set_perspective_angle_reversed(cgs_device_context* context, uint16_t angle, float near_z,
                                               float far_z, float aspect);
    static void set_perspective_reversed(cgs_device_context* context, float angle, float near_z, float far_z,
                                         float aspect);

    // ---- constant buffers ----
    static cgs_cb* cb_create_from_rows(cgs_device_context* context, uint32_t key, uint32_t rows, const void* data);

    // ---- bindings ----
    // The index buffer at offset 0 (through the key cache).
    static void set_ib(cgs_device_context* context, cgs_ib* ib);
    // An index buffer at a byte offset, 16-bit indices (through the key cache).
    static void set_ib_at(cgs_device_context* context, cgs_ib* ib, uint32_t offset);
    // A vertex buffer on an input slot at a byte offset with a stride; nothing when the slot
    // holds the same buffer at the same offset (the stride is not compared).
    static void set_vb(cgs_device_context* context, cgs_vb* vb, uint32_t slot, uint32_t offset, uint32_t stride);
    // A constant buffer on a vertex- or pixel-shader slot (0-13), bound at once unless the slot
    // holds its device buffer already.
    static void set_vs_cb(cgs_device_context* context, cgs_cb* cb, uint32_t slot);
    static void set_ps_cb(cgs_device_context* context, cgs_cb* cb, uint32_t slot);
    // Rows in a pooled buffer of pool key slot + 16, bound to that pixel-shader slot.
    static cgs_cb* set_ps_cb_rows(cgs_device_context* context, uint32_t slot, uint32_t rows, const void* data);
    // The vertex shader's uniform block ("SYS_USER"), at most 512 bytes.
    static void set_uniform_rows(cgs_device_context* context, const void* rows, uint32_t bytes);
    // The attribute-constant mask of the vertex uniform state (bit n: attribute n reads the
    // uniform block); a change marks the "SYS_BOOL" row for the next flush.
    static uint32_t attribute_mask(const cgs_device_context* context);
    static void set_attribute_mask(cgs_device_context* context, uint32_t mask);
    // A texture on a pixel-shader slot (below 128; the context keeps 0-15): bound at once, the
    // slot's sampler marked for the next flush.
    static void set_texture(cgs_device_context* context, uint32_t handle, uint32_t slot);
    // Drops the cached bindings after the texture code used the context for its own work.
    static void unbind_resources(cgs_device_context* context);

    // ---- textures ----
    // Maps one subresource for reading; the texture stays locked until tex_unmap. Null (the
    // record cleared) when it cannot.
    static void* tex_map_read(cgs_device_context* context, gs_tex_mapped_t* mapped, uint32_t handle,
                              uint32_t map_flags, const uint32_t* selector);
    static void tex_unmap(cgs_device_context* context, uint32_t handle, const uint32_t* selector);
    static void tex_update_subresource(cgs_device_context* context, uint32_t handle, const void* data,
                                       const uint32_t* selector);

    // ---- immediate drawing through the upload pool ----
    static void draw_up(cgs_device_context* context, const void* vertices, uint32_t count, uint32_t stride);
    static void draw_indexed_up(cgs_device_context* context, const void* vertices, uint32_t vertex_count,
                                const uint16_t* indices, uint32_t index_count, uint32_t stride);
    static void draw_indexed_up_indices(cgs_device_context* context, cgs_vb* vb, const uint16_t* indices,
                                        uint32_t index_count, int32_t base_vertex);
    static void draw_instanced_up(cgs_device_context* context, const void* instances, uint32_t vertex_count,
                                  uint32_t instance_count, uint32_t instance_stride, uint32_t start_vertex);
    static void draw_indexed_instanced_up(cgs_device_context* context, const void* instances, uint32_t index_count,
                                          uint32_t instance_count, uint32_t instance_stride, uint32_t start_index,
                                          int32_t base_vertex);
    // Quads (4 vertices each), fans (3-258 vertices) and one rectangle (4 vertices).
    static void draw_quads_up(cgs_device_context* context, const void* vertices, uint32_t count, uint32_t stride);
    static void draw_fan_up(cgs_device_context* context, const void* vertices, uint32_t count, uint32_t stride);
    static void draw_rect_up(cgs_device_context* context, const void* vertices, uint32_t stride);
    // Write pointers for the caller's vertices (null when the pool cannot take them), each
    // closed by its end.
    static void* begin_fan_up(cgs_device_context* context, uint32_t count, uint32_t stride);
    static void* begin_quads_up(cgs_device_context* context, uint32_t count, uint32_t stride);
    static void* begin_rect_up(cgs_device_context* context, uint32_t stride);
    // Draws the pool's last vertex reservation.
    static void end_up(cgs_device_context* context);
    static void end_fan_up(cgs_device_context* context);
    static void end_quads_up(cgs_device_context* context);
    static void end_rect_up(cgs_device_context* context);

    // ---- debug text (qel_gs_debug.h) ----
    static void draw_textf(cgs_device_context* context, const gs::gs_text_attr* attr, float x, float y,
                           const char* format, ...) __attribute__((format(printf, 5, 6)));
    // Draws one text, line by line, at once.
    static void draw_text(cgs_device_context* context, const gs::gs_text_attr* attr, float x, float y,
                          const char* text);
    // Sets the topology (32 is refused) and reserves vertices in the upload pool.
    static void* up_begin(cgs_device_context* context, uint32_t topology, uint32_t count, uint32_t stride);

    // ---- primitive draw of debug points (expanded by a system program) and spheres ----
    static void primitive_draw(cgs_device_context* context, const gs::primitive_point32_t* points, uint32_t count);
    static void primitive_draw(cgs_device_context* context, const gs::primitive_point48a_t* points, uint32_t count);
    static void primitive_draw(cgs_device_context* context, const gs::primitive_point48b_t* points, uint32_t count);
    static void primitive_draw(cgs_device_context* context, const gs::primitive_point80_t* points, uint32_t count);
    static void primitive_draw(cgs_device_context* context, const gs::primitive_point64_t* points, uint32_t count);
    // Tessellation 0-2 (24, 16 or 8 segments); a higher level is refused.
    static void primitive_draw(cgs_device_context* context, const gs::primitive_sphere4_t* spheres, uint32_t count,
                               uint32_t tessellation);
    static void primitive_draw(cgs_device_context* context, const gs::primitive_sphere3_t* spheres, uint32_t count,
                               uint32_t tessellation);

    // ---- targets ----
    // Binds count colour targets (a first handle 0: the host's display targets) and a depth
    // target; flags bits 16-29 keep those state groups, bits 9-12 fill empty VS, PS, GS, CS
    // texture slots with the first texture.
    static void set_render_targets(cgs_device_context* context, const target_word_t* targets, uint32_t count,
                                   cgs_depth* depth, uint32_t flags);
    // Arrays of count (1 to 4) rectangles, scissors and offset pairs, each may be null.
    static void set_viewport(cgs_device_context* context, const int32_t (*viewports)[4], const int32_t (*scissors)[4],
                             const float (*offsets)[2], uint32_t count);
    // flags bit 0 colour, 1 depth, 2 stencil, 3 colour with each target's own colour; colour
    // RGBA8 with red lowest.
    static void clear(cgs_device_context* context, uint32_t flags, uint32_t color, uint8_t stencil);
    static void copy(cgs_device_context* context, uint32_t dest, uint32_t source);
    // flags bit 0 at once even from a bound target, bit 2 plain copy.
    static void resolve(cgs_device_context* context, uint32_t dest, uint32_t source, uint32_t dest_word,
                        uint32_t source_word, uint32_t flags);
    static bool is_bound_target(const cgs_device_context* context, uint32_t handle);
    static void capture_state(cgs_device_context* context, pipeline_block_t* block, uint32_t mask);
    static void capture_with_targets(cgs_device_context* context, pipeline_block_t* block, uint32_t mask);
    static void apply_state(cgs_device_context* context, const pipeline_block_t* block);
    static void restore_with_targets(cgs_device_context* context, const pipeline_block_t* block);
    static void bind_display_target(cgs_device_context* context, const vemo::display_target_t* display,
                                    uint32_t flags);
    static void bind_display_target_plain(cgs_device_context* context, const vemo::display_target_t* display);
    // Runs the queued resolves and forgets the bound targets; `unbind` as for reset (false when
    // a binding that clears the Direct3D context follows).
    static void flush_targets(cgs_device_context* context, bool unbind = true);
    // Copies between a bound colour target (flags bits 8-10 the slot) and a texture: 0, 1
    // when nothing needs copying, E_FAIL.
    static HRESULT copy_bound_rt_to_texture(cgs_device_context* context, uint32_t dest, uint32_t flags,
                                            const uint32_t* dest_word);
    static HRESULT copy_texture_to_bound_rt(cgs_device_context* context, uint32_t source, uint32_t flags,
                                            const uint32_t* source_word);
    static HRESULT copy_rt_to_readback(cgs_device_context* context, uint32_t dest, uint32_t source,
                                       const uint32_t* dest_word, const uint32_t* source_word);
    static HRESULT copy_bound_depth_to_texture(cgs_device_context* context, uint32_t dest);
    // Draws a depth texture 2, 3 or 4 times the bound target's size into the bound depth.
    static HRESULT depth_restore(cgs_device_context* context, uint32_t source, uint32_t mode);
    // Resolves a multisampled render-target record into its texture.
    static void resolve_rt(ID3D11DeviceContext* context, const cgs_rt* rt);
    // Draws a triangle strip of 20-byte vertices (x, y, z, u, v) from `count` floats through
    // the upload pool.
    static void draw_user_triangle_strip(cgs_device_context* context, const float* floats, uint32_t count);

    // ---- markers ----
    // A named GPU event (UTF-8 name) around a region of the frame, for graphics debuggers.
    static void begin_event(cgs_device_context* context, const char* name);
    static void end_event(cgs_device_context* context);
};

namespace gs {
// A device context over a deferred Direct3D context of its own (from the graphics allocator;
// cgs_device_context::destroy frees it); null when it cannot be made.
cgs_device_context* context_create();
// Executes the command list that a deferred context's end recorded on the device's immediate
// context, then lets the list go; E_INVALIDARG without a recorded list.
HRESULT context_execute(cgs_device_context* context);
}  // namespace gs

}  // namespace qel
