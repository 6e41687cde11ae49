// Stage objects: the Direct3D shader of each stage with what later steps need of its byte
// code (the hull shader's control points, the compute shader's thread group, the vertex
// shader's packed byte code); the packed form itself and the vertex semantic names.
#include <cstring>

#include "gs/qel_gs_shader.h"

namespace qel {

namespace {

// Creates and resets the Direct3D shader of each stage, and holds the byte-code packing and
// semantic parsing that go with it. Every create refuses a second call until reset has run, and
// stores holder_word once the shader is made. The vertex stage can also keep a packed copy of its
// code, sized and then written by two calls of bytecode_pack; bytecode_unpack reverses that
// format. The hull and compute stages read a few values through reflection instead. The semantic
// functions split a name like "TEXCOORD3" into a name id and an index.
ID3D11Device* device() { return vemo::device_binding().device; }

// Releases until the object is gone (the stage object holds every reference it made).
template <class I>
void release_all(I*& object)
{
    if (!object) return;
    // Drops every reference, not just one, so nobody else may still rely on a reference to this
    // object.
    while (object->Release() != 0) {
    }
    object = nullptr;
}

bool arguments_ok(const void* code, uint32_t size) { return code && size; }

// Returns null if the code can't be reflected; otherwise the caller owns the result and must
// release it.
ID3D11ShaderReflection* reflect(const void* code, uint32_t size)
{
    void* r = nullptr;
    if (D3DReflect(code, size, IID_ID3D11ShaderReflection, &r) < 0) return nullptr;
    return static_cast<ID3D11ShaderReflection*>(r);
}

}  // namespace

HRESULT gs_vs_object::create(const void* code, uint32_t size, uint32_t holder_word)
{
    // Unlike the other stages, this one also insists on byte code aligned to 4 bytes.
    if (!arguments_ok(code, size) || (reinterpret_cast<uintptr_t>(code) & 3)) return E_INVALIDARG;
    if (shader) return CO_E_ALREADYINITIALIZED;
    if (!device()) return E_FAIL;
    const HRESULT r = device()->CreateVertexShader(code, size, nullptr, &shader);
    if (r < 0) return r;
    void* copy = nullptr;
    uint32_t length = 0;
    // Bit 0 of holder_word turns the packed copy off; packed then stays null with size 0, while
    // code_size is still recorded.
    if (!(holder_word & 1)) {
        // With a null target the packer only counts. Both passes run the same steps on the same
        // input, so the length found here is exactly what the second call writes.
        length = gs::bytecode_pack(nullptr, code, size);
        vemo::allocator_t* a = vemo::device_binding().allocator;
        copy = a ? a->allocate(length, 16, 0) : nullptr;
        if (!copy) {
            // Without this the object would keep a shader after a failed create, and a retry would
            // end in CO_E_ALREADYINITIALIZED.
            release_all(shader);
            return E_OUTOFMEMORY;
        }
        gs::bytecode_pack(copy, code, size);
    }
    packed = copy;
    packed_size = length;
    code_size = size;
    holder = holder_word;
    return r;
}

void gs_vs_object::reset_packed()
{
    // The copy came from the allocator of the device binding, so the same allocator must still be
    // bound when this runs.
    if (packed) vemo::device_binding().allocator->free(packed, 0, 0);
    packed = nullptr;
    packed_size = 0;
    code_size = 0;
}

void gs_vs_object::reset()
{
    release_all(shader);
    holder = 0;
    reset_packed();
}

// Create and reset for the stages that need nothing from their byte code. The checks run in a
// fixed order: arguments, already created, device. If Direct3D fails, holder keeps its old value.
#define QEL_SIMPLE_STAGE(Object, Method)                                                        \
    HRESULT Object::create(const void* code, uint32_t size, uint32_t holder_word)               \
    {                                                                                           \
        if (!arguments_ok(code, size)) return E_INVALIDARG;                                     \
        if (shader) return CO_E_ALREADYINITIALIZED;                                             \
        if (!device()) return E_FAIL;                                                           \
        const HRESULT r = device()->Method(code, size, nullptr, &shader);                       \
        if (r < 0) return r;                                                                    \
        holder = holder_word;                                                                   \
        return r;                                                                               \
    }                                                                                           \
    void Object::reset()                                                                        \
    {                                                                                           \
        release_all(shader);                                                                    \
        holder = 0;                                                                             \
    }

QEL_SIMPLE_STAGE(gs_ps_object, CreatePixelShader)
QEL_SIMPLE_STAGE(gs_gs_object, CreateGeometryShader)
QEL_SIMPLE_STAGE(gs_ds_object, CreateDomainShader)
#undef QEL_SIMPLE_STAGE

HRESULT gs_hs_object::create(const void* code, uint32_t size, uint32_t holder_word)
{
    if (!arguments_ok(code, size)) return E_INVALIDARG;
    if (shader) return CO_E_ALREADYINITIALIZED;
    if (!device()) return E_FAIL;
    const HRESULT r = device()->CreateHullShader(code, size, nullptr, &shader);
    if (r < 0) return r;
    // Reflection is optional: if it fails, create still succeeds and control_points stays as it
    // was.
    if (ID3D11ShaderReflection* reflection = reflect(code, size)) {
        D3D11_SHADER_DESC desc{};
        if (reflection->GetDesc(&desc) >= 0) control_points = uint8_t(desc.cControlPoints);
        release_all(reflection);
    }
    holder = holder_word;
    return r;
}

void gs_hs_object::reset()
{
    release_all(shader);
    holder = 0;
}

HRESULT gs_cs_object::create(const void* code, uint32_t size, uint32_t holder_word)
{
    if (!arguments_ok(code, size)) return E_INVALIDARG;
    if (shader) return CO_E_ALREADYINITIALIZED;
    if (!device()) return E_FAIL;
    const HRESULT r = device()->CreateComputeShader(code, size, nullptr, &shader);
    if (r < 0) return r;
    UINT x = 1, y = 1, z = 1;
    if (ID3D11ShaderReflection* reflection = reflect(code, size)) {
        reflection->GetThreadGroupSize(&x, &y, &z);
        release_all(reflection);
    } else {
        // Zero marks a failed reflection for the test further down.
        x = y = z = 0;
    }
    // Stored minus one: a group of 8 x 8 x 1 becomes 7, 7, 0.
    group_minus_one[0] = uint16_t(x - 1);
    group_minus_one[1] = uint16_t(y - 1);
    group_minus_one[2] = uint16_t(z - 1);
    // After a failed reflection, 0 - 1 has wrapped to 0xFFFF in each entry; they are set to 0,
    // which reads as a 1 x 1 x 1 group.
    if (!x) group_minus_one[0] = group_minus_one[1] = group_minus_one[2] = 0;
    holder = uint16_t(holder_word);
    return r;
}

void gs_cs_object::reset()
{
    release_all(shader);
    holder = 0;
}

namespace gs {

namespace {

// Output of the packer. With out null it only counts, but it still tracks the last two bytes,
// because the marker test at the end has to decide the same way in both passes.
struct writer_t {
    uint8_t* out;
    uint32_t length = 0;
    uint8_t previous = 0, last = 0;
    void byte(uint32_t b)
    {
        if (out) out[length] = uint8_t(b);
        ++length;
        previous = last;
        last = uint8_t(b);
    }
    void big32(uint32_t w)
    {
        for (int s = 24; s >= 0; s -= 8) byte(w >> s);
    }
};

// Copied with memcpy so that the code need not be aligned.
uint32_t word_at(const uint8_t* p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

}  // namespace

// Packs whole words into codes whose top three bits give the form, then adds a trailer if needed.
// Returns the length in bytes. The size of out is not checked, so call with null first to learn
// it.
uint32_t bytecode_pack(void* out, const void* code, uint32_t size)
{
    const auto* in = static_cast<const uint8_t*>(code);
    const uint32_t words = size / 4;
    writer_t w{static_cast<uint8_t*>(out)};
    for (uint32_t i = 0; i < words;) {
        const uint32_t v = word_at(in + 4 * i);
        // A run of zero words becomes one byte with its count, at most 63: 100 zeros give 0x3F and
        // 0x25.
        if (v == 0) {
            uint32_t n = 0;
            while (i < words && n < 63 && word_at(in + 4 * i) == 0) ++n, ++i;
            w.byte(n);
        } else if (v < 64) {
            w.byte(0x80 | v);
            ++i;
        } else if (v <= 0x1FFF) {
            w.byte(0x60 | v >> 8);
            w.byte(v);
            ++i;
        } else if (v <= 0x1FFFFF) {
            w.byte(0x40 | v >> 16);
            w.byte(v >> 8);
            w.byte(v);
            ++i;
        } else {
            uint32_t n = 1;
            bool small = v <= 0x1FFFFFFF;
            // Gathers large words that follow each other, at most 31 because the count has five
            // bits. A word below 0x10000 ends the run, since it packs shorter on its own.
            while (n < 31 && i + n < words && word_at(in + 4 * (i + n)) >= 0x10000) {
                small = small && word_at(in + 4 * (i + n)) <= 0x1FFFFFFF;
                ++n;
            }
            // If every word fits 29 bits, no header is needed: each carries its own 0xE0 mark, so
            // 0x12345678 becomes F2 34 56 78. One larger word puts the whole run behind a count
            // byte, with the words unchanged.
            if (!small) w.byte(0xC0 | n);
            for (uint32_t k = 0; k < n; ++k) {
                const uint32_t x = word_at(in + 4 * (i + k));
                w.big32(small ? (x | 0xE0000000u) : x);
            }
            i += n;
        }
    }
    const uint32_t tail = size % 4;
    // A stream ends with the trailer when the size is not whole words, and also when its
    // codes happen to end in the trailer's marker, so that the marker always means a trailer.
    const bool marker = w.length >= 2 && w.previous == 0x45 && w.last == 0x44;
    if (tail || marker) {
        for (uint32_t k = 0; k < tail; ++k) w.byte(in[4 * words + k]);
        const uint32_t codes = w.length - tail;
        // Zeros round the code length, without the tail, up to a multiple of 4. For 6 bytes whose
        // word is 5, the stream is one code byte, 2 tail bytes, 3 zeros, then 32 45 44: 9 bytes in
        // all.
        const uint32_t p = (4 - codes % 4) % 4;
        for (uint32_t k = 0; k < p; ++k) w.byte(0);
        w.byte(p << 4 | tail);
        w.byte(0x45);
        w.byte(0x44);
    }
    return w.length;
}

// Reverses bytecode_pack and returns the unpacked size, or 0 for a damaged stream, too small a
// capacity or empty input. A null out only measures, still within capacity. After a failure, out
// may hold part of the result.
uint32_t bytecode_unpack(void* out, uint32_t capacity, const void* packed, uint32_t packed_size)
{
    const auto* in = static_cast<const uint8_t*>(packed);
    if (!in && packed_size) return 0;
    uint32_t end = packed_size, tail = 0;
    if (packed_size >= 3 && in[packed_size - 1] == 0x44 && in[packed_size - 2] == 0x45) {
        const uint32_t t = in[packed_size - 3] & 15, p = in[packed_size - 3] >> 4;
        // The length test comes before the subtraction, which would otherwise wrap around.
        if (t > 3 || p > 3 || packed_size < 3 + p + t) return 0;
        end = packed_size - 3 - p - t;
        // The padding must be the amount the packer would have chosen, and its bytes must be zero,
        // or the stream is refused.
        if ((4 - end % 4) % 4 != p) return 0;
        for (uint32_t k = 0; k < p; ++k)
            if (in[end + t + k]) return 0;
        tail = t;
    }
    auto* o = static_cast<uint8_t*>(out);
    uint64_t produced = 0;
    auto put = [&](uint32_t v) {
        if (produced + 4 > capacity) return false;
        if (o) std::memcpy(o + produced, &v, 4);
        produced += 4;
        return true;
    };
    for (uint32_t i = 0; i < end;) {
        const uint8_t b = in[i];
        // One byte is enough for zero runs and for values below 64; the other forms are told apart
        // by their top three bits.
        uint32_t need = 1;
        if ((b & 0xE0) == 0x60) need = 2;
        else if ((b & 0xE0) == 0x40) need = 3;
        else if ((b & 0xE0) == 0xE0) need = 4;
        else if ((b & 0xE0) == 0xC0) need = 1 + 4 * uint32_t(b & 0x1F);
        // Checked before any byte after the first is read, so the cases below can use c[1] to c[3]
        // and the run's words freely.
        if (end - i < need) return 0;  // cut short
        const uint8_t* c = in + i;
        switch (b >> 5) {
        // The six-bit count spans both values of the top three bits, hence two labels; the small
        // values in 4 and 5 work the same way.
        case 0:
        case 1:
            for (uint32_t k = 0; k < (b & 0x3F); ++k)
                if (!put(0)) return 0;
            break;
        case 4:
        case 5:
            if (!put(b & 0x3F)) return 0;
            break;
        case 3:
            if (!put(uint32_t(b & 0x1F) << 8 | c[1])) return 0;
            break;
        case 2:
            if (!put(uint32_t(b & 0x1F) << 16 | uint32_t(c[1]) << 8 | c[2])) return 0;
            break;
        case 7:
            if (!put(uint32_t(b & 0x1F) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3])) return 0;
            break;
        case 6:
            for (uint32_t k = 0; k < (b & 0x1Fu); ++k) {
                const uint8_t* q = c + 1 + 4 * k;
                if (!put(uint32_t(q[0]) << 24 | uint32_t(q[1]) << 16 | uint32_t(q[2]) << 8 | q[3])) return 0;
            }
            break;
        }
        i += need;
    }
    if (produced + tail > capacity) return 0;
    if (o && tail) std::memcpy(o + produced, in + end, tail);
    return uint32_t(produced + tail);
}

// Writes the upper-cased name without digits to out, which must hold 64 characters, and returns
// the index: "texcoord12" gives "TEXCOORD" and 12. A null semantic gives an empty name and 0.
uint32_t semantic_split(char* out, const char* semantic)
{
    uint32_t n = 0, index = 0;
    bool digits = false;
    for (const char* p = semantic; p && *p; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            index = index * 10 + uint32_t(c - '0');
            digits = true;
            continue;
        }
        if (digits) {
            // A letter after the index: the name goes on and the index starts again.
            if (IsDebuggerPresent()) DebugBreak();
            digits = false;
            index = 0;
        }
        if (n == 63) {
            // Longer names are cut at 63 characters. The rest, including any digits at its end, is
            // not read, so the index is then 0.
            if (IsDebuggerPresent()) DebugBreak();
            break;
        }
        out[n++] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    out[n] = 0;
    return index;
}

namespace {
// These ids are a numbering of their own, not that of semantic_name_table: NORMAL is 2 here and 13
// there.
const char* const kVertexSemantics[11] = {nullptr,     "POSITION", "NORMAL", "COLOR",       "TEXCOORD",   "TANGENT",
                                          "BINORMAL", "BLENDINDICES", "BLENDWEIGHT", "PSIZE", "POSITIONT"};
}

uint32_t semantic_find(const char* name)
{
    if (!name) return 0;
    for (uint32_t id = 1; id <= 10; ++id)
        if (std::strncmp(name, kVertexSemantics[id], 16) == 0) return id;
    return 0;
}

uint32_t semantic_parse(const char* semantic, uint32_t* index)
{
    char name[64];
    const uint32_t i = semantic_split(name, semantic);
    // The index is stored even when the name is unknown and the result is 0; "texcoord3" gives id
    // 4 and index 3.
    if (index) *index = i;
    return semantic_find(name);
}

const char* vertex_semantic_name(uint32_t id) { return id >= 1 && id <= 10 ? kVertexSemantics[id] : nullptr; }

}  // namespace gs
}  // namespace qel
