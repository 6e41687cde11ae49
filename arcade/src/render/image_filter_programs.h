// The eight fragment programs of the image filters: "SLLZ"-packed pixel-shader containers
// ("GSPS") written by kovra-mksysshaders (image_filter_programs.cpp).
#pragma once

#include <cstdint>

struct ImgfProgramImage {
    const uint8_t* data;
    uint32_t size;
};
// 0 box 4 taps, 1 box 8 taps, 2 difference, 3 two-source box 4 taps, 4 two-source box 8 taps,
// 5 and 6 unused, 7 copy with a colour factor.
extern const ImgfProgramImage kImgfProgramImages[8];
// The colour-tone transform of the environment cube map's 8-bit faces.
extern const ImgfProgramImage kImgfColorToneProgramImage;
