/*
 * Builds key=value texts for scenes, a scene database and base-offset settings, and packs scene
 * texts into archives; results are returned in memory and no file is written. Text builders append
 * to one string through `line`, and `bytes_of` turns the finished text into bytes. The sample
 * functions share one constant table that `sample_a3d` fills on first use, so the database and the
 * category archives agree on uid names, categories and sizes. For an archive,
 * `sample_auth3d_category` picks the table's entries of one category, writes a camera scene for
 * each, lets the caller edit it and passes the set to `auth3d_category_archive`.
 */
#include "tools/datagen/auth3d_writers.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "tools/datagen/ctrl_writers.h"
#include "tools/datagen/farc_writer.h"
#include "tools/datagen/stage_samples.h"

namespace datagen {
namespace {

// Six significant digits without trailing zeros: 120.0f gives "120", and 0.6f gives "0.6" although
// its double value is slightly larger. From a million up the exponent form appears ("1e+06").
std::string number(float value)
{
    // The longest results, such as "-1.17549e-38", have 12 characters, so the text is not cut.
    char text[48];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

// Nothing is escaped: a line feed inside a key or value would start a new line of the text, so
// callers pass single-line strings.
void line(std::string& out, const std::string& key, const std::string& value) { out += key + "=" + value + "\n"; }

// Writes six lines for the three floats at `v`, which must hold at least three. With base
// "b.trans" and v = {1, 0, 0} the first two are "b.trans.x.type=1" and "b.trans.x.value=1". Type 1
// goes with a single value; channels with keys use type 2.
void offset_lines(std::string& out, const std::string& base, const float* v)
{
    static const char* const kAxis[3] = {".x", ".y", ".z"};
    for (int i = 0; i < 3; ++i) {
        line(out, base + kAxis[i] + ".type", "1");
        line(out, base + kAxis[i] + ".value", number(v[i]));
    }
}

// The terminating zero of the string is not part of the bytes.
Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace

// The position in `uids` is the uid number itself, so a disabled entry must stay in the list as a
// placeholder or the later uids would shift. An enabled {"X", "CMN", 60} at index 2 gives
// "uid.2.value=A_X", "uid.2.category=CMN" and "uid.2.size=60"; disabled, it gives just
// "uid.2.value=N_X".
std::string auth3d_db_text(const std::vector<std::string>& categories, const std::vector<A3dUidIn>& uids)
{
    // The header line is 16 bytes with its line feed.
    std::string out = "#A3DA__________\n";
    for (size_t i = 0; i < categories.size(); ++i) line(out, "category." + std::to_string(i) + ".value", categories[i]);
    // Written for an empty list too, as "category.length=0"; the scene lists further down leave
    // their length out when empty.
    line(out, "category.length", std::to_string(categories.size()));
    for (size_t n = 0; n < uids.size(); ++n) {
        const A3dUidIn& u = uids[n];
        const std::string key = "uid." + std::to_string(n);
        line(out, key + ".value", std::string(u.enabled ? "A" : "N") + "_" + u.name);
        if (!u.enabled) continue;
        line(out, key + ".category", u.category);
        line(out, key + ".size", number(u.size));
    }
    // The count includes the disabled entries, since it has to cover the highest uid number.
    line(out, "uid.length", std::to_string(uids.size()));
    return out;
}

// The uid name and stage code become part of the key, as in "base_offset.UID.STG.trans.x.value",
// so entries have no number and no length line is written. Two entries with the same uid and stage
// would write the same keys twice.
std::string auth3d_setting_text(const std::vector<A3dBaseOffsetIn>& offsets)
{
    std::string out = "#auth_3d_setting\n";
    for (const A3dBaseOffsetIn& o : offsets) {
        const std::string base = "base_offset." + o.uid_name + "." + o.stage_code;
        offset_lines(out, base + ".trans", o.trans);
        offset_lines(out, base + ".rot", o.rot);
        // Without `has_reverse` the reverse arrays are ignored, whatever they hold, and no
        // "reverse_side" key appears.
        if (!o.has_reverse) continue;
        offset_lines(out, base + ".reverse_side.trans", o.reverse_trans);
        offset_lines(out, base + ".reverse_side.rot", o.reverse_rot);
    }
    return out;
}

// Only the eye's x channel is animated; every other channel is a constant. Size 120 with an eye
// from -2 to 2 gives the keys "(0,-2)" and "(120,2)". The eye and the interest point share y = 1,
// which keeps the view level.
std::string a3da_camera_scene(float size, float eye_from, float eye_to)
{
    std::string out = "#A3DA__________\n";
    line(out, "play_control.begin", "0");
    line(out, "play_control.fps", "60");
    line(out, "play_control.size", number(size));
    const std::string vp = "camera_root.0.view_point";
    line(out, vp + ".trans.x.type", "2");
    // `max` repeats the frame of the last key, so the curve spans the whole scene.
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

// Sections follow in a fixed order: points, charas, curves, objects, the object list, events. Each
// one is left out entirely when its list is empty, so a default scene is the header line and three
// play_control lines. References by name (children, `pat`, `morph`, `tex_pat`) are written as
// given and not checked against the scene, which lets a caller make a scene with dangling names.
std::string a3da_object_scene(const A3dObjectSceneIn& scene)
{
    std::string out = "#A3DA__________\n";
    line(out, "play_control.begin", "0");
    line(out, "play_control.fps", "60");
    line(out, "play_control.size", number(scene.size));
    // Shown at the origin: visibility and scale 1.
    auto shown = [&](const std::string& key) {
        // Eight lines for each key. No translation or rotation is written, so the place at the
        // origin comes from the absence of those keys.
        for (const char* c : {".visibility", ".scale.x", ".scale.y", ".scale.z"}) {
            line(out, key + c + ".type", "1");
            line(out, key + c + ".value", "1");
        }
    };
    // Writes one numbered list of shown nodes: names {"a", "b"} under "point" give
    // "point.0.name=a" and "point.1.name=b", each followed by its visibility and scale, then
    // "point.length=2".
    auto named = [&](const char* list, const std::vector<std::string>& names) {
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string key = std::string(list) + "." + std::to_string(i);
            line(out, key + ".name", names[i]);
            shown(key);
        }
        if (!names.empty()) line(out, std::string(list) + ".length", std::to_string(names.size()));
    };
    named("point", scene.points);
    named("chara", scene.charas);
    // The last key has the scene size both as frame and as value, so the curve's value equals the
    // frame number: size 60 gives "(0,0)" and "(60,60)", and frame 30 reads 30. This makes it easy
    // to tell which frame a curve was sampled at.
    for (size_t i = 0; i < scene.ramps.size(); ++i) {
        const std::string cv = "curve." + std::to_string(i) + ".cv";
        line(out, "curve." + std::to_string(i) + ".name", scene.ramps[i]);
        line(out, cv + ".type", "2");
        line(out, cv + ".max", number(scene.size));
        line(out, cv + ".key.length", "2");
        line(out, cv + ".key.0.type", "1");
        line(out, cv + ".key.0.data", "(0,0)");
        line(out, cv + ".key.1.type", "1");
        line(out, cv + ".key.1.data", "(" + number(scene.size) + "," + number(scene.size) + ")");
    }
    if (!scene.ramps.empty()) line(out, "curve.length", std::to_string(scene.ramps.size()));
    // Listed names are collected first because "object_list" has its own numbering without gaps.
    // Of objects a, b and c with b unlisted, the list is "object_list.0=a", "object_list.1=c" and
    // a length of 2, while c stays "object.2".
    std::vector<std::string> listed;
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        const A3dObjectIn& o = scene.objects[i];
        const std::string key = "object." + std::to_string(i);
        line(out, key + ".name", o.name);
        line(out, key + ".uid_name", o.uid_name);
        shown(key);
        // A child is given by the name of its object, not by its number, so it may refer to an
        // object that comes later in the text.
        for (size_t j = 0; j < o.children.size(); ++j) line(out, key + ".child." + std::to_string(j), o.children[j]);
        if (!o.children.empty()) line(out, key + ".child.length", std::to_string(o.children.size()));
        if (!o.pat.empty()) line(out, key + ".pat", o.pat);
        if (!o.morph.empty()) line(out, key + ".morph", o.morph);
        for (size_t j = 0; j < o.tex_pat.size(); ++j) {
            line(out, key + ".tex_pat." + std::to_string(j) + ".name", o.tex_pat[j].first);
            line(out, key + ".tex_pat." + std::to_string(j) + ".pat", o.tex_pat[j].second);
        }
        if (!o.tex_pat.empty()) line(out, key + ".tex_pat.length", std::to_string(o.tex_pat.size()));
        if (o.listed) listed.push_back(o.name);
    }
    if (!scene.objects.empty()) line(out, "object.length", std::to_string(scene.objects.size()));
    for (size_t i = 0; i < listed.size(); ++i) line(out, "object_list." + std::to_string(i), listed[i]);
    if (!listed.empty()) line(out, "object_list.length", std::to_string(listed.size()));
    for (size_t i = 0; i < scene.events.size(); ++i) {
        const A3dEventIn& e = scene.events[i];
        const std::string key = "event." + std::to_string(i);
        // Type, name, begin and end are always written, even when the name is empty; the parameter
        // and the reference appear only when they have text.
        line(out, key + ".type", std::to_string(e.type));
        line(out, key + ".name", e.name);
        line(out, key + ".begin", number(e.begin));
        line(out, key + ".end", number(e.end));
        if (!e.param1.empty()) line(out, key + ".param1", e.param1);
        if (!e.ref.empty()) line(out, key + ".ref", e.ref);
    }
    if (!scene.events.empty()) line(out, "event.length", std::to_string(scene.events.size()));
    return out;
}

namespace {

// Objects "o0" to "o<count - 1>" (database names "OBJ_0" ...), each naming the children that
// `children_of` gives for its number.
A3dObjectSceneIn numbered_objects(size_t count, const std::function<std::vector<size_t>(size_t)>& children_of)
{
    // The scene keeps its default size of 60 frames.
    A3dObjectSceneIn scene;
    for (size_t i = 0; i < count; ++i) {
        // The reference stays valid through the loop body because nothing else is appended to
        // `scene.objects` before the next round.
        A3dObjectIn& o = scene.objects.emplace_back();
        o.name = "o" + std::to_string(i);
        o.uid_name = "OBJ_" + std::to_string(i);
        for (size_t j : children_of(i)) o.children.push_back("o" + std::to_string(j));
    }
    return scene;
}

}  // namespace

// With count 3, o0 names o1 twice, o1 names o2 twice and o2 has no children. A walk that expands
// each mention on its own reaches the last object 2^(count - 1) times, here 4, while the text
// grows only linearly.
A3dObjectSceneIn a3da_doubled_chain(size_t count)
{
    // The round brackets matter: they make two copies of i + 1, where braces would make the list
    // {2, i + 1}. The bound check leaves the last object childless and keeps names within the
    // scene.
    return numbered_objects(count, [&](size_t i) { return i + 1 < count ? std::vector<size_t>(2, i + 1) : std::vector<size_t>{}; });
}

// With count 3, o0 names o1 and o2, o1 names o0 and o2, and o2 names o0 and o1. From two objects
// up the hierarchy has cycles, so a walk ends only if it tracks visited objects or limits its
// depth. The text holds count * (count - 1) child names.
A3dObjectSceneIn a3da_full_web(size_t count)
{
    return numbered_objects(count, [&](size_t i) {
        std::vector<size_t> others;
        for (size_t j = 0; j < count; ++j)
            if (j != i) others.push_back(j);
        return others;
    });
}

// The text stays small while the lengths claim count * count children: a count of 1000 gives 1001
// lines that announce a million entries. There is no header line and no play_control.
std::string a3da_unnamed_children(size_t count)
{
    std::string text = "object.length=" + std::to_string(count) + "\n";
    for (size_t i = 0; i < count; ++i)
        text += "object." + std::to_string(i) + ".child.length=" + std::to_string(count) + "\n";
    return text;
}

// Scenes enter the archive in the order given, and names are not checked for duplicates.
Bytes auth3d_category_archive(const std::vector<std::pair<std::string, std::string>>& scenes)
{
    std::vector<test_support::FarcInput> inputs;
    for (const auto& [name, text] : scenes) inputs.push_back({name + ".a3da", bytes_of(text), false});
    return test_support::farc_image(inputs, false).bytes;
}

namespace {

// Characters 0 to 18 have a category of their own scenes and one of their throws ("NAGE_" +
// code).
constexpr int kSceneCharas = 19;

// The scenes a match plays of each character (entries, wins, losses and the rest), by uid.
const int32_t kCharaSceneUids[kSceneCharas][11] = {
    {51, 52, 53, 3244, 14, 16, 15, 11, 12, 13, 3248},
    {637, 638, 639, 3285, 600, 602, 601, 597, 598, 599, 3258},
    {373, 374, 375, 3268, 336, 338, 337, 333, 334, 335, 3279},
    {681, 682, 683, 3283, 644, 646, 645, 641, 642, 643, 3286},
    {284, 285, 286, 3267, 247, 249, 248, 244, 245, 246, 3255},
    {593, 594, 595, 3276, 556, 558, 557, 553, 554, 555, 3284},
    {240, 241, 242, 3253, 203, 205, 204, 200, 201, 202, 3249},
    {328, 329, 330, 3236, 291, 293, 292, 288, 289, 290, 3245},
    {461, 462, 463, 3280, 424, 426, 425, 421, 422, 423, 3275},
    {826, 827, 828, 3270, 789, 791, 790, 786, 787, 788, 3287},
    {95, 96, 97, 3254, 58, 60, 59, 55, 56, 57, 3252},
    {417, 418, 419, 3282, 380, 382, 381, 377, 378, 379, 3269},
    {782, 783, 784, 3259, 745, 747, 746, 742, 743, 744, 3257},
    {139, 140, 141, 3281, 102, 104, 103, 99, 100, 101, 3251},
    {196, 197, 198, 3277, 159, 161, 160, 156, 157, 158, 3289},
    {505, 506, 507, 3272, 468, 470, 469, 465, 466, 467, 3271},
    {549, 550, 551, 3288, 512, 514, 513, 509, 510, 511, 3274},
    {1993, 1973, 1950, 3246, 1947, 1940, 1939, 1948, 1983, 2009, 3240},
    {1991, 1982, 2004, 3278, 1978, 2008, 2006, 2007, 1990, 1971, 3250},
};

// Character 20's scenes (entries and wins), the opponent of the last stage of a road.
const int32_t kChara20SceneUids[] = {3414, 3415, 3416, 3418, 143, 144, 145};

// The effect scenes of the resident effect category: the hit spark, the poison cloud and the
// footprints on the floor.
const std::pair<int32_t, const char*> kEffectScenes[] = {
    {3291, "EFF_HIT_SPARK"}, {3331, "EFF_POISON"}, {1174, "EFF_YUKA_FOOT"}};

// The index in `uids` is the uid. Every category an enabled entry names is also in `categories`.
struct SampleA3d {
    std::vector<std::string> categories;
    std::vector<A3dUidIn> uids;  // by uid; names of no scene are disabled entries
};

// The effect scenes of the stages the select screens give (their introduction, down, move,
// wall, breath, thunder and ring-out splash scenes), by stage number; each lies in the stage's
// effect category.
const std::pair<int32_t, std::vector<int32_t>> kStageEffectScenes[] = {
    {4, {1169, 1170, 1171, 1974, 3295, 3317}},
    {5, {1279, 1280, 1282, 1283, 1284, 1285, 3313}},
    {6, {1247, 1249, 1250, 1252, 1253, 2744, 3306}},
    {7, {1187, 1188, 1189, 3018}},
    {8, {1255, 1256, 1257, 1258, 1259, 1260, 3292, 3307}},
    {9, {1241, 1244, 1245, 1942, 3305, 3348}},
    {10, {1261, 1262, 1263, 1932, 1933, 1934, 3308}},
    {11, {1190, 1191, 1192, 1193, 1194, 3297}},
    {12, {1286, 1287, 1288, 1289, 1290, 1291, 1292, 1977, 3314, 3361, 3378, 3379}},
    {13, {1199, 1201, 1207, 1208, 1209, 1210, 1211, 1234, 1235, 1236, 2013, 3304, 3366, 3377}},
    {14, {1157, 1158, 1159, 1160, 3293}},
    {15, {1265, 1266, 1268, 1269, 3309}},
    {16, {1293, 1294, 1295, 1296, 1930, 1931, 3315}},
    {17, {1270, 1271, 1272, 1273, 1274, 1996, 3311}},
    {18, {1164, 1165, 1167, 1168, 1994, 3294, 3362, 3375, 3376}},
    {19, {1175, 1176, 1177, 1178, 1179, 1181, 1182, 1183, 1184, 1185, 3296}},
    {20, {1276, 1277, 1912, 1965, 3312, 3324, 3326}},
    {21, {1980, 1981, 2087, 3298}},
    {22, {1963, 1984, 1985, 3299, 3393}},
    {23, {1951, 1952, 1953, 1986, 1987, 3300}},
    {24, {1954, 1955, 1956, 1957, 1959, 1960, 1961, 1988, 1989, 3301}},
    {25, {3363, 3364, 3365}},
    {39, {1937, 1938, 1966, 1967, 1968, 1969, 1970, 3303}},
    {40, {1992, 2029, 2033, 2036, 3310}},
};

// The table is built once, on the first call, and lives to the end of the program, so references
// into it stay valid. The fill order decides who owns a uid: all entries start disabled,
// characters and resident effects then claim theirs outright, and stages take only what is still
// disabled.
const SampleA3d& sample_a3d()
{
    static const SampleA3d table = [] {
        SampleA3d t;
        t.categories = {"EFFEFFCMN", "STGCMN", "NAGE_XQ4"};
        for (int c = 0; c < kSceneCharas; ++c) {
            const std::string code = kSampleCharaCodes[c];
            t.categories.push_back(code);
            t.categories.push_back(std::string("NAGE_") + code);
        }
        // Each stage's own category and its effect category.
        for (const SampleStage& stage : sample_stages()) {
            t.categories.push_back(stage.code);
            t.categories.push_back("EFF" + stage.code);
        }
        // Character 20: its categories, its scenes in the first.
        t.categories.push_back(kSampleCharaCodes[19]);
        // Index 19 of the code table belongs to character 20, as the codes of characters 0 to 18
        // fill the indices before it.
        t.categories.push_back(std::string("NAGE_") + kSampleCharaCodes[19]);
        // Finds the highest uid of all the tables used below. The assignments after the resize
        // index without a bounds check, so a new uid table has to be added to this search as well.
        // Character 20's 3418 alone makes the list at least 3419 entries long.
        int32_t last = 0;
        for (const auto& row : kCharaSceneUids)
            for (int32_t uid : row) last = std::max(last, uid);
        for (int32_t uid : kChara20SceneUids) last = std::max(last, uid);
        for (const auto& e : kEffectScenes) last = std::max(last, e.first);
        for (const SampleStage& stage : sample_stages())
            for (int32_t uid : stage.scenes) last = std::max(last, uid);
        for (const auto& [stage, uids] : kStageEffectScenes)
            for (int32_t uid : uids) last = std::max(last, uid);
        t.uids.resize(size_t(last) + 1);
        // Gives every number a name, so that uids no table claims still appear in the database, as
        // "N_UID_<n>".
        for (size_t n = 0; n < t.uids.size(); ++n) t.uids[n] = {"UID_" + std::to_string(n), "", 0.0f, false};
        // `enabled` is left out here and in the entries below, so it takes its default of true;
        // the stage loops rely on that flag to see that a uid is taken.
        t.uids[0] = {"EFFCMN_CAMERA", "EFFEFFCMN", 120.0f};
        // The first row's uid 51, for example, becomes the first character code + "_51" in that
        // character's category, with 120 frames.
        for (int c = 0; c < kSceneCharas; ++c)
            for (int32_t uid : kCharaSceneUids[c])
                t.uids[size_t(uid)] = {std::string(kSampleCharaCodes[c]) + "_" + std::to_string(uid), kSampleCharaCodes[c],
                                       120.0f};
        for (int32_t uid : kChara20SceneUids)
            t.uids[size_t(uid)] = {std::string(kSampleCharaCodes[19]) + "_" + std::to_string(uid), kSampleCharaCodes[19],
                                   120.0f};
        for (const auto& [uid, name] : kEffectScenes) t.uids[size_t(uid)] = {name, "EFFEFFCMN", 60.0f};
        // A stage's introduction scenes, in the category of the first stage that plays them.
        for (const SampleStage& stage : sample_stages())
            for (int32_t uid : stage.scenes)
                if (!t.uids[size_t(uid)].enabled)
                    t.uids[size_t(uid)] = {stage.code + "_" + std::to_string(uid), stage.code, 120.0f};
        // These come after the stages' own scenes, so a uid found in both stays in the stage's own
        // category and is not claimed again.
        for (const auto& [stage, uids] : kStageEffectScenes) {
            // The stage number doubles as the index into the sample stages. Numbers past its end
            // are skipped; their uids were counted in `last`, but this table does not enable them.
            if (size_t(stage) >= sample_stages().size()) continue;
            const std::string code = sample_stages()[size_t(stage)].code;
            for (int32_t uid : uids)
                if (!t.uids[size_t(uid)].enabled) t.uids[size_t(uid)] = {"EFF" + code + "_" + std::to_string(uid), "EFF" + code, 60.0f};
        }
        return t;
    }();
    return table;
}

}  // namespace

// Returns a reference to the shared table, not a copy.
const std::vector<std::string>& sample_auth3d_categories() { return sample_a3d().categories; }

Bytes sample_auth3d_db() { return bytes_of(auth3d_db_text(sample_a3d().categories, sample_a3d().uids)); }

// With no offsets the text is just its header line.
Bytes sample_auth3d_setting() { return bytes_of(auth3d_setting_text({})); }

// An unknown category matches no entry and gives an archive of no scenes. Scenes are stored in
// ascending uid order, because the table is scanned from uid 0 up.
Bytes sample_auth3d_category(const std::string& category, void (*edit)(const std::string& uid_name, std::string& text))
{
    std::vector<std::pair<std::string, std::string>> scenes;
    // A character's scenes hold the camera and the fighters they bind (charas 0 and 1).
    const bool chara = std::find(std::begin(kSampleCharaCodes), std::end(kSampleCharaCodes), category) !=
                       std::end(kSampleCharaCodes);
    for (const A3dUidIn& u : sample_a3d().uids) {
        if (!u.enabled || u.category != category) continue;
        // The length comes from the same entry that the database writes, so the scene and its
        // database size agree unless `edit` changes the text.
        std::string text = a3da_camera_scene(u.size, -2.0f, 2.0f);
        if (chara) {
            // Numbers count from 0 and names from 1: "chara.0.name=P1" and "chara.1.name=P2". The
            // "NAGE_" categories are not bare character codes and get no charas.
            for (int n = 0; n < 2; ++n) {
                const std::string key = "chara." + std::to_string(n);
                text += key + ".name=P" + std::to_string(n + 1) + "\n";
                for (const char* axis : {".x", ".y", ".z"})
                    text += key + ".scale" + axis + ".type=1\n" + key + ".scale" + axis + ".value=1\n";
                text += key + ".visibility.type=1\n" + key + ".visibility.value=1\n";
            }
            text += "chara.length=2\n";
        }
        // Runs on the complete text, after the chara lines, and on a local copy, so an edit
        // affects this archive alone and not the shared table.
        if (edit) edit(u.name, text);
        scenes.push_back({u.name, text});
    }
    return auth3d_category_archive(scenes);
}

}  // namespace datagen
