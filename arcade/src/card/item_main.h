// The resident holder of the two sides' player data and the per-character item sets.
#pragma once

#include <cstdint>

class PlayerRecord;
class PupilRecord;

class ItemMain {
public:
    // The character's item set from a text of '0' and '1' (last character = bit 0).
    void set_chara_item_bits(int32_t chara, const char* text);
    // The side's player record.
    PlayerRecord* get_player_record(int32_t side);
    // Writes the records of the sides with card data back to their cards.
    void export_records_to_card();
    // Copies of the side records in and out.
    void load_player_record(PlayerRecord* destination, int32_t side);
    void store_player_record(const PlayerRecord* source, int32_t side);
    PupilRecord* get_pupil_record(int32_t side);
    void load_pupil_record(PupilRecord* destination, int32_t side);
    // Promotes the pending item counter values of both side records.
    void promote_pending_values();
};

// The singleton made by the start-up list; null before it or when its allocation failed.
ItemMain* get_item_main();
