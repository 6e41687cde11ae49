// Skins: the relocation of a skin record and its extension data (in place and in a compacted
// copy), and the matrix palette.
#include <gtest/gtest.h>

#include "arcade/src/objset/skin_ex_data.h"
#include "arcade/src/objset/skin_palette.h"
#include "fw/prj/vecmath/matrix4f.h"
#include "tests/objset/objset_fixture.h"

namespace {

using datagen::Bytes;
using prj::vecmath::Matrix4f;

// The bool parameter picks the mode: false relocates inside the loaded image, true asks for a
// separate compacted copy. The same expectations run against both.
class SkinRelocationTest : public ObjsetHeapSuite, public ::testing::WithParamInterface<bool> {};

TEST_P(SkinRelocationTest, ExtensionDataReadsThroughItsPointers)
{
    const bool compacting = GetParam();
    datagen::ObjFileLayout layout;
    LoadedFile f(datagen::obj_file_image(objset_skinned_file({0, 0x8001}), &layout));
    ObjsetFileHeader* out = nullptr;
    ASSERT_TRUE(objdata_shrink(compacting ? &out : nullptr, f.data(), f.size()));
    ObjsetFileHeader* data = compacting ? out : f.header();
    // The result lies at the start of the loaded image exactly when no output pointer was passed.
    ASSERT_EQ(compacting, reinterpret_cast<uint8_t*>(data) != f.data());
    // Two steps of rel are needed: one reaches the table of skins, the next resolves the table's
    // first entry.
    const auto* skin = rel<SkinRecord>(rel<int32_t>(data->skins)[0]);
    ASSERT_NE(skin, nullptr);
    EXPECT_STREQ(rel<char>(rel<int32_t>(skin->bone_names)[1]), "bone1");
    const auto* ex = rel<ExDataHeader>(skin->ex_data);
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(ex->osage_count, 3u);
    EXPECT_EQ(ex->cloth_count, 1u);
    EXPECT_STREQ(rel<char>(rel<int32_t>(ex->bone_names)[2]), "ex_c");
    EXPECT_STREQ(rel<char>(rel<int32_t>(ex->chain_names)[3]), "skirt_chain");
    EXPECT_EQ(rel<uint32_t>(ex->osage_links)[1], 0x8002u);

    // Each node: its tag and the parent name of its record.
    const auto* nodes = rel<ExNodeEntry>(ex->nodes);
    const char* const parents[] = {"kl_head", "kl_head", "kl_neck", "skirt", "kl_mune", "kl_te", "kl_te", "kl_hand", "unknown"};
    // The first word of a node's record, whatever its type, refers to the parent name, so one loop
    // covers all nine.
    for (size_t i = 0; i < 9; ++i) EXPECT_STREQ(rel<char>(*rel<int32_t>(nodes[i].record)), parents[i]);
    // The entry after the nine nodes has tag 0, which ends the list.
    EXPECT_EQ(nodes[9].tag, 0);
    EXPECT_EQ(ex_node_tag(rel<char>(nodes[3].tag)), kExTagCls);
    EXPECT_EQ(ex_node_tag(rel<char>(nodes[8].tag)), kExTagNone);

    // The float at 48 of a parameter record: 0 becomes 0.5 unless the name holds "c_opa".
    struct { size_t node; int32_t field; float value; } const params[] = {{0, 56, 0.0f}, {1, 56, 0.5f}, {2, 56, 0.25f}, {3, 44, 0.5f}};
    // Nodes 0 and 1 cover both outcomes for a zero, and node 2 shows that a nonzero 0.25 is kept.
    // Node 3 holds its parameter reference at 44 instead of 56.
    for (const auto& p : params) {
        const auto* rec = rel<uint8_t>(nodes[p.node].record);
        const auto* prm = rel<ExParamRecord>(*reinterpret_cast<const int32_t*>(rec + p.field));
        EXPECT_EQ(prm->values[2], p.value) << p.node;
        // Indexing is in 4-byte words, so 40 / 4 = 10 is the first word of the second entry.
        EXPECT_EQ(rel<int32_t>(prm->collision)[10], 2);  // the second 40-byte entry's type
    }
    const auto* exp = rel<uint8_t>(nodes[4].record);
    EXPECT_STREQ(rel<char>(*reinterpret_cast<const int32_t*>(exp + 48)), "= 1 2 +");
    // The second name is relocated only for the types that have one.
    const auto* orient = rel<uint8_t>(nodes[5].record);
    const auto* aim = rel<uint8_t>(nodes[6].record);
    EXPECT_STREQ(rel<char>(*reinterpret_cast<const int32_t*>(orient + 52)), "kl_ude");
    EXPECT_STREQ(rel<char>(*reinterpret_cast<const int32_t*>(aim + 88)), "kl_up");
    // This word still holds an offset from the start of the file, so it is added to the loaded
    // image in both modes, even when the record itself is read from the copy.
    const int32_t stored = *reinterpret_cast<const int32_t*>(orient + 88);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data()) + stored), "not relocated");
    const auto* cloth = rel<uint8_t>(nodes[3].record);
    // Two references are followed here: the word at 28 leads to another record, whose word at 40
    // leads to the name.
    EXPECT_STREQ(rel<char>(*reinterpret_cast<const int32_t*>(rel<uint8_t>(*reinterpret_cast<const int32_t*>(cloth + 28)) + 40)),
                 "kl_kosi");
    EXPECT_EQ(rel<uint16_t>(*reinterpret_cast<const int32_t*>(cloth + 36))[0], 3);
    // Only the compacted copy is a block of its own to free; in place, out stays null and the data
    // belongs to the loaded file.
    if (compacting) module_heap_free(0, out);
}

INSTANTIATE_TEST_SUITE_P(InPlaceAndCompacted, SkinRelocationTest, ::testing::Bool());

class SkinPaletteTest : public ObjsetHeapSuite {};

TEST_F(SkinPaletteTest, BonesAndExtensionBones)
{
    // Bit 15 of an id selects the extension array and the rest is the index: 0x8003 reads ex[3],
    // while 3 reads bones[3].
    LoadedFile f(datagen::obj_file_image(objset_skinned_file({3, 0x8003, 0x8009, 7})));
    ASSERT_TRUE(objdata_shrink(nullptr, f.data(), f.size()));
    const auto* skin = rel<SkinRecord>(rel<int32_t>(f.header()->skins)[0]);
    Matrix4f bones[4];
    Matrix4f ex[4];
    for (int i = 0; i < 4; ++i) {
        bones[i].set_identity();
        // Bones move in y and extension bones in z, so a matrix taken from the wrong array shows
        // up in the wrong component.
        bones[i].m[7] = float(10 + i);
        ex[i].set_identity();
        ex[i].m[11] = float(20 + i);
    }
    Matrix4f palette[4];
    skin_calc_matrix_palette(skin, bones, 4, ex, 4, palette);
    // With the identity as model-view: bone matrix times inverse bind (a translation of i in x).
    const float expected[4][3] = {{0, 13, 0}, {1, 0, 23}, {2, 0, 0}, {3, 0, 0}};  // ids 9 and 7 lie beyond: identity
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(palette[i].m[3], expected[i][0]) << i;
        EXPECT_EQ(palette[i].m[7], expected[i][1]) << i;
        EXPECT_EQ(palette[i].m[11], expected[i][2]) << i;
        // A 1 here for the ids out of range too shows that identity replaces the missing bone;
        // their x of 2 and 3 still comes from the inverse bind.
        EXPECT_EQ(palette[i].m[0], 1.0f);
    }
}

TEST_F(SkinPaletteTest, AtMost256Bones)
{
    LoadedFile full(datagen::obj_file_image(objset_skinned_file(std::vector<int32_t>(256, 0))));
    LoadedFile over(datagen::obj_file_image(objset_skinned_file(std::vector<int32_t>(257, 0))));
    ASSERT_TRUE(objdata_shrink(nullptr, full.data(), full.size()));
    ASSERT_TRUE(objdata_shrink(nullptr, over.data(), over.size()));
    std::vector<Matrix4f> palette(257);
    Matrix4f bone;
    bone.set_identity();
    // No id has bit 15 set, so the extension array can be null with a count of 0.
    skin_calc_matrix_palette(rel<SkinRecord>(rel<int32_t>(full.header()->skins)[0]), &bone, 1, nullptr, 0, palette.data());
    EXPECT_EQ(palette[255].m[3], 255.0f);
    objset_output();
    // A computed entry 0 would have x = 0, so a surviving -1 shows that the refused call left this
    // entry unwritten.
    palette[0].m[3] = -1.0f;
    skin_calc_matrix_palette(rel<SkinRecord>(rel<int32_t>(over.header()->skins)[0]), &bone, 1, nullptr, 0, palette.data());
    EXPECT_EQ(objset_output(),
              "skin_calc_matrix_palette(): Upper bounds of the number of bones were exceeded. skin->num_bone=257, "
              "SKIN_MAX_NUM_BONE=256.\n");
    EXPECT_EQ(palette[0].m[3], -1.0f);
}

}  // namespace
