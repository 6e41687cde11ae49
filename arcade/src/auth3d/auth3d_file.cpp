// Scene files (".a3da"): the element loaders and the building of a scene from its uid's text.
#include <algorithm>
#include <chrono>

#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/auth3d/auth3d_event.h"
#include "arcade/src/objset/objset.h"
#include "arcade/src/render/texture.h"
#include "arcade/src/sound/sound.h"
#include "fw/prj/prj_assert.h"
#include "port/file.h"
#include "port/module_heap.h"

namespace a3d {
namespace {

// Builds a scene from the text stored for its uid in a category archive. load_exec does nothing
// until locate_file finds the archive loaded, then parses the text once per uid and passes its
// keys to M_loadFromProperties. That reads the arrays first, next turns names into links, and last
// creates the events and their time order. The links are plain pointers into the scene's vectors,
// so those vectors must not grow or be reordered afterwards.
constexpr const char* kBuildName = "a3d::Scene::M_loadFromProperties";
// The most one event of a scene text can make: its record (of the largest kind), its place in
// the scene's list and its two entries in the time order.
constexpr size_t kEventBytes = std::max({sizeof(EventFX), sizeof(EventFXSmoothCut), sizeof(EventFilterFade),
                                         sizeof(EventFilterTimeStop), sizeof(EventMot), sizeof(EventSnd),
                                         sizeof(EventA2d)}) +
                               sizeof(std::unique_ptr<Event>) + 2 * sizeof(EventTime);

bool has_key(CanonicalProperties& p, KeyBuilder key) { return p.has(key.view()); }

}  // namespace

bool PlayControl::load(CanonicalProperties& p, KeyBuilder key)
{
    // Missing keys read as 0, so a scene without play_control gets size 0 and with it a loop end
    // of 0.
    begin = p.get_float((key + ".begin").view(), 0.0f);
    size = p.get_float((key + ".size").view(), 0.0f);
    fps = p.get_float((key + ".fps").view(), 0.0f);
    return true;
}

bool Point::load(CanonicalProperties& p, KeyBuilder key)
{
    name = p.get_string((key + ".name").view());
    transform.load(p, key);
    return true;
}

bool CameraViewPoint::load(CanonicalProperties& p, KeyBuilder key)
{
    transform.load(p, key);
    roll.load(p, key + ".roll");
    // The presence of the ".fov.type" key chooses the lens description: either a field of view
    // with an aspect, or a focal length with the aperture size. The fields of the other form are
    // left unread, so users have to look at has_fov first.
    has_fov = has_key(p, key + ".fov.type");
    if (has_fov) {
        fov.load(p, key + ".fov");
        fov_is_horizontal = p.get_int((key + ".fov_is_horizontal").view(), 0) != 0;
        aspect = p.get_float((key + ".aspect").view(), 0.0f);
    } else {
        focal_length.load(p, key + ".focal_length");
        camera_aperture_w = p.get_float((key + ".camera_aperture_w").view(), 0.0f);
        camera_aperture_h = p.get_float((key + ".camera_aperture_h").view(), 0.0f);
    }
    return true;
}

bool CameraRoot::load(CanonicalProperties& p, KeyBuilder key)
{
    transform.load(p, key);
    view_point.load(p, key + ".view_point");
    interest.load(p, key + ".interest");
    return true;
}

bool CameraAuxiliary::load(CanonicalProperties& p)
{
    // The key builders made below point into this buffer, so none of them may outlive the call.
    char buffer[kKeyBufferSize];
    const KeyBuilder key = KeyBuilder{buffer, buffer, buffer + sizeof buffer} + "camera_auxiliary.";
    flags = 0;
    struct Part {
        const char* name;
        Fcurve* curve;
        uint32_t bit;
    };
    // Each curve that is present sets its own bit in flags: exposure_rate and saturate without
    // gamma_rate give 1 | 4 = 5. An absent curve is not loaded, and its clear bit is the sign of
    // that.
    const Part parts[3] = {{"exposure_rate", &exposure_rate, 1}, {"gamma_rate", &gamma_rate, 2}, {"saturate", &saturate, 4}};
    for (const Part& part : parts) {
        const KeyBuilder k = key + part.name;
        if (!has_key(p, k)) continue;
        part.curve->load(p, k);
        flags |= part.bit;
    }
    return true;
}

bool Light::load(CanonicalProperties& p, KeyBuilder key)
{
    // Compared unsigned, so a negative id is refused too.
    const int32_t light_id = p.get_int((key + ".id").view(), 0);
    // An id other than 0 or 1 is reported and replaced by 1, and the light still loads.
    if (uint32_t(light_id) > 1) {
        // The key is copied into a string because printing with %s needs a terminating zero, which
        // a view does not promise.
        const std::string name(key.view());
        prj::print("Error: %s: Invalid id (%d) [%s].\n", "a3d::Light::load", light_id, name.c_str());
        id = 1;
    } else {
        id = light_id;
    }
    type = p.get_string((key + ".type").view(), "");
    position.load(p, key + ".position");
    spot_direction.load(p, key + ".spot_direction");
    flags = 0;
    struct Part {
        const char* name;
        FcurveColor* color;
        uint32_t bit;
    };
    // The bits work as in CameraAuxiliary::load: Ambient and Diffuse without Specular give 3.
    const Part parts[3] = {{".Ambient", &ambient, 1}, {".Diffuse", &diffuse, 2}, {".Specular", &specular, 4}};
    for (const Part& part : parts) {
        const KeyBuilder k = key + part.name;
        if (!has_key(p, k)) continue;
        part.color->load(p, k);
        flags |= part.bit;
    }
    return true;
}

bool Chara::load(CanonicalProperties& p, KeyBuilder key)
{
    name = p.get_string((key + ".name").view());
    transform.load(p, key);
    return true;
}

bool Texture::load(CanonicalProperties& p, KeyBuilder key)
{
    name = p.get_string((key + ".name").view(), "");
    // An unknown texture keeps the id -1 and the load goes on after the message.
    texture_id = int32_t(find_texture_by_name(name.c_str()));
    if (texture_id == -1) prj::print("Error: %s: tex [%s] not found in db.\n", "a3d::Texture::load", name.c_str());
    // Only the curve's name is stored here; M_loadFromProperties finds the curve once the whole
    // scene is read.
    pat.name = p.get_string((key + ".pat").view(), "");
    pat.offset = p.get_float((key + ".pat_offset").view(), 0.0f);
    return true;
}

bool Object::load(CanonicalProperties& p, KeyBuilder key)
{
    name = p.get_string((key + ".name").view(), "");
    uid_name = p.get_string((key + ".uid_name").view(), "");
    // The database is searched by uid_name, while name is what child lists and the object list
    // refer to.
    object_id = objset_get_object_id_by_name(uid_name.c_str());
    if (object_id == -1) prj::print("Error: %s: obj [%s] not found in db.\n", "a3d::Object::load", uid_name.c_str());
    // The mark counts anywhere in uid_name, not just at its end.
    reflect = uid_name.find("_REFLECT") != std::string::npos;
    refract = uid_name.find("_REFRACT") != std::string::npos;
    transform.load(p, key);
    const KeyBuilder child = key + ".child.";
    // Children are kept as names for now, because a child may stand later in the object array than
    // its parent.
    const size_t count = p.get_count((child + "length").view());
    // Each name gives a link to its object as well.
    if (count != 0 && p.can_hold(count, sizeof(std::string) + sizeof(Object*))) {
        child_names.resize(count);
        for (size_t j = 0; j < count; ++j) child_names[j] = p.get_string((child + uint64_t(j)).view(), "");
    }
    pat.name = p.get_string((key + ".pat").view(), "");
    pat.offset = p.get_float((key + ".pat_offset").view(), 0.0f);
    morph.name = p.get_string((key + ".morph").view(), "");
    morph.offset = p.get_float((key + ".morph_offset").view(), 0.0f);
    p.read_array(key + ".tex_pat", tex_pat);
    return true;
}

void Object::reset()
{
    // load leaves child_names alone when the text lists no children, so an object that is used
    // again has to be reset first or it would keep the old ones.
    name.clear();
    uid_name.clear();
    pat = CurveRef();
    morph = CurveRef();
    tex_pat.clear();
    children.clear();
    child_names.clear();
    object_id = -1;
    reflect = false;
    refract = false;
}

void read_element(CanonicalProperties& p, KeyBuilder key, Auth2d& e)
{
    e.name = p.get_string((key + ".name").view());
    // Layouts named "S_ADVPR0..." are stored under a capital O in that place.
    if (e.name.compare(0, 8, "S_ADVPR0") == 0) e.name[7] = 'O';
}

// These overloads give every element type the same call, so that generic array code can load any
// of them. The result of load is not looked at.
void read_element(CanonicalProperties& p, KeyBuilder key, CameraRoot& e) { e.load(p, key); }
void read_element(CanonicalProperties& p, KeyBuilder key, Chara& e) { e.load(p, key); }
void read_element(CanonicalProperties& p, KeyBuilder key, Curve& e) { e.load(p, key); }
void read_element(CanonicalProperties& p, KeyBuilder key, Light& e) { e.load(p, key); }
void read_element(CanonicalProperties& p, KeyBuilder key, Motion& e) { e.name = p.get_string((key + ".name").view()); }
void read_element(CanonicalProperties& p, KeyBuilder key, Object& e) { e.load(p, key); }
void read_element(CanonicalProperties& p, KeyBuilder key, Point& e) { e.load(p, key); }
void read_element(CanonicalProperties& p, KeyBuilder key, Texture& e) { e.load(p, key); }

namespace {

void resolve(CurveRef& ref, std::vector<Curve>& curves, const char* message)
{
    // An empty name means that no curve was asked for, which is not an error.
    if (ref.name.empty()) return;
    const int32_t i = CanonicalProperties::find_by_name(curves, ref.name);
    if (i < 0) {
        // The message is itself the format and has to take exactly two strings: the function name
        // and the curve name.
        prj::print(message, kBuildName, ref.name.c_str());
        return;
    }
    // This points straight into the curves vector and would dangle if that vector were resized
    // later.
    ref.curve = &curves[size_t(i)];
}

void link_objects(const std::vector<std::string>& names, std::vector<Object>& objects, std::vector<Object*>& out)
{
    for (const std::string& name : names) {
        const int32_t i = CanonicalProperties::find_by_name(objects, name);
        if (i < 0) {
            prj::print("Error: %s: Not found object name [%s].\n", kBuildName, name.c_str());
            // Unknown names are left out, so out can be shorter than names and their indexes need
            // not match: with "b" unknown, {"a", "b", "c"} gives two links, the second one for
            // "c".
            continue;
        }
        out.push_back(&objects[size_t(i)]);
    }
}

// The size test comes first because size() - 4 would wrap around for a shorter text.
bool ends_with_adx(const std::string& text) { return text.size() >= 4 && text.compare(text.size() - 4, 4, "_adx") == 0; }

}  // namespace

void Scene::M_loadFromProperties(CanonicalProperties& p)
{
    char buffer[kKeyBufferSize];
    const KeyBuilder root{buffer, buffer, buffer + sizeof buffer};

    play_control.load(p, root + "play_control");
    loop_begin = 0.0f;
    // play_control has to be loaded before this, as the loop covers its whole size by default.
    loop_end = play_control.size;

    p.read_array(root + "point", points);
    p.read_array(root + "curve", curves);
    p.read_array(root + "camera_root", camera_roots);
    camera_auxiliary.load(p);
    p.read_array(root + "light", lights);
    p.read_array(root + "chara", charas);
    p.read_array(root + "motion", motions);
    p.read_array(root + "auth_2d", auth_2d);
    p.read_array(root + "object", objects);

    const KeyBuilder list = root + "object_list.";
    const size_t list_count = p.get_count((list + "length").view());
    // The count comes from the text, so the memory for the names and their links is checked before
    // anything is resized. A refused list stays empty, and load_exec ends the run over the refused
    // bytes.
    if (list_count != 0 && p.can_hold(list_count, sizeof(std::string) + sizeof(Object*))) {
        object_list_names.resize(list_count);
        for (size_t i = 0; i < list_count; ++i) object_list_names[i] = p.get_string((list + uint64_t(i)).view(), "");
    }

    // Linking starts only now that curves and objects are complete, since it stores the addresses
    // of their elements.
    for (Object& o : objects) {
        resolve(o.pat, curves, "Error: %s: malformed pat [%s].\n");
        resolve(o.morph, curves, "Error: %s: malformed morph [%s].\n");
        for (Texture& t : o.tex_pat) resolve(t.pat, curves, "Error: %s: malformed tex pat [%s].\n");
    }
    link_objects(object_list_names, objects, object_list);
    // With all objects read, a parent can link to a child that comes after it in the text.
    for (Object& o : objects) link_objects(o.child_names, objects, o.children);

    voice_names.clear();
    const KeyBuilder event = root + "event.";
    const size_t event_count = p.get_count((event + "length").view());
    if (event_count != 0 && p.can_hold(event_count, kEventBytes)) {
        for (size_t i = 0; i < event_count; ++i) {
            const KeyBuilder key = event + uint64_t(i);
            if (Event* e = create_event(p, key)) {
                // The list takes ownership; e stays usable on the next line because the object
                // itself does not move.
                events.emplace_back(e);
                // Only sound events (type 3) whose param1 ends in "_adx" count as streamed voices.
                if (e->type == 3 && ends_with_adx(e->param1)) voice_names.push_back(e->param1);
            }
        }
        if (!voice_names.empty()) {
            // Just the first voice is handed to the stream, already at load time. The name keeps
            // its suffix, so "x_adx" becomes "rom/sound/voice/auth_voice/x_adx.adx".
            const std::string path = "rom/sound/voice/auth_voice/" + voice_names.front() + ".adx";
            play_sound_stream(2, path.c_str(), true);
        }
        // The events look their ref up among the points and charas, which were read above.
        for (auto& e : events) e->resolve_relation(this);
    }

    // This runs for a scene without events too, so that the old time order and cursor are cleared.
    build_event_times();
}

void Scene::build_event_times()
{
    event_times.clear();
    // Each event adds its begin (0) and then its end (1). Take event 0 from 0 to 10 and event 1
    // from 10 to 20: at time 10 the end of event 0 stays ahead of the begin of event 1. An event
    // with equal begin and end still begins before it ends.
    for (size_t i = 0; i < events.size(); ++i) {
        event_times.push_back({events[i]->begin, 0, i});
        event_times.push_back({events[i]->end, 1, i});
    }
    // By time alone, so that equal times keep the order above.
    std::stable_sort(event_times.begin(), event_times.end(),
                     [](const EventTime& a, const EventTime& b) { return a.time < b.time; });
    // The cursor is an index into the list just rebuilt, so it has to go back to the start.
    event_cursor = 0;
}

std::string uid_file_path(Uid uid)
{
    // A null category or name becomes an empty string, as building a std::string from null is not
    // allowed. Category "C" and name "N" give "rom/auth_3d/C.farc:N.a3da".
    const char* category = uid_get_category(uid);
    const char* name = uid_get_name(uid);
    return "rom/auth_3d/" + std::string(category ? category : "") + ".farc:" + (name ? name : "") + ".a3da";
}

bool UidData::locate_file()
{
    if (load_state == 1) {
        const char* category_name = uid_get_category(uid);
        CategoryData* c = find_category(category_name);
        // While the category is not loaded, load_state stays 1 and the next call tries again.
        if (c && c->is_loaded()) {
            const std::string file = std::string(uid_get_name(uid)) + ".a3da";
            const int64_t index = c->farc.is_loaded() ? c->farc.find(file.c_str()) : -1;
            // A scene that is not in the archive gets null data and size 0 but still reaches state
            // 2, so the load finishes with an empty scene instead of waiting forever.
            data = index >= 0 ? c->farc.get_data(index) : nullptr;
            size = data ? c->farc.get_size(index) : 0;
            // The scene loads empty and ends at once when played; said once per load, naming
            // the archive and the scene (an archive that was refused has said so already).
            if (index < 0 && c->farc.is_loaded())
                prj::print("%s: not found in the archive, the scene loads empty\n", uid_file_path(uid).c_str());
            load_state = 2;
        }
    }
    return load_state == 2;
}

void Scene::load_exec()
{
    if (load_state != 1) return;
    UidData* u = Auth3dManager::get_uid_data(uid);
    // Returning with load_state unchanged makes a later call try again.
    if (!u || !u->locate_file()) return;
    // Set before the work starts, so that the scene is built once even if the build is cut short
    // below.
    load_state = 2;
    const auto start = std::chrono::steady_clock::now();
    const std::string path = uid_file_path(uid);
    // This is a named local so that it lasts through both the parsing and the building; a
    // temporary would end on this line.
    const ModuleHeapReading reading(path.c_str());
    // The parsed text belongs to the uid and not to the scene, so a second scene of the same uid
    // uses the keys again without parsing.
    if (!u->parsed) {
        u->properties.load(static_cast<const char*>(u->data), size_t(u->size));
        u->parsed = true;
    }
    M_loadFromProperties(u->properties);
    // The match waits for the scene: a text whose scene the module heap cannot hold (its copy,
    // its pairs or a list) ends the run, naming the scene.
    if (u->properties.refused_bytes() != 0) {
        file_fatal_too_large(path.c_str(), u->properties.refused_bytes());
        return;
    }
    const auto spent = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    prj::print("%s: elapsed time %d\n", "void a3d::Scene::load_exec()", int32_t(spent.count()));
    // Listeners hear of the load only when the scene is complete, since a refused one has returned
    // above.
    notify(&EventListener::on_load);
    frame = 0.0f;
}

}  // namespace a3d
