// The platform's shaders, input layouts and shader reflection over the byte code it reads:
// every count, offset and name checked, malformed code refused with a message.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kovra_d3d11.h"
#include "tools/datagen/shader_writers.h"
#include "tools/datagen/sllz_writer.h"

namespace {

using test_support::Bytes;
using test_support::ShaderCodeDesc;
using test_support::ShaderParam;

// One signature element for the shader writer. Mask, read-write mask and component type keep the
// defaults of ShaderParam; a system value of 0 marks an ordinary semantic that an input layout has
// to supply.
ShaderParam param(const char* name, uint32_t index, uint32_t reg, uint32_t system = 0)
{
    ShaderParam p;
    p.name = name;
    p.index = index;
    p.reg = reg;
    p.system_value = system;
    return p;
}

// The vertex shader most tests here start from. Its numbers differ on purpose: TEXCOORD sits at
// position 1 with semantic index 3, so a reader that confuses position, index and register gives a
// wrong answer. SV_VertexID carries system value 6 and so needs no input element.
ShaderCodeDesc vertex_code()
{
    ShaderCodeDesc c;
    c.stage = test_support::STAGE_VERTEX;
    c.inputs = {param("POSITION", 0, 0), param("TEXCOORD", 3, 1), param("SV_VertexID", 0, 2, 6)};
    c.outputs = {param("SV_POSITION", 0, 0, 1), param("COLOR", 1, 1)};
    // The two masks differ (xyz written, x alone in the read-write mask), so reflection that swaps
    // them or reads one twice is noticed.
    c.outputs[1].mask = 0x7;
    c.outputs[1].rw_mask = 0x1;
    return c;
}

// Fixture with a device and its info queue but no context: shaders and input layouts are created
// on the device alone.
class D3D11Shaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Counted before the device exists, so that TearDown can ask for exactly this number again
        // once the device is gone.
        live_ = kp_d3d11_live_objects();
        ASSERT_EQ(D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                                D3D11_SDK_VERSION, nullptr, nullptr, &device_, nullptr, nullptr),
                  S_OK);
        ASSERT_EQ(device_->QueryInterface(IID_ID3D11InfoQueue, reinterpret_cast<void**>(&queue_)), S_OK);
    }
    void TearDown() override
    {
        // The queue goes first because its reference counts on the device; with it still held, the
        // device's Release could not return 0.
        queue_->Release();
        EXPECT_EQ(device_->Release(), 0u);
        EXPECT_EQ(kp_d3d11_live_objects(), live_);
    }
    // Text of the newest stored message, or an empty string when there is none. GetMessage is
    // called twice: with a null message it gives the size needed, then it fills storage of that
    // size. The text is copied into the string before the storage goes away.
    std::string last_message()
    {
        SIZE_T size = 0;
        const uint64_t n = queue_->GetNumStoredMessages();
        if (!n || queue_->GetMessage(n - 1, nullptr, &size) != S_OK) return "";
        std::vector<uint8_t> storage(size);
        auto* m = reinterpret_cast<D3D11_MESSAGE*>(storage.data());
        return queue_->GetMessage(n - 1, m, &size) == S_OK ? m->pDescription : "";
    }
    ID3D11Device* device_ = nullptr;
    ID3D11InfoQueue* queue_ = nullptr;
    uint64_t live_ = 0;
};

TEST_F(D3D11Shaders, ReflectionReadsSignaturesAndStageValues)
{
    const Bytes code = test_support::shader_bytecode(vertex_code());
    ID3D11ShaderReflection* r = nullptr;
    ASSERT_EQ(D3DReflect(code.data(), code.size(), IID_ID3D11ShaderReflection, reinterpret_cast<void**>(&r)), S_OK);
    D3D11_SHADER_DESC d{};
    ASSERT_EQ(r->GetDesc(&d), S_OK);
    // The high half is the program type (1, vertex) and the low byte the shader model, 0x50 for
    // 5.0.
    EXPECT_EQ(d.Version, 0x10050u);
    EXPECT_EQ(d.InputParameters, 3u);
    EXPECT_EQ(d.OutputParameters, 2u);
    D3D11_SIGNATURE_PARAMETER_DESC p{};
    ASSERT_EQ(r->GetInputParameterDesc(1, &p), S_OK);
    EXPECT_STREQ(p.SemanticName, "TEXCOORD");
    EXPECT_EQ(p.SemanticIndex, 3u);
    EXPECT_EQ(p.Register, 1u);
    ASSERT_EQ(r->GetOutputParameterDesc(1, &p), S_OK);
    EXPECT_STREQ(p.SemanticName, "COLOR");
    EXPECT_EQ(p.Mask, 0x7u);
    EXPECT_EQ(p.ReadWriteMask, 0x1u);
    EXPECT_EQ(p.ComponentType, 3u);
    // Two outputs have indices 0 and 1, so 2 is the first one refused.
    EXPECT_EQ(r->GetOutputParameterDesc(2, &p), E_INVALIDARG);
    // A vertex shader has no thread group: the product is 0, and null out pointers are accepted.
    EXPECT_EQ(r->GetThreadGroupSize(nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(r->Release(), 0u);

    ShaderCodeDesc hull;
    hull.stage = test_support::STAGE_HULL;
    // 32 is the largest count Direct3D allows a hull shader; 33 is refused in
    // EachCreateTakesItsOwnStage.
    hull.control_points = 32;
    const Bytes h = test_support::shader_bytecode(hull);
    ASSERT_EQ(D3DReflect(h.data(), h.size(), IID_ID3D11ShaderReflection, reinterpret_cast<void**>(&r)), S_OK);
    ASSERT_EQ(r->GetDesc(&d), S_OK);
    EXPECT_EQ(d.cControlPoints, 32u);
    r->Release();
    ShaderCodeDesc compute;
    compute.stage = test_support::STAGE_COMPUTE;
    compute.group[0] = 64;
    compute.group[1] = 2;
    compute.group[2] = 8;
    const Bytes c = test_support::shader_bytecode(compute);
    ASSERT_EQ(D3DReflect(c.data(), c.size(), IID_ID3D11ShaderReflection, reinterpret_cast<void**>(&r)), S_OK);
    UINT x = 0, y = 0, z = 0;
    // The return value is the product, 64 * 2 * 8 = 1024; the sum below, 64 + 2 + 8 = 74, shows
    // that all three out values were written.
    EXPECT_EQ(r->GetThreadGroupSize(&x, &y, &z), 1024u);
    EXPECT_EQ(x + y + z, 74u);
    r->Release();
    // r still holds the address of the released reflection, so finding null afterwards proves that
    // a failed call overwrites the out pointer.
    EXPECT_EQ(D3DReflect(c.data(), c.size(), IID_ID3D11Device, reinterpret_cast<void**>(&r)), E_NOINTERFACE);
    EXPECT_EQ(r, nullptr);
}

// Byte code damaged in each place the stand-in reads.
TEST_F(D3D11Shaders, MalformedCodeIsRefusedWithAMessage)
{
    const Bytes good = test_support::shader_bytecode(vertex_code());
    // Chunk offsets start at 0x20, after the tag, the hash, the total size at 0x18 and the chunk
    // count at 0x1C. They are read from the good code so that the cases below can aim at fields
    // inside a chunk.
    uint32_t chunk[3];
    for (int i = 0; i < 3; ++i) std::memcpy(&chunk[i], good.data() + 0x20 + 4 * i, 4);  // ISGN, OSGN, SHEX
    struct Case {
        // Compared as the whole text after the method's name, so rewording a message in the
        // platform code breaks these cases.
        const char* fault;
        // Byte offset of the damaged field. Within a signature chunk, +8 is the element count, +12
        // the table's offset and +16 the first 24-byte element, which begins with its name's
        // offset.
        size_t at;
        // Some values are picked to wrap in 32 bits: 0x40000000 chunks of 4 bytes come to 0, and
        // so does a chunk size of 0xFFFFFFF8 plus its 8-byte header. A bounds check done in 32
        // bits would let both through.
        uint32_t value;
    } cases[] = {
        {"no byte-code header", 0, 0x44425844},
        {"byte-code size differs from its header", 0x18, 0x1000},
        {"chunk table outside the byte code", 0x1C, 0x40000000},
        {"chunk 1 outside the byte code", 0x24, 0xFFFFFFF0u},
        {"chunk 0 outside the byte code", 0x20, 0x21},
        {"chunk 0 outside the byte code", chunk[0] + 4, 0xFFFFFFF8u},
        {"input signature element table outside its chunk", chunk[0] + 8, 0x1000000},
        {"input signature element table outside its chunk", chunk[0] + 12, 4},
        {"input signature element 0 has no name inside its chunk", chunk[0] + 16, 0x7FFFFFFF},
        {"output signature element 1 has no name inside its chunk", chunk[1] + 16 + 24, 0},
        {"program chunk malformed", chunk[2] + 12, 3},
        {"unknown program type", chunk[2] + 8, 0x90050},
    };
    for (const Case& c : cases) {
        // A fresh copy per case, so that one fault at a time is present and the message can be
        // tied to it.
        Bytes b = good;
        test_support::put_le32(b, c.at, c.value);
        ID3D11VertexShader* s = nullptr;
        EXPECT_EQ(device_->CreateVertexShader(b.data(), b.size(), nullptr, &s), E_INVALIDARG) << c.fault;
        EXPECT_EQ(s, nullptr);
        EXPECT_EQ(last_message(), std::string("CreateVertexShader: ") + c.fault);
        // Starts as a non-null address, so the null expected below must have been written by
        // D3DReflect.
        void* r = &s;
        EXPECT_EQ(D3DReflect(b.data(), b.size(), IID_ID3D11ShaderReflection, &r), E_INVALIDARG) << c.fault;
        EXPECT_EQ(r, nullptr);
    }
    // A name that runs to the end of its chunk without a terminator.
    Bytes b = good;
    b.resize(b.size());
    ShaderCodeDesc unterminated = vertex_code();
    unterminated.inputs = {param("ABC", 0, 0)};  // "ABC\0" fills the chunk to its end
    b = test_support::shader_bytecode(unterminated);
    std::memcpy(&chunk[0], b.data() + 0x20, 4);
    // Skips the chunk header (8), the signature header (8), the one element (24) and the letters
    // ABC (3) to reach the terminator. Overwriting it leaves ABCD running up to the chunk's last
    // byte.
    b[chunk[0] + 8 + 8 + 24 + 3] = 'D';
    ID3D11VertexShader* s = nullptr;
    EXPECT_EQ(device_->CreateVertexShader(b.data(), b.size(), nullptr, &s), E_INVALIDARG);
    EXPECT_EQ(last_message(), "CreateVertexShader: input signature element 0 has no name inside its chunk");
    // Cut short anywhere: refused, never read past the end.
    for (size_t n = 0; n < good.size(); n += 5) {
        // n starts at 0, so an empty range with a valid pointer is covered too. Longer prefixes
        // still carry the full size in their header, which no longer matches n.
        EXPECT_EQ(device_->CreateVertexShader(good.data(), n, nullptr, &s), E_INVALIDARG) << n;
    }
}

TEST_F(D3D11Shaders, EachCreateTakesItsOwnStage)
{
    // The stage number doubles as the index into made and r, so the six creates below must stay in
    // program-type order: pixel, vertex, geometry, hull, domain, compute.
    for (uint32_t stage = 0; stage < 6; ++stage) {
        ShaderCodeDesc c;
        c.stage = stage;
        const Bytes code = test_support::shader_bytecode(c);
        ID3D11DeviceChild* made[6] = {};
        const HRESULT r[6] = {
            device_->CreatePixelShader(code.data(), code.size(), nullptr, reinterpret_cast<ID3D11PixelShader**>(&made[0])),
            device_->CreateVertexShader(code.data(), code.size(), nullptr, reinterpret_cast<ID3D11VertexShader**>(&made[1])),
            device_->CreateGeometryShader(code.data(), code.size(), nullptr, reinterpret_cast<ID3D11GeometryShader**>(&made[2])),
            device_->CreateHullShader(code.data(), code.size(), nullptr, reinterpret_cast<ID3D11HullShader**>(&made[3])),
            device_->CreateDomainShader(code.data(), code.size(), nullptr, reinterpret_cast<ID3D11DomainShader**>(&made[4])),
            device_->CreateComputeShader(code.data(), code.size(), nullptr, reinterpret_cast<ID3D11ComputeShader**>(&made[5])),
        };
        for (uint32_t m = 0; m < 6; ++m) {
            EXPECT_EQ(r[m], m == stage ? S_OK : E_INVALIDARG) << stage << " " << m;
            EXPECT_EQ(made[m] != nullptr, m == stage);
            if (made[m]) {
                EXPECT_EQ(made[m]->Release(), 0u);
            }
        }
    }
    // The newest refusal of the loop: in the last round the code is a compute shader,
    // CreateComputeShader succeeds, and the domain create before it was the last to fail.
    EXPECT_NE(last_message().find("CreateDomainShader: the byte code is a compute shader"), std::string::npos);
    ShaderCodeDesc hull;
    hull.stage = test_support::STAGE_HULL;
    hull.control_points = 33;
    const Bytes h = test_support::shader_bytecode(hull);
    ID3D11HullShader* s = nullptr;
    EXPECT_EQ(device_->CreateHullShader(h.data(), h.size(), nullptr, &s), E_INVALIDARG);
    ShaderCodeDesc compute;
    compute.stage = test_support::STAGE_COMPUTE;
    // Each number is within 1024 by itself, but 1024 * 2 is already 2048 threads, over the limit
    // of 1024 for a group.
    compute.group[0] = 1024;
    compute.group[1] = 2;
    const Bytes c = test_support::shader_bytecode(compute);
    EXPECT_EQ(device_->CreateComputeShader(c.data(), c.size(), nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(last_message(), "CreateComputeShader: thread-group size out of range");
}

TEST_F(D3D11Shaders, InputLayoutsNeedEverySemanticTheShaderReads)
{
    const Bytes code = test_support::shader_bytecode(vertex_code());
    // The lower-case name has to match the shader's POSITION, as semantic names compare without
    // regard to case.
    const D3D11_INPUT_ELEMENT_DESC both[2] = {
        {"position", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 3, DXGI_FORMAT_R32G32_FLOAT, 1, 0, D3D11_INPUT_PER_INSTANCE_DATA, 1},
    };
    ID3D11InputLayout* l = nullptr;
    ASSERT_EQ(device_->CreateInputLayout(both, 2, code.data(), code.size(), &l), S_OK);
    D3D11_INPUT_ELEMENT_DESC kept[2];
    EXPECT_EQ(kp_d3d11_input_layout_elements(l, kept, 2), 2u);
    // The layout keeps the caller's spelling, not the shader's.
    EXPECT_STREQ(kept[0].SemanticName, "position");
    EXPECT_EQ(kept[1].InputSlot, 1u);
    EXPECT_EQ(l->Release(), 0u);
    // The system value needs no element; the texture coordinates do.
    EXPECT_EQ(device_->CreateInputLayout(both, 1, code.data(), code.size(), &l), E_INVALIDARG);
    EXPECT_EQ(last_message(), "CreateInputLayout: the shader reads TEXCOORD3, which no element gives");
    EXPECT_EQ(l, nullptr);
    struct Case {
        // Placed second, after a valid position element, which is why the messages speak of
        // element 1. None of these pairs supplies TEXCOORD3 either, so the expected texts also fix
        // the order: elements are checked before the shader's semantics are matched.
        D3D11_INPUT_ELEMENT_DESC e;
        const char* message;
    } cases[] = {
        {{nullptr, 0, DXGI_FORMAT_R32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}, "CreateInputLayout: element 1 has no name"},
        {{"X", 0, DXGI_FORMAT_D32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}, "CreateInputLayout: element 1 has format 40"},
        {{"X", 0, DXGI_FORMAT_R32_FLOAT, 32, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}, "CreateInputLayout: element 1 reads slot 32"},
        {{"X", 0, DXGI_FORMAT_R32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 2}, "CreateInputLayout: element 1 has a bad step"},
        {{"Position", 0, DXGI_FORMAT_R32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}, "CreateInputLayout: Position0 given twice"},
    };
    for (const Case& c : cases) {
        const D3D11_INPUT_ELEMENT_DESC two[2] = {both[0], c.e};
        EXPECT_EQ(device_->CreateInputLayout(two, 2, code.data(), code.size(), &l), E_INVALIDARG);
        EXPECT_EQ(last_message(), c.message);
    }
    // 32 elements is the limit. The array holds two, so the count has to be refused before any
    // element is read.
    EXPECT_EQ(device_->CreateInputLayout(both, 33, code.data(), code.size(), &l), E_INVALIDARG);
    EXPECT_EQ(device_->CreateInputLayout(both, 2, nullptr, 0, &l), E_INVALIDARG);
    // No elements and no code: an empty layout.
    ASSERT_EQ(device_->CreateInputLayout(nullptr, 0, nullptr, 0, &l), S_OK);
    EXPECT_EQ(kp_d3d11_input_layout_elements(l, nullptr, 0), 0u);
    l->Release();
}

}  // namespace
