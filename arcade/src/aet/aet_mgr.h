// The 2D layout player: the objects that play layout scenes and the manager task
// "2DAUTH_TASK" that owns every loaded set and every live object.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "arcade/src/aet/aet_data.h"
#include "arcade/src/aet/aet_db.h"
#include "arcade/src/aet/aet_layout.h"
#include "arcade/src/aet/aet_obj_param.h"
#include "arcade/src/aet/spr_args.h"
#include "fw/prj/vecmath/matrix4f.h"
#include "port/task.h"

// True when |x| is 1e-6 or less.
bool float_is_zero(float x);

// One playing instance of a layout scene: its root composition or one layer of it.
class AetObj {
public:
    AetObj();
    AetObj(const AetObj&) = default;
    AetObj& operator=(const AetObj&) = default;
    virtual ~AetObj();

    virtual void init(const AetObjParam& request, const AetScene* scene, const AetComp* comp, const AetLayer* layer,
                      const AetMarker* start_marker, const AetMarker* end_marker, int32_t mode);
    // The sound pass at the current frame.
    virtual void ctrl_sound();
    // Puts the object's sprites at the current frame.
    virtual void disp();
    // Advances the frame one step; true when the object has played out and must go.
    virtual bool ctrl();
    virtual void set_play(bool on);
    virtual void set_visible(bool on);
    virtual void set_position(float x, float y, float z);
    virtual void set_scale(float x, float y, float z);
    virtual void set_rotation(float x, float y, float z);
    virtual void set_alpha(float alpha);
    virtual void set_color(float red, float green, float blue, float alpha);
    virtual void set_frame(float value);
    virtual void set_speed(float value);
    virtual void set_priority(int32_t value);
    virtual uint32_t get_scene_id() const { return scene_id; }
    virtual bool is_playing() const { return (flags & AET_STOP) == 0; }
    virtual bool is_visible() const { return (flags & AET_HIDE) == 0; }
    virtual float get_frame() const { return frame; }
    virtual bool is_end() const { return (flags & AET_END) != 0; }
    virtual void ctrl_sound_comp(const AetComp* comp, float t);
    virtual void disp_comp(const prj::vecmath::Matrix4f& m, const AetComp* comp, float t, float opacity);
    virtual void ctrl_sound_layer(const AetLayer* layer, float t);
    virtual void disp_layer(const prj::vecmath::Matrix4f& m, const AetLayer* layer, float t, float opacity);
    virtual void disp_video(const prj::vecmath::Matrix4f& m, const AetLayer* layer, float local, float opacity);
    virtual void disp_named_sprite(const prj::vecmath::Matrix4f& m, const AetLayer* layer, float opacity);
    virtual void disp_sprite(const prj::vecmath::Matrix4f& m, const AetLayer* layer, int32_t source, float opacity);
    virtual void calc_layer_matrix(prj::vecmath::Matrix4f& m, const AetLayer* layer, float t);

    // The frame's change in one advance: the scene's rate times the speed, towards the start
    // when the object plays backwards.
    float frame_step() const;
    // False when the advance can never take the frame past the end that lies in the direction
    // of play: a step that does not move the frame (a rate or speed of 0, a frame too large for
    // the step to change), one that moves it away from that end, or a frame or end that is no
    // number.
    bool end_reachable() const;

    uint32_t scene_id;
    const AetScene* scene;
    const AetComp* comp;
    const AetLayer* layer;
    float start_frame;
    float end_frame;
    uint32_t flags;
    int32_t sprite_layer;
    int32_t sprite_layer_offset;
    int32_t priority;
    int32_t position_mode;
    float position[3];
    float rotation[3];
    float scale[3];
    float anchor[3];
    float speed;
    float color[4];
    float frame;
    int32_t screen_mode;
    uint8_t snap;
    float flip_x;
    float flip_y;
    uint8_t mask_pending;
    SprArgs mask_args;
    float mask_alpha;
    std::map<std::string, int32_t> sprite_by_name;
    std::string sound_dir;
    std::map<std::string, std::string> sound_by_name;
    int32_t sound_port;
    std::map<uint32_t, uint32_t> sprite_by_id;
    uint8_t sound_search;

    // The placement disp last made before the camera's shift, with the bits of the values it was
    // made of (screen position, depth, rotation, flips, scale, anchor).
    struct PlaceMemo {
        bool valid = false;
        uint32_t key[14] = {};
        prj::vecmath::Matrix4f matrix;
    };
    PlaceMemo place_memo;

protected:
    // The packed 0xAARRGGBB colour of a sprite at opacity a.
    uint32_t sprite_color(float a) const;
    // Layer, priority, screen modes and flip and outline flags of a sprite of this object.
    void fill_sprite(SprArgs& args, int32_t id, const prj::vecmath::Matrix4f& m, float opacity) const;
};

// An object that records the layout of its video layers instead of drawing them.
class AetLyo : public AetObj {
public:
    explicit AetLyo(AetLayoutMap* map) : layout(map) {}
    ~AetLyo() override;
    void ctrl_sound_layer(const AetLayer* layer, float t) override;
    void disp_layer(const prj::vecmath::Matrix4f& m, const AetLayer* layer, float t, float opacity) override;

    AetLayoutMap* layout;
};

// The lookups of a scene's data.
const AetLayer* aet_find_layer(const AetScene* scene, const char* name);
const AetMarker* aet_find_marker(const AetLayer* layer, const char* name);
// The first screen mode 0 to 14 of the scene's size, else 9.
int32_t aet_scene_screen_mode(const AetScene* scene);

// Where the objects' sprites go: spr_put, unless a test names another receiver (null restores it).
using AetSpritePut = SprArgs* (*)(SprArgs& args);
void aet_set_sprite_put(AetSpritePut put);
SprArgs* aet_sprite_put(SprArgs& args);

// The bytes of the manager's set slots for a database of that many sets.
uint64_t aet_set_slot_bytes(uint64_t sets);

class AetMgr : public Task {
public:
    AetMgr();
    ~AetMgr() override;

    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void disp2() override;

    void open(uint32_t set_count);
    void close();
    AetSet* get_set(uint32_t index);
    void load_set(uint32_t index, const char* file_name);
    void unload_set(uint32_t index);
    bool is_set_loading(uint32_t index);
    void check_set_read(uint32_t index);

    uint32_t create_object(const AetObjParam& request);
    bool setup_object(AetObj& object, const AetObjParam& request);
    AetObj* get_object(uint32_t id);
    void free_object(uint32_t id);
    void free_all_objects();
    void free_set_objects(uint32_t index);
    void dump();

    // Per object, by id.
    void set_object_play(uint32_t id, bool on);
    void set_object_visible(uint32_t id, bool on);
    void set_object_position(uint32_t id, float x, float y, float z);
    void set_object_scale(uint32_t id, float x, float y, float z);
    void set_object_rotation(uint32_t id, float x, float y, float z);
    void set_object_alpha(uint32_t id, float alpha);
    void set_object_color(uint32_t id, float red, float green, float blue, float alpha);
    void set_object_frame(uint32_t id, float frame);
    void set_object_speed(uint32_t id, float speed);
    void set_object_priority(uint32_t id, int32_t priority);
    bool get_object_playing(uint32_t id);
    bool get_object_visible(uint32_t id);
    float get_object_frame(uint32_t id);
    bool get_object_end(uint32_t id);
    // True when a wait on the object's end is over: the object is gone, has ended, or can never
    // reach its end (end_reachable); true for every id while the task is not alive.
    bool object_wait_over(uint32_t id);

    // Queries of loaded scenes; a set, scene, layer or marker that is not there gives 0, null or
    // an empty list.
    void get_layout(AetLayoutMap* layout, const AetObjParam& request);
    float get_scene_start_frame(uint32_t key);
    float get_scene_end_frame(uint32_t key);
    const char* get_scene_name(uint32_t key);
    float get_layer_start_frame(uint32_t key, const char* layer_name);
    float get_layer_end_frame(uint32_t key, const char* layer_name);
    float get_marker_frame(uint32_t key, const char* layer_name, const char* marker_name);
    void get_layer_names(std::vector<std::string>* names, uint32_t key);
    void get_marker_names(std::vector<std::string>* names, uint32_t key, const char* layer_name);
    uint32_t get_scene_count(uint32_t index);
    bool is_set_ready(uint32_t index);

    std::map<int32_t, AetSet> sets;
    std::map<uint32_t, AetObj> objects;
    std::list<std::map<uint32_t, AetObj>::iterator> pending;
    uint32_t last_id = 0;

private:
    void schedule(std::map<uint32_t, AetObj>::iterator it);
    // Erases the objects of a set whose file was freed.
    void drop_set_objects(uint32_t index);
    // The scene of a key through its set's checks, or null.
    const AetScene* scene_of(uint32_t key);
    // True the first time a request for this scene id cannot be answered for this reason: a
    // screen that asks every frame is named once, not every frame.
    bool first_failed_request(uint32_t key, const std::string& what);
    std::set<std::pair<uint32_t, std::string>> failed_requests_;
};

// The manager singleton, null outside the module's life.
AetMgr* get_aet_mgr();
