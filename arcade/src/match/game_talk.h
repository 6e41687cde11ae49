// The voice lines of equipment items: a line when a fighter loses a round and when it wins
// the match.
#pragma once

#include <cstdint>

class VersusState;

class GameTalkItem {
public:
    virtual ~GameTalkItem() = default;
    void reset();

    uint8_t talked[2] = {0, 0};
    uint8_t stock_jingle = 1;
    uint8_t music_allowed = 1;
};

void game_talk_create();
void game_talk_destroy();
// The instance; null when none.
GameTalkItem* game_talk_get();
void game_talk_reset();
void game_talk_round_lost(VersusState* versus);
void game_talk_match_won(VersusState* versus, uint8_t stock_jingle);
bool game_talk_music_allowed();
uint8_t game_talk_get_talked(int32_t side);
void game_talk_set_talked(int32_t side, uint8_t value);
// talk kind 1 knock-out lines, 2 win lines.
void game_talk(int32_t side, VersusState* versus, int32_t kind);
