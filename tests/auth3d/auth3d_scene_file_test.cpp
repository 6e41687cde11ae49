// Scene files: what a text loads into a scene, name resolution, and the per-uid text cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "port/module_heap.h"
#include "port/platform_system.h"
#include "tests/auth3d/a3d_root.h"
#include "tools/datagen/auth3d_writers.h"
#include "tools/datagen/props_text.h"

namespace {

class A3dSceneFile : public A3dTest {
protected:
    // The scene SCENE_A with the text, loaded through a handle.
    a3d::Scene* load(const std::string& text)
    {
        put_category("CAT_A", {{"SCENE_A", text}});
        handle_ = load_handle("SCENE_A");
        a3d::Scene* s = a3d::handle_scene(handle_);
        EXPECT_NE(s, nullptr);
        EXPECT_TRUE(s && s->is_loaded());
        return s;
    }
    void TearDown() override { a3d::Handle::release(handle_); }
    int32_t handle_ = -1;
};

TEST_F(A3dSceneFile, PlayControlAloneLoadsAnEmptyScene)
{
    a3d::Scene* s = load(props_fixture::text({"play_control.size=80"}));
    EXPECT_EQ(s->loop_end, 80.0f);
    EXPECT_EQ(s->frame, 0.0f);
    EXPECT_TRUE(s->points.empty() && s->curves.empty() && s->camera_roots.empty() && s->lights.empty());
    EXPECT_TRUE(s->charas.empty() && s->objects.empty() && s->object_list.empty() && s->events.empty());
    EXPECT_EQ(s->camera_auxiliary.flags, 0u);
    EXPECT_EQ(a3d::handle_get_last_frame(handle_), 80.0f);
}

TEST_F(A3dSceneFile, CameraAuxiliaryNeedsItsOwnKey)
{
    a3d::Scene* s = load(props_fixture::text({"camera_auxiliary.exposure_rate.type=1",
                                              "camera_auxiliary.exposure_rate.value=3", "camera_auxiliary.gamma_rate=",
                                              "camera_auxiliary.gamma_rate.type=1",
                                              "camera_auxiliary.gamma_rate.value=0.5"}));
    EXPECT_EQ(s->camera_auxiliary.flags, 2u);
    s->camera_auxiliary.evaluate(0);
    EXPECT_EQ(s->camera_auxiliary.exposure, 1.0f);
    EXPECT_EQ(s->camera_auxiliary.gamma, 0.5f);
}

TEST_F(A3dSceneFile, CamerasReadOneFieldOfViewForm)
{
    a3d::Scene* s = load(props_fixture::text({
        "camera_root.length=2",
        "camera_root.0.view_point.fov.type=1", "camera_root.0.view_point.fov.value=1.2",
        "camera_root.0.view_point.fov_is_horizontal=1", "camera_root.0.view_point.aspect=2",
        "camera_root.0.view_point.focal_length.type=1", "camera_root.0.view_point.camera_aperture_h=3",
        "camera_root.1.view_point.focal_length.type=1", "camera_root.1.view_point.focal_length.value=35",
        "camera_root.1.view_point.camera_aperture_h=0.9", "camera_root.1.view_point.fov.value=7",
        "camera_root.1.view_point.aspect=2",
    }));
    ASSERT_EQ(s->camera_roots.size(), 2u);
    const a3d::CameraViewPoint& fov = s->camera_roots[0].view_point;
    EXPECT_TRUE(fov.has_fov && fov.fov_is_horizontal);
    EXPECT_EQ(fov.focal_length.type, 0);
    EXPECT_EQ(fov.camera_aperture_h, 0.0f);
    EXPECT_FLOAT_EQ(fov.get_fov(0), 2.0f * std::atan(std::tan(0.6f) / 2.0f));
    const a3d::CameraViewPoint& lens = s->camera_roots[1].view_point;
    EXPECT_FALSE(lens.has_fov);
    EXPECT_EQ(lens.fov.type, 0);
    EXPECT_EQ(lens.aspect, 0.0f);
    EXPECT_FLOAT_EQ(lens.get_fov(0), 2.0f * std::atan(0.9f * 25.4f * 0.5f / 35.0f));
}

TEST_F(A3dSceneFile, LightsObjectsAndNames)
{
    a3d::Scene* s = load(props_fixture::text({
        "light.length=3", "light.0.id=2", "light.1.id=-1", "light.2.id=0", "light.2.Diffuse=",
        "light.2.Diffuse.r.type=1", "light.2.Diffuse.r.value=0.5", "light.2.type=PARALLEL",
        "auth_2d.length=2", "auth_2d.0.name=S_ADVPR0_X", "auth_2d.1.name=XS_ADVPR0",
        "curve.length=1", "curve.0.name=PAT", "curve.0.cv.type=1",
        "object.length=3",
        "object.0.name=ROOT", "object.0.uid_name=STG_REFLECT_MIRROR", "object.0.pat=PAT", "object.0.morph=NOPE",
        "object.0.child.length=3", "object.0.child.0=KID", "object.0.child.1=KID", "object.0.child.2=GHOST",
        "object.0.tex_pat.length=1", "object.0.tex_pat.0.name=TEX", "object.0.tex_pat.0.pat=PAT",
        "object.0.tex_pat.0.pat_offset=4",
        "object.1.name=KID", "object.1.uid_name=KID_REFRACT",
        "object.2.name=OTHER",
        "object_list.length=3", "object_list.0=ROOT", "object_list.1=UNKNOWN", "object_list.2=ROOT",
    }));
    const std::string out = output();
    ASSERT_EQ(s->lights.size(), 3u);
    EXPECT_EQ(s->lights[0].id, 1);
    EXPECT_EQ(s->lights[1].id, 1);
    EXPECT_NE(out.find("Error: a3d::Light::load: Invalid id (2) [light.0].\n"), std::string::npos);
    EXPECT_NE(out.find("Error: a3d::Light::load: Invalid id (-1) [light.1].\n"), std::string::npos);
    EXPECT_EQ(s->lights[2].id, 0);
    EXPECT_EQ(s->lights[2].flags, 2u);
    EXPECT_EQ(s->lights[2].type, "PARALLEL");

    EXPECT_EQ(s->auth_2d[0].name, "S_ADVPRO_X");
    EXPECT_EQ(s->auth_2d[1].name, "XS_ADVPR0");

    const a3d::Object& root = s->objects[0];
    EXPECT_TRUE(root.reflect);
    EXPECT_FALSE(root.refract);
    EXPECT_EQ(root.object_id, -1);  // the object database does not know it
    EXPECT_NE(out.find("Error: a3d::Object::load: obj [STG_REFLECT_MIRROR] not found in db.\n"), std::string::npos);
    EXPECT_TRUE(s->objects[1].refract);
    EXPECT_EQ(root.pat.curve, &s->curves[0]);
    EXPECT_EQ(root.morph.curve, nullptr);
    EXPECT_NE(out.find("Error: a3d::Scene::M_loadFromProperties: malformed morph [NOPE].\n"), std::string::npos);
    ASSERT_EQ(root.tex_pat.size(), 1u);
    EXPECT_EQ(root.tex_pat[0].pat.curve, &s->curves[0]);
    EXPECT_EQ(root.tex_pat[0].pat.offset, 4.0f);
    EXPECT_EQ(root.tex_pat[0].texture_id, -1);

    // Unknown names are skipped with a message; repeated names are repeated.
    ASSERT_EQ(s->object_list.size(), 2u);
    EXPECT_EQ(s->object_list[0], &s->objects[0]);
    EXPECT_EQ(s->object_list[1], &s->objects[0]);
    EXPECT_NE(out.find("Error: a3d::Scene::M_loadFromProperties: Not found object name [UNKNOWN].\n"), std::string::npos);
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0], &s->objects[1]);
    EXPECT_EQ(root.children[1], &s->objects[1]);
    EXPECT_NE(out.find("Not found object name [GHOST]"), std::string::npos);
}

TEST_F(A3dSceneFile, EventTimesKeepFileOrderAtEqualTimes)
{
    a3d::Scene* s = load(props_fixture::text({"play_control.size=30"}));
    auto add = [&](float begin, float end) {
        auto* e = new a3d::Event;
        e->begin = begin;
        e->end = end;
        s->events.emplace_back(e);
    };
    add(0, 10);
    add(10, 20);
    add(8, 4);  // ends before it begins: its end entry comes first
    s->build_event_times();
    std::vector<std::pair<uint64_t, int32_t>> order;
    for (const a3d::EventTime& t : s->event_times) order.emplace_back(t.event_index, t.kind);
    EXPECT_EQ(order, (std::vector<std::pair<uint64_t, int32_t>>{{0, 0}, {2, 1}, {2, 0}, {0, 1}, {1, 0}, {1, 1}}));
}

TEST_F(A3dSceneFile, KeysAreCutAtTheScenesBuffer)
{
    // A key of 257 characters reads as its first 256.
    const std::string root(252, 'k');
    a3d::Scene* s = load(props_fixture::text({"play_control.size=1"}));
    const std::string text = props_fixture::text({root + ".typ=1", root + ".val=7"});
    CanonicalProperties p;
    p.load(text.data(), text.size());
    char buffer[a3d::kKeyBufferSize];
    a3d::Fcurve c;
    c.load(p, a3d::KeyBuilder{buffer, buffer, buffer + sizeof buffer} + root);
    EXPECT_EQ(c.evaluate(0), 7.0f);
    EXPECT_NE(s, nullptr);
}

TEST_F(A3dSceneFile, ATextIsParsedOncePerUid)
{
    a3d::Scene* first = load(props_fixture::text({"play_control.size=40", "point.length=1", "point.0.name=P"}));
    a3d::UidData* u = a3d::Auth3dManager::get_uid_data(uid("SCENE_A"));
    ASSERT_TRUE(u->parsed);
    ASSERT_EQ(first->points.size(), 1u);
    // With the shared text emptied behind its back, a second scene of the uid builds from
    // what is cached: nothing.
    CanonicalProperties::swap_clear(u->properties);
    int32_t second = load_handle("SCENE_A");
    a3d::Scene* s = a3d::handle_scene(second);
    ASSERT_TRUE(s->is_loaded());
    EXPECT_TRUE(s->points.empty());
    EXPECT_EQ(s->play_control.size, 0.0f);
    a3d::Handle::release(second);
    EXPECT_TRUE(u->parsed);  // the first handle still holds the uid
}

// Each element takes a pair of its own, over all the lists of a text: N objects whose child
// lists each count N names and hold none get the objects and no children, so the load prints no
// more lines than the text has pairs and takes no time, for a second scene of the shared text too.
TEST_F(A3dSceneFile, ChildListsTogetherHoldNoMoreElementsThanTheTextHasPairs)
{
    constexpr size_t kObjects = 1000;
    const auto started = std::chrono::steady_clock::now();
    a3d::Scene* s = load(datagen::a3da_unnamed_children(kObjects));
    int32_t second = load_handle("SCENE_A");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string log = output();
    for (a3d::Scene* scene : {s, a3d::handle_scene(second)}) {
        ASSERT_TRUE(scene && scene->is_loaded());
        ASSERT_EQ(scene->objects.size(), kObjects);
        for (const a3d::Object& o : scene->objects) EXPECT_TRUE(o.child_names.empty() && o.children.empty());
    }
    const size_t lines = size_t(std::count(log.begin(), log.end(), '\n'));
    EXPECT_LE(lines, 2 * (kObjects + 1)) << "two loads of a text of " << kObjects + 1 << " pairs";
    EXPECT_EQ(log.find("Not found object name"), std::string::npos);
    EXPECT_LT(seconds, 1.0);
    a3d::Handle::release(second);
}

// The scene loads empty, and one line names the archive and the scene (a second scene of the
// uid reuses the located file and says nothing more).
TEST_F(A3dSceneFile, AFileMissingFromItsArchiveLoadsEmptyNamingBoth)
{
    put_category("CAT_A", {{"SOMETHING_ELSE", "play_control.size=5\n"}});
    output();
    handle_ = load_handle("SCENE_A");
    a3d::Scene* s = a3d::handle_scene(handle_);
    ASSERT_TRUE(s->is_loaded());
    EXPECT_EQ(s->play_control.size, 0.0f);
    EXPECT_EQ(a3d::Auth3dManager::get_uid_data(uid("SCENE_A"))->data, nullptr);
    int32_t second = load_handle("SCENE_A");
    const std::string line = "rom/auth_3d/CAT_A.farc:SCENE_A.a3da: not found in the archive, the scene loads empty\n";
    const std::string log = output();
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << log;
    a3d::Handle::release(second);
}

// A list counted at what its pairs allow (each element a pair of its own) whose elements the
// module heap cannot give: the scene is refused before they are asked for, the fatal data error
// naming the archive and the scene with the bytes it needed, and the list stays empty.
TEST_F(A3dSceneFile, AListPastTheModuleHeapIsTheFatalDataErrorNamingTheScene)
{
    const struct {
        const char* list;
        size_t element;
        size_t (*count)(a3d::Scene&);
    } cases[] = {
        {"light", sizeof(a3d::Light), [](a3d::Scene& s) { return s.lights.size(); }},
        {"camera_root", sizeof(a3d::CameraRoot), [](a3d::Scene& s) { return s.camera_roots.size(); }},
        {"object", sizeof(a3d::Object), [](a3d::Scene& s) { return s.objects.size(); }},
        {"chara", sizeof(a3d::Chara), [](a3d::Scene& s) { return s.charas.size(); }},
        {"point", sizeof(a3d::Point), [](a3d::Scene& s) { return s.points.size(); }},
    };
    for (const auto& c : cases) {
        const size_t count = size_t(kModuleHeapSize / c.element + 1);
        std::string text = std::string(c.list) + ".length=" + std::to_string(count) + "\n";
        for (size_t i = 1; i < count; ++i) text += "k" + std::to_string(i) + "\n";
        a3d::Scene* s = load(text);
        ASSERT_NE(s, nullptr);
        const char* reason = platform_data_error_reason();
        EXPECT_EQ(std::string(reason ? reason : ""),
                  "refused: too large for the module heap: " + std::to_string(uint64_t(count) * c.element) + " bytes needed")
            << c.list;
        EXPECT_EQ(BootModule::take_data_error(), "rom/auth_3d/CAT_A.farc:SCENE_A.a3da") << c.list;
        EXPECT_EQ(c.count(*s), 0u) << c.list;
        a3d::Handle::release(handle_);
        handle_ = -1;
        a3d::Auth3dManager::get_uid_data(uid("SCENE_A"))->parsed = false;
    }
}

}  // namespace
