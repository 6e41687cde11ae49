// The 2D layout player on a root the tests fill: a database of two sets (set 100 of index 0
// from "aet_a.bin", sprite set 900; set 200 of index 1 from "aet_b.bin") with the scenes
// 1000 to 1003 of the first and 2000 to 2001 of the second, the module started on it, the
// manager opened, and every sprite the objects put kept in order.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "arcade/src/aet/aet_mgr.h"
#include "arcade/src/aet/aet_object.h"
#include "tests/motion/motion_root.h"
#include "tools/datagen/aet_writers.h"

namespace aet_test {

constexpr uint32_t kSetA = 100;
constexpr uint32_t kSetB = 200;
constexpr uint32_t kSpriteSetA = 900;
// Database scene ids: 1000 + i is scene i of set A, 2000 + i scene i of set B.
constexpr int32_t kSceneA0 = 1000;
constexpr int32_t kSceneB0 = 2000;

inline datagen::Bytes test_db()
{
    std::vector<datagen::AetDbSceneIn> scenes;
    for (uint32_t i = 0; i < 4; ++i) scenes.push_back({1000 + i, "a" + std::to_string(i), i});
    for (uint32_t i = 0; i < 2; ++i) scenes.push_back({2000 + i, "b" + std::to_string(i), (1u << 16) | i});
    return datagen::aet_db_image({{kSetA, "AET_A", "aet_a.bin", 0, kSpriteSetA}, {kSetB, "AET_B", "aet_b.bin", 1, 901}},
                                 scenes);
}

// A video layer showing the sources of video `video`, over frames [start, end).
inline datagen::AetLayerIn video_layer(const std::string& name, int32_t video = 0, float start = 0.0f,
                                       float end = 60.0f)
{
    datagen::AetLayerIn l;
    l.name = name;
    l.start = start;
    l.end = end;
    l.item_type = 1;
    l.item = video;
    return l;
}

// A scene of one composition holding the layers, over the videos (by default one of sprite 7).
inline datagen::AetSceneIn scene_of(std::vector<datagen::AetLayerIn> layers,
                                    std::vector<datagen::AetVideoIn> videos = {datagen::AetVideoIn{
                                        255, 255, 255, 64, 32, 1.0f, {7}}})
{
    datagen::AetSceneIn s;
    s.comps.push_back({std::move(layers)});
    s.videos = std::move(videos);
    return s;
}

inline std::deque<SprArgs>& puts()
{
    static std::deque<SprArgs> kept;
    return kept;
}

inline SprArgs* keep_sprite(SprArgs& args)
{
    puts().push_back(args);
    return &puts().back();
}

// One frame of the manager: its control, display and second display steps.
inline void step()
{
    AetMgr* mgr = get_aet_mgr();
    mgr->ctrl();
    mgr->disp();
    mgr->disp2();
}

// Loads a set and polls it until it stops loading.
inline void load(uint32_t set_id)
{
    aet_load_set(set_id);
    MotionRoot::settle([&] { return aet_is_set_loading(set_id); });
}

class AetRoot {
public:
    void put_set(const char* file, const std::vector<datagen::AetSceneIn>& scenes,
                 datagen::AetSetPlaces* places = nullptr) const
    {
        root.put(std::string("rom/2d/") + file, datagen::aet_set_image(scenes, places));
    }
    void put_file(const char* file, const datagen::Bytes& bytes) const { root.put(std::string("rom/2d/") + file, bytes); }
    // Starts the module with the test database and opens the manager.
    bool start(const datagen::Bytes& db = test_db())
    {
        root.put("rom/2d/aet_db.bin", db);
        if (!root.start()) return false;
        aet_open();
        aet_set_sprite_put(keep_sprite);
        puts().clear();
        return get_aet_mgr() != nullptr;
    }
    ~AetRoot() { aet_set_sprite_put(nullptr); }

    MotionRoot root;
};

}  // namespace aet_test
