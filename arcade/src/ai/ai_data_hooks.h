// The AI's hooks in the boot data task: the AI keeps no resident data of its own.
#pragma once

void ai_data_request();
// Whether the AI's resident data are still loading.
bool ai_data_is_loading();
// Run once every boot load is done.
void ai_data_after_load();
void ai_data_release();
