// Writers of the authored-scene files: the database "auth_3d_db.bin", the base-offset settings
// "auth_3d_setting.bin" (both key/value text), scene texts (".a3da") and the category archives
// "rom/auth_3d/<category>.farc" that hold them.
#pragma once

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

// A category archive ("FArC", stored entries) of scene texts: (uid name, text) each, stored as
// the uid name with ".a3da" appended.
Bytes auth3d_category_archive(const std::vector<std::pair<std::string, std::string>>& scenes);

// The sample root's files: the database with the three resident categories, the settings and
// each resident category's archive.
Bytes sample_auth3d_db();
Bytes sample_auth3d_setting();
Bytes sample_auth3d_category(const std::string& category);
const std::vector<std::string>& sample_auth3d_categories();

}  // namespace datagen
