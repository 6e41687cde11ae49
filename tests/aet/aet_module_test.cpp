// The 2D layout player in a module run: the data boot reads the database and opens the
// manager, and a task of the game loads a set and plays a looping layout, whose sprite reaches
// the sprite lists in every frame from the one that created it.
#include "arcade/src/aet/sprite.h"
#include "port/host_record.h"
#include "port/task.h"
#include "tests/aet/aet_root.h"

namespace {

using namespace aet_test;

class LayoutProbe : public Task {
public:
    bool init() override
    {
        aet_load_set(kSetA);
        return true;
    }
    bool ctrl() override
    {
        if (id == 0 && !aet_is_set_loading(kSetA) && aet_get_set_ready(kSetA)) {
            id = aet_create_object_simple(kSceneA0, nullptr, 7, AET_LOOP, nullptr, nullptr);
            created_at = frames;
        }
        ++frames;
        return false;
    }
    bool dest() override
    {
        aet_free_set_objects(kSetA);
        aet_unload_set(kSetA);
        return true;
    }
    uint32_t id = 0;
    int frames = 0;
    int created_at = -1;
};

TEST(AetModuleRun, ATasksLayoutPutsItsSpriteInEveryFrame)
{
    BootModule module;
    module.root().put("rom/2d/aet_db.bin", test_db());
    datagen::AetSceneIn scene = scene_of({video_layer("l", 0, 0.0f, 30.0f)});
    scene.end = 30.0f;
    module.root().put("rom/2d/aet_a.bin", datagen::aet_set_image({scene}));
    ASSERT_EQ(module.start(), 0);
    aet_set_sprite_put(keep_sprite);
    FrameRecord frame{};
    // The start-up frames open the manager.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(module.frame(&frame), 0);
    ASSERT_NE(get_aet_mgr(), nullptr);
    ASSERT_TRUE(is_task_alive(get_aet_mgr()));
    EXPECT_EQ(get_aet_mgr()->sets.size(), 2u);

    LayoutProbe probe;
    ASSERT_TRUE(start_task(&probe, "AET_PROBE"));
    std::vector<size_t> drawn;
    for (int i = 0; i < 100; ++i) {
        puts().clear();
        ASSERT_EQ(module.frame(&frame), 0);
        if (probe.id != 0) drawn.push_back(puts().size());
        for (const SprArgs& s : puts()) {
            EXPECT_EQ(s.layer, -1);  // the sprite manager's default layer
            EXPECT_EQ(s.id, 7);
        }
    }
    ASSERT_GT(probe.created_at, 0);
    EXPECT_EQ(drawn, std::vector<size_t>(drawn.size(), 1u));
    EXPECT_GT(drawn.size(), 60u);  // past the scene's end: the loop keeps it
    EXPECT_EQ(spr_get_draw_layer(), 0);
    kill_task(&probe);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(module.frame(&frame), 0);
    EXPECT_TRUE(get_aet_mgr()->objects.empty());
    aet_set_sprite_put(nullptr);
}

}  // namespace
