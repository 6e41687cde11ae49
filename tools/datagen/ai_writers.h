// Writers of the AI files: the text form ("#AIFTEXT" and key=value lines) and the 30892-byte
// binary record, with knobs for the version, the stance count, the combo entries and the size;
// and the sample AI files of the character-to-file table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

struct AiComboIn {
    uint8_t kver = 1;
    uint8_t cmbdmg = 0;
    uint8_t cmbcnt = 2;
    std::vector<std::pair<int32_t, uint8_t>> motions;   // motion number, hit mark
    std::vector<std::pair<uint16_t, uint16_t>> keys;    // key, frames
    uint32_t cond = 0;
    std::vector<uint16_t> chr_normal;  // up to 21 counts
    std::vector<uint16_t> chr_mirror;
};

// One attack list element {index, count}.
struct AiAttackIn {
    uint16_t index;
    uint16_t count;
};

struct AiTextIn {
    int64_t version = 268764928;
    std::string chara;               // the character's file code; empty writes no "chara"
    std::optional<int64_t> kamae;    // unset writes no "kamae"
    // Stand cells: stance, class, row, column, value.
    std::vector<std::vector<int32_t>> stand;
    // Near lists by stance and row, far lists by stance; a length unset is the element count.
    struct List {
        std::string name;  // "ai_atak.near.km0.fd3", "ai_atak.far.km0", "ai_atak.ex.2", ...
        std::vector<AiAttackIn> elements;
        std::optional<int64_t> length;
    };
    std::vector<List> lists;
    std::vector<AiComboIn> combos;
    // Any further lines, written as they stand after the rest.
    std::vector<std::pair<std::string, std::string>> extra;
};

std::string ai_text_file(const AiTextIn& in);

struct AiRecordIn {
    uint32_t version = 0x10050700;
    uint8_t chara = 0;
    uint8_t stances = 1;
    uint8_t stkm[2] = {0, 0};
    uint8_t rounds[21] = {};
    std::vector<AiComboIn> combos;  // entries in order, at most 48
    // Near row slots: row, slot, element; far slots: slot, element.
    std::vector<std::pair<std::pair<int32_t, int32_t>, AiAttackIn>> near;
    std::vector<std::pair<int32_t, AiAttackIn>> far;
    // u16 counters at their offsets in the record: offset, value.
    std::vector<std::pair<size_t, uint16_t>> counters;
    size_t size = 30892;  // the image cut or zero-padded to this size
};

// A record with the default markers (empty attack slots, unused move pairs and reserved
// entries, unused combo motions), then the given fields.
Bytes ai_record_image(const AiRecordIn& in);

// The AI files of the character-to-file table (the AI type table), in its order: character, file
// number and file code.
struct AiSampleFile {
    int32_t chara;
    int32_t number;
    const char* code;
};
const std::vector<AiSampleFile>& ai_sample_files();
// Every AI file a table of the module names: those of the character-to-file table, then the
// further files of the built-in opponent table's rows (the team-battle and challenge opponents),
// each made for its row's character.
const std::vector<AiSampleFile>& ai_named_files();
// The sample content of one of them: its character, one stance, defence counts that guard or
// attack, entries 1 to 3 of the character's AI table in every near list, entry 2 in the far list
// and one combo; file 2500 in binary form.
Bytes ai_sample_file(const AiSampleFile& file);

}  // namespace datagen
