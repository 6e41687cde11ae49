// Placeholders of the arcade front end until it exists.
#include "arcade/src/select/select_systems.h"

// PENDING(select): not built yet; nothing is created.
void create_selector_task() {}
// PENDING(select): not built yet; nothing to destroy.
void destroy_selector_task() {}

// PENDING(select): not built yet; nothing is created.
void create_tips_task() {}
// PENDING(select): not built yet; nothing to destroy.
void destroy_tips_task() {}

// PENDING(select): not built yet; nothing is created.
void create_menu_setting_task() {}
// PENDING(select): not built yet; nothing to destroy.
void destroy_menu_setting_task() {}

// PENDING(select): not built yet; nothing is created.
void create_clear_info_task() {}
// PENDING(select): not built yet; nothing to destroy.
void destroy_clear_info_task() {}

// PENDING(select): not built yet; nothing is created.
void create_staffroll_task() {}
// PENDING(select): not built yet; nothing to destroy.
void destroy_staffroll_task() {}

// PENDING(select): not built yet; nothing is created.
void create_main_menu_task() {}
// PENDING(select): not built yet; nothing to destroy.
void destroy_main_menu_task() {}

// PENDING(select): not built yet; nothing is created.
void create_menu_multi_task() {}
// PENDING(select): not built yet; nothing to destroy.
void destroy_menu_multi_task() {}
