// Blend, sampler, rasterizer and depth-stencil descriptors and their caches, the context's
// state resets, and the device-layer target utilities.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "gs/qel_gs.h"
#include "tests/sdk/gs_context_fixture.h"

namespace {

using gs_test::ContextFixture;
using ctx = qel::cgs_device_context;

// State keys, packed 64-bit words, are turned into D3D11 descriptors and checked field by field,
// and the caches behind them are checked to hand back one node per key. Blend and sampler keys go
// through the cache and are read back from the created D3D object, while rasterizer and depth keys
// are also decoded directly, without a device object. The later tests cover the keys a context
// reset picks from its depth flags and colour view, and the calls the target utilities leave in
// the device's record. Expected assertions are found by their text in the fixture's log, which is
// cleared before such a step.
class GsPipelineState : public ContextFixture {
protected:
    // A missing node or state object leaves the descriptor zeroed, so a failed creation shows up
    // as wrong field values in the caller instead of a null access.
    D3D11_BLEND_DESC blend(uint64_t key)
    {
        D3D11_BLEND_DESC d{};
        qel::cgs_blend_state* e = qel::gs::blend_state_get(key);
        EXPECT_NE(e, nullptr);
        if (e && e->device_state->state) e->device_state->state->GetDesc(&d);
        return d;
    }
    D3D11_SAMPLER_DESC sampler(uint64_t key)
    {
        D3D11_SAMPLER_DESC d{};
        qel::cgs_sampler_state* e = qel::gs::sampler_state_get(key);
        EXPECT_NE(e, nullptr);
        if (e && e->device_state.state) e->device_state.state->GetDesc(&d);
        return d;
    }
};

TEST_F(GsPipelineState, BlendDescriptors)
{
    const D3D11_BLEND_DESC d = blend(qel::gs::kDefaultBlendKey);
    EXPECT_EQ(d.RenderTarget[0].BlendEnable, 0);
    EXPECT_EQ(d.RenderTarget[0].SrcBlend, 2u);   // ONE
    EXPECT_EQ(d.RenderTarget[0].DestBlend, 1u);  // ZERO
    EXPECT_EQ(d.RenderTarget[0].RenderTargetWriteMask, 15u);
    EXPECT_EQ(d.RenderTarget[1].RenderTargetWriteMask, 0u);  // beyond the count: not written
    // Read in the member order of D3D11_RENDER_TARGET_BLEND_DESC, the arguments say: disabled,
    // ONE, ZERO, ADD for colour, the same three for alpha, and write mask 15.
    EXPECT_EQ(vemo::make_blend_word(0, 2, 1, 1, 2, 1, 1, 15), vemo::kDefaultBlendWord);
    EXPECT_EQ(qel::gs::blend_state_get(qel::gs::kDefaultBlendKey), qel::gs::blend_state_get(qel::gs::kDefaultBlendKey));

    // Layout 3, six targets: 0-3 their own colour and alpha presets, 4 and 5 repeat target 0.
    const uint64_t mode3 = uint64_t(3) << 57 | uint64_t(6) << 59 | uint64_t(0x12) << 32 | uint64_t(0x34) << 40 |
                           0xF4F3F2F1ull;
    // Each target has one byte in the low 32 bits, with its colour preset in the low nibble and
    // its write mask in the high one: 0xF1 is preset 1, mask 15. Alpha presets are nibbles from
    // bit 32 up, so 0x12 gives target 0 preset 2 and target 1 preset 1, and 0x34 gives target 2
    // preset 4 and target 3 preset 3. The 6 at bit 59 is the target count, which is why target 6
    // keeps a zero mask.
    const D3D11_BLEND_DESC m = blend(mode3);
    EXPECT_EQ(m.RenderTarget[0].SrcBlend, 5u);        // preset 1 colour
    EXPECT_EQ(m.RenderTarget[0].SrcBlendAlpha, 5u);   // alpha preset 2: SRC_ALPHA, ONE
    EXPECT_EQ(m.RenderTarget[0].DestBlendAlpha, 2u);
    EXPECT_EQ(m.RenderTarget[1].DestBlendAlpha, 6u);  // alpha preset 1
    EXPECT_EQ(m.RenderTarget[3].SrcBlendAlpha, 7u);   // alpha preset 3: DEST_ALPHA
    EXPECT_EQ(m.RenderTarget[4].SrcBlend, m.RenderTarget[0].SrcBlend);
    EXPECT_EQ(m.RenderTarget[5].DestBlendAlpha, m.RenderTarget[0].DestBlendAlpha);
    EXPECT_EQ(m.RenderTarget[6].RenderTargetWriteMask, 0u);

    // Presets 12, 13 and 15 are reported and read as preset 0; a count of 0 fails in the device.
    log_.clear();
    const D3D11_BLEND_DESC undefined = blend(uint64_t(1) << 59 | 0xF0 | 13);
    EXPECT_EQ(undefined.RenderTarget[0].BlendEnable, 0);
    EXPECT_NE(log_.text().find("qel_gs_private(88): (ASSERT)"), std::string::npos);
    log_.clear();
    // With no count at bit 59 the lookup still returns a node, but its state pointer is null. Code
    // that uses a node must therefore test the state as well as the node.
    qel::cgs_blend_state* none = qel::gs::blend_state_get(0xF0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->device_state->state, nullptr);
    EXPECT_NE(log_.text().find("qel_gs_blend_state(104): (ASSERT)"), std::string::npos);
}

TEST_F(GsPipelineState, SamplerDescriptorsAndTheirSortedList)
{
    // In D3D11 terms the default is trilinear filtering (0x15), WRAP addressing and comparison
    // NEVER.
    const D3D11_SAMPLER_DESC d = sampler(qel::gs::kDefaultSamplerKey);
    EXPECT_EQ(d.Filter, 0x15u);
    EXPECT_EQ(d.AddressU, 1u);
    EXPECT_EQ(d.AddressW, 1u);
    EXPECT_EQ(d.ComparisonFunc, 1u);
    EXPECT_EQ(d.MinLOD, 0.0f);
    EXPECT_EQ(d.MaxLOD, 15.0f);
    // Replaces the four-bit comparison field at bits 17-20 with 4, LESS_EQUAL. A real comparison
    // turns the filter into its comparison form by adding 0x80, 0x15 to 0x95, and key bit 4 adds
    // the anisotropic 0x40 on top, giving 0xD5.
    const uint64_t less_equal = (qel::gs::kDefaultSamplerKey & ~(uint64_t(15) << 17)) | uint64_t(4) << 17;
    EXPECT_EQ(sampler(less_equal).Filter, 0x95u);
    EXPECT_EQ(sampler(less_equal | 0x10).Filter, 0xD5u);
    // A field value of 15 at bit 21 reads back as 16, the highest anisotropy D3D11 accepts.
    EXPECT_EQ(sampler((qel::gs::kDefaultSamplerKey | 0x10) | uint64_t(15) << 21).MaxAnisotropy, 16u);

    // Descending inserts keep the list sorted; capacity 4, 8, 12, 20, 32, 48.
    qel::gs::array_t& list = qel::gs::current_state()->sampler_registry;
    // The descriptors looked up above must go first, or the capacity sequence would not start at
    // 4.
    qel::gs::sampler_state_clear();
    std::vector<uint32_t> capacities;
    // Counting down makes each new key smaller than those before it, so every insert lands at the
    // front and moves the rest. The capacities fit growth by half, rounded up to a multiple of
    // four: 12 gives 18, hence 20.
    for (uint32_t i = 40; i > 0; --i) {
        qel::gs::sampler_state_get(qel::gs::kDefaultSamplerKey + (uint64_t(i) << 32));
        if (capacities.empty() || capacities.back() != list.capacity) capacities.push_back(list.capacity);
    }
    const auto* e = static_cast<const qel::gs::sampler_entry_t*>(list.entries);
    // Strictly less, so a duplicate entry fails here as well as a misplaced one.
    for (uint32_t i = 1; i < list.count; ++i) EXPECT_LT(e[i - 1].descriptor, e[i].descriptor);
    EXPECT_EQ(capacities, (std::vector<uint32_t>{4, 8, 12, 20, 32, 48}));
    EXPECT_EQ(list.capacity, 48u);
}

TEST_F(GsPipelineState, RasterizerAndDepthDescriptors)
{
    D3D11_RASTERIZER_DESC r{};
    qel::gs::rasterizer_desc(0x9F, &r);
    EXPECT_EQ(r.FillMode, 3u);
    EXPECT_EQ(r.CullMode, 3u);
    EXPECT_EQ(r.FrontCounterClockwise, 1);
    EXPECT_EQ(r.DepthClipEnable, 1);
    EXPECT_EQ(r.ScissorEnable, 1);
    EXPECT_EQ(r.MultisampleEnable, 0);
    // The low byte is 0x9F again. Bits 8-31 hold the depth bias as a signed 24-bit number, so
    // 0xFFFFFF must be sign-extended to -1. The two top fields are the upper halves of floats:
    // 0xBF00 is -0.5f (0xBF000000) for the clamp and 0x3F80 is 1.0f (0x3F800000) for the slope.
    // Bias floats that need their low 16 mantissa bits cannot be represented exactly.
    qel::gs::rasterizer_desc(0x3F80BF00FFFFFF9Full, &r);
    EXPECT_EQ(r.DepthBias, -1);
    EXPECT_EQ(r.SlopeScaledDepthBias, 1.0f);
    EXPECT_EQ(r.DepthBiasClamp, -0.5f);
    EXPECT_EQ(qel::gs::rasterizer_key(3, 3, 0, -1, -0.5f, 1.0f), 0x3F80BF00FFFFFF9Full);

    D3D11_DEPTH_STENCIL_DESC d{};
    // These are D3D11 enumeration values: write mask ALL, depth function LESS, stencil function
    // ALWAYS and stencil operation KEEP.
    qel::gs::depth_state_desc(qel::gs::kNodeDepthKey, &d);
    EXPECT_EQ(d.DepthEnable, 1);
    EXPECT_EQ(d.DepthWriteMask, 1u);
    EXPECT_EQ(d.DepthFunc, 2u);
    EXPECT_EQ(d.StencilEnable, 0);
    EXPECT_EQ(d.StencilReadMask, 0xFF);
    EXPECT_EQ(d.BackFace.StencilFunc, 8u);
    EXPECT_EQ(d.FrontFace.StencilPassOp, 1u);
    EXPECT_EQ(qel::gs::depth_state_key(1, 1, 2, 0, 0xFF, 0xFF, 1, 1, 1, 8, 1, 1, 1, 8, 0, 0), qel::gs::kNodeDepthKey);

    // Same descriptor, same node; bit 6 and bits 24-31 make distinct nodes.
    qel::cgs_depth_state* a = qel::gs::depth_state_get(qel::gs::kNodeDepthKey);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a->state, nullptr);
    EXPECT_EQ(qel::gs::depth_state_get(qel::gs::kNodeDepthKey), a);
    EXPECT_NE(qel::gs::depth_state_get(qel::gs::kNodeDepthKey | 0x40), a);
    EXPECT_NE(qel::gs::depth_state_get(qel::gs::kNodeDepthKey | 0x7F000000), a);
    EXPECT_EQ(qel::gs::rasterizer_state_get(0x9F), qel::gs::rasterizer_state_get(0x9F));
}

// The rasterizer, blend and depth-stencil nodes keep their links first: the right link word
// carries the displacement 0 back to the node, and a search reads each node's key where it lies,
// whatever a host has written into those bits.
TEST_F(GsPipelineState, StateRegistriesLinkWithTheirDisplacementAndFindEveryKey)
{
    // The first three keys run in one direction, 0x9F, 0x9E, 0x8F, so in a tree of their own they
    // already force an AVL rotation. The fourth differs from the first only above bit 7, which a
    // search comparing too few bits would miss.
    const uint64_t raster_keys[] = {0x9F, 0x9E, 0x8F, 0x3F80BF00FFFFFF9Full, 0x1F, 0x97, 0x9B};
    const uint64_t depth_keys[] = {qel::gs::kNodeDepthKey, qel::gs::kDefaultDepthKey, qel::gs::kNodeDepthKey | 0x40,
                                   qel::gs::kNodeDepthKey | 0x7F000000, qel::gs::kDefaultDepthKey & ~1ull};
    const uint64_t blend_keys[] = {qel::gs::kDefaultBlendKey, qel::gs::kDefaultBlendKey | 1};
    // The lambdas turn a null node into a null link, so a failed lookup is reported with its key
    // by the assertion below.
    const auto raster = [](uint64_t k) { auto* n = qel::gs::rasterizer_state_get(k); return n ? &n->link : nullptr; };
    const auto depth = [](uint64_t k) { auto* n = qel::gs::depth_state_get(k); return n ? &n->link : nullptr; };
    const auto blend = [](uint64_t k) { auto* n = qel::gs::blend_state_get(k); return n ? &n->link : nullptr; };
    std::vector<std::pair<uint64_t, const qel::avl_link*>> made;
    for (uint64_t k : raster_keys) made.emplace_back(k, raster(k));
    for (uint64_t k : depth_keys) made.emplace_back(k, depth(k));
    for (uint64_t k : blend_keys) made.emplace_back(k, blend(k));
    // Checked in a loop of its own because a failing ASSERT leaves the test, and here no link word
    // has been altered yet.
    for (const auto& [key, link] : made) ASSERT_NE(link, nullptr) << std::hex << key;
    for (const auto& [key, link] : made) {
        // The top 16 bits of the link word are the signed displacement. Each link is checked
        // before its own tag is overwritten; a search that trusted the new value 8 would look for
        // the node eight bytes away.
        EXPECT_EQ(int16_t(qel::avl::tag(link->right)), 0) << std::hex << key;
        // A host that writes its own side bits into a link word moves no search.
        const_cast<qel::avl_link*>(link)->right |= 0x0008ull << 48;
    }
    // One index runs through the three loops, so they must visit the keys in the order in which
    // the vector was filled.
    size_t i = 0;
    for (uint64_t k : raster_keys) EXPECT_EQ(raster(k), made[i++].second) << std::hex << k;
    for (uint64_t k : depth_keys) EXPECT_EQ(depth(k), made[i++].second) << std::hex << k;
    for (uint64_t k : blend_keys) EXPECT_EQ(blend(k), made[i++].second) << std::hex << k;
    // Keeps the low 48 bits, the pointer itself, and puts back the zero tag checked above.
    for (const auto& [key, link] : made) const_cast<qel::avl_link*>(link)->right &= 0xFFFFFFFFFFFFull;
}

TEST_F(GsPipelineState, ContextResetsFollowTheBoundTargets)
{
    // With bit 16 set the key ends in 0x13 and the mode is 0; adding bit 20 drops key bit 1,
    // giving 0x11, and moves the mode to 1. Without either flag the mode is 3.
    const struct {
        uint32_t flags;
        uint32_t low;
        uint32_t mode;
    } depth[] = {{0, 0x00FFFF20, 3}, {0x10000, 0x00FFFF13, 0}, {0x110000, 0x00FFFF11, 1}};
    for (const auto& c : depth) {
        ctx_.depth_flags = c.flags;
        ctx::reset_depth_state(&ctx_);
        EXPECT_EQ(uint32_t(ctx_.state.depth_key), c.low) << c.flags;
        EXPECT_EQ(ctx_.state.depth_mode, c.mode);
        // All ones equals none of the keys the reset writes, so comparing the wanted key with the
        // applied one finds a difference.
        EXPECT_EQ(ctx_.applied_state.depth_key, ~uint64_t(0));
    }
    // A requested mode of 4 becomes 5 under the same flags that gave 1 above, while without flags
    // the request is overridden by 3.
    EXPECT_EQ(qel::gs::depth_mode_for(4, 0x110000), 5u);
    EXPECT_EQ(qel::gs::depth_mode_for(4, 0), 3u);
    // Colour target 0's view carries the log2 sample count in layout bits 22-24.
    qel::gs::surface_t view{};
    ctx_.target_view[0] = &view;
    for (uint32_t samples : {4u, 1u}) {
        // Log2 of 4 samples is 2, and of a single sample 0. The multisampled key differs from the
        // plain one in bit 5 alone: 0xBF against 0x9F.
        view.layout = (samples > 1 ? 2u : 0u) << 22;
        ctx::reset_rasterizer_state(&ctx_);
        EXPECT_EQ(ctx_.state.raster_key, samples > 1 ? 0xBFu : 0x9Fu);
    }
    ctx_.depth_flags = 0;
    // The view is a local of this test and the context outlives it, so the pointer is taken back
    // before the fixture's teardown runs.
    ctx_.target_view[0] = nullptr;
    ctx::reset_samplers(&ctx_, 2);  // geometry stage
    // Sixteen dirty bits are expected, as many as D3D11 has sampler slots in a stage.
    EXPECT_EQ(ctx_.dirty[1] & 0xFFFF0000u, 0xFFFF0000u);
    EXPECT_EQ(ctx_.samplers[2][5].word, qel::gs::kDefaultSamplerKey);
    EXPECT_EQ(ctx_.applied_samplers[2][5].word & 0x80, 0x80u);
}

TEST_F(GsPipelineState, TargetUtilitiesUseTheAttachedRecord)
{
    ctx owned;
    ctx::construct(&owned);
    ASSERT_EQ(ctx::initialize(&owned, nullptr), S_OK);
    ID3D11DeviceContext* d = owned.owned_context->context;
    vemo::context_targets_t* r = vemo::get_targets(d);
    // Only the D3D context is passed in, yet the result must be the record inside the owned
    // context itself and not a copy, since the calls below work through it.
    ASSERT_EQ(r, &owned.owned_context->targets);
    vemo::init_targets(r, nullptr, 1.0f, 1280, 720);
    vemo::clear_bound_depth(d);  // no depth view: nothing
    EXPECT_EQ(kp_d3d11_call_count(d, "ClearDepthStencilView"), 0u);
    vemo::set_full_viewport(d, r, nullptr);
    const RECT two[2] = {{0, 0, 10, 10}, {5, 5, 20, 20}};
    vemo::set_viewports(d, two, 2, nullptr);
    KP_D3D11_CALL c[8];
    const UINT n = kp_d3d11_calls(d, c, 8);
    // Each viewport utility makes two calls, viewports and then scissor: entries 0 and 1 come from
    // the full viewport, 2 and 3 from the pair of rectangles. The array has room for eight, so
    // surplus calls would be counted too.
    ASSERT_EQ(n, 4u);
    EXPECT_STREQ(c[2].method, "RSSetViewports");
    EXPECT_EQ(c[2].count, 2u);
    EXPECT_EQ(c[3].count, 1u);  // one scissor: the first rectangle
    ctx::finalize(&owned);
}

}  // namespace
