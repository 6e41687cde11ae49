// The chip table and the reader of its key/value file.
#include "arcade/src/ai/ai_chip_table.h"

#include <new>

#include "arcade/src/ai/ai_systems.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_properties.h"
#include "fw/prj/prj_string.h"
#include "port/module_heap.h"

namespace {

AiChipTable* g_table = nullptr;

// A lasting empty string lets name_of return a reference even when the id is unknown.
const std::string kNoName;

}  // namespace

void create_ai_chip_table()
{
    // A second call keeps the existing table. A failed allocation leaves the pointer null, so
    // users of the table must test it.
    if (!g_table) g_table = new (std::nothrow) AiChipTable;
}

void destroy_ai_chip_table()
{
    delete g_table;
    // Resetting the pointer makes a repeated destroy harmless and lets a later create build a new
    // table.
    g_table = nullptr;
}

AiChipTable* get_ai_chip_table() { return g_table; }

const AI_Chip* AiChipTable::find(uint16_t chip_id) const
{
    // Map nodes do not move, so the returned pointer survives later insertions, but not
    // request_load or reset, which clear the map.
    auto it = chips.find(chip_id);
    return it == chips.end() ? nullptr : &it->second;
}

const std::string& AiChipTable::name_of(uint16_t chip_id) const
{
    const AI_Chip* chip = find(chip_id);
    return chip ? chip->name : kNoName;
}

void AiChipTable::request_load()
{
    if (loading) return;
    chips.clear();
    loading = 0;
    read_result = 0;
    request.load("./rom/gm_chip_tbl.farc", "gm_chip.bin", 1, false, false);
    // The flag stays set until parse_loaded or reset clears it, and further load requests are
    // ignored meanwhile.
    loading = 1;
}

bool AiChipTable::is_loading() const { return request.is_busy(); }

void AiChipTable::parse_loaded()
{
    const ModuleHeapReading reading("rom/gm_chip_tbl.farc", "gm_chip.bin");
    Properties properties;
    const char* data = static_cast<const char*>(request.get_data());
    if (properties.load(data, data ? size_t(request.get_size()) : 0)) {
        read_result = ai_chip_table_read(this, properties) ? 1 : 0;
    } else {
        prj::print("rom/gm_chip_tbl.farc:gm_chip.bin: too large for the module heap: %llu bytes needed\n",
                   static_cast<unsigned long long>(properties.refused_bytes()));
        read_result = 0;
    }
    // The parsed bytes come from the request, so it is closed only after the reading is done.
    request.close(true);
    loading = 0;
}

void AiChipTable::reset()
{
    chips.clear();
    loading = 0;
    read_result = 0;
}

bool ai_chip_table_read(AiChipTable* table, Properties& properties)
{
    const std::string* length = properties.get_property("chip.0.data_list.length");
    if (!length) return false;
    const int32_t count = prj::string_to_long(*length, 10);
    // A length of 0 is a valid, empty table, while a missing length key is a failure.
    if (count == 0) return true;
    static const char* const kKeys[7] = {".id", ".name", ".state", ".action", ".range", ".effect", ".effect_param"};
    for (uint64_t i = 0; i < uint64_t(int64_t(count)); ++i) {
        std::string prefix;
        prj::format_to_string(prefix, "chip.0.data.%llu", static_cast<unsigned long long>(i));
        const std::string* values[7];
        for (int k = 0; k < 7; ++k) {
            // For index 3 the last key is "chip.0.data.3.effect_param". A missing key ends the
            // reading with false, and the chips read before it stay in the table.
            values[k] = properties.get_property(prefix + kKeys[k]);
            if (!values[k]) return false;
        }
        AI_Chip chip;
        chip.name = *values[1];
        chip.state = prj::string_to_long(*values[2], 10);
        chip.action = prj::string_to_long(*values[3], 10);
        chip.range = prj::string_to_long(*values[4], 10);
        chip.effect = prj::string_to_long(*values[5], 10);
        // Keeps the low 16 bits and reads them as signed, so both -10 and 65526 give -10.
        chip.effect_param = int16_t(prj::string_to_long(*values[6], 10) & 0xFFFF);
        // When an id appears twice, emplace keeps the first chip.
        table->chips.emplace(uint16_t(prj::string_to_long(*values[0], 10) & 0xFFFF), std::move(chip));
    }
    return true;
}
