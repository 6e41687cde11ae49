// Damaged object-set files: an object file is refused whole, before anything is changed, when
// a table, record, count, index or name does not hold together; a damaged database stays
// unloaded; a damaged texture set leaves its textures without GL names. Nothing reads outside
// the bytes loaded.
#include <gtest/gtest.h>

#include <functional>

#include "tests/objset/objset_fixture.h"
#include "tools/datagen/farc_writer.h"
#include "tools/datagen/shared_names.h"

namespace {

using datagen::Bytes;

uint32_t get32(const Bytes& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

struct Damage {
    const char* name;
    std::function<void(Bytes&, const datagen::ObjFileLayout&)> edit;
};

// The record of node i of object 0's extension data.
size_t node_record(const Bytes& b, const datagen::ObjFileLayout& l, size_t i)
{
    return get32(b, get32(b, l.ex_data[0] + 20) + 8 * i + 4);
}

size_t mesh(const datagen::ObjFileLayout& l) { return l.meshes[0]; }

const Damage kDamages[] = {
    {"ObjectTablePastTheEnd", [](Bytes& b, auto&) { put32(b, 12, uint32_t(b.size())); }},
    {"ObjectCountBeyondTheTables", [](Bytes& b, auto&) { put32(b, 4, 0x40000000); }},
    {"ObjectRecordMissing", [](Bytes& b, auto&) { put32(b, get32(b, 12), 0); }},
    {"MeshCountHuge", [](Bytes& b, auto& l) { put32(b, l.objects[0] + 24, 0x10000000); }},
    {"StreamMissingForItsBit", [](Bytes& b, auto& l) {
         put32(b, mesh(l) + 28, get32(b, mesh(l) + 28) | 2);
         put32(b, mesh(l) + 32, get32(b, mesh(l) + 32) + 12);
     }},
    {"StreamWithoutItsBit", [](Bytes& b, auto& l) { put32(b, mesh(l) + 40 + 4 * 3, 16); }},
    {"StrideNotTheSum", [](Bytes& b, auto& l) { put32(b, mesh(l) + 32, get32(b, mesh(l) + 32) + 4); }},
    {"StreamPastTheEnd", [](Bytes& b, auto& l) { put32(b, mesh(l) + 36, 0x01000000); }},
    {"MeshNameUnterminated", [](Bytes& b, auto& l) { std::memset(b.data() + mesh(l) + 152, 'x', 64); }},
    {"IndexBeyondTheVertices", [](Bytes& b, auto& l) { put32(b, l.indices[0], 3); }},
    {"IndicesPastTheEnd", [](Bytes& b, auto& l) { put32(b, l.submeshes[0] + 52, 0x20000000); }},
    {"MaterialIndex", [](Bytes& b, auto& l) { put32(b, l.submeshes[0] + 20, 1); }},
    {"Primitive8", [](Bytes& b, auto& l) { put32(b, l.submeshes[0] + 44, 8); }},
    {"IndexFormat3", [](Bytes& b, auto& l) { put32(b, l.submeshes[0] + 48, 3); }},
    {"BoneIndexBeyondTheSkin", [](Bytes& b, auto& l) {
         const size_t bones = l.objects[0] + get32(b, l.submeshes[0] + 36);
         put32(b, bones, 2);
     }},
    {"TextureIdOf21Bits", [](Bytes& b, auto&) { put32(b, get32(b, 28), 1u << 20); }},
    {"TooManyTextures", [](Bytes& b, auto&) { put32(b, 32, 4097); }},
    {"SubmeshesOverTheMesh", [](Bytes& b, auto& l) { put32(b, mesh(l) + 24, uint32_t(mesh(l) - l.objects[0])); }},
    {"SkinPastTheEnd", [](Bytes& b, auto&) { put32(b, get32(b, 16), uint32_t(b.size() - 8)); }},
    {"NegativeBoneCount", [](Bytes& b, auto& l) { put32(b, l.skins[0] + 16, 0xFFFFFFFF); }},
    {"BoneNameUnterminated", [](Bytes& b, auto& l) {
         b.back() = 'x';
         put32(b, get32(b, l.skins[0] + 8), uint32_t(b.size() - 1));
     }},
    {"ExtensionDataPastTheEnd", [](Bytes& b, auto& l) { put32(b, l.skins[0] + 12, uint32_t(b.size() - 20)); }},
    {"NodeListRunsOff", [](Bytes& b, auto& l) {
         // The list's last entries moved to the file's end, without their closing entry.
         const size_t list = get32(b, l.ex_data[0] + 20);
         b.resize(b.size() + 8);
         put32(b, b.size() - 8, get32(b, list));
         put32(b, b.size() - 4, 0);
         put32(b, l.ex_data[0] + 20, uint32_t(b.size() - 8));
     }},
    {"CollisionListRunsOff", [](Bytes& b, auto& l) {
         b.resize(b.size() + 40);
         put32(b, b.size() - 40, 1);
         put32(b, l.params[0] + 36, uint32_t(b.size() - 40));
     }},
    {"OsageChildrenPastTheEnd", [](Bytes& b, auto& l) { put32(b, node_record(b, l, 0) + 44, 0x10000000); }},
    {"ClothRootsPastTheEnd", [](Bytes& b, auto& l) { put32(b, node_record(b, l, 3) + 12, 0x10000000); }},
    {"ExpressionFormulasPastTheEnd", [](Bytes& b, auto& l) { put32(b, node_record(b, l, 4) + 44, 0x10000000); }},
    {"ConstraintNamesPastTheEnd", [](Bytes& b, auto& l) { put32(b, node_record(b, l, 5) + 48, 0x10000000); }},
    {"ParameterRecordOverTheHeader", [](Bytes& b, auto& l) { put32(b, node_record(b, l, 1) + 56, 4); }},
    {"ClothVertexMapPastTheEnd", [](Bytes& b, auto& l) {
         const size_t map = get32(b, node_record(b, l, 3) + 36);
         b[map] = 0xFF;
         b[map + 1] = 0xFF;
     }},
};

class ObjsetCorruptFile : public ObjsetHeapSuite, public ::testing::WithParamInterface<Damage> {};

TEST_P(ObjsetCorruptFile, IsRefusedWhole)
{
    datagen::ObjFileLayout layout;
    datagen::ObjFileIn in = objset_skinned_file({0, 0x8001});
    in.texture_ids = {5, 6};
    Bytes image = datagen::obj_file_image(in, &layout);
    {
        LoadedFile good(image);
        ASSERT_TRUE(objdata_shrink(nullptr, good.data(), good.size()));
    }
    GetParam().edit(image, layout);
    for (bool compacting : {false, true}) {
        LoadedFile f(image);
        ObjsetFileHeader* out = nullptr;
        EXPECT_FALSE(objdata_shrink(compacting ? &out : nullptr, f.data(), f.size()));
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(std::memcmp(f.data(), image.data(), image.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ObjsetCorruptFile, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// Overlapping streams, or a stream over other data, are read but not cut out.
TEST_F(ObjsetHeapSuite, StreamsOverOtherDataAreNotCompacted)
{
    datagen::ObjFileLayout layout;
    datagen::ObjFileIn in = datagen::obj_simple_file(0, 4);
    in.objects[0].meshes[0].streams[4].assign(8, 1.0f);
    const Bytes image = datagen::obj_file_image(in, &layout);
    const size_t uv_field = layout.meshes[0] + 40 + 16;
    // The texture coordinates start 4 bytes into the positions, or over the mesh record.
    for (size_t target : {layout.streams[0] + 4, layout.meshes[0]}) {
        Bytes edited = image;
        put32(edited, uv_field, uint32_t(target - layout.objects[0]));
        LoadedFile f(edited);
        ObjsetFileHeader* out = nullptr;
        ASSERT_TRUE(objdata_shrink(&out, f.data(), f.size()));
        EXPECT_EQ(reinterpret_cast<uint8_t*>(out), f.data());
    }
}

// ---- through the loader ----

class ObjsetCorruptLoad : public ::testing::Test {
protected:
    void put_db() const
    {
        root_.put("obj_db.bin", datagen::objset_db_image({{"LOOSE", 1, "o.bin", "t.bin", ""},
                                                          {"PACKED", 2, "o.bin", "t.bin", "pack.farc"}}));
    }
    // Requests the set, polls it until done and frees it; the log of it all.
    std::string load(uint32_t id)
    {
        EXPECT_EQ(request_objset(id, 1), 0);
        EXPECT_TRUE(ObjsetRoot::poll(id, true));
        ready_ = objset_get_object(int32_t(id << 16)) != nullptr;
        textures_ = objset_get_texture_count(id);
        names_.assign(objset_get_textures(id), objset_get_textures(id) + textures_);
        free_objset(id);
        return objset_output();
    }
    ObjsetRoot root_;
    bool ready_ = false;
    int32_t textures_ = -1;
    std::vector<uint32_t> names_;
};

TEST_F(ObjsetCorruptLoad, ARefusedObjectFileGivesUpItsSet)
{
    put_db();
    Bytes image = datagen::obj_file_image(datagen::obj_simple_file(0));
    put32(image, 12, uint32_t(image.size()));
    root_.put("o.bin", image);
    root_.put("t.bin", datagen::texture_set_image({{}}));
    ASSERT_TRUE(root_.start());
    EXPECT_EQ(load(1), "--- req  objset [LOOSE]\nIllegal object data version !!\n--- free objset [LOOSE]\n");
    EXPECT_FALSE(ready_);
}

struct DbDamage {
    const char* name;
    void (*edit)(Bytes&);
};

const DbDamage kDbDamages[] = {
    {"EntriesPastTheEnd", [](Bytes& b) { put32(b, 8, uint32_t(b.size() - 8)); }},
    {"CountBeyondTheEntries", [](Bytes& b) { put32(b, 0, 0x10000000); }},
    {"ObjectNamesPastTheEnd", [](Bytes& b) { put32(b, 12, 1000); }},
    {"NameUnterminated", [](Bytes& b) {
         b.push_back('x');
         put32(b, get32(b, 8), uint32_t(b.size() - 1));
     }},
    {"NameOverAnOffset", [](Bytes& b) { put32(b, get32(b, 8), get32(b, 8) + 8); }},
    // Entries starting inside the header: converting entry 0's file names would rewrite the
    // object name count into an offset (found by fuzzing: 4.29 billion names indexed).
    {"EntriesOverTheHeader", [](Bytes& b) { put32(b, 8, 4); }},
    {"ObjectNamesOverTheEntries", [](Bytes& b) { put32(b, 16, get32(b, 8)); }},
};

class ObjsetCorruptDatabase : public ObjsetCorruptLoad, public ::testing::WithParamInterface<DbDamage> {};

TEST_P(ObjsetCorruptDatabase, StaysUnloaded)
{
    Bytes db = datagen::objset_db_image({{"LOOSE", 1, "o.bin", "t.bin", ""}}, {{1u << 16, "OBJ"}});
    GetParam().edit(db);
    root_.put("obj_db.bin", db);
    ASSERT_TRUE(root_.BootModule::start() == 0);
    EXPECT_NE(objset_output().find("rom/objset/obj_db.bin: broken data"), std::string::npos);
    EXPECT_EQ(objset_db_get_count(), 0u);
    EXPECT_EQ(objset_get_object_id_by_name("OBJ"), -1);
    EXPECT_EQ(request_objset(1, 0), 1);
}

INSTANTIATE_TEST_SUITE_P(Databases, ObjsetCorruptDatabase, ::testing::ValuesIn(kDbDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// Object names that share their bytes, three entries at each tail of one long name: each name
// finds the first of its entries as the database lists them, the others theirs.
TEST_F(ObjsetCorruptLoad, ObjectNamesAtTheTailsOfOneNameFindTheirFirstEntry)
{
    root_.put("obj_db.bin", datagen::with_shared_names(datagen::objset_db_image({{"LOOSE", 1, "o.bin", "t.bin", ""}},
                                                                                {{1u << 16, "OBJ"}, {7, "NNN"}}),
                                                       datagen::kObjDbObjectNames, 3000, 1000, true));
    ASSERT_TRUE(root_.BootModule::start() == 0);
    EXPECT_EQ(objset_get_object_id_by_name("OBJ"), 1 << 16);
    EXPECT_EQ(objset_get_object_id_by_name("NNN"), 7);
    for (uint32_t tail : {0u, 1u, 500u, 999u})
        EXPECT_EQ(objset_get_object_id_by_name(std::string(1000 - tail, 'N').c_str()), int32_t(0x7F000000u + tail)) << tail;
    EXPECT_EQ(objset_get_object_id_by_name(std::string(1001, 'N').c_str()), -1);
    EXPECT_EQ(objset_get_object_id_by_name(""), -1);
    EXPECT_STREQ(objset_get_object_name(int32_t(0x7F000000u + 2999)), std::string(1, 'N').c_str());
}

// Half a million sets all naming one text ask for more records than the module heap holds: the
// database is refused before any record is made (its fatal data error is the damaged-root
// test's; this root, without the shader archive, has had its own already).
TEST_F(ObjsetCorruptLoad, MoreSetsThanTheHeapCanHoldAreRefused)
{
    root_.put("obj_db.bin", datagen::objset_db_of_one_text(500000));
    ASSERT_TRUE(root_.BootModule::start() == 0);
    objset_table_build();
    EXPECT_EQ(objset_db_get_count(), 0u);
    EXPECT_EQ(find_objset_info(0), nullptr);
    EXPECT_EQ(request_objset(1, 0), 1);
}

// Texture sets that do not fit their object file: the set still gets ready. A whole set that
// does not fit leaves every texture without a GL name; a streamed set creates its textures one
// at a time, so only the damaged entry goes without one.
struct TextureDamage {
    const char* name;
    uint32_t set;
    std::function<void(Bytes&)> edit;
    const char* named = "00";  // per texture: '1' when it has a GL name
};

const TextureDamage kTextureDamages[] = {
    {"WholeCountAboveTheIds", 1, [](Bytes& b) { put32(b, 4, 3); }},
    {"WholeEntryPastTheEnd", 1, [](Bytes& b) { put32(b, 16, uint32_t(b.size() - 8)); }},
    {"WholeLevelPastTheEntry", 1, [](Bytes& b) { put32(b, get32(b, 12) + 12, 0x100000); }},
    {"StreamedCountAboveTheIds", 2, [](Bytes& b) { put32(b, 4, 3); }},
    {"StreamedOffsetsNotIncreasing", 2, [](Bytes& b) { put32(b, 16, get32(b, 12)); }},
    {"StreamedFirstEntryNotAfterTheTable", 2, [](Bytes& b) { put32(b, 12, get32(b, 12) + 4); }},
    {"StreamedLevelPastTheEntry", 2, [](Bytes& b) { put32(b, get32(b, 12) + 12, 0x100000); }, "01"},
    {"StreamedHugeSize", 2, [](Bytes& b) { put32(b, get32(b, 16) + get32(b, get32(b, 16) + 12) + 4, 0x7FFFFFFF); }, "10"},
};

class ObjsetCorruptTextures : public ObjsetCorruptLoad, public ::testing::WithParamInterface<TextureDamage> {};

TEST_P(ObjsetCorruptTextures, LeaveTheTexturesWithoutNames)
{
    put_db();
    datagen::ObjFileIn in = datagen::obj_simple_file(0);
    in.texture_ids = {0x10, 0x11};
    const Bytes object = datagen::obj_file_image(in);
    Bytes textures = datagen::texture_set_image({{}, {8, 8, 9, 2, false}});
    GetParam().edit(textures);
    root_.put("o.bin", object);
    root_.put("t.bin", textures);
    root_.put("pack.farc", test_support::farc_image({{"o.bin", object, true}, {"t.bin", textures, true}}).bytes);
    ASSERT_TRUE(root_.start());
    load(GetParam().set);
    EXPECT_TRUE(ready_);
    EXPECT_EQ(textures_, 2);
    std::string named;
    for (uint32_t name : names_) named += name ? '1' : '0';
    EXPECT_EQ(named, GetParam().named);
}

INSTANTIATE_TEST_SUITE_P(Sets, ObjsetCorruptTextures, ::testing::ValuesIn(kTextureDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// A streamed header that arrives before the loader took the object file in: the set is read
// again whole and gets its textures.
TEST_F(ObjsetCorruptLoad, AnEarlyStreamedHeaderReadsTheSetWhole)
{
    put_db();
    datagen::ObjFileIn in = datagen::obj_simple_file(0);
    in.texture_ids = {0x10};
    const Bytes object = datagen::obj_file_image(in);
    root_.put("pack.farc", test_support::farc_image({{"o.bin", object, true},
                                                      {"t.bin", datagen::texture_set_image({{}}), true}})
                               .bytes);
    ASSERT_TRUE(root_.start());
    ASSERT_EQ(request_objset(2, 0), 0);
    BootModule::settle_files();  // both files read before the first poll
    ObjsetInfo* info = find_objset_info(2);
    EXPECT_TRUE(info->texture_reread);
    EXPECT_TRUE(ObjsetRoot::poll(2));
    EXPECT_TRUE(info->textures_ready);
    EXPECT_EQ(objset_get_texture_count(2), 1);
    free_objset(2);
}

}  // namespace
