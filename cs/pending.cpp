// Placeholders of the console system data until it exists.
#include "cs/system_data.h"

namespace {
UserSettings g_placeholder_settings{};
}

// PENDING(cs): the settings block of no user, all volumes 0, until the system data exists.
UserSettings* get_user_settings() { return &g_placeholder_settings; }
// PENDING(cs): keeps the values; no sound level is applied until the sound layer exists.
void set_user_sound_settings(const int32_t* volumes)
{
    for (int i = 0; i < 3; ++i) g_placeholder_settings.volume[i] = volumes[i];
}
// PENDING(cs): no users and no listeners yet.
void system_data_init_users() {}
// PENDING(cs): no platform or user handling yet.
void system_data_poll() {}
// PENDING(cs): no listeners yet.
void system_data_unregister_events() {}
