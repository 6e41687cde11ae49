// The long-lived objects of the scene rendering, made by the start-up list and freed by the teardown list.
#pragma once

void create_screenshot_writer();
void destroy_screenshot_writer();
void create_texture_manager();
void destroy_texture_manager();
void create_texture_db_loader();
void destroy_texture_db_loader();

// Construct this area's objects at load, one function per source area of the load order.
void static_objects_image_filter();
void static_objects_lighting();
// The light tables' six file requests; the release closes any still in flight.
void static_objects_light_table();
void static_objects_release_light_table();
void static_objects_debug_primitive();
void static_objects_screen_mode();
void static_objects_shader_load();
// Frees the shader table built during module start.
void static_objects_release_shader_load();
