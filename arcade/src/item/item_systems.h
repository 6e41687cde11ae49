// The long-lived objects of the items, equipment and customize, made by the start-up list and freed by the teardown list.
#pragma once

void create_item_table();
void destroy_item_table();
void create_item_group_index();
void destroy_item_group_index();
void create_item_scratch();
void destroy_item_scratch();
void create_word_item_maps();
void destroy_word_item_maps();
void create_item_id_maps();
void destroy_item_id_maps();
void create_rob_item_texchange();
void destroy_rob_item_texchange();
void create_rob_item_maps();
void destroy_rob_item_maps();
void create_chritm_tables();
void destroy_chritm_tables();
void create_customize_menu_task();
void destroy_customize_menu_task();
void create_customize_mode();
void destroy_customize_mode();
void create_sel_part_menu_task();
void destroy_sel_part_menu_task();
void create_customize_menu2_task();
void destroy_customize_menu2_task();
void create_base_window_task();
void destroy_base_window_task();

// Construct this area's objects at load, one function per source area of the load order.
void static_objects_item_owner();
void static_objects_customize();
