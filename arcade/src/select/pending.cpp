// Placeholders of the arcade front end until it exists.
#include "arcade/src/select/select_systems.h"
#include "arcade/src/select/selector.h"

namespace {
TaskSelector* g_selector_stand_in = nullptr;
}  // namespace

// PENDING(select): a stand-in select screen that decides at once, so that a game reaches its match.
void create_selector_task()
{
    if (!g_selector_stand_in) g_selector_stand_in = new TaskSelector;
}
// PENDING(select): the stand-in select screen.
void destroy_selector_task()
{
    delete g_selector_stand_in;
    g_selector_stand_in = nullptr;
}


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

// PENDING(select): the stand-in select screen starts; it has decided for every side.
void TaskSelector::open()
{
    if (g_selector_stand_in && !is_task_registered(g_selector_stand_in)) start_task(g_selector_stand_in, "SELECTOR");
}
// PENDING(select): the stand-in select screen ends.
void TaskSelector::close() { kill_task(g_selector_stand_in); }
// PENDING(select): the stand-in select screen ends after its first step.
bool TaskSelector::ctrl() { return true; }
// PENDING(select): no select screens yet; entries are closed.
bool TaskSelector::can_enter(int32_t) { return false; }
// PENDING(select): no select screens yet.
bool TaskSelector::player_entered(int32_t) { return false; }
// PENDING(select): the stand-in select screen has decided at once.
bool TaskSelector::all_done() { return true; }
// PENDING(select): no select screens yet; nobody left.
bool TaskSelector::get_result_flag() { return false; }
// PENDING(select): the stand-in select screen's choice: side 0 character 0, side 1 character 1.
int32_t TaskSelector::get_chara(int32_t side) { return side == 0 || side == 1 ? side : 21; }
// PENDING(select): no select screens yet; the main costume.
int32_t TaskSelector::get_select_value(int32_t, int32_t) { return 0; }
// PENDING(select): no select screens yet; the main colour.
int32_t TaskSelector::get_player_select(int32_t) { return 0; }
// PENDING(select): the fourth selection value is always 0.
int32_t TaskSelector::get_select_extra(int32_t) { return 0; }
// PENDING(select): the stand-in select screen's choice: stage 0.
int32_t TaskSelector::get_stage() { return 0; }
// PENDING(select): the stand-in select screen.
TaskSelector* get_selector_task() { return g_selector_stand_in; }
// PENDING(select): the course module's fixed answer.
int32_t team_course_start_value() { return 0; }
// PENDING(select): the course module's fixed answer.
int32_t team_course_id_a() { return -1; }
// PENDING(select): the course module's fixed answer.
int32_t team_course_id_b() { return -1; }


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
