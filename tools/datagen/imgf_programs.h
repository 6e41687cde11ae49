// The image filters' fragment programs: nine pixel-shader containers ("GSPS") whose flags name
// the texture slots each filter samples (one, or two for the two-source filters). The module's copy
// (arcade/src/render/image_filter_programs.cpp) is written from these by kovra-mksysshaders,
// "SLLZ"-packed.
#pragma once

#include <string>
#include <vector>

#include "tools/datagen/system_shaders.h"

namespace datagen {

// Programs 0 to 7 of the filters, then the colour-tone program of the environment cube map.
std::vector<SystemContainer> imgf_filter_programs();
// The C++ source of the module's copy.
std::string imgf_program_source();

}  // namespace datagen
