// The long-lived objects of the score attack and result screens, made by the start-up list and freed by the teardown list.
#pragma once

void create_edg_result_task();
void destroy_edg_result_task();
