// Device-layer utilities on a Direct3D context: the target record attached to it, clears of
// what it binds, viewports and scissors, buffer maps and deferred contexts.
#include <cstring>

#include "gs/qel_gs_context.h"
#include "gs/vemo.h"

namespace vemo {

// Zeroing the whole record first drops every earlier colour view and leaves count at 0, so a
// caller that binds colours has to write views, clear_colors and count after this call, as
// finish_binding and fill_targets do. The function itself adds no reference to the depth view.
void init_targets(context_targets_t* record, ID3D11DepthStencilView* depth_view, float depth_clear, uint32_t width,
                  uint32_t height)
{
    std::memset(static_cast<void*>(record), 0, sizeof(context_targets_t));
    record->depth_view = depth_view;
    record->depth_clear = depth_clear;
    record->width = width;
    record->height = height;
}

// The context's private data holds a pointer to the record, not the record itself, so what comes
// back is the live record and writes to it are seen by later calls. Null means no context or no
// attached record; the clear_bound functions then do nothing.
context_targets_t* get_targets(ID3D11DeviceContext* context)
{
    if (!context) return nullptr;
    context_targets_t* record = nullptr;
    UINT size = sizeof record;
    // GetPrivateData writes the stored byte count back into size. An entry shorter than a pointer
    // would succeed yet leave part of record unwritten, which the size comparison catches.
    if (context->GetPrivateData(kTargetsGuid, &size, &record) < 0 || size != sizeof record) return nullptr;
    return record;
}

namespace {

// Shared loop of the colour clears. The value for each view is picked in a fixed order: one if
// given, then the record's own colours if own is set, then the colors row, then transparent black.
// Rows are matched to views by slot index, so colors needs a row for every slot below count,
// including slots whose view is null.
void clear_colors(ID3D11DeviceContext* context, const context_targets_t* r, const float (*colors)[4], bool own,
                  const float* one)
{
    static const float kDefault[4] = {0, 0, 0, 0};
    // The second bound keeps the loop within eight slots whatever count says.
    for (uint32_t i = 0; i < r->count && i < 8; ++i) {
        if (!r->views[i]) continue;
        const float* c = one ? one : (own ? r->clear_colors[i] : (colors ? colors[i] : kDefault));
        context->ClearRenderTargetView(r->views[i], c);
    }
}

// In flags, 1 clears depth and 2 clears stencil, as in D3D11_CLEAR_FLAG. The depth value comes
// from the record, so callers choose just the stencil value.
void clear_depth(ID3D11DeviceContext* context, const context_targets_t* r, UINT flags, uint8_t stencil)
{
    if (r->depth_view) context->ClearDepthStencilView(r->depth_view, flags, r->depth_clear, stencil);
}

}  // namespace

// A null color is accepted: clear_colors then falls through to transparent black, because neither
// own colours nor rows are passed.
void clear_bound(ID3D11DeviceContext* context, const float color[4], uint8_t stencil)
{
    if (const context_targets_t* r = get_targets(context)) {
        clear_colors(context, r, nullptr, false, color);
        clear_depth(context, r, 3, stencil);
    }
}

void clear_bound_colors(ID3D11DeviceContext* context, const float color[4])
{
    if (const context_targets_t* r = get_targets(context)) clear_colors(context, r, nullptr, false, color);
}

// colors needs one row of four floats per bound slot; null clears all bound views to transparent
// black.
void clear_bound_colors_each(ID3D11DeviceContext* context, const float (*colors)[4])
{
    if (const context_targets_t* r = get_targets(context)) clear_colors(context, r, colors, false, nullptr);
}

// Uses the colours copied into the record when the targets were bound or filled, so a target whose
// clear colour changed afterwards is still cleared to the old value.
void clear_bound_own_colors(ID3D11DeviceContext* context)
{
    if (const context_targets_t* r = get_targets(context)) clear_colors(context, r, nullptr, true, nullptr);
}

void clear_bound_own_colors_depth_stencil(ID3D11DeviceContext* context, uint8_t stencil)
{
    if (const context_targets_t* r = get_targets(context)) {
        clear_colors(context, r, nullptr, true, nullptr);
        clear_depth(context, r, 3, stencil);
    }
}

void clear_bound_colors_depth_stencil(ID3D11DeviceContext* context, const float (*colors)[4], uint8_t stencil)
{
    if (const context_targets_t* r = get_targets(context)) {
        clear_colors(context, r, colors, false, nullptr);
        clear_depth(context, r, 3, stencil);
    }
}

void clear_bound_depth(ID3D11DeviceContext* context)
{
    // With flag 1 alone the stencil plane is untouched, and the 0 passed for it has no effect.
    if (const context_targets_t* r = get_targets(context)) clear_depth(context, r, 1, 0);
}

void clear_bound_depth_stencil(ID3D11DeviceContext* context, uint8_t stencil)
{
    if (const context_targets_t* r = get_targets(context)) clear_depth(context, r, 3, stencil);
}

void clear_bound_stencil(ID3D11DeviceContext* context, uint8_t stencil)
{
    // With flag 2 alone the depth plane keeps its contents, although clear_depth still passes the
    // record's depth value.
    if (const context_targets_t* r = get_targets(context)) clear_depth(context, r, 2, stencil);
}

// Covers the whole target with one viewport of depth range 0 to 1 and one scissor rectangle. The
// optional offset, two floats, moves the viewport but not the scissor: with 1920x1080 and offset
// {0.5, 0.5} the viewport starts at 0.5, 0.5 while the scissor stays 0, 0, 1920, 1080.
void set_full_viewport(ID3D11DeviceContext* context, const context_targets_t* record, const float* offset)
{
    if (!context || !record) {
        debug_break();
        return;
    }
    const D3D11_VIEWPORT viewport{offset ? offset[0] : 0.0f, offset ? offset[1] : 0.0f, float(record->width),
                                  float(record->height), 0.0f, 1.0f};
    context->RSSetViewports(1, &viewport);
    const D3D11_RECT scissor{0, 0, LONG(record->width), LONG(record->height)};
    context->RSSetScissorRects(1, &scissor);
}

// Null rects select the full bound target; count is then ignored and offsets is read as a single
// x, y pair. Otherwise offsets, when given, holds one pair per rectangle.
void set_viewports(ID3D11DeviceContext* context, const RECT* rects, uint32_t count, const float* offsets)
{
    if (!rects) {
        set_full_viewport(context, get_targets(context), offsets);
        return;
    }
    // Direct3D 11 has 16 viewport slots, which is also the size of the local array below.
    if (count < 1 || count > 16) {
        debug_break();
        return;
    }
    D3D11_VIEWPORT viewports[16];
    for (uint32_t i = 0; i < count; ++i) {
        const RECT& r = rects[i];
        // Offsets move the origin and leave the size alone: a rectangle 100, 50, 740, 410 with the
        // pair 0.5, 0.5 becomes a viewport at 100.5, 50.5 of 640 by 360.
        viewports[i] = D3D11_VIEWPORT{float(r.left) + (offsets ? offsets[2 * i] : 0.0f),
                                      float(r.top) + (offsets ? offsets[2 * i + 1] : 0.0f), float(r.right - r.left),
                                      float(r.bottom - r.top), 0.0f, 1.0f};
    }
    context->RSSetViewports(count, viewports);
    context->RSSetScissorRects(1, rects);
}

// Null rects reset the scissor to the full size in the context's record, so that form needs
// targets bound or filled beforehand.
void set_scissor_rects(ID3D11DeviceContext* context, const RECT* rects, uint32_t count)
{
    if (rects) {
        if (count < 1 || count > 16) {
            debug_break();
            return;
        }
        context->RSSetScissorRects(count, rects);
        return;
    }
    const context_targets_t* r = get_targets(context);
    if (!r) {
        debug_break();
        return;
    }
    const D3D11_RECT scissor{0, 0, LONG(r->width), LONG(r->height)};
    context->RSSetScissorRects(1, &scissor);
}

// map_word carries the D3D11_MAP value in its low three bits, the intended access in bits 3 (read)
// and 4 (write), the permitted usages in bits 5 (dynamic) and 6 (staging), and the no-wait choice
// in bit 20. For example, 0x34 is a write-discard map of a dynamic buffer, and 0x49 a read map of
// a staging buffer. The buffer stays mapped on success; unmapping is left to the caller.
void* map_buffer(ID3D11Buffer* buffer, ID3D11DeviceContext* context, uint32_t map_word)
{
    if (!buffer || !context) {
        debug_break();
        return nullptr;
    }
    D3D11_BUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    const bool reads = map_word & 8, writes = map_word & 16;
    // The word is checked against how the buffer was created before the device sees it: it needs
    // some CPU access, its usage must be among the permitted ones, and each declared access must
    // be in its CPU access flags.
    if (!desc.CPUAccessFlags || (desc.Usage == D3D11_USAGE_DYNAMIC && !(map_word & 0x20)) ||
        (desc.Usage == D3D11_USAGE_STAGING && !(map_word & 0x40)) || (reads && !(desc.CPUAccessFlags & D3D11_CPU_ACCESS_READ)) ||
        (writes && !(desc.CPUAccessFlags & D3D11_CPU_ACCESS_WRITE))) {
        debug_break();
        return nullptr;
    }
    D3D11_MAPPED_SUBRESOURCE mapped{};
    const bool no_wait = map_word & 0x100000;
    if (context->Map(buffer, 0, D3D11_MAP(map_word & 7), no_wait ? D3D11_MAP_FLAG_DO_NOT_WAIT : 0, &mapped) < 0) {
        // A no-wait map can fail simply because the GPU still uses the buffer, so that case
        // returns null without a debug break. Callers that set bit 20 have to expect null.
        if (!no_wait) debug_break();
        return nullptr;
    }
    return mapped.pData;
}

// record->context must be null on entry, otherwise the existing context would be lost. The
// context's private data will point into record, so the record must stay at the same address until
// release_deferred_context.
HRESULT create_deferred_context(owned_context_t* record)
{
    ID3D11Device* device = device_binding().device;
    if (record->context || !device) {
        debug_break();
        return E_FAIL;
    }
    const HRESULT hr = device->CreateDeferredContext(0, &record->context);
    if (hr < 0) {
        debug_break();
        return hr;
    }
    context_targets_t* targets = &record->targets;
    // The size and the value are those of the pointer, matching what get_targets reads.
    // SetPrivateData copies these bytes, so passing the address of a local variable is enough.
    record->context->SetPrivateData(kTargetsGuid, sizeof targets, &targets);
    return hr;
}

// Both objects are released until their counts reach zero, so nobody else may go on using a
// reference to them after this call. The fields end up null, which makes a second call harmless
// and lets create_deferred_context accept the record again.
void release_deferred_context(owned_context_t* record)
{
    if (record->command_list) {
        while (record->command_list->Release() != 0) {
        }
    }
    record->command_list = nullptr;
    if (record->context) {
        // A size of 0 with null data removes the entry, so the context no longer points at the
        // record.
        record->context->SetPrivateData(kTargetsGuid, 0, nullptr);
        while (record->context->Release() != 0) {
        }
    }
    record->context = nullptr;
}

}  // namespace vemo

// ---- targets by record ----

namespace vemo {

namespace {

constexpr float kDefaultColor[4] = {0, 0, 0, 0};

// The back buffer is recognised by the address of a marker record. Its fields do not describe it,
// so functions test for it before they read resource or view.
bool is_back(const target_t* t) { return t == back_buffer(); }
// Bits 16 and 17 of usage hold the kind: 1 for colour, 2 for depth.
uint32_t kind_of(const target_t* t) { return (t->usage >> 16) & 3; }
// Sizes are stored minus one, width in bits 0 to 13 and height in bits 14 to 27: 1919 | 1079 << 14
// reads back as 1920 by 1080. create_views packs its descriptions the same way.
uint32_t width_of(uint32_t size_word) { return (size_word & 0x3FFF) + 1; }
uint32_t height_of(uint32_t size_word) { return ((size_word >> 14) & 0x3FFF) + 1; }

// What a binding needs of one target: view, size, compatibility signature, clear values.
struct side_t {
    ID3D11View* view = nullptr;
    uint32_t width = 0, height = 0, signature = 0;
    const float* clear_color = kDefaultColor;
    float depth_clear = 1.0f;
    // Tells a target that was passed from a null one; describe succeeds for both.
    bool present = false;
};

// A record (kind 1 colour, 2 depth) or the device's back buffer or depth buffer.
bool describe(const target_t* t, uint32_t kind, side_t* out)
{
    *out = side_t{};
    // No target is a valid answer, with present false and a null view. Callers decide whether they
    // can do without it.
    if (!t) return true;
    out->present = true;
    if (is_back(t)) {
        const cdevice* d = device_binding().current;
        if (!d) {
            debug_break();
            return false;
        }
        // The same marker address stands for two surfaces, and the kind asked for selects between
        // the device's back buffer and its depth buffer.
        const target_desc_t& desc = kind == 1 ? d->back_buffer_desc() : d->depth_desc();
        out->view = kind == 1 ? static_cast<ID3D11View*>(d->back_buffer_view()) : d->depth_view();
        out->width = width_of(desc.size_word);
        out->height = height_of(desc.size_word);
        // This equals what the formula for records gives when both of its layout fields are zero,
        // so such a record can be paired with the back buffer.
        out->signature = 1;
        // clear_color is a pointer and must outlive this call, hence static storage, one array per
        // thread. The next back-buffer description on the same thread overwrites it, so the value
        // has to be used or copied soon.
        static thread_local float color[4];
        d->get_clear_color(color);
        out->clear_color = color;
        out->depth_clear = d->get_clear_depth();
        // A device without a depth buffer ends here with false and no debug break when its depth
        // buffer is asked for.
        return out->view != nullptr;
    }
    // The kind check is what makes the later downcasts in rtv and dsv valid.
    if (kind_of(t) != kind || !t->view) {
        debug_break();
        return false;
    }
    out->view = t->view;
    out->width = t->base_width;
    out->height = t->base_height;
    // Layout bits 25 to 29 go above bit 8, and the sample field in bits 22 to 24 becomes a power
    // of two: fields 3 and 2 give 3 << 8 | 4 = 772. Two targets match when the whole value is
    // equal.
    out->signature = ((t->layout >> 25) & 31) << 8 | 1u << ((t->layout >> 22) & 7);
    out->clear_color = t->clear_color;
    out->depth_clear = t->clear_depth;
    return true;
}

// Sizes must be identical; a larger depth buffer does not count as a match for a smaller colour
// target.
bool compatible(const side_t& a, const side_t& b)
{
    return a.width == b.width && a.height == b.height && a.signature == b.signature;
}

// An absent side has a null view, and the cast keeps it null, so the result can be passed straight
// to OMSetRenderTargets.
ID3D11DepthStencilView* dsv(const side_t& s) { return static_cast<ID3D11DepthStencilView*>(s.view); }
ID3D11RenderTargetView* rtv(const side_t& s) { return static_cast<ID3D11RenderTargetView*>(s.view); }

// Second half of each binding, run after OMSetRenderTargets: it brings the context's record in
// line with what was bound, so the clear_bound functions and null-rectangle viewports act on the
// new targets.
void finish_binding(ID3D11DeviceContext* context, const side_t* colors, uint32_t count, const side_t& depth,
                    uint32_t width, uint32_t height)
{
    context_targets_t* r = get_targets(context);
    if (!r) {
        debug_break();
        return;
    }
    init_targets(r, dsv(depth), depth.present ? depth.depth_clear : 1.0f, width, height);
    for (uint32_t i = 0; i < count; ++i) {
        r->views[i] = rtv(colors[i]);
        // Copying the values ends the dependence on the target record and on describe's per-thread
        // colour array.
        std::memcpy(r->clear_colors[i], colors[i].clear_color, sizeof r->clear_colors[i]);
    }
    r->count = count;
    // ClearState has removed the viewports and scissors, so they are set again here from the
    // record just written.
    set_full_viewport(context, r, nullptr);
}

}  // namespace

// Binds one colour target, one depth target or both; either may be null, but not both. Shaders,
// buffers and states bound earlier are lost to ClearState, so callers bind those after the
// targets.
void set_render_target(ID3D11DeviceContext* context, const target_t* color, const target_t* depth)
{
    if (!context) {
        debug_break();
        return;
    }
    // This runs before the targets are checked, so a call rejected further down leaves the context
    // with default state and nothing bound.
    context->ClearState();
    side_t c, d;
    if (!describe(color, 1, &c) || !describe(depth, 2, &d)) return;
    // A mismatch stops a debugger but does not cancel the binding. With both present, the recorded
    // size is that of the colour target.
    if (c.present && d.present && !compatible(c, d)) debug_break();
    if (!c.present && !d.present) {
        debug_break();
        return;
    }
    ID3D11RenderTargetView* view = rtv(c);
    context->OMSetRenderTargets(c.present ? 1 : 0, c.present ? &view : nullptr, dsv(d));
    finish_binding(context, &c, c.present ? 1 : 0, d, c.present ? c.width : d.width, c.present ? c.height : d.height);
}

// Binds up to eight colour targets with an optional depth target. The colour array may not contain
// null entries, and a count of 0 is a depth-only binding that requires depth. The first colour
// target sets the recorded size and is the reference the others are compared with.
void set_render_targets(ID3D11DeviceContext* context, const target_t* const* colors, uint32_t count,
                        const target_t* depth)
{
    if (!context || count > 8 || (count && !colors)) {
        debug_break();
        return;
    }
    context->ClearState();
    side_t c[8], d;
    if (!describe(depth, 2, &d)) return;
    if (!count) {
        if (!d.present) {
            debug_break();
            return;
        }
        context->OMSetRenderTargets(0, nullptr, dsv(d));
        finish_binding(context, c, 0, d, d.width, d.height);
        return;
    }
    ID3D11RenderTargetView* views[8] = {};
    for (uint32_t i = 0; i < count; ++i) {
        if (!colors[i] || !describe(colors[i], 1, &c[i])) {
            debug_break();
            return;
        }
        if (i && !compatible(c[0], c[i])) debug_break();
        views[i] = rtv(c[i]);
    }
    if (d.present && !compatible(c[0], d)) debug_break();
    context->OMSetRenderTargets(count, views, dsv(d));
    finish_binding(context, c, count, d, c[0].width, c[0].height);
}

// A member without a view counts as absent and is passed as null; set_render_target rejects a
// display target where both are absent.
void set_display_target(ID3D11DeviceContext* context, const display_target_t* display)
{
    if (!display) {
        debug_break();
        return;
    }
    set_render_target(context, display->color.view ? &display->color : nullptr,
                      display->depth.view ? &display->depth : nullptr);
}

// Writes a record without touching any context, so the caller has to bind the same views itself.
// Null clear_colors leaves the own colours at zero, and null entries in views are skipped by the
// clears.
void fill_targets(context_targets_t* record, ID3D11RenderTargetView* const* views, uint32_t count,
                  const float (*clear_colors)[4], ID3D11DepthStencilView* depth_view, uint32_t width,
                  uint32_t height, float depth_clear)
{
    if (!record || count > 8 || (count && !views)) {
        debug_break();
        return;
    }
    init_targets(record, depth_view, depth_clear, width, height);
    for (uint32_t i = 0; i < count; ++i) {
        record->views[i] = views[i];
        if (clear_colors) std::memcpy(record->clear_colors[i], clear_colors[i], sizeof record->clear_colors[i]);
    }
    record->count = count;
}

// ---- clears of explicit records ----

void clear_target(ID3D11DeviceContext* context, const target_t* color, const float* color_value)
{
    side_t c;
    if (!context || !color || !describe(color, 1, &c)) {
        debug_break();
        return;
    }
    // Without a given colour the target's own clear value is used, which for the back buffer is
    // the device's clear colour.
    context->ClearRenderTargetView(rtv(c), color_value ? color_value : c.clear_color);
}

// Bits 0 and 1 of flags select depth and stencil and other bits are dropped: 7 acts as 3, while 4
// selects nothing and is rejected. The depth value is the target's own.
void clear_depth_target(ID3D11DeviceContext* context, const target_t* depth, uint32_t flags, uint8_t stencil)
{
    side_t d;
    if (!context || !depth || !describe(depth, 2, &d) || !(flags & 3)) {
        debug_break();
        return;
    }
    context->ClearDepthStencilView(dsv(d), flags & 3, d.depth_clear, stencil);
}

void clear_targets(ID3D11DeviceContext* context, const target_t* const* colors, uint32_t count,
                   const float* one_color, const float (*each)[4], const target_t* depth, uint32_t depth_flags,
                   uint8_t stencil)
{
    if (!context || count > 7 || (count && !colors)) {
        debug_break();
        return;
    }
    // one_color wins over each, and without either every target gets its own clear colour. A null
    // entry in colors is refused by clear_target and the loop goes on with the next.
    for (uint32_t i = 0; i < count; ++i) clear_target(context, colors[i], one_color ? one_color : (each ? each[i] : nullptr));
    if (depth) clear_depth_target(context, depth, depth_flags, stencil);
}

// ---- copies and resolves ----

uint32_t subresource_index(const target_t* t, uint32_t word)
{
    // The top four bits of size hold the mip count, and 0 counts as one level.
    const uint32_t mips = t->size >> 28 ? t->size >> 28 : 1;
    // The word packs the mip in bits 0 to 7, the slice in bits 8 to 23 and the face from bit 24
    // up.
    const uint32_t mip = word & 0xFF, slice = (word >> 8) & 0xFFFF, face = word >> 24;
    // With usage bit 21 each slice consists of six faces, each with a full mip chain. With 10
    // mips, mip 2 of face 3 in slice 1 is 2 + (3 + 1 * 6) * 10 = 92.
    if (t->usage & (1u << 21)) return mip + (face + slice * 6) * mips;
    return mip + slice * mips;
}

namespace {

// The swap chain's back buffer with a reference for the caller, or null.
ID3D11Texture2D* back_buffer_texture()
{
    const cdevice* d = device_binding().current;
    ID3D11Texture2D* back = nullptr;
    if (!d || !d->swap_chain() || d->swap_chain()->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&back)) < 0)
        return nullptr;
    return back;
}

uint32_t mips_of(const target_t* t) { return t->size >> 28 ? t->size >> 28 : 1; }
// The slice count is stored minus one in layout bits 11 to 21.
uint32_t slices_of(const target_t* t) { return ((t->layout >> 11) & 0x7FF) + 1; }
// Halving stops at 1: a base of 5 gives 2 at mip 1 and 1 at mip 3.
uint32_t level_size(uint32_t base, uint32_t mip) { return base >> mip ? base >> mip : 1; }

}  // namespace

// Copies all subresources between two records; the back buffer is refused on either side.
// CopyResource has no return value, so mismatches are caught here beforehand.
void copy_resource(ID3D11DeviceContext* context, const target_t* dest, const target_t* source)
{
    if (!context || !dest || !source || is_back(dest) || is_back(source) || !dest->resource || !source->resource) {
        debug_break();
        return;
    }
    // A stored dimension of 0 means 1, so both spellings compare as equal.
    const auto one = [](uint32_t v) { return v ? v : 1u; };
    // Formats are compared by bits 7 to 13, the typeless format in the packed word, so two views
    // of one format family may be copied to each other.
    if (((dest->usage >> 18) & 3) != ((source->usage >> 18) & 3) || one(dest->base_width) != one(source->base_width) ||
        one(dest->base_height) != one(source->base_height) || one(dest->base_depth) != one(source->base_depth) ||
        slices_of(dest) != slices_of(source) || mips_of(dest) != mips_of(source) ||
        ((dest->format >> 7) & 0x7F) != ((source->format >> 7) & 0x7F) || dest->resource == source->resource) {
        debug_break();
        return;
    }
    context->CopyResource(dest->resource, source->resource);
}

// Copies one whole subresource, each word being decoded by subresource_index. Just the mip levels
// are range-checked; slices, faces, sizes and formats are up to the caller.
void copy_subresource(ID3D11DeviceContext* context, const target_t* dest, uint32_t dest_word, const target_t* source,
                      uint32_t source_word)
{
    if (!context || !dest || !source || is_back(dest) || is_back(source) || !dest->resource || !source->resource ||
        (dest_word & 0xFF) >= mips_of(dest) || (source_word & 0xFF) >= mips_of(source)) {
        debug_break();
        return;
    }
    context->CopySubresourceRegion(dest->resource, subresource_index(dest, dest_word), 0, 0, 0, source->resource,
                                   subresource_index(source, source_word), nullptr);
}

// Brings one subresource of source into dest, resolving a multisampled source and copying a
// single-sampled one. The source may be the back buffer, in which case source_word is not used and
// subresource 0 is taken.
void resolve_into(ID3D11DeviceContext* context, const target_t* dest, uint32_t dest_word, const target_t* source,
                  uint32_t source_word)
{
    if (!context || !dest || is_back(dest) || !dest->resource || !source) {
        debug_break();
        return;
    }
    const uint32_t dmip = dest_word & 0xFF, smip = source_word & 0xFF;
    // The destination must have the named mip and slice, and for a target with usage bit 21 the
    // face must be 0 to 5.
    if (dmip >= mips_of(dest) || ((dest_word >> 8) & 0xFFFF) >= slices_of(dest) ||
        ((dest->usage & (1u << 21)) && (dest_word >> 24) > 5)) {
        debug_break();
        return;
    }
    // The destination should allow copies into it; the device refuses what it cannot take.
    if (!(dest->usage & 0x20)) debug_break();
    ID3D11Resource* src = nullptr;
    uint32_t src_index = 0, src_width, src_height, src_samples, src_format;
    if (is_back(source)) {
        ID3D11Texture2D* back = back_buffer_texture();
        if (!back) {
            debug_break();
            return;
        }
        D3D11_TEXTURE2D_DESC desc{};
        back->GetDesc(&desc);
        src = back;
        src_width = desc.Width;
        src_height = desc.Height;
        // Here the value is 0 or 1, while the other branch takes a bit field; what follows just
        // asks whether it is zero.
        src_samples = desc.SampleDesc.Count > 1;
        src_format = desc.Format;
    } else {
        if (!source->resource || smip >= mips_of(source) || ((source_word >> 8) & 0xFFFF) >= slices_of(source) ||
            ((source->usage >> 18) & 3) != ((dest->usage >> 18) & 3) ||
            ((source->format >> 7) & 0x7F) != ((dest->format >> 7) & 0x7F)) {
            debug_break();
            return;
        }
        src = source->resource;
        // back_buffer_texture returns a reference that must be given back. Taking one here too
        // lets both branches share the same Release on the way out.
        src->AddRef();
        src_index = subresource_index(source, source_word);
        src_width = level_size(source->base_width, smip);
        src_height = level_size(source->base_height, smip);
        src_samples = (source->layout >> 22) & 7;
        src_format = source->format & 0x7F;
    }
    const uint32_t dest_index = subresource_index(dest, dest_word);
    // Sizes are compared at the chosen mips: a 1920x1080 source at mip 0 fits mip 1 of a 3840x2160
    // destination. Copying a subresource onto itself is refused.
    if (src_width != level_size(dest->base_width, dmip) || src_height != level_size(dest->base_height, dmip) ||
        (src == dest->resource && src_index == dest_index)) {
        debug_break();
        src->Release();
        return;
    }
    if (src_samples) {
        // ResolveSubresource needs a typed format, so it gets the source's view format rather than
        // the typeless one.
        context->ResolveSubresource(dest->resource, dest_index, src, src_index, DXGI_FORMAT(src_format));
    } else if (mips_of(dest) >= 2 || (dest->usage & (3u << 20))) {
        // A destination with several mips or with usage bit 20 or 21 set has more than the one
        // subresource to keep, so just the addressed one is written.
        const D3D11_BOX box{0, 0, 0, src_width, src_height, 1};
        context->CopySubresourceRegion(dest->resource, dest_index, 0, 0, 0, src, src_index, &box);
    } else {
        context->CopyResource(dest->resource, src);
    }
    src->Release();
}

// Copies a whole resource into a colour target or the back buffer. Size and format are not
// compared here, so the caller must pass a matching pair.
void copy_to_target(ID3D11DeviceContext* context, const target_t* source, const target_t* target)
{
    if (!context || !source || is_back(source) || !source->resource || !target) {
        debug_break();
        return;
    }
    ID3D11Resource* dest = nullptr;
    if (is_back(target)) {
        dest = back_buffer_texture();
        if (!dest) {
            debug_break();
            return;
        }
    } else {
        if (!target->resource || kind_of(target) != 1) {
            debug_break();
            return;
        }
        dest = target->resource;
        // Balances the Release at the end, which the back-buffer branch needs for the reference it
        // received.
        dest->AddRef();
    }
    if (dest == source->resource) debug_break();
    else context->CopyResource(dest, source->resource);
    dest->Release();
}

}  // namespace vemo
