// Layout queries, scene and marker lookups, the function facade and the handles.
#include "arcade/src/aet/aet_obj_param.h"
#include "tests/aet/aet_root.h"

namespace {

using namespace aet_test;

// Checks the read side of the layout code and its owning handles against one small set. The
// fixture packs a scene whose layer names repeat within and across two compositions, loads it
// through the manager, and the tests then ask for layouts, frames, markers and names by scene id.
// Object and handle tests create objects in that same scene and look at the manager's object,
// pending list and set reference count directly. Freed objects stay queued until a control step,
// which these tests don't run, so the pending list shows what a handle gave up. The last test
// leaves the fixture out, to see the answers without a running manager.
class AetQuery : public ::testing::Test, protected AetRoot {
protected:
    // Set A scene 0: a nested composition (0) holding "dup" and "both", and the root (1) with
    // "both" at x 100, a composition layer over the nested one, and two "dup" video layers.
    void SetUp() override
    {
        datagen::AetLayerIn inner_dup = video_layer("dup");
        // The same-named layers get different x values (1 in the nested composition, 10 and 20 in
        // the root), so a recorded position tells which layer was taken.
        inner_dup.video->position_x = datagen::aet_value(1.0f);
        datagen::AetLayerIn inner_both = video_layer("both");
        inner_both.markers = {{3.0f, "inner"}};
        datagen::AetLayerIn both = video_layer("both");
        both.video->position_x = datagen::aet_value(100.0f);
        // The name "hit" occurs twice, so a lookup has to choose: it answers 12, while the name
        // list keeps both.
        both.markers = {{12.0f, "hit"}, {20.0f, "hit"}, {30.0f, "out"}};
        both.flags = 0;  // hidden layers are still recorded
        datagen::AetLayerIn nest;
        nest.name = "nest";
        nest.item_type = 3;
        // The item is the index of the composition this layer plays, here the first in the scene's
        // list.
        nest.item = 0;
        nest.start = 5.0f;
        datagen::AetLayerIn dup_first = video_layer("dup");
        dup_first.video->position_x = datagen::aet_value(10.0f);
        datagen::AetLayerIn dup_last = video_layer("dup");
        dup_last.video->position_x = datagen::aet_value(20.0f);
        dup_last.video->opacity = datagen::aet_value(0.25f);
        datagen::AetSceneIn s = scene_of({});
        s.name = "query";
        s.start = 2.0f;
        // The last composition is the root, so the nested one has to come before it.
        s.comps = {{{inner_dup, inner_both}}, {{both, nest, dup_first, dup_last}}};
        s.videos[0].red = 9;
        put_set("aet_a.bin", {s});
        ASSERT_TRUE(start());
        load(kSetA);
    }
};

TEST_F(AetQuery, ALayoutRecordsEachNameOnceAsTheWalkMeetsItFirst)
{
    AetLayoutMap layout;
    // The layers are 64 wide, so a width still at -1 afterwards proves the walk did not overwrite
    // the entry.
    layout["both"].width = -1.0f;  // an entry already there stays as it is
    // Frame 6 lies past the nested layer's start at 5, so the walk goes into both compositions.
    aet_get_layout(&layout, kSceneA0, nullptr, 0, 9, nullptr, 6.0f);
    ASSERT_EQ(layout.size(), 2u);
    const LayerStatus* dup = aet_layout_find(layout, "dup");
    ASSERT_NE(dup, nullptr);
    // The root's last "dup" comes first in the walk (last layer first).
    EXPECT_EQ(dup->position[0], 20.0f);
    EXPECT_EQ(dup->opacity, 0.25f);
    EXPECT_EQ(dup->width, 64.0f);
    EXPECT_EQ(dup->height, 32.0f);
    EXPECT_EQ(dup->red, 9);
    EXPECT_EQ(dup->screen_mode, 9);
    EXPECT_EQ(aet_layout_find(layout, "both")->width, -1.0f);
    // A composition layer is walked through but gets no entry of its own.
    EXPECT_EQ(aet_layout_find(layout, "nest"), nullptr);

    // Before the nested composition starts, only the root's layers are there; a hidden layer is
    // recorded too.
    AetLayoutMap early;
    aet_get_layout(&early, kSceneA0, nullptr, 0, 9, nullptr, 3.0f);
    ASSERT_NE(aet_layout_find(early, "both"), nullptr);
    EXPECT_EQ(aet_layout_find(early, "both")->position[0], 100.0f);

    // One layer from a start marker; an unknown marker records nothing.
    AetLayoutMap one;
    aet_get_layout(&one, kSceneA0, "both", 0, 9, "out", -1.0f);
    EXPECT_EQ(one.size(), 1u);
    AetLayoutMap none;
    aet_get_layout(&none, kSceneA0, "both", 0, 9, "nowhere", -1.0f);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(aet_layout_find(none, "both"), nullptr);
}

TEST_F(AetQuery, ScenesLayersAndMarkersAnswerTheirFramesAndNames)
{
    EXPECT_EQ(aet_get_scene_set_id(kSceneA0), kSetA);
    EXPECT_EQ(aet_get_scene_set_id(4242), 0xFFFFFFFFu);
    EXPECT_STREQ(aet_get_scene_name(kSceneA0), "query");
    EXPECT_EQ(aet_get_scene_start_frame(kSceneA0), 2.0f);
    // The end frame is exclusive: a scene that ends at 60 has 59 as its last frame.
    EXPECT_EQ(aet_get_scene_last_frame(kSceneA0), 59.0f);
    EXPECT_EQ(get_aet_mgr()->get_set(0)->get_scene_end(0), 60.0f);
    // The root composition's layer wins over the nested one of the same name.
    EXPECT_EQ(aet_get_marker_frame(kSceneA0, "both", "hit"), 12.0f);
    // The root's "both" hides the nested one completely: its marker "inner" at 3 is not found, and
    // the answer is the same 0 as for a missing layer.
    EXPECT_EQ(aet_get_marker_frame(kSceneA0, "both", "inner"), 0.0f);
    EXPECT_EQ(aet_get_layer_start_frame(kSceneA0, "nest"), 5.0f);
    EXPECT_EQ(aet_get_layer_last_frame(kSceneA0, "nest"), 59.0f);
    std::vector<std::string> names;
    aet_get_layer_names(&names, kSceneA0);
    // Names come in stored order, nested composition first and duplicates kept, unlike the layout
    // walk, which starts at the root's last layer.
    EXPECT_EQ(names, (std::vector<std::string>{"dup", "both", "both", "nest", "dup", "dup"}));
    names.clear();
    aet_get_marker_names(&names, kSceneA0, "both");
    EXPECT_EQ(names, (std::vector<std::string>{"hit", "hit", "out"}));
    // What is not there answers neutrally.
    EXPECT_EQ(aet_get_scene_name(4242), nullptr);
    EXPECT_EQ(aet_get_scene_last_frame(4242), 0.0f);
    EXPECT_EQ(aet_get_marker_frame(kSceneA0, "nowhere", "hit"), 0.0f);
    names.clear();
    aet_get_marker_names(&names, 4242, "both");
    EXPECT_TRUE(names.empty());
    // The fixture loaded the set once, so this is the last release and the scene's data goes with
    // it.
    aet_unload_set(kSetA);
    EXPECT_EQ(aet_get_scene_name(kSceneA0), nullptr);
    EXPECT_EQ(aet_get_scene_count(kSetA), 0u);
}

TEST_F(AetQuery, TheSimpleCreationTakesThePriorityBeforeTheFlags)
{
    const uint32_t id = aet_create_object_simple(kSceneA0, "both", 5, AET_HOLD, nullptr, nullptr);
    const AetObj* o = get_aet_mgr()->get_object(id);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->priority, 5);
    EXPECT_EQ(o->flags, AET_HOLD);
    EXPECT_TRUE(aet_get_object_visible(id));
    EXPECT_TRUE(aet_get_object_playing(id));
    aet_set_object_priority(id, 9);
    aet_set_object_alpha(id, 0.5f);
    // The colour's fourth component is the same alpha set just before, so 0.4 replaces 0.5.
    aet_set_object_color(id, 0.1f, 0.2f, 0.3f, 0.4f);
    aet_set_object_position(id, 1, 2, 3);
    aet_set_object_scale(id, 4, 5, 6);
    aet_set_object_rotation(id, 7, 8, 9);
    aet_set_object_visible(id, false);
    EXPECT_EQ(o->priority, 9);
    EXPECT_EQ(o->color[3], 0.4f);
    EXPECT_EQ(o->position[2], 3.0f);
    EXPECT_EQ(o->scale[0], 4.0f);
    EXPECT_EQ(o->rotation[1], 8.0f);
    EXPECT_FALSE(aet_get_object_visible(id));
}

TEST_F(AetQuery, HandlesOwnTheirObjects)
{
    AetHandle empty;
    // An empty handle answers -1, while the plain function answers 0 for an unknown id.
    EXPECT_EQ(empty.get_frame(), -1.0f);
    EXPECT_EQ(aet_get_object_frame(4242), 0.0f);
    EXPECT_TRUE(empty.wait_end(true));

    AetObjParam request;
    request.scene_id = kSceneA0;
    request.layer_name = "both";
    request.flags = AET_HOLD;
    request.sound_dir = "mine/";
    request.sound_port = 4;
    AetHandle handle;
    handle.create_from_param(request);
    ASSERT_TRUE(handle.is_valid());
    const AetObj* o = get_aet_mgr()->get_object(handle.get_id());
    // The handle puts its own sound directory and port on the object in place of the request's,
    // and leaves the caller's request unchanged.
    EXPECT_EQ(o->sound_dir, "rom/sound/voice/");
    EXPECT_EQ(o->sound_port, 2);
    EXPECT_EQ(request.sound_dir, "mine/");
    EXPECT_FALSE(handle.wait_end(true));
    // The last frame is 59: the first advance moves 58 to 59, and the second finds no frame left
    // and marks the held object as ended.
    handle.set_frame(58.0f);
    get_aet_mgr()->disp2();
    get_aet_mgr()->disp2();
    EXPECT_TRUE(handle.wait_end(false));
    EXPECT_TRUE(handle.is_valid());

    const uint32_t first = handle.get_id();
    // A handle that already holds an object ignores the id offered; otherwise its own object would
    // lose its owner.
    handle.adopt(999);
    EXPECT_EQ(handle.get_id(), first);
    // Replacing the object frees the old one.
    handle.create(kSceneA0, "dup", 7, 0, nullptr, nullptr);
    EXPECT_NE(handle.get_id(), first);
    EXPECT_EQ(get_aet_mgr()->pending.size(), 1u);
    // An object that is gone answers ended and is forgotten.
    aet_unload_set(kSetA);
    EXPECT_TRUE(handle.wait_end(false));
    EXPECT_FALSE(handle.is_valid());
    // Now empty, the handle takes the id as given, though no object has the number 5.
    handle.adopt(5);
    EXPECT_EQ(handle.get_id(), 5u);
}

TEST_F(AetQuery, ParamHandlesPlayAndSetHandlesHoldOneReferencePerLoad)
{
    AetParamHandle p;
    p.create();  // no scene: no object
    // A param handle marks "no object" with all bits set, not with the 0 that a refused creation
    // returns.
    EXPECT_EQ(p.id, 0xFFFFFFFFu);
    p.param.scene_id = kSceneA0;
    p.create();
    ASSERT_NE(p.id, 0xFFFFFFFFu);
    aet_set_object_play(p.id, false);
    AetParamHandle q;
    q.param.scene_id = kSceneA0;
    q.create();
    const uint32_t held = q.id;
    // Assignment copies the parameters but not the object, so one object never has two owners. The
    // target's old object is queued for deletion, and the source keeps its own.
    q = p;
    EXPECT_EQ(q.id, 0xFFFFFFFFu);
    EXPECT_EQ(q.param.scene_id, kSceneA0);
    EXPECT_EQ(get_aet_mgr()->pending.size(), 1u);
    EXPECT_EQ(get_aet_mgr()->pending.front()->first, held);

    AetSetHandle set;
    set.set(kSetA);
    EXPECT_EQ(set.sprite_set_id, kSpriteSetA);
    AetSet* slot = get_aet_mgr()->get_set(0);
    // The fixture already holds a reference, so the counts below are relative to this one.
    const int32_t refs = slot->refs;
    set.load();
    set.load();
    EXPECT_EQ(slot->refs, refs + 2);
    EXPECT_FALSE(set.is_loading());
    set.unload();
    EXPECT_EQ(slot->refs, refs + 1);
    EXPECT_EQ(set.set_id, kSetA);
    set.unload();  // not loaded any more: nothing
    EXPECT_EQ(slot->refs, refs + 1);
    set.load();
    // Resetting gives back the reference just taken, from two above the start to one, and also
    // forgets the set id, which unloading keeps.
    set.reset();
    EXPECT_EQ(slot->refs, refs + 1);
    EXPECT_EQ(set.set_id, 0xFFFFFFFFu);
}

TEST(AetQueryWithoutTask, ObjectsReadAsEndedWhileTheManagerDoesNotRun)
{
    AetRoot root;
    root.root.put("rom/2d/aet_db.bin", test_db());
    ASSERT_TRUE(root.root.start());
    ASSERT_NE(get_aet_mgr(), nullptr);
    // With the manager not running, ids read as ended, so a caller waiting for an end is not held
    // up. Under a running manager an erased object reads as not ended.
    EXPECT_TRUE(aet_get_object_end(1));
    EXPECT_TRUE(aet_get_object_end(0));
    EXPECT_FALSE(aet_get_object_visible(1));
    EXPECT_EQ(aet_get_object_frame(1), 0.0f);
}

}  // namespace
