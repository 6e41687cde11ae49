// Test fixture of the GL layer's draws: the GL context fixture (a context initialised with a
// frame's device context lent to it) with the library's quad and fan index buffers, and
// helpers that read back what the device recorded and the bytes of a buffer.
#pragma once

#include <cstring>
#include <vector>

#include "gs/qel_gs.h"
#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_primitive.h"
#include "port/gl/gl_draw.h"
#include "port/gl/gl_program.h"
#include "port/gl/ktgl.h"
#include "tests/support/gl_context_fixture.h"

namespace gl_test {

class DrawFixture : public GlContextFixture {
protected:
    void SetUp() override
    {
        GlContextFixture::SetUp();
        ASSERT_TRUE(qel::gs::primitive_buffers_create());
        c_ = gl_;
        // The client arrays as a reset inside a frame leaves them (the white colour on slot 3).
        ktgl_reset_client_arrays();
        kp_d3d11_clear_record(context_);
        log_.clear();
    }
    void TearDown() override
    {
        qel::gs::primitive_buffers_release();
        GlContextFixture::TearDown();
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
