// Object sets requested from the database on a temporary root: the request protocol with its
// log lines and reference counts, the loose and archived forms (the archive's packed texture
// set streamed, its stored one read whole), compacted and plain sets, and the lookups.
#include <gtest/gtest.h>

#include "arcade/src/objset/objset.h"
#include "port/gl/ogl_buffer_object.h"
#include "tests/objset/objset_fixture.h"
#include "tools/datagen/farc_writer.h"

namespace {

using datagen::Bytes;

constexpr uint32_t kLoose = 5;
constexpr uint32_t kPacked = 6;
constexpr uint32_t kStored = 7;
constexpr uint32_t kBeyondMax = 9;

// Objects 3 and 4 (the largest number 4), two textures 0x123 and 0x456; object 3's material
// names texture 0x456 in slot 0 and a texture of no set in slot 1.
Bytes two_object_file()
{
    datagen::ObjFileIn file = datagen::obj_simple_file(3, 4);
    datagen::ObjObjectIn second = file.objects[0];
    second.number = 4;
    file.objects.push_back(second);
    file.texture_ids = {0x123, 0x456};
    file.objects[0].materials[0].textures[0] = 0x456;
    file.objects[0].materials[0].textures[1] = 0x777;
    return datagen::obj_file_image(file);
}

Bytes texture_set() { return datagen::texture_set_image({{}, {8, 8, 6, 2, false}}); }

class ObjsetRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_.put("obj_db.bin", datagen::objset_db_image({{"LOOSE", kLoose, "loose_obj.bin", "loose_tex.bin", ""},
                                                          {"PACKED", kPacked, "p_obj.bin", "p_tex.bin", "pack.farc"},
                                                          {"STORED", kStored, "s_obj.bin", "s_tex.bin", "pack.farc"},
                                                          {"BEYOND", kBeyondMax, "b_obj.bin", "b_tex.bin", ""},
                                                          {"PATCH", 8, "p_obj.bin", "p_tex.bin", "pack_patch.farc"}},
                                                         {{kLoose << 16 | 3, "LOOSE_A"}, {kLoose << 16 | 4, "LOOSE_B"}},
                                                         8));
        root_.put("loose_obj.bin", two_object_file());
        root_.put("loose_tex.bin", texture_set());
        root_.put("pack.farc", test_support::farc_image({{"p_obj.bin", two_object_file(), true},
                                                         {"p_tex.bin", texture_set(), true},
                                                         {"s_obj.bin", two_object_file(), false},
                                                         {"s_tex.bin", texture_set(), false}})
                                   .bytes);
        root_.put("pack_patch.farc", test_support::farc_image({{"p_obj.bin", two_object_file(), false},
                                                               {"p_tex.bin", texture_set(), false}})
                                         .bytes);
        ASSERT_TRUE(root_.start());
    }
    ObjsetRoot root_;
};

TEST_F(ObjsetRequestTest, DatabaseLookups)
{
    EXPECT_EQ(objset_db_get_count(), 5u);
    EXPECT_EQ(objset_db_get_max_id(), 8u);
    EXPECT_EQ(objset_db_get_id(1), int32_t(kPacked));
    EXPECT_EQ(objset_db_get_id(4), 8);
    EXPECT_EQ(objset_db_get_id(5), -1);
    EXPECT_STREQ(objset_get_name(kStored), "STORED");
    EXPECT_STREQ(objset_get_file_name(kPacked, 2), "pack.farc");
    EXPECT_EQ(objset_get_file_name(kLoose, 2), nullptr);
    EXPECT_EQ(objset_get_file_name(kLoose, 3), nullptr);
    EXPECT_EQ(objset_get_object_id_by_name("LOOSE_B"), int32_t(kLoose << 16 | 4));
    EXPECT_EQ(objset_get_object_id_by_name("LOOSE_C"), -1);
    EXPECT_STREQ(objset_get_object_name(kLoose << 16 | 3), "LOOSE_A");
    EXPECT_EQ(objset_get_object_name(kLoose << 16 | 5), nullptr);
    // An entry whose id lies above the database's largest id is unknown.
    EXPECT_EQ(objset_get_name(kBeyondMax), nullptr);
    EXPECT_EQ(request_objset(kBeyondMax, 0), 1);
    EXPECT_FALSE(check_objset_loaded(kBeyondMax, false));
    EXPECT_EQ(objset_output(), "can't find objset [9] in objdb !!\n");
    // A set never requested is done at once and holds nothing.
    EXPECT_FALSE(check_objset_loaded(kStored, false));
    EXPECT_EQ(objset_get_object(kStored << 16 | 3), nullptr);
    EXPECT_EQ(objset_db_get_object_number(2, 0), -1);
}

struct LoadCase {
    const char* name;
    uint32_t id;
    int32_t heap_kind;
    bool streamed;
};

class ObjsetLoadTest : public ObjsetRequestTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ObjsetLoadTest, RequestPollLookUpAndFree)
{
    const LoadCase& c = GetParam();
    const std::string name = objset_get_name(c.id);
    ASSERT_EQ(request_objset(c.id, c.heap_kind), 0);
    EXPECT_EQ(objset_output(), "--- req  objset [" + name + "]\n");
    // A streamed set has its texture list before the texture phase makes the textures.
    ObjsetInfo* info = find_objset_info(c.id);
    bool listed_early = false;
    ObjsetRoot::pass_while([&] {
        if (!check_objset_loaded(c.id, true)) return false;
        listed_early = listed_early || (info->texture_records && !info->textures_ready);
        return true;
    });
    EXPECT_EQ(listed_early, c.streamed);
    EXPECT_EQ(objset_output(), "");

    const int32_t a = int32_t(c.id << 16 | 3);
    const ObjectRecord* object = objset_get_object(a);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->mesh_count, 1u);
    EXPECT_NE(objset_get_object(a + 1), nullptr);
    EXPECT_EQ(objset_get_object(a + 2), nullptr);  // number 5: above the largest number 4
    EXPECT_EQ(objset_get_object(a - 1), nullptr);  // number 2: not in the file
    EXPECT_EQ(objset_get_object_skin(a), nullptr);
    EXPECT_EQ(objset_get_object_sphere(a), object->bounding_sphere);
    EXPECT_EQ(objset_get_object_count(c.id), 2u);
    EXPECT_EQ(objset_get_max_object_number(c.id), 4u);
    EXPECT_EQ(objset_get_object_index(c.id, 4), 1);
    EXPECT_EQ(objset_db_get_object_number(objset_get_db_index(c.id), 1), 4);
    EXPECT_EQ(objset_db_get_texture_id(objset_get_db_index(c.id), 1), 0x456);
    EXPECT_EQ(objset_get_mesh(a, "body"), rel<MeshRecord>(object->meshes));
    EXPECT_EQ(objset_get_mesh(a, "bod"), nullptr);
    ASSERT_NE(objset_get_vertex_buffers(a, 0), nullptr);
    EXPECT_EQ(objset_get_mesh_vertex_buffer(a, "body"), objset_get_vertex_buffers(a, 0));
    EXPECT_EQ(objset_get_vertex_buffers(a, 1), nullptr);  // no vector buffers were asked for
    // Two textures, each with its GL name; a texture id of no set is not found.
    EXPECT_EQ(objset_get_texture_count(c.id), 2);
    EXPECT_EQ(objset_get_gl_texture(c.id, 0x456), int32_t(objset_get_textures(c.id)[1]));
    EXPECT_EQ(objset_get_gl_texture(c.id, 0x777), -1);
    // The material names its texture by the set's index now; the foreign id stays as it was.
    const auto* material = rel<MaterialRecord>(object->materials);
    EXPECT_EQ(material->slots[0].texture, (1u << 20) | 0x456);
    EXPECT_EQ(material->slots[1].texture, 0x777u);
    EXPECT_EQ(material->slots[2].texture, 0xFFFFFFFFu);

    EXPECT_EQ(info->compact, c.heap_kind == 1);
    // A compacted set drops its loaded file once its buffers exist.
    EXPECT_EQ(info->object_file.get_data() == nullptr, c.heap_kind == 1);
    EXPECT_EQ(info->texture_header, nullptr);
    EXPECT_EQ(info->texture_chunk, nullptr);

    free_objset(c.id);
    EXPECT_EQ(objset_output(), "--- free objset [" + name + "]\n");
    EXPECT_EQ(objset_get_object(a), nullptr);
    EXPECT_EQ(objset_get_vertex_buffers(a, 0), nullptr);
    EXPECT_EQ(objset_get_texture_count(c.id), 0);
}

INSTANTIATE_TEST_SUITE_P(Sets, ObjsetLoadTest,
                         ::testing::Values(LoadCase{"LoosePlain", kLoose, 0, false},
                                           LoadCase{"LooseCompacted", kLoose, 1, false},
                                           LoadCase{"PackedStreamed", kPacked, 0, true},
                                           LoadCase{"PackedStreamedCompacted", kPacked, 1, true},
                                           LoadCase{"StoredWhole", kStored, 0, false},
                                           LoadCase{"StoredWholeCompacted", kStored, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A texture id of the object file that the texture database lacks is named once, with the file,
// when the set makes its textures; the set loads all the same, its textures under the file's ids.
TEST_F(ObjsetRequestTest, ATextureIdTheDatabaseLacksIsNamedOnce)
{
    datagen::ObjFileIn file = datagen::obj_simple_file(3, 4);
    file.texture_ids = {0x123, 0x999, 0x998};
    root_.put("loose_obj.bin", datagen::obj_file_image(file));
    root_.put("loose_tex.bin", datagen::texture_set_image({{}, {}, {}}));
    ASSERT_EQ(request_objset(kLoose, 0), 0);
    ASSERT_TRUE(ObjsetRoot::poll(kLoose));
    EXPECT_EQ(objset_output(), "--- req  objset [LOOSE]\n"
                               "rom/objset/loose_obj.bin: 2 of 3 texture ids are not in rom/objset/tex_db.bin "
                               "(the first 0x00000999)\n");
    EXPECT_EQ(objset_get_texture_count(kLoose), 3);
    EXPECT_NE(objset_get_gl_texture(kLoose, 0x999), -1);
    free_objset(kLoose);
}

// Once a compacted set's loaded file is released (by the poll or later), its data points at
// nothing outside its own block: the vertex streams it left behind are gone, and building a
// buffer from its mesh reads none of the freed file.
TEST_F(ObjsetRequestTest, ACompactedSetOutlivesItsReleasedFile)
{
    auto streams_outside = [](uint32_t id) {
        const ObjsetInfo* info = find_objset_info(id);
        const auto* begin = reinterpret_cast<const uint8_t*>(info->object_data);
        int32_t outside = 0;
        for (int32_t number : {3, 4}) {
            const ObjectRecord* object = objset_get_object(int32_t(id << 16) | number);
            const auto* meshes = rel<MeshRecord>(object->meshes);
            for (uint32_t m = 0; m < object->mesh_count; ++m)
                for (const int32_t& field : meshes[m].streams) {
                    const auto* at = rel<uint8_t>(field);
                    if (at && (at < begin || at >= begin + info->object_size)) ++outside;
                }
        }
        return outside;
    };
    for (bool at_poll : {true, false}) {
        SCOPED_TRACE(at_poll ? "released by the poll" : "released by release_objset_file");
        ASSERT_EQ(request_objset(kLoose, 1), 0);
        ASSERT_TRUE(ObjsetRoot::poll(kLoose, at_poll));
        const ObjsetInfo* info = find_objset_info(kLoose);
        ASSERT_TRUE(info->compact);
        if (!at_poll) {
            // Kept, the file still holds the streams the copy points at.
            EXPECT_GT(streams_outside(kLoose), 0);
            release_objset_file(kLoose);
        }
        EXPECT_EQ(info->object_file.get_data(), nullptr);
        EXPECT_EQ(streams_outside(kLoose), 0);
        const MeshRecord* mesh = objset_get_mesh(int32_t(kLoose << 16) | 3, "body");
        ASSERT_NE(mesh, nullptr);
        VertexBuffer vb;
        vb.init();
        EXPECT_TRUE(objset_build_vertex_buffer(&vb, mesh));
        vb.release();
        free_objset(kLoose);
    }
    objset_output();
}

TEST_F(ObjsetRequestTest, TwoRequestsNeedTwoFrees)
{
    EXPECT_EQ(request_objset(kPacked, 0), 0);
    EXPECT_EQ(request_objset(kPacked, 0), 1);
    ASSERT_TRUE(ObjsetRoot::poll(kPacked));
    objset_output();
    free_objset(kPacked);
    EXPECT_EQ(objset_output(), "");
    EXPECT_NE(objset_get_object(kPacked << 16 | 3), nullptr);
    free_objset(kPacked);
    EXPECT_EQ(objset_output(), "--- free objset [PACKED]\n");
    free_objset(kPacked);
    EXPECT_EQ(objset_output(), "");
    // Freed, it loads again.
    EXPECT_EQ(request_objset(kPacked, 1), 0);
    ASSERT_TRUE(ObjsetRoot::poll(kPacked));
    EXPECT_NE(objset_get_object(kPacked << 16 | 4), nullptr);
    free_objset(kPacked);
}

// A set's record is found again and again by its id; the answer follows the database and the
// table as they close, load and rebuild, even for an id that was just looked up.
TEST_F(ObjsetRequestTest, LookupsFollowTheDatabaseAndTheTable)
{
    EXPECT_EQ(request_objset(kLoose, 0), 0);
    ASSERT_TRUE(ObjsetRoot::poll(kLoose));
    const ObjectRecord* object = objset_get_object(kLoose << 16 | 3);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(objset_get_object(kLoose << 16 | 3), object);
    objset_db_close();
    EXPECT_EQ(objset_get_object(kLoose << 16 | 3), nullptr);
    load_objset_db();
    EXPECT_EQ(objset_get_object(kLoose << 16 | 3), object);
    objset_table_clear();
    EXPECT_EQ(objset_get_object(kLoose << 16 | 3), nullptr);
    objset_table_build();
    EXPECT_EQ(objset_get_object(kLoose << 16 | 3), nullptr);
    EXPECT_EQ(request_objset(kLoose, 0), 0);
    ASSERT_TRUE(ObjsetRoot::poll(kLoose));
    EXPECT_NE(objset_get_object(kLoose << 16 | 4), nullptr);
    free_objset(kLoose);
    objset_output();
}

TEST_F(ObjsetRequestTest, PatchPrefetchOfASetOutsideAPatchArchive)
{
    EXPECT_EQ(request_objset_patch(kPacked), 0);
    bool resident = false;
    EXPECT_FALSE(check_objset_patch(kPacked, &resident));
    EXPECT_TRUE(resident);
    // A set of a "_patch" archive is fetched; while the prefetch is pending it cannot be
    // requested, and once released it loads as any other.
    EXPECT_EQ(request_objset_patch(8), 0);
    EXPECT_EQ(request_objset(8, 0), 1);
    ObjsetRoot::pass_while([&] { return check_objset_patch(8, &resident); });
    EXPECT_FALSE(check_objset_patch(8, &resident));
    release_objset_patch(8);
    EXPECT_EQ(request_objset(8, 0), 0);
    EXPECT_TRUE(ObjsetRoot::poll(8));
    EXPECT_NE(objset_get_object(8 << 16 | 3), nullptr);
    free_objset(8);
    objset_output();
    EXPECT_EQ(request_objset_patch(kBeyondMax), 1);
    EXPECT_FALSE(check_objset_patch(kBeyondMax, &resident));
    EXPECT_EQ(objset_output(), "can't find objset [9] in objdb !!\n");
}

}  // namespace
