// Test fixture of the GL layer: the texture fixture's graphics record, device and device
// context, the layer's allocator counting its live blocks, and the GL context created and
// initialised with the fixture's device context lent to it as a frame's. The tear-down
// releases and destroys the context, and the texture fixture checks that every texture,
// registry entry and device object went back.
#pragma once

#include <cstdlib>
#include <vector>

#include "gs/qel_gs_context.h"
#include "gs/qel_gs_texture.h"
#include "port/gl/ktgl.h"
#include "tests/sdk/gs_tex_fixture.h"

namespace gl_test {

// The layer's allocator: the C runtime, with a count of the blocks it holds.
inline int32_t& live_blocks()
{
    static int32_t n = 0;
    return n;
}
inline void* counted_alloc(size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (p) ++live_blocks();
    return p;
}
inline void counted_free(void* block)
{
    if (!block) return;
    --live_blocks();
    std::free(block);
}

class GlContextFixture : public gs_test::TexFixture {
protected:
    void SetUp() override
    {
        TexFixture::SetUp();
        // Handles below 50 belong to the library's own textures (the built-in texture 5 of
        // empty units among them): the layer's start at 50, as in a host's table.
        size_table(256);
        tex_bitmap_[0] &= (uint64_t(1) << 15) - 1;  // slot s is bit 63 - s
        // The targets record a host's device keeps with its context, which clears read.
        vemo::init_targets(&targets_, nullptr, 1.0f, 0, 0);
        vemo::context_targets_t* record = &targets_;
        context_->SetPrivateData(vemo::kTargetsGuid, sizeof record, &record);
        live_blocks() = 0;
        ktgl_set_allocator(counted_alloc, counted_free);
        ktgl_create_context();
        gl_ = ktgl_get_context();
        ASSERT_NE(gl_, nullptr);
        ASSERT_EQ(ktgl_init(), 1);
        gl_->device_context = &ctx_;
        kp_d3d11_clear_record(context_);
    }
    void TearDown() override
    {
        if (gl_) {
            gl_->device_context = nullptr;
            ktgl_release_resources();
            ktgl_destroy_context();
        }
        EXPECT_EQ(ktgl_get_context(), nullptr);
        EXPECT_EQ(live_blocks(), 0) << "blocks of the layer's allocator";
        qel::cgs_device_context::flush_targets(&ctx_);
        context_->ClearState();
        context_->SetPrivateData(vemo::kTargetsGuid, 0, nullptr);
        TexFixture::TearDown();
    }

    // A frame ends without its device context (as between two frames).
    void outside_frame() { gl_->device_context = nullptr; }

    // The bytes of level `level` (w x h, four bytes a pixel) of a texture, read through a
    // staging copy.
    std::vector<uint8_t> level_bytes(uint32_t handle, uint32_t level = 0, uint32_t face = 0)
    {
        qel::gs_tex_info_t info{};
        if (qel::gs::tex_get_info(&info, handle) < 0) return {};
        const uint32_t type = qel::gs::tex_get_resource(handle)->is_cube() ? qel::kTexCube : qel::kTex2d;
        const uint32_t staging = qel::gs::tex_create(type, info.width, info.height, 1, info.mips, info.format,
                                                     qel::kTexUsageStaging, &qel::gs::tex_unnamed_key(), 0, nullptr);
        std::vector<uint8_t> out;
        if (!staging) return out;
        context_->CopyResource(qel::gs::tex_get_resource(staging)->resource, qel::gs::tex_get_resource(handle)->resource);
        const uint32_t selector = level | face << 24;
        qel::gs_tex_mapped_t m{};
        if (const auto* p = static_cast<const uint8_t*>(
                qel::cgs_device_context::tex_map_read(&ctx_, &m, staging, 0x49, &selector))) {
            const uint32_t unit = (info.format >> 18) & 0x1F;
            for (uint32_t row = 0; row < m.height; ++row)
                out.insert(out.end(), p + row * m.row_pitch, p + row * m.row_pitch + m.width * unit);
            qel::cgs_device_context::tex_unmap(&ctx_, staging, &selector);
        }
        qel::gs::tex_release(staging);
        return out;
    }

    KtglContext* gl_ = nullptr;
    vemo::context_targets_t targets_{};
};

}  // namespace gl_test
