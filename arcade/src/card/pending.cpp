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

#include <cstddef>

#include "arcade/src/card/operator_settings.h"

namespace {
WrapInterface* g_placeholder_settings_table[22] = {};
}

// PENDING(card): a table of absent settings until the operator settings exist.
WrapInterface** get_operator_settings() { return g_placeholder_settings_table; }
// PENDING(card): every setting reads its documented default until the operator settings exist.
int32_t get_setting_value(WrapInterface** entry)
{
    static const int32_t kDefaults[22] = {1, 1, 1, 1, 0, 1, 45, 2, 3, 220, 220, 0, 2, 0, 1, 2, 2, 220, 1, 45, 45, 45};
    const ptrdiff_t index = entry - g_placeholder_settings_table;
    return index >= 0 && index < 22 ? kDefaults[index] : 0;
}

#include "arcade/src/card/system_check.h"

// PENDING(card): no arcade system layer yet; the check is always clear.
int32_t sys_get_system_check() { return 0; }

// PENDING(card): no backup records to load yet.
void load_backup_records() {}
// PENDING(card): no backup set yet; the flag is not kept.
void backup_set_test_mode_start(uint8_t) {}
// PENDING(card): no backup set yet; the flag reads clear.
uint8_t backup_get_test_mode_start() { return 0; }
// PENDING(card): no MiscData record yet; the setting reads 0.
uint8_t misc_get_net_setting() { return 0; }

#include "arcade/src/card/system_layer.h"

// PENDING(card): no arcade system layer yet; the cabinet answers satellite, as the finished layer does.
int32_t sys_get_start_up_mode() { return 0; }
// PENDING(card): the hook is empty in the finished layer as well.
void sys_normal_start_hook() {}
// PENDING(card): no arcade system layer yet; the base path the finished layer gives.
void sys_get_base_path(std::string& out) { out = "./"; }

#include "arcade/src/card/item_main.h"

// PENDING(card): the per-side records are not built yet; the item set is not kept.
void ItemMain::set_chara_item_bits(int32_t, const char*) {}
// PENDING(card): no ItemMain is created yet.
ItemMain* get_item_main() { return nullptr; }

// PENDING(card): the per-side records are not built yet; no record.
PlayerRecord* ItemMain::get_player_record(int32_t) { return nullptr; }
// PENDING(card): the per-side records are not built yet; nothing to write.
void ItemMain::export_records_to_card() {}

#include "arcade/src/card/bookkeeping.h"

// PENDING(card): no play bookkeeping yet.
void bookkeep_player_start(int32_t) {}
// PENDING(card): no play bookkeeping yet.
void bookkeep_player_end(int32_t) {}
// PENDING(card): no play bookkeeping yet.
void bookkeep_set_course0(int32_t) {}
// PENDING(card): no play bookkeeping yet.
void bookkeep_set_course1(int32_t, int32_t, int32_t, int32_t) {}
// PENDING(card): no play bookkeeping yet.
void bookkeep_set_stage_reached(int32_t, int32_t) {}
// PENDING(card): no play bookkeeping yet.
void bookkeep_set_score(int32_t, int32_t) {}
// PENDING(card): no play bookkeeping yet.
void bookkeep_set_time(int32_t, int32_t) {}
// PENDING(card): no play bookkeeping yet.
void bookkeep_set_end_kind(int32_t, int32_t) {}
// PENDING(card): no play bookkeeping yet.
void bookkeep_set_card_mark(int32_t) {}

#include "arcade/src/card/icrw.h"

// PENDING(card): no card task yet; the state of a task that is not alive.
int32_t icrw_get_state(int32_t) { return 5; }
// PENDING(card): no card task yet; no card.
bool icrw_is_card_present(int32_t) { return false; }
// PENDING(card): no card task yet.
void icrw_clear_lamp(int32_t) {}
// PENDING(card): no card task yet.
void icrw_set_card_loaded(int32_t, uint8_t) {}
// PENDING(card): no card task yet.
void icrw_reset_request(int32_t) {}
// PENDING(card): no card task yet; no card data is loaded.
bool icrw_is_guest(int32_t) { return true; }
// PENDING(card): no card information display yet.
void icrw_info_hide_unused() {}

#include "arcade/src/card/icrw.h"
#include "port/static_objects.h"

namespace {
StaticObject<TaskIcrw> g_placeholder_icrw[2];
}

// PENDING(card): no card reader yet; the task starts and waits.
bool TaskIcrw::init() { return true; }
// PENDING(card): no card reader yet; the task stays alive doing nothing, as it never ends by itself.
bool TaskIcrw::ctrl() { return false; }
// PENDING(card): no card information task to end yet.
bool TaskIcrw::dest() { return true; }
// PENDING(card): the card task draws nothing.
void TaskIcrw::disp() {}
// PENDING(card): the two task objects are built on first use until the card area builds them at load.
TaskIcrw* get_icrw_task(int32_t side)
{
    if (side < 0 || side > 1) return nullptr;
    if (!g_placeholder_icrw[side].built()) g_placeholder_icrw[side].construct();
    return g_placeholder_icrw[side].ptr();
}
// PENDING(card): starts the waiting placeholder task under the side's name.
void start_icrw_task(TaskIcrw* task, int32_t side)
{
    if (!task) return;
    task->side = side;
    start_task(task, side == 0 ? "ICRW_1P" : "ICRW_2P");
}

// PENDING(card): nothing constructed at load yet; to build: the 22 operator setting objects (Wrap_advertise_sound to Wrap_vs_finish).
void static_objects_operator_settings() {}
// PENDING(card): nothing constructed at load yet; to build: the two TaskIcrwInfo and the two TaskIcrw tasks.
void static_objects_card_tasks() {}

#include <ctime>

#include "arcade/src/card/card_time.h"

// PENDING(card): no card time routines yet; the text is not read.
int32_t parse_time_text(int64_t*, const char*) { return -1; }
// PENDING(card): the default date computed directly as local time until the card's time routines exist.
int64_t get_default_time()
{
    static const int64_t value = [] {
        std::tm date = {};
        date.tm_year = 105;
        date.tm_mon = 0;
        date.tm_mday = 1;
        date.tm_isdst = -1;
        return static_cast<int64_t>(std::mktime(&date));
    }();
    return value;
}

// PENDING(card): the per-side records are not built yet; the destination keeps its values.
void ItemMain::load_player_record(PlayerRecord*, int32_t) {}
// PENDING(card): the per-side records are not built yet; nothing is kept.
void ItemMain::store_player_record(const PlayerRecord*, int32_t) {}
// PENDING(card): the per-side records are not built yet; no record.
PupilRecord* ItemMain::get_pupil_record(int32_t) { return nullptr; }
// PENDING(card): the per-side records are not built yet; the destination keeps its values.
void ItemMain::load_pupil_record(PupilRecord*, int32_t) {}
// PENDING(card): the per-side records are not built yet; nothing to promote.
void ItemMain::promote_pending_values() {}

#include "arcade/src/card/profile_record.h"

// PENDING(card): no profiles yet; nothing is reset.
void reset_profile_record(ProfileRecord*) {}
// PENDING(card): no profiles yet; the records stay as they are.
void records_from_profile(PupilRecord*, PlayerRecord*, const ProfileRecord*) {}

#include "arcade/src/card/pupil_record.h"

// PENDING(card): no pupil rank tables yet; no difference.
int32_t pupil_opponent_points(const PupilRecord*, const PupilRecord*) { return 0; }
// PENDING(card): no pupil rank tables yet; no gain.
int32_t pupil_points_gain(int32_t, int32_t, bool, int32_t, bool) { return 0; }
// PENDING(card): no pupil rank tables yet; no gain.
int32_t pupil_exp_gain(int32_t, bool, bool, int32_t) { return 0; }
// PENDING(card): no pupil rank tables yet; no limit.
int32_t pupil_exp_to_next(int32_t) { return 0; }
// PENDING(card): no pupil rank tables yet; every level counts as the top one, so nothing moves.
bool pupil_level_capped(int32_t) { return true; }

// PENDING(card): no play bookkeeping yet.
void bookkeep_player_continue(int32_t) {}
// PENDING(card): no play bookkeeping yet.
void bookkeep_game_vs_start() {}
// PENDING(card): no versus game record yet.
void bookkeep_player_selection(int32_t, int32_t, int32_t, const char*) {}
// PENDING(card): no versus game record yet.
void bookkeep_player_stats(int32_t, int32_t, int32_t, int32_t, int32_t) {}
// PENDING(card): no versus game record yet.
void bookkeep_add_event(int32_t, int32_t) {}
// PENDING(card): no play bookkeeping yet.
void bookkeep_set_streak(int32_t, int32_t) {}
// PENDING(card): no versus game record yet.
void bookkeep_mark_item_match() {}
// PENDING(card): no versus game record yet.
void bookkeep_mark_rank_change_a() {}
// PENDING(card): no versus game record yet.
void bookkeep_mark_rank_change_b() {}
// PENDING(card): no versus game record yet.
void bookkeep_mark_sudden_death() {}
// PENDING(card): no versus game record yet.
void bookkeep_mark_excluded() {}
// PENDING(card): no versus game record yet.
void bookkeep_set_match_result(int32_t, int32_t, int32_t) {}
// PENDING(card): no versus game record yet.
void bookkeep_set_stage(int32_t, int32_t) {}
// PENDING(card): no versus game record yet.
void bookkeep_game_vs_end() {}
// PENDING(card): no backup records to save yet.
void save_backup_records() {}
// PENDING(card): no operator settings yet; they read as their defaults.
bool settings_at_defaults() { return true; }
// PENDING(card): no system settings yet; the domestic region, as without the overseas flag.
bool sys_is_domestic_region() { return true; }

#include "arcade/src/card/icrw.h"

// PENDING(card): no card information displays yet.
void icrw_info_show_round(int32_t) {}
// PENDING(card): no card information displays yet.
void icrw_info_show_round_npc(int32_t) {}
// PENDING(card): no card information displays yet.
void icrw_info_show_dan_notices() {}
// PENDING(card): no card information displays yet.
void icrw_info_clear() {}
// PENDING(card): no card information displays yet.
void icrw_info_clear_requests() {}

// PENDING(card): the notification after the fighters' data are released does nothing yet.
void sys_notify_stub() {}

#include "arcade/src/card/operator_settings.h"

// PENDING(card): the operator settings' tests are not built yet; not standard.
bool op_settings_is_standard_vs() { return false; }
// PENDING(card): the operator settings' tests are not built yet; not standard.
bool op_settings_is_standard_team() { return false; }

#include "arcade/src/card/system_layer.h"

// PENDING(card): the cabinet knows no team emblems, as in the finished layer.
bool team_emblem_lookup(int32_t, int32_t* sprite_id, int32_t* set_id)
{
    if (sprite_id) *sprite_id = -1;
    if (set_id) *set_id = -1;
    return false;
}
