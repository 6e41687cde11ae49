// Placeholders of the backup memory until the card and records area exists.
#include "arcade/src/card/backup_ram.h"

// PENDING(card): no backup memory to load yet.
void arcade_system_start() {}
// PENDING(card): no backup records to write yet.
void arcade_system_idle() {}
// PENDING(card): the per-frame hook is empty in the finished layer as well.
void arcade_system_frame() {}
// PENDING(card): answers true, as the finished layer does.
bool arcade_system_test() { return true; }
