// The long-lived objects of the score attack and result screens, made by the start-up list and freed by the teardown list.
#pragma once

void create_edg_result_task();
void destroy_edg_result_task();

// Construct this area's objects at load, one function per source area of the load order.
void static_objects_game_score();
// The stop's release of the score settings, which the data boot made.
void static_objects_release_game_score();

// The result screen "GAME_RESULT" shown after a run's ending movie (result_screen.h).
void start_result_screen();
bool is_result_screen_alive();
