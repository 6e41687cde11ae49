// The text form of an AI file: "#AIFTEXT", then the learned data of a brain as key/value pairs.
#pragma once

#include <cstdint>

#include <string>
#include <vector>

class Properties;
struct AiBrain;
struct AiCounterMoves;
struct AiGuardPairs;
struct AiLearnedMemory;
struct AiMovePairs;
struct AiReservedPair;
struct AiRisingPair;
struct AiRisingRecord;
struct AiThreeWay;
struct AiThrowEscapes;
struct AI_AIAttackData;

void ai_file_read_text(AiBrain* brain, Properties* properties);
// What the reader can tell of a text loaded from the file at `path`: keys of no pattern of the
// file (a key name damaged, a line cut inside its key) and values its parsers do not read whole
// (a number with other characters or none, a list piece that is no number or lacks its partner,
// a condition string with characters other than 0 and 1). One line naming the file and the
// first of each when there are any; the pairs are read all the same, an unknown key not at all.
// Another version is the reader's own line.
void ai_file_check_text(Properties* properties, const std::string& path);
void ai_file_write_text(const AiBrain* brain, Properties* properties);

// The section operations, one reader and one writer per block. A reader fills its block from its
// keys (a missing key reads 0); the stand tables and attack lists read and write the stances
// below the stance count only.
void ai_text_read_stnd(AiLearnedMemory* learned, Properties* properties, int32_t stances);
void ai_text_write_stnd(const AiLearnedMemory& learned, Properties* properties, int32_t stances);
void ai_text_read_atak(AiLearnedMemory* learned, Properties* properties, int32_t stances);
void ai_text_write_atak(const AiLearnedMemory& learned, Properties* properties, int32_t stances);
void ai_text_read_defs(AiGuardPairs* block, Properties* properties);
void ai_text_write_defs(const AiGuardPairs& block, Properties* properties);
void ai_text_read_nuke(AiThrowEscapes* block, Properties* properties);
void ai_text_write_nuke(const AiThrowEscapes& block, Properties* properties);
void ai_text_read_ukmi(AiRisingPair* block, Properties* properties);
void ai_text_write_ukmi(const AiRisingPair& block, Properties* properties);
void ai_text_read_rise(AiThreeWay* block, Properties* properties);
void ai_text_write_rise(const AiThreeWay& block, Properties* properties);
void ai_text_read_hinp(AiMovePairs* block, Properties* properties);
void ai_text_write_hinp(const AiMovePairs& block, Properties* properties);
void ai_text_read_rpwk(AiRisingRecord* block, Properties* properties);
void ai_text_write_rpwk(const AiRisingRecord& block, Properties* properties);
void ai_text_read_cancel(AiReservedPair* pairs, Properties* properties);
void ai_text_write_cancel(const AiReservedPair* pairs, Properties* properties);
// The "ai_intr" group: ai_intr.{k}.count_none, .count_down and .count_jump for k 0 to 13, the
// three counters of each counter-move slot. AI files carry no such keys: neither file operation
// calls these two.
void ai_text_read_intr(AiCounterMoves* block, Properties* properties);
void ai_text_write_intr(const AiCounterMoves& block, Properties* properties);
// One list element under a prefix: prefix + "index" and prefix + "count" (the reader appends it).
void ai_text_read_entry(Properties* properties, const std::string& prefix, std::vector<AI_AIAttackData>* list);
void ai_text_write_entry(Properties* properties, const std::string& prefix, const AI_AIAttackData& element);
