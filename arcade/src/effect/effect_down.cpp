// The down and move effects.
#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/effect/effect_scene.h"
#include "arcade/src/effect/effect_task.h"
#include "port/hook.h"

namespace {

// Down and move scene uid by stage number.
constexpr int32_t kStageUids[41][2] = {
    {-1, -1},     {-1, -1},     {-1, -1},     {-1, -1},     {1169, 3295}, {1280, 3313}, {2744, 3306},
    {1187, 3018}, {1260, 3307}, {1241, 3305}, {1262, 3308}, {1190, 3297}, {1286, 3314}, {1201, 3304},
    {1157, 3293}, {1268, 3309}, {1293, 3315}, {1270, 3311}, {1164, 3294}, {1175, 3296}, {1276, 3312},
    {1980, 3298}, {1984, 3299}, {1986, 3300}, {1988, 3301}, {3364, 3363}, {-1, -1},     {-1, -1},
    {-1, -1},     {-1, -1},     {-1, -1},     {-1, -1},     {-1, -1},     {-1, -1},     {-1, -1},
    {-1, -1},     {-1, -1},     {-1, -1},     {-1, -1},     {1966, 3303}, {1992, 3310},
};

// Column 0 is the down scene, column 1 the move scene: stage 4 gives 1169 and 3295. Stages outside
// 0 to 40 give -1, like the empty rows.
int32_t stage_uid(int32_t stage, int32_t column)
{
    return (stage >= 0 && stage < 41) ? kStageUids[stage][column] : -1;
}

// Both handles show the same scene, so two copies can play at once; uid -1 marks both as unused.
void create_pair(int32_t uid, int32_t* handles)
{
    for (int32_t i = 0; i < 2; ++i) handles[i] = uid == -1 ? -1 : effect_scene_create(uid, true, false);
}

bool pair_loaded(const int32_t* handles)
{
    return a3d::handle_is_loaded(handles[0]) && a3d::handle_is_loaded(handles[1]);
}

void pair_flag2(const int32_t* handles, uint8_t b)
{
    for (int32_t i = 0; i < 2; ++i)
        if (a3d::handle_is_valid(handles[i])) a3d::handle_set_visible(handles[i], b);
}

// Only the position is passed on; the fighter slot in the record plays no part in the choice of
// handle.
void on_down(void* object, void* argument)
{
    if (argument) static_cast<TaskEffectDown*>(object)->down(static_cast<const EffectDownRecord*>(argument)->position);
}

void on_move(void* object, void* argument)
{
    if (object && argument) static_cast<TaskEffectMove*>(object)->move(*static_cast<const EffectMoveRecord*>(argument));
}

// init and dest walk the same list, so each hook added is also removed.
constexpr int32_t kMoveEvents[3] = {39, 40, 43};

}  // namespace

int32_t effect_down_uid(int32_t stage) { return stage_uid(stage, 0); }
int32_t effect_move_uid(int32_t stage) { return stage_uid(stage, 1); }

// Kinds 3 to 5 use the facing as given and kind 6 turns it half round, so 90 degrees becomes 270.
// For other kinds out is left unwritten and the caller must not use it.
bool effect_move_matrix(float* out, int32_t kind, const float* position, float facing)
{
    if (kind == 6)
        facing += 180.0f;
    else if (kind < 3 || kind > 5)
        return false;
    effect_matrix_at(out, position[0], position[1], position[2], facing * kEffectDegToRad);
    return true;
}

// --- down ---

TaskEffectDown::TaskEffectDown() : uid(-1), handles{-1, -1}, next_handle(0), enable(1) {}

void TaskEffectDown::pre_init(int32_t stage)
{
    uid = effect_down_uid(stage);
    create_pair(uid, handles);
}

bool TaskEffectDown::init()
{
    // A stage without a scene has nothing to wait for and adds no hooks.
    if (uid == -1) return true;
    if (!pair_loaded(handles)) return false;
    // The hooks come after the load test, so calls that return false add none, and no event can
    // play a scene that is still loading.
    hook_add(0, on_down, this, 0);
    hook_add(1, on_down, this, 0);
    return true;
}

bool TaskEffectDown::dest()
{
    if (uid == -1) return true;
    // Unhooked before the handles are released, so that no event can reach a released scene.
    hook_remove(0, on_down, this);
    hook_remove(1, on_down, this);
    // uid -1 also makes a further dest, or a late call of down, return at once.
    uid = -1;
    for (int32_t& h : handles) effect_scene_release(h);
    next_handle = 0;
    enable = 1;
    return true;
}

void TaskEffectDown::down(const float* position)
{
    if (uid == -1) return;
    float m[16];
    effect_matrix_at(m, position[0], position[1], position[2], 0.0f);
    effect_scene_play(handles[next_handle], m);
    // The handles alternate, so one down scene can run on while the next starts; a third in a row
    // takes over the first handle.
    next_handle = next_handle == 0 ? 1 : 0;
}

void TaskEffectDown::spawn(int32_t kind, const void* record)
{
    // Here the record is the bare three floats of the position, not an EffectDownRecord.
    if (kind == 1 && record) down(static_cast<const float*>(record));
}

void TaskEffectDown::clear()
{
    for (int32_t h : handles) effect_scene_disable(h);
    // Starting again from handle 0 gives the same order of handles after each clear.
    next_handle = 0;
}

void TaskEffectDown::replay_seek(int32_t) { clear(); }

void TaskEffectDown::set_enable(uint8_t b)
{
    pair_flag2(handles, b);
    enable = b;
}

// --- move ---

TaskEffectMove::TaskEffectMove() : uid(-1), handles{-1, -1} {}

void TaskEffectMove::pre_init(int32_t stage)
{
    uid = effect_move_uid(stage);
    create_pair(uid, handles);
}

bool TaskEffectMove::init()
{
    if (uid == -1) return true;
    if (!pair_loaded(handles)) return false;
    // As in the down effect, reached only with both scenes loaded, so repeated init calls do not
    // add the hooks twice.
    for (int32_t e : kMoveEvents) hook_add(e, on_move, this, 0);
    return true;
}

bool TaskEffectMove::dest()
{
    if (uid == -1) return true;
    for (int32_t e : kMoveEvents) hook_remove(e, on_move, this);
    uid = -1;
    for (int32_t& h : handles) effect_scene_release(h);
    return true;
}

void TaskEffectMove::move(const EffectMoveRecord& r)
{
    // The slot is used as the index into the two handles, so anything above 1 has to be dropped;
    // it is unsigned and cannot be negative.
    if (uid == -1 || r.slot > 1) return;
    float m[16];
    if (!effect_move_matrix(m, r.kind, r.position, r.facing)) return;
    // Each fighter has a handle of their own, so one fighter's move does not cut off the other's
    // scene.
    effect_scene_play(handles[r.slot], m);
}

void TaskEffectMove::clear()
{
    for (int32_t h : handles) effect_scene_disable(h);
}

void TaskEffectMove::replay_seek(int32_t) { clear(); }

void TaskEffectMove::set_enable(uint8_t b) { pair_flag2(handles, b); }
