// The chip table: every chip a brain can carry, keyed by a 16-bit chip id, and the loader of its
// key/value file, member "gm_chip.bin" of "./rom/gm_chip_tbl.farc".
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "arcade/src/ai/ai_chip.h"
#include "port/file.h"

class Properties;

struct AiChipTable {
    std::map<uint16_t, AI_Chip> chips;
    File request;
    uint8_t loading = 0;
    uint8_t read_result = 0;

    const AI_Chip* find(uint16_t chip_id) const;
    // The chip's name; empty when the id is not in the table.
    const std::string& name_of(uint16_t chip_id) const;
    void request_load();
    bool is_loading() const;
    // Reads the loaded bytes (exactly the request's size) as key/value text into the table.
    void parse_loaded();
    void reset();
};

// The table of the module; null before start-up and after teardown.
AiChipTable* get_ai_chip_table();
bool ai_chip_table_read(AiChipTable* table, Properties& properties);
