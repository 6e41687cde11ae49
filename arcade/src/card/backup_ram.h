// The arcade system layer's hooks for the backup memory.
#pragma once

#include <cstdint>

// Start-up: loads the backup memory (end of the frame timer's initialisation).
void arcade_system_start();
// Idle work: writes the pending records of the four backup-memory files.
void arcade_system_idle();
// Per-frame hook of the frame statistics (empty).
void arcade_system_frame();
// The system layer's test, which always answers true.
bool arcade_system_test();

// Fills the settings table, loads and checks the four backup records and saves them; once at
// game initialisation.
void load_backup_records();
// The test-mode-start flag of the backup set (the command line's "-t" sets it to 1).
void backup_set_test_mode_start(uint8_t flag);
uint8_t backup_get_test_mode_start();
// The network setting of the MiscData record (its byte 10).
uint8_t misc_get_net_setting();
