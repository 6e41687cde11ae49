// The stand-in's Direct3D 11 device: resources in memory, their views, queries, private data,
// format support, the info queue and the immediate context's copies, maps and clears.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <ctime>
#include <strings.h>
#include <limits>
#include <memory>
#include <type_traits>
#include <string_view>
#include <typeinfo>
#include <utility>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/d3d11_internal.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace kp3d {

// The maximum frame latency new devices start with.
std::atomic<UINT> g_frame_latency{3};

std::atomic<uint64_t> g_live{0};

// ---- private data --------------------------------------------------------------------------------

PrivateData::~PrivateData()
{
    if (const Table* t = table_.load(std::memory_order_acquire))
        for (const Entry& e : *t)
            if (e.object) e.object->Release();
}

PrivateData::Table PrivateData::changed_table(const GUID& removed)
{
    Table table;
    if (const Table* t = table_.load(std::memory_order_relaxed)) table = *t;
    for (size_t i = 0; i < table.size(); ++i) {
        if (!guid_is(table[i].guid, removed)) continue;
        if (table[i].object) table[i].object->Release();
        table.erase(table.begin() + long(i));
        break;
    }
    return table;
}

void PrivateData::publish(Table table)
{
    tables_.push_back(std::make_unique<Table>(std::move(table)));
    table_.store(tables_.back().get(), std::memory_order_release);
}

HRESULT PrivateData::get(const GUID& guid, UINT* size, void* data)
{
    if (!size) return E_INVALIDARG;
    // The answer for bytes, from the table published last.
    const auto answer = [&](const Entry& e) -> HRESULT {
        const UINT need = e.object ? UINT(sizeof(IUnknown*)) : UINT(e.bytes.size());
        if (!data) {
            *size = need;
            return S_OK;
        }
        if (*size < need) {
            *size = need;
            return static_cast<HRESULT>(0x887A0003u);  // DXGI_ERROR_MORE_DATA
        }
        if (e.object) {
            e.object->AddRef();
            std::memcpy(data, &e.object, sizeof(IUnknown*));
        } else if (need) {
            std::memcpy(data, e.bytes.data(), need);
        }
        *size = need;
        return S_OK;
    };
    bool interface = false;
    if (const Table* t = table_.load(std::memory_order_acquire)) {
        for (const Entry& e : *t) {
            if (!guid_is(e.guid, guid)) continue;
            if (!e.object) return answer(e);
            interface = true;
            break;
        }
    }
    if (interface) {
        std::lock_guard<SpinLock> lock(lock_);
        if (const Table* t = table_.load(std::memory_order_relaxed))
            for (const Entry& e : *t)
                if (guid_is(e.guid, guid)) return answer(e);
    }
    *size = 0;
    return DXGI_ERROR_NOT_FOUND;
}

HRESULT PrivateData::set(const GUID& guid, UINT size, const void* data)
{
    if (size && !data) return E_INVALIDARG;
    std::lock_guard<SpinLock> lock(lock_);
    Table table = changed_table(guid);
    if (size && data) {
        Entry e{guid, {}, nullptr};
        e.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        table.push_back(std::move(e));
    }
    publish(std::move(table));
    return S_OK;
}

HRESULT PrivateData::set_interface(const GUID& guid, IUnknown* data)
{
    std::lock_guard<SpinLock> lock(lock_);
    Table table = changed_table(guid);
    if (data) {
        data->AddRef();
        table.push_back(Entry{guid, {}, data});
    }
    publish(std::move(table));
    return S_OK;
}

namespace {

// ---- formats -------------------------------------------------------------------------------------

enum Kind : uint8_t { K_NONE, K_UN, K_SN, K_SRGB, K_U, K_S, K_F };
enum Special : uint8_t { S_NONE, S_BGRA, S_BGRX, S_1010102, S_A8, S_565, S_5551, S_DEPTH, S_ZERO };

struct Fmt {
    uint8_t bytes = 0;   // per texel or per block
    uint8_t family = 0;  // the group's typeless member
    bool known = false;
    bool typeless = false;
    bool block = false;
    bool depth = false;
    bool stencil = false;
    Kind kind = K_NONE;
    uint8_t channels = 0;
    uint8_t bits = 0;
    Special special = S_NONE;
};

Fmt describe_format(UINT f)
{
    Fmt r;
    auto plain = [&](uint8_t bytes, uint8_t family, Kind kind, uint8_t ch, uint8_t bits) {
        r.known = true;
        r.bytes = bytes;
        r.family = family;
        r.typeless = kind == K_NONE;
        r.kind = kind;
        r.channels = ch;
        r.bits = bits;
    };
    static const Kind k4[] = {K_F, K_U, K_S};
    static const Kind k6[] = {K_F, K_UN, K_U, K_SN, K_S};
    static const Kind k8[] = {K_UN, K_SRGB, K_U, K_SN, K_S};
    static const Kind k5[] = {K_UN, K_U, K_SN, K_S};
    if (f == 1) plain(16, 1, K_NONE, 4, 32);
    else if (f >= 2 && f <= 4) plain(16, 1, k4[f - 2], 4, 32);
    else if (f == 5) plain(12, 5, K_NONE, 3, 32);
    else if (f >= 6 && f <= 8) plain(12, 5, k4[f - 6], 3, 32);
    else if (f == 9) plain(8, 9, K_NONE, 4, 16);
    else if (f >= 10 && f <= 14) plain(8, 9, k6[f - 10], 4, 16);
    else if (f == 15) plain(8, 15, K_NONE, 2, 32);
    else if (f >= 16 && f <= 18) plain(8, 15, k4[f - 16], 2, 32);
    else if (f >= 19 && f <= 22) {
        plain(8, 19, f == 19 ? K_NONE : K_F, 1, 32);
        r.special = S_ZERO;
        if (f == 20) r.depth = r.stencil = true, r.special = S_DEPTH;
    } else if (f >= 23 && f <= 25) {
        plain(4, 23, f == 23 ? K_NONE : (f == 24 ? K_UN : K_U), 4, 10);
        r.special = S_1010102;
    } else if (f == 26) {
        plain(4, 26, K_F, 3, 11);
        r.special = S_ZERO;
    } else if (f == 27) plain(4, 27, K_NONE, 4, 8);
    else if (f >= 28 && f <= 32) plain(4, 27, k8[f - 28], 4, 8);
    else if (f == 33) plain(4, 33, K_NONE, 2, 16);
    else if (f >= 34 && f <= 38) plain(4, 33, k6[f - 34], 2, 16);
    else if (f == 39) plain(4, 39, K_NONE, 1, 32);
    else if (f == 40) {
        plain(4, 39, K_F, 1, 32);
        r.depth = true;
        r.special = S_DEPTH;
    } else if (f >= 41 && f <= 43) plain(4, 39, k4[f - 41], 1, 32);
    else if (f >= 44 && f <= 47) {
        plain(4, 44, f == 44 ? K_NONE : K_UN, 1, 24);
        r.special = S_ZERO;
        if (f == 45) r.depth = r.stencil = true, r.special = S_DEPTH;
    } else if (f == 48) plain(2, 48, K_NONE, 2, 8);
    else if (f >= 49 && f <= 52) plain(2, 48, k5[f - 49], 2, 8);
    else if (f == 53) plain(2, 53, K_NONE, 1, 16);
    else if (f == 54) plain(2, 53, K_F, 1, 16);
    else if (f == 55) {
        plain(2, 53, K_UN, 1, 16);
        r.depth = true;
        r.special = S_DEPTH;
    } else if (f >= 56 && f <= 59) plain(2, 53, k5[f - 56], 1, 16);
    else if (f == 60) plain(1, 60, K_NONE, 1, 8);
    else if (f >= 61 && f <= 64) plain(1, 60, k5[f - 61], 1, 8);
    else if (f == 65) {
        plain(1, 65, K_UN, 1, 8);
        r.special = S_A8;
    } else if (f == 67) {
        plain(4, 67, K_F, 3, 9);
        r.special = S_ZERO;
    } else if ((f >= 70 && f <= 84) || (f >= 94 && f <= 99)) {
        static const uint8_t first[] = {70, 73, 76, 79, 82};
        uint8_t family = f >= 97 ? 97 : (f >= 94 ? 94 : first[(f - 70) / 3]);
        plain((family == 70 || family == 79) ? 8 : 16, family, f == family ? K_NONE : K_UN, 4, 8);
        r.block = true;
        r.special = S_ZERO;
    } else if (f == 85 || f == 86) {
        plain(2, uint8_t(f), K_UN, f == 85 ? 3 : 4, 5);
        r.special = f == 85 ? S_565 : S_5551;
    } else if (f == 87 || f == 91) {
        plain(4, 90, f == 87 ? K_UN : K_SRGB, 4, 8);
        r.special = S_BGRA;
    } else if (f == 90) plain(4, 90, K_NONE, 4, 8);
    else if (f == 88 || f == 93) {
        plain(4, 92, f == 88 ? K_UN : K_SRGB, 4, 8);
        r.special = S_BGRX;
    } else if (f == 92) plain(4, 92, K_NONE, 4, 8);
    return r;
}

// The description of a format: the formats there are, from a table made on the first use (the
// clears and copies of every frame ask for theirs).
Fmt fmt(UINT f)
{
    constexpr UINT kFormats = 128;
    static const std::array<Fmt, kFormats> table = [] {
        std::array<Fmt, kFormats> t{};
        for (UINT i = 0; i < kFormats; ++i) t[i] = describe_format(i);
        return t;
    }();
    return f < kFormats ? table[f] : describe_format(f);
}

uint16_t float_to_half(float v)
{
    uint32_t x;
    std::memcpy(&x, &v, 4);
    const uint32_t sign = (x >> 16) & 0x8000;
    const int32_t e = int32_t((x >> 23) & 0xFF) - 127 + 15;
    uint32_t m = x & 0x7FFFFF;
    if (((x >> 23) & 0xFF) == 0xFF) return uint16_t(sign | 0x7C00 | (m ? 0x200 : 0));
    if (e >= 31) return uint16_t(sign | 0x7C00);
    if (e <= 0) {
        if (e < -10) return uint16_t(sign);
        m |= 0x800000;
        return uint16_t(sign | (m >> (14 - e)));
    }
    return uint16_t(sign | (uint32_t(e) << 10) | (m >> 13));
}

float srgb_encode(float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

uint32_t unorm(float v, uint32_t bits)
{
    const double max = double((uint64_t(1) << bits) - 1);
    const double c = std::clamp(double(v), 0.0, 1.0);
    return uint32_t(std::floor(c * max + 0.5));
}

uint32_t snorm(float v, uint32_t bits)
{
    const double max = double((uint64_t(1) << (bits - 1)) - 1);
    const double c = std::clamp(double(v), -1.0, 1.0);
    return uint32_t(int32_t(std::floor(c * max + (c >= 0 ? 0.5 : -0.5)))) & uint32_t((uint64_t(1) << bits) - 1);
}

// One texel of a colour format from four floats (the clear colour).
void encode(UINT format, const float c[4], uint8_t* out)
{
    const Fmt f = fmt(format);
    std::memset(out, 0, f.bytes);
    float v[4] = {c[0], c[1], c[2], c[3]};
    auto channel = [&](float x, Kind kind, uint32_t bits) -> uint32_t {
        switch (kind) {
        case K_UN: return unorm(x, bits);
        case K_SRGB: return unorm(srgb_encode(x), bits);
        case K_SN: return snorm(x, bits);
        case K_U: return bits >= 32 ? uint32_t(x) : std::min(uint32_t(std::max(x, 0.0f)), uint32_t((1ull << bits) - 1));
        case K_S: return uint32_t(int32_t(x));
        default: break;
        }
        return 0;
    };
    switch (f.special) {
    case S_BGRA:
    case S_BGRX: {
        const float a = f.special == S_BGRX ? 1.0f : v[3];
        const Kind rgb = f.kind;
        out[0] = uint8_t(channel(v[2], rgb, 8));
        out[1] = uint8_t(channel(v[1], rgb, 8));
        out[2] = uint8_t(channel(v[0], rgb, 8));
        out[3] = uint8_t(channel(a, K_UN, 8));
        return;
    }
    case S_1010102: {
        const uint32_t w = channel(v[0], f.kind, 10) | channel(v[1], f.kind, 10) << 10 |
                           channel(v[2], f.kind, 10) << 20 | channel(v[3], f.kind, 2) << 30;
        std::memcpy(out, &w, 4);
        return;
    }
    case S_A8: out[0] = uint8_t(unorm(v[3], 8)); return;
    case S_565: {
        const uint16_t w = uint16_t(unorm(v[2], 5) | unorm(v[1], 6) << 5 | unorm(v[0], 5) << 11);
        std::memcpy(out, &w, 2);
        return;
    }
    case S_5551: {
        const uint16_t w = uint16_t(unorm(v[2], 5) | unorm(v[1], 5) << 5 | unorm(v[0], 5) << 10 | unorm(v[3], 1) << 15);
        std::memcpy(out, &w, 2);
        return;
    }
    case S_DEPTH:
    case S_ZERO: return;
    case S_NONE: break;
    }
    for (uint32_t i = 0; i < f.channels; ++i) {
        uint8_t* p = out + i * (f.bits / 8);
        if (f.kind == K_F && f.bits == 32) std::memcpy(p, &v[i], 4);
        else if (f.kind == K_F && f.bits == 16) {
            const uint16_t h = float_to_half(v[i]);
            std::memcpy(p, &h, 2);
        } else {
            const uint32_t w = channel(v[i], f.kind, f.bits);
            std::memcpy(p, &w, f.bits / 8);
        }
    }
}

// ---- objects -------------------------------------------------------------------------------------

class DeviceImpl;
class ContextImpl;

// Values kept per subresource: in the object itself where there is one subresource (every
// buffer and most textures), so that a map or a copy reads no memory beside the resource's.
template <class T>
class PerSubresource {
public:
    PerSubresource() = default;
    PerSubresource(const PerSubresource&) = delete;
    PerSubresource& operator=(const PerSubresource&) = delete;
    void assign(size_t n, const T& value)
    {
        size_ = n;
        if (n <= 1) {
            one_ = value;
            many_.clear();
            data_ = &one_;
        } else {
            many_.assign(n, value);
            data_ = many_.data();
        }
    }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    // The value of the one subresource of a resource that has one, read without the pointer.
    T& one() { return one_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

private:
    T one_{};
    T* data_ = &one_;
    size_t size_ = 0;
    std::vector<T> many_;
};

// The resource face shared by buffers and textures.
struct ResourceBase {
    virtual ~ResourceBase() = default;
    // First what the maps and unmaps of every frame read of a buffer, up to the map state of
    // its one subresource: in the line after the one of the interface's table pointer, which
    // the resource's alignment makes the object's first.
    // The memory of every subresource, one after another: `total` bytes. A texture's is made
    // when a subresource is first written out (until then each is a pattern of zeros).
    std::vector<uint8_t> bytes;
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    D3D11_USAGE usage = D3D11_USAGE_DEFAULT;
    uint32_t width = 1, mips = 1, array = 1;
    PerSubresource<uint8_t> mapped;
    uint32_t height = 1, depth = 1, samples = 1, quality = 0;
    UINT format = 0;
    UINT bind = 0, cpu = 0, misc = 0, stride = 0;
    uint64_t total = 0;
    PerSubresource<uint64_t> offsets;
    // A subresource whose every texel holds one pattern (a clear, or a copy or resolve of
    // one) has the pattern here and stale bytes in memory until something reads or partly
    // writes them; size 0: the bytes in memory are the subresource's own.
    struct Uniform {
        uint8_t texel[16];
        uint8_t size = 0;
    };
    PerSubresource<Uniform> uniform;

    uint32_t subresources() const { return mips * array; }
    // The mip level of a subresource; without a division where there is one level (buffers).
    uint32_t mip_of(uint32_t index) const { return mips == 1 ? 0 : index % mips; }
    uint32_t mip_width(uint32_t mip) const { return std::max(1u, width >> mip); }
    uint32_t mip_height(uint32_t mip) const { return std::max(1u, height >> mip); }
    uint32_t mip_depth(uint32_t mip) const { return std::max(1u, depth >> mip); }
    // The format's description, looked up once by layout().
    Fmt texel;
    // The accessors of every map: inlined there.
    [[gnu::always_inline]] uint32_t row_pitch(uint32_t mip) const
    {
        if (dimension == D3D11_RESOURCE_DIMENSION_BUFFER) return width;
        return texel.block ? std::max(1u, (mip_width(mip) + 3) / 4) * texel.bytes : mip_width(mip) * texel.bytes;
    }
    [[gnu::always_inline]] uint32_t rows(uint32_t mip) const
    {
        return texel.block ? std::max(1u, (mip_height(mip) + 3) / 4) : mip_height(mip);
    }
    uint64_t plane(uint32_t mip) const { return uint64_t(row_pitch(mip)) * rows(mip) * mip_depth(mip); }
    [[gnu::always_inline]] uint8_t* sub(uint32_t index)
    {
        if (bytes.size() != total) [[unlikely]]
            make_bytes();
        return bytes.data() + offsets[index];
    }
    [[gnu::noinline]] void make_bytes() { bytes.resize(total); }
    // Bytes of a subresource, every sample.
    uint64_t sub_bytes(uint32_t index) const { return plane(mip_of(index)) * samples; }
    // Whether a pattern of this size can stand for every byte of the subresource.
    // (A clear writes each depth slice of each sample from its start: the pattern repeats
    // across them only when it divides a slice.)
    bool uniform_fits(uint32_t index, uint32_t size) const
    {
        const uint32_t mip = mip_of(index);
        return dimension != D3D11_RESOURCE_DIMENSION_BUFFER && size > 0 && size <= sizeof(Uniform::texel) &&
               (uint64_t(row_pitch(mip)) * rows(mip)) % size == 0;
    }
    bool layout()
    {
        texel = fmt(format);
        total = 0;
        offsets.assign(subresources(), 0);
        for (uint32_t s = 0; s < array; ++s) {
            for (uint32_t m = 0; m < mips; ++m) {
                offsets[m + s * mips] = total;
                total += plane(m) * samples;
            }
        }
        if (total > (uint64_t(1) << 32)) return false;
        bytes.clear();
        if (dimension == D3D11_RESOURCE_DIMENSION_BUFFER) bytes.assign(total, 0);
        mapped.assign(subresources(), 0);
        uniform.assign(subresources(), Uniform{});
        return true;
    }
};

ResourceBase* base_of(ID3D11Resource* r);

// The device: holds its storage while any child lives.
class DeviceImpl final : public ID3D11Device {
public:
    explicit DeviceImpl(UINT flags);
    ~DeviceImpl();

    HRESULT QueryInterface(const IID& iid, void** out) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG n = --refs_;
        if (n == 0) drop();
        return n;
    }

    HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                         ID3D11Buffer** buffer) override;
    HRESULT CreateTexture1D(const D3D11_TEXTURE1D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                            ID3D11Texture1D** texture) override;
    HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                            ID3D11Texture2D** texture) override;
    HRESULT CreateTexture3D(const D3D11_TEXTURE3D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                            ID3D11Texture3D** texture) override;
    HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                     ID3D11ShaderResourceView** view) override;
    HRESULT CreateUnorderedAccessView(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                      ID3D11UnorderedAccessView** view) override;
    HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                   ID3D11RenderTargetView** view) override;
    HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                   ID3D11DepthStencilView** view) override;
    HRESULT CreateVertexShader(const void* code, SIZE_T size, ID3D11ClassLinkage* linkage,
                               ID3D11VertexShader** shader) override;
    HRESULT CreatePixelShader(const void* code, SIZE_T size, ID3D11ClassLinkage* linkage,
                              ID3D11PixelShader** shader) override;
    HRESULT CreateGeometryShader(const void* code, SIZE_T size, ID3D11ClassLinkage* linkage,
                                 ID3D11GeometryShader** shader) override;
    HRESULT CreateHullShader(const void* code, SIZE_T size, ID3D11ClassLinkage* linkage,
                             ID3D11HullShader** shader) override;
    HRESULT CreateDomainShader(const void* code, SIZE_T size, ID3D11ClassLinkage* linkage,
                               ID3D11DomainShader** shader) override;
    HRESULT CreateComputeShader(const void* code, SIZE_T size, ID3D11ClassLinkage* linkage,
                                ID3D11ComputeShader** shader) override;
    HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count, const void* code,
                              SIZE_T code_size, ID3D11InputLayout** layout) override;
    HRESULT CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** query) override;
    HRESULT CreatePredicate(const D3D11_QUERY_DESC* desc, ID3D11Predicate** predicate) override;
    HRESULT CheckFormatSupport(DXGI_FORMAT format, UINT* support) override;
    HRESULT CheckMultisampleQualityLevels(DXGI_FORMAT format, UINT samples, UINT* levels) override;
    HRESULT CheckFeatureSupport(D3D11_FEATURE feature, void* data, UINT size) override;
    HRESULT GetPrivateData(const GUID& guid, UINT* size, void* data) override { return priv_.get(guid, size, data); }
    HRESULT SetPrivateData(const GUID& guid, UINT size, const void* data) override
    {
        return priv_.set(guid, size, data);
    }
    HRESULT SetPrivateDataInterface(const GUID& guid, IUnknown* data) override
    {
        return priv_.set_interface(guid, data);
    }
    D3D_FEATURE_LEVEL GetFeatureLevel() override { return D3D_FEATURE_LEVEL_11_0; }
    UINT GetCreationFlags() override { return flags_; }
    void GetImmediateContext(ID3D11DeviceContext** context) override;
    HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) override;
    HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state) override;
    HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state) override;
    HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** state) override;
    HRESULT CreateDeferredContext(UINT flags, ID3D11DeviceContext** context) override;

    void hold() { ++holds_; }
    void drop()
    {
        // The storage goes when neither the caller nor any child holds the device.
        if (--holds_ == 0) delete this;
    }
    // A refusal: a stored message, and the caller returns E_INVALIDARG.
    HRESULT refuse(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void note(D3D11_MESSAGE_SEVERITY severity, D3D11_MESSAGE_ID id, const std::string& text);
    void flush() { ++flushes_; }
    uint64_t flushes() const { return flushes_; }
    ContextImpl* context() { return context_; }
    UINT latency = g_frame_latency;

    // Interfaces that share the device's count.
    struct InfoQueue final : ID3D11InfoQueue {
        DeviceImpl* d;
        HRESULT QueryInterface(const IID& iid, void** out) override { return d->QueryInterface(iid, out); }
        ULONG AddRef() override { return d->AddRef(); }
        ULONG Release() override { return d->Release(); }
        HRESULT AddStorageFilterEntries(const D3D11_INFO_QUEUE_FILTER* filter) override;
        UINT64 GetNumStoredMessages() override;
        HRESULT GetMessage(UINT64 index, D3D11_MESSAGE* message, SIZE_T* size) override;
        void ClearStoredMessages() override;
    } info_queue;
    struct Debug final : ID3D11Debug {
        DeviceImpl* d;
        HRESULT QueryInterface(const IID& iid, void** out) override { return d->QueryInterface(iid, out); }
        ULONG AddRef() override { return d->AddRef(); }
        ULONG Release() override { return d->Release(); }
        HRESULT ReportLiveDeviceObjects(UINT flags) override;
    } debug;
    struct DxgiDevice final : IDXGIDevice1 {
        DeviceImpl* d;
        HRESULT QueryInterface(const IID& iid, void** out) override { return d->QueryInterface(iid, out); }
        ULONG AddRef() override { return d->AddRef(); }
        ULONG Release() override { return d->Release(); }
        HRESULT SetMaximumFrameLatency(UINT latency) override
        {
            if (latency > 16) return DXGI_ERROR_INVALID_CALL;
            d->latency = latency ? latency : 3;
            return S_OK;
        }
        HRESULT GetMaximumFrameLatency(UINT* latency) override
        {
            if (!latency) return DXGI_ERROR_INVALID_CALL;
            *latency = d->latency;
            return S_OK;
        }
    } dxgi;

    std::atomic<uint64_t> children{0};

private:
    std::atomic<ULONG> refs_{1};
    std::atomic<uint64_t> holds_{1};
    std::atomic<uint64_t> flushes_{0};
    UINT flags_;
    PrivateData priv_;
    ContextImpl* context_ = nullptr;
    struct Message {
        D3D11_MESSAGE_SEVERITY severity;
        D3D11_MESSAGE_ID id;
        std::string text;
    };
    // The newest messages, as many as a debug layer's store holds by default; older ones are
    // dropped as new ones come, so a long run of refusals does not grow the store.
    static constexpr size_t kStoredMessageLimit = 1024;
    std::mutex messages_lock_;
    std::deque<Message> messages_;
    std::vector<D3D11_MESSAGE_ID> denied_;
};

// Every object made on a device: keeps the device's storage alive and carries private data.
template <class Self, class Iface>
struct Child : ComObject<Self, Iface> {
    DeviceImpl* dev;
    PrivateData priv;
    explicit Child(DeviceImpl* d) : dev(d)
    {
        dev->hold();
        ++dev->children;
    }
    ~Child()
    {
        --dev->children;
        dev->drop();
    }
    void GetDevice(ID3D11Device** device) override
    {
        if (!device) return;
        dev->AddRef();
        *device = dev;
    }
    HRESULT GetPrivateData(const GUID& guid, UINT* size, void* data) override { return priv.get(guid, size, data); }
    HRESULT SetPrivateData(const GUID& guid, UINT size, const void* data) override
    {
        return priv.set(guid, size, data);
    }
    HRESULT SetPrivateDataInterface(const GUID& guid, IUnknown* data) override
    {
        return priv.set_interface(guid, data);
    }
};

// Aligned to a line: the interface's table pointer and the fields a map reads in two lines.
template <class Iface, class Desc>
class alignas(64) Resource final : public Child<Resource<Iface, Desc>, Iface>, public ResourceBase {
public:
    Resource(DeviceImpl* d, const Desc& desc) : Child<Resource<Iface, Desc>, Iface>(d), desc_(desc) {}
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (guid_is(iid, IID_IUnknown) || (std::is_same_v<Iface, ID3D11Texture2D> && guid_is(iid, IID_ID3D11Texture2D))) {
            this->AddRef();
            *out = static_cast<Iface*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    void GetType(D3D11_RESOURCE_DIMENSION* d) override
    {
        if (d) *d = dimension;
    }
    void GetDesc(Desc* desc) override
    {
        if (desc) *desc = desc_;
    }
    Desc desc_;
};
using Buffer = Resource<ID3D11Buffer, D3D11_BUFFER_DESC>;
using Texture1D = Resource<ID3D11Texture1D, D3D11_TEXTURE1D_DESC>;
using Texture2D = Resource<ID3D11Texture2D, D3D11_TEXTURE2D_DESC>;
using Texture3D = Resource<ID3D11Texture3D, D3D11_TEXTURE3D_DESC>;

// The object behind an interface when it is of the stand-in's type T (a type compare, then a
// plain cast: a foreign object is refused as a cross-cast would refuse it, at the price of
// one compare on every call that takes a resource or view). The stand-in's types are local to
// this library, so each has one type record here: the records' addresses are compared, never
// their names.
template <class T, class Iface>
T* own_object(Iface* i)
{
    return i && &typeid(*i) == &typeid(T) ? static_cast<T*>(i) : nullptr;
}

ResourceBase* base_of(ID3D11Resource* r)
{
    if (!r) return nullptr;
    // Buffers first: the maps of every draw's constants and vertices.
    if (Buffer* b = own_object<Buffer>(r)) return b;
    if (Texture2D* t = own_object<Texture2D>(r)) return t;
    if (Texture1D* t = own_object<Texture1D>(r)) return t;
    if (Texture3D* t = own_object<Texture3D>(r)) return t;
    return nullptr;
}

// The subresources a view covers.
struct ViewRange {
    uint32_t first_mip = 0, mip_count = 1, first_slice = 0, slice_count = 1;
    uint32_t first_w = 0, w_count = 1;  // depth slices of a 3D mip
    uint64_t first_byte = 0, byte_count = 0;  // buffers
};

template <class Iface, class Desc>
class View final : public Child<View<Iface, Desc>, Iface> {
public:
    View(DeviceImpl* d, ID3D11Resource* r, const Desc& desc, const ViewRange& range)
        : Child<View<Iface, Desc>, Iface>(d), resource(r), desc_(desc), range(range)
    {
        resource->AddRef();
    }
    ~View() { resource->Release(); }
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (guid_is(iid, IID_IUnknown)) {
            this->AddRef();
            *out = static_cast<Iface*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    void GetResource(ID3D11Resource** r) override
    {
        if (!r) return;
        resource->AddRef();
        *r = resource;
    }
    void GetDesc(Desc* desc) override
    {
        if (desc) *desc = desc_;
    }
    ID3D11Resource* resource;
    Desc desc_;
    ViewRange range;
};
using SRV = View<ID3D11ShaderResourceView, D3D11_SHADER_RESOURCE_VIEW_DESC>;
using RTV = View<ID3D11RenderTargetView, D3D11_RENDER_TARGET_VIEW_DESC>;
using DSV = View<ID3D11DepthStencilView, D3D11_DEPTH_STENCIL_VIEW_DESC>;
using UAV = View<ID3D11UnorderedAccessView, D3D11_UNORDERED_ACCESS_VIEW_DESC>;

uint64_t now_ns()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000000000ull + uint64_t(t.tv_nsec);
}

class Query final : public Child<Query, ID3D11Predicate> {
public:
    Query(DeviceImpl* d, const D3D11_QUERY_DESC& desc) : Child<Query, ID3D11Predicate>(d), desc_(desc) {}
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (guid_is(iid, IID_IUnknown)) {
            AddRef();
            *out = static_cast<ID3D11Predicate*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    UINT GetDataSize() override
    {
        switch (desc_.Query) {
        case D3D11_QUERY_EVENT:
        case D3D11_QUERY_OCCLUSION_PREDICATE: return sizeof(BOOL);
        case D3D11_QUERY_TIMESTAMP_DISJOINT: return sizeof(D3D11_QUERY_DATA_TIMESTAMP_DISJOINT);
        default: return sizeof(UINT64);
        }
    }
    void GetDesc(D3D11_QUERY_DESC* desc) override
    {
        if (desc) *desc = desc_;
    }
    bool has_begin() const { return desc_.Query != D3D11_QUERY_EVENT && desc_.Query != D3D11_QUERY_TIMESTAMP; }

    D3D11_QUERY_DESC desc_;
    bool begun = false;
    bool ended = false;
    uint64_t ended_at = 0;     // the device's flush count when it was ended
    uint64_t timestamp = 0;
    // Occlusion: the context's primitive count at Begin, the count of the last End, a count
    // set by a test, and whether the read after End has answered "not ready" yet.
    uint64_t primitives_at_begin = 0;
    uint64_t samples = 0;
    bool has_set_samples = false;
    uint64_t set_samples = 0;
    bool answered_not_ready = false;
    bool counts_samples() const
    {
        return desc_.Query == D3D11_QUERY_OCCLUSION || desc_.Query == D3D11_QUERY_OCCLUSION_PREDICATE;
    }
};

// The newest N entries of a record, oldest first: a ring whose storage is made on the first
// entry, so that recording costs one copy into place and never moves what was kept. An entry's
// place is the one after the last, up to the ring's end, where the next entry turns back to the
// first place (which the first entry finds too, while there is no storage yet).
template <class T, size_t N>
class Newest {
public:
    static_assert((N & (N - 1)) == 0, "a power of two");
    // The place of a new entry (the oldest is forgotten when the ring is full).
    T& push()
    {
        if (next_ == end_) [[unlikely]]
            turn();
        return *next_++;
    }
    size_t size() const { return wrapped_ ? N : size_t(next_ - items_.get()); }
    const T& operator[](size_t i) const { return items_[(first() + i) & (N - 1)]; }
    void clear()
    {
        next_ = items_.get();
        end_ = items_ ? next_ + N : nullptr;
        wrapped_ = false;
    }

private:
    [[gnu::noinline]] void turn()
    {
        if (items_) wrapped_ = true;
        else items_ = std::make_unique<T[]>(N);
        next_ = items_.get();
        end_ = next_ + N;
    }
    size_t first() const { return wrapped_ ? size_t(next_ - items_.get()) & (N - 1) : 0; }
    T* next_ = nullptr;  // the place of the next entry
    T* end_ = nullptr;
    std::unique_ptr<T[]> items_;
    bool wrapped_ = false;  // whether the ring has been filled since the last clear
};

// Copies and fills of sizes known where they are made, as plain moves 16 bytes to a step (one
// vector move where there are vectors), written out step by step: a loop of them the compiler
// turns into a string move or fill, which for a few hundred bytes takes longer to start than
// these take in all.
[[gnu::always_inline]] inline void copy_block(uint8_t* to, const uint8_t* from)
{
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
#else
    uint64_t a, b;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + 8, &b, 8);
#endif
}
[[gnu::always_inline]] inline void zero_block(uint8_t* to)
{
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_setzero_si128());
#else
    const uint64_t zero = 0;
    std::memcpy(to, &zero, 8);
    std::memcpy(to + 8, &zero, 8);
#endif
}
template <size_t... I>
[[gnu::always_inline]] inline void copy_blocks(uint8_t* to, const uint8_t* from, std::index_sequence<I...>)
{
    (copy_block(to + 16 * I, from + 16 * I), ...);
}
template <size_t... I>
[[gnu::always_inline]] inline void zero_blocks(uint8_t* to, std::index_sequence<I...>)
{
    (zero_block(to + 16 * I), ...);
}
// Copies and fills of a few blocks, their number known only when they are made: the first n
// bytes rounded up to whole blocks, for a caller whose bytes past n are the same in both.
[[gnu::always_inline]] inline void copy_blocks_upto(uint8_t* to, const uint8_t* from, size_t n)
{
    for (size_t i = 0; i < n; i += 16) copy_block(to + i, from + i);
}
[[gnu::always_inline]] inline void zero_blocks_upto(uint8_t* to, size_t n)
{
    for (size_t i = 0; i < n; i += 16) zero_block(to + i);
}
template <size_t N>
[[gnu::always_inline]] inline void copy_bytes(uint8_t* to, const uint8_t* from)
{
    static_assert(N % 8 == 0);
    copy_blocks(to, from, std::make_index_sequence<N / 16>{});
    if constexpr (N % 16 != 0) std::memcpy(to + N - 8, from + N - 8, 8);
}
template <size_t N>
[[gnu::always_inline]] inline bool same_bytes(const uint8_t* a, const uint8_t* b)
{
    static_assert(N % 16 == 0);
#if defined(__SSE2__)
    __m128i equal = _mm_set1_epi8(-1);
    for (size_t i = 0; i < N; i += 16)
        equal = _mm_and_si128(equal, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i))));
    return _mm_movemask_epi8(equal) == 0xFFFF;
#else
    return std::memcmp(a, b, N) == 0;
#endif
}
template <size_t N>
[[gnu::always_inline]] inline void zero_bytes(uint8_t* to)
{
    static_assert(N % 8 == 0);
    zero_blocks(to, std::make_index_sequence<N / 16>{});
    if constexpr (N % 16 != 0) {
        const uint64_t zero = 0;
        std::memcpy(to + N - 8, &zero, 8);
    }
}

// The newest draws of a context. A draw's record is the whole pipeline, some 4 KiB, most of it
// in large tables that change seldom between draws; copying it all each draw, into a slot the
// frame has long left, would cost more than the rest of the call. So a slot keeps the draw's own
// fields and the small bindings, and each large table (the samplers, constant buffers and
// resources of each stage; the viewports with the scissors) as the index of its copy in a ring
// of that table's copies, made by the first draw after the table changed to other contents (a
// stage table is marked changed only when a call gives a slot another value, or a state clear
// zeroes what it held, so the draw copies it without comparing; the viewports are compared).
// A table gets at most one new copy per draw, so the copy a kept draw names is among the newest
// 64 of its table: still there.
class DrawRecord {
public:
    static constexpr size_t kDraws = 64;
    // Tables: samplers of stages 0-5, constant buffers of 0-5, resources of 0-5, viewports.
    static constexpr unsigned kTables = 19;
    static constexpr unsigned kViewportTable = 18;
    static unsigned sampler_table(int stage) { return unsigned(stage); }
    static unsigned constant_buffer_table(int stage) { return 6 + unsigned(stage); }
    static unsigned resource_table(int stage) { return 12 + unsigned(stage); }

    // A table's slots were written: `changed`, whether any of them now holds another value;
    // `set`, whether any was given a value other than zero.
    void wrote(unsigned table, bool changed, bool set)
    {
        if (changed) dirty_ |= 1u << table;
        if (set) nonzero_ |= 1u << table;
    }
    // The tables that may hold anything but zeros: those written with a value since they were
    // last cleared.
    uint32_t nonzero() const { return nonzero_; }
    // The tables were cleared to zeros: those that held anything changed.
    void cleared()
    {
        dirty_ |= nonzero_;
        nonzero_ = 0;
    }
    void changed_all() { dirty_ = nonzero_ = (1u << kTables) - 1; }
    // Records a draw: `d`, the pipeline with the draw's own fields.
    // `viewports`, `scissors`: the entries of d's that may be other than zeros (those after
    // them are zeros).
    void push(const KP_D3D11_DRAW& d, UINT viewports, UINT scissors)
    {
        const auto* from = reinterpret_cast<const uint8_t*>(&d);
        if (copies_[0].empty()) {
            for (unsigned t = 0; t < kTables; ++t) {
                copies_[t].resize(kDraws * table_size(t));
                std::memcpy(copies_[t].data(), from + table_offset(t), table_size(t));
            }
            slot_viewports_[0] = uint8_t(viewports);
            slot_scissors_[0] = uint8_t(scissors);
            dirty_ = 0;
        }
        // A table changed is copied unless its newest copy holds what it holds: a state clear
        // and the same bindings again, as a pass makes them for each target, need no copy. The
        // tables of each kind in a loop of their own: a step holds no branch on the kind.
        push_tables<kSamplers, sizeof KP_D3D11_DRAW::samplers[0]>(from, dirty_ & 0x3Fu, 0);
        push_tables<kConstantBuffers, sizeof KP_D3D11_DRAW::constant_buffers[0]>(from, dirty_ >> 6 & 0x3Fu, 6);
        push_tables<kResources, sizeof KP_D3D11_DRAW::resources[0]>(from, dirty_ >> 12 & 0x3Fu, 12);
        if (dirty_ & 1u << kViewportTable) {
            constexpr unsigned t = kViewportTable;
            const size_t size = table_size(t);
            const uint8_t* table = from + kViewports;
            if (!same_viewports(newest_[t], copies_[t].data() + newest_[t] * size, table, viewports, scissors)) {
                newest_[t] = uint8_t((newest_[t] + 1) % kDraws);
                copy_viewports(newest_[t], copies_[t].data() + newest_[t] * size, table, viewports, scissors);
            }
        }
        dirty_ = 0;
        Slot& slot = slots_.push();
        copy_bytes<kHeadBytes>(slot.head, from);
        copy_bytes<kMiddleBytes>(slot.middle, from + kMiddleOffset);
        std::memcpy(slot.copy, newest_, kTables);
    }
    size_t size() const { return slots_.size(); }
    // The i-th kept draw, oldest first, whole.
    void get(size_t i, KP_D3D11_DRAW* out) const
    {
        const Slot& slot = slots_[i];
        auto* to = reinterpret_cast<uint8_t*>(out);
        std::memcpy(to, slot.head, kHeadBytes);
        std::memcpy(to + kMiddleOffset, slot.middle, kMiddleBytes);
        for (unsigned t = 0; t < kTables; ++t)
            std::memcpy(to + table_offset(t), copies_[t].data() + slot.copy[t] * table_size(t), table_size(t));
    }
    void clear() { slots_.clear(); }

    // The layout the copies rely on: the stage tables one after another, then the bindings
    // copied with every draw, then the viewports and scissors to the end.
    static constexpr size_t kSamplers = offsetof(KP_D3D11_DRAW, samplers);
    static constexpr size_t kConstantBuffers = offsetof(KP_D3D11_DRAW, constant_buffers);
    static constexpr size_t kResources = offsetof(KP_D3D11_DRAW, resources);
    static constexpr size_t kHeadBytes = kSamplers;
    static constexpr size_t kMiddleOffset = offsetof(KP_D3D11_DRAW, unordered);
    static constexpr size_t kViewports = offsetof(KP_D3D11_DRAW, viewports);
    static constexpr size_t kMiddleBytes = kViewports - kMiddleOffset;
    static_assert(kConstantBuffers == kSamplers + sizeof(KP_D3D11_DRAW::samplers));
    static_assert(kResources == kConstantBuffers + sizeof(KP_D3D11_DRAW::constant_buffers));
    static_assert(kMiddleOffset == kResources + sizeof(KP_D3D11_DRAW::resources));
    static_assert(offsetof(KP_D3D11_DRAW, scissors) + sizeof(KP_D3D11_DRAW::scissors) == sizeof(KP_D3D11_DRAW));
    static size_t table_offset(unsigned t)
    {
        if (t < 6) return kSamplers + t * sizeof(KP_D3D11_DRAW::samplers[0]);
        if (t < 12) return kConstantBuffers + (t - 6) * sizeof(KP_D3D11_DRAW::constant_buffers[0]);
        if (t < 18) return kResources + (t - 12) * sizeof(KP_D3D11_DRAW::resources[0]);
        return kViewports;
    }
    static size_t table_size(unsigned t)
    {
        if (t < 6) return sizeof(KP_D3D11_DRAW::samplers[0]);
        if (t < 12) return sizeof(KP_D3D11_DRAW::constant_buffers[0]);
        if (t < 18) return sizeof(KP_D3D11_DRAW::resources[0]);
        return sizeof(KP_D3D11_DRAW) - kViewports;
    }
private:
    // The changed tables `bits` of one kind (its tables at `offset` of the pipeline, `size`
    // bytes each, the first at place `first`).
    template <size_t offset, size_t size>
    [[gnu::always_inline]] void push_tables(const uint8_t* from, uint32_t bits, unsigned first)
    {
        for (; bits; bits &= bits - 1) {
            const unsigned k = unsigned(std::countr_zero(bits));
            const unsigned t = first + k;
            const uint8_t* table = from + offset + k * size;
            if (same_bytes<size>(copies_[t].data() + newest_[t] * size, table)) continue;
            newest_[t] = uint8_t((newest_[t] + 1) % kDraws);
            copy_bytes<size>(copies_[t].data() + newest_[t] * size, table);
        }
    }
    // The bytes before the tables, those between them, and the index of each table's copy.
    struct Slot {
        uint8_t head[kHeadBytes];
        uint8_t middle[kMiddleBytes];
        uint8_t copy[kTables];
    };
    Newest<Slot, kDraws> slots_;
    std::vector<uint8_t> copies_[kTables];  // made with the first draw, which copies every table
    uint8_t newest_[kTables] = {};
    uint32_t dirty_ = 0, nonzero_ = 0;
    // Of each copy of the viewport table, the viewports and scissors that may be other than
    // zeros (those after them are zeros): a pass sets one or two of the sixteen, so a draw
    // compares and copies only those.
    static constexpr size_t kScissors = offsetof(KP_D3D11_DRAW, scissors) - kViewports;
    uint8_t slot_viewports_[kDraws] = {}, slot_scissors_[kDraws] = {};
    // Whether the viewports and scissors of a table equal those of the copy in `slot`: the
    // entries that may be other than zeros in either, the others being zeros in both.
    bool same_viewports(unsigned slot, const uint8_t* copy, const uint8_t* table, UINT viewports, UINT scissors) const
    {
        const size_t v = std::max<size_t>(viewports, slot_viewports_[slot]) * sizeof(D3D11_VIEWPORT);
        const size_t s = std::max<size_t>(scissors, slot_scissors_[slot]) * sizeof(D3D11_RECT);
        return same_words(copy, table, v) && same_words(copy + kScissors, table + kScissors, s);
    }
    // Makes the copy in `slot` the table's: the entries that may be other than zeros in the
    // table or in the copy there before (the others are zeros in both).
    void copy_viewports(unsigned slot, uint8_t* copy, const uint8_t* table, UINT viewports, UINT scissors)
    {
        const size_t v = std::max<size_t>(viewports, slot_viewports_[slot]) * sizeof(D3D11_VIEWPORT);
        const size_t s = std::max<size_t>(scissors, slot_scissors_[slot]) * sizeof(D3D11_RECT);
        // Rounded up to whole blocks, the bytes copied past the entries are zeros in both.
        static_assert(sizeof KP_D3D11_DRAW::viewports % 16 == 0 && sizeof(D3D11_RECT) % 16 == 0);
        copy_blocks_upto(copy, table, v);
        copy_blocks_upto(copy + kScissors, table + kScissors, s);
        slot_viewports_[slot] = uint8_t(viewports);
        slot_scissors_[slot] = uint8_t(scissors);
    }
    static bool same_words(const uint8_t* a, const uint8_t* b, size_t n)
    {
        uint64_t differ = 0;
        for (size_t i = 0; i < n; i += 8) {
            uint64_t x, y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            differ |= x ^ y;
        }
        return differ == 0;
    }
};

// The methods whose calls a context counts, each at its fixed place in the count table: a
// call adds one to its place, found when the stand-in is compiled. The places follow how often
// a frame calls each method, most often first, so that the counts a frame keeps adding to lie
// in a few lines of the table.
constexpr const char* kMethods[] = {
    "Unmap", "Map", "RSSetScissorRects", "IASetVertexBuffers", "RSSetViewports", "VSSetConstantBuffers",
    "ClearState", "OMSetRenderTargets", "PSSetConstantBuffers", "GSSetConstantBuffers", "DSSetConstantBuffers",
    "IASetIndexBuffer", "HSSetConstantBuffers", "CSSetConstantBuffers", "DrawIndexed", "CopyResource",
    "OMSetBlendState", "OMSetDepthStencilState", "IASetInputLayout", "IASetPrimitiveTopology", "VSSetShader",
    "VSSetSamplers", "PSSetShader", "PSSetSamplers", "RSSetState", "ClearRenderTargetView",
    "CopySubresourceRegion", "PSSetShaderResources", "VSSetShaderResources", "HSSetShaderResources",
    "GSSetShaderResources", "DSSetShaderResources", "CSSetShaderResources", "CSSetUnorderedAccessViews",
    "ClearDepthStencilView", "Draw", "GSSetShader", "GSSetSamplers", "HSSetShader", "HSSetSamplers", "DSSetShader",
    "DSSetSamplers", "CSSetShader", "CSSetSamplers", "DrawInstanced", "DrawIndexedInstanced", "Dispatch",
    "SetPredication", "UpdateSubresource", "ResolveSubresource", "FinishCommandList", "ExecuteCommandList",
};
constexpr size_t kMethodCount = std::size(kMethods);
static_assert(kMethodCount < 0xFF, "a place in kMethods fits a byte below the call record's mark");
struct Method {
    // Only a name of kMethods compiles.
    consteval Method(const char* name) : index(find(name)), name_(kMethods[index]) {}
    const char* name() const { return name_; }
    size_t index;

private:
    static consteval size_t find(const char* name)
    {
        for (size_t i = 0; i < kMethodCount; ++i)
            if (std::string_view(kMethods[i]) == name) return i;
        throw "not a counted method";
    }
    const char* name_;  // kMethods[index], known at compile time: a call records it without a load
};

// The newest binding calls of a context, each in one word: its method's place in kMethods, its
// first slot and its count. A call whose first slot or count does not fit its field (a refused
// call) is kept whole in a ring of its own, which its word numbers; at most N of them are among
// the newest N calls, so the one a kept call names is still there.
template <size_t N>
class CallRecord {
public:
    [[gnu::always_inline]] void push(size_t method, UINT start, UINT n)
    {
        if ((start | n) < (1u << kFieldBits)) [[likely]] {
            uint64_t& word = words_.push();  // its place first: the word is made after
            word = method | uint64_t(start) << 8 | uint64_t(n) << (8 + kFieldBits);
            return;
        }
        push_whole(method, start, n);
    }
    size_t size() const { return words_.size(); }
    // The i-th kept call, oldest first.
    KP_D3D11_CALL operator[](size_t i) const
    {
        const uint64_t w = words_[i];
        if ((w & 0xFF) == kWhole) return whole_[size_t(w >> 8) - (whole_pushed_ - whole_.size())];
        const UINT field = (1u << kFieldBits) - 1;
        return KP_D3D11_CALL{kMethods[w & 0xFF], UINT(w >> 8) & field, UINT(w >> (8 + kFieldBits)) & field};
    }
    void clear()
    {
        words_.clear();
        whole_.clear();
        whole_pushed_ = 0;
    }

private:
    static constexpr unsigned kFieldBits = 28;
    static constexpr uint64_t kWhole = 0xFF;  // not a place in kMethods
    [[gnu::noinline]] void push_whole(size_t method, UINT start, UINT n)
    {
        words_.push() = kWhole | whole_pushed_++ << 8;
        whole_.push() = KP_D3D11_CALL{kMethods[method], start, n};
    }
    Newest<uint64_t, N> words_;
    Newest<KP_D3D11_CALL, N> whole_;
    uint64_t whole_pushed_ = 0;  // since the last clear
};

std::atomic<bool> g_annotation{true};
// Whether the contexts keep their record of calls, markers and draws (kp_d3d11_keep_record).
std::atomic<bool> g_keep_record{true};
[[gnu::always_inline]] inline bool keeps_record() { return g_keep_record.load(std::memory_order_relaxed); }
std::atomic<UINT> g_quality_levels{0};
std::atomic<uint32_t> g_failing_maps{0};
// How the contexts time their calls (kp_d3d11_time_calls): not at all, each call, or an empty
// scope at each call's start.
std::atomic<UINT> g_time_calls{KP_D3D11_TIME_OFF};

// The cheapest clock there is: the time-stamp counter where there is one (a few cycles, where
// the monotonic clock costs tens of nanoseconds, as much as many of the calls it would time).
uint64_t ticks()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return now_ns();
#endif
}

// Nanoseconds per tick: measured once against the monotonic clock, over the time since the
// first device was made (at least a millisecond; a read sooner than that waits for the rest).
std::atomic<uint64_t> g_origin_ns{0}, g_origin_ticks{0};
std::atomic<double> g_ns_per_tick{0.0};
void note_clock_origin()
{
    uint64_t none = 0;
    const uint64_t t = ticks();
    if (g_origin_ns.compare_exchange_strong(none, now_ns())) g_origin_ticks = t;
}
double ns_per_tick()
{
#if defined(__x86_64__) || defined(__i386__)
    const double known = g_ns_per_tick.load(std::memory_order_relaxed);
    if (known > 0) return known;
    note_clock_origin();
    const uint64_t n0 = g_origin_ns.load(), t0 = g_origin_ticks.load();
    uint64_t n1 = now_ns();
    while (n1 - n0 < 1000000) n1 = now_ns();
    const uint64_t t1 = ticks();
    double rate = t1 > t0 ? double(n1 - n0) / double(t1 - t0) : 1.0;
    // The first to measure sets it: every later read converts with the same rate.
    double unset = 0.0;
    if (!g_ns_per_tick.compare_exchange_strong(unset, rate)) rate = unset;
    return rate;
#else
    return 1.0;
#endif
}
uint64_t ticks_to_ns(uint64_t t) { return t ? uint64_t(double(t) * ns_per_tick()) : 0; }

// The clock read in order: after every instruction before it has run, and before any after it
// runs (the time-stamp counter alone may be read while earlier work is still under way, or
// before it), so that an interval between two holds what lies between them and nothing else.
[[gnu::always_inline]] inline uint64_t ordered_ticks()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_lfence();
    const uint64_t t = __rdtsc();
    _mm_lfence();
    return t;
#else
    return ticks();
#endif
}

// The time of the calls made on one thread of one context: nesting depth, the start of the
// outermost call, the ticks inside the outermost calls (the clock reads' own share included)
// and how many there were.
struct CallClock {
    uint32_t depth = 0;
    uint64_t start = 0;
    std::atomic<uint64_t> ticks{0}, scopes{0};
};

// Times the call it is made in while timing is on, into a CallClock (the outermost of nested
// ones: a method that calls another is counted once). Off, it costs a load and a branch made
// in the call itself, and holds nothing but a null clock; on, its clock reads are in start and
// finish. Timing empty scopes, it times nothing at the call's start through the same two and
// leaves the call untimed: what the reads add to a call's interval, measured where the calls
// are made (a loop of its own would find them cheaper than among a frame's work).
class Timed {
public:
    [[gnu::always_inline]] explicit Timed(CallClock& clock)
    {
        const UINT mode = g_time_calls.load(std::memory_order_relaxed);
        if (mode == KP_D3D11_TIME_OFF) [[likely]]
            return;
        clock_ = start(clock);
        if (mode == KP_D3D11_TIME_EMPTY) {
            finish(clock_);
            clock_ = nullptr;
        }
    }
    [[gnu::always_inline]] ~Timed()
    {
        if (clock_) finish(clock_);
    }
    Timed(const Timed&) = delete;
    Timed& operator=(const Timed&) = delete;
    static void add(std::atomic<uint64_t>& counter, uint64_t n)
    {
        counter.store(counter.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
    }

private:
    [[gnu::noinline]] static CallClock* start(CallClock& clock)
    {
        if (clock.depth++ == 0) clock.start = ordered_ticks();
        return &clock;
    }
    [[gnu::noinline]] static void finish(CallClock* clock)
    {
        if (clock->depth > 1) {
            --clock->depth;
            return;
        }
        const uint64_t elapsed = ordered_ticks() - clock->start;
        --clock->depth;
        add(clock->ticks, elapsed);
        add(clock->scopes, 1);
    }
    CallClock* clock_ = nullptr;
};

class ContextImpl final : public ID3D11DeviceContext {
public:
    ContextImpl(DeviceImpl* d, bool is_deferred);
    ~ContextImpl();
    HRESULT QueryInterface(const IID& iid, void** out) override;
    // The device owns the immediate context; its count is the callers'. A deferred context
    // goes with its last reference.
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override
    {
        const ULONG n = --refs;
        if (n == 0 && deferred) delete this;
        return n;
    }
    void GetDevice(ID3D11Device** device) override
    {
        if (!device) return;
        dev->AddRef();
        *device = dev;
    }
    HRESULT GetPrivateData(const GUID& guid, UINT* size, void* data) override { return priv.get(guid, size, data); }
    HRESULT SetPrivateData(const GUID& guid, UINT size, const void* data) override
    {
        return priv.set(guid, size, data);
    }
    HRESULT SetPrivateDataInterface(const GUID& guid, IUnknown* data) override
    {
        return priv.set_interface(guid, data);
    }

    void Begin(ID3D11Asynchronous* query) override;
    void End(ID3D11Asynchronous* query) override;
    HRESULT GetData(ID3D11Asynchronous* query, void* data, UINT size, UINT flags) override;
    HRESULT Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT flags,
                D3D11_MAPPED_SUBRESOURCE* mapped) override;
    void Unmap(ID3D11Resource* resource, UINT subresource) override;
    void UpdateSubresource(ID3D11Resource* resource, UINT subresource, const D3D11_BOX* box, const void* data,
                           UINT row_pitch, UINT depth_pitch) override;
    void CopyResource(ID3D11Resource* dest, ID3D11Resource* source) override;
    void CopySubresourceRegion(ID3D11Resource* dest, UINT dest_subresource, UINT x, UINT y, UINT z,
                               ID3D11Resource* source, UINT source_subresource, const D3D11_BOX* box) override;
    void ResolveSubresource(ID3D11Resource* dest, UINT dest_subresource, ID3D11Resource* source,
                            UINT source_subresource, DXGI_FORMAT format) override;
    void ClearRenderTargetView(ID3D11RenderTargetView* view, const FLOAT color[4]) override;
    void ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, FLOAT depth, UINT8 stencil) override;
    void ClearUnorderedAccessViewUint(ID3D11UnorderedAccessView* view, const UINT values[4]) override;
    void ClearUnorderedAccessViewFloat(ID3D11UnorderedAccessView* view, const FLOAT values[4]) override;
    void Flush() override { dev->flush(); }
    void ClearState() override
    {
        const Timed timed(call_clock);
        count("ClearState");
        reset_pipe();
        predication = nullptr;
        predication_value = 0;
    }

#define KP_STAGE_METHODS(P, I)                                                                       \
    void P##SetShader(ID3D11##I##Shader* shader, ID3D11ClassInstance* const*, UINT) override         \
    {                                                                                                \
        const Timed timed(call_clock);                                                                     \
        set_shader(#P "SetShader", stage_##P, shader);                                               \
    }                                                                                                \
    void P##SetSamplers(UINT start, UINT n, ID3D11SamplerState* const* v) override                   \
    {                                                                                                \
        const Timed timed(call_clock);                                                                     \
        set_slots(#P "SetSamplers", pipe.samplers[stage_##P], 16, start, n, v,                       \
                  DrawRecord::sampler_table(stage_##P));                                             \
    }                                                                                                \
    void P##SetConstantBuffers(UINT start, UINT n, ID3D11Buffer* const* v) override                  \
    {                                                                                                \
        const Timed timed(call_clock);                                                                     \
        set_slots(#P "SetConstantBuffers", pipe.constant_buffers[stage_##P], 14, start, n, v,        \
                  DrawRecord::constant_buffer_table(stage_##P));                                     \
    }                                                                                                \
    void P##SetShaderResources(UINT start, UINT n, ID3D11ShaderResourceView* const* v) override      \
    {                                                                                                \
        const Timed timed(call_clock);                                                                     \
        set_slots(#P "SetShaderResources", pipe.resources[stage_##P], 32, start, n, v,               \
                  DrawRecord::resource_table(stage_##P));                                            \
    }
    enum { stage_VS, stage_PS, stage_GS, stage_HS, stage_DS, stage_CS };
    KP_STAGE_METHODS(VS, Vertex)
    KP_STAGE_METHODS(PS, Pixel)
    KP_STAGE_METHODS(GS, Geometry)
    KP_STAGE_METHODS(HS, Hull)
    KP_STAGE_METHODS(DS, Domain)
    KP_STAGE_METHODS(CS, Compute)
#undef KP_STAGE_METHODS
    void CSSetUnorderedAccessViews(UINT start, UINT n, ID3D11UnorderedAccessView* const* v, const UINT*) override
    {
        const Timed timed(call_clock);
        set_slots("CSSetUnorderedAccessViews", pipe.unordered, 8, start, n, v, DrawRecord::kTables);
    }
    void IASetInputLayout(ID3D11InputLayout* layout) override
    {
        const Timed timed(call_clock);
        call("IASetInputLayout", 0, 1);
        pipe.input_layout = layout;
    }
    void IASetVertexBuffers(UINT start, UINT n, ID3D11Buffer* const* buffers, const UINT* strides,
                            const UINT* offsets) override
    {
        const Timed timed(call_clock);
        call("IASetVertexBuffers", start, n);
        if (n == 1 && start < 16 && buffers && strides && offsets) [[likely]] {
            // One slot of the record's, the most common call (a draw's own vertices).
            pipe.vertex_buffers[start] = buffers[0];
            pipe.strides[start] = strides[0];
            pipe.offsets[start] = offsets[0];
            return;
        }
        if (start >= 32 || n > 32 - start) {
            dev->refuse("IASetVertexBuffers: slots %u+%u beyond 32", start, n);
            return;
        }
        for (UINT i = 0; i < n && start + i < 16; ++i) {
            pipe.vertex_buffers[start + i] = buffers ? buffers[i] : nullptr;
            pipe.strides[start + i] = buffers && strides ? strides[i] : 0;
            pipe.offsets[start + i] = buffers && offsets ? offsets[i] : 0;
        }
    }
    void IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset) override
    {
        const Timed timed(call_clock);
        call("IASetIndexBuffer", 0, 1);
        pipe.index_buffer = buffer;
        pipe.index_format = format;
        pipe.index_offset = offset;
    }
    void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) override
    {
        const Timed timed(call_clock);
        call("IASetPrimitiveTopology", 0, 1);
        pipe.topology = topology;
    }
    void RSSetState(ID3D11RasterizerState* state) override
    {
        const Timed timed(call_clock);
        call("RSSetState", 0, 1);
        pipe.rasterizer = state;
    }
    void RSSetViewports(UINT n, const D3D11_VIEWPORT* v) override
    {
        const Timed timed(call_clock);
        call("RSSetViewports", 0, n);
        if (n > 16 || (n && !v)) {
            dev->refuse("RSSetViewports: %u viewports", n);
            return;
        }
        pipe.viewport_count = n;
        for (UINT i = 0; i < n; ++i) pipe.viewports[i] = v[i];
        viewports_set = std::max(viewports_set, n);
        draws.wrote(DrawRecord::kViewportTable, n > 0, n > 0);
    }
    void RSSetScissorRects(UINT n, const D3D11_RECT* r) override
    {
        const Timed timed(call_clock);
        call("RSSetScissorRects", 0, n);
        if (n > 16 || (n && !r)) {
            dev->refuse("RSSetScissorRects: %u rectangles", n);
            return;
        }
        pipe.scissor_count = n;
        for (UINT i = 0; i < n; ++i) pipe.scissors[i] = r[i];
        scissors_set = std::max(scissors_set, n);
        draws.wrote(DrawRecord::kViewportTable, n > 0, n > 0);
    }
    void OMSetBlendState(ID3D11BlendState* state, const FLOAT*, UINT mask) override
    {
        const Timed timed(call_clock);
        call("OMSetBlendState", 0, 1);
        pipe.blend = state;
        pipe.sample_mask = mask;
    }
    void OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT ref) override
    {
        const Timed timed(call_clock);
        call("OMSetDepthStencilState", 0, 1);
        pipe.depth_stencil = state;
        pipe.stencil_ref = ref;
    }
    void OMSetRenderTargets(UINT n, ID3D11RenderTargetView* const* views, ID3D11DepthStencilView* depth) override
    {
        const Timed timed(call_clock);
        call("OMSetRenderTargets", 0, n);
        if (n > 8) {
            dev->refuse("OMSetRenderTargets: %u targets beyond 8", n);
            return;
        }
        for (UINT i = 0; i < 8; ++i) pipe.targets[i] = views && i < n ? views[i] : nullptr;
        pipe.depth_view = depth;
    }
    void Draw(UINT n, UINT start) override { const Timed timed(call_clock); draw("Draw", 1, n, 1, start, 0, 0); }
    void DrawIndexed(UINT n, UINT start, INT base) override { const Timed timed(call_clock); draw("DrawIndexed", 2, n, 1, start, base, 0); }
    void DrawInstanced(UINT n, UINT instances, UINT start, UINT start_instance) override
    {
        const Timed timed(call_clock);
        draw("DrawInstanced", 3, n, instances, start, 0, start_instance);
    }
    void DrawIndexedInstanced(UINT n, UINT instances, UINT start, INT base, UINT start_instance) override
    {
        const Timed timed(call_clock);
        draw("DrawIndexedInstanced", 4, n, instances, start, base, start_instance);
    }
    void Dispatch(UINT x, UINT, UINT) override { const Timed timed(call_clock); draw("Dispatch", 5, x, 1, 0, 0, 0); }
    HRESULT FinishCommandList(BOOL restore, ID3D11CommandList** list) override;
    void ExecuteCommandList(ID3D11CommandList* list, BOOL restore) override;
    // The predicate and the value it is compared with; recorded, never evaluated.
    void SetPredication(ID3D11Predicate* predicate, BOOL value) override
    {
        const Timed timed(call_clock);
        count("SetPredication");
        predication = predicate;
        predication_value = value;
    }
    D3D11_DEVICE_CONTEXT_TYPE GetType() override
    {
        return deferred ? D3D11_DEVICE_CONTEXT_DEFERRED : D3D11_DEVICE_CONTEXT_IMMEDIATE;
    }

    // The marker interface shares the context's count.
    struct Annotation final : ID3DUserDefinedAnnotation {
        ContextImpl* c;
        HRESULT QueryInterface(const IID& iid, void** out) override { return c->QueryInterface(iid, out); }
        ULONG AddRef() override { return c->AddRef(); }
        ULONG Release() override { return c->Release(); }
        INT BeginEvent(const char16_t* name) override
        {
            const Timed timed(c->call_clock);
            if (keeps_record()) c->markers.push() = c->marker_name(name ? name : u"");
            return ++c->marker_depth;
        }
        INT EndEvent() override
        {
            const Timed timed(c->call_clock);
            if (keeps_record()) c->markers.push() = nullptr;  // an end carries no name
            return c->marker_depth > 0 ? --c->marker_depth : -1;
        }
        void SetMarker(const char16_t*) override {}
        BOOL GetStatus() override { return 1; }
    } annotation;

    // What every call touches, beside the interfaces' own words: in the first lines of the
    // context, which a frame's other work evicts least.
    CallRecord<4096> calls;
    // A marker in one word: a begin's name (kept in marker_names), or null for an end.
    Newest<const char16_t*, 4096> markers;
    INT marker_depth = 0;
    uint32_t busy_depth = 0;
    // What the context's calls cost (kp_d3d11_work). Written by the context's own thread only.
    // Times are kept in ticks of the cheapest clock and converted when read.
    struct Work {
        std::atomic<uint64_t> draws{0}, clears{0}, resolves{0}, copies{0}, materialisations{0}, bytes_moved{0},
            busy_ticks{0};
    } work;
    CallClock call_clock;
    // Calls per method, each method at its place in kMethods (kp_d3d11_call_count reads it by name).
    std::array<uint64_t, kMethodCount> counts{};

    DeviceImpl* dev;
    std::atomic<ULONG> refs{0};
    PrivateData priv;
    bool deferred = false;

    // The record the tests read. Like the bindings, it is written by the thread that calls the
    // context and read the same way: a context is used by one thread at a time, so the record
    // takes no lock (ThreadSanitizer reports a caller that breaks the rule).
    KP_D3D11_DRAW pipe{};
    UINT viewports_set = 0, scissors_set = 0;  // the most entries set since the pipeline was cleared
    // The state of a new context (pointers, counts and rectangles all zero), every sample on:
    // the bindings outside the tables, and the tables that may hold anything.
    void reset_pipe()
    {
        auto* p = reinterpret_cast<uint8_t*>(&pipe);
        // Of the stage tables, those that may hold anything (the others are zeros): a pass
        // binds a few tables of a few stages, spread over the pipeline's 2 KiB of them.
        zero_bytes<DrawRecord::kHeadBytes>(p);
        for (uint32_t bits = draws.nonzero() & ((1u << DrawRecord::kViewportTable) - 1); bits; bits &= bits - 1) {
            const unsigned t = unsigned(std::countr_zero(bits));
            uint8_t* table = p + DrawRecord::table_offset(t);
            if (t < 6) zero_bytes<sizeof pipe.samplers[0]>(table);
            else if (t < 12) zero_bytes<sizeof pipe.constant_buffers[0]>(table);
            else zero_bytes<sizeof pipe.resources[0]>(table);
        }
        zero_bytes<DrawRecord::kMiddleBytes>(p + DrawRecord::kMiddleOffset);
        // Of the viewports and scissors, those set since the last clear (the others are zeros).
        // (Rounded up to whole blocks, the bytes past them are zeros already.)
        zero_blocks_upto(reinterpret_cast<uint8_t*>(pipe.viewports), viewports_set * sizeof pipe.viewports[0]);
        zero_blocks_upto(reinterpret_cast<uint8_t*>(pipe.scissors), scissors_set * sizeof pipe.scissors[0]);
        viewports_set = scissors_set = 0;
        pipe.sample_mask = 0xFFFFFFFFu;
        draws.cleared();
    }
    DrawRecord draws;
    // The names markers were given, each kept once for the context's life (a pass marks the
    // same few names every frame): a marker costs no allocation. They are found by a hash of
    // their units in a table open-addressed by it, at most half full.
    struct KeptName {
        uint64_t hash;
        size_t length;
        const char16_t* text;  // null: a free entry
    };
    std::vector<KeptName> name_table;
    size_t name_count = 0;
    // The kept names lie one after another in pieces of storage never moved (a frame's names in
    // a few lines), each name followed by zero units up to a whole block of kNameBlock bytes, so
    // that a name is read a block at a time, and with at least kShortName bytes of its piece
    // from its start, so that a short name is read in one step.
    static constexpr size_t kNameBlock = 16;
    static constexpr size_t kShortName = 4 * kNameBlock;
    static constexpr size_t kNamePiece = 4096;
    std::vector<std::unique_ptr<char16_t[]>> marker_names;  // the pieces
    char16_t* piece_next = nullptr;  // where the next name goes in the newest piece
    size_t piece_left = 0;           // bytes from there to the piece's end
    // The names last given at each address (a caller that marks a name from the same place
    // each frame finds it without hashing), used only while the text there is still the name.
    static constexpr size_t kRecentNames = 128;
    struct RecentName {
        const char16_t* text;  // the caller's address
        const char16_t* kept;
        // The name's bytes with its end, one bit each, where they lie in the first kShortName
        // bytes of the text and these in the page of its first unit; 0: the name is longer or
        // nearer the page's end.
        uint64_t short_bytes;
        uint32_t length;  // units of the kept name
        // Otherwise the blocks of the name with its end when they lie in the page of the
        // caller's first unit (0: they do not, and the text is read unit by unit), and the
        // bytes of the last block up to the name's end, one bit each.
        uint16_t blocks;
        uint16_t last_bytes;
    };
    static_assert(sizeof(RecentName) == 32);
    std::array<RecentName, kRecentNames> recent_names{};
    // A short name given again at its address on a straight path that keeps few registers;
    // the others out of line.
    [[gnu::always_inline]] const char16_t* marker_name(const char16_t* text)
    {
        RecentName& recent = recent_names[(reinterpret_cast<uintptr_t>(text) >> 3) % kRecentNames];
#if defined(__SSE2__)
        if (recent.text == text && recent.short_bytes && still_named(recent, text)) [[likely]]
            return recent.kept;
#endif
        return find_name(text, &recent);
    }
    [[gnu::noinline]] const char16_t* find_name(const char16_t* text, RecentName* recent)
    {
        if (recent->text == text && still_named(*recent, text)) return recent->kept;
        return note_name(text, recent);
    }
    // Whether the caller's text still holds the kept name and its end. Where the name's blocks
    // lie in the page of the text's first unit, they are compared a block at a time (a short
    // name in one step of four blocks, without a branch on its length): a page is readable
    // whole or not at all, so the reads cannot fault, and only the bytes up to the name's end
    // decide, so the answer is the same as unit by unit, whatever follows the caller's text
    // (its bytes past the caller's end are read, never used: hence no checks of the
    // sanitizers here; the kept name's piece holds every byte read of it). Otherwise each unit
    // is read only after the one before it matched a unit of the name, none of them its end.
    __attribute__((no_sanitize("address", "thread"))) static bool still_named(const RecentName& recent,
                                                                              const char16_t* text)
    {
        const char16_t* kept = recent.kept;
#if defined(__SSE2__)
        const auto* a = reinterpret_cast<const __m128i*>(text);
        const auto* b = reinterpret_cast<const __m128i*>(kept);
        const auto same = [a, b](size_t k) { return same_block(a + k, b + k); };
        if (recent.short_bytes) [[likely]] {
            const uint64_t equal = same(0) | same(1) << 16 | same(2) << 32 | same(3) << 48;
            return (~equal & recent.short_bytes) == 0;
        }
        if (recent.blocks) {
            const size_t last = recent.blocks - 1u;
            uint64_t differ = 0;
            for (size_t k = 0; k < last; ++k) differ |= 0xFFFFu ^ same(k);
            differ |= (0xFFFFu ^ same(last)) & recent.last_bytes;
            return differ == 0;
        }
#endif
        return same_units(text, kept, recent.length);
    }
#if defined(__SSE2__)
    // Of two blocks, the bytes that are the same, one bit each (read as still_named reads).
    __attribute__((no_sanitize("address", "thread"))) static uint64_t same_block(const __m128i* a, const __m128i* b)
    {
        return uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(a), _mm_loadu_si128(b)))));
    }
#endif
    [[gnu::noinline]] static bool same_units(const char16_t* text, const char16_t* kept, size_t n)
    {
        size_t i = 0;
        for (; i + 4 <= n; i += 4)
            if (text[i] != kept[i] || text[i + 1] != kept[i + 1] || text[i + 2] != kept[i + 2] ||
                text[i + 3] != kept[i + 3])
                break;
        while (i < n && text[i] == kept[i]) ++i;
        return i == n && text[i] == 0;
    }
    static size_t name_blocks(size_t length) { return ((length + 1) * sizeof(char16_t) + kNameBlock - 1) / kNameBlock; }
    // A name not found at its address: kept (once), and noted as the address's last name.
    [[gnu::noinline]] const char16_t* note_name(const char16_t* text, RecentName* recent)
    {
        size_t length = 0;
        const char16_t* kept = keep_name(text, &length);
        constexpr uintptr_t kPage = 4096;
        const uintptr_t in_page = reinterpret_cast<uintptr_t>(text) & (kPage - 1);
        const size_t bytes = (length + 1) * sizeof(char16_t);
        const size_t blocks = name_blocks(length);
        const bool one_page = in_page + blocks * kNameBlock <= kPage && blocks <= UINT16_MAX;
        const bool short_name = bytes <= kShortName && in_page + kShortName <= kPage;
        const size_t tail = bytes - (blocks - 1) * kNameBlock;  // 1-16 bytes
        *recent = RecentName{length <= UINT32_MAX ? text : nullptr,  // a longer name is never found here
                             kept,
                             short_name ? (bytes == 64 ? ~uint64_t(0) : (uint64_t(1) << bytes) - 1) : 0,
                             uint32_t(length),
                             uint16_t(one_page ? blocks : 0),
                             uint16_t((1u << tail) - 1)};
        return kept;
    }
    // The kept copy of a name, made on its first use, and its length in units.
    const char16_t* keep_name(const char16_t* text, size_t* units)
    {
        uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a over the units
        size_t length = 0;
        for (; text[length]; ++length) hash = (hash ^ text[length]) * 0x100000001B3ull;
        *units = length;
        if (name_table.empty()) name_table.assign(64, KeptName{0, 0, nullptr});
        const size_t mask = name_table.size() - 1;
        for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
            KeptName& e = name_table[i];
            if (e.text && e.hash == hash && e.length == length &&
                std::char_traits<char16_t>::compare(e.text, text, length) == 0)
                return e.text;
            if (e.text) continue;
            const size_t size = name_blocks(length) * kNameBlock;
            const size_t need = std::max(size, kShortName);
            if (need > piece_left) {
                const size_t piece = std::max(kNamePiece, need);
                marker_names.push_back(std::make_unique<char16_t[]>(piece / sizeof(char16_t)));  // zeros
                piece_next = marker_names.back().get();
                piece_left = piece;
            }
            char16_t* kept = piece_next;
            std::copy(text, text + length, kept);
            piece_next += size / sizeof(char16_t);
            piece_left -= size;
            e = KeptName{hash, length, kept};
            if (++name_count * 2 > name_table.size()) grow_names();
            return kept;
        }
    }
    void grow_names()
    {
        std::vector<KeptName> old(name_table.size() * 2, KeptName{0, 0, nullptr});
        old.swap(name_table);
        const size_t mask = name_table.size() - 1;
        for (const KeptName& e : old) {
            if (!e.text) continue;
            size_t i = size_t(e.hash) & mask;
            while (name_table[i].text) i = (i + 1) & mask;
            name_table[i] = e;
        }
    }
    // The colour, format and texel of the last render-target clear (bytes 0: none yet).
    struct ClearTexel {
        UINT format = 0;
        FLOAT color[4] = {};
        uint8_t texel[16] = {};
        uint32_t bytes = 0;
    } last_clear;
    // Each method's count at the last clear of the record (the counts themselves only grow).
    std::array<uint64_t, kMethodCount> cleared_counts{};
    UINT list_draws = 0;  // draws since the last command list
    // A deferred context's draws since the last command list, in order, for its execution.
    std::vector<KP_D3D11_DRAW> list_record;
    ID3D11Predicate* predication = nullptr;
    BOOL predication_value = 0;

    // Made in every call: inlined there. A call adds only to its method's count: the context's
    // calls in all (kp_d3d11_work, read from any thread) are the sum of the counts, which a
    // clear of the record never lowers (it notes them in cleared_counts instead).
    [[gnu::always_inline]] void count(Method method)
    {
        const std::atomic_ref<uint64_t> n(counts[method.index]);
        n.store(n.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    // The calls of a method since the record was last cleared.
    uint64_t count_of(size_t method) const
    {
        return read_count(counts[method]) - cleared_counts[method];
    }
    // The calls of the context's methods since it was made, from any thread.
    uint64_t calls_made() const
    {
        uint64_t n = 0;
        for (const uint64_t& c : counts) n += read_count(c);
        return n;
    }
    static uint64_t read_count(const uint64_t& c)
    {
        return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(c)).load(std::memory_order_relaxed);
    }
    [[gnu::always_inline]] void call(Method method, UINT start, UINT n)
    {
        count(method);
        if (keeps_record()) calls.push(method.index, start, n);
    }
    // `recorded`: the draw record's table that holds the slots (kTables: none, always copied).
    template <class T>
    [[gnu::always_inline]] void set_slots(Method method, T** table, UINT size, UINT start, UINT n, T* const* v,
                                          unsigned recorded)
    {
        call(method, start, n);
        if (n == 1 && start < size) [[likely]] {
            // One slot, the most common call (a draw's own constants), inside the table.
            T* const value = v ? v[0] : nullptr;
            const bool changed = table[start] != value;
            table[start] = value;
            if (recorded < DrawRecord::kTables) draws.wrote(recorded, changed, value != nullptr);
            return;
        }
        set_many(method.name(), table, size, start, n, v, recorded);
    }
    // The other calls of set_slots, out of line: the one-slot call's path keeps few registers.
    template <class T>
    [[gnu::noinline]] void set_many(const char* method, T** table, UINT size, UINT start, UINT n, T* const* v,
                                    unsigned recorded)
    {
        const UINT limit = size == 32 ? 128 : size;
        if (start > limit || n > limit - start) {
            dev->refuse("%s: slots %u+%u beyond %u", method, start, n, limit);
            return;
        }
        // The slots past the table's end are accepted and kept nowhere. Whether any slot changed
        // and any value is set, gathered without a branch per slot (two slots a step where
        // there are vectors: the caller's array is never the table).
        const UINT kept = start < size ? std::min(n, size - start) : 0;
        T** to = kept ? table + start : table;
        uintptr_t differ = 0, any = 0;
        if (v) {
            UINT i = 0;
#if defined(__SSE2__)
            static_assert(sizeof(T*) == 8);
            __m128i differ2 = _mm_setzero_si128(), any2 = _mm_setzero_si128();
            for (; i + 2 <= kept; i += 2) {
                const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i));
                differ2 = _mm_or_si128(differ2, _mm_xor_si128(value, _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i))));
                any2 = _mm_or_si128(any2, value);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), value);
            }
            differ = uintptr_t(_mm_movemask_epi8(_mm_cmpeq_epi8(differ2, _mm_setzero_si128())) != 0xFFFF);
            any = uintptr_t(_mm_movemask_epi8(_mm_cmpeq_epi8(any2, _mm_setzero_si128())) != 0xFFFF);
#endif
            for (; i < kept; ++i) {
                const auto value = reinterpret_cast<uintptr_t>(v[i]);
                differ |= reinterpret_cast<uintptr_t>(to[i]) ^ value;
                any |= value;
                to[i] = v[i];
            }
        } else {
            for (UINT i = 0; i < kept; ++i) {
                differ |= reinterpret_cast<uintptr_t>(to[i]);
                to[i] = nullptr;
            }
        }
        if (recorded < DrawRecord::kTables) draws.wrote(recorded, differ != 0, any != 0);
    }
    void set_shader(Method method, int stage, void* shader)
    {
        call(method, 0, 1);
        pipe.shaders[stage] = shader;
    }
    void draw(Method method, UINT kind, UINT n, UINT instances, UINT start, INT base, UINT start_instance)
    {
        if (kind != 5) primitives += primitive_count(pipe.topology, n) * instances;
        bump(work.draws, 1);
        count(method);
        // The pipeline's own fields of a draw are those of the last draw made on it.
        pipe.kind = kind;
        pipe.count = n;
        pipe.instances = instances;
        pipe.start = start;
        pipe.base_vertex = base;
        pipe.start_instance = start_instance;
        // Not kept, the draw leaves the tables it changed marked: the next one kept copies them.
        if (keeps_record()) draws.push(pipe, viewports_set, scissors_set);
        ++list_draws;
        if (deferred) list_record.push_back(pipe);
    }
    static uint64_t primitive_count(D3D11_PRIMITIVE_TOPOLOGY topology, UINT n)
    {
        switch (topology) {  // points, lines, line strip, triangles, triangle strip
        case 1: return n;
        case 2: return n / 2;
        case 3: return n > 1 ? n - 1 : 0;
        case 4: return n / 3;
        case 5: return n > 2 ? n - 2 : 0;
        default: return 0;
        }
    }
    uint64_t primitives = 0;  // drawn on this context so far (what occlusion queries count)

    static void bump(std::atomic<uint64_t>& counter, uint64_t n) { Timed::add(counter, n); }
    // Times the scope it is made in, into busy_ticks (the outermost of nested ones): made only
    // where bytes are written, since its two clock reads cost as much as a call that keeps a
    // pattern.
    struct Busy {
        explicit Busy(ContextImpl* c) : context(c), start(c->busy_depth++ == 0 ? ticks() : 0) {}
        ~Busy()
        {
            if (--context->busy_depth == 0) bump(context->work.busy_ticks, ticks() - start);
        }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
        ContextImpl* context;
        uint64_t start;
    };
    // Writes a subresource's pattern out into its bytes, before they are read or partly written.
    void materialise(ResourceBase* r, uint32_t index)
    {
        if (r->uniform[index].size) [[unlikely]]
            write_out(r, index);
    }
    void write_out(ResourceBase* r, uint32_t index);
    // A map of the stand-in's resource `r` (null: not one) that is not the common one, each
    // rule checked in turn.
    [[gnu::noinline]] HRESULT map_checked(ResourceBase* r, UINT subresource, D3D11_MAP type, UINT flags,
                                          D3D11_MAPPED_SUBRESOURCE* mapped);
    void clear_record()
    {
        cleared_counts = counts;
        calls.clear();
        draws.clear();
        markers.clear();
    }

private:
    // Writes one texel pattern over every texel of the view's subresources.
    template <class V>
    void fill(V* view, const uint8_t* texel, uint32_t texel_bytes);
};

// ---- the device ----------------------------------------------------------------------------------

DeviceImpl::DeviceImpl(UINT flags) : flags_(flags)
{
    ++g_live;
    info_queue.d = this;
    debug.d = this;
    dxgi.d = this;
    context_ = new ContextImpl(this, false);
    note_clock_origin();
}

DeviceImpl::~DeviceImpl()
{
    delete context_;
    --g_live;
}

HRESULT DeviceImpl::QueryInterface(const IID& iid, void** out)
{
    if (!out) return E_POINTER;
    void* p = nullptr;
    if (guid_is(iid, IID_IUnknown) || guid_is(iid, IID_ID3D11Device)) p = static_cast<ID3D11Device*>(this);
    else if (guid_is(iid, IID_ID3D11InfoQueue)) p = static_cast<ID3D11InfoQueue*>(&info_queue);
    else if (guid_is(iid, IID_IDXGIDevice1)) p = static_cast<IDXGIDevice1*>(&dxgi);
    else if (guid_is(iid, IID_ID3D11Debug) && (flags_ & D3D11_CREATE_DEVICE_DEBUG)) p = static_cast<ID3D11Debug*>(&debug);
    if (!p) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    *out = p;
    return S_OK;
}

void DeviceImpl::note(D3D11_MESSAGE_SEVERITY severity, D3D11_MESSAGE_ID id, const std::string& text)
{
    std::lock_guard<std::mutex> lock(messages_lock_);
    if (std::find(denied_.begin(), denied_.end(), id) != denied_.end()) return;
    if (messages_.size() == kStoredMessageLimit) messages_.pop_front();
    messages_.push_back(Message{severity, id, text});
}

HRESULT DeviceImpl::refuse(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    note(D3D11_MESSAGE_SEVERITY_ERROR, 0, text);
    return E_INVALIDARG;
}

HRESULT DeviceImpl::InfoQueue::AddStorageFilterEntries(const D3D11_INFO_QUEUE_FILTER* filter)
{
    if (!filter) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(d->messages_lock_);
    for (UINT i = 0; i < filter->DenyList.NumIDs; ++i) d->denied_.push_back(filter->DenyList.pIDList[i]);
    return S_OK;
}

UINT64 DeviceImpl::InfoQueue::GetNumStoredMessages()
{
    std::lock_guard<std::mutex> lock(d->messages_lock_);
    return d->messages_.size();
}

HRESULT DeviceImpl::InfoQueue::GetMessage(UINT64 index, D3D11_MESSAGE* message, SIZE_T* size)
{
    if (!size) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(d->messages_lock_);
    if (index >= d->messages_.size()) return E_INVALIDARG;
    const Message& m = d->messages_[index];
    const SIZE_T need = sizeof(D3D11_MESSAGE) + m.text.size() + 1;
    if (!message) {
        *size = need;
        return S_OK;
    }
    if (*size < need) return E_INVALIDARG;
    char* text = reinterpret_cast<char*>(message + 1);
    std::memcpy(text, m.text.c_str(), m.text.size() + 1);
    message->Category = D3D11_MESSAGE_CATEGORY_STATE_CREATION;
    message->Severity = m.severity;
    message->ID = m.id;
    message->pDescription = text;
    message->DescriptionByteLength = m.text.size() + 1;
    return S_OK;
}

void DeviceImpl::InfoQueue::ClearStoredMessages()
{
    std::lock_guard<std::mutex> lock(d->messages_lock_);
    d->messages_.clear();
}

HRESULT DeviceImpl::Debug::ReportLiveDeviceObjects(UINT)
{
    d->note(D3D11_MESSAGE_SEVERITY_WARNING, 0,
            "Live device objects: " + std::to_string(d->children.load()) + ", device references " +
                std::to_string(d->refs_.load()));
    return S_OK;
}

void DeviceImpl::GetImmediateContext(ID3D11DeviceContext** context)
{
    if (!context) return;
    context_->AddRef();
    *context = context_;
}


HRESULT DeviceImpl::CheckFormatSupport(DXGI_FORMAT format, UINT* support)
{
    if (!support) return refuse("CheckFormatSupport: null output");
    *support = format_support_bits(format);
    return *support ? S_OK : E_FAIL;
}

HRESULT DeviceImpl::CheckMultisampleQualityLevels(DXGI_FORMAT format, UINT samples, UINT* levels)
{
    if (!levels || samples == 0 || samples > 32) return refuse("CheckMultisampleQualityLevels: bad arguments");
    const UINT s = format_support_bits(format);
    const bool ok = samples == 1 ? s != 0
                                 : ((samples == 2 || samples == 4 || samples == 8) &&
                                    ((s & D3D11_FORMAT_SUPPORT_MULTISAMPLE_RENDERTARGET) ||
                                     (fmt(format).typeless && !fmt(format).block)));
    // Like the common desktop drivers, each sample count offers coverage levels beyond its
    // standard ones: 4n + 1 levels for n samples (tests may set another number).
    *levels = !ok ? 0 : samples == 1 ? 1 : (g_quality_levels ? g_quality_levels.load() : 4 * samples + 1);
    return S_OK;
}

HRESULT DeviceImpl::CheckFeatureSupport(D3D11_FEATURE feature, void* data, UINT size)
{
    if (feature != D3D11_FEATURE_THREADING || !data || size != sizeof(D3D11_FEATURE_DATA_THREADING))
        return refuse("CheckFeatureSupport: unsupported feature or size");
    auto* t = static_cast<D3D11_FEATURE_DATA_THREADING*>(data);
    t->DriverConcurrentCreates = 1;
    t->DriverCommandLists = 1;
    return S_OK;
}

// Checks the usage rules shared by every resource kind; an empty string when they hold.
const char* usage_fault(D3D11_USAGE usage, UINT bind, UINT cpu, bool has_data)
{
    if (cpu & ~(D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE)) return "unknown CPU access flags";
    switch (usage) {
    case D3D11_USAGE_DEFAULT: return cpu ? "default usage with CPU access" : "";
    case D3D11_USAGE_IMMUTABLE:
        if (cpu) return "immutable usage with CPU access";
        return has_data ? "" : "immutable resource without initial data";
    case D3D11_USAGE_DYNAMIC:
        if (cpu != D3D11_CPU_ACCESS_WRITE) return "dynamic usage needs CPU write access only";
        return (bind & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_UNORDERED_ACCESS |
                        D3D11_BIND_STREAM_OUTPUT))
                   ? "dynamic resource bound for output"
                   : "";
    case D3D11_USAGE_STAGING:
        if (bind) return "staging resource with bind flags";
        return cpu ? "" : "staging resource without CPU access";
    }
    return "unknown usage";
}

// Copies the initial data into a fresh resource: one entry per subresource.
bool fill_initial(ResourceBase* r, const D3D11_SUBRESOURCE_DATA* data)
{
    if (!data) return true;
    for (uint32_t i = 0; i < r->subresources(); ++i) {
        if (!data[i].pSysMem) return false;
    }
    for (uint32_t i = 0; i < r->subresources(); ++i) {
        const uint32_t mip = i % r->mips;
        const uint32_t pitch = r->row_pitch(mip);
        const uint32_t src_pitch = r->dimension == D3D11_RESOURCE_DIMENSION_BUFFER ? pitch : data[i].SysMemPitch;
        if (r->rows(mip) > 1 && src_pitch < pitch) return false;
        const uint32_t slice = data[i].SysMemSlicePitch;
        if (r->mip_depth(mip) > 1 && slice < uint64_t(pitch) * r->rows(mip)) return false;
        const auto* src = static_cast<const uint8_t*>(data[i].pSysMem);
        uint8_t* dst = r->sub(i);
        for (uint32_t z = 0; z < r->mip_depth(mip); ++z)
            for (uint32_t y = 0; y < r->rows(mip); ++y)
                std::memcpy(dst + (uint64_t(z) * r->rows(mip) + y) * pitch, src + uint64_t(z) * slice + uint64_t(y) * src_pitch,
                            pitch);
    }
    return true;
}

HRESULT DeviceImpl::CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* data, ID3D11Buffer** out)
{
    if (!desc) return refuse("CreateBuffer: null description");
    const D3D11_BUFFER_DESC& d = *desc;
    if (d.ByteWidth == 0) return refuse("CreateBuffer: ByteWidth is 0");
    const char* fault = usage_fault(d.Usage, d.BindFlags, d.CPUAccessFlags, data != nullptr);
    if (*fault) return refuse("CreateBuffer: %s", fault);
    if (d.BindFlags & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL))
        return refuse("CreateBuffer: buffers cannot be render or depth targets");
    if ((d.BindFlags & D3D11_BIND_CONSTANT_BUFFER) &&
        (d.BindFlags != D3D11_BIND_CONSTANT_BUFFER || d.ByteWidth % 16 != 0 || d.ByteWidth > 65536))
        return refuse("CreateBuffer: a constant buffer is bound alone, 16-byte sized, at most 65536 bytes");
    if (d.MiscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED) {
        if (d.StructureByteStride == 0 || d.StructureByteStride % 4 || d.StructureByteStride > 2048 ||
            d.ByteWidth % d.StructureByteStride)
            return refuse("CreateBuffer: bad structure stride %u for %u bytes", d.StructureByteStride, d.ByteWidth);
        if (d.MiscFlags & D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS)
            return refuse("CreateBuffer: a structured buffer cannot allow raw views");
    }
    if ((d.MiscFlags & D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS) && d.ByteWidth % 4)
        return refuse("CreateBuffer: raw buffers are 4-byte sized");
    if (data && !data->pSysMem) return refuse("CreateBuffer: initial data without memory");
    if (!out) return S_FALSE;
    auto* b = new Buffer(this, d);
    b->dimension = D3D11_RESOURCE_DIMENSION_BUFFER;
    b->width = d.ByteWidth;
    b->usage = d.Usage;
    b->bind = d.BindFlags;
    b->cpu = d.CPUAccessFlags;
    b->misc = d.MiscFlags;
    b->stride = d.StructureByteStride;
    b->layout();
    if (data) std::memcpy(b->bytes.data(), data->pSysMem, d.ByteWidth);
    *out = b;
    return S_OK;
}

uint32_t full_chain(uint32_t w, uint32_t h, uint32_t d)
{
    uint32_t m = std::max({w, h, d});
    uint32_t n = 1;
    while (m > 1) m >>= 1, ++n;
    return n;
}

// The checks every texture kind shares; fills the resource's geometry.
HRESULT texture_checks(DeviceImpl* dev, const char* what, ResourceBase* r, const D3D11_SUBRESOURCE_DATA* data,
                       uint32_t max_size)
{
    const Fmt f = fmt(r->format);
    if (!f.known || !format_support_bits(r->format)) return dev->refuse("%s: unsupported format %u", what, r->format);
    if (r->width < 1 || r->width > max_size || r->height < 1 || r->height > max_size || r->depth < 1)
        return dev->refuse("%s: size %ux%ux%u out of range", what, r->width, r->height, r->depth);
    if (r->array < 1 || r->array > 2048) return dev->refuse("%s: array size %u out of range", what, r->array);
    const uint32_t chain = full_chain(r->width, r->height, r->depth);
    if (r->mips == 0) r->mips = chain;
    if (r->mips > chain) return dev->refuse("%s: %u mip levels, at most %u", what, r->mips, chain);
    const char* fault = usage_fault(r->usage, r->bind, r->cpu, data != nullptr);
    if (*fault) return dev->refuse("%s: %s", what, fault);
    if (r->usage == D3D11_USAGE_DYNAMIC && (r->mips != 1 || r->array != 1))
        return dev->refuse("%s: dynamic textures have one mip level and one slice", what);
    if (r->bind & (D3D11_BIND_VERTEX_BUFFER | D3D11_BIND_INDEX_BUFFER | D3D11_BIND_CONSTANT_BUFFER |
                   D3D11_BIND_STREAM_OUTPUT))
        return dev->refuse("%s: buffer bind flags on a texture", what);
    if (f.block && (r->width % 4 || r->height % 4) && r->dimension != D3D11_RESOURCE_DIMENSION_TEXTURE1D)
        return dev->refuse("%s: block-compressed size %ux%u is not a multiple of 4", what, r->width, r->height);
    if (f.block && r->dimension == D3D11_RESOURCE_DIMENSION_TEXTURE1D)
        return dev->refuse("%s: block-compressed formats are two-dimensional", what);
    const bool depth_family = fmt(f.family == 0 ? r->format : f.family).depth || f.depth ||
                              f.family == 19 || f.family == 39 || f.family == 44 || f.family == 53;
    if ((r->bind & D3D11_BIND_DEPTH_STENCIL) && (!depth_family || (r->bind & D3D11_BIND_RENDER_TARGET) ||
                                                 r->dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D))
        return dev->refuse("%s: depth binding with format %u", what, r->format);
    if (f.depth && (r->bind & (D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS)))
        return dev->refuse("%s: a depth format cannot be sampled; use its typeless family", what);
    if (!f.typeless && (r->bind & D3D11_BIND_RENDER_TARGET) &&
        !(format_support_bits(r->format) & D3D11_FORMAT_SUPPORT_RENDER_TARGET))
        return dev->refuse("%s: format %u cannot be a render target", what, r->format);
    if (f.block && (r->bind & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_UNORDERED_ACCESS)))
        return dev->refuse("%s: block-compressed formats cannot be written by the GPU", what);
    if (r->samples > 1) {
        UINT levels = 0;
        dev->CheckMultisampleQualityLevels(DXGI_FORMAT(r->format), r->samples, &levels);
        if (levels == 0 || (r->quality >= levels && r->quality != 0xFFFFFFFFu))
            return dev->refuse("%s: %u samples at quality %u not supported", what, r->samples, r->quality);
        if (r->mips != 1 || r->usage != D3D11_USAGE_DEFAULT || (r->bind & D3D11_BIND_UNORDERED_ACCESS))
            return dev->refuse("%s: multisampled textures have one mip level and default usage", what);
    } else if (r->samples == 0 || r->quality != 0) {
        return dev->refuse("%s: bad sample description", what);
    }
    if (!r->layout()) return E_OUTOFMEMORY;
    if (!fill_initial(r, data)) return dev->refuse("%s: initial data missing or too short", what);
    // A texture without initial data is zeros: a pattern, so that copies of a target never
    // cleared move nothing either.
    if (!data) {
        for (uint32_t i = 0; i < r->subresources(); ++i) {
            ResourceBase::Uniform& u = r->uniform[i];
            u.size = r->uniform_fits(i, 4) ? 4 : 1;
            std::memset(u.texel, 0, sizeof u.texel);
        }
    }
    return S_OK;
}

template <class T, class Desc, class Iface>
HRESULT finish(DeviceImpl* dev, T* t, HRESULT r, Iface** out)
{
    (void)dev;
    if (r != S_OK || !out) {
        t->Release();
        return r != S_OK ? r : S_FALSE;
    }
    *out = t;
    return S_OK;
}

HRESULT DeviceImpl::CreateTexture1D(const D3D11_TEXTURE1D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                    ID3D11Texture1D** out)
{
    if (!desc) return refuse("CreateTexture1D: null description");
    auto* t = new Texture1D(this, *desc);
    t->dimension = D3D11_RESOURCE_DIMENSION_TEXTURE1D;
    t->width = desc->Width;
    t->mips = desc->MipLevels;
    t->array = desc->ArraySize;
    t->format = desc->Format;
    t->usage = desc->Usage;
    t->bind = desc->BindFlags;
    t->cpu = desc->CPUAccessFlags;
    t->misc = desc->MiscFlags;
    HRESULT r = texture_checks(this, "CreateTexture1D", t, data, 16384);
    if (r == S_OK && (desc->MiscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE)) r = refuse("CreateTexture1D: cube flag");
    t->desc_.MipLevels = t->mips;
    return finish<Texture1D, D3D11_TEXTURE1D_DESC>(this, t, r, out);
}

HRESULT DeviceImpl::CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                    ID3D11Texture2D** out)
{
    if (!desc) return refuse("CreateTexture2D: null description");
    auto* t = new Texture2D(this, *desc);
    t->dimension = D3D11_RESOURCE_DIMENSION_TEXTURE2D;
    t->width = desc->Width;
    t->height = desc->Height;
    t->mips = desc->MipLevels;
    t->array = desc->ArraySize;
    t->format = desc->Format;
    t->samples = desc->SampleDesc.Count;
    t->quality = desc->SampleDesc.Quality;
    t->usage = desc->Usage;
    t->bind = desc->BindFlags;
    t->cpu = desc->CPUAccessFlags;
    t->misc = desc->MiscFlags;
    HRESULT r = S_OK;
    if ((desc->MiscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE) &&
        (desc->ArraySize == 0 || desc->ArraySize % 6 || desc->Width != desc->Height))
        r = refuse("CreateTexture2D: a cube needs square faces and a multiple of 6 slices");
    if (r == S_OK) r = texture_checks(this, "CreateTexture2D", t, data, 16384);
    t->desc_.MipLevels = t->mips;
    return finish<Texture2D, D3D11_TEXTURE2D_DESC>(this, t, r, out);
}

HRESULT DeviceImpl::CreateTexture3D(const D3D11_TEXTURE3D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                    ID3D11Texture3D** out)
{
    if (!desc) return refuse("CreateTexture3D: null description");
    auto* t = new Texture3D(this, *desc);
    t->dimension = D3D11_RESOURCE_DIMENSION_TEXTURE3D;
    t->width = desc->Width;
    t->height = desc->Height;
    t->depth = desc->Depth;
    t->mips = desc->MipLevels;
    t->format = desc->Format;
    t->usage = desc->Usage;
    t->bind = desc->BindFlags;
    t->cpu = desc->CPUAccessFlags;
    t->misc = desc->MiscFlags;
    HRESULT r = desc->Depth > 2048 ? refuse("CreateTexture3D: depth %u above 2048", desc->Depth) : S_OK;
    if (r == S_OK) r = texture_checks(this, "CreateTexture3D", t, data, 2048);
    t->desc_.MipLevels = t->mips;
    return finish<Texture3D, D3D11_TEXTURE3D_DESC>(this, t, r, out);
}

// The format a view uses: its own, or the resource's for UNKNOWN; 0 when it does not fit.
UINT view_format(const ResourceBase* r, UINT requested)
{
    const Fmt rf = fmt(r->format);
    if (requested == 0) return rf.typeless ? 0 : r->format;
    const Fmt vf = fmt(requested);
    if (!vf.known || vf.typeless) return 0;
    if (rf.typeless ? vf.family != rf.family : requested != r->format) return 0;
    return requested;
}

// Checks a mip and slice range against a texture.
bool range_ok(const ResourceBase* r, uint32_t first_mip, uint32_t mip_count, uint32_t first_slice,
              uint32_t slice_count, ViewRange* range)
{
    if (mip_count == 0xFFFFFFFFu) mip_count = first_mip < r->mips ? r->mips - first_mip : 0;
    if (slice_count == 0xFFFFFFFFu) slice_count = first_slice < r->array ? r->array - first_slice : 0;
    if (mip_count == 0 || first_mip >= r->mips || mip_count > r->mips - first_mip) return false;
    if (slice_count == 0 || first_slice >= r->array || slice_count > r->array - first_slice) return false;
    range->first_mip = first_mip;
    range->mip_count = mip_count;
    range->first_slice = first_slice;
    range->slice_count = slice_count;
    return true;
}

// The byte range of a buffer view; false when it leaves the buffer.
bool buffer_range(const ResourceBase* r, UINT format, uint32_t first, uint32_t count, bool raw, ViewRange* range)
{
    const uint32_t element = raw ? 4 : (r->misc & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED) ? r->stride : fmt(format).bytes;
    if (element == 0 || count == 0) return false;
    const uint64_t begin = uint64_t(first) * element;
    const uint64_t size = uint64_t(count) * element;
    if (begin > r->width || size > r->width - begin) return false;
    range->first_byte = begin;
    range->byte_count = size;
    return true;
}

// The shapes of the render-target, depth-stencil and access views of textures; their
// description unions hold the same words for each shape.
enum Shape { SHAPE_NONE, SHAPE_1D, SHAPE_1D_ARRAY, SHAPE_2D, SHAPE_2D_ARRAY, SHAPE_2D_MS, SHAPE_2D_MS_ARRAY, SHAPE_3D };

// Checks the subresources a writable view of a given shape selects; `u` are the union's words
// (mip slice, first slice, slice count; for 3D mip slice, first depth slice, depth count).
bool target_range_words(const ResourceBase* r, Shape shape, const UINT u[3], ViewRange* range)
{
    const bool tex1d = r->dimension == D3D11_RESOURCE_DIMENSION_TEXTURE1D;
    const bool tex2d = r->dimension == D3D11_RESOURCE_DIMENSION_TEXTURE2D;
    switch (shape) {
    case SHAPE_1D: return tex1d && range_ok(r, u[0], 1, 0, 1, range);
    case SHAPE_1D_ARRAY: return tex1d && range_ok(r, u[0], 1, u[1], u[2], range);
    case SHAPE_2D: return tex2d && r->samples == 1 && range_ok(r, u[0], 1, 0, 1, range);
    case SHAPE_2D_ARRAY: return tex2d && r->samples == 1 && range_ok(r, u[0], 1, u[1], u[2], range);
    case SHAPE_2D_MS: return tex2d && r->samples > 1 && range_ok(r, 0, 1, 0, 1, range);
    case SHAPE_2D_MS_ARRAY: return tex2d && r->samples > 1 && range_ok(r, 0, 1, u[0], u[1], range);
    case SHAPE_3D: {
        if (r->dimension != D3D11_RESOURCE_DIMENSION_TEXTURE3D || !range_ok(r, u[0], 1, 0, 1, range)) return false;
        const uint32_t depth = r->mip_depth(u[0]);
        const uint32_t count = u[2] == 0xFFFFFFFFu ? depth - std::min(depth, u[1]) : u[2];
        range->first_w = u[1];
        range->w_count = count;
        return count && u[1] < depth && count <= depth - u[1];
    }
    case SHAPE_NONE: break;
    }
    return false;
}

// The shape and union words of a writable view of the whole texture.
Shape whole_texture(const ResourceBase* r, UINT u[3])
{
    const bool array = r->array > 1;
    if (r->dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D) {
        u[0] = 0, u[1] = 0, u[2] = r->depth;
        return SHAPE_3D;
    }
    if (r->dimension == D3D11_RESOURCE_DIMENSION_TEXTURE2D && r->samples > 1) {
        u[0] = 0, u[1] = r->array, u[2] = 0;
        return array ? SHAPE_2D_MS_ARRAY : SHAPE_2D_MS;
    }
    u[0] = 0, u[1] = 0, u[2] = r->array;
    if (r->dimension == D3D11_RESOURCE_DIMENSION_TEXTURE1D) return array ? SHAPE_1D_ARRAY : SHAPE_1D;
    return array ? SHAPE_2D_ARRAY : SHAPE_2D;
}

// Fills a writable view's description for the whole texture: the dimension whose shape the
// table gives, and the union's words.
template <class Desc, size_t N>
void describe_whole(const ResourceBase* r, const Shape (&shapes)[N], Desc* d, void* words)
{
    UINT u[3];
    const Shape shape = whole_texture(r, u);
    for (size_t i = 0; i < N; ++i)
        if (shapes[i] == shape) d->ViewDimension = decltype(d->ViewDimension)(i);
    std::memcpy(words, u, sizeof u);
}

constexpr Shape kRtvShapes[9] = {SHAPE_NONE,     SHAPE_NONE,  SHAPE_1D,          SHAPE_1D_ARRAY, SHAPE_2D,
                                 SHAPE_2D_ARRAY, SHAPE_2D_MS, SHAPE_2D_MS_ARRAY, SHAPE_3D};
constexpr Shape kDsvShapes[7] = {SHAPE_NONE,     SHAPE_1D,    SHAPE_1D_ARRAY,   SHAPE_2D,
                                 SHAPE_2D_ARRAY, SHAPE_2D_MS, SHAPE_2D_MS_ARRAY};
constexpr Shape kUavShapes[9] = {SHAPE_NONE,     SHAPE_NONE, SHAPE_1D,   SHAPE_1D_ARRAY, SHAPE_2D,
                                 SHAPE_2D_ARRAY, SHAPE_NONE, SHAPE_NONE, SHAPE_3D};

template <class Union>
bool target_range(const ResourceBase* r, Shape shape, const Union& words, ViewRange* range)
{
    static_assert(sizeof(Union) >= 3 * sizeof(UINT));
    UINT u[3];
    std::memcpy(u, &words, sizeof u);
    return target_range_words(r, shape, u, range);
}

HRESULT DeviceImpl::CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                             ID3D11ShaderResourceView** out)
{
    ResourceBase* r = base_of(resource);
    if (!r) return refuse("CreateShaderResourceView: null resource");
    if (!(r->bind & D3D11_BIND_SHADER_RESOURCE)) return refuse("CreateShaderResourceView: resource not bound for shaders");
    D3D11_SHADER_RESOURCE_VIEW_DESC d{};
    const bool cube = (r->misc & D3D11_RESOURCE_MISC_TEXTURECUBE) != 0;
    if (desc) {
        d = *desc;
    } else {
        switch (r->dimension) {
        case D3D11_RESOURCE_DIMENSION_BUFFER:
            if (!(r->misc & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED))
                return refuse("CreateShaderResourceView: a typed buffer view needs a description");
            d.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
            d.Buffer = {0, r->width / r->stride};
            break;
        case D3D11_RESOURCE_DIMENSION_TEXTURE1D:
            d.ViewDimension = r->array > 1 ? D3D11_SRV_DIMENSION_TEXTURE1DARRAY : D3D11_SRV_DIMENSION_TEXTURE1D;
            d.Texture1DArray = {0, r->mips, 0, r->array};
            break;
        case D3D11_RESOURCE_DIMENSION_TEXTURE2D:
            if (r->samples > 1) {
                d.ViewDimension = r->array > 1 ? D3D11_SRV_DIMENSION_TEXTURE2DMSARRAY : D3D11_SRV_DIMENSION_TEXTURE2DMS;
                d.Texture2DMSArray = {0, r->array};
            } else if (cube) {
                d.ViewDimension = r->array > 6 ? D3D11_SRV_DIMENSION_TEXTURECUBEARRAY : D3D11_SRV_DIMENSION_TEXTURECUBE;
                d.TextureCubeArray = {0, r->mips, 0, r->array / 6};
            } else {
                d.ViewDimension = r->array > 1 ? D3D11_SRV_DIMENSION_TEXTURE2DARRAY : D3D11_SRV_DIMENSION_TEXTURE2D;
                d.Texture2DArray = {0, r->mips, 0, r->array};
            }
            break;
        default:
            d.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE3D;
            d.Texture3D = {0, r->mips};
            break;
        }
    }
    const bool buffer = r->dimension == D3D11_RESOURCE_DIMENSION_BUFFER;
    if (buffer && (r->misc & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED)) {
        if (d.Format != DXGI_FORMAT_UNKNOWN) return refuse("CreateShaderResourceView: structured views have no format");
    } else {
        const bool raw = d.ViewDimension == D3D11_SRV_DIMENSION_BUFFEREX && (d.BufferEx.Flags & 1);
        if (!raw) {
            d.Format = DXGI_FORMAT(buffer ? (fmt(d.Format).known && !fmt(d.Format).typeless ? UINT(d.Format) : 0u)
                                          : view_format(r, d.Format));
            if (!d.Format) return refuse("CreateShaderResourceView: format does not fit the resource");
        }
    }
    ViewRange range;
    bool ok = false;
    switch (d.ViewDimension) {
    case D3D11_SRV_DIMENSION_BUFFER: ok = buffer && buffer_range(r, d.Format, d.Buffer.FirstElement, d.Buffer.NumElements, false, &range); break;
    case D3D11_SRV_DIMENSION_BUFFEREX:
        ok = buffer && buffer_range(r, d.Format, d.BufferEx.FirstElement, d.BufferEx.NumElements,
                                    (d.BufferEx.Flags & 1) != 0, &range);
        break;
    case D3D11_SRV_DIMENSION_TEXTURE1D:
        ok = r->dimension == D3D11_RESOURCE_DIMENSION_TEXTURE1D &&
             range_ok(r, d.Texture1D.MostDetailedMip, d.Texture1D.MipLevels, 0, 1, &range);
        break;
    case D3D11_SRV_DIMENSION_TEXTURE1DARRAY:
        ok = r->dimension == D3D11_RESOURCE_DIMENSION_TEXTURE1D &&
             range_ok(r, d.Texture1DArray.MostDetailedMip, d.Texture1DArray.MipLevels, d.Texture1DArray.FirstArraySlice,
                      d.Texture1DArray.ArraySize, &range);
        break;
    case D3D11_SRV_DIMENSION_TEXTURE2D:
        ok = r->dimension == D3D11_RESOURCE_DIMENSION_TEXTURE2D && r->samples == 1 &&
             range_ok(r, d.Texture2D.MostDetailedMip, d.Texture2D.MipLevels, 0, 1, &range);
        break;
    case D3D11_SRV_DIMENSION_TEXTURE2DARRAY:
        ok = r->dimension == D3D11_RESOURCE_DIMENSION_TEXTURE2D && r->samples == 1 &&
             range_ok(r, d.Texture2DArray.MostDetailedMip, d.Texture2DArray.MipLevels, d.Texture2DArray.FirstArraySlice,
                      d.Texture2DArray.ArraySize, &range);
        break;
    case D3D11_SRV_DIMENSION_TEXTURE2DMS:
        ok = r->dimension == D3D11_RESOURCE_DIMENSION_TEXTURE2D && r->samples > 1 && range_ok(r, 0, 1, 0, 1, &range);
        break;
    case D3D11_SRV_DIMENSION_TEXTURE2DMSARRAY:
        ok = r->dimension == D3D11_RESOURCE_DIMENSION_TEXTURE2D && r->samples > 1 &&
             range_ok(r, 0, 1, d.Texture2DMSArray.FirstArraySlice, d.Texture2DMSArray.ArraySize, &range);
        break;
    case D3D11_SRV_DIMENSION_TEXTURE3D:
        ok = r->dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D &&
             range_ok(r, d.Texture3D.MostDetailedMip, d.Texture3D.MipLevels, 0, 1, &range);
        break;
    case D3D11_SRV_DIMENSION_TEXTURECUBE:
        ok = cube && range_ok(r, d.TextureCube.MostDetailedMip, d.TextureCube.MipLevels, 0, 6, &range);
        break;
    case D3D11_SRV_DIMENSION_TEXTURECUBEARRAY:
        ok = cube && d.TextureCubeArray.NumCubes != 0xFFFFFFFFu &&
             range_ok(r, d.TextureCubeArray.MostDetailedMip, d.TextureCubeArray.MipLevels,
                      d.TextureCubeArray.First2DArrayFace, d.TextureCubeArray.NumCubes * 6, &range);
        break;
    default: break;
    }
    if (!ok) return refuse("CreateShaderResourceView: dimension or range does not fit the resource");
    if (!out) return S_FALSE;
    *out = new SRV(this, resource, d, range);
    return S_OK;
}

HRESULT DeviceImpl::CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                           ID3D11RenderTargetView** out)
{
    ResourceBase* r = base_of(resource);
    if (!r) return refuse("CreateRenderTargetView: null resource");
    if (!(r->bind & D3D11_BIND_RENDER_TARGET)) return refuse("CreateRenderTargetView: resource not bound as target");
    D3D11_RENDER_TARGET_VIEW_DESC d{};
    if (desc) d = *desc;
    else describe_whole(r, kRtvShapes, &d, &d.Texture3D);
    d.Format = DXGI_FORMAT(view_format(r, d.Format));
    if (!d.Format || !(format_support_bits(d.Format) & D3D11_FORMAT_SUPPORT_RENDER_TARGET))
        return refuse("CreateRenderTargetView: format does not fit the resource");
    ViewRange range;
    const bool ok = d.ViewDimension < 9 && target_range(r, kRtvShapes[d.ViewDimension], d.Texture3D, &range);
    if (!ok) return refuse("CreateRenderTargetView: dimension or range does not fit the resource");
    if (!out) return S_FALSE;
    *out = new RTV(this, resource, d, range);
    return S_OK;
}

HRESULT DeviceImpl::CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                           ID3D11DepthStencilView** out)
{
    ResourceBase* r = base_of(resource);
    if (!r) return refuse("CreateDepthStencilView: null resource");
    if (!(r->bind & D3D11_BIND_DEPTH_STENCIL)) return refuse("CreateDepthStencilView: resource not bound for depth");
    D3D11_DEPTH_STENCIL_VIEW_DESC d{};
    if (desc) d = *desc;
    else describe_whole(r, kDsvShapes, &d, &d.Texture1DArray);
    d.Format = DXGI_FORMAT(view_format(r, d.Format));
    if (!d.Format || !fmt(d.Format).depth) return refuse("CreateDepthStencilView: format is not a depth format of the resource");
    if (d.Flags & ~(D3D11_DSV_READ_ONLY_DEPTH | D3D11_DSV_READ_ONLY_STENCIL))
        return refuse("CreateDepthStencilView: unknown flags");
    if ((d.Flags & D3D11_DSV_READ_ONLY_STENCIL) && !fmt(d.Format).stencil)
        return refuse("CreateDepthStencilView: read-only stencil on a format without stencil");
    ViewRange range;
    const bool ok = d.ViewDimension < 7 && target_range(r, kDsvShapes[d.ViewDimension], d.Texture1DArray, &range);
    if (!ok) return refuse("CreateDepthStencilView: dimension or range does not fit the resource");
    if (!out) return S_FALSE;
    *out = new DSV(this, resource, d, range);
    return S_OK;
}

HRESULT DeviceImpl::CreateUnorderedAccessView(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                              ID3D11UnorderedAccessView** out)
{
    ResourceBase* r = base_of(resource);
    if (!r) return refuse("CreateUnorderedAccessView: null resource");
    if (!(r->bind & D3D11_BIND_UNORDERED_ACCESS)) return refuse("CreateUnorderedAccessView: resource not bound for access");
    D3D11_UNORDERED_ACCESS_VIEW_DESC d{};
    if (desc) {
        d = *desc;
    } else if (r->dimension == D3D11_RESOURCE_DIMENSION_BUFFER) {
        if (!(r->misc & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED))
            return refuse("CreateUnorderedAccessView: a typed buffer view needs a description");
        d.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
        d.Buffer = {0, r->width / r->stride, 0};
    } else {
        describe_whole(r, kUavShapes, &d, &d.Texture3D);
    }
    const bool buffer = r->dimension == D3D11_RESOURCE_DIMENSION_BUFFER;
    const bool raw = buffer && (d.Buffer.Flags & D3D11_BUFFER_UAV_FLAG_RAW);
    if (buffer && (r->misc & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED)) {
        if (d.Format != DXGI_FORMAT_UNKNOWN) return refuse("CreateUnorderedAccessView: structured views have no format");
    } else if (raw) {
        if (!(r->misc & D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS) || d.Format != DXGI_FORMAT_R32_TYPELESS)
            return refuse("CreateUnorderedAccessView: raw views need a raw buffer and R32_TYPELESS");
    } else {
        d.Format = DXGI_FORMAT(buffer ? (fmt(d.Format).known && !fmt(d.Format).typeless ? UINT(d.Format) : 0u)
                                      : view_format(r, d.Format));
        if (!d.Format) return refuse("CreateUnorderedAccessView: format does not fit the resource");
    }
    ViewRange range;
    const bool ok = d.ViewDimension == D3D11_UAV_DIMENSION_BUFFER
                        ? buffer && buffer_range(r, d.Format, d.Buffer.FirstElement, d.Buffer.NumElements, raw, &range)
                        : d.ViewDimension < 9 && target_range(r, kUavShapes[d.ViewDimension], d.Texture3D, &range);
    if (!ok) return refuse("CreateUnorderedAccessView: dimension or range does not fit the resource");
    if (!out) return S_FALSE;
    *out = new UAV(this, resource, d, range);
    return S_OK;
}

HRESULT DeviceImpl::CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** out)
{
    if (!desc) return refuse("CreateQuery: null description");
    if (desc->Query == D3D11_QUERY_OCCLUSION_PREDICATE) return refuse("CreateQuery: predicates come from CreatePredicate");
    if (desc->Query > D3D11_QUERY_TIMESTAMP_DISJOINT || desc->MiscFlags > 1)
        return refuse("CreateQuery: unsupported query %u", desc->Query);
    if (!out) return S_FALSE;
    *out = new Query(this, *desc);
    return S_OK;
}

HRESULT DeviceImpl::CreatePredicate(const D3D11_QUERY_DESC* desc, ID3D11Predicate** out)
{
    if (!desc || desc->Query != D3D11_QUERY_OCCLUSION_PREDICATE) return refuse("CreatePredicate: not a predicate");
    if (!out) return S_FALSE;
    *out = new Query(this, *desc);
    return S_OK;
}

// ---- pipeline state objects ---------------------------------------------------------------------

template <class Iface, class Desc>
class StateObject final : public Child<StateObject<Iface, Desc>, Iface> {
public:
    StateObject(DeviceImpl* d, const Desc& desc) : Child<StateObject<Iface, Desc>, Iface>(d), desc_(desc) {}
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (guid_is(iid, IID_IUnknown)) {
            this->AddRef();
            *out = static_cast<Iface*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    void GetDesc(Desc* desc) override
    {
        if (desc) *desc = desc_;
    }
    Desc desc_;
};

template <class Iface, class Desc>
HRESULT make_state(DeviceImpl* dev, const Desc& desc, Iface** out)
{
    if (!out) return S_FALSE;
    *out = new StateObject<Iface, Desc>(dev, desc);
    return S_OK;
}

bool blend_factor_ok(UINT f) { return f >= 1 && f <= 19 && f != 12 && f != 13; }
bool blend_op_ok(UINT o) { return o >= 1 && o <= 5; }
bool comparison_ok(UINT c) { return c >= 1 && c <= 8; }
bool stencil_op_ok(UINT o) { return o >= 1 && o <= 8; }
bool filter_ok(UINT f)
{
    const UINT base = f & ~0x180u;  // without comparison / min-max reduction
    return (f & 0x180u) != 0x180u && (base <= 0x15 || base == 0x55) && !(base & 0x2A & ~0x14u);
}

HRESULT DeviceImpl::CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** out)
{
    if (out) *out = nullptr;
    if (!desc) return refuse("CreateBlendState: null description");
    const UINT n = desc->IndependentBlendEnable ? 8 : 1;
    for (UINT i = 0; i < n; ++i) {
        const D3D11_RENDER_TARGET_BLEND_DESC& t = desc->RenderTarget[i];
        if (t.RenderTargetWriteMask > 15) return refuse("CreateBlendState: target %u write mask %u", i, t.RenderTargetWriteMask);
        if (!t.BlendEnable) continue;
        if (!blend_factor_ok(t.SrcBlend) || !blend_factor_ok(t.DestBlend) || !blend_factor_ok(t.SrcBlendAlpha) ||
            !blend_factor_ok(t.DestBlendAlpha) || !blend_op_ok(t.BlendOp) || !blend_op_ok(t.BlendOpAlpha))
            return refuse("CreateBlendState: target %u has an invalid factor or operation", i);
    }
    return make_state(this, *desc, out);
}

HRESULT DeviceImpl::CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** out)
{
    if (out) *out = nullptr;
    if (!desc) return refuse("CreateSamplerState: null description");
    if (!filter_ok(desc->Filter)) return refuse("CreateSamplerState: filter 0x%x", desc->Filter);
    for (UINT a : {desc->AddressU, desc->AddressV, desc->AddressW})
        if (a < 1 || a > 5) return refuse("CreateSamplerState: address mode %u", a);
    if (desc->MaxAnisotropy > 16) return refuse("CreateSamplerState: anisotropy %u", desc->MaxAnisotropy);
    if ((desc->Filter & 0x80) && !comparison_ok(desc->ComparisonFunc))
        return refuse("CreateSamplerState: comparison %u", desc->ComparisonFunc);
    if (desc->MipLODBias < -16.0f || desc->MipLODBias > 15.99f || !(desc->MinLOD <= desc->MaxLOD) ||
        desc->MinLOD != desc->MinLOD)
        return refuse("CreateSamplerState: level-of-detail range");
    return make_state(this, *desc, out);
}

HRESULT DeviceImpl::CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** out)
{
    if (out) *out = nullptr;
    if (!desc) return refuse("CreateRasterizerState: null description");
    if (desc->FillMode < 2 || desc->FillMode > 3) return refuse("CreateRasterizerState: fill mode %u", desc->FillMode);
    if (desc->CullMode < 1 || desc->CullMode > 3) return refuse("CreateRasterizerState: cull mode %u", desc->CullMode);
    return make_state(this, *desc, out);
}

HRESULT DeviceImpl::CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** out)
{
    if (out) *out = nullptr;
    if (!desc) return refuse("CreateDepthStencilState: null description");
    if (desc->DepthWriteMask > 1 || !comparison_ok(desc->DepthFunc))
        return refuse("CreateDepthStencilState: depth write %u or function %u", desc->DepthWriteMask, desc->DepthFunc);
    for (const D3D11_DEPTH_STENCILOP_DESC* f : {&desc->FrontFace, &desc->BackFace})
        if (!stencil_op_ok(f->StencilFailOp) || !stencil_op_ok(f->StencilDepthFailOp) ||
            !stencil_op_ok(f->StencilPassOp) || !comparison_ok(f->StencilFunc))
            return refuse("CreateDepthStencilState: invalid stencil operation or function");
    return make_state(this, *desc, out);
}

// A command list: the draws its context recorded, in order.
class CommandList final : public Child<CommandList, ID3D11CommandList> {
public:
    CommandList(DeviceImpl* d, std::vector<KP_D3D11_DRAW> recorded)
        : Child<CommandList, ID3D11CommandList>(d), draws(UINT(recorded.size())), record(std::move(recorded))
    {
    }
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (guid_is(iid, IID_IUnknown)) {
            AddRef();
            *out = static_cast<ID3D11CommandList*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    UINT GetContextFlags() override { return 0; }
    UINT draws;
    std::vector<KP_D3D11_DRAW> record;
};

// ---- the context ---------------------------------------------------------------------------------

// ---- shaders and input layouts ------------------------------------------------------------------------

// A shader keeps a copy of its byte code and what the stand-in read of it.
template <class Iface>
class Shader final : public Child<Shader<Iface>, Iface> {
public:
    Shader(DeviceImpl* d, const void* code, SIZE_T size)
        : Child<Shader<Iface>, Iface>(d), bytes(static_cast<const uint8_t*>(code), static_cast<const uint8_t*>(code) + size)
    {
    }
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (guid_is(iid, IID_IUnknown)) {
            this->AddRef();
            *out = static_cast<Iface*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    std::vector<uint8_t> bytes;
};

template <class Iface>
HRESULT create_shader(DeviceImpl* dev, const char* method, UINT stage, const void* code, SIZE_T size,
                      ID3D11ClassLinkage* linkage, Iface** out)
{
    if (out) *out = nullptr;
    if (!code || !size) return dev->refuse("%s: no byte code", method);
    if (linkage) return dev->refuse("%s: class linkage is not offered", method);
    ShaderCode parsed;
    std::string fault;
    if (!parse_shader_code(code, size, &parsed, &fault)) return dev->refuse("%s: %s", method, fault.c_str());
    if (parsed.stage != stage)
        return dev->refuse("%s: the byte code is a %s shader", method, stage_name(parsed.stage));
    if (!out) return S_FALSE;
    *out = new Shader<Iface>(dev, code, size);
    return S_OK;
}

HRESULT DeviceImpl::CreateVertexShader(const void* code, SIZE_T size, ID3D11ClassLinkage* linkage,
                                       ID3D11VertexShader** shader)
{
    return create_shader(this, "CreateVertexShader", D3D11_SHVER_VERTEX_SHADER, code, size, linkage, shader);
}
HRESULT DeviceImpl::CreatePixelShader(const void* code, SIZE_T size, ID3D11ClassLinkage* linkage,
                                      ID3D11PixelShader** shader)
{
    return create_shader(this, "CreatePixelShader", D3D11_SHVER_PIXEL_SHADER, code, size, linkage, shader);
}
HRESULT DeviceImpl::CreateGeometryShader(const void* code, SIZE_T size, ID3D11ClassLinkage* linkage,
                                         ID3D11GeometryShader** shader)
{
    return create_shader(this, "CreateGeometryShader", D3D11_SHVER_GEOMETRY_SHADER, code, size, linkage, shader);
}
HRESULT DeviceImpl::CreateHullShader(const void* code, SIZE_T size, ID3D11ClassLinkage* linkage,
                                     ID3D11HullShader** shader)
{
    return create_shader(this, "CreateHullShader", D3D11_SHVER_HULL_SHADER, code, size, linkage, shader);
}
HRESULT DeviceImpl::CreateDomainShader(const void* code, SIZE_T size, ID3D11ClassLinkage* linkage,
                                       ID3D11DomainShader** shader)
{
    return create_shader(this, "CreateDomainShader", D3D11_SHVER_DOMAIN_SHADER, code, size, linkage, shader);
}
HRESULT DeviceImpl::CreateComputeShader(const void* code, SIZE_T size, ID3D11ClassLinkage* linkage,
                                        ID3D11ComputeShader** shader)
{
    return create_shader(this, "CreateComputeShader", D3D11_SHVER_COMPUTE_SHADER, code, size, linkage, shader);
}

class InputLayout final : public Child<InputLayout, ID3D11InputLayout> {
public:
    InputLayout(DeviceImpl* d, const D3D11_INPUT_ELEMENT_DESC* elements, UINT count) : Child(d)
    {
        names.reserve(count);
        for (UINT i = 0; i < count; ++i) names.emplace_back(elements[i].SemanticName);
        descs.assign(elements, elements + count);
        for (UINT i = 0; i < count; ++i) descs[i].SemanticName = names[i].c_str();
    }
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (guid_is(iid, IID_IUnknown)) {
            AddRef();
            *out = static_cast<ID3D11InputLayout*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    std::vector<std::string> names;
    std::vector<D3D11_INPUT_ELEMENT_DESC> descs;
};

bool same_name(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

HRESULT DeviceImpl::CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count, const void* code,
                                      SIZE_T code_size, ID3D11InputLayout** out)
{
    if (out) *out = nullptr;
    if (count > D3D11_IA_VERTEX_INPUT_STRUCTURE_ELEMENT_COUNT)
        return refuse("CreateInputLayout: %u elements, at most 32", count);
    if (count && !elements) return refuse("CreateInputLayout: no elements");
    for (UINT i = 0; i < count; ++i) {
        const D3D11_INPUT_ELEMENT_DESC& e = elements[i];
        if (!e.SemanticName || !e.SemanticName[0]) return refuse("CreateInputLayout: element %u has no name", i);
        const Fmt f = fmt(e.Format);
        if (!f.known || f.typeless || f.block || f.depth)
            return refuse("CreateInputLayout: element %u has format %u", i, UINT(e.Format));
        if (e.InputSlot >= D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT)
            return refuse("CreateInputLayout: element %u reads slot %u", i, e.InputSlot);
        if (e.InputSlotClass > D3D11_INPUT_PER_INSTANCE_DATA ||
            (e.InputSlotClass == D3D11_INPUT_PER_VERTEX_DATA && e.InstanceDataStepRate))
            return refuse("CreateInputLayout: element %u has a bad step", i);
        for (UINT j = 0; j < i; ++j)
            if (same_name(e.SemanticName, elements[j].SemanticName) && e.SemanticIndex == elements[j].SemanticIndex)
                return refuse("CreateInputLayout: %s%u given twice", e.SemanticName, e.SemanticIndex);
    }
    if (count || code) {
        ShaderCode parsed;
        std::string fault;
        if (!code || !code_size) return refuse("CreateInputLayout: no byte code");
        if (!parse_shader_code(code, code_size, &parsed, &fault))
            return refuse("CreateInputLayout: %s", fault.c_str());
        for (const SignatureParameter& p : parsed.inputs) {
            if (p.system_value) continue;  // made by the pipeline, not read from a buffer
            bool found = false;
            for (UINT i = 0; i < count && !found; ++i)
                found = same_name(p.name, elements[i].SemanticName) && p.index == elements[i].SemanticIndex;
            if (!found) return refuse("CreateInputLayout: the shader reads %s%u, which no element gives", p.name, p.index);
        }
    }
    if (!out) return S_FALSE;
    *out = new InputLayout(this, elements, count);
    return S_OK;
}

// The query behind an interface (a type compare: Query is final).
Query* query_of(ID3D11Asynchronous* a) { return own_object<Query>(a); }

void ContextImpl::Begin(ID3D11Asynchronous* a)
{
    const Timed timed(call_clock);
    Query* q = query_of(a);
    if (!q || !q->has_begin() || q->begun) {
        dev->refuse("Begin: %s", !q ? "null query" : q->begun ? "query already begun" : "query has no Begin");
        return;
    }
    q->begun = true;
    q->ended = false;
    q->primitives_at_begin = primitives;
}

void ContextImpl::End(ID3D11Asynchronous* a)
{
    const Timed timed(call_clock);
    Query* q = query_of(a);
    if (!q || (q->has_begin() && !q->begun)) {
        dev->refuse("End: %s", q ? "query was not begun" : "null query");
        return;
    }
    q->begun = false;
    q->ended = true;
    q->ended_at = dev->flushes();
    q->timestamp = now_ns();
    q->samples = primitives - q->primitives_at_begin;
    q->answered_not_ready = false;
}

HRESULT ContextImpl::GetData(ID3D11Asynchronous* a, void* data, UINT size, UINT flags)
{
    const Timed timed(call_clock);
    Query* q = query_of(a);
    if (!q) return dev->refuse("GetData: null query");
    if ((data && size != q->GetDataSize()) || (!data && size) || (flags & ~D3D11_ASYNC_GETDATA_DONOTFLUSH))
        return dev->refuse("GetData: size %u does not match %u", size, q->GetDataSize());
    if (q->begun || !q->ended) return DXGI_ERROR_INVALID_CALL;
    if (!(flags & D3D11_ASYNC_GETDATA_DONOTFLUSH)) dev->flush();
    if (q->counts_samples()) {
        // The GPU never has an occlusion count at the first look after End.
        if (!q->answered_not_ready) {
            q->answered_not_ready = true;
            return S_FALSE;
        }
    } else if (dev->flushes() == q->ended_at) {
        return S_FALSE;
    }
    if (!data) return S_OK;
    switch (q->desc_.Query) {
    case D3D11_QUERY_EVENT: *static_cast<BOOL*>(data) = 1; break;
    case D3D11_QUERY_OCCLUSION_PREDICATE:
        *static_cast<BOOL*>(data) = (q->has_set_samples ? q->set_samples : q->samples) != 0;
        break;
    case D3D11_QUERY_OCCLUSION: *static_cast<UINT64*>(data) = q->has_set_samples ? q->set_samples : q->samples; break;
    case D3D11_QUERY_TIMESTAMP: *static_cast<UINT64*>(data) = q->timestamp; break;
    case D3D11_QUERY_TIMESTAMP_DISJOINT: {
        D3D11_QUERY_DATA_TIMESTAMP_DISJOINT d{1000000000ull, 0};
        std::memcpy(data, &d, sizeof d);
        break;
    }
    }
    return S_OK;
}

HRESULT ContextImpl::Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT flags,
                         D3D11_MAPPED_SUBRESOURCE* mapped)
{
    const Timed timed(call_clock);
    count("Map");
    ResourceBase* r = base_of(resource);
    // The common map, of a dynamic buffer's bytes written anew or added to, that every rule
    // below lets through, on a straight path: its one subresource, of one row, the start of
    // its bytes, which are made with it and never stand for a pattern (only textures keep
    // one), so there is nothing to write out first.
    if (r && mapped && r->dimension == D3D11_RESOURCE_DIMENSION_BUFFER && subresource == 0 &&
        (flags & ~D3D11_MAP_FLAG_DO_NOT_WAIT) == 0 && !r->mapped.one() && r->usage == D3D11_USAGE_DYNAMIC &&
        (type == D3D11_MAP_WRITE_DISCARD || type == D3D11_MAP_WRITE_NO_OVERWRITE) && g_failing_maps.load() == 0)
        [[likely]] {
        mapped->pData = r->bytes.data();
        mapped->RowPitch = r->width;
        mapped->DepthPitch = r->width;
        r->mapped.one() = 1;
        return S_OK;
    }
    return map_checked(r, subresource, type, flags, mapped);
}

HRESULT ContextImpl::map_checked(ResourceBase* r, UINT subresource, D3D11_MAP type, UINT flags,
                                 D3D11_MAPPED_SUBRESOURCE* mapped)
{
    if (!r || !mapped) return dev->refuse("Map: null resource or output");
    if (subresource >= r->subresources()) return dev->refuse("Map: subresource %u beyond %u", subresource, r->subresources());
    if (flags & ~D3D11_MAP_FLAG_DO_NOT_WAIT) return dev->refuse("Map: unknown flags");
    if (r->mapped[subresource]) return dev->refuse("Map: subresource %u is mapped already", subresource);
    for (uint32_t n = g_failing_maps.load(); n > 0;)
        if (g_failing_maps.compare_exchange_weak(n, n - 1)) return E_OUTOFMEMORY;
    bool ok = false;
    switch (r->usage) {
    case D3D11_USAGE_DYNAMIC:
        ok = type == D3D11_MAP_WRITE_DISCARD ||
             (type == D3D11_MAP_WRITE_NO_OVERWRITE && r->dimension == D3D11_RESOURCE_DIMENSION_BUFFER);
        break;
    case D3D11_USAGE_STAGING:
        ok = (type == D3D11_MAP_READ && (r->cpu & D3D11_CPU_ACCESS_READ)) ||
             (type == D3D11_MAP_WRITE && (r->cpu & D3D11_CPU_ACCESS_WRITE)) ||
             (type == D3D11_MAP_READ_WRITE && r->cpu == (D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE));
        break;
    default: break;
    }
    if (!ok) return dev->refuse("Map: map type %u does not fit the resource's usage %u", type, r->usage);
    const uint32_t mip = r->mip_of(subresource);
    materialise(r, subresource);
    const uint32_t pitch = r->row_pitch(mip);
    mapped->pData = r->sub(subresource);
    mapped->RowPitch = pitch;
    mapped->DepthPitch = uint32_t(uint64_t(pitch) * r->rows(mip));
    r->mapped[subresource] = 1;
    return S_OK;
}

// While a buffer is mapped its user may tell AddressSanitizer that only part of its bytes are
// live (the SDK's upload pool does, slice by slice); unmapped, they are the device's again.
void bytes_given_back(ResourceBase* r)
{
#if defined(__SANITIZE_ADDRESS__)
    if (r->dimension == D3D11_RESOURCE_DIMENSION_BUFFER && !r->bytes.empty())
        __asan_unpoison_memory_region(r->bytes.data(), r->bytes.size());
#else
    (void)r;
#endif
}

void ContextImpl::Unmap(ID3D11Resource* resource, UINT subresource)
{
    const Timed timed(call_clock);
    count("Unmap");
    ResourceBase* r = base_of(resource);
    // The common unmap, of a resource of one subresource, without the map states' pointer.
    if (r && subresource == 0 && r->subresources() == 1 && r->mapped.one()) [[likely]] {
        r->mapped.one() = 0;
        bytes_given_back(r);
        return;
    }
    if (!r || subresource >= r->subresources() || !r->mapped[subresource]) {
        dev->refuse("Unmap: subresource %u is not mapped", subresource);
        return;
    }
    r->mapped[subresource] = 0;
    bytes_given_back(r);
}

// A box inside a subresource (whole when null); false when it leaves it or is empty.
bool box_in(ResourceBase* r, uint32_t mip, const D3D11_BOX* box, D3D11_BOX* out)
{
    const uint32_t w = r->dimension == D3D11_RESOURCE_DIMENSION_BUFFER ? r->width : r->mip_width(mip);
    D3D11_BOX b{0, 0, 0, w, r->mip_height(mip), r->mip_depth(mip)};
    if (box) b = *box;
    if (b.left >= b.right || b.top >= b.bottom || b.front >= b.back) return false;
    if (b.right > w || b.bottom > r->mip_height(mip) || b.back > r->mip_depth(mip)) return false;
    if (fmt(r->format).block) {
        const auto edge = [](uint32_t v, uint32_t limit) { return v % 4 == 0 || v == limit; };
        if (b.left % 4 || b.top % 4 || !edge(b.right, w) || !edge(b.bottom, r->mip_height(mip))) return false;
    }
    *out = b;
    return true;
}

// Byte geometry of a box: start column in bytes, bytes per row, first row and row count.
struct BoxBytes {
    uint64_t x, width;
    uint32_t y, rows;
};
BoxBytes box_bytes(ResourceBase* r, const D3D11_BOX& b)
{
    if (r->dimension == D3D11_RESOURCE_DIMENSION_BUFFER) return {b.left, uint64_t(b.right - b.left), 0, 1};
    const Fmt f = fmt(r->format);
    if (f.block)
        return {uint64_t(b.left / 4) * f.bytes, uint64_t((b.right - b.left + 3) / 4) * f.bytes, b.top / 4,
                (b.bottom - b.top + 3) / 4};
    return {uint64_t(b.left) * f.bytes, uint64_t(b.right - b.left) * f.bytes, b.top, b.bottom - b.top};
}

void ContextImpl::UpdateSubresource(ID3D11Resource* resource, UINT subresource, const D3D11_BOX* box, const void* data,
                                    UINT row_pitch, UINT depth_pitch)
{
    const Timed timed(call_clock);
    count("UpdateSubresource");
    ResourceBase* r = base_of(resource);
    if (!r || !data) {
        dev->refuse("UpdateSubresource: null resource or data");
        return;
    }
    if (subresource >= r->subresources() || r->usage != D3D11_USAGE_DEFAULT || r->samples > 1 ||
        (r->bind & D3D11_BIND_DEPTH_STENCIL)) {
        dev->refuse("UpdateSubresource: subresource %u cannot be updated", subresource);
        return;
    }
    if ((r->bind & D3D11_BIND_CONSTANT_BUFFER) && box) {
        dev->refuse("UpdateSubresource: constant buffers are updated whole");
        return;
    }
    const uint32_t mip = r->mip_of(subresource);
    D3D11_BOX b;
    if (!box_in(r, mip, box, &b)) {
        dev->refuse("UpdateSubresource: box outside subresource %u", subresource);
        return;
    }
    Busy busy(this);
    materialise(r, subresource);
    const BoxBytes bb = box_bytes(r, b);
    bump(work.bytes_moved, bb.width * bb.rows * (b.back - b.front));
    const auto* src = static_cast<const uint8_t*>(data);
    uint8_t* dst = r->sub(subresource);
    const uint64_t pitch = r->row_pitch(mip);
    const uint64_t slice = pitch * r->rows(mip);
    for (uint32_t z = 0; z < b.back - b.front; ++z)
        for (uint32_t y = 0; y < bb.rows; ++y)
            std::memcpy(dst + (b.front + z) * slice + (bb.y + y) * pitch + bb.x,
                        src + uint64_t(z) * depth_pitch + uint64_t(y) * row_pitch, bb.width);
}

bool same_shape(ResourceBase* a, ResourceBase* b)
{
    return a->dimension == b->dimension && a->width == b->width && a->height == b->height && a->depth == b->depth &&
           a->mips == b->mips && a->array == b->array && a->samples == b->samples;
}

bool copy_formats(ResourceBase* a, ResourceBase* b)
{
    if (a->dimension == D3D11_RESOURCE_DIMENSION_BUFFER) return true;
    return a->format == b->format || fmt(a->format).family == fmt(b->format).family;
}

bool any_mapped(ResourceBase* r) { return std::find(r->mapped.begin(), r->mapped.end(), 1) != r->mapped.end(); }

// Whether a box is the whole of a subresource's level.
bool whole_level(ResourceBase* r, uint32_t mip, const D3D11_BOX& b)
{
    const uint32_t w = r->dimension == D3D11_RESOURCE_DIMENSION_BUFFER ? r->width : r->mip_width(mip);
    return b.left == 0 && b.top == 0 && b.front == 0 && b.right == w && b.bottom == r->mip_height(mip) &&
           b.back == r->mip_depth(mip);
}

// Writes the texel once, then copies the filled part onto the rest in doubling steps: the
// same bytes as one copy per texel, in few large copies. whole is a multiple of texel_bytes.
void fill_texels(uint8_t* d, uint64_t whole, const uint8_t* texel, uint32_t texel_bytes)
{
    if (whole == 0) return;
    std::memcpy(d, texel, texel_bytes);
    for (uint64_t done = texel_bytes; done < whole;) {
        const uint64_t n = std::min(done, whole - done);
        std::memcpy(d + done, d, n);
        done += n;
    }
}

// The resolve of n sample planes (one after another in `in`) into one: 32-bit float channels
// and unsigned 8-bit channels are averaged, other formats keep the first sample.
void resolve_plane(uint8_t* out, const uint8_t* in, uint64_t plane, uint32_t n, const Fmt& f)
{
    if (f.kind == K_F && f.bits == 32) {
        for (uint64_t i = 0; i + 4 <= plane; i += 4) {
            float sum = 0;
            for (uint32_t k = 0; k < n; ++k) {
                float v;
                std::memcpy(&v, in + k * plane + i, 4);
                sum += v;
            }
            sum /= float(n);
            std::memcpy(out + i, &sum, 4);
        }
    } else if (f.bits == 8 && f.kind != K_SN && f.kind != K_S) {
        for (uint64_t i = 0; i < plane; ++i) {
            uint32_t sum = 0;
            for (uint32_t k = 0; k < n; ++k) sum += in[k * plane + i];
            out[i] = uint8_t((sum + n / 2) / n);
        }
    } else {
        std::memcpy(out, in, plane);
    }
}

void ContextImpl::write_out(ResourceBase* r, uint32_t index)
{
    ResourceBase::Uniform& u = r->uniform[index];
    Busy busy(this);
    const uint64_t n = r->sub_bytes(index);
    fill_texels(r->sub(index), n, u.texel, u.size);
    u.size = 0;
    bump(work.materialisations, 1);
    bump(work.bytes_moved, n);
}

void ContextImpl::CopyResource(ID3D11Resource* dest, ID3D11Resource* source)
{
    const Timed timed(call_clock);
    count("CopyResource");
    ResourceBase* d = base_of(dest);
    ResourceBase* s = base_of(source);
    if (!d || !s || d == s || !same_shape(d, s) || !copy_formats(d, s) || d->usage == D3D11_USAGE_IMMUTABLE ||
        any_mapped(d) || any_mapped(s)) {
        dev->refuse("CopyResource: resources differ, are the same, immutable or mapped");
        return;
    }
    bump(work.copies, 1);
    // A subresource of one pattern passes on as its pattern; the others are copied. Two
    // distinct resources never overlap: plain copies.
    // (Same shape and format family: the subresources have the same sizes.)
    for (uint32_t i = 0; i < s->subresources(); ++i) {
        d->uniform[i] = s->uniform[i];
        if (s->uniform[i].size) continue;
        Busy busy(this);
        const uint64_t n = std::min(s->sub_bytes(i), d->sub_bytes(i));
        std::memcpy(d->sub(i), s->sub(i), n);
        bump(work.bytes_moved, n);
    }
}

void ContextImpl::CopySubresourceRegion(ID3D11Resource* dest, UINT dest_subresource, UINT x, UINT y, UINT z,
                                        ID3D11Resource* source, UINT source_subresource, const D3D11_BOX* box)
{
    const Timed timed(call_clock);
    count("CopySubresourceRegion");
    ResourceBase* d = base_of(dest);
    ResourceBase* s = base_of(source);
    if (!d || !s || d->dimension != s->dimension || !copy_formats(d, s) || d->samples != s->samples ||
        dest_subresource >= d->subresources() || source_subresource >= s->subresources() ||
        d->usage == D3D11_USAGE_IMMUTABLE || d->mapped[dest_subresource] || s->mapped[source_subresource] ||
        (d == s && dest_subresource == source_subresource)) {
        dev->refuse("CopySubresourceRegion: resources or subresources do not fit");
        return;
    }
    const uint32_t smip = source_subresource % s->mips;
    const uint32_t dmip = dest_subresource % d->mips;
    D3D11_BOX b;
    if (!box_in(s, smip, box, &b)) {
        dev->refuse("CopySubresourceRegion: box outside the source");
        return;
    }
    D3D11_BOX target{x, y, z, x + (b.right - b.left), y + (b.bottom - b.top), z + (b.back - b.front)};
    D3D11_BOX checked;
    if (!box_in(d, dmip, &target, &checked) || (d->samples > 1 && box)) {
        dev->refuse("CopySubresourceRegion: region does not fit the destination");
        return;
    }
    bump(work.copies, 1);
    // A whole level onto a whole level of the same size: a pattern passes on as it is, and
    // the destination's old bytes need not be written out first.
    const bool whole = whole_level(s, smip, b) && whole_level(d, dmip, target) &&
                       s->sub_bytes(source_subresource) == d->sub_bytes(dest_subresource);
    if (whole && s->uniform[source_subresource].size) {
        d->uniform[dest_subresource] = s->uniform[source_subresource];
        return;
    }
    Busy busy(this);
    materialise(s, source_subresource);
    if (whole) d->uniform[dest_subresource].size = 0;
    else materialise(d, dest_subresource);
    const BoxBytes sb = box_bytes(s, b);
    const BoxBytes db = box_bytes(d, target);
    const uint64_t sp = s->row_pitch(smip), dp = d->row_pitch(dmip);
    const uint64_t ss = sp * s->rows(smip), ds = dp * d->rows(dmip);
    for (uint32_t k = 0; k < s->samples; ++k)
        for (uint32_t zz = 0; zz < b.back - b.front; ++zz)
            for (uint32_t row = 0; row < sb.rows; ++row)
                std::memmove(d->sub(dest_subresource) + k * d->plane(dmip) + (z + zz) * ds + (db.y + row) * dp + db.x,
                             s->sub(source_subresource) + k * s->plane(smip) + (b.front + zz) * ss + (sb.y + row) * sp + sb.x,
                             sb.width);
    bump(work.bytes_moved, sb.width * sb.rows * (b.back - b.front) * s->samples);
}

void ContextImpl::ResolveSubresource(ID3D11Resource* dest, UINT dest_subresource, ID3D11Resource* source,
                                     UINT source_subresource, DXGI_FORMAT format)
{
    const Timed timed(call_clock);
    count("ResolveSubresource");
    ResourceBase* d = base_of(dest);
    ResourceBase* s = base_of(source);
    const Fmt f = fmt(format);
    if (!d || !s || s->samples < 2 || d->samples != 1 || dest_subresource >= d->subresources() ||
        source_subresource >= s->subresources() || d->dimension != D3D11_RESOURCE_DIMENSION_TEXTURE2D ||
        s->dimension != D3D11_RESOURCE_DIMENSION_TEXTURE2D || !f.known || f.typeless ||
        f.family != fmt(s->format).family || f.family != fmt(d->format).family ||
        !(format_support_bits(format) & D3D11_FORMAT_SUPPORT_MULTISAMPLE_RESOLVE) ||
        d->usage != D3D11_USAGE_DEFAULT) {
        dev->refuse("ResolveSubresource: resources or format do not fit");
        return;
    }
    const uint32_t dm = dest_subresource % d->mips;
    if (d->mip_width(dm) != s->width || d->mip_height(dm) != s->height) {
        dev->refuse("ResolveSubresource: sizes differ");
        return;
    }
    bump(work.resolves, 1);
    const uint64_t plane = s->plane(0);
    const uint32_t n = s->samples;
    const bool covers = d->sub_bytes(dest_subresource) == plane;
    // Samples of one pattern resolve to one pattern: the resolve of one texel.
    const ResourceBase::Uniform& from = s->uniform[source_subresource];
    constexpr uint32_t kMostSamples = 32;
    const bool floats = f.kind == K_F && f.bits == 32;
    if (covers && from.size && plane % from.size == 0 && (!floats || from.size % 4 == 0) && n <= kMostSamples) {
        uint8_t samples[kMostSamples * sizeof from.texel];
        for (uint32_t k = 0; k < n; ++k) std::memcpy(samples + k * from.size, from.texel, from.size);
        ResourceBase::Uniform& to = d->uniform[dest_subresource];
        resolve_plane(to.texel, samples, from.size, n, f);
        to.size = from.size;
        return;
    }
    Busy busy(this);
    materialise(s, source_subresource);
    if (covers) d->uniform[dest_subresource].size = 0;
    else materialise(d, dest_subresource);
    resolve_plane(d->sub(dest_subresource), s->sub(source_subresource), plane, n, f);
    bump(work.bytes_moved, plane);
}

template <class V>
void ContextImpl::fill(V* view, const uint8_t* texel, uint32_t texel_bytes)
{
    bump(work.clears, 1);
    ResourceBase* r = base_of(view->resource);
    const ViewRange& v = view->range;
    if (r->dimension == D3D11_RESOURCE_DIMENSION_BUFFER) {
        Busy busy(this);
        for (uint64_t i = 0; i + texel_bytes <= v.byte_count; i += texel_bytes)
            std::memcpy(r->bytes.data() + v.first_byte + i, texel, texel_bytes);
        bump(work.bytes_moved, v.byte_count - v.byte_count % texel_bytes);
        return;
    }
    for (uint32_t s = v.first_slice; s < v.first_slice + v.slice_count; ++s) {
        for (uint32_t m = v.first_mip; m < v.first_mip + v.mip_count; ++m) {
            const uint32_t index = m + s * r->mips;
            const uint32_t first_w = r->dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D ? v.first_w : 0;
            const uint32_t w_count = r->dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D ? v.w_count : 1;
            // A clear of the whole subresource is kept as its pattern; a clear of some depth
            // slices writes into the bytes.
            if (first_w == 0 && w_count == r->mip_depth(m) && r->uniform_fits(index, texel_bytes)) {
                ResourceBase::Uniform& u = r->uniform[index];
                std::memcpy(u.texel, texel, texel_bytes);
                u.size = uint8_t(texel_bytes);
                continue;
            }
            Busy busy(this);
            materialise(r, index);
            uint8_t* p = r->sub(index);
            const uint64_t slice = uint64_t(r->row_pitch(m)) * r->rows(m);
            const uint64_t plane = r->plane(m);
            const uint64_t whole = slice - slice % texel_bytes;
            for (uint32_t k = 0; k < r->samples; ++k)
                for (uint32_t z = first_w; z < first_w + w_count; ++z)
                    fill_texels(p + k * plane + z * slice, whole, texel, texel_bytes);
            bump(work.bytes_moved, whole * r->samples * w_count);
        }
    }
}

void ContextImpl::ClearRenderTargetView(ID3D11RenderTargetView* view, const FLOAT color[4])
{
    const Timed timed(call_clock);
    count("ClearRenderTargetView");
    auto* v = own_object<RTV>(view);
    if (!v || !color) {
        dev->refuse("ClearRenderTargetView: null view or colour");
        return;
    }
    // A pass clears its targets to the same colours each frame: the texel of the last clear's
    // colour and format serves again.
    ClearTexel& last = last_clear;
    const UINT format = v->desc_.Format;
    if (!last.bytes || last.format != format || std::memcmp(last.color, color, sizeof last.color) != 0) {
        last.format = format;
        std::memcpy(last.color, color, sizeof last.color);
        encode(format, color, last.texel);
        last.bytes = fmt(format).bytes;
    }
    fill(v, last.texel, last.bytes);
}

void ContextImpl::ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, FLOAT depth, UINT8 stencil)
{
    const Timed timed(call_clock);
    count("ClearDepthStencilView");
    auto* v = own_object<DSV>(view);
    if (!v || !(flags & (D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL)) || (flags & ~3u) || !(depth >= 0.0f && depth <= 1.0f)) {
        dev->refuse("ClearDepthStencilView: null view, no flags or depth outside 0-1");
        return;
    }
    bump(work.clears, 1);
    ResourceBase* r = base_of(v->resource);
    const UINT f = v->desc_.Format;
    const uint32_t bytes = fmt(f).bytes;
    const bool clear_depth = flags & D3D11_CLEAR_DEPTH;
    const bool clear_stencil = (flags & D3D11_CLEAR_STENCIL) && fmt(f).stencil;
    // The clear of one texel that keeps what the flags leave.
    const auto clear_texel = [&](uint8_t* t) {
        if (f == DXGI_FORMAT_D32_FLOAT || f == DXGI_FORMAT_D32_FLOAT_S8X24_UINT) {
            if (clear_depth) std::memcpy(t, &depth, 4);
            if (clear_stencil) t[4] = stencil;
        } else if (f == DXGI_FORMAT_D24_UNORM_S8_UINT) {
            uint32_t w;
            std::memcpy(&w, t, 4);
            if (clear_depth) w = (w & 0xFF000000u) | unorm(depth, 24);
            if (clear_stencil) w = (w & 0x00FFFFFFu) | uint32_t(stencil) << 24;
            std::memcpy(t, &w, 4);
        } else if (clear_depth) {
            const uint16_t w = uint16_t(unorm(depth, 16));
            std::memcpy(t, &w, 2);
        }
    };
    // A clear that sets every byte of the texel.
    uint8_t texel[4];
    uint32_t texel_bytes = 0;
    if (f == DXGI_FORMAT_D32_FLOAT && clear_depth) {
        std::memcpy(texel, &depth, 4);
        texel_bytes = 4;
    } else if (f == DXGI_FORMAT_D24_UNORM_S8_UINT && clear_depth && clear_stencil) {
        const uint32_t w = unorm(depth, 24) | uint32_t(stencil) << 24;
        std::memcpy(texel, &w, 4);
        texel_bytes = 4;
    } else if (f == DXGI_FORMAT_D16_UNORM && clear_depth) {
        const uint16_t w = uint16_t(unorm(depth, 16));
        std::memcpy(texel, &w, 2);
        texel_bytes = 2;
    }
    const ViewRange& vr = v->range;
    for (uint32_t s = vr.first_slice; s < vr.first_slice + vr.slice_count; ++s) {
        const uint32_t m = vr.first_mip;
        const uint32_t index = m + s * r->mips;
        ResourceBase::Uniform& u = r->uniform[index];
        // Kept as a pattern: a clear of every byte, or a clear of some bytes of a pattern.
        if (texel_bytes == bytes && r->uniform_fits(index, bytes)) {
            std::memcpy(u.texel, texel, bytes);
            u.size = uint8_t(bytes);
            continue;
        }
        if (u.size == bytes) {
            clear_texel(u.texel);
            continue;
        }
        Busy busy(this);
        materialise(r, index);
        uint8_t* p = r->sub(index);
        const uint64_t total = r->plane(m) * r->samples;
        bump(work.bytes_moved, total - total % bytes);
        if (texel_bytes == bytes) {
            fill_texels(p, total - total % bytes, texel, bytes);
            continue;
        }
        for (uint64_t i = 0; i + bytes <= total; i += bytes) clear_texel(p + i);
    }
}

void ContextImpl::ClearUnorderedAccessViewUint(ID3D11UnorderedAccessView* view, const UINT values[4])
{
    const Timed timed(call_clock);
    auto* v = own_object<UAV>(view);
    if (!v || !values) {
        dev->refuse("ClearUnorderedAccessViewUint: null view or values");
        return;
    }
    const Fmt f = fmt(v->desc_.Format);
    uint8_t texel[16] = {};
    uint32_t bytes = 4;
    if (v->desc_.Format == DXGI_FORMAT_UNKNOWN || v->desc_.Format == DXGI_FORMAT_R32_TYPELESS) {
        std::memcpy(texel, &values[0], 4);  // structured and raw views take the first value
    } else {
        bytes = f.bytes;
        const uint32_t width = f.bits / 8 ? f.bits / 8 : 1;
        for (uint32_t i = 0; i < f.channels && (i + 1) * width <= sizeof texel; ++i)
            std::memcpy(texel + i * width, &values[i], width);
    }
    fill(v, texel, bytes);
}

void ContextImpl::ClearUnorderedAccessViewFloat(ID3D11UnorderedAccessView* view, const FLOAT values[4])
{
    const Timed timed(call_clock);
    auto* v = own_object<UAV>(view);
    if (!v || !values || v->desc_.Format == DXGI_FORMAT_UNKNOWN || v->desc_.Format == DXGI_FORMAT_R32_TYPELESS) {
        dev->refuse("ClearUnorderedAccessViewFloat: null view or values, or a view without a format");
        return;
    }
    uint8_t texel[16];
    encode(v->desc_.Format, values, texel);
    fill(v, texel, fmt(v->desc_.Format).bytes);
}

}  // namespace

bool format_known(UINT format) { return fmt(format).known; }

UINT format_support_bits(UINT format)
{
    const Fmt f = fmt(format);
    if (!f.known) return 0;
    UINT s = D3D11_FORMAT_SUPPORT_TEXTURE2D | D3D11_FORMAT_SUPPORT_MIP;
    if (f.typeless) {
        if (!f.block) s |= D3D11_FORMAT_SUPPORT_TEXTURE1D | D3D11_FORMAT_SUPPORT_TEXTURE3D;
        return s | D3D11_FORMAT_SUPPORT_TEXTURECUBE;
    }
    if (f.depth) return s | D3D11_FORMAT_SUPPORT_TEXTURE1D | D3D11_FORMAT_SUPPORT_TEXTURECUBE |
                        D3D11_FORMAT_SUPPORT_DEPTH_STENCIL | D3D11_FORMAT_SUPPORT_MULTISAMPLE_RENDERTARGET;
    s |= D3D11_FORMAT_SUPPORT_TEXTURECUBE | D3D11_FORMAT_SUPPORT_SHADER_LOAD | D3D11_FORMAT_SUPPORT_SHADER_SAMPLE;
    if (f.block) return s;
    s |= D3D11_FORMAT_SUPPORT_TEXTURE1D | D3D11_FORMAT_SUPPORT_TEXTURE3D | D3D11_FORMAT_SUPPORT_BUFFER |
         D3D11_FORMAT_SUPPORT_IA_VERTEX_BUFFER | D3D11_FORMAT_SUPPORT_MULTISAMPLE_LOAD;
    if (format == DXGI_FORMAT_R16_UINT || format == DXGI_FORMAT_R32_UINT) s |= D3D11_FORMAT_SUPPORT_IA_INDEX_BUFFER;
    const bool packed_input = f.special == S_ZERO;  // shared-exponent and the X8/G8 depth views
    if (!packed_input || format == 26) {
        s |= D3D11_FORMAT_SUPPORT_RENDER_TARGET | D3D11_FORMAT_SUPPORT_MULTISAMPLE_RENDERTARGET |
             D3D11_FORMAT_SUPPORT_TYPED_UNORDERED_ACCESS_VIEW;
        if (f.kind == K_UN || f.kind == K_SN || f.kind == K_SRGB || f.kind == K_F)
            s |= D3D11_FORMAT_SUPPORT_BLENDABLE | D3D11_FORMAT_SUPPORT_MULTISAMPLE_RESOLVE;
    }
    if (format == DXGI_FORMAT_R8G8B8A8_UNORM || format == DXGI_FORMAT_B8G8R8A8_UNORM ||
        format == DXGI_FORMAT_R16G16B16A16_FLOAT || format == 24 || format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB ||
        format == 91)
        s |= D3D11_FORMAT_SUPPORT_DISPLAY;
    return s;
}

HRESULT create_device(UINT flags, ID3D11Device** device, ID3D11DeviceContext** context)
{
    auto* d = new DeviceImpl(flags);
    if (context) d->GetImmediateContext(context);
    if (device) *device = d;
    else d->Release();
    return S_OK;
}

HRESULT create_back_buffer(ID3D11Device* device, UINT width, UINT height, DXGI_FORMAT format, DXGI_SAMPLE_DESC samples,
                           ID3D11Texture2D** texture)
{
    D3D11_TEXTURE2D_DESC d{width, height, 1, 1, format, samples, D3D11_USAGE_DEFAULT,
                           D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE, 0, 0};
    return device->CreateTexture2D(&d, nullptr, texture);
}

void flush_device(ID3D11Device* device)
{
    if (auto* d = dynamic_cast<DeviceImpl*>(device)) d->flush();
}

void device_message(ID3D11Device* device, const char* text)
{
    if (auto* d = dynamic_cast<DeviceImpl*>(device)) d->note(D3D11_MESSAGE_SEVERITY_ERROR, 0, text);
}

HRESULT DeviceImpl::CreateDeferredContext(UINT flags, ID3D11DeviceContext** out)
{
    if (out) *out = nullptr;
    if (flags) return refuse("CreateDeferredContext: flags 0x%x", flags);
    if (!out) return S_FALSE;
    auto* c = new ContextImpl(this, true);
    c->refs = 1;
    *out = c;
    return S_OK;
}

ContextImpl::ContextImpl(DeviceImpl* d, bool is_deferred) : dev(d), deferred(is_deferred)
{
    ++g_live;
    annotation.c = this;
    pipe.sample_mask = 0xFFFFFFFFu;
    if (deferred) {
        dev->hold();
        ++dev->children;
    }
}

ContextImpl::~ContextImpl()
{
    --g_live;
    if (deferred) {
        --dev->children;
        dev->drop();
    }
}

HRESULT ContextImpl::QueryInterface(const IID& iid, void** out)
{
    if (!out) return E_POINTER;
    void* p = nullptr;
    if (guid_is(iid, IID_IUnknown)) p = static_cast<ID3D11DeviceContext*>(this);
    else if (guid_is(iid, IID_ID3DUserDefinedAnnotation) && g_annotation.load())
        p = static_cast<ID3DUserDefinedAnnotation*>(&annotation);
    if (!p) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    *out = p;
    return S_OK;
}

HRESULT ContextImpl::FinishCommandList(BOOL restore, ID3D11CommandList** list)
{
    const Timed timed(call_clock);
    count("FinishCommandList");
    if (!deferred) return DXGI_ERROR_INVALID_CALL;
    if (!list) return dev->refuse("FinishCommandList: null output");
    list_draws = 0;
    *list = new CommandList(dev, std::move(list_record));
    list_record.clear();
    if (!restore) {
        reset_pipe();
    }
    return S_OK;
}

// The list's draws enter this context's record in their order, as if drawn here; without
// restore the context's state is cleared afterwards, as the list leaves it.
void ContextImpl::ExecuteCommandList(ID3D11CommandList* list, BOOL restore)
{
    const Timed timed(call_clock);
    count("ExecuteCommandList");
    auto* l = list ? dynamic_cast<CommandList*>(list) : nullptr;
    if (deferred || !l) {
        dev->refuse("ExecuteCommandList: not on the immediate context, or not a command list");
        return;
    }
    for (const KP_D3D11_DRAW& d : l->record) {
        if (d.kind != 5) primitives += primitive_count(d.topology, d.count) * d.instances;
        bump(work.draws, 1);
        draws.changed_all();
        if (keeps_record()) draws.push(d, 16, 16);
    }
    draws.changed_all();  // the tables' newest copies are the list's, not this pipeline's
    if (!restore) {
        reset_pipe();
    }
}

}  // namespace kp3d

KP_API uint64_t kp_d3d11_live_objects() { return kp3d::g_live.load(); }

KP_API UINT kp_d3d11_input_layout_elements(ID3D11InputLayout* layout, D3D11_INPUT_ELEMENT_DESC* elements, UINT capacity)
{
    auto* l = layout ? dynamic_cast<kp3d::InputLayout*>(layout) : nullptr;
    if (!l) return 0;
    for (UINT i = 0; i < capacity && i < l->descs.size(); ++i) elements[i] = l->descs[i];
    return UINT(l->descs.size());
}

KP_API uint64_t kp_d3d11_call_count(ID3D11DeviceContext* context, const char* method)
{
    auto* c = dynamic_cast<kp3d::ContextImpl*>(context);
    if (!c || !method) return 0;
    uint64_t n = 0;
    for (size_t i = 0; i < kp3d::kMethodCount; ++i)
        if (std::strcmp(kp3d::kMethods[i], method) == 0) n += c->count_of(i);
    return n;
}

KP_API UINT kp_d3d11_calls(ID3D11DeviceContext* context, KP_D3D11_CALL* calls, UINT capacity)
{
    auto* c = dynamic_cast<kp3d::ContextImpl*>(context);
    if (!c) return 0;
    for (UINT i = 0; calls && i < capacity && i < c->calls.size(); ++i) calls[i] = c->calls[i];
    return UINT(c->calls.size());
}

KP_API UINT kp_d3d11_draws(ID3D11DeviceContext* context, KP_D3D11_DRAW* draws, UINT capacity)
{
    auto* c = dynamic_cast<kp3d::ContextImpl*>(context);
    if (!c) return 0;
    for (UINT i = 0; draws && i < capacity && i < c->draws.size(); ++i) c->draws.get(i, &draws[i]);
    return UINT(c->draws.size());
}

KP_API UINT kp_d3d11_markers(ID3D11DeviceContext* context, KP_D3D11_MARKER* markers, UINT capacity)
{
    auto* c = dynamic_cast<kp3d::ContextImpl*>(context);
    if (!c) return 0;
    for (UINT i = 0; markers && i < capacity && i < c->markers.size(); ++i) {
        const char16_t* name = c->markers[i];
        markers[i] = name ? KP_D3D11_MARKER{1, name} : KP_D3D11_MARKER{2, u""};
    }
    return UINT(c->markers.size());
}

KP_API void kp_d3d11_clear_record(ID3D11DeviceContext* context)
{
    if (auto* c = dynamic_cast<kp3d::ContextImpl*>(context)) c->clear_record();
}

KP_API void kp_d3d11_work(ID3D11DeviceContext* context, KP_D3D11_WORK* work)
{
    if (!work) return;
    *work = KP_D3D11_WORK{};
    auto* c = dynamic_cast<kp3d::ContextImpl*>(context);
    if (!c) return;
    const auto& w = c->work;
    *work = KP_D3D11_WORK{c->calls_made(),
                          w.draws.load(),
                          w.clears.load(),
                          w.resolves.load(),
                          w.copies.load(),
                          w.materialisations.load(),
                          w.bytes_moved.load(),
                          kp3d::ticks_to_ns(w.busy_ticks.load()),
                          kp3d::ticks_to_ns(c->call_clock.ticks.load()),
                          c->call_clock.scopes.load()};
}

KP_API void kp_d3d11_time_calls(UINT mode)
{
    kp3d::g_time_calls = mode <= KP_D3D11_TIME_EMPTY ? mode : KP_D3D11_TIME_OFF;
}

KP_API void kp_d3d11_set_annotation(BOOL available) { kp3d::g_annotation = available != 0; }
KP_API void kp_d3d11_keep_record(BOOL keep) { kp3d::g_keep_record = keep != 0; }

KP_API void kp_d3d11_fail_maps(UINT count) { kp3d::g_failing_maps = count; }

KP_API UINT kp_d3d11_command_list_draws(ID3D11CommandList* list)
{
    auto* l = dynamic_cast<kp3d::CommandList*>(list);
    return l ? l->draws : 0;
}

KP_API ID3D11Predicate* kp_d3d11_predication(ID3D11DeviceContext* context, BOOL* value)
{
    auto* c = dynamic_cast<kp3d::ContextImpl*>(context);
    if (value) *value = c ? c->predication_value : 0;
    return c ? c->predication : nullptr;
}

KP_API void kp_d3d11_set_quality_levels(UINT levels) { kp3d::g_quality_levels = levels; }

KP_API void kp_dxgi_set_frame_latency(UINT latency) { kp3d::g_frame_latency = latency ? latency : 3; }

KP_API void kp_d3d11_set_occlusion_count(ID3D11Query* query, UINT64 count)
{
    if (kp3d::Query* q = kp3d::query_of(query)) {
        q->has_set_samples = true;
        q->set_samples = count;
    }
}
