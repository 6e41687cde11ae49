// The held item of a fighter display: placed at its hand bone, and left undrawn when the part
// that holds it has no skeleton or the bone has no matrix.
#include <gtest/gtest.h>

#include <memory>

#include "arcade/src/motion/bone_data.h"
#include "arcade/src/motion/skeleton.h"
#include "arcade/src/rob/rob_disp.h"
#include "fw/prj/vecmath/matrix4f.h"
#include "tests/motion/motion_root.h"

namespace {

using prj::vecmath::Matrix4f;

// Skeleton 0 names the two hand bones of a held item after the root and the body.
datagen::Bytes held_bone_data()
{
    std::vector<datagen::SkeletonIn> skeletons;
    for (const char* name : {"CMN", "CMN_A", "CMN_B", "CMN_C"}) {
        datagen::SkeletonIn s;
        s.name = name;
        s.blocks = {{0, "n_hara"}, {1, "kl_kosi", 0, 1}};
        s.positions = {0.0f, 1.0f, 0.0f, 0.0f, 0.1f, 0.0f};
        s.height = 1.0f;
        s.object_bones = {"n_hara", "kl_kosi"};
        s.nodes = {"n_root", "n_hara", "kl_te_r_wj", "kl_te_l_wj"};
        s.parents = {-1, 0, 1, 1};
        skeletons.push_back(s);
    }
    return datagen::bone_data_image(skeletons);
}

class RobDispHeldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root_ = std::make_unique<MotionRoot>();
        root_->put("rom/bone_data.bin", held_bone_data());
        started_ = root_->start();
        if (started_) {
            request_load_bone_data();
            MotionRoot::settle([] { return check_bone_data_loaded(); });
        }
    }
    static void TearDownTestSuite() { root_.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(started_);
        for (int i = 0; i < 4; ++i) {
            matrices_[i].set_identity();
            nodes_[i].matrix = nodes_[i].matrix_unscaled = &matrices_[i];
        }
        matrices_[2].set_element(1, 3, 1.5f);  // the right hand one unit and a half up
    }

    static inline std::unique_ptr<MotionRoot> root_;
    static inline bool started_ = false;
    Matrix4f matrices_[4];
    Node nodes_[4];
};

TEST_F(RobDispHeldTest, TheItemSitsAtItsHandUnlessTheBoneIsMissing)
{
    Matrix4f world;
    RobDisp d;
    d.set_skeleton(nodes_, 4, 4);
    d.set_item_part_ex(20, 0x50003, 0x50002);
    d.held_hand = 1;
    ASSERT_TRUE(d.held_item_matrix(&world));
    // The right hand's matrix times the hand's offset (0.082 along z, turned).
    EXPECT_NEAR(world.get_element(1, 3), 1.5f, 1e-5f);
    EXPECT_NEAR(world.get_element(2, 3), 0.082f, 1e-5f);

    // A bone without matrix: nothing is drawn.
    nodes_[2].matrix = nullptr;
    EXPECT_FALSE(d.held_item_matrix(&world));
    d.draw_held_item();
    // The item's own bone is not in this skeleton.
    d.held_hand = 0;
    EXPECT_FALSE(d.held_item_matrix(&world));

    // A holding part without skeleton nodes: nothing either.
    RobDisp bare;
    bare.set_item_part_ex(20, 0x50003, 0x50002);
    bare.held_hand = 2;
    EXPECT_EQ(bare.held_object, 0x50002);
    EXPECT_FALSE(bare.held_item_matrix(&world));
    bare.draw_held_item();
}

}  // namespace
