// The long-lived objects of the CPU fighter control scripts, made by the start-up list and freed by the teardown list.
#pragma once

void create_combo_store();
void destroy_combo_store();
void create_ctrl_file_list();
void destroy_ctrl_file_list();
void create_ctrl_file_map();
void destroy_ctrl_file_map();

// Construct this area's objects at load, one function per source area of the load order.
void static_objects_rob_ctrl();
