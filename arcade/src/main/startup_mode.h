// The long-lived objects of the startup mode, made by the start-up list and freed by the teardown list.
#pragma once

void create_cs_warning_task();
void destroy_cs_warning_task();
void create_startup_mode_token();
void destroy_startup_mode_token();
