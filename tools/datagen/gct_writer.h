// Writer of collision data files ("GCTD"): a 256-byte header, then the tree nodes, their
// bounds, the 32-byte shape records (16-byte aligned), the shape bounds, the shared vertex
// table, the group matrices and the group keys at the end. Shapes are triangles, quadrangles,
// axis-aligned and oriented boxes with an attribute, a mask and a group; each group below the
// group count gets a subtree of its own whose root index is in the header. Knobs write either
// byte order, an older version, the relocated mark, any header word, a child index or a kind,
// for the tests of a reader's checks, and a packed layout (tables at odd offsets) for its twins.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

struct GctShapeIn {
    uint32_t kind = 1;  // 1 triangle, 2 quadrangle, 3 axis-aligned box, 4 oriented box
    uint32_t attribute = 0;
    uint32_t mask = 1;
    uint32_t group = 0;
    // Polygon corners (3 or 4, counter-clockwise seen from the normal's side).
    std::array<std::array<float, 3>, 4> corners{};
    // Boxes.
    std::array<float, 3> center{};
    std::array<float, 3> half{};
    std::array<float, 4> rotation{0.0f, 0.0f, 0.0f, 1.0f};  // x, y, z, w
};

struct GctFileIn {
    std::vector<GctShapeIn> shapes;
    uint32_t group_count = 0;
    // One row-major matrix per group (identity where missing).
    std::vector<std::array<float, 16>> group_matrices;
    // The file's key at 224 (the name hash of this text, as the collision library computes it
    // from a path's file-name part) and the group keys (default "group<i>").
    std::string name = "collision";
    std::vector<std::string> group_names;
    uint32_t leaf_size = 4;
    // Knobs.
    bool big_endian = false;
    uint32_t version = 0x10008;  // below 0x10004: mask and attribute swapped; below 0x10008: no index bits
    bool relocated_mark = false;
    std::vector<std::pair<uint32_t, uint32_t>> header_words;  // (offset, value) written last
    int32_t child_node = -1;   // this tree node's child slot `child_slot` gets `child_value`
    uint32_t child_slot = 0;
    uint32_t child_value = 0;
    int32_t kind_shape = -1;   // this shape record's kind bits get `kind_value`
    uint32_t kind_value = 0;
    // Packed: every table but the shape records at an odd byte offset (the records on the next
    // multiple of 16), the group matrices before the vertices and the vertex table ending where
    // the group keys begin, so the 16-byte load at the last vertex reads 4 bytes of the first
    // key (with no groups the 4 bytes after it end the file). `vertex_tail` = false leaves the
    // 4 bytes out without groups: a file the format forbids.
    bool packed = false;
    bool vertex_tail = true;
};

// Where the writer put things (little-endian offsets), for tests that patch the image.
struct GctLayout {
    uint32_t tree = 0, tree_bounds = 0, shapes = 0, shape_bounds = 0, vertices = 0, matrices = 0, keys = 0;
    uint32_t tree_nodes = 0, vertex_count = 0, stack_need = 0;
    // The input index of the shape written at each record.
    std::vector<uint32_t> order;
};

Bytes gct_image(const GctFileIn& file, GctLayout* layout = nullptr);

// A seeded mixed scene: `count` shapes of the four kinds in a cube of side `extent` around the
// origin, spread over `groups` groups (group count `groups`), attributes = input index.
GctFileIn gct_scene(uint32_t seed, uint32_t count, uint32_t groups, float extent);

}  // namespace datagen
