// The console system data: user settings and the per-frame platform and user handling.
#pragma once

#include <cstdint>

// The console user settings; the first three 32-bit values are the volume settings (0 to 20).
struct UserSettings {
    int32_t volume[3];
};

UserSettings* get_user_settings();
// Stores three volume values and applies the sound levels (value divided by 20).
void set_user_sound_settings(const int32_t* volumes);
void system_data_init_users();
void system_data_poll();
void system_data_unregister_events();
