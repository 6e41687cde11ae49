// The motion database, the motion files, the motion-header files and the bone database.
#pragma once

#include <cstdint>

// Loads and indexes the motion database (once, at boot).
void load_mot_db();
// Motion files by file id, reference-counted.
void request_load_mot_file(uint32_t file_id);
void release_mot_file(uint32_t file_id);
// True while the file's request is in flight; false for an unknown id.
bool is_mot_file_busy(uint32_t file_id);

// Motion-header files by motion-file id, reference-counted.
void request_load_mhd_file(int32_t file_id);
void release_mhd_file(int32_t file_id);
// True while that file's request is in flight; false for an unknown id.
bool is_mhd_file_busy(int32_t file_id);

// The bone database: clear the loaded flag, start the load, poll it, release it.
void init_bone_data_state();
bool request_load_bone_data();
// True while the database is not ready; checks and relocates it once it has arrived.
bool check_bone_data_loaded();
void release_bone_data();
