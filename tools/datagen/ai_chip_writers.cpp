// Writers of the chip table's text and archive.
#include "tools/datagen/ai_chip_writers.h"

#include <utility>

#include "tools/datagen/farc_writer.h"

namespace datagen {

// Builds one "key=value" line per field, with chips numbered from 0 by their place in the list;
// the second chip's name becomes "chip.0.data.1.name=POWER". Names and ids go out as given, with
// no escaping.
std::string chip_table_text(const std::vector<ChipTextIn>& chips, const std::string& length)
{
    // A given length is written as it stands, even when it differs from the number of chips that
    // follow.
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
            // The match is on the whole suffix with its leading dot, so ".effect" leaves
            // ".effect_param" in place.
            for (const std::string& m : c.missing) left_out = left_out || m == key;
            if (!left_out) out += prefix + key + "=" + value + "\n";
        }
    }
    return out;
}

Bytes sample_gm_chip_tbl()
{
    // The effects are 1, 0, 2 and 3, with parameters 20, 30, 1 and 10.
    const std::string text = chip_table_text({
        {"1", "GUARD", 0, 0, 4, 1, 20, {}},
        {"2", "POWER", 1, 0, 0, 0, 30, {}},
        {"3", "COPY", 0, 0, 7, 2, 1, {}},
        {"4", "SUPPORT", 0, 0, 8, 3, 10, {}},
    });
    // One member named "gm_chip.bin" in a "FArC" archive: the header length of 28 that the file
    // layer's table gives this archive.
    return test_support::farc_image({{"gm_chip.bin", Bytes(text.begin(), text.end()), false}}).bytes;
}

}  // namespace datagen
