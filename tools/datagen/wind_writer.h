// Writer of a stage's wind text ("wind_<stage>.txt" under "rom/light_param"): one line per key,
// "scale", "cycle", "rot" (about y, then z), "bias" and one "spc" line per term (index, cosine
// and sine coefficient). A key left unset is not written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace datagen {

struct WindTermIn {
    int32_t index;
    float cos;
    float sin;
};

struct WindTextIn {
    std::optional<float> scale;
    std::optional<float> cycle;
    std::optional<std::pair<float, float>> rot;
    std::optional<float> bias;
    std::vector<WindTermIn> terms;
};

std::string wind_text(const WindTextIn& in);
// A gentle breeze with a few terms.
WindTextIn sample_wind();

}  // namespace datagen
