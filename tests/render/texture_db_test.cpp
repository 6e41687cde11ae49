// The texture database (loaded through the file layer of a started module) and the texture
// sets of object and sprite sets, with what each refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "arcade/src/render/render_systems.h"
#include "arcade/src/render/texture.h"
#include "platform/kovra_platform.h"
#include "port/platform_system.h"
#include "port/gl/ktgl.h"
#include "tests/motion/motion_root.h"
#include "tests/support/module_heap_suite.h"
#include "tools/datagen/render_writers.h"
#include "tools/datagen/shared_names.h"

namespace {

using datagen::Bytes;
using datagen::TxpTexture;

void put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

const std::vector<datagen::TexDbEntry> kEntries = {
    {0x10, "TEX_A"}, {0x05, "tex_b"}, {0x30, ""}, {0x20, "TEX_C"}};

class TextureDatabase : public ::testing::Test {
protected:
    // Reloads the database from the given bytes (or from no file).
    void load(const Bytes* bytes)
    {
        if (bytes) root_.put("rom/objset/tex_db.bin", *bytes);
        texdb_reset();
        texdb_load();
    }
    MotionRoot root_;
};

TEST_F(TextureDatabase, LooksUpIdsAndNamesExactly)
{
    root_.put("rom/objset/tex_db.bin", datagen::tex_db_image(kEntries));
    ASSERT_TRUE(root_.start());
    ASSERT_NE(texdb_get_data(), nullptr);
    EXPECT_EQ(find_texture_by_name("TEX_A"), 0x10u);
    EXPECT_EQ(find_texture_by_name("TEX_C"), 0x20u);
    EXPECT_EQ(find_texture_by_name("tex_a"), kTextureIdNone);  // case-sensitive
    EXPECT_EQ(find_texture_by_name("TEX"), kTextureIdNone);
    EXPECT_STREQ(get_texture_name(0x05), "tex_b");
    EXPECT_STREQ(get_texture_name(0x20), "TEX_C");
    EXPECT_EQ(get_texture_name(0x15), nullptr);  // between two ids: not a neighbour's name
    EXPECT_EQ(get_texture_name(0x30), nullptr);  // no name
    EXPECT_EQ(get_texture_name(0x40), nullptr);

    // A second load while loaded does nothing; after a reset nothing is found.
    texdb_load();
    EXPECT_EQ(find_texture_by_name("TEX_A"), 0x10u);
    texdb_reset();
    EXPECT_EQ(texdb_get_data(), nullptr);
    EXPECT_EQ(find_texture_by_name("TEX_A"), kTextureIdNone);
}

TEST_F(TextureDatabase, RefusesDamagedFilesAndDropsBadNames)
{
    ASSERT_TRUE(root_.start());
    EXPECT_EQ(texdb_get_data(), nullptr);  // the root has no database

    const Bytes good = datagen::tex_db_image(kEntries);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        bool loads;
        const char* line;  // what a load that drops names says ("" for nothing)
    };
    const Case cases[] = {
        {"count past the end", [](Bytes& b) { put32(b, 0, 1000); }, false, ""},
        {"count overflowing the entry size", [](Bytes& b) { put32(b, 0, 0x20000001); }, false, ""},
        {"entry array past the end", [](Bytes& b) { put32(b, 4, uint32_t(b.size())); }, false, ""},
        {"entry array inside the header", [](Bytes& b) { put32(b, 4, 4); }, false, ""},
        {"shorter than the header", [](Bytes& b) { b.resize(6); }, false, ""},
        {"name offset past the end", [](Bytes& b) { put32(b, 12, 0x7FFFFFF0); }, true, "1 of 4"},
        {"name into the entry array", [](Bytes& b) { put32(b, 12, 16); }, true, "1 of 4"},
        {"last name unterminated", [](Bytes& b) { b.pop_back(); }, true, "1 of 4"},
        // The entries are whole, the names past the cut: the ids stay, and the load says so.
        {"cut after the second name", [](Bytes& b) { b.resize(b.size() - 6); }, true, "1 of 4"},
    };
    for (const Case& c : cases) {
        Bytes bytes = good;
        c.damage(bytes);
        load(&bytes);
        const std::string out = MotionRoot::output();
        EXPECT_EQ(texdb_get_data() != nullptr, c.loads) << c.what;
        EXPECT_EQ(out.find("ERROR : can't load texdb\n") != std::string::npos, !c.loads) << c.what << out;
        const std::string line = std::string("rom/objset/tex_db.bin: broken data, ") + c.line +
                                 " texture names lie outside the file; those textures have no name\n";
        EXPECT_EQ(out.find(line) != std::string::npos, *c.line != '\0') << c.what << out;
        EXPECT_EQ(out.find("texture names lie outside") != std::string::npos, *c.line != '\0') << c.what << out;
        if (c.loads) {
            EXPECT_EQ(find_texture_by_name("tex_b"), 0x05u) << c.what;
        }
    }
    // A file there that cannot be read (a directory at its name) is told as one that is missing:
    // the database stays unloaded and the game goes on, no fatal data error.
    std::filesystem::remove(root_.dir() + "/kovra_data/rom/objset/tex_db.bin");
    std::filesystem::create_directory(root_.dir() + "/kovra_data/rom/objset/tex_db.bin");
    load(nullptr);
    const std::string unreadable = MotionRoot::output();
    EXPECT_EQ(texdb_get_data(), nullptr);
    EXPECT_NE(unreadable.find("ERROR : can't load texdb\n"), std::string::npos) << unreadable;
    EXPECT_EQ(platform_data_error_path(), nullptr) << unreadable;
    std::filesystem::remove(root_.dir() + "/kovra_data/rom/objset/tex_db.bin");

    // The bad name of the first entry, and the cut-off last one, are no names.
    Bytes bytes = good;
    put32(bytes, 12, 0x7FFFFFF0);
    bytes.pop_back();
    load(&bytes);
    EXPECT_EQ(get_texture_name(0x10), nullptr);
    EXPECT_EQ(get_texture_name(0x20), nullptr);
    EXPECT_EQ(find_texture_by_name("TEX_A"), kTextureIdNone);
}

// Entries that all name one long name (4 MiB of them, 256K entries and a name of 2 MiB): the load
// searches the names' bytes for their end once, and its sort takes names at the same bytes for
// equal without reading them, so the file loads at once with every entry named.
TEST_F(TextureDatabase, EntriesSharingOneLongNameLoadAtOnce)
{
    constexpr uint32_t kShared = 1u << 18;
    constexpr uint32_t kLength = 2u << 20;
    root_.put("rom/objset/tex_db.bin", datagen::tex_db_image(kEntries));
    ASSERT_TRUE(root_.start());
    MotionRoot::output();
    // Loaded again, so that its lines are those of this load.
    const Bytes shared_names = datagen::with_shared_names(datagen::tex_db_image(kEntries), datagen::kTexDbNames, kShared, kLength);
    load(&shared_names);
    const std::string log = MotionRoot::output();
    ASSERT_NE(texdb_get_data(), nullptr) << log;
    EXPECT_EQ(log.find("texture names lie outside"), std::string::npos) << log;
    EXPECT_EQ(find_texture_by_name("TEX_C"), 0x20u);
    const std::string shared(kLength, 'N');
    const uint32_t id = find_texture_by_name(shared.c_str());
    EXPECT_GE(id, 0x7F000000u);
    EXPECT_LT(id, 0x7F000000u + kShared);
    for (const uint32_t i : {0u, 1u, kShared - 1}) {
        const char* name = get_texture_name(0x7F000000u + i);
        ASSERT_NE(name, nullptr) << i;
        EXPECT_EQ(std::strlen(name), kLength) << i;
    }
}

// 3,000,000 entries ask more of the module heap for their indexes than it can give: the file is
// not taken, its line names it and the bytes, and the run goes on without it (no fatal error).
TEST_F(TextureDatabase, EntriesPastTheHeapAreRefusedWithTheBytesNeeded)
{
    root_.put("rom/objset/tex_db.bin", datagen::tex_db_image(kEntries));
    ASSERT_TRUE(root_.start());
    MotionRoot::output();
    const Bytes many = datagen::with_shared_names(datagen::tex_db_image(kEntries), datagen::kTexDbNames, 3000000, 16);
    load(&many);
    const std::string log = MotionRoot::output();
    EXPECT_EQ(texdb_get_data(), nullptr) << log;
    EXPECT_NE(log.find("ERROR : can't load texdb: rom/objset/tex_db.bin is too large for the module heap: "), std::string::npos) << log;
    EXPECT_EQ(platform_data_error_path(), nullptr) << log;
    EXPECT_EQ(find_texture_by_name("TEX_C"), kTextureIdNone);
}

// The load split in two: the request, then polls that say true until the database is loaded.
// A request that ends without a database (no file, a broken one, one past the heap) prints its
// line at the poll that finds it ended and again at every later poll, each answering true; a
// good file loads at a poll that answers false, and every later poll answers false.
TEST_F(TextureDatabase, PollSaysTrueUntilLoadedAndRepeatsTheLineOfAnEndedRequest)
{
    root_.put("rom/objset/tex_db.bin", datagen::tex_db_image(kEntries));
    ASSERT_TRUE(root_.start());
    MotionRoot::output();
    const Bytes good = datagen::tex_db_image(kEntries);
    Bytes broken = good;
    put32(broken, 0, 1000);
    const Bytes many = datagen::with_shared_names(good, datagen::kTexDbNames, 3000000, 16);
    struct Case {
        const char* what;
        const Bytes* bytes;  // null: no file
        const char* line;    // null: it loads
    };
    const Case cases[] = {
        {"good", &good, nullptr},
        {"no file", nullptr, "ERROR : can't load texdb\n"},
        {"count past the end", &broken, "ERROR : can't load texdb\n"},
        {"3,000,000 entries", &many, "ERROR : can't load texdb: rom/objset/tex_db.bin is too large for the module heap: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bytes) root_.put("rom/objset/tex_db.bin", *c.bytes);
        else std::filesystem::remove(root_.dir() + "/kovra_data/rom/objset/tex_db.bin");
        texdb_request();
        std::string out;
        bool polling = true;
        MotionRoot::settle([&] {
            polling = texdb_poll();
            out += MotionRoot::output();
            return polling && out.empty();
        });
        if (!c.line) {
            EXPECT_FALSE(polling) << out;
            EXPECT_EQ(out, "");
            EXPECT_EQ(find_texture_by_name("TEX_C"), 0x20u);
            EXPECT_FALSE(texdb_poll());
            EXPECT_EQ(MotionRoot::output(), "");
            continue;
        }
        EXPECT_TRUE(polling);
        EXPECT_EQ(out.rfind(c.line, 0), 0u) << out;
        EXPECT_EQ(texdb_get_data(), nullptr);
        EXPECT_TRUE(texdb_poll());
        EXPECT_TRUE(texdb_poll());
        const std::string later = MotionRoot::output();
        EXPECT_EQ(later, out + out);
        EXPECT_EQ(platform_data_error_path(), nullptr) << later;
    }
}

// ---- texture sets ----

class TextureSet : public ModuleHeapSuite {
protected:
    void SetUp() override
    {
        create_texture_manager();
        init_texture_manager();
        kp_debug_output_clear();
    }
    void TearDown() override { destroy_texture_manager(); }
};

TEST_F(TextureSet, MakesOneRecordPerEntryAndNullForEmptyEntries)
{
    TxpTexture empty;
    empty.levels = 0;
    TxpTexture mipped;
    mipped.format_code = 1;  // RGB8 level data: 3 bytes a pixel
    mipped.width = 8;
    mipped.height = 4;
    mipped.levels = 4;
    const Bytes set = datagen::txp_set({TxpTexture{}, empty, mipped});
    const uint32_t ids[] = {0x100, 0x101, 0x102};
    TEXTURE** list = nullptr;
    ASSERT_EQ(create_textures_from_txhd(set.data(), set.size(), &list, ids), &list);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list[0], nullptr);
    EXPECT_EQ(list[0]->id, 0x100u);
    EXPECT_EQ(list[0]->internal_format, GL_RGBA8);
    EXPECT_EQ(list[0]->max_level, 0);
    EXPECT_EQ(list[1], nullptr);
    ASSERT_NE(list[2], nullptr);
    EXPECT_EQ(list[2]->internal_format, GL_RGB8);
    EXPECT_EQ(list[2]->max_level, 3);
    EXPECT_EQ(list[2]->width, 8);
    EXPECT_EQ(list[3], nullptr);

    // The same set again: the same records, two references each.
    TEXTURE** again = nullptr;
    ASSERT_NE(create_textures_from_txhd(set.data(), set.size(), &again, ids), nullptr);
    EXPECT_EQ(again[0], list[0]);
    EXPECT_EQ(list[0]->ref_count, 2);
    release_texture_list(again);

    // Each list releases up to its null entry: A twice, C not at all.
    release_texture_list(list);
    EXPECT_EQ(get_texture(0x100), nullptr);
    EXPECT_EQ(get_texture(0x102)->ref_count, 2);
}

TEST_F(TextureSet, CubeEntryOfEighteenLevelsHasThreeLevelsPerFace)
{
    TxpTexture cube;
    cube.cube = true;
    cube.format_code = 9;
    cube.width = 16;
    cube.height = 16;
    cube.levels = 3;
    const Bytes entry = datagen::txp_entry(cube);
    TEXTURE* t = create_texture_from_txhd_entry(entry.data(), entry.size(), 0x200);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->target, GL_TEXTURE_CUBE_MAP);
    EXPECT_EQ(t->max_level, 2);
    EXPECT_EQ(t->size, 6 * (256 + 64 + 16));
}

TEST_F(TextureSet, RefusesEntriesThatDoNotHoldWhatTheyName)
{
    TxpTexture base;
    base.width = 8;
    base.height = 8;
    base.levels = 2;
    const Bytes good = datagen::txp_entry(base);
    const uint32_t level0 = datagen::txp_entry_level_offset(good, 0);
    const uint32_t level1 = datagen::txp_entry_level_offset(good, 1);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* message;
    };
    const Case cases[] = {
        {"level count past the end", [](Bytes& b) { put32(b, 4, 0x40000000); }, ""},
        {"level offset past the end", [&](Bytes& b) { put32(b, 16, uint32_t(b.size()) - 10); }, ""},
        {"last level one byte short", [](Bytes& b) { b.pop_back(); }, ""},
        {"width 0", [&](Bytes& b) { put32(b, level0 + 4, 0); }, ""},
        {"width 32768", [&](Bytes& b) { put32(b, level0 + 4, 32768); }, ""},
        {"negative height", [&](Bytes& b) { put32(b, level0 + 8, 0xFFFFFFFF); }, ""},
        {"larger than its data", [&](Bytes& b) { put32(b, level0 + 8, 16); }, ""},
        {"unknown format code", [&](Bytes& b) { put32(b, level0 + 12, 10); },
         "get_texture_format_from_header(): unsupport texture format. TexDataInfo::format=10\n"},
        {"cube of 7 levels", [](Bytes& b) { put32(b, 0, 0x05505854); put32(b, 4, 7); }, ""},
        {"header cut", [](Bytes& b) { b.resize(10); }, ""},
    };
    (void)level1;
    for (const Case& c : cases) {
        Bytes bytes = good;
        c.damage(bytes);
        EXPECT_EQ(create_texture_from_txhd_entry(bytes.data(), bytes.size(), 0x300), nullptr) << c.what;
        EXPECT_EQ(get_texture(0x300), nullptr) << c.what;
        EXPECT_EQ(MotionRoot::output(), c.message) << c.what;
    }
    // The set refuses a count past its end without touching the list; an entry offset past it
    // gives a null entry.
    Bytes set = datagen::txp_set({base, base});
    TEXTURE** list = reinterpret_cast<TEXTURE**>(&set);
    Bytes wrong = set;
    put32(wrong, 4, 0x10000000);
    EXPECT_EQ(create_textures_from_txhd(wrong.data(), wrong.size(), &list, nullptr), nullptr);
    EXPECT_EQ(list, reinterpret_cast<TEXTURE**>(&set));
    put32(set, 16, uint32_t(set.size()));
    const uint32_t ids[] = {0x400, 0x401};
    ASSERT_NE(create_textures_from_txhd(set.data(), set.size(), &list, ids), nullptr);
    EXPECT_NE(list[0], nullptr);
    EXPECT_EQ(list[1], nullptr);
    release_texture_list(list);
}

}  // namespace
