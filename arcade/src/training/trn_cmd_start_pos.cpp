// The start-situation tables of command training and the choice of the record to place.
#include "arcade/src/training/trn_cmd_start_pos.h"

namespace {

// Builds two tables of start records at compile time and hands out one row on request.
// trncmd_start_record picks the table by stage, copies the row, turns the copy round when the
// position choice, the demonstration and the stage call for it, and writes it to the caller. The
// tables are constant, so mirroring works on the copy and a later request finds the row unchanged.
constexpr TrnCmdStartRecord rec(float player_x, uint32_t player_angle, float partner_x, uint32_t partner_angle)
{
    return TrnCmdStartRecord{{player_x, 0.0f, 0.0f, player_angle}, {partner_x, 0.0f, 0.0f, partner_angle}};
}

constexpr TrnCmdStartTables build_tables()
{
    TrnCmdStartTables t{
        {
            rec(-0.65f, 0x4000, 0.65f, 0xC000),  // 0
            rec(-0.65f, 0x4000, 0.65f, 0xC000),  // 1
            rec(-0.65f, 0x4000, 0.65f, 0x8000),  // 2
            rec(-0.65f, 0x4000, 0.65f, 0x0000),  // 3
            rec(-0.6f, 0x4000, 0.6f, 0x4000),    // 4
            rec(-0.6f, 0xC000, 0.6f, 0xC000),    // 5
            rec(-0.65f, 0xC000, 0.65f, 0xC000),  // 6
            rec(-2.2f, 0x4000, 2.2f, 0xC000),    // 7
            rec(-4.0f, 0xC000, -2.8f, 0xC000),   // 8
            rec(3.1f, 0x4000, 4.5f, 0xC000),     // 9
            rec(-4.5f, 0x4000, -3.2f, 0xC000),   // 10
            rec(2.2f, 0x4000, 3.6f, 0xC000),     // 11
            rec(2.2f, 0x4000, 3.6f, 0x4000),     // 12
            rec(-0.65f, 0x4000, 0.65f, 0xC000),  // 13
            rec(-0.5f, 0xC000, 0.5f, 0xC000),    // 14
            rec(-0.85f, 0x4000, 0.85f, 0xC000),  // 15
            rec(-0.82f, 0xC000, 0.82f, 0xC000),  // 16
            rec(-0.85f, 0x0000, 0.85f, 0xC000),  // 17
            rec(-0.85f, 0x8000, 0.85f, 0xC000),  // 18
            rec(-1.0f, 0x4000, 1.0f, 0xC000),    // 19
            rec(-0.82f, 0xC000, 0.82f, 0xC000),  // 20
            rec(-0.85f, 0x0000, 0.85f, 0xC000),  // 21
            rec(-0.85f, 0x8000, 0.85f, 0xC000),  // 22
            rec(-1.02f, 0x4000, 1.02f, 0xC000),  // 23
            rec(-0.82f, 0x4000, 0.82f, 0x4000),  // 24
            rec(-0.85f, 0x4000, 0.85f, 0x8000),  // 25
            rec(-0.85f, 0x4000, 0.85f, 0x0000),  // 26
            rec(-1.0f, 0x4000, 1.0f, 0x4000),    // 27
            rec(-0.82f, 0x4000, 0.82f, 0xC000),  // 28
            rec(-0.85f, 0x4000, 0.85f, 0x8000),  // 29
            rec(-0.85f, 0x4000, 0.85f, 0x0000),  // 30
            rec(-1.6f, 0x4000, 1.6f, 0xC000),    // 31
            rec(-2.0f, 0x4000, 2.0f, 0xC000),    // 32
            rec(-0.87f, 0x4000, 0.87f, 0xC000),  // 33
            rec(-0.87f, 0x4000, 0.87f, 0x4000),  // 34
        },
        {},
    };
    // Table B: table A with rows 8 to 12 standing 1.0 further out.
    for (int32_t i = 0; i < kTrnCmdSituationCount; ++i) t.b[i] = t.a[i];
    // These rows overwrite what the loop has just copied, so they must come after it. Each pair
    // moves as a whole and keeps its gap and angles: row 8 goes from -4.0 and -2.8 to -5.0 and
    // -3.8, still 1.2 apart.
    t.b[8] = rec(-5.0f, 0xC000, -3.8f, 0xC000);
    t.b[9] = rec(4.1f, 0x4000, 5.5f, 0xC000);
    t.b[10] = rec(-5.5f, 0x4000, -4.2f, 0xC000);
    t.b[11] = rec(3.2f, 0x4000, 4.6f, 0xC000);
    t.b[12] = rec(3.2f, 0x4000, 4.6f, 0x4000);
    return t;
}

void mirror(TrnCmdStartPoint& point)
{
    point.x = -point.x;
    // The mask keeps the angle within 16 bits although the field has 32: 0xC000 + 0x8000 is
    // 0x14000 and becomes 0x4000. Mirroring twice gives the starting point back.
    point.angle = (point.angle + 0x8000u) & 0xFFFFu;
}

}  // namespace

// A constexpr variable would by itself be local to this source; the extern declaration in the
// header gives it external linkage.
constexpr TrnCmdStartTables trncmd_start_tables = build_tables();

bool trncmd_start_record(int32_t situation, int32_t stage_number, int32_t position_choice, bool demo,
                         TrnCmdStartRecord* out)
{
    // The unsigned cast lets one comparison cover both ends, since -1 becomes a very large number.
    if (static_cast<uint32_t>(situation) >= static_cast<uint32_t>(kTrnCmdSituationCount)) return false;
    const bool table_b = stage_number == kTrnCmdTableBStage;
    TrnCmdStartRecord record = (table_b ? trncmd_start_tables.b : trncmd_start_tables.a)[situation];
    bool mirrored = position_choice == 1 && !demo;
    // On stage 11 the plain choice is therefore the mirrored one: row 8 with choice 0 puts the
    // player at 5.0 with angle 0x4000, while choice 1 without a demonstration leaves -5.0 and
    // 0xC000.
    if (table_b) mirrored = !mirrored;
    if (mirrored) {
        mirror(record.player);
        mirror(record.partner);
    }
    *out = record;
    return true;
}
