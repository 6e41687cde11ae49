#include "tools/datagen/auth3d_writers.h"

#include <cstdio>

#include "tools/datagen/farc_writer.h"

namespace datagen {
namespace {

std::string number(float value)
{
    char text[48];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

void line(std::string& out, const std::string& key, const std::string& value) { out += key + "=" + value + "\n"; }

void offset_lines(std::string& out, const std::string& base, const float* v)
{
    static const char* const kAxis[3] = {".x", ".y", ".z"};
    for (int i = 0; i < 3; ++i) {
        line(out, base + kAxis[i] + ".type", "1");
        line(out, base + kAxis[i] + ".value", number(v[i]));
    }
}

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace

std::string auth3d_db_text(const std::vector<std::string>& categories, const std::vector<A3dUidIn>& uids)
{
    // The header line is 16 bytes with its line feed.
    std::string out = "#A3DA__________\n";
    for (size_t i = 0; i < categories.size(); ++i) line(out, "category." + std::to_string(i) + ".value", categories[i]);
    line(out, "category.length", std::to_string(categories.size()));
    for (size_t n = 0; n < uids.size(); ++n) {
        const A3dUidIn& u = uids[n];
        const std::string key = "uid." + std::to_string(n);
        line(out, key + ".value", std::string(u.enabled ? "A" : "N") + "_" + u.name);
        if (!u.enabled) continue;
        line(out, key + ".category", u.category);
        line(out, key + ".size", number(u.size));
    }
    line(out, "uid.length", std::to_string(uids.size()));
    return out;
}

std::string auth3d_setting_text(const std::vector<A3dBaseOffsetIn>& offsets)
{
    std::string out = "#auth_3d_setting\n";
    for (const A3dBaseOffsetIn& o : offsets) {
        const std::string base = "base_offset." + o.uid_name + "." + o.stage_code;
        offset_lines(out, base + ".trans", o.trans);
        offset_lines(out, base + ".rot", o.rot);
        if (!o.has_reverse) continue;
        offset_lines(out, base + ".reverse_side.trans", o.reverse_trans);
        offset_lines(out, base + ".reverse_side.rot", o.reverse_rot);
    }
    return out;
}

std::string a3da_camera_scene(float size, float eye_from, float eye_to)
{
    std::string out = "#A3DA__________\n";
    line(out, "play_control.begin", "0");
    line(out, "play_control.fps", "60");
    line(out, "play_control.size", number(size));
    const std::string vp = "camera_root.0.view_point";
    line(out, vp + ".trans.x.type", "2");
    line(out, vp + ".trans.x.max", number(size));
    line(out, vp + ".trans.x.key.length", "2");
    line(out, vp + ".trans.x.key.0.type", "1");
    line(out, vp + ".trans.x.key.0.data", "(0," + number(eye_from) + ")");
    line(out, vp + ".trans.x.key.1.type", "1");
    line(out, vp + ".trans.x.key.1.data", "(" + number(size) + "," + number(eye_to) + ")");
    line(out, vp + ".trans.y.type", "1");
    line(out, vp + ".trans.y.value", "1");
    line(out, vp + ".trans.z.type", "1");
    line(out, vp + ".trans.z.value", "6");
    line(out, vp + ".fov.type", "1");
    line(out, vp + ".fov.value", "0.6");
    line(out, "camera_root.0.interest.trans.y.type", "1");
    line(out, "camera_root.0.interest.trans.y.value", "1");
    line(out, "camera_root.0.scale.x.type", "1");
    line(out, "camera_root.0.scale.x.value", "1");
    line(out, "camera_root.0.scale.y.type", "1");
    line(out, "camera_root.0.scale.y.value", "1");
    line(out, "camera_root.0.scale.z.type", "1");
    line(out, "camera_root.0.scale.z.value", "1");
    line(out, "camera_root.length", "1");
    return out;
}

Bytes auth3d_category_archive(const std::vector<std::pair<std::string, std::string>>& scenes)
{
    std::vector<test_support::FarcInput> inputs;
    for (const auto& [name, text] : scenes) inputs.push_back({name + ".a3da", bytes_of(text), false});
    return test_support::farc_image(inputs, false).bytes;
}

const std::vector<std::string>& sample_auth3d_categories()
{
    static const std::vector<std::string> names = {"EFFEFFCMN", "STGCMN", "NAGE_XQ4"};
    return names;
}

Bytes sample_auth3d_db()
{
    return bytes_of(auth3d_db_text(sample_auth3d_categories(), {{"EFFCMN_CAMERA", "EFFEFFCMN", 120.0f}}));
}

Bytes sample_auth3d_setting() { return bytes_of(auth3d_setting_text({})); }

Bytes sample_auth3d_category(const std::string& category)
{
    if (category == "EFFEFFCMN") return auth3d_category_archive({{"EFFCMN_CAMERA", a3da_camera_scene(120.0f, -2.0f, 2.0f)}});
    return auth3d_category_archive({});
}

}  // namespace datagen
