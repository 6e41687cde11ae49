// The console system data: two users' save blocks (block 0 the primary user's), the volumes and
// pads applied from block 0, unlocks, and the soft-reset and invite requests with the switch
// that allows taking them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arcade/src/item/customize_card.h"

// Block 0's sound settings (16 bytes of the save block).
struct UserSettings {
    int32_t se_volume;   // 0 to 20
    int32_t bgm_volume;  // 0 to 20
    int32_t bgm_select;  // 0 the stage's own music, 1 to 6 a fixed variant
    int32_t auto_save;   // 1 on
};
static_assert(sizeof(UserSettings) == 16);

// A user's pad settings (24 bytes of the save block).
struct UserPadSettings {
    int32_t preset;       // 0 to 5
    uint8_t pad_flag;
    uint8_t padding0;
    uint16_t actions[8];  // button actions, 99 none
    uint8_t padding1[2];
};
static_assert(sizeof(UserPadSettings) == 24);
static_assert(offsetof(UserPadSettings, actions) == 6);

// One user's save block: 20476 bytes, little-endian, saved and loaded whole.
struct CsUserData {
    uint32_t unlock_bits;        // bits 0 to 11 are stored
    uint32_t unlock_high[2];     // bits 32 to 95, read only
    uint32_t user_flags;         // bit 0: the boss character is unlocked
    CustomizeCardStore card_store;
    uint8_t courses_cleared[20];
    uint8_t lc_progress[1104];   // licence challenge progress
    int32_t best_score;          // -1 none
    uint8_t best_score_chara;
    uint8_t best_score_route;
    uint8_t padding1[2];
    int32_t arcade_settings[16];
    UserSettings sound_settings;
    UserPadSettings pad_settings;
};
static_assert(sizeof(CsUserData) == 20476);
static_assert(offsetof(CsUserData, user_flags) == 12);
static_assert(offsetof(CsUserData, card_store) == 16);
static_assert(offsetof(CsUserData, card_store) + offsetof(CustomizeCardStore, cards) == 40);
static_assert(offsetof(CsUserData, courses_cleared) == 19240);
static_assert(offsetof(CsUserData, lc_progress) == 19260);
static_assert(offsetof(CsUserData, best_score) == 20364);
static_assert(offsetof(CsUserData, best_score_chara) == 20368);
static_assert(offsetof(CsUserData, best_score_route) == 20369);
static_assert(offsetof(CsUserData, arcade_settings) == 20372);
static_assert(offsetof(CsUserData, sound_settings) == 20436);
static_assert(offsetof(CsUserData, pad_settings) == 20452);

// Hook events of the console requests.
constexpr int32_t kEventSoftReset = 46;
constexpr int32_t kEventInviteAccepted = 47;

// The console system data record. The resident archive and the copy cache are kept by the
// resident-cache functions below.
struct CsSystemData {
    CsUserData users[2];
    int32_t user_ids[2];   // -1 none; block 0 follows the primary user every frame
    uint8_t user_valid[2];
    uint8_t bgm_muted;     // the platform plays its own music
    uint8_t pad_live;      // pad settings come from the pad layer
    uint8_t interrupt_allowed = 1;  // pending soft-reset and invite requests may be taken
    uint8_t soft_reset_pending;
    uint8_t invite_pending;
};
// The record (made by the create list's `create_system_data`, cs/cs_systems.h).
CsSystemData* get_system_data();

// A block at its defaults.
void user_data_reset(CsUserData* block);
// Block 0's sound settings.
UserSettings* get_user_settings();
// Block 0's arcade, versus and course setting indices (16 words); the setter copies 64 bytes.
int32_t* get_arcade_settings();
void set_arcade_settings(const int32_t* settings);
// Block 0's auto-save switch; the setter stores the value pointed at.
int32_t* get_user_auto_save();
void set_user_auto_save(const int32_t* value);
// Copies the settings into block 0 and applies the volumes.
void set_user_sound_settings(const UserSettings* settings);
// Sound levels in tenths of a decibel of a factor: -960 for silence, else 200 log10(factor).
int32_t volume_level(float factor);
// Both blocks to defaults, no users, volumes applied, requests allowed, listeners of events 46
// and 47 added.
void system_data_init_users();
// Applies block 0's volumes (music 0 while the platform plays its own) to the sound layer.
void apply_user_volume();
// Per frame: the primary user, the platform's poll and music, and pad 0's soft-reset chord.
void system_data_poll();
void system_data_unregister_events();
// The pad settings of a player: block 0 for player 0; a copy of the pad layer's otherwise.
UserPadSettings get_user_pad_config(int32_t player);
// Changes a player's pad settings to the record's (a new preset refills the actions, a record
// with all eight actions 99 takes its preset's), applies them and stores them in the player's
// block unless the pad layer's settings are live; true when anything changed.
bool set_user_pad_config(int32_t player, const UserPadSettings* record);
// Player `player` gets block 0's pad settings, the other one the defaults.
void apply_user_pad_config(int32_t player);
// Saves a user's block to the platform storage (automatic saves only with auto-save on);
// false when nothing was written.
bool save_user_data(bool automatic, int32_t user);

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
// The third row of the option screen's file menu: it does nothing.
void user_data_file_action(int32_t user);
// Loads a user's block from the platform storage (user -1: the primary user); false when the
// user's data are not available.
bool load_user_data(int32_t flag1, int32_t flag2, int32_t user);

// Sets an unlock bit of a user (-1 the primary user): true when it was newly set or reported.
bool set_user_unlock(int32_t bit, int32_t user);
// Bit 0 of the first user block's flags word: the boss character is unlocked.
bool user_boss_unlocked();
