// The fighter loader.
#include "arcade/src/rob/rob_load.h"

#include <cstring>
#include <string>

#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/card/system_layer.h"
#include "arcade/src/item/rob_item.h"
#include "arcade/src/ctrl/rob_ctrl_handle.h"
#include "arcade/src/motion/mot_db.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/objset/objset.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_mot_tbl.h"
#include "arcade/src/rob/rob_systems.h"
#include "arcade/src/sound/sound.h"
#include "arcade/src/training/trn_cmd_file.h"
#include "cs/system_data.h"
#include "fw/prj/prj_assert.h"
#include "port/static_objects.h"

namespace {

constexpr int32_t kCmnFile = 24;

StaticObject<TaskRobLoad> g_task;

// Returns a temporary, so a c_str() taken from it is valid only within the same full expression,
// as in the category calls below.
std::string nage_name(const char* code) { return std::string("NAGE_") + code; }

}  // namespace

// Has to run before start(), which works on the constructed task.
void static_objects_rob_load() { g_task.construct(); }

// Tells whether a player's set must be reloaded. For the item work only its presence is compared,
// not the address, and the item ids count only when both requests have one.
bool RobLoadRequest::differs(const RobLoadRequest& o) const
{
    if (player != o.player || chara_id != o.chara_id || objset_id != o.objset_id || mot_file_a != o.mot_file_a ||
        mot_file_b != o.mot_file_b)
        return true;
    for (int i = 0; i < 3; ++i)
        if (se_names[i] != o.se_names[i]) return true;
    if ((item_work == nullptr) != (o.item_work == nullptr)) return true;
    return item_work && std::memcmp(item_ids, o.item_ids, sizeof(item_ids)) != 0;
}

const RobLoadWork* TaskRobLoad::get_work() { return g_task.built() ? g_task->work : nullptr; }

// Does nothing while the task is alive, which protects the work in use. Otherwise it replaces any
// leftover work with a fresh one.
void TaskRobLoad::start()
{
    TaskRobLoad& task = g_task.get();
    if (is_task_alive(&task)) return;
    start_task_ex(&task, nullptr, "ROB LOAD", 0);
    delete task.work;
    task.work = new RobLoadWork();
    resident_cache_clear();
}

// Only records what the player should have; ctrl() notices the difference later and does the
// loading. False means there is no work, no fighter or a player other than 0 and 1.
bool TaskRobLoad::request_player(int32_t player, RobImpl* rob)
{
    RobLoadWork* work = g_task->work;
    if (!work || player < 0 || player > 1 || !rob) return false;
    RobLoadRequest r;
    r.player = rob->player_index;
    r.chara_id = rob->chara_id;
    const RobCharaData* row = rob->chara_data;
    if (row) {
        r.objset_id = rob->costume == 14 ? row->plain_objset_id : row->objset_id;
        r.mot_file_a = row->mot_file_a;
        r.mot_file_b = row->mot_file_b;
    }
    if (rob->costume != 14) {
        // The pointer leads into the fighter itself, which must therefore outlive the loaded set,
        // because release_player calls through it. The ids are copied, so a later item change
        // counts only after another request.
        r.item_work = &rob->item_work;
        std::memcpy(r.item_ids, rob->item_work.item_ids, sizeof(r.item_ids));
    }
    // The cue-sheet names come from the fighter's sound set; a fighter without one has none.
    work->players[player].requested = r;
    return true;
}

bool TaskRobLoad::is_busy()
{
    const RobLoadWork* work = g_task->work;
    if (!work) return false;
    // State 2 is the idle state. The changed marks are set in ctrl(), so a request made since its
    // last run doesn't show here yet.
    return work->state != 2 || work->players[0].changed || work->players[1].changed;
}

bool TaskRobLoad::reset_player(int32_t player)
{
    RobLoadWork* work = g_task->work;
    if (!work || player < 0 || player > 1) return false;
    work->players[player].requested = RobLoadRequest{};
    return true;
}

void TaskRobLoad::reset_requests()
{
    if (RobLoadWork* work = g_task->work) {
        work->players[0].requested = RobLoadRequest{};
        work->players[1].requested = RobLoadRequest{};
    }
}

void TaskRobLoad::end()
{
    TaskRobLoad& task = g_task.get();
    if (!is_task_alive(&task) || !task.work) return;
    int32_t count = 0;
    // A player counts only if neither its loaded nor its requested character is 21, the id that
    // load_player treats as nothing to load. Requests therefore have to be reset before this can
    // end the task.
    for (const RobLoadPlayer& p : task.work->players)
        if (p.current.chara_id != 21 && p.requested.chara_id != 21) ++count;
    prj::print("TaskRobLoad::end():%d\n", count);
    if (count == 0) kill_task(&task);
}

void TaskRobLoad::update_changed()
{
    for (RobLoadPlayer& p : work->players)
        if (p.requested.differs(p.current)) p.changed = 1;
}

// Gives back the player's current set. Sound cue sheets are kept if either player will still use
// them after this cycle; the other resources are released once for each request made in
// load_player.
void TaskRobLoad::release_player(int32_t player)
{
    RobLoadPlayer& me = work->players[player];
    RobLoadRequest& cur = me.current;
    if (cur.chara_id != 21) {
        // What each player holds after this cycle.
        auto after = [&](int32_t p) -> const RobLoadRequest& {
            const RobLoadPlayer& other = work->players[p];
            // A changed player is judged by its request, so it doesn't matter that its current set
            // may already have been emptied in this cycle.
            return other.changed ? other.requested : other.current;
        };
        bool chara_wanted = false;
        bool cue_b_wanted = false;
        for (int32_t p = 0; p < 2; ++p) {
            // If player 0 goes from character 3 to 5 while player 1 stays on 3, the character is
            // still wanted and its sheets 0 and 2 remain loaded.
            chara_wanted |= after(p).chara_id == cur.chara_id;
            cue_b_wanted |= !cur.se_names[1].empty() && after(p).se_names[1] == cur.se_names[1];
        }
        if (!chara_wanted) {
            if (!cur.se_names[0].empty()) release_sound_cuesheet(cur.se_names[0].c_str());
            if (!cur.se_names[2].empty()) release_sound_cuesheet(cur.se_names[2].c_str());
        }
        release_mot_file(uint32_t(cur.mot_file_b));
        release_mot_file(uint32_t(cur.mot_file_a));
        if (!cue_b_wanted && !cur.se_names[1].empty()) release_sound_cuesheet(cur.se_names[1].c_str());
        release_mhd_file(cur.mot_file_a);
        if (const char* code = get_chara_file_code(cur.chara_id)) {
            a3d::category_free(code);
            a3d::category_free(nage_name(code).c_str());
        }
        release_ctrl_file(cur.player);
        free_objset(uint32_t(cur.objset_id));
        if (cur.item_work) {
            // The item work is set back to the outgoing character before anything is released. If
            // the character stays the same, only the changed items go.
            cur.item_work->chara_id = cur.chara_id;
            if (me.requested.chara_id == cur.chara_id)
                cur.item_work->release_changed();
            else
                cur.item_work->release_all();
        }
    }
    cur = RobLoadRequest{};
}

void TaskRobLoad::load_player(int32_t player)
{
    RobLoadPlayer& me = work->players[player];
    // The request is copied first, so polling and the later release refer to what was really
    // loaded, even if a new request arrives meanwhile. Such a request differs from current and
    // starts another cycle.
    me.current = me.requested;
    const RobLoadRequest& r = me.current;
    if (r.chara_id == 21) return;
    request_objset(uint32_t(r.objset_id), 0);
    if (r.item_work) {
        r.item_work->set_request_chara(r.chara_id);
        r.item_work->request_objsets();
    }
    request_load_mot_file(uint32_t(r.mot_file_a));
    request_load_mot_file(uint32_t(r.mot_file_b));
    request_load_mhd_file(r.mot_file_a);
    request_load_ctrl_file(r.player, r.chara_id);
    for (int i = 0; i < 3; ++i)
        if (!r.se_names[i].empty()) load_sound_cuesheet(r.se_names[i].c_str());
    if (const char* code = get_chara_file_code(r.chara_id)) {
        a3d::category_load_req(code);
        a3d::category_load_req(nage_name(code).c_str());
    }
    request_trncmd_file_pair(r.player, r.chara_id);
}

bool TaskRobLoad::player_loading(int32_t player) const
{
    const RobLoadRequest& r = work->players[player].current;
    if (r.chara_id == 21) return false;
    // A true result is treated as still loading here, whatever the function's name suggests.
    if (check_objset_loaded(uint32_t(r.objset_id), false)) return true;
    if (r.item_work && r.item_work->poll_objsets()) return true;
    if (is_mot_file_busy(uint32_t(r.mot_file_a)) || is_mot_file_busy(uint32_t(r.mot_file_b))) return true;
    // These two checks are not tied to one player, so a file still loading for the other player
    // holds this one back too.
    if (is_any_mhd_file_busy() || is_ctrl_file_loading()) return true;
    for (const std::string& name : r.se_names)
        if (!name.empty() && load_sound_cuesheet_wait(name.c_str())) return true;
    if (const char* code = get_chara_file_code(r.chara_id)) {
        if (!a3d::category_load_is_done(code) || !a3d::category_load_is_done(nage_name(code).c_str())) return true;
    }
    return false;
}

// Runs the loader one step per call: 0 and 1 bring in the common motion file, 2 waits for a
// change, 3 releases, 4 loads and 5 polls until it can return to 2.
bool TaskRobLoad::ctrl()
{
    if (!work) return false;
    update_changed();
    switch (work->state) {
    case 0:
        request_load_mot_file(kCmnFile);
        request_load_mhd_file(kCmnFile);
        work->state = 1;
        return false;
    case 1:
        if (is_rob_mot_tbl_loading() || is_mot_file_busy(kCmnFile) || is_mhd_file_busy(kCmnFile)) return false;
        work->state = 2;
        return false;
    case 2:
        if (work->players[0].changed || work->players[1].changed) work->state = 3;
        return false;
    case 3:
        // All releases come before any load, which starts one call later, so the old sets are
        // given up before new ones are requested.
        for (int32_t p = 1; p >= 0; --p)
            if (work->players[p].changed) release_player(p);
        sys_notify_stub();
        work->state = 4;
        return false;
    case 4:
        for (int32_t p = 0; p < 2; ++p)
            if (work->players[p].changed) load_player(p);
        // Leaves the switch instead of returning, so the first poll happens in the same call as
        // the requests.
        work->state = 5;
        break;
    default:
        break;
    }
    // The loads are checked once they were requested: a released player's empty set would
    // otherwise count as loaded before its new set was asked for.
    bool loading = false;
    for (int32_t p = 0; p < 2; ++p) {
        RobLoadPlayer& me = work->players[p];
        // The changed mark stays set until the player's files are in, which is what keeps
        // is_busy() true.
        if (!me.changed) continue;
        if (player_loading(p))
            loading = true;
        else
            me.changed = 0;
    }
    if (!loading) work->state = 2;
    return false;
}

bool TaskRobLoad::dest()
{
    if (work) {
        // Emptying the requests first marks the loaded players as changed and leaves no cue sheet
        // wanted, so release_player also drops those the two players share.
        reset_requests();
        update_changed();
        for (int32_t p = 1; p >= 0; --p)
            if (work->players[p].changed) release_player(p);
        release_mhd_file(kCmnFile);
        release_mot_file(kCmnFile);
        sys_notify_stub();
        delete work;
        // With the pointer cleared, get_work() returns null and a second call finds nothing to
        // release.
        work = nullptr;
    }
    return true;
}
