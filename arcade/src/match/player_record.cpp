/*
 * Fills, clears and copies the player record and its parts as plain memory. Construction zeroes
 * the whole object, marks its times with -1 and then runs reset, so a new record and a record put
 * back to its card-less state share one set of defaults. Texts go through a single bounded copy,
 * and default times come from get_default_time. The helpers work on bare pointers and rely on the
 * caller for arrays of the right length; the set functions alone check the id they are given.
 */
#include "arcade/src/match/player_record.h"

#include <cstring>
#include <initializer_list>

#include "arcade/src/card/card_time.h"

namespace {

// The name of a record without a card.
constexpr char kNoCardName[] = "ＮＯ-ＣＡＲＤ";

// Takes a count because the record's two lists differ in length, five and three. Only flag and
// time are written, so the padding keeps its bytes.
void reset_dated_flag_list(DatedFlag* flags, int32_t count, int64_t time)
{
    for (int32_t i = 0; i < count; ++i) {
        flags[i].flag = 0;
        flags[i].time = time;
    }
}

}  // namespace

void copy_record_text(char* destination, const char* source, size_t size)
{
    // Without this exit, size - 1 would wrap to the largest size_t and the copy would lose its
    // bound.
    if (size == 0) return;
    // The clear supplies the terminator and wipes the rest of a longer old text. It runs before
    // the source is read, so the two must not overlap: a text copied onto itself would end up
    // empty.
    std::memset(destination, 0, size);
    // The limit counts bytes, not characters: a 31-byte field takes at most 30, and a longer
    // multi-byte text can be cut inside a character. A null source leaves the text empty.
    if (source) std::memcpy(destination, source, strnlen(source, size - 1));
}

void copy_item_id_list(uint16_t* destination, const uint16_t* source)
{
    // Both pointers need room for 24 ids, 48 bytes. memmove also permits the two ranges to
    // overlap.
    std::memmove(destination, source, sizeof(uint16_t) * kItemIdListLength);
}

void clear_item_id_list(uint16_t* list) { std::memset(list, 0, sizeof(uint16_t) * kItemIdListLength); }

void reset_dated_flags(DatedFlag* flags) { reset_dated_flag_list(flags, 3, get_default_time()); }

void reset_dated_slots(DatedSlot* slots, int16_t item, int64_t time, uint8_t flag)
{
    // The ten is the length of dated_slots in the record and has to change together with it.
    for (int32_t i = 0; i < 10; ++i) {
        slots[i].item = item;
        slots[i].time = time;
        slots[i].flag = flag;
    }
}

void fill_bytes8(uint8_t* bytes, uint8_t value) { std::memset(bytes, value, 8); }

bool kot_set_test(const uint64_t* set, int32_t id)
{
    // Checked before the division, since a negative id could index in front of the set. Id 150
    // passes and reads word 2, bit 22; id 151 returns false.
    if (id < 0 || id >= kKotSetBits) return false;
    return (set[id / 64] >> (id % 64)) & 1u;
}

void kot_set_add(uint64_t* set, int32_t id)
{
    if (id < 0 || id >= kKotSetBits) return;
    // The one must be 64 bits wide, because the shift goes up to 63. Adding an id twice changes
    // nothing.
    set[id / 64] |= uint64_t{1} << (id % 64);
}

PlayerRecord::PlayerRecord()
{
    // This also zeroes the padding and the fields reset does not write, so a byte-wise copy of a
    // new record holds no indeterminate bytes.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    const int64_t default_time = get_default_time();
    // Has to follow the memset, which would erase the -1. reset then replaces these times with the
    // default time, except card_time_a, which stays -1 in a new record.
    for (int64_t* time : {&card_time_a, &card_time_b, &name_time, &card_time_c, &best_score_time, &card_time_d,
                          &card_time_f, &card_time_g, &last_play_time, &profile_block.time})
        *time = -1;
    for (int64_t& time : card_times_e) time = -1;
    reset_dated_slots(dated_slots, 0, default_time, 0);
    reset_dated_flag_list(dated_flags_a, 5, default_time);
    reset_dated_flag_list(dated_flags_b, 3, default_time);
    reset();
}

// Works field by field, so on a used record card_time_a, card_value_f_rest, equipment,
// reserved_1040, reserved_1437 and the padding keep what they held. A field added to the record
// needs its own line here to get a default.
void PlayerRecord::reset()
{
    const int64_t default_time = get_default_time();
    profile_opponent = 0;
    has_card = 0;
    reserved_2 = 0;
    promoted = 0;
    demoted = 0;
    // Texts a and b start as the character "0", so a check for an empty text does not recognise a
    // reset record.
    copy_record_text(card_text_a, "0", sizeof(card_text_a));
    copy_record_text(card_text_b, "0", sizeof(card_text_b));
    card_flag_a = 0;
    card_value_a = 0;
    player_id_a = 0;
    player_id_b = 0;
    copy_record_text(card_text_c, "", sizeof(card_text_c));
    card_value_b = 0;
    card_time_b = default_time;
    card_value_c = 0;
    card_value_d = 0;
    reserved_84 = 0;
    std::memset(card_flags, 0, sizeof(card_flags));
    small_flag = 0;
    copy_record_text(name, kNoCardName, sizeof(name));
    name_time = default_time;
    card_flag_b = 0;
    copy_record_text(card_text_d, "", sizeof(card_text_d));
    copy_record_text(card_text_e, "", sizeof(card_text_e));
    card_time_c = default_time;
    card_value_e = 0;
    last_round_wins = 0;
    last_opponent_round_wins = 0;
    item_counters_reset(&item_counters);
    // Stored in an unsigned byte, this reads back as 255 and never equals -1. The same holds for
    // team_battle_state below.
    card_value_g = 0xFF;
    card_value_h = 0xFF;
    card_value_i = 0;
    card_value_j = 0;
    copy_record_text(card_text_f, "FFFF", sizeof(card_text_f));
    card_flag_c = 0;
    card_flag_d = 1;
    card_flag_e = 0;
    character = 0;
    dan = 0;
    experience = 0;
    experience_range = 0;
    win_chain = 0;
    loss_chain = 0;
    promotion_chance = 0;
    demotion_risk = 0;
    wins = 0;
    losses = 0;
    std::memset(counters, 0, sizeof(counters));
    best_win_streak = 0;
    best_score = 0;
    best_score_time = default_time;
    result_history = 0;
    std::memset(card_values_k, 0, sizeof(card_values_k));
    std::memset(card_value_pairs, 0, sizeof(card_value_pairs));
    card_time_d = default_time;
    std::memset(owned_items, 0, sizeof(owned_items));
    colour_costume[0] = 0;
    colour_costume[1] = 1;
    for (int64_t& time : card_times_e) time = default_time;
    reset_dated_slots(dated_slots, 0, default_time, 0);
    colour_variant = 0;
    copy_record_text(card_text_g, "FFFF", sizeof(card_text_g));
    card_time_f = default_time;
    card_value_l = 0;
    copy_record_text(team_text, "", sizeof(team_text));
    team_flag = 0;
    std::memset(card_values_m, 0, sizeof(card_values_m));
    card_value_n = 0;
    card_value_o = -1;
    card_time_g = default_time;
    card_value_p = 0;
    std::memset(card_values_q, 0, sizeof(card_values_q));
    std::memset(card_values_r, 0, sizeof(card_values_r));
    card_value_s = 0;
    fill_bytes8(card_bytes, 0);
    std::memset(play_statistics, 0, sizeof(play_statistics));
    play_statistics_count = 0;
    reset_dated_flag_list(dated_flags_a, 5, default_time);
    copy_record_text(card_text_h, "", sizeof(card_text_h));
    card_value_t = 0;
    reset_dated_flags(dated_flags_b);
    stage_reached = 0;
    last_play_time = default_time;
    team_battle_count = 0;
    team_battle_state = 0xFF;
    std::memset(team_battle_defeated, 0, sizeof(team_battle_defeated));
    std::memset(team_battle_cleared, 0, sizeof(team_battle_cleared));
    std::memset(team_battle_levels, 0, sizeof(team_battle_levels));
    std::memset(team_battle_marks, 0, sizeof(team_battle_marks));
    team_opponent = 0;
    std::memset(card_values_u, 0, sizeof(card_values_u));
    profile_block.value_a = 0;
    profile_block.value_b = 0;
    profile_block.value_c = 0;
    profile_block.time = default_time;
    profile_block.value_d = 0;
    profile_block.value_e = 0;
    profile_block.value_f = 0;
    std::memset(profile_block.values_g, 0, sizeof(profile_block.values_g));
    current_win_streak = 0;
    std::memset(team_battle_result_marks, 0, sizeof(team_battle_result_marks));
    card_value_v = 0;
}

void PlayerRecord::assign(const PlayerRecord& other)
{
    // Needed because memcpy onto the same object is undefined and the text copies would clear each
    // text before reading it.
    if (&other == this) return;
    // Valid only while the record has no virtual functions and no members that own memory. The
    // padding is carried over as well.
    std::memcpy(static_cast<void*>(this), &other, sizeof(*this));
    // Texts are copied again through the bounded copy, so every one ends terminated.
    copy_record_text(card_text_a, other.card_text_a, sizeof(card_text_a));
    // If the source had all 11 bytes filled with no terminator, the first 10 are kept and the last
    // becomes zero. Bytes left behind a terminator are cleared too.
    copy_record_text(card_text_b, other.card_text_b, sizeof(card_text_b));
    copy_record_text(card_text_c, other.card_text_c, sizeof(card_text_c));
    copy_record_text(name, other.name, sizeof(name));
    copy_record_text(card_text_d, other.card_text_d, sizeof(card_text_d));
    copy_record_text(card_text_e, other.card_text_e, sizeof(card_text_e));
    copy_record_text(card_text_f, other.card_text_f, sizeof(card_text_f));
    copy_record_text(card_text_g, other.card_text_g, sizeof(card_text_g));
    copy_record_text(team_text, other.team_text, sizeof(team_text));
    copy_record_text(card_text_h, other.card_text_h, sizeof(card_text_h));
}
