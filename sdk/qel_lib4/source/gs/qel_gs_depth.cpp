// Depth buffers: depth records owning a depth texture and its view, registered as textures
// (sampled through a colour view format), standalone, read-only or over one slice of another;
// copies of the bound depth buffer and the depth restore from a larger depth texture.
#include <cstdio>
#include <cstring>
#include <new>

#include "gs/qel_gs.h"
#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_pipeline_state.h"
#include "gs/qel_gs_render_target.h"
#include "qel_gs_internal.h"
#include "qel_gs_target_internal.h"
#include "sl/qel_sl_log.h"

namespace qel {

namespace gs {

namespace {

// Builds depth surfaces and pairs them with textures, so that a depth buffer written through its
// depth view can be sampled through a colour view of the same resource. The whole-texture creators
// make the depth record first and then register it under the texture lock; overlaps are registered
// first. Flag 0x10000 marks a record whose references are counted by its texture, while standalone
// (0x20000) and read-only (0x100000) records count their own. Every surface made is entered in the
// target statistics and taken out by teardown. The context operations at the end copy, restore and
// resolve targets.
constexpr uint32_t kDepthUsage = 0x4820;   // shader resource, depth stencil, copies
constexpr uint32_t kDepthTexUsage = 0x820;

void check(sl::check_kind kind, int line) { sl::check_failed(kind, kDepthPath, line); }

// Pairs the format of the depth view with the colour format used for sampling, because D3D11 has
// no shader view in a depth-stencil format.
struct depth_format_row {
    uint32_t depth;
    uint32_t view;
    bool stencil;
};
constexpr depth_format_row kDepthFormats[4] = {{0x0208DAB7, 0x8108DAB8, false},
                                               {0x021093A8, 0x811093A9, false},
                                               {0x0612162D, 0x0012562E, true},
                                               {0x06214994, 0x00218995, true}};

bool has_stencil(uint32_t format)
{
    for (const auto& r : kDepthFormats)
        if (r.depth == format) return r.stencil;
    return false;
}

// Samples are stored as a power of two and slices as a count less one. A single-slice 1024x1024
// surface at 2 bytes with a sample field of 2 takes 1024 * 1024 * 2 * 4 = 8388608 bytes. Surfaces
// with usage bit 22 count as 0.
uint64_t depth_bytes(const surface_t& s)
{
    if (!s.resource || (s.usage & (1u << 22))) return 0;
    const uint64_t samples = uint64_t(1) << ((s.layout >> 22) & 7);
    const uint64_t bpp = (s.format >> 18) & 31;
    return uint64_t(s.base_width) * s.base_height * bpp * samples * (((s.layout >> 11) & 0x7FF) + 1);
}

// Called with 1 after creation and -1 before teardown. The top four flag bits and the surface must
// be the same both times, or the totals drift.
void account(const cgs_depth* d, int32_t sign)
{
    target_stats_add(d->flags >> 28, sign, 64, int64_t(sign) * int64_t(depth_bytes(d->depth)));
}

// Names the view for graphics debugging tools; a null name becomes a fixed text. Retail builds
// skip it.
void debug_name(const surface_t& s, const char* name)
{
#if !KOVRA_RETAIL
    const char* text = name ? name : "<qel:depth>";
    if (s.view) s.view->SetPrivateData(WKPDID_D3DDebugObjectName, UINT(std::strlen(text)), text);
#else
    (void)s;
    (void)name;
#endif
}

// The key's 30 name bytes may fill their field without a terminator, so the 31st byte here stays
// zero. A null key gives an empty text.
struct name_text {
    char text[31];
    explicit name_text(const csl_hash* key)
    {
        std::memset(text, 0, sizeof text);
        if (key) std::memcpy(text, key->name, 30);
    }
};

cgs_depth* depth_record_create()
{
    void* p = alloc(sizeof(cgs_depth));
    return p ? new (p) cgs_depth() : nullptr;
}

// The texture over a depth record (whole, type 2 or 10); the handle or 0.
uint32_t register_depth(cgs_tex* tex, cgs_depth* d, const csl_hash* name, uint32_t flags, uint32_t type)
{
    const uint32_t view_format = depth_view_format(d->format);
    if (!view_format) check(sl::check_kind::DEBUG_BREAK, 240);
    gs_texture_resource* dev = device_record_over(d->depth, 0, 0xFFFFFFFFu, view_format, true, false);
    if (!dev) return 0;
    // Keeps the low 28 bits, two 14-bit fields holding width and height less one, and replaces the
    // top four bits.
    dev->size_word = (d->depth.size & 0x0FFFFFFFu) | 1u << 28;
    dev->layer_word = d->depth.layout & 0x3FFFFFFFu;
    dev->depth = d->array_size;
    if (type == kTex2dArray) dev->flags |= 1u << 20;
    const uint32_t handle = cgs_tex::initialize_wrapped(tex, dev, type, kDepthTexUsage, name, flags);
    if (!handle) return 0;
    if (type == kTex2dArray) tex->size_b |= (d->array_size & 0x1FFF) << 15;
    // Links both ways: the record passes its references on to this handle, and the texture finds
    // its depth record through extension.
    d->texture = handle;
    tex->extension = d;
    return handle;
}

// The shared steps of the whole-texture creators.
uint32_t create_registered(cgs_depth* d, const csl_hash* name, uint32_t flags, const char* function, uint32_t type)
{
    texture_lock_guard lock;
    // The creators tested the name before making the surface, without this lock. Another thread
    // may have taken it since, so the test is repeated now that nobody else can register.
    if (name_taken(name, flags, function, "depth", true)) {
        cgs_depth::destroy(d);
        return 0;
    }
    cgs_tex* tex = tex_record_create();
    if (!tex) {
        check(sl::check_kind::ASSERT, 130);
        cgs_depth::destroy(d);
        return 0;
    }
    const uint32_t handle = type == kTex2dArray ? cgs_depth::register_array_texture(tex, d, name, flags | 1)
                                                : cgs_depth::register_texture(tex, d, name, flags | 1);
    // The record already carries 0x10000 but has no texture, so cgs_depth::release would pass the
    // call on to handle 0. It is destroyed directly instead.
    if (!handle) {
        cgs_tex::release(tex);
        cgs_depth::destroy(d);
    }
    return handle;
}

}  // namespace

// Returns 0 for a format outside the table, which the callers treat as an error.
uint32_t depth_view_format(uint32_t depth_format)
{
    for (const auto& r : kDepthFormats)
        if (r.depth == depth_format) return r.view;
    return 0;
}

// Returns the texture handle, or 0 on failure. The handle owns the depth record through flag
// 0x10000.
uint32_t tex_create_depth(uint32_t width, uint32_t height, uint32_t format, uint32_t samples, const csl_hash* name,
                          uint32_t flags)
{
    static constexpr const char* kName = "qel::gs::tex_create_depth";
    if (name_taken(name, flags, kName, "depth", false)) return 0;
    cgs_depth* d = depth_record_create();
    if (!d) return 0;
    const name_text text(name);
    if (cgs_depth::initialize(d, width, height, format, vemo::make_sample_desc(samples), flags | 0x10000, text.text) < 0) {
        cgs_depth::destroy(d);
        return 0;
    }
    return create_registered(d, name, flags, kName, kTex2d);
}

uint32_t tex_create_array_depth(uint32_t width, uint32_t height, uint32_t array_size, uint32_t format,
                                const csl_hash* name, uint32_t flags)
{
    static constexpr const char* kName = "qel::gs::tex_create_array_depth";
    if (name_taken(name, flags, kName, "depth", false)) return 0;
    cgs_depth* d = depth_record_create();
    if (!d) return 0;
    const name_text text(name);
    if (cgs_depth::initialize_array(d, width, height, array_size, format, 1, flags | 0x10000, text.text) < 0) {
        cgs_depth::destroy(d);
        return 0;
    }
    return create_registered(d, name, flags, kName, kTex2dArray);
}

// Makes a texture and a depth view over one slice of an existing depth texture. An overlap cannot
// be the source of another, which flag 0x800000 detects. The whole creation runs under the texture
// lock.
uint32_t tex_create_overlap_depth(uint32_t source, const uint32_t* selector, const csl_hash* name)
{
    static constexpr const char* kName = "qel::gs::tex_create_overlap_depth";
    const cgs_tex* src = tex_get(source);
    const cgs_depth* src_depth = tex_depth(src);
    if (!src_depth || (src_depth->flags & 0x800000) || !selector) return 0;
    // The new texture inherits the category bits of its source, so its name is tested within that
    // category.
    const uint32_t category = src->flags & 0xF0000000u;
    texture_lock_guard lock;
    if (name_taken(name, category, kName, "depth", true)) return 0;
    cgs_tex* tex = tex_record_create();
    if (!tex) return 0;
    const uint32_t handle =
        cgs_depth::register_overlap_texture(tex, &src_depth->depth, *selector, name, category | 0x800001);
    if (!handle) {
        cgs_tex::release(tex);
        return 0;
    }
    cgs_depth* d = depth_record_create();
    if (!d) check(sl::check_kind::ASSERT, 330);
    const name_text text(name);
    // Here the texture is registered before the depth view exists, so a failure has to undo both:
    // destroy accepts a null record, and the handle is released as a registered texture.
    if (!d || cgs_depth::initialize_overlap(d, &src_depth->depth, *selector, category | 0x810000, text.text) < 0) {
        cgs_depth::destroy(d);
        tex_release(handle);
        return 0;
    }
    d->texture = handle;
    d->source_slice = *selector;
    tex->extension = d;
    return handle;
}

// The caller owns the single reference and gives it back with cgs_depth::release. That call also
// serves the failure path, because a failed initialize clears the flags and the count is still 1.
cgs_depth* depth_create(uint32_t width, uint32_t height, uint32_t format, uint32_t samples, uint32_t flags,
                        const char* name)
{
    cgs_depth* d = depth_record_create();
    if (!d) return nullptr;
    if (cgs_depth::initialize(d, width, height, format, vemo::make_sample_desc(samples), flags | 0x20000, name) < 0) {
        cgs_depth::release(d);
        return nullptr;
    }
    return d;
}

cgs_depth* depth_create_read_only(uint32_t texture, uint32_t stencil_too)
{
    cgs_depth* d = depth_record_create();
    if (!d) return nullptr;
    if (cgs_depth::initialize_read_only(d, texture, stencil_too) < 0) {
        cgs_depth::destroy(d);
        return nullptr;
    }
    return d;
}

// Adds a reference that the caller has to give back with cgs_depth::release. A texture without a
// depth record asserts and gives null.
cgs_depth* depth_acquire(uint32_t texture)
{
    cgs_depth* d = tex_depth(tex_get(texture));
    if (!d) {
        check(sl::check_kind::ASSERT, 410);
        return nullptr;
    }
    cgs_depth::add_ref(d);
    return d;
}

}  // namespace gs

// ---- the depth record ----

cgs_depth::cgs_depth()
    : ref_count(1), texture(0), format(0), flags(0), width(0), height(0), sample_desc(1), array_size(0),
      source_slice(0), depth{}
{
}

HRESULT cgs_depth::initialize(cgs_depth* d, uint32_t width, uint32_t height, uint32_t format, uint32_t sample_desc,
                              uint32_t flags, const char* name)
{
    return initialize_array(d, width, height, 1, format, sample_desc, flags, name);
}

HRESULT cgs_depth::initialize_array(cgs_depth* d, uint32_t width, uint32_t height, uint32_t array_size,
                                    uint32_t format, uint32_t sample_desc, uint32_t flags, const char* name)
{
    d->format = format;
    // Bit 0x80000 records that the format has stencil; initialize_read_only relies on it.
    d->flags = flags | (gs::has_stencil(format) ? 0x80000 : 0);
    d->width = uint16_t(width);
    d->height = uint16_t(height);
    d->sample_desc = sample_desc;
    d->array_size = array_size;
    // Moves flag bit 5 to bit 26, so 0x20 becomes 0x4000000 in the surface's extra usage.
    const uint32_t extra = (flags & 0x20) << 21;
    const HRESULT r = array_size > 1 ? gs::surface_create_depth_2d_array(&d->depth, width, height, array_size, format,
                                                                         sample_desc, gs::kDepthUsage, extra)
                                     : gs::surface_create_depth_2d(&d->depth, width, height, format, sample_desc,
                                                                   gs::kDepthUsage, extra);
    if (r < 0) {
        // Cleared flags tell teardown that there is no surface to release and nothing to take out
        // of the statistics.
        d->flags = 0;
        return r;
    }
    gs::debug_name(d->depth, name);
    gs::account(d, 1);
    return r;
}

HRESULT cgs_depth::initialize_overlap(cgs_depth* d, const gs::surface_t* source, uint32_t selector, uint32_t flags,
                                      const char* name)
{
    d->format = source->format;
    d->array_size = 1;
    // Rebuilds the packed sample description from the source: a power-of-two field of 2 and an
    // upper field of 1 give 4 | 1 << 8 = 0x104.
    d->sample_desc = (1u << ((source->layout >> 22) & 7)) | ((source->layout >> 25) & 31) << 8;
    // Bit 26 of the descriptor is set for exactly the two formats that the table lists with
    // stencil.
    d->flags = flags | ((source->format >> 26) & 1 ? 0x80000 : 0);
    const HRESULT r = gs::surface_create_depth_slice(&d->depth, source, selector);
    if (r < 0) {
        d->flags = 0;
        return r;
    }
    // The sizes are stored less one, so a field of 1023 means 1024.
    d->width = uint16_t((source->size & 0x3FFF) + 1);
    d->height = uint16_t(((source->size >> 14) & 0x3FFF) + 1);
    gs::debug_name(d->depth, name);
    gs::account(d, 1);
    return r;
}

// Makes a second view of a texture's depth that cannot be written, which lets D3D11 keep it bound
// for testing while shaders sample the same texture. The stencil part becomes read-only only if
// asked for and present in the source.
HRESULT cgs_depth::initialize_read_only(cgs_depth* d, uint32_t texture, uint32_t stencil_too)
{
    const cgs_tex* tex = gs::tex_get(texture);
    const cgs_depth* src = gs::tex_depth(tex);
    if (!src) return E_FAIL;
    d->format = src->format;
    d->width = src->width;
    d->height = src->height;
    d->sample_desc = src->sample_desc;
    const bool stencil = stencil_too && (src->flags & 0x80000);
    // 0x100000 marks read-only depth and 0x200000 read-only stencil as well. Bit 0x10000 is left
    // out, so this record counts its own references.
    d->flags = (stencil ? 0x300000 : 0x100000) | (src->flags & 0x80000) | (src->flags & 0xF0000000u);
    const HRESULT r = gs::surface_create_depth_read_only(&d->depth, &src->depth, stencil);
    if (r < 0) {
        d->flags = 0;
        return r;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%s<RO>", gs::name_text(&tex->key).text);
    gs::debug_name(d->depth, text);
    gs::account(d, 1);
    return r;
}

uint32_t cgs_depth::register_texture(cgs_tex* tex, cgs_depth* d, const csl_hash* name, uint32_t flags)
{
    return gs::register_depth(tex, d, name, flags, kTex2d);
}

uint32_t cgs_depth::register_array_texture(cgs_tex* tex, cgs_depth* d, const csl_hash* name, uint32_t flags)
{
    return gs::register_depth(tex, d, name, flags, kTex2dArray);
}

uint32_t cgs_depth::register_overlap_texture(cgs_tex* tex, const gs::surface_t* source, uint32_t selector,
                                             const csl_hash* name, uint32_t flags)
{
    const uint32_t view_format = gs::depth_view_format(source->format);
    if (!view_format) gs::check(sl::check_kind::DEBUG_BREAK, 520);
    // The slice sits in bits 8 to 23 of the selector: 0x300 selects slice 3.
    gs_texture_resource* dev = gs::device_record_over(*source, 0, (selector >> 8) & 0xFFFF, view_format, true, false);
    return dev ? cgs_tex::initialize_wrapped(tex, dev, kTex2d, kTexUsageTarget, name, flags) : 0;
}

// A record owned by a texture has its references counted there. For the others the lock is skipped
// when no shared state exists.
int32_t cgs_depth::add_ref(cgs_depth* d)
{
    if (d->flags & 0x10000) return gs::tex_add_ref(d->texture);
    gs::shared_state* s = gs::current_state();
    if (s) s->texture_lock.lock.lock_read();
    const int32_t n = gs::count_add(&d->ref_count);
    if (s) s->texture_lock.lock.unlock_read();
    return n;
}

// Holds the texture lock over both the drop and the destruction, so the two act as one step for
// other users of the lock. Returns the references left.
int32_t cgs_depth::release(cgs_depth* d)
{
    if (d->flags & 0x10000) return gs::tex_release(d->texture);
    gs::texture_lock_guard lock;
    const int32_t n = gs::count_drop(&d->ref_count);
    if (n == 0) destroy(d);
    return n;
}

uint64_t cgs_depth::memory_size(const cgs_depth* d) { return gs::depth_bytes(d->depth); }

void cgs_depth::teardown(cgs_depth* d)
{
    // One of these four bits is set on each record with a surface, and a failed initialisation
    // clears them all.
    if (!(d->flags & 0x330000)) return;
    // Comes before the release because the byte count is computed from the surface itself.
    gs::account(d, -1);
    gs::surface_release(&d->depth);
}

// Frees whatever the count says, so it is meant for the last reference or a record nobody else has
// seen. Null is ignored.
void cgs_depth::destroy(cgs_depth* d)
{
    if (!d) return;
    teardown(d);
    gs::free(d);
}

// ---- device-context operations ----

HRESULT cgs_device_context::copy_bound_depth_to_texture(cgs_device_context* c, uint32_t dest)
{
    cgs_depth* bound = c->depth_target;
    if (!bound || bound == gs::default_depth_target()) return E_FAIL;
    const cgs_tex* tex = gs::tex_get(dest);
    const cgs_depth* d = gs::tex_depth(tex);
    if (!d || tex->width() != bound->width || tex->height() != bound->height || d->sample_desc != bound->sample_desc)
        return E_FAIL;
    // Nothing to copy: 1 is still a success code, but tells the caller that no work was done.
    if (d == bound) return 1;
    vemo::copy_resource(c->d3d_context, &d->depth, &bound->depth);
    return 0;
}

// Fills the bound depth buffer by drawing a rectangle over the whole target that samples the
// source texture. Returns 1 if the source is already the bound target, and E_FAIL for an unknown
// texture or a size that does not fit the mode. The captured state is put back at the end.
HRESULT cgs_device_context::depth_restore(cgs_device_context* c, uint32_t source, uint32_t mode)
{
    static constexpr const char* kName = "qel::cgs_device_context::depth_restore";
    const cgs_tex* tex = gs::tex_get(source & 0xFFFF);
    if (!tex) return E_FAIL;
    if (gs::tex_depth(tex) == c->depth_target) return 1;
    const int32_t W = c->target_width, H = c->target_height;
    const int32_t w = int32_t(tex->width()), h = int32_t(tex->height());
    struct row_t {
        uint32_t mode, scale;
        float offset;
        uint16_t ps;
    };
    // Each scale has two modes with different pixel programs. The offset is -(scale - 1) / 2
    // source texels and moves the sample to the first texel of each block: at scale 2 the centre
    // of target pixel 0 falls on 1.0 in the source, and -0.5 brings it to 0.5, the centre of texel
    // 0.
    static constexpr row_t kRows[6] = {{1, 2, -0.5f, 17}, {9, 2, -0.5f, 14}, {2, 3, -1.0f, 18},
                                       {10, 3, -1.0f, 15}, {3, 4, -1.5f, 19}, {11, 4, -1.5f, 16}};
    float k = 0.0f;
    // Stays in force when the mode matches no row, as with mode 0: no offset and no demand on the
    // sizes.
    uint16_t ps = 13;
    for (const row_t& r : kRows) {
        if (r.mode != (mode & 15)) continue;
        if (w != int32_t(r.scale) * W || h != int32_t(r.scale) * H) {
            sl::print("%s() %ux%u size error (%d , %d) -> (%d ,%d)\n", kName, r.scale, r.scale, w, h, W, H);
            return E_FAIL;
        }
        k = r.offset;
        ps = r.ps;
    }
    // The divisor falls back to 1, so a zero size cannot divide by zero.
    const float du = k / float(w ? w : 1), dv = k / float(h ? h : 1);
    pipeline_block_t block{};
    capture_state(c, &block, 0x3FFF0000u);
    // A target that is absent or read-only cannot take depth writes, so those cases get mode 3,
    // the one text drawing uses.
    const bool writable = (c->depth_flags & 0x170000) && !(c->depth_flags & 0x100000);
    const uint32_t depth_mode = writable ? 2 : 3;
    c->state.depth_mode = depth_mode;
    c->state.depth_key = (c->state.depth_key & ~uint64_t(0x3F)) | (gs::kDepthModes[depth_mode] & 0x3F);
    c->dirty[0] |= 4;
    c->state.blend_key &= ~uint64_t(0xF0);
    c->dirty[0] |= 2;
    c->vs_id = 6;
    c->ps_id = ps;
    c->gts_id = 0;
    c->vertex_format = nullptr;
    c->dirty[0] |= 0xF0;
    // Skips the bind when the slot already holds this handle. The record, the counter and the
    // dirty bit must change together with the handle, or later comparisons would go by stale
    // values.
    if (source != c->texture_handle[1][0]) {
        c->texture_handle[1][0] = source;
        c->texture_record[1][0] = tex->resource;
        ++c->stats.texture_binds[1];
        c->dirty[0] |= 0x10000;
        if (tex->usage == kTexUsageStaging) sl::check_failed(sl::check_kind::ASSERT, gs::kDepthPath, 655);
        bind_texture_view(c, 1, 0, tex->resource ? tex->resource->srv : nullptr);
    }
    const float fw = float(W), fh = float(H);
    // Four vertices of five floats: x, y and z in target pixels, then u and v, shifted by du and
    // dv at all corners so that the whole image moves evenly.
    const float strip[20] = {0, 0, 0, du, dv, fw, 0, 0, 1 + du, dv, 0, fh, 0, du, 1 + dv, fw, fh, 0, 1 + du, 1 + dv};
    draw_user_triangle_strip(c, strip, 20);
    apply_state(c, &block);
    return 0;
}

// A sample description of 1 means one sample per pixel, so there is nothing to resolve. Otherwise
// the first view is resolved into the target's own texture.
void cgs_device_context::resolve_rt(ID3D11DeviceContext* context, const cgs_rt* rt)
{
    if (!rt || rt->sample_desc == 1) return;
    const cgs_tex* tex = gs::tex_get(rt->texture);
    if (!tex || !tex->resource) {
        sl::check_failed(sl::check_kind::ASSERT, gs::kRtPath, 602);
        return;
    }
    const gs::surface_t dest = gs::texture_target(tex->resource);
    vemo::resolve_into(context, &dest, 0, rt->views, 0);
}

// count is in floats, five to a vertex, and at least 15 are needed for one triangle. Floats beyond
// a multiple of five are ignored.
void cgs_device_context::draw_user_triangle_strip(cgs_device_context* c, const float* floats, uint32_t count)
{
    constexpr D3D11_PRIMITIVE_TOPOLOGY kTriangleStrip = 5;
    ID3D11DeviceContext* d = c->d3d_context;
    if (!d || !c->up_pool || !c->up_pool->vb || count < 15) return;
    if (c->topology != kTriangleStrip) {
        c->topology = kTriangleStrip;
        d->IASetPrimitiveTopology(kTriangleStrip);
    }
    const uint32_t vertices = count / 5;
    void* p = cgs_up_pool::alloc_vertices(c->up_pool, c, vertices, 20);
    if (!p) {
        sl::check_failed(sl::check_kind::ASSERT, "sdk/qel_lib4/source/gs/qel_gs_up_draw", 31);
        return;
    }
    cgs_vb* vb = c->up_pool->vb;
    std::memcpy(p, floats, uint64_t(vertices) * 20);
    // alloc_vertices returned with the buffer mapped and its lock held. D3D11 cannot draw from a
    // mapped buffer, so it is unmapped before the draw, and the lock is let go once the vertices
    // are written.
    d->Unmap(vb->record.buffer, 0);
    vb->lock.unlock();
    const UINT stride = 20, offset = c->up_pool->last_vertex_offset;
    d->IASetVertexBuffers(0, 1, &vb->record.buffer, &stride, &offset);
    // The buffer was bound directly on the device, so the context's record has to follow, or a
    // later comparison would take the old buffer for still bound.
    c->vb_key[0] = vb->self;
    c->vb_offset[0] = offset;
    c->vb_stride[0] = stride;
    // Programs and state keys set earlier are only noted in the context; this passes them on and
    // so has to precede the draw.
    dirty_update(c);
    ++c->stats.draws;
    // A strip of n vertices has n - 2 triangles, so the rectangle of depth_restore counts as 2.
    c->stats.primitive_count += vertices - 2;
    d->Draw(vertices, 0);
}

}  // namespace qel
