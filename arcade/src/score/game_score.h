// The in-match score "GAME SCORE" and the end menu of the result screen, as the game mode
// drives them.
#pragma once

#include <cstdint>

class Task;

// The static score task, started as "GAME SCORE" by the game mode.
Task* get_game_score_task();
// Forgets the run's score before the end menu's choice is acted on.
void game_score_reset();
// A two-player match was won by the side that was not the player's: both streaks end.
void game_score_clear_streak();
// The end menu's choice: 0 continue with the same side, 1 back to the select screen, 2 none.
int32_t get_end_menu_choice();
void clear_end_menu_choice();
