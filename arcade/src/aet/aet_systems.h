// The long-lived objects of the 2D layout, sprites and text, made by the start-up list and freed by the teardown list.
#pragma once

void create_aet_manager();
void destroy_aet_manager();
void create_aet_name_records();
void destroy_aet_name_records();
void spr_db_null_entries_create();
void spr_db_null_entries_destroy();
void create_aet_db();
void destroy_aet_db();
void spr_mgr_create();
void spr_mgr_destroy();
void spr_db_create();
void spr_db_destroy();

// Construct this area's objects at load, one function per source area of the load order.
void static_objects_font_image();
void static_objects_text_print();
void static_objects_sprite();
