// Playback handles: generations, stale copies, the answers for bad handles and the setters.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/auth3d/a3d_root.h"
#include "tools/datagen/props_text.h"

namespace {

// Provides one small scene for checking the handle numbers and the functions that take them. A
// handle holds its slot in the low 16 bits and a generation above them, so reusing a slot makes
// older copies of its handle invalid. The scene starts at frame 2, runs at 30 fps and has two
// charas, which gives the getters values different from their answers for a bad handle.
class A3dHandle : public A3dTest {
protected:
    void SetUp() override
    {
        A3dTest::SetUp();
        put_category("CAT_A", {{"SCENE_A", props_fixture::text({"play_control.size=70", "play_control.begin=2",
                                                                 "play_control.fps=30", "chara.length=2",
                                                                 "chara.0.name=P1", "chara.1.name=P2"})}});
    }
};

TEST_F(A3dHandle, GenerationsNameTheSlotAndWrap)
{
    const a3d::Uid a = uid("SCENE_A");
    // Create and release in slot 0 until the generation wraps to 0: the handle 0 is valid,
    // and the next creation is generation 1 again.
    int32_t h = a3d::Handle::create(a);
    int32_t previous = h;
    bool wrapped = false;
    // The generation has 15 bits: after 0x7FFF0000 comes 0, which keeps handles from going
    // negative and meeting the -1 that means none. A full cycle is 32768 creations, so the bound
    // leaves one to spare, and the loop still ends if the wrap never comes.
    for (int i = 0; i < 32769 && !wrapped; ++i) {
        a3d::Handle::release(h);
        // Release takes the variable by reference and writes -1 into it.
        EXPECT_EQ(h, -1);
        h = a3d::Handle::create(a);
        // The freed slot 0 is taken again each time, so the difference between two handles is the
        // generation alone.
        ASSERT_EQ(h & 0xFFFF, 0);
        wrapped = h == 0;
        if (!wrapped) {
            EXPECT_EQ(h, previous + 0x10000);
        }
        previous = h;
    }
    ASSERT_TRUE(wrapped);
    // Code that holds handles must compare with -1 or ask handle_is_valid(); a test for zero would
    // reject this live one.
    EXPECT_TRUE(a3d::handle_is_valid(0));
    a3d::Handle::release(h);
    h = a3d::Handle::create(a);
    // Generation 1 in slot 0 is 1 << 16 = 65536.
    EXPECT_EQ(h, 65536);
    a3d::Handle::release(h);
}

TEST_F(A3dHandle, CopiesOfAReleasedHandleStayInvalid)
{
    int32_t h = a3d::Handle::create(uid("SCENE_A"));
    const int32_t copy = h;
    a3d::Handle::release(h);
    EXPECT_FALSE(a3d::handle_is_valid(copy));
    int32_t again = a3d::Handle::create(uid("SCENE_A"));
    // Both handles name the same slot, so the generation is all that keeps the old copy from
    // reaching the new scene.
    EXPECT_EQ(again & 0x7FFF, copy & 0x7FFF);
    EXPECT_FALSE(a3d::handle_is_valid(copy));
    output();
    // Releasing a stale copy names it bad; releasing -1 says nothing.
    int32_t stale = copy;
    a3d::Handle::release(stale);
    EXPECT_EQ(stale, -1);
    a3d::Handle::release(stale);
    EXPECT_EQ(output(), "Error: bad handle\n");
    // The refused release must not have freed the scene that now lives in that slot.
    EXPECT_TRUE(a3d::handle_is_valid(again));
    a3d::Handle::release(again);
}

TEST_F(A3dHandle, CreationRefusesUnknownUidsAndAFullTable)
{
    // The unknown name has already become -1 in the lookup, so the message shows -1 and not the
    // name.
    EXPECT_EQ(a3d::Handle::create(uid("SCENE_OFF")), -1);
    EXPECT_EQ(a3d::Handle::create(-5), -1);
    EXPECT_EQ(output(), "Error:a3d::Handle::create: -1 not found in auth_3d_db\n"
                        "Error:a3d::Handle::create: -5 not found in auth_3d_db\n");
    std::vector<int32_t> handles;
    // Takes every slot of the table, so the next creation has nowhere to go and must return -1
    // without disturbing the others.
    for (int i = 0; i < a3d::kSceneCount; ++i) handles.push_back(a3d::Handle::create(uid("SCENE_A")));
    for (int32_t h : handles) EXPECT_TRUE(a3d::handle_is_valid(h));
    EXPECT_EQ(a3d::Handle::create(uid("SCENE_A")), -1);
    EXPECT_EQ(output(), "Error:a3d::Handle::create: too many handle. (handle leak ?)\n");
    // By reference, as release writes -1 back through it. Leaving one out would keep an entry in
    // active_handles.
    for (int32_t& h : handles) a3d::Handle::release(h);
    EXPECT_TRUE(manager()->active_handles.empty());
}

TEST_F(A3dHandle, BadHandlesGiveNeutralAnswers)
{
    // One value for each way to be bad: -1 is no handle, 0x7FFF and 0x10060 name slots beyond the
    // table of 96 (0x60 is 96, the first one past it), and 0x10001 names slot 1, which is in range
    // but holds no such handle.
    for (int32_t bad : {-1, 0x7FFF, 0x10060, 0x10001}) {
        EXPECT_FALSE(a3d::handle_is_valid(bad));
        EXPECT_EQ(a3d::handle_get_uid(bad), -1);
        // Validity and uid can be asked of a bad handle without a message; the calls from here on
        // each log one.
        EXPECT_EQ(output(), "");
        // Loaded and ended both answer true, so a caller waiting for either does not wait forever
        // on a handle that is gone.
        EXPECT_TRUE(a3d::handle_is_loaded(bad));
        EXPECT_TRUE(a3d::handle_get_ended(bad));
        EXPECT_TRUE(a3d::handle_get_enable(bad));
        EXPECT_TRUE(a3d::handle_get_paused(bad));
        EXPECT_TRUE(a3d::handle_get_color_enable(bad));
        EXPECT_FALSE(a3d::handle_get_repeat(bad));
        EXPECT_EQ(a3d::handle_get_fps(bad), 60.0f);
        EXPECT_EQ(a3d::handle_get_alpha(bad), 1.0f);
        EXPECT_EQ(a3d::handle_get_fov_scale(bad), 1.0f);
        EXPECT_EQ(a3d::handle_get_chara_count(bad), -1);
        EXPECT_EQ(a3d::handle_get_object(bad, 0), nullptr);
        // The matrix of a bad handle is a real object filled with zeros and not null, so callers
        // may read through the pointer.
        EXPECT_EQ(a3d::handle_get_matrix(bad)->m[0], 0.0f);
        a3d::handle_set_enable(bad, true);
        const std::string out = output();
        size_t lines = 0;
        for (size_t at = out.find("Error: bad handle\n"); at != std::string::npos; at = out.find("Error: bad handle\n", at + 1))
            ++lines;
        // Twelve getters from handle_is_loaded to handle_get_matrix, plus the one setter, make 13
        // lines. Adding a call above changes this count.
        EXPECT_EQ(lines, 13u) << bad;
    }
}

TEST_F(A3dHandle, SettersAndElements)
{
    int32_t h = load_handle("SCENE_A");
    ASSERT_TRUE(a3d::handle_is_loaded(h));
    output();
    EXPECT_EQ(a3d::handle_get_first_frame(h), 2.0f);
    EXPECT_EQ(a3d::handle_get_fps(h), 30.0f);
    // The loop end starts out as the size, 70, and resetting it returns to that value and not to
    // the last one set.
    EXPECT_EQ(a3d::handle_get_loop_end(h), 70.0f);
    a3d::handle_set_loop_end(h, 5);
    a3d::handle_reset_loop_end(h);
    EXPECT_EQ(a3d::handle_get_loop_end(h), 70.0f);

    // Setting a colour also switches it on.
    a3d::handle_set_color(h, 0.1f, 0.2f, 0.3f);
    EXPECT_TRUE(a3d::handle_get_color_enable(h));
    a3d::handle_set_frame(h, 12);
    EXPECT_EQ(a3d::handle_get_frame(h), 0.0f);  // applied at the next update
    a3d::Scene* s = a3d::handle_scene(h);
    EXPECT_TRUE(s->frame_requested);
    EXPECT_EQ(s->request_frame, 12.0f);

    a3d::handle_set_object_flags(h, 7, 1);
    // The first flags given for an object stay, so the second call leaves 1 in place. An object
    // with no entry reads as 0.
    a3d::handle_set_object_flags(h, 7, 2);
    EXPECT_EQ(s->get_object_flags(7), 1u);
    EXPECT_EQ(s->get_object_flags(8), 0u);
    // Passes the scene its own list, so the setter has to cope with a source that is also its
    // target.
    a3d::handle_set_texture_changes(h, s->texture_changes);

    FixedRate rate(0.5f);
    a3d::handle_set_frame_rate(h, &rate);
    EXPECT_EQ(s->get_frame_rate(), 0.5f);
    // Null returns the scene to the system frame rate. The scene holds a pointer to the local
    // rate, so a rate must outlive its use by the scene.
    a3d::handle_set_frame_rate(h, nullptr);
    EXPECT_EQ(s->frame_rate, get_sys_frame_rate());

    EXPECT_EQ(a3d::handle_get_chara_count(h), 2);
    EXPECT_EQ(a3d::handle_find_chara(h, "P2"), 1);
    EXPECT_EQ(a3d::handle_find_chara(h, ""), -1);
    EXPECT_EQ(a3d::Scene::chara_get_name(h, 1)->name, "P2");
    EXPECT_EQ(a3d::Scene::chara_get_name(h, 2), nullptr);
    EXPECT_EQ(a3d::Scene::chara_get_name(h, -1), nullptr);
    EXPECT_EQ(output(), "Error: a3d::Scene::chara_get_name: bad param (2)\nError: a3d::Scene::chara_get_name: bad param (-1)\n");

    a3d::Scene::chara_bind_rob(h, 0, 1);
    EXPECT_EQ(s->charas[0].bound_rob, 1);
    // Fighters 0 and 1 can be bound and -1 unbinds. Beyond that range, or with a bad chara index,
    // the call logs and changes nothing, so the binding to 1 survives all three calls.
    a3d::Scene::chara_bind_rob(h, 0, 2);
    a3d::Scene::chara_bind_rob(h, 0, -2);
    a3d::Scene::chara_bind_rob(h, -1, 0);
    // Each named with the scene file, as a scene whose chara list was lost is.
    EXPECT_EQ(output(), "Error: a3d::Scene::chara_bind_rob: bad param (0, 2) [rom/auth_3d/CAT_A.farc:SCENE_A.a3da]\n"
                        "Error: a3d::Scene::chara_bind_rob: bad param (0, -2) [rom/auth_3d/CAT_A.farc:SCENE_A.a3da]\n"
                        "Error: a3d::Scene::chara_bind_rob: bad param (-1, 0) [rom/auth_3d/CAT_A.farc:SCENE_A.a3da]\n");
    EXPECT_EQ(s->charas[0].bound_rob, 1);
    a3d::Scene::chara_bind_rob(h, 0, -1);
    EXPECT_EQ(s->charas[0].bound_rob, -1);

    EXPECT_EQ(a3d::handle_get_voice_count(h), 0);
    EXPECT_EQ(a3d::handle_get_voice_name(h, 0), nullptr);
    EXPECT_EQ(a3d::handle_find_voice(h, "x"), -1);
    a3d::Handle::release(h);
}

}  // namespace
