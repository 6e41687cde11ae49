// The equipment work's attach passes on a fighter display: extra parts handed out in order up to
// part 30, the fixed parts of hair, outer garment and trousers, the held item, body-part
// replacements with their special codes; the texture-change lists that the passes hand to the
// parts; and the padding of word texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arcade/src/item/rob_item.h"
#include "arcade/src/objset/skin_disp.h"
#include "arcade/src/render/texture.h"
#include "arcade/src/rob/rob_disp.h"
#include "fw/prj/vecmath/matrix4f.h"
#include "tests/item/rob_item_item.h"
#include "tests/objset/objset_fixture.h"

namespace {

using prj::vecmath::Matrix4f;

constexpr uint32_t kPlace = 1u << 0;
constexpr uint32_t kPairs = 1u << 2;
constexpr uint32_t kHeld = 1u << 4;
constexpr uint32_t kNodeTex = 1u << 5;

// Four skeleton nodes over one matrix array.
struct Skeleton {
    Matrix4f matrices[4];
    Node nodes[4];
    Skeleton()
    {
        for (int i = 0; i < 4; ++i) {
            matrices[i].set_identity();
            nodes[i].matrix = nodes[i].matrix_unscaled = &matrices[i];
        }
    }
};

// The module runs so that the passes' messages reach the debugger output.
class RobItemAttachTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root_ = std::make_unique<ObjsetRoot>();
        started_ = root_->start();
    }
    static void TearDownTestSuite() { root_.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(started_);
        disp_.set_skeleton(skeleton_.nodes, 4, 4);
        objset_output();
    }
    std::vector<int32_t> objects(int32_t first, int32_t last) const
    {
        std::vector<int32_t> out;
        for (int32_t n = first; n <= last; ++n) out.push_back(disp_.get_node_object(n));
        return out;
    }

    static inline std::unique_ptr<ObjsetRoot> root_;
    static inline bool started_ = false;
    Skeleton skeleton_;
    RobDisp disp_;
    RobItemWork work_;
};

TEST_F(RobItemAttachTest, ExtraPartsRunOutAfterPartThirty)
{
    TestItem first(0, kPlace, 2, {{0x10001, -1}, {0x10002, -1}, {0x10003, -1}, {0x10004, -1}, {0x10005, -1}});
    TestItem second(0, kPlace, 5,
                    {{0x20001, -1}, {0x20002, -1}, {0x20003, -1}, {0x20004, -1}, {0x20005, -1}, {0x20006, -1},
                     {0x20007, -1}, {0x20008, -1}, {0x20009, -1}, {-1, -1}, {0x2000A, -1}});
    work_.set_obj_phase2(&disp_, 11, &first.entry, 2);
    work_.set_obj_phase2(&disp_, 12, &second.entry, 5);  // stops at its empty object
    EXPECT_EQ(objects(18, 30), (std::vector<int32_t>{0x10001, 0x10002, 0x10003, 0x10004, 0x10005, 0x20001, 0x20002,
                                                     0x20003, 0x20004, 0x20005, 0x20006, 0x20007, 0x20008}));
    EXPECT_EQ(work_.extra_count, 13);
    EXPECT_EQ(work_.object_parts.at(0x20008), 30);
    EXPECT_EQ(work_.object_parts.count(0x20009), 0u);
    EXPECT_NE(objset_output().find("ERROR : EQUIP WORK OVER !! (set_obj_phase2)\n"), std::string::npos);

    TestItem hand(0, kPlace, 14, {{0x30001, -1}});
    work_.set_obj_phase3(&disp_, 13, &hand.entry);
    EXPECT_NE(objset_output().find("ERROR : EQUIP WORK OVER !! (set_obj_phase3)\n"), std::string::npos);
}

TEST_F(RobItemAttachTest, FixedPartsHeldItemAndBodyParts)
{
    TestItem hair(0, kPlace, 1, {{0x10001, -1}});
    TestItem outer(0, kPlace, 10, {{0x10002, -1}});
    TestItem pants(0, kPlace, 19, {{0x10003, -1}});
    TestItem body(1, kPlace, 9, {{0x10004, 6}, {0x10005, -1}});
    TestItem held(0, kPlace | kHeld, 8, {{0x10006, -1}, {0x10007, -1}, {0x10008, -1}});
    work_.set_obj_phase2(&disp_, 1, &hair.entry, 1);
    work_.set_obj_phase2(&disp_, 2, &outer.entry, 10);
    work_.set_obj_phase2(&disp_, 3, &pants.entry, 19);
    work_.set_obj_phase2(&disp_, 4, &body.entry, 9);
    work_.set_obj_phase2(&disp_, 5, &held.entry, 8);
    EXPECT_EQ(objects(15, 20), (std::vector<int32_t>{0x10001, 0x10002, 0x10003, 0x10007, 0x10008, -1}));
    EXPECT_EQ(disp_.get_node_object(6), 0x10004);
    // A body part of the second pass is not recorded; the fixed parts are.
    EXPECT_EQ(work_.object_parts.count(0x10004), 0u);
    EXPECT_EQ(work_.object_parts.at(0x10002), 16);
    // The held item: its first object at the hand of the part holding the second, which hides.
    EXPECT_EQ(disp_.held_object, 0x10006);
    EXPECT_EQ(disp_.held_part, 18);
    EXPECT_EQ(disp_.get_part(18)->visible, 0);
    EXPECT_EQ(work_.extra_count, 2);
}

TEST_F(RobItemAttachTest, HandAndLegItemsReplaceBodyPartsAndTakeSpecialParts)
{
    TestItem hand(1, kPlace, 14, {{0x10001, 12}, {0x10002, 102}, {-1, 13}, {0x10003, -1}, {-1, -1}});
    work_.set_obj_phase3(&disp_, 7, &hand.entry);
    EXPECT_EQ(disp_.get_node_object(12), 0x10001);
    EXPECT_EQ(work_.object_parts.at(0x10001), 12);
    EXPECT_EQ(disp_.get_node_object(18), 0x10002);
    EXPECT_EQ(work_.special_parts.at(102), 18);
    EXPECT_EQ(work_.extra_count, 1);
    // One of object and part missing is an error of the table, twice here.
    const std::string out = objset_output();
    const std::string illegal = "ERROR : Item table is illegal. Check TE or ASI\n";
    const size_t at = out.find(illegal);
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(out.find(illegal, at + 1), std::string::npos);
}

// Texture records made in the test: only their ids are read when lists are handed over.
TEXTURE texture(uint32_t id)
{
    TEXTURE t{};
    t.id = id;
    return t;
}

TEST_F(RobItemAttachTest, TextureListsAddUpPerPartAndGoToTheDisplay)
{
    TEXTURE a = texture(0x100), b = texture(0x200), c = texture(0x300), d = texture(0x400);
    work_.item_textures[5] = {{&a, &b, false}, {&c, nullptr, false}};
    work_.item_textures[6] = {{&c, &d, false}};

    // Two items placed into one part add up their changes; a missing texture is left out.
    work_.set_part_textures(&disp_, 5, 20, false);
    work_.set_part_textures(&disp_, 6, 20, false);
    EXPECT_EQ(disp_.get_part(20)->texture_changes,
              (std::vector<uint64_t>{0x0000020000000100ull, 0x0000040000000300ull}));
    EXPECT_NE(objset_output().find("rob_item : SET TEXTURE ERROR !! item no[  5]\n"), std::string::npos);
    // The common list (the held item's) takes the part's list.
    work_.set_part_textures(&disp_, 6, 21, true);
    EXPECT_EQ(disp_.held_textures, (std::vector<uint64_t>{0x0000040000000300ull}));
    work_.set_part_textures(&disp_, 6, 31, false);  // beyond the parts: nothing
    work_.clear_texture_list(&disp_, 20, false);
    EXPECT_TRUE(disp_.get_part(20)->texture_changes.empty());

    // Body part 7 recorded by two items gets both items' changes, in the order they registered.
    TestItem second(1, kNodeTex | kPairs, 9, {{-1, 7}});
    TestItem first(1, kNodeTex | kPairs, 3, {{0x10001, 7}, {0x10002, -1}});
    TestItem without(1, kNodeTex, 4, {{0x10001, 7}});  // changes no texture: not recorded
    work_.register_node_textures(6, &second.entry);
    work_.register_node_textures(5, &first.entry);
    work_.register_node_textures(9, &without.entry);
    ASSERT_EQ(work_.node_texture_items.at(7), (std::vector<int32_t>{6, 5}));
    work_.clear_part_textures();
    work_.set_node_textures(&disp_, work_.node_texture_items.at(7), 7, false);
    EXPECT_EQ(disp_.get_part(7)->texture_changes,
              (std::vector<uint64_t>{0x0000040000000300ull, 0x0000020000000100ull}));

    // The exported pairs leave out replacements with a missing texture.
    std::vector<TexChange> pairs;
    work_.texture_change_pairs(5, pairs);
    work_.texture_change_pairs(99, pairs);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].source, 0x100u);
    EXPECT_EQ(pairs[0].replacement, 0x200u);
    work_.item_textures.clear();  // not owned, not the work's to release
}

TEST_F(RobItemAttachTest, WordTextsArePaddedToTheirWidth)
{
    const struct {
        const char* text;
        int32_t width;
        bool centred;
        std::string expected;
    } cases[] = {
        {"abc", 20, true, std::string(8, '\x1C') + "abc"},
        {"abcd", 20, true, std::string(8, '\x1C') + "abcd"},
        {"abc", 26, false, "abc" + std::string(23, ' ')},
        {"\xE3\x81\x82\xE3\x81\x84", 6, false, "\xE3\x81\x82\xE3\x81\x84  "},  // two full-width characters
        {"abcdefghijklmnopqrstuvwxyz", 20, true, "abcdefghijklmnopqrstuvwxyz"},
        {"abc", 3, false, "abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(pad_word_text(c.text, c.width, c.centred), c.expected) << c.text;
    objset_output();
    EXPECT_EQ(pad_word_text("\xFF\xFE", 20, true), "\xFF\xFE");
    EXPECT_NE(objset_output().find("invalid string!!\n"), std::string::npos);
}

}  // namespace
