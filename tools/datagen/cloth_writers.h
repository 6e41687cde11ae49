// Writers of the secondary-motion data inside an object's data: the skin extension data with
// its spring-bone ("OSG") and cloth ("CLS") blocks and their embedded parameter records, the
// cloth data block with its roots, particles and index table, and the spring-bone parameter
// text. The images are in their relocated form: every offset is self-relative.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

using Vec3 = std::array<float, 3>;

// Blobs laid out in one byte array with self-relative offsets between them.
class ExDataImage {
public:
    // Appends bytes (aligned to 4) and returns their position.
    size_t put(const void* data, size_t size);
    size_t put_text(const std::string& text);
    size_t reserve(size_t size);
    // Stores target - field at the field; a target of 0 stores 0 (none).
    void link(size_t field, size_t target);
    void put_u32(size_t at, uint32_t v);
    void put_f32(size_t at, float v);

    // One node of the extension data's list: its tag and name, and an embedded parameter
    // record (56 bytes, empty for none) with its name and its shape list (40-byte entries; the
    // writer ends it with an entry of kind 0).
    struct Block {
        std::string tag;
        std::string name;
        std::vector<uint8_t> param;
        std::vector<uint8_t> shapes;
        std::string param_name;
    };
    // Writes the extension data header, the node list, the blocks and the name table; returns
    // the header's position.
    size_t put_ex_data(const std::vector<Block>& blocks);

    std::vector<uint8_t> bytes;
};

// A parameter record: spring, spring ratio, air damping, rest rotation y and z, limits a and
// b, radius, friction, wind scale, mode; its name and list offsets left 0.
std::vector<uint8_t> osage_param_record(const std::array<float, 10>& values, int32_t mode);
// One 40-byte shape entry.
std::vector<uint8_t> osage_coli_entry(int32_t kind, int32_t bone1, int32_t bone2, float radius, const Vec3& p1,
                                      const Vec3& p2);

// A cloth data block: a grid of particles under a row of roots, each root weighted fully to its
// own bone ("cloth_root_<j>") with an identity inverse bind matrix, and a front index table that
// maps mesh vertex i to grid particle i.
struct ClothBlockIn {
    uint32_t width = 2;
    uint32_t height = 3;
    bool closed = false;
    // Row 0 (the roots) and rows 1 and below, row by row; empty: cloth_sheet.
    std::vector<Vec3> positions;
    std::vector<Vec3> directions;  // rows 1 and below; empty: (0, -1, 0)
    // Rest lengths up, down, left, right of rows 1 and below; empty: the distances of the
    // positions (0 where there is no neighbour).
    std::vector<std::array<float, 4>> rest;
};
// Writes the block and its tables into the image; returns the block's position.
size_t put_cloth_block(ExDataImage& image, ClothBlockIn in);
// A flat sheet in the x-y plane at z = 3 with unit spacing, row 0 at y = 0, hanging down.
std::vector<Vec3> cloth_sheet(uint32_t width, uint32_t height);

// The spring-bone parameter text: per node a "param" line, a "param2" line and a shape block.
struct OsageShapeLineIn {
    std::string kind;  // "BALL", "CYLINDER", "PLANE", "ELLIPSE"
    float radius;
    std::string bone1;
    Vec3 p1;
    std::string bone2;
    Vec3 p2;
};
struct OsageNodeTextIn {
    std::string name;
    std::array<float, 5> param;  // spring, ratio, air damping, limit a, limit b
    int32_t mode;
    std::vector<float> param2;  // rest y, rest z, radius, friction[, wind scale]; empty: no line
    std::vector<OsageShapeLineIn> shapes;  // empty: no block
};
std::string osage_param_text(const std::vector<OsageNodeTextIn>& nodes);
// Two chains and a cloth with a few shapes.
std::vector<OsageNodeTextIn> sample_osage_param_text();

}  // namespace datagen
