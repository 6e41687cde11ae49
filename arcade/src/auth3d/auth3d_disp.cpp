// The display pass of an authored scene: its objects into the display lists with their pattern
// and morph frames, texture replacements and entry flags, the fighters' visibility from their
// charas, the display step of the active events and the debug axes and labels.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/auth3d/auth3d_event.h"
#include "arcade/src/objset/objset.h"
#include "arcade/src/render/debug_draw.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/object_manager.h"
#include "arcade/src/render/texture.h"
#include "arcade/src/rob/rob_impl.h"
#include "fw/prj/prj_assert.h"
#include "port/debug_print.h"
#include "port/gl/ktgl.h"

namespace a3d {

// ---- the display lists behind the scenes ----

void SceneWorld::entry(int32_t object_id) { entry_object_id(object_id); }
void SceneWorld::entry_alpha(int32_t object_id, float alpha) { entry_object_id_alpha(object_id, alpha); }
void SceneWorld::entry_color(int32_t object_id, float r, float g, float b, float a)
{
    entry_object_id_rgba(object_id, r, g, b, a);
}
void SceneWorld::entry_mode(int32_t object_id, int32_t mode) { entry_object_id_flags(object_id, mode); }
void SceneWorld::set_entry_flags(uint32_t flags) { set_object_entry_flags(flags); }
void SceneWorld::set_texture_change(int32_t count, const int32_t (*pairs)[2])
{
    // Each pair is one 64-bit entry: the texture id in the low half, its replacement above.
    uint64_t table[24] = {};
    for (int32_t i = 0; i < count && i < 24; ++i)
        table[i] = uint64_t(uint32_t(pairs[i][0])) | uint64_t(uint32_t(pairs[i][1])) << 32;
    set_object_texture_change(count, count ? table : nullptr);
}
void SceneWorld::set_morph(int32_t object_id, float weight) { set_object_morph_target(object_id, weight); }
int32_t SceneWorld::find_object(const char* name) { return objset_get_object_id_by_name(name); }
int32_t SceneWorld::find_texture(const char* name) { return int32_t(find_texture_by_name(name)); }
bool SceneWorld::texture_exists(int32_t texture_id) { return get_texture(uint32_t(texture_id)) != nullptr; }
void SceneWorld::draw_axes(const prj::vecmath::Matrix4f& matrix) { dbg_draw_axes(&matrix); }
void SceneWorld::label(const prj::vecmath::Matrix4f& anchor, const char* text)
{
    const prj::vecmath::Vector3<float> at(anchor.m[3], anchor.m[7], anchor.m[11]);
    dprint_set_color(0xFFFF0000u);
    dprint_3d(&at, 0.0f, 0.0f, "%s", text);
}

namespace {

constexpr size_t kMaxTextureChanges = 24;

// A frame number from a curve value, kept inside the integers (NaN gives 0).
int32_t frame_number(double value)
{
    if (!(value == value)) return 0;
    if (value <= double(INT_MIN + 1)) return INT_MIN + 1;
    if (value >= double(INT_MAX - 1)) return INT_MAX - 1;
    return int32_t(value);
}

int32_t rounded_number(float value) { return frame_number(double(roundf_half_away(value))); }

// The name without its last three characters, followed by n as three digits.
std::string numbered_name(const std::string& name, int32_t n)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%.*s%03d", int(name.size() - 3), name.c_str(), n);
    return buffer;
}

void debug_label(const prj::vecmath::Matrix4f& at, const char* format, const char* a, const char* b = "")
{
    char text[512];
    std::snprintf(text, sizeof text, format, a, b);
    scene_world()->draw_axes(at);
    scene_world()->label(at, text);
}

const char* invisible(bool visible) { return visible ? "" : "(invisible)"; }

struct TextureChangeList {
    int32_t pairs[kMaxTextureChanges][2];
    size_t count = 0;

    void add(int32_t source, int32_t replacement)
    {
        if (count == kMaxTextureChanges) return;
        pairs[count][0] = source;
        pairs[count][1] = replacement;
        ++count;
    }
};

uint32_t entry_flags(const Scene& scene, const Object& object)
{
    const uint32_t f = scene.get_object_flags(uint32_t(object.object_id));
    if (f != 0) return ((f & 0x80) ? 0u : 5u) | ((f & 0x100) ? 0x100u : 0u);
    if (scene.force_entry_flags) return 0x800;
    return (object.reflect ? 0x80000200u : 0u) | (object.refract ? 0x80000400u : 0u);
}

void set_texture_changes(const Scene& scene, const Object& object)
{
    SceneWorld* world = scene_world();
    TextureChangeList list;
    for (const Texture& t : object.tex_pat) {
        if (!t.pat.curve || t.name.size() < 4) continue;
        list.add(t.texture_id, world->find_texture(numbered_name(t.name, rounded_number(t.pat.value)).c_str()));
    }
    for (const ItemTexChange& c : scene.texture_changes)
        if (world->texture_exists(c.replacement)) list.add(c.source, c.replacement);
    if (list.count != 0) world->set_texture_change(int32_t(list.count), list.pairs);
}

// The object numbered n, or the object's own id when no such name is known.
int32_t numbered_object(const Object& object, int32_t n)
{
    const int32_t id = scene_world()->find_object(numbered_name(object.uid_name, n).c_str());
    return id == -1 ? object.object_id : id;
}

void enter(const Scene& scene, const Object& object)
{
    SceneWorld* world = scene_world();
    if (object.morph.curve) {
        if (object.uid_name.size() < 4) return;
        double whole;
        const double r = std::modf(double(object.morph.value), &whole);
        const int32_t i = frame_number(whole);
        if (r <= 0.0) {
            scene.entry_object(numbered_object(object, i));
        } else if (r >= 1.0) {
            scene.entry_object(numbered_object(object, i + 1));
        } else {
            world->set_morph(numbered_object(object, i + 1), float(r));
            scene.entry_object(world->find_object(numbered_name(object.uid_name, i).c_str()));
            world->set_morph(-1, 0.0f);
        }
        return;
    }
    if (object.pat.curve) {
        const int32_t k = rounded_number(object.pat.value);
        const std::string name = object.uid_name.size() >= 4 ? numbered_name(object.uid_name, k) : object.uid_name;
        scene.entry_object(world->find_object(name.c_str()));
        return;
    }
    scene.entry_object(object.object_id);
}

// One display pass over the scene's object hierarchies. An object is entered once for every
// way down to it, and "child" names may repeat and an object may have many parents, so the
// ways can grow as the powers of the scene's size: the pass takes at most kStepsPerElement
// steps (objects entered and children looked at) for each object and each object reference of
// the scene, and what lies beyond is not drawn.
constexpr size_t kStepsPerElement = 16;

struct DispWalk {
    const Scene& scene;
    std::vector<uint8_t> on_path;  // per object of the scene: on the way down from the top
    size_t steps_left;
    bool cut = false;  // a step was refused: part of the hierarchies was not drawn

    explicit DispWalk(const Scene& s) : scene(s), on_path(s.objects.size(), 0), steps_left(0)
    {
        size_t elements = s.objects.size() + s.object_list.size();
        for (const Object& o : s.objects) elements += o.children.size();
        steps_left = kStepsPerElement * elements;
    }
    // The object's place in the scene's list; its size for an object of no scene list.
    size_t index_of(const Object* o) const
    {
        const Object* first = scene.objects.data();
        return o >= first && o < first + scene.objects.size() ? size_t(o - first) : scene.objects.size();
    }
    bool step()
    {
        if (steps_left == 0) cut = true;
        if (cut) return false;
        --steps_left;
        return true;
    }
};

void disp_object(Object& object, const prj::vecmath::Matrix4f& parent, DispWalk& walk)
{
    const Scene& scene = walk.scene;
    if (!object.transform.visible) return;
    object.transform.set_matrix(parent);
    const prj::vecmath::Matrix4f& m = object.transform.matrix;
    if (scene.visible) {
        SceneWorld* world = scene_world();
        glPushMatrix();
        glMultTransposeMatrixf(m.data());
        world->set_entry_flags(entry_flags(scene, object));
        set_texture_changes(scene, object);
        enter(scene, object);
        world->set_texture_change(0, nullptr);
        world->set_entry_flags(0);
        glPopMatrix();
    }
    if (scene.debug_display != 0) debug_label(m, "object:%s%s", object.name.c_str(), invisible(object.transform.visible));
    // A child already on the way down (a cycle of "child" names) would recurse without end; an
    // object of no scene list has no place to be marked and is not followed.
    const size_t self = walk.index_of(&object);
    if (self == walk.on_path.size()) return;
    walk.on_path[self] = 1;
    // A child listed under two parents moves its own matrix only; keep this one's copy all the same.
    const prj::vecmath::Matrix4f own = m;
    for (Object* child : object.children) {
        if (!walk.step()) break;
        if (!child) continue;
        const size_t at = walk.index_of(child);
        if (at < walk.on_path.size() && !walk.on_path[at]) disp_object(*child, own, walk);
    }
    walk.on_path[self] = 0;
}

// Said once a load: the pass drew the scene's hierarchies cut short.
void say_cut(Scene& scene)
{
    if (scene.hierarchy_cut_said) return;
    scene.hierarchy_cut_said = true;
    prj::print("Error: %s: the object hierarchy reaches its objects more often than its size allows; the rest is not "
               "drawn [%s]\n",
               "a3d::Scene::disp", uid_file_path(scene.uid).c_str());
}

}  // namespace

void Scene::entry_object(int32_t object_id) const
{
    SceneWorld* world = scene_world();
    if (entry_mode)
        world->entry_mode(object_id, 1);
    else if (color_enable)
        world->entry_color(object_id, color[0], color[1], color[2], alpha);
    else if (alpha >= 0.999f && !alpha_flag)
        world->entry(object_id);
    else
        world->entry_alpha(object_id, alpha);
}

void Point::disp(const Scene& scene, const prj::vecmath::Matrix4f& parent)
{
    if (scene.debug_display == 0) return;
    transform.set_matrix(parent);
    debug_label(transform.matrix, "point:%s", name.c_str());
}

void Chara::disp(const Scene& scene, const prj::vecmath::Matrix4f& parent)
{
    const int32_t slot = chara_slot(*this);
    if (slot >= 0) scene_world()->rob_active(slot, transform.visible);
    transform.set_matrix(parent);
    if (scene.debug_display != 0) debug_label(transform.matrix, "chara:%s%s", name.c_str(), invisible(transform.visible));
}

void Object::disp(const Scene& scene, const prj::vecmath::Matrix4f& parent)
{
    DispWalk walk(scene);
    disp_object(*this, parent, walk);
}

void Scene::disp()
{
    if (load_state != 2 || !enable) return;
    if (debug_display != 0) debug_label(matrix, "root:%s", invisible(visible));
    for (Point& p : points) p.disp(*this, matrix);
    for (Chara& c : charas) c.disp(*this, matrix);
    // Copied: a chara or object matrix never aliases the scene's, but the walk must not see
    // the scene matrix change under it either.
    const prj::vecmath::Matrix4f root = matrix;
    DispWalk walk(*this);
    for (Object* o : object_list) {
        if (!walk.step()) break;
        if (o) disp_object(*o, root, walk);
    }
    if (walk.cut) say_cut(*this);
    for (auto& e : events)
        if (e->active) e->disp(this, &matrix);
}

}  // namespace a3d
