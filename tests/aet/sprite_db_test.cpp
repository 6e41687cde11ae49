// The sprite database: lookups by id, index, name and key, and files it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "arcade/src/aet/sprite_db.h"
#include "platform/kovra_platform.h"
#include "port/module_heap.h"
#include "tools/datagen/shared_names.h"
#include "tools/datagen/sprite_writers.h"

#include "tests/aet/text_fixture.h"

namespace {

using datagen::Bytes;

void put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

Bytes two_sets()
{
    return datagen::spr_db_image({{30, "SET_X", "spr_x.bin", 1}, {12, "SET_Y", "spr_y.bin", 0}},
                                 {{700, "ICON", (1 << 16) | 2},
                                  {701, "TWIN", (1 << 16) | 0},
                                  {702, "TWIN", (0 << 16) | 5},
                                  {703, "ICON_TEX", 0x10000000 | (1 << 16) | 1}});
}

TEST(SprDb, LookupsByIdIndexNameAndKey)
{
    SprDb db;
    Bytes file = two_sets();
    ASSERT_TRUE(db.parse(file.data(), file.size()));
    EXPECT_EQ(db.set_count(), 2u);

    const SprDb::Set& x = db.get_set(30);
    EXPECT_EQ(x.name, "SET_X");
    EXPECT_EQ(x.file_name, "spr_x.bin");
    EXPECT_EQ(x.index, 1);
    EXPECT_EQ(db.get_set_by_index(0).id, 12);

    EXPECT_EQ(db.get_sprite(700).key, (1 << 16) | 2);
    EXPECT_EQ(db.get_sprite(700).name, "ICON");
    EXPECT_EQ(db.get_sprite_by_key(30, 2).id, 700);
    EXPECT_EQ(db.get_texture_entry(30, 1).id, 703);
    EXPECT_EQ(db.get_texture_entry(30, 1).key, 0x10010001);
    // Two sprites share a name: the lookup gives one of them; ids and keys are unaffected.
    const int32_t twin = db.get_sprite_by_name("TWIN").id;
    EXPECT_TRUE(twin == 701 || twin == 702);
    EXPECT_EQ(db.get_sprite(702).key, 5);
    EXPECT_EQ(db.get_sprite_by_key(12, 5).id, 702);

    // Misses give the null entries.
    EXPECT_EQ(db.get_set(99).index, -1);
    EXPECT_EQ(db.get_set(99).name, "");
    EXPECT_EQ(db.get_sprite(999).key, -1);
    EXPECT_EQ(db.get_sprite_by_name("NONE").id, -1);
    EXPECT_EQ(db.get_sprite_by_name(nullptr).id, -1);
    EXPECT_EQ(db.get_sprite_by_key(99, 0).id, -1);

    // Clearing drops the set, id and key indexes; the name index stays.
    EXPECT_EQ(db.get_sprite(700).key, (1 << 16) | 2) << "asked again just before the clear";
    db.clear();
    EXPECT_EQ(db.get_set(30).index, -1);
    EXPECT_EQ(db.get_sprite(700).key, -1);
    EXPECT_EQ(db.get_sprite_by_name("ICON").id, 700);

    // A database parsed in its place answers with its own rows.
    Bytes again = two_sets();
    Bytes other = datagen::spr_db_image({{30, "SET_X", "spr_x.bin", 1}}, {{700, "ICON", (1 << 16) | 7}});
    ASSERT_TRUE(db.parse(again.data(), again.size()));
    EXPECT_EQ(db.get_sprite(700).key, (1 << 16) | 2);
    ASSERT_TRUE(db.parse(other.data(), other.size()));
    EXPECT_EQ(db.get_sprite(700).key, (1 << 16) | 7);
    EXPECT_EQ(db.get_sprite(701).id, -1);
}

TEST(SprDb, RefusesFilesWhoseCountsTablesOrNamesLeaveTheFile)
{
    struct Case {
        const char* name;
        void (*edit)(Bytes& b);
    };
    const Case cases[] = {
        {"shorter than its header", [](Bytes& b) { b.resize(12); }},
        {"negative set count", [](Bytes& b) { put32(b, 0, 0xFFFFFFFFu); }},
        {"set count past the file", [](Bytes& b) { put32(b, 0, 0x10000000u); }},
        {"sprite table past the file", [](Bytes& b) { put32(b, 12, uint32_t(b.size())); }},
        {"sprite table inside the header", [](Bytes& b) { put32(b, 12, 4); }},
        {"sprite table not aligned", [](Bytes& b) { put32(b, 12, 16 + 32 + 2); }},
        {"set name past the file", [](Bytes& b) { put32(b, 16 + 4, uint32_t(b.size()) + 100); }},
        {"file name offset 0", [](Bytes& b) { put32(b, 16 + 8, 0); }},
        {"sprite name not terminated", [](Bytes& b) { b.back() = 'X'; }},
        // Found by fuzzing: an empty table's offset is made relative all the same.
        {"no sprites, their table offset near -2 GiB", [](Bytes& b) { put32(b, 8, 0), put32(b, 12, 0x80000000u); }},
    };
    for (const Case& c : cases) {
        SprDb db;
        Bytes good = two_sets();
        ASSERT_TRUE(db.parse(good.data(), good.size()));
        Bytes bad = two_sets();
        c.edit(bad);
        printed();
        EXPECT_FALSE(db.parse(bad.data(), bad.size())) << c.name;
        EXPECT_NE(printed().find("spr_db.bin is broken"), std::string::npos) << c.name;
        EXPECT_EQ(db.get_set(30).index, 1) << c.name << ": the database stays as it was";
    }
}

// Found by fuzzing: with the sprite table over the set table, a name field was turned
// self-relative twice and then read as a name far outside the file.
TEST(SprDb, OverlappingTablesAreReadFromTheirFileOffsets)
{
    SprDb db;
    Bytes file = two_sets();
    put32(file, 12, 16);  // the sprite table at the set table
    put32(file, 8, 2);
    ASSERT_TRUE(db.parse(file.data(), file.size()));
    EXPECT_EQ(db.get_sprite(30).name, "SET_X");
    EXPECT_EQ(db.get_set(30).name, "SET_X");
}

// Sprites sharing their names' bytes: 256K that name one name of 1 MiB (4 MiB, more than the
// machine's memory were every name copied), and a few hundred that name its tails. Each run of
// name bytes is copied once, and every sprite keeps its name.
TEST(SprDb, SpritesSharingTheirNamesBytesKeepOneCopy)
{
    for (const bool suffixes : {false, true}) {
        SCOPED_TRACE(suffixes);
        const uint32_t shared = suffixes ? 500 : 1u << 18, length = suffixes ? 4096 : 1u << 20;
        SprDb db;
        Bytes file = datagen::with_shared_names(two_sets(), datagen::kSprDbSpriteNames, shared, length, suffixes);
        ASSERT_TRUE(db.parse(file.data(), file.size()));
        EXPECT_EQ(db.get_sprite(700).name, "ICON");
        EXPECT_EQ(db.get_set(30).file_name, "spr_x.bin");
        for (const uint32_t i : {0u, 1u, shared - 1})
            EXPECT_EQ(db.get_sprite(int32_t(0x7F000000u + i)).name.size(), length - (suffixes ? i : 0)) << i;
        EXPECT_EQ(db.get_sprite_by_name(std::string(length - 7, 'N').c_str()).id, suffixes ? 0x7F000007 : -1);
        const int32_t whole = db.get_sprite_by_name(std::string(length, 'N').c_str()).id;
        EXPECT_TRUE(whole >= 0x7F000000 && whole < int32_t(0x7F000000u + shared)) << whole;
    }
}

// 3,000,000 sprites ask more of the module heap for their indexes than it can give: the parse
// is refused before it asks, with the bytes it needed and no line of a broken file (the load's
// fatal data error names them), and the database stays as it was.
TEST(SprDb, SpritesPastTheHeapAreRefusedWithTheBytesNeeded)
{
    const bool made = !module_heap_exists();
    if (made) module_heap_create();
    SprDb db;
    Bytes good = two_sets();
    ASSERT_TRUE(db.parse(good.data(), good.size()));
    Bytes file = datagen::with_shared_names(two_sets(), datagen::kSprDbSpriteNames, 3000000, 16);
    printed();
    EXPECT_FALSE(db.parse(file.data(), file.size()));
    EXPECT_GT(db.too_large(), kModuleHeapSize);
    EXPECT_EQ(printed().find("is broken"), std::string::npos);
    EXPECT_EQ(db.get_sprite(700).name, "ICON");
    if (made) module_heap_destroy();
}

TEST(SprDb, AnEmptyDatabaseParses)
{
    SprDb db;
    Bytes file = datagen::spr_db_image({}, {});
    EXPECT_TRUE(db.parse(file.data(), file.size()));
    EXPECT_EQ(db.set_count(), 0u);
    EXPECT_EQ(db.get_sprite(0).id, -1);
}

}  // namespace
