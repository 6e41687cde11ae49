// Playback handles: creation, release and the functions that read and set a slot through one.
#include <algorithm>
#include <cstring>

#include "arcade/src/auth3d/auth3d.h"
#include "fw/prj/prj_assert.h"

namespace a3d {
namespace {

// The generation of the newest handle; it starts over at 0 after 32767.
int16_t g_handle_counter = 0;

// Looks a handle up for the functions below and prints a message when it is stale, negative or out
// of range. handle_scene itself is silent, so code that merely wants to ask uses that one.
Scene* checked(int32_t handle)
{
    Scene* s = handle_scene(handle);
    if (!s) prj::print("Error: bad handle\n");
    return s;
}

// T is deduced from the neutral value alone, so that argument has to carry the exact return type.
// This is why the callers that return pointers cast nullptr first. The getter never runs on a bad
// handle.
template <class T, class Get>
T get_or(int32_t handle, T neutral, Get get)
{
    Scene* s = checked(handle);
    return s ? get(*s) : neutral;
}

template <class Set>
void set_if(int32_t handle, Set set)
{
    if (Scene* s = checked(handle)) set(*s);
}

// Compares by content and returns the first match when a name occurs twice. A null or empty name
// gives -1 before the walk, so an entry with an empty name cannot be found.
int32_t find_name(const std::vector<std::string>& names, const char* name)
{
    if (!name || !*name) return -1;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return int32_t(i);
    return -1;
}

}  // namespace

// The low 15 bits select the slot and the bits from 16 up carry the generation. Handle 65538 is
// generation 1, slot 2. Comparing the whole value with the one stored in the slot is what rejects
// a handle whose slot has since been released or given to another scene.
Scene* handle_scene(int32_t handle)
{
    Auth3dManager* m = get_manager();
    // A free slot stores -1 as its handle, so negative values must be turned away before the
    // comparison.
    if (!m || handle < 0) return nullptr;
    const int32_t slot = handle & 0x7FFF;
    if (slot >= kSceneCount) return nullptr;
    Scene& s = m->scenes[slot];
    return s.handle == handle ? &s : nullptr;
}

// Takes the first free slot and gives it a new handle, but loads nothing. The slot keeps
// load_state 0 until Auth3dManager::uid_load_req is called. The uid must be known to the database,
// so creation fails with -1 until the database has been parsed.
int32_t Handle::create(Uid uid)
{
    Auth3dManager* m = get_manager();
    if (!m || !Auth3dManager::get_uid_data(uid)) {
        prj::print("Error:%s: %d not found in auth_3d_db\n", "a3d::Handle::create", uid);
        return -1;
    }
    for (int32_t slot = 0; slot < kSceneCount; ++slot) {
        Scene& s = m->scenes[slot];
        // The uid marks a slot as taken. Scene::reset puts it back to -1, which is what makes the
        // slot available here.
        if (s.uid >= 0) continue;
        s.uid = uid;
        // The sum is made unsigned and narrowed again: 32767 + 1 becomes -32768, and the next line
        // turns that into 0. The counter therefore stays within 0 to 32767 and the handle never
        // becomes negative.
        g_handle_counter = int16_t(uint16_t(g_handle_counter) + 1);
        if (g_handle_counter < 0) g_handle_counter = 0;
        // With counter 3 and slot 5 this gives 3 * 65536 + 5 = 196613, from which handle_scene
        // recovers slot 5.
        const int32_t handle = ((int32_t(g_handle_counter) << 16) | slot) & 0x7FFFFFFF;
        s.handle = handle;
        m->active_handles.push_back(handle);
        return handle;
    }
    prj::print("Error:%s: too many handle. (handle leak ?)\n", "a3d::Handle::create");
    return -1;
}

// Ends the scene and sets the caller's variable to -1, even when the handle was bad. Releasing the
// same variable again is then silent, because negative handles return at once.
void Handle::release(int32_t& handle)
{
    if (handle < 0) return;
    Scene* s = handle_scene(handle);
    Auth3dManager* m = get_manager();
    if (s && m) {
        auto it = std::find(m->active_handles.begin(), m->active_handles.end(), handle);
        if (it != m->active_handles.end()) {
            // Leaves the list before the scene is released. Event exits run inside s->release(),
            // and a nested release of this handle then finds no list entry and stops with a
            // message instead of releasing twice.
            m->active_handles.erase(it);
            s->release();
        } else {
            prj::print("Error: bad handle\n");
        }
    } else {
        prj::print("Error: bad handle\n");
    }
    handle = -1;
}

// Silent on a bad handle, as is handle_get_uid, so both suit handles that may already have been
// released.
bool handle_is_valid(int32_t handle) { return handle_scene(handle) != nullptr; }

int32_t handle_get_uid(int32_t handle)
{
    Scene* s = handle_scene(handle);
    return s ? s->uid : -1;
}

// A bad handle counts as loaded, so a loop that waits for loading ends instead of hanging.
// handle_get_ended answers true for the same kind of wait.
bool handle_is_loaded(int32_t h) { return get_or(h, true, [](Scene& s) { return s.is_loaded(); }); }
bool handle_get_enable(int32_t h) { return get_or(h, true, [](Scene& s) { return s.enable; }); }
bool handle_get_camera_enable(int32_t h) { return get_or(h, true, [](Scene& s) { return s.camera_enable; }); }
bool handle_get_visible(int32_t h) { return get_or(h, true, [](Scene& s) { return s.visible; }); }
bool handle_get_repeat(int32_t h) { return get_or(h, false, [](Scene& s) { return s.repeat; }); }
bool handle_get_ended(int32_t h) { return get_or(h, true, [](Scene& s) { return s.ended; }); }
bool handle_get_reverse(int32_t h) { return get_or(h, false, [](Scene& s) { return s.reverse; }); }
bool handle_get_disable_at_end(int32_t h) { return get_or(h, false, [](Scene& s) { return s.disable_at_end; }); }
bool handle_get_color_enable(int32_t h) { return get_or(h, true, [](Scene& s) { return s.color_enable; }); }
// Never returns null: a bad handle yields the function's own static matrix. For a good handle the
// pointer leads into the slot, so later calls to handle_set_matrix and the reset on release show
// through it.
const prj::vecmath::Matrix4f* handle_get_matrix(int32_t h)
{
    static const prj::vecmath::Matrix4f kZero;
    return get_or(h, &kZero, [](Scene& s) { return static_cast<const prj::vecmath::Matrix4f*>(&s.matrix); });
}
float handle_get_alpha(int32_t h) { return get_or(h, 1.0f, [](Scene& s) { return s.alpha; }); }
bool handle_get_force_entry_flags(int32_t h) { return get_or(h, false, [](Scene& s) { return s.force_entry_flags; }); }
bool handle_get_entry_mode(int32_t h) { return get_or(h, false, [](Scene& s) { return s.entry_mode; }); }
int32_t handle_get_debug_display(int32_t h) { return get_or(h, 0, [](Scene& s) { return s.debug_display; }); }
float handle_get_frame(int32_t h) { return get_or(h, 0.0f, [](Scene& s) { return s.frame; }); }
float handle_get_loop_begin(int32_t h) { return get_or(h, 0.0f, [](Scene& s) { return s.loop_begin; }); }
float handle_get_loop_end(int32_t h) { return get_or(h, 0.0f, [](Scene& s) { return s.loop_end; }); }
float handle_get_fov_scale(int32_t h) { return get_or(h, 1.0f, [](Scene& s) { return s.fov_scale; }); }
bool handle_get_paused(int32_t h) { return get_or(h, true, [](Scene& s) { return s.paused; }); }
float handle_get_first_frame(int32_t h) { return get_or(h, 0.0f, [](Scene& s) { return s.play_control.begin; }); }
// Returns play_control.size as stored, without adding play_control.begin.
float handle_get_last_frame(int32_t h) { return get_or(h, 0.0f, [](Scene& s) { return s.play_control.size; }); }
float handle_get_fps(int32_t h) { return get_or(h, 60.0f, [](Scene& s) { return s.play_control.fps; }); }

void handle_set_enable(int32_t h, bool on) { set_if(h, [&](Scene& s) { s.enable = on; }); }
void handle_set_camera_enable(int32_t h, bool on) { set_if(h, [&](Scene& s) { s.camera_enable = on; }); }
void handle_set_visible(int32_t h, bool on) { set_if(h, [&](Scene& s) { s.visible = on; }); }
void handle_set_repeat(int32_t h, bool on) { set_if(h, [&](Scene& s) { s.repeat = on; }); }
void handle_set_reverse(int32_t h, bool on) { set_if(h, [&](Scene& s) { s.reverse = on; }); }
void handle_set_disable_at_end(int32_t h, bool on) { set_if(h, [&](Scene& s) { s.disable_at_end = on; }); }
void handle_set_paused(int32_t h, bool on) { set_if(h, [&](Scene& s) { s.paused = on; }); }
// Setting a colour also switches it on. Scene::reset switches it off again and returns the colour
// to black.
void handle_set_color(int32_t h, float r, float g, float b)
{
    set_if(h, [&](Scene& s) {
        s.color[0] = r;
        s.color[1] = g;
        s.color[2] = b;
        s.color_enable = true;
    });
}
void handle_set_alpha(int32_t h, float alpha) { set_if(h, [&](Scene& s) { s.alpha = alpha; }); }
// Copies 16 floats as they lie in memory, with no transposing. The source must hold all 16 and
// must not be null.
void handle_set_matrix(int32_t h, const float* matrix)
{
    set_if(h, [&](Scene& s) { std::memcpy(s.matrix.data(), matrix, sizeof(float) * 16); });
}
void handle_set_force_entry_flags(int32_t h, bool on) { set_if(h, [&](Scene& s) { s.force_entry_flags = on; }); }
void handle_set_entry_mode(int32_t h, bool on) { set_if(h, [&](Scene& s) { s.entry_mode = on; }); }
void handle_set_alpha_flag(int32_t h, uint8_t flag) { set_if(h, [&](Scene& s) { s.alpha_flag = flag; }); }
void handle_set_debug_display(int32_t h, int32_t value) { set_if(h, [&](Scene& s) { s.debug_display = value; }); }
// Only records a request. s.frame is not touched here, so handle_get_frame called straight
// afterwards still returns the old frame.
void handle_set_frame(int32_t h, float frame)
{
    set_if(h, [&](Scene& s) {
        s.request_frame = frame;
        s.frame_requested = true;
    });
}
void handle_set_loop_begin(int32_t h, float frame) { set_if(h, [&](Scene& s) { s.loop_begin = frame; }); }
void handle_clear_loop_begin(int32_t h) { set_if(h, [](Scene& s) { s.loop_begin = 0.0f; }); }
void handle_set_loop_end(int32_t h, float frame) { set_if(h, [&](Scene& s) { s.loop_end = frame; }); }
// Uses the scene's own length, so it is meaningful once play_control has been filled. On a slot
// that has just been reset, loop_end is 0.
void handle_reset_loop_end(int32_t h) { set_if(h, [](Scene& s) { s.loop_end = s.play_control.size; }); }
void handle_set_fov_scale(int32_t h, float scale) { set_if(h, [&](Scene& s) { s.fov_scale = scale; }); }
// Null selects the system frame rate. The slot stores the bare pointer, so the control must
// outlive its use by the scene.
void handle_set_frame_rate(int32_t h, FrameRateControl* rate)
{
    set_if(h, [&](Scene& s) { s.frame_rate = rate ? rate : get_sys_frame_rate(); });
}
void handle_set_object_flags(int32_t h, uint32_t object_id, uint32_t flags)
{
    set_if(h, [&](Scene& s) { s.object_flags.emplace(object_id, flags); });
}
// Replaces the whole list and does not merge, so an empty vector removes the earlier changes. The
// address test covers a caller that passes the slot's own list.
void handle_set_texture_changes(int32_t h, const std::vector<ItemTexChange>& changes)
{
    set_if(h, [&](Scene& s) {
        if (&s.texture_changes != &changes) s.texture_changes = changes;
    });
}
// The listener is not owned and is not checked for duplicates. One added twice is called twice by
// Scene::notify, and handle_remove_listener takes out one entry per call. Releasing the scene
// drops the list.
void handle_add_listener(int32_t h, EventListener* listener)
{
    set_if(h, [&](Scene& s) { s.listeners.push_back(listener); });
}
void handle_remove_listener(int32_t h, EventListener* listener)
{
    set_if(h, [&](Scene& s) {
        auto it = std::find(s.listeners.begin(), s.listeners.end(), listener);
        if (it != s.listeners.end()) s.listeners.erase(it);
    });
}

// -1 means a bad handle, whereas 0 means a scene without charas. The object and voice counts make
// the same distinction.
int32_t handle_get_chara_count(int32_t h) { return get_or(h, -1, [](Scene& s) { return int32_t(s.charas.size()); }); }
int32_t handle_find_chara(int32_t h, const char* name) { return get_or(h, -1, [&](Scene& s) { return s.find_chara(name); }); }
int32_t handle_get_object_count(int32_t h) { return get_or(h, -1, [](Scene& s) { return int32_t(s.objects.size()); }); }
// The pointer leads into the slot's own vector, so it must not be kept past the release of the
// scene.
Object* handle_get_object(int32_t h, int32_t index)
{
    return get_or(h, static_cast<Object*>(nullptr), [&](Scene& s) { return s.get_object(index); });
}
const std::string* handle_get_object_name(int32_t h, int32_t index)
{
    return get_or(h, static_cast<const std::string*>(nullptr), [&](Scene& s) { return s.get_object_name(index); });
}
int32_t handle_get_voice_count(int32_t h) { return get_or(h, -1, [](Scene& s) { return int32_t(s.voice_names.size()); }); }
const std::string* handle_get_voice_name(int32_t h, int32_t index)
{
    return get_or(h, static_cast<const std::string*>(nullptr), [&](Scene& s) { return s.get_voice_name(index); });
}
int32_t handle_find_voice(int32_t h, const char* name) { return get_or(h, -1, [&](Scene& s) { return s.find_voice(name); }); }

// ---- scene forms ----

const Chara* Scene::chara_get_name(int32_t index) const
{
    // The cast lets one comparison catch both ends: index -1 becomes 4294967295 and fails like any
    // index past the end.
    if (uint32_t(index) >= charas.size()) {
        prj::print("Error: %s: bad param (%d)\n", "a3d::Scene::chara_get_name", index);
        return nullptr;
    }
    return &charas[size_t(index)];
}

// Accepts -1, 0 and 1 for rob. Any other value, or an index outside the chara list, changes
// nothing and prints a message.
void Scene::chara_bind_rob(int32_t index, int32_t rob)
{
    if (uint32_t(index) >= charas.size() || rob < -1 || rob > 1) {
        // Named with the scene file: a scene text whose chara list is lost loads with none.
        prj::print("Error: %s: bad param (%d, %d) [%s]\n", "a3d::Scene::chara_bind_rob", index, rob,
                   uid_file_path(uid).c_str());
        return;
    }
    Chara& c = charas[size_t(index)];
    if (c.bound_rob != rob) c.bound_rob = rob;
}

// Static form for callers that hold a handle. A bad handle is reported by checked() and a bad
// index by the member form, and both give null.
const Chara* Scene::chara_get_name(int32_t handle, int32_t index)
{
    Scene* s = checked(handle);
    return s ? static_cast<const Scene*>(s)->chara_get_name(index) : nullptr;
}

void Scene::chara_bind_rob(int32_t handle, int32_t index, int32_t rob)
{
    if (Scene* s = checked(handle)) s->chara_bind_rob(index, rob);
}

// The name passed on is never null: null is replaced by an empty text. The three finders below do
// the same, while find_voice leaves that case to find_name.
int32_t Scene::find_chara(const char* name) const { return CanonicalProperties::find_by_name(charas, name ? name : ""); }
int32_t Scene::find_curve(const char* name) const { return CanonicalProperties::find_by_name(curves, name ? name : ""); }
int32_t Scene::find_object(const char* name) const { return CanonicalProperties::find_by_name(objects, name ? name : ""); }
int32_t Scene::find_point(const char* name) const { return CanonicalProperties::find_by_name(points, name ? name : ""); }

// Out-of-range indexes, negative ones included, give null without a message, unlike
// chara_get_name.
Object* Scene::get_object(int32_t index)
{
    return uint32_t(index) < objects.size() ? &objects[size_t(index)] : nullptr;
}

const std::string* Scene::get_object_name(int32_t index) const
{
    return uint32_t(index) < objects.size() ? &objects[size_t(index)].name : nullptr;
}

const std::string* Scene::get_voice_name(int32_t index) const
{
    return uint32_t(index) < voice_names.size() ? &voice_names[size_t(index)] : nullptr;
}

int32_t Scene::find_voice(const char* name) const { return find_name(voice_names, name); }

// An id without an entry reads as 0, so the result does not tell a missing entry from one stored
// with 0.
uint32_t Scene::get_object_flags(uint32_t object_id) const
{
    auto it = object_flags.find(object_id);
    return it == object_flags.end() ? 0 : it->second;
}

}  // namespace a3d
