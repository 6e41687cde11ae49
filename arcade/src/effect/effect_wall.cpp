// The wall effect.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/auth3d/camera.h"
#include "arcade/src/cloth/field_coli.h"
#include "arcade/src/effect/effect_scene.h"
#include "arcade/src/effect/effect_task.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/sound/sound.h"
#include "arcade/src/stage/stage_task.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/vecmath/matrix4f.h"
#include "port/gl/ktgl.h"
#include "port/hook.h"

namespace {

// The rows in their stored order: wall groups (object, count), hit scenes, the wall kind, put
// objects, switch scenes, break scene and the second break scenes.
struct WallRowSpec {
    int32_t stage;
    // Pairs of object and count; an object of -1 marks an unused group.
    int32_t groups[3][2];
    int32_t hit_scenes[2];
    WallKind kind;
    int32_t puts;
    int32_t switch_scenes[2];
    int32_t break_scene;
    // Indexed by break entry, and so by wall: second[1] belongs to the wall at index 1. A -1 means
    // that wall has no second scene.
    int32_t second[4];
};

#define NO_KIND {-1, -1, -1, -1}
#define NO_SECOND {-1, -1, -1, -1}
#define G1(o, n) {{o, n}, {-1, 0}, {-1, 0}}
// A wall takes hits only if its object equals the one in the kind. For stage 6 that is the first
// two of four walls; for stage 11 it is the 24 walls of the second group, not the first four.
constexpr WallRowSpec kRowSpecs[] = {
    {10, G1(2490541, 2), {1263, -1}, {2490541, -1, 1263, 1263}, 0, {-1, -1}, -1, NO_SECOND},
    {13, G1(2228769, 4), {1207, -1}, {2228769, -1, 1207, 1207}, 0, {-1, -1}, 3366, {-1, 3377, -1, -1}},
    {6, {{2359328, 2}, {2359690, 1}, {2359689, 1}}, {1252, -1}, {2359328, -1, 1252, 1252}, 8, {-1, -1}, -1, NO_SECOND},
    {11, {{1835121, 4}, {1835055, 24}, {-1, 0}}, {1194, -1}, {1835055, 1835056, 1194, 1194}, 0, {-1, -1}, -1, NO_SECOND},
    {14, G1(1442143, 8), {1158, -1}, {1442143, -1, 1158, 1158}, 0, {-1, -1}, -1, NO_SECOND},
    {19, {{1638616, 4}, {1638436, 24}, {-1, 0}}, {1178, 1177}, {1638436, 1638437, 1177, 1178}, 0, {-1, -1}, -1, NO_SECOND},
    {20, G1(2687195, 4), {1277, -1}, {2687195, -1, 1277, 1277}, 0, {-1, -1}, 3324, {-1, 3326, -1, -1}},
    {5, G1(2753004, 4), {-1, -1}, NO_KIND, 0, {-1, -1}, -1, NO_SECOND},
    {7, G1(1704091, 2), {1189, -1}, {1704091, -1, 1189, 1189}, 0, {-1, -1}, -1, NO_SECOND},
    {16, G1(3276847, 4), {1295, -1}, {3276847, -1, 1295, 1295}, 0, {1931, 1930}, -1, NO_SECOND},
    {15, G1(2555923, 4), {1265, -1}, {2555923, -1, 1265, 1265}, 0, {-1, -1}, -1, NO_SECOND},
    {9, G1(2294205, 4), {-1, -1}, NO_KIND, 0, {-1, -1}, -1, NO_SECOND},
    {4, G1(1573683, 1), {1974, -1}, {1573683, -1, 1974, 1974}, 0, {-1, -1}, -1, NO_SECOND},
    {17, G1(2621617, 8), {1996, -1}, {2621617, -1, 1996, 1996}, 0, {-1, -1}, -1, NO_SECOND},
    {12, G1(3145925, 4), {1977, -1}, {3145925, -1, 1977, 1977}, 0, {-1, -1}, 3361, {-1, 3379, 3378, -1}},
    {18, G1(1507872, 4), {1994, -1}, {1507872, -1, 1994, 1994}, 0, {-1, -1}, 3362, {3376, 3375, -1, -1}},
    {39, G1(186580994, 4), {1970, -1}, {186580994, -1, 1970, 1970}, 0, {1937, 1938}, -1, NO_SECOND},
    {21, G1(1966082, 1), {1981, -1}, {1966082, -1, 1981, 1981}, 0, {-1, -1}, -1, NO_SECOND},
    {22, G1(2031621, 1), {1985, -1}, {2031621, -1, 1985, 1985}, 0, {-1, -1}, -1, NO_SECOND},
    {23, G1(2097154, 1), {1987, -1}, {2097154, -1, 1987, 1987}, 0, {-1, -1}, -1, NO_SECOND},
    {24, G1(2162690, 1), {1989, -1}, {2162690, -1, 1989, 1989}, 0, {-1, -1}, -1, NO_SECOND},
    {1, G1(3014656, 4), {-1, -1}, NO_KIND, 0, {-1, -1}, -1, NO_SECOND},
    {2, G1(3080192, 4), {-1, -1}, NO_KIND, 0, {-1, -1}, -1, NO_SECOND},
    {30, G1(3407875, 24), {-1, -1}, NO_KIND, 0, {-1, -1}, -1, NO_SECOND},
    {31, G1(3473411, 20), {-1, -1}, NO_KIND, 0, {-1, -1}, -1, NO_SECOND},
    {32, G1(3538947, 16), {-1, -1}, NO_KIND, 0, {-1, -1}, -1, NO_SECOND},
    {33, G1(3604483, 28), {-1, -1}, NO_KIND, 0, {-1, -1}, -1, NO_SECOND},
    {34, G1(3670019, 16), {-1, -1}, NO_KIND, 0, {-1, -1}, -1, NO_SECOND},
    {35, G1(3735555, 24), {-1, -1}, NO_KIND, 0, {-1, -1}, -1, NO_SECOND},
    {36, G1(3801091, 24), {-1, -1}, NO_KIND, 0, {-1, -1}, -1, NO_SECOND},
    {37, G1(3866627, 20), {-1, -1}, NO_KIND, 0, {-1, -1}, -1, NO_SECOND},
    {38, G1(3932163, 7), {-1, -1}, NO_KIND, 0, {-1, -1}, -1, NO_SECOND},
};
#undef G1
#undef NO_SECOND
#undef NO_KIND

constexpr int32_t kWallRowCount = int32_t(sizeof(kRowSpecs) / sizeof(kRowSpecs[0]));
constexpr float kWallRadius = 6.0f;
constexpr float kPutRadius = 9.0f;
constexpr int32_t kPutObject = 2359691;
constexpr int32_t kMirrorObject = 186581149;

// The walls of a row stand on a circle around the ring, each facing its centre: the wall at
// rotation r stands at -radius (sin r, 0, cos r), the first at -90 degrees.
void place_on_circle(WallRecord* out, int32_t count, const int32_t* objects, float radius)
{
    // With four walls, k = 0 gives -90 degrees and position (6, 0, 0), and k = 1 gives 0 degrees
    // and (0, 0, -6). A count of 0 skips the loop, so there is no division by zero.
    for (int32_t k = 0; k < count; ++k) {
        const float ry = -90.0f + 360.0f * float(k) / float(count);
        const float r = ry * 0.017453292519943295f;
        WallRecord& w = out[k];
        w.object = objects[k];
        w.position[0] = -radius * std::sin(r);
        w.position[1] = 0.0f;
        w.position[2] = -radius * std::cos(r);
        // The cosine of -90 degrees in float is a tiny number rather than 0, so such leftovers are
        // snapped to exactly 0.
        if (std::fabs(w.position[0]) < 1e-5f) w.position[0] = 0.0f;
        if (std::fabs(w.position[2]) < 1e-5f) w.position[2] = 0.0f;
        w.rotation[0] = w.rotation[2] = 0.0f;
        w.rotation[1] = ry;
        w.scale[0] = w.scale[1] = w.scale[2] = 1.0f;
    }
}

// Expands the compact specs into full rows with wall positions. Wall entries keep pointers into
// these rows, so they must not move or change once built.
struct WallTable {
    WallStageRow rows[kWallRowCount];
    WallTable()
    {
        for (int32_t i = 0; i < kWallRowCount; ++i) {
            const WallRowSpec& s = kRowSpecs[i];
            WallStageRow& r = rows[i];
            r = WallStageRow{};
            r.stage = s.stage;
            int32_t objects[kWallRowWalls];
            int32_t n = 0;
            // Groups are laid end to end, and this order decides where a wall stands and which
            // break entry it gets. Walls beyond kWallRowWalls are dropped.
            for (const auto& g : s.groups)
                for (int32_t k = 0; g[0] != -1 && k < g[1] && n < kWallRowWalls; ++k) objects[n++] = g[0];
            place_on_circle(r.walls, n, objects, kWallRadius);
            r.wall_count = n;
            // Unused slots are squeezed out, so hit_scene_count covers valid ids alone.
            for (int32_t h : s.hit_scenes)
                if (h != -1) r.hit_scenes[r.hit_scene_count++] = h;
            if (s.kind.object != -1) r.kinds[r.kind_count++] = s.kind;
            // Eight is the limit for s.puts, since place_on_circle reads one object per put; the
            // specs use 0 or 8.
            int32_t put_objects[8];
            for (int32_t& o : put_objects) o = kPutObject;
            place_on_circle(r.puts, s.puts, put_objects, kPutRadius);
            r.put_count = s.puts;
            r.switch_scenes[0] = s.switch_scenes[0];
            r.switch_scenes[1] = s.switch_scenes[1];
            r.has_break = s.break_scene != -1;
            // Both float frames are 0, so break levels 1 and 2 rest at frame 0 and level 3 alone
            // has a later frame, taken from the scene in init.
            r.break_record = WallBreakRecord{0, s.break_scene, 0.0f, 0.0f};
            std::memcpy(r.second_scenes, s.second, sizeof(r.second_scenes));
        }
    }
};

const WallTable& wall_table()
{
    // Built on the first call and kept until the program ends, which keeps the row pointers handed
    // out by wall_stage_row valid.
    static const WallTable table;
    return table;
}

const char* switch_sound(int32_t stage, bool first)
{
    // first is true when the field switches on. The walls then stop being drawn, which is why that
    // case has the off cue.
    if (stage == 16) return first ? "stg_xq5r_wall_snow_off01" : "stg_xq5r_wall_snow_on01";
    if (stage == 39) return first ? "stg_xq5r_wall_gym_off01" : "stg_xq5r_wall_gym_on01";
    return nullptr;
}

// Normalises v; a vector shorter than 0.000001 becomes (0, 1, 0) with length 0.
float normalise(float* v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length < 0.000001f) {
        v[0] = 0.0f, v[1] = 1.0f, v[2] = 0.0f;
        return 0.0f;
    }
    v[0] /= length, v[1] /= length, v[2] /= length;
    return length;
}

float dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Serves hook events 23 and 24 alike. The position that hit writes to placed is not needed here
// and is dropped.
void on_wall_hit(void* object, void* argument)
{
    if (!argument) return;
    const auto* r = static_cast<const EffectWallHitRecord*>(argument);
    float placed[3];
    static_cast<TaskEffectWall*>(object)->hit(r->position, r, placed);
}

void on_round_start(void* object, void*) { static_cast<TaskEffectWall*>(object)->round_start(); }

void create_scene(WallScene& s, int32_t id)
{
    s.id = id;
    s.handle = effect_scene_create(id, true, true);
}

// Paused at the frame of its level, with its second scene.
void pause_at_level(WallBreakEntry& e)
{
    // The second scene is set to the frame worked out from the first scene's level, which keeps
    // the pair in step.
    const float f = wall_level_frame(e, e.level);
    for (int32_t h : {e.handle, e.second_handle}) {
        if (!a3d::handle_is_valid(h)) continue;
        a3d::handle_set_paused(h, true);
        a3d::handle_set_frame(h, f);
    }
}

void draw_object(int32_t object, const float* position, float ry, float tilt, float alpha)
{
    prj::vecmath::Matrix4f m;
    m.set_identity();
    m.translate(position[0], position[1], position[2]);
    m.rotate_y(ry * kEffectDegToRad);
    // The tilt comes after the turn about y, so the wall leans about its own x axis whichever way
    // it faces.
    if (tilt != 0.0f) m.rotate_x(tilt * kEffectDegToRad);
    glPushMatrix();
    glMultTransposeMatrixf(m.m);
    // The flags are set and cleared on this branch only. A caller that has set its own flags must
    // pass an alpha of 1 or they are lost.
    if (alpha < 1.0f) {
        set_object_entry_flags(0x800);
        entry_object_id_alpha(object, alpha);
        set_object_entry_flags(0);
    } else {
        entry_object_id(object);
    }
    glPopMatrix();
}

}  // namespace

// Returns a pointer into the shared table, or null for a stage without a row, which pre_init takes
// as no walls.
const WallStageRow* wall_stage_row(int32_t stage)
{
    for (const WallStageRow& r : wall_table().rows)
        if (r.stage == stage) return &r;
    return nullptr;
}

float wall_level_frame(const WallBreakEntry& e, int32_t level)
{
    switch (level) {
    case 1: return e.frame1;
    case 2: return e.frame2;
    // The value is -1 until init has read the length of the loaded scene.
    case 3: return e.end_frame;
    default: return 0.0f;
    }
}

float wall_alpha(float n_dot_v, float m, float h)
{
    // With m equal to h, a view across the wall (n_dot_v 0) gives 0.15, and a view straight along
    // its normal (1) gives 0.15 * -2 = -0.3, which draw_walls treats as hidden. The even power
    // makes the sign of n_dot_v irrelevant.
    return std::min(0.2f, 0.15f * (m + 1.0f - h - 3.0f * std::pow(n_dot_v, 4.0f)));
}

TaskEffectWall::TaskEffectWall() { reset(); }

// Forgets handles without releasing them, so dest must release the scenes first.
void TaskEffectWall::reset()
{
    stage = -1;
    hit_scene_count = 0;
    for (WallScene& s : hit_scenes) s = WallScene{-1, -1};
    newest_break = previous_break = nullptr;
    switch_scene_count = 0;
    for (WallScene& s : switch_scenes) s = WallScene{-1, -1};
    // States: 0 no switch scenes, 1 switching on, 2 on, 3 switching off, 4 off. Walls are drawn in
    // states 0 and 4.
    switch_state = 0;
    switch_countdown = 10;
    break_count = 0;
    for (WallBreakEntry& e : breaks) e = WallBreakEntry{-1, -1, -1, -1, 0, 0.0f, 0.0f, -1.0f, 0, {-1, -1, -1}};
    wall_count = 0;
    // A broken_object of -1 means the wall cannot break, and null scenes mean that hit passes it
    // over.
    for (WallEntry& w : walls) w = WallEntry{nullptr, 0, -1, nullptr, nullptr, -1, -1.0f, 0};
    puts = nullptr;
    put_count = 0;
    enable = 1;
    mode = 0;
}

void TaskEffectWall::pre_init(int32_t n)
{
    const WallStageRow* row = wall_stage_row(n);
    if (!row) return;
    stage = n;
    for (int32_t i = 0; i < row->hit_scene_count; ++i) {
        // Scenes and walls are added after those already held, so a second call without dest in
        // between would add to the first stage's entries.
        if (hit_scene_count >= kWallHitScenes) {
            prj::print("too many wall effects %d\n", hit_scene_count);
            break;
        }
        create_scene(hit_scenes[hit_scene_count++], row->hit_scenes[i]);
    }
    // Returns a pointer into hit_scenes, or null if no scene has that id. Walls of one kind
    // therefore share a scene, and hit can compare scenes by address.
    auto find_scene = [this](int32_t id) -> WallScene* {
        for (int32_t i = 0; i < hit_scene_count; ++i)
            if (hit_scenes[i].id == id) return &hit_scenes[i];
        return nullptr;
    };
    for (int32_t i = 0; i < row->wall_count; ++i) {
        if (wall_count >= kWallEntries) {
            prj::print("too many walls %d\n", wall_count);
            break;
        }
        WallEntry& w = walls[wall_count++];
        w = WallEntry{&row->walls[i], 0, -1, nullptr, nullptr, -1, -1.0f, 0};
        for (int32_t k = 0; k < row->kind_count; ++k) {
            const WallKind& kind = row->kinds[k];
            // A wall matching no kind keeps its null scenes and is still drawn, but takes no hits.
            if (kind.object != w.wall->object) continue;
            w.broken_object = kind.broken_object;
            w.break_scene = find_scene(kind.break_scene);
            w.hit_scene = find_scene(kind.hit_scene);
            break;
        }
    }
    // The first id decides for the pair. The starting state is on, so these walls stay undrawn
    // until apply_switch or ctrl reaches state 4.
    if (row->switch_scenes[0] != -1) {
        for (int32_t i = 0; i < 2; ++i) create_scene(switch_scenes[i], row->switch_scenes[i]);
        switch_scene_count = 2;
        switch_state = 2;
    }
    if (row->has_break) {
        // Break entry i belongs to wall i throughout, so walls past the limit have no entry.
        break_count = std::min(wall_count, kWallBreakEntries);
        for (int32_t i = 0; i < break_count; ++i) {
            WallBreakEntry& e = breaks[i];
            e.scene_id = row->break_record.scene;
            e.handle = effect_scene_create(e.scene_id, false, true);
            for (int32_t h : {e.handle}) {
                if (!a3d::handle_is_valid(h)) continue;
                a3d::handle_set_repeat(h, false);
                // Break scenes wait paused until a hit raises their level.
                a3d::handle_set_paused(h, true);
            }
            e.second_id = row->second_scenes[i];
            if (e.second_id != -1) {
                e.second_handle = effect_scene_create(e.second_id, false, true);
                if (a3d::handle_is_valid(e.second_handle)) {
                    a3d::handle_set_repeat(e.second_handle, false);
                    a3d::handle_set_paused(e.second_handle, true);
                }
            }
            e.level = 0;
            e.frame1 = row->break_record.frame1;
            e.frame2 = row->break_record.frame2;
            // The length can be read only after loading, so init fills it in.
            e.end_frame = -1.0f;
            e.highest = 0;
            // A stamp of -1 means that level has not been reached by a hit.
            e.stamps[0] = e.stamps[1] = e.stamps[2] = -1;
        }
    }
    puts = row->put_count ? row->puts : nullptr;
    put_count = row->put_count;
}

bool TaskEffectWall::init()
{
    // The hooks are added after all these checks, so calls that return false leave none behind and
    // a later retry does not add them twice.
    for (int32_t i = 0; i < hit_scene_count; ++i)
        if (!a3d::handle_is_loaded(hit_scenes[i].handle)) return false;
    for (int32_t i = 0; i < switch_scene_count; ++i)
        if (!a3d::handle_is_loaded(switch_scenes[i].handle)) return false;
    for (int32_t i = 0; i < break_count; ++i) {
        if (!a3d::handle_is_loaded(breaks[i].handle)) return false;
        // The second scene is optional, so an invalid handle does not hold up init.
        if (a3d::handle_is_valid(breaks[i].second_handle) && !a3d::handle_is_loaded(breaks[i].second_handle)) return false;
    }
    for (int32_t i = 0; i < break_count; ++i) breaks[i].end_frame = a3d::handle_get_last_frame(breaks[i].handle);
    hook_add(23, on_wall_hit, this, 0);
    hook_add(24, on_wall_hit, this, 0);
    hook_add(5, on_round_start, this, 0);
    return true;
}

bool TaskEffectWall::dest()
{
    hook_remove(23, on_wall_hit, this);
    hook_remove(24, on_wall_hit, this);
    hook_remove(5, on_round_start, this);
    for (int32_t i = 0; i < hit_scene_count; ++i) effect_scene_release(hit_scenes[i].handle);
    for (int32_t i = 0; i < switch_scene_count; ++i) effect_scene_release(switch_scenes[i].handle);
    for (int32_t i = 0; i < break_count; ++i) {
        effect_scene_release(breaks[i].handle);
        effect_scene_release(breaks[i].second_handle);
    }
    // Comes last because the loops above need the counts and handles it clears.
    reset();
    return true;
}

// Finds the wall nearest to p, raises its break progress and starts the break or hit scene there.
// Returns null when nothing is played, and placed is then left unwritten.
const WallScene* TaskEffectWall::hit(const float* p, const EffectWallHitRecord* record, float placed[3])
{
    if (wall_count == 0 || hit_scene_count == 0) return nullptr;
    const int32_t ring_type = get_stage_ring_type();
    if (ring_type == 4) return nullptr;

    WallEntry* wall = nullptr;
    float best = 0.0f;
    for (int32_t i = 0; i < wall_count; ++i) {
        WallEntry& w = walls[i];
        // Both scenes are required here, so the scene chosen further down is never null.
        if (!w.break_scene || !w.hit_scene) continue;
        const float d[3] = {w.wall->position[0] - p[0], w.wall->position[1] - p[1], w.wall->position[2] - p[2]};
        const float distance = std::sqrt(dot(d, d));
        // For a hit at (5, 0, 0) on four walls, the one at (6, 0, 0) is 1 away and the one at (0,
        // 0, -6) about 7.8, so the first wins. On a tie the lower index is kept.
        if (!wall || distance < best) wall = &w, best = distance;
    }
    if (!wall || best > 100.0f) return nullptr;

    // A record naming no break entry or a level outside 0 to 3 leaves the break progress alone.
    if (break_count > 0 && record && record->break_flag && record->entry >= 0 && record->entry < break_count &&
        record->level >= 0 && record->level <= 3) {
        WallBreakEntry& e = breaks[record->entry];
        // Levels only rise here; a record with the same or a lower level changes nothing.
        if (record->level > e.level) {
            e.level = record->level;
            e.highest = e.level;
            for (int32_t h : {e.handle, e.second_handle})
                if (a3d::handle_is_valid(h)) a3d::handle_set_paused(h, false);
            // Level 2 is stored in stamps[1]. A jump from 0 to 3 fills stamps[2] alone.
            e.stamps[e.level - 1] = record->stamp;
        }
    }
    // Starts the sway that draw_walls counts down, on stages with switch scenes alone.
    if (switch_scene_count > 0) wall->shake = 60.0f;

    WallScene* scene = nullptr;
    // A wall already broken, one with no broken object, or a hit above 2.5 gets the hit scene at
    // the point of contact, raised to at least 0.8: a hit at height 0.3 is shown at 0.8.
    if (wall->broken || wall->broken_object == -1 || p[1] > 2.5f) {
        scene = wall->hit_scene;
        placed[0] = p[0], placed[1] = std::max(p[1], 0.8f), placed[2] = p[2];
    } else {
        wall->broken = 1;
        // A hit without a record is stamped 0, which still counts as a break for replay_seek,
        // unlike -1.
        wall->stamp = record ? record->stamp : 0;
        scene = wall->break_scene;
        // The break scene stands where the wall stands, not where it was struck.
        std::memcpy(placed, wall->wall->position, sizeof(float) * 3);
        // At most the two latest break scenes are kept showing. The older one is disabled unless
        // it is the scene about to start again.
        if (previous_break && previous_break != scene) effect_scene_disable(previous_break->handle);
        previous_break = newest_break;
        newest_break = scene;
    }
    // Ring type 1 overrides the height chosen above in both cases.
    if (ring_type == 1) placed[1] = 0.0f;
    if (a3d::handle_is_valid(scene->handle)) {
        float m[16];
        effect_matrix_at(m, placed[0], placed[1], placed[2], wall->wall->rotation[1] * kEffectDegToRad);
        a3d::handle_set_matrix(scene->handle, m);
        a3d::handle_set_enable(scene->handle, true);
        a3d::handle_set_paused(scene->handle, false);
        a3d::handle_set_repeat(scene->handle, false);
        a3d::handle_set_frame(scene->handle, 0.0f);
    }
    return scene;
}

void TaskEffectWall::round_start()
{
    // Passes on what the field reports, so the walls start the round in the same state as the
    // collision field.
    apply_switch(field_coli_state_switched_on(), field_coli_state_switched_off(), field_coli_get_state() != 0);
    if (break_count == 0) return;
    // Zeroed first, so an entry that the save does not fill reads as level 0.
    FieldWallState states[kFieldWallCount] = {};
    field_coli_save_state(states);
    for (int32_t i = 0; i < break_count; ++i) {
        // A counter outside the four levels leaves the entry as it is.
        const int32_t level = states[i].hits;
        if (level < 0 || level > 3) continue;
        // The highest level is set as well, because replay_restore returns to it.
        breaks[i].level = breaks[i].highest = level;
        pause_at_level(breaks[i]);
    }
}

void TaskEffectWall::apply_switch(bool switched_on, bool switched_off, bool state)
{
    // State 0 means the switch scenes were never created, so their handles must not be used.
    if (switch_state == 0) return;
    const int32_t a = switch_scenes[0].handle;
    const int32_t b = switch_scenes[1].handle;
    // Switching on wins if both flags are set. With neither set, the walls settle at state without
    // sound.
    if (switched_on) {
        if (const char* cue = switch_sound(stage, true)) play_sound(cue);
        effect_scene_disable(a);
        effect_scene_play(b, nullptr, false, false);
        switch_state = 1;
        // For the next ten ctrl calls the ended flag is not read; the eleventh call is the first
        // to look at it.
        switch_countdown = 10;
    } else if (switched_off) {
        if (const char* cue = switch_sound(stage, false)) play_sound(cue);
        effect_scene_disable(b);
        effect_scene_play(a, nullptr, false, true);
        switch_state = 3;
        switch_countdown = 10;
    } else {
        effect_scene_disable(a);
        if (state) {
            if (a3d::handle_is_valid(b)) {
                effect_scene_play(b, nullptr, false, false);
                // Jumping to the last frame shows the switch as already finished.
                a3d::handle_set_frame(b, a3d::handle_get_last_frame(b));
            }
            switch_state = 2;
        } else {
            effect_scene_disable(b);
            switch_state = 4;
        }
        // Settled states wait for no scene to end, so they need no delay.
        switch_countdown = 0;
    }
}

bool TaskEffectWall::ctrl()
{
    if (switch_countdown >= 1) {
        --switch_countdown;
    } else if (switch_state == 1 && a3d::handle_get_ended(switch_scenes[1].handle)) {
        switch_state = 2;
    } else if (switch_state == 3 && a3d::handle_get_ended(switch_scenes[0].handle)) {
        switch_state = 4;
    }
    for (int32_t i = 0; i < break_count; ++i) {
        WallBreakEntry& e = breaks[i];
        // A paused scene has already reached its level or has not been hit, so there is nothing to
        // stop.
        if (!a3d::handle_is_valid(e.handle) || a3d::handle_get_paused(e.handle)) continue;
        // Tests for reached or passed, since playback may step over the exact frame. The second
        // scene stops with the first, whatever its own frame.
        if (e.level >= 1 && wall_level_frame(e, e.level) <= a3d::handle_get_frame(e.handle)) {
            a3d::handle_set_paused(e.handle, true);
            if (a3d::handle_is_valid(e.second_handle)) a3d::handle_set_paused(e.second_handle, true);
        }
    }
    return false;
}

void TaskEffectWall::disp()
{
    // Break scenes are scenes of their own, so skipping draw_walls would not hide them; they are
    // disabled here and enabled again by draw_walls.
    if (!enable) {
        for (int32_t i = 0; i < break_count; ++i) {
            effect_scene_disable(breaks[i].handle);
            effect_scene_disable(breaks[i].second_handle);
        }
        return;
    }
    if (wall_count > 0 && (switch_state == 0 || switch_state == 4)) draw_walls();
    if (puts) draw_puts();
}

void TaskEffectWall::draw_walls()
{
    float eye[3], interest[3];
    camera_get_view_point(eye);
    camera_get_interest(interest);
    const float h = get_stage_ring_size(1) * 0.5f;
    float view[3] = {interest[0] - eye[0], interest[1] - eye[1], interest[2] - eye[2]};
    normalise(view);
    // The camera's distance from the centre along the larger horizontal axis, to compare with the
    // half ring size h.
    const float m = std::max(std::fabs(eye[0]), std::fabs(eye[2]));
    for (int32_t i = 0; i < wall_count; ++i) {
        WallEntry& w = walls[i];
        float tilt = 0.0f;
        if (w.shake > 0.0f) {
            // The swing is at most 2 * 0.93 = 1.86 degrees when shake is 60, and about 0.03 when
            // it is 1. The countdown moves by one per draw, so it stands still while walls are not
            // drawn.
            tilt = std::sin(w.shake) * 2.0f * std::pow(0.93f, 61.0f - w.shake);
            w.shake -= 1.0f;
        }
        const int32_t object = w.broken ? w.broken_object : w.wall->object;
        const float ry = w.wall->rotation[1];
        // Points from the wall to the ring's centre: the wall at (6, 0, 0) with -90 degrees has
        // the normal (-1, 0, 0).
        const float normal[3] = {std::sin(ry * kEffectDegToRad), 0.0f, std::cos(ry * kEffectDegToRad)};
        float d[3] = {w.wall->position[0] + normal[0] * 0.5f - eye[0], w.wall->position[1] + normal[1] * 0.5f - eye[1],
                      w.wall->position[2] + normal[2] * 0.5f - eye[2]};
        normalise(d);
        float alpha = 1.0f;
        // True when the camera is behind the wall and looks through it at the ring. From (10, 0,
        // 0) the wall at (6, 0, 0) fades; from the centre it stays opaque.
        if (dot(normal, d) >= 0.0f) {
            alpha = wall_alpha(dot(normal, view), m, h);
            // A wall at level 3 stays opaque. The mode tests follow and override this, so mode 2
            // hides even such a wall.
            if (break_count > 0 && i < break_count && breaks[i].level == 3) alpha = 1.0f;
            if (mode == 1) alpha = 1.0f;
            if (mode == 2) alpha = 0.0f;
        }
        if (alpha < 0.05f) {
            // The scene would otherwise stay visible with the settings of an earlier draw.
            if (i < break_count && a3d::handle_is_valid(breaks[i].handle)) a3d::handle_set_visible(breaks[i].handle, 0);
            continue;
        }
        // On a stage with break entries the walls past the fourth have no entry: drawn as objects.
        if (i < break_count) {
            WallBreakEntry& e = breaks[i];
            if (!a3d::handle_is_valid(e.handle)) continue;
            float mat[16];
            effect_matrix_at(mat, w.wall->position[0], w.wall->position[1], w.wall->position[2], ry * kEffectDegToRad);
            a3d::handle_set_matrix(e.handle, mat);
            a3d::handle_set_visible(e.handle, 1);
            a3d::handle_set_alpha(e.handle, alpha);
            a3d::handle_set_alpha_flag(e.handle, alpha < 1.0f);
            a3d::handle_set_enable(e.handle, true);
            if (a3d::handle_is_valid(e.second_handle)) a3d::handle_set_enable(e.second_handle, true);
            // The scene stands in for the wall object, so the object must not be drawn as well.
            continue;
        }
        draw_object(object, w.wall->position, ry, tilt, alpha);
        if (stage == 39 && switch_state == 4) {
            const float mirrored[3] = {w.wall->position[0], -w.wall->position[1], w.wall->position[2]};
            set_object_entry_flags(0x80000200);
            // The alpha of 1 matters: a lower one would make draw_object clear the flags set just
            // above.
            draw_object(kMirrorObject, mirrored, ry, tilt, 1.0f);
            set_object_entry_flags(0);
        }
    }
}

void TaskEffectWall::draw_puts()
{
    float eye[3], interest[3];
    camera_get_view_point(eye);
    camera_get_interest(interest);
    float view[3] = {interest[0] - eye[0], interest[1] - eye[1], interest[2] - eye[2]};
    normalise(view);
    // Aims at the point 1 above the ring's centre; normalise turns it into a direction and returns
    // the distance.
    float c_dir[3] = {-eye[0], 1.0f - eye[1], -eye[2]};
    const float c = normalise(c_dir);
    // Half the diagonal of the ring: a size of 8 gives about 5.66. A camera nearer than this
    // leaves the puts opaque.
    const float d = get_stage_ring_size(1) * 0.7071067811865476f;
    const float f = dot(view, c_dir);
    for (int32_t i = 0; i < put_count; ++i) {
        const WallRecord& o = puts[i];
        float r_dir[3] = {o.position[0] - eye[0], o.position[1] - eye[1], o.position[2] - eye[2]};
        const float r = normalise(r_dir);
        float alpha = 1.0f;
        // Fades puts between the camera and the ring. With size 8, the eye at (12, 1, 0) and the
        // view on the centre, a put at (9, 0, 0) is about 3.2 away against 12 for the centre, so
        // it gets 0.3.
        if (d < c && r < c - 2.0f && (r < 3.0f || (r < 12.0f && f > 0.7f && dot(c_dir, r_dir) > -0.1f))) {
            // A put closer than 2 that passes this test is left out, even in mode 1.
            if (r < 2.0f) continue;
            alpha = mode == 1 ? 1.0f : 0.3f;
        }
        prj::vecmath::Matrix4f m;
        m.set_identity();
        m.translate(o.position[0], o.position[1], o.position[2]);
        m.rotate_z(o.rotation[2] * kEffectDegToRad);
        m.rotate_y(o.rotation[1] * kEffectDegToRad);
        m.rotate_x(o.rotation[0] * kEffectDegToRad);
        glPushMatrix();
        glMultTransposeMatrixf(m.m);
        if (alpha < 1.0f)
            entry_object_id_alpha(o.object, alpha);
        else
            entry_object_id(o.object);
        glPopMatrix();
    }
}

void TaskEffectWall::set_enable(uint8_t b)
{
    for (int32_t i = 0; i < hit_scene_count; ++i)
        if (a3d::handle_is_valid(hit_scenes[i].handle)) a3d::handle_set_visible(hit_scenes[i].handle, b);
    for (int32_t i = 0; i < switch_scene_count; ++i)
        if (a3d::handle_is_valid(switch_scenes[i].handle)) a3d::handle_set_visible(switch_scenes[i].handle, b);
    // The break scenes are not touched here; disp reads this flag and hides them.
    enable = b;
}

void TaskEffectWall::clear()
{
    for (int32_t i = 0; i < hit_scene_count; ++i) effect_scene_disable(hit_scenes[i].handle);
    // The scenes they point to have just been disabled, so the next break must not treat them as
    // still showing.
    newest_break = previous_break = nullptr;
}

void TaskEffectWall::round_reset()
{
    // Break entries keep their levels here; round_start sets those from the field's counters.
    clear();
    for (int32_t i = 0; i < wall_count; ++i) {
        WallEntry& w = walls[i];
        w.broken = 0;
        w.stamp = -1;
        w.shake = -1.0f;
        w.replay = 0;
    }
}

void TaskEffectWall::replay_seek(int32_t frame)
{
    for (int32_t i = 0; i < wall_count; ++i) {
        WallEntry& w = walls[i];
        // With a stamp of 120, a seek to 100 shows the wall whole and marks it for replay_restore,
        // while a seek to 150 leaves it broken. The stamp is kept for further seeks.
        if (w.stamp >= 0 && w.stamp >= frame) {
            w.broken = 0;
            w.replay = 1;
        }
    }
    clear();
    for (int32_t i = 0; i < break_count; ++i) {
        WallBreakEntry& e = breaks[i];
        for (int32_t j = 0; j < 3; ++j) {
            // The first stamp later than frame gives the level before it: stamps 50, 120 and 200
            // at frame 100 stop at j = 1, so level 1. If none is later, the level stays. The
            // highest level is not changed.
            if (e.stamps[j] <= frame) continue;
            e.level = j;
            pause_at_level(e);
            break;
        }
    }
}

void TaskEffectWall::replay_restore()
{
    for (int32_t i = 0; i < wall_count; ++i) {
        WallEntry& w = walls[i];
        // Only walls that replay_seek made whole are broken again; the others were not changed by
        // it.
        if (!w.replay) continue;
        w.broken = 1;
        w.replay = 0;
    }
    for (int32_t i = 0; i < break_count; ++i) {
        // Returns to the level reached before the seek, with the scenes paused at its frame.
        breaks[i].level = breaks[i].highest;
        pause_at_level(breaks[i]);
    }
}

void TaskEffectWall::spawn(int32_t kind, const void* record)
{
    if (kind != 1 || !record) return;
    float placed[3];
    // The record is read as three floats of position. Passing no hit record leaves the break
    // levels alone.
    hit(static_cast<const float*>(record), nullptr, placed);
}

void TaskEffectWall::command(int32_t which, int32_t value)
{
    if (which == 0) {
        // Mode 1 keeps walls opaque and mode 2 hides those seen from behind; other values leave
        // the computed alpha.
        mode = value;
    } else if (which == 2 && (stage == 16 || stage == 39)) {
        // Values 0 and 1 play the switch with its sound, and 2 settles at on at once. Other values
        // do nothing.
        if (value == 0)
            apply_switch(true, false, false);
        else if (value == 1)
            apply_switch(false, true, false);
        else if (value == 2)
            apply_switch(false, false, true);
    }
}

void TaskEffectWall::get_state(int32_t which, int32_t* out)
{
    // Any other query writes 0, and a null out is ignored.
    if (out) *out = which == 0 ? mode : 0;
}
