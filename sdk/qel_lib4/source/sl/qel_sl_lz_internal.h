// The pieces of the "SLLZ" decoders that the one-shot and the streaming decoder share.
#pragma once

#include <cstdint>

#include "sl/qel_sl_lz.h"

namespace qel {
namespace sl {
namespace lz {

// Where a method 1 decode stands; the streaming decoder keeps it in its own fields.
struct lz1_cursor {
    uint8_t* output;
    uint32_t produced;
    uint32_t size;  // the uncompressed size; the output holds at least this much
    uint32_t flag_byte;
    uint16_t flag_bits;
    uint16_t state;     // the decoder's method 1 states 0 to 5
    uint32_t match_byte_0;
};

enum class lz1_result {
    finished,      // the produced count reached the uncompressed size
    more,          // the input ran out; the cursor says which byte comes next
    bad_distance,  // a match reaching back before the start of the output
    past_end,      // a match running past the uncompressed size
};

// Runs method 1 tokens from `input` (advanced past what was used) until the output is
// complete, the input runs out or the body proves damaged. Nothing is written outside
// output[0, size).
lz1_result lz1_run(lz1_cursor& cursor, const uint8_t*& input, uint32_t& available);

// A method 2 chunk header: 24-bit size (stored bit 23) and uncompressed size - 1, big-endian.
struct chunk_header {
    uint32_t size;  // chunk size, header included
    uint32_t uncompressed;
    bool stored;
};
chunk_header read_chunk_header(const uint8_t* bytes);
// Whether the chunk may be decoded into the output at `produced` of `total`: a size that
// holds its header and, when stored, its raw bytes, with a payload of at most 65536 bytes
// (it then fits the scratch buffer); an uncompressed size within the total.
bool chunk_fits(const chunk_header& header, uint32_t produced, uint32_t total);
// Stored: copy; otherwise inflate exactly header.uncompressed bytes from the payload.
bool decode_chunk(uint8_t* output, const chunk_header& header, const uint8_t* payload);

// The header of a container of `size` bytes that can be unpacked, checked before anything is
// allocated for its output: magic and version, a known method, a container size within
// 16..size, and an uncompressed size that the body can produce (method 1: at most 18 bytes
// for every 2 body bytes; method 2: chunks that lie in the body, each within deflate's
// 1032:1 or stored). Null otherwise.
const lz_header_t* unpackable_header(const void* container, uint64_t size);

// The shared 65536-byte chunk scratch buffer slot of the current shared state.
void** chunk_scratch_slot();

}  // namespace lz
}  // namespace sl
}  // namespace qel
