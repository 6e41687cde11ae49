// The platform's Direct3D 11 stand-in: exact reference counts, refusals that change nothing
// and land in the info queue, and memory that maps, updates, copies, clears and resolves.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/kovra_d3d11.h"

namespace {

// Fixture for the tests below: a device, its immediate context and its info queue, made anew for
// each test. Methods that return nothing report a refusal only through the queue, so tests count
// messages() around such calls.
class D3D11StandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken before the device is created; TearDown expects the same number, which makes a
        // forgotten Release in any test fail there.
        live_ = kp_d3d11_live_objects();
        const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
        ASSERT_EQ(D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1,
                                                D3D11_SDK_VERSION, nullptr, nullptr, &device_, nullptr, &context_),
                  S_OK);
        // The queue is another interface of the device, and the reference taken here counts on the
        // device.
        ASSERT_EQ(device_->QueryInterface(IID_ID3D11InfoQueue, reinterpret_cast<void**>(&queue_)), S_OK);
    }
    void TearDown() override
    {
        // Whether records are kept is set without naming a context, so a test that switched it
        // off, or stopped early at a failed assertion, would otherwise leave it off for the next
        // one.
        kp_d3d11_keep_record(1);
        queue_->Release();
        context_->Release();
        // The test's own reference must be the last, so this follows the queue's release.
        EXPECT_EQ(device_->Release(), 0u);
        EXPECT_EQ(kp_d3d11_live_objects(), live_);
    }
    uint64_t messages() { return queue_->GetNumStoredMessages(); }
    // Newest message text, or an empty string if nothing is stored. The first GetMessage asks for
    // the size, the second fills a buffer of that size, and the string copies the text out of it.
    std::string last_message()
    {
        SIZE_T size = 0;
        const uint64_t n = messages();
        if (!n || queue_->GetMessage(n - 1, nullptr, &size) != S_OK) return "";
        std::vector<uint8_t> storage(size);
        auto* m = reinterpret_cast<D3D11_MESSAGE*>(storage.data());
        return queue_->GetMessage(n - 1, m, &size) == S_OK ? m->pDescription : "";
    }
    // Makes a texture with one mip level and one slice. The caller owns the single reference
    // returned. A failed creation is reported without ending the test, and the result is then
    // null.
    ID3D11Texture2D* texture(UINT w, UINT h, DXGI_FORMAT f, UINT bind, D3D11_USAGE usage = D3D11_USAGE_DEFAULT,
                             UINT cpu = 0, UINT samples = 1)
    {
        D3D11_TEXTURE2D_DESC d{w, h, 1, 1, f, {samples, 0}, usage, bind, cpu, 0};
        ID3D11Texture2D* t = nullptr;
        EXPECT_EQ(device_->CreateTexture2D(&d, nullptr, &t), S_OK);
        return t;
    }

    ID3D11Device* device_ = nullptr;
    ID3D11DeviceContext* context_ = nullptr;
    ID3D11InfoQueue* queue_ = nullptr;
    uint64_t live_ = 0;
};

TEST_F(D3D11StandIn, ReferenceCountsAreExact)
{
    ID3D11Texture2D* t = texture(8, 8, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE);
    ASSERT_NE(t, nullptr);
    ID3D11ShaderResourceView* view = nullptr;
    ASSERT_EQ(device_->CreateShaderResourceView(t, nullptr, &view), S_OK);
    EXPECT_EQ(t->AddRef(), 3u);  // the caller's, the view's and this one
    EXPECT_EQ(t->Release(), 2u);
    ID3D11Resource* seen = nullptr;
    // GetResource hands out a new reference, so the count goes from 2 to 3 and the Release below
    // returns 2 again.
    view->GetResource(&seen);
    EXPECT_EQ(seen, t);
    EXPECT_EQ(seen->Release(), 2u);
    EXPECT_EQ(t->Release(), 1u);   // the view keeps it alive
    EXPECT_EQ(view->Release(), 0u);  // and lets it go
    // Interfaces asked of the device count on the device.
    EXPECT_EQ(device_->AddRef(), 3u);  // the test's, the info queue's, this one
    EXPECT_EQ(device_->Release(), 2u);
}

TEST_F(D3D11StandIn, RefusalsChangeNothingAndAreLogged)
{
    const uint64_t before = messages();
    D3D11_BUFFER_DESC empty{0, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    ID3D11Buffer* b = reinterpret_cast<ID3D11Buffer*>(&empty);
    EXPECT_EQ(device_->CreateBuffer(&empty, nullptr, &b), E_INVALIDARG);
    // One refusal stores exactly one message, which the loops below rely on when they compare
    // counts.
    EXPECT_EQ(messages(), before + 1);
    EXPECT_NE(last_message().find("ByteWidth is 0"), std::string::npos);

    struct Case {
        // Each description breaks one rule: a width of 0; a depth format bound for sampling;
        // dynamic usage without CPU write; a block-compressed width of 6, no multiple of 4; 4 mip
        // levels where 4x4 has 3 (4, 2, 1); and unordered access on a multisampled texture.
        D3D11_TEXTURE2D_DESC desc;
        const char* why;
    } cases[] = {
        {{0, 4, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, 0}, "size"},
        {{4, 4, 1, 1, DXGI_FORMAT_D24_UNORM_S8_UINT, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, 0},
         "sampled depth"},
        {{4, 4, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DYNAMIC, D3D11_BIND_SHADER_RESOURCE, 0, 0},
         "dynamic without write access"},
        {{6, 4, 1, 1, DXGI_FORMAT_BC1_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, 0},
         "block size"},
        {{4, 4, 4, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, 0},
         "mip levels"},
        {{4, 4, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {4, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_RENDER_TARGET | D3D11_BIND_UNORDERED_ACCESS, 0, 0},
         "multisampled access view"},
    };
    for (const Case& c : cases) {
        ID3D11Texture2D* t = nullptr;
        // Read anew in each round, so the expected rise is one message per description rather than
        // a running total.
        const uint64_t n = messages();
        EXPECT_EQ(device_->CreateTexture2D(&c.desc, nullptr, &t), E_INVALIDARG) << c.why;
        EXPECT_EQ(t, nullptr) << c.why;
        EXPECT_EQ(messages(), n + 1) << c.why;
    }

    // A view of a subresource the texture does not have.
    ID3D11Texture2D* t = texture(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET);
    D3D11_RENDER_TARGET_VIEW_DESC v{};
    v.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    v.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
    // The helper makes one level, so level 0 exists and 1 is the first that does not.
    v.Texture2D.MipSlice = 1;
    ID3D11RenderTargetView* rtv = nullptr;
    EXPECT_EQ(device_->CreateRenderTargetView(t, &v, &rtv), E_INVALIDARG);
    EXPECT_EQ(rtv, nullptr);
    t->Release();

    // A long run of refusals keeps the newest messages only, as many as the store holds.
    for (int i = 0; i < 1100; ++i) device_->CreateBuffer(&empty, nullptr, &b);
    // The store holds 1024 messages. 1100 refusals overfill it, and from then on each new message
    // pushes out the oldest.
    EXPECT_EQ(messages(), 1024u);
    ID3D11Texture2D* none = nullptr;
    EXPECT_EQ(device_->CreateTexture2D(&cases[0].desc, nullptr, &none), E_INVALIDARG);
    EXPECT_EQ(messages(), 1024u);
    // The count no longer moves, so the text is what shows that the texture's refusal went in: the
    // newest message is not about a buffer any more.
    EXPECT_EQ(last_message().find("ByteWidth is 0"), std::string::npos);

    // Filtered ids are not stored.
    D3D11_MESSAGE_ID hidden[1] = {0};
    D3D11_INFO_QUEUE_FILTER filter{};
    filter.DenyList.NumIDs = 1;
    // The filter only points at the id array, which therefore has to live at least until
    // AddStorageFilterEntries has returned.
    filter.DenyList.pIDList = hidden;
    queue_->AddStorageFilterEntries(&filter);
    const uint64_t n = messages();
    EXPECT_EQ(device_->CreateBuffer(&empty, nullptr, &b), E_INVALIDARG);
    EXPECT_EQ(messages(), n);
}

TEST_F(D3D11StandIn, MapsFollowUsageAndUpdatesLandInTheTexels)
{
    // A dynamic buffer that the CPU may write and not read, so a read map is refused while the two
    // write maps are allowed.
    D3D11_BUFFER_DESC dynamic{64, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
    ID3D11Buffer* buffer = nullptr;
    ASSERT_EQ(device_->CreateBuffer(&dynamic, nullptr, &buffer), S_OK);
    D3D11_MAPPED_SUBRESOURCE m{};
    EXPECT_EQ(context_->Map(buffer, 0, D3D11_MAP_READ, 0, &m), E_INVALIDARG);
    ASSERT_EQ(context_->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &m), S_OK);
    EXPECT_EQ(context_->Map(buffer, 0, D3D11_MAP_WRITE_NO_OVERWRITE, 0, &m), E_INVALIDARG);  // mapped already
    context_->Unmap(buffer, 0);
    ASSERT_EQ(context_->Map(buffer, 0, D3D11_MAP_WRITE_NO_OVERWRITE, 0, &m), S_OK);
    context_->Unmap(buffer, 0);
    // Next to the common map, each refused by its own rule; the one known flag let through.
    EXPECT_EQ(context_->Map(buffer, 1, D3D11_MAP_WRITE_DISCARD, 0, &m), E_INVALIDARG);
    // Flag value 1 is not D3D11_MAP_FLAG_DO_NOT_WAIT, the one flag accepted further down.
    EXPECT_EQ(context_->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 1, &m), E_INVALIDARG);
    EXPECT_EQ(context_->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, nullptr), E_INVALIDARG);
    // Makes the next map fail with E_OUTOFMEMORY. The request is used up by that one call, since
    // the map after it succeeds.
    kp_d3d11_fail_maps(1);
    EXPECT_EQ(context_->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &m), E_OUTOFMEMORY);
    // Wiped so that the pointer and pitches checked below can only come from the map that follows.
    m = {};
    ASSERT_EQ(context_->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, D3D11_MAP_FLAG_DO_NOT_WAIT, &m), S_OK);
    EXPECT_NE(m.pData, nullptr);
    // A buffer has no rows or slices, so both pitches report its full width of 64 bytes.
    EXPECT_EQ(m.RowPitch, 64u);
    EXPECT_EQ(m.DepthPitch, 64u);
    context_->Unmap(buffer, 0);
    buffer->Release();

    // A 4x2 texture: the middle of its second row updated, then copied to a staging texture.
    ID3D11Texture2D* t = texture(4, 2, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE);
    const D3D11_BOX box{1, 1, 0, 3, 2, 1};
    const uint32_t texels[2] = {0x11223344, 0x55667788};
    context_->UpdateSubresource(t, 0, &box, texels, 8, 0);
    // Ends at x = 5 in a texture 4 wide. UpdateSubresource returns nothing, so the message is the
    // sign of the refusal, and the zero at index 3 of the expected texels shows that even the part
    // inside was not written.
    const D3D11_BOX outside{3, 0, 0, 5, 1, 1};
    const uint64_t n = messages();
    context_->UpdateSubresource(t, 0, &outside, texels, 8, 0);
    EXPECT_EQ(messages(), n + 1);
    ID3D11Texture2D* staging = texture(4, 2, DXGI_FORMAT_R8G8B8A8_UNORM, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ);
    context_->CopyResource(staging, t);
    ASSERT_EQ(context_->Map(staging, 0, D3D11_MAP_READ, 0, &m), S_OK);
    // 4 texels of 4 bytes with no padding, which is what lets the comparison below treat both rows
    // as one block of 32 bytes.
    EXPECT_EQ(m.RowPitch, 16u);
    const auto* rows = static_cast<const uint32_t*>(m.pData);
    // The box covers x 1 and 2 of row 1, so its texels land at 1 * 4 + 1 = 5 and at 6.
    const uint32_t expected[8] = {0, 0, 0, 0, 0, 0x11223344, 0x55667788, 0};
    EXPECT_EQ(std::memcmp(rows, expected, sizeof expected), 0);
    context_->Unmap(staging, 0);
    // Copying onto itself, or between different shapes, is refused.
    context_->CopyResource(t, t);
    // One message for the outside box and one for this copy; the copy into the staging texture
    // added none.
    EXPECT_EQ(messages(), n + 2);
    staging->Release();
    t->Release();
}

TEST_F(D3D11StandIn, ClearsAndResolvesWriteTheirFormats)
{
    // Four samples per texel. A multisampled texture cannot be mapped, so its content is reached
    // by a resolve and then a copy to a staging texture.
    ID3D11Texture2D* ms = texture(2, 2, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET, D3D11_USAGE_DEFAULT, 0, 4);
    ID3D11RenderTargetView* rtv = nullptr;
    ASSERT_EQ(device_->CreateRenderTargetView(ms, nullptr, &rtv), S_OK);
    const float colour[4] = {1.0f, 0.0f, 0.5f, 1.0f};
    context_->ClearRenderTargetView(rtv, colour);
    ID3D11Texture2D* single = texture(2, 2, DXGI_FORMAT_R8G8B8A8_UNORM, 0);
    context_->ResolveSubresource(single, 0, ms, 0, DXGI_FORMAT_R8G8B8A8_UNORM);
    ID3D11Texture2D* staging = texture(2, 2, DXGI_FORMAT_R8G8B8A8_UNORM, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ);
    context_->CopyResource(staging, single);
    D3D11_MAPPED_SUBRESOURCE m{};
    ASSERT_EQ(context_->Map(staging, 0, D3D11_MAP_READ, 0, &m), S_OK);
    // 0.5 * 255 is 127.5, which rounds up to 0x80.
    const uint8_t texel[4] = {0xFF, 0x00, 0x80, 0xFF};
    // Byte 12 is the last texel of the 2x2 image: one row of 8 bytes plus one texel of 4. It shows
    // that the clear reached the end and not just the start.
    EXPECT_EQ(std::memcmp(static_cast<const uint8_t*>(m.pData) + 12, texel, 4), 0);
    context_->Unmap(staging, 0);

    // Depth D24S8: depth in the low 24 bits, stencil in the top byte.
    ID3D11Texture2D* depth = texture(2, 1, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D11_BIND_DEPTH_STENCIL);
    ID3D11DepthStencilView* dsv = nullptr;
    ASSERT_EQ(device_->CreateDepthStencilView(depth, nullptr, &dsv), S_OK);
    context_->ClearDepthStencilView(dsv, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0x5A);
    // The copy is allowed between two different formats because both belong to the 24-bit depth
    // and 8-bit stencil family.
    ID3D11Texture2D* depth_copy = texture(2, 1, DXGI_FORMAT_R24G8_TYPELESS, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ);
    context_->CopyResource(depth_copy, depth);
    ASSERT_EQ(context_->Map(depth_copy, 0, D3D11_MAP_READ, 0, &m), S_OK);
    // Depth 1.0 becomes 0xFFFFFF in the low 24 bits, with stencil 0x5A above it.
    EXPECT_EQ(*static_cast<const uint32_t*>(m.pData), 0x5AFFFFFFu);
    context_->Unmap(depth_copy, 0);

    for (IUnknown* o : std::initializer_list<IUnknown*>{rtv, ms, single, staging, dsv, depth, depth_copy}) o->Release();
}

// Clears in turn of one colour into targets of other formats and of other colours into one
// format: each texel is the colour in its own target's format.
TEST_F(D3D11StandIn, EachClearWritesItsColourInItsTargetsFormat)
{
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f}, grey[4] = {0.5f, 0.5f, 0.5f, 0.0f};
    // Equal to 0.0 when compared as a number, yet stored as 0x80000000. Code that recognises a
    // zero or repeated colour by value instead of by bits would lose the sign.
    const float negative_zero[4] = {-0.0f, 0.0f, 0.0f, 0.0f};
    struct Case {
        DXGI_FORMAT format;
        const float* colour;
        // The four bytes read as one little-endian number. Red is FF 00 00 FF in R8G8B8A8, giving
        // 0xFF0000FF, and 00 00 FF FF in B8G8R8A8, giving 0xFFFF0000. The first case returns as
        // the fourth, after another format and another colour, so a conversion kept from an
        // earlier clear must not be reused wrongly.
        uint32_t texel;
    } cases[] = {
        {DXGI_FORMAT_R8G8B8A8_UNORM, red, 0xFF0000FFu},  {DXGI_FORMAT_B8G8R8A8_UNORM, red, 0xFFFF0000u},
        {DXGI_FORMAT_R8G8B8A8_UNORM, grey, 0x00808080u}, {DXGI_FORMAT_R8G8B8A8_UNORM, red, 0xFF0000FFu},
        {DXGI_FORMAT_R32_FLOAT, red, 0x3F800000u},       {DXGI_FORMAT_R32_FLOAT, negative_zero, 0x80000000u},
        {DXGI_FORMAT_R32_FLOAT, grey, 0x3F000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << ", texel " << std::hex << c.texel);
        // A new target per case, so nothing but this clear can have put the texel there.
        ID3D11Texture2D* target = texture(1, 1, c.format, D3D11_BIND_RENDER_TARGET);
        ID3D11RenderTargetView* rtv = nullptr;
        ASSERT_EQ(device_->CreateRenderTargetView(target, nullptr, &rtv), S_OK);
        context_->ClearRenderTargetView(rtv, c.colour);
        ID3D11Texture2D* staging = texture(1, 1, c.format, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ);
        context_->CopyResource(staging, target);
        D3D11_MAPPED_SUBRESOURCE m{};
        ASSERT_EQ(context_->Map(staging, 0, D3D11_MAP_READ, 0, &m), S_OK);
        uint32_t texel = 0;
        std::memcpy(&texel, m.pData, 4);
        EXPECT_EQ(texel, c.texel);
        context_->Unmap(staging, 0);
        for (IUnknown* o : std::initializer_list<IUnknown*>{rtv, target, staging}) o->Release();
    }
}

// Readbacks after every way a texture's bytes change: what a staging copy of the texture maps to,
// texel after texel (32-bit texels), subresource after subresource.
class D3D11Readback : public D3D11StandIn {
protected:
    // The base comes first because make() needs the device. A failed assertion in make() returns
    // from make() alone, so own() still runs and collects whatever was created up to then.
    void SetUp() override
    {
        D3D11StandIn::SetUp();
        make();
        own();
    }
    // Creates the textures and views that the cases write to. The contents start as zero, except
    // for uploaded, and several expected results depend on that.
    void make()
    {
        const UINT target = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;
        // Two levels of 4x2 and 2x1, so a readback holds 8 + 2 = 10 texels.
        D3D11_TEXTURE2D_DESC two_levels{4, 2, 2, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, target, 0, 0};
        ASSERT_EQ(device_->CreateTexture2D(&two_levels, nullptr, &rt), S_OK);
        ASSERT_EQ(device_->CreateTexture2D(&two_levels, nullptr, &rt2), S_OK);
        D3D11_RENDER_TARGET_VIEW_DESC level{};
        level.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        level.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
        ASSERT_EQ(device_->CreateRenderTargetView(rt, &level, &rt_level0), S_OK);
        // The same description with the next level, giving one view per level so that each can be
        // cleared without the other.
        level.Texture2D.MipSlice = 1;
        ASSERT_EQ(device_->CreateRenderTargetView(rt, &level, &rt_level1), S_OK);
        other = texture(4, 2, DXGI_FORMAT_R8G8B8A8_UNORM, target);
        ms = texture(4, 2, DXGI_FORMAT_R8G8B8A8_UNORM, target, D3D11_USAGE_DEFAULT, 0, 4);
        ms2 = texture(4, 2, DXGI_FORMAT_R8G8B8A8_UNORM, target, D3D11_USAGE_DEFAULT, 0, 4);
        ms_float = texture(4, 2, DXGI_FORMAT_R32_FLOAT, target, D3D11_USAGE_DEFAULT, 0, 4);
        single_float = texture(4, 2, DXGI_FORMAT_R32_FLOAT, target);
        depth = texture(4, 2, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D11_BIND_DEPTH_STENCIL);
        D3D11_TEXTURE2D_DESC data_desc{4, 2, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, target, 0, 0};
        // The row pitch of 16 is 4 texels of 4 bytes, so kCounting fills two rows.
        const D3D11_SUBRESOURCE_DATA data{kCounting, 16, 0};
        ASSERT_EQ(device_->CreateTexture2D(&data_desc, &data, &uploaded), S_OK);
        // 2x1 texels in 4 depth slices: slice s takes positions 2s and 2s + 1 of the readback.
        D3D11_TEXTURE3D_DESC volume_desc{2, 1, 4, 1, DXGI_FORMAT_R32_FLOAT, D3D11_USAGE_DEFAULT,
                                         D3D11_BIND_UNORDERED_ACCESS, 0, 0};
        ASSERT_EQ(device_->CreateTexture3D(&volume_desc, nullptr, &volume), S_OK);
        D3D11_TEXTURE2D_DESC rw = data_desc;
        rw.Usage = D3D11_USAGE_STAGING;
        rw.BindFlags = 0;
        // Read and write access together, for the case that changes a texel through a map and
        // copies the result back.
        rw.CPUAccessFlags = D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE;
        ASSERT_EQ(device_->CreateTexture2D(&rw, nullptr, &staging_rw), S_OK);
        // This order must match the array in view_of(), which finds a view by its resource's
        // position.
        for (ID3D11Resource* r : std::initializer_list<ID3D11Resource*>{other, ms, ms2, ms_float, uploaded}) {
            ID3D11RenderTargetView* v = nullptr;
            ASSERT_EQ(device_->CreateRenderTargetView(r, nullptr, &v), S_OK);
            views.push_back(v);
        }
        ASSERT_EQ(device_->CreateDepthStencilView(depth, nullptr, &dsv), S_OK);
        D3D11_UNORDERED_ACCESS_VIEW_DESC middle{};
        middle.Format = DXGI_FORMAT_R32_FLOAT;
        middle.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE3D;
        middle.Texture3D = {0, 1, 2};  // depth slices 1 and 2 of 4
        ASSERT_EQ(device_->CreateUnorderedAccessView(volume, &middle, &volume_middle), S_OK);
        // From slice 0, all 4 slices.
        middle.Texture3D = {0, 0, 4};
        ASSERT_EQ(device_->CreateUnorderedAccessView(volume, &middle, &volume_whole), S_OK);
    }
    // Everything SetUp made, released by TearDown.
    void own()
    {
        // Resources stand before views here because TearDown releases from the back.
        owned = {rt, rt2, other, ms, ms2, ms_float, single_float, depth, uploaded, volume, staging_rw,
                 rt_level0, rt_level1, dsv, volume_middle, volume_whole};
        owned.insert(owned.end(), views.begin(), views.end());
        // Drops what was never created, so TearDown can call Release on the remaining entries
        // without a check.
        owned.erase(std::remove(owned.begin(), owned.end(), nullptr), owned.end());
    }
    void TearDown() override
    {
        // Views first, then their resources.
        for (auto it = owned.rbegin(); it != owned.rend(); ++it) (*it)->Release();
        // Both lists are emptied because a test may run TearDown and SetUp again on this same
        // object. Old entries left in views would shift the positions that view_of() counts on.
        owned.clear();
        views.clear();
        D3D11StandIn::TearDown();
    }
    // The whole-resource view made for r, or null if r is not one of the five listed. The fixture
    // keeps the reference, so callers must not release the result.
    ID3D11RenderTargetView* view_of(ID3D11Resource* r)
    {
        static const size_t none = ~size_t(0);
        size_t at = none;
        // Same order as the loop in make() that fills views; a texture added there has to be added
        // here at the same place, and the loop bound below raised.
        const ID3D11Resource* order[] = {other, ms, ms2, ms_float, uploaded};
        for (size_t i = 0; i < 5; ++i)
            if (order[i] == r) at = i;
        return at == none ? nullptr : views[at];
    }
    // A staging texture (CPU reads) with the texture's description, which it fills in.
    HRESULT create(const D3D11_TEXTURE2D_DESC* d, ID3D11Texture2D** t) { return device_->CreateTexture2D(d, nullptr, t); }
    // Two overloads of one name, so that staging_like() can serve 2D and 3D textures and let the
    // description's type choose the create method.
    HRESULT create(const D3D11_TEXTURE3D_DESC* d, ID3D11Texture3D** t) { return device_->CreateTexture3D(d, nullptr, t); }
    template <class Texture, class Desc>
    Texture* staging_like(Texture* texture, Desc* d)
    {
        // Size, levels and format are taken from the original, since CopyResource needs matching
        // shapes; usage, binding and CPU access are replaced, because a staging texture can be
        // mapped but not bound. The caller owns the returned texture and finds its description in
        // d.
        texture->GetDesc(d);
        d->Usage = D3D11_USAGE_STAGING;
        d->BindFlags = 0;
        d->CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        Texture* staging = nullptr;
        EXPECT_EQ(create(d, &staging), S_OK);
        return staging;
    }
    // The texels of every subresource, through a staging copy of the resource.
    std::vector<uint32_t> read(ID3D11Resource* r)
    {
        // Asked at run time because the cases hand over plain resources. Anything that is not a 3D
        // texture is treated as a 2D one, so r must be one of the two.
        D3D11_RESOURCE_DIMENSION dim{};
        r->GetType(&dim);
        ID3D11Resource* staging = nullptr;
        UINT subresources = 1, depth_slices = 1;
        if (dim == D3D11_RESOURCE_DIMENSION_TEXTURE3D) {
            D3D11_TEXTURE3D_DESC d{};
            staging = staging_like(static_cast<ID3D11Texture3D*>(r), &d);
            // The depth slices of a 3D texture lie in one subresource, so a single map reaches
            // them all and the slice count goes into the length instead of the loop.
            depth_slices = d.Depth;
        } else {
            D3D11_TEXTURE2D_DESC d{};
            staging = staging_like(static_cast<ID3D11Texture2D*>(r), &d);
            // Levels alone give the number of subresources, since the 2D textures read here have
            // one slice.
            subresources = d.MipLevels;
        }
        std::vector<uint32_t> texels;
        if (!staging) return texels;
        context_->CopyResource(staging, r);
        for (UINT sub = 0; sub < subresources; ++sub) {
            D3D11_MAPPED_SUBRESOURCE m{};
            EXPECT_EQ(context_->Map(staging, sub, D3D11_MAP_READ, 0, &m), S_OK);
            // A failed map leaves the pointer null. The loop ends, the staging texture is still
            // released below, and the caller compares a shorter list.
            if (!m.pData) break;
            const auto* p = static_cast<const uint32_t*>(m.pData);
            // DepthPitch is the size in bytes of one slice. Level 0 of a 4x2 texture gives 32 / 4
            // = 8 texels, and the volume 8 * 4 / 4 = 8. This counts on rows without padding.
            texels.insert(texels.end(), p, p + m.DepthPitch * depth_slices / 4);
            context_->Unmap(staging, sub);
        }
        staging->Release();
        return texels;
    }

    static constexpr uint32_t kCounting[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ID3D11Texture2D *rt = nullptr, *rt2 = nullptr, *other = nullptr, *ms = nullptr, *ms2 = nullptr;
    ID3D11Texture2D *ms_float = nullptr, *single_float = nullptr, *depth = nullptr, *uploaded = nullptr;
    ID3D11Texture2D* staging_rw = nullptr;
    ID3D11Texture3D* volume = nullptr;
    ID3D11RenderTargetView *rt_level0 = nullptr, *rt_level1 = nullptr;
    ID3D11DepthStencilView* dsv = nullptr;
    ID3D11UnorderedAccessView *volume_middle = nullptr, *volume_whole = nullptr;
    // Filled by make() and found by position through view_of(); the references are released
    // through owned.
    std::vector<ID3D11RenderTargetView*> views;
    // Everything TearDown has to release, resources first and views last.
    std::vector<IUnknown*> owned;
};

TEST_F(D3D11Readback, EveryChangeReadsBackTheSameBytes)
{
    const float c1[4] = {1.0f, 0.0f, 0.5f, 1.0f};  // 0xFF8000FF as R8G8B8A8
    const float c2[4] = {0.0f, 1.0f, 0.0f, 0.0f};  // 0x0000FF00
    const uint32_t C1 = 0xFF8000FFu, C2 = 0x0000FF00u;
    // 0.1 has no exact binary form, so an average of four equal samples must give back the very
    // same bits for the resolve case to pass.
    const float tenth[4] = {0.1f, 0, 0, 0};
    const float one[4] = {1.0f, 0, 0, 0};
    uint32_t tenth_bits, one_bits;
    std::memcpy(&tenth_bits, &tenth[0], 4);
    std::memcpy(&one_bits, &one[0], 4);
    // The steps capture this variable by reference, so the assignment in the loop below reaches
    // them after the context has been replaced.
    auto* c = context_;
    struct Case {
        const char* name;
        // Run later, on resources newer than the ones present while this list is built. It reads
        // the fixture's members when called, so it must not hold on to a pointer taken earlier.
        std::function<ID3D11Resource*()> steps;  // the resource to read back
        // Level after level or slice after slice, in the order in which read() appends them.
        std::vector<uint32_t> texels;
    };
    const std::vector<Case> cases = {
        {"clear of level 0", [&] { c->ClearRenderTargetView(rt_level0, c1); return rt; },
         {C1, C1, C1, C1, C1, C1, C1, C1, 0, 0}},
        {"a second clear replaces the first",
         [&] { c->ClearRenderTargetView(rt_level0, c1); c->ClearRenderTargetView(rt_level0, c2); return rt; },
         {C2, C2, C2, C2, C2, C2, C2, C2, 0, 0}},
        {"clear of level 1 alone", [&] { c->ClearRenderTargetView(rt_level1, c2); return rt; },
         {0, 0, 0, 0, 0, 0, 0, 0, C2, C2}},
        {"resolve",
         [&] {
             c->ClearRenderTargetView(view_of(ms), c1);
             c->ResolveSubresource(other, 0, ms, 0, DXGI_FORMAT_R8G8B8A8_UNORM);
             return other;
         },
         {C1, C1, C1, C1, C1, C1, C1, C1}},
        {"resolve whose source is cleared later",
         [&] {
             c->ClearRenderTargetView(view_of(ms), c1);
             c->ResolveSubresource(other, 0, ms, 0, DXGI_FORMAT_R8G8B8A8_UNORM);
             // The source changes after the resolve. The destination must keep the colour of the
             // resolve's time, which would go wrong if it merely referred to its source.
             c->ClearRenderTargetView(view_of(ms), c2);
             return other;
         },
         {C1, C1, C1, C1, C1, C1, C1, C1}},
        {"resolve of a float target (the average of four samples)",
         [&] {
             c->ClearRenderTargetView(view_of(ms_float), tenth);
             c->ResolveSubresource(single_float, 0, ms_float, 0, DXGI_FORMAT_R32_FLOAT);
             // Cleared to another value before anything is read, so the average must belong to the
             // moment of the resolve.
             c->ClearRenderTargetView(view_of(ms_float), one);
             return single_float;
         },
         std::vector<uint32_t>(8, tenth_bits)},
        {"resolve of a copy whose source is cleared later",
         [&] {
             c->ClearRenderTargetView(view_of(ms), c1);
             c->CopyResource(ms2, ms);
             // Here the source changes between copy and resolve: ms2 has to hold its own colour by
             // now, for all samples.
             c->ClearRenderTargetView(view_of(ms), c2);
             c->ResolveSubresource(other, 0, ms2, 0, DXGI_FORMAT_R8G8B8A8_UNORM);
             return other;
         },
         {C1, C1, C1, C1, C1, C1, C1, C1}},
        {"copy of both levels, the source cleared later",
         [&] {
             c->ClearRenderTargetView(rt_level0, c1);
             c->ClearRenderTargetView(rt_level1, c2);
             // Takes both levels with their different colours; the clear of level 0 below must
             // then not show in rt2.
             c->CopyResource(rt2, rt);
             c->ClearRenderTargetView(rt_level0, c2);
             return rt2;
         },
         {C1, C1, C1, C1, C1, C1, C1, C1, C2, C2}},
        {"copy of a level onto a level",
         [&] {
             c->ClearRenderTargetView(rt_level0, c1);
             // Level 0 of a two-level texture goes into the only level of another; with no box the
             // whole level is taken.
             c->CopySubresourceRegion(other, 0, 0, 0, 0, rt, 0, nullptr);
             c->ClearRenderTargetView(rt_level0, c2);
             return other;
         },
         {C1, C1, C1, C1, C1, C1, C1, C1}},
        {"copy of a box into a cleared target",
         [&] {
             c->ClearRenderTargetView(view_of(other), c2);
             c->ClearRenderTargetView(rt_level0, c1);
             const D3D11_BOX box{0, 0, 0, 2, 1, 1};
             // The box is 2 texels of row 0, placed at x = 1, y = 1, so they land at 4 + 1 = 5 and
             // at 6. The rest of the target keeps its earlier clear.
             c->CopySubresourceRegion(other, 0, 1, 1, 0, rt, 0, &box);
             return other;
         },
         {C2, C2, C2, C2, C2, C1, C1, C2}},
        {"copy of uploaded texels, the source cleared later",
         [&] {
             c->CopyResource(other, uploaded);
             // Clears the source after real texels, not a clear colour, were copied from it.
             c->ClearRenderTargetView(view_of(uploaded), c1);
             return other;
         },
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"clear, then a write into one texel",
         [&] {
             c->ClearRenderTargetView(rt_level0, c1);
             const D3D11_BOX box{1, 0, 0, 2, 1, 1};
             const uint32_t texel = 0x11223344u;
             // One texel at x = 1 of row 0. The other seven must still show the clear, so a
             // partial write may not discard the colour beneath it.
             c->UpdateSubresource(rt, 0, &box, &texel, 4, 0);
             return rt;
         },
         {C1, 0x11223344u, C1, C1, C1, C1, C1, C1, 0, 0}},
        {"a write, then a clear over it",
         [&] {
             c->UpdateSubresource(rt, 0, nullptr, kCounting, 16, 0);
             // The reverse order: a whole clear must hide texels written before it.
             c->ClearRenderTargetView(rt_level0, c2);
             return rt;
         },
         {C2, C2, C2, C2, C2, C2, C2, C2, 0, 0}},
        {"clear, copied out, written through a map and copied back",
         [&] {
             c->ClearRenderTargetView(view_of(other), c1);
             c->CopyResource(staging_rw, other);
             D3D11_MAPPED_SUBRESOURCE m{};
             if (c->Map(staging_rw, 0, D3D11_MAP_READ_WRITE, 0, &m) == S_OK) {
                 // The last of the 8 texels. The other seven must come through the map unchanged,
                 // so a read-write map has to show the copied colour in memory.
                 static_cast<uint32_t*>(m.pData)[7] = 0x55u;
                 c->Unmap(staging_rw, 0);
             }
             c->CopyResource(other, staging_rw);
             return other;
         },
         {C1, C1, C1, C1, C1, C1, C1, 0x55u}},
        {"depth and stencil, then depth alone",
         [&] {
             c->ClearDepthStencilView(dsv, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0x5A);
             // Clears depth alone. The stencil argument of 0 must be ignored, so 0x5A stays in the
             // top byte above a depth of 0.
             c->ClearDepthStencilView(dsv, D3D11_CLEAR_DEPTH, 0.0f, 0);
             return depth;
         },
         std::vector<uint32_t>(8, 0x5A000000u)},
        {"stencil alone", [&] { c->ClearDepthStencilView(dsv, D3D11_CLEAR_STENCIL, 1.0f, 0x33); return depth; },
         std::vector<uint32_t>(8, 0x33000000u)},
        {"clear of the middle depth slices",
         [&] { c->ClearUnorderedAccessViewFloat(volume_middle, one); return volume; },
         {0, 0, one_bits, one_bits, one_bits, one_bits, 0, 0}},
        {"whole clear, then the middle slices",
         [&] {
             c->ClearUnorderedAccessViewFloat(volume_whole, tenth);
             // Slices 1 and 2 of two texels each are positions 2 to 5; the slices on both sides
             // keep the earlier whole clear.
             c->ClearUnorderedAccessViewFloat(volume_middle, one);
             return volume;
         },
         {tenth_bits, tenth_bits, one_bits, one_bits, one_bits, one_bits, tenth_bits, tenth_bits}},
    };
    for (const Case& k : cases) {
        // Each case gets a new device and new resources. The test framework has already run SetUp
        // and will run TearDown at the end, so the pair must stand in this order. It also repeats
        // the leak check for every case.
        TearDown();
        SetUp();
        // The old context was released by TearDown, so the variable the steps share must be
        // pointed at the new one.
        c = context_;
        // Taken after SetUp; neither the steps nor the readback may cause a refusal.
        const uint64_t before = messages();
        ID3D11Resource* r = k.steps();
        // The expected texels are compared as a whole list, so a missing level or slice fails as
        // well as a wrong value.
        EXPECT_EQ(read(r), k.texels) << k.name;
        EXPECT_EQ(messages(), before) << k.name << ": " << last_message();
    }
}

// Whole clears, resolves and copies move no bytes; the read of a staging copy writes the
// pattern out once.
TEST_F(D3D11Readback, WorkIsCountedAndBytesMoveOnlyWhenRead)
{
    KP_D3D11_WORK before{}, after{};
    // The checks use differences from here on, so whatever SetUp did to the counters does not
    // matter.
    kp_d3d11_work(context_, &before);
    const float colour[4] = {1.0f, 0.0f, 0.5f, 1.0f};
    context_->ClearRenderTargetView(view_of(ms), colour);
    context_->ResolveSubresource(other, 0, ms, 0, DXGI_FORMAT_R8G8B8A8_UNORM);
    // Neither texture has been written, so this covers a copy of untouched contents with two
    // levels.
    context_->CopyResource(rt2, rt);
    context_->Draw(4, 0);
    kp_d3d11_work(context_, &after);
    EXPECT_EQ(after.clears - before.clears, 1u);
    EXPECT_EQ(after.resolves - before.resolves, 1u);
    EXPECT_EQ(after.copies - before.copies, 1u);
    EXPECT_EQ(after.draws - before.draws, 1u);
    // Clear, resolve, copy and draw make 4; asking for the counters adds none.
    EXPECT_EQ(after.calls - before.calls, 4u);
    EXPECT_EQ(after.materialisations, before.materialisations);
    EXPECT_EQ(after.bytes_moved, before.bytes_moved);

    // The readback: a copy into a staging texture (a pattern still) and its map.
    EXPECT_EQ(read(other), std::vector<uint32_t>(8, 0xFF8000FFu));
    kp_d3d11_work(context_, &after);
    // The earlier snapshot still serves as the base. Clear, resolve and both copies passed on a
    // pattern, and the map of the staging texture wrote it out once, as 8 texels * 4 bytes = 32.
    EXPECT_EQ(after.materialisations - before.materialisations, 1u);
    EXPECT_EQ(after.bytes_moved - before.bytes_moved, 32u);
}

// The record keeps the newest calls, draws and markers, oldest first, however many came
// before them; the counts keep every call.
TEST_F(D3D11StandIn, TheRecordKeepsTheNewestEntriesInOrder)
{
    // The marker interface is asked of the context, and its reference has to be released before
    // TearDown.
    ID3DUserDefinedAnnotation* marks = nullptr;
    ASSERT_EQ(context_->QueryInterface(IID_ID3DUserDefinedAnnotation, reinterpret_cast<void**>(&marks)), S_OK);
    kp_d3d11_clear_record(context_);
    for (UINT i = 0; i < 5000; ++i) {
        // The start slot is the trace by which an entry is recognised later; with a count of 0
        // nothing is bound.
        context_->PSSetShaderResources(i % 100, 0, nullptr);
        // 100 draws, more than the 64 kept. Their vertex count tells them apart.
        if (i < 100) context_->Draw(i, 0);
        (i % 2 ? marks->EndEvent() : marks->BeginEvent(i % 4 ? u"b" : u"a"));
    }
    marks->Release();
    // Counts by method name go on past the number of entries kept.
    EXPECT_EQ(kp_d3d11_call_count(context_, "PSSetShaderResources"), 5000u);
    EXPECT_EQ(kp_d3d11_call_count(context_, "Draw"), 100u);

    // With a null array the function returns how many entries it has; a second call with room for
    // them copies them out. Draws and markers work the same way.
    std::vector<KP_D3D11_CALL> calls(kp_d3d11_calls(context_, nullptr, 0));
    ASSERT_EQ(calls.size(), 4096u);
    calls.resize(kp_d3d11_calls(context_, calls.data(), UINT(calls.size())));
    // 5000 - 4096 = 904 calls were dropped, so entry i is call 904 + i. Entry 0, for example, has
    // start slot 904 % 100 = 4.
    for (UINT i = 0; i < 4096; ++i) ASSERT_EQ(calls[i].start, (904 + i) % 100) << i;
    std::vector<KP_D3D11_DRAW> draws(kp_d3d11_draws(context_, nullptr, 0));
    ASSERT_EQ(draws.size(), 64u);
    kp_d3d11_draws(context_, draws.data(), UINT(draws.size()));
    // Draws 0 to 35 were dropped, as 100 - 64 = 36.
    for (UINT i = 0; i < 64; ++i) EXPECT_EQ(draws[i].count, 36 + i);
    std::vector<KP_D3D11_MARKER> markers(kp_d3d11_markers(context_, nullptr, 0));
    ASSERT_EQ(markers.size(), 4096u);
    kp_d3d11_markers(context_, markers.data(), UINT(markers.size()));
    // Even rounds begin an event and odd ones end it. Round 904 divides by 4 and so carries the
    // name a, round 906 the name b, and the last round, 4999, is an end.
    EXPECT_EQ(markers[0].kind, 1u);  // the 905th, a begin
    EXPECT_EQ(std::u16string(markers[0].name), u"a");
    EXPECT_EQ(std::u16string(markers[2].name), u"b");
    EXPECT_EQ(markers[4095].kind, 2u);

    // A clear forgets the counts, not the work: the calls made go on counting.
    KP_D3D11_WORK before{}, after{};
    kp_d3d11_work(context_, &before);
    kp_d3d11_clear_record(context_);
    EXPECT_EQ(kp_d3d11_calls(context_, nullptr, 0), 0u);
    EXPECT_EQ(kp_d3d11_draws(context_, nullptr, 0), 0u);
    EXPECT_EQ(kp_d3d11_markers(context_, nullptr, 0), 0u);
    EXPECT_EQ(kp_d3d11_call_count(context_, "Draw"), 0u);
    context_->Draw(3, 0);
    kp_d3d11_work(context_, &after);
    EXPECT_EQ(kp_d3d11_call_count(context_, "Draw"), 1u);
    // The counts start from zero for all methods, not just for those called again.
    EXPECT_EQ(kp_d3d11_call_count(context_, "PSSetShaderResources"), 0u);
    EXPECT_EQ(after.calls, before.calls + 1);
}

// Kept no longer, the record gains no call, draw or marker, while the counts, the work and the
// markers' depth go on; kept again, it goes on from the entries it had.
TEST_F(D3D11StandIn, ARecordNotKeptGainsNothingAndTheCountsGoOn)
{
    ID3DUserDefinedAnnotation* marks = nullptr;
    ASSERT_EQ(context_->QueryInterface(IID_ID3DUserDefinedAnnotation, reinterpret_cast<void**>(&marks)), S_OK);
    kp_d3d11_clear_record(context_);
    // One begin, one bind, one draw and one end, with n marking the bind and the draw. BeginEvent
    // must return 1 and EndEvent 0 also while nothing is recorded, which holds only if the nesting
    // depth is still followed.
    const auto frame = [&](UINT n) {
        EXPECT_EQ(marks->BeginEvent(u"pass"), 1);
        context_->PSSetShaderResources(n, 0, nullptr);
        context_->Draw(n, 0);
        EXPECT_EQ(marks->EndEvent(), 0);
    };
    frame(1);
    KP_D3D11_WORK before{}, after{};
    kp_d3d11_work(context_, &before);
    kp_d3d11_keep_record(0);
    // Eight frames, 2 to 9, that may leave no trace in the record.
    for (UINT n = 2; n < 10; ++n) frame(n);
    kp_d3d11_work(context_, &after);
    // Two per frame, the bind and the draw; the begin and end of an event are not counted as
    // calls.
    EXPECT_EQ(after.calls, before.calls + 8 * 2);
    EXPECT_EQ(after.draws, before.draws + 8);
    // Frame 1 and the eight unrecorded frames.
    EXPECT_EQ(kp_d3d11_call_count(context_, "Draw"), 9u);
    EXPECT_EQ(kp_d3d11_calls(context_, nullptr, 0), 1u);
    EXPECT_EQ(kp_d3d11_draws(context_, nullptr, 0), 1u);
    // The begin and the end of frame 1.
    EXPECT_EQ(kp_d3d11_markers(context_, nullptr, 0), 2u);
    kp_d3d11_keep_record(1);
    frame(10);
    KP_D3D11_CALL calls[4] = {};
    // The entries of frames 1 and 10 stand next to each other, with no gap or filler for the
    // frames between. Draws do not appear in this list.
    ASSERT_EQ(kp_d3d11_calls(context_, calls, 4), 2u);
    EXPECT_EQ(calls[1].start, 10u);
    KP_D3D11_DRAW draws[4] = {};
    ASSERT_EQ(kp_d3d11_draws(context_, draws, 4), 2u);
    EXPECT_EQ(draws[0].count, 1u);
    EXPECT_EQ(draws[1].count, 10u);
    KP_D3D11_MARKER markers[8] = {};
    ASSERT_EQ(kp_d3d11_markers(context_, markers, 8), 4u);
    // Markers 0 and 1 belong to frame 1, so 2 is the begin of frame 10.
    EXPECT_EQ(std::u16string(markers[2].name), u"pass");
    marks->Release();
}

// A call whose first slot or count is beyond what any table holds (refused, yet recorded)
// reads back with its own numbers, in its place among the others, after the record turned.
TEST_F(D3D11StandIn, TheRecordKeepsCallsOfAnyNumbers)
{
    kp_d3d11_clear_record(context_);
    // Mixes huge and small start slots among neighbours, so a compact form for small numbers must
    // cope with both side by side. For i = 35 start and count are both huge, 0x10000023 and
    // 0x80000023.
    const auto start_of = [](UINT i) { return i % 7 == 0 ? (1u << 28) + i : i % 7 == 3 ? 0xFFFFFFFFu - i : i % 100; };
    const auto count_of = [](UINT i) { return i % 5 == 0 ? 0x80000000u + i : 0u; };
    for (UINT i = 0; i < 5000; ++i) context_->PSSetShaderResources(start_of(i), count_of(i), nullptr);
    std::vector<KP_D3D11_CALL> calls(kp_d3d11_calls(context_, nullptr, 0));
    ASSERT_EQ(calls.size(), 4096u);
    kp_d3d11_calls(context_, calls.data(), UINT(calls.size()));
    for (UINT i = 0; i < 4096; ++i) {
        ASSERT_STREQ(calls[i].method, "PSSetShaderResources") << i;
        // The 904 oldest calls are gone. Entry 1 is call 905, with start 905 % 100 = 5 and count
        // 0x80000000 + 905 = 0x80000389.
        ASSERT_EQ(calls[i].start, start_of(904 + i)) << i;
        ASSERT_EQ(calls[i].count, count_of(904 + i)) << i;
    }
}

// Each kept draw reads back the bindings in force when it was made, whether its tables changed
// before it, were set again to what they held, or were cleared with the state (up to three
// viewports and two scissors at a time: a clear leaves none of them behind; vertex buffers
// with their strides and offsets; targets), also after draws the record did not keep, which
// changed every kind of binding.
TEST_F(D3D11StandIn, KeptDrawsHoldTheBindingsOfTheirTime)
{
    // Distinct non-null addresses, multiples of 16, at which no object lies. They work because
    // binding, drawing and ClearState keep such pointers without calling through them.
    const auto fake = [](uintptr_t k) { return reinterpret_cast<ID3D11Buffer*>((k + 1) * 16); };
    // From here to targets, the test's own copy of the bindings. Each change made on the context
    // below must be made here as well, or the comparison at the end goes wrong.
    ID3D11Buffer* constants[14] = {};
    D3D11_VIEWPORT viewports[16] = {};
    D3D11_RECT scissors[16] = {};
    UINT viewport_count = 0;
    ID3D11Buffer* vertex[16] = {};
    UINT strides[16] = {}, offsets[16] = {};
    ID3D11RenderTargetView* targets[8] = {};
    // The bindings as they stood at one draw, copied by value so that later changes to the arrays
    // above do not reach it.
    struct Expected {
        ID3D11Buffer* constants[14];
        D3D11_VIEWPORT viewports[16];
        D3D11_RECT scissors[16];
        UINT viewport_count;
        ID3D11Buffer* vertex[16];
        UINT strides[16], offsets[16];
        ID3D11RenderTargetView* targets[8];
    };
    std::vector<Expected> expected;
    for (uintptr_t k = 0; k < 200; ++k) {
        // At k = 49, 99, 149 and 199. The local copy is emptied along with the context, including
        // entries above the current viewport count.
        if (k % 50 == 49) {
            context_->ClearState();
            std::fill(std::begin(constants), std::end(constants), nullptr);
            std::fill(std::begin(viewports), std::end(viewports), D3D11_VIEWPORT{});
            std::fill(std::begin(scissors), std::end(scissors), D3D11_RECT{});
            viewport_count = 0;
            std::fill(std::begin(vertex), std::end(vertex), nullptr);
            std::fill(std::begin(strides), std::end(strides), 0u);
            std::fill(std::begin(offsets), std::end(offsets), 0u);
            std::fill(std::begin(targets), std::end(targets), nullptr);
        }
        if (k % 5 == 0) {  // one slot's buffer (now and then none), stride and offset
            const UINT slot = UINT(k / 5) % 3;
            // k % 15 == 10 falls on slot 2 each time, so that slot gets a null buffer with a
            // stride and offset that are not 0, as with k = 10: stride 10, offset 40. The record
            // has to keep those numbers too.
            vertex[slot] = k % 15 == 10 ? nullptr : fake(k + 1000);
            strides[slot] = UINT(k);
            offsets[slot] = UINT(k) * 4;
            context_->IASetVertexBuffers(slot, 1, &vertex[slot], &strides[slot], &offsets[slot]);
        } else if (k % 5 == 2) {
            context_->IASetVertexBuffers(0, 16, vertex, strides, offsets);  // the same again
        }
        if (k % 11 == 0) {
            // Even k changes target 0 and odd k target 1, so the two slots are replaced at
            // different times.
            targets[k % 2] = reinterpret_cast<ID3D11RenderTargetView*>((k + 2000) * 16);
            context_->OMSetRenderTargets(2, targets, nullptr);
        } else if (k % 11 == 5) {
            context_->OMSetRenderTargets(8, targets, nullptr);  // the same again
        }
        if (k % 4 != 3) {  // every fourth draw keeps the tables of the one before
            ID3D11Buffer* b = fake(k);
            // One slot of three changes, so a kept table differs from the previous one in a single
            // entry and must still be told apart.
            context_->PSSetConstantBuffers(UINT(k % 3), 1, &b);
            constants[k % 3] = b;
        } else {
            context_->PSSetConstantBuffers(0, 14, constants);  // the same contents again
        }
        if (k == 140) {  // another stage's table, set once before a clear
            ID3D11SamplerState* sampler = reinterpret_cast<ID3D11SamplerState*>(uintptr_t(0x1000));
            context_->VSSetSamplers(5, 1, &sampler);
        }
        if (k % 7 == 0) {
            // Counts run 1, 2, 3 and start again. After three viewports a call with one leaves
            // entries 1 and 2 as they were in the local copy, and the comparison over all 16
            // expects the record to agree.
            viewport_count = 1 + UINT(k / 7) % 3;
            for (UINT j = 0; j < viewport_count; ++j) viewports[j] = D3D11_VIEWPORT{0, 0, float(k + 1 + j), 1, 0, 1};
            context_->RSSetViewports(viewport_count, viewports);
            // Runs 0, 1, 2. With 0 the call is still made and the local rectangles stay as they
            // are.
            const UINT scissor_count = UINT(k / 7) % 3;
            for (UINT j = 0; j < scissor_count; ++j) scissors[j] = D3D11_RECT{LONG(j), 0, LONG(k + 1), 1};
            context_->RSSetScissorRects(scissor_count, scissors);
        }
        // Draws 150 to 159 go unrecorded while the bindings go on changing, so draw 160 cannot be
        // described by its difference from the last recorded one alone.
        const bool kept = k < 150 || k >= 160;
        kp_d3d11_keep_record(kept);
        context_->Draw(UINT(k), 0);
        // An unrecorded draw gets no expectation, which keeps expected in step with the record:
        // 190 entries for 200 draws.
        if (!kept) continue;
        Expected e{};
        std::copy(std::begin(constants), std::end(constants), e.constants);
        std::copy(std::begin(viewports), std::end(viewports), e.viewports);
        std::copy(std::begin(scissors), std::end(scissors), e.scissors);
        e.viewport_count = viewport_count;
        std::copy(std::begin(vertex), std::end(vertex), e.vertex);
        std::copy(std::begin(strides), std::end(strides), e.strides);
        std::copy(std::begin(offsets), std::end(offsets), e.offsets);
        std::copy(std::begin(targets), std::end(targets), e.targets);
        expected.push_back(e);
    }
    std::vector<KP_D3D11_DRAW> draws(kp_d3d11_draws(context_, nullptr, 0));
    ASSERT_EQ(draws.size(), 64u);
    kp_d3d11_draws(context_, draws.data(), UINT(draws.size()));
    for (size_t i = 0; i < draws.size(); ++i) {
        // The record has the newest 64 of the 190, so draw i pairs with entry 126 + i.
        const Expected& e = expected[expected.size() - 64 + i];
        // For i = 23 this is 149, and for i = 24 it jumps to 160, past the unrecorded ten; i = 63
        // ends at 199.
        const size_t k = 126 + i + (i >= 24 ? 10 : 0);  // 150-159 not kept
        EXPECT_EQ(draws[i].count, k);
        // Index 1 is the pixel stage; the vertex stage, used for the sampler below, is index 0.
        EXPECT_TRUE(std::equal(std::begin(e.constants), std::end(e.constants), draws[i].constant_buffers[1])) << i;
        // Compares all 16 entries, so values left behind above the count are checked as well.
        EXPECT_EQ(std::memcmp(draws[i].viewports, e.viewports, sizeof e.viewports), 0) << i;
        EXPECT_EQ(std::memcmp(draws[i].scissors, e.scissors, sizeof e.scissors), 0) << i;
        EXPECT_EQ(draws[i].viewport_count, e.viewport_count) << i;
        EXPECT_TRUE(std::equal(std::begin(e.vertex), std::end(e.vertex), draws[i].vertex_buffers)) << i;
        EXPECT_TRUE(std::equal(std::begin(e.strides), std::end(e.strides), draws[i].strides)) << i;
        EXPECT_TRUE(std::equal(std::begin(e.offsets), std::end(e.offsets), draws[i].offsets)) << i;
        EXPECT_TRUE(std::equal(std::begin(e.targets), std::end(e.targets), draws[i].targets)) << i;
        // Set before draw 140 and removed by the clear at 149. It must be seen in nine draws
        // although the table was touched only once.
        const bool sampled = k >= 140 && k < 149;
        EXPECT_EQ(draws[i].samplers[0][5], sampled ? reinterpret_cast<ID3D11SamplerState*>(uintptr_t(0x1000)) : nullptr)
            << i;
    }
}

// A command list's draws enter the immediate context's record with the bindings they were
// made with, and the immediate context's own draws before and after keep theirs, through
// state clears on either side.
TEST_F(D3D11StandIn, CommandListDrawsKeepTheirBindingsBesideTheContextsOwn)
{
    // Addresses only, with no sampler behind them; the test compares them and never calls through
    // them.
    const auto sampler = [](uintptr_t k) { return reinterpret_cast<ID3D11SamplerState*>(k * 16); };
    ID3D11SamplerState* const ours = sampler(1);
    ID3D11SamplerState* const theirs = sampler(2);
    ID3D11DeviceContext* deferred = nullptr;
    ASSERT_EQ(device_->CreateDeferredContext(0, &deferred), S_OK);
    // Records one draw on the deferred context, with or without a sampler of its own, and returns
    // the finished list with a reference the caller must release. The draw's vertex count is its
    // number in the expected order.
    const auto list = [&](bool bind, UINT count) {
        if (bind) deferred->PSSetSamplers(2, 1, &theirs);
        deferred->Draw(count, 0);
        ID3D11CommandList* l = nullptr;
        // The argument 0 asks for no state to be kept, so a list made with bind false starts with
        // nothing bound, whatever the list before it had set.
        EXPECT_EQ(deferred->FinishCommandList(0, &l), S_OK);  // the deferred state is cleared
        return l;
    };
    // The immediate context uses slot 0 and the lists slot 2, so a binding that crosses from one
    // side to the other shows up in the wrong column.
    context_->PSSetSamplers(0, 1, &ours);
    context_->Draw(1, 0);
    ID3D11CommandList* first = list(true, 2);
    // 1 asks for the context's own state back afterwards, so draw 3 must see the sampler in slot 0
    // again.
    context_->ExecuteCommandList(first, 1);
    context_->Draw(3, 0);
    context_->ClearState();
    context_->Draw(4, 0);
    ID3D11CommandList* second = list(true, 5);
    // 0 leaves the context cleared instead: draw 6 must show neither its own sampler nor the
    // list's.
    context_->ExecuteCommandList(second, 0);
    context_->Draw(6, 0);
    context_->PSSetSamplers(0, 1, &ours);
    context_->Draw(7, 0);
    // Bound to nothing, although the context that runs it has a sampler in slot 0. Draw 8 must not
    // inherit that one, and draw 9 must get it back.
    ID3D11CommandList* third = list(false, 8);
    context_->ExecuteCommandList(third, 1);
    context_->Draw(9, 0);
    // Lists and deferred context are gone before the record is read, so the kept draws may not
    // depend on them.
    for (ID3D11CommandList* l : {first, second, third}) l->Release();
    deferred->Release();

    const struct {
        // Pixel samplers expected in slots 0 and 2, in the order in which the draws ran.
        ID3D11SamplerState *slot0, *slot2;
    } expected[] = {{ours, nullptr},    {nullptr, theirs}, {ours, nullptr},    {nullptr, nullptr}, {nullptr, theirs},
                    {nullptr, nullptr}, {ours, nullptr},   {nullptr, nullptr}, {ours, nullptr}};
    std::vector<KP_D3D11_DRAW> draws(kp_d3d11_draws(context_, nullptr, 0));
    ASSERT_EQ(draws.size(), std::size(expected));
    kp_d3d11_draws(context_, draws.data(), UINT(draws.size()));
    for (size_t i = 0; i < draws.size(); ++i) {
        EXPECT_EQ(draws[i].count, i + 1);
        EXPECT_EQ(draws[i].samplers[1][0], expected[i].slot0) << i;
        EXPECT_EQ(draws[i].samplers[1][2], expected[i].slot2) << i;
    }
}

// A marker keeps the name its text held when it was made, whether the caller's buffer held
// that name before, another one, or many names come and go, and wherever the text lies.
TEST_F(D3D11StandIn, MarkersKeepTheNamesTheirTextHeld)
{
    ID3DUserDefinedAnnotation* marks = nullptr;
    ASSERT_EQ(context_->QueryInterface(IID_ID3DUserDefinedAnnotation, reinterpret_cast<void**>(&marks)), S_OK);
    kp_d3d11_clear_record(context_);
    // One address for all 600 names, so a name cannot be recognised by its pointer. The longest,
    // pass_ with one letter and six x, takes 12 units and its terminator.
    std::u16string buffer(32, u'\0');
    std::vector<std::u16string> given;
    for (int i = 0; i < 600; ++i) {
        // One buffer, rewritten: the same name again, a longer one, a shorter one, 300 distinct.
        const std::u16string name = i % 3 == 0 ? u"pass" : i % 3 == 1 ? u"pass_" + std::u16string(1, char16_t(u'a' + i % 26)) +
                                                                            std::u16string(size_t(i % 7), u'x')
                                                                      : std::u16string(1, char16_t(0x100 + i));
        std::copy(name.begin(), name.end(), buffer.begin());
        // The tail of an earlier, longer name stays behind this terminator and must not become
        // part of the marker.
        buffer[name.size()] = 0;
        // These events are never ended. With 600 here, 10 at the page's end and 40 after that, 650
        // markers stay well under the 4096 the record holds.
        marks->BeginEvent(buffer.c_str());
        given.push_back(name);
    }
    // Text that ends at the end of a readable page, an unreadable one after it: the same name
    // again, shorter ones and a longer one, from addresses whose name fits a block before the
    // page's end and from one where it does not.
    const long page = sysconf(_SC_PAGESIZE);
    void* pages = mmap(nullptr, size_t(page) * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    // Reading even one byte past the first page now faults, so a comparison that runs beyond the
    // terminator there stops the test program.
    ASSERT_EQ(mprotect(static_cast<char*>(pages) + page, size_t(page), PROT_NONE), 0);
    // First unit of the unreadable page; the last readable one is end - 1.
    auto* end = reinterpret_cast<char16_t*>(static_cast<char*>(pages) + page);
    const struct {
        // Room from the name's start to the page's end, in 16-bit units. 8 is exactly edge_ab with
        // its terminator, and 5 exactly edge with its own, so the longest name of each group ends
        // on the last readable unit.
        size_t units_before_end;
        std::vector<std::u16string> names;
    } edges[] = {{8, {u"edge_ab", u"edge_ab", u"ed", u"edge_ab", u""}}, {5, {u"edge", u"edge", u"e", u"edgy", u"edge"}}};
    for (const auto& edge : edges) {
        // The address stays the same within a group, so a name remembered for it must be compared
        // again with the text now there.
        char16_t* text = end - edge.units_before_end;
        for (const std::u16string& name : edge.names) {
            std::fill(text, end, u'#');  // what follows the name is never taken for it
            std::copy(name.begin(), name.end(), text);
            text[name.size()] = 0;
            marks->BeginEvent(text);
            given.push_back(name);
        }
    }
    // Names about as long as the text compared in one step (31 units and its end), given in
    // turn at one address, each differing from the one before only in its last unit or in its
    // length.
    std::u16string wide(80, u'\0');
    for (int i = 0; i < 40; ++i) {
        // Lengths run from 28 to 34, two rounds each, crossing the 31-unit limit from both sides.
        // Rounds 6 and 7 both have 31 units and differ in the last one alone, 0 against 1.
        const size_t length = 28 + size_t(i / 2) % 7;
        std::u16string name(length, u'w');
        name.back() = char16_t(u'0' + i % 2);
        // Removes the old terminator, so the name can end only where the new one is placed.
        std::fill(wide.begin(), wide.end(), u'#');
        std::copy(name.begin(), name.end(), wide.begin());
        wide[length] = 0;
        marks->BeginEvent(wide.c_str());
        given.push_back(name);
    }
    marks->Release();
    std::vector<KP_D3D11_MARKER> markers(kp_d3d11_markers(context_, nullptr, 0));
    // Nothing may be dropped or merged, even where the same name was given twice in a row.
    ASSERT_EQ(markers.size(), given.size());
    kp_d3d11_markers(context_, markers.data(), UINT(markers.size()));
    for (size_t i = 0; i < given.size(); ++i) EXPECT_EQ(std::u16string(markers[i].name), given[i]) << i;
    munmap(pages, size_t(page) * 2);
}

// Timed calls count their scopes and add their time, clock reads included; empty scopes at the
// same calls count as many with the reads alone; untimed calls, or an unknown mode, add neither.
TEST_F(D3D11StandIn, TimedScopesHoldTheCallOrTheClockReadsAlone)
{
    // A buffer update that copies 256 KiB: far longer than two clock reads.
    constexpr UINT kBytes = 256 * 1024;
    D3D11_BUFFER_DESC d{kBytes, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    ID3D11Buffer* buffer = nullptr;
    ASSERT_EQ(device_->CreateBuffer(&d, nullptr, &buffer), S_OK);
    const std::vector<uint8_t> bytes(kBytes, 7);
    // What one run added to the context's counters, next to the time measured around the whole
    // loop from outside.
    struct Timing {
        uint64_t ns, scopes;
        double outer;
    };
    constexpr int kCalls = 200;
    // Runs the same calls in the given mode and returns the differences of the counters. The mode
    // is set back to off before the last reading, which also keeps timing from carrying over into
    // later tests.
    const auto run = [&](UINT mode) {
        kp_d3d11_time_calls(mode);
        KP_D3D11_WORK before{}, after{};
        kp_d3d11_work(context_, &before);
        const auto start = std::chrono::steady_clock::now();
        // Without a box the whole buffer is replaced, so every call copies the full 256 KiB. The
        // pitches have no meaning for a buffer and are 0.
        for (int i = 0; i < kCalls; ++i) context_->UpdateSubresource(buffer, 0, nullptr, bytes.data(), 0, 0);
        const double outer = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        kp_d3d11_time_calls(KP_D3D11_TIME_OFF);
        kp_d3d11_work(context_, &after);
        return Timing{after.call_ns - before.call_ns, after.timed - before.timed, outer};
    };
    // 7 stands for no known mode and must behave like off.
    for (const UINT mode : {UINT(KP_D3D11_TIME_OFF), 7u}) {
        const Timing t = run(mode);
        EXPECT_EQ(t.ns, 0u) << mode;
        EXPECT_EQ(t.scopes, 0u) << mode;
    }
    const Timing calls = run(KP_D3D11_TIME_CALLS);
    EXPECT_EQ(calls.scopes, uint64_t(kCalls));
    EXPECT_GT(calls.ns, 0u);
    // The scopes lie inside the loop that outer measures, so their sum should not pass it; the
    // extra quarter leaves room for differences between clock readings.
    EXPECT_LT(double(calls.ns), calls.outer * 1.25);  // no more than the calls took in all
    const Timing empty = run(KP_D3D11_TIME_EMPTY);
    EXPECT_EQ(empty.scopes, uint64_t(kCalls));
    // The clock reads alone must cost less than a quarter of the timed calls. This is why the
    // update is so large: with a tiny one the two figures would be close.
    EXPECT_LT(empty.ns * 4, calls.ns);
    buffer->Release();
}

TEST_F(D3D11StandIn, QueryResultsArriveWithTheNextFlush)
{
    D3D11_QUERY_DESC d{D3D11_QUERY_EVENT, 0};
    ID3D11Query* q = nullptr;
    ASSERT_EQ(device_->CreateQuery(&d, &q), S_OK);
    BOOL done = 0;
    // A query that was never ended has no result to wait for, so this is an error and not S_FALSE.
    EXPECT_EQ(context_->GetData(q, &done, sizeof done, D3D11_ASYNC_GETDATA_DONOTFLUSH), DXGI_ERROR_INVALID_CALL);
    context_->End(q);
    // Ended but not flushed, and the flag forbids GetData to flush by itself, so the result stays
    // pending.
    EXPECT_EQ(context_->GetData(q, &done, sizeof done, D3D11_ASYNC_GETDATA_DONOTFLUSH), S_FALSE);
    EXPECT_EQ(context_->GetData(q, &done, 8, 0), E_INVALIDARG);  // wrong size
    context_->Flush();
    EXPECT_EQ(context_->GetData(q, &done, sizeof done, D3D11_ASYNC_GETDATA_DONOTFLUSH), S_OK);
    EXPECT_EQ(done, 1);
    q->Release();

    D3D11_QUERY_DESC o{D3D11_QUERY_OCCLUSION, 0};
    ASSERT_EQ(device_->CreateQuery(&o, &q), S_OK);
    const uint64_t n = messages();
    // An event query takes End alone, but an occlusion query needs Begin first. End returns
    // nothing, so the message is the sign of the refusal.
    context_->End(q);  // never begun
    EXPECT_EQ(messages(), n + 1);
    context_->Begin(q);
    context_->IASetPrimitiveTopology(4);  // triangle list
    // 9 vertices are 3 triangles, and 6 vertices in 2 instances are 4 more, which gives the 7
    // expected below.
    context_->Draw(9, 0);
    context_->DrawInstanced(6, 2, 0, 0);
    context_->End(q);
    context_->Draw(3, 0);  // after End: not counted
    // Not ready at the first look after End, flushed or not; then the primitives drawn.
    UINT64 samples = 99;
    EXPECT_EQ(context_->GetData(q, &samples, sizeof samples, 0), S_FALSE);
    // A pending result leaves the caller's value alone.
    EXPECT_EQ(samples, 99u);
    // The look before this one was the one that had to wait; this one succeeds even though it may
    // not flush.
    EXPECT_EQ(context_->GetData(q, &samples, sizeof samples, D3D11_ASYNC_GETDATA_DONOTFLUSH), S_OK);
    EXPECT_EQ(samples, 7u);
    // Replaces the result of a query that is already finished, so a caller can be given a chosen
    // count.
    kp_d3d11_set_occlusion_count(q, 1234);
    EXPECT_EQ(context_->GetData(q, &samples, sizeof samples, D3D11_ASYNC_GETDATA_DONOTFLUSH), S_OK);
    EXPECT_EQ(samples, 1234u);
    q->Release();
}

TEST_F(D3D11StandIn, PrivateDataKeepsBytesAndInterfaces)
{
    const GUID id{0xA84B07F7, 0x3BD0, 0x4C4E, {0x89, 0x90, 0xE9, 0xD5, 0xAF, 0x6E, 0xFB, 0xA2}};
    const uint64_t value = 0x1122334455667788ull;
    ASSERT_EQ(context_->SetPrivateData(id, sizeof value, &value), S_OK);
    UINT size = 0;
    // With a null pointer the call only reports the size needed.
    EXPECT_EQ(context_->GetPrivateData(id, &size, nullptr), S_OK);
    EXPECT_EQ(size, 8u);
    uint64_t read = 0;
    size = 4;
    // DXGI's code for a buffer that is too small: 4 bytes are offered for a value of 8.
    EXPECT_EQ(context_->GetPrivateData(id, &size, &read), static_cast<HRESULT>(0x887A0003u));
    size = 8;
    ASSERT_EQ(context_->GetPrivateData(id, &size, &read), S_OK);
    EXPECT_EQ(read, value);
    // Size 0 with no data removes the entry, so the read after it finds nothing.
    ASSERT_EQ(context_->SetPrivateData(id, 0, nullptr), S_OK);
    EXPECT_EQ(context_->GetPrivateData(id, &size, &read), DXGI_ERROR_NOT_FOUND);

    ID3D11Texture2D* t = texture(1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE);
    ASSERT_EQ(device_->SetPrivateDataInterface(id, t), S_OK);
    // 1 is left after the test's own reference is gone. Setting null below releases it, and
    // otherwise the live-object count in TearDown would not come out even.
    EXPECT_EQ(t->Release(), 1u);  // held by the device's private data
    ASSERT_EQ(device_->SetPrivateDataInterface(id, nullptr), S_OK);

    // Reads on one thread while another replaces the value and adds and takes away other
    // entries: every read finds the identifier with one of the values written whole.
    const GUID other{0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
    // Each value repeats a single byte, so a read that catches half of one and half of the other
    // matches neither.
    const uint64_t first = 0x0101010101010101ull, second = 0xFEFEFEFEFEFEFEFEull;
    ASSERT_EQ(context_->SetPrivateData(id, sizeof first, &first), S_OK);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            const uint64_t v = i % 2 ? first : second;
            context_->SetPrivateData(id, sizeof v, &v);
            // Size 0 in every third round takes this entry away and the next round adds it again,
            // so the set of entries changes while the other thread searches it.
            context_->SetPrivateData(other, i % 3 ? sizeof v : 0, &v);
        }
        done = true;
    });
    int odd = 0;
    // Goes on until the writer is done, and for at least 2000 reads in case the writer finishes
    // early.
    for (int reads = 0; !done || reads < 2000; ++reads) {
        uint64_t got = 0;
        // Reset in each round, because the call writes the size it found into it.
        UINT got_size = sizeof got;
        if (context_->GetPrivateData(id, &got_size, &got) != S_OK || got_size != 8 || (got != first && got != second))
            ++odd;
    }
    // The writer must have ended before the entries are removed below, or it could put them back.
    writer.join();
    EXPECT_EQ(odd, 0);
    ASSERT_EQ(context_->SetPrivateData(id, 0, nullptr), S_OK);
    ASSERT_EQ(context_->SetPrivateData(other, 0, nullptr), S_OK);
}

TEST_F(D3D11StandIn, ViewsOfEveryDimensionSelectTheirSubresources)
{
    // A 1D array of 3 slices, a cube, and a 3D texture of 2 mips; each viewed whole and in part.
    D3D11_TEXTURE1D_DESC d1{16, 1, 3, DXGI_FORMAT_R32_FLOAT, D3D11_USAGE_DEFAULT,
                            D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET, 0, 0};
    ID3D11Texture1D* t1 = nullptr;
    ASSERT_EQ(device_->CreateTexture1D(&d1, nullptr, &t1), S_OK);
    ID3D11RenderTargetView* rtv = nullptr;
    // Without a description the view covers the whole resource, and GetDesc then reports what was
    // filled in.
    ASSERT_EQ(device_->CreateRenderTargetView(t1, nullptr, &rtv), S_OK);
    D3D11_RENDER_TARGET_VIEW_DESC rd{};
    rtv->GetDesc(&rd);
    EXPECT_EQ(rd.ViewDimension, D3D11_RTV_DIMENSION_TEXTURE1DARRAY);
    EXPECT_EQ(rd.Texture1DArray.ArraySize, 3u);
    rtv->Release();
    rd.Texture1DArray = {0, 2, 2};  // slices 2 and 3 of three
    EXPECT_EQ(device_->CreateRenderTargetView(t1, &rd, &rtv), E_INVALIDARG);

    // Six slices with the cube flag. The flag is what makes the default view below a cube rather
    // than an array of six, and 0 levels stands for 8, 4, 2, 1.
    D3D11_TEXTURE2D_DESC cube{8, 8, 0, 6, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                              D3D11_BIND_SHADER_RESOURCE, 0, D3D11_RESOURCE_MISC_TEXTURECUBE};
    ID3D11Texture2D* tc = nullptr;
    ASSERT_EQ(device_->CreateTexture2D(&cube, nullptr, &tc), S_OK);
    D3D11_TEXTURE2D_DESC got{};
    tc->GetDesc(&got);
    EXPECT_EQ(got.MipLevels, 4u);  // 0 asks for the full chain
    ID3D11ShaderResourceView* srv = nullptr;
    ASSERT_EQ(device_->CreateShaderResourceView(tc, nullptr, &srv), S_OK);
    D3D11_SHADER_RESOURCE_VIEW_DESC sd{};
    srv->GetDesc(&sd);
    EXPECT_EQ(sd.ViewDimension, D3D11_SRV_DIMENSION_TEXTURECUBE);
    srv->Release();

    D3D11_TEXTURE3D_DESC d3{8, 8, 4, 2, DXGI_FORMAT_R32_FLOAT, D3D11_USAGE_DEFAULT, D3D11_BIND_UNORDERED_ACCESS, 0, 0};
    ID3D11Texture3D* t3 = nullptr;
    ASSERT_EQ(device_->CreateTexture3D(&d3, nullptr, &t3), S_OK);
    D3D11_UNORDERED_ACCESS_VIEW_DESC ud{};
    ud.Format = DXGI_FORMAT_R32_FLOAT;
    ud.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE3D;
    ud.Texture3D = {1, 0, 2};  // mip 1 is 4x4x2
    ID3D11UnorderedAccessView* uav = nullptr;
    ASSERT_EQ(device_->CreateUnorderedAccessView(t3, &ud, &uav), S_OK);
    const float one[4] = {1.0f, 0, 0, 0};
    context_->ClearUnorderedAccessViewFloat(uav, one);
    uav->Release();
    // The second level has 2 slices, so starting at 1 leaves one, not two.
    ud.Texture3D = {1, 1, 2};  // one depth slice too many
    EXPECT_EQ(device_->CreateUnorderedAccessView(t3, &ud, &uav), E_INVALIDARG);

    for (IUnknown* o : std::initializer_list<IUnknown*>{t1, tc, t3}) o->Release();
}

TEST_F(D3D11StandIn, ViewsOfSingleSubresourcesOfEveryKind)
{
    // Resources of 2 mips (1 for the multisampled one) and 2 slices, 2 cubes or 4 depth slices.
    D3D11_TEXTURE1D_DESC d1{8, 2, 2, DXGI_FORMAT_R32_FLOAT, D3D11_USAGE_DEFAULT,
                            D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET | D3D11_BIND_UNORDERED_ACCESS, 0, 0};
    // With 2 levels and 2 slices there are 4 subresources, numbered level + slice * 2.
    D3D11_TEXTURE2D_DESC d2{8, 8, 2, 2, DXGI_FORMAT_R32_FLOAT, {1, 0}, D3D11_USAGE_DEFAULT,
                            D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET | D3D11_BIND_UNORDERED_ACCESS, 0, 0};
    D3D11_TEXTURE2D_DESC ms{8, 8, 1, 2, DXGI_FORMAT_R32_FLOAT, {4, 0}, D3D11_USAGE_DEFAULT,
                            D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET, 0, 0};
    // 12 slices are two cubes of six faces, enough for a cube-array view to start at the second
    // one.
    D3D11_TEXTURE2D_DESC cube{8, 8, 2, 12, DXGI_FORMAT_R32_FLOAT, {1, 0}, D3D11_USAGE_DEFAULT,
                              D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET, 0, D3D11_RESOURCE_MISC_TEXTURECUBE};
    // Typeless, so that it can be bound both as a depth target and for sampling; the views give
    // the actual format.
    D3D11_TEXTURE2D_DESC depth{8, 8, 2, 2, DXGI_FORMAT_R32_TYPELESS, {1, 0}, D3D11_USAGE_DEFAULT,
                               D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_DEPTH_STENCIL, 0, 0};
    D3D11_TEXTURE3D_DESC d3{8, 8, 4, 2, DXGI_FORMAT_R32_FLOAT, D3D11_USAGE_DEFAULT,
                            D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET | D3D11_BIND_UNORDERED_ACCESS, 0, 0};
    ID3D11Texture1D* t1 = nullptr;
    ID3D11Texture2D *t2 = nullptr, *tms = nullptr, *tc = nullptr, *td = nullptr;
    ID3D11Texture3D* t3 = nullptr;
    ASSERT_EQ(device_->CreateTexture1D(&d1, nullptr, &t1), S_OK);
    ASSERT_EQ(device_->CreateTexture2D(&d2, nullptr, &t2), S_OK);
    ASSERT_EQ(device_->CreateTexture2D(&ms, nullptr, &tms), S_OK);
    ASSERT_EQ(device_->CreateTexture2D(&cube, nullptr, &tc), S_OK);
    ASSERT_EQ(device_->CreateTexture2D(&depth, nullptr, &td), S_OK);
    ASSERT_EQ(device_->CreateTexture3D(&d3, nullptr, &t3), S_OK);

    // Shader-resource views: the last subresource of each kind, then one step past it.
    struct Srv {
        ID3D11Resource* r;
        D3D11_SRV_DIMENSION dim;
        // Usually first level, level count, first slice and slice count. The multisampled array
        // has no levels and starts with its first slice, and the cube array counts whole cubes in
        // the last word.
        UINT words[4];  // the union's words
        UINT past;      // the word index that steps out
    };
    const DXGI_FORMAT f = DXGI_FORMAT_R32_FLOAT;
    const Srv srvs[] = {
        {t1, D3D11_SRV_DIMENSION_TEXTURE1D, {1, 1, 0, 0}, 0},
        {t1, D3D11_SRV_DIMENSION_TEXTURE1DARRAY, {1, 1, 1, 1}, 2},
        {t2, D3D11_SRV_DIMENSION_TEXTURE2D, {1, 1, 0, 0}, 0},
        {t2, D3D11_SRV_DIMENSION_TEXTURE2DARRAY, {1, 1, 1, 1}, 2},
        {tms, D3D11_SRV_DIMENSION_TEXTURE2DMSARRAY, {1, 1, 0, 0}, 0},
        {tc, D3D11_SRV_DIMENSION_TEXTURECUBE, {1, 1, 0, 0}, 0},
        {tc, D3D11_SRV_DIMENSION_TEXTURECUBEARRAY, {1, 1, 6, 1}, 2},
        {tc, D3D11_SRV_DIMENSION_TEXTURE2DARRAY, {1, 1, 11, 1}, 2},
        {t3, D3D11_SRV_DIMENSION_TEXTURE3D, {1, 1, 0, 0}, 0},
    };
    for (const Srv& c : srvs) {
        D3D11_SHADER_RESOURCE_VIEW_DESC d{};
        d.Format = f;
        d.ViewDimension = c.dim;
        // The view kinds share a union, and Texture2DArray is four words long, so the same copy
        // fills whichever member the dimension selects.
        std::memcpy(&d.Texture2DArray, c.words, sizeof c.words);
        ID3D11ShaderResourceView* v = nullptr;
        EXPECT_EQ(device_->CreateShaderResourceView(c.r, &d, &v), S_OK) << c.dim;
        if (v) v->Release();
        UINT past[4];
        std::memcpy(past, c.words, sizeof past);
        // Raises the first level or first slice by one and leaves the counts alone. For the cube
        // array, face 6 becomes 7, and 7 + 6 faces is more than 12.
        ++past[c.past];
        std::memcpy(&d.Texture2DArray, past, sizeof past);
        EXPECT_EQ(device_->CreateShaderResourceView(c.r, &d, nullptr), E_INVALIDARG) << c.dim;
    }

    // A render-target view of one slice of one level clears only that subresource.
    D3D11_RENDER_TARGET_VIEW_DESC rd{};
    rd.Format = f;
    rd.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2DARRAY;
    // Level 1, first slice 1, one slice: subresource 1 + 1 * 2 = 3, the only one expected to
    // change below.
    rd.Texture2DArray = {1, 1, 1};
    ID3D11RenderTargetView* rtv = nullptr;
    ASSERT_EQ(device_->CreateRenderTargetView(t2, &rd, &rtv), S_OK);
    const float two[4] = {2.0f, 0, 0, 0};
    context_->ClearRenderTargetView(rtv, two);
    rtv->Release();
    // Same shape as the source, so CopyResource takes all four subresources at once.
    D3D11_TEXTURE2D_DESC sd = d2;
    sd.Usage = D3D11_USAGE_STAGING;
    sd.BindFlags = 0;
    sd.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ID3D11Texture2D* staging = nullptr;
    ASSERT_EQ(device_->CreateTexture2D(&sd, nullptr, &staging), S_OK);
    context_->CopyResource(staging, t2);
    for (UINT sub = 0; sub < 4; ++sub) {
        D3D11_MAPPED_SUBRESOURCE m{};
        ASSERT_EQ(context_->Map(staging, sub, D3D11_MAP_READ, 0, &m), S_OK);
        EXPECT_EQ(*static_cast<const float*>(m.pData), sub == 3 ? 2.0f : 0.0f) << sub;
        context_->Unmap(staging, sub);
    }
    staging->Release();

    // Depth views of one slice, multisampled target views of one slice, access views of one
    // level and slice.
    D3D11_DEPTH_STENCIL_VIEW_DESC dd{};
    dd.Format = DXGI_FORMAT_D32_FLOAT;
    dd.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2DARRAY;
    dd.Texture2DArray = {1, 1, 1};
    // With no place for the view the call only checks the description: S_FALSE means it would have
    // succeeded, and there is nothing to release.
    EXPECT_EQ(device_->CreateDepthStencilView(td, &dd, nullptr), S_FALSE);
    // Slices are 0 and 1, so 2 is the first one outside.
    dd.Texture2DArray = {1, 2, 1};
    EXPECT_EQ(device_->CreateDepthStencilView(td, &dd, nullptr), E_INVALIDARG);
    rd.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2DMSARRAY;
    // A multisampled array has no level field, so these are the first slice and the slice count.
    rd.Texture2DMSArray = {1, 1};
    EXPECT_EQ(device_->CreateRenderTargetView(tms, &rd, nullptr), S_FALSE);
    rd.Texture2DMSArray = {2, 1};
    EXPECT_EQ(device_->CreateRenderTargetView(tms, &rd, nullptr), E_INVALIDARG);
    D3D11_UNORDERED_ACCESS_VIEW_DESC ud{};
    ud.Format = f;
    ud.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE1DARRAY;
    ud.Texture1DArray = {1, 1, 1};
    EXPECT_EQ(device_->CreateUnorderedAccessView(t1, &ud, nullptr), S_FALSE);
    // Here the level steps out, 2 where levels 0 and 1 exist, while the slice stays valid.
    ud.Texture1DArray = {2, 1, 1};
    EXPECT_EQ(device_->CreateUnorderedAccessView(t1, &ud, nullptr), E_INVALIDARG);

    for (IUnknown* o : std::initializer_list<IUnknown*>{t1, t2, tms, tc, td, t3}) o->Release();
}

TEST_F(D3D11StandIn, FormatSupport)
{
    UINT s = 0;
    ASSERT_EQ(device_->CheckFormatSupport(DXGI_FORMAT_R8G8B8A8_UNORM, &s), S_OK);
    EXPECT_TRUE(s & D3D11_FORMAT_SUPPORT_RENDER_TARGET);
    EXPECT_TRUE(s & D3D11_FORMAT_SUPPORT_DISPLAY);
    ASSERT_EQ(device_->CheckFormatSupport(DXGI_FORMAT_D24_UNORM_S8_UINT, &s), S_OK);
    EXPECT_TRUE(s & D3D11_FORMAT_SUPPORT_DEPTH_STENCIL);
    // Agrees with the refusal of a sampled D24S8 texture in RefusalsChangeNothingAndAreLogged; the
    // two must change together.
    EXPECT_FALSE(s & D3D11_FORMAT_SUPPORT_SHADER_SAMPLE);
    EXPECT_EQ(device_->CheckFormatSupport(DXGI_FORMAT_B4G4R4A4_UNORM, &s), E_FAIL);
    // Starts at a value that no answer below uses, so an untouched out parameter is noticed.
    UINT levels = 9;
    ASSERT_EQ(device_->CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, 4, &levels), S_OK);
    EXPECT_EQ(levels, 17u);
    ASSERT_EQ(device_->CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, 1, &levels), S_OK);
    EXPECT_EQ(levels, 1u);
    // An unsupported sample count is no error: the call succeeds and reports 0 quality levels.
    // Callers must look at the number, not at the result code.
    ASSERT_EQ(device_->CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, 3, &levels), S_OK);
    EXPECT_EQ(levels, 0u);
    ASSERT_EQ(device_->CheckMultisampleQualityLevels(DXGI_FORMAT_BC1_UNORM, 4, &levels), S_OK);
    EXPECT_EQ(levels, 0u);
}

// Runs without the fixture because it needs a device made together with a swap chain and a window,
// and so does its own count of live objects.
TEST(D3D11SwapChain, BackBufferIsATextureHeldByTheChain)
{
    const uint64_t live = kp_d3d11_live_objects();
    WNDCLASSW c{};
    c.lpfnWndProc = DefWindowProcW;
    c.lpszClassName = u"d3d11-swap";
    RegisterClassW(&c);
    HWND w = CreateWindowExW(0, u"d3d11-swap", u"", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    DXGI_SWAP_CHAIN_DESC d{};
    d.BufferDesc = {64, 32, {60, 1}, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 0};
    d.SampleDesc = {1, 0};
    d.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    d.BufferCount = 1;
    d.OutputWindow = w;
    d.Windowed = 1;
    d.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
    IDXGISwapChain* chain = nullptr;
    ID3D11Device* device = nullptr;
    // The flip effect needs two buffers.
    EXPECT_EQ(D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                            D3D11_SDK_VERSION, &d, &chain, &device, nullptr, nullptr),
              DXGI_ERROR_INVALID_CALL);
    d.BufferCount = 2;
    ASSERT_EQ(D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                            D3D11_SDK_VERSION, &d, &chain, &device, nullptr, nullptr),
              S_OK);
    ID3D11Texture2D* back = nullptr;
    // Hands out a reference of its own; the chain keeps another, which is why the Release below
    // returns 1.
    ASSERT_EQ(chain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&back)), S_OK);
    D3D11_TEXTURE2D_DESC t{};
    back->GetDesc(&t);
    EXPECT_EQ(t.Width, 64u);
    EXPECT_TRUE(t.BindFlags & D3D11_BIND_RENDER_TARGET);
    // Refused while the test still holds the back buffer, since resizing replaces it; the same
    // call succeeds after the release. 0 buffers and an unknown format mean that the present ones
    // are kept.
    EXPECT_EQ(chain->ResizeBuffers(0, 128, 64, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(back->Release(), 1u);
    EXPECT_EQ(chain->ResizeBuffers(0, 128, 64, DXGI_FORMAT_UNKNOWN, 0), S_OK);
    // The sync interval goes up to 4.
    EXPECT_EQ(chain->Present(5, 0), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(chain->Present(1, 0), S_OK);
    // The chain goes before the device, and the window outlives both because the chain presents
    // into it.
    EXPECT_EQ(chain->Release(), 0u);
    EXPECT_EQ(device->Release(), 0u);
    DestroyWindow(w);
    EXPECT_EQ(kp_d3d11_live_objects(), live);
}

}  // namespace
