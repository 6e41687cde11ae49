// Texture description helpers: colour and depth targets made from the SDK's packed texture
// words into a surface record (the texture and its one view), further views of single
// subresources of a surface, and their release. They keep no state and take no lock; the
// render-target and depth creators call them under the texture table lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kovra_d3d11.h"

namespace qel {
namespace gs {

// A texture or a view of one: its packed description, the Direct3D texture and one view.
//
// size word: bits 0-13 width - 1 of this view's level, 14-27 height - 1, 28-31 mip count.
// layout word: bits 0-10 depth - 1, 11-21 array size - 1, 22-24 log2 sample count, 25-29
//   quality, bit 30 views a subresource of another record, bit 31 the owner's.
// format word: bits 0-6 view format, 7-13 resource format, 18-22 bytes per pixel, bit 24
//   colour target, 25 depth-stencil target, 26 has stencil.
// usage word: bits 0-2 usage, 3 CPU write, 4 CPU read, 8-15 bind flags, 16-23 kind byte
//   (bit 16 colour target, 17 depth target, 18-19 dimension, 20 array, 21 cube, 22
//   borrowed resource), 24-25 read-only depth / stencil, 26 reversed depth.
struct surface_t {
    uint32_t size;
    uint32_t layout;
    uint32_t format;
    uint32_t usage;
    uint16_t base_width;
    uint16_t base_height;
    uint16_t base_depth;
    uint16_t reserved;
    float clear_depth;
    ID3D11Resource* resource;
    ID3D11View* view;
    float clear_color[4];
};
static_assert(offsetof(surface_t, base_width) == 16);
static_assert(offsetof(surface_t, clear_depth) == 24);
static_assert(offsetof(surface_t, resource) == 32);
static_assert(offsetof(surface_t, view) == 40);
static_assert(offsetof(surface_t, clear_color) == 48);
static_assert(sizeof(surface_t) == 64);

// Kind bytes (usage bits 16-23) the creators force and the view operations write.
enum : uint32_t {
    kKindColor1d = 0x05,
    kKindColor1dArray = 0x15,
    kKindColor2d = 0x09,
    kKindColor2dArray = 0x19,
    kKindDepth1d = 0x06,
    kKindDepth1dArray = 0x16,
    kKindDepth2d = 0x0A,
    kKindDepth2dArray = 0x1A,
};

// The result code of a missing device (Windows error 4312, object not found).
constexpr HRESULT kNoDevice = HRESULT(0x800710D8);

// Cores: width, height, array size, format word, sample word (bits 0-7 count, 0 as 1, at
// most 32; bits 8-31 quality), usage word.
HRESULT surface_create_rt(surface_t* surface, uint32_t width, uint32_t height, uint32_t array_size, uint32_t format,
                          uint32_t samples, uint32_t usage);
HRESULT surface_create_depth(surface_t* surface, uint32_t width, uint32_t height, uint32_t array_size,
                             uint32_t format, uint32_t samples, uint32_t usage);
// Wrappers: sizes at most 16384, arrays of 2 to 2048; the kind byte of usage a | b replaced.
HRESULT surface_create_rt_1d(surface_t* surface, uint32_t width, uint32_t format, uint32_t usage_a,
                             uint32_t usage_b);
HRESULT surface_create_rt_1d_array(surface_t* surface, uint32_t width, uint32_t array_size, uint32_t format,
                                   uint32_t usage_a, uint32_t usage_b);
HRESULT surface_create_rt_2d(surface_t* surface, uint32_t width, uint32_t height, uint32_t format, uint32_t samples,
                             uint32_t usage_a, uint32_t usage_b);
HRESULT surface_create_rt_2d_array(surface_t* surface, uint32_t width, uint32_t height, uint32_t array_size,
                                   uint32_t format, uint32_t samples, uint32_t usage_a, uint32_t usage_b);
HRESULT surface_create_depth_1d(surface_t* surface, uint32_t width, uint32_t format, uint32_t usage_a,
                                uint32_t usage_b);
HRESULT surface_create_depth_1d_array(surface_t* surface, uint32_t width, uint32_t array_size, uint32_t format,
                                      uint32_t usage_a, uint32_t usage_b);
HRESULT surface_create_depth_2d(surface_t* surface, uint32_t width, uint32_t height, uint32_t format,
                                uint32_t samples, uint32_t usage_a, uint32_t usage_b);
HRESULT surface_create_depth_2d_array(surface_t* surface, uint32_t width, uint32_t height, uint32_t array_size,
                                      uint32_t format, uint32_t samples, uint32_t usage_a, uint32_t usage_b);

// Views of one subresource (code: bits 0-7 mip, 8-23 slice, 24-31 face); the target borrows
// the source's texture, which must outlive it.
HRESULT surface_create_rt_subresource(surface_t* target, const surface_t* source, uint32_t code);
HRESULT surface_create_rt_view(surface_t* target, const surface_t* source, uint32_t code);
HRESULT surface_create_depth_slice(surface_t* target, const surface_t* source, uint32_t code);
// A read-only depth view of a whole depth surface (read-only stencil too when asked and the
// format has stencil).
HRESULT surface_create_depth_read_only(surface_t* target, const surface_t* source, uint32_t stencil_too);
// Fills the target's description from the source's for one level.
void surface_copy_level(surface_t* target, const surface_t* source, uint32_t level, uint32_t usage);
// Releases the view and the owned texture; a record holding neither stays as it is.
void surface_release(surface_t* surface);

// Character predicates of 16-bit text.
bool char16_is_digit(char16_t c);
bool char16_is_lower(char16_t c);

}  // namespace gs
}  // namespace qel
