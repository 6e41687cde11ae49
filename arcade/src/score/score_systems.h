// The long-lived objects of the score attack and result screens, made by the start-up list and freed by the teardown list.
#pragma once

void create_result_screen();
void destroy_result_screen();

// Construct this area's objects at load, one function per source area of the load order.
void static_objects_game_score();
// The stop's release of the score settings, which the data boot made.
void static_objects_release_game_score();
