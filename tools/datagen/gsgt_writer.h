// Writer of motion files ("GSGT"): the 128-byte header, then the motion records, the
// key-frame table offsets, the key-frame data (each motion's tables back to back), the name
// records (the motions' names first, then each motion's node names), the name groups, the track groups, the track records and the key data (each
// motion's part, every track's keys on a 16-byte boundary, the range header in front of
// format 30 and 31 rotation keys). Either byte order (the big-endian flag), several motions,
// tracks sharing key-frame tables, any kind and format, so tests and fuzz seeds start from
// valid bytes and damage them on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

struct GsgtTrack {
    uint32_t table = 0;   // the motion's key-frame table
    uint32_t format = 4;
    uint32_t kind = 5;
    Bytes keys;           // little-endian keys, count x key bytes (format 8: 20 apart)
    Bytes range;          // the 16-byte range header of formats 30 and 31 of kind 0
};

struct GsgtMotion {
    std::string name = "motion";
    uint32_t attribute = 0;
    uint32_t attribute_2 = 0;
    uint32_t frames = 0;  // 0: the last frame of its tables + 1
    std::vector<std::vector<uint16_t>> tables;  // frame numbers of each key-frame table
    std::vector<std::string> node_names;
    std::vector<std::vector<GsgtTrack>> nodes;  // tracks per node
};

struct GsgtFile {
    std::string name = "motions";
    bool big_endian = false;
    uint8_t platform = 33;
    uint32_t version = 0x00020002;
    std::vector<GsgtMotion> motions;
    // Packed: every table (motion records, key-frame table offsets, key-frame data, names,
    // name groups, track groups, track records, key data) at an odd offset right after the
    // one before; each key-frame table one byte past the end of the one before (two in a
    // big-endian file, whose key-frame data is swapped as 16-bit values from its start), so
    // that tables lie at odd and even offsets; each track's key data (its range header first)
    // one or two bytes past the end of the one before, at odd offsets, but format 7's on a
    // multiple of 16 as the format asks.
    bool packed = false;
};

// Bytes of one key of a format as the file stores it (format 8: 20).
uint32_t gsgt_key_step(uint32_t format);
// Little-endian keys from values: floats, 16-bit values or bytes as the format holds them.
Bytes gsgt_float_keys(const std::vector<float>& values);
Bytes gsgt_u16_keys(const std::vector<uint16_t>& values);

// The file; the offsets of each table can be read back from the header.
Bytes gsgt_file(const GsgtFile& file);

// A small file: one motion of two nodes ("root", "arm") over two key-frame tables {0, 10}
// and {0, 5, 10}: a format 1 rotation and a format 6 vector on the root, a scalar slot 0
// of format 4 and an extra slot 3 of format 12 on the arm sharing the second table.
GsgtFile gsgt_sample();

}  // namespace datagen
