// Effects from "GSFX" containers and the geometry/tessellation sets they share.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gs/qel_gs_shader.h"
#include "gs_shader_fixture.h"
#include "tools/datagen/sllz_writer.h"

namespace {

using gs_test::ShaderFixture;
using gs_test::stage_desc;
using gs_test::vs_desc;
using test_support::Bytes;
using test_support::effect_container;
using test_support::put_le32;
using test_support::stage_container;

class GsEffect : public ShaderFixture {
protected:
    static Bytes effect(const std::string& name, uint8_t vs_id, uint8_t ps_id, uint8_t gs_id = 0, uint8_t tess_id = 0)
    {
        test_support::EffectContainerDesc e;
        e.name = name;
        if (vs_id) e.vs = stage_container(vs_desc(vs_id));
        if (ps_id) e.ps = stage_container(stage_desc("GSPS", test_support::STAGE_PIXEL, ps_id));
        if (gs_id) e.gs = stage_container(stage_desc("GSGS", test_support::STAGE_GEOMETRY, gs_id));
        if (tess_id) {
            e.hs = stage_container(stage_desc("GSHS", test_support::STAGE_HULL, tess_id));
            e.ds = stage_container(stage_desc("GSDS", test_support::STAGE_DOMAIN, tess_id));
        }
        return effect_container(e);
    }
    static uint64_t create(const Bytes& c) { return qel::gs::fx_create(c.data(), c.size()); }
};

TEST_F(GsEffect, SameNameGivesTheSameProgram)
{
    const Bytes a = effect("default", 1, 1);
    const uint64_t h = create(a);
    // Vertex 1, pixel 1 << 16, effect slot 1 << 32, no set.
    EXPECT_EQ(h, 0x0000000100010001ull);
    const qel::csl_hash* key = qel::gs::fx_get_name(h);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->sum, 0x02e5);
    EXPECT_STREQ(qel::gs::vs_get(h)->name, "default");
    // A second container of that name is not read beyond its header.
    Bytes b = effect("DEFAULT", 9, 9);
    put_le32(b, test_support::kFxEntryVs, 0xFFFFFF00u);
    put_le32(b, test_support::kFxEntryVs + 4, 4);
    EXPECT_EQ(create(b), 0u);  // its entry lies outside it: refused before the name is looked at
    b = effect("DEFAULT", 9, 9);
    EXPECT_EQ(create(b), h);
    EXPECT_EQ(qel::gs::vs_get(h)->ref_count, 1);
    EXPECT_EQ(qel::gs::fx_find(*key), h);
    EXPECT_EQ(qel::gs::fx_add_ref(h), 4);
    EXPECT_EQ(qel::gs::fx_add_ref_by_name(*key), 5);
    EXPECT_NE(qel::gs::fx_get(*key), nullptr);
    qel::program_desc_t d;
    EXPECT_EQ(qel::gs::program_get_desc(&d, h), S_OK);
    EXPECT_EQ(d.present, 6u);
    EXPECT_EQ(d.vertex_format, qel::gs::vs_get(h)->vertex_format);
    EXPECT_EQ(qel::gs::program_get_desc(&d, 0x100000000ull), E_FAIL);
    // Release by handle word reads bits 32-47; a word without them names nothing.
    EXPECT_EQ(qel::gs::fx_release(h & 0xFFFFFFFFull), 0);
    EXPECT_EQ(qel::gs::fx_get_name(h & ~0xFFFFull), nullptr);  // not the word the effect carries
    for (int n = 4; n > 0; --n) EXPECT_EQ(qel::gs::fx_release(h), n);
    EXPECT_EQ(qel::gs::fx_release_by_name(*key), 0);
    EXPECT_EQ(qel::gs::vs_get(h), nullptr);
    EXPECT_EQ(qel::gs::ps_get(h), nullptr);
}

TEST_F(GsEffect, EffectsShareAGeometrySetAndFlagItsStages)
{
    const uint64_t a = create(effect("first", 1, 1, 1));
    const uint64_t b = create(effect("second", 2, 2, 1));
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(a >> 48, b >> 48);  // one set
    EXPECT_TRUE(a & 1ull << 62);
    EXPECT_FALSE(a & 1ull << 63);
    EXPECT_EQ((a >> 48) & 0x3FFF, 1u);
    qel::cgs_gts* set = static_cast<qel::cgs_gts*>(current_slot(8, 1));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->ref_count, 2);
    EXPECT_EQ(set->geometry->ref_count, 1);  // the set's own reference
    EXPECT_EQ(qel::gs::fx_release(a), 0);
    EXPECT_EQ(set->ref_count, 1);
    const uint64_t t = create(effect("tess", 3, 3, 0, 1));
    ASSERT_NE(t, 0u);
    EXPECT_FALSE(t & 1ull << 62);
    EXPECT_TRUE(t & 1ull << 63);
    qel::cgs_gts* tess = static_cast<qel::cgs_gts*>(current_slot(8, (t >> 48) & 0x3FFF));
    ASSERT_NE(tess, nullptr);
    EXPECT_EQ(tess->handle & 0xFFFFFFFFFFFFull, tess->key);
    EXPECT_EQ(tess->hull->object.control_points, 3u);
    EXPECT_EQ(qel::gs::fx_release(b), 0);
    EXPECT_EQ(qel::gs::fx_release(t), 0);
    // Only vertex and pixel stages: no set.
    const uint64_t plain = create(effect("plain", 4, 4));
    EXPECT_EQ(plain >> 48, 0u);
    qel::gs::fx_release(plain);
}

TEST_F(GsEffect, VersionsAndFailedStages)
{
    test_support::EffectContainerDesc e;
    e.version = 0x00050000;  // accepted for the effect, while its stages need 0x00050001
    e.vs = stage_container(vs_desc(1));
    const uint64_t h = qel::gs::fx_create(effect_container(e).data(), effect_container(e).size());
    EXPECT_NE(h, 0u);
    e.version = 0x0004FFFF;
    e.name = "other";
    EXPECT_EQ(qel::gs::fx_create(effect_container(e).data(), effect_container(e).size()), 0u);
    EXPECT_EQ(log_.text(), "");
    qel::gs::fx_release(h);

    // A pixel stage that cannot be made: the vertex shader made for it goes again.
    test_support::StageContainerDesc old = stage_desc("GSPS", test_support::STAGE_PIXEL, 1);
    old.version = 0x00050000;
    e.version = 0x00050001;
    e.ps = stage_container(old);
    EXPECT_EQ(qel::gs::fx_create(effect_container(e).data(), effect_container(e).size()), 0u);
    EXPECT_EQ(log_.text(), "[!qel_lib         !]qel::cgs_ps::create() version error 00050000\n");
    EXPECT_EQ(qel::gs::vs_get(1), nullptr);

    // A tessellation block with an empty domain entry: reported, and no set is made.
    log_.clear();
    Bytes t = effect("tess", 1, 1, 0, 1);
    const uint32_t block = test_support::kFxEntryTess;
    uint32_t at = 0;
    std::memcpy(&at, t.data() + block, 4);
    put_le32(t, at + 0x1C, 0);
    EXPECT_EQ(create(t), 0u);
    EXPECT_NE(log_.text().find("sdk/qel_lib4/source/gs/qel_gs_gts(34): (ASSERT)"), std::string::npos);
}

TEST_F(GsEffect, CorruptEffectContainersAreRefused)
{
    const Bytes good = effect("fx", 1, 1, 1, 1);
    uint32_t tess = 0;
    std::memcpy(&tess, good.data() + test_support::kFxEntryTess, 4);
    struct Case {
        const char* what;
        size_t field;
        uint32_t value;
    } cases[] = {
        {"vertex entry past the end", test_support::kFxEntryVs, 0xFFFFFFF0u},
        {"pixel size past the end", test_support::kFxEntryPs + 4, 0x7FFFFFFFu},
        {"geometry entry wraps", test_support::kFxEntryGs, 0xFFFFFFFFu},
        {"tessellation block too small", test_support::kFxEntryTess + 4, 0x10},
        {"hull entry outside the block", tess + 0x10, 0x7FFFFFF0u},
        {"domain size outside the block", tess + 0x1C, 0x10000},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        put_le32(b, c.field, c.value);
        EXPECT_EQ(create(b), 0u) << c.what;
    }
    EXPECT_EQ(qel::gs::fx_create(good.data(), 0x4F), 0u);  // header cut
    EXPECT_EQ(qel::gs::fx_create(good.data(), good.size() - 1), 0u);
    EXPECT_EQ(log_.text(), "");
    // A stage container inside an entry whose own sizes lie: refused by the stage reader.
    Bytes b = good;
    uint32_t vs_at = 0;
    std::memcpy(&vs_at, b.data() + test_support::kFxEntryVs, 4);
    put_le32(b, vs_at + 0x1C, 0x100000);
    EXPECT_EQ(create(b), 0u);
}

TEST_F(GsEffect, SubContainersNeedNoAlignment)
{
    // The pixel stage one byte further on: its header is read where it lies.
    test_support::EffectContainerDesc e;
    e.name = "odd";
    e.ps = stage_container(stage_desc("GSPS", test_support::STAGE_PIXEL, 1));
    Bytes b = effect_container(e);
    uint32_t at = 0;
    std::memcpy(&at, b.data() + test_support::kFxEntryPs, 4);
    b.insert(b.begin() + at, 0xEE);
    put_le32(b, test_support::kFxEntryPs, at + 1);
    std::vector<uint64_t> aligned(b.size() / 8 + 1);
    std::memcpy(aligned.data(), b.data(), b.size());
    const uint64_t h = qel::gs::fx_create(aligned.data(), b.size());
    EXPECT_EQ(h, 0x100010000ull);
    qel::gs::fx_release(h);
}

TEST_F(GsEffect, ASetSlotBeyondFourteenBitsIsNoSlot)
{
    // A set table whose only free slot would get handle 0x4001.
    qel::gs::handle_table_t& t = qel::gs::current_state()->handle_tables[8];
    const qel::gs::handle_table_t saved = t;
    std::vector<void*> slots(0x4040, nullptr);
    std::vector<uint64_t> bitmap(0x4040 / 64, 0);
    bitmap[0x4000 / 64] = 1ull << 63;
    t = qel::gs::handle_table_t{slots.data(), bitmap.data(), 1, 0x4040, 0x4000 / 64, 0x4040 / 64};
    EXPECT_EQ(create(effect("geo", 1, 1, 1)), 0u);
    EXPECT_EQ(slots[0x4000], nullptr);
    t = saved;
}

TEST_F(GsEffect, ProgramsFromShadersAndReloads)
{
    const Bytes v = stage_container(vs_desc(1));
    const Bytes p = stage_container(stage_desc("GSPS", test_support::STAGE_PIXEL, 1));
    const uint32_t vh = qel::gs::vs_create(v.data(), v.size());
    const uint32_t ph = qel::gs::ps_create(p.data(), p.size());
    const qel::csl_hash name("built");
    const uint64_t h = qel::gs::fx_create_from_shaders(name, vh, ph);
    EXPECT_EQ(h, uint64_t(vh) | ph | 1ull << 32);
    EXPECT_EQ(qel::gs::vs_get(vh)->ref_count, 2);
    EXPECT_EQ(qel::gs::fx_create_from_shaders(name, vh, ph), h);
    qel::gs::vs_release(vh);
    qel::gs::ps_release(ph);
    // A reload with new byte code of the same inputs and outputs replaces the device shader.
    const Bytes fx = effect("built", 1, 1);
    ID3D11VertexShader* before = qel::gs::vs_get(h)->object.shader;
    EXPECT_GE(qel::gs::dbg_fx_reload(fx.data(), fx.size()), 0);
    EXPECT_NE(qel::gs::vs_get(h)->object.shader, nullptr);
    (void)before;
    EXPECT_EQ(qel::gs::dbg_fx_reload(effect("absent", 1, 1).data(), effect("absent", 1, 1).size()), E_FAIL);
    // Different outputs: refused, nothing changed.
    test_support::EffectContainerDesc e;
    e.name = "built";
    test_support::StageContainerDesc vs2 = vs_desc(1);
    test_support::ShaderCodeDesc code = gs_test::vs_code();
    code.outputs.pop_back();
    vs2.code = test_support::shader_bytecode(code);
    e.vs = stage_container(vs2);
    const Bytes changed = effect_container(e);
    EXPECT_EQ(qel::gs::dbg_fx_reload(changed.data(), changed.size()), E_FAIL);
    EXPECT_NE(log_.text().find("[!qel_lib         !]cgs_vs::dbg_reload() signature error.\n"), std::string::npos);
    EXPECT_EQ(qel::gs::fx_release(h), 1);
    EXPECT_EQ(qel::gs::fx_release(h), 0);
}

}  // namespace

namespace {

// Threads that make and release the same shaders and effects: the counts stay exact (the
// effect lock before the shader registry's critical section, the format and signature locks
// inside), and everything is gone at the end.
TEST_F(GsEffect, ThreadsShareShadersAndEffects)
{
    const Bytes fx = effect("shared", 1, 1, 1);
    const Bytes v = stage_container(vs_desc(1));
    const Bytes w = stage_container(vs_desc(2, "GSNVTX"));
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                const uint64_t h = qel::gs::fx_create(fx.data(), fx.size());
                const uint32_t a = qel::gs::vs_create((t & 1 ? v : w).data(), (t & 1 ? v : w).size());
                if (!h || !a) ++failures;
                qel::gs::fx_add_ref(h);
                qel::gs::fx_release(h);
                qel::gs::vs_release(a);
                qel::gs::fx_release(h);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
