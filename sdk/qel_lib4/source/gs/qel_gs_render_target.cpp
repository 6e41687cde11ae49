// The device context's targets: binding colour and depth targets or the host's display
// targets, viewports and scissors, clears, copies and resolves (deferred while the source is
// bound), and the pipeline state blocks that keep chosen state across a binding.
#include <cmath>
#include <cstring>

#include "gs/qel_gs.h"
#include "gs/qel_gs_render_target.h"
#include "qel_gs_internal.h"
#include "sl/qel_sl_log.h"

namespace qel {

namespace {

constexpr const char* kPath = "sdk/qel_lib4/source/gs/qel_gs_device_context";
constexpr const char* kVectorPath = "sdk/qel_lib4/include/sl/template/implement/qel_template_implement_container_vector";
using ctx = cgs_device_context;

void check(sl::check_kind kind, int line) { sl::check_failed(kind, kPath, line); }

// The default depth target is a marker for the host's depth buffer, not a depth record of its own.
// Code that reads fields of a cgs_depth has to pass this test first.
bool real_depth(const cgs_depth* d) { return d && d != gs::default_depth_target(); }

// Binding-table stages of the block's texture and read-only tables (VS, PS, GS, CS) and of
// its sampler tables (PS, VS, GS, CS).
constexpr uint32_t kBlockStage[4] = {0, 1, 2, 5};
constexpr uint32_t kBlockSamplerStage[4] = {0, 1, 2, 5};

// The dirty word and first bit of a binding stage's texture slots.
uint64_t& texture_dirty(ctx* c, uint32_t b, uint32_t* shift)
{
    // Each stage owns 16 bits: stage 0 has bits 32-47 and stage 1 bits 16-31 of the first word,
    // stage 2 has bits 16-31 of the second and compute, stage 5, the same bits of the third. Slot
    // 3 of stage 1 is thus bit 19 of dirty[0].
    switch (b) {
    case 0: *shift = 32; return c->dirty[0];
    case 1: *shift = 16; return c->dirty[0];
    case 2: *shift = 16; return c->dirty[1];
    default: *shift = 16; return c->dirty[2];
    }
}

// Binds a texture by handle on a slot of a stage at once (an empty view when the handle names
// nothing) and marks the slot's sampler for the next flush.
void bind_texture(ctx* c, uint32_t b, uint32_t slot, uint32_t handle)
{
    cgs_tex* tex = handle ? gs::tex_get(handle) : nullptr;
    gs_texture_resource* r = tex ? tex->get_resource() : nullptr;
    // The handle is remembered even when it resolves to nothing, and apply_state compares against
    // it. No reference is taken here.
    c->texture_handle[b][slot] = handle;
    c->texture_record[b][slot] = r;
    ++c->stats.texture_binds[b];
    uint32_t shift = 0;
    uint64_t& word = texture_dirty(c, b, &shift);
    word |= uint64_t(1) << (shift + slot);
    ctx::bind_texture_view(c, b, slot, r ? r->srv : nullptr);
}

// Row 28 or 29 of the per-scene block.
void write_scene_row(ctx* c, uint32_t row, const float values[4])
{
    if (!c->uniforms) return;
    // A row is four floats, so row 28 starts at byte 448 of the block and row 29 at byte 464.
    gs::uniform_write_row(c->uniforms, gs::kBlockPerScene | uint64_t(row * 16), values);
}

// A size of zero gives zero instead of infinity, which keeps the values written to the uniform
// block finite.
float reciprocal(float v) { return v != 0.0f ? 1.0f / v : 0.0f; }

// Step 4 of a binding and of set_viewport: the screen transform in row 28.
void write_screen_transform(ctx* c)
{
    float w = c->viewport_size[0], h = c->viewport_size[1];
    // Handle 0 in the first slot means the display. The transform then spans the whole back
    // buffer, whatever the viewport size is.
    if (c->target_count > 0 && c->targets[0].handle == 0) {
        if (const gs::shared_state* s = gs::current_state()) {
            w = float(s->back_buffer_width);
            h = float(s->back_buffer_height);
        }
    }
    // Sizes below one pixel are raised to 1, so the divisions hold when no target has set a size.
    if (w < 1.0f) w = 1.0f;
    if (h < 1.0f) h = 1.0f;
    // Scale and offset from pixels to clip space with y turned over. At a width of 1920, x = 0
    // gives -1 and x = 960 gives 0; at a height of 1080, y = 0 gives 1 and y = 1080 gives -1.
    const float row[4] = {2.0f / w, -2.0f / h, -1.0f, 1.0f};
    for (float v : row)
        if (!std::isfinite(v)) check(sl::check_kind::NRETAIL_ASSERT, 2012);
    write_scene_row(c, 28, row);
}

// Every viewport and scissor the full target, one viewport; size and row 29 follow.
void full_viewports(ctx* c)
{
    for (uint32_t i = 0; i < 4; ++i) {
        const int32_t full[4] = {0, 0, c->target_width, c->target_height};
        std::memcpy(c->viewports[i], full, sizeof full);
        std::memcpy(c->scissors[i], full, sizeof full);
        c->viewport_offset[i][0] = c->viewport_offset[i][1] = 0.0f;
    }
    c->viewport_count = 1;
    const float w = float(c->target_width), h = float(c->target_height);
    const float size[4] = {w, h, reciprocal(w), reciprocal(h)};
    std::memcpy(c->viewport_size, size, sizeof size);
    write_scene_row(c, 29, size);
}

// The flags of the host's depth buffer: depth, and stencil for the stencil formats.
uint32_t display_depth_flags()
{
    const vemo::cdevice* d = vemo::device_binding().current;
    // Returns 0 when the host has no depth view. Otherwise bit 16 reports depth and bit 19
    // stencil, so D24S8 gives 0x90000. clear() and apply_state() test these bits.
    if (!d || !d->depth_view()) return 0;
    const uint32_t format = d->depth_format();
    const bool stencil = (format & 0x7F) == DXGI_FORMAT_D24_UNORM_S8_UINT || (format & 0x7F) == DXGI_FORMAT_D32_FLOAT_S8X24_UINT;
    return 0x10000 | (stencil ? 0x80000 : 0);
}

// Turns a depth target into the surface vemo expects. For the host's depth buffer that is the back
// buffer record, the same one that is passed for colour, and null if the host has no depth view.
const gs::surface_t* depth_surface(cgs_depth* d)
{
    if (!d) return nullptr;
    if (d == gs::default_depth_target()) {
        const vemo::cdevice* dev = vemo::device_binding().current;
        return dev && dev->depth_view() ? vemo::back_buffer() : nullptr;
    }
    return &d->depth;
}

// Binds the targets of a new binding; false (nothing bound) when a target is not a render
// target or its subresource has no view. *cleared: whether the binding cleared the Direct3D
// context's state first (every target binding of vemo does).
bool bind(ctx* c, const ctx::target_word_t* targets, uint32_t count, cgs_depth* depth, bool* cleared)
{
    *cleared = false;
    // A first handle of 0 selects the display. The other targets and the depth argument are then
    // ignored, and the depth target becomes the default one.
    if (count >= 1 && targets[0].handle == 0) {
        const vemo::cdevice* d = vemo::device_binding().current;
        vemo::set_render_target(c->d3d_context, vemo::back_buffer(), d && d->depth_view() ? vemo::back_buffer() : nullptr);
        *cleared = true;
        c->target_count = 1;
        c->targets[0] = ctx::target_word_t{0, 0};
        c->binding_count = 1;
        c->depth_target = gs::default_depth_target();
        const gs::shared_state* s = gs::current_state();
        c->target_width = s ? int32_t(s->back_buffer_width) : 0;
        c->target_height = s ? int32_t(s->back_buffer_height) : 0;
        c->depth_flags = display_depth_flags();
        return true;
    }
    // Nothing named: the targets stay forgotten.
    if (!count && !depth) return true;
    const gs::surface_t* views[7] = {};
    for (uint32_t i = 0; i < count; ++i) {
        cgs_tex* tex = gs::tex_get(targets[i].handle);
        cgs_rt* rt = tex && (tex->flags & 2) ? gs::tex_rt(tex) : nullptr;
        gs::surface_t* view = rt ? cgs_rt::get_view(rt, &targets[i].subresource) : nullptr;
        // The failure returns before any vemo call, but earlier slots may already be written. The
        // caller clears them all when it gets false.
        if (!view) {
            check(sl::check_kind::ASSERT, 1032);
            return false;
        }
        c->targets[i] = targets[i];
        c->target_texture[i] = tex->resource;
        c->target_view[i] = view;
        views[i] = view;
        // The first colour target sets the size for viewports and scissors; the others are not
        // compared with it.
        if (i == 0) {
            c->target_width = int32_t(rt->width);
            c->target_height = int32_t(rt->height);
        }
    }
    c->depth_target = depth;
    c->depth_flags = real_depth(depth) ? depth->flags : (depth ? display_depth_flags() : 0);
    // With no colour target the size comes from the depth target, provided it is a real one.
    if (!count && real_depth(depth)) {
        c->target_width = depth->width;
        c->target_height = depth->height;
    }
    const gs::surface_t* depth_record = depth_surface(depth);
    c->depth_view = real_depth(depth) ? &depth->depth : nullptr;
    if (count == 1) {
        vemo::set_render_target(c->d3d_context, views[0], depth_record);
    } else {
        vemo::set_render_targets(c->d3d_context, views, count, depth_record);
    }
    *cleared = true;
    // A depth-only binding is stored as -1, because 0 means that nothing is bound. release_targets
    // and clear() depend on the difference.
    c->target_count = count ? int32_t(count) : -1;
    c->binding_count = count ? count : 1;
    return true;
}

// Bits 9-12 of the flags select VS, PS, GS and CS. Each of the 16 slots in a selected stage that
// has no handle gets texture handle 1; slots in use are left alone.
void fill_empty_slots(ctx* c, uint32_t flags)
{
    static constexpr uint32_t kStages[4] = {0, 1, 2, 5};  // VS, PS, GS, CS
    for (uint32_t k = 0; k < 4; ++k) {
        if (!(flags & (0x200u << k))) continue;
        for (uint32_t slot = 0; slot < 16; ++slot)
            if (!c->texture_handle[kStages[k]][slot]) bind_texture(c, kStages[k], slot, 1);
    }
}

}  // namespace

// ---- binding ----

namespace {

// The flush of a binding without its reset: the deferred resolves run and the targets are
// forgotten. False when nothing was bound (nothing to flush).
bool release_targets(ctx* c)
{
    // Leaving early strands no queued resolve, since resolve() queues only while its source is a
    // bound target.
    if (c->target_count == 0) return false;
    if (vemo::context_targets_t* r = vemo::get_targets(c->d3d_context)) vemo::init_targets(r, nullptr, 1.0f, 0, 0);
    // Deferred resolves run in the order they were queued. The reference taken at queueing is
    // released only after the resolve, because the entry's destination record belongs to that
    // texture.
    for (uint32_t i = 0; i < c->resolve_queue.count; ++i) {
        const ctx::resolve_que_t& e = c->resolve_queue.entries[i];
        const gs::surface_t dest = gs::texture_target(e.dest);
        vemo::resolve_into(c->d3d_context, &dest, e.dest_word, e.source, e.source_word);
        gs::tex_release(e.dest_handle);
    }
    gs::free(c->resolve_queue.entries);
    c->resolve_queue = ctx::resolve_queue_t{};
    for (uint32_t i = 0; i < 7; ++i) {
        // The empty handle is 0xFFFFFFFF, since 0 already stands for the display.
        c->targets[i] = ctx::target_word_t{0xFFFFFFFFu, 0};
        c->target_texture[i] = nullptr;
        c->target_view[i] = nullptr;
    }
    c->depth_view = nullptr;
    c->depth_target = nullptr;
    c->target_width = c->target_height = 0;
    c->depth_flags = 0;
    c->target_count = 0;
    return true;
}

// Whether the reset a binding makes after binding (unbinding nothing) leaves the context as the
// flush's reset before it would, so that the first may be left out: every field a reset writes
// is written again or is set by an OR it repeats, binding the views reads none of them, and
// neither reset calls Direct3D. A reset callback of the uniform record runs at each reset.
bool reset_repeats(const ctx* c) { return !c->uniforms || !c->uniforms->reset_callback; }

}  // namespace

// Runs the queued resolves and drops the targets. The reset follows only if something was bound,
// so repeated calls do nothing more.
void cgs_device_context::flush_targets(cgs_device_context* c, bool unbind)
{
    if (release_targets(c)) reset(c, unbind);
}

// Changes the targets in a fixed order: capture the state to keep, release the old targets, bind
// the new ones, reset, then apply the kept state. The upper flag bits choose the state groups,
// bits 9-12 the stages whose empty slots are filled.
void cgs_device_context::set_render_targets(cgs_device_context* c, const target_word_t* targets, uint32_t count,
                                            cgs_depth* depth, uint32_t flags)
{
    // The context keeps seven colour targets.
    if (count > 7 || (count && !targets)) {
        check(sl::check_kind::ASSERT, 1010);
        return;
    }
    // Only the parts the mask names are captured, and only those are applied again.
    pipeline_block_t block;
    // The capture has to come first, because the resets below overwrite the very state it saves.
    capture_state(c, &block, flags);
    // A depth-only request has a count of 0 while the context stores -1, so it never matches and
    // is bound afresh.
    bool same = int32_t(count) == c->target_count && depth == c->depth_target;
    for (uint32_t i = 0; same && i < count; ++i)
        same = targets[i].handle == c->targets[i].handle && targets[i].subresource == c->targets[i].subresource;
    // The same targets stay bound, so queued resolves stay queued. The state is still reset and
    // reapplied, and the viewport goes back to the full target.
    if (same) {
        reset(c);
        apply_state(c, &block);
        set_viewport(c, nullptr, nullptr, nullptr, 1);
        return;
    }
    ++c->stats.target_bindings;
    // A full reset or a binding that clears the Direct3D context follows: the flush unbinds
    // nothing itself. A binding that names a target clears the Direct3D context and resets
    // without unbinding, which repeats the flush's reset: that one is made only where the
    // binding fails or names nothing.
    const bool reset_later = (count || depth) && reset_repeats(c);
    // Must run before bind(), since queued resolves read the old targets and the fields it clears
    // are filled again by the new binding.
    const bool flushed = release_targets(c);
    if (flushed && !reset_later) reset(c, false);
    bool cleared = false;
    // After a failure the context has to look unbound again. The reset that was put off is made up
    // here before the full one.
    if (!bind(c, targets, count, depth, &cleared)) {
        // Nothing usable was named: the context stays without targets.
        for (uint32_t i = 0; i < 7; ++i) {
            c->targets[i] = target_word_t{0xFFFFFFFFu, 0};
            c->target_texture[i] = nullptr;
            c->target_view[i] = nullptr;
        }
        c->target_count = 0;
        c->depth_target = nullptr;
        c->depth_flags = 0;
        c->target_width = c->target_height = 0;
        if (flushed && reset_later) reset(c, false);
        reset(c);
        return;
    }
    // Resources are unbound only if the binding has not already cleared the Direct3D context,
    // which is the case when no target was named.
    reset(c, !cleared);
    // Has to follow both the binding and the reset: the depth key is adjusted to the new depth
    // flags, and textures that are now targets are skipped.
    apply_state(c, &block);
    // Runs after the kept textures are back, so that only slots which are still empty get the
    // filler.
    fill_empty_slots(c, flags);
    full_viewports(c);
    // Comes last because it reads the viewport size that full_viewports has just stored.
    write_screen_transform(c);
}

// Binds a display target supplied by the caller. It follows the order of set_render_targets, but
// without the shortcut for equal targets and without filling empty slots.
void cgs_device_context::bind_display_target(cgs_device_context* c, const vemo::display_target_t* display,
                                             uint32_t flags)
{
    if (!display) {
        check(sl::check_kind::ASSERT, 1120);
        return;
    }
    pipeline_block_t block;
    capture_state(c, &block, flags);
    ++c->stats.target_bindings;
    // The display binding clears the Direct3D context and resets without unbinding anything,
    // which repeats the flush's reset.
    if (release_targets(c) && !reset_repeats(c)) reset(c, false);
    vemo::set_display_target(c->d3d_context, display);
    c->target_count = 1;
    c->targets[0] = target_word_t{0, 0};
    c->binding_count = 1;
    // No depth target is recorded even if the display has depth. The flags on the next line are
    // what let clear() and the depth state use it; bit 26 of the format word adds the stencil
    // flag.
    c->depth_target = nullptr;
    c->depth_flags = display->depth.view ? 0x10000 | ((display->depth.format >> 26) & 1 ? 0x80000 : 0) : 0;
    c->target_width = display->color.base_width;
    c->target_height = display->color.base_height;
    reset(c, false);
    apply_state(c, &block);
    full_viewports(c);
    write_screen_transform(c);
}

void cgs_device_context::bind_display_target_plain(cgs_device_context* c, const vemo::display_target_t* display)
{
    // With flags of 0 the block captures no group, so the context keeps what the reset leaves.
    bind_display_target(c, display, 0);
}

// Null viewports mean the full target, null scissors the visible part of each viewport, and null
// offsets keep those already stored for the active slots. Rectangles are left, top, right, bottom.
void cgs_device_context::set_viewport(cgs_device_context* c, const int32_t (*viewports)[4],
                                      const int32_t (*scissors)[4], const float (*offsets)[2], uint32_t count)
{
    if (c->target_count == 0) check(sl::check_kind::ASSERT, 1210);
    // The context keeps four viewports.
    if (count < 1 || count > 4) {
        check(sl::check_kind::ASSERT, 1212);
        return;
    }
    const int32_t w = c->target_width, h = c->target_height;
    const auto clamp = [](int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); };
    RECT view_rects[4], scissor_rects[4];
    for (uint32_t i = 0; i < count; ++i) {
        // Starts as the full target and is replaced only when the caller gives viewports.
        int32_t v[4] = {0, 0, w, h};
        if (viewports) {
            std::memcpy(v, viewports[i], sizeof v);
            // Edges must be in order and fit a signed 16-bit value. A violation is reported, but
            // the rectangle is used all the same.
            bool ok = v[2] >= v[0] && v[3] >= v[1];
            for (int32_t x : v) ok = ok && x >= -32768 && x <= 32767;
            if (!ok) check(sl::check_kind::ASSERT, 1225);
        }
        std::memcpy(c->viewports[i], v, sizeof v);
        if (offsets) {
            c->viewport_offset[i][0] = offsets[i][0];
            c->viewport_offset[i][1] = offsets[i][1];
        }
        int32_t sc[4];
        // The viewport is cut to the target, with odd k being the vertical edges. On a 640 by 480
        // target, {-10, 0, 700, 480} becomes {0, 0, 640, 480}.
        for (int k = 0; k < 4; ++k) sc[k] = clamp(v[k] < 0 ? 0 : v[k], 0, k & 1 ? h : w);
        if (scissors) {
            const int32_t* g = scissors[i];
            // The caller's scissor is cut to that rectangle, so it can only shrink it: left 600
            // and right 800 become 600 and 640. One that lies wholly to the right, 700 to 800,
            // collapses to the empty span 640 to 640.
            const int32_t left = clamp(g[0], sc[0], sc[2]), right = clamp(g[2], sc[0], sc[2]);
            const int32_t top = clamp(g[1], sc[1], sc[3]), bottom = clamp(g[3], sc[1], sc[3]);
            sc[0] = left;
            sc[1] = top;
            sc[2] = right;
            sc[3] = bottom;
        }
        std::memcpy(c->scissors[i], sc, sizeof sc);
        view_rects[i] = RECT{v[0], v[1], v[2], v[3]};
        scissor_rects[i] = RECT{sc[0], sc[1], sc[2], sc[3]};
    }
    // Slots past the count are zeroed so that no rectangle of an earlier call remains in them.
    for (uint32_t i = count; i < 4; ++i) {
        std::memset(c->viewports[i], 0, sizeof c->viewports[i]);
        std::memset(c->scissors[i], 0, sizeof c->scissors[i]);
        c->viewport_offset[i][0] = c->viewport_offset[i][1] = 0.0f;
    }
    // Only the first viewport sets the size used by the screen transform.
    const float vw = float(c->viewports[0][2] - c->viewports[0][0]), vh = float(c->viewports[0][3] - c->viewports[0][1]);
    const float size[4] = {vw, vh, reciprocal(vw), reciprocal(vh)};
    std::memcpy(c->viewport_size, size, sizeof size);
    c->viewport_count = count;
    if (c->d3d_context) {
        float offset_pairs[8];
        for (uint32_t i = 0; i < count; ++i) {
            offset_pairs[2 * i] = c->viewport_offset[i][0];
            offset_pairs[2 * i + 1] = c->viewport_offset[i][1];
        }
        vemo::set_viewports(c->d3d_context, view_rects, count, offset_pairs);
        vemo::set_scissor_rects(c->d3d_context, scissor_rects, count);
    }
    // Follows the update of viewport_size, from which the transform is computed unless the display
    // is bound.
    write_screen_transform(c);
}

// ---- clears ----

void cgs_device_context::clear(cgs_device_context* c, uint32_t flags, uint32_t color, uint8_t stencil)
{
    // Requests that the binding cannot serve are dropped first. Bit 0 is colour, bit 1 depth, bit
    // 2 stencil and bit 3 the targets' own clear colours. Depth needs one of the flags in 0x170000
    // and neither in 0x300000, stencil needs 0x80000, and a depth-only binding loses both colour
    // bits.
    if (!(c->depth_flags & 0x170000) || (c->depth_flags & 0x300000)) flags &= ~2u;
    if (!(c->depth_flags & 0x80000)) flags &= ~4u;
    if (c->target_count < 0) flags &= ~9u;
    ID3D11DeviceContext* d = c->d3d_context;
    if (d && (flags & 8)) {
        // Own colours take precedence over the given one, so both colour bits are dropped. With
        // depth and stencil both wanted a single call does everything; if just one of them is set,
        // its bit stays for the code below.
        flags &= ~9u;
        if ((flags & 6) == 6) {
            vemo::clear_bound_own_colors_depth_stencil(d, stencil);
            flags &= ~6u;
        } else {
            vemo::clear_bound_own_colors(d);
        }
    }
    // The colour is unpacked from the lowest byte up: 0xFF000080 becomes about 0.502, 0, 0 and 1.
    const float value[4] = {float(color & 0xFF) * (1.0f / 255.0f), float((color >> 8) & 0xFF) * (1.0f / 255.0f),
                            float((color >> 16) & 0xFF) * (1.0f / 255.0f), float(color >> 24) * (1.0f / 255.0f)};
    if (d) {
        // All three together go through one call, otherwise colour is separate and depth and
        // stencil are joined where both remain.
        if ((flags & 7) == 7) {
            vemo::clear_bound(d, value, stencil);
        } else {
            if (flags & 1) vemo::clear_bound_colors(d, value);
            if ((flags & 6) == 6) vemo::clear_bound_depth_stencil(d, stencil);
            else if (flags & 2) vemo::clear_bound_depth(d);
            else if (flags & 4) vemo::clear_bound_stencil(d, stencil);
        }
    }
    // Runs even when every bit was dropped, so callers must expect the shader state to be reset
    // after any clear.
    reset_shaders(c);
}

// ---- copies and resolves ----

void cgs_device_context::copy(cgs_device_context* c, uint32_t dest, uint32_t source)
{
    cgs_tex* d = gs::tex_get(dest);
    cgs_tex* s = gs::tex_get(source);
    if (!d || !s || !d->resource || !s->resource) {
        check(sl::check_kind::ASSERT, 1410);
        return;
    }
    const gs::surface_t dt = gs::texture_target(d->resource), st = gs::texture_target(s->resource);
    vemo::copy_resource(c->d3d_context, &dt, &st);
}

// Copies one subresource. A render target source is resolved through its view, unless bit 2 of the
// flags asks for the plain copy. If that source is bound, the work is put off until the targets
// are released; bit 0 forces it to run at once.
void cgs_device_context::resolve(cgs_device_context* c, uint32_t dest, uint32_t source, uint32_t dest_word,
                                 uint32_t source_word, uint32_t flags)
{
    cgs_tex* d = gs::tex_get(dest);
    cgs_tex* s = gs::tex_get(source);
    if (!d || !s || !d->resource || !s->resource) {
        check(sl::check_kind::ASSERT, 1440);
        return;
    }
    // An overlap texture names its own subresource of the texture it views.
    if (d->flags & cgs_rt::kOverlap) dest_word = gs::tex_extension_subresource(d);
    if (s->flags & cgs_rt::kOverlap) source_word = gs::tex_extension_subresource(s);
    const gs::surface_t dt = gs::texture_target(d->resource);
    cgs_rt* rt = (s->flags & 2) ? gs::tex_rt(s) : nullptr;
    if (rt && !(flags & 4)) {
        gs::surface_t* view = cgs_rt::get_view(rt, &source_word);
        if (!view) return;
        bool bound = false;
        // Resources are compared, not handles, so another texture that shares the bound resource
        // also counts as bound.
        for (uint32_t i = 0; i < 7 && !bound; ++i) bound = c->target_texture[i] && c->target_texture[i] == s->resource;
        if (!(flags & 1) && bound) {
            resolve_queue_t& q = c->resolve_queue;
            if (q.count == q.capacity) {
                // Grows by about half and rounds up to an even number: 2, 4, 6, 10, 16.
                uint32_t grown = q.capacity ? q.capacity + (q.capacity + 1) / 2 : 2;
                grown += grown & 1;
                auto* entries = static_cast<resolve_que_t*>(gs::alloc(uint64_t(grown) * sizeof(resolve_que_t)));
                // On failure the old queue stays intact and this resolve is dropped. No reference
                // has been taken yet, so there is none to give back.
                if (!entries) {
                    sl::print(QEL_SL_TAG "%s new[] failed arrays = %d\n",
                              "qel::t_vector<struct qel::cgs_device_context::resolve_que_t,0,struct "
                              "qel::gs::allocator_t>::emplace_back",
                              int(grown));
                    sl::check_failed(sl::check_kind::NRETAIL_BREAK, kVectorPath, 212);
                    return;
                }
                if (q.count) std::memcpy(static_cast<void*>(entries), q.entries, q.count * sizeof(resolve_que_t));
                gs::free(q.entries);
                q.entries = entries;
                q.capacity = grown;
            }
            // Keeps the destination alive while it waits in the queue; release_targets gives the
            // reference back after the resolve.
            gs::tex_add_ref(dest);
            q.entries[q.count++] = resolve_que_t{d->resource, view, dest_word, source_word, dest};
            return;
        }
        vemo::resolve_into(c->d3d_context, &dt, dest_word, view, source_word);
        return;
    }
    // Reached for sources that are not render targets, and for those whose caller set bit 2. It is
    // never deferred.
    const gs::surface_t st = gs::texture_target(s->resource);
    vemo::copy_subresource(c->d3d_context, &dt, dest_word, &st, source_word);
}

bool cgs_device_context::is_bound_target(const cgs_device_context* c, uint32_t handle)
{
    // A depth-only binding has a count of -1, so the loop checks no colour slot and the depth test
    // decides.
    for (int32_t i = 0; i < c->target_count && i < 7; ++i)
        if (c->targets[i].handle == handle) return true;
    const cgs_depth* d = c->depth_target;
    // Depth with flag 0x100000 does not count as bound, so apply_state may put its texture back in
    // a shader slot. Under the same flag apply_state clears bit 1 of the depth key.
    return real_depth(d) && !(d->flags & 0x100000) && d->texture == handle;
}

// ---- state blocks ----

void cgs_device_context::capture_state(cgs_device_context* c, pipeline_block_t* b, uint32_t mask)
{
    // Bits 16-29 each select one group. Only selected groups are written, so the rest of the block
    // may be uninitialised and readers must go by the mask.
    b->mask = mask & 0x3FFF0000u;
    const uint32_t m = b->mask;
    if (m & 0x10000) {
        b->vs_id = c->vs_id;
        b->ps_id = c->ps_id;
        b->gts_id = c->gts_id;
        for (uint32_t k = 0; k < 3; ++k)
            for (uint32_t i = 0; i < 16; ++i) {
                b->sampler_words[k][i] = c->samplers[kBlockSamplerStage[k]][i].word;
                b->sampler_filters[k][i] = c->samplers[kBlockSamplerStage[k]][i].filter;
            }
    }
    if (m & 0x20000) {
        b->cs_id = c->cs_id;
        for (uint32_t i = 0; i < 16; ++i) {
            b->sampler_words[3][i] = c->samplers[5][i].word;
            b->sampler_filters[3][i] = c->samplers[5][i].filter;
        }
    }
    // Bits 18-21 select the texture tables of VS, PS, GS and CS; bits 25-28 do the same for the
    // read-only views below. Handles and pointers are copied without taking references.
    for (uint32_t k = 0; k < 4; ++k)
        if (m & (0x40000u << k)) std::memcpy(b->texture_handles[k], c->texture_handle[kBlockStage[k]], sizeof b->texture_handles[k]);
    if (m & 0x400000) {
        b->raster_key = c->state.raster_key;
        b->raster_param[0] = c->state.raster_param[0];
        b->raster_param[1] = c->state.raster_param[1];
    }
    if (m & 0x800000) b->blend_key = c->state.blend_key;
    if (m & 0x1000000) {
        b->depth_key = c->state.depth_key;
        b->depth_mode = c->state.depth_mode;
    }
    for (uint32_t k = 0; k < 4; ++k)
        if (m & (0x2000000u << k)) {
            std::memcpy(b->ro_views[k], c->ro_view[kBlockStage[k]], sizeof b->ro_views[k]);
            std::memcpy(static_cast<void*>(b->ro_records[k]), c->ro_record[kBlockStage[k]], sizeof b->ro_records[k]);
        }
    if (m & 0x20000000) {
        std::memcpy(b->ua_views, c->ua_view, sizeof b->ua_views);
        std::memcpy(static_cast<void*>(b->ua_records), c->ua_record, sizeof b->ua_records);
    }
}

void cgs_device_context::capture_with_targets(cgs_device_context* c, pipeline_block_t* b, uint32_t mask)
{
    capture_state(c, b, mask);
    // Bit 30 marks that the block holds targets too. apply_state ignores it; only
    // restore_with_targets acts on it.
    b->mask |= 0x40000000u;
    b->target_count = c->target_count;
    std::memcpy(b->targets, c->targets, sizeof b->targets);
    b->depth_target = c->depth_target;
}

// Writes the captured groups back and marks them dirty. Bind the targets first: the depth group
// and the texture slots are adapted to what is bound now, not to what was bound at the capture.
void cgs_device_context::apply_state(cgs_device_context* c, const pipeline_block_t* b)
{
    const uint32_t m = b->mask;
    // Most bindings keep no group.
    if (!(m & 0x3FFF0000u)) return;
    if (m & 0x400000) {
        // Bit 5 of the rasterizer key belongs to the current binding and survives; all other bits
        // come from the block.
        c->state.raster_key = (b->raster_key & ~uint64_t(0x20)) | (c->state.raster_key & 0x20);
        c->state.raster_param[0] = b->raster_param[0];
        c->state.raster_param[1] = b->raster_param[1];
        c->dirty[0] |= 1;
    }
    if (m & 0x800000) {
        c->state.blend_key = b->blend_key;
        c->dirty[0] |= 2;
    }
    if (m & 0x1000000) {
        uint64_t key = b->depth_key;
        uint32_t mode = b->depth_mode;
        // Without depth the low six bits are replaced by 0x20 and the mode by 3, so a captured
        // 0x17 turns into 0x20.
        if (!(c->depth_flags & 0x170000)) {
            key = (key & ~uint64_t(0x3F)) | 0x20;
            mode = 3;
        } else if (c->depth_flags & 0x100000) {
            key &= ~uint64_t(2);
        }
        // Without stencil only bits 0-6 and 24-31 of the key are kept; a fixed pattern replaces
        // the rest.
        if (!(c->depth_flags & 0x80000)) key = (key & 0xFF00007Full) | 0x8111811100FFFF00ull;
        c->state.depth_key = key;
        c->state.depth_mode = mode;
        c->dirty[0] |= 4;
    }
    if (m & 0x10000) {
        c->vs_id = b->vs_id;
        c->ps_id = b->ps_id;
        c->gts_id = b->gts_id;
        c->dirty[0] |= 0x70;
        for (uint32_t k = 0; k < 3; ++k) c->sampler_stages |= 1u << kBlockSamplerStage[k];
        for (uint32_t k = 0; k < 3; ++k)
            for (uint32_t i = 0; i < 16; ++i)
                c->samplers[kBlockSamplerStage[k]][i] = sampler_entry_t{b->sampler_words[k][i], b->sampler_filters[k][i]};
    }
    if (m & 0x20000) {
        c->cs_id = b->cs_id;
        c->dirty[2] |= 1;
        c->sampler_stages |= 1u << kBlockSamplerStage[3];
        for (uint32_t i = 0; i < 16; ++i) c->samplers[5][i] = sampler_entry_t{b->sampler_words[3][i], b->sampler_filters[3][i]};
    }
    for (uint32_t k = 0; k < 4; ++k) {
        if (!(m & (0x40000u << k))) continue;
        const uint32_t stage = kBlockStage[k];
        for (uint32_t slot = 0; slot < 16; ++slot) {
            const uint32_t h = b->texture_handles[k][slot];
            // Three cases are skipped: an empty captured slot, which therefore never unbinds
            // anything, a texture already in place, and one that is now a target. Direct3D 11 does
            // not allow a resource to be written as a target and read by a shader at the same
            // time.
            if (!h || h == c->texture_handle[stage][slot] || is_bound_target(c, h)) continue;
            bind_texture(c, stage, slot, h);
        }
    }
    for (uint32_t k = 0; k < 4; ++k) {
        if (!(m & (0x2000000u << k))) continue;
        const uint32_t stage = kBlockStage[k];
        for (uint32_t slot = 0; slot < 8; ++slot) {
            if (b->ro_records[k][slot]) {
                // An equal view needs no call, and the stage is then not marked as having views.
                if (b->ro_views[k][slot] == c->ro_view[stage][slot]) continue;
                c->ro_view[stage][slot] = b->ro_views[k][slot];
                c->view_stages |= 1u << stage;
                c->ro_record[stage][slot] = b->ro_records[k][slot];
                auto* view = reinterpret_cast<ID3D11ShaderResourceView*>(uintptr_t(b->ro_views[k][slot]));
                // Read-only views sit behind the 16 texture slots, so slot 0 of the table is
                // shader register 16.
                if (c->d3d_context) gs::set_shader_resources(c->d3d_context, stage, 16 + slot, 1, &view);
            } else if (b->ro_views[k][slot]) {
                // A texture handle kept in a read-only slot.
                cgs_tex* tex = gs::tex_get(uint32_t(b->ro_views[k][slot]));
                ID3D11ShaderResourceView* view = tex && tex->resource ? tex->resource->srv : nullptr;
                if (c->d3d_context) gs::set_shader_resources(c->d3d_context, stage, 16 + slot, 1, &view);
            }
        }
    }
    if (m & 0x20000000) {
        for (uint32_t slot = 0; slot < 8; ++slot) {
            // Empty or unchanged slots are passed over, so applying a block adds views but never
            // removes one.
            if (!b->ua_records[slot] || b->ua_views[slot] == c->ua_view[slot]) continue;
            c->ua_view[slot] = b->ua_views[slot];
            c->view_stages |= 0x40;
            c->ua_record[slot] = b->ua_records[slot];
            auto* view = reinterpret_cast<ID3D11UnorderedAccessView*>(uintptr_t(b->ua_views[slot]));
            if (c->d3d_context) c->d3d_context->CSSetUnorderedAccessViews(slot, 1, &view, nullptr);
        }
    }
}

void cgs_device_context::restore_with_targets(cgs_device_context* c, const pipeline_block_t* b)
{
    if (b->mask & 0x40000000u) {
        // A stored count of -1 becomes 0, and the depth target alone then recreates the depth-only
        // binding.
        const uint32_t count = b->target_count < 0 ? 0 : uint32_t(b->target_count);
        // Flags of 0 keep none of the present state. The block is applied afterwards because this
        // binding resets the context.
        set_render_targets(c, b->targets, count, b->depth_target, 0);
    }
    apply_state(c, b);
}

// ---- copies between bound targets and textures ----

namespace {

// The colour slot named by flags bits 8-10 (0-6; slot 7 names none): E_FAIL when it holds no
// target, 1 when `other` is the bound texture with the bound word, else 0 with the slot's word.
HRESULT bound_slot(const ctx* c, uint32_t flags, uint32_t other, const uint32_t* word, ctx::target_word_t* bound)
{
    // Flags of 0x200, for example, name slot 2.
    const uint32_t slot = (flags >> 8) & 7;
    if (slot >= 7 || !word) return E_FAIL;
    *bound = c->targets[slot];
    // Neither the display, handle 0, nor an empty slot can be copied this way.
    if (bound->handle == 0 || bound->handle == 0xFFFFFFFFu) return E_FAIL;
    return other == bound->handle && *word == bound->subresource ? 1 : 0;
}

}  // namespace

HRESULT cgs_device_context::copy_bound_rt_to_texture(cgs_device_context* c, uint32_t dest, uint32_t flags,
                                                     const uint32_t* dest_word)
{
    target_word_t bound{};
    // Any nonzero result ends the call: E_FAIL for an unusable slot, 1 when source and destination
    // are the same and no copy is needed.
    if (const HRESULT r = bound_slot(c, flags, dest, dest_word, &bound); r != 0) return r;
    // The caller's flags reach resolve() as they are. The source is a bound target, so without bit
    // 0 or bit 2 the copy is queued and the texture has its new contents only after the targets
    // are released.
    resolve(c, dest, bound.handle, *dest_word, bound.subresource, flags);
    unbind_resources(c);
    return 0;
}

HRESULT cgs_device_context::copy_texture_to_bound_rt(cgs_device_context* c, uint32_t source, uint32_t flags,
                                                     const uint32_t* source_word)
{
    target_word_t bound{};
    if (const HRESULT r = bound_slot(c, flags, source, source_word, &bound); r != 0) return r;
    // The flags serve only to pick the slot here; resolve() gets 0. A problem found inside
    // resolve() is reported there, and this method still returns 0.
    resolve(c, bound.handle, source, bound.subresource, *source_word, 0);
    unbind_resources(c);
    return 0;
}

HRESULT cgs_device_context::copy_rt_to_readback(cgs_device_context* c, uint32_t dest, uint32_t source,
                                                const uint32_t* dest_word, const uint32_t* source_word)
{
    cgs_tex* d = gs::tex_get(dest);
    // Only a staging texture is accepted as destination, and both subresource words are required,
    // even for the back buffer.
    if (!d || d->usage != kTexUsageStaging || !d->resource || !dest_word || !source_word) return E_FAIL;
    const gs::surface_t* view = vemo::back_buffer();
    // Source 0 reads the back buffer. Any other handle must be a render target with a view for the
    // given word.
    if (source) {
        cgs_tex* s = gs::tex_get(source);
        cgs_rt* rt = s && (s->flags & 2) ? gs::tex_rt(s) : nullptr;
        view = rt ? cgs_rt::get_view(rt, source_word) : nullptr;
        if (!view) return E_FAIL;
    }
    const gs::surface_t dt = gs::texture_target(d->resource);
    // Runs at once even if the source is bound, since it bypasses the queue of resolve().
    vemo::resolve_into(c->d3d_context, &dt, *dest_word, view, *source_word);
    unbind_resources(c);
    return 0;
}

}  // namespace qel
