// The replay trace: the byte format of one recorded versus match (header, fighter blocks, round
// records and run-length coded input streams), its writer, reader and semantic check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "arcade/src/cloth/field_coli.h"
#include "arcade/src/match/rank_params.h"

// Fixes the trace's layout as plain structs whose bytes are copied straight in and out of a
// buffer. A trace is the header block, the fighter blocks, and then for each written round its
// record followed by the fighters' padded streams. TraceData holds the split form, with the
// streams as mere locations in the parsed bytes. trace_serialize builds the bytes from a
// TraceStatus, and trace_parse goes the other way, ending with trace_validate. The asserts on
// sizes and offsets tie the structs to the format, so a moved field stops the build instead of
// changing the bytes unnoticed.
constexpr uint32_t kTraceVersion = 0x11071515u;
constexpr uint32_t kTraceHeaderSize = 3784;
// 3784 rounded up to a multiple of 32. With the fighter block at 53 * 32 and the round record at
// 11 * 32, every part starts on a 32-byte boundary.
constexpr uint32_t kTraceHeaderBlock = 3808;  // the header with its padding
constexpr uint32_t kTraceCharaSize = 1688;
constexpr uint32_t kTraceCharaBlock = 1696;  // a fighter block with its padding
constexpr uint32_t kTraceRoundSize = 352;
// trace_parse refuses a header with more rounds, which also bounds its round loop.
constexpr uint32_t kTraceRoundsMax = 10;
// The largest multiple of 32 below 2^31, so rounding an accepted size up to 32 never exceeds it.
constexpr uint32_t kTraceStreamMax = 0x7FFFFFE0u;
// Stamped into the header when recording starts and again before writing; trace_parse does not
// compare it.
constexpr int32_t kTraceFixedValue = 6000;

// A platform player block; without a platform it keeps its reset pattern.
struct TracePlayerBlock {
    int32_t value;
    uint8_t reserved_4[4];
    uint8_t values[28];
    // reset() leaves the first 52 and the last 8 bytes zero and sets the 1416 bytes between them
    // to 0xFF.
    uint8_t table[1476];

    void reset();
};
// 4 + 4 + 28 + 1476 bytes, with no hidden padding.
static_assert(sizeof(TracePlayerBlock) == 1512);
static_assert(offsetof(TracePlayerBlock, value) == 0);
static_assert(offsetof(TracePlayerBlock, values) == 8);
static_assert(offsetof(TracePlayerBlock, table) == 36);

struct TraceSideCard {
    int32_t make_video;  // the record number of a side that asked for a video, else 0
    char card_code[16];
    uint8_t reserved[8];
};
static_assert(sizeof(TraceSideCard) == 28);
static_assert(offsetof(TraceSideCard, card_code) == 4);

struct TraceHeader {
    // The three sizes are stored by set_fixed_header just before writing. trace_parse compares
    // them with the constants first, since a file with other struct sizes cannot be split with
    // this layout.
    uint32_t header_size;
    uint32_t chara_size;
    uint32_t round_size;
    // Filled in by the writer: 3808 and 5504 for two fighters. The reader walks the blocks in
    // order and does not use them.
    uint32_t chara_offset[2];
    uint32_t version;
    uint8_t fighters;
    // Holds the round limit while recording; set_fixed_header replaces it with the number of
    // rounds started, which is the count the reader loops over.
    uint8_t rounds;
    uint8_t category;
    uint8_t reserved_27;
    uint8_t network_time[36];
    int32_t highlight_score;
    uint16_t place_id;
    uint16_t place_code;
    char place_text[82];
    char card_code[16];
    uint8_t reserved_170[2];
    TraceSideCard sides[2];
    int32_t time_limit;
    // The result of TraceData::total_frames() at writing time; trace_validate recomputes the sum
    // and refuses a difference.
    int32_t total_frames;
    // Counted in total_frames although no input stream stands behind these frames.
    int32_t auth_frames;
    uint16_t life[2];
    uint8_t stage;
    uint8_t rounds_to_win;
    uint8_t player_side;
    uint8_t special_kind;
    uint8_t stage_variant;
    uint8_t winner;
    uint8_t win_variant;
    uint8_t standard_vs;
    uint8_t match_value;
    uint8_t no_dan;
    uint8_t reserved_254[2];
    uint32_t match_flags;
    uint32_t kot_flags;
    uint32_t result_flags;
    uint8_t reserved_268[4];
    uint8_t item_owner_enabled;
    uint8_t item_owner_player;
    uint8_t item_owner_flag;
    uint8_t music_kind;
    uint8_t side_parity;
    uint8_t kot_npc_type;
    uint16_t kot_enemy_index;
    int32_t win_pose;
    int32_t fixed_value;
    uint8_t reserved_288[12];
    // Covers the round records and streams up to the end of the trace. The header and the fighter
    // blocks lie outside the range, so a change there goes unnoticed by this check.
    uint32_t crc;
    // The whole length with all padding. It has to equal the length given to trace_parse, so extra
    // bytes at the end are refused.
    int32_t file_size;
    uint8_t highlight[32];
    uint8_t comeback[24];
    // Comes from another header: if its size changes from 316 bytes, the offset asserts below
    // fail.
    RankParams rank_params;
    int32_t pick_rank_id;
    int32_t pick_rank_score;
    // Two blocks of 1512 bytes take 688 to 3711, right up to match_block.
    TracePlayerBlock player_blocks[2];
    uint8_t match_block[36];
    uint8_t match_block_result;
    uint8_t side_flag_a;
    uint8_t side_flag_b[2];
    int32_t rank_id[2];
    int32_t value_b[2];
    uint8_t reserved_3768[16];
};
// Copies between struct and buffer are plain memcpy calls, so numbers are stored in the platform's
// own byte order and at exactly these offsets.
static_assert(sizeof(TraceHeader) == kTraceHeaderSize);
static_assert(offsetof(TraceHeader, header_size) == 0);
static_assert(offsetof(TraceHeader, chara_size) == 4);
static_assert(offsetof(TraceHeader, round_size) == 8);
static_assert(offsetof(TraceHeader, chara_offset) == 12);
static_assert(offsetof(TraceHeader, version) == 20);
static_assert(offsetof(TraceHeader, fighters) == 24);
static_assert(offsetof(TraceHeader, rounds) == 25);
static_assert(offsetof(TraceHeader, category) == 26);
static_assert(offsetof(TraceHeader, network_time) == 28);
static_assert(offsetof(TraceHeader, highlight_score) == 64);
static_assert(offsetof(TraceHeader, place_id) == 68);
static_assert(offsetof(TraceHeader, place_code) == 70);
static_assert(offsetof(TraceHeader, place_text) == 72);
static_assert(offsetof(TraceHeader, card_code) == 154);
static_assert(offsetof(TraceHeader, sides) == 172);
static_assert(offsetof(TraceHeader, time_limit) == 228);
static_assert(offsetof(TraceHeader, total_frames) == 232);
static_assert(offsetof(TraceHeader, auth_frames) == 236);
static_assert(offsetof(TraceHeader, life) == 240);
static_assert(offsetof(TraceHeader, stage) == 244);
static_assert(offsetof(TraceHeader, rounds_to_win) == 245);
static_assert(offsetof(TraceHeader, player_side) == 246);
static_assert(offsetof(TraceHeader, special_kind) == 247);
static_assert(offsetof(TraceHeader, stage_variant) == 248);
static_assert(offsetof(TraceHeader, winner) == 249);
static_assert(offsetof(TraceHeader, win_variant) == 250);
static_assert(offsetof(TraceHeader, standard_vs) == 251);
static_assert(offsetof(TraceHeader, match_value) == 252);
static_assert(offsetof(TraceHeader, no_dan) == 253);
static_assert(offsetof(TraceHeader, match_flags) == 256);
static_assert(offsetof(TraceHeader, kot_flags) == 260);
static_assert(offsetof(TraceHeader, result_flags) == 264);
static_assert(offsetof(TraceHeader, item_owner_enabled) == 272);
static_assert(offsetof(TraceHeader, item_owner_player) == 273);
static_assert(offsetof(TraceHeader, item_owner_flag) == 274);
static_assert(offsetof(TraceHeader, music_kind) == 275);
static_assert(offsetof(TraceHeader, side_parity) == 276);
static_assert(offsetof(TraceHeader, kot_npc_type) == 277);
static_assert(offsetof(TraceHeader, kot_enemy_index) == 278);
static_assert(offsetof(TraceHeader, win_pose) == 280);
static_assert(offsetof(TraceHeader, fixed_value) == 284);
static_assert(offsetof(TraceHeader, crc) == 300);
static_assert(offsetof(TraceHeader, file_size) == 304);
static_assert(offsetof(TraceHeader, highlight) == 308);
static_assert(offsetof(TraceHeader, comeback) == 340);
static_assert(offsetof(TraceHeader, rank_params) == 364);
static_assert(offsetof(TraceHeader, pick_rank_id) == 680);
static_assert(offsetof(TraceHeader, pick_rank_score) == 684);
static_assert(offsetof(TraceHeader, player_blocks) == 688);
static_assert(offsetof(TraceHeader, match_block) == 3712);
static_assert(offsetof(TraceHeader, match_block_result) == 3748);
static_assert(offsetof(TraceHeader, side_flag_a) == 3749);
static_assert(offsetof(TraceHeader, side_flag_b) == 3750);
static_assert(offsetof(TraceHeader, rank_id) == 3752);
static_assert(offsetof(TraceHeader, value_b) == 3760);

// Match flags (header offset 256) and result flags (264).
constexpr uint32_t kTraceSamePlayer = 1u << 0;
// Has the same bit as kTraceResultExcluded, but in another word: this one is tested in
// match_flags, the other in result_flags.
constexpr uint32_t kTraceTeamBattle = 1u << 1;
constexpr uint32_t kTraceResultExcluded = 1u << 1;
constexpr uint32_t kTraceReadBack = 1u << 2;

// One fighter's block; the player record is kept as its bytes.
struct TraceCharaData {
    // trace_validate accepts 0 to 20 here and 0 to 9 for the costume.
    uint8_t chara;
    uint8_t costume;
    uint8_t color;
    uint8_t start_kind;
    uint8_t entry_variant;
    uint8_t round_wins;
    uint8_t reward_b;
    uint8_t dan_result;
    int32_t reward_a;
    int32_t win_streak;
    uint8_t match_option;
    uint8_t player_flag;
    uint8_t reserved_18[2];
    int32_t player_value;
    uint8_t result_byte;
    uint8_t reserved_25[3];
    int32_t result_value;
    int32_t pupil_id;
    char pupil_name[31];
    // Starts at the odd offset 67; char arrays need no alignment, so nothing is inserted before
    // it.
    char pupil_text[121];
    uint8_t pupil_bytes[2];
    uint8_t reserved_190[26];
    uint8_t player_record[1440];
    uint8_t reserved_1656[32];

    // The has-card flag and the dan value inside the player record's bytes.
    bool has_card() const { return player_record[1] != 0; }
    // Byte 279 of the record is byte 495 of the fighter block (216 + 279). Both accessors depend
    // on the record's inner layout, which no assert here covers.
    uint8_t record_dan() const { return player_record[279]; }
};
static_assert(sizeof(TraceCharaData) == kTraceCharaSize);
static_assert(offsetof(TraceCharaData, chara) == 0);
static_assert(offsetof(TraceCharaData, costume) == 1);
static_assert(offsetof(TraceCharaData, color) == 2);
static_assert(offsetof(TraceCharaData, start_kind) == 3);
static_assert(offsetof(TraceCharaData, entry_variant) == 4);
static_assert(offsetof(TraceCharaData, round_wins) == 5);
static_assert(offsetof(TraceCharaData, reward_b) == 6);
static_assert(offsetof(TraceCharaData, dan_result) == 7);
static_assert(offsetof(TraceCharaData, reward_a) == 8);
static_assert(offsetof(TraceCharaData, win_streak) == 12);
static_assert(offsetof(TraceCharaData, match_option) == 16);
static_assert(offsetof(TraceCharaData, player_flag) == 17);
static_assert(offsetof(TraceCharaData, player_value) == 20);
static_assert(offsetof(TraceCharaData, result_byte) == 24);
static_assert(offsetof(TraceCharaData, result_value) == 28);
static_assert(offsetof(TraceCharaData, pupil_id) == 32);
static_assert(offsetof(TraceCharaData, pupil_name) == 36);
static_assert(offsetof(TraceCharaData, pupil_text) == 67);
static_assert(offsetof(TraceCharaData, pupil_bytes) == 188);
static_assert(offsetof(TraceCharaData, player_record) == 216);

struct TraceRoundData {
    // Counts from 1, with 1 to 10 accepted, whereas get_round() takes an index from 0.
    uint8_t round_number;
    // trace_select_last_round steps back over a final round that has this set.
    uint8_t sudden_death;
    uint8_t wins[2];
    // One entry per fighter, stored by the writer as the padded size: a 100-byte stream is entered
    // as 128. Zero is refused when reading.
    uint32_t stream_size[2];
    uint32_t seed;
    int32_t fight_frames;
    int32_t match_clock;
    // Taken from the fighters' units by trace_serialize, so a value set earlier is overwritten for
    // a round that gets written.
    uint32_t frames;
    uint32_t replay_length;
    uint8_t winner;
    uint8_t drink[2];
    uint8_t talked[2];
    uint8_t reserved_37;
    int16_t camera_pattern;
    // Runs from offset 40 to 319; a change to the wall count or to FieldWallState breaks the size
    // assert.
    FieldWallState field_state[kFieldWallCount];
    uint8_t reserved_320[32];
};
static_assert(sizeof(TraceRoundData) == kTraceRoundSize);
static_assert(offsetof(TraceRoundData, round_number) == 0);
static_assert(offsetof(TraceRoundData, sudden_death) == 1);
static_assert(offsetof(TraceRoundData, wins) == 2);
static_assert(offsetof(TraceRoundData, stream_size) == 4);
static_assert(offsetof(TraceRoundData, seed) == 12);
static_assert(offsetof(TraceRoundData, fight_frames) == 16);
static_assert(offsetof(TraceRoundData, match_clock) == 20);
static_assert(offsetof(TraceRoundData, frames) == 24);
static_assert(offsetof(TraceRoundData, replay_length) == 28);
static_assert(offsetof(TraceRoundData, winner) == 32);
static_assert(offsetof(TraceRoundData, drink) == 33);
static_assert(offsetof(TraceRoundData, talked) == 35);
static_assert(offsetof(TraceRoundData, camera_pattern) == 38);
static_assert(offsetof(TraceRoundData, field_state) == 40);

// Where a parsed fighter stream lies in the parsed buffer.
struct TraceStream {
    // Not owned. It is valid as long as the buffer given to trace_parse stays in place.
    const uint8_t* data;
    uint32_t size;
};

class TraceData {
public:
    // The header's plain fields have no initialisers, so without clear() they would start
    // undefined.
    TraceData() { clear(); }
    ~TraceData() = default;

    // The reset header (zero apart from the rank fields and the player blocks) and empty lists.
    void clear();
    void assign(const TraceData& other);
    // Null for a negative or too large index.
    TraceRoundData* get_round(int32_t index);
    const TraceRoundData* get_round(int32_t index) const;
    // The authored-scene frames plus every round's recorded and short-replay frames, in 64 bits.
    int64_t total_frames() const;

    TraceHeader header;
    std::vector<TraceCharaData> charas;
    // The index is also the key of the round's unit in each TraceRobInfo; the writer pairs record
    // and stream through it.
    std::vector<TraceRoundData> rounds;
    // Filled by trace_parse in file order, so the stream of fighter f in round r is entry r * 2 +
    // f.
    std::vector<TraceStream> streams;
};

class TraceStatus;

// The byte length of the trace, 0 on failure; without a buffer only the length (and the
// header's writer fields) are computed.
uint32_t trace_serialize(TraceStatus* status, uint8_t* buffer, uint32_t capacity);
// Clears the destination, checks and splits the buffer; the stream list points into it.
bool trace_parse(TraceData* data, const void* buffer, int64_t length);
bool trace_parse_data(TraceData* data, const void* buffer, int64_t length);
// Checks ranges and the frame total, not the bytes. It needs exactly two fighter blocks, while an
// empty round list can pass.
bool trace_validate(const TraceData* data);
// CRC-32 of the bytes from the start position to the length; 0 for null or an empty range.
uint32_t trace_crc(const void* bytes, int64_t length, int64_t start);
