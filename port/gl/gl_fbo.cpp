// Framebuffer objects: attaching a texture level picks an intermediate SDK render target of
// the level's size, format and sample count from a cache; drawing goes into that target and
// its content is copied into the texture level when the framebuffer object is unbound. Also
// the copies between the bound framebuffer and textures.
#include <cstring>
#include <string>

#include "gs/qel_gs_context.h"
#include "gs/qel_gs_pipeline_state.h"
#include "gs/qel_gs_render_target.h"
#include "gs/qel_gs_texture.h"
#include "port/gl/gl_internal.h"
#include "port/gl/ktgl.h"
#include "sl/qel_sl_log.h"

namespace qel {
namespace gs {
// The defaults of a device-context state block used by the drawn framebuffer copy.
void state_block_set_default(cgs_device_context::pipeline_block_t* block);
}  // namespace gs
}  // namespace qel

namespace {

using ctx = qel::cgs_device_context;

// These strings serve diagnostics only: the paths go to check_failed with a line number, the
// container names are put in front of the logged messages. No lookup depends on them.
constexpr const char* kContextPath = "sdk/qel_lib4/include/gs/implement/qel_cgs_device_context_implement";
constexpr const char* kFixedVectorPath =
    "sdk/qel_lib4/include/sl/template/implement/qel_template_implement_container_fixed_vector";
constexpr const char* kVectorPath = "sdk/qel_lib4/include/sl/template/implement/qel_template_implement_container_vector";
constexpr const char* kCacheName =
    "qel::t_vector<struct qel_fbo_t,0,struct qel::t_aligned_allocator<struct qel_fbo_t,0> >";
constexpr const char* kLevelsName =
    "qel::t_fixed_vector<unsigned int,0,struct qel::t_aligned_allocator<unsigned int,0> >";
// A texture has at most this many levels; a larger max level reserves no more slots.
constexpr uint32_t kMaxLevelSlots = 32;

// FBO_ALLOCATED marks a record handed out by glGenFramebuffersEXT. The other two are added by
// glFramebufferTexture2DEXT and go away only when the whole record is reset, and
// glBindFramebufferEXT uses a record's targets only when the matching bit is set.
enum : uint32_t { FBO_ALLOCATED = 1, FBO_COLOR = 2, FBO_DEPTH = 4 };

// The cached render target of a size, format and sample count, made when missing; 0 when
// none can be had.
uint32_t cached_target(KtglRtCache& cache, uint32_t width, uint32_t height, uint32_t format, uint32_t samples)
{
    // All four properties must match exactly. Texture levels that agree in them therefore share
    // one target, so what a target holds belongs to whichever level was last drawn or loaded, not
    // to one texture.
    for (uint32_t i = 0; i < cache.count; ++i) {
        const qel_fbo_t& r = cache.items[i];
        if (r.width == width && r.height == height && r.format == format && r.samples == samples) return r.handle;
    }
    const qel::csl_hash& key = qel::gs::tex_unnamed_key();
    const uint32_t handle = qel::gs::tex_create_rt(width, height, 1, format, samples, &key, kGlObjectFlags, nullptr, 0);
    if (cache.count == cache.capacity) {
        // Grows by half, rounded up to a multiple of four, with four as the minimum: capacity 0
        // becomes 4, then 8, 12 and 20.
        uint32_t grown = (cache.capacity + (cache.capacity + 1) / 2 + 3) & ~3u;
        if (grown < 4) grown = 4;
        auto* items = static_cast<qel_fbo_t*>(ktgl_alloc(sizeof(qel_fbo_t) * grown));
        if (!items) {
            qel::sl::print(QEL_SL_TAG "%s new[] failed arrays = %d\n", (std::string(kCacheName) + "::set").c_str(),
                           int(grown));
            qel::sl::check_failed(qel::sl::check_kind::NRETAIL_BREAK, kVectorPath, 0);
            // Not kept, so not kept alive either.
            if (handle) qel::gs::tex_release(handle);
            return 0;
        }
        // The entries must be copied before the old array is freed. The count test skips the copy
        // on first growth, when there is nothing to take over.
        if (cache.count) std::memcpy(items, cache.items, sizeof(qel_fbo_t) * cache.count);
        ktgl_free(cache.items);
        cache.items = items;
        cache.capacity = grown;
    }
    // Width and height are kept in 16 bits while the search above compares full 32-bit values, so
    // an entry is found again only for sizes up to 65535.
    cache.items[cache.count++] = qel_fbo_t{format, samples, uint16_t(width), uint16_t(height), handle};
    return handle;
}

// The per-level target slots of an entry, reserved on first use; null (reported) for a
// level outside them.
uint32_t* level_slot(KtglTexture* e, int32_t level)
{
    KtglU32Vector& v = e->level_targets;
    if (!v.items) {
        // The sum is done in 64 bits so that a very large max level cannot wrap. Max level 0 gives
        // 1 slot, 9 gives 10, 1000 is cut to 32, and a negative value still gives 1. While the
        // array exists its length stays as set here.
        int64_t n = int64_t(e->max_level) + 1;
        n = n < 1 ? 1 : (n > kMaxLevelSlots ? kMaxLevelSlots : n);
        v.items = static_cast<uint32_t*>(ktgl_alloc(sizeof(uint32_t) * size_t(n)));
        if (!v.items) return nullptr;
        // Zero means that no target has been picked for the level yet; glFramebufferTexture2DEXT
        // tests for it before asking the cache.
        std::memset(v.items, 0, sizeof(uint32_t) * size_t(n));
        v.capacity = v.count = uint32_t(n);
    }
    if (level < 0 || uint32_t(level) >= v.count) {
        qel::sl::print(QEL_SL_TAG "%s invalid idx %d\n", (std::string(kLevelsName) + "::operator []").c_str(),
                       int(level));
        qel::sl::check_failed(qel::sl::check_kind::NRETAIL_BREAK, kFixedVectorPath, 93);
        return nullptr;
    }
    return &v.items[level];
}

}  // namespace

// The block must hold defined values on entry, because parts of depth_key and of the sampler words
// are kept rather than overwritten. The drawn copy in glCopyTexSubImage2D zeroes its block first
// for this reason.
void qel::gs::state_block_set_default(cgs_device_context::pipeline_block_t* b)
{
    b->raster_key = 0x9F;
    b->raster_param[0] = b->raster_param[1] = 0;
    b->blend_key = 0x08F0F0F0F0F0F0F0ull;
    // Only bits 24-31 of the low word survive from the input; the low byte always ends as 0x13.
    // From a zeroed block the full key becomes 0x8111811100FFFF13.
    const uint32_t low = (uint32_t(b->depth_key) & ~0xECu) | 0xFFFF13u;
    b->depth_key = uint64_t(0x81118111) << 32 | low;
    b->depth_mode = 0;
    for (uint32_t s = 0; s < 4; ++s) {
        for (uint32_t i = 0; i < 16; ++i) {
            uint64_t& w = b->sampler_words[s][i];
            uint32_t lod = uint32_t(w >> 32);
            // Replaces the top ten bits of the high word and keeps the lower 22. The field counts
            // in 1/64 steps, so 960 / 64 = 15.
            lod = (lod & ~(0x3FFu << 22)) | 960u << 22;  // maximum LOD 15
            w = uint64_t(lod) << 32 | 0x24907;
            b->sampler_filters[s][i] = 7;
        }
    }
}

// Hands out the lowest free records, all or nothing. A name is the record index plus one, which
// leaves 0 for the display target.
void glGenFramebuffersEXT(int32_t n, uint32_t* names)
{
    KtglContext* gl = ktgl_current();
    if (!gl || n <= 0 || !names) return;
    KtglFramebuffer* records = gl->framebuffers.records;
    int32_t out = 0;
    for (uint32_t i = 0; i < KTGL_FRAMEBUFFER_MAX && out < n; ++i) {
        if (records[i].flags & FBO_ALLOCATED) continue;
        records[i] = KtglFramebuffer{};
        records[i].flags = FBO_ALLOCATED;
        names[out++] = i + 1;
    }
    // Too few free records: those just taken are given back. With n = 3 and two free, names[0] and
    // names[1] return to 0 and names[2] is never written.
    if (out < n) {
        for (int32_t k = 0; k < out; ++k) {
            records[names[k] - 1] = KtglFramebuffer{};
            names[k] = 0;
        }
    }
}

// Names that are 0, out of range or not allocated are skipped. Unbind a framebuffer before
// deleting it if its drawing should reach the texture: the reset drops the attachments that
// glBindFramebufferEXT needs for its copy.
void glDeleteFramebuffersEXT(int32_t n, const uint32_t* names)
{
    KtglContext* gl = ktgl_current();
    if (!gl || !names) return;
    for (int32_t k = n - 1; k >= 0; --k) {
        const uint32_t name = names[k];
        if (name < 1 || name > KTGL_FRAMEBUFFER_MAX) continue;
        KtglFramebuffer& r = gl->framebuffers.records[name - 1];
        if (r.flags & FBO_ALLOCATED) r = KtglFramebuffer{};
    }
}

// Finishes the old framebuffer before setting up the new one, even when both are the same.
// Attachments reach the device only here, so the usual sequence is bind, attach, bind again: the
// first bind of an empty record sets no target, the attachment fills color_target, and the second
// bind puts it on the device. A later bind then finds fbo_color_target equal to color_target and
// copies the result out.
void glBindFramebufferEXT(uint32_t target, uint32_t name)
{
    KtglContext* gl = ktgl_current();
    // The table has 100 records: a larger name reaches none and changes nothing.
    if (!gl || target != GL_FRAMEBUFFER_EXT || name > KTGL_FRAMEBUFFER_MAX) return;
    ctx* c = gl->device_context;
    if (const KtglFramebuffer* r = gl->framebuffers.current) {
        if (r->color_texture && gl->fbo_color_target == r->color_target && c) {
            // Resolve: the drawn target into the attached texture level.
            ctx::begin_event(c, "KTGLFrameBufferState resolve()");
            // The copies read whatever target is bound on the device, so they have to run before
            // either set_render_targets call below replaces it.
            const uint32_t whole = 0;
            ctx::copy_bound_rt_to_texture(c, r->color_target, 0, &whole);
            // A texture deleted since its attachment has no level to take the copy.
            if (r->color_texture->handle)
                ctx::copy_bound_rt_to_texture(c, r->color_texture->handle, 0, &r->color_subresource);
            if (r->flags & FBO_DEPTH) ctx::copy_bound_depth_to_texture(c, r->depth_texture);
            ktgl_rederive_depth_stencil();
            ctx::end_event(c);
        }
        // Cleared so that the next bind does not copy the same target out again; it is set once
        // more only after a new target has been bound.
        gl->fbo_color_target = 0;
    }
    if (name == 0) {
        gl->framebuffers.current = nullptr;
        if (c) {
            const ctx::target_word_t display{gl->display_target, 0};
            ctx::set_render_targets(c, &display, 1, nullptr, 0);
        }
        ktgl_rederive_depth_stencil();
        return;
    }
    KtglFramebuffer* r = &gl->framebuffers.records[name - 1];
    gl->framebuffers.current = r;
    const uint32_t color = (r->flags & FBO_COLOR) ? r->color_target : 0;
    const uint32_t depth_texture = (r->flags & FBO_DEPTH) ? r->depth_texture : 0;
    // Without attachments the device keeps the targets it had; only the current record has
    // changed.
    if (!color && !depth_texture) return;
    qel::cgs_depth* depth = nullptr;
    if (depth_texture) {
        // A failed lookup is reported and depth stays null, so binding goes on with the colour
        // target alone.
        if (const qel::cgs_tex* t = qel::gs::tex_get(depth_texture)) depth = qel::gs::tex_depth(t);
        else qel::sl::check_failed(qel::sl::check_kind::ASSERT, kContextPath, 2053);
    }
    if (c) {
        // A record with only a depth attachment binds no colour target.
        const ctx::target_word_t target{color, 0};
        ctx::set_render_targets(c, &target, color ? 1 : 0, depth, 0);
    }
    gl->fbo_color_target = color;
    ktgl_rederive_depth_stencil();
}

// Changes the current record only; the device follows at the next glBindFramebufferEXT.
void glFramebufferTexture2DEXT(uint32_t target, uint32_t attachment, uint32_t texture_target, uint32_t texture,
                               int32_t level, uint32_t samples)
{
    KtglContext* gl = ktgl_current();
    if (!gl || target != GL_FRAMEBUFFER_EXT || !gl->framebuffers.current || texture == 0 || texture > KTGL_TEXTURE_MAX)
        return;
    KtglTexture* e = &gl->textures.entries[texture - 1];
    if (!(e->state & KTGL_TEXTURE_ALLOCATED) || !e->handle) return;
    KtglFramebuffer* r = gl->framebuffers.current;
    // All sixteen colour points write the same fields, so the last one attached wins. Depth and
    // stencil likewise share one texture.
    if (attachment >= GL_COLOR_ATTACHMENT0_EXT && attachment <= GL_COLOR_ATTACHMENT15_EXT) {
        uint32_t* slot = level_slot(e, level);
        if (!slot) return;
        // The subtraction is unsigned: a target below the cube faces wraps to a huge number and
        // counts as face 0. Level 2 of the face with index 3 gives subresource 0x03000002.
        const uint32_t face = texture_target - GL_TEXTURE_CUBE_MAP_POSITIVE_X;
        r->samples = samples;
        r->color_subresource = uint32_t(level & 0xFF) | (face < 6 ? face : 0) << 24;
        r->color_texture = e;
        // The slot belongs to the level, not the face, so the faces of a cube level use one
        // target. A slot left at 0 is tried again at the next attachment.
        if (*slot == 0)
            *slot = cached_target(gl->textures.rt_cache, ktgl_level_size(e->width, level), ktgl_level_size(e->height, level),
                                  e->format, samples);
        r->color_target = *slot;
        r->flags |= FBO_COLOR;
    } else if (attachment == GL_DEPTH_ATTACHMENT_EXT || attachment == GL_STENCIL_ATTACHMENT_EXT) {
        // Depth keeps the handle of this moment, whereas colour keeps the texture entry and reads
        // its handle when the copy is made.
        r->depth_texture = e->handle;
        r->flags |= FBO_DEPTH;
    }
}

// Attachments are not checked, so callers cannot use the result to detect a missing target.
uint32_t glCheckFramebufferStatusEXT(uint32_t) { return GL_FRAMEBUFFER_COMPLETE_EXT; }

// Renderbuffers have no storage here and glGenRenderbuffersEXT leaves the names array unwritten.
// Depth for a framebuffer has to come from a texture attachment.
void glGenRenderbuffersEXT(int32_t, uint32_t*) {}
void glBindRenderbufferEXT(uint32_t, uint32_t) {}
void glRenderbufferStorageEXT(uint32_t, uint32_t, int32_t, int32_t) {}
void glFramebufferRenderbufferEXT(uint32_t, uint32_t, uint32_t, uint32_t) {}
void glDeleteRenderbuffersEXT(int32_t, const uint32_t*) {}

// The reverse of the copy at unbind: it fills the bound target from the attached level. Call it
// after binding when drawing must build on existing content, since the shared target may hold
// another level's image. A zero flag skips it.
void ktgl_framebuffer_load(int32_t flag)
{
    KtglContext* gl = ktgl_current();
    const KtglFramebuffer* r = gl ? gl->framebuffers.current : nullptr;
    if (!flag || !r || !r->color_texture || !r->color_texture->handle || !gl->device_context) return;
    ctx::copy_texture_to_bound_rt(gl->device_context, r->color_texture->handle, 0, &r->color_subresource);
}

// Takes one of three routes: with no framebuffer object the whole bound target is copied, and
// level, offsets and size are not used; a copy covering source and destination entirely is a
// resolve; anything else is drawn as a textured quad.
void glCopyTexSubImage2D(uint32_t target, int32_t level, int32_t x_offset, int32_t y_offset, int32_t x, int32_t y,
                         int32_t width, int32_t height)
{
    KtglContext* gl = ktgl_current();
    ctx* c = gl ? gl->device_context : nullptr;
    if (!c) return;
    KtglTexture* dest = nullptr;
    if (target == GL_TEXTURE_1D || target == GL_TEXTURE_2D) dest = gl->textures.current[KTGL_SLOT_2D];
    else if (target == GL_TEXTURE_3D) dest = gl->textures.current[KTGL_SLOT_3D];
    else if (target == GL_TEXTURE_CUBE_MAP || (target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z))
        dest = gl->textures.current[KTGL_SLOT_CUBE];
    else if (target == GL_TEXTURE_RECTANGLE_ARB) dest = gl->textures.current[KTGL_SLOT_RECT];
    if (!dest) return;
    const KtglFramebuffer* r = gl->framebuffers.current;
    if (!r) {
        ktgl_break_hook();
        const uint32_t whole = 0;
        ctx::copy_bound_rt_to_texture(c, dest->handle, 0, &whole);
        return;
    }
    // A record without a colour target has nothing to copy from.
    const uint32_t source = r->color_target;
    if (!source || !dest->handle || source == dest->handle) return;
    qel::gs_tex_info_t si{}, di{};
    if (qel::gs::tex_get_info(&si, source) < 0 || qel::gs::tex_get_info(&di, dest->handle) < 0) return;
    const uint32_t face = target - GL_TEXTURE_CUBE_MAP_POSITIVE_X;
    if (x_offset == 0 && y_offset == 0 && x == 0 && y == 0 && uint32_t(width) == si.width && uint32_t(height) == si.height &&
        uint32_t(width) == di.width && uint32_t(height) == di.height) {
        // The cached target has one level: its subresource 0 goes to the level (and face).
        ctx::resolve(c, dest->handle, source, uint32_t(level & 0xFF) | (face < 6 ? face : 0) << 24, 0, 1);
        return;
    }
    // The state is captured before the destination is bound, so that the restore at the end brings
    // back the caller's targets as well.
    ctx::pipeline_block_t saved;
    std::memset(static_cast<void*>(&saved), 0, sizeof saved);
    qel::gs::state_block_set_default(&saved);
    ctx::capture_with_targets(c, &saved, 0x3FFF0000);
    const ctx::target_word_t into{dest->handle, 0};
    ctx::set_render_targets(c, &into, 1, nullptr, 0);
    const float xo = float(x_offset), yo = float(y_offset), w = float(width), h = float(height);
    const float sw = float(si.width), sh = float(si.height);
    // Each vertex is a position in destination pixels followed by a source coordinate scaled to
    // 0-1. Copying 320x240 from (160, 120) of a 640x480 source gives coordinates from 0.25 to 0.75
    // on both axes. Five floats make the 20-byte stride passed to the draw.
    const float vertices[4][5] = {
        {xo, yo, 0.0f, float(x) / sw, float(y) / sh},
        {xo, yo + h, 0.0f, float(x) / sw, (float(y) + h) / sh},
        {xo + w, yo + h, 0.0f, (float(x) + w) / sw, (float(y) + h) / sh},
        {xo + w, yo, 0.0f, (float(x) + w) / sw, float(y) / sh},
    };
    // Blend off, no culling, the library's copy shaders (handle 6 of each stage), the source on
    // pixel slot 0.
    uint64_t blend = c->state.blend_key;
    // This test needs the low four bits, so they are cleared only afterwards.
    if ((blend & 0xF) == 0xE) blend = (blend & ~uint64_t(0x00FFFFFFFFFFFF00)) | 0x00F0F0F0F0F0F000ull;
    c->state.blend_key = blend & ~uint64_t(0xF);
    c->state.raster_param[1] = 2;
    c->state.raster_key = (c->state.raster_key & ~uint64_t(0xC)) | 0x4;
    c->vs_id = 6;
    c->ps_id = 6;
    c->vertex_format = nullptr;
    // The fields above were written directly, so their groups have to be marked as changed for the
    // draw to pick them up.
    c->dirty[0] |= 0x1 | 0x2 | 0x10 | 0x20 | 0x80;
    ktgl_bind_device_texture(c, source, 0, false);
    ctx::draw_quads_up(c, vertices, 4, 20);
    ctx::restore_with_targets(c, &saved);
}

// Format and border are ignored and no storage is created: the pixels go into the texture bound to
// the target as it already exists.
void glCopyTexImage2D(uint32_t target, int32_t level, uint32_t, int32_t x, int32_t y, int32_t width, int32_t height,
                      int32_t)
{
    glCopyTexSubImage2D(target, level, 0, 0, x, y, width, height);
}
