// Writes "SLLZ" containers (for tests and the sample root), byte by byte from what the format says, so that a test
// shows the bytes it feeds in: any header (either byte order, any method, version and sizes),
// method 1 bodies from a list of tokens, and method 2 bodies from a list of chunks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

using Bytes = std::vector<uint8_t>;

struct SllzHeader {
    uint8_t method = 1;
    uint32_t uncompressed = 0;
    uint32_t container = 0;  // 0: 16 + the body's size
    bool big_endian = false;
    uint16_t version = 16;
    std::string magic = "SLLZ";
};

// The header followed by the body.
Bytes sllz_container(const SllzHeader& header, const Bytes& body);

// Method 1: a literal byte, or a match of 3..18 bytes at distance 1..4096.
struct LzToken {
    bool match;
    uint8_t literal;
    uint32_t length;
    uint32_t distance;
};
LzToken lz_literal(uint8_t byte);
LzToken lz_match(uint32_t length, uint32_t distance);
std::vector<LzToken> lz_literals(const std::string& text);
// Bytes the tokens produce.
uint32_t lz_output_length(const std::vector<LzToken>& tokens);
// Flag bytes of eight bits (most significant first, 1 = match), the next flag byte right
// after the eighth bit of one is used, before that token's data.
Bytes sllz_lz_body(const std::vector<LzToken>& tokens);
// A whole method 1 container; the uncompressed size is the tokens' output.
Bytes sllz_lz(const std::vector<LzToken>& tokens);

// Method 2: one chunk's payload, its uncompressed size and whether it is stored.
struct SllzChunk {
    Bytes payload;
    uint32_t uncompressed;
    bool stored;
};
// The data as one zlib stream (zlib's own writer).
SllzChunk sllz_deflated(const Bytes& data);
// The same zlib stream marked as needing a preset dictionary (FDICT and a dictionary id).
Bytes zlib_needing_dictionary(const Bytes& stream);
SllzChunk sllz_stored(const Bytes& data);
// The 5-byte chunk header (big-endian 24-bit size with bit 23 for stored, big-endian
// uncompressed size - 1) and the payload; `size` 0 means 5 + the payload's size.
Bytes sllz_chunk_bytes(const SllzChunk& chunk, uint32_t size = 0);
// A whole method 2 container; the uncompressed size is the chunks' sum.
Bytes sllz_chunks(const std::vector<SllzChunk>& chunks);

// Little-endian 32-bit word at an offset (to damage a header).
void put_le32(Bytes& bytes, size_t offset, uint32_t value);
// Deterministic bytes that no compressor shrinks.
Bytes noise(size_t length, uint32_t seed);

}  // namespace test_support
