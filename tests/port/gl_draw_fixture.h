// Test fixture of the GL layer's draws: the device-context fixture lent to the GL context as
// the frame's device context, the library's quad and fan index buffers, and the draw state of
// the context (attribute and index pools, the 18 fixed-function formats, the white and ramp
// vertex buffers, the client arrays at their reset state). Helpers read back what the device
// recorded and the bytes of a buffer.
#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

#include "gs/qel_gs.h"
#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_primitive.h"
#include "gs/qel_gs_vertex.h"
#include "port/gl/gl_draw.h"
#include "port/gl/gl_program.h"
#include "port/gl/ktgl.h"
#include "tests/sdk/gs_context_fixture.h"

namespace gl_test {

class DrawFixture : public gs_test::ContextFixture {
protected:
    void SetUp() override
    {
        ContextFixture::SetUp();
        ASSERT_TRUE(qel::gs::primitive_buffers_create());
        // The module installs its heap; the tests take the C runtime's.
        ktgl_set_allocator(std::malloc, std::free);
        ktgl_create_context();
        c_ = ktgl_get_context();
        ASSERT_NE(c_, nullptr);
        std::memset(static_cast<void*>(&c_->client), 0, sizeof c_->client);
        std::memset(static_cast<void*>(&c_->immediate), 0, sizeof c_->immediate);
        std::memset(static_cast<void*>(&c_->programs), 0, sizeof c_->programs);
        std::memset(static_cast<void*>(&c_->server), 0, sizeof c_->server);
        std::memset(static_cast<void*>(c_->buffers.bound), 0, sizeof c_->buffers.bound);
        c_->device_context = &ctx_;
        for (uint32_t a = 0; a < KTGL_ATTRIBUTES; ++a)
            c_->attribute_pools[a] = qel::cgs_up_pool::create(a == 0 ? 0xE0000 : 0x8000, 0);
        c_->index_pool = qel::cgs_up_pool::create(0, 0x40000);
        for (uint32_t colour = 0; colour < 2; ++colour)
            for (uint32_t sets = 0; sets < 9; ++sets) {
                // Position (slot 0), normal (slot 2), colour of four floats or bytes (slot 3).
                qel::gs_vtx_element_t e[32] = {0x2D101, 0x12D10D, (colour ? 0x1D6u : 0x7A3u) << 7 | 25 | 3u << 19};
                for (uint32_t l = 0; l < sets; ++l) e[3 + l] = 0x1D080 | (0x21 + l) | ((8 + l) << 19);
                c_->fixed_formats[9 * colour + sets] = qel::gs::vf_create(e);
                ASSERT_NE(c_->fixed_formats[9 * colour + sets], nullptr);
            }
        const float white[4] = {1, 1, 1, 1};
        c_->white_vertex_buffer = qel::gs::vb_create(0x200000, 1, 0x101, 0xF0000000, white, nullptr);
        ktgl_create_ramp_buffer();
        ktgl_reset_client_arrays();
        kp_d3d11_clear_record(context_);
        log_.clear();
    }
    void TearDown() override
    {
        ktgl_release_programs();
        ktgl_release_client_state();
        for (auto*& pool : c_->attribute_pools) drop(pool);
        drop(c_->index_pool);
        for (auto*& f : c_->fixed_formats) {
            if (f) qel::cgs_vf::release(f);
            f = nullptr;
        }
        if (c_->white_vertex_buffer) qel::cgs_vb::release(c_->white_vertex_buffer);
        c_->white_vertex_buffer = nullptr;
        c_->device_context = nullptr;
        ktgl_destroy_context();
        qel::gs::primitive_buffers_release();
        ContextFixture::TearDown();
    }
    static void drop(qel::cgs_up_pool*& pool)
    {
        if (!pool) return;
        qel::cgs_up_pool::destroy(pool);
        qel::gs::free(pool);
        pool = nullptr;
    }

    std::vector<KP_D3D11_DRAW> draws()
    {
        std::vector<KP_D3D11_DRAW> d(kp_d3d11_draws(context_, nullptr, 0));
        d.resize(kp_d3d11_draws(context_, d.data(), UINT(d.size())));
        return d;
    }
    // The bytes of a device buffer, copied through a staging buffer.
    std::vector<uint8_t> read(ID3D11Buffer* buffer, uint32_t offset, uint32_t size)
    {
        D3D11_BUFFER_DESC desc{};
        buffer->GetDesc(&desc);
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        desc.MiscFlags = 0;
        ID3D11Buffer* staging = nullptr;
        std::vector<uint8_t> out;
        if (device_->CreateBuffer(&desc, nullptr, &staging) != S_OK) return out;
        context_->CopyResource(staging, buffer);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        if (context_->Map(staging, 0, D3D11_MAP_READ, 0, &mapped) == S_OK) {
            const auto* p = static_cast<const uint8_t*>(mapped.pData) + offset;
            out.assign(p, p + size);
            context_->Unmap(staging, 0);
        }
        staging->Release();
        return out;
    }
    std::vector<float> read_floats(ID3D11Buffer* buffer, uint32_t offset, uint32_t count)
    {
        std::vector<uint8_t> bytes = read(buffer, offset, count * 4);
        std::vector<float> f(count);
        if (bytes.size() == count * 4u) std::memcpy(f.data(), bytes.data(), bytes.size());
        return f;
    }
    ID3D11Buffer* pool_vb(uint32_t a) { return c_->attribute_pools[a]->vb->record.buffer; }
    ID3D11Buffer* quad_ib()
    {
        return static_cast<qel::cgs_ib*>(qel::gs::current_state()->primitive_index_buffers[0])->record.buffer;
    }
    ID3D11Buffer* fan_ib()
    {
        return static_cast<qel::cgs_ib*>(qel::gs::current_state()->primitive_index_buffers[1])->record.buffer;
    }

    KtglContext* c_ = nullptr;
};

}  // namespace gl_test
