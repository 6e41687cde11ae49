// Placeholders of the card and records area's parts still to come.
#include "arcade/src/card/card_systems.h"


// PENDING(card): not built yet; nothing is created.
void create_item_ownership() {}
// PENDING(card): not built yet; nothing to destroy.
void destroy_item_ownership() {}

// PENDING(card): not built yet; nothing is created.
void create_profile_record() {}
// PENDING(card): not built yet; nothing to destroy.
void destroy_profile_record() {}



#include "arcade/src/card/system_check.h"

// PENDING(card): no arcade system layer yet; the check is always clear.
int32_t sys_get_system_check() { return 0; }



#include "arcade/src/card/item_main.h"

// PENDING(card): the per-side records are not built yet; the item set is not kept.
void ItemMain::set_chara_item_bits(int32_t, const char*) {}
// PENDING(card): no ItemMain is created yet.
ItemMain* get_item_main() { return nullptr; }

// PENDING(card): the per-side records are not built yet; no record.
PlayerRecord* ItemMain::get_player_record(int32_t) { return nullptr; }
// PENDING(card): the per-side records are not built yet; nothing to write.
void ItemMain::export_records_to_card() {}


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



#include "arcade/src/card/system_layer.h"

// PENDING(card): the cabinet knows no team emblems, as in the finished layer.
bool team_emblem_lookup(int32_t, int32_t* sprite_id, int32_t* set_id)
{
    if (sprite_id) *sprite_id = -1;
    if (set_id) *set_id = -1;
    return false;
}

#include "arcade/src/card/icrw.h"

// PENDING(card): no card information display yet; no card-entry effect is shown.
bool icrw_info_is_shown(int32_t) { return false; }
