// The resident holder of the two sides' player data outside a match: one player record and one
// pupil record per side, and one 2000-bit item set per character.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "arcade/src/card/pupil_record.h"
#include "arcade/src/match/player_record.h"

class ItemMain {
public:
    ItemMain();

    // The character's item set from a text of '0' and '1' (last character = bit 0, at most the
    // last 2000 count); a character outside 0 to 20 or another character in the text prints its
    // error and leaves the set unchanged.
    void set_chara_item_bits(int32_t chara, const char* text);
    const std::bitset<kOwnedItemCount>* get_chara_item_bits(int32_t chara) const;
    // The side's records; null for a side other than 0 or 1.
    PlayerRecord* get_player_record(int32_t side);
    PupilRecord* get_pupil_record(int32_t side);
    // Copies of the side records in and out.
    void load_player_record(PlayerRecord* destination, int32_t side);
    void store_player_record(const PlayerRecord* source, int32_t side);
    void load_pupil_record(PupilRecord* destination, int32_t side);
    // Both sides reset; the sides with card data take their cards' records.
    void reset_player_records();
    // The sides without card data reset; the others keep their records.
    void reset_guest_records();
    // As reset_guest_records for the sides without card data; the others take their cards again
    // and the game's profile.
    void reload_player_records();
    // The records of the sides with card data written to their cards, and the pupils of the
    // joined sides into the game's profiles.
    void export_records_to_card();
    // Promotes the pending item counter values of both side records.
    void promote_pending_values();
    // Copies a pupil record into the side's one.
    void store_pupil_record(const PupilRecord* source, int32_t side);
    // One record from two records of the same card: the newer one's fields, except the dated
    // groups (name, the two texts, the byte pairs, each costume with its item set), which come
    // from the record with the later date (the newer on a tie), and the item bits, which keep the
    // older record's bits outside the character's item set. Two equal costumes, or two in 5 to
    // 9, become costumes 0 and 1 with the character's default item sets, dated now.
    void merge_player_records(const PlayerRecord& older, const PlayerRecord& newer, PlayerRecord* result);
    // The pupil counterpart: pupils carry no dated groups, so the result is the newer record.
    void merge_pupil_records(const PupilRecord& older, const PupilRecord& newer, PupilRecord* result);
    // Copies every field of a player record into another.
    void copy_player_fields(PlayerRecord* destination, const PlayerRecord* source);

private:
    // absent, has_card and domestic of a side.
    void set_side_flags(int32_t side);

    std::vector<std::bitset<kOwnedItemCount>> chara_items_;
    PlayerRecord player_[2];
    PupilRecord pupil_[2];
};

// The singleton made by the start-up list; null before it or when its allocation failed.
ItemMain* get_item_main();
void copy_item_set(uint16_t* destination, const uint16_t* source);

// An item code: flag a is its bit 5, flag b its bit 6, and the index the position of the code with
// both bits cleared in the fixed table of codes (0 when it is not there). The index of a code in a
// given table, 0 when it is not there.
void item_code_decode(uint32_t code, int32_t* index, bool* flag_a, bool* flag_b);
int32_t item_code_index(const uint32_t* codes, size_t count, uint32_t code);
