// The AI brains and AI files as the match set-up, the console modes and the training mode set
// them up, and the exchange of learned data with the AI data files.
#pragma once

#include <cstdint>

struct AiBrain;
struct AiProfileParams;

// Clears both brains' forced-drive flag and profile parameters and the AI file manager's list.
void ai_clear_all();
bool ai_setup_from_data(int32_t player, const void* record, int32_t owner);
void ai_setup_with_level(int32_t player, int32_t level, const void* record);
// Sets the side's brain level and queues its character's preset AI file.
void ai_setup_by_type(int32_t side, int32_t level, int32_t chara);
void ai_setup_from_profile(int32_t player, int32_t level, int32_t file_number, const AiProfileParams* profile);
void ai_set_level(int32_t player, int32_t level);
void ai_clear_profile(AiBrain* brain);
// Starts loading every AI file of the manager; true while any still loads; releases their loaders.
void ai_files_request();
bool ai_files_loading();
void ai_files_release();

bool ai_export_data(int32_t player, void* record, int32_t options);
bool ai_export_data_checked(int32_t player, void* record, int32_t owner, bool* matches, int32_t options);
float ai_data_stats(int32_t player);
