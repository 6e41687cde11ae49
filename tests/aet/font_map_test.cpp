// The font-map manager: the built-in fonts, the font map file's tables and the files it skips.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "arcade/src/aet/font_map.h"
#include "platform/kovra_platform.h"
#include "tools/datagen/font_writers.h"

#include "tests/aet/text_fixture.h"

namespace {

using datagen::Bytes;

// Copies the four bytes in the host's order with memcpy, so `at` need not be aligned. Nothing
// checks the range: `at + 4` must not pass the end of `b`.
void put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Each search resumes one character after the last hit, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t count_of(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(FontMap, BuiltInFontsPrintCodes0To255FromTheDefaultTable)
{
    // Constructing the manager is enough to fill the fonts; no file is parsed in this test.
    app::FontMapMgr mgr;
    const app::FontDesc& small = mgr.desc[0];
    EXPECT_EQ(small.sprite_id, 399u);
    EXPECT_EQ(small.fontmap_uid, -1);
    EXPECT_EQ(mgr.desc[1].width_with_margin, 33);
    EXPECT_FLOAT_EQ(mgr.desc[1].column_ratio, 0.5f);
    EXPECT_EQ(mgr.data[2].character_spacing, 3);
    EXPECT_EQ(mgr.data[2].proportional_permission, 1);
    EXPECT_EQ(mgr.data[1].display_width, 32);

    // Code 0x41: column 1, row 4; full width in font 0, half width in font 1.
    const app::FontCharaData& a0 = small.getCharaData(0x41);
    // The default table runs 16 codes to a row: 0x41 is 65 = 4 * 16 + 1, and 255 = 15 * 16 + 15
    // falls in row 15.
    EXPECT_EQ(a0.valid, 1);
    EXPECT_EQ(a0.half, 0);
    EXPECT_EQ(a0.column, 1);
    EXPECT_EQ(a0.row, 4);
    EXPECT_EQ(a0.advance, 10);
    EXPECT_EQ(mgr.desc[1].getCharaData(0x41).half, 1);
    EXPECT_EQ(mgr.desc[1].getCharaData(255).row, 15);
    // Past the table: the all-zero record.
    const app::FontCharaData& high = mgr.desc[1].getCharaData(256);
    EXPECT_EQ(high.valid + high.half + high.column + high.row + high.advance, 0);
}

TEST(FontMap, InvalidFontIdsReportAndGiveFont0)
{
    app::FontMapMgr mgr;
    printed();
    // The nearest ids outside the valid range on either side: 2 is still accepted below.
    for (int32_t id : {3, -1}) {
        // Compares addresses, so the fallback must be the manager's own entry and not a copy of
        // it.
        EXPECT_EQ(mgr.get_font_data(id), &mgr.data[0]) << id;
        EXPECT_NE(printed().find("Error:app::FontMapMgr::get_font_data: font_id invalid (" + std::to_string(id) + ")"),
                  std::string::npos);
    }
    EXPECT_EQ(mgr.get_font_data(2), &mgr.data[2]);
}

TEST(FontMap, ParseReplacesTheTablesOfTheNamedFonts)
{
    // A character is given as code, half, column, row, offset and advance, so 'A' here is half
    // width at column 3, row 4, with offset 2 and advance 14.
    datagen::FontMapFontIn uid0{0, 32, 32, 33, 33, 0, 1, 1, 24, {}};
    uid0.chars = {{0xE001, 1, 5, 6, 0, 16}, {0xE016, 0, 7, 8, 0, 32}, {0xE004, 0, 1, 1, 0, 32},
                  {0xE014, 0, 2, 2, 0, 32}, {'A', 1, 3, 4, 2, 14}};
    datagen::FontMapFontIn uid1{1, 48, 48, 48, 48, 2, 1, 2, 20, {{'B', 1, 9, 9, 3, 21}}};
    datagen::FontMapFontIn unknown{7, 8, 8, 8, 8, 0, 1, 1, 16, {{'C', 0, 1, 1, 0, 8}}};
    // The unknown uid comes first to show that skipping it does not end the parse, and uid 1
    // precedes uid 0 to show that fonts are matched by uid and not by position: uid 0 fills font
    // 1, uid 1 fills font 2.
    const Bytes file = datagen::fontmap_image({unknown, uid1, uid0});

    app::FontMapMgr mgr;
    printed();
    mgr.parse(file.data(), file.size());
    const std::string log = printed();
    EXPECT_NE(log.find("Warning: Ignore unknown fontmap_uid(7) data.\n"), std::string::npos) << log;
    // uid 0 has max_charcell 1: one mismatch, the sizes stay and the column ratio becomes 1.
    EXPECT_EQ(count_of(log, "Error: mismatch"), 1u) << log;
    // The built-in value is printed first and the file's second. The file's value wins, which
    // moves the column ratio from 1/2 to 1/1.
    EXPECT_NE(log.find("Error: mismatch max_charcell (2 != 1) .\n"), std::string::npos);
    const app::FontDesc& d1 = mgr.desc[1];
    EXPECT_EQ(d1.width_with_margin, 33);
    EXPECT_EQ(d1.max_charcell, 1);
    EXPECT_FLOAT_EQ(d1.column_ratio, 1.0f);
    EXPECT_EQ(d1.cells_per_row, 24u);
    EXPECT_EQ(d1.proportional, 0);
    // A parsed table has one record for each 16-bit code, in place of the 256 built-in ones.
    EXPECT_EQ(d1.chara.size(), 65536u);

    // 0xE001 and 0xE016 trade places; 0xE004 and 0xE014 stay.
    EXPECT_EQ(d1.getCharaData(0xE016).column, 5);
    EXPECT_EQ(d1.getCharaData(0xE001).column, 7);
    EXPECT_EQ(d1.getCharaData(0xE004).column, 1);
    EXPECT_EQ(d1.getCharaData(0xE014).column, 2);
    const app::FontCharaData& a = d1.getCharaData('A');
    EXPECT_EQ(a.valid, 1);
    EXPECT_EQ(a.half, 1);
    EXPECT_EQ(a.offset, 2);
    EXPECT_EQ(a.advance, 14);
    // A code the file does not list is unmapped now, even below 256.
    EXPECT_EQ(d1.getCharaData('B').valid, 0);
    // The default table would put 0x42 in column 2; zero shows that the old record is gone and
    // that the 'B' of uid 1 did not reach this font.
    EXPECT_EQ(d1.getCharaData('B').column, 0);

    EXPECT_EQ(mgr.desc[2].proportional, 1);
    EXPECT_EQ(mgr.desc[2].getCharaData('B').advance, 21);
    // Font 0 never takes file data.
    EXPECT_EQ(mgr.desc[0].chara.size(), 256u);
}

TEST(FontMap, DamagedFilesKeepTheBuiltInTables)
{
    const Bytes good = datagen::sample_fontmap();
    // A 16-byte header, two 4-byte offsets, the first 28-byte record and its 26 characters of 8
    // bytes put the second record at byte 260.
    const size_t record1 = 16 + 8 + 28 + 26 * 8;  // the second font record
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        const char* message;
        bool font2_read;  // the second record still replaces font 2's table
    };
    // A bad header or offset table drops the whole file, while a bad font record drops only
    // itself. The font count 0x40000000 is chosen for its size: times 4 bytes per offset it is
    // 2^32, which wraps to 0 in 32 bits, so a bounds check in that width would let it through.
    const Case cases[] = {
        {"bad magic", [](Bytes& b) { b[3] = '4'; }, "Error: rom/fontmap.bin header wrong.\n", false},
        {"shorter than its header", [](Bytes& b) { b.resize(12); }, "header wrong", false},
        {"offset table beyond the end", [](Bytes& b) { put32(b, 12, uint32_t(b.size()) - 4); }, "out of the file",
         false},
        {"font count beyond the end", [](Bytes& b) { put32(b, 8, 0x40000000u); }, "out of the file", false},
        {"first font record past the end", [](Bytes& b) { put32(b, 16, uint32_t(b.size()) - 10); },
         "font record 0 out of the file", true},
        {"characters past the end", [&](Bytes& b) { put32(b, record1 + 20, 1000); }, "characters of uid 1 out",
         false},
    };
    for (const Case& c : cases) {
        // Each case damages its own copy, so the faults do not add up.
        Bytes file = good;
        c.damage(file);
        app::FontMapMgr mgr;
        printed();
        mgr.parse(file.data(), file.size());
        EXPECT_NE(printed().find(c.message), std::string::npos) << c.name;
        EXPECT_EQ(mgr.desc[2].chara.size(), c.font2_read ? 65536u : 256u) << c.name;
        // Column 1 is the default place of 0x41; a table taken from the file gives 0 for it.
        EXPECT_EQ(mgr.desc[2].getCharaData(0x41).column, c.font2_read ? 0 : 1) << c.name;
    }
    app::FontMapMgr mgr;
    printed();
    // Null data of size 0 ends at the same header error as a short file, and the built-in table
    // stays.
    mgr.parse(nullptr, 0);  // a request that ended without data
    EXPECT_NE(printed().find("header wrong"), std::string::npos);
    EXPECT_EQ(mgr.desc[1].chara.size(), 256u);
}

}  // namespace
