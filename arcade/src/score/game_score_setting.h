// The score settings "./rom/game_score.txt" of the single-player score run.
#pragma once

void create_game_score_setting();
void request_game_score_setting();
// True while the file request is busy.
bool is_game_score_setting_loading();
void parse_game_score_setting();
void destroy_game_score_setting();
