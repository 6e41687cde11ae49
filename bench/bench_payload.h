// The payload the decompression figures share: deterministic bytes shaped like game data,
// and the same bytes packed in each container the module reads.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

using Bytes = std::vector<uint8_t>;

// Uncompressed size of the payload: several inflate windows and read chunks of the archive
// pipeline, and many blocks of the streaming decoders.
constexpr uint32_t kPayloadSize = 8u << 20;

struct Payload {
    Bytes plain;          // the uncompressed bytes
    Bytes gzip;           // one gzip member, as an archive stores it
    Bytes sllz_lz;        // "SLLZ" container, method 1
    Bytes sllz_chunks;    // "SLLZ" container, method 2
};

// Built once, on first use. Vertex-like float records, index runs, key/value text and a
// share of incompressible bytes, from a fixed seed so that every run measures the same data.
const Payload& payload();

}  // namespace bench
