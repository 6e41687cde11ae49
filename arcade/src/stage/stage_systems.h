// The long-lived objects of the stage, made by the start-up list and freed by the teardown list.
#pragma once

void create_task_stage();
void destroy_task_stage();

// Construct this area's objects at load, one function per source area of the load order.
void static_objects_stage_sound();
