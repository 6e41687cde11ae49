// The learned-AI data record: a fixed 30892-byte little-endian image of what a brain has learned,
// read and written by offset.
#pragma once

#include <cstddef>
#include <cstdint>

struct AiBrain;

constexpr uint32_t kAiDataVersion = 0x10050700;
constexpr int32_t kAiDataRecordSize = 30892;

// Offsets of the record's blocks.
namespace ai_rec {
constexpr size_t kChara = 4, kStances = 5, kStkm = 6, kRounds = 9;
constexpr size_t kCombos = 32, kComboSize = 476, kComboCount = 48;
constexpr size_t kStand0 = 22880, kStand1 = 23566, kStand2 = 24252, kStand3 = 24350, kDCount = 24448, kDpCount = 24546;
constexpr size_t kNear = 24644, kFar = 29572, kRpFr = 30276, kRpBk = 30308, kEx = 30340, kCancelList = 30596;
constexpr size_t kCounterSuccess = 30628, kGuardTa = 30632, kGuardSy = 30634, kDamageMid = 30636, kDamageLow = 30638;
constexpr size_t kNuke = 30640, kMiss = 30654, kUkemi = 30668, kNoUkemi = 30670, kRise = 30672, kHinp = 30680;
constexpr size_t kFrLen = 30808, kBkLen = 30812, kFrCount = 30816, kBkCount = 30822, kCancel = 30828;
}  // namespace ai_rec

// One brain's learned data as the byte image in which it travels (AI files, the game's record
// blocks); its fields are read and written by the offsets above.
struct AiDataRecord {
    uint8_t bytes[kAiDataRecordSize];
};
static_assert(sizeof(AiDataRecord) == 30892);

int32_t ai_data_record_size();
// The default markers of a record's body: empty attack slots, unused move-pair and reserved
// entries; every other byte is left as it is.
void ai_data_record_clear(void* record);
// Fills a record from a brain; without a fighter, flag set: character 21 and seven stances,
// flag clear: the default character (21 taken as 0) and one stance.
bool ai_data_serialize(const AiBrain* brain, void* record, int32_t flag, int32_t default_chara);
// Enough rounds against characters with an AI row (a null record or a wrong version has none).
bool ai_data_has_experience(const void* record);
// The rating of a record; -1.0 without experience.
float ai_data_ratios(const void* record);
bool ai_data_knows_chara(const void* record, int32_t chara);
uint32_t ai_data_check_version(const void* record);
bool ai_data_import(void* destination, const void* source, int32_t size, int32_t chara);
// The module's static record, set up with the default markers at load.
void* ai_data_static_record();
