// The stage task "STAGE" as the versus match drives it.
#pragma once

#include <cstdint>

// Opens the stage task; non-zero while the previous one is not closed.
int32_t open_stage_task(const char* name, int32_t a);
void request_stage(int32_t number);
void set_stage_effect_flags(uint8_t flags, bool start);
bool is_stage_ready();
// The current stage number; -1 when none.
int32_t get_stage_number();
void close_stage_task();
// The stage's music file for a kind.
const char* stage_table_get_bgm(int32_t stage, int32_t kind);
// The stage code text of a stage number 0 to 40.
const char* stage_get_code(int32_t stage);
