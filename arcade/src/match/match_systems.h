// The long-lived objects of the versus match flow, made by the start-up list and freed by the teardown list.
#pragma once

void create_game_vs_task();
void destroy_game_vs_task();
void create_vs_result_task();
void destroy_vs_result_task();
void create_vs_finish_ending_task();
void destroy_vs_finish_ending_task();
void create_ending_task();
void destroy_ending_task();

// Construct this area's objects at load, one function per source area of the load order.
void static_objects_continue();
void static_objects_game_playinfo();
void static_objects_game_vs2d();
void static_objects_replay_upload();
void static_objects_yoke_disp();
