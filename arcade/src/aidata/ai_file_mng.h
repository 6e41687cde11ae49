// The learned-AI data record and the AI file manager as the AI brains use them.
#pragma once

#include <cstdint>

struct AiBrain;

// Writes a brain's learned data into a record of ai_data_record_size() bytes; true on success.
bool ai_data_serialize(const AiBrain* brain, void* record, int32_t mode, int32_t option);
// A ratio computed from a record's counters.
float ai_data_ratios(const void* record);
// Appends AI file N, bound to the brain, to the manager's list (read by the next request).
void ai_file_load_into(int32_t path_kind, AiBrain* brain, int32_t file_number);
void ai_file_mng_clear();
bool ai_file_mng_request();
bool ai_file_mng_loading();
void ai_file_mng_release();
bool ai_file_mng_busy();
void ai_file_mng_step();
void ai_file_mng_save();
