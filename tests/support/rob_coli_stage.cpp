/*
 * Builds the image of a small collision stage and keeps it loaded for the lifetime of one object.
 * Two helpers turn corners or extents into polygon records, the image function lists the records
 * and hands them to the collision writer, and the stage object feeds the bytes to the loader.
 * Tests address polygons by index, so the order of the list has to stay in step with the enum in
 * the header.
 */
#include "tests/support/rob_coli_stage.h"

#include <array>
#include <cmath>

#include "arcade/src/cloth/cloth_systems.h"
#include "arcade/src/cloth/field_coli.h"

namespace {

using P3 = std::array<float, 3>;

// A wall from a to b (the right-hand end seen from the side it faces first), `height` high,
// its angle the direction of its normal.
datagen::FieldPolygonIn wall(int32_t id, uint32_t flags, P3 n, P3 a, P3 b, float height, uint8_t slot = 0)
{
    datagen::FieldPolygonIn p;
    p.id = id;
    p.flags = flags;
    p.normal = n;
    p.wall_slot = slot;
    // A full turn is 65536: a normal along +z gives 0 and +x gives 16384. For -z the result is
    // 32768, which the cast turns into -32768.
    p.angle = int16_t(int32_t(std::lround(std::atan2(n[0], n[2]) * 32768.0 / 3.14159265358979323846)) & 0xffff);
    p.corners = {a, {a[0], height, a[2]}, {b[0], height, b[2]}, b};
    return p;
}

// A horizontal polygon from x0 to x1 and z0 to z1 at height y.
datagen::FieldPolygonIn flat(int32_t id, uint32_t flags, float x0, float x1, float z0, float z1, float y)
{
    datagen::FieldPolygonIn p;
    p.id = id;
    p.flags = flags;
    p.corners = {{x0, y, z1}, {x1, y, z1}, {x1, y, z0}, {x0, y, z0}};
    return p;
}

}  // namespace

datagen::Bytes rob_coli_stage_image()
{
    const float e = kStageHalf;
    datagen::FieldColiFileIn file;
    file.polygons.push_back(datagen::field_floor(0, 0x100, 0.0f, 0.0f, e, 0.0f));
    file.polygons.push_back(wall(1, 0x200, {0, 0, -1}, {-e, 0, e}, {e, 0, e}, 3.0f));
    file.polygons.push_back(wall(2, 0x200, {0, 0, 1}, {e, 0, -e}, {-e, 0, -e}, 3.0f));
    file.polygons.push_back(wall(3, 0x200, {1, 0, 0}, {-e, 0, -e}, {-e, 0, e}, 3.0f));
    file.polygons.push_back(wall(4, 0x200, {-1, 0, 0}, {e, 0, -1}, {e, 0, -e}, 0.4f));
    file.polygons.push_back(wall(5, 0x10000, {-1, 0, 0}, {e, 0, 1}, {e, 0, -1}, 3.0f));
    file.polygons.push_back(wall(6, 0x201, {-1, 0, 0}, {e, 0, e}, {e, 0, 1}, 3.0f, 0));
    file.polygons.push_back(flat(7, 0x400, e, 12.0f, -1.0f, 1.0f, -150.0f));
    file.polygons.push_back(flat(8, 0x400, e, 12.0f, -e, -1.0f, -50.0f));
    return datagen::field_coli_image(file);
}

RobColiStageField::RobColiStageField(const datagen::Bytes& bytes) : data_(bytes)
{
    create_field_coli();
    // Reads the object's own copy, which lives until the destructor has unloaded the field, so the
    // caller's buffer may go earlier.
    field_coli_build(data_.data(), data_.size(), "rob coli stage");
}

RobColiStageField::~RobColiStageField()
{
    field_coli_unload();
    destroy_field_coli();
}
