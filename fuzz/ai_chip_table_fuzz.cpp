// The chip table's key/value text: each input is read into a fresh table as a loaded chip file
// is, and every chip read is then looked up by id and by name.
#include <cstdint>
#include <sstream>
#include <string>

#include "arcade/src/ai/ai_chip_table.h"
#include "fuzz/fuzz_common.h"
#include "fw/prj/prj_properties.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AiChipTable table;
    Properties properties;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    properties.load(in);
    (void)ai_chip_table_read(&table, properties);
    for (const auto& [id, chip] : table.chips) {
        if (table.find(id) != &chip || table.name_of(id) != chip.name) __builtin_trap();
    }
    return 0;
}
