// The fighters' common motion table "./rom/rob/rob_mot_tbl.bin".
#pragma once

// Forgets both tables and starts loading the file.
void request_load_rob_mot_tbl();
// Frees the file and forgets both tables.
void release_rob_mot_tbl();
