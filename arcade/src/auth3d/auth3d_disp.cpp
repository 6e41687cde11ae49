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

// The objects from the top-level one down to the one being drawn.
using DispPath = std::vector<const Object*>;

void disp_object(Object& object, const Scene& scene, const prj::vecmath::Matrix4f& parent, DispPath& path)
{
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
    // A child already on the path (a cycle of "child" names) would recurse without end.
    path.push_back(&object);
    // A child listed under two parents moves its own matrix only; keep this one's copy all the same.
    const prj::vecmath::Matrix4f own = m;
    for (Object* child : object.children)
        if (child && std::find(path.begin(), path.end(), child) == path.end()) disp_object(*child, scene, own, path);
    path.pop_back();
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
    DispPath path;
    disp_object(*this, scene, parent, path);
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
    for (Object* o : object_list)
        if (o) o->disp(*this, root);
    for (auto& e : events)
        if (e->active) e->disp(this, &matrix);
}

}  // namespace a3d
