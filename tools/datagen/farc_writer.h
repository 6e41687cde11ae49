// Builds "FArC" archive images (for tests and the sample root): entries stored as they are or as gzip members,
// big-endian header, entry bytes after the header at the offsets the writer chooses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct FarcInput {
    std::string name;
    std::vector<uint8_t> data;  // the entry's plain bytes
    bool compress = false;      // stored as a gzip member with the original size
};

struct FarcImage {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> offsets;  // of each entry's stored bytes
    std::vector<uint32_t> sizes;    // stored sizes
};

// upper_magic: "FArC" with original sizes; else "FArc" (compress is then ignored).
// align: each entry's bytes start at a multiple of it (1 packs them); first_offset, when
// not 0, places the first entry there (at least the header's end).
FarcImage farc_image(const std::vector<FarcInput>& inputs, bool upper_magic = true,
                     uint32_t align = 1, uint32_t first_offset = 0);

void put_be32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);

}  // namespace test_support
