// The device context on the stand-in's record: the per-draw flush (shaders, samplers, state,
// uniform blocks, validation), resets, life cycle with owned contexts and GPU markers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gs/qel_gs.h"
#include "tests/sdk/gs_context_fixture.h"

namespace {

using gs_test::ContextFixture;
using test_support::stage_container;
using ctx = qel::cgs_device_context;

// Sets fields and dirty bits on the fixture's context, flushes as a draw would, and compares the
// recorded D3D11 calls with the applied state the context keeps. A stage is sent only when its
// dirty bit is set and the wanted value differs from the applied one, so many tests flush once
// first to use up what the reset left, then clear the record. A plain Draw is used to see what is
// bound at that moment. Later tests cover markers, and deferred contexts that borrow a pool set
// between begin and end.
class GsDeviceContext : public ContextFixture {
protected:
    // A vertex shader (format from its string) and a pixel shader, requested and flushed once.
    void bind_shaders(uint64_t vs_flags = 0, uint64_t ps_flags = 0)
    {
        auto v = gs_test::vs_desc(1);
        v.flags = vs_flags;
        auto p = gs_test::stage_desc("GSPS", test_support::STAGE_PIXEL, 2);
        p.flags = ps_flags;
        const test_support::Bytes vc = stage_container(v), pc = stage_container(p);
        vs_ = qel::gs::vs_create(vc.data(), vc.size());
        ps_ = qel::gs::ps_create(pc.data(), pc.size());
        ASSERT_NE(vs_, 0u);
        ASSERT_NE(ps_, 0u);
        // The two handles keep their ids in different halves: the vertex id is in the low 16 bits,
        // the pixel id in the high 16.
        ctx_.vs_id = uint16_t(vs_);
        ctx_.ps_id = uint16_t(ps_ >> 16);
        ctx_.dirty[0] |= 0xB0;
    }
    void release_shaders()
    {
        // The context lets go of the shaders before their handles are released. The handles are
        // zeroed at the end, so a further call releases nothing twice.
        ctx::reset_shaders(&ctx_);
        if (vs_) qel::gs::vs_release(vs_);
        if (ps_) qel::gs::ps_release(ps_);
        vs_ = ps_ = 0;
    }
    void TearDown() override
    {
        release_shaders();
        ContextFixture::TearDown();
    }
    uint32_t vs_ = 0, ps_ = 0;
};

TEST_F(GsDeviceContext, FlushWithNothingDirtyBindsNothingButUploadsWrittenBlocks)
{
    flush();  // the reset's state and blocks
    kp_d3d11_clear_record(context_);
    // With no dirty bit left, whatever the next flush does can come only from the written uniform
    // block, whose pending mark is kept apart from these bits.
    ctx_.dirty[0] = 0;
    const float row[4] = {1, 2, 3, 4};
    qel::gs::uniform_write_row(ctx_.uniforms, qel::gs::kBlockMaterial, row);
    flush();
    EXPECT_EQ(count("RSSetState") + count("OMSetBlendState") + count("OMSetDepthStencilState") +
                  count("PSSetSamplers") + count("VSSetShader"),
              0u);
    EXPECT_EQ(count("Map"), 1u);
    // Block 8 goes to VS, PS and GS slot 8.
    ASSERT_EQ(calls("VSSetConstantBuffers").size(), 1u);
    EXPECT_EQ(calls("VSSetConstantBuffers")[0].start, 8u);
    EXPECT_EQ(calls("GSSetConstantBuffers").size(), 1u);
    // A second flush uploads nothing.
    flush();
    EXPECT_EQ(count("Map"), 1u);
}

TEST_F(GsDeviceContext, ShadersBindOnceAndThePixelShaderRebindsOnItsSetBit)
{
    bind_shaders();
    flush();
    EXPECT_EQ(count("VSSetShader"), 1u);
    EXPECT_EQ(count("PSSetShader"), 1u);
    EXPECT_EQ(count("IASetInputLayout"), 1u);
    KP_D3D11_DRAW draw{};
    // Call counts do not show what is bound, so a draw is issued to make the device record its
    // state.
    context_->Draw(3, 0);
    ASSERT_EQ(kp_d3d11_draws(context_, &draw, 1), 1u);
    EXPECT_NE(draw.shaders[0], nullptr);
    EXPECT_NE(draw.input_layout, nullptr);
    EXPECT_NE(draw.rasterizer, nullptr);
    EXPECT_NE(draw.blend, nullptr);
    EXPECT_NE(draw.depth_stencil, nullptr);
    EXPECT_NE(draw.samplers[1][0], nullptr);  // PS slot 0

    ctx_.dirty[0] |= 0x10;  // same vertex shader
    flush();
    EXPECT_EQ(count("VSSetShader"), 1u);
    // 0x220 is the pixel shader bit 0x20 together with 0x200. The second bit forces the bind
    // although the id is unchanged; 0x20 alone, tried next, sends nothing.
    ctx_.dirty[0] |= 0x220;  // same pixel shader, set dirty
    flush();
    EXPECT_EQ(count("PSSetShader"), 2u);
    ctx_.dirty[0] |= 0x20;  // same pixel shader alone
    flush();
    EXPECT_EQ(count("PSSetShader"), 2u);

    // After invalidation a flush without setters binds both again.
    ctx::invalidate_shaders(&ctx_);
    flush();
    EXPECT_EQ(count("VSSetShader"), 2u);
    EXPECT_EQ(count("PSSetShader"), 3u);
}

TEST_F(GsDeviceContext, ChangedSamplerSlotsGoInRuns)
{
    flush();
    // Outside the 16 slots, so it matches none of them.
    constexpr uint32_t kNone = 99;
    const std::vector<uint32_t> every = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // The slots named, one slot given a second word, one slot whose applied word is already
    // the new one, and the runs sent.
    const struct {
        // A run is a stretch of neighbouring slots that need sending. A slot with a different word
        // stays inside the run, as slot 9 does in {0, 16}, while a slot already holding its word
        // splits it, as slot 7 does in {0, 7} and {8, 8}.
        std::vector<uint32_t> slots;
        uint32_t other_slot, applied_slot;
        std::vector<std::pair<uint32_t, uint32_t>> runs;
    } cases[] = {{{3, 5}, kNone, kNone, {{3, 1}, {5, 1}}},
                 {{3, 4, 5}, kNone, kNone, {{3, 3}}},
                 {every, kNone, kNone, {{0, 16}}},
                 {every, 9, kNone, {{0, 16}}},
                 {every, 0, kNone, {{0, 16}}},
                 {every, kNone, 7, {{0, 7}, {8, 8}}},
                 {every, kNone, 0, {{1, 15}}}};
    // Each word clears a three-bit field before writing it: bits 8 to 10 for U, bits 11 to 13 for
    // V. Without the clearing, the default's own bits would mix with the new mode.
    const uint64_t word = (qel::gs::kDefaultSamplerKey & ~uint64_t(0x700)) | uint64_t(2) << 8;  // U mirrored
    const uint64_t other = (word & ~uint64_t(0x3800)) | uint64_t(3) << 11;                      // and V clamped
    for (const auto& c : cases) {
        // Every applied word unmatchable, no slot named yet.
        ctx::reset_samplers(&ctx_, 0);
        // Sampler slot n has dirty bit 16 + n. All 16 are cleared after the reset, so that only
        // the slots named by the case are sent.
        ctx_.dirty[0] &= ~(uint64_t(0xFFFF) << 16);
        kp_d3d11_clear_record(context_);
        for (uint32_t slot : c.slots) {
            ctx_.samplers[0][slot] = ctx::sampler_entry_t{slot == c.other_slot ? other : word, 5};
            ctx_.dirty[0] |= uint64_t(1) << (16 + slot);
        }
        // Pretends the slot was sent before. This has to follow the reset, which would overwrite
        // it, and come before the flush that compares the words.
        if (c.applied_slot != kNone) ctx_.applied_samplers[0][c.applied_slot].word = word;
        flush();
        const auto sent = calls("PSSetSamplers");
        ASSERT_EQ(sent.size(), c.runs.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].start, c.runs[i].first);
            EXPECT_EQ(sent[i].count, c.runs[i].second);
        }
        // Each slot holds the state of its own word.
        KP_D3D11_DRAW draw{};
        context_->Draw(3, 0);
        ASSERT_EQ(kp_d3d11_draws(context_, &draw, 1), 1u);
        // Picks a slot with the common word as the reference, stepping to the second slot when the
        // first carries the other word. In the last case slot 0 is the reference although it is
        // not sent: it still holds the state bound by the case before, so the order of the cases
        // matters.
        const ID3D11SamplerState* first = draw.samplers[1][c.slots[0] == c.other_slot ? c.slots[1] : c.slots[0]];
        for (uint32_t slot : c.slots) {
            if (slot != c.applied_slot) {
                // Slots with equal words must share one state object and the odd slot must have
                // another, so pointers are enough to compare.
                EXPECT_EQ(draw.samplers[1][slot] == first, slot != c.other_slot) << slot;
            }
            EXPECT_EQ(ctx_.applied_samplers[0][slot].word, slot == c.other_slot ? other : word) << slot;
            // A slot that was not sent keeps its old filter value, so it is left out here.
            if (slot != c.applied_slot) {
                EXPECT_EQ(ctx_.applied_samplers[0][slot].filter, 5u) << slot;
            }
        }
    }
}

TEST_F(GsDeviceContext, AnisotropicWordOnASingleMipTextureBecomesThePlainFilter)
{
    flush();
    kp_d3d11_clear_record(context_);
    // The level count sits in the descriptor from bit 28 up, so these two stand for one and two
    // levels.
    const uint32_t one_mip = 1u << 28, two_mips = 2u << 28;
    // Differs from the default key in the low filter bits and in the 15 at bit 21. The plain
    // filter must undo both to equal the default key again.
    const uint64_t aniso16 = (qel::gs::kDefaultSamplerKey & ~uint64_t(7)) | 0x10 | uint64_t(15) << 21;
    for (uint32_t descriptor : {one_mip, two_mips}) {
        ctx_.texture_record[1][2] = &descriptor;  // PS slot 2
        ctx_.samplers[0][2] = ctx::sampler_entry_t{aniso16, 7};
        // Word 0 matches neither result, so both passes of the loop have to bind.
        ctx_.applied_samplers[0][2].word = 0;
        ctx_.dirty[0] |= uint64_t(1) << 18;
        flush();
        const uint64_t expected = descriptor == one_mip ? qel::gs::kDefaultSamplerKey : aniso16;
        EXPECT_EQ(ctx_.applied_samplers[0][2].word, expected);
    }
    // The record pointed at the loop's own variable, which no longer exists, so the context must
    // not keep it.
    ctx_.texture_record[1][2] = nullptr;
}

TEST_F(GsDeviceContext, GeometryAndTessellationSetsSwapTheirStages)
{
    qel::gs::shared_state* s = qel::gs::current_state();
    alignas(16) qel::cgs_gs g{};
    alignas(16) qel::cgs_hs h{};
    alignas(16) qel::cgs_ds d{};
    alignas(16) qel::cgs_gts tess{}, geo{};
    // The top bits tell the kind of set, and they return in the 16-bit id with the slot's number
    // counted from 1. So 0x8001 is the hull and domain set in entry 0, and 0x4002 the geometry set
    // in entry 1.
    tess.handle = uint64_t(1) << 63;
    tess.hull = &h;
    tess.domain = &d;
    geo.handle = uint64_t(1) << 62;
    geo.geometry = &g;
    slots_[8][0] = &tess;
    slots_[8][1] = &geo;
    (void)s;
    flush();
    kp_d3d11_clear_record(context_);
    ctx_.gts_id = 0x8001;
    ctx_.dirty[0] |= 0x40;
    flush();
    EXPECT_EQ(count("HSSetShader"), 1u);
    EXPECT_EQ(count("DSSetShader"), 1u);
    ctx_.gts_id = 0x4002;
    ctx_.dirty[0] |= 0x40;
    flush();
    EXPECT_EQ(count("GSSetShader"), 1u);
    // Moving to the geometry set costs one more call for each of the hull and domain stages,
    // because the old shaders would otherwise stay active.
    EXPECT_EQ(count("HSSetShader"), 2u);  // unbound
    EXPECT_EQ(count("DSSetShader"), 2u);
    ctx_.gts_id = 0;
    ctx_.dirty[0] |= 0x40;
    flush();
    EXPECT_EQ(count("GSSetShader"), 2u);
    // Still 2: these stages were already unbound, so going from the geometry set to 0 touches only
    // the geometry stage.
    EXPECT_EQ(count("HSSetShader"), 2u);
    // Back to the hull set, then 0: all three stages end unbound.
    ctx_.gts_id = 0x8001;
    ctx_.dirty[0] |= 0x40;
    flush();
    ctx_.gts_id = 0;
    ctx_.dirty[0] |= 0x40;
    flush();
    KP_D3D11_DRAW draw{};
    context_->Draw(3, 0);
    kp_d3d11_draws(context_, &draw, 1);
    EXPECT_EQ(draw.shaders[2], nullptr);
    EXPECT_EQ(draw.shaders[3], nullptr);
    EXPECT_EQ(draw.shaders[4], nullptr);
    // The sets live on this function's stack. The context drops them first, then the table entries
    // go, before the function returns.
    ctx::reset_shaders(&ctx_);
    slots_[8][0] = slots_[8][1] = nullptr;
}

// In the vertex flags bit 0 stands for texture 0 and bit 19, which is 16 + 3, for constant buffer
// 3. Nothing is bound to either, so each gives its own line in the log.
TEST_F(GsDeviceContext, ValidationReportsMissingBindingsAndLinkage)
{
    // Vertex shader reads constant buffer 3 and texture 0; the pixel shader's inputs do not
    // follow the vertex outputs (SV_POSITION comes first there).
    bind_shaders(uint64_t(1) << 19 | 1, 0);
    // Drops what creating the shaders may have logged, so the searches below see only the flush.
    log_.clear();
    flush();
    const std::string text = log_.text();
    EXPECT_NE(text.find("vs -> ps shader linkage mismatch\n"), std::string::npos) << text;
    EXPECT_NE(text.find("     -VS_OUTPUT-    -PS_INPUT-\n"), std::string::npos);
    // The right column is blank because the pixel shader has no input to pair with this output.
    EXPECT_NE(text.find("[ 2]     COLOR0 ->           \n"), std::string::npos) << text;
    EXPECT_NE(text.find("qel::cgs_device_context::dirty_update() vs constant buffer slot:3[FREE3] is not bind.\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("qel::cgs_device_context::dirty_update() vs texture  slot:0 is not bind.\n"),
              std::string::npos);
    EXPECT_NE(text.find("qel::cgs_device_context::dirty_update() vs vertex buffer slot:0 is not bind.\n"),
              std::string::npos);

    // A patch-list topology without a hull set is a validation break.
    log_.clear();
    // 33 is the first patch-list topology of D3D11, which needs hull and domain shaders. It is set
    // back afterwards so that it does not reach a later flush.
    ctx_.topology = 33;
    flush();
    EXPECT_NE(log_.text().find("(RESOURCE_VALIDATE)"), std::string::npos);
    ctx_.topology = 0;
}

TEST_F(GsDeviceContext, MissingShaderIsReportedAndNothingIsBound)
{
    flush();
    kp_d3d11_clear_record(context_);
    log_.clear();
    // No shader was created under this id, so the lookup fails during the flush.
    ctx_.vs_id = 77;
    ctx_.dirty[0] |= 0x10;
    flush();
    EXPECT_NE(log_.text().find("qel_gs_device_context(1156): (ASSERT)"), std::string::npos) << log_.text();
    EXPECT_EQ(count("VSSetShader"), 0u);
    // The applied id stays 0, so the context does not claim a shader that the device never
    // received.
    EXPECT_EQ(ctx_.applied_vs_id, 0u);
    ctx_.vs_id = 0;
}

TEST_F(GsDeviceContext, StencilReferenceAloneReusesTheAppliedState)
{
    flush();
    kp_d3d11_clear_record(context_);
    ctx_.stencil_ref = 5;
    // D3D11 sets the depth state and the stencil reference in one call, so a new reference alone
    // still needs that call, made with the state object already applied.
    ctx_.dirty[0] |= 8;
    flush();
    ASSERT_EQ(count("OMSetDepthStencilState"), 1u);
    KP_D3D11_DRAW draw{};
    context_->Draw(1, 0);
    kp_d3d11_draws(context_, &draw, 1);
    EXPECT_EQ(draw.stencil_ref, 5u);
    EXPECT_EQ(draw.depth_stencil, ctx_.applied_depth_state);
}

TEST_F(GsDeviceContext, MarkersAreCutMendedAndSkippedWithoutAnnotation)
{
    std::string name(300, 'x');
    ctx::begin_event(&ctx_, name.c_str());
    // The literal is split because b is a hex digit and would otherwise become part of the escape.
    // The byte 0xff has no plain character and comes out as a question mark.
    ctx::begin_event(&ctx_, "a\xff" "b");
    ctx::end_event(&ctx_);
    ctx::end_event(&ctx_);
    KP_D3D11_MARKER m[4];
    ASSERT_EQ(kp_d3d11_markers(context_, m, 4), 4u);
    EXPECT_EQ(m[0].kind, 1u);
    // The 300 characters are cut to 255.
    EXPECT_EQ(std::u16string(m[0].name), std::u16string(255, u'x'));
    EXPECT_EQ(std::u16string(m[1].name), u"a?b");
    EXPECT_EQ(m[2].kind, 2u);

    // A name written over in the same buffer is marked as it reads now, though the context
    // and the device found the first one by its address.
    kp_d3d11_clear_record(context_);
    char reused[8] = "pass_a";
    ctx::begin_event(&ctx_, reused);
    // Address and length stay the same and only the last letter changes, so a lookup that trusts
    // the pointer alone would repeat pass_a.
    reused[5] = 'b';
    ctx::begin_event(&ctx_, reused);
    ctx::end_event(&ctx_);
    ctx::end_event(&ctx_);
    ASSERT_EQ(kp_d3d11_markers(context_, m, 4), 4u);
    EXPECT_EQ(std::u16string(m[0].name), u"pass_a");
    EXPECT_EQ(std::u16string(m[1].name), u"pass_b");

    // Turned off before the second context is initialized, because that is when a context obtains
    // its annotation interface.
    kp_d3d11_set_annotation(0);
    ctx other;
    ctx::construct(&other);
    add_pools(1);
    // With a device context passed in, the answer is 1 and not S_OK.
    ASSERT_EQ(ctx::initialize(&other, context_), 1);
    EXPECT_EQ(other.annotation, nullptr);
    kp_d3d11_clear_record(context_);
    // An end without a begin does nothing here, as there is no interface to call.
    ctx::end_event(&other);
    ctx::begin_event(&other, "quiet");
    EXPECT_EQ(kp_d3d11_markers(context_, nullptr, 0), 0u);
    ctx::finalize(&other);
}

// More names than the thread's table of converted names holds, from as many addresses, each
// marked twice and then rewritten in place: every marker carries the name its text held,
// whichever names shared or took over a slot in between.
TEST_F(GsDeviceContext, MarkersOfManyNamesKeepTheirOwnNames)
{
    std::vector<std::string> names;
    // Up to eight trailing letters vary the lengths along with the numbers.
    for (int i = 0; i < 300; ++i) names.push_back("pass_" + std::to_string(i) + std::string(size_t(i % 9), 'z'));
    std::vector<std::u16string> given;
    const auto mark_all = [&]() {
        for (const std::string& name : names) {
            ctx::begin_event(&ctx_, name.c_str());
            ctx::end_event(&ctx_);
            // The text is copied at the moment of marking, since the names are rewritten in place
            // later.
            given.emplace_back(name.begin(), name.end());
        }
    };
    kp_d3d11_clear_record(context_);
    mark_all();
    mark_all();
    // Length and address stay the same. Names without trailing letters lose their last digit, so
    // pass_0 and pass_9 both become pass_q and two addresses then share one text.
    for (std::string& name : names) name.back() = name.back() == 'z' ? 'y' : 'q';
    mark_all();
    // Called without an array, the function answers the number of markers, which sizes the vector
    // for the second call.
    std::vector<KP_D3D11_MARKER> m(kp_d3d11_markers(context_, nullptr, 0));
    ASSERT_EQ(m.size(), given.size() * 2);
    kp_d3d11_markers(context_, m.data(), UINT(m.size()));
    // Begin and end alternate, so name i is at marker 2 * i. Three passes over 300 names give 900
    // names and 1800 markers.
    for (size_t i = 0; i < given.size(); ++i) {
        ASSERT_EQ(m[2 * i].kind, 1u);
        EXPECT_EQ(std::u16string(m[2 * i].name), given[i]) << i;
    }
}

TEST_F(GsDeviceContext, OwnedContextsTakeAndGiveBackTheirPools)
{
    add_pools(2);  // two sets free now
    ctx a, b, c;
    for (ctx* x : {&a, &b, &c}) {
        ctx::construct(x);
        // All three initialize although only two pool sets are free: an owned context takes its
        // set at begin, not here.
        ASSERT_EQ(ctx::initialize(x, nullptr), S_OK);
        ASSERT_NE(vemo::get_targets(x->owned_context->context), nullptr);
        EXPECT_EQ(vemo::get_targets(x->owned_context->context)->depth_clear, 1.0f);
    }
    ctx::begin(&a);
    ctx::begin(&b);
    ASSERT_NE(a.d3d_context, nullptr);
    ASSERT_NE(b.d3d_context, nullptr);
    EXPECT_NE(a.cb_pool, b.cb_pool);
    EXPECT_NE(a.up_pool, b.up_pool);
    // No set is left: the third begins cleanly without a context.
    log_.clear();
    ctx::begin(&c);
    EXPECT_EQ(c.d3d_context, nullptr);
    EXPECT_EQ(c.cb_pool, nullptr);
    EXPECT_NE(log_.text().find("(ASSERT)"), std::string::npos);
    // Begun twice: reported, nothing changes.
    qel::cgs_cb_pool* kept = a.cb_pool;
    ctx::begin(&a);
    EXPECT_EQ(a.cb_pool, kept);
    // A draw recorded on the deferred context ends up in its command list.
    a.d3d_context->Draw(3, 0);
    // Ending closes the recording into a command list and gives the pool set back, which is why
    // both pointers are null afterwards.
    ctx::end(&a, 0);
    EXPECT_EQ(a.d3d_context, nullptr);
    EXPECT_EQ(a.cb_pool, nullptr);
    ASSERT_NE(a.owned_context->command_list, nullptr);
    EXPECT_EQ(kp_d3d11_command_list_draws(a.owned_context->command_list), 1u);
    ctx::end(&a, 0);  // not begun: nothing
    // The frame counter moves on before c begins again, and c then gets the set that a gave back.
    qel::gs::current_state()->frame_counter++;
    ctx::begin(&c);
    EXPECT_EQ(c.cb_pool, kept);
    ctx::end(&b, 0);
    ctx::end(&c, 0);
    for (ctx* x : {&a, &b, &c}) ctx::finalize(x);
}

TEST_F(GsDeviceContext, ADeferredContextsDrawsExecuteOnTheImmediateContextInOrder)
{
    add_pools(1);
    ctx* deferred = qel::gs::context_create();
    ASSERT_NE(deferred, nullptr);
    ASSERT_NE(deferred->owned_context, nullptr);
    EXPECT_EQ(qel::gs::context_execute(deferred), E_INVALIDARG);  // nothing recorded yet
    ctx::begin(deferred);
    ASSERT_NE(deferred->d3d_context, nullptr);
    deferred->d3d_context->IASetPrimitiveTopology(4);  // triangle list
    deferred->d3d_context->Draw(3, 0);
    deferred->d3d_context->DrawIndexed(6, 2, 1);
    deferred->d3d_context->DrawInstanced(4, 5, 0, 0);
    ctx::end(deferred, 0);
    // Clears the immediate context's record, so the draws counted after the execute can come only
    // from the command list.
    kp_d3d11_clear_record(context_);
    EXPECT_EQ(kp_d3d11_draws(context_, nullptr, 0), 0u);  // nothing reached the immediate context yet

    ASSERT_EQ(qel::gs::context_execute(deferred), S_OK);
    KP_D3D11_DRAW draws[3];
    ASSERT_EQ(kp_d3d11_draws(context_, draws, 3), 3u);
    EXPECT_EQ(draws[0].kind, 1u);
    EXPECT_EQ(draws[0].count, 3u);
    EXPECT_EQ(draws[0].topology, D3D11_PRIMITIVE_TOPOLOGY(4));
    EXPECT_EQ(draws[1].kind, 2u);
    EXPECT_EQ(draws[1].start, 2u);
    // Arguments are count, start and base vertex. The three values differ, so a swapped pair would
    // show.
    EXPECT_EQ(draws[1].base_vertex, 1);
    EXPECT_EQ(draws[2].kind, 3u);
    EXPECT_EQ(draws[2].instances, 5u);
    EXPECT_EQ(kp_d3d11_call_count(context_, "ExecuteCommandList"), 1u);
    // The list is used once.
    EXPECT_EQ(deferred->owned_context->command_list, nullptr);
    // Executing consumed the list, so a second try is refused as if nothing had been recorded, and
    // the draw count stays at 3.
    EXPECT_EQ(qel::gs::context_execute(deferred), E_INVALIDARG);
    EXPECT_EQ(kp_d3d11_draws(context_, nullptr, 0), 3u);
    ctx::destroy(deferred);
}

TEST_F(GsDeviceContext, ResetLeavesOnlyTheSystemBlocksPending)
{
    // Uploads whatever is pending at the start, so the blocks found below were marked by the reset
    // itself.
    flush();
    ctx::reset(&ctx_);
    std::vector<uint32_t> pending;
    for (uint32_t id = 0; id < qel::gs::kUniformBlocks; ++id)
        if (qel::gs::uniform_pending(ctx_.uniforms, id)) pending.push_back(id);
    // Blocks 5 and 6, then 13 and the five blocks that follow it in steps of 16.
    EXPECT_EQ(pending, (std::vector<uint32_t>{5, 6, 13, 29, 45, 61, 77, 93}));
    EXPECT_EQ(ctx_.state.blend_key, qel::gs::kDefaultBlendKey);  // one colour target
    // Only the low 32 bits of the depth key are compared.
    EXPECT_EQ(ctx_.state.depth_key & 0xFFFFFFFF, 0x00FFFF20u);
    EXPECT_EQ(ctx_.state.depth_mode, 3u);
}

}  // namespace
