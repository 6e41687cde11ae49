// Render targets, depth buffers and the device context's targets: creation and views,
// binding, viewports and scissors, clears, copies and queued resolves, state blocks and the
// depth restore.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "gs/qel_gs.h"
#include "gs/qel_gs_primitive.h"
#include "gs/qel_gs_render_target.h"
#include "gs/qel_gs_shader.h"
#include "tests/sdk/gs_context_fixture.h"

namespace {

using ctx = qel::cgs_device_context;
using qel::cgs_depth;
using qel::cgs_rt;
constexpr uint32_t kRtBgra8 = 0x8110ED57;
constexpr uint32_t kRtD32 = 0x021093A8;
constexpr uint32_t kRtD24S8 = 0x0612162D;
// The category sits in the top four bits (0xF0000000 >> 28 is 15) and shares its word with the
// flags, so the tests expect values such as kRtCategory15 | 2. The creation at 0x10000000 further
// down is the same kind of word with another category.
constexpr uint32_t kRtCategory15 = 0xF0000000u;

// Gives each test a texture handle table of its own and a target record attached to the Direct3D
// context, so handles start afresh and TearDown can prove that every texture was let go. The tests
// change state through ctx_ and then look at two things: the fields ctx_ caches, and the calls and
// draws recorded on context_.
class GsRenderTarget : public gs_test::ContextFixture {
protected:
    void SetUp() override
    {
        ContextFixture::SetUp();
        qel::gs::shared_state* s = qel::gs::current_state();
        // The handle table points straight into these two vectors, so they must not be resized
        // while a test runs. With 128 slots the bitmap takes 128 / 64 = 2 words, all bits set
        // while all slots are null.
        tex_slots_.assign(kCapacity, nullptr);
        tex_bitmap_.assign(kCapacity / 64, ~uint64_t(0));
        s->handle_tables[1] = qel::gs::handle_table_t{tex_slots_.data(), tex_bitmap_.data(), 1, kCapacity, 0, kCapacity / 64};
        // Textures of low handles are the system's; these tests make and release their own.
        qel::gs::current_debug()->finalising = 1;
        vemo::init_targets(&targets_, nullptr, 1.0f, 0, 0);
        vemo::context_targets_t* record = &targets_;
        // SetPrivateData copies the bytes it is given, here the pointer itself. The local variable
        // may therefore go out of scope, but targets_ has to stay alive until TearDown removes the
        // entry with a size of 0.
        context_->SetPrivateData(vemo::kTargetsGuid, sizeof record, &record);
        ctx_.target_count = 0;
        // Calls made during setup are wiped from the record, so the first count in a test sees the
        // test's own calls.
        kp_d3d11_clear_record(context_);
    }
    void TearDown() override
    {
        // The order matters: bindings are dropped first, then the kept handles and the shaders are
        // released, and after that the slots are inspected. A slot that is still filled then means
        // a texture outlived its last expected release.
        ctx::flush_targets(&ctx_);
        for (uint32_t h : made_) qel::gs::tex_release(h);
        release_shaders();
        qel::gs::shared_state* s = qel::gs::current_state();
        for (uint32_t i = 0; i < kCapacity; ++i) EXPECT_EQ(tex_slots_[i], nullptr) << "texture slot " << i;
        for (uint64_t t : s->texture_trees) EXPECT_EQ(t, 0u);
        // The library's table must stop pointing at the vectors before the fixture is destroyed
        // and frees them.
        s->handle_tables[1] = qel::gs::handle_table_t{};
        qel::gs::current_debug()->finalising = 0;
        context_->ClearState();
        context_->SetPrivateData(vemo::kTargetsGuid, 0, nullptr);
        ContextFixture::TearDown();
    }
    // Registers a handle for release in TearDown and passes it through, so creation calls can be
    // wrapped in place. A failed creation gives 0, which is not registered. Each registration
    // costs one release, so a handle goes through here once per reference the test owns.
    uint32_t keep(uint32_t handle)
    {
        if (handle) made_.push_back(handle);
        return handle;
    }
    uint32_t rt(uint32_t w, uint32_t h, uint32_t color = 0, uint32_t samples = 1)
    {
        return keep(qel::gs::tex_create_rt(w, h, 1, kRtBgra8, samples, nullptr, kRtCategory15, nullptr, color));
    }
    uint32_t depth(uint32_t w, uint32_t h, uint32_t format = kRtD32)
    {
        return keep(qel::gs::tex_create_depth(w, h, format, 1, nullptr, kRtCategory15));
    }
    cgs_rt* rt_of(uint32_t handle) { return qel::gs::tex_rt(qel::gs::tex_get(handle)); }
    cgs_depth* depth_of(uint32_t handle) { return qel::gs::tex_depth(qel::gs::tex_get(handle)); }
    // Handle 0 asks for a count of 0, which leaves a depth target alone or nothing at all. The
    // word t is still passed in that case, but with no targets to read from it. The display is a
    // different request: handle 0 with a count of 1.
    void bind(uint32_t handle, cgs_depth* d = nullptr, uint32_t flags = 0, uint32_t sub = 0)
    {
        const ctx::target_word_t t{handle, sub};
        ctx::set_render_targets(&ctx_, &t, handle ? 1 : 0, d, flags);
    }
    // Draws directly on the Direct3D context, past ctx_, and returns the newest recorded draw. The
    // result is what Direct3D really holds, not what the library has cached. The draw stays on the
    // record, and d has room for 64, so a test clears the record before it gathers that many.
    KP_D3D11_DRAW bound()
    {
        context_->Draw(3, 0);
        KP_D3D11_DRAW d[64];
        const UINT n = kp_d3d11_draws(context_, d, 64);
        return d[n - 1];
    }
    // The library's system shaders (depth restore draws with vertex shader 6 and pixel
    // shaders 13-19).
    void make_shaders() { ASSERT_TRUE(qel::gs::system_shaders_create(0)); }
    // The context lets go of its shaders before the system shaders are released. TearDown runs
    // this after every test, including those that did not call make_shaders.
    void release_shaders()
    {
        ctx::reset_shaders(&ctx_);
        qel::gs::system_shaders_release();
    }

    // Keep this a multiple of 64, since the bitmap is sized by kCapacity / 64.
    static constexpr uint32_t kCapacity = 128;
    std::vector<void*> tex_slots_;
    std::vector<uint64_t> tex_bitmap_;
    std::vector<uint32_t> made_;
    vemo::context_targets_t targets_{};
};

// ---- render targets ----

TEST_F(GsRenderTarget, ViewsOfCubesArraysAndLevelsFollowTheViewOrder)
{
    const uint32_t cube = keep(qel::gs::tex_create_cube_rt(16, 3, kRtBgra8, nullptr, kRtCategory15, nullptr, 0));
    const uint32_t cubes = keep(qel::gs::tex_create_cube_array_rt(8, 1, 2, kRtBgra8, nullptr, kRtCategory15, nullptr, 0));
    const uint32_t array = keep(qel::gs::tex_create_array_rt(8, 8, 4, kRtBgra8, nullptr, kRtCategory15, 0));
    ASSERT_NE(cube, 0u);
    ASSERT_NE(cubes, 0u);
    ASSERT_NE(array, 0u);
    // A selector holds the mip in its low byte, the slice from bit 8 and the cube face from bit
    // 24. Views run face by face within a mip: the cube has 3 mips * 6 faces = 18, and 0x02000001
    // (face 2, mip 1) is 1 * 6 + 2 = 8. In the cube array 0x05000100 (cube 1, face 5) is 1 * 6 + 5
    // = 11, also its slice. The plain array has 4 slices and one more view for the whole, hence 5.
    const struct {
        uint32_t handle, selector, views, index, slice;
    } cases[] = {{cube, 0x02000001, 18, 8, 2}, {cubes, 0x05000100, 12, 11, 11}, {array, 0x00000300, 5, 3, 3}};
    for (const auto& c : cases) {
        const cgs_rt* r = rt_of(c.handle);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->view_count, c.views);
        qel::gs::surface_t* v = cgs_rt::get_view(r, &c.selector);
        // Comparing addresses shows that get_view returns an entry of the record's own array, not
        // a copy.
        ASSERT_EQ(v, &r->views[c.index]) << std::hex << c.selector;
        // The description comes from Direct3D, so a view stored at the right index but made for
        // the wrong slice or mip is caught too.
        D3D11_RENDER_TARGET_VIEW_DESC d{};
        static_cast<ID3D11RenderTargetView*>(v->view)->GetDesc(&d);
        EXPECT_EQ(d.Texture2DArray.FirstArraySlice, c.slice);
        EXPECT_EQ(d.Texture2DArray.MipSlice, c.selector & 0xFF);
    }
    // The array's last view is the whole array.
    const cgs_rt* a = rt_of(array);
    D3D11_RENDER_TARGET_VIEW_DESC whole{};
    static_cast<ID3D11RenderTargetView*>(cgs_rt::get_last_view(a)->view)->GetDesc(&whole);
    EXPECT_EQ(whole.Texture2DArray.ArraySize, 4u);
    // A part outside the record names no view.
    for (uint32_t selector : {0x03u, 0x06000000u, 0x00000200u}) EXPECT_EQ(cgs_rt::get_view(rt_of(cube), &selector), nullptr);
    EXPECT_NE(log_.text().find("qel_gs_rt("), std::string::npos);
}

TEST_F(GsRenderTarget, OneLevelTargetsOwnTheirViewAndCarryTheClearColour)
{
    const uint32_t h = rt(64, 32, 0x80FF0000);
    ASSERT_NE(h, 0u);
    const cgs_rt* r = rt_of(h);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->view_count, 1u);
    EXPECT_EQ(r->width, 64u);
    // The colour word keeps red in its lowest byte and alpha in its highest. 0x80FF0000 splits
    // into red 0x00, green 0x00, blue 0xFF and alpha 0x80, and each byte is divided by 255, which
    // gives 0, 0, 1 and 128/255.
    const float expected[4] = {0.0f, 0.0f, 1.0f, 128.0f / 255.0f};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(r->views[0].clear_color[k], expected[k]);
    const qel::cgs_tex* tex = qel::gs::tex_get(h);
    EXPECT_EQ(tex->flags, kRtCategory15 | 2);
    EXPECT_EQ(tex->usage, 0x2820u);
    // Besides its target view the texture needs a shader resource view, or it could be drawn to
    // but not sampled.
    ASSERT_NE(tex->resource->srv, nullptr);
    // Initial data goes through the texture code and still makes one view.
    std::vector<uint32_t> pixels(16 * 16, 0x11223344);
    const uint32_t with_data = keep(qel::gs::tex_create_rt(16, 16, 1, kRtBgra8, 1, nullptr, kRtCategory15, pixels.data(), 0));
    ASSERT_NE(with_data, 0u);
    EXPECT_EQ(rt_of(with_data)->view_count, 1u);
    EXPECT_NE(rt_of(with_data)->views[0].view, nullptr);
}

TEST_F(GsRenderTarget, NamesAreRefusedOncePerCategoryAndOverlapsOfOverlapsFail)
{
    const qel::csl_hash name("xq5_display");
    const uint32_t first = keep(qel::gs::tex_create_rt(32, 32, 1, kRtBgra8, 1, &name, kRtCategory15, nullptr, 0));
    ASSERT_NE(first, 0u);
    // Emptied here so that the message found below can only come from the second creation.
    log_.clear();
    // The result is not passed to keep because nothing is created. The reference count checked
    // below stays at 1, so a refused creation does not hand out another reference to the existing
    // target.
    EXPECT_EQ(qel::gs::tex_create_rt(32, 32, 1, kRtBgra8, 1, &name, kRtCategory15, nullptr, 0), 0u);
    EXPECT_NE(log_.text().find("qel::gs::tex_create_rt() rt 'xq5_display' is already created\n"), std::string::npos);
    EXPECT_EQ(qel::gs::tex_get(first)->ref_count, 1);
    // The same name in category 1 is accepted: a name has to be unique within its category, not
    // across all of them.
    EXPECT_NE(keep(qel::gs::tex_create_rt(32, 32, 1, kRtBgra8, 1, &name, 0x10000000, nullptr, 0)), 0u);
    EXPECT_NE(rt(8, 8), rt(8, 8));  // unnamed keys never meet

    const uint32_t selector = 0;
    const uint32_t overlap = keep(qel::gs::tex_create_overlap_rt(first, &selector, 0, nullptr));
    ASSERT_NE(overlap, 0u);
    // The pointers are equal, not just the contents: this overlap uses the view array of its
    // source instead of making one.
    EXPECT_EQ(rt_of(overlap)->views, rt_of(first)->views);
    EXPECT_EQ(rt_of(overlap)->flags & cgs_rt::kOverlap, cgs_rt::kOverlap);
    // Two sources are refused with handle 0: a texture that is itself an overlap, and a depth
    // texture, which has no render target to share.
    EXPECT_EQ(qel::gs::tex_create_overlap_rt(overlap, &selector, 0, nullptr), 0u);
    EXPECT_EQ(qel::gs::tex_create_overlap_rt(depth(8, 8), &selector, 0, nullptr), 0u);
}

// Overlap textures view one subresource of their source: a render-target view (cube faces
// counted into the slice) or an unordered-access view, two-dimensional, of the mip's size.
TEST_F(GsRenderTarget, OverlapTexturesViewOneSubresource)
{
    const uint32_t cube = keep(qel::gs::tex_create_cube_rt(16, 1, kRtBgra8, nullptr, kRtCategory15, nullptr, 0));
    const uint32_t mipped = keep(qel::gs::tex_create_rt(32, 32, 2, kRtBgra8, 1, nullptr, kRtCategory15, nullptr, 0));
    const uint32_t writable = keep(qel::gs::tex_create(2, 8, 8, 1, 1, kRtBgra8, 0x8820, nullptr, kRtCategory15, nullptr));
    ASSERT_NE(cube, 0u);
    ASSERT_NE(mipped, 0u);
    ASSERT_NE(writable, 0u);
    struct Case {
        const char* name;
        uint32_t source;
        uint32_t selector;
        bool unordered;
        uint32_t width, usage;  // width 0: refused
    };
    // Selectors are built as for get_view: 3u << 24 is cube face 3, and 1 is the second mip, whose
    // width is 32 >> 1 = 16. The usage expected for the writable texture is the 0x8820 it was
    // created with. The cube was made as a render target without unordered access, so the last
    // case is refused.
    const Case cases[] = {
        {"cube face 3", cube, 3u << 24, false, 16, 0x2820},
        {"second mip", mipped, 1, false, 16, 0x2820},
        {"unordered view of a writable texture", writable, 0, true, 8, 0x8820},
        {"unordered view of a render target", cube, 5u << 24, true, 0, 0},
    };
    for (const Case& c : cases) {
        const uint32_t h = c.unordered ? qel::gs::tex_create_overlap_ua(c.source, &c.selector, nullptr)
                                       : qel::gs::tex_create_overlap_rt(c.source, &c.selector, 0, nullptr);
        if (c.width == 0) {
            EXPECT_EQ(h, 0u) << c.name;
            continue;
        }
        ASSERT_NE(h, 0u) << c.name;
        qel::gs_tex_info_t info{};
        ASSERT_GE(qel::gs::tex_get_info(&info, h), 0) << c.name;
        EXPECT_EQ(info.width, c.width) << c.name;
        EXPECT_EQ(info.usage, c.usage) << c.name;
        // Bits 1 to 4 of the state hold the texture type. 2 is the type the writable texture was
        // created with, so an overlap of a cube face is a plain two-dimensional texture and not a
        // cube.
        EXPECT_EQ((info.state >> 1) & 0xF, 2u) << c.name;
        EXPECT_EQ(qel::gs::tex_get(h)->flags & 0x800000u, 0x800000u) << c.name;
        // Released within the loop instead of being kept, so each overlap is gone before the
        // sources that TearDown releases.
        qel::gs::tex_release(h);
    }
}

TEST_F(GsRenderTarget, AnUnknownDimensionTypeFailsTheViews)
{
    // A texture that claims the volume type (4) gets no views and no extension.
    const uint32_t h = rt(8, 8);
    qel::cgs_tex* tex = qel::gs::tex_get(h);
    // The type lives in the top four bits of size_b and the rest stays as it was. The saved word
    // must go back before the texture is used again or released, since the change is made to a
    // live texture.
    const uint32_t saved = tex->size_b;
    tex->size_b = (saved & 0x0FFFFFFFu) | uint32_t(qel::kTexVolume) << 28;
    // A separate record on the stack takes the failing call, so the texture's own record is left
    // alone. Nothing releases this one, which is why it must come back without views.
    cgs_rt record{};
    EXPECT_EQ(cgs_rt::initialize(&record, h, 0, 0), E_FAIL);
    EXPECT_EQ(record.views, nullptr);
    tex->size_b = saved;
    // With a single view the first and the last entry are the same element, so this also shows
    // that the texture's own record still has its one view.
    EXPECT_EQ(rt_of(h)->views, cgs_rt::get_last_view(rt_of(h)));
}

// ---- depth buffers ----

TEST_F(GsRenderTarget, DepthTexturesAreSampledInTheirViewFormat)
{
    const uint32_t h = depth(32, 16, kRtD24S8);
    ASSERT_NE(h, 0u);
    const qel::cgs_tex* tex = qel::gs::tex_get(h);
    const cgs_depth* d = depth_of(h);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->flags & 0x80000, 0x80000u);
    EXPECT_EQ(d->flags & 0x10000, 0x10000u);
    EXPECT_EQ(d->texture, h);
    // The texture does not report kRtD24S8, the format it was asked for, but the one its shader
    // resource view reads.
    EXPECT_EQ(tex->format, 0x0012562Eu);
    EXPECT_EQ(tex->usage, 0x820u);
    EXPECT_EQ(tex->mips(), 1u);
    EXPECT_EQ(tex->flags & 1, 1u);
    EXPECT_NE(tex->resource->srv, nullptr);

    const qel::csl_hash name("shadow");
    ASSERT_NE(keep(qel::gs::tex_create_depth(8, 8, kRtD32, 1, &name, kRtCategory15)), 0u);
    log_.clear();
    EXPECT_EQ(qel::gs::tex_create_depth(8, 8, kRtD32, 1, &name, kRtCategory15), 0u);
    EXPECT_NE(log_.text().find("qel::gs::tex_create_depth() depth 'shadow' is already created\n"), std::string::npos);
}

TEST_F(GsRenderTarget, ReadOnlyRecordsTakeStencilOnlyFromStencilFormats)
{
    // The flags build up bit by bit. 0x100000 is in every read-only record, 0x80000 comes with the
    // stencil format, and 0x200000 is added when stencil is asked for and the format has it. So
    // D24S8 gives 0x380000 with the request and 0x180000 without it, while D32 stays at 0x100000
    // although stencil was requested.
    const struct {
        uint32_t format, stencil_too, flags;
    } cases[] = {{kRtD32, 1, 0x100000}, {kRtD24S8, 1, 0x380000}, {kRtD24S8, 0, 0x180000}};
    for (const auto& c : cases) {
        const uint32_t h = depth(16, 16, c.format);
        cgs_depth* ro = qel::gs::depth_create_read_only(h, c.stencil_too);
        ASSERT_NE(ro, nullptr);
        EXPECT_EQ(ro->flags, c.flags | kRtCategory15) << std::hex << c.format;
        EXPECT_EQ(ro->ref_count, 1);
        // A read-only record has a count of its own, starting at 1, and this release ends it. The
        // depth texture it was made from is released separately in TearDown.
        EXPECT_EQ(cgs_depth::release(ro), 0);
    }
    EXPECT_EQ(qel::gs::depth_create_read_only(rt(4, 4), 0), nullptr);
    // A standalone record lives by its own count.
    cgs_depth* alone = qel::gs::depth_create(8, 8, kRtD32, 1, 0, nullptr);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->flags & 0x20000, 0x20000u);
    EXPECT_EQ(cgs_depth::add_ref(alone), 2);
    EXPECT_EQ(cgs_depth::release(alone), 1);
    EXPECT_EQ(cgs_depth::release(alone), 0);
}

TEST_F(GsRenderTarget, DepthRestoreChecksSizesAndDrawsWithItsShaders)
{
    make_shaders();
    const uint32_t target = rt(640, 360);
    const uint32_t bound_depth = depth(640, 360);
    bind(target, depth_of(bound_depth));
    // Exactly twice the bound 640 x 360 in both directions, as mode 1 demands. The 700 line source
    // halves to 350 and fails on its height alone.
    const uint32_t source = depth(1280, 720);
    const uint32_t short_source = depth(1280, 700);

    log_.clear();
    EXPECT_EQ(ctx::depth_restore(&ctx_, short_source, 1), E_FAIL);
    EXPECT_NE(log_.text().find("qel::cgs_device_context::depth_restore() 2x2 size error (1280 , 700) -> (640 ,360)\n"),
              std::string::npos);
    // Mode 2 needs three times the size, which would be 1920 x 1080 here, so the source that suits
    // mode 1 is refused.
    EXPECT_EQ(ctx::depth_restore(&ctx_, source, 2), E_FAIL);
    EXPECT_NE(log_.text().find("3x3 size error (1280 , 720) -> (640 ,360)"), std::string::npos);
    // Restoring the bound buffer from itself returns 1: there is nothing to do, which is neither a
    // failure nor a draw. The 0x7777 in the next call lies far beyond the 128 slots of the table
    // and does fail.
    EXPECT_EQ(ctx::depth_restore(&ctx_, bound_depth, 1), 1);
    EXPECT_EQ(ctx::depth_restore(&ctx_, 0x7777, 1), E_FAIL);

    // Each mode picks its own pixel shader. Mode 0 accepts the 1280 x 700 source that mode 1
    // rejects, so it does not ask for a fixed ratio to the bound size.
    const struct {
        uint32_t mode, source, ps;
    } cases[] = {{1, source, 17}, {9, source, 14}, {0, short_source, 13}, {12, bound_depth + 0, 13}};
    for (const auto& c : cases) {
        if (c.source == bound_depth) continue;
        kp_d3d11_clear_record(context_);
        ASSERT_EQ(ctx::depth_restore(&ctx_, c.source, c.mode), 0) << c.mode;
        KP_D3D11_DRAW d[4];
        ASSERT_EQ(kp_d3d11_draws(context_, d, 4), 1u);
        EXPECT_EQ(d[0].count, 4u);
        // Topology 5 is Direct3D's triangle strip, so the four vertices make two triangles, one
        // quad.
        EXPECT_EQ(d[0].topology, 5u);
        EXPECT_EQ(d[0].shaders[0], qel::gs::vs_get(6)->object.shader);
        // The pixel shader number goes into the id above bit 16, so shader 17 is looked up as
        // 0x110000. The vertex shader's id is the bare number.
        EXPECT_EQ(d[0].shaders[1], qel::gs::ps_get(uint64_t(c.ps) << 16)->object.shader) << c.mode;
        EXPECT_EQ(d[0].resources[1][0], qel::gs::tex_get(c.source)->resource->srv);
        // Depth test always passing, writes on: the bound buffer takes the source's depths.
        EXPECT_EQ(d[0].depth_stencil, qel::gs::depth_state_get(0x8111811100FFFF23ull)->state);
        // The caller's shaders come back.
        EXPECT_EQ(ctx_.vs_id, 0u);
        EXPECT_EQ(ctx_.ps_id, 0u);
    }
    // Without a depth buffer the restore still draws, depth off.
    bind(target);
    kp_d3d11_clear_record(context_);
    ASSERT_EQ(ctx::depth_restore(&ctx_, source, 1), 0);
    KP_D3D11_DRAW d[4];
    ASSERT_EQ(kp_d3d11_draws(context_, d, 4), 1u);
    EXPECT_EQ(d[0].depth_stencil, qel::gs::depth_state_get(ctx_.state.depth_key)->state);
    EXPECT_EQ(ctx_.state.depth_key & 0x3F, 0x20u);
}

TEST_F(GsRenderTarget, BoundDepthCopiesNeedTheSameSizeAndSamples)
{
    const uint32_t target = rt(64, 64);
    const uint32_t bound_depth = depth(64, 64);
    // This has to come before bind, while there is no depth buffer to copy from.
    EXPECT_EQ(ctx::copy_bound_depth_to_texture(&ctx_, depth(64, 64)), E_FAIL);  // nothing bound
    bind(target, depth_of(bound_depth));
    kp_d3d11_clear_record(context_);
    EXPECT_EQ(ctx::copy_bound_depth_to_texture(&ctx_, depth(32, 64)), E_FAIL);
    EXPECT_EQ(ctx::copy_bound_depth_to_texture(&ctx_, rt(64, 64)), E_FAIL);
    // The three results differ: E_FAIL for a texture that does not fit, 1 when source and
    // destination are the same buffer and no copy is needed, and 0 after a copy. The count below
    // confirms that neither of the first two reached Direct3D.
    EXPECT_EQ(ctx::copy_bound_depth_to_texture(&ctx_, bound_depth), 1);
    EXPECT_EQ(count("CopyResource"), 0u);
    EXPECT_EQ(ctx::copy_bound_depth_to_texture(&ctx_, depth(64, 64)), 0);
    EXPECT_EQ(count("CopyResource"), 1u);
}

// ---- binding ----

TEST_F(GsRenderTarget, TheSameBindingTwiceResetsStateButKeepsTheTargets)
{
    const uint32_t target = rt(320, 240);
    bind(target);
    EXPECT_EQ(ctx_.target_count, 1);
    EXPECT_EQ(ctx_.target_width, 320);
    EXPECT_EQ(targets_.count, 1u);
    EXPECT_EQ(count("OMSetRenderTargets"), 1u);
    kp_d3d11_clear_record(context_);
    // Values planted to tell apart what the second binding resets and what it keeps. The shader id
    // must survive because of flag 0x10000, the blend key must change, and the cleared dirty bits
    // must come back.
    ctx_.vs_id = 5;
    ctx_.state.blend_key = 0x1234;
    ctx_.dirty[0] = 0;
    bind(target, nullptr, 0x10000);  // keep the shaders
    EXPECT_EQ(count("OMSetRenderTargets") + count("ClearState"), 0u);
    EXPECT_EQ(ctx_.vs_id, 5u);
    EXPECT_NE(ctx_.state.blend_key, 0x1234u);
    EXPECT_EQ(ctx_.dirty[0] & 0xF, 0xFu);
    EXPECT_EQ(count("RSSetViewports"), 1u);
    EXPECT_EQ(ctx_.stats.target_bindings, 1u);
    // 5 was a made-up id with no shader behind it, so it is taken out before the test goes on.
    ctx_.vs_id = 0;

    // Depth alone is a new binding each time: the stored count is -1, the request 0.
    const uint32_t d = depth(64, 64);
    kp_d3d11_clear_record(context_);
    bind(0, depth_of(d));
    bind(0, depth_of(d));
    EXPECT_EQ(count("OMSetRenderTargets"), 2u);
    EXPECT_EQ(ctx_.target_count, -1);
    EXPECT_EQ(ctx_.binding_count, 1u);
    EXPECT_EQ(ctx_.target_width, 64);
    // Bits 59 to 61 of the blend key hold the number of colour targets. A depth target alone
    // leaves them at 0 although target_count is -1, so the stored count is not copied in as it
    // stands.
    EXPECT_EQ((ctx_.state.blend_key >> 59) & 7, 0u);
    KP_D3D11_DRAW b = bound();
    EXPECT_EQ(b.targets[0], nullptr);
    EXPECT_EQ(b.depth_view, depth_of(d)->depth.view);
}

// A new binding's ClearState empties every slot, so neither the flush before it nor the reset
// after it unbinds anything; dropping the cached bindings unbinds only the stages that were
// given a view since. What Direct3D holds is the same either way: no view, no buffer.
TEST_F(GsRenderTarget, SlotsAreUnboundOnceAndOnlyWhereSomethingWasBound)
{
    const uint32_t first = rt(16, 16), second = rt(16, 16), sampled = rt(16, 16);
    bind(first);
    // set_texture writes the pixel stage: slot 2 appears as resources[1][2] in a recorded draw.
    ctx::set_texture(&ctx_, sampled, 2);
    kp_d3d11_clear_record(context_);
    bind(second);
    EXPECT_EQ(count("ClearState"), 1u);
    EXPECT_EQ(count("OMSetRenderTargets"), 1u);
    for (const char* method : {"VSSetShaderResources", "PSSetShaderResources", "CSSetShaderResources",
                               "PSSetConstantBuffers", "IASetVertexBuffers", "IASetIndexBuffer",
                               "CSSetUnorderedAccessViews"})
        EXPECT_EQ(count(method), 0u) << method;
    KP_D3D11_DRAW d = bound();
    EXPECT_EQ(d.resources[1][2], nullptr);
    const uint32_t whole = 0;
    EXPECT_EQ(d.targets[0], cgs_rt::get_view(rt_of(second), &whole)->view);

    // A view on the pixel stage: the copy that drops the cached bindings unbinds that stage
    // alone, and a second drop finds nothing to unbind.
    ctx::set_texture(&ctx_, sampled, 2);
    EXPECT_NE(bound().resources[1][2], nullptr);
    kp_d3d11_clear_record(context_);
    const uint32_t sub = 0;
    // Slot 0 holds second, so this copies second into first. Both are 16 x 16. The copy matters
    // here for its side effect, the dropping of the cached bindings.
    ASSERT_EQ(ctx::copy_bound_rt_to_texture(&ctx_, first, 0, &sub), 0);
    ASSERT_EQ(calls("PSSetShaderResources").size(), 1u);
    // One call covers all 16 slots of the stage, although slot 2 alone had been filled.
    EXPECT_EQ(calls("PSSetShaderResources")[0].count, 16u);
    EXPECT_EQ(count("VSSetShaderResources") + count("GSSetShaderResources") + count("CSSetShaderResources"), 0u);
    EXPECT_EQ(bound().resources[1][2], nullptr);
    ctx::unbind_resources(&ctx_);
    // The record was not cleared in between, so a count still at 1 means that the second drop made
    // no call.
    EXPECT_EQ(count("PSSetShaderResources"), 1u);
}

// A new binding resets the context once, after binding: the context and its uniform record
// come out byte for byte as with the flush's own reset before the binding as well, and
// Direct3D is asked the same, for a colour target, a depth target alone and the display.
TEST_F(GsRenderTarget, ANewBindingEndsAsWithTheFlushResetBeforeIt)
{
    // The test saves, restores and compares the context as raw bytes, which is valid for trivially
    // copyable types only.
    static_assert(std::is_trivially_copyable_v<ctx>);
    const uint32_t first = rt(32, 32), second = rt(16, 8), sampled = rt(16, 16);
    const uint32_t d = depth(16, 8);
    // Handle 0 with a count of 1 asks for the display. The depth-alone case passes a count of 0
    // instead.
    const ctx::target_word_t display{0, 0};
    const ctx::target_word_t to_second{second, 0};
    struct Case {
        const char* name;
        const ctx::target_word_t* target;
        uint32_t count;
        cgs_depth* depth;
    };
    const Case cases[] = {{"colour", &to_second, 1, nullptr},
                          {"colour and depth", &to_second, 1, depth_of(d)},
                          {"depth alone", nullptr, 0, depth_of(d)},
                          {"display", &display, 1, nullptr}};
    for (const Case& k : cases) {
        // A bound target with state set on it: a sampled view, shaders, blend state, samplers.
        bind(first);
        ctx::set_texture(&ctx_, sampled, 2);
        // These fields are written past the setters, so the context differs from its reset state
        // in many places and a field the reset misses would show up in the byte comparison.
        ctx_.vs_id = 7;
        ctx_.state.blend_key = 0x1234;
        ctx_.samplers[1][3].word = 99;
        ctx_.topology = 4;
        // The uniform record is reached through a pointer, so a copy of the context does not
        // include its contents. It needs a snapshot of its own.
        std::vector<uint8_t> before(sizeof(ctx)), uniforms_before(sizeof(qel::gs::uniform_record_t));
        std::memcpy(before.data(), static_cast<const void*>(&ctx_), sizeof(ctx));
        std::memcpy(uniforms_before.data(), ctx_.uniforms, uniforms_before.size());
        // Puts the context and the uniforms back to the snapshot, binds with or without a flush
        // first, and returns the resulting bytes with a text of the Direct3D calls. Both runs thus
        // start from the same bytes. The text lists method, start and count, so two calls that
        // differ in another argument look alike.
        const auto end_state = [&](bool flush_reset) {
            std::memcpy(static_cast<void*>(&ctx_), before.data(), sizeof(ctx));
            std::memcpy(ctx_.uniforms, uniforms_before.data(), uniforms_before.size());
            kp_d3d11_clear_record(context_);
            if (flush_reset) ctx::flush_targets(&ctx_, false);
            ctx::set_render_targets(&ctx_, k.target, k.count, k.depth, 0);
            std::vector<uint8_t> out(sizeof(ctx) + uniforms_before.size());
            std::memcpy(out.data(), static_cast<const void*>(&ctx_), sizeof(ctx));
            std::memcpy(out.data() + sizeof(ctx), ctx_.uniforms, uniforms_before.size());
            std::vector<KP_D3D11_CALL> calls(4096);
            calls.resize(kp_d3d11_calls(context_, calls.data(), UINT(calls.size())));
            std::string asked;
            for (const KP_D3D11_CALL& call : calls)
                asked += std::string(call.method) + " " + std::to_string(call.start) + " " + std::to_string(call.count) + "\n";
            return std::make_pair(out, asked);
        };
        const auto once = end_state(false);
        auto twice = end_state(true);
        // The binding made after a flush finds nothing bound and counts no new binding.
        std::memcpy(static_cast<void*>(twice.first.data() + offsetof(ctx, stats)), &once.first[offsetof(ctx, stats)],
                    sizeof ctx_.stats);
        // Compared inside EXPECT_TRUE, so a failure prints the name of the case and not thousands
        // of bytes.
        EXPECT_TRUE(once.first == twice.first) << k.name;
        EXPECT_EQ(once.second, twice.second) << k.name;
        ctx::flush_targets(&ctx_);
    }
}

// The resets empty only what was written since the last one. Whichever setter wrote a texture
// slot of any stage, a read-only row or a geometry or compute sampler table, the next binding
// (a new one and the same one again) leaves the tables as the first binding left them.
TEST_F(GsRenderTarget, BindingsEmptyEveryTableWhicheverSetterWroteIt)
{
    const uint32_t first = rt(16, 16), second = rt(16, 16), sampled = rt(16, 16);
    // A snapshot of the tables a binding has to empty, with 6 stages of 16 textures, 8 read-only
    // views and 16 samplers. The copies are sized by these arrays, so their dimensions must match
    // those of the context's tables.
    struct Tables {
        uint32_t handles[6][16];
        const void* records[6][16];
        uint64_t ro_views[6][8];
        ctx::sampler_entry_t samplers[6][16];
        bool operator==(const Tables& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
    };
    const auto tables = [&] {
        Tables t;
        // operator== compares raw bytes, so everything is zeroed first, including any padding the
        // assignments below do not set.
        std::memset(&t, 0, sizeof t);
        std::memcpy(t.handles, ctx_.texture_handle, sizeof t.handles);
        std::memcpy(static_cast<void*>(t.records), ctx_.texture_record, sizeof t.records);
        std::memcpy(t.ro_views, ctx_.ro_view, sizeof t.ro_views);
        for (uint32_t s = 0; s < 6; ++s)
            for (uint32_t i = 0; i < 16; ++i) t.samplers[s][i] = {ctx_.samplers[s][i].word, ctx_.samplers[s][i].filter};
        return t;
    };
    // A binding must also spoil the record of applied samplers by setting bit 0x80 in each entry.
    // A word such as 0x24907, with low byte 0x07, has that bit clear and so cannot equal a spoiled
    // entry.
    const auto unmatchable = [&] {
        for (uint32_t s = 0; s < 6; ++s)
            for (uint32_t i = 0; i < 16; ++i)
                if (!(ctx_.applied_samplers[s][i].word & 0x80)) return false;
        return true;
    };
    bind(first);
    const Tables empty = tables();
    EXPECT_TRUE(unmatchable());
    // The same handle twice on purpose: the first round is a new binding, the second repeats it
    // and takes the path that keeps the targets. Both must empty the tables.
    for (const uint32_t target : {second, second}) {
        ctx::set_texture(&ctx_, sampled, 2);
        ctx::pipeline_block_t block{};
        block.mask = 0x10000 | 0x20000 | 0x40000 | 0x100000 | 0x200000 | 0x2000000;
        // Stages are numbered differently in a block and in the context. Row 3 of the block is the
        // compute stage, which becomes row 5 of texture_handle, as the assertion below checks.
        block.texture_handles[0][5] = sampled;   // VS
        block.texture_handles[2][1] = sampled;   // GS
        block.texture_handles[3][15] = sampled;  // CS
        block.sampler_words[2][4] = 0x24907;     // GS
        block.sampler_words[3][9] = 0x24907;     // CS
        block.ro_records[0][3] = qel::gs::tex_get(sampled)->resource;
        block.ro_views[0][3] = reinterpret_cast<uintptr_t>(qel::gs::tex_get(sampled)->resource->srv);
        ctx::apply_state(&ctx_, &block);
        // These assertions prove that the setters really wrote to the tables. Without them the
        // comparison after the binding could pass with nothing to empty.
        ASSERT_EQ(ctx_.texture_handle[5][15], sampled);
        ASSERT_NE(ctx_.ro_view[0][3], 0u);
        ASSERT_FALSE(tables() == empty);
        bind(target);
        EXPECT_TRUE(tables() == empty) << target;
        EXPECT_TRUE(unmatchable()) << target;
    }
}

TEST_F(GsRenderTarget, BindingRefusesMoreTargetsThanTheContextKeeps)
{
    std::vector<ctx::target_word_t> words;
    for (int i = 0; i < 8; ++i) words.push_back({rt(16, 16), 0});
    ctx::set_render_targets(&ctx_, words.data(), 8, nullptr, 0);
    // The request for eight targets is refused as a whole, not cut down to seven: no target is
    // recorded and Direct3D is not called.
    EXPECT_EQ(ctx_.target_count, 0);
    EXPECT_EQ(count("OMSetRenderTargets"), 0u);
    ctx::set_render_targets(&ctx_, words.data(), 7, nullptr, 0);
    EXPECT_EQ(ctx_.target_count, 7);
    // The count field of the blend key is three bits wide, so 7, the largest count accepted here,
    // just fits.
    EXPECT_EQ((ctx_.state.blend_key >> 59) & 7, 7u);
    KP_D3D11_DRAW b = bound();
    EXPECT_EQ(b.targets[6], rt_of(words[6].handle)->views[0].view);
    // A handle that is no render target binds nothing.
    const ctx::target_word_t wrong{depth(16, 16), 0};
    ctx::set_render_targets(&ctx_, &wrong, 1, nullptr, 0);
    // The seven targets bound before are gone as well: a failed lookup leaves the context with no
    // target, not with the previous ones.
    EXPECT_EQ(ctx_.target_count, 0);
}

TEST_F(GsRenderTarget, ViewportsClampTheirScissorsToTheTarget)
{
    bind(rt(1280, 720));
    // The four numbers are edges, left, top, right and bottom, not a size: the width is 2000 - 10
    // = 1990. The viewport may reach past the 1280 wide target. The scissor becomes the overlap of
    // both rectangles, from (10, 10) to (min(2000, 100), min(20, 100)) = (100, 20).
    const int32_t view[1][4] = {{10, 10, 2000, 20}};
    const int32_t scissor[1][4] = {{0, 0, 100, 100}};
    ctx::set_viewport(&ctx_, view, scissor, nullptr, 1);
    const int32_t expected[4] = {10, 10, 100, 20};
    EXPECT_EQ(std::memcmp(ctx_.scissors[0], expected, sizeof expected), 0);
    KP_D3D11_DRAW b = bound();
    EXPECT_EQ(b.scissors[0].right, 100);
    EXPECT_EQ(b.scissors[0].bottom, 20);
    EXPECT_EQ(b.viewports[0].Width, 1990.0f);
    EXPECT_EQ(ctx_.viewport_size[0], 1990.0f);

    // Two viewports without arrays cover the target; the other slots are zero.
    ctx::set_viewport(&ctx_, nullptr, nullptr, nullptr, 2);
    EXPECT_EQ(ctx_.viewport_count, 2u);
    EXPECT_EQ(ctx_.viewports[1][2], 1280);
    EXPECT_EQ(ctx_.viewports[2][2], 0);
    EXPECT_EQ(ctx_.scissors[3][3], 0);
    EXPECT_EQ(bound().viewport_count, 2u);
    // Five viewports exceed the context's four.
    ctx::set_viewport(&ctx_, nullptr, nullptr, nullptr, 5);
    // The call with five is ignored as a whole, so the two viewports set before remain.
    EXPECT_EQ(ctx_.viewport_count, 2u);

    // A viewport of zero size gives reciprocals of 0, and row 28 stays finite.
    const int32_t empty[1][4] = {{5, 5, 5, 9}};
    ctx::set_viewport(&ctx_, empty, nullptr, nullptr, 1);
    EXPECT_EQ(ctx_.viewport_size[2], 0.0f);
    EXPECT_EQ(ctx_.viewport_size[3], 0.25f);
    // Row 28 is found six rows further on, at index 34. Its second value is -2 / 4 for the height
    // of 4. The first is 2, where dividing by the zero width would have given infinity.
    const float* row28 = ctx_.uniforms->data[6 + 28];
    EXPECT_EQ(row28[0], 2.0f);
    EXPECT_EQ(row28[1], -0.5f);
    const float* row29 = ctx_.uniforms->data[6 + 29];
    // Row 29 describes the target and not the viewport, so it still holds 1280 and 1/720 while the
    // viewport is empty.
    EXPECT_EQ(row29[0], 1280.0f);
    EXPECT_EQ(row29[3], 1.0f / 720.0f);
}

TEST_F(GsRenderTarget, ClearsDropWhatTheTargetsCannotTake)
{
    const uint32_t colour = rt(32, 32, 0xFF00FF00);
    const uint32_t stencil = depth(32, 32, kRtD24S8);
    const uint32_t plain = depth(32, 32, kRtD32);
    cgs_depth* read_only = qel::gs::depth_create_read_only(plain, 0);
    // In the flags, 1 clears the colour to the value passed in, 2 clears depth, 4 clears stencil
    // and 8 clears each target to its own colour. 0xE is therefore 8 + 4 + 2. Depth and stencil
    // share one Direct3D call, and 0x9, with both colour bits set, still clears the target once.
    const struct {
        uint32_t target;
        cgs_depth* depth;
        uint32_t flags;
        uint64_t colour_clears, depth_clears;
    } cases[] = {
        {0, depth_of(stencil), 0x7, 0, 1},       // depth alone: depth and stencil only
        {colour, read_only, 0x2, 0, 0},          // read-only depth: nothing
        {colour, depth_of(plain), 0x4, 0, 0},    // no stencil
        {colour, depth_of(stencil), 0xE, 1, 1},  // own colours with depth and stencil
        {colour, depth_of(stencil), 0x7, 1, 1},  // one call for everything
        {colour, depth_of(stencil), 0x3, 1, 1},
        {colour, nullptr, 0x9, 1, 0},
    };
    for (const auto& c : cases) {
        bind(c.target, c.depth);
        kp_d3d11_clear_record(context_);
        // A planted id, so that the check for 0 below proves the clear reset the shaders even
        // where it cleared nothing.
        ctx_.vs_id = 3;
        ctx::clear(&ctx_, c.flags, 0x80FF0000, 1);
        EXPECT_EQ(count("ClearRenderTargetView"), c.colour_clears) << std::hex << c.flags;
        EXPECT_EQ(count("ClearDepthStencilView"), c.depth_clears) << std::hex << c.flags;
        EXPECT_EQ(ctx_.vs_id, 0u);  // the shaders are reset
    }
    ctx::flush_targets(&ctx_);
    cgs_depth::release(read_only);
}

TEST_F(GsRenderTarget, AResolveOfABoundTargetWaitsForTheNextBinding)
{
    const uint32_t source = rt(64, 64);
    const uint32_t dest = rt(64, 64);
    const uint32_t other = rt(64, 64);
    bind(source);
    kp_d3d11_clear_record(context_);
    // With a last argument of 0 the resolve is queued because its source is still bound and may
    // yet be drawn to. Bit 1, used below, makes the copy at once despite the binding.
    ctx::resolve(&ctx_, dest, source, 0, 0, 0);
    EXPECT_EQ(count("CopyResource"), 0u);
    ASSERT_EQ(ctx_.resolve_queue.count, 1u);
    EXPECT_EQ(ctx_.resolve_queue.capacity, 2u);
    ctx::resolve(&ctx_, other, source, 0, 0, 1);  // at once
    EXPECT_EQ(count("CopyResource"), 1u);
    // These two bring the queue to three entries, one more than its capacity of 2, so it has to
    // grow: 2 + 3/2 is 3 in whole numbers, rounded up to the even 4.
    for (int i = 0; i < 2; ++i) ctx::resolve(&ctx_, dest, source, 0, 0, 0);
    EXPECT_EQ(ctx_.resolve_queue.capacity, 4u);  // 2 + 3/2, even
    bind(other);
    // One immediate copy and the three queued ones. The new binding runs the queue and then frees
    // its storage.
    EXPECT_EQ(count("CopyResource"), 4u);
    EXPECT_EQ(ctx_.resolve_queue.count, 0u);
    EXPECT_EQ(ctx_.resolve_queue.entries, nullptr);
    // Bit 2 copies plainly, whatever is bound.
    ctx::resolve(&ctx_, dest, other, 0, 0, 4);
    EXPECT_EQ(count("CopySubresourceRegion"), 1u);
    // A context finalised with resolves still queued frees their storage (the leak check
    // of the run would see it otherwise).
    ctx::resolve(&ctx_, dest, other, 0, 0, 0);
    ASSERT_EQ(ctx_.resolve_queue.count, 1u);
    ctx::finalize(&ctx_);
    EXPECT_EQ(ctx_.resolve_queue.entries, nullptr);
    // TearDown still flushes and resets this context, so it has to be brought back to life after
    // finalize.
    ASSERT_EQ(ctx::initialize(&ctx_, context_), 1);
}

TEST_F(GsRenderTarget, CopiesBetweenBoundSlotsAndTextures)
{
    std::vector<ctx::target_word_t> words;
    for (int i = 0; i < 4; ++i) words.push_back({rt(16, 16), 0});
    ctx::set_render_targets(&ctx_, words.data(), 4, nullptr, 0);
    kp_d3d11_clear_record(context_);
    const uint32_t sub = 0;
    // The second byte of the selector is the slot, so 0x300 is slot 3. The texture named is the
    // one bound there, and copying it onto itself returns 1 without a call, in either direction.
    EXPECT_EQ(ctx::copy_bound_rt_to_texture(&ctx_, words[3].handle, 0x300, &sub), 1);
    EXPECT_EQ(ctx::copy_texture_to_bound_rt(&ctx_, words[3].handle, 0x300, &sub), 1);
    EXPECT_EQ(count("CopyResource"), 0u);
    EXPECT_EQ(ctx::copy_bound_rt_to_texture(&ctx_, words[0].handle, 0x700, &sub), E_FAIL);  // slot 7
    // Slot 5 is within the range of slots, but only 0 to 3 were filled.
    EXPECT_EQ(ctx::copy_bound_rt_to_texture(&ctx_, words[0].handle, 0x500, &sub), E_FAIL);  // empty slot
    const uint32_t outside = rt(16, 16);
    EXPECT_EQ(ctx::copy_bound_rt_to_texture(&ctx_, outside, 0x301, &sub), 0);
    EXPECT_EQ(count("CopyResource"), 1u);
    EXPECT_EQ(ctx::copy_texture_to_bound_rt(&ctx_, outside, 0x200, &sub), 0);
    EXPECT_EQ(count("CopyResource"), 2u);
}

TEST_F(GsRenderTarget, StateBlocksSkipTheBoundTargetButNotAReadOnlyDepth)
{
    const uint32_t colour = rt(32, 32);
    const uint32_t sampled = depth(32, 32);
    cgs_depth* read_only = qel::gs::depth_create_read_only(sampled, 0);
    ctx::pipeline_block_t block{};
    ctx::set_texture(&ctx_, colour, 0);
    ctx::set_texture(&ctx_, sampled, 1);
    // Captured while no target is bound, which is what the restore at the end brings back. The
    // block's mask gains 0x40000000 on top of the 0x80000 asked for, as the mark that targets were
    // saved too.
    ctx::capture_with_targets(&ctx_, &block, 0x80000);
    EXPECT_EQ(block.mask, 0x40080000u);
    bind(colour, read_only);
    EXPECT_TRUE(ctx::is_bound_target(&ctx_, colour));
    // Direct3D lets a depth buffer be sampled while it is bound through a read-only view, so this
    // texture does not count as a bound target. The colour target is being written and does, which
    // is why apply_state leaves slot 0 empty and fills slot 1.
    EXPECT_FALSE(ctx::is_bound_target(&ctx_, sampled));
    kp_d3d11_clear_record(context_);
    ctx::apply_state(&ctx_, &block);
    EXPECT_EQ(ctx_.texture_handle[1][0], 0u);
    EXPECT_EQ(ctx_.texture_handle[1][1], sampled);
    EXPECT_EQ(count("PSSetShaderResources"), 1u);
    // Restoring with targets binds the saved (empty) targets again.
    ctx::restore_with_targets(&ctx_, &block);
    EXPECT_EQ(ctx_.target_count, 0);
    ctx::flush_targets(&ctx_);
    cgs_depth::release(read_only);
}

TEST_F(GsRenderTarget, DepthArraysAndSliceOverlaps)
{
    const uint32_t array = keep(qel::gs::tex_create_array_depth(16, 16, 3, kRtD24S8, nullptr, kRtCategory15));
    ASSERT_NE(array, 0u);
    EXPECT_EQ(qel::gs::tex_get(array)->type(), uint32_t(qel::kTex2dArray));
    EXPECT_EQ(qel::gs::tex_get(array)->array_size(), 3u);
    EXPECT_EQ(depth_of(array)->array_size, 3u);
    const qel::csl_hash name("slice");
    // Slice 1, mip 0: the slice is counted from bit 8, as in the selectors of render targets.
    const uint32_t selector = 0x100;
    const uint32_t slice = keep(qel::gs::tex_create_overlap_depth(array, &selector, &name));
    ASSERT_NE(slice, 0u);
    const cgs_depth* d = depth_of(slice);
    // 0x800000 marks the overlap. 0x80000 and 0x10000 are the bits that an ordinary D24S8 depth
    // texture carries as well.
    EXPECT_EQ(d->flags, kRtCategory15 | 0x890000);
    EXPECT_EQ(d->source_slice, 0x100u);
    EXPECT_EQ(d->width, 16);
    EXPECT_EQ(cgs_depth::memory_size(d), 0u);  // the source owns the texture
    D3D11_DEPTH_STENCIL_VIEW_DESC v{};
    static_cast<ID3D11DepthStencilView*>(d->depth.view)->GetDesc(&v);
    EXPECT_EQ(v.Texture2DArray.FirstArraySlice, 1u);
    log_.clear();
    EXPECT_EQ(qel::gs::tex_create_overlap_depth(array, &selector, &name), 0u);
    EXPECT_NE(log_.text().find("qel::gs::tex_create_overlap_depth() depth 'slice' is already created\n"),
              std::string::npos);
    EXPECT_EQ(qel::gs::tex_create_overlap_depth(slice, &selector, nullptr), 0u);  // no overlap of an overlap
    // The slice binds as a depth target of its own.
    bind(0, depth_of(slice));
    EXPECT_EQ(bound().depth_view, d->depth.view);
    EXPECT_EQ(ctx_.depth_flags & 0x80000, 0x80000u);
}

TEST_F(GsRenderTarget, MultisampledTargetsResolveIntoTheirTextureAndReadBack)
{
    const uint32_t single = rt(16, 16);
    kp_d3d11_clear_record(context_);
    // A target with one sample has nothing to resolve, so the call must leave Direct3D alone.
    ctx::resolve_rt(context_, rt_of(single));
    EXPECT_EQ(count("ResolveSubresource") + count("CopyResource"), 0u);
    const uint32_t multi = rt(16, 16, 0, 4);
    ASSERT_NE(multi, 0u);
    EXPECT_EQ(rt_of(multi)->sample_desc & 0xFF, 4u);
    EXPECT_EQ((rt_of(multi)->views[0].layout >> 22) & 7, 2u);
    // A multisampled colour target 0 keeps multisampling on.
    bind(multi);
    EXPECT_EQ(ctx_.state.raster_key, 0xBFu);
    ctx::flush_targets(&ctx_);

    const uint32_t staging =
        keep(qel::gs::tex_create(qel::kTex2d, 16, 16, 1, 1, kRtBgra8, qel::kTexUsageStaging, nullptr, kRtCategory15, nullptr));
    ASSERT_NE(staging, 0u);
    const uint32_t sub = 0;
    kp_d3d11_clear_record(context_);
    EXPECT_EQ(ctx::copy_rt_to_readback(&ctx_, staging, single, &sub, &sub), 0);
    EXPECT_EQ(count("CopyResource"), 1u);
    // A staging texture cannot be multisampled and CopyResource needs equal sample counts, so the
    // four samples have to go through a resolve first. The single-sample target above was copied
    // directly.
    EXPECT_EQ(ctx::copy_rt_to_readback(&ctx_, staging, multi, &sub, &sub), 0);
    EXPECT_EQ(count("ResolveSubresource"), 1u);
    EXPECT_EQ(ctx::copy_rt_to_readback(&ctx_, single, multi, &sub, &sub), E_FAIL);  // not a staging texture
    // The destination is fine this time. The source fails, as a staging texture is no render
    // target.
    EXPECT_EQ(ctx::copy_rt_to_readback(&ctx_, staging, staging, &sub, &sub), E_FAIL);
}

TEST_F(GsRenderTarget, EmptyTextureSlotsTakeTheFirstTextureWhenAsked)
{
    const uint32_t first = rt(8, 8);
    // The fill uses handle 1, so the test relies on the first texture of a fresh table getting
    // that handle.
    ASSERT_EQ(first, 1u);
    const uint32_t target = rt(8, 8);
    ctx_.texture_handle[1][2] = target;
    bind(target, nullptr, 0x10000 | 0x400);  // keep shaders, fill the pixel stage
    EXPECT_EQ(ctx_.texture_handle[1][0], 1u);
    EXPECT_EQ(ctx_.texture_handle[1][15], 1u);
    EXPECT_EQ(ctx_.texture_handle[0][0], 0u);  // the vertex stage was not asked
    // The upper 16 bits are the pixel stage's texture slots, one bit each. They must all be marked
    // after the fill.
    EXPECT_EQ(ctx_.dirty[0] & 0xFFFF0000u, 0xFFFF0000u);
    EXPECT_EQ(bound().resources[1][3], qel::gs::tex_get(first)->resource->srv);
}

}  // namespace
