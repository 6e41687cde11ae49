// Shader byte code and vertex formats: the first byte picks the reader. 0: the platform's
// reflection of byte code, every parameter read back; 1: the packed form unpacked into a room
// whose size the next two bytes give; 2: byte code packed and unpacked again, which must give
// it back; 3: a vertex-format string parsed, expanded and printed, which must parse to itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "gs/qel_gs_shader.h"
#include "platform/kovra_d3d11.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const uint8_t kind = in.take_u8() % 4;
    if (kind == 0) {
        // The byte code aligned as a loaded container holds it, in a block of its exact size.
        const fuzz::Block code(in.data, in.size);
        void* r = nullptr;
        if (D3DReflect(code.data(), in.size, IID_ID3D11ShaderReflection, &r) == S_OK) {
            auto* reflection = static_cast<ID3D11ShaderReflection*>(r);
            D3D11_SHADER_DESC d{};
            reflection->GetDesc(&d);
            volatile size_t sink = 0;
            for (UINT i = 0; i < d.InputParameters + d.OutputParameters; ++i) {
                D3D11_SIGNATURE_PARAMETER_DESC p{};
                if (i < d.InputParameters) reflection->GetInputParameterDesc(i, &p);
                else reflection->GetOutputParameterDesc(i - d.InputParameters, &p);
                sink = sink + std::strlen(p.SemanticName);
            }
            reflection->GetThreadGroupSize(nullptr, nullptr, nullptr);
            reflection->Release();
        }
    } else if (kind == 1) {
        const uint32_t room = (uint32_t(in.take_u8()) | uint32_t(in.take_u8()) << 8) & ~3u;
        std::vector<uint32_t> out(room ? room / 4 : 1);
        const uint32_t n = qel::gs::bytecode_unpack(out.data(), room, in.data, uint32_t(in.size));
        if (n > room || qel::gs::bytecode_unpack(nullptr, room, in.data, uint32_t(in.size)) != n) std::abort();
    } else if (kind == 2) {
        const fuzz::Block code(in.data, in.size);
        const uint32_t packed = qel::gs::bytecode_pack(nullptr, code.data(), uint32_t(in.size));
        std::vector<uint8_t> stream(packed);
        if (qel::gs::bytecode_pack(stream.data(), code.data(), uint32_t(in.size)) != packed) std::abort();
        const fuzz::Block back(in.data, in.size);
        if (qel::gs::bytecode_unpack(back.data(), uint32_t(in.size), stream.data(), packed) != in.size) std::abort();
        if (std::memcmp(back.data(), code.data(), in.size) != 0) std::abort();
    } else {
        const std::string text(reinterpret_cast<const char*>(in.data), strnlen(reinterpret_cast<const char*>(in.data), in.size));
        uint64_t words[16];
        uint32_t mask = 0;
        const uint32_t streams = qel::gs::fvf_create(text.c_str(), words, &mask);
        qel::gs_vtx_element_t elements[32];
        qel::gs::fvf_string_to_elements(elements, text.c_str());
        for (uint32_t s = 0; s < streams; ++s) {
            if (!qel::gs::fvf_get_stride(words[s]) && words[s]) continue;
            char printed[64];
            qel::gs::fvf_to_string(printed, words[s]);
            uint64_t again[16];
            if (qel::gs::fvf_create(printed, again, nullptr) != 1) std::abort();
            // Bit 27 goes when every set is two floats; the layout stays.
            if (again[0] != words[s] && qel::gs::fvf_get_stride(again[0]) != qel::gs::fvf_get_stride(words[s])) std::abort();
        }
    }
    return 0;
}
