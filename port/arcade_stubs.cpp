#include "port/arcade_stubs.h"

#include <cstring>

#include "fw/prj/prj_printf.h"

namespace {

// Held -1, 0, -1, 0, ... at load; every read rewrites it.
NetworkConfig g_network_config = {{-1, 0, -1, 0, 0, 0, 0, 0, 0, 0, -1, 0}};
char g_version_text[6];

}  // namespace

int32_t card_system_ready() { return 1; }
int32_t card_reader_poll() { return 1; }
int32_t card_reader_stub(int32_t) { return 0; }
bool card_reader_request() { return true; }

int32_t net_get_card_code(char* text)
{
    if (text) text[0] = '\0';
    return 0;
}

bool card_net_check_start() { return true; }
int32_t card_net_check_poll() { return 1; }
void card_net_report_written(uint32_t) {}
void card_net_report_failed(uint32_t, const uint8_t*) {}

const char* get_place_id() { return "FFFF"; }

int32_t get_network_time(std::tm* record)
{
    if (record) {
        std::memset(record, 0, sizeof *record);
        std::mktime(record);
    }
    return -2;
}

int32_t get_network_time_text(char*, int32_t) { return -1; }
int32_t net_record_status(int32_t) { return -99; }
bool net_record_sync_enabled() { return false; }
int32_t net_event_mode(void*) { return 0; }
const void* net_item_campaign() { return nullptr; }

NetworkConfig* get_network_config()
{
    // Fields are numbered from 1: 1, 2, 3-4, 5, 10, 11 and 12 are set; 6 to 9 keep 0.
    int32_t* f = g_network_config.field;
    f[0] = 1;
    f[1] = -1;
    f[2] = 0;
    f[3] = 0;
    f[4] = -1;
    f[9] = 2;
    f[10] = 1;
    f[11] = 1;
    return &g_network_config;
}

const char* get_db_link_version()
{
    prj::snprintf(g_version_text, sizeof g_version_text, "%d.%03d", 6, 0);
    return g_version_text;
}

void card_extra_clear(CardExtraBlock* record)
{
    if (!record) return;
    record->value_a = 0;
    record->value_b = 0;
    record->flag = 0;
}

void card_extra_copy(const CardExtraBlock*, CardExtraBlock*) {}

int32_t net_message_count() { return 0; }
int32_t net_receive_message(void**, int32_t*) { return -1; }
void net_release_message() {}
bool net_is_matching() { return false; }
bool net_is_match_ready() { return false; }
bool net_is_match_error() { return false; }
bool net_is_link_up() { return false; }
int32_t net_matching_state() { return 0; }
bool net_msg_check_a() { return false; }
bool net_msg_check_b() { return false; }
bool net_msg_check_c() { return false; }
bool net_msg_check_d() { return false; }
bool net_msg_check_e() { return false; }
bool net_error_check_a() { return false; }
bool net_error_check_b(int32_t) { return false; }
bool net_error_check_c() { return false; }
bool net_error_check_d(int32_t) { return false; }
bool net_busy_check_a() { return false; }
bool net_busy_check_b() { return false; }
bool net_busy_check_c() { return false; }
bool net_busy_check_d() { return false; }
bool net_busy_check_e() { return false; }
bool net_busy_check_f() { return false; }
bool net_busy_check_g() { return false; }
bool net_busy_check_h(int32_t) { return false; }
const char* net_info_text() { return nullptr; }
bool net_trace_flag() { return false; }

bool vs_check_player_a(int32_t) { return false; }
bool vs_check_player_b(int32_t) { return false; }
bool vs_check_player_c(int32_t) { return false; }
bool vs_check_a() { return false; }
bool vs_check_b() { return false; }
bool vs_check_c() { return false; }
bool vs_stop_check_a() { return false; }
bool vs_stop_check_b() { return false; }
bool vs_round_flag_a() { return false; }
bool vs_round_flag_b() { return false; }
bool vs_judge_check_a(int32_t) { return false; }
bool vs_judge_check_b(int32_t) { return false; }
bool vs_entry_wait() { return false; }
bool vs_player_net_flag(int32_t) { return false; }
int32_t vs_winner_value_a() { return 0; }
int32_t vs_winner_value_b() { return 0; }
int32_t vs_result_value() { return 0; }
int32_t vs_player_value(int32_t) { return 0; }
int32_t vs_end_value_a(int32_t) { return 0; }
int32_t vs_end_value_b(int32_t) { return 0; }
int32_t vs_end_value_c(int32_t) { return 0; }
bool game_start_check_player(int32_t) { return false; }
bool game_start_check_a() { return false; }
bool game_start_check_b() { return false; }
bool game_start_check_c() { return false; }
bool vs_mode_init_block() { return false; }
bool ending_wait() { return false; }
bool ending_start(int32_t, int32_t) { return true; }
bool talk_block() { return false; }
bool data_boot_check(int32_t) { return true; }
int32_t data_boot_value() { return 1; }
bool data_boot_begin() { return true; }
int32_t system_startup_done() { return 1; }
bool ss_init(void*) { return true; }
bool ss_ctrl(void*) { return false; }
bool ss_dest(void*) { return true; }

int32_t upload_open(const char*, const void*, int32_t, int32_t) { return -1; }
int32_t upload_poll(int32_t, int32_t, int32_t) { return -1; }
void upload_close(int32_t) {}
bool upload_player_flag_a(int32_t) { return false; }
bool upload_player_flag_b(int32_t) { return false; }
bool upload_player_flag_c(int32_t) { return false; }
int32_t upload_player_value_a(int32_t) { return -1; }
int32_t upload_player_value_b(int32_t) { return 0; }
int32_t upload_player_value_c(int32_t) { return 0; }
int32_t upload_player_value_d(int32_t) { return -1; }
int32_t upload_player_value_e(int32_t) { return -1; }
int32_t upload_player_value_f(int32_t) { return -1; }
bool upload_flag(const void*) { return false; }
int32_t upload_value() { return 0; }
int32_t upload_net_value() { return 0; }
uint16_t upload_shop_code() { return 0; }
const char* upload_shop_name() { return nullptr; }

int32_t upload_player_name(int32_t, int32_t, char* text)
{
    if (text) text[0] = '\0';
    return -1;
}

bool trace_is_enciphered(const void*) { return false; }
bool trace_decipher(const void*, int32_t, void**, int32_t*) { return false; }
void trace_release_deciphered(const void*) {}

int32_t platform_put_file(const char*, const void*, int32_t) { return -1; }
int32_t platform_put_poll(int32_t, int32_t, int32_t) { return -1; }
void platform_put_close(int32_t) {}
uint16_t platform_place_code() { return 0; }
const char* platform_place_text() { return nullptr; }
int32_t platform_get_card_code(int32_t, int32_t, char* code)
{
    if (code) code[0] = 0;
    return -1;
}
bool platform_match_value() { return false; }
bool platform_is_online_match() { return false; }
bool platform_has_rank(int32_t) { return false; }
int32_t platform_rank_score(int32_t) { return -1; }
int32_t platform_rank_id(int32_t) { return -1; }
int32_t platform_value_b(int32_t) { return -1; }
const void* platform_get_player_blocks() { return nullptr; }
bool platform_fill_match_block(void*) { return false; }
void platform_fill_ng_items(uint64_t (*bits)[32])
{
    if (bits) std::memset(bits, 0, sizeof(uint64_t[21][32]));
}
void platform_fill_item_names(std::map<int32_t, std::string>* maps)
{
    for (int32_t i = 0; maps && i < 21; ++i) maps[i].clear();
}
void platform_fill_item_points(std::map<int32_t, int32_t>* maps)
{
    for (int32_t i = 0; maps && i < 21; ++i) maps[i].clear();
}
bool platform_side_flag_a(int32_t) { return false; }
bool platform_side_flag_b(int32_t) { return false; }
bool platform_player_flag(int32_t) { return false; }
int32_t platform_player_value(int32_t) { return 0; }
int32_t platform_result_byte(int32_t) { return -1; }
int32_t platform_result_value(int32_t) { return 0; }

void closing_request_note(uint32_t) {}
void sys_net_setup(void*, uint8_t, const char*) {}
void sys_calib_defaults(uint8_t*) {}
void sys_databank_clear_a() {}
void sys_databank_clear_b() {}
void sys_start_up_mode_hook_2() {}
int32_t sys_start_up_mode_hook_3() { return 0; }
void arcade_startup_note(int32_t) {}

bool wait_busy_check_a() { return false; }
bool wait_busy_check_b() { return false; }
bool wait_busy_check_c() { return false; }
bool wait_busy_check_d() { return false; }
bool wait_busy_check_e() { return false; }
const char* get_plate_text_1(int32_t, int32_t) { return ""; }
const char* get_plate_text_2(int32_t, int32_t) { return ""; }
const char* get_plate_text_3(int32_t, int32_t) { return ""; }
const char* get_plate_text_default() { return ""; }
const char* get_plate_text_alt() { return ""; }

void wait_plate_clear(void* record)
{
    if (record) std::memset(record, 0, 63);
}

int32_t hud_team_id(int32_t) { return -1; }

const char* hud_team_name(char* text, int32_t)
{
    if (text) text[0] = '\0';
    return text;
}

const char* hud_team_tag(char* text, int32_t)
{
    if (text) text[0] = '\0';
    return text;
}
