// The events of an authored scene: the factory over the scene file's "event.<i>" keys and the
// effect of each kind on the fighters, effects, sound, screen fade and 2D layouts.
#include "arcade/src/auth3d/auth3d_event.h"

#include <cmath>
#include <cstring>
#include <new>

#include "arcade/src/aet/aet_db.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/effect/effect_task.h"
#include "arcade/src/motion/mot_db.h"
#include "arcade/src/render/post_process.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/sound/sound.h"
#include "fw/prj/prj_assert.h"

namespace a3d {

// ---- the game behind the events ----

namespace {

// Turns the numbered event keys of a scene text into Event objects and carries out what they do
// while the scene plays. create_event picks a class by the type number, and for filters and
// effects by param1 too. resolve_relation then turns the ref name into an index into the scene's
// points or charas, and it has to run before entry and ctrl, which read only that index. Their
// effects go through the SceneWorld that scene_world() returns, whose default methods forward to
// the game's managers and can be overridden.
SceneWorld g_default_world;
SceneWorld* g_world = &g_default_world;

RobManagement* robs() { return get_rob_management(); }

}  // namespace

SceneWorld* scene_world() { return g_world; }
// The pointer is kept but not owned, so a replacement has to stay alive until another call takes
// its place. Since g_world is never null, callers use scene_world() without a check.
void set_scene_world(SceneWorld* world) { g_world = world ? world : &g_default_world; }

void SceneWorld::rob_reset(int32_t slot)
{
    // Without a fighter manager the request is dropped silently; the other rob_ methods below do
    // the same.
    if (RobManagement* rm = robs()) rm->request_rob_reset(slot);
}
void SceneWorld::rob_start_position(int32_t slot, const RobStartPos& pos)
{
    if (RobManagement* rm = robs()) rm->set_start_position(slot, &pos);
}
void SceneWorld::rob_active(int32_t slot, bool on)
{
    if (RobManagement* rm = robs()) rm->set_rob_active(slot, on);
}
void SceneWorld::rob_frame(int32_t slot, float frame)
{
    if (RobManagement* rm = robs()) rm->force_motion_frame(slot, frame);
}
void SceneWorld::rob_motion(int32_t slot, int32_t motion_id)
{
    if (RobManagement* rm = robs()) rm->request_motion(slot, motion_id);
}
void SceneWorld::rob_option(int32_t slot, uint8_t option)
{
    if (RobManagement* rm = robs()) rm->set_rob_option(slot, option);
}
void SceneWorld::rob_voice(int32_t slot, const char* name)
{
    if (RobManagement* rm = robs()) rm->play_auth_voice(slot, name);
}
int32_t SceneWorld::find_motion(const char* name) { return int32_t(find_mot_id_by_name(name)); }
bool SceneWorld::motion_loaded(int32_t motion_id) { return is_mot_on_memory(uint32_t(motion_id)); }
void SceneWorld::effect_spawn(int32_t id, int32_t kind, const float* record, int32_t)
{
    // The count is dropped here because effect_spawn_by_id takes the record pointer alone. Callers
    // still have to pass the true length, since an overriding world may read it.
    effect_spawn_by_id(id, kind, record);
}
void SceneWorld::effect_command(int32_t id, int32_t a, int32_t b) { effect_command_by_id(id, a, b); }
void SceneWorld::effect_frame_rate(FrameRateControl* rate) { effect_set_frame_rate_all(rate); }
bool SceneWorld::sound_ready() { return sound_is_ready(); }
void SceneWorld::play_cue(const char* name) { play_sound(name); }
void SceneWorld::set_fade(float r, float g, float b, float a)
{
    if (PostProcess* pp = get_post_process()) pp->set_fade_color(r, g, b, a);
}
void SceneWorld::clear_fade()
{
    if (PostProcess* pp = get_post_process()) pp->clear_fade_color();
}
bool SceneWorld::layout_set_ready(uint32_t set_id) { return aet_get_set_ready(set_id); }
void SceneWorld::layout_restart(AetParamHandle& layout)
{
    // Release comes first so that create starts from a handle that no longer holds the layout of
    // an earlier entry.
    layout.release();
    layout.create();
}

// ---- shared helpers ----

int32_t chara_slot(const Chara& chara) { return chara.bound_rob == 0 || chara.bound_rob == 1 ? chara.bound_rob : -1; }

void scene_position(const Scene& scene, const ModelTransform& transform, float* out)
{
    const float* t = transform.trans_value;
    // The mirroring comes before the matrix, so it flips the scene's own x axis and not the
    // world's. With reverse set, (2, 1, 3) enters the matrix as (-2, 1, 3).
    const prj::vecmath::Point3<float> local(scene.reverse ? -t[0] : t[0], t[1], t[2]);
    prj::vecmath::Point3<float> world;
    scene.matrix.transform_point(local, world);
    out[0] = world.x;
    out[1] = world.y;
    out[2] = world.z;
}

namespace {

// The range is half open: an event from 10 to 20 is in range at frame 10 and out of it at frame
// 20, so back-to-back events do not overlap.
bool in_range(const Scene& scene, const Event& e) { return scene.frame >= e.begin && scene.frame < e.end; }

void not_found(const char* where, const Event& e)
{
    prj::print("Error: %s: Not found ref [%s][%s]\n", where, e.name.c_str(), e.ref.c_str());
}

// The base fields under key; the kind, name and times are required keys.
template <class T>
Event* read_event(CanonicalProperties& p, KeyBuilder key)
{
    // A failed allocation gives null, which the factory functions pass on and the scene loader
    // skips. The caller owns the returned object.
    T* e = new (std::nothrow) T();
    if (!e) return nullptr;
    e->type = p.get_int((key + ".type").view());
    e->name = p.get_string((key + ".name").view());
    e->begin = p.get_float((key + ".begin").view());
    e->end = p.get_float((key + ".end").view());
    e->param1 = p.get_string((key + ".param1").view(), "");
    e->ref = p.get_string((key + ".ref").view(), "");
    return e;
}

// These are the param1 values whose effect needs a point of the scene. A new kind that spawns at a
// point has to be added here, or its relation is not looked up.
bool is_point_kind(const std::string& p) { return p == "DOWN" || p == "KABEHIT1" || p == "PAPER1" || p == "HIT"; }

}  // namespace

// ---- factory ----

const char* event_type_name(int32_t type)
{
    static const char* const kNames[] = {"MISC", "FLT", "FX", "SND", "MOT", "A2D"};
    // The table follows the type numbers that create_event switches on, so 3 gives "SND". The
    // upper bound has to grow with the table.
    return type >= 0 && type <= 5 ? kNames[type] : "(unknown)";
}

Event* create_filter_event(CanonicalProperties& p, KeyBuilder key)
{
    const std::string param = p.get_string((key + ".param1").view(), "");
    struct Fade {
        const char* name;
        float level;
        int32_t mode;
    };
    // The level fills all three colour channels, 1 for white and 0 for black, and the mode sets
    // the direction of the alpha. WHITEOUT is thus colour (1, 1, 1) with mode 1, growing more
    // opaque over time.
    static const Fade kFades[] = {{"WHITEIN", 1.0f, 0}, {"WHITEOUT", 1.0f, 1}, {"FADEIN", 0.0f, 0}, {"FADEOUT", 0.0f, 1}};
    for (const Fade& f : kFades) {
        if (param != f.name) continue;
        EventFilterFade* e = static_cast<EventFilterFade*>(read_event<EventFilterFade>(p, key));
        if (!e) return nullptr;
        e->color[0] = e->color[1] = e->color[2] = f.level;
        e->mode = f.mode;
        return e;
    }
    if (param == "TIMESTOP") return read_event<EventFilterTimeStop>(p, key);
    // An unknown filter name still yields a plain Event, so it keeps its place in the scene's list
    // and time order.
    return read_event<Event>(p, key);
}

Event* create_fx_event(CanonicalProperties& p, KeyBuilder key)
{
    if (p.get_string((key + ".param1").view(), "") == "SMOOTH") return read_event<EventFXSmoothCut>(p, key);
    return read_event<EventFX>(p, key);
}

Event* create_event(CanonicalProperties& p, KeyBuilder key)
{
    // A missing type reads as 0 and takes the default branch.
    switch (p.get_int((key + ".type").view(), 0)) {
    case 1:
        return create_filter_event(p, key);
    case 2:
        return create_fx_event(p, key);
    case 3:
        return read_event<EventSnd>(p, key);
    case 4:
        return read_event<EventMot>(p, key);
    case 5: {
        EventA2d* e = static_cast<EventA2d*>(read_event<EventA2d>(p, key));
        if (!e) return nullptr;
        AetObjParam request;
        // The 2D scene name is built around param1, so "X" looks for "AET_X_MAIN". With no
        // database the id becomes -1, which EventA2d::entry reports as not loaded.
        const std::string scene_name = "AET_" + e->param1 + "_MAIN";
        const AetDb* db = get_aet_db();
        request.scene_id = db ? int32_t(db->find_scene_by_name(scene_name.c_str()).id) : -1;
        request.layer_name = e->ref.c_str();
        AetParamHandle fresh;
        fresh.param = request;
        e->layout = fresh;
        return e;
    }
    default:
        return read_event<Event>(p, key);
    }
}

// ---- effects ----

void EventFX::resolve_relation(Scene* scene)
{
    // Kinds without a point leave here, so an unused ref does not print a not-found error.
    if (!is_point_kind(param1)) return;
    relation = CanonicalProperties::find_by_name(scene->points, ref);
    if (relation == -1) not_found("a3d::EventFX::resolve_relation", *this);
}

void EventFX::entry(Scene* scene, EventActionFlag)
{
    const bool log = get_debug_print() != 0;
    if (log) prj::print("  [FX]: %s\n", param1.c_str());
    int32_t id;
    if (param1 == "DOWN")
        id = 10;
    else if (param1 == "KABEHIT1")
        id = 2;
    else if (param1 == "HIT")
        id = 0;
    else {
        // THUNDER is sent before the relation check because it needs no point. PAPER1 also returns
        // here, as ctrl does its spawning.
        if (param1 == "THUNDER") scene_world()->effect_command(9, 1, 1);
        return;
    }
    // A failed lookup left -1 in relation, which this check turns into no effect.
    if (!valid_index(relation, scene->points)) return;
    const Point& point = scene->points[size_t(relation)];
    float pos[3];
    scene_position(*scene, point.transform, pos);
    if (log)
        prj::print("  point: %d(%s) (%f,%f,%f)\n", int32_t(relation), point.name.c_str(), double(pos[0]),
                   double(pos[1]), double(pos[2]));
    if (id == 0) {
        // Id 0 also takes the point's y rotation, converted from radians to degrees: 1.570796
        // becomes about 90. The other ids spawn from the position alone.
        const float record[5] = {pos[0], pos[1], pos[2], 0.0f, point.transform.rot_value[1] * 57.29578f};
        scene_world()->effect_spawn(id, 1, record, 5);
    } else {
        scene_world()->effect_spawn(id, 1, pos, 3);
    }
}

void EventFX::ctrl(Scene* scene, EventActionFlag)
{
    // PAPER1 is spawned again on every ctrl call inside the event's range, so it follows the point
    // as its transform changes.
    if (!valid_index(relation, scene->points) || !in_range(*scene, *this) || param1 != "PAPER1") return;
    const Point& point = scene->points[size_t(relation)];
    float pos[3];
    scene_position(*scene, point.transform, pos);
    const float* scale = point.transform.scale_value;
    // The scale is spread over the record out of axis order, with only x multiplied by 100. A
    // scale of (0.5, 2, 3) gives 1, 50, 3, then the position, then 2.
    const float record[7] = {1.0f, scale[0] * 100.0f, scale[2], pos[0], pos[1], pos[2], scale[1]};
    scene_world()->effect_spawn(20, 1, record, 7);
}

// ---- smooth cut ----

void EventFXSmoothCut::resolve_relation(Scene* scene)
{
    // "CAM" stands for the camera and not for a chara, so it skips the name lookup and its error
    // message.
    if (ref == "CAM") {
        targets_camera = true;
        return;
    }
    relation = CanonicalProperties::find_by_name(scene->charas, ref);
    if (relation == -1) not_found("a3d::EventFXSmoothCut::resolve_relation", *this);
}

void EventFXSmoothCut::entry(Scene* scene, EventActionFlag)
{
    // A cut on the camera has no fighter to reset.
    if (targets_camera || !valid_index(relation, scene->charas)) return;
    const int32_t slot = chara_slot(scene->charas[size_t(relation)]);
    if (slot >= 0) scene_world()->rob_reset(slot);
}

// ---- screen fade ----

void EventFilterFade::disp(Scene* scene, const prj::vecmath::Matrix4f*)
{
    if (mode == -1) return;
    // With begin 100 and end 120, frame 105 gives t = 0.25: a fade out then has alpha 0.25 and a
    // fade in 0.75.
    const float t = (scene->frame - begin) / (end - begin);
    const float alpha = mode == 1 ? t : 1.0f - t;
    scene_world()->set_fade(color[0], color[1], color[2], alpha);
}

void EventFilterFade::exit(Scene*, EventActionFlag)
{
    // The same mode test as in disp keeps an event that set no fade from clearing one set
    // elsewhere.
    if (mode != -1) scene_world()->clear_fade();
}

// ---- time stop ----

namespace {

void set_options(const Scene& scene, uint8_t option)
{
    for (const Chara& c : scene.charas) {
        // Charas bound to no fighter slot are skipped.
        const int32_t slot = chara_slot(c);
        if (slot >= 0) scene_world()->rob_option(slot, option);
    }
}

}  // namespace

void EventFilterTimeStop::entry(Scene* scene, EventActionFlag)
{
    // Entry changes both the fighters' option and the effects' frame rate, and exit has to put
    // both back.
    set_options(*scene, 1);
    scene_world()->effect_frame_rate(get_frame_rate_time_stop());
}

void EventFilterTimeStop::exit(Scene* scene, EventActionFlag)
{
    set_options(*scene, 0);
    scene_world()->effect_frame_rate(get_sys_frame_rate());
}

// ---- fighter motion ----

void EventMot::resolve_relation(Scene* scene)
{
    relation = CanonicalProperties::find_by_name(scene->charas, ref);
    if (relation == -1) not_found("a3d::EventMot::resolve_relation", *this);
}

void EventMot::entry(Scene* scene, EventActionFlag)
{
    if (!valid_index(relation, scene->charas)) return;
    const Chara& chara = scene->charas[size_t(relation)];
    const int32_t slot = chara_slot(chara);
    if (slot < 0) return;
    SceneWorld* world = scene_world();
    RobStartPos pos;
    pos.kind = 2;
    pos.active = 0;
    pos.start_option = scene->reverse ? 1 : 0;
    pos.clear_drank = 0;
    float xyz[3];
    scene_position(*scene, chara.transform, xyz);
    pos.x = xyz[0];
    pos.y = xyz[1];
    pos.z = xyz[2];
    pos.facing = chara_rob_angle(scene->matrix, chara.transform.rot_value[1], scene->reverse);
    pos.vitality = 200;
    // The fighter is placed and made active before the motion is looked up, so an unknown or
    // unloaded motion still leaves it standing at the chara's position.
    world->rob_start_position(slot, pos);
    world->rob_active(slot, true);
    const int32_t motion = world->find_motion(param1.c_str());
    if (motion == -1) {
        prj::print("Error: motion name not found in DB[%s]\n", param1.c_str());
        return;
    }
    // A name found in the database may belong to a motion that is not in memory, so this is
    // checked before the request.
    if (!world->motion_loaded(motion)) {
        prj::print("Error: motion not loaded[%s]\n", param1.c_str());
        return;
    }
    world->rob_motion(slot, motion);
}

void EventMot::ctrl(Scene* scene, EventActionFlag)
{
    if (!in_range(*scene, *this) || !valid_index(relation, scene->charas)) return;
    const int32_t slot = chara_slot(scene->charas[size_t(relation)]);
    // The fighter gets the scene's own frame, not one counted from begin: an event that began at
    // 30 passes 45 at scene frame 45.
    if (slot >= 0) scene_world()->rob_frame(slot, scene->frame);
}

// ---- sound ----

void EventSnd::entry(Scene* scene, EventActionFlag flags)
{
    if (!in_range(*scene, *this)) return;
    // After a jump back or a repeat a sound plays only when it lands next to its begin.
    if ((flags & ACTION_JUMP_BACK) && std::fabs(scene->frame - begin) > 0.1f) return;
    SceneWorld* world = scene_world();
    // Only the first chara counts. When it is bound to a fighter, param1 plays as that fighter's
    // voice; otherwise it is a cue name, played only once the sound system is ready.
    const int32_t slot = scene->charas.empty() ? -1 : chara_slot(scene->charas.front());
    if (slot >= 0)
        world->rob_voice(slot, param1.c_str());
    else if (world->sound_ready())
        world->play_cue(param1.c_str());
}

// ---- 2D layout ----

void EventA2d::entry(Scene* scene, EventActionFlag)
{
    if (!in_range(*scene, *this)) return;
    const int32_t scene_id = layout.param.scene_id;
    SceneWorld* world = scene_world();
    // The upper 16 bits of the scene id are the set id, so 0x00030002 asks about set 3. The test
    // for -1 has to come first, as -1 would otherwise be shifted into set 0xFFFF.
    if (scene_id != -1 && world->layout_set_ready(uint32_t(scene_id) >> 16)) {
        world->layout_restart(layout);
        return;
    }
    prj::print("Error: %s: Not Loaded data [%s][%s]\n",
               "void __cdecl a3d::EventA2d::entry(class a3d::Scene &,enum a3d::EventActionFlag)", param1.c_str(),
               ref.c_str());
}

}  // namespace a3d
