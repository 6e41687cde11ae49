// The effect task base, the block of effect tasks and the effect manager.
#include "arcade/src/auth3d/auth3d.h"

#include <new>
#include "arcade/src/effect/effect.h"
#include "arcade/src/effect/effect_hit.h"
#include "arcade/src/effect/effect_snow.h"
#include "arcade/src/effect/effect_systems.h"
#include "arcade/src/effect/effect_task.h"
#include "arcade/src/objset/objset.h"
#include "fw/prj/prj_assert.h"

// Starts, steers and ends the effect tasks of a stage. One manager keeps a list of active tasks,
// taken from a common list plus the stage's table row, while the task objects live in a separate
// set and are reused from stage to stage. A stage goes through request_stage(), ctrl() until it
// returns false, end_stage(), then release_stage() until it returns false. The free functions at
// the end pass calls to every active task or to the one with a given id. The task set must exist
// before ctrl() fills the list and must outlive it.
void TaskEffect::get_value(int32_t, int32_t* out)
{
    if (out) *out = 0;
}
// A task that does not override these getters answers 0 for any key, so the caller reads a defined
// value. A null out is accepted.
void TaskEffect::get_state(int32_t, int32_t* out)
{
    if (out) *out = 0;
}
void TaskEffect::get_flag(int32_t, uint8_t* out)
{
    if (out) *out = 0;
}

// The task object outlives the stage, so a flag left by the last one has to be cleared here. The
// stage number is ignored.
void TaskEffectEleBoard::pre_init(int32_t) { flag = 0; }

namespace {

// Indexed by effect id, so the order must match the pointer list in the EffectTaskSet constructor:
// index 20 is "EFFECT_PARTICLE" here and &particle there.
constexpr const char* kEffectTaskNames[kEffectCount] = {
    "EFFECT_HIT",       "EFFECT_AUTH3D",     "EFFECT_WALL",           "EFFECT_LEAF",
    "EFFECT_WATA",      "EFFECT_SNOW",       "EFFECT_YUKA",           "EFFECT_RIPPLE",
    "EFFECT_RAIN",      "EFFECT_THUNDER",    "EFFECT_DOWN",           "EFFECT_MOVE",
    "EFFECT_RINGOUT_SPLASH", "EFFECT_WATER_RING", "EFFECT_SPLASH",    "EFFECT_SNOW_RING",
    "EFFECT_FOG_ANIM",  "EFFECT_WET_CLOTH",  "EFFECT_FOG_RING",       "EFFECT_BREATH",
    "EFFECT_PARTICLE",  "EFFECT_POISON",     "EFFECT_ELE_BOARD",
};

// The common effect scenes.
constexpr const char* kCommonCategory = "EFFEFFCMN";

EffectTaskSet* effect_task_set = nullptr;

#define NO_SETS {-1, -1, -1, -1, -1, -1, -1, -1}
// The added -1 ends the list. Without it the rest of the array would be zero-filled, and 0 is a
// valid id (EFFECT_HIT). ROW(2, 3) gives 2, 3, -1.
#define ROW(...) {NO_SETS, {__VA_ARGS__, -1}}

}  // namespace

// Loaded for any stage number. The particle effect draws an object of set 21, so its piece object
// depends on this entry.
const int32_t effect_common_objsets[8] = {21, -1, -1, -1, -1, -1, -1, -1};
// Started before the stage's own effects, and also when the stage has no table row.
const int32_t effect_common_effects[8] = {0, 1, 10, 11, 20, 21, -1, -1};

// Ids 4, 6, 8, 15 and 18 are in no list.
const StageEffectRow stage_effect_table[kStageEffectRowCount] = {
    ROW(-1),             // 0
    ROW(2),              // 1
    ROW(2),              // 2
    ROW(-1),             // 3
    ROW(2, 7, 14, 17),   // 4
    ROW(2, 3),           // 5
    ROW(2),              // 6
    ROW(2),              // 7
    ROW(17, 12),         // 8
    ROW(2, 17, 12, 3),   // 9
    ROW(2, 17, 12),      // 10
    ROW(2),              // 11
    ROW(2),              // 12
    ROW(2, 9, 16),       // 13
    ROW(2, 16, 22),      // 14
    ROW(2, 13, 7, 14),   // 15
    ROW(2, 5, 19),       // 16
    ROW(2),              // 17
    ROW(2, 19),          // 18
    ROW(2),              // 19
    ROW(2),              // 20
    ROW(2, 5, 19, 17),   // 21
    ROW(2),              // 22
    ROW(2, 12, 17),      // 23
    ROW(2, 9),           // 24
    ROW(-1), ROW(-1), ROW(-1), ROW(-1), ROW(-1),  // 25 to 29
    ROW(2), ROW(2), ROW(2), ROW(2), ROW(2),       // 30 to 34
    ROW(2), ROW(2), ROW(2), ROW(2), ROW(2),       // 35 to 39
    ROW(-1),             // 40
};

#undef ROW
#undef NO_SETS

// The position in this list is the effect id. The pointers lead to the set's own members, so a
// plain copy of a set would still point into the first one.
EffectTaskSet::EffectTaskSet()
    : tasks{&hit,  &auth3d, &wall,     &leaf,      &wata,      &snow,     &yuka,     &ripple,
            &rain, &thunder, &down,    &move,      &ringout_splash, &water_ring, &splash, &snow_ring,
            &fog_anim, &wet_cloth, &fog_ring, &breath, &particle, &poison, &ele_board}
{
}

// A repeated call keeps the existing set. If the allocation fails the pointer stays null, and
// ctrl() then prints a message for each effect and starts none.
void create_effect_tasks()
{
    if (effect_task_set) return;
    effect_task_set = new (std::nothrow) EffectTaskSet();
}

// The manager's list points into this set, so the stage has to be released before the set is
// deleted.
void destroy_effect_tasks()
{
    if (!effect_task_set) return;
    for (TaskEffect*& t : effect_task_set->tasks) t = nullptr;
    delete effect_task_set;
    effect_task_set = nullptr;
}

EffectTaskSet* get_effect_task_set() { return effect_task_set; }

// Returns null for an id outside the table, so the result needs a check before it is used as text.
const char* effect_task_name(int32_t id)
{
    if (id < 0 || id >= kEffectCount) return nullptr;
    return kEffectTaskNames[id];
}

// --- manager ---

namespace {

// Each object set of a list of 8, up to its first -1.
template <class F>
void each_objset(const int32_t* list, F f)
{
    for (int32_t i = 0; i < 8 && list[i] != -1; ++i) f(uint32_t(list[i]));
}

bool any_objset_loading(const int32_t* list)
{
    bool loading = false;
    // A true answer counts as still loading. Once one set is pending, the rest are not asked in
    // this pass.
    each_objset(list, [&](uint32_t id) { loading = loading || check_objset_loaded(id, false); });
    return loading;
}

}  // namespace

EffectManager::EffectManager() { reset(); }

// Also turns enable back to 1, so a disable made during one stage does not carry over to the next.
void EffectManager::reset()
{
    stage = -1;
    row = nullptr;
    count = 0;
    for (int32_t i = 0; i < kEffectActiveMax; ++i) {
        ids[i] = -1;
        tasks[i] = nullptr;
    }
    enable = 1;
    state = EFFECT_MANAGER_IDLE;
}

// Only asks for the loads; the tasks start later in ctrl(). It neither kills tasks nor frees sets
// of an earlier stage, so release_stage() has to be finished first.
void EffectManager::request_stage(int32_t n)
{
    each_objset(effect_common_objsets, [](uint32_t id) { request_objset(id, 1); });
    a3d::category_load_req(kCommonCategory);
    // A number outside the table starts the common effects only.
    row = (n >= 0 && n < kStageEffectRowCount) ? &stage_effect_table[n] : nullptr;
    if (row) each_objset(row->objsets, [](uint32_t id) { request_objset(id, 1); });
    // Kept even when it is outside the table, because ctrl() passes this number to each task's
    // pre_init().
    stage = n;
    state = EFFECT_MANAGER_LOADING;
}

// Call it repeatedly: true means the start is still under way, false that there is nothing left to
// wait for. It returns false when idle or ending as well.
bool EffectManager::ctrl()
{
    switch (state) {
    case EFFECT_MANAGER_LOADING: {
        if (any_objset_loading(effect_common_objsets)) return true;
        if (!a3d::category_load_is_done(kCommonCategory)) return true;
        if (row && any_objset_loading(row->objsets)) return true;
        int32_t n = 0;
        auto add = [&](int32_t id) {
            // The task set may be missing and the id out of range; both end as a null task.
            TaskEffect* task = (effect_task_set && id >= 0 && id < kEffectCount) ? effect_task_set->tasks[id] : nullptr;
            if (!task) {
                prj::print("No such effect task %d\n", id);
            } else {
                ids[n] = id;
                tasks[n] = task;
                start_task(task, kEffectTaskNames[id]);
                task->pre_init(stage);
                task->set_enable(enable);
                set_task_multi_step(task, 1);
            }
            // A failed id still uses up a slot, which keeps the -1 and null from reset(). That is
            // why the loops over the list test tasks[i].
            ++n;
        };
        // Stage 9, for example, gets the six common tasks first and then 2, 17, 12 and 3, as far
        // as kEffectActiveMax allows.
        for (int32_t i = 0; i < 8 && effect_common_effects[i] != -1 && n < kEffectActiveMax; ++i)
            add(effect_common_effects[i]);
        if (row)
            for (int32_t i = 0; i < 16 && row->effects[i] != -1 && n < kEffectActiveMax; ++i) add(row->effects[i]);
        count = n;
        state = EFFECT_MANAGER_STARTING;
        return true;
    }
    case EFFECT_MANAGER_STARTING:
        // One task that is not yet running holds back the whole stage; empty slots do not.
        for (int32_t i = 0; i < count; ++i)
            if (tasks[i] && !is_task_running(tasks[i])) return true;
        // Sent a second time because set_enable_all() just stores a change made while the tasks
        // are starting.
        for (int32_t i = 0; i < count; ++i)
            if (tasks[i]) tasks[i]->set_enable(enable);
        state = EFFECT_MANAGER_RUNNING;
        return false;
    default:
        return false;
    }
}

void EffectManager::set_enable_all(uint8_t b)
{
    if (b == enable) return;
    enable = b;
    // In earlier states the stored value is enough, since ctrl() hands it to the tasks when it
    // starts them and again when all are running.
    if (state == EFFECT_MANAGER_RUNNING)
        for (int32_t i = 0; i < count; ++i)
            if (tasks[i]) tasks[i]->set_enable(b);
}

// Just asks the tasks to end; release_stage() waits for them and frees the data. A second call, or
// one while idle, changes nothing.
void EffectManager::end_stage()
{
    switch (state) {
    case EFFECT_MANAGER_LOADING:
        state = EFFECT_MANAGER_ENDING;  // nothing was started
        break;
    case EFFECT_MANAGER_STARTING:
    case EFFECT_MANAGER_RUNNING:
        for (int32_t i = 0; i < count; ++i)
            if (tasks[i]) kill_task(tasks[i]);
        state = EFFECT_MANAGER_ENDING;
        break;
    default:
        break;
    }
}

bool EffectManager::release_stage()
{
    // The loads are given back in this state alone. In any other state the call drops the list
    // without killing tasks or freeing sets, so end_stage() has to come first.
    if (state == EFFECT_MANAGER_ENDING) {
        // The object sets must stay until the last task is gone, as a living task may still draw
        // from them.
        for (int32_t i = 0; i < count; ++i)
            if (tasks[i] && is_task_alive(tasks[i])) return true;
        a3d::category_free(kCommonCategory);
        each_objset(effect_common_objsets, [](uint32_t id) { free_objset(id); });
        if (row) each_objset(row->objsets, [](uint32_t id) { free_objset(id); });
    }
    reset();
    return false;
}

// Null before ctrl() has filled the list, since count is still 0. If an id were listed twice, the
// first entry would win.
TaskEffect* EffectManager::find(int32_t id) const
{
    for (int32_t i = 0; i < count; ++i)
        if (ids[i] == id && tasks[i]) return tasks[i];
    return nullptr;
}

// Runs the call on each filled slot. This includes tasks that are still starting or already told
// to end, until reset() clears the list.
#define EACH_ACTIVE(call)                   \
    for (int32_t i = 0; i < count; ++i)     \
        if (TaskEffect* t = tasks[i]) t->call

void EffectManager::clear_all() { EACH_ACTIVE(clear()); }
void EffectManager::round_reset_all() { EACH_ACTIVE(round_reset()); }
void EffectManager::replay_notify_all(int32_t frame) { EACH_ACTIVE(replay_seek(frame)); }
void EffectManager::replay_restore_all() { EACH_ACTIVE(replay_restore()); }
// A null rate is passed on as it is; the particle task takes it as the system frame rate.
void EffectManager::set_frame_rate_all(FrameRateControl* rate) { EACH_ACTIVE(set_frame_rate(rate)); }

#undef EACH_ACTIVE

// Does nothing, without a message, when the id has no active task.
#define BY_ID(call) \
    if (TaskEffect* t = find(id)) t->call

// The record's real type is not checked. For effect 20, kind 1 reads it as a ParticleSpawn.
void EffectManager::spawn_by_id(int32_t id, int32_t kind, const void* record) { BY_ID(spawn(kind, record)); }
void EffectManager::command_by_id(int32_t id, int32_t key, int32_t value) { BY_ID(command(key, value)); }
void EffectManager::set_value_by_id(int32_t id, int32_t key, double value) { BY_ID(set_value(key, value)); }
void EffectManager::set_flag_by_id(int32_t id, int32_t key, uint8_t value) { BY_ID(set_flag(key, value)); }
// With no active task of this id, out is left untouched rather than set to 0, so the caller should
// give it a value beforehand. The two getters below behave alike.
void EffectManager::get_state_by_id(int32_t id, int32_t key, int32_t* out) { BY_ID(get_state(key, out)); }
void EffectManager::get_value_by_id(int32_t id, int32_t key, int32_t* out) { BY_ID(get_value(key, out)); }
void EffectManager::get_flag_by_id(int32_t id, int32_t key, uint8_t* out) { BY_ID(get_flag(key, out)); }

#undef BY_ID

EffectManager* get_effect_manager()
{
    // Built on the first call, with its constructor putting it in the idle state.
    static EffectManager manager;
    return &manager;
}

void effect_request_stage(int32_t stage) { get_effect_manager()->request_stage(stage); }
bool effect_manager_ctrl() { return get_effect_manager()->ctrl(); }
void effect_set_enable_all(uint8_t enable) { get_effect_manager()->set_enable_all(enable); }
void effect_end_stage() { get_effect_manager()->end_stage(); }
bool effect_release_stage() { return get_effect_manager()->release_stage(); }
uint8_t effect_get_enable() { return get_effect_manager()->get_enable(); }

void effect_clear_all() { get_effect_manager()->clear_all(); }
void effect_round_reset_all() { get_effect_manager()->round_reset_all(); }
void effect_replay_notify_all(int32_t frame) { get_effect_manager()->replay_notify_all(frame); }
void effect_replay_restore_all() { get_effect_manager()->replay_restore_all(); }
void effect_set_frame_rate_all(FrameRateControl* rate) { get_effect_manager()->set_frame_rate_all(rate); }

void effect_spawn_by_id(int32_t id, int32_t kind, const void* record) { get_effect_manager()->spawn_by_id(id, kind, record); }
void effect_command_by_id(int32_t id, int32_t key, int32_t value) { get_effect_manager()->command_by_id(id, key, value); }
void effect_set_value_by_id(int32_t id, int32_t key, double value) { get_effect_manager()->set_value_by_id(id, key, value); }
void effect_set_flag_by_id(int32_t id, int32_t key, uint8_t value) { get_effect_manager()->set_flag_by_id(id, key, value); }
void effect_get_state_by_id(int32_t id, int32_t key, int32_t* out) { get_effect_manager()->get_state_by_id(id, key, out); }
void effect_get_value_by_id(int32_t id, int32_t key, int32_t* out) { get_effect_manager()->get_value_by_id(id, key, out); }
void effect_get_flag_by_id(int32_t id, int32_t key, uint8_t* out) { get_effect_manager()->get_flag_by_id(id, key, out); }

// A match start has no handling of its own: each active task gets the same round_reset() call as
// at a new round.
void effect_match_start_all() { effect_round_reset_all(); }

// The snow is depth-tested scene geometry: drawn before the translucent lists. The hit sparks
// are added light over everything: drawn after them, without the depth test.
void effect_disp_before_alpha() { snow_draw(); }
void effect_disp_after_alpha() { hit_spark_draw(); }
