// The arcade system layer's hooks for the backup memory.
#pragma once

// Start-up: loads the backup memory (end of the frame timer's initialisation).
void arcade_system_start();
// Idle work: writes the pending records of the four backup-memory files.
void arcade_system_idle();
// Per-frame hook of the frame statistics (empty).
void arcade_system_frame();
// The system layer's test, which always answers true.
bool arcade_system_test();
