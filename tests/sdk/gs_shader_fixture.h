// Test fixture of the graphics library's shader code: the module's built-in graphics record
// made active with a device of the platform stand-in, its shader instance tables sized (as a
// host's initialisation sizes them), failed checks that go on, and the SDK log collected.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gs/qel_gs_shader.h"
#include "platform/kovra_d3d11.h"
#include "tests/sdk/sdk_log_capture.h"
#include "tools/datagen/shader_writers.h"

namespace gs_test {

using test_support::Bytes;

class ShaderFixture : public ::testing::Test {
protected:
    static constexpr uint32_t kCapacity = 192;  // three bitmap words

    void SetUp() override
    {
        live_ = kp_d3d11_live_objects();
        vemo::get_globals(&saved_binding_);
        qel::gs::detach();
        qel::gs::attach(nullptr);
        ASSERT_EQ(D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                                D3D11_SDK_VERSION, nullptr, nullptr, &device_, nullptr, &context_),
                  S_OK);
        vemo::device_binding_t b{};
        b.device = device_;
        b.allocator = qel::cqel_vemo_allocator::instance();
        vemo::set_globals(&b);
        qel::gs::shared_state* s = qel::gs::current_state();
        for (uint32_t t = 2; t < 10; ++t) {
            slots_[t].assign(kCapacity, nullptr);
            bitmap_[t].assign(kCapacity / 64, ~uint64_t(0));
            s->handle_tables[t] = qel::gs::handle_table_t{slots_[t].data(), bitmap_[t].data(), 1, kCapacity, 0, kCapacity / 64};
        }
        log_.clear();
    }
    void TearDown() override
    {
        qel::gs::shared_state* s = qel::gs::current_state();
        // Every test gives back what it made: the tables are empty and the registries too.
        for (uint32_t t = 2; t < 10; ++t) {
            for (uint32_t i = 0; i < kCapacity; ++i) EXPECT_EQ(slots_[t][i], nullptr) << "table " << t << " slot " << i;
            s->handle_tables[t] = qel::gs::handle_table_t{};
        }
        for (uint32_t t = 0; t < 9; ++t) EXPECT_EQ(s->shader_trees[t], 0u) << "registry " << t;
        EXPECT_EQ(s->signature_tree, 0u);
        if (context_) context_->Release();
        if (device_) device_->Release();
        vemo::set_globals(&saved_binding_);
        qel::gs::detach();
        EXPECT_EQ(kp_d3d11_live_objects(), live_);
    }

    // The info queue's messages, joined by newlines.
    std::string device_messages()
    {
        ID3D11InfoQueue* q = nullptr;
        std::string text;
        if (device_->QueryInterface(IID_ID3D11InfoQueue, reinterpret_cast<void**>(&q)) != S_OK) return text;
        for (UINT64 i = 0; i < q->GetNumStoredMessages(); ++i) {
            SIZE_T size = 0;
            q->GetMessage(i, nullptr, &size);
            std::vector<uint8_t> m(size);
            auto* msg = reinterpret_cast<D3D11_MESSAGE*>(m.data());
            q->GetMessage(i, msg, &size);
            text.append(msg->pDescription, msg->DescriptionByteLength ? msg->DescriptionByteLength - 1 : 0);
            text += '\n';
        }
        q->ClearStoredMessages();
        q->Release();
        return text;
    }

    // The record in slot + 1 = handle of instance table t.
    void* current_slot(uint32_t t, uint64_t handle) { return handle ? slots_[t][handle - 1] : nullptr; }

    sdk_test::LogCapture log_;
    ID3D11Device* device_ = nullptr;
    ID3D11DeviceContext* context_ = nullptr;
    std::vector<void*> slots_[10];
    std::vector<uint64_t> bitmap_[10];
    uint64_t live_ = 0;
    vemo::device_binding_t saved_binding_{};
};

// Byte code of a stage with inputs and outputs named by their semantics ("POSITION0").
inline test_support::ShaderParam param(const std::string& name, uint32_t index, uint32_t reg, uint32_t system = 0)
{
    test_support::ShaderParam p;
    p.name = name;
    p.index = index;
    p.reg = reg;
    p.system_value = system;
    return p;
}

}  // namespace gs_test

namespace gs_test {

// Byte code of a vertex shader reading POSITION0 and TEXCOORD0 (registers 0, 1) and writing
// SV_POSITION, TEXCOORD0 and COLOR0.
inline test_support::ShaderCodeDesc vs_code(uint32_t seed = 1)
{
    test_support::ShaderCodeDesc c;
    c.stage = test_support::STAGE_VERTEX;
    c.inputs = {param("POSITION", 0, 0), param("TEXCOORD", 0, 1)};
    c.outputs = {param("SV_POSITION", 0, 0, 1), param("TEXCOORD", 0, 1), param("COLOR", 0, 2)};
    c.seed = seed;
    return c;
}

// A vertex container around that code: identifier byte, format string, signature of
// POSITION (register 0) and TEXCOORD0 (register 1).
inline test_support::StageContainerDesc vs_desc(uint8_t id, const std::string& format = "GSVTX", uint32_t seed = 1)
{
    test_support::StageContainerDesc s;
    s.magic = "GSVS";
    s.id[0] = id;
    s.vertex_format = format;
    s.signature[0] = test_support::signature_element(1, 0, 0x7, 0x7);
    s.signature[1] = test_support::signature_element(33, 1, 0x3, 0x3);
    s.code = test_support::shader_bytecode(vs_code(seed));
    return s;
}

inline test_support::StageContainerDesc stage_desc(const char* magic, uint32_t stage, uint8_t id, uint32_t seed = 1)
{
    test_support::StageContainerDesc s;
    s.magic = magic;
    s.id[0] = id;
    test_support::ShaderCodeDesc c;
    c.stage = stage;
    c.seed = seed;
    if (stage == test_support::STAGE_PIXEL) c.inputs = {param("TEXCOORD", 0, 0), param("COLOR", 0, 1)};
    s.code = test_support::shader_bytecode(c);
    return s;
}

}  // namespace gs_test
