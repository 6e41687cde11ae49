// The chip table's key/value text ("gm_chip.bin" of "./rom/gm_chip_tbl.farc"), written from a
// list of chips; a chip may leave out keys, and the list length may be given apart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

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

inline std::string chip_table_text(const std::vector<ChipTextIn>& chips, const std::string& length = "")
{
    std::string out = "chip.0.data_list.length=" + (length.empty() ? std::to_string(chips.size()) : length) + "\n";
    for (size_t i = 0; i < chips.size(); ++i) {
        const ChipTextIn& c = chips[i];
        const std::string prefix = "chip.0.data." + std::to_string(i);
        const std::pair<const char*, std::string> keys[] = {
            {".id", c.id},
            {".name", c.name},
            {".state", std::to_string(c.state)},
            {".action", std::to_string(c.action)},
            {".range", std::to_string(c.range)},
            {".effect", std::to_string(c.effect)},
            {".effect_param", std::to_string(c.effect_param)},
        };
        for (const auto& [key, value] : keys) {
            bool left_out = false;
            for (const std::string& m : c.missing) left_out = left_out || m == key;
            if (!left_out) out += prefix + key + "=" + value + "\n";
        }
    }
    return out;
}

}  // namespace test_support
