// Writers of the authored-scene files: the database "auth_3d_db.bin", the base-offset settings
// "auth_3d_setting.bin" (both key/value text), scene texts (".a3da") and the category archives
// "rom/auth_3d/<category>.farc" that hold them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

struct A3dUidIn {
    std::string name;
    std::string category;  // written for enabled entries only
    float size = 0.0f;
    bool enabled = true;
};

// The database text: the "#A3DA" header line, the categories and the uid entries.
std::string auth3d_db_text(const std::vector<std::string>& categories, const std::vector<A3dUidIn>& uids);

struct A3dBaseOffsetIn {
    std::string uid_name;
    std::string stage_code;
    float trans[3] = {};
    float rot[3] = {};
    bool has_reverse = false;
    float reverse_trans[3] = {};
    float reverse_rot[3] = {};
};

// The settings text: one base offset (translation, rotation, optionally the reverse side's) per entry.
std::string auth3d_setting_text(const std::vector<A3dBaseOffsetIn>& offsets);

// A scene of `size` frames with one camera whose eye moves linearly along x from `eye_from` to
// `eye_to` over the scene, looking at the origin.
std::string a3da_camera_scene(float size, float eye_from, float eye_to);

// An object of a scene: its name, its object database name and its children by name, shown
// (visibility and scale 1) at the origin; in "object_list" unless `listed` is false. `pat` and
// `morph` name curves of the scene, `tex_pat` holds (texture name, curve name) pairs.
struct A3dObjectIn {
    std::string name;
    std::string uid_name;
    std::vector<std::string> children;
    bool listed = true;
    std::string pat;
    std::string morph;
    std::vector<std::pair<std::string, std::string>> tex_pat;
};

// An event of a scene: its kind, name, begin and end frames, parameter and reference.
struct A3dEventIn {
    int32_t type = 0;
    std::string name;
    float begin = 0.0f;
    float end = 0.0f;
    std::string param1;
    std::string ref;
};

// A scene of `size` frames at 60 a second: points and charas at the origin (shown, scale 1),
// curves that rise from 0 at frame 0 to `size` at the last frame, objects and events.
struct A3dObjectSceneIn {
    float size = 60.0f;
    std::vector<std::string> points;
    std::vector<std::string> charas;
    std::vector<std::string> ramps;
    std::vector<A3dObjectIn> objects;
    std::vector<A3dEventIn> events;
};
std::string a3da_object_scene(const A3dObjectSceneIn& scene);

// Hierarchies that reach their objects over and over, every object listed at the top: objects
// "o0" to "o<count - 1>" of which each names the next one twice, or each names every other one.
A3dObjectSceneIn a3da_doubled_chain(size_t count);
A3dObjectSceneIn a3da_full_web(size_t count);

// A scene text of `count` objects and nothing else, each with a child list of `count` entries
// and no child names: "object.<i>.child.length=<count>" a line.
std::string a3da_unnamed_children(size_t count);

// A category archive ("FArC", stored entries) of scene texts: (uid name, text) each, stored as
// the uid name with ".a3da" appended.
Bytes auth3d_category_archive(const std::vector<std::pair<std::string, std::string>>& scenes);

// The sample root's files: the database with the three resident categories, the settings and
// each resident category's archive; `edit`, when given, may change each scene's text (by its uid
// name) before it is stored.
Bytes sample_auth3d_db();
Bytes sample_auth3d_setting();
Bytes sample_auth3d_category(const std::string& category,
                             void (*edit)(const std::string& uid_name, std::string& text) = nullptr);
const std::vector<std::string>& sample_auth3d_categories();

}  // namespace datagen
