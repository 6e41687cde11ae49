/*
 * Fills the gaps in a cloth description and writes it as a binary block. Row 0 of the grid becomes
 * root records and the later rows become particle records, so positions start at row 0 while
 * directions and rest lengths start at row 1. The 48-byte header is reserved first, and each table
 * is linked into it at a fixed offset once its place in the image is known.
 */
#include "tests/support/cloth_block_image.h"

#include <cmath>
#include <string>

namespace {

float cloth_gap(const MotVec3& a, const MotVec3& b)
{
    return MotVec3(a.x - b.x, a.y - b.y, a.z - b.z).length();
}

}  // namespace

std::vector<MotVec3> cloth_sheet(uint32_t width, uint32_t height)
{
    std::vector<MotVec3> p;
    for (uint32_t r = 0; r < height; ++r)
        for (uint32_t j = 0; j < width; ++j) p.emplace_back(float(j), -float(r), 3.0f);
    return p;
}

size_t put_cloth_block(ExDataImage& image, ClothBlockIn in)
{
    const uint32_t w = in.width, h = in.height;
    if (in.positions.empty()) in.positions = cloth_sheet(w, h);
    const size_t grid = size_t(w) * h;
    const size_t inner = grid - w;
    if (in.directions.empty()) in.directions.assign(inner, MotVec3(0.0f, -1.0f, 0.0f));
    // Measured on the positions, so a custom shape gets matching lengths. In the default 2 by 3
    // sheet, i = 2 is row 1, column 0: up 1, down 1, left 0, right 1. Columns do not wrap here,
    // even when closed is set.
    if (in.rest.empty())
        for (size_t i = w; i < grid; ++i) {
            const size_t r = i / w, j = i % w;
            const MotVec3& p = in.positions[i];
            in.rest.push_back({cloth_gap(p, in.positions[i - w]), r + 1 < h ? cloth_gap(p, in.positions[i + w]) : 0.0f,
                               j > 0 ? cloth_gap(p, in.positions[i - 1]) : 0.0f,
                               j + 1 < w ? cloth_gap(p, in.positions[i + 1]) : 0.0f});
        }

    const size_t block = image.reserve(48);
    image.put_u32(block + 12, w);
    image.put_u32(block + 16, h);
    image.put_u32(block + 20, in.closed ? 1 : 0);
    image.link(block + 0, image.put_text("cloth_front"));

    std::vector<float> matrices;
    // Elements 0, 5, 10 and 15 are the diagonal.
    for (uint32_t j = 0; j < w; ++j)
        for (int k = 0; k < 16; ++k) matrices.push_back(k % 5 == 0 ? 1.0f : 0.0f);
    image.link(block + 24, image.put(matrices.data(), matrices.size() * 4));

    const size_t roots = image.reserve(size_t(w) * 104);
    image.link(block + 28, roots);
    for (uint32_t j = 0; j < w; ++j) {
        const size_t at = roots + size_t(j) * 104;
        const MotVec3& p = in.positions[j];
        image.put_f32(at, p.x);
        image.put_f32(at + 4, p.y);
        image.put_f32(at + 8, p.z);
        image.put_f32(at + 20, 1.0f);  // rest normal (0, 0, 1)
        image.link(at + 40, image.put_text("cloth_root_" + std::to_string(j)));
        image.put_f32(at + 44, 1.0f);
        image.put_u32(at + 48, j);
    }

    const size_t particles = image.reserve(inner * 44);
    image.link(block + 32, particles);
    for (size_t i = 0; i < inner; ++i) {
        const size_t at = particles + i * 44;
        const MotVec3& p = in.positions[w + i];
        const MotVec3& d = in.directions[i];
        const float f[10] = {p.x, p.y, p.z, d.x, d.y, d.z, in.rest[i][0], in.rest[i][1], in.rest[i][2], in.rest[i][3]};
        // Ten floats from offset 4 end exactly at the record's 44 bytes.
        for (int k = 0; k < 10; ++k) image.put_f32(at + 4 + 4 * size_t(k), f[k]);
    }

    // The count leads the indices: a 2 by 3 grid gives 6, then 0 to 5.
    std::vector<uint16_t> table{uint16_t(grid)};
    for (size_t i = 0; i < grid; ++i) table.push_back(uint16_t(i));
    image.link(block + 36, image.put(table.data(), table.size() * 2));
    return block;
}
