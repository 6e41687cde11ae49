// The profile of a player or opponent, exchanged between pupils, opponents and customize cards.
// Team-battle opponent entries start with one (a 616-byte header), so its layout is fixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "arcade/src/card/pupil_record.h"

class PlayerRecord;

struct ProfileRecord {
    uint32_t version;
    int32_t kind;  // -1 none; 0, 1, 2 a user card by its source; 3 a built-in or team-battle opponent
    int64_t date;
    int32_t card_value_32;
    int32_t card_state;
    char display_name[31];
    char pr1[40];
    char pr2[40];
    uint8_t reserved_135[4];
    uint8_t chara;
    uint8_t extra_byte;
    int32_t count_a;
    int32_t count_b;
    int64_t reserved_152;
    int64_t reserved_160;
    int16_t reserved_168;
    int32_t reserved_172;
    int16_t reserved_176;
    uint8_t costume[2];
    uint16_t equip[2][24];
    int32_t card_value_200;
    char affiliation[31];
    uint8_t reserved_311;
    float strength;
    uint8_t flag_bits[19];
    int64_t date_ai;
    char name[31];
    uint8_t look_chara;
    uint8_t look_color;
    char long_name[121];
    uint8_t extra_value;
    int32_t flags;
    uint8_t option_a;
    uint8_t option_b;
    int64_t date_progress;
    int64_t date_reset;
    int16_t level;
    int16_t exp;
    int32_t points;
    int64_t date_points;
    PupilSlot slots[3];
    int16_t pairs[3];
    int16_t marks[3];
    uint8_t tail[7];
};
static_assert(sizeof(ProfileRecord) == 616);
static_assert(offsetof(ProfileRecord, kind) == 4);
static_assert(offsetof(ProfileRecord, date) == 8);
static_assert(offsetof(ProfileRecord, card_value_32) == 16);
static_assert(offsetof(ProfileRecord, card_state) == 20);
static_assert(offsetof(ProfileRecord, display_name) == 24);
static_assert(offsetof(ProfileRecord, pr1) == 55);
static_assert(offsetof(ProfileRecord, pr2) == 95);
static_assert(offsetof(ProfileRecord, chara) == 139);
static_assert(offsetof(ProfileRecord, extra_byte) == 140);
static_assert(offsetof(ProfileRecord, count_a) == 144);
static_assert(offsetof(ProfileRecord, count_b) == 148);
static_assert(offsetof(ProfileRecord, costume) == 178);
static_assert(offsetof(ProfileRecord, equip) == 180);
static_assert(offsetof(ProfileRecord, card_value_200) == 276);
static_assert(offsetof(ProfileRecord, affiliation) == 280);
static_assert(offsetof(ProfileRecord, strength) == 312);
static_assert(offsetof(ProfileRecord, flag_bits) == 316);
static_assert(offsetof(ProfileRecord, date_ai) == 336);
static_assert(offsetof(ProfileRecord, name) == 344);
static_assert(offsetof(ProfileRecord, look_chara) == 375);
static_assert(offsetof(ProfileRecord, look_color) == 376);
static_assert(offsetof(ProfileRecord, long_name) == 377);
static_assert(offsetof(ProfileRecord, extra_value) == 498);
static_assert(offsetof(ProfileRecord, flags) == 500);
static_assert(offsetof(ProfileRecord, option_a) == 504);
static_assert(offsetof(ProfileRecord, date_progress) == 512);
static_assert(offsetof(ProfileRecord, date_reset) == 520);
static_assert(offsetof(ProfileRecord, level) == 528);
static_assert(offsetof(ProfileRecord, exp) == 530);
static_assert(offsetof(ProfileRecord, points) == 532);
static_assert(offsetof(ProfileRecord, date_points) == 536);
static_assert(offsetof(ProfileRecord, slots) == 544);
static_assert(offsetof(ProfileRecord, pairs) == 592);
static_assert(offsetof(ProfileRecord, marks) == 598);
static_assert(offsetof(ProfileRecord, tail) == 604);

// A blank profile: the flag word keeps every bit but bit 1, exp is left as it was.
void reset_profile_record(ProfileRecord* profile);
// Applies the game's profile of a side to the side's pupil; nothing when the profile is null or
// the pupil was not taken from a card.
void pupil_from_profile(int32_t side, const ProfileRecord* profile, PupilRecord* pupil, const PlayerRecord* player);
// Writes a side's pupil and player into the game's profile of the side; nothing when the profile
// is null or no profile was applied to the pupil.
void pupil_to_profile(int32_t side, const PupilRecord* pupil, const PlayerRecord* player, ProfileRecord* profile);
// Fills an opponent's pupil and player records from a profile; nothing when any is null.
void records_from_profile(PupilRecord* pupil, PlayerRecord* player, const ProfileRecord* profile);

// The stored user card record of the console customize cards, as the profile conversions read
// it: its source byte, values, texts, look, equipment, strength as an integer ratio x 1000, the
// 19 flags as bits 0 to 18, dates and progress.
struct UserCardRecord {
    uint8_t source;  // 0, 1 or 2; any other value: no kind
    int32_t card_value_32;
    int32_t card_state;
    int32_t card_value_200;
    char display_name[31];
    char pr1[40];
    char pr2[40];
    char affiliation[31];
    char name[31];
    char long_name[121];
    uint8_t chara;
    uint8_t extra_byte;
    uint8_t look_chara;
    uint8_t look_color;
    uint8_t extra_value;
    uint8_t option_a;
    uint8_t option_b;
    int32_t flags;
    int32_t count_a;
    int32_t count_b;
    uint8_t costume[2];
    uint16_t equip[2][24];
    int32_t strength;
    uint32_t flag_word;
    int64_t date_ai;
    int64_t date_progress;
    int64_t date_reset;
    int64_t date_points;
    int16_t level;
    int32_t points;
    PupilSlot slots[3];
    int16_t pairs[3];
    uint8_t tail[7];
};

// What a profile gives back to the stored record: three broken-down local dates, its values and
// kind, the 19 flags as bits 0 to 18, the strength x 1000 and the summary version 0x10050700.
struct ProfileSummary {
    std::tm date_progress;
    std::tm date_reset;
    std::tm date_ai;
    int32_t card_value_32;
    int32_t card_state;
    int32_t kind;
    uint32_t flags;
    int32_t strength;
    uint32_t version;
};

constexpr uint32_t kUserProfileVersion = 0x10051416u;
constexpr uint32_t kProfileSummaryVersion = 0x10050700u;

// A profile from a stored user card record: reset, version 0x10051416, the kind from the source
// byte, the date from the network time text when there is one, then the record's fields.
void profile_from_user_record(ProfileRecord* profile, const UserCardRecord* record);
void profile_summary(const ProfileRecord* profile, ProfileSummary* out);
