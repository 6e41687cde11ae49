// The long-lived objects of the arcade front end, made by the start-up list and freed by the teardown list.
#pragma once

void create_selector_task();
void destroy_selector_task();
void create_tips_task();
void destroy_tips_task();
void create_menu_setting_task();
void destroy_menu_setting_task();
void create_menu_team_task();
void destroy_menu_team_task();
void create_staffroll_task();
void destroy_staffroll_task();
void create_main_menu_task();
void destroy_main_menu_task();
void create_menu_multi_task();
void destroy_menu_multi_task();

// Construct this area's objects at load, one function per source area of the load order.
void static_objects_sel_common();
void static_objects_stage_select();
void static_objects_wait_screen();
void static_objects_play_mode();
