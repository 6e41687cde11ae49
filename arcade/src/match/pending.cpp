// Placeholders of the versus match flow until it exists.
#include "arcade/src/match/match_systems.h"

// PENDING(match): not built yet; nothing is created.
void create_match_entry_store() {}
// PENDING(match): not built yet; nothing to destroy.
void destroy_match_entry_store() {}

// PENDING(match): not built yet; nothing is created.
void create_game_store() {}
// PENDING(match): not built yet; nothing to destroy.
void destroy_game_store() {}

// PENDING(match): not built yet; nothing is created.
void create_game_vs_task() {}
// PENDING(match): not built yet; nothing to destroy.
void destroy_game_vs_task() {}

// PENDING(match): not built yet; nothing is created.
void create_vs_result_task() {}
// PENDING(match): not built yet; nothing to destroy.
void destroy_vs_result_task() {}

// PENDING(match): not built yet; nothing is created.
void create_vs_finish_ending_task() {}
// PENDING(match): not built yet; nothing to destroy.
void destroy_vs_finish_ending_task() {}

// PENDING(match): not built yet; nothing is created.
void create_ending_task() {}
// PENDING(match): not built yet; nothing to destroy.
void destroy_ending_task() {}

#include "arcade/src/match/game_sequence.h"

// PENDING(match): no game runs until the match flow exists.
GameSequence* get_game_sequence() { return nullptr; }
// PENDING(match): no side has joined a game yet.
bool GameSequence::is_entered(int32_t) const { return false; }

#include "arcade/src/match/game_continue.h"

// PENDING(match): no continue task yet; nothing waits for a choice.
bool continue_waiting() { return false; }
