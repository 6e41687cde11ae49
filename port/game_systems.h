// Creation and teardown of every game system, in the fixed order.
#pragma once

void game_systems_create();
void game_systems_destroy();
