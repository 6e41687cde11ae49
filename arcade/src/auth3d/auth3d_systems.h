// The long-lived objects of the cut-scene animation and cameras, made by the start-up list and freed by the teardown list.
#pragma once

void create_auth3d_manager();
void destroy_auth3d_manager();
void create_camera_slots();
void destroy_camera_slots();
void gamecam_create();
void gamecam_destroy();

// Construct this area's objects at load, one function per source area of the load order.
void static_objects_auth3d();
void static_objects_camera();
void static_objects_fight_camera();
