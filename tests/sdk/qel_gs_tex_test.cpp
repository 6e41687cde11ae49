// Texture objects on the stand-in's device: sharing by key and category, handles and slots,
// creation rules, reading back through mappings, updates and the reserved-texture warning.
#include <gtest/gtest.h>

#include <cstring>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gs/qel_gs.h"
#include "gs/qel_gs_texture.h"
#include "sl/qel_sl_thread.h"
#include "tests/sdk/gs_tex_fixture.h"

namespace {

using gs_test::kBc1;
using gs_test::kRgba8;
using gs_test::TexFixture;
using ctx = qel::cgs_device_context;

class GsTex : public TexFixture {};

TEST_F(GsTex, NamedTexturesAreSharedPerCategoryAndUnnamedOnesNever)
{
    const uint32_t a = make_2d(4, 4, 1, kRgba8, qel::kTexUsageSampled, "stage_tex");
    const uint32_t again = make_2d(64, 32, 1, kRgba8, qel::kTexUsageSampled, "Stage_Tex");  // keys fold case
    ASSERT_NE(a, 0u);
    EXPECT_EQ(again, a);
    EXPECT_EQ(qel::gs::tex_get(a)->ref_count, 2);
    qel::gs_tex_info_t info{};
    ASSERT_EQ(qel::gs::tex_get_info(&info, a), 0);
    EXPECT_EQ(info.width, 4u);  // the second call's sizes are ignored

    const uint32_t other_category = make_2d(4, 4, 1, kRgba8, qel::kTexUsageSampled, "stage_tex", 0xF0000000u);
    EXPECT_NE(other_category, a);
    const uint32_t u1 = make_2d(4, 4), u2 = make_2d(4, 4);
    EXPECT_NE(u1, u2);

    const qel::csl_hash key("stage_tex");
    EXPECT_EQ(qel::gs::tex_find(&key, 0), a);
    EXPECT_EQ(qel::gs::tex_find(&key, 0xF0000000u), other_category);
    EXPECT_EQ(qel::gs::tex_find(&qel::gs::tex_unnamed_key(), 0), 0u);
    EXPECT_EQ(qel::gs::tex_get(a)->ref_count, 3);

    EXPECT_EQ(qel::gs::tex_release(a), 2);
    EXPECT_EQ(qel::gs::tex_release(a), 1);
    EXPECT_EQ(qel::gs::tex_release(a), 0);
    EXPECT_EQ(qel::gs::tex_find(&key, 0), 0u);
    EXPECT_EQ(qel::gs::tex_release(a), 0);  // names nothing now
    EXPECT_EQ(qel::gs::tex_release(other_category), 1);  // the find's reference
    for (uint32_t h : {other_category, u1, u2}) EXPECT_EQ(qel::gs::tex_release(h), 0);
}

TEST_F(GsTex, HandlesUseTheirLowSixteenBitsAndUnknownOnesLeaveTheInformationAlone)
{
    const uint32_t h = make_2d(16, 8, 0, kRgba8, qel::kTexUsageSampled, "info");
    ASSERT_NE(h, 0u);
    qel::gs_tex_info_t info{};
    info.state = 0xFFE0;  // the caller's bits stay
    ASSERT_EQ(qel::gs::tex_get_info(&info, h | 0xABCD0000u), 0);
    EXPECT_EQ(info.handle, h | 0xABCD0000u);
    EXPECT_EQ(info.width, 16u);
    EXPECT_EQ(info.height, 8u);
    EXPECT_EQ(info.mips, 5u);
    EXPECT_EQ(info.depth, 1u);
    EXPECT_EQ(info.array_size, 1u);
    EXPECT_EQ(info.state, 0xFFE0u | 1u | 2u << 1);
    EXPECT_EQ(info.memory, (16u * 8 + 8 * 4 + 4 * 2 + 2 * 1 + 1) * 4);
    EXPECT_EQ(std::string(info.key.name), "info");
    // A texture still loading (its loader as extension) is not resident and counts no memory.
    qel::cgs_tex* t = qel::gs::tex_get(h);
    int loader = 0;
    t->flags |= 1u << 25;
    t->extension = &loader;
    ASSERT_EQ(qel::gs::tex_get_info(&info, h), 0);
    EXPECT_EQ(info.state & 1, 0u);
    EXPECT_EQ(info.memory, 0u);
    t->flags &= ~(1u << 25);
    t->extension = nullptr;
    EXPECT_EQ(qel::gs::tex_add_ref(h | 0x10000u), 2);
    EXPECT_EQ(qel::gs::tex_release(h), 1);

    qel::gs_tex_info_t untouched{0x5A5A5A5A, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, qel::csl_hash("kept")};
    qel::gs_tex_info_t probe = untouched;
    for (uint32_t bad : {0u, kCapacity + 1, 0xFFFFu, 0x10000u}) {
        EXPECT_EQ(qel::gs::tex_get_info(&probe, bad), E_FAIL) << bad;
        EXPECT_EQ(std::memcmp(&probe, &untouched, sizeof probe), 0) << bad;
    }
    EXPECT_EQ(qel::gs::tex_release(h), 0);
}

TEST_F(GsTex, CreationRulesOfFormatsUsagesAndChains)
{
    // Block-compressed 2D textures need sizes that are multiples of 4.
    EXPECT_EQ(make_2d(6, 8, 1, kBc1), 0u);
    const uint32_t bc = make_2d(8, 8, 1, kBc1);
    EXPECT_NE(bc, 0u);

    // Read-write usage with flag bit 6 goes the general way and reads as sampled.
    const uint32_t rw6 = make_2d(8, 8, 1, kRgba8, qel::kTexUsageReadWrite, nullptr, 0x40);
    const uint32_t rw = make_2d(8, 8, 1, kRgba8, qel::kTexUsageReadWrite);
    ASSERT_NE(rw6, 0u);
    ASSERT_NE(rw, 0u);
    qel::gs_tex_info_t info{};
    qel::gs::tex_get_info(&info, rw6);
    EXPECT_EQ(info.usage, qel::kTexUsageSampled);
    qel::gs::tex_get_info(&info, rw);
    EXPECT_EQ(info.usage, qel::kTexUsageReadWrite);
    EXPECT_NE(qel::gs::tex_get_resource(rw)->uav, nullptr);
    EXPECT_EQ((qel::gs::tex_get_resource(rw)->flags >> 16) & 0xFF, 0x0Bu);
    EXPECT_EQ(qel::gs::tex_get_resource(rw6)->uav, nullptr);
    // Unordered access with a chain, or of a cube, fails.
    log_.clear();
    EXPECT_EQ(make_2d(8, 8, 2, kRgba8, qel::kTexUsageReadWrite), 0u);
    EXPECT_NE(log_.text().find("sdk/qel_lib4/source/gs/qel_gs_tex(1459): (ASSERT)"), std::string::npos);
    qel::csl_hash unnamed = qel::gs::tex_unnamed_key();
    EXPECT_EQ(qel::gs::tex_create(qel::kTexCube, 8, 8, 1, 1, kRgba8, qel::kTexUsageReadWrite, &unnamed, 0, nullptr), 0u);
    EXPECT_NE(log_.text().find("sdk/qel_lib4/source/gs/qel_gs_tex(1477): (DEBUG_BREAK)"), std::string::npos);

    // Chains: 256 x 256 has 9 levels, 300 x 20 too; a request caps it.
    const uint32_t full = make_2d(256, 256, 0), four = make_2d(256, 256, 4), wide = make_2d(300, 20, 0);
    qel::gs::tex_get_info(&info, full);
    EXPECT_EQ(info.mips, 9u);
    qel::gs::tex_get_info(&info, four);
    EXPECT_EQ(info.mips, 4u);
    qel::gs::tex_get_info(&info, wide);
    EXPECT_EQ(info.mips, 9u);

    // Array types keep the array size in word B and 1 as depth.
    const uint32_t cubes =
        qel::gs::tex_create(qel::kTexCubeArray, 8, 8, 3, 1, kRgba8, qel::kTexUsageSampled, &unnamed, 0, nullptr);
    ASSERT_NE(cubes, 0u);
    qel::gs::tex_get_info(&info, cubes);
    EXPECT_EQ(info.array_size, 3u);
    EXPECT_EQ(info.depth, 1u);
    EXPECT_EQ((info.state >> 1) & 15, qel::kTexCubeArray);
    const qel::gs_texture_resource* cr = qel::gs::tex_get_resource(cubes);
    EXPECT_EQ(cr->array_size(), 3u);
    EXPECT_TRUE(cr->is_cube());

    for (uint32_t h : {bc, rw6, rw, full, four, wide, cubes}) EXPECT_EQ(qel::gs::tex_release(h), 0);
}

TEST_F(GsTex, TheLowestFreeSlotIsTakenFirst)
{
    std::vector<uint32_t> handles;
    for (int i = 0; i < 65; ++i) handles.push_back(make_2d(1, 1));
    EXPECT_EQ(handles[0], 1u);
    EXPECT_EQ(handles[64], 65u);  // the second bitmap word
    // The first word is full; freeing two of its slots brings allocation back to it.
    qel::gs::tex_release(handles[40]);
    qel::gs::tex_release(handles[9]);
    EXPECT_EQ(make_2d(1, 1), 10u);
    EXPECT_EQ(make_2d(1, 1), 41u);
    EXPECT_EQ(make_2d(1, 1), 66u);
    for (uint32_t h = 1; h <= 66; ++h) qel::gs::tex_release(h);
}

TEST_F(GsTex, ASlotWhoseHandleWouldNotFitSixteenBitsIsNoFreeSlot)
{
    // Only slot 65535 is free: its handle would be 65536.
    const uint32_t capacity = 65536 + 64;
    size_table(capacity);
    std::fill(tex_bitmap_.begin(), tex_bitmap_.end(), 0);
    tex_bitmap_[1023] = 1;  // slot 64 x 1023 + 63
    qel::gs::current_state()->handle_tables[1].first_free_word = 1023;
    EXPECT_EQ(make_2d(4, 4, 1, kRgba8, qel::kTexUsageSampled, "no_room"), 0u);
    EXPECT_EQ(qel::gs::current_state()->texture_trees[0], 0u);
    // Slot 65534 is handle 65535, the last that fits.
    tex_bitmap_[1023] = 2;
    const uint32_t h = make_2d(4, 4);
    EXPECT_EQ(h, 65535u);
    EXPECT_EQ(qel::gs::tex_release(h), 0);
}

// Reads a texture back: copy into a staging texture, then map it for reading.
std::vector<uint8_t> read_back(ctx* c, uint32_t handle, uint32_t staging, uint32_t selector, uint32_t bytes)
{
    c->d3d_context->CopyResource(qel::gs::tex_get_resource(staging)->resource,
                                 qel::gs::tex_get_resource(handle)->resource);
    qel::gs_tex_mapped_t m{};
    const void* p = ctx::tex_map_read(c, &m, staging, 0x49, &selector);
    std::vector<uint8_t> out;
    if (!p) return out;
    out.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + bytes);
    ctx::tex_unmap(c, staging, &selector);
    return out;
}

TEST_F(GsTex, UpdatesOfOneLevelOrOfEveryLevelOfASlice)
{
    const uint32_t t = make_2d(4, 2, 3);  // levels 4x2, 2x1, 1x1
    const uint32_t staging = make_2d(4, 2, 3, kRgba8, qel::kTexUsageStaging);
    ASSERT_NE(t, 0u);
    ASSERT_NE(staging, 0u);
    std::vector<uint32_t> packed(8 + 2 + 1);
    for (uint32_t i = 0; i < packed.size(); ++i) packed[i] = 0x01010101u * (i + 1);

    kp_d3d11_clear_record(context_);
    const uint32_t all_levels = 255;
    ctx::tex_update_subresource(&ctx_, t, packed.data(), &all_levels);
    EXPECT_EQ(count("UpdateSubresource"), 3u);
    auto level2 = read_back(&ctx_, t, staging, 2, 4);
    ASSERT_EQ(level2.size(), 4u);
    EXPECT_EQ(level2[0], 11);
    auto level1 = read_back(&ctx_, t, staging, 1, 8);
    EXPECT_EQ(level1[4], 10);

    const uint32_t level1_only = 1, row[2] = {0x77777777u, 0x66666666u};
    ctx::tex_update_subresource(&ctx_, t, row, &level1_only);
    EXPECT_EQ(count("UpdateSubresource"), 4u);
    level1 = read_back(&ctx_, t, staging, 1, 8);
    EXPECT_EQ(level1[0], 0x77);
    EXPECT_EQ(level1[4], 0x66);

    // The mapping record: pitches and the level's size.
    qel::gs_tex_mapped_t m{};
    const uint32_t sel = 1;
    ASSERT_NE(ctx::tex_map_read(&ctx_, &m, staging, 0x49, &sel), nullptr);
    EXPECT_EQ(m.row_pitch, 8u);
    EXPECT_EQ(m.width, 2u);
    EXPECT_EQ(m.height, 1u);
    ctx::tex_unmap(&ctx_, staging, &sel);
    EXPECT_EQ(ctx_.stats.read_maps, 4u);

    EXPECT_EQ(qel::gs::tex_release(t), 0);
    EXPECT_EQ(qel::gs::tex_release(staging), 0);
}

TEST_F(GsTex, MappingsAndUpdatesThatCannotBeDoneNeverReachTheDevice)
{
    const uint32_t staging = make_2d(4, 4, 1, kRgba8, qel::kTexUsageStaging);
    const uint32_t sampled = make_2d(4, 4);
    ASSERT_NE(staging, 0u);
    kp_d3d11_clear_record(context_);
    qel::gs_tex_mapped_t m;
    std::memset(&m, 0x5A, sizeof m);
    const uint32_t missing_level = 1, bad_slice = 0x100;
    EXPECT_EQ(ctx::tex_map_read(&ctx_, &m, 0, 0x49, &missing_level), nullptr);
    EXPECT_EQ(m.data, nullptr);
    EXPECT_EQ(m.row_pitch, 0u);
    for (uint32_t sel : {missing_level, bad_slice}) {
        EXPECT_EQ(ctx::tex_map_read(&ctx_, &m, staging, 0x49, &sel), nullptr);
        EXPECT_EQ(m.row_pitch, 0u);
        EXPECT_EQ(m.depth_pitch, 0u);
        EXPECT_EQ(qel::gs::tex_get(staging)->lock.word, 0u);  // the lock went back
    }
    const uint32_t zero = 0;
    EXPECT_EQ(ctx::tex_map_read(&ctx_, &m, staging, 0x45, &zero), nullptr);  // no-overwrite
    EXPECT_EQ(ctx::tex_map_read(&ctx_, &m, staging, 0x09, &zero), nullptr);  // staging without bit 6
    EXPECT_EQ(ctx::tex_map_read(&ctx_, &m, sampled, 0x49, &zero), nullptr);  // no CPU access
    EXPECT_EQ(count("Map"), 0u);

    // A mapping closed with another selector gives its lock back without an Unmap.
    ASSERT_NE(ctx::tex_map_read(&ctx_, &m, staging, 0x49, &zero), nullptr);
    EXPECT_NE(qel::gs::tex_get(staging)->lock.word, 0u);
    ctx::tex_unmap(&ctx_, staging, &missing_level);
    EXPECT_EQ(qel::gs::tex_get(staging)->lock.word, 0u);
    EXPECT_EQ(count("Unmap"), 0u);

    // Updates: null or misaligned data, the wrong usage, a view record.
    const uint32_t texels[17] = {};
    qel::gs_texture_resource* r = qel::gs::tex_get_resource(sampled);
    EXPECT_EQ(qel::gs_texture_resource::update(r, context_, 0, nullptr), E_INVALIDARG);
    EXPECT_EQ(qel::gs_texture_resource::update(r, context_, 0, reinterpret_cast<const uint8_t*>(texels) + 2),
              E_INVALIDARG);
    EXPECT_EQ(qel::gs_texture_resource::update(qel::gs::tex_get_resource(staging), context_, 0, texels), E_INVALIDARG);
    qel::gs_texture_resource view{};
    ASSERT_EQ(qel::gs_texture_resource::create_full_view(&view, r, kRgba8, false), S_OK);
    EXPECT_EQ(qel::gs_texture_resource::update(&view, context_, 0, texels), E_INVALIDARG);
    EXPECT_EQ(count("UpdateSubresource"), 0u);
    qel::gs_texture_resource::release_views(&view);

    EXPECT_EQ(qel::gs::tex_release(staging), 0);
    EXPECT_EQ(qel::gs::tex_release(sampled), 0);
}

TEST_F(GsTex, ReleasingASystemReservedTextureWarnsOutsideFinalisation)
{
    std::vector<uint32_t> handles;
    for (int i = 0; i < 51; ++i) handles.push_back(make_2d(1, 1, 1, kRgba8, qel::kTexUsageSampled, ("sys" + std::to_string(i)).c_str()));
    log_.clear();
    EXPECT_EQ(qel::gs::tex_release(3), 0);
    const std::string text = log_.text();
    EXPECT_NE(text.find("[!qel_lib         !]qel::cgs_tex::~cgs_tex() release system reserved texture 3' sys2'\n "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("sdk/qel_lib4/source/gs/qel_gs_tex(1305): (NRETAIL_BREAK)"), std::string::npos);
    EXPECT_EQ(qel::gs::tex_get(3), nullptr);  // destroyed all the same

    log_.clear();
    qel::gs::tex_release(50);
    qel::gs::tex_release(51);
    EXPECT_EQ(log_.text(), "");
    qel::gs::current_debug()->finalising = 1;
    qel::gs::tex_release(4);
    EXPECT_EQ(log_.text(), "");
    qel::gs::current_debug()->finalising = 0;
    for (uint32_t h = 1; h <= 49; ++h) {
        if (qel::gs::tex_get(h)) {
            qel::gs::current_debug()->finalising = 1;
            qel::gs::tex_release(h);
            qel::gs::current_debug()->finalising = 0;
        }
    }
}

TEST_F(GsTex, AOneLevelTextureTurnsAnAnisotropicSamplerIntoItsDeclaredFilter)
{
    const uint32_t one = make_2d(4, 4, 1), chain = make_2d(4, 4, 0);
    const uint64_t aniso16 = (qel::gs::kDefaultSamplerKey & ~uint64_t(7)) | 0x10 | uint64_t(15) << 21;
    for (uint32_t h : {one, chain}) {
        ctx::set_texture(&ctx_, h, 2);
        EXPECT_EQ(ctx_.texture_record[1][2], qel::gs::tex_get_resource(h));
        ctx_.samplers[0][2] = ctx::sampler_entry_t{aniso16, 7};
        flush();
        const uint64_t expected = h == one ? qel::gs::kDefaultSamplerKey : aniso16;
        EXPECT_EQ(ctx_.applied_samplers[0][2].word, expected);
    }
    // Binding the same handle again costs nothing.
    kp_d3d11_clear_record(context_);
    ctx::set_texture(&ctx_, chain, 2);
    EXPECT_EQ(count("PSSetShaderResources"), 0u);
    ctx::set_texture(&ctx_, 0, 2);
    EXPECT_EQ(ctx_.texture_record[1][2], nullptr);
    EXPECT_EQ(count("PSSetShaderResources"), 1u);
    EXPECT_EQ(qel::gs::tex_release(one), 0);
    EXPECT_EQ(qel::gs::tex_release(chain), 0);
}

// A staging texture (usage 59) is the invalid state for binding: its device record is asked for
// through the record's accessor, which asserts first; the slot then holds it with no view.
TEST_F(GsTex, BindingAStagingTextureAsserts)
{
    const uint32_t staging = make_2d(4, 4, 1, kRgba8, qel::kTexUsageStaging);
    const uint32_t sampled = make_2d(4, 4, 1);
    log_.clear();
    ctx::set_texture(&ctx_, sampled, 1);
    EXPECT_EQ(log_.text(), "");
    ctx::set_texture(&ctx_, staging, 1);
    EXPECT_NE(log_.text().find("sdk/qel_lib4/include/gs/implement/qel_cgs_tex_implement(116): (ASSERT)"),
              std::string::npos)
        << log_.text();
    EXPECT_EQ(ctx_.texture_record[1][1], qel::gs::tex_get_resource(staging));
    ctx::set_texture(&ctx_, 0, 1);
    EXPECT_EQ(qel::gs::tex_release(staging), 0);
    EXPECT_EQ(qel::gs::tex_release(sampled), 0);
}

// Threads that make, find and release the same named texture and textures of their own: the
// counts stay exact under the table lock and every slot is given back.
TEST_F(GsTex, ThreadsShareNamedTextures)
{
    // Handles above the system-reserved ones, and threads known to the SDK's locks: nothing
    // is reported while they run.
    tex_bitmap_[0] = 0;
    qel::gs::current_state()->handle_tables[1].first_free_word = 1;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    const qel::csl_hash key("shared");
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            qel::sl::thread_sid_register();
            for (int i = 0; i < 30; ++i) {
                const uint32_t shared = make_2d(4, 4, 1, kRgba8, qel::kTexUsageSampled, "shared");
                const uint32_t own = make_2d(2, 2);
                if (!shared || !own || qel::gs::tex_find(&key, 0) != shared) ++failures;
                qel::gs_tex_info_t info{};
                if (qel::gs::tex_get_info(&info, shared) != 0 || info.width != 4) ++failures;
                qel::gs::tex_release(shared);
                qel::gs::tex_release(own);
                qel::gs::tex_release(shared);
            }
            qel::sl::thread_sid_unregister();
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(log_.text(), "");
    tex_bitmap_[0] = ~uint64_t(0);
}

}  // namespace
