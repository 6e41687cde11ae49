// The four backup records (little-endian byte images, the layouts of the backup blocks): the
// settings word, the closing times, the calibration and the miscellaneous record with the play
// statistics. Global for the whole run; zero until load_backup_records.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kPrimaryDataVersion = 0x06101212;
constexpr uint32_t kPrimaryDataOldVersion = 0x06031522;
constexpr uint32_t kMiscDataVersion = 0x10051120;
// The oldest MiscData whose settings bytes and extension block are kept.
constexpr uint32_t kMiscDataKeepVersion = 0x05102817;

struct PrimaryData {
    uint32_t version;
    int32_t reserved;
    uint64_t settings;
};
static_assert(sizeof(PrimaryData) == 16);
static_assert(offsetof(PrimaryData, reserved) == 4);
static_assert(offsetof(PrimaryData, settings) == 8);

struct CloseTime {
    uint8_t hour;
    uint8_t minute;
};

struct CloseData {
    uint8_t mode;
    int8_t offset_minutes;
    uint16_t reserved;
    CloseTime times[8];
};
static_assert(sizeof(CloseData) == 20);
static_assert(offsetof(CloseData, offset_minutes) == 1);
static_assert(offsetof(CloseData, reserved) == 2);
static_assert(offsetof(CloseData, times) == 4);

struct CalibData {
    uint8_t bytes[40];
};
static_assert(sizeof(CalibData) == 40);

// Per character id: plays, costumes, maxima, best time and score with their players' names.
struct CharacterRecord {
    int32_t chara;
    uint32_t plays;
    uint32_t costume_plays[6];
    uint32_t reserved[2];
    uint32_t fighter_maxima[4];
    uint32_t best_time;
    uint32_t best_score;
    uint32_t score_buckets[9];
    uint32_t reserved2;
    char best_time_name[256];
    char best_score_name[256];
};
static_assert(sizeof(CharacterRecord) == 616);
static_assert(offsetof(CharacterRecord, plays) == 4);
static_assert(offsetof(CharacterRecord, costume_plays) == 8);
static_assert(offsetof(CharacterRecord, fighter_maxima) == 40);
static_assert(offsetof(CharacterRecord, best_time) == 56);
static_assert(offsetof(CharacterRecord, best_score) == 60);
static_assert(offsetof(CharacterRecord, score_buckets) == 64);
static_assert(offsetof(CharacterRecord, best_time_name) == 104);
static_assert(offsetof(CharacterRecord, best_score_name) == 360);

struct StageRow {
    uint32_t stage;
    uint32_t games;
    uint32_t reserved;
    uint32_t events;
    uint32_t sudden_death_games;
    uint32_t events_kind_3_6;
};
static_assert(sizeof(StageRow) == 24);
static_assert(offsetof(StageRow, events) == 12);

struct VersusRow {
    uint32_t chara;
    uint32_t games;
    uint32_t best_streak;
    uint32_t wins_over[24];
};
static_assert(sizeof(VersusRow) == 108);
static_assert(offsetof(VersusRow, wins_over) == 12);

struct BestEntry {
    int32_t chara;
    uint32_t value;  // signed in the best-score table
    char name[64];
};
static_assert(sizeof(BestEntry) == 72);
static_assert(offsetof(BestEntry, name) == 8);

// A {count, total, longest, shortest} record of lengths in seconds.
struct LengthStats {
    uint32_t count;
    uint32_t total;
    uint32_t longest;
    uint32_t shortest;
};
static_assert(sizeof(LengthStats) == 16);

struct CoursePair {
    uint32_t plays;
    uint32_t first_plays;
};
static_assert(sizeof(CoursePair) == 8);

struct CourseRow {
    uint32_t plays;
    uint32_t first_plays;
    uint32_t final_ends_by_stage[11];
    uint32_t first_plays_by_stage[11];
    uint32_t by_end_kind[4];
};
static_assert(sizeof(CourseRow) == 112);
static_assert(offsetof(CourseRow, final_ends_by_stage) == 8);
static_assert(offsetof(CourseRow, first_plays_by_stage) == 52);
static_assert(offsetof(CourseRow, by_end_kind) == 96);

// The course results, indexed by rank class.
struct CourseResults {
    CoursePair course0[3];
    CourseRow course1[3];
};
static_assert(sizeof(CourseResults) == 360);
static_assert(offsetof(CourseResults, course1) == 24);

// The play statistics inside MiscData (offsets in the comments are MiscData's).
struct Statistics {
    uint32_t player_end_count;       // 20236
    uint32_t operating_seconds;      // 20240
    uint32_t play_seconds;           // 20244
    uint8_t reserved[16];            // 20248, kept by the statistics reset
    CharacterRecord characters[24];  // 20264
    StageRow first_stages[32];       // 35048
    uint32_t vs_game_count;          // 35816
    uint32_t vs_flag_counts[4];      // 35820
    uint32_t event_buckets[10];      // 35836
    uint8_t reserved2[44];           // 35876
    StageRow vs_stages[32];          // 35920
    LengthStats vs_length;           // 36688
    VersusRow vs_rows[24];           // 36704
    BestEntry best_wins[10];         // 39296
    BestEntry best_scores[10];       // 40016
    BestEntry best_times[10];        // 40736
    CourseResults courses;           // 41456
    uint32_t reserved3;              // 41816
};
static_assert(sizeof(Statistics) == 21584);

struct MiscData {
    uint32_t version;
    uint32_t size;
    uint8_t settings[64];
    uint8_t extension[20164];
    Statistics statistics;
};
static_assert(sizeof(MiscData) == 41820);
static_assert(offsetof(MiscData, size) == 4);
static_assert(offsetof(MiscData, settings) == 8);
static_assert(offsetof(MiscData, extension) == 72);
static_assert(offsetof(MiscData, statistics) == 20236);
static_assert(offsetof(MiscData, statistics) + offsetof(Statistics, characters) == 20264);
static_assert(offsetof(MiscData, statistics) + offsetof(Statistics, first_stages) == 35048);
static_assert(offsetof(MiscData, statistics) + offsetof(Statistics, vs_game_count) == 35816);
static_assert(offsetof(MiscData, statistics) + offsetof(Statistics, vs_flag_counts) == 35820);
static_assert(offsetof(MiscData, statistics) + offsetof(Statistics, event_buckets) == 35836);
static_assert(offsetof(MiscData, statistics) + offsetof(Statistics, reserved2) == 35876);
static_assert(offsetof(MiscData, statistics) + offsetof(Statistics, vs_stages) == 35920);
static_assert(offsetof(MiscData, statistics) + offsetof(Statistics, vs_length) == 36688);
static_assert(offsetof(MiscData, statistics) + offsetof(Statistics, vs_rows) == 36704);
static_assert(offsetof(MiscData, statistics) + offsetof(Statistics, best_wins) == 39296);
static_assert(offsetof(MiscData, statistics) + offsetof(Statistics, best_scores) == 40016);
static_assert(offsetof(MiscData, statistics) + offsetof(Statistics, best_times) == 40736);
static_assert(offsetof(MiscData, statistics) + offsetof(Statistics, courses) == 41456);
static_assert(offsetof(MiscData, statistics) + offsetof(Statistics, reserved3) == 41816);
// The card serial the card reader compares, inside the extension block.
constexpr size_t kMiscCardSerialOffset = 20196;

// The records themselves.
PrimaryData& primary_data();
CloseData& close_data();
CalibData& calib_data();
MiscData& misc_data();

// Fills the settings table, loads and checks the four records, converts or resets them and
// saves them; once at game initialisation.
void load_backup_records();
// Saves CloseData, CalibData, MiscData and PrimaryData into their blocks; the last save's result
// (the callers of the match flow ignore it).
int32_t save_backup_records();
// Every record to its defaults.
void reset_backup_records();

// Default fillers.
void reset_close_data(CloseData* data);
void reset_calib_data(CalibData* data);
// Version, size, settings bytes, zero extension block and reset statistics.
void reset_misc_data(MiscData* data);
// The 64 settings bytes {3, 6, 1, 0, 1, 1, then zero}; the extension block zero; a time value of
// 24 hours ({24, 0}) in a 16-bit value; a 64-bit value zero.
void reset_misc_settings(uint8_t* settings);
void clear_misc_extension(uint8_t* extension);
void reset_close_time(uint16_t* value);
void clear_backup_word64(uint64_t* value);
// The play statistics reset, and MiscData's version and size set.
void reset_misc_statistics(MiscData* data);

// The working record kept behind MiscData, not saved; its accessor lets the platform fill it.
struct ExtraStatistics {
    uint8_t bytes[64];
};
ExtraStatistics* get_extra_statistics();

// MiscData's header queries: byte 12; byte 20; byte 13, which start-up modes 1, 2 and 3 override
// with 0, 80 and 90; and 32.
uint8_t misc_get_byte12();
uint8_t misc_get_byte20();
uint8_t misc_get_byte13();
int32_t misc_get_fixed32();

// The time values of the closing times {hour, minute}: the hour stepped within 18..31 (32 or
// more gives 18, below 18 gives 31); the minute stepped within 0..59 (60 or more gives 0, below 0
// gives 60 plus the step); the offset stepped within -15..0 (above 0 gives -15, below -15 gives
// 0); the hour, the minute, the seconds of the time, whether the hour is 31; byte 5 of a record
// set to 1.
void close_time_step_hour(CloseTime* time, int32_t step);
void close_time_step_minute(CloseTime* time, int32_t step);
void close_step_offset(CloseData* data, int32_t step);
int32_t close_time_hour(const CloseTime* time);
int32_t close_time_minute(const CloseTime* time);
int32_t close_time_seconds(const CloseTime* time);
bool close_time_is_last_hour(const CloseTime* time);
void close_set_byte5(uint8_t* record);

// Accessors of the records' parts.
CloseData* get_close_data();
CalibData* get_calib_data();
uint8_t* get_misc_settings();
uint8_t* get_misc_extension();
Statistics* get_statistics();
CourseResults* get_course_results();
// The network setting of the MiscData record (its byte 10).
uint8_t misc_get_net_setting();

// Removes the data bank directory "ram/databank/"; the start-up mode (or its hook's result).
int32_t clear_databank();
