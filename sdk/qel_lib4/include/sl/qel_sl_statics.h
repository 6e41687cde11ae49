// The static objects the SDK sets up at load, beside the module default pair.
#pragma once

#include <cstdint>

#include "sl/qel_sl_container.h"

namespace qel {
namespace sl {

// The handle table's name for types without a registered name ("Uknown", zero-filled).
extern const char g_unnamed_handle_type[16];
// The four published seeds of the xorshift128 generator, first seed lowest; nothing reads them.
extern const uint64_t g_xorshift128_seed[2];
// The precomputed name key of "center_n"; nothing reads it.
extern const name_key32 g_center_n_key;

}  // namespace sl

namespace gs {

// The graphics layer's default state record as the SDK builds it at load: the magic "LBgs",
// the version and the size word, an embedded plain allocator and an allocator with pool that
// has neither base allocator nor pool; every registry empty. The graphics layer lays out the
// rest of the record.
struct alignas(64) default_library_t {
    default_library_t();
    uint32_t magic;                           // 0x00 "LBgs"
    uint32_t version;                         // 0x04 0x40602
    uint32_t size;                            // 0x08 0x202240
    uint8_t state_0c[0x80 - 0x0C];
    alignas(8) uint8_t allocator_object[8];   // 0x80 qel::csl_allocator
    uint8_t allocator_with_pool[32];          // 0x88 qel::csl_allocator_with_pool, empty
    uint8_t state_a8[0x202240 - 0xA8];
};
static_assert(sizeof(default_library_t) == 0x202240);

default_library_t* default_library();

// Dequantisation of the packed-rotation decoder, one entry per position of the dropped
// component: the masks of the three stored 10-bit fields, their float scales, and a lane
// mask that is all ones in the dropped lane.
struct rotation_dequant_t {
    uint32_t field_mask[4];
    float field_scale[4];
    uint32_t lane_mask[4];
};

extern uint8_t g_records[8][16];
extern const name_key32 g_unique_key;
extern const float g_identity_template[8];
extern uint8_t g_table_1536[1536];
extern const rotation_dequant_t g_rotation_dequant[4];

}  // namespace gs
}  // namespace qel
