// The generator of the graphics library's built-in debug font: 8 x 8 glyphs of characters
// 0x20-0x7E drawn from line segments on a 5 x 7 grid, cell 95 a solid block, laid out 16 cells
// by 8 rows in a 128 x 64 image, encoded as BC1 (white on transparent), wrapped in a DDS file
// of one level and packed as an "SLLZ" container.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

// 128 x 64 texels, one byte each (1 lit, 0 clear), row after row.
std::vector<uint8_t> debug_font_bitmap();
// The DDS file of the font (4,224 bytes).
std::vector<uint8_t> debug_font_dds();
// The "SLLZ" container of that file, as the library holds it.
std::vector<uint8_t> debug_font_container();
// The C++ text of the library's copy of the container (the array kDebugFontContainer).
std::string debug_font_source();

}  // namespace datagen
