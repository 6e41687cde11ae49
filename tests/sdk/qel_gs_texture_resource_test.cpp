// Texture device records on the stand-in's device: creation limits and chains, packed data
// layout, views of a level or of a subresource, target views, whole-texture updates, and the
// device layer's sample word and format queries.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gs/qel_gs.h"
#include "gs/qel_gs_texture.h"
#include "tests/sdk/gs_tex_fixture.h"

namespace {

using gs_test::kBc1;
using gs_test::kR32f;
using gs_test::kRgba8;
using res = qel::gs_texture_resource;

constexpr uint32_t kSampled = qel::kTexUsageSampled;

// Tests take their records from fresh() and release none themselves. Blank records and those whose
// creation failed also go through release_views in TearDown.
class GsTextureResource : public gs_test::TexFixture {
protected:
    // The records let go of their device objects before the base fixture's own TearDown runs.
    void TearDown() override
    {
        for (res* r : made_) res::release_views(r);
        gs_test::TexFixture::TearDown();
    }
    // Each record is a separate heap allocation, so a returned pointer stays valid when records_
    // grows. Inserting at the front keeps made_ newest first: a view made after its source is
    // released before it.
    res* fresh()
    {
        records_.emplace_back(new res{});
        made_.insert(made_.begin(), records_.back().get());  // views first, textures last
        return records_.back().get();
    }
    std::vector<std::unique_ptr<res>> records_;
    std::vector<res*> made_;
};

TEST_F(GsTextureResource, ChainsLimitsAndPreconditions)
{
    struct Case {
        uint32_t w, h, mips, expected;
    };
    // A request of 0 asks for the whole chain, one level per halving of the larger side: 300
    // halves eight times down to 1, which gives 9 levels. A request of 4 stops there.
    for (const Case& c : {Case{256, 256, 0, 9}, Case{256, 256, 4, 4}, Case{300, 20, 0, 9}, Case{1, 1, 0, 1}}) {
        res* r = fresh();
        ASSERT_EQ(res::create_2d(r, nullptr, c.w, c.h, c.mips, kRgba8, kSampled, 0), S_OK);
        EXPECT_EQ(r->mips(), c.expected) << c.w << "x" << c.h;
        // The size word stores sizes minus one, width in bits 0 to 13 and height in bits 14 to 27,
        // so 16384 is the largest side it can hold.
        EXPECT_EQ(r->size_word & 0x3FFF, c.w - 1);
        EXPECT_EQ((r->size_word >> 14) & 0x3FFF, c.h - 1);
        EXPECT_EQ((r->flags >> 18) & 3, 2u);
    }
    // 400 cubes are 2400 slices; 341 cubes are 2046.
    EXPECT_EQ(res::create_cube_array(fresh(), nullptr, 8, 8, 400, 1, kRgba8, kSampled, 0), E_INVALIDARG);
    res* cubes = fresh();
    // Direct3D 11 allows 2048 slices in an array and a cube takes six. 342 cubes would need 2052,
    // so 341 is the largest count that fits. The record counts cubes, not faces.
    ASSERT_EQ(res::create_cube_array(cubes, nullptr, 8, 8, 341, 1, kRgba8, kSampled, 0), S_OK);
    EXPECT_EQ(cubes->array_size(), 341u);
    EXPECT_EQ(cubes->depth, 341u);

    const uint32_t texel = 0;
    // Each refused call gets its own fresh record, so the error comes from the arguments and not
    // from a record already in use.
    EXPECT_EQ(res::create_2d(fresh(), nullptr, 4, 4, 1, kRgba8, qel::kTexUsageStaging, 0), E_INVALIDARG);  // no shader bit
    EXPECT_EQ(res::create_staging_2d(fresh(), nullptr, 4, 4, 1, kRgba8, kSampled, 0), E_INVALIDARG);
    // An array of one slice is refused; create_2d makes such a texture.
    EXPECT_EQ(res::create_2d_array(fresh(), nullptr, 4, 4, 1, 1, kRgba8, kSampled, 0), E_INVALIDARG);
    EXPECT_EQ(res::create_3d(fresh(), nullptr, 4, 4, 4, 1, kRgba8, qel::kTexUsageTarget, 0), E_INVALIDARG);
    EXPECT_EQ(res::create_2d(fresh(), nullptr, 0, 4, 1, kRgba8, kSampled, 0), E_INVALIDARG);
    EXPECT_EQ(res::create_2d(fresh(), nullptr, 16385, 4, 1, kRgba8, kSampled, 0), E_INVALIDARG);
    // 2048 is the Direct3D 11 limit for each side of a volume, depth included.
    EXPECT_EQ(res::create_3d(fresh(), nullptr, 4, 4, 2049, 1, kRgba8, kSampled, 0), E_INVALIDARG);
    EXPECT_EQ(res::create_2d(fresh(), nullptr, 4, 4, 1, 0x0612162D, kSampled, 0), E_INVALIDARG);  // depth format
    EXPECT_EQ(res::create_2d(fresh(), nullptr, 4, 4, 1, kRgba8, 0x801, 0), E_INVALIDARG);       // immutable, no data
    // One byte past an aligned uint32_t is misaligned for texel data. Creation answers with
    // E_POINTER here, not with the E_INVALIDARG of the other refusals.
    EXPECT_EQ(res::create_2d(fresh(), reinterpret_cast<const uint8_t*>(&texel) + 1, 1, 1, 1, kRgba8, kSampled, 0),
              E_POINTER);
    res* twice = fresh();
    ASSERT_EQ(res::create_2d(twice, nullptr, 4, 4, 1, kRgba8, kSampled, 0), S_OK);
    // A record in use is not overwritten, so the texture it holds is not lost; the caller gets a
    // distinct error code.
    EXPECT_EQ(res::create_2d(twice, nullptr, 4, 4, 1, kRgba8, kSampled, 0), CO_E_ALREADYINITIALIZED);
}

TEST_F(GsTextureResource, PackedDataLaysOutSlicesOfLevels)
{
    // A block-compressed 10 x 10 level is 3 x 3 blocks of 8 bytes.
    D3D11_SUBRESOURCE_DATA e[4];
    // Only addresses and pitches are compared, so one byte is enough as a base. The pointers
    // written to the entries lead past it and must not be read.
    const uint8_t base[1] = {};
    EXPECT_EQ(res::fill_subresources(e, base, 10, 10, 1, 1, 1, kBc1, 2), 72u);
    EXPECT_EQ(e[0].SysMemPitch, 24u);
    EXPECT_EQ(e[0].SysMemSlicePitch, 0u);
    // Two slices of two levels of 4 x 2 floats: 32 + 8 bytes per slice.
    EXPECT_EQ(res::fill_subresources(e, base, 4, 2, 1, 2, 2, kR32f, 2), 80u);
    EXPECT_EQ(static_cast<const uint8_t*>(e[1].pSysMem) - base, 32);
    EXPECT_EQ(static_cast<const uint8_t*>(e[2].pSysMem) - base, 40);
    EXPECT_EQ(e[1].SysMemPitch, 8u);
    // One-dimensional data has no pitches; volumes a depth pitch.
    EXPECT_EQ(res::fill_subresources(e, base, 8, 1, 1, 1, 1, kR32f, 1), 32u);
    EXPECT_EQ(e[0].SysMemPitch, 0u);
    // A depth slice is 4 * 4 texels of 4 bytes, 64 in all, and four of them make 256.
    EXPECT_EQ(res::fill_subresources(e, base, 4, 4, 4, 1, 1, kR32f, 3), 256u);
    EXPECT_EQ(e[0].SysMemSlicePitch, 64u);
}

TEST_F(GsTextureResource, LevelViewsAndSubresourceViews)
{
    res* t = fresh();
    ASSERT_EQ(res::create_2d(t, nullptr, 256, 128, 0, kRgba8, kSampled, 0x5A000000u), S_OK);
    res* level = fresh();
    ASSERT_EQ(res::create_level_view(level, t, 2, kRgba8, false), S_OK);
    // The size word describes the level shown, 256 >> 2 by 128 >> 2, while width and height keep
    // the sizes of the source's top level.
    EXPECT_EQ((level->size_word & 0x3FFF) + 1, 64u);
    EXPECT_EQ(((level->size_word >> 14) & 0x3FFF) + 1, 32u);
    EXPECT_EQ(level->width, 256u);
    EXPECT_EQ(level->height, 128u);
    // Bit 30 of the layer word marks a record that shows a single level; the full view below
    // leaves it clear.
    EXPECT_TRUE((level->layer_word >> 30) & 1);
    EXPECT_EQ((level->flags >> 16) & 0xFF, uint32_t(qel::kViewKind2d));
    // The top byte given when the texture was created is carried over to the view, whose own call
    // does not pass it.
    EXPECT_EQ(level->flags >> 24, 0x5Au);
    EXPECT_EQ(level->resource, t->resource);
    // The chain of a 256 wide texture has levels 0 to 8, so 8 is the last one accepted.
    EXPECT_EQ(res::create_level_view(fresh(), t, 8, kRgba8, false), S_OK);
    EXPECT_EQ(res::create_level_view(fresh(), t, 9, kRgba8, false), E_INVALIDARG);  // past the chain
    EXPECT_EQ(res::create_level_view(fresh(), t, 0x100, kRgba8, false), E_INVALIDARG);
    EXPECT_EQ(res::create_full_view(fresh(), t, kR32f, false), E_INVALIDARG);  // another family
    res* whole = fresh();
    ASSERT_EQ(res::create_full_view(whole, t, 0x0110CD9D, false), S_OK);  // the sRGB view of the family
    EXPECT_EQ(whole->size_word, t->size_word);
    EXPECT_FALSE((whole->layer_word >> 30) & 1);
    D3D11_SHADER_RESOURCE_VIEW_DESC d{};
    whole->srv->GetDesc(&d);
    // DXGI format 29 is R8G8B8A8_UNORM_SRGB: the view's format follows the word passed in, not the
    // one the texture was created with.
    EXPECT_EQ(d.Format, DXGI_FORMAT(29));
    EXPECT_EQ(d.Texture2D.MipLevels, 9u);

    // A cube's faces as slices of a 2D array.
    res* cube = fresh();
    ASSERT_EQ(res::create_cube(cube, nullptr, 8, 8, 1, kRgba8, kSampled, 0), S_OK);
    res* face = fresh();
    // The face number sits at bit 24 here, whereas create_target_level_view and map take their
    // slice at bit 8. The last argument asks for the array form; with false, the cube below stays
    // a cube.
    ASSERT_EQ(res::create_level_view(face, cube, 3u << 24, kRgba8, true), S_OK);
    face->srv->GetDesc(&d);
    EXPECT_EQ(d.ViewDimension, D3D11_SRV_DIMENSION_TEXTURE2DARRAY);
    EXPECT_EQ(d.Texture2DArray.FirstArraySlice, 3u);
    EXPECT_EQ(d.Texture2DArray.ArraySize, 1u);
    EXPECT_EQ((face->flags >> 16) & 0xFF, uint32_t(qel::kViewKind2dArray));
    res* as_cube = fresh();
    ASSERT_EQ(res::create_full_view(as_cube, cube, kRgba8, false), S_OK);
    EXPECT_EQ((as_cube->flags >> 16) & 0xFF, uint32_t(qel::kViewKindCube));

    // Subresource views: the level's size, the source's chain.
    res* wide = fresh();
    ASSERT_EQ(res::create_2d(wide, nullptr, 256, 64, 0, kRgba8, kSampled, 0), S_OK);
    // Level 8 tests the lower bound: 64 >> 8 is 0, yet the view must report a height of 1.
    for (uint32_t mip : {2u, 8u}) {
        res* v = fresh();
        ASSERT_EQ(v->create_subresource_view(wide, mip), S_OK);
        const uint32_t w = (v->size_word & 0x3FFF) + 1, h = ((v->size_word >> 14) & 0x3FFF) + 1;
        EXPECT_EQ(w, mip == 2 ? 64u : 1u);
        EXPECT_EQ(h, mip == 2 ? 16u : 1u);
        EXPECT_EQ(v->mips(), 9u);
        EXPECT_TRUE((v->layer_word >> 30) & 1);
        EXPECT_EQ((v->flags >> 16) & 0xFF, 0x4Bu);
    }
    res* volume = fresh();
    ASSERT_EQ(res::create_3d(volume, nullptr, 4, 4, 4, 1, kRgba8, kSampled, 0), S_OK);
    EXPECT_EQ(fresh()->create_subresource_view(volume, 0), E_INVALIDARG);
    // The source here is itself a view of one level, and such a record is refused.
    EXPECT_EQ(fresh()->create_subresource_view(level, 0), E_INVALIDARG);

    // Writable textures carry their unordered-access view and kind code.
    res* rw = fresh();
    ASSERT_EQ(rw->create_rw_2d(nullptr, 16, 16, kRgba8, qel::kTexUsageReadWrite), S_OK);
    EXPECT_NE(rw->uav, nullptr);
    EXPECT_EQ((rw->flags >> 16) & 0xFF, 0x0Bu);
    EXPECT_EQ(fresh()->create_rw_2d(nullptr, 16, 16, kRgba8, kSampled), E_INVALIDARG);  // no bit 15
    res* rw_sub = fresh();
    ASSERT_EQ(rw_sub->create_subresource_view(rw, 0), S_OK);
    EXPECT_NE(rw_sub->uav, nullptr);
}

TEST_F(GsTextureResource, TargetViewsShowOneLevel)
{
    res* t = fresh();
    ASSERT_EQ(res::create_2d_array(t, nullptr, 32, 32, 3, 0, kRgba8, qel::kTexUsageTarget, 0), S_OK);
    res* v = fresh();
    // The selector holds level 1 in its low byte and slice 2 from bit 8. The result of 0 proves
    // nothing, as the failing call below also returns it, so the view pointer has to be checked.
    EXPECT_EQ(res::create_target_level_view(v, t, 1 | 2u << 8, kRgba8), 0);
    ASSERT_NE(v->srv, nullptr);
    D3D11_SHADER_RESOURCE_VIEW_DESC d{};
    v->srv->GetDesc(&d);
    EXPECT_EQ(d.ViewDimension, D3D11_SRV_DIMENSION_TEXTURE2DARRAY);
    EXPECT_EQ(d.Texture2DArray.MostDetailedMip, 1u);
    EXPECT_EQ(d.Texture2DArray.MipLevels, 1u);
    EXPECT_EQ(d.Texture2DArray.FirstArraySlice, 2u);
    res* full = fresh();
    EXPECT_EQ(res::create_target_full_view(full, t, kRgba8), 0);
    full->srv->GetDesc(&d);
    // Even the full target view shows one level, though the texture has six; it covers all the
    // slices.
    EXPECT_EQ(d.Texture2DArray.MipLevels, 1u);
    EXPECT_EQ(d.Texture2DArray.ArraySize, 3u);
    // Outside the texture: nothing made; the render-target entries answer 0 all the same.
    res* none = fresh();
    // Slices run from 0 to 2, so slice 3 is outside. The failed call leaves the record blank,
    // which lets the depth call reuse it.
    EXPECT_EQ(res::create_target_level_view(none, t, 3u << 8, kRgba8), 0);
    EXPECT_EQ(none->srv, nullptr);
    EXPECT_EQ(res::create_depth_level_view(none, t, 3u << 8, kRgba8), E_INVALIDARG);
    res* empty = fresh();
    EXPECT_EQ(res::create_depth_full_view(fresh(), empty, kRgba8), E_INVALIDARG);
}

TEST_F(GsTextureResource, AWholeTextureUpdateReplacesEverySubresource)
{
    res* t = fresh();
    // The packed floats 1 to 10 fall out as 1 to 4 and 5 for slice 0, then 6 to 9 and 10 for slice
    // 1. The last value therefore identifies level 1 of slice 1.
    ASSERT_EQ(res::create_2d_array(t, nullptr, 2, 2, 2, 2, kR32f, kSampled, 0), S_OK);  // 2 slices of 2x2 + 1x1
    std::vector<float> packed(10);
    for (size_t i = 0; i < packed.size(); ++i) packed[i] = float(i + 1);
    // Clearing the record keeps calls made during creation out of the count, leaving one upload
    // for each of 2 slices times 2 levels.
    kp_d3d11_clear_record(context_);
    ASSERT_EQ(res::update(t, context_, 0xFFFF00u, packed.data()), 0);
    EXPECT_EQ(count("UpdateSubresource"), 4u);
    // Read slice 1, level 1 back through a staging copy.
    res* staging = fresh();
    // CopyResource needs matching dimensions and chains, so the staging array repeats the
    // texture's sizes, slices and levels.
    ASSERT_EQ(res::create_staging_2d_array(staging, nullptr, 2, 2, 2, 2, kR32f, qel::kTexUsageStaging, 0), S_OK);
    context_->CopyResource(staging->resource, t->resource);
    uint32_t row = 0, depth = 0;
    const float* p = static_cast<const float*>(res::map(staging, context_, 1 | 1u << 8, 0x49, &row, &depth));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, 10.0f);
    // Unmap wants the Direct3D index, which is level plus slice times levels: 1 + 1 * 2 = 3. The
    // selector has to be converted first.
    context_->Unmap(staging->resource, staging->subresource(1 | 1u << 8));
    EXPECT_EQ(staging->subresource(1 | 1u << 8), 3u);
}

TEST(GsSampleWord, CountsCoverageAndVendors)
{
    qel::gs::detach();
    qel::gs::attach(nullptr);
    qel::gs::shared_state* s = qel::gs::current_state();
    struct Case {
        uint32_t vendor, request, expected;
    };
    // The low byte of a request is the sample count, with a second value above it. Counts 0 and 1
    // both give plain 1. With count 4, a second value of 3 becomes 8 for two vendors and all ones
    // for 0x8086, while a request already all ones is kept. With count 2, the value 33 comes back
    // as 2.
    for (const Case& c : {Case{0x10DE, 4 | 3u << 8, 4 | 8u << 8}, Case{0x1002, 4 | 3u << 8, 4 | 8u << 8},
                          Case{0x8086, 4 | 3u << 8, 4 | 0xFFFFFFu << 8}, Case{0x10DE, 4 | 0xFFFFFFu << 8, 4 | 0xFFFFFFu << 8},
                          Case{0x10DE, 8 | 1u << 8, 8 | 8u << 8}, Case{0x10DE, 1 | 3u << 8, 1},
                          Case{0x10DE, 0, 1}, Case{0x10DE, 2 | 33u << 8, 2 | 2u << 8}}) {
        s->adapter_vendor = c.vendor;
        EXPECT_EQ(vemo::make_sample_desc(c.request), c.expected) << std::hex << c.vendor << " " << c.request;
    }
    // The vendor lives in shared state, so it is put back to 0 before detaching.
    s->adapter_vendor = 0;
    qel::gs::detach();
}

TEST_F(GsTextureResource, FormatQueriesOfTheDevice)
{
    EXPECT_TRUE(vemo::format_support(kRgba8) & D3D11_FORMAT_SUPPORT_RENDER_TARGET);
    EXPECT_EQ(vemo::format_support(0), 0u);
    EXPECT_EQ(vemo::multisample_quality(kRgba8, 4), 16);
    // A single sample gives 0, which is a valid answer; a format or count that cannot be used
    // gives -1. Callers have to test the sign, not compare with zero.
    EXPECT_EQ(vemo::multisample_quality(kRgba8, 1), 0);
    EXPECT_EQ(vemo::multisample_quality(kBc1, 4), -1);
    EXPECT_EQ(vemo::multisample_quality(kRgba8, 0), -1);
}

}  // namespace
