// The module started on an empty root for the authored-scene player's tests, with the
// manager's database replaced per test and category archives put on request.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "arcade/src/auth3d/auth3d.h"
#include "tests/motion/motion_root.h"
#include "tools/datagen/auth3d_writers.h"

// A frame rate of its own, so that a step advances by a known amount.
class FixedRate : public FrameRateControl {
public:
    explicit FixedRate(float rate) : rate(rate) {}
    float get_rate() override { return rate; }
    float rate;
};

class A3dTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root_ = new MotionRoot;
        ASSERT_TRUE(root_->start());
        ASSERT_NE(a3d::get_manager(), nullptr);
    }
    static void TearDownTestSuite()
    {
        use_db("");
        delete root_;
        root_ = nullptr;
    }
    void SetUp() override
    {
        use_db(datagen::auth3d_db_text({"CAT_A", "CAT_B", "CAT_MISSING"},
                                       {{"SCENE_A", "CAT_A", 100.0f},
                                        {"SCENE_A2", "CAT_A", 50.0f},
                                        {"SCENE_B", "CAT_B", 10.0f},
                                        {"SCENE_GONE", "CAT_MISSING", 5.0f},
                                        {"SCENE_LOST", "NO_SUCH_CATEGORY", 5.0f},
                                        {"SCENE_OFF", "", 0.0f, false}}));
        // The start's own reads end first: a fatal data error a test provokes stops whatever is
        // in flight, and a boot read left failed would never load for the tests after it.
        settle();
        output();
    }

    static a3d::Auth3dManager* manager() { return a3d::get_manager(); }
    // Replaces the database and rebuilds the tables; every slot is free again.
    static void use_db(const std::string& text)
    {
        a3d::Auth3dManager* m = manager();
        if (!m) return;
        m->reset();
        m->db.load(text.data(), text.size());
        m->size_tables();
    }
    static void put_category(const std::string& name, const std::vector<std::pair<std::string, std::string>>& scenes)
    {
        root_->put("rom/auth_3d/" + name + ".farc", datagen::auth3d_category_archive(scenes));
    }
    static void settle() { BootModule::settle_files(); }
    static std::string output() { return MotionRoot::output(); }
    static a3d::Uid uid(const char* name) { return a3d::Auth3dManager::find_uid_by_name(name); }

    // A handle of the uid, requested and stepped until it has loaded (or `steps` have run).
    static int32_t load_handle(const char* name, int steps = 4)
    {
        int32_t h = a3d::Handle::create(uid(name));
        a3d::Auth3dManager::uid_load_req(h);
        for (int i = 0; i < steps && !a3d::handle_is_loaded(h); ++i) {
            settle();
            a3d::handle_scene(h)->ctrl();
        }
        return h;
    }

    static MotionRoot* root_;
};

inline MotionRoot* A3dTest::root_ = nullptr;
