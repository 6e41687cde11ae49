// Texture description helpers: colour and depth targets and views of their subresources,
// made on the device of the device globals from the SDK's packed texture words.
#include "gs/qel_gs_surface.h"

#include "gs/vemo.h"

namespace qel {
namespace gs {

namespace {

// D3D11_BIND_RENDER_TARGET is 0x20, which shifted up by 8 is bit 13; the depth-stencil flag 0x40
// becomes bit 14 the same way. create_texture shifts them back down.
constexpr uint32_t kBindRenderTarget = 1u << 13;  // usage word bits 8-15: bind flags
constexpr uint32_t kBindDepthStencil = 1u << 14;
constexpr uint32_t kKindShift = 16;
// These flags form the kind byte in bits 16-23, with the dimension in bits 18-19 between them.
// Kind 73 (0x49) reads as colour, dimension 2, borrowed.
constexpr uint32_t kColor = 1u << 16, kDepth = 1u << 17, kArray = 1u << 20, kCube = 1u << 21, kBorrowed = 1u << 22;

// A refused check: into an attached debugger in the developer configuration, then the code.
HRESULT refuse(HRESULT code)
{
#if !KOVRA_RETAIL
    vemo::debug_break();
#endif
    return code;
}

uint32_t dimension(uint32_t usage) { return (usage >> 18) & 3; }
// The size word holds width - 1 in bits 0-13, height - 1 in bits 14-27 and the mip count in the
// top four.
uint32_t mip_count(const surface_t* s) { return s->size >> 28; }
// Bits 11-21 store the slice count minus one, so a stored 5 means 6 slices.
uint32_t array_size(const surface_t* s) { return ((s->layout >> 11) & 0x7FF) + 1; }
uint32_t max1(uint32_t v) { return v ? v : 1; }

// Rounds down: 4 gives 2, 6 also gives 2, and both 0 and 1 give 0.
uint32_t log2_samples(uint32_t count)
{
    uint32_t l = 0;
    while ((2u << l) <= count) ++l;
    return l;
}

// The whole kind byte is replaced, so no flag of the old kind survives; the bits around it are
// kept.
uint32_t with_kind(uint32_t usage, uint32_t kind) { return (usage & ~(0xFFu << kKindShift)) | kind << kKindShift; }

// Each record gives back its own reference only: a view made over a texture keeps the texture
// alive by its own, so a forced release to zero would leave it pointing at freed memory.
template <class T>
void release_all(T* object)
{
    if (object) object->Release();
}

struct target_shape {
    uint32_t count;
    uint32_t quality;
};

// Steps shared by the two cores: argument checks, samples, format support and the texture.
HRESULT create_texture(uint32_t width, uint32_t height, uint32_t array, uint32_t format, uint32_t samples,
                       uint32_t usage, bool depth, ID3D11Resource** out, target_shape* shape)
{
    // The low byte is the sample count and the bits above it the quality: 0x0304 asks for 4
    // samples at quality 3. A count of 0 is taken as 1.
    const uint32_t count = max1(samples & 0xFF);
    ID3D11Device* device = vemo::device_binding().device;
    if (!device) return refuse(kNoDevice);
    const uint32_t dim = dimension(usage);
    if (dim == 3) return refuse(E_INVALIDARG);
    const bool one_d = dim == 1;
    if (one_d && (height != 1 || count != 1)) return refuse(E_INVALIDARG);
    // The format word carries two DXGI formats: the view's in bits 0-6 and the resource's in bits
    // 7-13. Support is queried for the view's format.
    const DXGI_FORMAT view_format = DXGI_FORMAT(format & 0x7F);
    uint32_t quality = 0;
    if (!one_d && count > 1) {
        UINT levels = 0;
        device->CheckMultisampleQualityLevels(view_format, count, &levels);
        quality = samples >> 8;
        // Quality runs from 0 to levels - 1, so with 4 levels a request of 9 becomes 3. The
        // further cap of 16 keeps it within the five bits fill_target has for it.
        if (levels && quality > levels - 1) quality = levels - 1;
        if (quality > 16) quality = 16;
    }
    UINT support = 0;
    device->CheckFormatSupport(view_format, &support);
    const UINT needed = (one_d ? D3D11_FORMAT_SUPPORT_TEXTURE1D : D3D11_FORMAT_SUPPORT_TEXTURE2D) |
                        (depth ? D3D11_FORMAT_SUPPORT_DEPTH_STENCIL : D3D11_FORMAT_SUPPORT_RENDER_TARGET);
    // Both bits are required, the texture shape and the target use, so testing for a nonzero
    // result would not be enough.
    if ((support & needed) != needed) return refuse(E_INVALIDARG);
    // A depth texture has default usage and no CPU access.
    const D3D11_USAGE u = depth ? D3D11_USAGE_DEFAULT : D3D11_USAGE(usage & 7);
    // Usage bits 3 and 4 land on bits 16 and 17, which are D3D11_CPU_ACCESS_WRITE and
    // D3D11_CPU_ACCESS_READ.
    const UINT cpu = depth ? 0 : ((usage >> 3) & 3) << 16;
    const UINT bind = (usage >> 8) & 0xFF;
    const DXGI_FORMAT resource_format = DXGI_FORMAT((format >> 7) & 0x7F);
    HRESULT r;
    if (one_d) {
        const D3D11_TEXTURE1D_DESC d{width, 1, array, resource_format, u, bind, cpu, 0};
        ID3D11Texture1D* t = nullptr;
        r = device->CreateTexture1D(&d, nullptr, &t);
        *out = t;
    } else {
        const D3D11_TEXTURE2D_DESC d{width, height, 1, array, resource_format, {count, quality}, u, bind, cpu, 0};
        ID3D11Texture2D* t = nullptr;
        r = device->CreateTexture2D(&d, nullptr, &t);
        *out = t;
    }
    *shape = target_shape{count, quality};
    return r;
}

void fill_target(surface_t* s, uint32_t width, uint32_t height, uint32_t array, uint32_t format, uint32_t usage,
                 const target_shape& shape, float clear_depth)
{
    // Width, height and array must not be 0 here, since each is stored minus one; create_target
    // has checked that. 1024 by 512 is stored as 1023 and 511, with a mip count of 1.
    s->size = (width - 1) | (height - 1) << 14 | 1u << 28;
    // Bit 31 of the layout word is the one bit that survives from the surface's earlier contents.
    // The sample count is stored as its logarithm, so 32 samples become 5 and fit in three bits.
    s->layout = (s->layout & 0x80000000u) | (array - 1) << 11 | log2_samples(shape.count) << 22 |
                (shape.quality & 31) << 25;
    s->format = format;
    s->usage = usage;
    s->base_width = uint16_t(width);
    s->base_height = uint16_t(height);
    s->base_depth = 1;
    s->clear_depth = clear_depth;
}

// The view checks every subresource operation starts with.
HRESULT target_free(const surface_t* target)
{
    // A surface that already has a view is refused, because overwriting the pointer would lose its
    // reference; release it first. The device test below lets callers use the device afterwards
    // without testing again.
    if (target->view) return refuse(CO_E_ALREADYINITIALIZED);
    if (!vemo::device_binding().device) return refuse(kNoDevice);
    return S_OK;
}

}  // namespace

namespace {

// The shared core of the colour and depth targets: checks, the texture, then its one view
// over every slice. View shapes in the order of both view kinds: 1D, 1D array, 2D, 2D array,
// multisampled 2D, multisampled 2D array.
HRESULT create_target(surface_t* s, uint32_t width, uint32_t height, uint32_t array, uint32_t format,
                      uint32_t samples, uint32_t usage, bool depth)
{
    // Format bit 24 is required for a colour target and bit 25 for a depth target, along with the
    // matching bind flag in the usage word.
    if (!width || !height || !array || !(format & (depth ? 1u << 25 : 1u << 24)) ||
        !(usage & (depth ? kBindDepthStencil : kBindRenderTarget)) || (samples & 0xFF) > 32)
        return refuse(E_INVALIDARG);
    if (s->view) return refuse(CO_E_ALREADYINITIALIZED);
    ID3D11Resource* texture = nullptr;
    target_shape shape{};
    HRESULT r = create_texture(width, height, array, format, samples, usage, depth, &texture, &shape);
    if (r < 0) return r;
    // The form is an offset from the 1D value of either view enumeration. A 2D array of 6 slices
    // with 4 samples gives 4 + 1 = 5, the multisampled array in both.
    const uint32_t form = (dimension(usage) == 1 ? 0 : shape.count == 1 ? 2 : 4) + (array == 1 ? 0 : 1);
    // The union members overlap: the 1D array form has the same three fields as the 2D array, and
    // the single forms read just the leading mip of 0. Multisampled arrays have no mip field, so
    // they need their own member.
    const auto describe = [&](auto& v) {
        v.Format = DXGI_FORMAT(format & 0x7F);
        if (form >= 4) v.Texture2DMSArray = {0, array};
        else v.Texture2DArray = {0, 0, array};
    };
    ID3D11Device* device = vemo::device_binding().device;
    ID3D11View* view = nullptr;
    if (depth) {
        D3D11_DEPTH_STENCIL_VIEW_DESC v{};
        describe(v);
        v.ViewDimension = D3D11_DSV_DIMENSION(D3D11_DSV_DIMENSION_TEXTURE1D + form);
        // Usage bits 24 and 25 are passed on as the read-only depth and read-only stencil flags of
        // the view.
        v.Flags = (usage >> 24) & 3;
        ID3D11DepthStencilView* made = nullptr;
        r = device->CreateDepthStencilView(texture, &v, &made);
        view = made;
    } else {
        D3D11_RENDER_TARGET_VIEW_DESC v{};
        describe(v);
        v.ViewDimension = D3D11_RTV_DIMENSION(D3D11_RTV_DIMENSION_TEXTURE1D + form);
        ID3D11RenderTargetView* made = nullptr;
        r = device->CreateRenderTargetView(texture, &v, &made);
        view = made;
    }
    if (r < 0) {
        // Without a view the texture is given back and both pointers stay null, so the surface can
        // be used for another attempt.
        release_all(texture);
        s->resource = nullptr;
        return r;
    }
    // The surface takes over the creation reference of the texture; the view holds one of its own.
    s->resource = texture;
    s->view = view;
    // Usage bit 26 makes a depth target record a clear depth of 0 instead of 1. Colour targets
    // record 1.
    fill_target(s, width, height, array, format, usage, shape, depth && (usage & (1u << 26)) ? 0.0f : 1.0f);
    return r;
}

}  // namespace

HRESULT surface_create_rt(surface_t* s, uint32_t width, uint32_t height, uint32_t array, uint32_t format,
                          uint32_t samples, uint32_t usage)
{
    return create_target(s, width, height, array, format, samples, usage, false);
}

HRESULT surface_create_depth(surface_t* s, uint32_t width, uint32_t height, uint32_t array, uint32_t format,
                             uint32_t samples, uint32_t usage)
{
    return create_target(s, width, height, array, format, samples, usage, true);
}

namespace {

// The wrappers' checks: sizes at most 16384, arrays of 2 to 2048 (one slice otherwise).
HRESULT wrapped(surface_t* s, uint32_t width, uint32_t height, uint32_t n, bool arrayed, uint32_t format,
                uint32_t samples, uint32_t usage, uint32_t kind, bool depth)
{
    // An array of one slice is refused here, so a single slice has to come through the plain
    // variant. Zero sizes are left to create_target.
    if (width > 16384 || height > 16384 || (arrayed && (n < 2 || n > 2048))) return refuse(E_INVALIDARG);
    return create_target(s, width, height, arrayed ? n : 1, format, samples, with_kind(usage, kind), depth);
}

}  // namespace

// The words a and b are ORed into one usage word. Its kind byte is then overwritten, but the bind
// flags are not, so one of the two must carry the render-target bit.
HRESULT surface_create_rt_1d(surface_t* s, uint32_t width, uint32_t format, uint32_t a, uint32_t b)
{
    return wrapped(s, width, 1, 1, false, format, 1, a | b, kKindColor1d, false);
}

HRESULT surface_create_rt_1d_array(surface_t* s, uint32_t width, uint32_t n, uint32_t format, uint32_t a, uint32_t b)
{
    return wrapped(s, width, 1, n, true, format, 1, a | b, kKindColor1dArray, false);
}

// Samples holds the count in its low byte and the quality above it; the 1D variants pass a fixed
// count of 1.
HRESULT surface_create_rt_2d(surface_t* s, uint32_t width, uint32_t height, uint32_t format, uint32_t samples,
                             uint32_t a, uint32_t b)
{
    return wrapped(s, width, height, 1, false, format, samples, a | b, kKindColor2d, false);
}

HRESULT surface_create_rt_2d_array(surface_t* s, uint32_t width, uint32_t height, uint32_t n, uint32_t format,
                                   uint32_t samples, uint32_t a, uint32_t b)
{
    return wrapped(s, width, height, n, true, format, samples, a | b, kKindColor2dArray, false);
}

// The depth variants need the depth-stencil bind bit in a or b. CPU access and the usage type in
// those words are ignored for depth textures.
HRESULT surface_create_depth_1d(surface_t* s, uint32_t width, uint32_t format, uint32_t a, uint32_t b)
{
    return wrapped(s, width, 1, 1, false, format, 1, a | b, kKindDepth1d, true);
}

HRESULT surface_create_depth_1d_array(surface_t* s, uint32_t width, uint32_t n, uint32_t format, uint32_t a,
                                      uint32_t b)
{
    return wrapped(s, width, 1, n, true, format, 1, a | b, kKindDepth1dArray, true);
}

HRESULT surface_create_depth_2d(surface_t* s, uint32_t width, uint32_t height, uint32_t format, uint32_t samples,
                                uint32_t a, uint32_t b)
{
    return wrapped(s, width, height, 1, false, format, samples, a | b, kKindDepth2d, true);
}

HRESULT surface_create_depth_2d_array(surface_t* s, uint32_t width, uint32_t height, uint32_t n, uint32_t format,
                                      uint32_t samples, uint32_t a, uint32_t b)
{
    return wrapped(s, width, height, n, true, format, samples, a | b, kKindDepth2dArray, true);
}

// Sizes are those of level m, at least 1 each: for a base of 1024 by 256, level 3 gives 128 by 32
// and level 9 gives 2 by 1.
void surface_copy_level(surface_t* t, const surface_t* s, uint32_t m, uint32_t usage)
{
    const uint32_t w = max1(uint32_t(s->base_width) >> m) - 1;
    const uint32_t h = max1(uint32_t(s->base_height) >> m) - 1;
    const uint32_t d = max1(uint32_t(s->base_depth) >> m) - 1;
    t->size = (w & 0x3FFF) | (h & 0x3FFF) << 14 | (s->size & 0xF0000000u);
    // Array size, samples and quality come from the source. Bit 31 stays the target's own, bit 30
    // is set, and the low 11 bits get the level's depth minus one.
    t->layout = (t->layout & 0x80000000u) | (s->layout & 0x3FFFF800u) | (d & 0x7FF) | 1u << 30;
    t->format = s->format;
    t->usage = usage;
    // The base sizes are copied unshifted, so levels of this surface are again measured from level
    // 0.
    t->base_width = s->base_width;
    t->base_height = s->base_height;
    t->base_depth = s->base_depth;
    t->clear_depth = s->clear_depth;
}

namespace {

// The view of one level and slice of a colour source; `from` is the source's own view
// description, or null to build one from its words.
HRESULT rt_subresource(surface_t* t, const surface_t* s, uint32_t code, const D3D11_RENDER_TARGET_VIEW_DESC* from)
{
    // The code word holds the mip in bits 0-7, the slice in bits 8-23 and the cube face in bits
    // 24-31.
    const uint32_t mip = code & 0xFF, face = code >> 24;
    uint32_t slice = (code >> 8) & 0xFFFF;
    // The last test refuses a source whose layout word records more than one sample.
    if (!s->resource || mip >= mip_count(s) || slice >= array_size(s) || !(s->format & (1u << 24)) ||
        !(s->usage & kBindRenderTarget) || ((s->layout >> 22) & 7))
        return refuse(E_INVALIDARG);
    if (const HRESULT r = target_free(t); r < 0) return r;
    const uint32_t dim = dimension(s->usage);
    if (dim == 3) return refuse(E_INVALIDARG);
    const bool cube = s->usage & kCube, array = s->usage & kArray;
    // Cube faces are consecutive array slices: face 3 of cube 2 is slice 15.
    if (cube) slice = face + 6 * slice;
    D3D11_RENDER_TARGET_VIEW_DESC v{};
    uint32_t kind;
    // Starting from the source's own view keeps its format, which may differ from the one in the
    // format word. The shape and range are filled in below.
    if (from) v = *from;
    else v.Format = DXGI_FORMAT(s->format & 0x7F);
    if (dim == 2 || dim == 0) {
        if (array || cube) {
            v.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2DARRAY;
            v.Texture2DArray = {mip, slice, 1};
            // The kinds are 73 plus 0x10 for an array and 0x20 for a cube. They all contain the
            // borrowed bit, on which surface_release relies.
            kind = cube ? (array ? 121 : 105) : 89;
        } else {
            v.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
            v.Texture2D = {mip};
            kind = 73;
        }
        // A multisampled view keeps its own shape.
        if (from && (from->ViewDimension == D3D11_RTV_DIMENSION_TEXTURE2DMS ||
                     from->ViewDimension == D3D11_RTV_DIMENSION_TEXTURE2DMSARRAY))
            v = *from;
    } else if (array) {
        v.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE1DARRAY;
        v.Texture1DArray = {mip, slice, 1};
        kind = 85;
    } else {
        v.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE1D;
        v.Texture1D = {mip};
        kind = 69;
    }
    ID3D11RenderTargetView* view = nullptr;
    const HRESULT r = vemo::device_binding().device->CreateRenderTargetView(s->resource, &v, &view);
    if (r < 0) return r;
    // The resource pointer is stored without a reference of its own. The new view keeps the
    // texture alive, and the borrowed kind stops surface_release from releasing the pointer.
    t->resource = s->resource;
    t->view = view;
    surface_copy_level(t, s, mip, with_kind(s->usage, kind));
    return r;
}

}  // namespace

HRESULT surface_create_rt_subresource(surface_t* t, const surface_t* s, uint32_t code)
{
    return rt_subresource(t, s, code, nullptr);
}

HRESULT surface_create_rt_view(surface_t* t, const surface_t* s, uint32_t code)
{
    // The colour bit is what makes the cast below valid, since the view pointer itself does not
    // tell its kind.
    if (!s->view || !(s->usage & kColor)) return refuse(E_INVALIDARG);
    D3D11_RENDER_TARGET_VIEW_DESC desc{};
    static_cast<ID3D11RenderTargetView*>(s->view)->GetDesc(&desc);
    return rt_subresource(t, s, code, &desc);
}

HRESULT surface_create_depth_slice(surface_t* t, const surface_t* s, uint32_t code)
{
    const uint32_t slice = (code >> 8) & 0xFFFF;
    // Depth slices are taken from mip 0, so a nonzero mip in the code is refused. A source without
    // a resource pointer is refused too, which includes the read-only surfaces made below.
    if (!s->resource || !s->view || (code & 0xFF) || slice >= array_size(s) || !(s->usage & kDepth))
        return refuse(E_INVALIDARG);
    if (const HRESULT r = target_free(t); r < 0) return r;
    D3D11_DEPTH_STENCIL_VIEW_DESC v{};
    static_cast<ID3D11DepthStencilView*>(s->view)->GetDesc(&v);
    uint32_t kind;
    switch (v.ViewDimension) {
    // An array view is narrowed to the one slice and keeps its dimension; the other cases have no
    // slice to choose. Multisampled shapes have no mip field.
    case D3D11_DSV_DIMENSION_TEXTURE2DARRAY: v.Texture2DArray = {0, slice, 1}; kind = 90; break;
    case D3D11_DSV_DIMENSION_TEXTURE2DMSARRAY: v.Texture2DMSArray = {slice, 1}; kind = 90; break;
    case D3D11_DSV_DIMENSION_TEXTURE1DARRAY: v.Texture1DArray = {0, slice, 1}; kind = 86; break;
    case D3D11_DSV_DIMENSION_TEXTURE1D: v.Texture1D = {0}; kind = 70; break;
    case D3D11_DSV_DIMENSION_TEXTURE2DMS: kind = 74; break;
    default: v.Texture2D = {0}; kind = 74; break;
    }
    ID3D11DepthStencilView* view = nullptr;
    const HRESULT r = vemo::device_binding().device->CreateDepthStencilView(s->resource, &v, &view);
    if (r < 0) return r;
    t->resource = s->resource;
    t->view = view;
    // The read-only flags are taken from the source's view description, so the usage word matches
    // the view that was really made.
    surface_copy_level(t, s, 0, (with_kind(s->usage, kind) & ~(3u << 24)) | (v.Flags & 3) << 24);
    return r;
}

HRESULT surface_create_depth_read_only(surface_t* t, const surface_t* s, uint32_t stencil_too)
{
    if (!(s->usage & kDepth) || (s->usage & kBorrowed) || !s->view) return refuse(E_INVALIDARG);
    if (const HRESULT r = target_free(t); r < 0) return r;
    D3D11_DEPTH_STENCIL_VIEW_DESC v{};
    static_cast<ID3D11DepthStencilView*>(s->view)->GetDesc(&v);
    v.Flags = D3D11_DSV_READ_ONLY_DEPTH;
    // The stencil flag is added only when the caller asks for it and format bit 26 is set.
    if (stencil_too && (s->format & (1u << 26))) v.Flags |= D3D11_DSV_READ_ONLY_STENCIL;
    ID3D11Resource* resource = s->resource;
    // GetResource adds a reference, and the other branch adds one by hand, so the single Release
    // after the view is made balances both.
    if (!resource) static_cast<ID3D11DepthStencilView*>(s->view)->GetResource(&resource);
    else resource->AddRef();
    ID3D11DepthStencilView* view = nullptr;
    const HRESULT r = vemo::device_binding().device->CreateDepthStencilView(resource, &v, &view);
    if (resource) resource->Release();
    if (r < 0) return r;
    // 70 and 74 are the borrowed 1D and 2D depth kinds; an array adds 0x10, giving 86 and 90. The
    // cube bit is not carried over.
    const uint32_t kind = (dimension(s->usage) == 1 ? 70 : 74) | (s->usage & kArray ? 0x10 : 0);
    t->size = s->size;
    t->layout = (t->layout & 0x80000000u) | (s->layout & 0x3FFFFFFFu);
    t->format = s->format;
    t->usage = (with_kind(s->usage, kind) & ~(3u << 24)) | (v.Flags & 3) << 24;
    t->base_width = s->base_width;
    t->base_height = s->base_height;
    t->base_depth = s->base_depth;
    t->clear_depth = s->clear_depth;
    // No resource pointer is stored: the view alone keeps the texture alive, and releasing the
    // surface gives back just that view.
    t->resource = nullptr;
    t->view = view;
    return r;
}

// A borrowed resource is dropped without a release. Both pointers end up null, so a second call
// does nothing and the surface can be created again; the size and format words remain.
void surface_release(surface_t* s)
{
    if (s->view) {
        release_all(s->view);
        s->view = nullptr;
    }
    if (s->resource && !(s->usage & kBorrowed)) release_all(s->resource);
    s->resource = nullptr;
}

// The subtraction wraps in 16 bits, so one compare covers both ends: '/' gives 65535, which is not
// below 10. Digits of other scripts do not match.
bool char16_is_digit(char16_t c) { return uint16_t(c - u'0') < 10; }
bool char16_is_lower(char16_t c) { return uint16_t(c - u'a') < 26; }

}  // namespace gs
}  // namespace qel
