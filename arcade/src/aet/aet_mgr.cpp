// The 2D layout manager task "2DAUTH_TASK": set slots, live objects, their deferred deletion,
// and the queries of loaded scenes.
#include "arcade/src/aet/aet_mgr.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "arcade/src/aet/aet_systems.h"
#include "fw/prj/prj_assert.h"

namespace {

// Owns the loaded sets and the playing objects, and runs the objects through the passes of one
// task. A request is resolved from its key to set, scene, root composition, layer and markers, and
// the resulting object is stored by value under a new id. Objects keep raw pointers into the data
// of their set, so they must be gone before that data is used again after a release. Deletion by
// id only puts a map iterator on the pending list, and ctrl erases the entries later. Each
// iterator on that list must therefore refer to an object still in the map.
AetMgr* g_aet_mgr = nullptr;

const char* const kAetSetDir = "./rom/2d/";

// The sizes of screen modes 0 to 14.
constexpr uint32_t kAetScreenSizes[15][2] = {
    {320, 240},   {640, 480},   {800, 600},   {1024, 768},  {1280, 1024}, {1400, 1050}, {1600, 1200}, {800, 480},
    {1024, 600},  {1280, 768},  {1360, 768},  {1920, 1200}, {2560, 1536}, {1280, 720},  {1920, 1080},
};

bool same_name(const int32_t& field, const char* name) { return std::strcmp(aet_name(field), name) == 0; }

}  // namespace

AetMgr* get_aet_mgr() { return g_aet_mgr; }

void create_aet_manager()
{
    // A second call keeps the existing manager with its sets and objects.
    if (!g_aet_mgr) g_aet_mgr = new AetMgr();
}

void destroy_aet_manager()
{
    delete g_aet_mgr;
    // Clearing the pointer makes get_aet_mgr report null again and lets create_aet_manager build a
    // new manager.
    g_aet_mgr = nullptr;
}

// ---- lookups of scene data ----

const AetLayer* aet_find_layer(const AetScene* scene, const char* name)
{
    if (!scene || !name) return nullptr;
    const AetLayer* found = nullptr;
    const AetComp* comps = rel_target<AetComp>(scene->comps);
    for (uint32_t c = 0; c < scene->comp_count; ++c) {
        const AetLayer* layers = rel_target<AetLayer>(comps[c].layers);
        for (uint32_t i = 0; i < comps[c].layer_count; ++i) {
            if (same_name(layers[i].name, name)) {
                found = &layers[i];
                // Leaves only the inner loop. The first match within a composition counts, but a
                // match in a later composition replaces it: with the name in compositions 0 and 2,
                // the layer of 2 is returned.
                break;
            }
        }
    }
    return found;
}

const AetMarker* aet_find_marker(const AetLayer* layer, const char* name)
{
    // Accepting a null layer lets callers pass the result of aet_find_layer straight in.
    if (!layer || !name) return nullptr;
    const AetMarker* markers = rel_target<AetMarker>(layer->markers);
    for (uint32_t i = 0; i < layer->marker_count; ++i)
        if (same_name(markers[i].name, name)) return &markers[i];
    return nullptr;
}

int32_t aet_scene_screen_mode(const AetScene* scene)
{
    if (!scene) return 9;
    // Both sides must match exactly: 1280 by 720 gives mode 13, while 1280 by 700 matches no row
    // and falls back to 9, the 1280 by 768 mode.
    for (int32_t mode = 0; mode < 15; ++mode)
        if (kAetScreenSizes[mode][0] == scene->width && kAetScreenSizes[mode][1] == scene->height) return mode;
    return 9;
}

// ---- the task ----

AetMgr::AetMgr() = default;

AetMgr::~AetMgr()
{
    // The iterators go before the objects they refer to, and the objects before the sets whose
    // data they point into.
    pending.clear();
    objects.clear();
    sets.clear();
}

bool AetMgr::init()
{
    // Sets keep their slots here; only the objects, their pending deletions and the id counter
    // start over.
    objects.clear();
    pending.clear();
    last_id = 0;
    return true;
}

bool AetMgr::dest()
{
    init();
    return true;
}

bool AetMgr::ctrl()
{
    // The one place where scheduled objects are erased. It runs before the sound pass, so an
    // object freed since the last ctrl makes no further sound. Until then it is still found by id,
    // drawn by disp and advanced by disp2.
    for (auto it : pending) objects.erase(it);
    pending.clear();
    for (auto& [id, object] : objects) object.ctrl_sound();
    return false;
}

void AetMgr::disp()
{
    for (auto& [id, object] : objects) object.disp();
}

void AetMgr::disp2()
{
    // An object that has played out is scheduled, not erased, because erasing it would invalidate
    // the iterator this loop is about to increment.
    for (auto it = objects.begin(); it != objects.end(); ++it)
        if (it->second.ctrl()) schedule(it);
}

void AetMgr::schedule(std::map<uint32_t, AetObj>::iterator it)
{
    // Taking out an earlier entry keeps each object on the list at most once. An object may be
    // freed by its owner and play out in the same frame, and a second entry would make ctrl erase
    // through a dead iterator.
    pending.remove(it);
    pending.push_back(it);
}

// ---- sets ----

uint64_t aet_set_slot_bytes(uint64_t sets)
{
    // A node of the ordered map: its links and colour, and the pair.
    return sets * (sizeof(std::pair<const int32_t, AetSet>) + 4 * sizeof(void*));
}

void AetMgr::open(uint32_t set_count)
{
    // A slot for each set of the database: the database's read counted them with its indexes,
    // and refused a database whose slots the module heap could not hold.
    for (uint32_t i = 0; i < set_count; ++i)
        sets.emplace(std::piecewise_construct, std::forward_as_tuple(int32_t(i)), std::forward_as_tuple(i));
    // Started after the slots exist, so the task's passes begin with the complete map.
    start_task_pri(this, "2DAUTH_TASK", 4);
}

void AetMgr::close()
{
    for (auto& [index, set] : sets) set.unload();
    // Unlike unload_set this does not look at the reference count, since all slots are about to
    // go. Dropping the objects also removes their entries from the pending list.
    for (auto& [index, set] : sets) drop_set_objects(uint32_t(index));
    sets.clear();
    kill_task(this);
}

AetSet* AetMgr::get_set(uint32_t index)
{
    auto it = sets.find(int32_t(index));
    return it == sets.end() ? nullptr : &it->second;
}

void AetMgr::load_set(uint32_t index, const char* file_name)
{
    // A null name becomes an empty one, because appending a null pointer to a std::string is
    // undefined.
    if (AetSet* set = get_set(index)) set->load((std::string(kAetSetDir) + (file_name ? file_name : "")).c_str());
}

void AetMgr::unload_set(uint32_t index)
{
    AetSet* set = get_set(index);
    if (!set) return;
    set->unload();
    // The count is read after unload. While other users still hold the set its data stays, and so
    // do the objects that play it.
    if (set->refs == 0) drop_set_objects(index);
}

void AetMgr::drop_set_objects(uint32_t index)
{
    // The objects point into the set's data, which has just been freed: they go at once.
    for (auto it = objects.begin(); it != objects.end();) {
        if ((it->second.get_scene_id() >> 16) != index) {
            ++it;
            continue;
        }
        // Must come before the erase: afterwards the iterator would be dead but still on the list,
        // and the next ctrl would use it.
        pending.remove(it);
        // erase returns the following element, which is why the loop header does not advance.
        it = objects.erase(it);
    }
}

bool AetMgr::is_set_loading(uint32_t index)
{
    AetSet* set = get_set(index);
    return set && set->is_loading();
}

void AetMgr::check_set_read(uint32_t index)
{
    if (AetSet* set = get_set(index)) set->check_read();
}

// ---- objects ----

bool AetMgr::first_failed_request(uint32_t key, const std::string& what)
{
    // insert reports whether the pair was new. The key is part of it, so the same missing layer
    // name is reported once for each scene.
    return failed_requests_.insert({key, what}).second;
}

bool AetMgr::setup_object(AetObj& object, const AetObjParam& request)
{
    const uint32_t key = uint32_t(request.scene_id);
    // The upper 16 bits of the key pick the slot; the whole key is then handed to the set to find
    // the scene.
    AetSet* set = get_set(key >> 16);
    if (!set) {
        if (first_failed_request(key, "set")) prj::print("can not find set form request id\n");
        return false;
    }
    const AetScene* scene = set->get_scene(key);
    if (!scene) {
        if (first_failed_request(key, "scene")) prj::print("can not find scene form request id\n");
        return false;
    }
    const AetComp* root = aet_root_comp(scene);
    if (!root) {
        if (first_failed_request(key, "root")) prj::print("can not find root comp\n");
        return false;
    }
    // Names that are not found are named with the layout file they were looked for in.
    std::string file = set->file.asked_path();
    if (file.rfind("./", 0) == 0) file.erase(0, 2);
    const AetLayer* layer = nullptr;
    // Without a layer name the layer stays null and the object plays the root composition.
    if (request.layer_name) {
        layer = aet_find_layer(scene, request.layer_name);
        if (!layer) {
            if (first_failed_request(key, std::string("layer ") + request.layer_name))
                prj::print("can not find [%s] layer in %s\n", request.layer_name, file.c_str());
            return false;
        }
    }
    const AetMarker* start_marker = nullptr;
    if (request.start_marker) {
        // Markers belong to a layer. A request that names a marker but no layer passes null here
        // and fails as a marker that was not found.
        start_marker = aet_find_marker(layer, request.start_marker);
        if (!start_marker) {
            if (first_failed_request(key, std::string("marker ") + request.start_marker))
                prj::print("can not find [%s] marker in %s\n", request.start_marker, file.c_str());
            return false;
        }
    }
    const AetMarker* end_marker = nullptr;
    if (request.end_marker) {
        end_marker = aet_find_marker(layer, request.end_marker);
        if (!end_marker) {
            if (first_failed_request(key, std::string("marker ") + request.end_marker))
                prj::print("can not find [%s] marker in %s\n", request.end_marker, file.c_str());
            return false;
        }
    }
    // Reached only when every named part was found, so a failed request leaves the object without
    // init. The call is virtual, which lets create_object and get_layout share this method.
    object.init(request, scene, root, layer, start_marker, end_marker, aet_scene_screen_mode(scene));
    return true;
}

uint32_t AetMgr::create_object(const AetObjParam& request)
{
    AetObj object;
    // Returns before an id is taken, so failed requests do not use up ids.
    if (!setup_object(object, request)) return 0;
    uint32_t id = last_id;
    do {
        // The search starts after the last id given out, so a freed id is not reused at once. With
        // last_id 7 and object 8 still alive the result is 9; after 0xFFFFFFFF the counter wraps
        // to 0, which is skipped as the failure value.
        ++id;
    } while (id == 0 || objects.count(id));
    last_id = id;
    // The map stores a copy, so pointers must be taken from the stored object and not from the
    // local one.
    objects.emplace(id, object);
    return id;
}

AetObj* AetMgr::get_object(uint32_t id)
{
    auto it = objects.find(id);
    return it == objects.end() ? nullptr : &it->second;
}

void AetMgr::free_object(uint32_t id)
{
    auto it = objects.find(id);
    // An unknown id is ignored, and freeing the same id twice before the next ctrl has the effect
    // of freeing it once.
    if (it != objects.end()) schedule(it);
}

void AetMgr::free_all_objects()
{
    for (auto it = objects.begin(); it != objects.end(); ++it) schedule(it);
}

void AetMgr::free_set_objects(uint32_t index)
{
    // Only schedules the objects and leaves the set loaded, unlike drop_set_objects, which erases
    // at once because the data is gone.
    for (auto it = objects.begin(); it != objects.end(); ++it)
        if ((it->second.get_scene_id() >> 16) == index) schedule(it);
}

void AetMgr::dump()
{
    prj::print("\nSET\n");
    for (auto& [index, set] : sets) {
        prj::print("ID:%2d FNAME:%30s READY:%1d REFERENCE:%2d ADRESS:%p\n", index,
                   set.file.get_name() ? set.file.get_name() : "", set.ready ? 1 : 0, set.refs,
                   static_cast<void*>(&set));
    }
    prj::print("\nOBJECT\n");
    for (auto& [id, object] : objects) {
        // An object that plays the root composition has no layer and is listed with an empty name.
        prj::print("IDX:%8d ADRESS: %p SETID:%3d LAYER_NAME:%30s\n", int32_t(id), static_cast<void*>(&object),
                   int32_t(object.get_scene_id() >> 16), object.layer ? aet_name(object.layer->name) : "");
    }
    prj::print("\nCLOSE OBJECT\n");
    for (auto it : pending) prj::print("IDX:%8d ADRESS: %p\n", int32_t(it->first), static_cast<void*>(&it->second));
}

// ---- per object ----

namespace {

// Runs `change` on the object of an id; nothing for an unknown id.
template <class Change>
void change_object(AetMgr* mgr, uint32_t id, Change change)
{
    if (AetObj* o = mgr->get_object(id)) change(*o);
}

}  // namespace

void AetMgr::set_object_play(uint32_t id, bool on) { change_object(this, id, [&](AetObj& o) { o.set_play(on); }); }
void AetMgr::set_object_visible(uint32_t id, bool on) { change_object(this, id, [&](AetObj& o) { o.set_visible(on); }); }
void AetMgr::set_object_position(uint32_t id, float x, float y, float z)
{
    change_object(this, id, [&](AetObj& o) { o.set_position(x, y, z); });
}
void AetMgr::set_object_scale(uint32_t id, float x, float y, float z)
{
    change_object(this, id, [&](AetObj& o) { o.set_scale(x, y, z); });
}
void AetMgr::set_object_rotation(uint32_t id, float x, float y, float z)
{
    change_object(this, id, [&](AetObj& o) { o.set_rotation(x, y, z); });
}
void AetMgr::set_object_alpha(uint32_t id, float alpha) { change_object(this, id, [&](AetObj& o) { o.set_alpha(alpha); }); }
void AetMgr::set_object_color(uint32_t id, float red, float green, float blue, float alpha)
{
    change_object(this, id, [&](AetObj& o) { o.set_color(red, green, blue, alpha); });
}
void AetMgr::set_object_frame(uint32_t id, float frame) { change_object(this, id, [&](AetObj& o) { o.set_frame(frame); }); }
void AetMgr::set_object_speed(uint32_t id, float speed) { change_object(this, id, [&](AetObj& o) { o.set_speed(speed); }); }
void AetMgr::set_object_priority(uint32_t id, int32_t priority)
{
    change_object(this, id, [&](AetObj& o) { o.set_priority(priority); });
}

bool AetMgr::get_object_playing(uint32_t id)
{
    // The getters below check the task first and give a fixed answer when it is not alive, even
    // for objects still in the map. The setters make no such check.
    if (!is_task_alive(this)) return false;
    const AetObj* o = get_object(id);
    return o && o->is_playing();
}

bool AetMgr::get_object_visible(uint32_t id)
{
    if (!is_task_alive(this)) return false;
    const AetObj* o = get_object(id);
    return o && o->is_visible();
}

float AetMgr::get_object_frame(uint32_t id)
{
    if (!is_task_alive(this)) return 0.0f;
    const AetObj* o = get_object(id);
    return o ? o->get_frame() : 0.0f;
}

bool AetMgr::get_object_end(uint32_t id)
{
    if (!is_task_alive(this)) return true;
    const AetObj* o = get_object(id);
    // An id that is not in the map gives false, not true, so a caller waiting for the end must
    // also check that the object exists, as AetHandle::wait_end does.
    return o && o->is_end();
}

bool AetMgr::object_wait_over(uint32_t id)
{
    if (!is_task_alive(this)) return true;
    // Art whose end its rate never reaches would hold the wait for ever; art that ends is
    // waited for however long it plays.
    const AetObj* o = get_object(id);
    return !o || o->is_end() || !o->end_reachable();
}

// ---- queries ----

const AetScene* AetMgr::scene_of(uint32_t key)
{
    const AetSet* set = get_set(key >> 16);
    return set ? set->get_scene(key) : nullptr;
}

void AetMgr::get_layout(AetLayoutMap* layout, const AetObjParam& request)
{
    if (!layout) return;
    // A temporary recorder takes the same setup as a playing object but never enters the map: it
    // has no id, is never advanced, and one disp call fills the layout at the start position. A
    // request that cannot be resolved returns before that call.
    AetLyo object(layout);
    if (!setup_object(object, request)) return;
    object.disp();
}

float AetMgr::get_scene_start_frame(uint32_t key)
{
    const AetScene* scene = scene_of(key);
    return scene ? scene->start_frame : 0.0f;
}

float AetMgr::get_scene_end_frame(uint32_t key)
{
    const AetScene* scene = scene_of(key);
    // The stored end is one past the last frame: an end of 60 gives 59.
    return scene ? scene->end_frame - 1.0f : 0.0f;
}

const char* AetMgr::get_scene_name(uint32_t key)
{
    const AetScene* scene = scene_of(key);
    return scene ? aet_name(scene->name) : nullptr;
}

float AetMgr::get_layer_start_frame(uint32_t key, const char* layer_name)
{
    const AetLayer* layer = aet_find_layer(scene_of(key), layer_name);
    return layer ? layer->start_frame : 0.0f;
}

float AetMgr::get_layer_end_frame(uint32_t key, const char* layer_name)
{
    const AetLayer* layer = aet_find_layer(scene_of(key), layer_name);
    return layer ? layer->end_frame - 1.0f : 0.0f;
}

float AetMgr::get_marker_frame(uint32_t key, const char* layer_name, const char* marker_name)
{
    // The lookups chain through null, so a missing set, scene or layer ends as a missing marker
    // without separate checks.
    const AetMarker* marker = aet_find_marker(aet_find_layer(scene_of(key), layer_name), marker_name);
    return marker ? marker->frame : 0.0f;
}

void AetMgr::get_layer_names(std::vector<std::string>* names, uint32_t key)
{
    const AetScene* scene = scene_of(key);
    if (!names || !scene) return;
    const AetComp* comps = rel_target<AetComp>(scene->comps);
    for (uint32_t c = 0; c < scene->comp_count; ++c) {
        const AetLayer* layers = rel_target<AetLayer>(comps[c].layers);
        // Names are appended to what the list already holds, and a name used in several
        // compositions appears once for each layer that has it.
        for (uint32_t i = 0; i < comps[c].layer_count; ++i) names->push_back(aet_name(layers[i].name));
    }
}

void AetMgr::get_marker_names(std::vector<std::string>* names, uint32_t key, const char* layer_name)
{
    const AetLayer* layer = aet_find_layer(scene_of(key), layer_name);
    if (!names || !layer) return;
    const AetMarker* markers = rel_target<AetMarker>(layer->markers);
    for (uint32_t i = 0; i < layer->marker_count; ++i) names->push_back(aet_name(markers[i].name));
}

uint32_t AetMgr::get_scene_count(uint32_t index)
{
    const AetSet* set = get_set(index);
    // A slot exists from open onwards, so finding one says nothing about its data; until the set
    // is ready the count is 0.
    return set && set->ready ? set->get_scene_count() : 0;
}

bool AetMgr::is_set_ready(uint32_t index)
{
    const AetSet* set = get_set(index);
    return set && set->ready;
}
