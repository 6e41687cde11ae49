// The display pass of a scene as the calls it makes: objects entered with their numbered
// pattern and morph objects, entry flags, texture replacements, colour, alpha or entry mode;
// the fighters' visibility, the events' display step and the debug axes and labels.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/auth3d/a3d_root.h"
#include "tests/auth3d/a3da_text.h"
#include "tests/auth3d/scene_world_recorder.h"
#include "tools/datagen/auth3d_writers.h"

namespace {

using Calls = std::vector<std::string>;

class A3dDisp : public A3dTest {
protected:
    void SetUp() override
    {
        A3dTest::SetUp();
        put_category("CAT_A", {{"SCENE_A", A3daText().text()}});
        handle_ = load_handle("SCENE_A");
        scene_ = a3d::handle_scene(handle_);
        ASSERT_NE(scene_, nullptr);
        ASSERT_TRUE(scene_->is_loaded());
        a3d::handle_set_enable(handle_, true);
        scene_->objects.reserve(64);  // the list keeps pointers into it
    }
    void TearDown() override { a3d::Handle::release(handle_); }

    // A visible object at the origin, listed at the top level unless it is a child.
    a3d::Object& object(const std::string& name, const std::string& uid_name, int32_t id, bool top = true)
    {
        a3d::Object& o = scene_->objects.emplace_back();
        o.name = name;
        o.uid_name = uid_name;
        o.object_id = id;
        o.transform.visible = true;
        o.transform.scale_value[0] = o.transform.scale_value[1] = o.transform.scale_value[2] = 1.0f;
        if (top) scene_->object_list.push_back(&o);
        return o;
    }
    // A curve whose value the reference carries as though the last control step evaluated it.
    a3d::Curve* curve(float value)
    {
        curves_.push_back(std::make_unique<a3d::Curve>());
        curves_.back()->value = value;
        return curves_.back().get();
    }
    void set_ref(a3d::CurveRef& ref, float value)
    {
        ref.curve = curve(value);
        ref.value = value;
    }
    Calls disp()
    {
        world_.take();
        scene_->disp();
        return world_.take();
    }
    // The entry lines alone.
    Calls entries()
    {
        Calls out;
        for (const std::string& c : disp())
            if (c.rfind("entry", 0) == 0 || c.rfind("morph", 0) == 0) out.push_back(c);
        return out;
    }

    SceneWorldRecorder world_;
    std::vector<std::unique_ptr<a3d::Curve>> curves_;
    int32_t handle_ = -1;
    a3d::Scene* scene_ = nullptr;
};

TEST_F(A3dDisp, PatternValuesPickNumberedObjects)
{
    world_.objects = {{"PAT_A_005", 105}, {"PAT_A_004", 104}, {"PAT_A_-01", 99}};
    a3d::Object& o = object("o", "PAT_A_000", 100);
    struct Case {
        float value;
        const char* entered;
    };
    const Case cases[] = {{4.5f, "entry 105"}, {4.4f, "entry 104"}, {-0.5f, "entry 99"}, {7.0f, "entry -1"}};
    for (const Case& c : cases) {
        set_ref(o.pat, c.value);
        EXPECT_EQ(entries(), Calls{c.entered}) << c.value;
    }
    // A name too short to number is used as it stands.
    o.uid_name = "PAT";
    world_.objects["PAT"] = 7;
    EXPECT_EQ(entries(), Calls{"entry 7"});
}

TEST_F(A3dDisp, MorphValuesBlendTwoNumberedObjects)
{
    world_.objects = {{"MRP_002", 202}, {"MRP_003", 203}};
    a3d::Object& o = object("m", "MRP_000", 200);
    set_ref(o.morph, 2.25f);
    EXPECT_EQ(entries(), (Calls{"morph 203 0.25", "entry 202", "morph -1 0"}));
    set_ref(o.morph, 3.0f);
    EXPECT_EQ(entries(), Calls{"entry 203"});
    // Whole frames and the morph target fall back to the object's own id; the drawn object does not.
    set_ref(o.morph, 9.0f);
    EXPECT_EQ(entries(), Calls{"entry 200"});
    set_ref(o.morph, 8.5f);
    EXPECT_EQ(entries(), (Calls{"morph 200 0.5", "entry -1", "morph -1 0"}));
    // Values beyond the integers are kept inside them.
    set_ref(o.morph, 1e30f);
    EXPECT_EQ(entries().size(), 1u);
    o.uid_name = "MRP";
    EXPECT_EQ(entries(), Calls{});
}

TEST_F(A3dDisp, ColourAlphaAndEntryModeChooseTheEntry)
{
    object("o", "OBJ_000", 5);
    struct Case {
        bool entry_mode;
        bool color_enable;
        float alpha;
        uint8_t alpha_flag;  // the transparency flag (the wall effect sets it below alpha 1)
        const char* entered;
    };
    const Case cases[] = {
        {false, false, 1.0f, 0, "entry 5"},
        {false, false, 0.999f, 0, "entry 5"},
        {false, false, 0.5f, 0, "entry 5 alpha 0.5"},
        {false, false, 0.999f, 1, "entry 5 alpha 0.999"},
        {false, true, 1.0f, 0, "entry 5 color (0.25,0.5,0.75,1)"},
        {true, true, 0.5f, 1, "entry 5 mode 1"},
    };
    for (const Case& c : cases) {
        scene_->entry_mode = c.entry_mode;
        scene_->color_enable = c.color_enable;
        scene_->color[0] = 0.25f;
        scene_->color[1] = 0.5f;
        scene_->color[2] = 0.75f;
        scene_->alpha = c.alpha;
        scene_->alpha_flag = c.alpha_flag;
        EXPECT_EQ(entries(), Calls{c.entered}) << c.alpha;
    }
}

TEST_F(A3dDisp, EntryFlagsComeFromTheObjectFlagsOrTheObjectKind)
{
    a3d::Object& o = object("o", "OBJ_000", 5);
    struct Case {
        uint32_t object_flags;  // 0: none set
        bool reflect, refract, force;
        const char* flags;
    };
    const Case cases[] = {
        {0x80, false, false, true, "flags 0x0"},    {0x180, false, false, false, "flags 0x100"},
        {0x100, false, false, false, "flags 0x105"}, {0, true, true, false, "flags 0x80000600"},
        {0, true, false, true, "flags 0x800"},       {0, false, false, false, "flags 0x0"},
    };
    for (const Case& c : cases) {
        scene_->object_flags.clear();
        if (c.object_flags) scene_->object_flags[5] = c.object_flags;
        o.reflect = c.reflect;
        o.refract = c.refract;
        scene_->force_entry_flags = c.force;
        EXPECT_EQ(disp(), (Calls{c.flags, "entry 5", "textures 0", "flags 0x0"})) << c.object_flags;
    }
}

TEST_F(A3dDisp, TexturePatternsAndChangesAreCutAt24)
{
    a3d::Object& o = object("o", "OBJ_000", 5);
    for (int i = 0; i < 30; ++i) {
        a3d::Texture& t = o.tex_pat.emplace_back();
        t.name = "TEX" + std::to_string(i) + "_000";
        t.texture_id = 1000 + i;
        set_ref(t.pat, 2.0f);
        world_.textures["TEX" + std::to_string(i) + "_002"] = 2000 + i;
    }
    scene_->texture_changes = {{7, 8}};
    world_.present_textures = {8};
    const Calls calls = disp();
    ASSERT_GE(calls.size(), 2u);
    std::string expected = "textures 24";
    for (int i = 0; i < 24; ++i) expected += " " + std::to_string(1000 + i) + ">" + std::to_string(2000 + i);
    EXPECT_EQ(calls[1], expected);

    // Changes come after the object's own patterns; a missing replacement is skipped.
    o.tex_pat.resize(2);
    o.tex_pat[1].name = "TX";  // too short to number
    scene_->texture_changes = {{7, 8}, {9, 10}};
    EXPECT_EQ(disp()[1], "textures 2 1000>2000 7>8");
}

TEST_F(A3dDisp, AHiddenSceneStillDrivesTheFightersEventsAndLabels)
{
    a3d::Chara& c = scene_->charas.emplace_back();
    c.name = "hero";
    c.bound_rob = 1;
    c.transform.visible = false;  // its visibility curve below 0.999
    object("obj", "OBJ_000", 5);
    auto* fade = new a3d::EventFilterFade();
    fade->mode = 1;
    fade->begin = 0;
    fade->end = 10;
    fade->active = true;
    scene_->events.emplace_back(fade);
    scene_->frame = 5;
    scene_->visible = false;
    scene_->debug_display = 1;
    prj::vecmath::Matrix4f at = a3d::identity_matrix();
    at.translate(1, 2, 3);
    scene_->matrix = at;
    EXPECT_EQ(disp(), (Calls{"axes at (1,2,3)", "label \"root:(invisible)\" at (1,2,3)", "active 1 0",
                             "axes at (1,2,3)", "label \"chara:hero(invisible)\" at (1,2,3)", "axes at (1,2,3)",
                             "label \"object:obj\" at (1,2,3)", "fade (0,0,0,0.5)"}));
    // A scene that is not enabled draws and changes nothing.
    a3d::handle_set_enable(handle_, false);
    EXPECT_EQ(disp(), Calls{});
}

TEST_F(A3dDisp, DebugLabelsOfAnIdentityScene)
{
    a3d::Point& p = scene_->points.emplace_back();
    p.name = "spot";
    p.transform.scale_value[0] = p.transform.scale_value[1] = p.transform.scale_value[2] = 1.0f;
    p.transform.trans_value[0] = 4;
    a3d::Chara& c = scene_->charas.emplace_back();
    c.name = "hero";
    c.transform.visible = true;
    c.transform.scale_value[0] = c.transform.scale_value[1] = c.transform.scale_value[2] = 1.0f;
    scene_->debug_display = 1;
    EXPECT_EQ(disp(), (Calls{"axes at (0,0,0)", "label \"root:\" at (0,0,0)", "axes at (4,0,0)",
                             "label \"point:spot\" at (4,0,0)", "axes at (0,0,0)", "label \"chara:hero\" at (0,0,0)"}));
}

TEST_F(A3dDisp, HiddenObjectsHideTheirSubtreeAndChildCyclesEnd)
{
    a3d::Object& a = object("a", "A_000", 1);
    a3d::Object& b = object("b", "B_000", 2, false);
    a3d::Object& c = object("c", "C_000", 3, false);
    a.children = {&b};
    b.children = {&c, &a};  // "child" names that lead back to the top
    c.children = {&b};
    b.transform.trans_value[1] = 1;
    c.transform.trans_value[1] = 1;
    EXPECT_EQ(entries(), (Calls{"entry 1", "entry 2", "entry 3"}));
    EXPECT_FLOAT_EQ(c.transform.matrix.m[7], 2.0f);  // composed down the hierarchy
    b.transform.visible = false;
    EXPECT_EQ(entries(), Calls{"entry 1"});
}

// Hierarchies that reach their objects over and over, from scene files: 16 objects each naming
// the next one twice (2^17 ways down), 8 each naming the other 7 (every order of them). A pass
// takes at most 16 steps (objects entered, children looked at) per object and object reference
// of the scene, so it enters a bounded share of those ways, in the order of the walk, and says
// once, naming the scene and its archive, that the rest is not drawn. A child named twice is
// drawn twice: what lies within the bound is drawn as the hierarchy says.
TEST_F(A3dDisp, HierarchiesThatReachTheirObjectsOverAndOverAreCutAtTheScenesSize)
{
    const struct {
        datagen::A3dObjectSceneIn scene;
        size_t elements;  // objects, top-level entries and child names
    } shapes[] = {
        {datagen::a3da_doubled_chain(16), 16 + 16 + 30},
        {datagen::a3da_full_web(8), 8 + 8 + 56},
    };
    for (const auto& shape : shapes) {
        a3d::Handle::release(handle_);
        put_category("CAT_A", {{"SCENE_A", datagen::a3da_object_scene(shape.scene)}});
        handle_ = load_handle("SCENE_A");
        scene_ = a3d::handle_scene(handle_);
        ASSERT_TRUE(scene_ && scene_->is_loaded());
        a3d::handle_set_enable(handle_, true);
        scene_->ctrl();
        output();
        const auto started = std::chrono::steady_clock::now();
        const Calls drawn = entries();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_LE(drawn.size(), 16 * shape.elements);
        EXPECT_GT(drawn.size(), shape.elements);  // the bound is spent on drawing
        EXPECT_LT(seconds, 0.5);
        EXPECT_EQ(output(),
                  "Error: a3d::Scene::disp: the object hierarchy reaches its objects more often than its size "
                  "allows; the rest is not drawn [rom/auth_3d/CAT_A.farc:SCENE_A.a3da]\n");
        // Every pass the same, said once.
        EXPECT_EQ(entries(), drawn);
        EXPECT_EQ(output(), "");
    }
    // Within the bound every way down is drawn, a child named twice twice.
    a3d::Handle::release(handle_);
    datagen::A3dObjectSceneIn small = datagen::a3da_doubled_chain(3);
    put_category("CAT_A", {{"SCENE_A", datagen::a3da_object_scene(small)}});
    handle_ = load_handle("SCENE_A");
    scene_ = a3d::handle_scene(handle_);
    ASSERT_TRUE(scene_ && scene_->is_loaded());
    a3d::handle_set_enable(handle_, true);
    scene_->ctrl();
    for (int32_t i = 0; i < 3; ++i) scene_->objects[size_t(i)].object_id = 10 + i;
    output();
    // o0 (o1 (o2, o2), o1 (o2, o2)), o1 (o2, o2), o2.
    EXPECT_EQ(entries(), (Calls{"entry 10", "entry 11", "entry 12", "entry 12", "entry 11", "entry 12", "entry 12",
                                "entry 11", "entry 12", "entry 12", "entry 12"}));
    EXPECT_EQ(output(), "");
}

// The whole way from a scene file: an object whose pattern follows a curve, and its child.
TEST_F(A3dDisp, ObjectsOfASceneFileDrawWhatTheLastStepEvaluated)
{
    a3d::Handle::release(handle_);
    A3daText text;
    text.line("curve.length", "1")
        .line("curve.0.name", "PAT")
        .line("curve.0.cv.type", "2")
        .line("curve.0.cv.max", "100")
        .line("curve.0.cv.key.length", "2")
        .line("curve.0.cv.key.0.type", "1")
        .line("curve.0.cv.key.0.data", "(0,0)")
        .line("curve.0.cv.key.1.type", "1")
        .line("curve.0.cv.key.1.data", "(100,100)");
    for (const char* o : {"object.0", "object.1"})
        for (const char* v : {".visibility", ".scale.x", ".scale.y", ".scale.z"})
            text.line(std::string(o) + v + ".type", "1").line(std::string(o) + v + ".value", "1");
    text.line("object.length", "2")
        .line("object.0.name", "top")
        .line("object.0.uid_name", "OBJ_A_000")
        .line("object.0.pat", "PAT")
        .line("object.0.child.length", "1")
        .line("object.0.child.0", "kid")
        .line("object.1.name", "kid")
        .line("object.1.uid_name", "KID_000")
        .line("object.1.trans.y.type", "1")
        .line("object.1.trans.y.value", "2")
        .line("object_list.length", "1")
        .line("object_list.0", "top");
    put_category("CAT_A", {{"SCENE_A", text.text()}});
    handle_ = load_handle("SCENE_A");
    scene_ = a3d::handle_scene(handle_);
    ASSERT_TRUE(scene_ && scene_->is_loaded());
    a3d::handle_set_enable(handle_, true);
    world_.objects = {{"OBJ_A_004", 44}};
    a3d::handle_set_frame(handle_, 4.4f);
    scene_->ctrl();
    // An object listed only as a child is never evaluated: it stays invisible and is skipped.
    EXPECT_EQ(entries(), (Calls{"entry 44"}));
    // Listed at the top too, it is evaluated and drawn (entered as -1: not in the database).
    scene_->object_list.push_back(&scene_->objects[1]);
    a3d::handle_set_frame(handle_, 4.6f);
    scene_->ctrl();
    world_.objects["OBJ_A_005"] = 45;
    EXPECT_EQ(entries(), (Calls{"entry 45", "entry -1", "entry -1"}));
    EXPECT_FLOAT_EQ(scene_->objects[1].transform.matrix.m[7], 2.0f);
}

}  // namespace
