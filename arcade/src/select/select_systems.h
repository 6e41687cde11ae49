// The long-lived objects of the arcade front end, made by the start-up list and freed by the teardown list.
#pragma once

void create_selector_task();
void destroy_selector_task();
void create_tips_task();
void destroy_tips_task();
void create_menu_setting_task();
void destroy_menu_setting_task();
void create_clear_info_task();
void destroy_clear_info_task();
void create_staffroll_task();
void destroy_staffroll_task();
void create_main_menu_task();
void destroy_main_menu_task();
void create_menu_multi_task();
void destroy_menu_multi_task();
