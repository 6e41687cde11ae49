// Placeholders of the arcade front end until it exists.
#include "arcade/src/aidata/gm_kot_dat.h"
#include "arcade/src/select/select_systems.h"
#include "arcade/src/select/selector.h"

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

#include "arcade/src/select/main_menu.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/select/wait_screen.h"

// PENDING(select): no main menu yet; nothing is started.
bool open_main_menu() { return false; }
// PENDING(select): no main menu yet; nothing to kill.
void main_menu_close() {}
// PENDING(select): no main menu yet; nothing to clear.
void main_menu_return_from_online() {}

// PENDING(select): no main menu yet; nothing is saved.
void request_user_data_save() {}
// PENDING(select): no team course menu yet.
void set_team_menu_entry_state(int32_t) {}



#include "arcade/src/select/selector.h"

// PENDING(select): no team course yet; no members.
int32_t team_course_member_count() { return 0; }
// PENDING(select): no team course yet; no row.
int32_t team_course_value(int32_t) { return -1; }
// PENDING(select): no team course yet; no kind.
int32_t team_course_kind(int32_t) { return -1; }
// PENDING(select): no team course yet.
bool is_last_team_member(int32_t) { return false; }
// PENDING(select): no team course yet; the course does not end.
bool team_course_finish(int32_t) { return false; }
// PENDING(select): no built-in opponents yet; the profile stays blank.
void make_kot_profile(ProfileRecord*, int32_t) {}
// PENDING(select): no built-in opponent table yet; the record is only cleared (character 0).
void make_builtin_opponent(KotEnemy* opponent, int32_t)
{
    if (opponent) kot_profile_clear(opponent);
}
