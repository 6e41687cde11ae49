// The long-lived objects of the effects, made by the start-up list and freed by the teardown list.
#pragma once

void create_effect_tasks();
void destroy_effect_tasks();
void create_effect_store();
void destroy_effect_store();

// Construct this area's objects at load, one function per source area of the load order.
void static_objects_fog_rain();
void static_objects_leaf();
void static_objects_particle();
void static_objects_wall_thunder();
void static_objects_fog_settings();
