// The skinned display over an object set loaded through the database: building the extension
// bones and blocks with their limits, the bone lookups, the passes, and the null, osage, cloth,
// constraint and expression blocks on a small skeleton of the test's own.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "arcade/src/auth3d/camera.h"
#include "arcade/src/cloth/cloth.h"
#include "arcade/src/motion/bone_data.h"
#include "arcade/src/objset/skin_blocks.h"
#include "arcade/src/objset/skin_disp.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/object_manager.h"
#include "arcade/src/render/shadow.h"
#include "arcade/src/rob/rob_disp.h"
#include "port/gl/ogl_buffer_object.h"
#include "tests/objset/objset_fixture.h"
#include "tests/support/entry_lists.h"
#include "tools/datagen/motion_writers.h"

namespace {

using datagen::ExNodeIn;
using prj::vecmath::Matrix4f;

constexpr uint32_t kSet = 30;
constexpr float kHalfPi = 1.5707964f;

// The objects of the set, by number.
enum : int32_t {
    kNoExData,
    kNullLimit,
    kOsageLimit,
    kClothLimit,
    kExpLimit,
    kCnsLimit,
    kTagLetters,
    kLookups,
    kNullOrder,
    kChains,
    kConstraints,
    kExpressions,
    kLights,
    kRemap,
    kObjectCount
};

ExNodeIn node(const char* tag, const char* parent, const std::string& own = "")
{
    ExNodeIn n;
    n.tag = tag;
    n.parent_name = parent;
    n.own_name = own;
    return n;
}

ExNodeIn constraint(const char* type, const std::string& own, const std::string& second,
                    std::vector<std::pair<uint32_t, float>> floats, float x = 0.0f)
{
    ExNodeIn n = node("CNS", "n_hara", own);
    n.type_name = type;
    n.names = {"src"};
    n.second_name = second;
    n.floats = std::move(floats);
    n.placement[0] = x;
    return n;
}

// The expressions of kExpressions: one block per formula list, bone "e<i>".
const std::vector<std::vector<std::string>> kFormulaLists = {
    {"= 0 n 1.5"},
    {"= 4 v 3_bone01 n 0.5 g *"},
    {"= 2 n 1 n 2 g -"},
    {"= 5 v t n 90 g min"},
    {"= 0 n 3 f nosuch"},
    {"= 0 n 1 n 0 n 5 h cond"},
    {"= 0 n 0 n 7 n 5 h rand"},
    {"= 0 n 450 f sin", "= 1 n 1 f asin"},
    {"x 0 n 1", "= 1 n 1"},
    {"= 0 n 1", "= 1 g +", "= 2 n 3"},
    {"= 9 n 1"},
    {"= 0"},
    {"= 0 v 0_nosuch"},
    {"= 0 n 1 n 1 n 1 n 1 n 1 n 1 n 1 n 1 n 1 n 1 n 1 n 1 n 1 n 1 n 1 n 1 n 1 n 1 n 1 n 1 n 1"},
    {"= 0 n 2 error n 3 g *"},
};

datagen::ObjObjectIn skinned(int32_t number, const datagen::ExDataIn* ex)
{
    datagen::ObjObjectIn o = datagen::obj_simple_file(uint32_t(number), 3).objects[0];
    datagen::ObjSkinIn skin;
    skin.bone_ids = {1};
    skin.bone_names = {"bone0"};
    if (ex) skin.ex_data = *ex;
    o.skin = skin;
    return o;
}

datagen::Bytes skin_set_file()
{
    datagen::ObjFileIn file;
    auto add = [&](int32_t number, const datagen::ExDataIn* ex) { file.objects.push_back(skinned(number, ex)); };
    add(kNoExData, nullptr);
    auto repeat = [&](int32_t number, const char* tag, int count, bool own_bone) {
        datagen::ExDataIn ex;
        for (int i = 0; i < count; ++i) {
            ex.bone_names.push_back("x" + std::to_string(i));
            ex.nodes.push_back(node(tag, "n_hara", own_bone ? "x" + std::to_string(i) : ""));
        }
        add(number, &ex);
    };
    repeat(kNullLimit, "ITM", 5, true);
    repeat(kOsageLimit, "OSG", 65, false);
    repeat(kClothLimit, "CLS", 9, false);
    repeat(kExpLimit, "EXP", 81, true);
    repeat(kCnsLimit, "CNS", 65, true);
    {
        datagen::ExDataIn ex;
        ex.bone_names = {"a"};
        ex.nodes = {node("OSGX", "n_hara"), node("ITMX", "n_hara", "a"), node("ITM", "n_hara", "a")};
        add(kTagLetters, &ex);
    }
    {
        datagen::ExDataIn ex;
        ex.bone_names = {"n_hara", "zz_only", "aa_only"};
        add(kLookups, &ex);
    }
    {
        // b hangs from a, built before it; c hangs from d, built after it.
        datagen::ExDataIn ex;
        ex.bone_names = {"a", "b", "c", "d"};
        ExNodeIn a = node("ITM", "n_hara", "a"), b = node("ITM", "a", "b"), c = node("ITM", "d", "c"),
                 d = node("ITM", "n_hara", "d");
        for (ExNodeIn* n : {&a, &b, &c, &d}) n->placement[0] = 1.0f;
        ex.nodes = {a, b, c, d};
        add(kNullOrder, &ex);
    }
    {
        // Three chains (the first with a ball and a plane in its own record), then two cloths.
        datagen::ExDataIn ex;
        ex.bone_names = {"r0", "c0", "t0", "r1", "c1", "t1", "r2", "c2", "t2"};
        for (uint32_t k = 0; k < 3; ++k) {
            ExNodeIn chain = node("OSG", "n_hara");
            chain.root_id = 0x8000 | (3 * k);
            chain.children = {{0x8000 | (3 * k + 1), 0.5f}};
            chain.tail_id = 0x8000 | (3 * k + 2);
            if (k == 0) chain.params = datagen::ExParamIn{"own", 0.2f, {1, 3}};
            ex.nodes.push_back(chain);
        }
        ex.nodes.push_back(node("CLS", "skirt_a"));
        ex.nodes.push_back(node("CLS", "skirt_b"));
        ex.links = {{0x8001, 0x8004, 0x3F000000}, {0x8001, 0x8099, 7}};
        add(kChains, &ex);
    }
    {
        const float pi2 = kHalfPi;
        datagen::ExDataIn ex;
        ex.bone_names = {"src", "up", "o0", "o1", "d0", "p0", "pa", "pb", "di", "nop"};
        ex.nodes = {constraint("Orientation", "o0", "", {}, 1.0f),
                    constraint("Orientation", "o1", "", {{64, pi2}}, 1.0f),
                    constraint("Direction", "d0", "", {{92, 1.0f}, {104, 0.0f}}),
                    constraint("Position", "p0", "up", {{64, 1.0f}}),
                    constraint("Position", "pa", "up", {{64, 1.0f}, {100, 1.0f}}),
                    constraint("Position", "pb", "up", {{64, 1.0f}, {100, 1.0f}, {92, 1.0f}}),
                    constraint("Distance", "di", "up", {}, 1.0f),
                    constraint("Position", "nop", "", {{64, 1.0f}}, 1.0f)};
        add(kConstraints, &ex);
    }
    {
        datagen::ExDataIn ex;
        ex.bone_names = {"bone01"};
        for (size_t i = 0; i < kFormulaLists.size(); ++i) {
            const std::string bone = "e" + std::to_string(i);
            ex.bone_names.push_back(bone);
            ExNodeIn n = node("EXP", "n_hara", bone);
            n.names = kFormulaLists[i];
            n.placement[2] = 0.25f;  // translation z, kept unless a formula writes it
            ex.nodes.push_back(n);
        }
        add(kExpressions, &ex);
    }
    {
        // Two lights under n_hara (scale x 0.5) and a third beyond the limit.
        datagen::ExDataIn ex;
        ex.bone_names = {"LIGHT_R01", "LIGHT_Y01", "LIGHT_C01"};
        for (const std::string& bone : ex.bone_names) {
            ExNodeIn n = node("LGT", "n_hara", bone);
            n.placement[6] = 0.5f;
            ex.nodes.push_back(n);
        }
        add(kLights, &ex);
    }
    {
        datagen::ObjObjectIn o = skinned(kRemap, nullptr);
        o.skin->bone_ids = {70, 71, 72};
        o.skin->bone_names = {"n_kao_wj", "kl_te_l_wj", "nothing"};
        file.objects.push_back(o);
    }
    return datagen::obj_file_image(file);
}

// Skeleton 0 names its nodes "n_root", "n_hara" and the two hand bones of a held item.
datagen::Bytes bone_data()
{
    std::vector<datagen::SkeletonIn> skeletons;
    for (const char* name : {"CMN", "CMN_A", "CMN_B", "CMN_C"}) {
        datagen::SkeletonIn s;
        s.name = name;
        s.blocks = {{0, "n_hara"}, {1, "kl_kosi", 0, 1}};
        s.positions = {0.0f, 1.0f, 0.0f, 0.0f, 0.1f, 0.0f};
        s.height = 1.0f;
        s.object_bones = {"n_hara", "kl_kosi", "face_root"};
        s.nodes = {"n_root", "n_hara", "kl_te_r_wj", "kl_te_l_wj", "face_root"};
        s.parents = {-1, 0, 1, 1, 1};
        skeletons.push_back(s);
    }
    return datagen::bone_data_image(skeletons);
}

// The module with the boot files (the bone database names "n_root" and "n_hara" in skeleton 0)
// and the set loaded, shared by the suite.
class SkinRoot : public BootModule {
public:
    bool start()
    {
        root().put("rom/objset/obj_db.bin",
                   datagen::objset_db_image({{"SKIN_TEST", kSet, "skin_obj.bin", "skin_tex.bin", ""}}));
        root().put("rom/objset/skin_obj.bin", skin_set_file());
        root().put("rom/objset/skin_tex.bin", datagen::texture_set_image({{}}));
        root().put("rom/objset/tex_db.bin", datagen::tex_db_image({{0x10, "SKIN_TEST_TEX"}}));
        root().put("rom/bone_data.bin", bone_data());
        if (BootModule::start() != 0) return false;
        init_texture_manager();
        if (!ObjsetRoot::load_texture_database()) return false;
        request_load_bone_data();
        pass_while([] { return check_bone_data_loaded(); });
        request_objset(kSet, 0);
        return ObjsetRoot::poll(kSet) && objset_get_object(objset_get_object_id(kSet, 0)) != nullptr;
    }
};

// A skeleton of four nodes over one matrix array; node 1 is "n_hara", 2 and 3 the hands.
struct TestSkeleton {
    Matrix4f matrices[4];
    Node nodes[4];
    TestSkeleton()
    {
        const char* names[4] = {"n_root", "n_hara", "kl_te_r_wj", "kl_te_l_wj"};
        for (int i = 0; i < 4; ++i) {
            matrices[i].set_identity();
            nodes[i].name = names[i];
            nodes[i].matrix = &matrices[i];
            nodes[i].matrix_unscaled = &matrices[i];
        }
    }
};

class SkinDispTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root_ = std::make_unique<SkinRoot>();
        started_ = root_->start();
    }
    static void TearDownTestSuite() { root_.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(started_);
        objset_output();
    }
    void build(int32_t number) { disp_.build(objset_get_object_id(kSet, number), skeleton_.nodes, 4, 4); }
    Matrix4f& matrix_of(const char* name) { return *disp_.find_bone(name)->matrix; }

    static inline std::unique_ptr<SkinRoot> root_;
    static inline bool started_ = false;
    TestSkeleton skeleton_;
    SkinDisp disp_;
};

void expect_near(const Matrix4f& m, const std::vector<float>& expected, const char* what)
{
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], expected[size_t(i)], 1e-5f) << what << " element " << i;
}

TEST_F(SkinDispTest, LimitsOfEachKind)
{
    struct Case {
        int32_t object;
        const char* message;
        size_t built;
    } const cases[] = {
        {kNullLimit, "Too many nul node num (now=4, max=3)\n", 4},
        {kOsageLimit, "Too many osage node num (now=64, max=63)\n", 64},
        {kClothLimit, "Too many clothl node num (now=8, max=7)\n", 8},
        {kExpLimit, "Too many exp node num (now=80, max=79)\n", 80},
        {kCnsLimit, "", 64},
    };
    for (const Case& c : cases) {
        build(c.object);
        const std::string out = objset_output();
        EXPECT_EQ(disp_.blocks.size(), c.built) << c.object;
        if (*c.message) {
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        } else {
            EXPECT_EQ(out.find("Too many"), std::string::npos) << out;
        }
    }
    EXPECT_EQ(disp_.constraint_blocks.size(), 64u);
    // A later build replaces the blocks of the earlier one.
    EXPECT_TRUE(disp_.osage_blocks.empty());
}

TEST_F(SkinDispTest, TagsCompareFourBytes)
{
    build(kTagLetters);
    ASSERT_EQ(disp_.blocks.size(), 1u);
    EXPECT_EQ(disp_.null_blocks.size(), 1u);
    EXPECT_EQ(disp_.blocks[0]->kind, uint32_t(kExBlockNull));
}

TEST_F(SkinDispTest, BoneLookups)
{
    build(kLookups);
    ASSERT_EQ(disp_.ex_bones.size(), 64u);
    EXPECT_EQ(disp_.ex_matrices.size(), 64u);
    EXPECT_EQ(disp_.find_bone_id("n_hara"), 1);  // the skeleton wins
    EXPECT_EQ(disp_.find_bone_id("zz_only"), 0x8001);
    EXPECT_EQ(disp_.find_bone_id("aa_only"), 0x8002);
    EXPECT_EQ(disp_.find_bone_id("nothing"), -1);
    EXPECT_EQ(disp_.get_bone(-1), nullptr);
    EXPECT_EQ(disp_.get_bone(3), &skeleton_.nodes[3]);
    EXPECT_EQ(disp_.get_bone(4), nullptr);  // beyond the skeleton
    EXPECT_EQ(disp_.get_bone(0x8000 | 63), &disp_.ex_bones[63]);
    EXPECT_EQ(disp_.ex_bones[3].name, nullptr);
    EXPECT_EQ(disp_.get_bone(0x8000 | 64), nullptr);
    EXPECT_EQ(disp_.ex_bones[63].matrix, &disp_.ex_matrices[63]);

    disp_.clear();
    EXPECT_EQ(disp_.tag, 0xDEADBEEFu);
    EXPECT_EQ(disp_.object_id, -1);
    EXPECT_TRUE(disp_.ex_bones.empty());
    EXPECT_EQ(disp_.find_bone_id("zz_only"), -1);
}

TEST_F(SkinDispTest, ObjectWithoutExtensionData)
{
    build(kNoExData);
    EXPECT_EQ(disp_.ex_data, nullptr);
    EXPECT_TRUE(disp_.ex_bones.empty());
    EXPECT_TRUE(disp_.blocks.empty());
    disp_.update();
    disp_.settle();
    SkinDisp never_built;
    never_built.update();
    EXPECT_EQ(never_built.tag, 0x12345678u);
}

TEST_F(SkinDispTest, NullBlocksFollowTheirParentsInListOrder)
{
    build(kNullOrder);
    ASSERT_EQ(disp_.null_blocks.size(), 4u);
    skeleton_.matrices[1].set_translation(MotVec3(0.0f, 2.0f, 0.0f));
    disp_.update();
    // a at x 1; b under a at x 2 the same frame; d at x 1; c still under d's old place.
    EXPECT_FLOAT_EQ(matrix_of("a").m[3], 1.0f);
    EXPECT_FLOAT_EQ(matrix_of("b").m[3], 2.0f);
    EXPECT_FLOAT_EQ(matrix_of("b").m[7], 2.0f);
    EXPECT_FLOAT_EQ(matrix_of("c").m[7], 0.0f);
    disp_.update();
    EXPECT_FLOAT_EQ(matrix_of("c").m[3], 2.0f);
    EXPECT_FLOAT_EQ(matrix_of("c").m[7], 2.0f);

    // reset_pose puts a bone where update does.
    const Matrix4f before = matrix_of("b");
    disp_.null_blocks[1]->reset_pose();
    expect_near(matrix_of("b"), std::vector<float>(before.m, before.m + 16), "reset_pose");

    const float t[3] = {0.0f, 0.0f, 0.0f}, r[3] = {90.0f, 0.0f, 0.0f}, s[3] = {1.0f, 1.0f, 1.0f};
    disp_.set_null_transforms(t, r, s);
    for (ExNullBlock* b : disp_.null_blocks) EXPECT_NEAR(b->bone->transform.rotation.x, 1.5707963f, 1e-6f);
}

TEST_F(SkinDispTest, ChainsAndCloths)
{
    build(kChains);
    ASSERT_EQ(disp_.osage_blocks.size(), 3u);
    ASSERT_EQ(disp_.cloth_blocks.size(), 2u);
    // Store records 3 and 4 and chain names 3 and 4 go to the cloths.
    EXPECT_EQ(disp_.cloth_blocks[0]->cloth_index, 3u);
    EXPECT_EQ(disp_.cloth_blocks[1]->cloth_index, 4u);
    EXPECT_STREQ(disp_.cloth_blocks[1]->name, "skirt_b_chain");
    OsageParam* store = osage_param_store_records();
    ASSERT_NE(store, nullptr);
    EXPECT_STREQ(qel::sl::relative_ptr_get<const char>(&store[4].name), "skirt_b_chain");
    EXPECT_EQ(disp_.blocks.size(), 5u);

    // The first chain's own record: a ball and a plane, then the end.
    ExOsageBlock* first = disp_.osage_blocks[0];
    ASSERT_EQ(first->collision_list.size(), 3u);
    EXPECT_EQ(first->bone, &disp_.ex_bones[0]);
    EXPECT_EQ(first->parent, &skeleton_.nodes[1]);
    disp_.osage_blocks[0]->update();
    const OsageColiShape* shapes = ex_shape_buffer();
    EXPECT_EQ(shapes[0].kind, kOsageColiBall);
    EXPECT_EQ(shapes[1].kind, kOsageColiPlane);
    EXPECT_EQ(shapes[2].kind, kOsageColiEnd);

    // The side link of the first chain's child to the second chain's child, with its value.
    JOINT_NODE* linked = first->chain.get_node(1);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->link, disp_.osage_blocks[1]->chain.get_node(1));
    EXPECT_FLOAT_EQ(linked->link_distance, 0.5f);

    // Warm-up steps after the rest pose: 4, 2, 1, 1, ... 1.
    first->reset_pose();
    EXPECT_FLOAT_EQ(first->warm_up_step_size, 4.0f);
    const float sizes[] = {2.0f, 1.0f, 1.0f};
    for (float s : sizes) {
        first->warm_up_step();
        EXPECT_FLOAT_EQ(first->warm_up_step_size, s);
    }
    disp_.settle();
    EXPECT_FLOAT_EQ(first->warm_up_step_size, 1.0f);
}

TEST_F(SkinDispTest, Constraints)
{
    build(kConstraints);
    ASSERT_EQ(disp_.constraint_blocks.size(), 8u);
    // The source: turned 0.5 about Z, scaled by 2, at (2, 0, 0); the up bone at (2, 5, 0).
    Matrix4f& src = matrix_of("src");
    src.set_identity();
    src.rotate_z(0.5f);
    src.scale(2.0f, 2.0f, 2.0f);
    src.m[3] = 2.0f;
    matrix_of("up").set_translation(MotVec3(2.0f, 5.0f, 0.0f));
    for (ExConstraintBlock* b : disp_.constraint_blocks) b->update();

    const float c = std::cos(0.5f), s = std::sin(0.5f);
    const float c2 = std::cos(0.5f + kHalfPi), s2 = std::sin(0.5f + kHalfPi);
    expect_near(matrix_of("o0"), {c, -s, 0, 1, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "orientation");
    expect_near(matrix_of("o1"), {c2, -s2, 0, 1, s2, c2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "orientation +90");
    // The target is the source's origin, along the base frame's Y: a quarter turn about Z.
    Matrix4f& d0 = matrix_of("d0");
    src.set_identity();
    src.m[7] = 3.0f;
    disp_.constraint_blocks[2]->update();
    expect_near(d0, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "direction");
    // Positions: at the source, the x axis toward the up bone; offset A in world or frame axes.
    src.set_identity();
    src.m[3] = 2.0f;
    for (int i = 3; i < 6; ++i) disp_.constraint_blocks[size_t(i)]->update();
    expect_near(matrix_of("p0"), {0, -1, 0, 2, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "position");
    expect_near(matrix_of("pa"), {0, -1, 0, 3, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "offset in world space");
    expect_near(matrix_of("pb"), {0, -1, 0, 2, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1}, "offset in the frame");
    // A distance constraint, and a position constraint without its second bone: the base.
    const std::vector<float> base = {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    expect_near(matrix_of("di"), base, "distance");
    expect_near(matrix_of("nop"), base, "position without a second bone");
    EXPECT_EQ(disp_.constraint_blocks[6]->constraint_type, kExConstraintDistance);

    // The rotation channels are the bone's rotation in its parent's frame.
    skeleton_.matrices[1].set_identity();
    skeleton_.matrices[1].rotate_x(0.3f);
    src.set_identity();
    src.rotate_y(0.7f);
    disp_.constraint_blocks[0]->update();
    const NodeTransform& t = disp_.find_bone("o0")->transform;
    Matrix4f rebuilt = skeleton_.matrices[1];
    rebuilt.rotate_z(t.rotation.z);
    rebuilt.rotate_y(t.rotation.y);
    rebuilt.rotate_x(t.rotation.x);
    const Matrix4f& unscaled = *disp_.find_bone("o0")->matrix_unscaled;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(rebuilt.m[4 * r + k], unscaled.m[4 * r + k], 1e-5f);
}

TEST_F(SkinDispTest, Expressions)
{
    build(kExpressions);
    ASSERT_EQ(disp_.expression_blocks.size(), kFormulaLists.size());
    disp_.find_bone("bone01")->transform.rotation.x = 0.8f;
    disp_.update();
    auto channels = [&](size_t i) { return disp_.expression_blocks[i]->bone->transform; };
    EXPECT_FLOAT_EQ(channels(0).translation.x, 1.5f);
    EXPECT_NEAR(channels(1).rotation.y, 0.4f, 1e-6f);
    EXPECT_FLOAT_EQ(channels(2).translation.z, -1.0f);
    EXPECT_NEAR(channels(3).rotation.z, 0.017453292f, 1e-7f);  // min(frame 1, 90) degrees
    EXPECT_FLOAT_EQ(channels(4).translation.x, 0.0f);
    EXPECT_FLOAT_EQ(channels(5).translation.x, 0.0f);
    EXPECT_FLOAT_EQ(channels(6).translation.x, 5.0f);
    EXPECT_NEAR(channels(7).translation.x, 1.0f, 1e-6f);
    EXPECT_NEAR(channels(7).translation.y, 90.0f, 1e-4f);
    EXPECT_FLOAT_EQ(channels(14).translation.x, 6.0f);  // the "error" token is skipped
    EXPECT_NE(objset_output().find("Expression error: e14.posx\n"), std::string::npos);

    // A bad header or a broken limit ends the parse: that formula and the later ones are absent.
    EXPECT_EQ(disp_.expression_blocks[8]->roots[0], nullptr);
    EXPECT_EQ(disp_.expression_blocks[8]->roots[1], nullptr);
    EXPECT_NE(disp_.expression_blocks[9]->roots[0], nullptr);
    EXPECT_EQ(disp_.expression_blocks[9]->roots[1], nullptr);
    EXPECT_FLOAT_EQ(channels(9).translation.z, 0.25f);
    for (size_t i = 10; i <= 13; ++i) EXPECT_EQ(disp_.expression_blocks[i]->roots[0], nullptr) << i;

    // The frame counter wraps after 65535.
    ExExpressionBlock* counter = disp_.expression_blocks[3];
    counter->frame = 65534.0f;
    counter->update();
    EXPECT_EQ(counter->frame, 65535.0f);
    counter->update();
    EXPECT_EQ(counter->frame, 0.0f);
}

TEST_F(SkinDispTest, AfterimageColoursAndFacing)
{
    struct {
        const char* name;
        int32_t trail;
    } const names[] = {{"LIGHT_R01", 1522}, {"LIGHT_C", 1516}, {"LIGHT_G", 1518}, {"LIGHT_M", 1520},
                       {"LIGHT_Y", 1524}, {"LIGHT_Q", 1514}, {"xxxxxxMLIGHT_", 1520}, {"hand", 1514}};
    for (const auto& n : names) EXPECT_EQ(zanzou_trail_texture_id(n.name), n.trail) << n.name;
    const float facing[][2] = {{1.0f, 1.0f}, {0.6f, 1.0f}, {0.15f, 0.5f}, {-0.2f, 0.0f}};
    for (const auto& f : facing) EXPECT_NEAR(zanzou_facing(f[0]), f[1], 1e-6f) << f[0];
}

TEST_F(SkinDispTest, AfterimageTrail)
{
    build(kLights);
    EXPECT_NE(objset_output().find("Too many zanzou node num (now=2, max=1)\n"), std::string::npos);
    ASSERT_EQ(disp_.zanzou_blocks.size(), 2u);
    ExZanzouBlock* light = disp_.zanzou_blocks[0];
    EXPECT_FLOAT_EQ(light->state.size, 0.1f);
    EXPECT_EQ(light->state.bone, disp_.find_bone("LIGHT_R01"));
    const TrailGeometry* trail = light->state.trail;
    ASSERT_EQ(trail->count, 120u);
    EXPECT_FLOAT_EQ(trail->texcoords[2 * 59 + 0], 58.0f / 120.0f);
    EXPECT_FLOAT_EQ(trail->texcoords[2 * 59 + 1], 1.0f);

    // The camera stays unchanged; the light moves every update. The first two updates after a
    // restart collapse the whole trail onto the light; each later one adds 8 new vertices.
    camera_reset();
    camera_update();
    camera_update();
    ASSERT_FALSE(camera_is_changed());
    float point[2] = {};
    auto at_point = [trail, &point] {
        int32_t n = 0;
        for (uint64_t i = trail->cursor; i < trail->cursor + trail->count; ++i)
            n += trail->positions[3 * i] == point[0] && trail->positions[3 * i + 1] == point[1];
        return n;
    };
    for (int k = 1; k <= 17; ++k) {
        skeleton_.matrices[1].set_translation(MotVec3(0.05f * float(k), 0.0f, 0.0f));
        disp_.update();
        if (k == 2) {
            point[0] = trail->positions[0];
            point[1] = trail->positions[1];
            EXPECT_EQ(at_point(), 120);
        }
        if (k == 16) {
            EXPECT_EQ(at_point(), 8);
        }
    }
    EXPECT_EQ(at_point(), 0);
    EXPECT_EQ(light->state.restart, 0u);

    // The display pass queues the occlusion callback into list 0 and the trail into list 1.
    init_object_manager();
    reset_object_lists();
    const int32_t before[2] = {object_list_count(0), object_list_count(1)};
    light->disp();
    EXPECT_EQ(object_list_count(0), before[0] + 1);
    EXPECT_EQ(object_list_count(1), before[1] + 1);

    // The settle pass restarts the trail.
    disp_.settle();
    EXPECT_EQ(light->state.restart, 2u);
    disp_.update();
    EXPECT_FLOAT_EQ(light->state.intensity, 0.0f);
    point[0] = trail->positions[0];
    point[1] = trail->positions[1];
    EXPECT_EQ(at_point(), 120);
}

// The fighter display merges its plain skinned parts into shadow casters with their buffers.
TEST_F(SkinDispTest, FighterPartsMergeIntoShadowCasters)
{
    RobDisp d;
    d.set_skeleton(skeleton_.nodes, 4, 4);
    const int32_t plain = objset_get_object_id(kSet, kNoExData);
    d.set_body_part(1, plain);
    d.set_body_part(2, plain);
    d.set_body_part(3, objset_get_object_id(kSet, kNullOrder));  // extension data: not merged
    d.rebuild();
    ASSERT_EQ(d.merged_objects.size(), 1u);
    ASSERT_EQ(d.merged_buffers.size(), 1u);
    ASSERT_NE(d.merged_skin, nullptr);
    EXPECT_EQ(d.merged_skin->num_bone, 1);  // one stored name
    const auto* mesh = qel::sl::relative_ptr_get<const MeshRecord>(&d.merged_objects[0]->meshes);
    EXPECT_EQ(mesh->vertex_count, 6u);
    EXPECT_NE(d.merged_buffers[0]->current_name(), 0u);

    // A part that casts no shadow leaves the group.
    d.set_part_hidden1(2, false);
    d.rebuild();
    ASSERT_EQ(d.merged_objects.size(), 1u);
    EXPECT_EQ(qel::sl::relative_ptr_get<const MeshRecord>(&d.merged_objects[0]->meshes)->vertex_count, 3u);
    d.reset();
    EXPECT_TRUE(d.merged_objects.empty());
    EXPECT_EQ(d.merged_skin, nullptr);
}

// ---- the fighter display's entries ----

TEST_F(SkinDispTest, FighterEntersPartsAndMergedShadowCasters)
{
    EntryLists lists;
    rob_disp_set_stage_entry_bytes(0, 0);
    RobDisp d;
    d.set_skeleton(skeleton_.nodes, 4, 4);
    d.set_one_skin(false);
    const int32_t plain = objset_get_object_id(kSet, kNoExData);
    d.set_body_part(1, plain);
    d.set_body_part(2, plain);
    d.set_body_part(3, objset_get_object_id(kSet, kNullOrder));  // an attachment: its own shadow
    d.set_part_hidden1(4, false);
    d.set_body_part(4, plain);  // no shadow at all
    d.set_shadow_slot(1);
    d.rebuild();
    ASSERT_EQ(d.merged_objects.size(), 1u);
    d.entry_value = 0.25f;
    d.tint.current[0] = 0.5f;
    d.tint.current[1] = 0.25f;
    d.tint.current[2] = 0.0f;
    d.color[1] = 0.75f;
    d.disp();

    // Colour passes: the four parts alone; the merged caster stays out of them.
    ASSERT_EQ(list_size(kListOpaque), 4u);
    for (const ObjectData* r : *get_object_list(kListOpaque)) {
        EXPECT_FLOAT_EQ(r->args.diffuse_override[0], 0.5f);
        EXPECT_FLOAT_EQ(r->args.diffuse_override[3], 1.0f);
    }
    // Shadow pass of slot 1: part 3 by itself and the merged object of parts 1 and 2, with the
    // merged object's own vertex buffer.
    EXPECT_EQ(list_size(kListShadowCaster0), 0u);
    const MeshRecord* merged_mesh = qel::sl::relative_ptr_get<const MeshRecord>(&d.merged_objects[0]->meshes);
    size_t merged = 0;
    size_t own = 0;
    for (const ObjectData* r : *get_object_list(kListShadowCaster0 + 1)) {
        if (r->args.mesh == merged_mesh) {
            ++merged;
            EXPECT_EQ(r->args.vertex_buffer, d.merged_buffers[0]->current_name());
        } else {
            ++own;
        }
    }
    EXPECT_GE(merged, 1u);  // one record per submesh of the merged mesh
    EXPECT_EQ(own, 1u);

    // Everything set for the fighter is switched back off.
    const ObjectManager* om = get_object_manager();
    EXPECT_EQ(om->entry_flags, 0u);
    EXPECT_EQ(om->entry_mode, 0);
    EXPECT_EQ(om->shade_value, 0.0f);
    EXPECT_EQ(om->diffuse_override[0], -1.0f);
    float color[4];
    get_object_color(color);
    EXPECT_NE(color[1], 0.75f);

    // A one-skin costume enters part 0 only, with the fighter's shadow flags, and no merged
    // caster.
    reset_object_lists();
    d.set_one_skin(true);
    d.set_one_skin_object(plain);
    d.disp();
    EXPECT_EQ(list_size(kListOpaque), 1u);
    EXPECT_EQ(list_size(kListShadowCaster0 + 1), 1u);

    // Without a shadow slot the fighter's own entries cast no shadow.
    reset_object_lists();
    d.set_shadow_slot(2);
    d.disp();
    EXPECT_EQ(list_size(kListShadowCaster0) + list_size(kListShadowCaster0 + 1), 0u);
}

TEST_F(SkinDispTest, FighterShadowPointAndFloor)
{
    const bool made = get_shadow() == nullptr;
    if (made) init_shadow();
    Shadow* shadow = get_shadow();
    ASSERT_NE(shadow, nullptr);
    EntryLists lists;
    RobDisp d;
    d.set_skeleton(skeleton_.nodes, 4, 4);
    d.set_shadow_slot(0);
    const struct {
        float root_y;
        float floor;
    } cases[] = {{0.3f, 0.05f}, {-0.2f, -0.5f}, {-0.19f, 0.05f}};
    for (const auto& c : cases) {
        skeleton_.matrices[0].set_identity();
        skeleton_.matrices[0].set_translation(MotVec3(2.0f, c.root_y, -1.0f));
        d.disp();
        EXPECT_EQ(shadow->caster_offset[0], c.floor) << c.root_y;
        EXPECT_EQ(shadow->chara_position[0][0], 2.0f);
        EXPECT_EQ(shadow->chara_position[0][1], c.root_y);
        EXPECT_EQ(shadow->chara_position[0][2], -1.0f);
    }
    // The other slot is left alone.
    shadow->caster_offset[1] = 7.0f;
    d.disp();
    EXPECT_EQ(shadow->caster_offset[1], 7.0f);
    if (made) destroy_shadow();
}

TEST_F(SkinDispTest, HeldItemSitsAtItsHand)
{
    EntryLists lists;
    RobDisp d;
    d.set_skeleton(skeleton_.nodes, 4, 4);
    const int32_t plain = objset_get_object_id(kSet, kNoExData);
    d.set_item_part_ex(15, plain, plain);
    EXPECT_EQ(d.held_object, plain);
    EXPECT_EQ(d.held_part, 15);
    EXPECT_EQ(d.get_node_object(15), plain);
    EXPECT_EQ(d.get_part(15)->visible, 0);  // the part itself is hidden
    skeleton_.matrices[2].set_translation(MotVec3(-1.0f, 0.0f, 0.0f));  // kl_te_r_wj
    skeleton_.matrices[3].set_translation(MotVec3(1.0f, 0.0f, 0.0f));   // kl_te_l_wj

    // The item's origin sits at the hand's position plus the offset of that hand; without its
    // bone (hand 0: "j_1_hyoutan_000wj") nothing is entered.
    const struct {
        int32_t hand;
        size_t entries;
        float x, y, z;
    } cases[] = {{1, 1, -1.0f, 0.0f, 0.082f}, {2, 1, 1.0f, 0.0015f, -0.0812f}, {0, 0, 0, 0, 0}};
    for (const auto& c : cases) {
        reset_object_lists();
        d.held_hand = c.hand;
        d.disp();
        ASSERT_EQ(list_size(kListOpaque), c.entries) << c.hand;  // the hidden part 15 enters nothing
        Matrix4f m;
        EXPECT_EQ(d.held_item_matrix(&m), c.entries == 1) << c.hand;
        if (!c.entries) continue;
        EXPECT_NEAR(m.get_element(0, 3), c.x, 1e-5f) << c.hand;
        EXPECT_NEAR(m.get_element(1, 3), c.y, 1e-5f) << c.hand;
        EXPECT_NEAR(m.get_element(2, 3), c.z, 1e-5f) << c.hand;
    }
    // Outside the item parts there is no held item.
    d.set_item_part_ex(14, plain, plain);
    EXPECT_EQ(d.held_object, -1);
    EXPECT_EQ(d.get_node_object(14), -1);
    d.reset();
    EXPECT_EQ(d.held_part, -1);
}

TEST_F(SkinDispTest, SkinBonesRemappedToTheSkeleton)
{
    const int32_t id = objset_get_object_id(kSet, kRemap);
    const SkinRecord* skin = objset_get_object_skin(id);
    ASSERT_NE(skin, nullptr);
    const auto* ids = qel::sl::relative_ptr_get<const int32_t>(&skin->bone_ids);
    remap_skin_bones(id, 0);
    EXPECT_EQ(ids[0], 4);   // "n_kao_wj" is the skeleton's "face_root"
    EXPECT_EQ(ids[1], 3);
    EXPECT_EQ(ids[2], 72);  // a name the skeleton lacks keeps its index
}

// A cloth enters its owner's object with the cloth's own mesh copy and dynamic vertex buffer,
// centred between its first and last particle, and gives the object record back unchanged.
TEST_F(SkinDispTest, ClothEntersItsMeshCopies)
{
    EntryLists lists;
    build(kRemap);
    const ObjectRecord* object = objset_get_object(disp_.object_id);
    ASSERT_NE(object, nullptr);
    const ObjectRecord before = *object;
    // In the module heap with the object data, which its offsets reach, as in a run.
    void* room = module_heap_alloc(1, sizeof(RobCloth), "test", 16);
    ASSERT_NE(room, nullptr);
    std::unique_ptr<RobCloth, void (*)(RobCloth*)> owned(new (room) RobCloth(), [](RobCloth* c) {
        c->~RobCloth();
        module_heap_free(1, c);
    });
    RobCloth& cloth = *owned;
    cloth.skin = &disp_;
    cloth.draw();  // no grid: nothing
    EXPECT_EQ(list_size(kListOpaque), 0u);

    ASSERT_TRUE(cloth.copy_mesh(0, object, 0, ObjDataSpan{reinterpret_cast<const uint8_t*>(object), 1u << 16}));
    ASSERT_TRUE(objset_build_vertex_buffer(&cloth.buffers[0], &cloth.mesh_copies[0]));
    cloth.vertices.resize(3);
    cloth.vertices.front().position = MotVec3(0.0f, 0.0f, 0.0f);
    cloth.vertices.back().position = MotVec3(2.0f, 4.0f, 6.0f);
    cloth.draw();
    ASSERT_GE(list_size(kListOpaque), 1u);
    for (const ObjectData* r : *get_object_list(kListOpaque)) {
        EXPECT_EQ(r->args.mesh, &cloth.mesh_copies[0]);
        EXPECT_EQ(r->args.vertex_buffer, cloth.buffers[0].current_name());
        EXPECT_EQ(r->radius, before.bounding_sphere[3] * 2.0f);
    }
    EXPECT_EQ(cloth.mesh_copies[0].bounding_sphere[0], 1.0f);
    EXPECT_EQ(cloth.mesh_copies[0].bounding_sphere[2], 3.0f);
    EXPECT_EQ(cloth.submesh_copies[0][0].bounding_sphere[1], 2.0f);
    EXPECT_EQ(std::memcmp(object, &before, sizeof(before)), 0);

    // Without its object the cloth enters nothing.
    reset_object_lists();
    disp_.object_id = -1;
    cloth.draw();
    EXPECT_EQ(list_size(kListOpaque), 0u);
}

}  // namespace

