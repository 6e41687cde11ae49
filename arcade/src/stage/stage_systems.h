// The long-lived objects of the stage, made by the start-up list and freed by the teardown list.
#pragma once

void create_task_stage();
void destroy_task_stage();
