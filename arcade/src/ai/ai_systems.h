// The long-lived objects of the fighter AI, made by the start-up list and freed by the teardown list.
#pragma once

void create_ai_brains();
void destroy_ai_brains();
void create_ai_chip_table();
void destroy_ai_chip_table();

// Construct this area's objects at load, one function per source area of the load order.
void static_objects_ai_learning_display();
