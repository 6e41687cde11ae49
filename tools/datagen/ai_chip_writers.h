// Writers of the chip table: the key/value text of its member "gm_chip.bin", written from a list
// of chips (a chip may leave out keys, and the list length may be given apart), and the sample
// archive "rom/gm_chip_tbl.farc" that holds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

struct ChipTextIn {
    std::string id;  // decimal text, so that ids above 16 bits can be written
    std::string name;
    int32_t state = 0;
    int32_t action = 0;
    int32_t range = 0;
    int32_t effect = 0;
    int32_t effect_param = 0;
    std::vector<std::string> missing;  // key suffixes left out, such as ".range"
};

std::string chip_table_text(const std::vector<ChipTextIn>& chips, const std::string& length = "");

// The sample root's chip table: one stored member "gm_chip.bin" with a chip of each effect.
Bytes sample_gm_chip_tbl();

}  // namespace datagen
