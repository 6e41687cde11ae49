// The long-lived objects of the cut-scene animation and cameras, made by the start-up list and freed by the teardown list.
#pragma once

void create_auth3d_manager();
void destroy_auth3d_manager();
void create_camera_slots();
void destroy_camera_slots();
void create_game_camera();
void destroy_game_camera();
