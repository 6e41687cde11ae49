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
// Applies the user volume settings (and the platform's own music switch) to the sound levels.
void apply_user_volume();
void system_data_poll();
void system_data_unregister_events();

// The resident cache: the archive "rom/resident.farc" whose members the file layer serves from
// memory, and the copy cache that the file layer offers the files it reads. Paths are looked
// up by their file name.
void resident_cache_request();
// True while the archive's request is busy.
bool resident_cache_loading();
bool resident_cache_has(const char* path);
// Notes a file about to be fetched from a "_patch" archive into the cache.
void resident_cache_open_patch(const char* path);
// The cached file's size; 0 when it is not cached.
uint64_t resident_cache_open_hook(const char* path);
// Copies (or inflates) the cached file into the destination; false when it does not fit.
bool resident_cache_wait_hook(const char* path, void* destination, uint64_t capacity);
// A file of this size is being read from the platform: true when the copy cache wants it.
bool resident_cache_begin(const char* path, uint64_t size, uint64_t original_size);
// Bytes of the file being captured, at the position (-1 appends); true when they were kept.
bool resident_cache_store(const char* path, const void* data, uint64_t size, int64_t position);
// Frees the archive's index and data.
void system_data_release();
// Empties the resident cache (prints "MEM CACHE CLEAR").
void resident_cache_clear();

// The console system data record. PENDING(cs): only the interrupt fields until the system data
// exists.
struct CsSystemData {
    uint8_t interrupt_allowed;   // pending soft-reset and invite requests may be taken
    uint8_t soft_reset_pending;  // a soft reset was requested
    uint8_t invite_pending;      // an invitation was accepted on the platform
};
CsSystemData* get_system_data();
// Stores the switch (0 holds the requests, 1 allows them); the record.
CsSystemData* set_interrupt_allowed(uint8_t allowed);
bool interrupt_allowed();
// Each takes its pending request when requests are allowed; true when one was taken.
bool take_soft_reset();
bool take_invite_accept();
// The platform signed a user in: the user blocks are set up for the new user.
void system_data_on_user_change();
// Whether the platform storage can be used at all for the current user.
bool user_storage_ready();
// Loads a user's block from the platform storage (user -1: the primary user); false when the
// user's data are not available.
bool load_user_data(int32_t flag1, int32_t flag2, int32_t user);

// Sets an unlock bit of the primary user; true when it was newly set.
bool set_user_unlock(int32_t bit);
// Bit 0 of the first user block's flags word: the boss character is unlocked.
bool user_boss_unlocked();
