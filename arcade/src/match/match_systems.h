// The long-lived objects of the versus match flow, made by the start-up list and freed by the teardown list.
#pragma once

void create_match_entry_store();
void destroy_match_entry_store();
void create_game_store();
void destroy_game_store();
void create_game_vs_task();
void destroy_game_vs_task();
void create_vs_result_task();
void destroy_vs_result_task();
void create_vs_finish_ending_task();
void destroy_vs_finish_ending_task();
void create_ending_task();
void destroy_ending_task();
