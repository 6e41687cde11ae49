// The game in progress: who has joined it and what they chose.
#pragma once

#include <cstdint>

class GameSequence {
public:
    // Whether side 0 or 1 has joined the game.
    bool is_entered(int32_t side) const;
};

// The game in progress; null when no game runs.
GameSequence* get_game_sequence();
