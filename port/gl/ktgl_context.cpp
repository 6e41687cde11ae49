// The GL context: creation, reset, release and destruction, the frame cycle, glClear, the
// layer's allocator hooks and the context-level stubs.
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "arcade/src/render/image_filter.h"
#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_context.h"
#include "gs/qel_gs_debug.h"
#include "gs/qel_gs_render_target.h"
#include "gs/qel_gs_state.h"
#include "gs/qel_gs_texture.h"
#include "gs/qel_gs_vertex.h"
#include "port/gl/gl_internal.h"
#include "port/gl/ktgl.h"
#include "port/host_record.h"
#include "port/module_entry.h"
#include "port/module_heap.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_shared_state.h"

KtglContext* g_ktgl_context = nullptr;

namespace {

void* (*g_alloc)(size_t) = nullptr;
void (*g_free)(void*) = nullptr;

#if KOVRA_OPTIMIZED
// Draws since the overlay last ran, the draw the hook highlights (0 to 65536), the heap peak.
uint32_t g_draw_counter = 0;
int32_t g_draw_hook = 0;
#endif
#if !KOVRA_RETAIL
uint64_t g_heap_peak = 0;
#endif

constexpr uint32_t kDisplayFormat = 0x8110ED57;  // 8-bit BGRA

// Vertex elements of the fixed-function formats: format 9c + k has position, normal, colour
// (four floats for c = 0, four normalised bytes for c = 1) and k two-float texture sets.
constexpr uint32_t kPositionElement = 0x2D101;
constexpr uint32_t kNormalElement = 0x12D10D;
constexpr uint32_t color_element(uint32_t format) { return 25 | format << 7 | 3u << 19; }
constexpr uint32_t texcoord_element(uint32_t l) { return 0x1D080 | (0x21 + l) | (8 + l) << 19; }

void make_fixed_formats(KtglContext* gl)
{
    for (uint32_t c = 0; c < 2; ++c) {
        for (uint32_t k = 0; k <= 8; ++k) {
            qel::gs_vtx_element_t elements[qel::gs::kMaxElements] = {};
            uint32_t n = 0;
            elements[n++] = kPositionElement;
            elements[n++] = kNormalElement;
            elements[n++] = color_element(c ? 0x1D6 : 0x7A3);
            for (uint32_t l = 0; l < k; ++l) elements[n++] = texcoord_element(l);
            gl->fixed_formats[9 * c + k] = qel::gs::vf_create(elements);
        }
    }
}

void destroy_pool(qel::cgs_up_pool*& pool)
{
    qel::cgs_up_pool* p = pool;
    pool = nullptr;
    if (!p) return;
    qel::cgs_up_pool::destroy(p);
    qel::gs::free(p);
}

#if !KOVRA_RETAIL
// The memory line and, in the developer configuration, the draw counter and hook.
void draw_overlay()
{
    const qel::gs::shared_state* s = qel::gs::current_state();
    const float scale = float(s ? s->back_buffer_height : 720) / 720.0f;
    const qel::gs::gs_text_attr attr{8.0f * scale, 0xFFFFFFFFu, 3};
    uint64_t total = 0, used = 0;
    if (module_heap_status(&total, &used)) {
        if (used > g_heap_peak) g_heap_peak = used;
        const uint32_t t = uint32_t(total), u = uint32_t(used), p = uint32_t(g_heap_peak);
        qel::gs::dbg_print(&attr, 192.0f * scale, 56.0f * scale, "USED %7dKB / %7dKB:%2d%% PEAK %7dKB:%2d%%",
                           int(u / 1024), int(t / 1024), int(t ? u * 100u / t : 0), int(p / 1024),
                           int(t ? p * 100u / t : 0));
    }
#if KOVRA_OPTIMIZED
    qel::gs::dbg_print(&attr, 56.0f * scale, 56.0f * scale, "COUNT=%d HOOK=%d", int(g_draw_counter), int(g_draw_hook));
    // Pad 0 of the SDK state moves the hook: bit 0x200000 down 1, 0x100000 up 1, 0x800000 up
    // 10, 0x400000 down 10.
    const qel::sl::shared_state* sl = qel::sl::current_state();
    if (sl && sl->pads && sl->pad_count) {
        uint32_t flags;
        std::memcpy(&flags, static_cast<const uint8_t*>(sl->pads) + 4, 4);
        int32_t hook = g_draw_hook;
        if (flags & 0x200000) hook -= 1;
        if (flags & 0x100000) hook += 1;
        if (flags & 0x800000) hook += 10;
        if (flags & 0x400000) hook -= 10;
        g_draw_hook = hook;
    }
    g_draw_counter = 0;
    if (uint32_t(g_draw_hook) > 65536) g_draw_hook = 0;
#endif
}
#endif

}  // namespace

KtglContext* ktgl_get_context() { return g_ktgl_context; }

void ktgl_break_hook() { qel::sl::break_hook(); }

// ---- life cycle ----

void ktgl_create_context()
{
    if (g_ktgl_context) return;
    void* memory = qel::sl::mem_calloc(sizeof(KtglContext), 16);
    if (!memory) return;
    auto* gl = static_cast<KtglContext*>(memory);
    // The construction's non-zero values: the depth-stencil defaults of the live block and of
    // every stack record, and the depth-creation argument.
    KtglAttribBlock* blocks[1 + KTGL_ATTRIB_STACK_DEPTH];
    blocks[0] = &gl->server.block;
    for (uint32_t i = 0; i < KTGL_ATTRIB_STACK_DEPTH; ++i) blocks[1 + i] = &gl->server_stack.records[i];
    for (KtglAttribBlock* b : blocks) {
        b->depth_desc[0] = 0xFFFF13;
        b->depth_desc[1] = 0x81118111;
        b->depth_mode = 0;
    }
    gl->textures.depth_create_arg = 1;
    g_ktgl_context = gl;
}

int32_t ktgl_init()
{
    ktgl_reset_context();
    return 1;
}

bool ktgl_reset_context()
{
    KtglContext* gl = g_ktgl_context;
    if (!gl) return false;
    std::memset(static_cast<void*>(gl), 0, sizeof(KtglContext));
    gl->width = KTGL_DISPLAY_WIDTH;
    gl->height = KTGL_DISPLAY_HEIGHT;

    qel::csl_hash key;
    qel::csl_hash::compute(&key, "xq5_display");
    gl->display_target = qel::gs::tex_create_rt(KTGL_DISPLAY_WIDTH, KTGL_DISPLAY_HEIGHT, 1, kDisplayFormat, 1, &key,
                                                kGlObjectFlags, nullptr, 0);
    ktgl_textures_reset_samplers();

    gl->attribute_pools[0] = qel::cgs_up_pool::create(0xE0000, 0);
    for (uint32_t a = 1; a < KTGL_ATTRIBUTES; ++a) gl->attribute_pools[a] = qel::cgs_up_pool::create(0x8000, 0);
    make_fixed_formats(gl);
    gl->index_pool = qel::cgs_up_pool::create(0, 0x40000);
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    gl->white_vertex_buffer = qel::gs::vb_create(0x200000, 1, 0x101, kGlObjectFlags, kWhite, nullptr);

    ktgl_matrix_init();
    ktgl_reset_server_state();
    ktgl_reset_client_arrays();
    ktgl_create_ramp_buffer();
    ktgl_queries_create();
    return true;
}

int32_t ktgl_release_resources()
{
    KtglContext* gl = g_ktgl_context;
    if (!gl) return 0;
    ktgl_release_programs();
    for (qel::cgs_up_pool*& pool : gl->attribute_pools) destroy_pool(pool);
    for (qel::cgs_vf*& format : gl->fixed_formats) {
        if (format) qel::cgs_vf::release(format);
        format = nullptr;
    }
    destroy_pool(gl->index_pool);
    ktgl_queries_release();
    ktgl_release_client_state();
    ktgl_buffers_release();
    ktgl_textures_release();
    if (gl->white_vertex_buffer) qel::cgs_vb::release(gl->white_vertex_buffer);
    gl->white_vertex_buffer = nullptr;
    // The matrix stacks' storage goes too; a stop that kept it would leak 27 blocks.
    ktgl_matrix_release();
    const uint32_t display = gl->display_target;
    gl->display_target = 0;
    return display ? qel::gs::tex_release(display) : 0;
}

void ktgl_destroy_context()
{
    KtglContext* gl = g_ktgl_context;
    g_ktgl_context = nullptr;
    if (!gl) return;
    ktgl_textures_destroy();
    // The vertex-format cache's nodes in key order (their formats went with the programs);
    // all are gathered before any is freed, as the walk reads the nodes above it.
    KtglVfCache tree;
    tree.root = gl->programs.vf_cache_root;
    std::vector<KtglVfCacheNode*> nodes;
    KtglVfCache::trace_t trace;
    for (KtglVfCacheNode* n = tree.leftmost(&trace); n; n = tree.next(&trace)) nodes.push_back(n);
    for (KtglVfCacheNode* n : nodes) delete n;
    tree.clear();
    gl->programs.vf_cache_root = 0;
    qel::sl::mem_free(gl);
}

// ---- frame cycle ----

void ktgl_swap_buffers() { ktgl_end_frame(); }
void ktgl_present() { ktgl_end_frame(); }

void ktgl_end_frame()
{
    imgf_run_requests();
    KtglContext* gl = g_ktgl_context;
    if (gl) {
        gl->fbo_color_target = 0;
        ktgl_rederive_depth_stencil();
    }
#if !KOVRA_RETAIL
    if (current_frame_record && (current_frame_record->flags & FRAME_FLAG_MEMORY_OVERLAY)) draw_overlay();
#endif
    if (gl) ktgl_lists_end_frame();
}

void glClear(uint32_t mask)
{
    KtglContext* gl = g_ktgl_context;
    const uint32_t sdk = ((mask & GL_COLOR_BUFFER_BIT) ? 1u : 0u) | ((mask & GL_DEPTH_BUFFER_BIT) ? 2u : 0u) |
                         ((mask & GL_STENCIL_BUFFER_BIT) ? 4u : 0u);
    if (!gl || !sdk || !gl->device_context) return;
    uint32_t color = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        // Rounded to nearest with ties to even (the current rounding mode), saturated.
        float v = std::nearbyint(gl->server.block.clear_color[i] * 255.0f);
        v = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
        color |= uint32_t(v) << (8 * i);
    }
    qel::cgs_device_context::clear(gl->device_context, sdk, color, uint8_t(gl->server.block.stencil_clear));
}

void glFlush() {}

void ktgl_pre_draw()
{
    ktgl_program_commit();
    ktgl_texture_flush();
#if KOVRA_OPTIMIZED
    ++g_draw_counter;
    KtglContext* gl = g_ktgl_context;
    if (gl && g_draw_counter == uint32_t(g_draw_hook)) {
        // The hooked draw is drawn with the highlight shader; the next draw sets its own again.
        if (qel::cgs_device_context* c = gl->device_context) {
            c->ps_id = uint16_t(gl->programs.highlight_ps >> 16);
            c->dirty[0] |= 0x20;
        }
        gl->programs.dirty |= 2;
    }
#endif
}

// ---- allocator hooks ----

void ktgl_set_allocator(void* (*alloc)(size_t), void (*free)(void*))
{
    if (alloc) g_alloc = alloc;
    if (free) g_free = free;
}

void* ktgl_alloc(size_t size) { return g_alloc ? g_alloc(size) : nullptr; }

void ktgl_free(void* block)
{
    if (block && g_free) g_free(block);
}

// ---- pools and stubs ----

qel::cgs_up_pool* ktgl_attribute_pool(uint32_t attribute)
{
    return g_ktgl_context && attribute < KTGL_ATTRIBUTES ? g_ktgl_context->attribute_pools[attribute] : nullptr;
}

qel::cgs_up_pool* ktgl_index_pool() { return g_ktgl_context ? g_ktgl_context->index_pool : nullptr; }

bool ktgl_get_frame_time_usec(uint32_t* usec)
{
    if (usec) *usec = 0;
    return false;
}

bool ktgl_get_vsync_time_usec(uint32_t* usec)
{
    if (usec) *usec = 0;
    return false;
}

int32_t ktgl_map_frame_pixels(void** pixels, int32_t* pitch)
{
    if (pixels) *pixels = nullptr;
    if (pitch) *pitch = 0;
    return 0;
}
