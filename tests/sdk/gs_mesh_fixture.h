// Test fixture of the mesh code: the texture fixture with the SDK file layer up, the mesh
// instance table sized, the default textures (handle 4 among them), the three default mesh
// effects and effects by name on demand, a folder for mesh and texture files, and a teardown
// that finds every mesh, registry entry, name list, material record and statistic given back.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_mesh.h"
#include "gs/qel_gs_shader.h"
#include "tests/sdk/gs_tex_fixture.h"
#include "tests/support/default_library.h"
#include "tools/datagen/dds_writer.h"
#include "tools/datagen/gsgm_writer.h"
#include "tools/datagen/shader_writers.h"

namespace gs_test {

class MeshFixture : public TexFixture {
protected:
    static constexpr uint32_t kMeshCapacity = 64;

    void SetUp() override
    {
        library_ = std::make_unique<DefaultLibraryUp>(16);
        ASSERT_TRUE(library_->ok);
        TexFixture::SetUp();
        mesh_slots_.assign(kMeshCapacity, nullptr);
        mesh_bitmap_.assign(kMeshCapacity / 64, ~uint64_t(0));
        qel::gs::current_state()->handle_tables[0] =
            qel::gs::handle_table_t{mesh_slots_.data(), mesh_bitmap_.data(), 1, kMeshCapacity, 0, kMeshCapacity / 64};
        for (int i = 0; i < 4; ++i) defaults_.push_back(make_2d(1, 1));
        ASSERT_EQ(defaults_[3], 4u);
        for (const char* name : {"<simple_rigid>", "<simple_skin>", "<simple_stitch>"}) effect(name);
        char pattern[] = "/tmp/kovra_mesh_XXXXXX";
        dir_ = mkdtemp(pattern);
        dir_ += "/";
        for (const auto& b : qel::gs::current_debug()->statistics[1]) mesh_stats_before_.push_back(b);
        log_.clear();
    }
    void TearDown() override
    {
        qel::gs::shared_state* s = qel::gs::current_state();
        for (uint32_t i = 0; i < kMeshCapacity; ++i) EXPECT_EQ(mesh_slots_[i], nullptr) << "mesh id " << i + 1;
        for (uint32_t g = 0; g < 16; ++g) EXPECT_EQ(s->mesh_trees[g], 0u) << "mesh registry " << g;
        for (uint32_t t = 0; t < 3; ++t) EXPECT_EQ(s->loader_trees[t], 0u) << "loader registry " << t;
        for (uint32_t g = 0; g < 16; ++g) {
            const qel::gs::stats_bucket_t& b = qel::gs::current_debug()->statistics[1][g];
            EXPECT_EQ(b.objects, mesh_stats_before_[g].objects) << "group " << g;
            EXPECT_EQ(b.record_bytes, mesh_stats_before_[g].record_bytes) << "group " << g;
            EXPECT_EQ(b.device_bytes, mesh_stats_before_[g].device_bytes) << "group " << g;
        }
        s->handle_tables[0] = qel::gs::handle_table_t{};
        for (uint64_t h : effects_) qel::gs::fx_release(h);
        for (uint32_t h : defaults_) qel::gs::tex_release(h);
        TexFixture::TearDown();
        library_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // An effect of that name (vertex format "GSVTX0" unless given), kept until teardown.
    uint64_t effect(const std::string& name, const std::string& format = "GSVTX0")
    {
        test_support::EffectContainerDesc e;
        e.name = name;
        e.vs = test_support::stage_container(vs_desc(uint8_t(1 + effects_.size()), format));
        e.ps = test_support::stage_container(stage_desc("GSPS", test_support::STAGE_PIXEL, 1));
        const test_support::Bytes c = test_support::effect_container(e);
        const uint64_t h = qel::gs::fx_create(c.data(), c.size());
        EXPECT_NE(h, 0u) << name;
        effects_.push_back(h);
        return h;
    }

    std::string write(const std::string& name, const std::vector<uint8_t>& data) const
    {
        const std::string p = dir_ + name;
        FILE* f = std::fopen(p.c_str(), "wb");
        if (f) {
            std::fwrite(data.data(), 1, data.size(), f);
            std::fclose(f);
        }
        return p;
    }
    std::string write_mesh(const std::string& name, const datagen::GsgmMesh& mesh) const
    {
        return write(name + ".gsgm", datagen::gsgm_file(mesh));
    }
    // A 4 x 4 BC1 texture file.
    std::string write_dds(const std::string& name) const
    {
        datagen::DdsImage image;
        image.surfaces.assign(8, 0x11);
        return write(name + ".dds", datagen::dds_file(image));
    }

    // Waits (at most two seconds) until the release thread has worked off what it was handed.
    static void settle_release_thread()
    {
        qel::gs::deferred_release_state_t& r = qel::gs::current_state()->release;
        for (int i = 0; i < 2000; ++i) {
            r.release_lock.lock();
            const bool idle = r.batch_count == 0 && r.release_in_work == 0;
            r.release_lock.unlock();
            if (idle) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "the release thread did not finish";
    }

    // The bytes of a device buffer, through a staging copy.
    std::vector<uint8_t> buffer_bytes(ID3D11Buffer* buffer)
    {
        D3D11_BUFFER_DESC d{};
        buffer->GetDesc(&d);
        D3D11_BUFFER_DESC sd{};
        sd.ByteWidth = d.ByteWidth;
        sd.Usage = D3D11_USAGE_STAGING;
        sd.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        ID3D11Buffer* staging = nullptr;
        std::vector<uint8_t> out;
        if (device_->CreateBuffer(&sd, nullptr, &staging) != S_OK) return out;
        context_->CopyResource(staging, buffer);
        D3D11_MAPPED_SUBRESOURCE m{};
        if (context_->Map(staging, 0, D3D11_MAP_READ, 0, &m) == S_OK) {
            const auto* p = static_cast<const uint8_t*>(m.pData);
            out.assign(p, p + d.ByteWidth);
            context_->Unmap(staging, 0);
        }
        staging->Release();
        return out;
    }

    std::unique_ptr<DefaultLibraryUp> library_;
    std::string dir_;
    std::vector<void*> mesh_slots_;
    std::vector<uint64_t> mesh_bitmap_;
    std::vector<uint32_t> defaults_;
    std::vector<uint64_t> effects_;
    std::vector<qel::gs::stats_bucket_t> mesh_stats_before_;
};

}  // namespace gs_test
