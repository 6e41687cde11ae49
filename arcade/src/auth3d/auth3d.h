// The authored-animation database and its categories.
#pragma once

namespace a3d {

// Starts the authored-animation task "AUTH_3D".
void start_auth3d_task();

// Starts the loads of the database and the settings file.
void db_load_start();
// True while either file is loading; closes both requests once they have finished.
bool db_is_loading();

// Categories by name, reference-counted.
void category_load_req(const char* name);
// True when the category has loaded; true also for a null or unknown name.
bool category_load_is_done(const char* name);
void category_free(const char* name);

}  // namespace a3d
