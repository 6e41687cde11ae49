// Device-layer utilities on a Direct3D context: the target record attached to it, clears of
// what it binds, viewports and scissors, buffer maps and deferred contexts.
#include <cstring>

#include "gs/qel_gs_context.h"
#include "gs/vemo.h"

namespace vemo {

void init_targets(context_targets_t* record, ID3D11DepthStencilView* depth_view, float depth_clear, uint32_t width,
                  uint32_t height)
{
    std::memset(static_cast<void*>(record), 0, sizeof(context_targets_t));
    record->depth_view = depth_view;
    record->depth_clear = depth_clear;
    record->width = width;
    record->height = height;
}

context_targets_t* get_targets(ID3D11DeviceContext* context)
{
    if (!context) return nullptr;
    context_targets_t* record = nullptr;
    UINT size = sizeof record;
    if (context->GetPrivateData(kTargetsGuid, &size, &record) < 0 || size != sizeof record) return nullptr;
    return record;
}

namespace {

void clear_colors(ID3D11DeviceContext* context, const context_targets_t* r, const float (*colors)[4], bool own,
                  const float* one)
{
    static const float kDefault[4] = {0, 0, 0, 0};
    for (uint32_t i = 0; i < r->count && i < 8; ++i) {
        if (!r->views[i]) continue;
        const float* c = one ? one : (own ? r->clear_colors[i] : (colors ? colors[i] : kDefault));
        context->ClearRenderTargetView(r->views[i], c);
    }
}

void clear_depth(ID3D11DeviceContext* context, const context_targets_t* r, UINT flags, uint8_t stencil)
{
    if (r->depth_view) context->ClearDepthStencilView(r->depth_view, flags, r->depth_clear, stencil);
}

}  // namespace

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

void clear_bound_colors_each(ID3D11DeviceContext* context, const float (*colors)[4])
{
    if (const context_targets_t* r = get_targets(context)) clear_colors(context, r, colors, false, nullptr);
}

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

void clear_bound_depth(ID3D11DeviceContext* context)
{
    if (const context_targets_t* r = get_targets(context)) clear_depth(context, r, 1, 0);
}

void clear_bound_depth_stencil(ID3D11DeviceContext* context, uint8_t stencil)
{
    if (const context_targets_t* r = get_targets(context)) clear_depth(context, r, 3, stencil);
}

void clear_bound_stencil(ID3D11DeviceContext* context, uint8_t stencil)
{
    if (const context_targets_t* r = get_targets(context)) clear_depth(context, r, 2, stencil);
}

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

void set_viewports(ID3D11DeviceContext* context, const RECT* rects, uint32_t count, const float* offsets)
{
    if (!rects) {
        set_full_viewport(context, get_targets(context), offsets);
        return;
    }
    if (count < 1 || count > 16) {
        debug_break();
        return;
    }
    D3D11_VIEWPORT viewports[16];
    for (uint32_t i = 0; i < count; ++i) {
        const RECT& r = rects[i];
        viewports[i] = D3D11_VIEWPORT{float(r.left) + (offsets ? offsets[2 * i] : 0.0f),
                                      float(r.top) + (offsets ? offsets[2 * i + 1] : 0.0f), float(r.right - r.left),
                                      float(r.bottom - r.top), 0.0f, 1.0f};
    }
    context->RSSetViewports(count, viewports);
    context->RSSetScissorRects(1, rects);
}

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

void* map_buffer(ID3D11Buffer* buffer, ID3D11DeviceContext* context, uint32_t map_word)
{
    if (!buffer || !context) {
        debug_break();
        return nullptr;
    }
    D3D11_BUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    const bool reads = map_word & 8, writes = map_word & 16;
    if (!desc.CPUAccessFlags || (desc.Usage == D3D11_USAGE_DYNAMIC && !(map_word & 0x20)) ||
        (desc.Usage == D3D11_USAGE_STAGING && !(map_word & 0x40)) || (reads && !(desc.CPUAccessFlags & D3D11_CPU_ACCESS_READ)) ||
        (writes && !(desc.CPUAccessFlags & D3D11_CPU_ACCESS_WRITE))) {
        debug_break();
        return nullptr;
    }
    D3D11_MAPPED_SUBRESOURCE mapped{};
    const bool no_wait = map_word & 0x100000;
    if (context->Map(buffer, 0, D3D11_MAP(map_word & 7), no_wait ? D3D11_MAP_FLAG_DO_NOT_WAIT : 0, &mapped) < 0) {
        if (!no_wait) debug_break();
        return nullptr;
    }
    return mapped.pData;
}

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
    record->context->SetPrivateData(kTargetsGuid, sizeof targets, &targets);
    return hr;
}

void release_deferred_context(owned_context_t* record)
{
    if (record->command_list) {
        while (record->command_list->Release() != 0) {
        }
    }
    record->command_list = nullptr;
    if (record->context) {
        record->context->SetPrivateData(kTargetsGuid, 0, nullptr);
        while (record->context->Release() != 0) {
        }
    }
    record->context = nullptr;
}

}  // namespace vemo
