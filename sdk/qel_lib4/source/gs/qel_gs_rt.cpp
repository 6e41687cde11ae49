// Render targets: registered textures with a render-target record holding one view per
// drawable subresource, their creators, the view lookup, and what a texture's render-target
// or depth extension adds to the texture code.
#include <cstring>
#include <new>

#include "gs/qel_gs.h"
#include "gs/qel_gs_render_target.h"
#include "qel_gs_internal.h"
#include "qel_gs_target_internal.h"
#include "sl/qel_sl_log.h"

namespace qel {
namespace gs {

namespace {

constexpr const char* kPath = "sdk/qel_lib4/source/gs/qel_gs_rt";
constexpr uint32_t kRtUsage = kTexUsageTarget;  // 0x2820: shader resource, render target, copies

void check(sl::check_kind kind, int line) { sl::check_failed(kind, kPath, line); }

// Device memory of a surface: one level and slice for a view of another record, every slice
// of level 0 for an owner.
uint64_t surface_bytes(const surface_t& s)
{
    // A surface with no view yet counts as nothing, so a record that is only partly filled can
    // still be measured.
    if (!s.view) return 0;
    const uint64_t samples = uint64_t(1) << ((s.layout >> 22) & 7);
    // Used as bytes per element. The sample field above is a power of two, so a field of 2 means 4
    // samples.
    const uint64_t bpp = (s.format >> 18) & 31;
    // Width and height are stored minus one in 14 bits each. A 1920 by 1080 surface with 4 bytes
    // per element, one sample and one slice gives 1920 * 1080 * 4 = 8294400 bytes.
    const uint64_t w = (s.size & 0x3FFF) + 1, h = ((s.size >> 14) & 0x3FFF) + 1;
    const uint64_t slices = (s.usage & (1u << 22)) ? 1 : ((s.layout >> 11) & 0x7FF) + 1;
    return w * h * bpp * samples * slices;
}

uint64_t views_bytes(const cgs_rt* rt)
{
    uint64_t total = 0;
    for (uint32_t i = 0; i < rt->view_count; ++i) total += surface_bytes(rt->views[i]);
    return total;
}

// Adds a record to the statistics (sign 1) or takes it off (sign -1). The sizes are worked out
// again from the views on both calls, so the views must still be intact when the record is taken
// off.
void account(const cgs_rt* rt, int32_t sign)
{
    // The top four flag bits choose the statistics bucket. The device bytes are passed already
    // signed, while the record bytes go in positive because target_stats_add applies the sign to
    // those itself.
    target_stats_add(rt->flags >> 28, sign, 64 * rt->view_count, int64_t(sign) * int64_t(views_bytes(rt)));
}

// The fields every record initialiser fills from its texture; null (after the check) when the
// handle names no texture.
cgs_tex* fill_record(cgs_rt* rt, uint32_t texture, uint32_t flags, uint32_t sample_desc, uint32_t clear_color,
                     int line)
{
    cgs_tex* tex = tex_get(texture);
    if (!tex || !tex->resource) {
        check(sl::check_kind::ASSERT, line);
        return nullptr;
    }
    rt->format = tex->format;
    rt->width = tex->width();
    rt->height = tex->height();
    rt->flags = flags;
    // The record keeps the texture's handle, not its pointer. Attaching the record to the texture
    // is left to the initialisers.
    rt->texture = texture;
    rt->sample_desc = sample_desc;
    rt->clear_color = clear_color;
    return tex;
}

void give_colour(surface_t* view, uint32_t color)
{
    // The lowest byte becomes component 0, and 255 maps to 1.0. For example, 0xFF0000FF gives 1,
    // 0, 0, 1.
    for (int k = 0; k < 4; ++k) view->clear_color[k] = float((color >> (8 * k)) & 0xFF) / 255.0f;
}

}  // namespace

// ---- the view array: a 16-byte header holding the count, then the records ----

surface_t* views_create(uint32_t count)
{
    // The size is computed in 64 bits so that a large count cannot wrap in the multiplication.
    auto* block = static_cast<uint8_t*>(alloc(16 + uint64_t(count) * sizeof(surface_t)));
    if (!block) return nullptr;
    const uint64_t n = count;
    // views_destroy releases every counted record, even those a failed creator never reached, so
    // they have to start as zeros.
    std::memset(block, 0, 16 + uint64_t(count) * sizeof(surface_t));
    std::memcpy(block, &n, sizeof n);
    // The caller gets a pointer 16 bytes into the block. It must go back through views_destroy and
    // not straight to free.
    return reinterpret_cast<surface_t*>(block + 16);
}

void views_destroy(surface_t* views)
{
    if (!views) return;
    // Steps back to the header for the start of the allocation and the count, so callers need not
    // remember how many views they asked for.
    uint8_t* block = reinterpret_cast<uint8_t*>(views) - 16;
    uint64_t n;
    std::memcpy(&n, block, sizeof n);
    for (uint64_t i = 0; i < n; ++i) surface_release(&views[i]);
    free(block);
}

void target_stats_add(uint32_t category, int32_t sign, int32_t record_bytes, int64_t device_bytes)
{
    // Without a debug table nothing is counted. The category is checked because it indexes the
    // statistics array directly.
    debug_table* d = current_debug();
    if (!d || category >= 16) return;
    stats_bucket_t& b = d->statistics[0][category];
    // The three counters are updated separately with relaxed ordering, so each total stays exact
    // across threads, but a reader may see one changed before the others.
    __atomic_add_fetch(&b.objects, sign, __ATOMIC_RELAXED);
    __atomic_add_fetch(&b.record_bytes, sign * record_bytes, __ATOMIC_RELAXED);
    __atomic_add_fetch(&b.device_bytes, device_bytes, __ATOMIC_RELAXED);
}

// Describes a texture's device record as a surface that views can be made from. The resource
// pointer is copied with no AddRef here, so the result is useful only while the texture keeps its
// resource. A null record gives an all-zero surface, which device_record_over refuses because it
// has no resource.
surface_t texture_target(const gs_texture_resource* r)
{
    surface_t t{};
    if (!r) return t;
    t.size = r->size_word;
    t.layout = r->layer_word;
    t.format = r->format;
    t.usage = r->flags;
    t.base_width = r->width;
    t.base_height = r->height;
    t.base_depth = uint16_t(r->dimension() == 3 ? r->depth : 1);
    t.resource = r->resource;
    return t;
}

// Builds a device record for one mip of s, covering one slice or, with 0xFFFFFFFF, the full slice
// range, and creates the requested views on it. It returns either a complete record or null.
gs_texture_resource* device_record_over(const surface_t& s, uint32_t mip, uint32_t slice, uint32_t view_format,
                                        bool srv, bool uav)
{
    ID3D11Device* device = vemo::device_binding().device;
    auto* r = static_cast<gs_texture_resource*>(alloc(sizeof(gs_texture_resource)));
    if (!r || !device || !s.resource) {
        free(r);
        return nullptr;
    }
    std::memset(static_cast<void*>(r), 0, sizeof *r);
    // Each dimension halves per mip but never drops below 1. Mip 3 of a 1024 by 4 surface is 128
    // by 1, since 4 >> 3 is 0.
    const uint32_t w = ((s.base_width >> mip) ? (s.base_width >> mip) : 1);
    const uint32_t h = ((s.base_height >> mip) ? (s.base_height >> mip) : 1);
    r->size_word = (w - 1) | (h - 1) << 14 | 1u << 28;
    // Keeps only the sample bits of the layout. The slice count is dropped because the record
    // describes a single slice, and wrap_surface puts it back for whole targets.
    r->layer_word = s.layout & (7u << 22);
    // A view format of 0 means the surface's own format.
    r->format = view_format ? view_format : s.format;
    // A record of one subresource of a resource that another record owns.
    r->flags = (s.usage & 0xFFFF) | (2u << 18) | (1u << 22);
    r->width = uint16_t(w);
    r->height = uint16_t(h);
    r->depth = 1;
    r->resource = s.resource;
    const bool multisampled = (s.layout >> 22) & 7;
    const uint32_t slices = ((s.layout >> 11) & 0x7FF) + 1;
    const bool whole = slice == 0xFFFFFFFFu;
    // Slice 5 gives first 5 and count 1. The whole-surface value gives first 0 and the count from
    // the layout word.
    const uint32_t first = whole ? 0 : slice, count = whole ? slices : 1;
    HRESULT hr = S_OK;
    if (srv) {
        D3D11_SHADER_RESOURCE_VIEW_DESC d{};
        d.Format = DXGI_FORMAT(r->format & 0x7F);
        // A multisampled resource has no mip chain in Direct3D 11, so its view description takes
        // only the slice range and the mip is left out.
        if (multisampled) {
            d.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DMSARRAY;
            d.Texture2DMSArray = {first, count};
        } else {
            d.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
            d.Texture2DArray = {mip, 1, first, count};
        }
        hr = device->CreateShaderResourceView(s.resource, &d, &r->srv);
    }
    // Skipped when the shader view failed, so hr still holds the first error for the test below.
    if (hr >= 0 && uav) {
        D3D11_UNORDERED_ACCESS_VIEW_DESC d{};
        d.Format = DXGI_FORMAT(r->format & 0x7F);
        d.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2DARRAY;
        d.Texture2DArray = {mip, first, count};
        hr = device->CreateUnorderedAccessView(s.resource, &d, &r->uav);
    }
    if (hr < 0) {
        if (r->srv) r->srv->Release();
        free(r);
        return nullptr;
    }
    return r;
}

// Tests whether a texture is already registered under this name. A null name or the shared unnamed
// key never clashes, so many unnamed textures can exist together. With nolock set, the caller must
// already hold the texture lock.
bool name_taken(const csl_hash* name, uint32_t flags, const char* function, const char* form, bool nolock)
{
    if (!name || *name == tex_unnamed_key()) return false;
    const uint32_t found = nolock ? tex_find_nolock(name, flags) : tex_find(name, flags);
    if (!found) return false;
    // The lookup is only a test, so the handle it returned is given back at once.
    tex_release(found);
#if !KOVRA_RETAIL
    char text[31];
    // At most 30 characters are copied and the terminator is added by hand, since the stored name
    // may fill that whole length.
    std::memcpy(text, name->name, 30);
    text[30] = 0;
    sl::print("%s() %s '%s' is already created\n", function, form, text);
#else
    (void)function;
    (void)form;
#endif
    return true;
}

// Remembers the state it locked, so the destructor unlocks that same lock even if the current
// state has changed in between. With no current state the guard does nothing.
texture_lock_guard::texture_lock_guard() : state(current_state())
{
    if (state) state->texture_lock.lock.lock();
}
texture_lock_guard::~texture_lock_guard()
{
    if (state) state->texture_lock.lock.unlock();
}

cgs_tex* tex_record_create()
{
    void* p = alloc(sizeof(cgs_tex));
    return p ? new (p) cgs_tex() : nullptr;
}

// The extension pointer is untyped, and the texture's flags say what it is: bit 1 (value 2) for a
// render target, bit 0 for depth. The result is null for a null texture, for another kind, or when
// nothing is attached.
cgs_rt* tex_rt(const cgs_tex* tex) { return tex && (tex->flags & 2) ? static_cast<cgs_rt*>(tex->extension) : nullptr; }
cgs_depth* tex_depth(const cgs_tex* tex)
{
    return tex && (tex->flags & 1) ? static_cast<cgs_depth*>(tex->extension) : nullptr;
}

// ---- what the extensions add to the texture code ----

void tex_extension_destroy(cgs_tex* tex)
{
    if (!tex || !tex->extension) return;
    if (tex->flags & 2) cgs_rt::destroy(static_cast<cgs_rt*>(tex->extension));
    else if (tex->flags & 1) cgs_depth::destroy(static_cast<cgs_depth*>(tex->extension));
    // Cleared so that a second call finds nothing to destroy.
    tex->extension = nullptr;
}

uint64_t tex_extension_memory_size(const cgs_tex* tex)
{
    if (const cgs_rt* rt = tex_rt(tex)) return cgs_rt::memory_size(rt);
    if (const cgs_depth* d = tex_depth(tex)) return cgs_depth::memory_size(d);
    return 0;
}

uint32_t tex_extension_subresource(const cgs_tex* tex)
{
    // A selector of 0 is also valid (mip 0, slice 0, face 0), so a result of 0 does not by itself
    // tell an overlap from a texture that owns its surface.
    if (const cgs_rt* rt = tex_rt(tex)) return (rt->flags & cgs_rt::kOverlap) ? rt->overlap_selector : 0;
    if (const cgs_depth* d = tex_depth(tex)) return (d->flags & 0x800000) ? d->source_slice : 0;
    return 0;
}

// ---- creators ----

namespace {

cgs_rt* rt_record_create()
{
    auto* rt = static_cast<cgs_rt*>(alloc(sizeof(cgs_rt)));
    // Zeroed so that cgs_rt::destroy works on a record whose initialisation stopped early: no
    // views, a view count of 0 and no overlap flag.
    if (rt) std::memset(static_cast<void*>(rt), 0, sizeof *rt);
    return rt;
}

// Wraps an owned surface of a whole target as a texture's device record (shader view of all
// its slices) and registers the texture; the handle or 0.
uint32_t wrap_surface(cgs_tex* tex, const surface_t& s, uint32_t type, const csl_hash* name, uint32_t flags)
{
    gs_texture_resource* dev = device_record_over(s, 0, 0xFFFFFFFFu, 0, true, false);
    if (!dev) return 0;
    // device_record_over described a single slice, so the size, layout and depth are overwritten
    // here with those of the whole surface.
    dev->size_word = s.size;
    dev->layer_word = s.layout & 0x3FFFFFFFu;
    dev->width = s.base_width;
    dev->height = s.base_height;
    dev->depth = ((s.layout >> 11) & 0x7FF) + 1;
    if (type == kTex2dArray) dev->flags |= 1u << 20;
    const uint32_t handle = cgs_tex::initialize_wrapped(tex, dev, type, kRtUsage, name, flags);
    // The texture's array size is the surface's.
    if (handle && type == kTex2dArray) tex->size_b |= (dev->depth & 0x1FFF) << 15;
    return handle;
}

// A view of one subresource of a source texture, the slice counted in faces for a cube.
uint32_t wrap_overlap(cgs_tex* tex, const cgs_tex* source, uint32_t selector, uint32_t slice, uint32_t view_format,
                      bool render_target, const csl_hash* name, uint32_t flags)
{
    if (!source) return 0;
    const surface_t whole = texture_target(source->resource);
    // Exactly one view is made: a shader view for a render-target overlap, an unordered access
    // view otherwise. The selector's low byte is the mip.
    gs_texture_resource* dev =
        device_record_over(whole, selector & 0xFF, slice, view_format, render_target, !render_target);
    if (!dev) return 0;
    // The overlap is registered as a plain 2D texture whatever the source is, because it covers
    // one slice or face only.
    return cgs_tex::initialize_wrapped(tex, dev, kTex2d, render_target ? kRtUsage : kTexUsageReadWrite, name, flags);
}

// Step 5 of the creators: a texture made by the texture code, then its views.
uint32_t create_with_views(cgs_tex* tex, uint32_t type, uint32_t width, uint32_t height, uint32_t depth,
                           uint32_t mips, uint32_t format, const csl_hash* name, uint32_t flags, const void* data,
                           uint32_t clear_color)
{
    const uint32_t handle =
        cgs_tex::initialize(tex, type, width, height, depth, mips, format, kRtUsage, name, flags | 2, data);
    if (!handle) {
        // No handle exists yet, so the bare record is released. Once there is a handle, failures
        // go through tex_release instead.
        cgs_tex::release(tex);
        return 0;
    }
    cgs_rt* rt = rt_record_create();
    if (!rt || cgs_rt::initialize(rt, handle, flags, clear_color) < 0) {
        // cgs_rt::initialize attaches the record to the texture only on success. After a failure
        // the texture does not point to it, so it is destroyed here, before the texture is
        // released.
        cgs_rt::destroy(rt);
        tex_release(handle);
        return 0;
    }
    return handle;
}

}  // namespace

uint32_t tex_create_rt(uint32_t width, uint32_t height, uint32_t mips, uint32_t format, uint32_t samples,
                       const csl_hash* name, uint32_t flags, const void* data, uint32_t clear_color)
{
    static constexpr const char* kName = "qel::gs::tex_create_rt";
    if (name_taken(name, flags, kName, "rt", false)) return 0;
    // The first name test runs without the guard and is only an early exit. Another thread could
    // register the name before the lock is taken, so the test is repeated under it, and the guard
    // then stays held until the new texture is registered.
    texture_lock_guard lock;
    if (name_taken(name, flags, kName, "rt", true)) return 0;
    // Only the surface path further down receives a sample count, and that path takes neither a
    // mip chain nor initial data, so multisampling cannot be combined with them.
    if ((samples & 0xFF) != 1 && (mips != 1 || data)) check(sl::check_kind::ASSERT, 96);
    if ((flags & 0xC) && mips != 1) check(sl::check_kind::ASSERT, 98);
    cgs_tex* tex = tex_record_create();
    if (!tex) {
        check(sl::check_kind::ASSERT, 103);
        return 0;
    }
    // A mip chain or initial data is left to the texture code, and the views are then made on its
    // resource. Otherwise the order is reversed: the surface comes first and the texture wraps it.
    if (mips != 1 || data) return create_with_views(tex, kTex2d, width, height, 1, mips, format, name, flags, data, clear_color);
    const uint32_t sample_word = vemo::make_sample_desc(samples);
    surface_t* views = views_create(1);
    uint32_t handle = 0;
    if (views && surface_create_rt_2d(views, width, height, format, sample_word, kRtUsage, 0) >= 0)
        handle = cgs_tex::initialize_rt(tex, views[0], name, flags | 2);
    // A zero handle covers a failure in any of the three steps above. views_destroy accepts null,
    // so one cleanup path is enough.
    if (!handle) {
        views_destroy(views);
        cgs_tex::release(tex);
        return 0;
    }
    if (cgs_rt* rt = rt_record_create()) cgs_rt::initialize_from_views(rt, views, sample_word, handle, flags, clear_color);
    else views_destroy(views);
    return handle;
}

uint32_t tex_create_array_rt(uint32_t width, uint32_t height, uint32_t array_size, uint32_t format,
                             const csl_hash* name, uint32_t flags, uint32_t clear_color)
{
    static constexpr const char* kName = "qel::gs::tex_create_array_rt";
    if (name_taken(name, flags, kName, "rt", false)) return 0;
    texture_lock_guard lock;
    if (name_taken(name, flags, kName, "rt", true)) return 0;
    cgs_tex* tex = tex_record_create();
    if (!tex) {
        check(sl::check_kind::ASSERT, 170);
        return 0;
    }
    // The extra last view is the surface of the whole array, and the ones before it are the slices
    // cut from it. With 4 slices, views[0] to views[3] are the slices and views[4] is the whole.
    surface_t* views = views_create(array_size + 1);
    uint32_t handle = 0;
    if (views && surface_create_rt_2d_array(&views[array_size], width, height, array_size, format, 1, kRtUsage, 0) >= 0)
        handle = cgs_tex::initialize_array_rt(tex, views[array_size], name, flags | 2);
    if (!handle) {
        views_destroy(views);
        cgs_tex::release(tex);
        return 0;
    }
    if (cgs_rt* rt = rt_record_create()) cgs_rt::initialize_array(rt, views, 1, handle, flags, clear_color);
    else views_destroy(views);
    return handle;
}

uint32_t tex_create_cube_rt(uint32_t size, uint32_t mips, uint32_t format, const csl_hash* name, uint32_t flags,
                            const void* data, uint32_t clear_color)
{
    static constexpr const char* kName = "qel::gs::tex_create_cube_rt";
    if (name_taken(name, flags, kName, "cube rt", false)) return 0;
    texture_lock_guard lock;
    if (name_taken(name, flags, kName, "cube rt", true)) return 0;
    cgs_tex* tex = tex_record_create();
    if (!tex) {
        check(sl::check_kind::ASSERT, 215);
        return 0;
    }
    return create_with_views(tex, kTexCube, size, size, 0, mips, format, name, flags, data, clear_color);
}

uint32_t tex_create_cube_array_rt(uint32_t size, uint32_t mips, uint32_t array_size, uint32_t format,
                                  const csl_hash* name, uint32_t flags, const void* data, uint32_t clear_color)
{
    static constexpr const char* kName = "qel::gs::tex_create_cube_array_rt";
    if (name_taken(name, flags, kName, "cube rt", false)) return 0;
    texture_lock_guard lock;
    if (name_taken(name, flags, kName, "cube rt", true)) return 0;
    cgs_tex* tex = tex_record_create();
    if (!tex) {
        check(sl::check_kind::ASSERT, 240);
        return 0;
    }
    // The array size counts cubes, not faces, since cgs_rt::initialize makes six views per element
    // and mip. Two cubes with one mip give 12 views.
    return create_with_views(tex, kTexCubeArray, size, size, array_size, mips, format, name, flags, data, clear_color);
}

}  // namespace gs

uint32_t cgs_tex::initialize_rt(cgs_tex* tex, const gs::surface_t& surface, const csl_hash* key, uint32_t flags)
{
    return gs::wrap_surface(tex, surface, kTex2d, key, flags);
}

uint32_t cgs_tex::initialize_array_rt(cgs_tex* tex, const gs::surface_t& surface, const csl_hash* key, uint32_t flags)
{
    return gs::wrap_surface(tex, surface, kTex2dArray, key, flags);
}

uint32_t cgs_tex::initialize_overlap_slice(cgs_tex* tex, const cgs_tex* source, uint32_t selector,
                                           uint32_t view_format, const csl_hash* key, uint32_t flags)
{
    // The selector holds the mip in bits 0 to 7, the slice in bits 8 to 23 and the face in the top
    // byte. The face is ignored here because the source is not a cube.
    return gs::wrap_overlap(tex, source, selector, (selector >> 8) & 0xFFFF, view_format, true, key, flags);
}

uint32_t cgs_tex::initialize_overlap_slice_alt(cgs_tex* tex, const cgs_tex* source, uint32_t selector,
                                               uint32_t view_format, const csl_hash* key, uint32_t flags)
{
    // The device sees a cube array as a flat run of faces, six per cube. Selector 0x02000301 is
    // mip 1, cube 3, face 2, which gives slice 2 + 6 * 3 = 20.
    const uint32_t slice = (selector >> 24) + 6 * ((selector >> 8) & 0xFFFF);
    return gs::wrap_overlap(tex, source, selector, slice, view_format, true, key, flags);
}

uint32_t cgs_tex::initialize_overlap_ua(cgs_tex* tex, const cgs_tex* source, uint32_t selector, const csl_hash* key,
                                        uint32_t flags)
{
    // A null source counts as not a cube here and is turned down by wrap_overlap, which returns 0.
    const bool cube = source && (source->type() == kTexCube || source->type() == kTexCubeArray);
    const uint32_t slice = cube ? (selector >> 24) + 6 * ((selector >> 8) & 0xFFFF) : (selector >> 8) & 0xFFFF;
    return gs::wrap_overlap(tex, source, selector, slice, 0, false, key, flags);
}

namespace gs {

uint32_t tex_create_overlap_rt(uint32_t source, const uint32_t* selector, uint32_t view_format, const csl_hash* name)
{
    static constexpr const char* kName = "qel::gs::tex_create_overlap_rt";
    const cgs_tex* src = tex_get(source);
    const cgs_rt* src_rt = tex_rt(src);
    // The source must have a render-target record of its own. An overlap is refused as a source
    // because its record holds just one borrowed view, which a selector for the full texture could
    // not index.
    if (!src_rt || (src_rt->flags & cgs_rt::kOverlap) || !selector) return 0;
    // The overlap inherits the source's category, and its name is looked up within that category.
    const uint32_t category = src->flags & 0xF0000000u;
    if (name_taken(name, category, kName, "rt", false)) return 0;
    texture_lock_guard lock;
    if (name_taken(name, category, kName, "rt", true)) return 0;
    cgs_tex* tex = tex_record_create();
    if (!tex) {
        check(sl::check_kind::ASSERT, 275);
        return 0;
    }
    // This points into the source's view array and is not a copy, so the source must outlive the
    // overlap's record. It is null when the selector lies outside the source, and then no texture
    // is made.
    surface_t* view = cgs_rt::get_view(src_rt, selector);
    const bool cube = src->type() == kTexCube || src->type() == kTexCubeArray;
    const uint32_t flags = category | 0x800002;
    uint32_t handle = 0;
    if (view && cube) handle = cgs_tex::initialize_overlap_slice_alt(tex, src, *selector, view_format, name, flags);
    else if (view) handle = cgs_tex::initialize_overlap_slice(tex, src, *selector, view_format, name, flags);
    if (!handle) {
        cgs_tex::release(tex);
        return 0;
    }
    if (cgs_rt* rt = rt_record_create()) {
        // initialize_from_views writes the clear colour into the view it is given, which here is
        // shared with the source. Passing the source's own colour leaves it unchanged. The overlap
        // flag makes cgs_rt::destroy leave the view alone.
        cgs_rt::initialize_from_views(rt, view, 1, handle, category | cgs_rt::kOverlap, src_rt->clear_color);
        rt->overlap_selector = *selector;
    }
    return handle;
}

uint32_t tex_create_overlap_ua(uint32_t source, const uint32_t* selector, const csl_hash* name)
{
    static constexpr const char* kName = "qel::gs::tex_create_overlap_ua";
    const cgs_tex* src = tex_get(source);
    // Unlike the render-target overlap, this needs only a texture with a device record, not a
    // render-target record.
    if (!src || !src->resource || !selector) return 0;
    const uint32_t category = src->flags & 0xF0000000u;
    if (name_taken(name, category, kName, "ua", false)) return 0;
    texture_lock_guard lock;
    if (name_taken(name, category, kName, "ua", true)) return 0;
    cgs_tex* tex = tex_record_create();
    if (!tex) {
        check(sl::check_kind::ASSERT, 320);
        return 0;
    }
    // The render-target bit is left out, so tex_rt returns null for this texture, and no extension
    // record is made for it.
    const uint32_t handle = cgs_tex::initialize_overlap_ua(tex, src, *selector, name, category | 0x800000);
    if (!handle) cgs_tex::release(tex);
    return handle;
}

}  // namespace gs

// ---- the render-target record ----

HRESULT cgs_rt::initialize(cgs_rt* rt, uint32_t texture, uint32_t flags, uint32_t clear_color)
{
    cgs_tex* tex = gs::fill_record(rt, texture, flags, 1, clear_color, 412);
    if (!tex) return E_FAIL;
    switch (tex->type()) {
    case kTex2d: rt->faces = 1; rt->slices = 1; break;
    case kTexCube: rt->faces = 6; rt->slices = 1; break;
    case kTex2dArray: rt->faces = 1; rt->slices = tex->array_size(); break;
    case kTexCubeArray: rt->faces = 6; rt->slices = tex->array_size(); break;
    default:
        // No views can be made of another kind: the creation fails.
        sl::check_failed(sl::check_kind::ASSERT, gs::kRtPath, 430);
        return E_FAIL;
    }
    if (tex->usage == kTexUsageStaging) sl::check_failed(sl::check_kind::ASSERT, gs::kRtPath, 433);
    // A mip count of 0 is taken as 1, or the record would end up with no views.
    rt->mips = tex->mips() ? tex->mips() : 1;
    rt->view_count = rt->faces * rt->mips * rt->slices;
    rt->views = gs::views_create(rt->view_count);
    if (!rt->views) {
        sl::check_failed(sl::check_kind::ASSERT, gs::kRtPath, 438);
        // Reset so that cgs_rt::destroy does not take off statistics that were never added.
        rt->view_count = 0;
        return E_OUTOFMEMORY;
    }
    const gs::surface_t source = gs::texture_target(tex->resource);
    HRESULT result = S_OK;
    for (uint32_t s = 0; s < rt->slices; ++s)
        for (uint32_t m = 0; m < rt->mips; ++m)
            for (uint32_t f = 0; f < rt->faces; ++f) {
                // Faces vary fastest, then mips, then slices, and get_view uses the same formula.
                // With 6 faces and 3 mips, slice 1, mip 2, face 4 is at 4 + 6 * (2 + 3 * 1) = 34.
                gs::surface_t* view = &rt->views[f + rt->faces * (m + rt->mips * s)];
                result = gs::surface_create_rt_subresource(view, &source, m | s << 8 | f << 24);
                if (result < 0) break;
                gs::give_colour(view, clear_color);
            }
    // Counted on failure too, because the caller then destroys the record, which takes the same
    // amount off again.
    gs::account(rt, 1);
    if (result >= 0) tex->extension = rt;
    return result;
}

// Makes a record with a single view. Without the overlap flag the record takes over the view array
// and cgs_rt::destroy frees it. With the flag the array stays with the source.
HRESULT cgs_rt::initialize_from_views(cgs_rt* rt, gs::surface_t* views, uint32_t sample_desc, uint32_t texture,
                                      uint32_t flags, uint32_t clear_color)
{
    cgs_tex* tex = gs::fill_record(rt, texture, flags, sample_desc, clear_color, 470);
    if (!tex) return E_FAIL;
    rt->faces = rt->mips = rt->slices = rt->view_count = 1;
    rt->views = views;
    gs::give_colour(views, clear_color);
    // An overlap adds no memory of its own. cgs_rt::destroy skips it under the same condition,
    // which keeps the totals balanced.
    if (!(flags & kOverlap)) gs::account(rt, 1);
    tex->extension = rt;
    return S_OK;
}

HRESULT cgs_rt::initialize_array(cgs_rt* rt, gs::surface_t* views, uint32_t sample_desc, uint32_t texture,
                                 uint32_t flags, uint32_t clear_color)
{
    cgs_tex* tex = gs::fill_record(rt, texture, flags, sample_desc, clear_color, 495);
    if (!tex) return E_FAIL;
    rt->faces = rt->mips = 1;
    rt->slices = tex->array_size();
    // This must match the array size plus one that tex_create_array_rt allocated, as the
    // whole-array surface is expected right after the last slice.
    rt->view_count = rt->slices + 1;
    rt->views = views;
    HRESULT result = S_OK;
    gs::give_colour(&views[rt->slices], clear_color);
    for (uint32_t i = 0; i < rt->slices; ++i) {
        // Shifting by 8 puts the index in the selector's slice field, with mip and face left at 0.
        result = gs::surface_create_rt_subresource(&views[i], &views[rt->slices], i << 8);
        if (result < 0) break;
        gs::give_colour(&views[i], clear_color);
    }
    gs::account(rt, 1);
    tex->extension = rt;
    return result;
}

gs::surface_t* cgs_rt::get_view(const cgs_rt* rt, const uint32_t* selector)
{
    const uint32_t mip = *selector & 0xFF, slice = (*selector >> 8) & 0xFFFF, face = *selector >> 24;
    // With 1 face, 3 mips and 2 slices, mip 3 of slice 0 would give index 3, which is really mip 0
    // of slice 1. The total alone would not catch that. For an array record, a slice equal to the
    // slice count is refused as well, so the whole-array view is reached through get_last_view.
    const uint32_t index = face + rt->faces * (mip + rt->mips * slice);
    // Each part must lie inside the record, or the index would name another view.
    if (!rt->views || mip >= rt->mips || slice >= rt->slices || face >= rt->faces || index >= rt->view_count) {
        sl::check_failed(sl::check_kind::ASSERT, gs::kRtPath, 530);
        return nullptr;
    }
    return &rt->views[index];
}

// For a record made by initialize_array this is the surface of the whole array. For a single-view
// record it is that view, and otherwise the last face of the last mip of the last slice.
gs::surface_t* cgs_rt::get_last_view(const cgs_rt* rt)
{
    return rt->views && rt->view_count ? &rt->views[rt->view_count - 1] : nullptr;
}

// An overlap reports 0 because its memory is already counted with the source.
uint64_t cgs_rt::memory_size(const cgs_rt* rt) { return (rt->flags & kOverlap) ? 0 : gs::views_bytes(rt); }

void cgs_rt::destroy(cgs_rt* rt)
{
    if (!rt) return;
    if (!(rt->flags & kOverlap)) {
        // Must come before views_destroy, since the amount taken off is measured from the views
        // themselves.
        if (rt->view_count && rt->views) gs::account(rt, -1);
        gs::views_destroy(rt->views);
    }
    gs::free(rt);
}

}  // namespace qel
