// Placeholders of the backup memory until the card and records area exists.
#include "arcade/src/card/backup_ram.h"
#include "arcade/src/card/card_systems.h"

// PENDING(card): no backup memory to load yet.
void arcade_system_start() {}
// PENDING(card): no backup records to write yet.
void arcade_system_idle() {}
// PENDING(card): the per-frame hook is empty in the finished layer as well.
void arcade_system_frame() {}
// PENDING(card): answers true, as the finished layer does.
bool arcade_system_test() { return true; }

// PENDING(card): not built yet; nothing is created.
void create_item_ownership() {}
// PENDING(card): not built yet; nothing to destroy.
void destroy_item_ownership() {}

// PENDING(card): not built yet; nothing is created.
void create_profile_record() {}
// PENDING(card): not built yet; nothing to destroy.
void destroy_profile_record() {}

// PENDING(card): not built yet; nothing is created.
void create_backup_ram() {}
// PENDING(card): not built yet; nothing to destroy.
void destroy_backup_ram() {}
