// The console session, lock-step exchange, terminal menus and automatic switches this module
// does not carry: fixed answers that keep the console code on its offline paths.
#pragma once

#include <cstdint>

// Online session.
bool is_session_active();
bool is_online_busy();
bool is_online_restricted();
bool online_restriction_cleared();
bool online_state_flag();
int32_t online_match_state();
int32_t online_connection_state();
bool session_player_result(int32_t player, const void* record);
// A byte record that nothing writes.
const uint8_t* get_online_rules();
bool session_opponent_flag();

// Lock-step input exchange.
bool session_is_host();
bool session_get_rtt(void* pointer, int32_t* value);
int32_t session_rtt_ms(bool flag);
int32_t session_delay_for_rtt(int32_t milliseconds);
bool session_debug_display();
void session_send_small(const void* data, int32_t size, int32_t extra);
void session_send_large(const void* data, int32_t size);
void session_send_sync(const void* data);
void session_set_round(int32_t round);
void session_finish_a();
void session_finish_b();
void session_idle();

// Online versus match.
bool session_sync_ready();
bool session_flag_a();
uint32_t session_random_seed();
void session_match_begin();
void session_setup_note(int32_t value);

// Menus, select screens and switches.
bool is_terminal_menu();
// The end of a terminal sequence; nothing to tell here.
void terminal_menu_end();
// The platform asked the main menu for a match of two local players; resets a player's platform
// state for it.
bool platform_match_requested();
void platform_reset_player(int32_t side);
bool is_return_to_menu();
void* create_online_task(int32_t a, int32_t kind, int32_t b);
bool is_auto_mode();
int32_t auto_select_chara(int32_t player);
int32_t auto_select_value(int32_t player);
bool is_debug_unlock();
bool is_platform_busy();
void menu_player_note(int32_t player);
void menu_return_note();
void soft_reset_note();

// Online state notifications.
void online_start_note();
void online_end_note_a();
void online_end_note_b();
void online_error_note();
void online_result_note();
