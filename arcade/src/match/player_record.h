// The game's record of one player: what the player's card holds, plus the few values only the
// game sets. The record is copied byte for byte into replay traces, so its layout is fixed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arcade/src/match/item_counters.h"

// A dated item or title slot.
struct DatedSlot {
    // The item fills bytes 0 and 1, and the six named padding bytes carry the time to its 8-byte
    // boundary. The seven at the end round the slot up to a multiple of 8, so slots follow each
    // other in an array without a gap.
    int16_t item;
    uint8_t pad_2[6];
    int64_t time;
    uint8_t flag;
    uint8_t pad_17[7];
};
// This size is the stride of dated_slots: ten slots take 240 bytes, from offset 744 to 984, where
// colour_variant begins.
static_assert(sizeof(DatedSlot) == 24);
static_assert(offsetof(DatedSlot, item) == 0);
static_assert(offsetof(DatedSlot, time) == 8);
static_assert(offsetof(DatedSlot, flag) == 16);

// A dated flag.
struct DatedFlag {
    // One byte of flag takes up eight, because the time after it needs 8-byte alignment.
    uint8_t flag;
    uint8_t pad_1[7];
    int64_t time;
};
// Five of these fill 1120 to 1200 in the record and three fill 1248 to 1296, so a larger flag
// entry would move everything behind dated_flags_a.
static_assert(sizeof(DatedFlag) == 16);
static_assert(offsetof(DatedFlag, flag) == 0);
static_assert(offsetof(DatedFlag, time) == 8);

// Held by value inside PlayerRecord, so its size and inner offsets are part of the record's fixed
// layout. reset writes its members one at a time and leaves the padding as it was.
struct RecordProfileBlock {
    int16_t value_a;
    uint8_t pad_2[2];
    uint32_t value_b;
    uint8_t value_c;
    uint8_t pad_9[7];
    // Nine bytes are used before the padding, and seven more bring this to offset 16. It is -1
    // only during construction; reset gives it the default time.
    int64_t time;
    uint8_t value_d;
    uint8_t value_e;
    uint8_t pad_26[2];
    uint32_t value_f;
    uint8_t values_g[5];
    uint8_t pad_37[3];
};
// The members end at byte 37, and the last three padding bytes complete 40, a multiple of the
// 8-byte alignment the time demands.
static_assert(sizeof(RecordProfileBlock) == 40);
static_assert(offsetof(RecordProfileBlock, value_a) == 0);
static_assert(offsetof(RecordProfileBlock, value_b) == 4);
static_assert(offsetof(RecordProfileBlock, value_c) == 8);
static_assert(offsetof(RecordProfileBlock, time) == 16);
static_assert(offsetof(RecordProfileBlock, value_d) == 24);
static_assert(offsetof(RecordProfileBlock, value_e) == 25);
static_assert(offsetof(RecordProfileBlock, value_f) == 28);
static_assert(offsetof(RecordProfileBlock, values_g) == 32);

// Counted in ids, not bytes. It sets both the length of an equipment row and the number of ids the
// list functions copy or clear, so the two stay in step; changing it moves every field after
// equipment.
constexpr int32_t kItemIdListLength = 24;
// Read as a set with one bit per item, this count needs 32 words of 64 bits: 31 words give 1984
// bits, 32 give 2048.
constexpr int32_t kOwnedItemCount = 2000;
// Enemy ids 0 to 150 of the team-battle sets.
constexpr int32_t kKotSetBits = 151;
// Two words would hold only 128 bits; three hold 192. Bits 151 to 191 are left over, and
// kot_set_add never sets them.
constexpr int32_t kKotSetWords = 3;

// A flat block of 1440 bytes that is zeroed and copied as raw memory, so its members must stay
// plain values: no pointers to owned data, no virtual functions. Each gap is a named pad member
// whose number is its offset, which leaves the compiler no padding of its own to insert. Text
// fields include their terminator in the array size.
class PlayerRecord {
public:
    // Every field zero, every time -1, the slots and dated flags at their defaults, then reset.
    PlayerRecord();
    // The card-less defaults.
    void reset();
    // Copies every field; texts through a bounded copy that always terminates.
    void assign(const PlayerRecord& other);

    uint8_t profile_opponent;
    uint8_t has_card;
    uint8_t reserved_2;
    uint8_t promoted;
    uint8_t demoted;
    // Holds 20 bytes of text and the terminator. The odd start at offset 5 is fine because char
    // needs no alignment.
    char card_text_a[21];
    char card_text_b[11];
    uint8_t card_flag_a;
    int16_t card_value_a;
    uint32_t player_id_a;
    uint8_t pad_44[4];
    // The one time reset does not write: it is -1 after construction and keeps its value when a
    // used record is reset.
    int64_t card_time_a;
    uint32_t player_id_b;
    // Four characters and the terminator; card_text_f and card_text_g have the same size, and
    // their default "FFFF" fills it exactly.
    char card_text_c[5];
    uint8_t card_value_b;
    uint8_t pad_66[6];
    int64_t card_time_b;
    uint8_t card_value_c;
    uint8_t pad_81;
    int16_t card_value_d;
    uint8_t reserved_84;
    uint8_t card_flags[3];
    uint8_t small_flag;
    // Room for 30 bytes. With UTF-8 literals the card-less default takes 19 of them, as each
    // full-width letter needs three bytes and the hyphen one.
    char name[31];
    int64_t name_time;
    uint8_t card_flag_b;
    char card_text_d[40];
    char card_text_e[40];
    uint8_t pad_209[7];
    int64_t card_time_c;
    int16_t card_value_e;
    uint8_t last_round_wins;
    uint8_t last_opponent_round_wins;
    // The four card pairs and the first byte of card value F.
    ItemCounters item_counters;
    // The counters before it end at 261, so ItemCounters has to be exactly 33 bytes long. These
    // three bytes are zeroed at construction only; reset leaves them alone.
    uint8_t card_value_f_rest[3];
    // This and the next byte default to 255, unlike the neighbouring value i, which defaults to 0.
    uint8_t card_value_g;
    uint8_t card_value_h;
    uint8_t card_value_i;
    uint8_t pad_267;
    int16_t card_value_j;
    char card_text_f[5];
    uint8_t card_flag_c;
    // The only one of the card flags whose default is 1; a record that has merely been zeroed
    // therefore differs from a reset one.
    uint8_t card_flag_d;
    uint8_t card_flag_e;
    uint8_t character;
    uint8_t dan;
    // Signed 16 bits, so the largest value is 32767; a sum computed as int has to be limited
    // before it is stored here.
    int16_t experience;
    int16_t experience_range;
    uint8_t win_chain;
    uint8_t loss_chain;
    uint8_t promotion_chance;
    uint8_t demotion_risk;
    uint32_t wins;
    uint32_t losses;
    uint32_t counters[4];
    uint16_t best_win_streak;
    uint8_t pad_314[2];
    uint32_t best_score;
    int64_t best_score_time;
    uint32_t result_history;
    uint8_t card_values_k[2];
    uint8_t card_value_pairs[2][3];
    uint8_t pad_340[4];
    int64_t card_time_d;
    // The 32 words take 256 bytes, offsets 352 to 608. reset clears them all.
    uint64_t owned_items[32];
    // Defaults to 0 and 1, so the two entries differ in a reset record.
    uint8_t colour_costume[2];
    // Two rows of 24 ids, 96 bytes in total. Each row fits copy_item_id_list and
    // clear_item_id_list. reset does not touch the rows, so a caller who wants them empty has to
    // clear them separately.
    uint16_t equipment[2][kItemIdListLength];
    uint8_t pad_706[6];
    int64_t card_times_e[4];
    // reset_dated_slots writes exactly ten entries, so this array must not become shorter than
    // that.
    DatedSlot dated_slots[10];
    uint8_t colour_variant;
    char card_text_g[5];
    uint8_t pad_990[2];
    int64_t card_time_f;
    uint32_t card_value_l;
    char team_text[31];
    uint8_t team_flag;
    uint8_t card_values_m[2];
    uint8_t pad_1038[2];
    // Zero after construction and not written by reset. It keeps its place so that the offsets
    // after it hold.
    int32_t reserved_1040;
    uint8_t card_value_n;
    uint8_t pad_1045[3];
    // Signed, since its default is -1, whereas zeroed memory would read 0.
    int32_t card_value_o;
    uint8_t pad_1052[4];
    int64_t card_time_g;
    uint32_t card_value_p;
    uint8_t card_values_q[4];
    uint32_t card_values_r[4];
    uint8_t card_value_s;
    // Eight bytes to match fill_bytes8, which has no length parameter.
    uint8_t card_bytes[8];
    uint8_t pad_1097;
    // Eight 16-bit values; a stored value wraps to 0 after 65535 unless the code that adds to it
    // limits the sum. reset clears them together with the count that follows.
    uint16_t play_statistics[8];
    uint8_t play_statistics_count;
    uint8_t pad_1115[5];
    DatedFlag dated_flags_a[5];
    char card_text_h[46];
    uint8_t card_value_t;
    uint8_t pad_1247;
    // The length three is built into reset_dated_flags. The five-entry list above cannot be reset
    // fully through that function.
    DatedFlag dated_flags_b[3];
    uint8_t stage_reached;
    uint8_t pad_1297[7];
    int64_t last_play_time;
    uint16_t team_battle_count;
    // Starts at 255 after a reset, not at 0 like the count before it.
    uint8_t team_battle_state;
    uint8_t pad_1315[5];
    // Laid out for kot_set_test and kot_set_add: id 0 is bit 0 of the first word, and id 64 is bit
    // 0 of the second. The next array has the same form, so one id addresses the same bit in both.
    uint64_t team_battle_defeated[kKotSetWords];
    uint64_t team_battle_cleared[kKotSetWords];
    uint8_t team_battle_levels[8];
    uint8_t team_battle_marks[3];
    uint8_t team_opponent;
    int16_t card_values_u[4];
    uint8_t pad_1388[4];
    // Its 8-byte alignment is the reason for the four padding bytes before it: 1388 becomes 1392.
    RecordProfileBlock profile_block;
    uint16_t current_win_streak;
    uint8_t team_battle_result_marks[3];
    // Keeps card_value_v on an even offset, 1438. The record then ends at 1440, a multiple of 8,
    // with no padding at the end.
    uint8_t reserved_1437;
    int16_t card_value_v;
};

// These checks stop the build when a change moves a field. A new field can only take over padding
// or reserved bytes; for example, one byte at offset 81 can be used without shifting card_value_d
// at 82. Anything larger than its gap moves the fields behind it and changes the bytes in a replay
// trace.
static_assert(sizeof(PlayerRecord) == 1440);
static_assert(offsetof(PlayerRecord, profile_opponent) == 0);
static_assert(offsetof(PlayerRecord, has_card) == 1);
static_assert(offsetof(PlayerRecord, reserved_2) == 2);
static_assert(offsetof(PlayerRecord, promoted) == 3);
static_assert(offsetof(PlayerRecord, demoted) == 4);
static_assert(offsetof(PlayerRecord, card_text_a) == 5);
static_assert(offsetof(PlayerRecord, card_text_b) == 26);
static_assert(offsetof(PlayerRecord, card_flag_a) == 37);
static_assert(offsetof(PlayerRecord, card_value_a) == 38);
static_assert(offsetof(PlayerRecord, player_id_a) == 40);
static_assert(offsetof(PlayerRecord, card_time_a) == 48);
static_assert(offsetof(PlayerRecord, player_id_b) == 56);
static_assert(offsetof(PlayerRecord, card_text_c) == 60);
static_assert(offsetof(PlayerRecord, card_value_b) == 65);
static_assert(offsetof(PlayerRecord, card_time_b) == 72);
static_assert(offsetof(PlayerRecord, card_value_c) == 80);
static_assert(offsetof(PlayerRecord, card_value_d) == 82);
static_assert(offsetof(PlayerRecord, reserved_84) == 84);
static_assert(offsetof(PlayerRecord, card_flags) == 85);
static_assert(offsetof(PlayerRecord, small_flag) == 88);
static_assert(offsetof(PlayerRecord, name) == 89);
static_assert(offsetof(PlayerRecord, name_time) == 120);
static_assert(offsetof(PlayerRecord, card_flag_b) == 128);
static_assert(offsetof(PlayerRecord, card_text_d) == 129);
static_assert(offsetof(PlayerRecord, card_text_e) == 169);
static_assert(offsetof(PlayerRecord, card_time_c) == 216);
static_assert(offsetof(PlayerRecord, card_value_e) == 224);
static_assert(offsetof(PlayerRecord, last_round_wins) == 226);
static_assert(offsetof(PlayerRecord, last_opponent_round_wins) == 227);
static_assert(offsetof(PlayerRecord, item_counters) == 228);
static_assert(offsetof(PlayerRecord, card_value_f_rest) == 261);
static_assert(offsetof(PlayerRecord, card_value_g) == 264);
static_assert(offsetof(PlayerRecord, card_value_h) == 265);
static_assert(offsetof(PlayerRecord, card_value_i) == 266);
static_assert(offsetof(PlayerRecord, card_value_j) == 268);
static_assert(offsetof(PlayerRecord, card_text_f) == 270);
static_assert(offsetof(PlayerRecord, card_flag_c) == 275);
static_assert(offsetof(PlayerRecord, card_flag_d) == 276);
static_assert(offsetof(PlayerRecord, card_flag_e) == 277);
static_assert(offsetof(PlayerRecord, character) == 278);
static_assert(offsetof(PlayerRecord, dan) == 279);
static_assert(offsetof(PlayerRecord, experience) == 280);
static_assert(offsetof(PlayerRecord, experience_range) == 282);
static_assert(offsetof(PlayerRecord, win_chain) == 284);
static_assert(offsetof(PlayerRecord, loss_chain) == 285);
static_assert(offsetof(PlayerRecord, promotion_chance) == 286);
static_assert(offsetof(PlayerRecord, demotion_risk) == 287);
static_assert(offsetof(PlayerRecord, wins) == 288);
static_assert(offsetof(PlayerRecord, losses) == 292);
static_assert(offsetof(PlayerRecord, counters) == 296);
static_assert(offsetof(PlayerRecord, best_win_streak) == 312);
static_assert(offsetof(PlayerRecord, best_score) == 316);
static_assert(offsetof(PlayerRecord, best_score_time) == 320);
static_assert(offsetof(PlayerRecord, result_history) == 328);
static_assert(offsetof(PlayerRecord, card_values_k) == 332);
static_assert(offsetof(PlayerRecord, card_value_pairs) == 334);
static_assert(offsetof(PlayerRecord, card_time_d) == 344);
static_assert(offsetof(PlayerRecord, owned_items) == 352);
static_assert(offsetof(PlayerRecord, colour_costume) == 608);
static_assert(offsetof(PlayerRecord, equipment) == 610);
static_assert(offsetof(PlayerRecord, card_times_e) == 712);
static_assert(offsetof(PlayerRecord, dated_slots) == 744);
static_assert(offsetof(PlayerRecord, colour_variant) == 984);
static_assert(offsetof(PlayerRecord, card_text_g) == 985);
static_assert(offsetof(PlayerRecord, card_time_f) == 992);
static_assert(offsetof(PlayerRecord, card_value_l) == 1000);
static_assert(offsetof(PlayerRecord, team_text) == 1004);
static_assert(offsetof(PlayerRecord, team_flag) == 1035);
static_assert(offsetof(PlayerRecord, card_values_m) == 1036);
static_assert(offsetof(PlayerRecord, reserved_1040) == 1040);
static_assert(offsetof(PlayerRecord, card_value_n) == 1044);
static_assert(offsetof(PlayerRecord, card_value_o) == 1048);
static_assert(offsetof(PlayerRecord, card_time_g) == 1056);
static_assert(offsetof(PlayerRecord, card_value_p) == 1064);
static_assert(offsetof(PlayerRecord, card_values_q) == 1068);
static_assert(offsetof(PlayerRecord, card_values_r) == 1072);
static_assert(offsetof(PlayerRecord, card_value_s) == 1088);
static_assert(offsetof(PlayerRecord, card_bytes) == 1089);
static_assert(offsetof(PlayerRecord, play_statistics) == 1098);
static_assert(offsetof(PlayerRecord, play_statistics_count) == 1114);
static_assert(offsetof(PlayerRecord, dated_flags_a) == 1120);
static_assert(offsetof(PlayerRecord, card_text_h) == 1200);
static_assert(offsetof(PlayerRecord, card_value_t) == 1246);
static_assert(offsetof(PlayerRecord, dated_flags_b) == 1248);
static_assert(offsetof(PlayerRecord, stage_reached) == 1296);
static_assert(offsetof(PlayerRecord, last_play_time) == 1304);
static_assert(offsetof(PlayerRecord, team_battle_count) == 1312);
static_assert(offsetof(PlayerRecord, team_battle_state) == 1314);
static_assert(offsetof(PlayerRecord, team_battle_defeated) == 1320);
static_assert(offsetof(PlayerRecord, team_battle_cleared) == 1344);
static_assert(offsetof(PlayerRecord, team_battle_levels) == 1368);
static_assert(offsetof(PlayerRecord, team_battle_marks) == 1376);
static_assert(offsetof(PlayerRecord, team_opponent) == 1379);
static_assert(offsetof(PlayerRecord, card_values_u) == 1380);
static_assert(offsetof(PlayerRecord, profile_block) == 1392);
static_assert(offsetof(PlayerRecord, current_win_streak) == 1432);
static_assert(offsetof(PlayerRecord, team_battle_result_marks) == 1434);
static_assert(offsetof(PlayerRecord, reserved_1437) == 1437);
static_assert(offsetof(PlayerRecord, card_value_v) == 1438);

// Operations on parts of the record.
void copy_item_id_list(uint16_t* destination, const uint16_t* source);
// Zeroes 24 ids, so the pointer must be the start of a full list, such as one row of equipment.
void clear_item_id_list(uint16_t* list);
// Three {flag, time} pairs to {0, default time}.
void reset_dated_flags(DatedFlag* flags);
// The ten dated slots to one {item, time, flag}.
void reset_dated_slots(DatedSlot* slots, int16_t item, int64_t time, uint8_t flag);
// Writes the value into exactly eight bytes; the caller must provide that many.
void fill_bytes8(uint8_t* bytes, uint8_t value);
// Clears the size bytes of the destination and copies at most size - 1 bytes of the source up
// to its terminator (the source need not be terminated within size bytes).
void copy_record_text(char* destination, const char* source, size_t size);

// The 151-bit sets of enemy ids; ids outside 0 to 150 read clear and are never set.
bool kot_set_test(const uint64_t* set, int32_t id);
// The set must have kKotSetWords words. No result tells the caller that an id was ignored or was
// already in the set; kot_set_test can tell beforehand.
void kot_set_add(uint64_t* set, int32_t id);
