// Fixed answers of the arcade system layer: board identity, start-up mode, region and the hooks
// the game calls at fixed points.
#pragma once

#include <cstdint>
#include <string>

// The cabinet start-up kind: 0 satellite, 1 server, 2 tv, 3 terminal.
int32_t sys_get_start_up_mode();
// True unless the overseas flag of the system settings is set.
bool sys_is_domestic_region();
// Start-up hook of the platform for a start without the test mode; does nothing.
void sys_normal_start_hook();
// The base data path ("./").
void sys_get_base_path(std::string& out);
// The empty notification step called after the fighters' data are released.
void sys_notify_stub();
// The sprite id and sprite set id of a team emblem (0-based index); false with both -1 when
// the platform knows none.
bool team_emblem_lookup(int32_t emblem_index, int32_t* sprite_id, int32_t* set_id);
// The system layer's test, which always answers true.
bool arcade_system_test();
// The platform's cabinet type code.
int32_t sys_get_cabinet_type();
// The board serial "AAAA-00000000000", also copied into a 17-byte buffer when one is given.
const char* sys_get_serial_text(char* buffer);
// False: the information display may show its text.
bool sys_information_busy();
// Told when the wait screen opens (1) and closes (0).
void sys_wait_screen_notify(int32_t on);
// The frame timer's statistics step; does nothing.
void sys_frame_stats_hook();
// Whether the data bank clear runs the platform's clears a and b (never).
bool sys_databank_clear_hook_a();
bool sys_databank_clear_hook_b();
// Told after the play statistics were reset; 0.
int32_t sys_statistics_reset_hook();
// The platform's fill of the extra statistics record: 0, the record unchanged.
int32_t sys_fill_extra_record(void* record);
// Per-side enable flags: flags[side] for side 0 or 1, else 0.
uint8_t io_get_flag(const uint8_t* flags, int32_t side);
void io_set_flag(uint8_t* flags, int32_t side);
void io_clear_flag(uint8_t* flags, int32_t side);
// Both flags set (0x0101) in a 16-bit value.
void io_flags_init(uint16_t* out);
// A per-side query of the match set-up: false, both outputs -1.
bool io_query_pair(int32_t index, int32_t* out_a, int32_t* out_b);
// "00000000000" into a 12-byte buffer; 0.
int32_t sys_get_id_digits(char* buffer);
const char* sys_get_na_text();
// The board's 64-byte identity block (zeros), as text (each byte as two hex digits and a blank,
// a line break after 16) and printed.
const uint8_t* sys_get_id_block();
std::string sys_format_id_block();
void sys_dump_id_block();
