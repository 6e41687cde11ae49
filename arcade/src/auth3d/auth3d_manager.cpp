// The authored-scene manager: database files, categories and uids with their references,
// the 96 scene slots and the task that runs them.
#include <new>
#include <string>

#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/auth3d/auth3d_systems.h"
#include "arcade/src/card/system_layer.h"
#include "fw/prj/prj_assert.h"
#include "port/file.h"
#include "port/frame_timer.h"
#include "port/input.h"
#include "port/static_objects.h"

namespace a3d {
namespace {

// Null before Auth3dManager::create, after destroy, and when the allocation failed. The functions
// below test it, so calls made without a manager do nothing or return a neutral value.
Auth3dManager* g_manager = nullptr;
int32_t g_debug_print = 0;
// These three objects are built by static_objects_auth3d. The getters hand out ptr() without
// testing for that, so it has to run first.
StaticObject<TestFrameRate> g_test_frame_rate;
StaticObject<FrameRateTimeStop> g_frame_rate_time_stop;
StaticObject<TaskAuth3d> g_task;

constexpr const char* kSettingFile = "rom/auth_3d/auth_3d_setting.bin";

// Removes one reference; true when the last one went. Below zero is an error that frees nothing.
bool drop_reference(int32_t& count)
{
    // A count of 2 becomes 1 and gives false, and 1 becomes 0 and gives true, which makes the
    // caller unload. At 0 the count would become -1: it is put back to 0 so that the next request
    // again counts as the first and loads.
    if (--count < 0) {
        prj::print("Error: Doubly free\n");
        count = 0;
        return false;
    }
    return count == 0;
}

void print_unknown_category(const char* operation, const char* name)
{
    prj::print("%s: category [%s] not found in auth_3d_db.\n", operation, name);
}

// Runs as the finished callback of the database file. The tables are sized from db, so size_tables
// must come after the load.
void parse_db(void* user, void* data)
{
    auto* m = static_cast<Auth3dManager*>(user);
    m->db.load(data, m->db_file.get_size());
    m->size_tables();
}

// Works in two steps, first text into properties and then properties into settings. Either step
// can refuse its input, and the refused byte count goes into the fatal error.
void parse_settings(void* user, void* data)
{
    auto* m = static_cast<Auth3dManager*>(user);
    CanonicalProperties text;
    if (!text.load(static_cast<const char*>(data), size_t(m->settings_file.get_size())))
        return file_fatal_too_large(kSettingFile, text.refused_bytes());
    if (!m->settings.assign(text)) file_fatal_too_large(kSettingFile, m->settings.refused_bytes());
}

// Finished callback of a category archive, with the category as user pointer. The category must
// therefore stay at the same address while its file is loading.
void parse_archive(void* user, void* data)
{
    auto* c = static_cast<CategoryData*>(user);
    c->load_state = 2;
    c->data = data;
    c->size = c->file.get_size();
    // The match waits for its scenes: an archive that does not hold together ends the run, named.
    // The archive is read whole: every member's bytes must lie inside it, as the streamed
    // archives' index is held to.
    bool fits = c->farc.parse(c->data, c->size);
    // A failed parse skips the loop, and the first entry that does not fit ends it.
    for (int64_t i = 0; fits && i < c->farc.get_count(); ++i) {
        const FarcEntry* e = c->farc.get_entry(i);
        // The sum is widened to 64 bits before comparing. Offset 0xFFFFFFF0 plus size 0x20 would
        // wrap to 0x10 in 32 bits and seem to fit.
        fits = uint64_t(e->offset) + e->size <= c->size;
    }
    if (!fits) {
        c->farc.clear();
        const std::string path = c->path();
        prj::print("%s: broken data, not an archive that fits the file\n", path.c_str());
        file_fatal_data_error(path.c_str(), "refused: broken scene archive");
    }
}

// Walks a copy, so that a scene that creates or releases handles cannot disturb the walk.
template <class Step>
void for_each_handle(Auth3dManager& m, const char* operation, Step step)
{
    const std::vector<int32_t> handles = m.active_handles;
    for (int32_t h : handles) {
        // Each handle is looked up again at its turn. One released by an earlier step is reported
        // and skipped, and one created during the walk waits for the next walk.
        if (Scene* s = handle_scene(h))
            step(*s);
        else
            prj::print("%s: bad handle(%d)\n", operation, h);
    }
}

}  // namespace

Auth3dManager* get_manager() { return g_manager; }

TestFrameRate* get_test_frame_rate() { return g_test_frame_rate.ptr(); }
FrameRateTimeStop* get_frame_rate_time_stop() { return g_frame_rate_time_stop.ptr(); }
TaskAuth3d* get_auth3d_task() { return g_task.ptr(); }

// Gives the game speed, halved while input 7 is held: 1.0 becomes 0.5.
float TestFrameRate::get_rate()
{
    const float speed = get_game_speed();
    return input_held(get_input(0), 7) ? speed * 0.5f : speed;
}

// ---- scene slots ----

Scene::Scene() { reset(); }

Scene::~Scene() = default;

// Puts the slot into its free state: uid -1 lets Handle::create take it, and handle -1 matches no
// lookup. It only wipes fields. Leaving active events and dropping the uid reference is the work
// of release(), which calls this last.
void Scene::reset()
{
    enable = false;
    camera_enable = true;
    visible = true;
    repeat = false;
    started = false;
    ended = false;
    reverse = false;
    disable_at_end = false;
    color_enable = false;
    matrix.set_identity();
    alpha = 1.0f;
    color[0] = color[1] = color[2] = 0.0f;
    force_entry_flags = false;
    entry_mode = false;
    alpha_flag = 0;
    object_flags.clear();
    texture_changes.clear();
    debug_display = 0;
    frame_rate = get_sys_frame_rate();
    frame = 0.0f;
    request_frame = 0.0f;
    // A fresh slot starts with a pending request for frame 0.
    frame_requested = true;
    loop_begin = 0.0f;
    loop_end = 0.0f;
    fov_scale = 1.0f;
    // Together with enable = false above, a new scene starts disabled and paused, though visible.
    paused = true;

    play_control = PlayControl();
    points.clear();
    curves.clear();
    camera_roots.clear();
    camera_auxiliary.reset();
    lights.clear();
    charas.clear();
    motions.clear();
    auth_2d.clear();
    objects.clear();
    object_list.clear();
    object_list_names.clear();
    events.clear();
    event_times.clear();
    event_cursor = 0;
    voice_names.clear();

    load_state = 0;
    hierarchy_cut_said = false;
    listeners.clear();
    uid = -1;
    handle = -1;
}

float Scene::get_frame_rate() const { return frame_rate ? frame_rate->get_rate() : 0.0f; }

// Walks a copy, so a listener may add or remove listeners during the call. One removed in
// mid-round is still called in that round and must stay alive until it ends. The handle is passed
// by address: if a listener releases the scene, the later ones read -1.
void Scene::notify(void (EventListener::*call)(const int32_t*))
{
    const std::vector<EventListener*> copy = listeners;
    for (EventListener* l : copy) (l->*call)(&handle);
}

// The order matters. Camera and lights are restored and active events left while the scene still
// has its contents, then the uid reference is dropped, and reset() comes last because it clears
// the uid and load_state needed for that.
void Scene::release()
{
    camera_auxiliary.restore();
    for (Light& l : lights) l.restore();
    for (auto& e : events) {
        if (!e->active) continue;
        // Cleared before exit(), so code that runs from there already sees the event as inactive.
        e->active = false;
        e->exit(this, ACTION_RELEASE);
    }
    // A non-zero load_state means that uid_load_req took a reference for this slot. A scene that
    // was created but never requested has none to give back.
    if (load_state != 0) Auth3dManager::uid_free(uid);
    reset();
}

// Wipes the stored values only. Scene::release therefore calls restore() before its reset gets
// here.
void CameraAuxiliary::reset()
{
    flags = 0;
    exposure_rate.reset();
    gamma_rate.reset();
    saturate.reset();
    exposure = gamma = saturation = 1.0f;
}

// ---- manager ----

Auth3dManager::Auth3dManager() = default;

// A second call keeps the existing manager. If memory runs out the pointer stays null instead of
// an exception being thrown.
void Auth3dManager::create()
{
    if (g_manager) return;
    g_manager = new (std::nothrow) Auth3dManager();
}

void Auth3dManager::destroy()
{
    delete g_manager;
    g_manager = nullptr;
}

// Empties the handle list and the slots, so handles given out earlier stop matching. The database,
// the categories and the uid table stay.
void Auth3dManager::reset()
{
    flag = 0;
    active_handles.clear();
    for (Scene& s : scenes) s.reset();
}

// Builds both tables anew from the database, and the old entries go with their reference counts.
// Swapping in a vector of the final size needs no copying or moving of elements.
void Auth3dManager::size_tables()
{
    std::vector<CategoryData>(db.category_db.size()).swap(categories);
    // The name points into the database's own string, so category_db must not change without this
    // function running again.
    for (size_t i = 0; i < categories.size(); ++i) categories[i].name = db.category_db[i].name.c_str();
    std::vector<UidData>(db.uid_db.size()).swap(uids);
    for (size_t i = 0; i < uids.size(); ++i) uids[i].uid = Uid(i);
}

// Always returns false, which TaskAuth3d::ctrl passes on as its own result.
bool Auth3dManager::ctrl()
{
    for_each_handle(*this, "a3d::Auth3dManager::ctrl", [](Scene& s) { s.ctrl(); });
    return false;
}

void Auth3dManager::load_requested()
{
    for_each_handle(*this, "a3d::Auth3dManager::load_requested", [](Scene& s) { s.load_exec(); });
}

void Auth3dManager::disp()
{
    for_each_handle(*this, "a3d::Auth3dManager::disp", [](Scene& s) { s.disp(); });
}

// Starts both files. Each callback is set before its load, so it is in place when the file
// finishes. Callers then poll db_is_loading until it returns false.
void Auth3dManager::db_load_start()
{
    Auth3dManager* m = g_manager;
    if (!m) return;
    m->db_file.set_callback(kFileCallbackFinished, parse_db, m);
    m->db_file.load_file(DB_FILE, 1);
    m->settings_file.set_callback(kFileCallbackFinished, parse_settings, m);
    m->settings_file.load_file(kSettingFile, 1);
}

// Polling also does the cleaning up: once neither file is busy, both are closed. Without a manager
// it returns false, so a waiting caller goes on.
bool Auth3dManager::db_is_loading()
{
    Auth3dManager* m = g_manager;
    if (!m) return false;
    if (m->db_file.is_busy() || m->settings_file.is_busy()) return true;
    m->db_file.close(true);
    m->settings_file.close(true);
    return false;
}

// ---- categories ----

CategoryData::~CategoryData() { farc.clear(); }

// Compares names by content and returns null for a null or unknown name. The pointer is good until
// size_tables replaces the table.
CategoryData* find_category(const char* name)
{
    Auth3dManager* m = g_manager;
    if (!m || !name) return nullptr;
    for (CategoryData& c : m->categories)
        if (c.name && std::string_view(c.name) == name) return &c;
    return nullptr;
}

void CategoryData::request()
{
    // Only the step from 0 to 1 loads the archive, and later requests share it. Every request
    // needs its own free().
    if (ref_count++ == 0) load();
}

void CategoryData::load()
{
    // load_state is 0 for nothing, 1 for requested and 2 for loaded or given up as empty. It is
    // set before the load starts, so the 2 written by parse_archive is never overwritten by this
    // 1.
    load_state = 1;
    file.set_callback(kFileCallbackFinished, parse_archive, this);
    const std::string path = this->path();
    // An archive that cannot be loaded counts as loaded and empty: its scenes load with
    // nothing in them instead of keeping their pollers waiting. The request is made so that
    // its failure does not stop the file layer's other loads. A missing archive ends the run
    // as it is asked for, not when its scenes are next polled.
    if (!file_exists(path.c_str()) || !file.load(nullptr, path.c_str(), 0, false, true)) {
        file_fatal_data_error(path.c_str(), "missing or unreadable");
        mark_empty();
    }
}

// A category named "abc" gives "rom/auth_3d/abc.farc".
std::string CategoryData::path() const { return std::string("rom/auth_3d/") + (name ? name : "") + ".farc"; }

void CategoryData::mark_empty()
{
    load_state = 2;
    data = nullptr;
    size = 0;
}

bool CategoryData::is_loaded()
{
    if (load_state == 1 && file.state == kFileStateFailed) {
        // Its scenes would play with nothing in them: a missing or unreadable archive ends the
        // run, named.
        file_fatal_data_error(path().c_str(), "missing or unreadable");
        file.close(true);
        mark_empty();
    }
    // Also false for a category nobody has requested, so polling without a request never ends.
    return load_state == 2;
}

void CategoryData::free()
{
    if (drop_reference(ref_count)) unload();
}

// In state 1 nothing has been parsed and only the file request is released. In state 2 the archive
// index goes before the file is closed, because it was parsed from that file's data.
void CategoryData::unload()
{
    if (load_state == 1) {
        file.release(true);
    } else if (load_state == 2) {
        farc.reset();
        file.close(true);
    }
    data = nullptr;
    size = 0;
    load_state = 0;
}

void Auth3dManager::category_load_req(const char* name)
{
    if (!name) return;
    CategoryData* c = find_category(name);
    if (!c) return print_unknown_category("a3d::Auth3dManager::category_load_req", name);
    c->request();
}

// A null or unknown name counts as done, since no load will ever finish for it and a poller would
// wait forever.
bool Auth3dManager::category_load_is_done(const char* name)
{
    if (!name) return true;
    CategoryData* c = find_category(name);
    if (!c) {
        print_unknown_category("a3d::Auth3dManager::category_load_is_done", name);
        return true;
    }
    return c->is_loaded();
}

void Auth3dManager::category_free(const char* name)
{
    if (!name) return;
    CategoryData* c = find_category(name);
    if (!c) return print_unknown_category("a3d::Auth3dManager::category_free", name);
    c->free();
}

// ---- uids ----

UidData* Auth3dManager::get_uid_data(Uid uid)
{
    Auth3dManager* m = g_manager;
    // The size test also stops negative uids, which become huge as size_t, and a uid the database
    // lists before the table has been sized.
    if (!m || !m->db.is_valid(uid) || size_t(uid) >= m->uids.size()) return nullptr;
    UidData& u = m->uids[size_t(uid)];
    return u.uid == uid ? &u : nullptr;
}

void UidData::request_category()
{
    load_state = 1;
    // A category the database does not list gets no reference: the uid never loads.
    if (CategoryData* c = find_category(uid_get_category(uid))) c->request();
}

// The last reference unloads the uid, which in turn gives back its category reference.
void UidData::free()
{
    if (drop_reference(ref_count)) unload();
}

void UidData::unload()
{
    if (load_state == 2) {
        parsed = false;
        properties.clear();
        CanonicalProperties::swap_clear(properties);
    }
    // States 1 and 2 both hold the category reference taken by request_category. If the category
    // was not found then, it is not found here either, so the counts stay even.
    if (load_state == 1 || load_state == 2) {
        if (CategoryData* c = find_category(uid_get_category(uid))) c->free();
    }
    data = nullptr;
    size = 0;
    load_state = 0;
}

// References form a chain: a scene slot holds one on its uid, and the uid holds one on its
// category however many scenes share it. Two scenes with the same uid give the uid a count of 2
// and the category a count of 1 from this uid.
void Auth3dManager::uid_load_req(UidData* data)
{
    if (data->ref_count++ == 0) data->request_category();
}

bool Auth3dManager::uid_load_req_uid(Uid uid)
{
    UidData* u = get_uid_data(uid);
    if (!u) {
        prj::print("Error:%s: %d not found in auth_3d_db\n", "a3d::Auth3dManager::uid_load_req", uid);
        return false;
    }
    uid_load_req(u);
    return true;
}

void Auth3dManager::uid_load_req(Scene* scene)
{
    // A slot holds one reference: asking again would rebuild the loaded scene under the
    // pointers into it and leave a reference that its release never drops.
    if (scene->load_state != 0) return;
    // load_state changes only when a reference was really taken, so release() does not free one
    // for an unknown uid.
    if (uid_load_req_uid(scene->uid)) scene->load_state = 1;
}

void Auth3dManager::uid_load_req(int32_t handle)
{
    Scene* s = handle_scene(handle);
    if (!s) {
        prj::print("Error: bad handle\n");
        return;
    }
    uid_load_req(s);
}

// A negative uid is what an empty slot carries and is ignored silently. Other unknown uids are
// reported.
void Auth3dManager::uid_free(Uid uid)
{
    if (uid < 0) return;
    UidData* u = get_uid_data(uid);
    if (!u) {
        prj::print("Error:%s: %d not found in auth_3d_db\n", "a3d::Auth3dManager::uid_free", uid);
        return;
    }
    u->free();
}

// ---- task ----

bool TaskAuth3d::init()
{
    if (g_manager) g_manager->reset();
    set_task_multi_step(this, 1);
    return true;
}

bool TaskAuth3d::ctrl() { return g_manager ? g_manager->ctrl() : false; }

void TaskAuth3d::disp()
{
    if (g_manager) g_manager->disp();
}

// Needs g_task to have been constructed by static_objects_auth3d.
void start_auth3d_task() { start_task(g_task.ptr(), "AUTH_3D"); }

// ---- free forms ----

void db_load_start() { Auth3dManager::db_load_start(); }
bool db_is_loading() { return Auth3dManager::db_is_loading(); }
void category_load_req(const char* name) { Auth3dManager::category_load_req(name); }
bool category_load_is_done(const char* name) { return Auth3dManager::category_load_is_done(name); }
void category_free(const char* name) { Auth3dManager::category_free(name); }
// Runs load_exec on every active scene without waiting for the task's own ctrl.
void load_requested_scenes()
{
    if (g_manager) g_manager->load_requested();
}

// ---- small services ----

void dump_handles()
{
    prj::print("# dump internal a3d::Handle buffer.\n");
    prj::print("buf.length: %u\n", unsigned(kSceneCount));
    Auth3dManager* m = g_manager;
    if (!m) return;
    for (int32_t i = 0; i < kSceneCount; ++i) {
        const Uid uid = m->scenes[i].uid;
        if (uid < 0) continue;
        const char* name = uid_get_name(uid);
        // The name can be null, which %s must not be given, so a fixed text takes its place.
        prj::print("buf.%d: %4d %s\n", i, uid, name ? name : "{not found in db}");
    }
}

std::string get_dev_path()
{
    std::string path;
    sys_get_base_path(path);
    // No separator is added between the parts, so the base path has to end with one.
    return path + "dev_ram/auth_3d/";
}

// Kept outside the manager, so the value outlives destroy(), unlike the manager flag below, which
// reads as 0 without a manager.
void set_debug_print(int32_t value) { g_debug_print = value; }
int32_t get_debug_print() { return g_debug_print; }
uint8_t get_manager_flag() { return g_manager ? g_manager->flag : 0; }
void set_manager_flag(uint8_t value)
{
    if (g_manager) g_manager->flag = value;
}

}  // namespace a3d

void create_auth3d_manager() { a3d::Auth3dManager::create(); }
void destroy_auth3d_manager() { a3d::Auth3dManager::destroy(); }

// Must run before the getters above or start_auth3d_task use these objects.
void static_objects_auth3d()
{
    a3d::g_test_frame_rate.construct();
    a3d::g_frame_rate_time_stop.construct();
    a3d::g_task.construct();
}
