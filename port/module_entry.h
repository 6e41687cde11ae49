// The module's side of the host boundary: entry points, the frame being processed,
// the option word and the paths built at start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/host_record.h"

class KOVRAAppModule;

// Exported entry points.
extern "C" int32_t module_start(uint64_t reserved, HostRecord* record);
extern "C" int32_t module_stop();

// The frame callback handed to the host through the callback slot.
int32_t module_frame_callback(uint64_t code, FrameRecord* record);

// Library entry point: 1 for every reason.
int32_t DllMain(void* instance, uint32_t reason, void* reserved);

// The FrameRecord of the frame being processed; null outside the frame callback.
extern FrameRecord* current_frame_record;

// In the home-console presentation: sets the result-report bit and writes the two bytes.
void report_score_to_host(uint8_t chara, uint8_t stage);
// Home console: the character side 0 chose on the character select.
void report_chara_to_host(uint8_t chara);

// Copies at most size-1 characters and always terminates (nothing when size is 0).
char* bounded_copy(char* dest, size_t size, const char* src);
// Appends within a 260-byte buffer; nothing when dest already holds 260 or more characters.
char* bounded_append(char* dest, const char* src);

constexpr size_t kModulePathSize = 260;

// State kept from module_start to module_stop.
MediaInterface* module_media_interface();
uint64_t module_option_word();
bool module_option_home_console();     // byte 5 non-zero
bool module_option_direct_start();     // byte 5 equal to 2
bool module_option_alt_start_button(); // low half of byte 7 non-zero
bool module_option_boss_unlocked();    // high half of byte 7 non-zero
const char* module_root_copy();
const char* module_data_path();
const char* module_media_path();
const char* module_archive_path();
uint32_t module_archive_handle();
// Why the data archive was refused at start; null when it was taken or is not there.
const char* module_archive_refusal();
bool module_is_suspended();
KOVRAAppModule* module_application();
