// The resident holder of the two sides' player data and the per-character item sets.
#pragma once

#include <cstdint>

class PlayerRecord;

class ItemMain {
public:
    // The character's item set from a text of '0' and '1' (last character = bit 0).
    void set_chara_item_bits(int32_t chara, const char* text);
    // The side's player record.
    PlayerRecord* get_player_record(int32_t side);
    // Writes the records of the sides with card data back to their cards.
    void export_records_to_card();
};

// The singleton made by the start-up list; null before it or when its allocation failed.
ItemMain* get_item_main();
