// The start situations of command training: where both fighters stand, and which way they
// face, when a command is practised.
#pragma once

#include <cstdint>

// One fighter's start point: position and facing (a 16-bit angle, 0x8000 a half turn, kept in a
// 32-bit field).
struct TrnCmdStartPoint {
    float x;
    float y;
    float z;
    uint32_t angle;
};
static_assert(sizeof(TrnCmdStartPoint) == 16);

// The start record of one situation: the practising player's fighter, then the partner's.
struct TrnCmdStartRecord {
    TrnCmdStartPoint player;
    TrnCmdStartPoint partner;
};
static_assert(sizeof(TrnCmdStartRecord) == 32);

constexpr int32_t kTrnCmdSituationCount = 35;
// The stage on which the situations take table B and the mirroring is inverted.
constexpr int32_t kTrnCmdTableBStage = 11;

// The two tables, indexed by the command's situation 0 to 34: `a` serves every stage but stage
// 11, `b` stage 11 (it differs from `a` only in rows 8 to 12).
struct TrnCmdStartTables {
    TrnCmdStartRecord a[kTrnCmdSituationCount];
    TrnCmdStartRecord b[kTrnCmdSituationCount];
};

extern const TrnCmdStartTables trncmd_start_tables;

// The start record of a situation as the command-training manager places the fighters: the row
// of table A, or of table B on stage 11; mirrored (both x negated, both angles turned by 0x8000)
// when the position choice is 1 and no demonstration runs, the other way round on stage 11.
// A situation outside 0 to 34 places nothing: false, `out` untouched.
bool trncmd_start_record(int32_t situation, int32_t stage_number, int32_t position_choice, bool demo,
                         TrnCmdStartRecord* out);
