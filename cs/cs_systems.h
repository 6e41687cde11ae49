// The long-lived objects of the console front end, made by the start-up list and freed by the teardown list.
#pragma once

void create_option_task();
void destroy_option_task();
void create_option_control_task();
void destroy_option_control_task();
void create_sync_io_task();
void destroy_sync_io_task();
void create_system_data();
void destroy_system_data();
void create_replay_window_task();
void destroy_replay_window_task();
void create_term_replay_buffer();
void destroy_term_replay_buffer();
void create_card_selector_task();
void destroy_card_selector_task();
void create_data_selector_task();
void destroy_data_selector_task();
void create_data_selector_pair();
void destroy_data_selector_pair();
void create_lc_result_task();
void destroy_lc_result_task();
void create_lc_disp_task();
void destroy_lc_disp_task();
void create_online_error_window();
void destroy_online_error_window();
void create_multi_bg_task();
void destroy_multi_bg_task();
void create_multi_warning_task();
void destroy_multi_warning_task();
void create_multi_menu_task();
void destroy_multi_menu_task();
void create_multi_sel_chara_task();
void destroy_multi_sel_chara_task();
void create_multi_observer_task();
void destroy_multi_observer_task();
void create_multi_rnkchg_task();
void destroy_multi_rnkchg_task();
void create_multi_result_task();
void destroy_multi_result_task();
void create_pause_task();
void destroy_pause_task();

// Construct this area's objects at load, one function per source area of the load order.
void static_objects_data_select();
void static_objects_licence_challenge();
void static_objects_string_array();
