// The stage lighting files: the image-based lighting file "<code>.ibl" under "rom/ibl" (a text
// header, then six cube images of half-float RGBA texels) and the light, fog, glow and
// environment-map correction texts under "rom/light_param".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

// One cube image: six faces of size x size texels, every texel (r, g, b, a) in half floats.
struct IblImage {
    int32_t size = 0;
    uint16_t rgba[4] = {0x3C00, 0x3C00, 0x3C00, 0x3C00};
};

struct IblFileIn {
    std::string version = "20050906";
    float lit_dir[2][3] = {{0.0f, 1.0f, 0.0f}, {0.3f, 0.8f, 0.5f}};
    float lit_col[3][3] = {{1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.5f}, {0.2f, 0.2f, 0.2f}};
    float diff_coef = 0.1f;        // every term of matrix set 1
    IblImage images[6];            // LIGHT_MAP 0 to 5
    std::string line_end = "\n";   // the header's line end
};

// The header lines ("XQ5_IBL" ... "BINARY") and then the images in order.
Bytes ibl_file(const IblFileIn& in);
// A file of the given header lines (between "XQ5_IBL" and "BINARY", which are added) followed by
// the given bytes.
Bytes ibl_file_raw(const std::vector<std::string>& lines, const Bytes& binary);
// A small valid file: cube images of 2, 1, 2, 2, 2, 2 texels a side.
Bytes sample_ibl_file();

// A text of key lines ending in "EOF".
std::string light_param_text(const std::vector<std::string>& lines);
// The sample texts of a stage.
std::string sample_light_text();
std::string sample_fog_text();
std::string sample_glow_text();
// Nine numbers: gain r g b, offset r g b, saturation, brightness, contrast.
std::string sample_envmap_correction_text();

}  // namespace datagen
