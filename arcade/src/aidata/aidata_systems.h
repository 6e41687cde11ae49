// The long-lived objects of the AI data files and enemy data, made by the start-up list and freed by the teardown list.
#pragma once

void create_kot_data();
void destroy_kot_data();
void create_ai_file_mng();
void destroy_ai_file_mng();

// Construct this area's objects at load, one function per source area of the load order.
void static_objects_ai_data();
