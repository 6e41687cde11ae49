// The long-lived objects of the player card, records and operator settings, made by the start-up list and freed by the teardown list.
#pragma once

void create_item_main();
void destroy_item_main();
void create_profile_record();
void destroy_profile_record();
void create_backup_ram();
void destroy_backup_ram();

// Construct this area's objects at load, one function per source area of the load order.
void static_objects_operator_settings();
void static_objects_card_device();
void static_objects_card_tasks();
