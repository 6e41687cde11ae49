// Test fixture of the device context: the shader fixture's graphics record and device, one
// set of context pools on each free list (as a host fills them), and a context initialised
// over the device's immediate context whose call record starts empty.
#pragma once

#include <cstring>

#include "gs/qel_gs.h"
#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_pipeline_state.h"
#include "tests/sdk/gs_shader_fixture.h"

namespace gs_test {

class ContextFixture : public ShaderFixture {
protected:
    void SetUp() override
    {
        ShaderFixture::SetUp();
        add_pools(1);
        qel::cgs_device_context::construct(&ctx_);
        ASSERT_EQ(qel::cgs_device_context::initialize(&ctx_, context_), 1);
        // One colour target without depth counts as bound (the target binding does this).
        ctx_.target_count = 1;
        qel::cgs_device_context::reset(&ctx_);
        kp_d3d11_clear_record(context_);
    }
    void TearDown() override
    {
        qel::cgs_device_context::finalize(&ctx_);
        drain_pools();
        qel::gs::blend_state_clear();
        qel::gs::sampler_state_clear();
        qel::gs::rasterizer_state_release_all();
        qel::gs::depth_state_release_all();
        qel::gs::shared_state* s = qel::gs::current_state();
        qel::gs::free(s->sampler_registry.entries);
        s->sampler_registry = qel::gs::array_t{};
        kp_d3d11_set_annotation(1);
        ShaderFixture::TearDown();
    }

    // Pushes n sets of context pools onto the record's free lists.
    void add_pools(uint32_t n)
    {
        qel::gs::shared_state* s = qel::gs::current_state();
        for (uint32_t i = 0; i < n; ++i) {
            auto* cb = static_cast<qel::cgs_cb_pool*>(qel::gs::alloc(sizeof(qel::cgs_cb_pool)));
            qel::cgs_cb_pool::init(cb);
            qel::cgs_up_pool* up = qel::cgs_up_pool::create(0x10000, 0x4000);
            auto* un = static_cast<qel::gs::uniform_record_t*>(qel::gs::alloc(sizeof(qel::gs::uniform_record_t)));
            std::memset(static_cast<void*>(un), 0, sizeof(qel::gs::uniform_record_t));
            qel::gs::free_list_push(&s->command_block_free, cb, 0);
            qel::gs::free_list_push(&s->upload_pool_free, up, offsetof(qel::cgs_up_pool, link));
            qel::gs::free_list_push(&s->context_state_free, un, 0);
        }
    }
    // Frees everything on the free lists.
    void drain_pools()
    {
        qel::gs::shared_state* s = qel::gs::current_state();
        while (void* p = qel::gs::free_list_pop(&s->command_block_free, 0)) {
            qel::cgs_cb_pool::release_all(static_cast<qel::cgs_cb_pool*>(p));
            qel::gs::free(p);
        }
        while (void* p = qel::gs::free_list_pop(&s->upload_pool_free, offsetof(qel::cgs_up_pool, link))) {
            qel::cgs_up_pool::destroy(static_cast<qel::cgs_up_pool*>(p));
            qel::gs::free(p);
        }
        while (void* p = qel::gs::free_list_pop(&s->context_state_free, 0)) qel::gs::free(p);
    }

    std::vector<KP_D3D11_CALL> calls(const char* method = nullptr)
    {
        std::vector<KP_D3D11_CALL> all(kp_d3d11_calls(context_, nullptr, 0));
        all.resize(kp_d3d11_calls(context_, all.data(), UINT(all.size())));
        std::vector<KP_D3D11_CALL> out;
        for (const auto& c : all)
            if (!method || std::strcmp(c.method, method) == 0) out.push_back(c);
        return out;
    }
    uint64_t count(const char* method) { return kp_d3d11_call_count(context_, method); }
    void flush() { qel::cgs_device_context::dirty_update(&ctx_); }

    qel::cgs_device_context ctx_;
};

}  // namespace gs_test
