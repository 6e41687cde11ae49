// The platform system layer: a single local user who is never signed in or online, storage
// that is always ready, and the few real host facts (paths, language, swap, a wait).
#pragma once

#include <cstddef>
#include <cstdint>

// Host facts.
const char* get_root_path(int index);
uint32_t get_option_byte6();
int get_region_code();
int get_cabinet_type_code();
uint32_t get_confirm_swap();
const char* platform_get_text_input();
int platform_start_game();
void platform_sleep(int microseconds);
// The microsecond wait of the frame limiter: alertable zero-length sleeps until the
// performance counter shows the count; returns the last elapsed value.
uint32_t platform_wait_microseconds(uint32_t microseconds);

// User sign-in and pads.
int get_primary_user();
bool is_user_signed_in(int user);
bool is_user_online(int user);
int platform_get_signin_pad();
void platform_set_primary_pad(int pad);
void platform_set_pad_user(int pad, int user);
void platform_signin_start();
bool platform_signin_done();
int platform_get_user_state();
void platform_user_changed_hook();
bool platform_get_user_name(int user, char* buffer, int size);

// Online services.
bool is_online_capable();
bool has_online_privilege();
bool is_online_service_up();
// Tests bring the online service up (it is down unless they do).
void platform_set_online_service_up(bool up);
// The kind of machine the game presents itself as: 2 when byte 6 of the host option word is
// set, else 0 (the home console).
int32_t get_cabinet_kind();
bool platform_check_online_result(bool* flag);
bool platform_online_storage_read(void* buffer, int size, int id);
bool platform_online_storage_write(const void* buffer, int size, int id);
void platform_end_activity();
void platform_set_presence(int value);
void platform_show_player_card(const void* opponent);
void platform_player_action_b(const void* opponent);

// Save storage and uploads.
bool is_user_data_ready(int user);
bool platform_storage_ready();
bool platform_storage_read(int* values, int a, int b);
bool platform_storage_write_async(int kind, const void* data, int size, int extra);
// A user's save block: the load reads it into the caller's buffer and reports its completion
// (success, valid) from a later platform_system_poll; the save writes it whole.
using UserDataLoadDone = void (*)(int user, bool success, bool valid);
void platform_load_user_data(int user, void* buffer, int size, UserDataLoadDone done);
void platform_save_user_data(int user, const void* data, int size, bool automatic);
// The per-user store standing in for the platform's storage (off unless installed): while it is
// on, every user's data are ready, a save keeps the block with a checksum of its own, and a load
// completes at the next poll: (1, 0) without a block, (0, 0) when its size or checksum is wrong,
// else (1, 1) with the bytes. Tests install it and read or replace what it keeps.
void platform_user_store_install(bool on);
const uint8_t* platform_user_store_block(int user, size_t* size);
void platform_user_store_put(int user, const void* data, size_t size);
// The user blocks saved since the store was installed.
size_t platform_user_store_saves();
// The unlock bits reported to the platform since the store was installed.
const int* platform_reported_unlocks(size_t* count);
// A user's stored replay: the save keeps the bytes and their description in the per-user store;
// the read asks for them into the caller's buffer and the done query reports, once, the stored
// length (which the caller checks against its capacity; only what fits is copied).
void platform_save_replay(int user, const void* data, int size, const char* title);
void platform_read_replay(int user, void* data, int capacity);
bool platform_read_replay_done(int32_t* length);
const uint8_t* platform_user_store_replay(int user, size_t* size, const char** title);
void platform_upload_replay(int user, const void* data, int size);
// Starts an upload of count 32-bit values and the data (none: null, 0); with the store installed it is kept
// (platform_uploads) and accepted, else refused.
bool platform_start_upload(int kind, const void* values, int count, const void* data, int size);
size_t platform_uploads();
bool platform_poll_operation(void* out1, void* out2);
void platform_cancel_operation();
// Tests script the operation poll: the hook answers whether the operation has ended and sets its
// result byte (null: the stub, which ends at once with no result). A cancel ends the operation at
// the next poll with no result, whatever the hook would answer.
using PlatformOperationPoll = bool (*)(uint8_t* result);
void platform_set_operation_poll(PlatformOperationPoll hook);
// An upload cancelled on the platform's side is still being wound up.
bool is_upload_cancelled();
bool platform_state_flag();
void platform_system_poll();
// Whether the platform plays its own music over the game's.
bool platform_plays_own_music();

// System user interface and reports.
bool platform_check_parental(bool* allowed);
void platform_show_keyboard(int user, int max_length, char* text, const char* prompt);
bool platform_text_input_done();
bool platform_overlay_active();
void platform_open_dialog_b();
void platform_report_unlock(int user, int unlock_bit);
void platform_report_entry(int value);
// The fatal data error: the game file layer stopped on a data file that is missing or cannot be
// read. Records the path the game asked for and the reason (the first event of a run is kept);
// the frame callback reports it to the host from then on.
void platform_file_hook(const char* path, const char* reason);
// The recorded path and reason; null while no data error happened since the module started.
const char* platform_data_error_path();
const char* platform_data_error_reason();
// Forgets a recorded data error (module start and stop).
void platform_data_error_clear();

// Application hooks.
void platform_init_hook();
bool platform_after_gl_init();
void platform_poll();
void platform_term();
