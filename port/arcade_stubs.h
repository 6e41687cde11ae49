// The arcade platform services this module does not carry (card network, shop network and
// matching, network time, uploads, enciphered replays, terminal screens): fixed answers that
// make the game behave as a stand-alone cabinet with a working card reader.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <string>

// Card reader and card network.
int32_t card_system_ready();
int32_t card_reader_poll();
// Whether the side's card reader is in error: 0, no error.
int32_t card_reader_stub(int32_t side);
bool card_reader_request();
int32_t net_get_card_code(char* text);
// The card network's check of the confirm request (started: true; poll: 1 done) and its reports
// of written and failed card images (no effect).
bool card_net_check_start();
int32_t card_net_check_poll();
void card_net_report_written(uint32_t serial);
void card_net_report_failed(uint32_t serial, const uint8_t* card_data);
const char* get_place_id();
int32_t get_network_time(std::tm* record);
int32_t get_network_time_text(char* text, int32_t size);
int32_t net_record_status(int32_t kind);
bool net_record_sync_enabled();
int32_t net_event_mode(void* pointer);
const void* net_item_campaign();

struct NetworkConfig {
    int32_t field[12];
};
// Rewrites the record on every call and returns its address.
NetworkConfig* get_network_config();
const char* get_db_link_version();

// The extra card block cleared before a copy.
struct CardExtraBlock {
    int32_t value_a;
    int32_t value_b;
    uint8_t flag;
};
void card_extra_clear(CardExtraBlock* record);
void card_extra_copy(const CardExtraBlock* source, CardExtraBlock* record);

// Network message pump and matching.
int32_t net_message_count();
int32_t net_receive_message(void** data, int32_t* size);
void net_release_message();
bool net_is_matching();
bool net_is_match_ready();
bool net_is_match_error();
bool net_is_link_up();
int32_t net_matching_state();
bool net_msg_check_a();
bool net_msg_check_b();
bool net_msg_check_c();
bool net_msg_check_d();
bool net_msg_check_e();
bool net_error_check_a();
bool net_error_check_b(int32_t player);
bool net_error_check_c();
bool net_error_check_d(int32_t player);
bool net_busy_check_a();
bool net_busy_check_b();
bool net_busy_check_c();
bool net_busy_check_d();
bool net_busy_check_e();
bool net_busy_check_f();
bool net_busy_check_g();
bool net_busy_check_h(int32_t player);
const char* net_info_text();
bool net_trace_flag();

// Versus match and game flow.
bool vs_check_player_a(int32_t player);
bool vs_check_player_b(int32_t player);
bool vs_check_player_c(int32_t player);
bool vs_check_a();
bool vs_check_b();
bool vs_check_c();
bool vs_stop_check_a();
bool vs_stop_check_b();
bool vs_round_flag_a();
bool vs_round_flag_b();
bool vs_judge_check_a(int32_t player);
bool vs_judge_check_b(int32_t player);
bool vs_entry_wait();
bool vs_player_net_flag(int32_t player);
int32_t vs_winner_value_a();
int32_t vs_winner_value_b();
int32_t vs_result_value();
int32_t vs_player_value(int32_t player);
int32_t vs_end_value_a(int32_t player);
int32_t vs_end_value_b(int32_t player);
int32_t vs_end_value_c(int32_t player);
bool game_start_check_player(int32_t player);
bool game_start_check_a();
bool game_start_check_b();
bool game_start_check_c();
bool vs_mode_init_block();
bool ending_wait();
bool ending_start(int32_t a, int32_t b);
bool talk_block();
bool data_boot_check(int32_t value);
int32_t data_boot_value();
bool data_boot_begin();
int32_t system_startup_done();
bool ss_init(void* pointer);
bool ss_ctrl(void* pointer);
bool ss_dest(void* pointer);

// Replay upload and enciphered replays.
int32_t upload_open(const char* kind, const void* data, int32_t size, int32_t extra);
int32_t upload_poll(int32_t handle, int32_t a, int32_t b);
void upload_close(int32_t handle);
bool upload_player_flag_a(int32_t player);
bool upload_player_flag_b(int32_t player);
bool upload_player_flag_c(int32_t player);
int32_t upload_player_value_a(int32_t player);
int32_t upload_player_value_b(int32_t player);
int32_t upload_player_value_c(int32_t player);
int32_t upload_player_value_d(int32_t player);
int32_t upload_player_value_e(int32_t player);
int32_t upload_player_value_f(int32_t player);
bool upload_flag(const void* pointer);
int32_t upload_value();
int32_t upload_net_value();
uint16_t upload_shop_code();
const char* upload_shop_name();
int32_t upload_player_name(int32_t a, int32_t b, char* text);
bool trace_is_enciphered(const void* file);
bool trace_decipher(const void* file, int32_t size, void** data, int32_t* out_size);
void trace_release_deciphered(const void* file);

// The replay trace's platform values and the replay sending service.
int32_t platform_put_file(const char* name, const void* data, int32_t size);
int32_t platform_put_poll(int32_t handle, int32_t a, int32_t b);
void platform_put_close(int32_t handle);
uint16_t platform_place_code();
const char* platform_place_text();
int32_t platform_get_card_code(int32_t card_id, int32_t side, char* code);
bool platform_match_value();
bool platform_is_online_match();
bool platform_has_rank(int32_t side);
int32_t platform_rank_score(int32_t side);
int32_t platform_rank_id(int32_t side);
int32_t platform_value_b(int32_t side);
// Two consecutive 1512-byte player blocks; null when the platform has none.
const void* platform_get_player_blocks();
bool platform_fill_match_block(void* block);
// The NG item bits (21 characters x 32 words) and the item name and point overrides (21 maps
// each): cleared, nothing filled.
void platform_fill_ng_items(uint64_t (*bits)[32]);
void platform_fill_item_names(std::map<int32_t, std::string>* maps);
void platform_fill_item_points(std::map<int32_t, int32_t>* maps);
bool platform_side_flag_a(int32_t side);
bool platform_side_flag_b(int32_t side);
bool platform_player_flag(int32_t side);
int32_t platform_player_value(int32_t side);
int32_t platform_result_byte(int32_t side);
int32_t platform_result_value(int32_t side);

// Notifications to the absent platform; each does nothing.
// The cabinet network set-up of the game initialisation: a reserved pointer (null), the
// network setting of the backup records and the cabinet network's broadcast address.
void sys_net_setup(void* reserved, uint8_t net_setting, const char* address);
// The calibration default of the backup records (40 bytes, zeroed before the call); leaves it.
void sys_calib_defaults(uint8_t* record);
// The platform's data bank clears and start-up mode hooks of the data bank clear.
void sys_databank_clear_a();
void sys_databank_clear_b();
void sys_start_up_mode_hook_2();
int32_t sys_start_up_mode_hook_3();
// The further platform network set-up steps of the game initialisation (steps 0 to 5).
void arcade_startup_note(int32_t step);
// The mode manager passes a pending request of the closing-time service (never made).
void closing_request_note(uint32_t request);

// Screens.
bool wait_busy_check_a();
bool wait_busy_check_b();
bool wait_busy_check_c();
bool wait_busy_check_d();
bool wait_busy_check_e();
const char* get_plate_text_1(int32_t a, int32_t b);
const char* get_plate_text_2(int32_t a, int32_t b);
const char* get_plate_text_3(int32_t a, int32_t b);
const char* get_plate_text_default();
const char* get_plate_text_alt();
void wait_plate_clear(void* record);
int32_t hud_team_id(int32_t player);
const char* hud_team_name(char* text, int32_t a);
const char* hud_team_tag(char* text, int32_t a);
