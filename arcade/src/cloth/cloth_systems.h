// The long-lived objects of the cloth, spring bones, wind and field collision, made by the start-up list and freed by the teardown list.
#pragma once

void create_osage_param_store();
void destroy_osage_param_store();
void create_field_coli();
void destroy_field_coli();
void create_task_wind();
void destroy_task_wind();
