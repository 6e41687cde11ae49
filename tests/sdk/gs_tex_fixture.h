// Test fixture of the texture code: the device-context fixture with the texture instance
// table sized (three bitmap words, as a host's initialisation sizes it) and a check that every
// test gives back its textures, registry entries and accounted bytes.
#pragma once

#include <vector>

#include "gs/qel_gs_texture.h"
#include "tests/sdk/gs_context_fixture.h"

namespace gs_test {

constexpr uint32_t kRgba8 = 0x8110CD9C;  // GSFMT_R8G8B8A8
constexpr uint32_t kBc1 = 0x00A0E347;    // GSFMT_BC1
constexpr uint32_t kR32f = 0x811093A9;   // GSFMT_R32F

class TexFixture : public ContextFixture {
protected:
    void SetUp() override
    {
        ContextFixture::SetUp();
        size_table(kCapacity);
        for (const auto& b : qel::gs::current_debug()->statistics[0]) stats_before_.push_back(b);
    }
    void TearDown() override
    {
        qel::gs::shared_state* s = qel::gs::current_state();
        for (uint32_t i = 0; i < tex_slots_.size(); ++i) EXPECT_EQ(tex_slots_[i], nullptr) << "texture slot " << i;
        for (uint32_t c = 0; c < 16; ++c) EXPECT_EQ(s->texture_trees[c], 0u) << "registry " << c;
        for (uint32_t c = 0; c < 16; ++c) {
            const qel::gs::stats_bucket_t& b = qel::gs::current_debug()->statistics[0][c];
            EXPECT_EQ(b.objects, stats_before_[c].objects) << "category " << c;
            EXPECT_EQ(b.record_bytes, stats_before_[c].record_bytes) << "category " << c;
            EXPECT_EQ(b.device_bytes, stats_before_[c].device_bytes) << "category " << c;
        }
        s->handle_tables[1] = qel::gs::handle_table_t{};
        ContextFixture::TearDown();
    }
    // The texture table with `capacity` free slots.
    void size_table(uint32_t capacity)
    {
        tex_slots_.assign(capacity, nullptr);
        tex_bitmap_.assign((capacity + 63) / 64, ~uint64_t(0));
        qel::gs::current_state()->handle_tables[1] =
            qel::gs::handle_table_t{tex_slots_.data(), tex_bitmap_.data(), 1, capacity, 0, uint32_t(tex_bitmap_.size())};
    }

    // A two-dimensional texture of the library's category 0 (unnamed unless a name is given).
    static uint32_t make_2d(uint32_t w, uint32_t h, uint32_t mips = 1, uint32_t format = kRgba8,
                            uint32_t usage = qel::kTexUsageSampled, const char* name = nullptr, uint32_t flags = 0,
                            const void* data = nullptr)
    {
        qel::csl_hash key = name ? qel::csl_hash(name) : qel::gs::tex_unnamed_key();
        return qel::gs::tex_create(qel::kTex2d, w, h, 1, mips, format, usage, &key, flags, data);
    }

    std::vector<void*> tex_slots_;
    std::vector<uint64_t> tex_bitmap_;
    std::vector<qel::gs::stats_bucket_t> stats_before_;
};

}  // namespace gs_test
