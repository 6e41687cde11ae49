// Writer of stage collision files: a 40-byte header, then 92-byte polygon records (id, flags,
// vertex count, wall slot, value A, angle, an offset of further data, unit normal and five
// vertex slots), then four bytes of further data per record. Knobs damage the header and the
// records for tests of a reader's checks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

struct FieldPolygonIn {
    int32_t id = 0;
    uint32_t flags = 0;
    int16_t value_a = 0;
    int16_t angle = 0;
    uint8_t wall_slot = 0;
    std::array<float, 3> normal{0.0f, 1.0f, 0.0f};
    // 3 or 4 corners, counter-clockwise seen from the normal's side; the writer repeats the
    // first after the last.
    std::vector<std::array<float, 3>> corners;
    std::optional<uint8_t> vertex_count;  // the count byte, when not the number of corners
};

struct FieldColiFileIn {
    uint32_t version = 1010;
    std::vector<FieldPolygonIn> polygons;
    std::optional<int32_t> count;          // the header's count, when not the number of polygons
    std::optional<int32_t> record_offset;  // where the header says the records lie (default 40)
    uint32_t records_at = 40;              // where they are written (bytes before are zero)
    std::optional<int32_t> data_offset;    // every record's offset of further data (default: its block)
};

Bytes field_coli_image(const FieldColiFileIn& file);

// A floor square of side 2·half at height y around (x, z), facing up.
FieldPolygonIn field_floor(int32_t id, uint32_t flags, float x, float z, float half, float y);

// The small stage of the sample data: a floor of 20 × 20 and four walls around it.
Bytes sample_field_coli();

}  // namespace datagen
