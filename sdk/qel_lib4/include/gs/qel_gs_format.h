// Pixel formats of the graphics library: the 32-bit format descriptor, the "GSFMT_" list of
// named formats, the DXGI tables and the size rules.
//
// Descriptor bits: 0-6 the concrete DXGI format (views), 7-13 the family's DXGI format
// (textures), 14-17 numeric kind, 18-22 bytes per texel or per 4x4 block, 23 block-compressed,
// 24 and 31 format flags, 25 depth, 26 stencil.
#pragma once

#include <cstdint>

namespace qel {
namespace gs {

struct format_entry_t {
    uint32_t word;
    const char* name;
};

// The 173 named formats in list order (several names share a word).
const format_entry_t* format_list(uint32_t* count);
// The first name of a word in the list, else "GSFMT_UNKNOWN".
const char* format_name(uint32_t word);

// The DXGI table entry of a DXGI format number; 0 for 116 and above.
uint32_t tex_format_from_dxgi(uint32_t dxgi);
// The DXGI format of a descriptor: the block table's for block-compressed ones, else the
// lowest number whose table entry equals it; 0 when none.
uint32_t tex_format_to_dxgi(uint32_t descriptor);
// Bytes per texel, or per 4x4 block (bits 18-22).
uint32_t tex_format_bytes(uint32_t descriptor);
bool tex_format_is_compressed(uint32_t descriptor);
// Bytes of one surface: bytes x width x height, or bytes x block columns x block rows (each
// at least 1).
uint64_t tex_surface_size(uint32_t descriptor, uint32_t width, uint32_t height);
// The sum of the levels' surfaces, each level halving down to 4 (block-compressed) or 1.
uint64_t tex_mip_chain_size(uint32_t descriptor, uint32_t width, uint32_t height, uint32_t levels);

}  // namespace gs
}  // namespace qel
