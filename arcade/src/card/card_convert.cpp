/*
 * Copies a player's data between the card's packed record and the game's PlayerRecord and
 * PupilRecord. The side-based functions work on the record in the side's work block and do nothing
 * when that block or the other record is missing. Most player fields go through map_player_fields,
 * where one list of steps serves both directions through FieldSync. Fields that need a conversion,
 * share one card value or go one way are handled by the public functions around that call. The
 * pupil functions read some card fields that the player mapping also covers, but write back a
 * smaller set.
 */
#include "arcade/src/card/card_convert.h"

#include <cstring>

#include "arcade/src/card/card_device.h"
#include "arcade/src/card/pupil_record.h"
#include "arcade/src/match/dan.h"
#include "arcade/src/match/player_record.h"

namespace {

// One mapping step per card field, run in either direction, so that the table of card offsets
// and record fields exists once. Card offsets and record fields (beside the special ones handled
// in map_player_fields itself):
//   4 date A - card_time_a          8 date B - card_time_b          12 bit 4 - card_flag_b
//   12 bit 5 - card_flag_c          13 bit 0 - small_flag           13 bits 1-3 - card_flags[0..2]
//   14 bit 5 - card_flag_e          14 bit 6 - team_flag            28 state value - player_id_b
//   32 value 32 - player_id_a       40 - card_value_d               44 date C - name_time
//   48 date D - card_time_c         52 name - name                  83/123 - card_text_d/e
//   163 affiliation - team_text     194 place id - card_text_g      200 - card_value_o
//   204 - play_statistics           220 - play_statistics_count     222 - character
//   223 - card_bytes                231 - card_value_s              232 - card_value_t
//   233/234 - colour_costume        236 - card_text_h               284/288/293 - dated flags A/B
//   296 date E - best_score_time    300..312 - counters[0..3]       316 - wins
//   320 - losses (abandoned sessions count as losses)                324 - best_score
//   328 - best_win_streak           330 - result_history (10 bits)  332/334 - experience/range
//   336 - card_value_e              338/339/340 - dan, win_chain, loss_chain
//   341/342 - card_values_k         343 (inverted) - card_flag_d    344/348 F, G - card_times_e[0..1]
//   352/400 - equipment[0..1]       448 - dated_slots               528 - owned_items (0-1487)
//   714 - card_values_m             716 - card_value_p              720 - card_values_q
//   724 - card_values_r             740 - team_battle_count, marks[1], marks[2]
//   744 - team_battle_levels        748/767 - team_battle_defeated/cleared
//   786 - team_battle_marks[0]      787 - team_battle_state         816 date H - card_time_d
//   820 date I - card_times_e[2]    824 - card_value_pairs          830 - card_text_c
//   836/844 - item counters {current, pending}                      852 - item counter generation
//   853/854/855 - card_value_g/h/i  856 date J - card_times_e[3]    860 - card_value_l
//   864 - card_value_j              866 - card_value_b, card_value_c, card_value_n, profile_block.value_d
//   868 - profile_block.value_c     869 - profile_block.values_g[0..2]
struct FieldSync {
    // Direction of every step: true copies card to record, false copies record to card. The side
    // that is not the target is only read.
    bool to_record;

    // Converts by plain cast, so a value too wide for the target loses its upper bits: 300 written
    // to a one-byte unsigned card field becomes 44.
    template <class C, class R>
    void same(C& card, R& record) const
    {
        if (to_record) record = static_cast<R>(card);
        else card = static_cast<C>(record);
    }
    // Raw copy for arrays laid out alike on both sides. The callers pass the size of the card
    // field, so the record field must be at least that large.
    void bytes(void* card, void* record, size_t size) const
    {
        if (to_record) std::memcpy(record, card, size);
        else std::memcpy(card, record, size);
    }
    // The card holds a packed date and the record a 64-bit time, so both directions need a
    // conversion and a plain cast would not do.
    void date(PackedDate& card, int64_t& record) const
    {
        if (to_record) unpack_date(&record, card);
        else pack_date(record, &card);
    }
    // Both array sizes are deduced, and the limit passed on is that of the destination: R towards
    // the record, C towards the card. Changing the length of either array therefore needs no
    // change here.
    template <size_t C, size_t R>
    void text(char (&card)[C], char (&record)[R]) const
    {
        if (to_record) copy_record_text(record, card, R);
        else copy_text_field(card, record, C);
    }
    // Bits [shift, shift + width) of a card word and one record field.
    template <class C, class R>
    void bits(C& card, int32_t shift, int32_t width, R& record) const
    {
        // For shift 5 and width 5 the mask is 0x3E0. Writing replaces just those bits and keeps
        // the neighbours in the word, while a value too large for its width is cut: 33 in five
        // bits is stored as 1. The width must stay below 32, since shifting 1u by 32 is undefined.
        const uint32_t mask = ((1u << width) - 1u) << shift;
        if (to_record) record = static_cast<R>((static_cast<uint32_t>(card) & mask) >> shift);
        else card = static_cast<C>((static_cast<uint32_t>(card) & ~mask) | ((static_cast<uint32_t>(record) << shift) & mask));
    }
};

// k counts bytes, not items, with byte 0 in the lowest bits of word 0. Byte 10, for example, is
// bits 16 to 23 of word 1. Using shifts keeps this independent of the machine's byte order.
uint8_t owned_byte(const uint64_t* set, int32_t k) { return static_cast<uint8_t>(set[k / 8] >> (8 * (k % 8))); }

void set_owned_byte(uint64_t* set, int32_t k, uint8_t value)
{
    const int32_t shift = 8 * (k % 8);
    // Clears the old byte before merging the new one, so bits that are no longer set on the card
    // disappear and the other seven bytes of the word stay as they were.
    set[k / 8] = (set[k / 8] & ~(uint64_t{0xFF} << shift)) | (uint64_t{value} << shift);
}

// The item bits and the two 151-bit sets move through the card's reversed bit buffers.
void items_to_record(const CardRecord& card, PlayerRecord& record)
{
    uint8_t buffer[kOwnedItemCount / 8];
    card_items_to_bits(buffer, &card, sizeof(buffer));
    // The buffer runs from the highest byte to the lowest: its last byte becomes bits 0 to 7 of
    // word 0. items_to_card uses the same reversal, and the two must change together or the item
    // numbers would shift.
    for (int32_t k = 0; k < kOwnedItemCount / 8; ++k) set_owned_byte(record.owned_items, k, buffer[sizeof(buffer) - 1 - k]);
}

void items_to_card(CardRecord& card, const PlayerRecord& record)
{
    uint8_t buffer[kOwnedItemCount / 8];
    for (int32_t k = 0; k < kOwnedItemCount / 8; ++k) buffer[sizeof(buffer) - 1 - k] = owned_byte(record.owned_items, k);
    card_bits_to_items(&card, buffer, sizeof(buffer));
}

// set_b chooses which of the card's two sets is read: the callers pass false for
// team_battle_defeated and true for team_battle_cleared, here and in flag_set_to_card.
void flag_set_to_record(const CardRecord& card, bool set_b, uint64_t* set)
{
    // 19 bytes are 152 bits, the smallest whole number of bytes that holds 151 flags.
    uint8_t buffer[19];
    if (set_b) card_flags_b_to_bits(buffer, &card, sizeof(buffer));
    else card_flags_a_to_bits(buffer, &card, sizeof(buffer));
    // The 19 bytes end at bit 23 of the third word. Clearing the whole set first keeps old bits
    // from surviving above that point.
    std::memset(set, 0, sizeof(uint64_t) * kKotSetWords);
    for (int32_t k = 0; k < 19; ++k) set_owned_byte(set, k, buffer[sizeof(buffer) - 1 - k]);
}

void flag_set_to_card(CardRecord& card, bool set_b, const uint64_t* set)
{
    uint8_t buffer[19];
    for (int32_t k = 0; k < 19; ++k) buffer[sizeof(buffer) - 1 - k] = owned_byte(set, k);
    if (set_b) card_bits_to_flags_b(&card, buffer, sizeof(buffer));
    else card_bits_to_flags_a(&card, buffer, sizeof(buffer));
}

// Both arguments are non-const because either may be the target. A field added here is carried in
// both directions at once; one that needs different handling each way belongs in the callers.
void map_player_fields(CardRecord& c, PlayerRecord& r, bool to_record)
{
    const FieldSync s{to_record};
    s.date(c.date_a, r.card_time_a);
    s.date(c.date_b, r.card_time_b);
    s.bits(c.flags_a, 4, 1, r.card_flag_b);
    s.bits(c.flags_a, 5, 1, r.card_flag_c);
    s.bits(c.flags_b, 0, 1, r.small_flag);
    for (int32_t i = 0; i < 3; ++i) s.bits(c.flags_b, 1 + i, 1, r.card_flags[i]);
    s.bits(c.flags_c, 5, 1, r.card_flag_e);
    s.bits(c.flags_c, 6, 1, r.team_flag);
    s.same(c.state_value, r.player_id_b);
    s.same(c.value_32, r.player_id_a);
    s.same(c.value_40, r.card_value_d);
    s.date(c.date_c, r.name_time);
    s.date(c.date_d, r.card_time_c);
    s.text(c.name, r.name);
    s.text(c.text_83, r.card_text_d);
    s.text(c.text_123, r.card_text_e);
    s.text(c.affiliation, r.team_text);
    s.text(c.place_id, r.card_text_g);
    s.same(c.value_200, r.card_value_o);
    s.bytes(c.values_204, r.play_statistics, sizeof(c.values_204));
    s.same(c.value_220, r.play_statistics_count);
    s.same(c.chara, r.character);
    s.bytes(c.bytes_223, r.card_bytes, sizeof(c.bytes_223));
    s.same(c.value_231, r.card_value_s);
    s.same(c.value_232, r.card_value_t);
    s.same(c.value_233, r.colour_costume[0]);
    s.same(c.value_234, r.colour_costume[1]);
    s.text(c.text_236, r.card_text_h);
    // Only the flags are copied here. The card has a single date for all eight slots, slot_date,
    // which the callers convert separately.
    for (int32_t i = 0; i < 5; ++i) s.same(c.slots_a[i], r.dated_flags_a[i].flag);
    for (int32_t i = 0; i < 3; ++i) s.same(c.slots_b[i], r.dated_flags_b[i].flag);
    s.date(c.date_e, r.best_score_time);
    for (int32_t i = 0; i < 4; ++i) s.same(c.counters[i], r.counters[i]);
    // The card keeps these values in the same array as the four counters before them, so index 4
    // is the word at offset 316, 16 bytes after offset 300.
    s.same(c.counters[4], r.wins);
    s.same(c.counters[5], r.losses);
    s.same(c.counters[6], r.best_score);
    s.same(c.value_328, r.best_win_streak);
    s.same(c.value_336, r.card_value_e);
    s.same(c.rank, r.dan);
    s.same(c.rank_flags, r.win_chain);
    s.same(c.rank_steps, r.loss_chain);
    s.same(c.value_341, r.card_values_k[0]);
    s.same(c.value_342, r.card_values_k[1]);
    s.date(c.date_f, r.card_times_e[0]);
    s.date(c.date_g, r.card_times_e[1]);
    s.bytes(c.item_set_a, r.equipment[0], sizeof(c.item_set_a));
    s.bytes(c.item_set_b, r.equipment[1], sizeof(c.item_set_b));
    for (int32_t i = 0; i < 10; ++i) {
        s.date(c.dated_slots[i].date, r.dated_slots[i].time);
        s.same(c.dated_slots[i].id, r.dated_slots[i].item);
        s.same(c.dated_slots[i].value, r.dated_slots[i].flag);
    }
    s.bytes(c.bytes_714, r.card_values_m, sizeof(c.bytes_714));
    s.same(c.value_716, r.card_value_p);
    s.bytes(c.bytes_720, r.card_values_q, sizeof(c.bytes_720));
    s.bytes(c.values_724, r.card_values_r, sizeof(c.values_724));
    // The count has ten bits, so 1023 is the largest value that survives; 1024 would be stored as
    // 0. The two marks sit directly above it in bits 10 and 11, while marks[0] has a field of its
    // own.
    s.bits(c.value_740, 0, 10, r.team_battle_count);
    s.bits(c.value_740, 10, 1, r.team_battle_marks[1]);
    s.bits(c.value_740, 11, 1, r.team_battle_marks[2]);
    // Eight levels share one 32-bit word, four bits each: level 3 is bits 12 to 15. A level above
    // 15 would lose its upper bits.
    for (int32_t i = 0; i < 8; ++i) s.bits(c.nibbles_744, 4 * i, 4, r.team_battle_levels[i]);
    s.same(c.value_786, r.team_battle_marks[0]);
    s.same(c.value_787, r.team_battle_state);
    s.date(c.date_h, r.card_time_d);
    s.date(c.date_i, r.card_times_e[2]);
    s.bytes(c.pairs_824, r.card_value_pairs, sizeof(c.pairs_824));
    s.text(c.text_830, r.card_text_c);
    for (int32_t k = 0; k < 4; ++k) {
        ItemCounterEntry& entry = r.item_counters.entries[k];
        // Each counter entry is gathered from two separate card arrays, the current pair of bytes
        // from one and the pending pair from the other, both at index k.
        s.bytes(&c.values_836[k], entry.current_bytes, 2);
        s.bytes(&c.values_844[k], entry.pending_bytes, 2);
    }
    s.same(c.value_852, r.item_counters.generation);
    s.same(c.value_853, r.card_value_g);
    s.same(c.value_854, r.card_value_h);
    s.same(c.value_855, r.card_value_i);
    s.date(c.date_j, r.card_times_e[3]);
    s.same(c.value_860, r.card_value_l);
    s.same(c.value_864, r.card_value_j);
    // Four values share this word. With 3, 2, 1 and 1 in the order of these lines it gains 3 + 64
    // + 1024 + 16384 = 17475. Bit 15 belongs to none of them and is kept on writing.
    s.bits(c.packed_866, 0, 5, r.card_value_b);
    s.bits(c.packed_866, 5, 5, r.card_value_c);
    s.bits(c.packed_866, 10, 4, r.card_value_n);
    s.bits(c.packed_866, 14, 1, r.profile_block.value_d);
    s.same(c.value_868, r.profile_block.value_c);
    s.bytes(c.bytes_869, r.profile_block.values_g, sizeof(c.bytes_869));
}

CardRecord* working_record(int32_t side)
{
    CardPayload* payload = card_get_payload(side, kCardBlockWork, 0);
    // The null test comes before the member's address is taken, so the callers can rely on a plain
    // null check of the result.
    return payload ? &payload->record : nullptr;
}

}  // namespace

void card_to_player_record(int32_t side, PlayerRecord* record)
{
    CardRecord* card = working_record(side);
    if (!card || !record) return;
    // This must run first: the experience conversion below needs record->dan, which is filled
    // here.
    map_player_fields(*card, *record, true);
    int64_t slot_time = 0;
    unpack_date(&slot_time, card->slot_date);
    // Every flag gets the same time, since the card stores just one for both groups.
    for (DatedFlag& flag : record->dated_flags_a) flag.time = slot_time;
    for (DatedFlag& flag : record->dated_flags_b) flag.time = slot_time;
    // Keeps the ten history bits and drops the upper six of the card word: 0xFC05 is read as 5.
    record->result_history = card->value_330 & 0x3FFu;
    record->experience = static_cast<int16_t>(card->rank_points);
    record->experience_range = static_cast<int16_t>(card->rank_limit);
    // The card stores the experience relative to the dan, while the record holds the absolute
    // value. The range is passed by pointer, so it has to be loaded from the card before this
    // call.
    record->experience = static_cast<int16_t>(dan_absolute_experience(record->dan, record->experience, &record->experience_range));
    // The sense is inverted: 0 on the card gives 1 in the record, and any other value gives 0.
    record->card_flag_d = card->value_343 == 0 ? 1 : 0;
    items_to_record(*card, *record);
    flag_set_to_record(*card, false, record->team_battle_defeated);
    flag_set_to_record(*card, true, record->team_battle_cleared);

    // The read-only extras: the card number of the card as read, the kind word, the id text.
    const CardReaderHeader* reader = card_get_reader_header(side, kCardBlockRead, 0);
    copy_record_text(record->card_text_a, reader->card_number, sizeof(record->card_text_a));
    record->card_value_a = static_cast<int16_t>(card_get_data_header(side, kCardBlockWork, 0)->kind);
    copy_record_text(record->card_text_b, card->id_text, sizeof(record->card_text_b));
    // Bit 7 is not among the bits that map_player_fields writes in flags_a, so saving a record
    // leaves it on the card unchanged.
    record->card_flag_a = (card->flags_a >> 7) & 1;
}

// Takes the card record directly instead of a side, so a caller can fill one that is not in a work
// block. Fields without a step here, such as the pupil values, keep what the card already had.
void player_record_to_card_record(CardRecord* card, const PlayerRecord* record)
{
    if (!card || !record) return;
    // map_player_fields needs a record it could write to, and this one is const. The copy meets
    // that without a cast and is only read in this direction.
    PlayerRecord copy;
    copy.assign(*record);
    map_player_fields(*card, copy, false);
    // One time stands for all eight dated flags. Different times in the other seven are not
    // stored, and after reading the card back they all equal this one.
    pack_date(record->dated_flags_a[0].time, &card->slot_date);
    card->value_330 = static_cast<uint16_t>(record->result_history);
    // Reverses the conversion done on reading. It uses the record's current dan, the same one the
    // mapping has just written to the card, so the two stay consistent.
    card->rank_points = static_cast<uint16_t>(dan_relative_experience(record->dan, record->experience));
    card->rank_limit = static_cast<uint16_t>(record->experience_range);
    card->value_343 = record->card_flag_d ? 0 : 1;
    items_to_card(*card, *record);
    flag_set_to_card(*card, false, record->team_battle_defeated);
    flag_set_to_card(*card, true, record->team_battle_cleared);
    card->zero_872 = 0;
}

void player_record_to_card(int32_t side, const PlayerRecord* record)
{
    // A side without a payload gives a null card, which the called function ignores.
    player_record_to_card_record(working_record(side), record);
}

void card_to_pupil_record(int32_t side, PupilRecord* pupil)
{
    const CardRecord* card = working_record(side);
    if (!card || !pupil) return;
    // This date, the three slots, date_h and the pairs come from card fields that the player
    // mapping owns. pupil_record_to_card does not write them, so changing them in the pupil record
    // alone does not reach the card.
    unpack_date(&pupil->date_progress, card->date_b);
    int64_t slot_time = 0;
    unpack_date(&slot_time, card->slot_date);
    // As with the player's dated flags, the three slots share the card's one slot date.
    for (int32_t i = 0; i < 3; ++i) pupil->slots[i] = PupilSlot{card->slots_b[i], slot_time};
    pupil->count_a = static_cast<int32_t>(card->pupil_788);
    pupil->count_b = static_cast<int32_t>(card->pupil_792);
    pupil->level = card->pupil_796;
    pupil->bonus = card->bonus;
    pupil->exp = static_cast<int16_t>(card->pupil_798);
    pupil->points = static_cast<int32_t>(card->pupil_800);
    unpack_date(&pupil->date_points, card->pupil_date_804);
    unpack_date(&pupil->date_reset, card->pupil_date_808);
    unpack_date(&pupil->date_bonus, card->bonus_date);
    unpack_date(&pupil->date_h, card->date_h);
    std::memcpy(pupil->pairs, card->pairs_824, sizeof(pupil->pairs));
    pupil->from_card = 1;
}

void pupil_record_to_card(int32_t side, const PupilRecord* pupil)
{
    CardRecord* card = working_record(side);
    if (!card || !pupil) return;
    // Counts, level, exp, points and their two dates are written only in state 0. In any other
    // state the card keeps its previous values for them.
    if (pupil->state == 0) {
        card->pupil_788 = static_cast<uint32_t>(pupil->count_a);
        card->pupil_792 = static_cast<uint32_t>(pupil->count_b);
        card->pupil_796 = static_cast<uint8_t>(pupil->level);
        card->pupil_798 = static_cast<uint16_t>(pupil->exp);
        card->pupil_800 = static_cast<uint32_t>(pupil->points);
        pack_date(pupil->date_points, &card->pupil_date_804);
        pack_date(pupil->date_reset, &card->pupil_date_808);
    }
    // The bonus and its date are outside the state test, so they are saved in every state.
    card->bonus = pupil->bonus;
    pack_date(pupil->date_bonus, &card->bonus_date);
}
