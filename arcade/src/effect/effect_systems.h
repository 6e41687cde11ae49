// The long-lived objects of the effects, made by the start-up list and freed by the teardown list.
#pragma once

void create_effect_tasks();
void destroy_effect_tasks();
void create_effect_store();
void destroy_effect_store();
