// The functions and handles through which game code uses the 2D layout player: database ids
// are turned into set indexes and scene keys here, and the work is the manager's.
#include <string>

#include "arcade/src/aet/aet_layout.h"
#include "arcade/src/aet/aet_mgr.h"
#include "arcade/src/aet/aet_obj_param.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/sprite.h"

namespace {

// Gives game code free functions and owning handles over the layout manager. Calls that need the
// manager fetch it anew through get_aet_mgr and fall back to a neutral result when there is none.
// Set ids become slot indexes and scene ids become packed keys on the way in, while object ids
// pass through unchanged. The handles sit on top of these functions and add ownership of one
// object or one pair of layout and sprite sets. A set has to be loaded before objects can be
// created from its scenes, and an object freed by id is erased later, in the manager's own pass.
const AetDb::Set* set_of(uint32_t set_id)
{
    const AetDb* db = get_aet_db();
    // Null only when there is no database: otherwise this is the address of whatever find_set
    // returns, so a non-null pointer does not prove that the id is known.
    return db ? &db->find_set(set_id) : nullptr;
}

// Runs `work` on the manager while it exists.
template <class Work>
void with_mgr(Work work)
{
    if (AetMgr* mgr = get_aet_mgr()) work(*mgr);
}

// The scene key of a database scene id; -1 when unknown.
uint32_t scene_key(int32_t scene_id)
{
    const AetDb* db = get_aet_db();
    // The manager reads the upper 16 bits of a key as the set index, so 0x00030002 belongs to set
    // 3. An id without a key goes on as 0xFFFFFFFF, which the manager looks up as set 65535.
    return db ? db->find_scene(uint32_t(scene_id)).key : 0xFFFFFFFF;
}

}  // namespace

// ---- sets ----

void aet_open()
{
    const AetDb* db = get_aet_db();
    // The number of slots is fixed here, so the database has to exist by now. Without it the task
    // still starts, but with no slots for a later load to use.
    if (AetMgr* mgr = get_aet_mgr()) mgr->open(db ? db->set_count() : 0);
}

void aet_close()
{
    if (AetMgr* mgr = get_aet_mgr()) mgr->close();
}

void aet_load_set(uint32_t set_id)
{
    const AetDb::Set* set = set_of(set_id);
    if (AetMgr* mgr = get_aet_mgr(); mgr && set) mgr->load_set(set->index, set->file_name.data());
}

void aet_unload_set(uint32_t set_id)
{
    const AetDb::Set* set = set_of(set_id);
    if (AetMgr* mgr = get_aet_mgr(); mgr && set) mgr->unload_set(set->index);
}

bool aet_is_set_loading(uint32_t set_id)
{
    const AetDb::Set* set = set_of(set_id);
    AetMgr* mgr = get_aet_mgr();
    return mgr && set && mgr->is_set_loading(set->index);
}

void aet_check_set_read(uint32_t set_id)
{
    const AetDb::Set* set = set_of(set_id);
    if (AetMgr* mgr = get_aet_mgr(); mgr && set) mgr->check_set_read(set->index);
}

bool aet_get_set_ready(uint32_t set_id)
{
    const AetDb::Set* set = set_of(set_id);
    AetMgr* mgr = get_aet_mgr();
    return mgr && set && mgr->is_set_ready(set->index);
}

uint32_t aet_get_scene_count(uint32_t set_id)
{
    const AetDb::Set* set = set_of(set_id);
    AetMgr* mgr = get_aet_mgr();
    return mgr && set ? mgr->get_scene_count(set->index) : 0;
}

uint32_t aet_get_sprite_set_id(uint32_t set_id)
{
    const AetDb::Set* set = set_of(set_id);
    return set ? set->sprite_set_id : 0xFFFFFFFF;
}

void aet_free_set_objects(uint32_t set_id)
{
    const AetDb::Set* set = set_of(set_id);
    if (AetMgr* mgr = get_aet_mgr(); mgr && set) mgr->free_set_objects(set->index);
}

// ---- scenes ----

uint32_t aet_get_scene_set_id(int32_t scene_id)
{
    const uint32_t key = scene_key(scene_id);
    const AetDb* db = get_aet_db();
    // Tested before the shift, since 0xFFFFFFFF >> 16 would be looked up as set index 65535.
    if (!db || key == 0xFFFFFFFF) return 0xFFFFFFFF;
    return db->find_set_by_index(key >> 16).id;
}

const char* aet_get_scene_name(int32_t scene_id)
{
    AetMgr* mgr = get_aet_mgr();
    return mgr ? mgr->get_scene_name(scene_key(scene_id)) : nullptr;
}

float aet_get_scene_start_frame(int32_t scene_id)
{
    AetMgr* mgr = get_aet_mgr();
    return mgr ? mgr->get_scene_start_frame(scene_key(scene_id)) : 0.0f;
}

float aet_get_scene_last_frame(int32_t scene_id)
{
    AetMgr* mgr = get_aet_mgr();
    return mgr ? mgr->get_scene_end_frame(scene_key(scene_id)) : 0.0f;
}

float aet_get_layer_start_frame(int32_t scene_id, const char* layer_name)
{
    AetMgr* mgr = get_aet_mgr();
    return mgr ? mgr->get_layer_start_frame(scene_key(scene_id), layer_name) : 0.0f;
}

float aet_get_layer_last_frame(int32_t scene_id, const char* layer_name)
{
    AetMgr* mgr = get_aet_mgr();
    return mgr ? mgr->get_layer_end_frame(scene_key(scene_id), layer_name) : 0.0f;
}

// A result of 0 is ambiguous: the marker may sit at frame 0, or the manager, scene, layer or
// marker may be absent.
float aet_get_marker_frame(int32_t scene_id, const char* layer_name, const char* marker_name)
{
    AetMgr* mgr = get_aet_mgr();
    return mgr ? mgr->get_marker_frame(scene_key(scene_id), layer_name, marker_name) : 0.0f;
}

void aet_get_layer_names(std::vector<std::string>* names, int32_t scene_id)
{
    if (AetMgr* mgr = get_aet_mgr()) mgr->get_layer_names(names, scene_key(scene_id));
}

void aet_get_marker_names(std::vector<std::string>* names, int32_t scene_id, const char* layer_name)
{
    if (AetMgr* mgr = get_aet_mgr()) mgr->get_marker_names(names, scene_key(scene_id), layer_name);
}

void aet_get_layout(AetLayoutMap* layout, int32_t scene_id, const char* layer_name, uint32_t flags,
                    int32_t position_mode, const char* start_marker, float start_frame)
{
    AetObjParam request;
    request.scene_id = scene_id;
    request.layer_name = layer_name;
    request.flags = flags;
    request.position_mode = position_mode;
    request.start_marker = start_marker;
    request.start_frame = start_frame;
    // The scene id is still a database id here. The call below turns it into a key; doing so here
    // as well would look up a key as if it were an id.
    aet_get_layout_by_param(layout, request);
}

void aet_get_layout_by_param(AetLayoutMap* layout, const AetObjParam& request)
{
    AetMgr* mgr = get_aet_mgr();
    if (!mgr) return;
    AetObjParam copy = request;
    // The key travels in the signed scene_id field and setup_object casts it back to unsigned, so
    // its bits survive. Only the copy changes, and the caller can use its request again.
    copy.scene_id = int32_t(scene_key(request.scene_id));
    mgr->get_layout(layout, copy);
}

const LayerStatus* aet_layout_find(const AetLayoutMap& layout, const char* layer_name)
{
    // The map's find builds a std::string from the name, which a null pointer does not allow.
    if (!layer_name) return nullptr;
    auto it = layout.find(layer_name);
    // Points into the caller's map, so it is valid only while that entry exists.
    return it == layout.end() ? nullptr : &it->second;
}

// ---- objects ----

uint32_t aet_create_object(const AetObjParam& request)
{
    AetMgr* mgr = get_aet_mgr();
    // 0 is free to mean failure because the manager skips it when it hands out ids.
    if (!mgr) return 0;
    AetObjParam copy = request;
    copy.scene_id = int32_t(scene_key(request.scene_id));
    return mgr->create_object(copy);
}

uint32_t aet_create_object_simple(int32_t scene_id, const char* layer_name, int32_t priority, uint32_t flags,
                                  const char* start_marker, const char* end_marker)
{
    AetObjParam request;
    request.scene_id = scene_id;
    request.layer_name = layer_name;
    request.priority = priority;
    request.flags = flags;
    request.start_marker = start_marker;
    request.end_marker = end_marker;
    return aet_create_object(request);
}

void aet_free_object(uint32_t id) { with_mgr([&](AetMgr& m) { m.free_object(id); }); }
void aet_free_all_objects() { with_mgr([&](AetMgr& m) { m.free_all_objects(); }); }

bool aet_get_object_visible(uint32_t id)
{
    AetMgr* mgr = get_aet_mgr();
    return mgr && mgr->get_object_visible(id);
}

// Without a manager the object counts as ended, so code polling for the end is not held up. An
// unknown id gives false while the manager's task is alive.
bool aet_get_object_end(uint32_t id)
{
    AetMgr* mgr = get_aet_mgr();
    return !mgr || mgr->get_object_end(id);
}

bool aet_object_wait_over(uint32_t id)
{
    AetMgr* mgr = get_aet_mgr();
    return !mgr || mgr->object_wait_over(id);
}

float aet_get_object_frame(uint32_t id)
{
    AetMgr* mgr = get_aet_mgr();
    return mgr ? mgr->get_object_frame(id) : 0.0f;
}

bool aet_get_object_playing(uint32_t id)
{
    AetMgr* mgr = get_aet_mgr();
    return mgr && mgr->get_object_playing(id);
}

void aet_set_object_visible(uint32_t id, bool on) { with_mgr([&](AetMgr& m) { m.set_object_visible(id, on); }); }
void aet_set_object_play(uint32_t id, bool on) { with_mgr([&](AetMgr& m) { m.set_object_play(id, on); }); }
void aet_set_object_frame(uint32_t id, float frame) { with_mgr([&](AetMgr& m) { m.set_object_frame(id, frame); }); }
void aet_set_object_alpha(uint32_t id, float alpha) { with_mgr([&](AetMgr& m) { m.set_object_alpha(id, alpha); }); }
void aet_set_object_speed(uint32_t id, float speed) { with_mgr([&](AetMgr& m) { m.set_object_speed(id, speed); }); }
void aet_set_object_priority(uint32_t id, int32_t priority)
{
    with_mgr([&](AetMgr& m) { m.set_object_priority(id, priority); });
}
void aet_set_object_color(uint32_t id, float red, float green, float blue, float alpha)
{
    with_mgr([&](AetMgr& m) { m.set_object_color(id, red, green, blue, alpha); });
}
void aet_set_object_position(uint32_t id, float x, float y, float z)
{
    with_mgr([&](AetMgr& m) { m.set_object_position(id, x, y, z); });
}
void aet_set_object_rotation(uint32_t id, float x, float y, float z)
{
    with_mgr([&](AetMgr& m) { m.set_object_rotation(id, x, y, z); });
}
void aet_set_object_scale(uint32_t id, float x, float y, float z)
{
    with_mgr([&](AetMgr& m) { m.set_object_scale(id, x, y, z); });
}
void aet_set_multi_step(bool on) { with_mgr([&](AetMgr& m) { set_task_multi_step(&m, on ? 1 : 0); }); }

// ---- handles ----

AetParamHandle& AetParamHandle::operator=(const AetParamHandle& other)
{
    // Assigning a handle to itself would otherwise free its own object.
    if (this == &other) return *this;
    release();
    // Only the request is copied, not the id: the other handle keeps its object, so the two never
    // free the same one. This handle stays empty until create is called.
    param = other.param;
    return *this;
}

void AetParamHandle::create()
{
    if (param.scene_id < 0) {
        id = 0xFFFFFFFF;
        return;
    }
    id = aet_create_object(param);
    if (id != 0xFFFFFFFF) aet_set_object_play(id, true);
}

void AetParamHandle::release()
{
    if (id != 0xFFFFFFFF) aet_free_object(id);
    id = 0xFFFFFFFF;
}

void AetSetHandle::set(uint32_t id)
{
    // Has to come first, because unload uses the old set_id and sprite_set_id; after the
    // assignments it would release the new sets instead.
    unload();
    set_id = id;
    sprite_set_id = aet_get_sprite_set_id(id);
}

void AetSetHandle::load()
{
    if (set_id == 0xFFFFFFFF) return;
    spr_load_set(sprite_set_id);
    aet_load_set(set_id);
    loaded = true;
}

void AetSetHandle::unload()
{
    // The loaded flag keeps an unload from running without a load before it, so a set that another
    // user holds does not lose a reference through this handle.
    if (set_id == 0xFFFFFFFF || !loaded) return;
    aet_unload_set(set_id);
    spr_unload_set(sprite_set_id);
    loaded = false;
}

void AetSetHandle::reset()
{
    unload();
    // sprite_set_id keeps its old value, but load, unload and is_loading stop at the cleared
    // set_id before they read it.
    set_id = 0xFFFFFFFF;
}

bool AetSetHandle::is_loading() const
{
    // False also covers a handle that has not been loaded, so false alone does not mean that the
    // data is ready.
    if (set_id == 0xFFFFFFFF || !loaded) return false;
    // The layout set is asked only once the sprite set has finished, and both must be done for the
    // result to be false.
    if (spr_is_set_loading(sprite_set_id)) return true;
    return aet_is_set_loading(set_id);
}

void AetHandle::create(int32_t scene_id, const char* layer_name, int32_t priority, uint32_t flags,
                       const char* start_marker, const char* end_marker)
{
    AetObjParam request;
    request.scene_id = scene_id;
    request.layer_name = layer_name;
    request.priority = priority;
    request.flags = flags;
    request.start_marker = start_marker;
    request.end_marker = end_marker;
    create_from_param(request);
}

void AetHandle::create_from_param(const AetObjParam& request)
{
    // The old object is only scheduled for deletion and stays in the manager's map for now, so the
    // new object gets a different id.
    release();
    AetObjParam copy = request;
    // The handle's own sound directory and port replace whatever the caller's request holds.
    copy.sound_dir = "rom/sound/voice/";
    copy.sound_port = 2;
    id = aet_create_object(copy);
}

void AetHandle::release()
{
    // 0 is both the empty mark of this handle and the failure result of aet_create_object, so a
    // failed create leaves an empty handle.
    if (id != 0) aet_free_object(id);
    id = 0;
}

bool AetHandle::wait_end(bool free_when_ended)
{
    if (id == 0) return true;
    // An object that is gone (run off its end, or its set released) has nothing left to wait for.
    AetMgr* mgr = get_aet_mgr();
    // Needed before the end test: get_object_end gives false for an unknown id, and the wait would
    // never finish.
    if (!mgr || !mgr->get_object(id)) {
        id = 0;
        return true;
    }
    if (!aet_get_object_end(id)) return false;
    // Without this the handle keeps the ended object, and later calls go on returning true.
    if (free_when_ended) release();
    return true;
}

void AetHandle::adopt(uint32_t other)
{
    // A handle that already holds an object ignores the new id, which then remains the caller's to
    // free.
    if (id == 0) id = other;
}

// -1 marks an empty handle, while an id the manager no longer knows gives 0.
float AetHandle::get_frame() const { return id != 0 ? aet_get_object_frame(id) : -1.0f; }

void AetHandle::set_visible(bool on) const
{
    if (id != 0) aet_set_object_visible(id, on);
}

void AetHandle::set_play(bool on) const
{
    if (id != 0) aet_set_object_play(id, on);
}

void AetHandle::set_frame(float frame) const
{
    if (id != 0) aet_set_object_frame(id, frame);
}

void AetHandle::set_alpha(float alpha) const
{
    if (id != 0) aet_set_object_alpha(id, alpha);
}

void AetHandle::set_position(float x, float y, float z) const
{
    if (id != 0) aet_set_object_position(id, x, y, z);
}
