// The long-lived objects of the training mode, made by the start-up list and freed by the teardown list.
#pragma once

void create_hit_hist_task();
void destroy_hit_hist_task();
void create_frame_disp_task();
void destroy_frame_disp_task();
void create_trn_ai_map();
void destroy_trn_ai_map();
void create_trncmd_file_map();
void destroy_trncmd_file_map();
void create_trncmd_chara_map2();
void destroy_trncmd_chara_map2();
void create_trncmd_chara_map();
void destroy_trncmd_chara_map();
void create_trn_cmd_pause_task();
void destroy_trn_cmd_pause_task();
void create_trn_free_pause_task();
void destroy_trn_free_pause_task();
void create_tutorial_pause_task();
void destroy_tutorial_pause_task();
void create_tutorial_select_task();
void destroy_tutorial_select_task();
void create_tutorial_howto_task();
void destroy_tutorial_howto_task();
void create_tutorial_end_task();
void destroy_tutorial_end_task();
void create_trn_vs_task();
void destroy_trn_vs_task();

// Construct this area's objects at load, one function per source area of the load order.
void static_objects_training();
// The training tasks constructed at load.
void static_objects_training_tasks();
