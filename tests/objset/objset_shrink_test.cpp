// The object file after its load: the relocation in place and the compaction that cuts the
// vertex streams out, with the pointers of the copy re-aimed.
#include <gtest/gtest.h>

#include "tests/objset/objset_fixture.h"

namespace {

using datagen::Bytes;

// Runs objdata_shrink on generated object files and checks where each self-relative pointer lands
// afterwards. An output pointer asks for a compacted copy without the vertex streams, while a null
// one has the loaded file relocated in place. Expected addresses come from the layout the
// generator reports, so the tests hard-code no file offsets. The copy's streams still point into
// the loaded file, so a test keeps its LoadedFile alive while following them and frees the copy
// itself.
class ObjdataShrinkTest : public ObjsetHeapSuite {};

const uint8_t* bytes_of(const void* p) { return static_cast<const uint8_t*>(p); }

// The flag picks whether the vertex streams come last or sit ahead of other data, which decides if
// cutting them out moves anything else.
datagen::ObjFileIn skinned_file(bool streams_at_end)
{
    datagen::ObjFileIn file = datagen::obj_simple_file(0, 4);
    file.streams_at_end = streams_at_end;
    // Twelve floats are 3 for each of the 4 vertices, so this stream takes 48 bytes, a size the
    // removed-byte count below relies on.
    file.objects[0].meshes[0].streams[1].assign(12, 0.5f);
    datagen::ObjSkinIn skin;
    skin.bone_ids = {0, 0x8001};
    skin.bone_names = {"kl_root", "ex_bone"};
    file.objects[0].skin = skin;
    return file;
}

TEST_F(ObjdataShrinkTest, StreamsAtTheEndKeepEveryOtherOffset)
{
    datagen::ObjFileLayout layout;
    LoadedFile f(datagen::obj_file_image(skinned_file(true), &layout));
    ObjsetFileHeader* out = nullptr;
    ASSERT_TRUE(objdata_shrink(&out, f.data(), f.size()));
    ASSERT_NE(out, nullptr);
    ASSERT_NE(bytes_of(out), f.data());
    const auto* objects = rel<int32_t>(out->objects);
    auto* object = rel<ObjectRecord>(objects[0]);
    // Nothing ahead of the streams moves when they are last, so the offset within the copy equals
    // the one in the source file.
    EXPECT_EQ(bytes_of(object) - bytes_of(out), ptrdiff_t(layout.objects[0]));
    const auto* skins = rel<int32_t>(out->skins);
    const auto* skin = rel<SkinRecord>(skins[0]);
    EXPECT_EQ(bytes_of(skin) - bytes_of(out), ptrdiff_t(layout.skins[0]));
    EXPECT_STREQ(rel<char>(rel<int32_t>(skin->bone_names)[1]), "ex_bone");
    // The copy's streams address the loaded file.
    const auto* mesh = rel<MeshRecord>(object->meshes);
    EXPECT_EQ(bytes_of(rel<float>(mesh->streams[0])), f.data() + layout.streams[0]);
    EXPECT_EQ(bytes_of(rel<float>(mesh->streams[1])), f.data() + layout.streams[1]);
    module_heap_free(0, out);
}

TEST_F(ObjdataShrinkTest, TargetsAfterTheStreamsMoveDownByWhatWasRemoved)
{
    datagen::ObjFileLayout layout;
    LoadedFile f(datagen::obj_file_image(skinned_file(false), &layout));
    // The expected shift holds only if the skin lies behind the streams, so the generated layout
    // is checked first.
    ASSERT_LT(layout.streams[1], layout.skins[0]);
    const size_t removed = 4 * 3 * 4 * 2;  // two 3-float streams of 4 vertices
    ObjsetFileHeader* out = nullptr;
    ASSERT_TRUE(objdata_shrink(&out, f.data(), f.size()));
    ASSERT_NE(bytes_of(out), f.data());
    const auto* skin = rel<SkinRecord>(rel<int32_t>(out->skins)[0]);
    // The two streams take 96 bytes, so a skin at file offset 0x200 would be found at 0x1A0 in the
    // copy.
    EXPECT_EQ(bytes_of(skin) - bytes_of(out), ptrdiff_t(layout.skins[0] - removed));
    EXPECT_EQ(rel<int32_t>(skin->bone_ids)[1], 0x8001);
    EXPECT_STREQ(rel<char>(rel<int32_t>(skin->bone_names)[0]), "kl_root");
    const auto* object = rel<ObjectRecord>(rel<int32_t>(out->objects)[0]);
    const auto* sub = rel<SubmeshRecord>(rel<MeshRecord>(object->meshes)->submeshes);
    const auto* indices = rel<uint16_t>(sub->indices);
    EXPECT_EQ(indices[3], 3);
    // The index data must lie inside the shortened copy, which ends 96 bytes earlier than the file
    // would.
    EXPECT_LT(bytes_of(indices), bytes_of(out) + f.size() - removed);
    module_heap_free(0, out);
}

TEST_F(ObjdataShrinkTest, WithoutStreamsTheCopyIsTheSameFile)
{
    datagen::ObjFileIn file;
    file.objects.resize(1);
    file.objects[0].meshes.resize(1);
    file.texture_ids = {7};
    LoadedFile f(datagen::obj_file_image(file));
    ObjsetFileHeader* out = nullptr;
    ASSERT_TRUE(objdata_shrink(&out, f.data(), f.size()));
    ASSERT_NE(bytes_of(out), f.data());
    // Every pointer is self-relative, so an unchanged layout gives the same bytes.
    EXPECT_EQ(std::memcmp(out, f.data(), f.size()), 0);
    module_heap_free(0, out);
}

TEST_F(ObjdataShrinkTest, SharedStreamsAreReportedAndKept)
{
    datagen::ObjFileIn file = datagen::obj_simple_file(0, 3);
    datagen::ObjMeshIn second = file.objects[0].meshes[0];
    second.name = "copy";
    // The second mesh reuses the first one's stream, so the layout lists a single stream that two
    // meshes point to.
    second.share_streams_of_previous = true;
    file.objects[0].meshes.push_back(second);
    datagen::ObjFileLayout layout;
    const Bytes image = datagen::obj_file_image(file, &layout);
    ASSERT_EQ(layout.streams.size(), 1u);
    char expected[64];
    std::snprintf(expected, sizeof expected, "Duplicated vertex addr %8x\n", unsigned(layout.streams[0]));
    for (bool compacting : {false, true}) {
        // Each pass loads the image afresh, because the in-place pass rewrites pointers inside its
        // buffer.
        LoadedFile f(image);
        ObjsetFileHeader* out = nullptr;
        ASSERT_TRUE(objdata_shrink(compacting ? &out : nullptr, f.data(), f.size()));
        // An exact match means the shared address is reported once per call, not once per mesh.
        EXPECT_EQ(objset_output(), expected);
        const ObjsetFileHeader* data = compacting ? out : f.header();
        const auto* meshes = rel<MeshRecord>(rel<ObjectRecord>(rel<int32_t>(data->objects)[0])->meshes);
        EXPECT_EQ(bytes_of(rel<float>(meshes[0].streams[0])), f.data() + layout.streams[0]);
        EXPECT_EQ(bytes_of(rel<float>(meshes[1].streams[0])), f.data() + layout.streams[0]);
        if (compacting) {
            EXPECT_NE(bytes_of(out), f.data());
            module_heap_free(0, out);
        }
    }
}

TEST_F(ObjdataShrinkTest, AWrongVersionChangesNothing)
{
    Bytes image = datagen::obj_file_image(datagen::obj_simple_file(0));
    // Flipping the lowest bit of the first byte is enough to spoil the version.
    image[0] ^= 1;
    LoadedFile f(image);
    ObjsetFileHeader* out = nullptr;
    EXPECT_FALSE(objdata_shrink(&out, f.data(), f.size()));
    EXPECT_EQ(out, nullptr);
    // Failure must come before any relocation, so the buffer still matches the image byte for
    // byte.
    EXPECT_EQ(std::memcmp(f.data(), image.data(), image.size()), 0);
}

}  // namespace
