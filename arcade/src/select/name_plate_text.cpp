// The name plate texts and their fillers.
#include "arcade/src/select/name_plate_text.h"

#include <cstring>

#include "arcade/src/match/player_record.h"
#include "arcade/src/match/trace_data.h"
#include "fw/prj/prj_assert.h"

namespace {

// The text of a field: up to its first zero or the field's end.
std::string field_text(const uint8_t* base, size_t offset, size_t size)
{
    const char* text = reinterpret_cast<const char*>(base + offset);
    // strnlen stops at size, so a field filled to its last byte with no zero gives exactly size
    // characters and the bytes after it are not read.
    return std::string(text, strnlen(text, size));
}

// A text's place in a record, in bytes: where it starts from the record's base and how much room
// it has, terminator included.
struct Field {
    size_t offset;
    size_t size;
};

// The order of the four entries decides which line a text lands in: entry 0 goes to line0, entry 3
// to line3. The old lines are replaced, and an empty field leaves an empty line.
void fill(NamePlateText* plate, const uint8_t* base, const Field (&fields)[4])
{
    plate->line0 = field_text(base, fields[0].offset, fields[0].size);
    plate->line1 = field_text(base, fields[1].offset, fields[1].size);
    plate->line2 = field_text(base, fields[2].offset, fields[2].size);
    plate->line3 = field_text(base, fields[3].offset, fields[3].size);
}

// The trace block's player record and the plate texts inside it.
constexpr size_t kTraceRecord = offsetof(TraceCharaData, player_record);
// Read by set_from_player_info and zeroed by blank_trace_plates, so an entry changed here changes
// both. Offsets count from the player record, not from the trace block.
constexpr Field kRecordFields[4] = {{offsetof(PlayerRecord, name), sizeof(PlayerRecord::name)},
                                    {offsetof(PlayerRecord, team_text), sizeof(PlayerRecord::team_text)},
                                    {offsetof(PlayerRecord, card_text_d), sizeof(PlayerRecord::card_text_d)},
                                    {offsetof(PlayerRecord, card_text_e), sizeof(PlayerRecord::card_text_e)}};
// The record starts 216 bytes into the trace block: 216 + 89 = 305 for the name, 216 + 1004 = 1220
// for the team text. A layout change that moves a text stops the build here.
static_assert(kTraceRecord + offsetof(PlayerRecord, name) == 305);
static_assert(kTraceRecord + offsetof(PlayerRecord, team_text) == 1220);
static_assert(kTraceRecord + offsetof(PlayerRecord, card_text_d) == 345);
static_assert(kTraceRecord + offsetof(PlayerRecord, card_text_e) == 385);

}  // namespace

NamePlateText::NamePlateText() = default;

NamePlateText::~NamePlateText()
{
    line3.clear();
    line2.clear();
    line1.clear();
    line0.clear();
}

void NamePlateText::set_from_player_info(const PlayerRecord* record)
{
    if (!record) {
        prj::print("ERROR: Invalid PlayerInformation!!\n");
        return;
    }
    fill(this, reinterpret_cast<const uint8_t*>(record), kRecordFields);
}

void NamePlateText::set_from_kot_ai(const uint8_t* header, bool alternate)
{
    if (!header) {
        prj::print("ERROR: Invalid KotAiDataHeader !\n");
        return;
    }
    // The header's name fields: 31 bytes for the two names, 40 for the two texts.
    const Field fields[4] = {{alternate ? 344u : 24u, 31}, {280, 31}, {55, 40}, {95, 40}};
    fill(this, header, fields);
}

void NamePlateText::set_from_play_result(const uint8_t* result)
{
    if (!result) {
        prj::print("ERROR: Invalid PlayResult !\n");
        return;
    }
    const Field fields[4] = {{12, 31}, {152, 31}, {183, 40}, {223, 40}};
    fill(this, result, fields);
}

void NamePlateText::blank_trace_plates(TraceData* trace, int32_t side)
{
    if (!trace || side < 0 || size_t(side) >= trace->charas.size()) return;
    uint8_t* base = reinterpret_cast<uint8_t*>(&trace->charas[size_t(side)]);
    // The whole field is zeroed and not just its first byte, so no tail of the old text stays in
    // the trace. The first pass clears 31 bytes from 305.
    for (const Field& f : kRecordFields) std::memset(base + kTraceRecord + f.offset, 0, f.size);
}
