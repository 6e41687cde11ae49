// Pipeline state caches of the graphics library: blend, sampler, rasterizer and depth-stencil
// descriptors (64-bit words) turned into Direct3D 11 state objects once, the first time they
// are bound, and shared by every context until the caches are cleared at shutdown.
//
// Blend descriptor: bits 0-3 preset of target 0 (0-11, 14 custom from bytes 1-6), 4-7 write
// mask of target 0, bytes 1-6 custom factors and operations or per-target presets, bit 56
// alpha-to-coverage, 57-58 layout (0 one setting, 1 a preset per target, 3 separate colour and
// alpha presets), 59-61 number of targets.
// Sampler descriptor: bit 0/1/2 minification/magnification/mip linear, bit 4 anisotropic,
// 8-10/11-13/14-16 address modes U/V/W, 17-20 comparison, 21-24 anisotropy - 1, 25-31 border
// colour index, 32-43 LOD bias x 128 (signed), 44-53 minimum LOD x 64, 54-63 maximum LOD x 64.
#pragma once

#include <cstdint>

#include "platform/kovra_d3d11.h"
#include "sl/qel_sl_container.h"

namespace vemo {

constexpr uint32_t kDefaultBlendWord = 0x79088844;

// One render target's blend: bit 0 enable, 1-5 colour source, 6-10 colour destination, 11-13
// colour operation, 14-18 alpha source, 19-23 alpha destination, 24-26 alpha operation, 27-30
// write mask.
uint32_t make_blend_word(uint32_t enable, uint32_t color_src, uint32_t color_dst, uint32_t color_op,
                         uint32_t alpha_src, uint32_t alpha_dst, uint32_t alpha_op, uint32_t write_mask);
// The device sampler word: bits 0-7 filter, 8-16 address modes, 17-19 comparison - 1, 20-23
// anisotropy - 1, 24-31 border index, 32-63 the LOD fields of the descriptor. Filters: 0
// point, 1 linear, 2 anisotropic (minification only).
uint64_t make_sampler_word(uint32_t min, uint32_t mag, uint32_t mip, uint32_t comparison, uint32_t anisotropy,
                           uint32_t address_u, uint32_t address_v, uint32_t address_w, float lod_bias,
                           float min_lod, float max_lod, uint32_t border);

class alignas(16) cblend_state {
public:
    ID3D11BlendState* state = nullptr;
    uint32_t alpha_to_coverage = 0;
    uint32_t count = 0;
    uint32_t words[8];

    HRESULT create(const uint32_t* target_words, uint32_t target_count, uint32_t alpha_coverage,
                   uint32_t independent);
    void release();
};

class alignas(16) csampler_state {
public:
    ID3D11SamplerState* state;
    uint64_t word;

    HRESULT create(uint64_t device_word);
    void release();
};

}  // namespace vemo

namespace qel {

class alignas(16) cgs_blend_state {
public:
    avl_link link;
    uint64_t key;
    vemo::cblend_state* device_state;
};
static_assert(offsetof(cgs_blend_state, key) == 16);

class alignas(16) cgs_sampler_state {
public:
    uint64_t key;
    uint64_t reserved;
    vemo::csampler_state device_state;
};

// Rasterizer and depth-stencil cache nodes: links, the device state, the descriptor.
class alignas(16) cgs_rasterizer_state {
public:
    avl_link link;
    ID3D11RasterizerState* state;
    uint64_t key;
    static void release(cgs_rasterizer_state* node);
};
class alignas(16) cgs_depth_state {
public:
    avl_link link;
    ID3D11DepthStencilState* state;
    uint64_t key;
    static void release(cgs_depth_state* node);
};

namespace gs {

constexpr uint64_t kDefaultBlendKey = 0x08F0F0F0F0F0F0F0ull;
constexpr uint64_t kDefaultSamplerKey = 0xF000000000024907ull;
constexpr uint64_t kDefaultRasterKey = 0x9F;
constexpr uint64_t kDefaultDepthKey = 0x8111811100FFFF13ull;
constexpr uint64_t kNodeDepthKey = 0x8111811100FFFF0Bull;
// Depth modes 0-7: the byte that replaces bits 0-5 of a depth-stencil descriptor.
extern const uint8_t kDepthModes[8];
// The mode a context takes for a bound depth target's flags (0x170000 depth, 0x100000
// read-only): 3 without depth, the non-writing twin with read-only depth.
uint32_t depth_mode_for(uint32_t mode, uint32_t depth_flags);

cgs_blend_state* blend_state_get(uint64_t descriptor);
cgs_sampler_state* sampler_state_get(uint64_t descriptor);
void blend_state_clear();
void sampler_state_clear();
// Null only when a node could not be allocated.
cgs_rasterizer_state* rasterizer_state_get(uint64_t descriptor);
cgs_depth_state* depth_state_get(uint64_t descriptor);
void rasterizer_state_release_all();
void depth_state_release_all();

// The body of a rasterizer or depth-stencil cache node.
struct state_record_t {
    IUnknown* state;
    uint64_t key;
};
// Decodes a key into its Direct3D description.
void rasterizer_desc(uint64_t key, D3D11_RASTERIZER_DESC* desc);
void depth_state_desc(uint64_t key, D3D11_DEPTH_STENCIL_DESC* desc);
// Make the device state of a key into the record (CO_E_ALREADYINITIALIZED when it holds one).
HRESULT rasterizer_state_create(state_record_t* record, uint64_t key);
void rasterizer_state_release(state_record_t* record);
HRESULT depth_state_create(state_record_t* record, uint64_t key);
void depth_state_release(state_record_t* record);
// Key builders; the biases that are floats go by their upper 16 bits.
uint64_t rasterizer_key(uint32_t fill, uint32_t cull, uint32_t multisample, int32_t depth_bias, float bias_clamp,
                        float slope_bias);
uint64_t depth_state_key(uint32_t depth_enable, uint32_t depth_write, uint32_t depth_func, uint32_t stencil_enable,
                         uint32_t read_mask, uint32_t write_mask, uint32_t front_fail, uint32_t front_depth_fail,
                         uint32_t front_pass, uint32_t front_func, uint32_t back_fail, uint32_t back_depth_fail,
                         uint32_t back_pass, uint32_t back_func, uint32_t carried_byte, uint32_t carried_flag);

}  // namespace gs
}  // namespace qel
