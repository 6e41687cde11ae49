/*
 * Packs named inputs into an archive image: magic, header length, a directory of offsets and
 * sizes, then the member data. The stored form and position of every member are settled before the
 * directory is written, because its entries need both. The returned offsets and sizes repeat the
 * directory's values.
 */
#include "tools/datagen/farc_writer.h"

#include "tools/datagen/gzip_member.h"

namespace test_support {

// Grows the vector when the word ends past it, so writing at size() appends, while a smaller
// position overwrites in place.
void put_be32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    if (bytes.size() < at + 4) bytes.resize(at + 4);
    bytes[at] = uint8_t(value >> 24);
    bytes[at + 1] = uint8_t(value >> 16);
    bytes[at + 2] = uint8_t(value >> 8);
    bytes[at + 3] = uint8_t(value);
}

FarcImage farc_image(const std::vector<FarcInput>& inputs, bool upper_magic, uint32_t align,
                     uint32_t first_offset)
{
    std::vector<std::vector<uint8_t>> stored;
    // Counts from byte 8, hence the 4 for the word there and the + 8 below. One entry "a.bin" with
    // the lower-case magic gives 4 + 6 + 8 = 18, so the header ends at 26.
    uint32_t header_length = 4;
    for (const FarcInput& input : inputs) {
        stored.push_back(upper_magic && input.compress ? zlib_gzip(input.data) : input.data);
        header_length += uint32_t(input.name.size() + 1 + (upper_magic ? 12 : 8));
    }
    FarcImage image;
    uint64_t next = first_offset ? first_offset : header_length + 8;
    for (const auto& bytes : stored) {
        // Rounds up to a multiple of align, which must not be 0: 26 becomes 32 for 16.
        next = (next + align - 1) / align * align;
        image.offsets.push_back(uint32_t(next));
        image.sizes.push_back(uint32_t(bytes.size()));
        next += bytes.size();
    }
    std::vector<uint8_t>& out = image.bytes;
    out = {'F', 'A', 'r', uint8_t(upper_magic ? 'C' : 'c')};
    put_be32(out, 4, header_length);
    put_be32(out, 8, 0x10);
    for (size_t i = 0; i < inputs.size(); ++i) {
        out.insert(out.end(), inputs[i].name.begin(), inputs[i].name.end());
        out.push_back(0);
        const size_t at = out.size();
        put_be32(out, at, image.offsets[i]);
        put_be32(out, at + 4, image.sizes[i]);
        if (upper_magic)
            put_be32(out, at + 8, inputs[i].compress ? uint32_t(inputs[i].data.size()) : 0);
    }
    out.resize(next, 0);
    for (size_t i = 0; i < stored.size(); ++i)
        std::copy(stored[i].begin(), stored[i].end(), out.begin() + image.offsets[i]);
    return image;
}

}  // namespace test_support
