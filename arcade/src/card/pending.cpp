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

#include "arcade/src/card/operator_settings.h"

namespace {
WrapInterface* g_placeholder_settings_table[22] = {};
}

// PENDING(card): a table of absent settings until the operator settings exist.
WrapInterface** get_operator_settings() { return g_placeholder_settings_table; }
// PENDING(card): every setting reads 0 until the operator settings exist.
int32_t get_setting_value(WrapInterface**) { return 0; }

#include "arcade/src/card/system_check.h"

// PENDING(card): no arcade system layer yet; the check is always clear.
int32_t sys_get_system_check() { return 0; }
