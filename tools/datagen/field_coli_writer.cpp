// Writer of stage collision files.
#include "tools/datagen/field_coli_writer.h"

#include <cstring>

#include "tools/datagen/motion_writers.h"

namespace datagen {

// Lays a stage collision image out front to back in one pass: header, gap up to records_at,
// polygon records, then a zeroed block. Offsets are computed before the bytes they point at exist,
// so the record size of 92 must match what the loop writes. An optional that is set replaces just
// its own field, so a false count still comes with every polygon. field_floor and
// sample_field_coli only prepare input for this writer.
Bytes field_coli_image(const FieldColiFileIn& file)
{
    constexpr size_t kRecord = 92;
    ByteWriter w;
    w.zeros(4);
    w.u32(file.version);
    w.s32(file.record_offset.value_or(int32_t(file.records_at)));
    w.zeros(24);
    w.s32(file.count.value_or(int32_t(file.polygons.size())));
    if (w.size() < file.records_at) w.zeros(file.records_at - w.size());
    // Five polygons at 40 give 40 + 5 * 92 = 500, so record 2 points at 508.
    const size_t data_at = w.size() + kRecord * file.polygons.size();
    for (size_t i = 0; i < file.polygons.size(); ++i) {
        const FieldPolygonIn& p = file.polygons[i];
        w.s32(p.id);
        w.u32(p.flags);
        w.zeros(2);
        w.u8(p.vertex_count.value_or(uint8_t(p.corners.size())));
        w.u8(p.wall_slot);
        w.u16(uint16_t(p.value_a));
        w.u16(uint16_t(p.angle));
        w.s32(file.data_offset.value_or(int32_t(data_at + 4 * i)));
        for (float f : p.normal) w.f32(f);
        // Running k one past the last corner brings the first one back: a square fills all five
        // slots, a triangle four, and the rest is zeroed. No corners at all would mean a modulo by
        // zero, hence the empty test.
        size_t slots = 0;
        for (size_t k = 0; k <= p.corners.size() && slots < 5 && !p.corners.empty(); ++k, ++slots)
            for (float f : p.corners[k % p.corners.size()]) w.f32(f);
        for (; slots < 5; ++slots) w.zeros(12);
    }
    w.zeros(4 * file.polygons.size());
    return w.bytes;
}

FieldPolygonIn field_floor(int32_t id, uint32_t flags, float x, float z, float half, float y)
{
    FieldPolygonIn p;
    p.id = id;
    p.flags = flags;
    // Counter-clockwise seen from above (+y): x grows, then z shrinks.
    p.corners = {{x - half, y, z + half}, {x + half, y, z + half}, {x + half, y, z - half}, {x - half, y, z - half}};
    return p;
}

Bytes sample_field_coli()
{
    FieldColiFileIn file;
    file.polygons.push_back(field_floor(0, 0x4000, 0.0f, 0.0f, 10.0f, 0.0f));
    // Walls facing the centre, two units high.
    const float e = 10.0f;
    auto wall = [&](int32_t id, std::array<float, 3> n, std::array<float, 3> a, std::array<float, 3> b) {
        FieldPolygonIn p;
        p.id = id;
        p.flags = 0x200;
        p.normal = n;
        // For wall 1 the edges (0, 2, 0) and (20, 0, 0) cross to -z, as its normal says; swapping
        // a and b would reverse that.
        p.corners = {a, {a[0], 2.0f, a[2]}, {b[0], 2.0f, b[2]}, b};
        file.polygons.push_back(p);
    };
    wall(1, {0, 0, -1}, {-e, 0, e}, {e, 0, e});
    wall(2, {-1, 0, 0}, {e, 0, e}, {e, 0, -e});
    wall(3, {0, 0, 1}, {e, 0, -e}, {-e, 0, -e});
    wall(4, {1, 0, 0}, {-e, 0, -e}, {-e, 0, e});
    return field_coli_image(file);
}

}  // namespace datagen
