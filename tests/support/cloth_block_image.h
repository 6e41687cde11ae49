// Cloth data blocks for the cloth's tests, written into an object data image: a grid of
// particles under a row of roots, each root weighted fully to its own bone ("cloth_root_<j>")
// with an identity inverse bind matrix, and a front index table that maps mesh vertex i to
// grid particle i.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "arcade/src/motion/skeleton.h"
#include "tests/support/ex_data_image.h"

struct ClothBlockIn {
    uint32_t width = 2;
    uint32_t height = 3;
    bool closed = false;
    // Row 0 (the roots) and rows 1 and below, row by row; by default a flat sheet in the x-y
    // plane at z = 3 with unit spacing, hanging down.
    std::vector<MotVec3> positions;
    std::vector<MotVec3> directions;  // rows 1 and below; default (0, -1, 0)
    // Rest lengths up, down, left, right of rows 1 and below; default the distances of the
    // positions (0 where there is no neighbour).
    std::vector<std::array<float, 4>> rest;
};

// Writes the block (and its tables) into the image; returns the block's position.
size_t put_cloth_block(ExDataImage& image, ClothBlockIn in);
// The default sheet's positions for a width and height.
std::vector<MotVec3> cloth_sheet(uint32_t width, uint32_t height);
