// The small stage of the fighter collision tests, written with the stage collision writer and
// built by the field collision's loader: a flat floor of 8 × 8 around the origin (attribute bit
// 8) with walls on the north, south and west sides; on the east side (x = 4) a low wall, an open
// edge guarded only by a class-16 fence, and a breakable wall; beyond the east side two non-floor
// polygons below the edge, one at -150 (behind the open edge) and one at -50 (behind the low wall).
#pragma once

#include <cstdint>

#include "tools/datagen/field_coli_writer.h"

// Polygon indexes of the stage.
enum RobColiStagePolygon : int32_t {
    kStageFloor = 0,
    kStageNorth = 1,   // z = 4, facing -z
    kStageSouth = 2,   // z = -4, facing +z
    kStageWest = 3,    // x = -4, facing +x
    kStageLow = 4,     // x = 4, z from -4 to -1, 0.4 high
    kStageFence = 5,   // x = 4, z from -1 to 1, class 16 only
    kStageBreak = 6,   // x = 4, z from 1 to 4, breakable (wall slot 0)
    kStageDeep = 7,    // beyond the fence, at -150
    kStageShallow = 8, // beyond the low wall, at -50
};

constexpr float kStageHalf = 4.0f;

datagen::Bytes rob_coli_stage_image();

// Makes the field manager and builds the field from `bytes` as the load poll does; the destructor
// unloads the field and frees the manager.
class RobColiStageField {
public:
    explicit RobColiStageField(const datagen::Bytes& bytes);
    ~RobColiStageField();
    RobColiStageField(const RobColiStageField&) = delete;
    RobColiStageField& operator=(const RobColiStageField&) = delete;

private:
    datagen::Bytes data_;
};
