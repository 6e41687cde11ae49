// Shader byte code as the stand-in reads it: the container header, its chunk table, the
// program chunk and the signature chunks; and the reflection interface over them.
#include <cstring>

#include "platform/d3d11_internal.h"

namespace kp3d {

namespace {

// Copied with memcpy since the code is seen as plain bytes, so reading it through a uint32_t
// pointer would break the aliasing rules. The caller must have checked that four bytes lie at p.
uint32_t word(const uint8_t* p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

bool fourcc_is(const uint8_t* p, const char* code) { return std::memcmp(p, code, 4) == 0; }

// Elements are appended one at a time, so after a false return out may hold those before the bad
// one; only a true return makes the list usable.
bool parse_signature(const uint8_t* data, uint32_t size, const char* what, std::vector<SignatureParameter>* out,
                     std::string* fault)
{
    if (size < 8) {
        *fault = std::string(what) + " chunk shorter than its header";
        return false;
    }
    const uint32_t count = word(data), table = word(data + 4);
    // The sum is taken in 64 bits: a count of 0x0AAAAAAB times 24 would wrap to 8 in 32 bits and
    // pass for a tiny chunk. Two elements need 8 + 48 = 56 bytes.
    if (table != 8 || uint64_t(table) + uint64_t(count) * 24 > size) {
        *fault = std::string(what) + " element table outside its chunk";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = data + table + 24 * uint64_t(i);
        // Offset from the start of the chunk's data, not of the container; with two elements the
        // first one accepted is 56. The test against size comes before size - name, which would
        // otherwise wrap and send memchr past the chunk.
        const uint32_t name = word(e);
        // Names lie after the element table, terminated inside the chunk.
        if (name < table + uint64_t(count) * 24 || name >= size || !std::memchr(data + name, 0, size - name) ||
            data[name] == 0) {
            *fault = std::string(what) + " element " + std::to_string(i) + " has no name inside its chunk";
            return false;
        }
        out->push_back(SignatureParameter{reinterpret_cast<const char*>(data + name), word(e + 4), word(e + 8),
                                          word(e + 12), word(e + 16), e[20], e[21]});
    }
    return true;
}

}  // namespace

const char* stage_name(UINT stage)
{
    // Indexed by program type, so the order must agree with the parser, where 3 takes the hull
    // branch and 5 the compute branch.
    static const char* const names[] = {"pixel", "vertex", "geometry", "hull", "domain", "compute"};
    return stage < 6 ? names[stage] : "unknown";
}

// Fills out while walking the chunks, so it can be partly filled when false is returned. Chunks of
// other kinds are skipped, but only after their bounds are checked.
bool parse_shader_code(const void* code, SIZE_T size, ShaderCode* out, std::string* fault)
{
    *out = ShaderCode{};
    const auto* b = static_cast<const uint8_t*>(code);
    // The length test precedes any read: 0x20 bytes cover the fixed header, including the words at
    // 0x14, 0x18 and 0x1C read below.
    if (!b || size < 0x20 || !fourcc_is(b, "DXBC")) {
        *fault = "no byte-code header";
        return false;
    }
    if (word(b + 0x14) != 1 || word(b + 0x18) != size) {
        *fault = "byte-code size differs from its header";
        return false;
    }
    const uint32_t chunks = word(b + 0x1C);
    const uint64_t table_end = 0x20 + uint64_t(chunks) * 4;
    if (table_end > size) {
        *fault = "chunk table outside the byte code";
        return false;
    }
    bool program = false, inputs = false, outputs = false;
    for (uint32_t c = 0; c < chunks; ++c) {
        const uint32_t at = word(b + 0x20 + 4 * c);
        // Order matters: the chunk's eight header bytes must be known to fit before its length at
        // at + 4 is read. A chunk at 44 with 16 data bytes needs a size of at least 68.
        if (at < table_end || (at & 3) || uint64_t(at) + 8 > size || uint64_t(at) + 8 + word(b + at + 4) > size) {
            *fault = "chunk " + std::to_string(c) + " outside the byte code";
            return false;
        }
        const uint8_t* head = b + at;
        const uint8_t* data = head + 8;
        const uint32_t bytes = word(head + 4);
        if (fourcc_is(head, "SHEX") || fourcc_is(head, "SHDR")) {
            // The program's second word counts the whole chunk in 32-bit words, itself included:
            // 40 bytes must say 10.
            if (program || bytes < 8 || (bytes & 3) || word(data + 4) != bytes / 4) {
                *fault = "program chunk malformed";
                return false;
            }
            program = true;
            out->version = word(data);
            // The program type is the high half of the version word: 0x00050050 gives 5, compute.
            out->stage = out->version >> 16;
            if (out->stage > 5) {
                *fault = "unknown program type";
                return false;
            }
            if (out->stage == 3) {
                // A chunk too short for a third word yields 0, which the range test then refuses.
                const uint32_t n = bytes >= 12 ? word(data + 8) : 0;
                if (n < 1 || n > 32) {
                    *fault = "hull shader without a control-point count of 1 to 32";
                    return false;
                }
                out->control_points = n;
            } else if (out->stage == 5) {
                if (bytes < 20) {
                    *fault = "compute shader without a thread-group size";
                    return false;
                }
                const uint32_t x = word(data + 8), y = word(data + 12), z = word(data + 16);
                // The product has its own limit besides the one per axis: 32 x 32 x 1 passes, 64 x
                // 32 x 1 is refused.
                if (!x || !y || !z || x > 1024 || y > 1024 || z > 64 || uint64_t(x) * y * z > 1024) {
                    *fault = "thread-group size out of range";
                    return false;
                }
                out->group[0] = x;
                out->group[1] = y;
                out->group[2] = z;
            }
        } else if (fourcc_is(head, "ISGN")) {
            // A repeated chunk is refused before it is parsed, so entries never add up from two
            // chunks; a parse failure keeps the reason parse_signature wrote.
            if (inputs || !parse_signature(data, bytes, "input signature", &out->inputs, fault)) {
                if (inputs) *fault = "two input signatures";
                return false;
            }
            inputs = true;
        } else if (fourcc_is(head, "OSGN")) {
            if (outputs || !parse_signature(data, bytes, "output signature", &out->outputs, fault)) {
                if (outputs) *fault = "two output signatures";
                return false;
            }
            outputs = true;
        }
    }
    // Signatures may be absent and leave empty lists; only the program is required.
    if (!program) {
        *fault = "no program chunk";
        return false;
    }
    return true;
}

namespace {

class Reflection final : public ComObject<Reflection, ID3D11ShaderReflection> {
public:
    // Own copy of the byte code. The names in code point into it, so it must not be changed or
    // resized after the parse.
    std::vector<uint8_t> bytes;
    ShaderCode code;

    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (guid_is(iid, IID_IUnknown) || guid_is(iid, IID_ID3D11ShaderReflection)) {
            AddRef();
            *out = static_cast<ID3D11ShaderReflection*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT GetDesc(D3D11_SHADER_DESC* desc) override
    {
        if (!desc) return E_INVALIDARG;
        *desc = D3D11_SHADER_DESC{};
        desc->Version = code.version;
        desc->Creator = "kovra";
        desc->InputParameters = UINT(code.inputs.size());
        desc->OutputParameters = UINT(code.outputs.size());
        desc->cControlPoints = code.control_points;
        return S_OK;
    }
    HRESULT GetInputParameterDesc(UINT index, D3D11_SIGNATURE_PARAMETER_DESC* desc) override
    {
        return describe(code.inputs, index, desc);
    }
    HRESULT GetOutputParameterDesc(UINT index, D3D11_SIGNATURE_PARAMETER_DESC* desc) override
    {
        return describe(code.outputs, index, desc);
    }
    // Zero for anything but a compute shader, whose product the parser holds to 1 to 1024. Any
    // pointer may be null.
    UINT GetThreadGroupSize(UINT* x, UINT* y, UINT* z) override
    {
        if (x) *x = code.group[0];
        if (y) *y = code.group[1];
        if (z) *z = code.group[2];
        return code.group[0] * code.group[1] * code.group[2];
    }

private:
    // The name is handed out as a pointer into bytes, so a caller may use it only while it holds a
    // reference to the reflection.
    static HRESULT describe(const std::vector<SignatureParameter>& list, UINT index, D3D11_SIGNATURE_PARAMETER_DESC* desc)
    {
        if (!desc || index >= list.size()) return E_INVALIDARG;
        const SignatureParameter& p = list[index];
        *desc = D3D11_SIGNATURE_PARAMETER_DESC{p.name, p.index, p.reg, p.system_value, p.component_type, p.mask,
                                               p.rw_mask, 0, 0};
        return S_OK;
    }
};

}  // namespace

}  // namespace kp3d

HRESULT D3DReflect(const void* code, SIZE_T size, const IID& iid, void** reflector)
{
    if (!reflector) return E_INVALIDARG;
    *reflector = nullptr;
    if (!kp3d::guid_is(iid, IID_ID3D11ShaderReflection)) return E_NOINTERFACE;
    auto* r = new kp3d::Reflection();
    // Copied before parsing so that the names refer to the object's memory, not the caller's. Null
    // or empty input leaves the vector empty, which the parser refuses for its size.
    if (code && size) r->bytes.assign(static_cast<const uint8_t*>(code), static_cast<const uint8_t*>(code) + size);
    std::string fault;
    if (!kp3d::parse_shader_code(r->bytes.data(), r->bytes.size(), &r->code, &fault)) {
        // Drops the only reference, which deletes the object; the caller is left with the null
        // stored above.
        r->Release();
        return E_INVALIDARG;
    }
    *reflector = static_cast<ID3D11ShaderReflection*>(r);
    return S_OK;
}
