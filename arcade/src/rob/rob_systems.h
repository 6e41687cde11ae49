// The long-lived objects of the fighter simulation, made by the start-up list and freed by the teardown list.
#pragma once

void create_rob_management();
void destroy_rob_management();
void create_short_replay_store();
void destroy_short_replay_store();
void create_short_replay();
void destroy_short_replay();
