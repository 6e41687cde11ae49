// The motion player on the fighter skeleton of the bone database: the skeleton build and its
// checks, the block list, mirroring, root scaling, the overlay, pose blending, head tracking,
// limb retargeting and leg grounding, and a long play under every feature.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "arcade/src/motion/motion.h"
#include "arcade/src/stage/stage_task.h"
#include "port/debug_print.h"
#include "port/frame_timer.h"
#include "tests/motion/motion_root.h"
#include "tools/datagen/skeleton_writers.h"

namespace {

using datagen::kFighterMotionA;
using datagen::kFighterMotionB;
using datagen::kFighterMotionC;
constexpr float kPi = 3.1415927f;
constexpr float kDeg = kPi / 180.0f;

MotVec3 position(const MotMat4& m) { return MotVec3(m.m[3], m.m[7], m.m[11]); }

void expect_near(const MotVec3& a, const MotVec3& b, float eps = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

void set_root(Motion& m, float x, float y, float z)
{
    const float p[3] = {x, y, z};
    m.set_root_position(p);
}

bool finite(const MotMat4& m)
{
    for (float v : m.m)
        if (!std::isfinite(v)) return false;
    return true;
}

class MotionPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root_ = new MotionRoot;
        root_->put_sample_files();
        root_->put("rom/bone_data.bin", datagen::fighter_bone_data());
        root_->put("rom/mot_db.bin", datagen::fighter_mot_db());
        root_->put("rom/mot_fgt.bin", datagen::fighter_mot_file());
        ASSERT_TRUE(root_->start());
        request_load_bone_data();
        MotionRoot::settle([] { return check_bone_data_loaded(); });
        request_load_mot_file(datagen::kFighterMotionFile);
        MotionRoot::settle([] { return is_mot_file_busy(datagen::kFighterMotionFile); });
        MotionRoot::output();
    }
    static void TearDownTestSuite()
    {
        release_mot_file(datagen::kFighterMotionFile);
        release_bone_data();
        delete root_;
        root_ = nullptr;
    }
    void SetUp() override
    {
        MotionRoot::output();  // what an earlier test printed is not this one's
        ASSERT_NE(get_mot_data(kFighterMotionA), nullptr);
        ASSERT_NE(get_skeleton(3), nullptr);
    }

    // A player on skeleton 3 with table B of skeleton `b`, playing `motion` at `frame`.
    static std::unique_ptr<Motion> fighter(uint32_t b = 3, uint32_t motion = kFighterMotionA, float frame = 0.0f)
    {
        auto m = std::make_unique<Motion>();
        m->chara_id = 0;
        m->select_skeleton(b);
        m->set_motion(motion);
        m->set_frame(frame);
        return m;
    }
    static void pose(Motion& m, const MotMat4* root = nullptr)
    {
        m.evaluate();
        m.compute_matrices(root);
    }

    static inline MotionRoot* root_ = nullptr;
};

TEST_F(MotionPlayerTest, SkeletonOfOneBlockOfEachType)
{
    MotBase base;
    base.select_skeleton(5);
    // 7 blocks, 12 chain positions, 4 leaves, 11 main matrices, 15 nodes, 4 extra matrices.
    EXPECT_EQ(base.get_block_count(), 7u);
    EXPECT_EQ(base.get_chain_count(), 12u);
    EXPECT_EQ(base.get_leaf_count(), 4u);
    EXPECT_EQ(base.get_matrix_count(), 11u);
    EXPECT_EQ(base.node_count(), 15u);
    EXPECT_EQ(base.channel_output_count(), (4u + 7u) * 3u + 16u);
    ASSERT_NE(base.get_bone_matrix(10), nullptr);
    EXPECT_EQ(base.get_bone_matrix(11), nullptr);
    ASSERT_NE(base.get_extra_matrix(3), nullptr);
    EXPECT_EQ(base.get_extra_matrix(4), nullptr);
    EXPECT_TRUE(base.get_bone_matrix(10)->equals([] {
        MotMat4 m;
        m.set_identity();
        return m;
    }()));
    Block* b = base.blocks();
    Node* n = base.nodes();
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(b[i].type, i);
        EXPECT_EQ(b[i].index, i);
        EXPECT_EQ(b[i].values_ptr, &b[i].values);
    }
    // Matrices and nodes: type 4's block matrix belongs to its second node.
    EXPECT_EQ(b[4].node, &n[4]);
    EXPECT_EQ(n[5].matrix, base.get_bone_matrix(4));
    EXPECT_EQ(n[4].matrix, base.get_extra_matrix(0));
    EXPECT_EQ(n[6].matrix, base.get_extra_matrix(1));
    EXPECT_EQ(b[5].node, &n[7]);
    EXPECT_EQ(n[9].matrix, base.get_bone_matrix(7));
    EXPECT_EQ(n[10].matrix, base.get_extra_matrix(2));
    EXPECT_EQ(n[14].matrix, base.get_extra_matrix(3));
    // Rest positions and bone lengths from the chain positions (table A of skeleton 3).
    const Unaligned<float>* a = get_skeleton_positions(3);
    const Unaligned<float>* own = get_skeleton_positions(5);
    EXPECT_EQ(b[4].rest[0].x, a[12]);
    EXPECT_EQ(b[4].bone_length[0], a[15]);
    EXPECT_EQ(b[4].bone_length[1], own[15]);
    EXPECT_EQ(b[5].bone_length[3], own[24]);
    // Leaves of types 3 to 6 only; a parent, pole or partner out of range counts as none.
    EXPECT_EQ(b[2].leaf[0], nullptr);
    EXPECT_NE(b[3].leaf[1], nullptr);
    EXPECT_EQ(b[0].parent_matrix, nullptr);
    EXPECT_EQ(b[1].parent_matrix, nullptr);
    EXPECT_EQ(b[2].parent_matrix, base.get_bone_matrix(0));
    EXPECT_EQ(b[2].mirror, kNoMirrorPartner);
    EXPECT_EQ(b[5].target, base.get_bone_matrix(1));
    EXPECT_EQ(b[6].target, nullptr);
    // Node tables of ten entries: parents out of range and nodes past the tables have none.
    EXPECT_EQ(n[0].parent, nullptr);
    EXPECT_EQ(n[1].parent, &n[0]);
    EXPECT_EQ(n[2].parent, nullptr);
    EXPECT_EQ(n[4].parent, nullptr);
    EXPECT_EQ(n[9].parent, &n[7]);
    EXPECT_STREQ(n[9].name, "n9");
    EXPECT_EQ(n[10].name, nullptr);
    EXPECT_EQ(n[10].parent, nullptr);
    EXPECT_EQ(n[10].matrix_unscaled, n[10].matrix);
    EXPECT_EQ(n[3].transform.translation, MotVec3(128.0f, 256.0f, 512.0f));
    EXPECT_EQ(n[3].transform.rotation, MotVec3(16.0f, 256.0f, 65536.0f));
    // The build passed its six checks.
    EXPECT_EQ(MotionRoot::output().find("prj_trap"), std::string::npos);
}

// The block debug drawing labels the blocks of the motion's block list with their global and
// local positions; a debug option above 1 draws nothing.
TEST_F(MotionPlayerTest, BlockDebugDrawingFollowsTheOption)
{
    std::unique_ptr<Motion> m = fighter();
    m->compute_matrices(nullptr);
    debug_print_init();
    const uint32_t saved = get_mot_debug_draw_option();
    size_t labelled[2] = {};
    for (uint32_t option : {1u, 2u}) {
        set_mot_debug_draw_option(option);
        dprint_clear();
        m->draw_blocks_debug();
        for (const DprintElement& e : get_dprint_state()->elements)
            if (std::strncmp(e.text, "gbl:", 4) == 0) ++labelled[option - 1];
    }
    EXPECT_GT(labelled[0], 100u);  // the fighter has 141 blocks
    EXPECT_EQ(labelled[1], 0u);
    set_mot_debug_draw_option(saved);
    debug_print_term();
}

TEST_F(MotionPlayerTest, SkeletonsTheDatabaseLacks)
{
    MotBase base;
    // Skeleton 1 has one block, but skeleton 5 cannot give table B for a fighter's block list.
    Motion m;
    m.set_skeleton(3, 5);
    EXPECT_EQ(m.get_bone_matrix(0), nullptr);
    EXPECT_NE(MotionRoot::output().find("MotBase: no skeleton 3"), std::string::npos);
    base.select_skeleton(40);
    EXPECT_EQ(base.get_bone_matrix(0), nullptr);
    // Without a skeleton nothing is evaluated or computed.
    m.set_motion(kFighterMotionA);
    m.evaluate();
    m.compute_matrices(nullptr);
    m.apply_chara_adjust();
    m.ground_legs(nullptr);
    float root[3] = {1, 1, 1};
    m.get_root_position(root);
    EXPECT_EQ(root[0], 0.0f);
    MotionRoot::output();
}

TEST_F(MotionPlayerTest, BuildChecksReportAListOtherThanTheCountedOne)
{
    MotBase base;
    MotionRoot::output();
    ASSERT_TRUE(base.alloc_skeleton(get_skeleton_blocks(5)));
    base.build_skeleton(get_skeleton_blocks(3), get_skeleton_positions(3), get_skeleton_positions(3));
    const std::string out = MotionRoot::output();
    size_t at = 0;
    for (const char* message : {"LeafPos mismatch", "ChainPos mismatch", "Matrix mismatch", "node mismatch",
                                "mat2 mismatch mat2_cnt=2  node=15 mat_max=11"}) {
        at = out.find(message, at);
        EXPECT_NE(at, std::string::npos) << message;
    }
    EXPECT_EQ(out.find("Block mismatch"), std::string::npos);
}

TEST_F(MotionPlayerTest, SkeletonTooLargeForTheHeapStaysEmpty)
{
    Motion m;
    m.set_skeleton(6, 6);
    EXPECT_EQ(m.get_bone_matrix(0), nullptr);
    EXPECT_EQ(m.node_count(), 0u);
    EXPECT_NE(MotionRoot::output().find("MotBase: no memory for a skeleton of 40000 blocks\n"), std::string::npos);
    // The heap is whole again: the fighter skeleton still fits.
    m.select_skeleton(3);
    EXPECT_NE(m.get_bone_matrix(0), nullptr);
}

TEST_F(MotionPlayerTest, BlockListFollowsTheBoneList)
{
    auto m = fighter();
    ASSERT_EQ(m->get_block_list().size(), size_t(datagen::kFighterBlocks));
    EXPECT_EQ(m->get_block_list()[140], 140);
    // A name past the table and two names of no block: the next entry stands in once, the
    // list ends at the second miss.
    m->set_motion(kFighterMotionC);
    const MotionArray<uint16_t>& list = m->get_block_list();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], 0);
    EXPECT_EQ(list[1], 1);
    EXPECT_EQ(list[2], 2);
    // A bone list that the channel count would read past its file's end stops there: the one
    // entry, the file's padding (entry 0), then nothing.
    m->set_motion(datagen::kFighterMotionD);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list[1], 0);
    // A rebuilt skeleton drops the entries it lacks.
    m->set_motion(kFighterMotionA);
    m->set_skeleton(5, 5);
    EXPECT_EQ(m->get_block_list().size(), 7u);
}

// The loaders join each motion's bone list to the fighters' skeleton before it plays, and no list
// refuses its file: an entry past the database's bone names or past the file is no block (motion
// C's bone 9999; motion D's one entry, then the file's padding, where the channel count would
// read past the file's end), and channels past the player's channel records are not bound
// (motion A's 451 channels on skeleton ONE's 19 records, 461 channels on the fighter's 460).
// Played frame after frame, each stays inside its data and gives finite matrices.
TEST_F(MotionPlayerTest, BoneListsAndChannelsPastTheirTablesPlay)
{
    EXPECT_EQ(BootModule::take_data_error(), "");
    auto play = [](Motion& m, float frames) {
        for (int f = 0; f < 120; ++f) {
            m.set_frame(std::fmod(float(f), frames));
            pose(m);
            ASSERT_TRUE(finite(*m.get_bone_matrix(0))) << f;
        }
    };
    for (const auto& [motion, skeleton] : std::vector<std::pair<uint32_t, uint8_t>>{
             {kFighterMotionC, 3}, {datagen::kFighterMotionD, 3}, {kFighterMotionA, 1}}) {
        SCOPED_TRACE(motion);
        Motion m;
        m.chara_id = 0;
        m.set_skeleton(skeleton, skeleton);
        m.set_motion(motion);
        ASSERT_NE(m.get_bone_matrix(0), nullptr);
        ASSERT_NE(m.get_motion_record(), nullptr);
        play(m, 10.0f);
    }
    MotionRoot::output();

    // 461 constant channels over every block of the fighter and two names of no block, as a
    // loaded file holds them.
    const uint16_t no_block = datagen::kFighterBlocks;
    std::vector<uint16_t> bones;
    for (uint16_t b = 0; b < datagen::kFighterBlocks; ++b) bones.push_back(b);
    bones.push_back(no_block);
    bones.push_back(no_block + 1);
    const datagen::Bytes key = datagen::key_data_image(
        10, std::vector<datagen::FcurveChannelIn>(461, datagen::FcurveChannelIn{1, 0.25f, {}}), false);
    std::vector<uint32_t> image((sizeof(MotData) + key.size() + 2 * bones.size() + 3) / 4);
    auto* bytes = reinterpret_cast<uint8_t*>(image.data());
    std::memcpy(bytes + sizeof(MotData), key.data(), key.size());
    std::memcpy(bytes + sizeof(MotData) + key.size(), bones.data(), 2 * bones.size());
    auto* record = reinterpret_cast<MotData*>(bytes);
    record->key_data = int32_t(sizeof(MotData));
    record->bone_list = int32_t(sizeof(MotData) + key.size() - offsetof(MotData, bone_list));
    auto m = fighter();
    ASSERT_EQ(m->channel_output_count(), 460u);
    m->set_motion_data(get_mot_key_data(record));
    m->build_block_list(record, bones.size());
    EXPECT_EQ(m->get_block_list().size(), size_t(datagen::kFighterBlocks));
    play(*m, 10.0f);
}

// A motion whose list stops before the blocks that follow leaves those blocks at the zero
// matrices they were made with, and the blocks under them have no inverse and no aim: played
// frame after frame, the block evaluation reports that at most once, and the blocks the motion
// reaches play their channels.
TEST_F(MotionPlayerTest, BlocksNoChannelReachesReportTheirZeroMatricesOnce)
{
    // A database loaded afresh: what an earlier test reported is not this one's.
    release_bone_data();
    request_load_bone_data();
    MotionRoot::settle([] { return check_bone_data_loaded(); });
    auto m = fighter(3, kFighterMotionC);
    ASSERT_EQ(m->get_block_list().size(), 3u);
    MotionRoot::output();
    for (int f = 0; f < 30; ++f) {
        m->set_frame(float(f % 10));
        pose(*m);
    }
    const std::string out = MotionRoot::output();
    size_t reports = 0;
    for (size_t at = out.find("** ASSERT:"); at != std::string::npos; at = out.find("** ASSERT:", at + 1)) ++reports;
    EXPECT_EQ(reports, 2u) << out;  // a matrix of no inverse, an aim of no length
    EXPECT_TRUE(finite(*m->get_bone_matrix(1)));
    EXPECT_EQ(m->get_bone_matrix(20)->m[15], 0.0f);
}

// A player binds a motion to the blocks of its skeleton as the bone database names them now:
// after a change of skeleton, a released database or a loaded one, as a new player would.
TEST_F(MotionPlayerTest, BlockListFollowsSkeletonAndDatabaseChanges)
{
    auto list_of = [](Motion& m) {
        const MotionArray<uint16_t>& list = m.get_block_list();
        return std::vector<uint16_t>(list.data(), list.data() + list.size());
    };
    auto m = fighter();
    const std::vector<uint16_t> whole = list_of(*m);
    ASSERT_EQ(whole.size(), size_t(datagen::kFighterBlocks));
    m->set_skeleton(5, 5);
    m->set_motion(kFighterMotionA);
    Motion fresh;
    fresh.set_skeleton(5, 5);
    fresh.set_motion(kFighterMotionA);
    EXPECT_EQ(list_of(*m), list_of(fresh));
    EXPECT_NE(list_of(*m), whole);
    m->set_skeleton(3, 3);
    m->set_motion(kFighterMotionA);
    EXPECT_EQ(list_of(*m), whole);
    release_bone_data();
    m->set_motion(kFighterMotionA);
    EXPECT_TRUE(list_of(*m).empty());
    request_load_bone_data();
    MotionRoot::settle([] { return check_bone_data_loaded(); });
    m->set_motion(kFighterMotionA);
    EXPECT_EQ(list_of(*m), whole);
    MotionRoot::output();
}

TEST_F(MotionPlayerTest, SetMotionErrorsKeepTheBoundMotion)
{
    auto m = fighter();
    const MotData* bound = m->get_motion_record();
    m->set_blend_in(5.0f);
    m->set_motion(0xFFFFFFFFu);
    EXPECT_EQ(MotionRoot::output(), "ERROR : illegal mot_num.(-1)\n");
    m->set_blend_in(5.0f);
    m->set_motion(0x777);
    EXPECT_NE(MotionRoot::output().find("ERROR : 00000777((null)/(null)) : not on memory.\n"), std::string::npos);
    EXPECT_EQ(BootModule::take_data_error(), "");
    EXPECT_EQ(m->get_motion_record(), bound);
    EXPECT_EQ(m->get_blend_in(), 0.0f);
    EXPECT_EQ(m->get_blend_out_target(), kNoBlendTarget);
    // No key data: the main matrices go back to identity, frame and position set stay.
    m->set_frame(7.0f);
    pose(*m);
    m->set_motion_data(nullptr);
    EXPECT_EQ(m->get_frame(), 7.0f);
    MotMat4 id;
    id.set_identity();
    EXPECT_TRUE(m->get_bone_matrix(30)->equals(id));
}

TEST_F(MotionPlayerTest, MirrorTable)
{
    auto m = fighter();
    Block* b = m->blocks();
    // A leaf triple for the chain blocks, then the three values.
    const float channels[6] = {0.1f, 0.2f, 0.3f, 0.5f, 0.25f, -0.75f};
    const double pi = 3.141592653589793;
    const struct {
        int block, partner;
        MotVec3 out;
    } rows[] = {
        {4, 4, MotVec3(0.5f, 0.25f, -0.75f)},
        {5, 5, MotVec3(-0.5f, -0.25f, -0.75f)},
        {9, 9, MotVec3(0.5f, float(-0.25 - 2 * pi), 0.75f)},
        {67, 94, MotVec3(float(pi - 0.5), -0.25f, -0.75f)},
        {97, 70, MotVec3(float(-0.5 - pi), -0.25f, 0.75f)},
        {72, 99, MotVec3(-0.5f, -0.25f, -0.75f)},
        {20, 20, MotVec3(0.5f, -0.25f, 0.75f)},
        {12, 13, MotVec3(0.5f, -0.25f, 0.75f)},
        {15, 15, MotVec3(-0.5f, 0.25f, -0.75f)},  // type 2, whatever its index
        {66, 66, MotVec3(0.5f, 0.25f, -0.75f)},   // code-driven: not mirrored
    };
    m->set_flag2(1);
    for (const auto& r : rows) {
        b[r.partner].values.set(9.0f, 9.0f, 9.0f);
        m->apply_block_channels(b[r.block], b[r.block].type >= 3 ? channels : channels + 3, 1);
        const int target = r.block == 66 ? r.block : r.partner;
        expect_near(b[target].values, r.out);
    }
    // A chain's leaf goes to its partner with x negated.
    expect_near(*b[70].leaf[1], MotVec3(-0.1f, 0.2f, 0.3f));
    // Bits 1 and 4 together cancel: not mirrored.
    m->set_flag10(1);
    EXPECT_FALSE(m->is_mirrored());
    m->apply_block_channels(b[70], channels, 1);
    expect_near(*b[70].leaf[1], MotVec3(0.1f, 0.2f, 0.3f));
    m->apply_block_channels(b[67], channels + 3, 1);
    expect_near(b[67].values, MotVec3(0.5f, 0.25f, -0.75f));
}

TEST_F(MotionPlayerTest, MirroredPoseIsTheReflection)
{
    auto plain = fighter(3, kFighterMotionA, 12.0f);
    auto mirror = fighter(3, kFighterMotionA, 12.0f);
    mirror->set_flag2(1);
    pose(*plain);
    pose(*mirror);
    float a[3], b[3];
    plain->get_root_position(a);
    mirror->get_root_position(b);
    EXPECT_NEAR(a[0], -b[0], 1e-5f);
    EXPECT_NEAR(a[1], b[1], 1e-5f);
    // The feet trade places across the x = 0 plane.
    MotMat4 left, right;
    plain->get_node_matrix(124, &left);
    mirror->get_node_matrix(128, &right);
    EXPECT_NEAR(position(left).x, -position(right).x, 1e-4f);
    EXPECT_NEAR(position(left).y, position(right).y, 1e-4f);
}

TEST_F(MotionPlayerTest, BodyRatiosAndRootScaling)
{
    auto m = fighter(4);
    m->compute_body_ratios();
    const float leg_a = 0.05f + 0.42f + 0.4f;
    const float leg_b = 1.1f * leg_a + 0.05f;
    EXPECT_NEAR(m->get_leg_ratio(), leg_b / leg_a, 1e-5f);
    EXPECT_EQ(m->get_vertical_scale(), m->get_leg_ratio());
    EXPECT_NEAR(m->get_upper_ratio(), 1.1f, 1e-5f);
    EXPECT_NEAR(m->get_arm_ratio(), 1.1f, 1e-5f);
    EXPECT_NEAR(m->get_param_a(), (leg_b + 1.1f * 0.65f) / (leg_a + 0.65f), 1e-5f);
    // Position set 0 with both scales at the leg ratio: only the height is scaled.
    ASSERT_EQ(m->get_position_set(), 0);
    m->set_scale_centre(0.0f, 0.5f, 0.0f);
    const float leg = m->get_leg_ratio();
    set_root(*m, 0.2f, 1.5f, 0.4f);
    m->adjust_root();
    float out[3];
    m->get_root_position(out);
    EXPECT_NEAR(out[0], 0.2f, 1e-6f);
    EXPECT_NEAR(out[1], (1.5f - 0.5f) * leg + 0.5f, 1e-5f);
    m->set_horizontal_scale(2.0f);
    set_root(*m, 0.2f, 1.5f, 0.4f);
    m->adjust_root();
    m->get_root_position(out);
    EXPECT_NEAR(out[0], 0.4f, 1e-6f);
    EXPECT_NEAR(out[2], 0.8f, 1e-6f);
    // Position set 1: scales equal to the leg ratio leave the root as it is; others scale by
    // their share of it.
    m->set_motion(kFighterMotionB);
    ASSERT_EQ(m->get_position_set(), 1);
    m->set_horizontal_scale(leg);
    set_root(*m, 0.2f, 1.5f, 0.4f);
    m->adjust_root();
    m->get_root_position(out);
    EXPECT_EQ(out[1], 1.5f);
    EXPECT_EQ(out[0], 0.2f);
    m->set_vertical_scale(leg * 2.0f);
    set_root(*m, 0.2f, 1.5f, 0.4f);
    m->adjust_root();
    m->get_root_position(out);
    EXPECT_NEAR(out[1], 2.5f, 1e-5f);
    // With flag bit 2 the root leaves the pose; the scaled position keeps it.
    m->set_flag4(1);
    m->adjust_root();
    m->get_root_position(out);
    EXPECT_EQ(out[1], 0.0f);
    m->get_scaled_root_position(out);
    EXPECT_NEAR(out[1], 4.5f, 1e-5f);
}

TEST_F(MotionPlayerTest, ZeroMeasuresDivideByNothing)
{
    // Measured against a body of no size, every ratio keeps 1.
    Motion zero_a;
    zero_a.set_skeleton(7, 3);
    zero_a.compute_body_ratios();
    EXPECT_EQ(zero_a.get_leg_ratio(), 1.0f);
    EXPECT_EQ(zero_a.get_upper_ratio(), 1.0f);
    EXPECT_EQ(zero_a.get_arm_ratio(), 1.0f);
    EXPECT_EQ(zero_a.get_param_a(), 1.0f);
    // A body of no size against the standard one: a leg ratio of 0 leaves the root unscaled.
    auto m = fighter(7, kFighterMotionB);
    m->compute_body_ratios();
    EXPECT_EQ(m->get_leg_ratio(), 0.0f);
    set_root(*m, 0.2f, 1.5f, 0.4f);
    m->adjust_root();
    float out[3];
    m->get_root_position(out);
    EXPECT_EQ(out[0], 0.2f);
    EXPECT_EQ(out[1], 1.5f);
    EXPECT_EQ(out[2], 0.4f);
    pose(*m);
    for (uint32_t i = 0; m->get_bone_matrix(i); ++i) ASSERT_TRUE(finite(*m->get_bone_matrix(i))) << i;
}

TEST_F(MotionPlayerTest, OverlayOnlyOnBlocks12To65)
{
    auto main = fighter(3, kFighterMotionA, 6.0f);
    auto over = fighter(3, kFighterMotionB, 10.0f);
    over->evaluate();
    main->evaluate();
    std::vector<MotVec3> plain;
    for (int i = 0; i < datagen::kFighterBlocks; ++i) plain.push_back(main->blocks()[i].values);
    main->set_sub_frame(10.0f);  // no overlay yet: ignored
    main->set_sub_motion(kFighterMotionB);
    main->set_sub_frame(10.0f);
    main->evaluate();
    for (int i = 0; i < datagen::kFighterBlocks; ++i) {
        const MotVec3& want = (i >= 12 && i <= 65) ? over->blocks()[i].values : plain[size_t(i)];
        EXPECT_EQ(main->blocks()[i].values, want) << i;
    }
    main->set_sub_motion(0xFFFFFFFFu);
    main->evaluate();
    EXPECT_EQ(main->blocks()[35].values, plain[35]);
}

TEST_F(MotionPlayerTest, BlendWeightsAndSlots)
{
    Motion m;
    const struct {
        float in_len, out_len, start, frame;
        uint32_t target;
        bool mirrored;
        std::vector<float> weights;  // per update; negative: inactive
        int32_t slot;
    } cases[] = {
        {3, 0, 0, 0, 21, false, {0.75f, 0.5f, 0.25f, -1}, 0},
        {0, 0, 0, 0, 21, false, {-1, -1}, 21},
        {0, 2, 5, 5, 4, false, {1.0f / 3, 2.0f / 3, -1}, 4},
        {0, 2, 5, 4, 4, false, {-1, -1}, 21},
        {0, 2, 0, 0, 4, true, {1.0f / 3, 2.0f / 3, -1}, 5},
        {0, 2, 0, 0, 20, true, {-1}, 21},  // slot 21 lies past the slots: off
    };
    for (const auto& c : cases) {
        m.set_frame(c.frame);
        m.set_blend_in(c.in_len);
        m.set_blend_out(c.out_len, c.start, c.target);
        m.set_flag2(c.mirrored ? 1 : 0);
        for (size_t i = 0; i < c.weights.size(); ++i) {
            m.update_blend();
            const PoseBlendState& st = m.get_blend_state();
            if (c.weights[i] < 0) {
                EXPECT_EQ(st.active, 0) << c.target << " update " << i;
                EXPECT_EQ(st.slot, 21);
                continue;
            }
            EXPECT_EQ(st.active, 1);
            EXPECT_NEAR(st.weight, c.weights[i], 1e-6f) << c.target << " update " << i;
            EXPECT_EQ(st.slot, c.slot);
        }
    }
    // The turn: the blend-in turn backwards, the blend-out turn forwards, about Y.
    m.set_flag2(0);
    m.set_blend_in(2.0f);
    m.set_blend_in_turn(0.5f);
    m.update_blend();
    MotMat4 turn;
    turn.set_identity();
    turn.rotate_y(-0.5f);
    EXPECT_TRUE(m.get_blend_state().turn.equals(turn));
    m.set_blend_in(0.0f);
    m.set_blend_out(0.0f, 0.0f, kNoBlendTarget);
    m.update_blend();
    EXPECT_EQ(m.get_blend_state().active, 0);
    turn.set_identity();
    EXPECT_TRUE(m.get_blend_state().turn.equals(turn));
}

TEST_F(MotionPlayerTest, BlendInFadesFromTheStoredPose)
{
    auto m = fighter();
    pose(*m);
    set_root(*m, 0.0f, 1.0f, 0.0f);
    m->store_prev_pose();
    set_root(*m, 0.0f, 2.0f, 0.0f);
    m->set_blend_in(3.0f);
    m->update_blend();
    m->apply_blend();
    float out[3];
    m->get_root_position(out);
    EXPECT_NEAR(out[1], 0.25f * 2.0f + 0.75f * 1.0f, 1e-6f);
    // With the lock the height is left out, but the turn still reaches the root's slot pose.
    set_root(*m, 0.0f, 2.0f, 0.0f);
    m->set_blend_lock_in(1);
    m->set_blend_in(3.0f);
    m->set_blend_in_turn(1.0f);
    Block& root = m->blocks()[0];
    const MotMat4 before = root.local[0];
    m->update_blend();
    m->apply_blend();
    m->get_root_position(out);
    EXPECT_EQ(out[1], 2.0f);
    EXPECT_FALSE(root.local[0].epsilon_equals(before, 1e-3f));
    // Halfway through a blend-out of length 1, a block turning about x alone shows the mean
    // of its angle in the stored pose and in the live one.
    auto n = fighter(3, kFighterMotionA, 20.0f);
    pose(*n);
    const float x20 = n->blocks()[7].values.x;
    n->save_pose_slot(7);
    n->set_frame(40.0f);
    n->evaluate();
    const float x40 = n->blocks()[7].values.x;
    ASSERT_NE(x20, x40);
    n->set_blend_out(1.0f, 0.0f, 7);
    n->compute_matrices(nullptr);
    EXPECT_EQ(n->get_blend_weight(), 0.5f);
    EXPECT_NEAR(n->blocks()[7].node->transform.rotation.x, (x20 + x40) / 2.0f, 1e-5f);
    n->save_pose_slot(21);  // no such slot: ignored
}

// A run of pose saves leaves every slot and pose as the same steps without it: slot 0 gets the
// pose a motion set after a save found, also when it is blended from in the run, when the slot
// it was saved to is saved again, when slot 0 is saved again, and whether the run ends on a
// save or on a motion set.
TEST_F(MotionPlayerTest, RunOfPoseSavesStoresWhatEachSaveWould)
{
    auto slots_equal = [](Motion& a, Motion& b) {
        for (uint32_t i = 0; i < a.get_block_count(); ++i) {
            const Block& x = a.blocks()[i];
            const Block& y = b.blocks()[i];
            if (std::memcmp(x.slot_pos, y.slot_pos, sizeof(x.slot_pos)) != 0 ||
                std::memcmp(x.slot_local, y.slot_local, sizeof(x.slot_local)) != 0 ||
                std::memcmp(x.local, y.local, sizeof(x.local)) != 0)
                return false;
        }
        return true;
    };
    // Each step: the motion and frame set, a blend-in (0 for none), then the slot saved to.
    const struct {
        uint32_t motion;
        float frame, blend_in;
        uint32_t slot;
    } steps[] = {
        {kFighterMotionA, 0.0f, 0.0f, 1},  {kFighterMotionB, 10.0f, 0.0f, 2}, {kFighterMotionA, 20.0f, 3.0f, 3},
        {kFighterMotionB, 5.0f, 0.0f, 3},  {kFighterMotionA, 30.0f, 0.0f, 0}, {kFighterMotionB, 15.0f, 0.0f, 4},
        {kFighterMotionA, 40.0f, 0.0f, 4},
    };
    for (const bool motion_last : {false, true}) {
        auto plain = fighter();
        auto run = fighter();
        run->begin_pose_saves();
        for (const auto& step : steps) {
            for (Motion* m : {plain.get(), run.get()}) {
                m->set_motion(step.motion);
                m->set_frame(step.frame);
                m->set_blend_in(step.blend_in);
                pose(*m);
                m->save_pose_slot(step.slot);
            }
            EXPECT_TRUE(std::memcmp(plain->get_bone_matrix(0), run->get_bone_matrix(0),
                                    sizeof(MotMat4) * plain->get_matrix_count()) == 0)
                << step.slot;
        }
        if (motion_last) {
            run->set_motion(kFighterMotionB);
            plain->set_motion(kFighterMotionB);
        }
        run->end_pose_saves();
        EXPECT_TRUE(slots_equal(*plain, *run)) << motion_last;
    }
}

TEST_F(MotionPlayerTest, SetSkeletonWithTheSameIdsDoesNothing)
{
    auto m = fighter();
    MotMat4* first = m->get_bone_matrix(0);
    m->set_skeleton(3, 3);
    EXPECT_EQ(m->get_bone_matrix(0), first);
    m->set_skeleton(3, 4);
    EXPECT_NE(m->blocks()[124].rest[1].y, m->blocks()[124].rest[0].y);
}

// The neck frame, and the yaw limits widened by the shoulders' twist against it.
struct LookFrame {
    MotMat4 neck;
    float lower, upper;
};

LookFrame look_frame(Motion& m, float limit)
{
    LookFrame f;
    Block* b = m.blocks();
    f.neck = *b[9].node[0].matrix;
    const MotVec3 s97 = position(*b[97].node[0].matrix), s70 = position(*b[70].node[0].matrix);
    const float w = wrap_angle_diff(std::atan2(s97.x - s70.x, s97.z - s70.z), std::atan2(f.neck.m[0], f.neck.m[8]));
    f.upper = limit + (w < 0 ? w : 0.0f);
    f.lower = -limit + (w > 0 ? w : 0.0f);
    return f;
}

// A point at yaw u (radians) in the neck frame, `distance` away.
MotVec3 at_yaw(const LookFrame& f, float u, float distance = 0.8f)
{
    prj::vecmath::Point3<float> p;
    f.neck.transform_point(prj::vecmath::Point3<float>(-std::sin(u) * distance, std::cos(u) * distance, 0.0f), p);
    return MotVec3(p);
}

// Looks at exactly `target`: the look target moves to within 0.1 of the point it is given, so
// the point is placed 0.1 beyond the target on the far side of where the target stands.
void look_exactly(Motion& m, const MotVec3& target)
{
    const MotVec3 now = m.get_look_target();
    MotVec3 point = target;
    float* p = &point.x;
    const float* t = &target.x;
    const float* n = &now.x;
    for (int i = 0; i < 3; ++i) p[i] = t[i] + (n[i] < t[i] ? 0.1f : n[i] > t[i] ? -0.1f : 0.0f);
    m.look_at_point(&point, 0);
}

TEST_F(MotionPlayerTest, HeadTurnsWithinTheLimitAndTheEyesTakeTheRest)
{
    auto m = fighter(3, kFighterMotionA, 0.0f);
    m->chara_id = 5;  // yaw limit 75, eye limits 30 and 15
    pose(*m);
    const LookFrame f = look_frame(*m, 75.0f * kDeg);
    const MotVec3 target = at_yaw(f, f.upper + 20.0f * kDeg);
    look_exactly(*m, target);
    m->apply_chara_adjust();
    EXPECT_NEAR(m->get_head_yaw(), f.upper, 1e-5f);
    EXPECT_NEAR(m->get_eye_yaw(0), 20.0f * kDeg, 1e-5f);
    EXPECT_NEAR(m->get_eye_yaw(1), 15.0f * kDeg, 1e-5f);
    EXPECT_EQ(m->get_look_side(), 2u);
    // Far behind on the other side (past the hold range): held where it was, eyes too.
    const MotVec3 behind = at_yaw(f, -170.0f * kDeg);
    look_exactly(*m, behind);
    m->apply_chara_adjust();
    EXPECT_NEAR(m->get_head_yaw(), f.upper, 1e-5f);
    EXPECT_NEAR(m->get_eye_yaw(0), 20.0f * kDeg, 1e-5f);
    EXPECT_EQ(m->get_look_side(), 2u);
    // Straight above the neck (inside the 75 degree cone about its z axis): the yaw stays.
    prj::vecmath::Point3<float> above;
    f.neck.transform_point(prj::vecmath::Point3<float>(0.05f, 0.0f, 0.8f), above);
    const MotVec3 up(above);
    look_exactly(*m, up);
    m->apply_chara_adjust();
    EXPECT_NEAR(m->get_head_yaw(), f.upper, 1e-5f);
    EXPECT_EQ(m->get_look_side(), 0u);
    // Within the limits the head follows at once without easing, and the world matrices of
    // the head change while the motion's own locals come back.
    const MotVec3 ahead = at_yaw(f, 30.0f * kDeg);
    look_exactly(*m, ahead);
    const MotMat4 local = m->blocks()[10].local[1];
    const MotMat4 head = *m->blocks()[10].node[1].matrix;
    m->apply_chara_adjust();
    EXPECT_NEAR(m->get_head_yaw(), 30.0f * kDeg, 1e-5f);
    EXPECT_TRUE(m->blocks()[10].local[1].equals(local));
    EXPECT_FALSE(m->blocks()[10].node[1].matrix->epsilon_equals(head, 1e-3f));
    EXPECT_NE(get_look_debug_record(0), nullptr);
    EXPECT_EQ(get_look_debug_record(2), nullptr);
}

TEST_F(MotionPlayerTest, EasedLookRampsAndLimitsItsRate)
{
    auto m = fighter();
    pose(*m);
    const LookFrame f = look_frame(*m, 70.0f * kDeg);
    const MotVec3 a = at_yaw(f, 0.0f);
    // Eight eased updates ramp the weight in; then the rate limits hold.
    for (int i = 1; i <= 8; ++i) {
        m->look_at_point(&a, 1);
        EXPECT_NEAR(m->get_look_weight(), std::fmin(1.0f, 0.125f * float(i)), 1e-6f);
        m->apply_chara_adjust();
    }
    const MotVec3 b = at_yaw(f, 45.0f * kDeg);
    for (int i = 0; i < 10; ++i) m->look_at_point(&b, 1);
    const float before = m->get_head_yaw();
    m->apply_chara_adjust();
    EXPECT_NEAR(m->get_head_yaw() - before, 10.0f * kDeg, 1e-5f);
    m->apply_chara_adjust();
    EXPECT_NEAR(m->get_head_yaw() - before, 20.0f * kDeg, 1e-5f);
    // Eased out over four updates; without easing at once.
    for (float w : {0.75f, 0.5f, 0.25f, 0.0f}) {
        m->look_at_point(nullptr, 1);
        EXPECT_NEAR(m->get_look_weight(), w, 1e-6f);
    }
    m->look_at_point(&a, 0);
    EXPECT_EQ(m->get_look_weight(), 1.0f);
    m->look_at_point(nullptr, 0);
    EXPECT_EQ(m->get_look_weight(), 0.0f);
    // The look target moves at most 0.1 per call toward the point.
    const MotVec3 far(5.0f, 0.0f, 0.0f);
    m->look_at_point(&far, 0);
    EXPECT_NEAR(m->get_look_target().x, 4.9f, 1e-5f);
    // Character 21 (none) is left alone.
    m->chara_id = kNoCharacter;
    const float yaw = m->get_head_yaw();
    m->apply_chara_adjust();
    EXPECT_EQ(m->get_head_yaw(), yaw);
}

TEST_F(MotionPlayerTest, FloorStepBlendsOverSixUpdates)
{
    // The stage's floor at 0 everywhere (no stage would put the ground outside a zero-size ring).
    stage_clear_ring_values();
    auto m = fighter();
    ASSERT_EQ(get_frame_rate(), 60.0f);
    float lowest = 0.0f;
    for (int update = 1; update <= 7; ++update) {
        pose(*m);
        // Move the pose so that the lowest point of the leg stands on y = -1, a floor one below
        // the stage's floor (at 0).
        if (update == 1) lowest = m->get_foot_height(124, 126, get_skeleton_height_offset(3), nullptr);
        MotMat4 shift;
        shift.set_identity();
        shift.translate(0.0f, -1.0f - lowest, 0.0f);
        m->set_root_matrix(shift);
        if (update == 1) m->leg_ground_state(0) = LegGroundState{-1.0f, -1.0f, 1.0f};
        MotVec3 end;
        m->get_foot_height(124, 126, 0.0f, &end);
        m->ground_legs(nullptr);
        const float rise = m->blocks()[124].leaf[1]->y - end.y;
        EXPECT_NEAR(rise, std::fmin(1.0f, float(update) / 6.0f), 1e-4f) << update;
        EXPECT_EQ(m->blocks()[124].leaf[0]->y, m->blocks()[124].leaf[1]->y);
    }
    // A floor below the foot never lowers the leg.
    auto n = fighter();
    pose(*n);
    MotVec3 end;
    n->get_foot_height(128, 130, 0.0f, &end);
    n->ground_legs(nullptr);
    EXPECT_EQ(n->blocks()[128].leaf[1]->y, end.y);
}

// The post-adjustment the fighters ask for of a lying pose leaves the evaluated pose as it is, in
// mode 0 as in any other; the ground shift, which no game path calls, places the blocks' leaves
// and lifts the pose by the character skeleton's height offset over the standard one (the root
// matrix, which no leaf placement moves, by exactly that).
TEST_F(MotionPlayerTest, PostAdjustLeavesThePoseAndTheGroundShiftLiftsIt)
{
    auto m = fighter(4);
    pose(*m);
    const uint32_t n = m->get_matrix_count();
    ASSERT_GT(n, 137u);
    std::vector<MotMat4> before(n);
    for (uint32_t i = 0; i < n; ++i) before[i] = *m->get_bone_matrix(i);
    for (int32_t mode : {0, 1}) {
        motion_post_adjust(m.get(), mode);
        for (uint32_t i = 0; i < n; ++i)
            ASSERT_EQ(std::memcmp(m->get_bone_matrix(i), &before[i], sizeof(MotMat4)), 0) << mode << " " << i;
    }
    motion_post_adjust(nullptr, 0);  // no player: nothing
    const float shift = get_skeleton_height_offset(4) - get_skeleton_height_offset(0);
    ASSERT_NE(shift, 0.0f);
    m->shift_to_ground();
    EXPECT_FLOAT_EQ(m->get_bone_matrix(0)->m[7], before[0].m[7] + shift);
}

TEST_F(MotionPlayerTest, RetargetLimb)
{
    auto m = fighter();
    pose(*m);
    MotVec3 target = position(*m->blocks()[70].node[0].matrix);
    target.add(MotVec3(0.2f, -0.2f, 0.2f));
    const int32_t local[] = {70, 71, -1};
    const int32_t world[] = {70, 71, 90, 91, 92, 93, -1};
    MotMat4 before;
    m->get_node_matrix(70, &before);
    m->retarget_limb(70, &target, nullptr, world);
    MotMat4 same;
    m->get_node_matrix(70, &same);
    EXPECT_TRUE(same.equals(before));
    m->retarget_limb(70, &target, local, world);
    MotMat4 after;
    m->get_node_matrix(70, &after);
    expect_near(position(after), target, 1e-4f);
}

TEST_F(MotionPlayerTest, PoseMatrixAt)
{
    auto m = fighter();
    MotMat4 out;
    out.set_identity();
    m->get_pose_matrix_at(&out, 0.0f);
    EXPECT_NEAR(out.m[7], 0.0f + 0.0f, 1e-6f);
    // Root position x swings from 0 to 0.3 at frame 30; mirrored it goes the other way.
    out.set_identity();
    m->get_pose_matrix_at(&out, 30.0f);
    const float x = out.m[3];
    EXPECT_GT(x, 0.0f);
    m->set_flag2(1);
    out.set_identity();
    m->get_pose_matrix_at(&out, 30.0f);
    EXPECT_EQ(out.m[3], -x);
}

TEST_F(MotionPlayerTest, SixHundredFramesStayFinite)
{
    Motion m;
    m.player_index = 1;
    m.chara_id = 7;
    m.select_skeleton(4);
    m.compute_body_ratios();
    const int32_t local[] = {97, -1};
    const int32_t world[] = {97, 98, 99, 100, -1};
    for (int frame = 0; frame < 600; ++frame) {
        const int round = frame / 100;
        if (frame % 100 == 0) {
            m.set_motion(round % 2 == 0 ? kFighterMotionA : kFighterMotionB);
            m.set_flag2(round % 3 == 1);
            m.set_flag40(round % 2);
            m.set_blend_in(8.0f);
            m.set_blend_in_turn(0.3f);
            m.set_blend_out(10.0f, 20.0f, round % 2 == 0 ? 2u : 4u);
            m.set_sub_motion(round == 3 ? 0xFFFFFFFFu : kFighterMotionB);
            if (round == 1) m.save_pose_slot(2), m.save_pose_slot(3);
        }
        const float length = m.get_frame_count();
        m.set_frame(std::fmod(float(frame), length));
        m.set_sub_frame(std::fmod(float(frame) * 0.5f, 40.0f));
        m.set_blend_out_turn(float(frame) * 0.01f);
        m.evaluate();
        m.compute_matrices(nullptr);
        const MotVec3 target(std::sin(float(frame) * 0.05f), 1.5f, 1.0f);
        m.look_at_point(frame % 150 < 120 ? &target : nullptr, uint8_t(frame % 2));
        m.apply_chara_adjust();
        if (frame % 50 < 25) {
            const MotVec3 hand(-0.4f, 1.2f, 0.3f);
            m.retarget_limb(97, &hand, local, world);
        } else {
            m.ground_legs(nullptr);
        }
        MotMat4 place;
        place.set_identity();
        place.translate(0.0f, 0.0f, float(frame) * 0.001f);
        m.set_root_matrix(place);
        for (uint32_t i = 0; m.get_bone_matrix(i); ++i) ASSERT_TRUE(finite(*m.get_bone_matrix(i))) << frame << " " << i;
    }
}

// Whether two players on the same skeleton hold the same bits: every node's matrix and transform,
// every block's locals, chain angles and leaf positions.
::testing::AssertionResult same_pose(Motion& a, Motion& b)
{
    if (a.node_count() != b.node_count() || a.get_block_count() != b.get_block_count())
        return ::testing::AssertionFailure() << "different skeletons";
    for (uint32_t i = 0; i < a.node_count(); ++i) {
        const Node& x = a.nodes()[i];
        const Node& y = b.nodes()[i];
        if (std::memcmp(x.matrix, y.matrix, sizeof(MotMat4)) != 0) return ::testing::AssertionFailure() << "matrix of node " << i;
        if (std::memcmp(&x.transform, &y.transform, sizeof(NodeTransform)) != 0)
            return ::testing::AssertionFailure() << "transform of node " << i;
    }
    for (uint32_t i = 0; i < a.get_block_count(); ++i) {
        const Block& x = a.blocks()[i];
        const Block& y = b.blocks()[i];
        if (std::memcmp(x.local, y.local, sizeof(x.local)) != 0) return ::testing::AssertionFailure() << "locals of block " << i;
        if (std::memcmp(x.chain_pair, y.chain_pair, sizeof(x.chain_pair)) != 0)
            return ::testing::AssertionFailure() << "chain angles of block " << i;
        for (int s = 0; s < 2; ++s)
            if (x.leaf[s] && std::memcmp(x.leaf[s], y.leaf[s], sizeof(MotVec3)) != 0)
                return ::testing::AssertionFailure() << "leaf " << s << " of block " << i;
    }
    return ::testing::AssertionSuccess();
}

// A player bound as the fighter binds it: player, character, skeleton 3 with table B of
// skeleton 4, and the body ratios.
void bind(Motion& m, uint32_t player, uint32_t chara)
{
    m.player_index = player;
    m.chara_id = chara;
    m.select_skeleton(4);
    m.compute_body_ratios();
}

// The pose pass evaluates the blocks that plan_pose_pass marks without their world matrices: no
// block of a chain or of code is marked, and a player whose marks are cleared (every block
// evaluated whole) holds the same bits through blends, mirroring, the overlay, head tracking,
// retargeting, grounding and two passes a frame under a moving root.
TEST_F(MotionPlayerTest, ThePosePassLeavesOutOnlyWorldMatricesNobodyReads)
{
    Motion planned, whole;
    for (Motion* m : {&planned, &whole}) bind(*m, 1, 7);
    uint32_t marked = 0;
    for (uint32_t i = 0; i < planned.get_block_count(); ++i) {
        Block& b = planned.blocks()[i];
        if (b.local_only) {
            ++marked;
            EXPECT_TRUE(b.type <= 3 && !b.code_driven) << i;
        }
        whole.blocks()[i].local_only = 0;
    }
    EXPECT_GT(marked, planned.get_block_count() / 2);
    const int32_t local[] = {97, -1};
    const int32_t world[] = {97, 98, 99, 100, -1};
    for (int frame = 0; frame < 300; ++frame) {
        for (Motion* m : {&planned, &whole}) {
            const int round = frame / 60;
            if (frame % 60 == 0) {
                m->set_motion(round % 2 == 0 ? kFighterMotionA : kFighterMotionB);
                m->set_flag2(round % 3 == 1);
                m->set_blend_in(8.0f);
                m->set_blend_in_turn(0.3f);
                m->set_blend_out(10.0f, 20.0f, round % 2 == 0 ? 2u : 4u);
                m->set_sub_motion(round == 3 ? 0xFFFFFFFFu : kFighterMotionB);
                if (round == 1) m->save_pose_slot(2), m->save_pose_slot(3);
            }
            m->set_frame(std::fmod(float(frame), m->get_frame_count()));
            m->set_sub_frame(std::fmod(float(frame) * 0.5f, 40.0f));
            m->set_blend_out_turn(float(frame) * 0.01f);
            m->evaluate();
            m->compute_matrices(nullptr);
            const MotVec3 target(std::sin(float(frame) * 0.05f), 1.5f, 1.0f);
            m->look_at_point(frame % 150 < 120 ? &target : nullptr, uint8_t(frame % 2));
            m->apply_chara_adjust();
            if (frame % 50 < 25) {
                const MotVec3 hand(-0.4f, 1.2f, 0.3f);
                m->retarget_limb(97, &hand, local, world);
            } else {
                m->ground_legs(nullptr);
            }
            MotMat4 place;
            place.set_identity();
            place.rotate_y(float(frame) * 0.02f);
            place.translate(0.0f, 0.0f, float(frame) * 0.001f);
            m->compute_matrices(&place);
        }
        ASSERT_TRUE(same_pose(planned, whole)) << "frame " << frame;
    }
}

// A pass followed by another before anything reads a node (recompute_follows: the fighter's pass
// before its placement) leaves out what the second one writes again: the node rotations taken from
// matrices, and the world matrices of the blocks plan_pose_pass marks (none of code). With those
// values spoiled between the passes, the player holds the same bits after the second pass as one
// that computes both passes whole, and the first pass leaves everything else as that one does.
TEST_F(MotionPlayerTest, APassFollowedByAnotherLeavesOutOnlyWhatTheSecondWritesAgain)
{
    Motion skipping, whole;
    for (Motion* m : {&skipping, &whole}) bind(*m, 0, 3);
    uint32_t marked = 0;
    for (uint32_t i = 0; i < skipping.get_block_count(); ++i) {
        const Block& b = skipping.blocks()[i];
        if (!b.world_rewritten) continue;
        ++marked;
        EXPECT_FALSE(b.code_driven) << i;
    }
    EXPECT_GT(marked, 0u);
    EXPECT_LT(marked, skipping.get_block_count());
    const float spoilt = std::nanf("");
    const int32_t local[] = {97, -1};
    const int32_t world[] = {97, 98, 99, 100, -1};
    for (int frame = 0; frame < 240; ++frame) {
        for (Motion* m : {&skipping, &whole}) {
            const int round = frame / 60;
            if (frame % 60 == 0) {
                m->set_motion(round % 2 == 0 ? kFighterMotionB : kFighterMotionA);
                m->set_flag2(round % 2);
                m->set_flag4(round == 2);
                m->set_blend_in(6.0f);
                m->set_blend_out(12.0f, 24.0f, round % 2 == 0 ? 4u : 2u);
                m->set_sub_motion(round == 1 ? 0xFFFFFFFFu : kFighterMotionA);
                if (round == 0) m->save_pose_slot(2), m->save_pose_slot(3), m->save_pose_slot(4), m->save_pose_slot(5);
            }
            m->set_frame(std::fmod(float(frame), m->get_frame_count()));
            m->set_sub_frame(std::fmod(float(frame) * 0.5f, 40.0f));
            m->set_blend_out_turn(float(frame) * -0.01f);
            m->evaluate();
            if (m == &skipping) m->recompute_follows();
            m->compute_matrices(nullptr);
        }
        for (uint32_t i = 0; i < skipping.get_block_count(); ++i) {
            Block& b = skipping.blocks()[i];
            const Block& w = whole.blocks()[i];
            ASSERT_EQ(std::memcmp(b.local, w.local, sizeof(b.local)), 0) << frame << " " << i;
            ASSERT_EQ(std::memcmp(b.chain_pair, w.chain_pair, sizeof(b.chain_pair)), 0) << frame << " " << i;
            for (int s = 0; s < 2; ++s) {
                if (!b.leaf[s]) continue;
                ASSERT_EQ(std::memcmp(b.leaf[s], w.leaf[s], sizeof(MotVec3)), 0) << frame << " " << i;
            }
            const int32_t nodes = b.type == 4 ? 3 : (b.type == 5 || b.type == 6) ? 4 : 1;
            for (int32_t n = 0; b.node && n < nodes; ++n) {
                if (b.world_rewritten) {
                    for (float& v : b.node[n].matrix->m) v = spoilt;
                } else {
                    ASSERT_EQ(std::memcmp(b.node[n].matrix, w.node[n].matrix, sizeof(MotMat4)), 0) << frame << " " << i;
                }
            }
        }
        for (uint32_t i = 0; i < skipping.node_count(); ++i) skipping.nodes()[i].transform.rotation.set(spoilt, spoilt, spoilt);
        MotMat4 place;
        place.set_identity();
        place.rotate_y(float(frame) * 0.03f);
        place.translate(float(frame) * 0.002f, 0.0f, 0.5f);
        for (Motion* m : {&skipping, &whole}) {
            m->compute_matrices(&place);
            const MotVec3 target(0.5f, 1.4f, std::cos(float(frame) * 0.04f));
            m->look_at_point(frame % 100 < 70 ? &target : nullptr, 1);
            m->apply_chara_adjust();
            if (frame % 40 < 20) {
                const MotVec3 hand(0.4f, 1.1f, 0.2f);
                m->retarget_limb(97, &hand, local, world);
            } else {
                m->ground_legs(nullptr);
            }
        }
        ASSERT_TRUE(same_pose(skipping, whole)) << "frame " << frame;
    }
}

}  // namespace
