// The equipment work of a fighter and the item table's per-character entries, as the match
// reads them.
#pragma once

#include <cstdint>

class RobItemWork {
public:
    // Whether one of the fighter's 24 equipment ids is the item.
    static bool has_item(const RobItemWork* work, int32_t item);
};

// One item of a character in the item table.
struct GmItmCharaItem {
    int32_t item_number;
    const char* name;
    int32_t slot_number;
    int32_t kind_flag;  // 0 winner scenes, 1 other scenes
};

// A list of voice-line file names.
struct GmItmVoiceList {
    const char* const* lines;
    int32_t count;
};

// The voice lines of one of a character's items.
struct GmItmVoice {
    uint32_t item_id;
    GmItmVoiceList start_lines;
    GmItmVoiceList ko_lines;
    GmItmVoiceList win_lines;
    int32_t special_win_count;
};

int32_t gm_itm_chara_item_count(int32_t chara);
const GmItmCharaItem* gm_itm_chara_items(int32_t chara);
int32_t gm_itm_chara_voice_count(int32_t chara);
const GmItmVoice* gm_itm_chara_voices(int32_t chara);

// The item owner of a game: cleared before every match.
void reset_item_owner_state();

class PlayerRecord;
// Grants items by the reward table after an arcade game; true when a grant applies (an item match).
bool grant_items_after_game(PlayerRecord* record0, PlayerRecord* record1, bool flag_a, bool flag_b);
