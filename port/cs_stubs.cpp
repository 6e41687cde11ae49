#include "port/cs_stubs.h"

namespace {
// Read at bytes 9, 10 and 15 by the online states; every byte stays 0.
const uint8_t kOnlineRules[16] = {};
}  // namespace

bool is_session_active() { return false; }
bool is_online_busy() { return false; }
bool is_online_restricted() { return false; }
bool online_restriction_cleared() { return false; }
bool online_state_flag() { return false; }
int32_t online_match_state() { return 0; }
int32_t online_connection_state() { return 0; }
bool session_player_result(int32_t, const void*) { return false; }
const uint8_t* get_online_rules() { return kOnlineRules; }
bool session_opponent_flag() { return false; }

bool session_is_host() { return false; }
bool session_get_rtt(void*, int32_t*) { return false; }
int32_t session_rtt_ms(bool) { return 0; }
int32_t session_delay_for_rtt(int32_t) { return 0; }
bool session_debug_display() { return false; }
void session_send_small(const void*, int32_t, int32_t) {}
void session_send_large(const void*, int32_t) {}
void session_send_sync(const void*) {}
void session_set_round(int32_t) {}
void session_finish_a() {}
void session_finish_b() {}
void session_idle() {}

bool session_sync_ready() { return true; }
bool session_flag_a() { return false; }
uint32_t session_random_seed() { return 0; }
void session_match_begin() {}
void session_setup_note(int32_t) {}

bool is_terminal_menu() { return false; }
bool platform_match_requested() { return false; }
void platform_reset_player(int32_t) {}
bool is_return_to_menu() { return false; }
void* create_online_task(int32_t, int32_t, int32_t) { return nullptr; }
bool is_auto_mode() { return false; }
int32_t auto_select_chara(int32_t) { return 0; }
int32_t auto_select_value(int32_t) { return 0; }
bool is_debug_unlock() { return false; }
void terminal_menu_end() {}
bool is_platform_busy() { return false; }
void menu_player_note(int32_t) {}
void menu_return_note() {}
void soft_reset_note() {}

void online_start_note() {}
void online_end_note_a() {}
void online_end_note_b() {}
void online_error_note() {}
void online_result_note() {}
