// The team-battle enemy data "./rom/rob_ai/kotrial_enemy_data.txt".
#pragma once

// Starts loading the file unless a load is pending.
void kot_data_request();
// True while the file request is busy.
bool kot_data_loading();
// Parses the loaded text into the store.
void kot_data_parse();
// Both close the file request and clear the store.
void kot_data_reset();
void kot_data_reset2();
