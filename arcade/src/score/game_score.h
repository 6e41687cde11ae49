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

// The score task's hooks that the versus match calls.
void game_score_entries_over();
void game_score_round_start();
void game_score_round_tally();
void game_score_match_tally();
void game_score_stop();

// The score setting's CPU type of a difficulty (0 to 4) and stage index (0 to 7); 0 when absent.
int32_t get_cpu_type(int32_t difficulty, int32_t stage_index);
// The chara's home stage; 21 when none.
int32_t get_chara_stage(int32_t chara);
// The route's enemy chara at a stage index; 21 when none.
int32_t get_route_enemy_chara(int32_t route, int32_t stage_index);
