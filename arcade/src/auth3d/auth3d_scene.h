// The authored-scene player: its database, the records a scene file loads into, the curves,
// the scene slots with their runtime state, the manager that owns them and its task.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fw/prj/prj_fixed_char_ptr.h"
#include "fw/prj/prj_map_on_vector.h"
#include "fw/prj/prj_properties.h"
#include "fw/prj/vecmath/matrix4f.h"
#include "port/fade.h"
#include "port/file.h"
#include "port/task.h"

struct CameraPose;

namespace a3d {

using Uid = int32_t;
using KeyBuilder = CanonicalProperties::KeyBuilder;

// The database file.
constexpr const char* DB_FILE = "rom/auth_3d/auth_3d_db.bin";
constexpr int32_t kSceneCount = 96;
// Keys of a scene are built in one buffer of this many characters.
constexpr size_t kKeyBufferSize = 256;

// ---- database ----

struct UidDBData {
    Uid uid = -1;
    bool enabled = false;
    std::string name;
    std::string category;
    float size = 0.0f;
};

struct CategoryDBData {
    std::string name;
    std::vector<prj::FixedCharPtr> uid_names;
};

struct FixedCharPtrLess {
    bool operator()(const prj::FixedCharPtr& a, const prj::FixedCharPtr& b) const { return a < b; }
};

class UidDBInfo {
public:
    std::vector<UidDBData> uid_db;
    std::vector<CategoryDBData> category_db;
    CanonicalProperties properties;
    prj::MapOnVector<prj::FixedCharPtr, Uid, FixedCharPtrLess> name_index;
    // The entries the last load refused with one of its messages (a malformed property, a
    // category that is not in the list): the game's loading phase does not go on without them.
    int32_t refused_entries = 0;

    void load(const void* data, uint64_t size);
    bool is_valid(Uid uid) const;
    const char* get_category_name(int32_t index) const;
    Uid find_uid_by_name(const char* name);
};

// ---- curves ----

struct Fcurve {
    struct KeyData {
        float frame;
        float value;
        float tangent_in;
        float tangent_out;
    };
    int32_t type = 0;
    float value = 0.0f;
    float max = 0.0f;
    std::vector<KeyData> keys;

    bool load(CanonicalProperties& p, KeyBuilder key);
    float evaluate(float frame) const;
    bool in_short_segment(float frame) const;
    void reset();
};

struct FcurveVec3 {
    Fcurve x, y, z;

    bool load(CanonicalProperties& p, KeyBuilder key);
    void evaluate(float frame, float* out) const;
    void reset();
};

struct FcurveColor {
    Fcurve r, g, b, a;
    float color[4] = {};

    bool load(CanonicalProperties& p, KeyBuilder key);
    void evaluate(float frame);
    void reset();
};

prj::vecmath::Matrix4f identity_matrix();

struct ModelTransform {
    prj::vecmath::Matrix4f matrix = identity_matrix();
    FcurveVec3 scale, rot, trans;
    Fcurve visibility;
    float scale_value[3] = {};
    float rot_value[3] = {};
    float trans_value[3] = {};
    bool visible = false;

    bool load(CanonicalProperties& p, KeyBuilder key);
    void evaluate(float frame);
    void set_matrix(const prj::vecmath::Matrix4f& parent);
    void reset();
};

struct Curve {
    Fcurve cv;
    std::string name;
    float value = 0.0f;

    bool load(CanonicalProperties& p, KeyBuilder key);
    float evaluate(float frame);
};

struct CurveRef {
    Curve* curve = nullptr;
    std::string name;
    float offset = 0.0f;
    float value = 0.0f;

    void evaluate(float frame);
};

// ---- scene content ----

class Scene;

struct PlayControl {
    float begin = 0.0f;
    float size = 0.0f;
    float fps = 0.0f;

    bool load(CanonicalProperties& p, KeyBuilder key);
};

struct Point {
    std::string name;
    ModelTransform transform;

    bool load(CanonicalProperties& p, KeyBuilder key);
    void evaluate(float frame) { transform.evaluate(frame); }
    void disp(const Scene& scene, const prj::vecmath::Matrix4f& parent);
};

struct CameraViewPoint {
    ModelTransform transform;
    Fcurve roll;
    bool has_fov = false;
    bool fov_is_horizontal = false;
    Fcurve fov;
    float aspect = 0.0f;
    Fcurve focal_length;
    float camera_aperture_w = 0.0f;
    float camera_aperture_h = 0.0f;

    bool load(CanonicalProperties& p, KeyBuilder key);
    // The vertical field of view in radians.
    float get_fov(float frame) const;
};

class Scene;

struct CameraRoot {
    ModelTransform transform;
    CameraViewPoint view_point;
    ModelTransform interest;

    bool load(CanonicalProperties& p, KeyBuilder key);
    void get_pose(float frame, const Scene& scene, CameraPose* pose);
};

struct CameraAuxiliary {
    uint32_t flags = 0;
    Fcurve exposure_rate, gamma_rate, saturate;
    float exposure = 1.0f;
    float gamma = 1.0f;
    float saturation = 1.0f;

    bool load(CanonicalProperties& p);
    void evaluate(float frame);
    void apply() const;
    void restore();
    void reset();
};

struct Light {
    uint32_t flags = 0;
    int32_t id = 0;
    std::string type;
    ModelTransform position, spot_direction;
    FcurveColor ambient, diffuse, specular;
    // The colours of the game's light before the scene changed them (bit 0 ambient, 1
    // diffuse, 2 specular saved).
    uint32_t saved = 0;
    float saved_color[3][4] = {};

    bool load(CanonicalProperties& p, KeyBuilder key);
    void evaluate(float frame);
    void apply();
    void restore();
};

struct Chara {
    std::string name;
    ModelTransform transform;
    int32_t bound_rob = -1;

    bool load(CanonicalProperties& p, KeyBuilder key);
    void evaluate(float frame) { transform.evaluate(frame); }
    void apply(const Scene& scene) const;
    void set_rob_option(uint8_t option) const;
    void disp(const Scene& scene, const prj::vecmath::Matrix4f& parent);
};

// The facing angle written to a bound fighter: the heading of the scene matrix plus the
// chara's turn about y (negated on the reverse side), each as a 16-bit angle.
int16_t chara_rob_angle(const prj::vecmath::Matrix4f& matrix, float rot_y, bool reverse);
// A radian value as a 16-bit angle (x 32768 / pi, truncated toward zero), kept in range.
int16_t radian_to_angle(float radians);

struct Motion {
    std::string name;
};

struct Auth2d {
    std::string name;
};

struct Texture {
    std::string name;
    int32_t texture_id = -1;
    CurveRef pat;

    bool load(CanonicalProperties& p, KeyBuilder key);
};

struct Object {
    ModelTransform transform;
    std::string name;
    std::string uid_name;
    int32_t object_id = -1;
    bool reflect = false;
    bool refract = false;
    CurveRef pat;
    CurveRef morph;
    std::vector<Texture> tex_pat;
    std::vector<Object*> children;
    std::vector<std::string> child_names;

    bool load(CanonicalProperties& p, KeyBuilder key);
    void evaluate(float frame);
    void reset();
    // Draws the object and then its children; an object already on the way down from the
    // top-level object is not entered again, and the walk's steps are bounded by the scene's
    // size (Scene::disp shares one bound among its top-level objects).
    void disp(const Scene& scene, const prj::vecmath::Matrix4f& parent);
};

// Element readers of the keyed lists.
void read_element(CanonicalProperties& p, KeyBuilder key, Auth2d& e);
void read_element(CanonicalProperties& p, KeyBuilder key, CameraRoot& e);
void read_element(CanonicalProperties& p, KeyBuilder key, Chara& e);
void read_element(CanonicalProperties& p, KeyBuilder key, Curve& e);
void read_element(CanonicalProperties& p, KeyBuilder key, Light& e);
void read_element(CanonicalProperties& p, KeyBuilder key, Motion& e);
void read_element(CanonicalProperties& p, KeyBuilder key, Object& e);
void read_element(CanonicalProperties& p, KeyBuilder key, Point& e);
void read_element(CanonicalProperties& p, KeyBuilder key, Texture& e);

// ---- events and listeners ----

using EventActionFlag = uint32_t;
constexpr EventActionFlag ACTION_ADVANCE = 0x1;
constexpr EventActionFlag ACTION_JUMP_BACK = 0x2;
constexpr EventActionFlag ACTION_JUMP = 0x4;
constexpr EventActionFlag ACTION_RELEASE = 0x8000;

class Event {
public:
    virtual ~Event() = default;
    virtual void resolve_relation(Scene*) {}
    virtual void entry(Scene*, EventActionFlag) {}
    virtual void exit(Scene*, EventActionFlag) {}
    virtual void ctrl(Scene*, EventActionFlag) {}
    virtual void disp(Scene*, const prj::vecmath::Matrix4f*) {}

    bool active = false;
    int32_t type = 0;
    std::string name;
    float begin = 0.0f;
    float end = 0.0f;
    std::string param1;
    std::string ref;
    int64_t relation = -1;
};

// A new event built from the keys under key, or null.
Event* create_event(CanonicalProperties& p, KeyBuilder key);
// The kind's name in the log.
const char* event_type_name(int32_t type);

struct EventTime {
    float time;
    int32_t kind;  // 0 begin, 1 end
    uint64_t event_index;
};

// Notified by a scene; each call gets the address of the scene's handle value.
class EventListener {
public:
    virtual ~EventListener() = default;
    virtual void on_load(const int32_t*) {}
    virtual void on_start(const int32_t*) {}
    virtual void on_end(const int32_t*) {}
    virtual void on_wrapped(const int32_t*) {}
    virtual void on_loop(const int32_t*) {}
};

struct ItemTexChange {
    int32_t source;
    int32_t replacement;
};

// ---- frame rates ----

// The game speed, halved while player 0 holds action 7.
class TestFrameRate : public FrameRateControl {
public:
    float get_rate() override;
};

// Always 0: time stands still.
class FrameRateTimeStop : public FrameRateControl {
public:
    float get_rate() override { return 0.0f; }
};

TestFrameRate* get_test_frame_rate();
FrameRateTimeStop* get_frame_rate_time_stop();

// ---- scene slot ----

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Runtime state.
    bool enable;
    bool camera_enable;
    bool visible;
    bool repeat;
    bool started;
    bool ended;
    bool reverse;
    bool disable_at_end;
    bool color_enable;
    prj::vecmath::Matrix4f matrix;
    float alpha;
    float color[3];
    bool force_entry_flags;
    bool entry_mode;
    uint8_t alpha_flag;  // set: the scene is drawn translucent whatever its alpha
    std::map<uint32_t, uint32_t> object_flags;
    std::vector<ItemTexChange> texture_changes;
    int32_t debug_display;
    FrameRateControl* frame_rate;
    float frame;
    float request_frame;
    bool frame_requested;
    float loop_begin;
    float loop_end;
    float fov_scale;
    bool paused;

    // Loaded content.
    PlayControl play_control;
    std::vector<Point> points;
    std::vector<Curve> curves;
    std::vector<CameraRoot> camera_roots;
    CameraAuxiliary camera_auxiliary;
    std::vector<Light> lights;
    std::vector<Chara> charas;
    std::vector<Motion> motions;
    std::vector<Auth2d> auth_2d;
    std::vector<Object> objects;
    std::vector<Object*> object_list;
    std::vector<std::string> object_list_names;
    std::vector<std::unique_ptr<Event>> events;
    std::vector<EventTime> event_times;
    size_t event_cursor;
    std::vector<std::string> voice_names;

    int32_t load_state;
    // The display said that it drew the object hierarchies cut short (once a load).
    bool hierarchy_cut_said;
    std::vector<EventListener*> listeners;
    Uid uid;
    int32_t handle;

    void reset();
    void load_exec();
    void M_loadFromProperties(CanonicalProperties& p);
    // The begin and end entries of the events in time order; the cursor at the first.
    void build_event_times();
    // One control step (frame, evaluation, writes, events, notifications).
    void ctrl();
    void disp();
    // Enters one object id with the scene's entry mode, colour or alpha.
    void entry_object(int32_t object_id) const;
    // Ends active events, undoes the post-process and light writes and frees the slot.
    void release();
    float get_frame_rate() const;

    bool is_loaded() const { return load_state == 2; }
    const Chara* chara_get_name(int32_t index) const;
    void chara_bind_rob(int32_t index, int32_t rob);
    int32_t find_chara(const char* name) const;
    Object* get_object(int32_t index);
    const std::string* get_object_name(int32_t index) const;
    const std::string* get_voice_name(int32_t index) const;
    int32_t find_voice(const char* name) const;
    int32_t find_curve(const char* name) const;
    int32_t find_object(const char* name) const;
    int32_t find_point(const char* name) const;
    uint32_t get_object_flags(uint32_t object_id) const;

    // Handle forms.
    static const Chara* chara_get_name(int32_t handle, int32_t index);
    static void chara_bind_rob(int32_t handle, int32_t index, int32_t rob);

private:
    void notify(void (EventListener::*call)(const int32_t*));
    void fire_events(EventActionFlag flags);
    void apply_camera();
};

// ---- manager ----

struct CategoryData {
    File file;
    const void* data = nullptr;
    uint64_t size = 0;
    FarcList farc;
    int32_t ref_count = 0;
    const char* name = nullptr;
    int32_t load_state = 0;

    CategoryData() = default;
    ~CategoryData();
    CategoryData(const CategoryData&) = delete;
    CategoryData& operator=(const CategoryData&) = delete;

    void request();
    void load();
    void free();
    void unload();
    // True once the archive has loaded, or has failed and counts as loaded and empty.
    bool is_loaded();
    // The archive's path under the data path: "rom/auth_3d/" + name + ".farc".
    std::string path() const;

private:
    void mark_empty();
};

struct UidData {
    const void* data = nullptr;
    uint64_t size = 0;
    bool parsed = false;
    CanonicalProperties properties;
    int32_t ref_count = 0;
    Uid uid = -1;
    int32_t load_state = 0;

    void request_category();
    void free();
    void unload();
    bool locate_file();
};

CategoryData* find_category(const char* name);

class Auth3dManager {
public:
    uint8_t flag = 0;
    UidDBInfo db;
    File db_file;
    Properties settings;
    File settings_file;
    std::vector<CategoryData> categories;
    std::vector<UidData> uids;
    std::vector<int32_t> active_handles;
    Scene scenes[kSceneCount];

    Auth3dManager();
    Auth3dManager(const Auth3dManager&) = delete;
    Auth3dManager& operator=(const Auth3dManager&) = delete;

    static void create();
    static void destroy();

    void reset();
    bool ctrl();
    void disp();
    // The loading step of every live scene, without the rest of a control step.
    void load_requested();
    // Sizes the category and uid tables to the loaded database.
    void size_tables();

    static void db_load_start();
    static bool db_is_loading();
    static void category_load_req(const char* name);
    static bool category_load_is_done(const char* name);
    static void category_free(const char* name);
    static void uid_load_req(int32_t handle);
    static void uid_load_req(Scene* scene);
    static bool uid_load_req_uid(Uid uid);
    static void uid_load_req(UidData* data);
    static void uid_free(Uid uid);
    static UidData* get_uid_data(Uid uid);
    static Uid find_uid_by_name(const char* name);
};

// The manager; null before create and after destroy.
Auth3dManager* get_manager();
// The slot that a valid handle names, else null.
Scene* handle_scene(int32_t handle);

class TaskAuth3d : public Task {
public:
    bool init() override;
    bool ctrl() override;
    void disp() override;
};

TaskAuth3d* get_auth3d_task();

void dump_handles();
// The developer override folder: the base data path and "dev_ram/auth_3d/".
std::string get_dev_path();
void set_debug_print(int32_t value);
int32_t get_debug_print();
uint8_t get_manager_flag();
void set_manager_flag(uint8_t value);

// ---- database queries and base offsets ----

bool uid_is_valid(Uid uid);
const char* uid_get_name(Uid uid);
const char* uid_get_category(Uid uid);
// The scene file of a uid as lines name it: "rom/auth_3d/" + category + ".farc:" + name + ".a3da".
std::string uid_file_path(Uid uid);
float uid_get_size(Uid uid);
int32_t uid_count();
int32_t category_count();
const char* category_get_name(int32_t index);
int32_t category_get_uid_count(int32_t index);
const char* category_get_uid_name(int32_t index, int32_t position);

std::string base_offset_key(Uid uid, const char* stage_code);
prj::vecmath::Matrix4f get_base_offset_matrix(Uid uid, const char* stage_code, bool reverse);
prj::vecmath::Matrix4f get_base_offset_matrix_from(Properties& p, Uid uid, const char* stage_code, bool reverse);
void get_base_offset_trans(Properties& p, Uid uid, const char* stage_code, bool reverse, float* out);
void get_base_offset_rot(Properties& p, Uid uid, const char* stage_code, bool reverse, float* out);
void set_base_offset_trans(Properties& p, Uid uid, const char* stage_code, bool reverse, float x, float y, float z);
void set_base_offset_rot(Properties& p, Uid uid, const char* stage_code, bool reverse, float x, float y, float z);

}  // namespace a3d
