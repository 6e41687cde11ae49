// Texture description helpers (targets and subresource views made from packed words) and the
// device-layer utilities that bind, clear, copy and resolve such records.
#include <gtest/gtest.h>

#include <cstring>

#include "gs/qel_gs_context.h"
#include "gs/qel_gs_surface.h"
#include "tests/sdk/gs_shader_fixture.h"

namespace {

using qel::gs::surface_t;
// Packed format word: the low seven bits are the view format (0x9C & 0x7F = 28) and the next seven
// the resource format (27). Bit 24 marks a format that can be a colour target; creation refuses
// the word without it.
constexpr uint32_t kSfRgba8 = 0x8110CD9C;  // view 28, resource 27, 4 bytes, colour target
// The same packing: the low seven bits are 40, D32_FLOAT, and the next seven 39, its typeless
// resource format. Bit 24 is clear and bit 25 set, so the depth functions take this word.
constexpr uint32_t kSfD32 = 0x021093A8;    // D32_FLOAT, depth target
constexpr uint32_t kSfD24S8 = 0x0612162D;
// Differs from the depth usage in one bit pair: 0x2000 here, 0x4000 there. Colour creation fails
// when 0x2000 is missing, as the 0x820 case below shows. Bits 16 to 23 stay zero because the
// wrappers put the kind there.
constexpr uint32_t kSfColorUsage = 0x2820;  // shader resource, render target, copies
constexpr uint32_t kSfDepthUsage = 0x4820;

// Gives each test a target record that the vemo functions reach through the context alone. Binding
// calls write it and the bound clears read it, so a test can compare targets_ with what the device
// was told.
class GsSurface : public gs_test::ShaderFixture {
protected:
    void SetUp() override
    {
        ShaderFixture::SetUp();
        vemo::init_targets(&targets_, nullptr, 1.0f, 0, 0);
        vemo::context_targets_t* record = &targets_;
        // Stores the pointer, not the record: the size is that of a pointer and the data is its
        // address. What the vemo functions write therefore shows up in targets_ at once, and the
        // fixture must outlive the entry.
        context_->SetPrivateData(vemo::kTargetsGuid, sizeof record, &record);
        // Drops the calls made during set-up, so that count() starts from zero in the test body.
        kp_d3d11_clear_record(context_);
    }
    void TearDown() override
    {
        // Unbinds everything first, since a bound view is kept alive by the context.
        context_->ClearState();
        // Size 0 with a null pointer removes the entry, so the context does not keep the address
        // of a record that is about to go.
        context_->SetPrivateData(vemo::kTargetsGuid, 0, nullptr);
        // The setting is made without naming a device, so it is put back here rather than left for
        // the next test.
        kp_d3d11_set_quality_levels(0);
        ShaderFixture::TearDown();
    }
    // Number of calls of that method since the record was last cleared; counts add up within a
    // test unless it clears the record itself.
    uint64_t count(const char* method) { return kp_d3d11_call_count(context_, method); }
    // Reads the pipeline state by making a draw and taking the newest recorded one. The draw comes
    // first so that n is at least 1 and d[n - 1] exists. Each use adds a draw to the record.
    KP_D3D11_DRAW bound()
    {
        context_->Draw(3, 0);
        KP_D3D11_DRAW d[64];
        const UINT n = kp_d3d11_draws(context_, d, 64);
        return d[n - 1];
    }

    vemo::context_targets_t targets_{};
};

TEST_F(GsSurface, WrappersCheckSizesAndArraysAndForceTheirKind)
{
    // An array of 0 picks the plain 2D wrapper, any other value the array wrapper. The rows sit on
    // the limits: 16384 texels a side pass and 16385 fail, 2 to 2048 slices pass, while 1 and 2049
    // fail.
    const struct {
        uint32_t width, height, array;
        HRESULT result;
    } cases[] = {{16384, 1, 0, S_OK}, {16385, 1, 0, E_INVALIDARG}, {1, 16385, 0, E_INVALIDARG},
                 {4, 4, 1, E_INVALIDARG}, {4, 4, 2049, E_INVALIDARG}, {4, 4, 2, S_OK},
                 {1, 1, 2048, S_OK}};
    for (const auto& c : cases) {
        surface_t s{};
        const HRESULT r = c.array ? qel::gs::surface_create_rt_2d_array(&s, c.width, c.height, c.array, kSfRgba8, 1, kSfColorUsage, 0)
                                  : qel::gs::surface_create_rt_2d(&s, c.width, c.height, kSfRgba8, 1, kSfColorUsage, 0);
        EXPECT_EQ(r, c.result) << c.width << "x" << c.height << " array " << c.array;
        if (r == S_OK) {
            // The kind byte is in bits 16 to 23 of usage. The caller passed it as zero, so the
            // wrapper supplied 0x09 for a 2D texture, with 0x10 added for an array.
            EXPECT_EQ((s.usage >> 16) & 0xFF, c.array ? 0x19u : 0x09u);
            EXPECT_EQ(s.base_width, c.width);
            // Bits 11 to 21 hold the slice count less one, so 2048 slices become 2047, the largest
            // value eleven bits can hold.
            EXPECT_EQ((s.layout >> 11) & 0x7FF, (c.array ? c.array : 1) - 1);
            // The top four bits of size hold the number of mip levels.
            EXPECT_EQ(s.size >> 28, 1u);
            EXPECT_EQ(s.clear_depth, 1.0f);
        }
        // Runs after refused creations too, so release has to cope with a record in which nothing
        // was made.
        qel::gs::surface_release(&s);
        EXPECT_EQ(s.resource, nullptr);
    }
    surface_t s{};
    // The general function takes the kind from the caller, here 9 in bits 16 to 23. Each call
    // spoils one argument: a zero width, the format's colour bit, the render target usage, 33
    // samples where Direct3D 11 stops at 32, and the kind. One record serves them all because a
    // refused call leaves no view in it.
    EXPECT_EQ(qel::gs::surface_create_rt(&s, 0, 4, 1, kSfRgba8, 1, kSfColorUsage | (9u << 16)), E_INVALIDARG);
    EXPECT_EQ(qel::gs::surface_create_rt(&s, 4, 4, 1, kSfRgba8 & ~(1u << 24), 1, kSfColorUsage | (9u << 16)), E_INVALIDARG);
    EXPECT_EQ(qel::gs::surface_create_rt(&s, 4, 4, 1, kSfRgba8, 1, 0x820 | (9u << 16)), E_INVALIDARG);
    EXPECT_EQ(qel::gs::surface_create_rt(&s, 4, 4, 1, kSfRgba8, 33, kSfColorUsage | (9u << 16)), E_INVALIDARG);
    EXPECT_EQ(qel::gs::surface_create_rt(&s, 4, 4, 1, kSfRgba8, 1, kSfColorUsage | (0xDu << 16)), E_INVALIDARG);  // 3D
}

TEST_F(GsSurface, SamplesClampTheirQualityAndZeroCountsAsOne)
{
    // With three quality levels the valid qualities are 0 to 2.
    kp_d3d11_set_quality_levels(3);
    surface_t multi{}, one{};
    // The sample word holds the count in its low byte and the quality above it: 4 samples at
    // quality 9, which is lowered to 2 instead of being refused.
    ASSERT_EQ(qel::gs::surface_create_rt_2d(&multi, 8, 8, kSfRgba8, 4 | 9u << 8, kSfColorUsage, 0), S_OK) << device_messages();
    EXPECT_EQ((multi.layout >> 22) & 7, 2u);   // log2 of 4
    EXPECT_EQ((multi.layout >> 25) & 31, 2u);  // levels - 1
    D3D11_RENDER_TARGET_VIEW_DESC v{};
    static_cast<ID3D11RenderTargetView*>(multi.view)->GetDesc(&v);
    EXPECT_EQ(v.ViewDimension, D3D11_RTV_DIMENSION_TEXTURE2DMS);
    // A sample word of 0 is taken as one sample, whose log2 is the 0 expected below.
    ASSERT_EQ(qel::gs::surface_create_rt_2d(&one, 8, 8, kSfRgba8, 0, kSfColorUsage, 0), S_OK);
    EXPECT_EQ((one.layout >> 22) & 7, 0u);
    // A record holding a view is not made again and keeps its view.
    ID3D11View* kept = one.view;
    EXPECT_EQ(qel::gs::surface_create_rt_2d(&one, 8, 8, kSfRgba8, 1, kSfColorUsage, 0), CO_E_ALREADYINITIALIZED);
    EXPECT_EQ(one.view, kept);
    qel::gs::surface_release(&multi);
    qel::gs::surface_release(&one);
}

TEST_F(GsSurface, DepthTargetsTakeTheirClearDepthAndReadOnlyViews)
{
    surface_t plain{}, reversed{}, stencil{};
    ASSERT_EQ(qel::gs::surface_create_depth_2d(&plain, 16, 8, kSfD32, 1, kSfDepthUsage, 0), S_OK);
    // Bit 26 of the last argument makes the target clear to depth 0 instead of 1, as reversed
    // depth needs, where the far plane is 0.
    ASSERT_EQ(qel::gs::surface_create_depth_2d(&reversed, 16, 8, kSfD32, 1, kSfDepthUsage, 1u << 26), S_OK);
    ASSERT_EQ(qel::gs::surface_create_depth_2d(&stencil, 16, 8, kSfD24S8, 1, kSfDepthUsage, 0), S_OK);
    EXPECT_EQ(plain.clear_depth, 1.0f);
    EXPECT_EQ(reversed.clear_depth, 0.0f);
    EXPECT_EQ((plain.usage >> 16) & 0xFF, 0x0Au);
    surface_t colour{};
    EXPECT_EQ(qel::gs::surface_create_depth_2d(&colour, 16, 8, kSfRgba8, 1, kSfDepthUsage, 0), E_INVALIDARG);

    // D32 has no stencil part, so asking for read-only stencil on it still gives the depth flag
    // alone. With D24S8 the stencil flag follows the request.
    const struct {
        surface_t* source;
        uint32_t stencil_too;
        UINT flags;
    } ro[] = {{&plain, 1, D3D11_DSV_READ_ONLY_DEPTH}, {&stencil, 0, D3D11_DSV_READ_ONLY_DEPTH},
              {&stencil, 1, D3D11_DSV_READ_ONLY_DEPTH | D3D11_DSV_READ_ONLY_STENCIL}};
    for (const auto& c : ro) {
        surface_t view{};
        ASSERT_EQ(qel::gs::surface_create_depth_read_only(&view, c.source, c.stencil_too), S_OK);
        D3D11_DEPTH_STENCIL_VIEW_DESC d{};
        static_cast<ID3D11DepthStencilView*>(view.view)->GetDesc(&d);
        EXPECT_EQ(d.Flags, c.flags);
        // Bits 24 and 25 of usage repeat the Direct3D flags unchanged: 1 for read-only depth, 2
        // for read-only stencil, 3 for both.
        EXPECT_EQ((view.usage >> 24) & 3, c.flags);
        // 74 is 0x4A: the depth kind 0x0A plus 0x40, the mark of a view on another record's
        // texture.
        EXPECT_EQ((view.usage >> 16) & 0xFF, 74u);
        EXPECT_EQ(view.resource, nullptr);
        qel::gs::surface_release(&view);
    }
    // A slice view of a depth array; level 1 is refused.
    surface_t array{}, slice{};
    ASSERT_EQ(qel::gs::surface_create_depth_2d_array(&array, 8, 8, 3, kSfD32, 1, kSfDepthUsage, 0), S_OK);
    // The selector has the level in its low byte and the slice above it. 0x101 is level 1 of slice
    // 1; the slice exists, so the level is what gets it refused. 0x200 is level 0 of slice 2, the
    // last of three.
    EXPECT_EQ(qel::gs::surface_create_depth_slice(&slice, &array, 0x101), E_INVALIDARG);
    ASSERT_EQ(qel::gs::surface_create_depth_slice(&slice, &array, 0x200), S_OK);
    D3D11_DEPTH_STENCIL_VIEW_DESC d{};
    static_cast<ID3D11DepthStencilView*>(slice.view)->GetDesc(&d);
    EXPECT_EQ(d.Texture2DArray.FirstArraySlice, 2u);
    EXPECT_EQ(d.Texture2DArray.ArraySize, 1u);
    // 90 is 0x5A: depth 0x0A, array 0x10 and view 0x40.
    EXPECT_EQ((slice.usage >> 16) & 0xFF, 90u);
    for (surface_t* s : {&slice, &array, &plain, &reversed, &stencil}) qel::gs::surface_release(s);
}

TEST_F(GsSurface, SubresourceViewsDescribeTheirLevelAndBorrowTheTexture)
{
    // A 256 x 64 texture of three levels, and a cube array of two cubes.
    ID3D11Texture2D* tex = nullptr;
    // Format 27 is the resource format packed in kSfRgba8, and bind flags 0x28 are shader resource
    // and render target, so that a view in format 28 can be made on it.
    const D3D11_TEXTURE2D_DESC d{256, 64, 3, 1, DXGI_FORMAT(27), {1, 0}, D3D11_USAGE_DEFAULT, 0x28, 0, 0};
    ASSERT_EQ(device_->CreateTexture2D(&d, nullptr, &tex), S_OK);
    surface_t source{};
    // Packs width less one in bits 0 to 13, height less one in bits 14 to 27 and the level count
    // in the top four. Fourteen bits reach 16383, which is a side of 16384.
    source.size = 255 | 63 << 14 | 3u << 28;
    source.format = kSfRgba8;
    source.usage = kSfColorUsage | (9u << 16);
    source.base_width = 256;
    source.base_height = 64;
    source.base_depth = 1;
    // The record takes over the reference from CreateTexture2D; the test never releases tex
    // itself, and the release of source at the end does it.
    source.resource = tex;
    surface_t level{};
    ASSERT_EQ(qel::gs::surface_create_rt_subresource(&level, &source, 2), S_OK);
    // Level 2 of 256 x 64 is 64 x 16, stored less one as 63 and 15. The level count and the base
    // sizes checked next stay those of the whole texture.
    EXPECT_EQ(level.size & 0x3FFF, 63u);
    EXPECT_EQ((level.size >> 14) & 0x3FFF, 15u);
    EXPECT_EQ(level.size >> 28, 3u);
    EXPECT_EQ(level.base_width, 256);
    EXPECT_EQ(level.base_height, 64);
    EXPECT_TRUE(level.layout & (1u << 30));
    // 73 is 0x49: the 2D kind 9 plus the view mark 0x40.
    EXPECT_EQ((level.usage >> 16) & 0xFF, 73u);
    // Level 1 exists, so it is the view already held by the record that causes the refusal.
    EXPECT_EQ(qel::gs::surface_create_rt_subresource(&level, &source, 1), CO_E_ALREADYINITIALIZED);
    surface_t beyond{};
    // Levels count from 0, so a texture of three has none numbered 3.
    EXPECT_EQ(qel::gs::surface_create_rt_subresource(&beyond, &source, 3), E_INVALIDARG);

    ID3D11Texture2D* cubes = nullptr;
    // Two cubes take 2 x 6 = 12 slices, and the misc flag 4 is the one that marks a texture as a
    // cube.
    const D3D11_TEXTURE2D_DESC cd{8, 8, 1, 12, DXGI_FORMAT(27), {1, 0}, D3D11_USAGE_DEFAULT, 0x28, 0, 4};
    ASSERT_EQ(device_->CreateTexture2D(&cd, nullptr, &cubes), S_OK);
    // Copies the format and base depth but also the texture pointer, without a reference of its
    // own. The resource must be replaced below, or both records would release the same texture.
    surface_t cube = source;
    cube.size = 7 | 7 << 14 | 1u << 28;
    cube.layout = 1u << 11;  // two cubes
    // The kind is built from 2D (9), array (0x10) and cube (0x20). The view made from it adds
    // 0x40, giving 0x79 or 121.
    cube.usage = kSfColorUsage | ((9u | 0x10 | 0x20) << 16);
    cube.base_width = cube.base_height = 8;
    cube.resource = cubes;
    surface_t face{};
    // For a cube the selector also has the face from bit 24: face 3, slice 1, level 0.
    ASSERT_EQ(qel::gs::surface_create_rt_subresource(&face, &cube, 0x03000100), S_OK);
    D3D11_RENDER_TARGET_VIEW_DESC v{};
    static_cast<ID3D11RenderTargetView*>(face.view)->GetDesc(&v);
    EXPECT_EQ(v.Texture2DArray.FirstArraySlice, 9u);  // face 3 + 6 x slice 1
    EXPECT_EQ((face.usage >> 16) & 0xFF, 121u);

    // Releasing the views leaves the textures alive; releasing the source frees them.
    const uint64_t live = kp_d3d11_live_objects();
    qel::gs::surface_release(&level);
    qel::gs::surface_release(&face);
    EXPECT_EQ(kp_d3d11_live_objects(), live - 2);
    // Bit 22 of usage is the 0x40 view mark within the kind byte. It must be clear for the release
    // to give up the texture as well.
    source.usage &= ~(1u << 22);
    qel::gs::surface_release(&source);
    cube.usage &= ~(1u << 22);
    qel::gs::surface_release(&cube);
    EXPECT_EQ(kp_d3d11_live_objects(), live - 4);
}

TEST_F(GsSurface, BindingRecordsWhatIsBoundAndClearsFollowIt)
{
    surface_t colour{}, depth{};
    ASSERT_EQ(qel::gs::surface_create_rt_2d(&colour, 32, 16, kSfRgba8, 1, kSfColorUsage, 0), S_OK);
    ASSERT_EQ(qel::gs::surface_create_depth_2d(&depth, 32, 16, kSfD24S8, 1, kSfDepthUsage, 0), S_OK);
    const float red[4] = {1, 0, 0, 1};
    std::memcpy(colour.clear_color, red, sizeof red);

    // One colour target without depth.
    vemo::set_render_target(context_, &colour, nullptr);
    // The single target call fills the same record as the list call further down: view, size and
    // clear values are copied out of the surface when it is bound. That is why the clear colour
    // was set beforehand.
    EXPECT_EQ(targets_.count, 1u);
    EXPECT_EQ(targets_.depth_view, nullptr);
    // With no depth surface to take it from, the clear depth falls back to 1.
    EXPECT_EQ(targets_.depth_clear, 1.0f);
    EXPECT_EQ(targets_.width, 32u);
    EXPECT_EQ(targets_.clear_colors[0][0], 1.0f);
    // Binding also sets one viewport and one scissor over the full 32 x 16 target, so a caller
    // need not set them.
    KP_D3D11_DRAW b = bound();
    EXPECT_EQ(b.targets[0], colour.view);
    EXPECT_EQ(b.viewport_count, 1u);
    EXPECT_EQ(b.viewports[0].Width, 32.0f);
    EXPECT_EQ(b.scissors[0].bottom, 16);
    // With no depth view in the record, this returns without a device call.
    vemo::clear_bound_depth(context_);
    EXPECT_EQ(count("ClearDepthStencilView"), 0u);
    vemo::clear_bound_own_colors(context_);
    EXPECT_EQ(count("ClearRenderTargetView"), 1u);

    // Depth alone.
    vemo::set_render_targets(context_, nullptr, 0, &depth);
    EXPECT_EQ(targets_.count, 0u);
    // Without a colour target the size comes from the depth surface.
    EXPECT_EQ(targets_.height, 16u);
    vemo::clear_bound_colors(context_, red);
    // Still the one clear from before: with a count of 0 there was nothing to clear.
    EXPECT_EQ(count("ClearRenderTargetView"), 1u);
    vemo::clear_bound_depth_stencil(context_, 3);
    EXPECT_EQ(count("ClearDepthStencilView"), 1u);

    // Two rectangles: two viewports and the first as the only scissor.
    const RECT rects[2] = {{0, 0, 10, 10}, {5, 5, 20, 15}};
    vemo::set_viewports(context_, rects, 2, nullptr);
    // The second rectangle runs from 5 to 20 across and 5 to 15 down, so its viewport starts at 5
    // and is 15 - 5 = 10 high.
    b = bound();
    EXPECT_EQ(b.viewport_count, 2u);
    EXPECT_EQ(b.viewports[1].TopLeftX, 5.0f);
    EXPECT_EQ(b.viewports[1].Height, 10.0f);
    EXPECT_EQ(b.scissor_count, 1u);
    EXPECT_EQ(b.scissors[0].right, 10);
    context_->ClearState();
    qel::gs::surface_release(&colour);
    qel::gs::surface_release(&depth);
}

TEST_F(GsSurface, ResolvesBecomeWholeOrRegionCopies)
{
    // Sources and destinations as described by their records.
    surface_t source{}, dest_one{}, dest_mips{}, multi{};
    ASSERT_EQ(qel::gs::surface_create_rt_2d(&source, 16, 16, kSfRgba8, 1, kSfColorUsage, 0), S_OK);
    ASSERT_EQ(qel::gs::surface_create_rt_2d(&dest_one, 16, 16, kSfRgba8, 1, kSfColorUsage, 0), S_OK);
    ASSERT_EQ(qel::gs::surface_create_rt_2d(&multi, 16, 16, kSfRgba8, 4, kSfColorUsage, 0), S_OK);
    ID3D11Texture2D* mips = nullptr;
    const D3D11_TEXTURE2D_DESC d{32, 32, 4, 1, DXGI_FORMAT(27), {1, 0}, D3D11_USAGE_DEFAULT, 0x28, 0, 0};
    ASSERT_EQ(device_->CreateTexture2D(&d, nullptr, &mips), S_OK);
    // Starts as a copy for its format and usage, then gets its own size, texture and no view. The
    // test keeps ownership of mips, so this record is not among those released at the end.
    dest_mips = source;
    dest_mips.size = 31 | 31 << 14 | 4u << 28;
    dest_mips.base_width = dest_mips.base_height = 32;
    dest_mips.resource = mips;
    dest_mips.view = nullptr;

    // Both sides have one level, one slice and the same size, so the whole resource can be copied
    // in one call.
    vemo::resolve_into(context_, &dest_one, 0, &source, 0);
    EXPECT_EQ(count("CopyResource"), 1u);
    // The destination has four levels, so only the chosen one may be written and a region copy is
    // used.
    vemo::resolve_into(context_, &dest_mips, 1, &source, 0);  // level 1 of 32 is 16
    EXPECT_EQ(count("CopySubresourceRegion"), 1u);
    // Four samples against one: a plain copy cannot change the sample count, so this becomes a
    // real resolve.
    vemo::resolve_into(context_, &dest_one, 0, &multi, 0);
    EXPECT_EQ(count("ResolveSubresource"), 1u);
    // Level sizes that differ, and the same subresource, do nothing.
    vemo::resolve_into(context_, &dest_mips, 0, &source, 0);
    vemo::resolve_into(context_, &source, 0, &source, 0);
    // The sum is still the three calls above, so neither of the last two reached the device.
    EXPECT_EQ(count("CopyResource") + count("CopySubresourceRegion") + count("ResolveSubresource"), 3u);
    EXPECT_EQ(device_messages(), "");
    mips->Release();
    for (surface_t* s : {&source, &dest_one, &multi}) qel::gs::surface_release(s);
}

TEST_F(GsSurface, ExplicitRecordsClearCopyAndFillTheRecord)
{
    surface_t a{}, b{}, small{}, depth{};
    ASSERT_EQ(qel::gs::surface_create_rt_2d(&a, 8, 8, kSfRgba8, 1, kSfColorUsage, 0), S_OK);
    ASSERT_EQ(qel::gs::surface_create_rt_2d(&b, 8, 8, kSfRgba8, 1, kSfColorUsage, 0), S_OK);
    ASSERT_EQ(qel::gs::surface_create_rt_2d(&small, 4, 4, kSfRgba8, 1, kSfColorUsage, 0), S_OK);
    ASSERT_EQ(qel::gs::surface_create_depth_2d(&depth, 8, 8, kSfD24S8, 1, kSfDepthUsage, 0), S_OK);
    const surface_t* both[2] = {&a, &b};
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    // One call clears both colour targets with the same grey, then depth and stencil together in a
    // single device call.
    vemo::clear_targets(context_, both, 2, grey, nullptr, &depth, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 7);
    EXPECT_EQ(count("ClearRenderTargetView"), 2u);
    EXPECT_EQ(count("ClearDepthStencilView"), 1u);
    vemo::clear_depth_target(context_, &a, D3D11_CLEAR_DEPTH, 0);  // a colour record is no depth target
    vemo::clear_target(context_, &depth, grey);                    // and the other way round
    // The total stays at 2 + 1: each function checks the kind of the record and makes no device
    // call for the wrong one.
    EXPECT_EQ(count("ClearRenderTargetView") + count("ClearDepthStencilView"), 3u);

    vemo::copy_resource(context_, &b, &a);
    vemo::copy_resource(context_, &b, &small);  // sizes differ
    vemo::copy_resource(context_, &a, &a);      // the same resource
    EXPECT_EQ(count("CopyResource"), 1u);
    // Unlike copy_resource, this makes no size check of its own: the call is made and counted, and
    // the device reports the mismatch.
    vemo::copy_to_target(context_, &small, &a);  // the device refuses what does not fit
    EXPECT_EQ(count("CopyResource"), 2u);
    EXPECT_NE(device_messages().find("CopyResource"), std::string::npos);

    // A display target binds its two surfaces; a filled record answers the clears.
    vemo::display_target_t display{a, depth};
    // The display target holds copies of the two records, with the same pointers and no references
    // of their own, so only a and depth are released.
    vemo::set_display_target(context_, &display);
    EXPECT_EQ(targets_.views[0], a.view);
    EXPECT_EQ(targets_.depth_view, depth.view);
    ID3D11RenderTargetView* views[2] = {static_cast<ID3D11RenderTargetView*>(a.view),
                                        static_cast<ID3D11RenderTargetView*>(b.view)};
    const float colours[2][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}};
    // Takes no context and so binds nothing; it only writes the record. The clears below work from
    // that record, not from what the context has bound.
    vemo::fill_targets(&targets_, views, 2, colours, nullptr, 8, 8, 0.5f);
    EXPECT_EQ(targets_.count, 2u);
    EXPECT_EQ(targets_.clear_colors[1][1], 1.0f);
    EXPECT_EQ(targets_.depth_clear, 0.5f);
    kp_d3d11_clear_record(context_);
    // The depth view was given as null, so the combined clear does its colour half only.
    vemo::clear_bound_own_colors_depth_stencil(context_, 0);
    EXPECT_EQ(count("ClearRenderTargetView"), 2u);
    EXPECT_EQ(count("ClearDepthStencilView"), 0u);
    // Colours from the caller's array, then depth and stencil together.
    vemo::fill_targets(&targets_, views, 2, colours, static_cast<ID3D11DepthStencilView*>(depth.view), 8, 8, 0.5f);
    kp_d3d11_clear_record(context_);
    // Reads one colour row for each target in the record, so the array must have at least as many
    // rows as the record's count, here two.
    vemo::clear_bound_colors_depth_stencil(context_, colours, 3);
    EXPECT_EQ(count("ClearRenderTargetView"), 2u);
    EXPECT_EQ(count("ClearDepthStencilView"), 1u);
    context_->ClearState();
    for (surface_t* s : {&a, &b, &small, &depth}) qel::gs::surface_release(s);
}

TEST_F(GsSurface, CharacterPredicates)
{
    EXPECT_TRUE(qel::gs::char16_is_digit(u'0'));
    EXPECT_TRUE(qel::gs::char16_is_digit(u'9'));
    // The character just below '0', which checks the lower bound. The full-width zero on the next
    // line shows that only the ASCII digits count.
    EXPECT_FALSE(qel::gs::char16_is_digit(u'/'));
    EXPECT_FALSE(qel::gs::char16_is_digit(u'\uFF10'));
    EXPECT_TRUE(qel::gs::char16_is_lower(u'z'));
    EXPECT_FALSE(qel::gs::char16_is_lower(u'A'));
}

}  // namespace
