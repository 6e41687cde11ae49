// The four text lines of a fighter's name plate, which the fighter equipment puts on its
// text-carrying items, and the blanking of the same texts in a loaded replay trace.
#pragma once

#include <cstdint>
#include <string>

class PlayerRecord;
class TraceData;

class NamePlateText {
public:
    NamePlateText();
    ~NamePlateText();

    // Each filler takes the zero-terminated texts of its record (each cut at its field's end); a
    // null record keeps the lines and prints its error line.
    // The player record: name (89), team (1004) and the two card texts (129, 169).
    void set_from_player_info(const PlayerRecord* record);
    // A team-battle AI block's header: its first line from 344 when `alternate`, else 24; then
    // 280, 55 and 95.
    void set_from_kot_ai(const uint8_t* header, bool alternate);
    // A play result: 12, 152, 183 and 223.
    void set_from_play_result(const uint8_t* result);

    // Sets the four plate texts of the side's block of a loaded replay trace to zero: 31 bytes at
    // 305 and at 1220, 40 bytes at 345 and at 385; nothing for a side without a block.
    static void blank_trace_plates(TraceData* trace, int32_t side);

    std::string line0;
    std::string line1;
    std::string line2;
    std::string line3;
};
