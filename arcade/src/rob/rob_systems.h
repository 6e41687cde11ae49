// The long-lived objects of the fighter simulation, made by the start-up list and freed by the teardown list.
#pragma once

void create_rob_management();
void destroy_rob_management();
void create_short_replay_store();
void destroy_short_replay_store();
void create_short_replay();
void destroy_short_replay();

// Construct this area's objects at load, one function per source area of the load order.
void static_objects_rob_display();
void static_objects_rob_load();
void static_objects_rob_mot_tbl();
// Frees the motion table file at module stop.
void static_objects_release_rob_mot_tbl();
