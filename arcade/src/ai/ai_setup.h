// The AI brains and AI files as the match set-up and the versus task drive them.
#pragma once

#include <cstdint>

// Clears both brains' learned data, names and counters and the AI file manager.
void ai_clear_all();
// Sets the side's brain level and type from the built-in type table.
void ai_setup_by_type(int32_t side, int32_t type, int32_t chara);
// Starts loading every AI file of the manager; true while any still loads; releases their loaders.
void ai_files_request();
bool ai_files_loading();
void ai_files_release();
