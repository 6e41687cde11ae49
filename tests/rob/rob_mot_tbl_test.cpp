// The common motion table and the hit-reaction table: lookups and their bounds, the members'
// relocation (shared lists once, unterminated lists ended at the member's end), the rule that
// a missing or broken member stays absent, and the file loaded by the module's boot.
#include <gtest/gtest.h>

#include <filesystem>

#include <cstring>
#include <functional>
#include <vector>

#include "arcade/src/rob/rob_mot_tbl.h"
#include "arcade/src/rob/rob_yarare.h"
#include "tests/motion/motion_root.h"
#include "tests/support/module_heap_hold.h"
#include "tests/support/module_heap_suite.h"
#include "tools/datagen/farc_writer.h"
#include "tools/datagen/rob_writers.h"

namespace {

using datagen::Bytes;

// A loaded member: aligned words, as the loader keeps it.
struct Member {
    explicit Member(const Bytes& bytes) : size(bytes.size()), words((bytes.size() + 3) / 4 + 1)
    {
        std::memcpy(words.data(), bytes.data(), bytes.size());
    }
    void* data() { return words.data(); }
    uint64_t size;
    std::vector<uint32_t> words;
};

void set32(Bytes& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

datagen::CmnMotTblIn two_charas()
{
    datagen::CmnMotTblIn t;
    t.kinds = 3;
    t.rows = {{10, 11, 12}, {20, 21, 22}};
    t.charas = {{{0, 1, -1}, -1}, {{}, 0}};
    return t;
}

TEST(RobMotTbl, CommonMotionBounds)
{
    Member m(datagen::cmn_mottbl_image(two_charas()));
    ASSERT_TRUE(relocate_cmn_mottbl(m.data(), m.size));
    const auto* t = static_cast<const CmnMotTbl*>(m.data());
    struct Case {
        int32_t chara, stance, kind, motion;
    };
    for (const Case& c : {Case{0, 0, 0, 10}, Case{0, 1, 2, 22}, Case{1, 1, 1, 21},  // the shared list
                          Case{0, 2, 0, -1},                                       // row offset 0
                          Case{0, 3, 0, -1}, Case{0, -1, 0, -1},                   // stance = count, negative
                          Case{0, 0, 3, -1}, Case{0, 0, -1, -1},                   // kind = kinds per row
                          Case{2, 0, 0, -1}, Case{-1, 0, 0, -1}}) {
        EXPECT_EQ(cmn_mottbl_motion(t, c.chara, c.stance, c.kind), c.motion)
            << c.chara << " " << c.stance << " " << c.kind;
    }
    EXPECT_EQ(cmn_mottbl_kamae_count(t, 1), 3);
    EXPECT_EQ(cmn_mottbl_kamae_count(t, 2), 0);
    EXPECT_EQ(cmn_mottbl_motion(nullptr, 0, 0, 0), -1);
    EXPECT_EQ(cmn_mottbl_kamae_count(nullptr, 0), 0);
}

TEST(RobMotTbl, SharedStanceListConvertedOnce)
{
    // Every character shares one stance list: converted twice, its offsets would point
    // elsewhere. A second character with a longer count walks only the stances beyond it.
    datagen::CmnMotTblIn in = datagen::sample_cmn_mottbl();
    Member m(datagen::cmn_mottbl_image(in));
    ASSERT_TRUE(relocate_cmn_mottbl(m.data(), m.size));
    const auto* t = static_cast<const CmnMotTbl*>(m.data());
    for (int32_t c = 0; c < 21; ++c) {
        EXPECT_EQ(cmn_mottbl_motion(t, c, 0, 4), 0x11) << c;
        EXPECT_EQ(cmn_mottbl_motion(t, c, 1, 4), 0x10) << c;
    }
    Bytes longer = datagen::cmn_mottbl_image(two_charas());
    set32(longer, 12 + 4, 2);  // character 0 counts two stances of the list, character 1 three
    Member m2(longer);
    ASSERT_TRUE(relocate_cmn_mottbl(m2.data(), m2.size));
    const auto* t2 = static_cast<const CmnMotTbl*>(m2.data());
    EXPECT_EQ(cmn_mottbl_motion(t2, 0, 1, 2), 22);
    EXPECT_EQ(cmn_mottbl_motion(t2, 1, 1, 2), 22);
    EXPECT_EQ(cmn_mottbl_motion(t2, 0, 2, 0), -1);
    EXPECT_EQ(cmn_mottbl_motion(t2, 1, 2, 0), -1);
}

datagen::YarareIn three_pairs()
{
    datagen::YarareIn y;
    for (int32_t r = 0; r < 3; ++r) {
        datagen::YarareRecordIn rec{};
        rec[0] = 1000 + r;
        y.records.push_back(rec);
    }
    y.types = {{0, 7, false}, {-1, 8, false}, {2, 9, true}};
    y.variants = {{{0, 0}, {10, 1}, {20, 2}, {0, -1}}, {{5, 2}, {-1, 0}}};
    return y;
}

TEST(RobMotTbl, YarareTypesAndEntries)
{
    Member m(datagen::yarare_image(three_pairs()));
    std::vector<uint32_t> counts;
    ASSERT_TRUE(relocate_yarare(m.data(), m.size, &counts));
    const auto* t = static_cast<const YarareHeader*>(m.data());
    ASSERT_NE(yarare_entry_of(t, 0, 0), nullptr);
    EXPECT_EQ(yarare_entry_of(t, 0, 0)[0], 1000);
    EXPECT_EQ(yarare_type_of(t, 0)->value, 7);
    EXPECT_EQ(yarare_entry_of(t, 0, 1), nullptr);   // sub-index not 0
    EXPECT_EQ(yarare_entry_of(t, 1, 0), nullptr);   // record offset 0
    EXPECT_EQ(yarare_type_of(t, 2), nullptr);       // type-table offset 0
    EXPECT_EQ(yarare_type_of(t, 3), nullptr);       // beyond the file's count
    EXPECT_EQ(yarare_type_of(t, -1), nullptr);
    EXPECT_EQ(yarare_entry_of(nullptr, 0, 0), nullptr);
}

TEST(RobMotTbl, SelectVariant)
{
    Member m(datagen::yarare_image(three_pairs()));
    std::vector<uint32_t> counts;
    ASSERT_TRUE(relocate_yarare(m.data(), m.size, &counts));
    EXPECT_EQ(counts, (std::vector<uint32_t>{3, 1}));
    const auto* t = static_cast<const YarareHeader*>(m.data());
    int32_t list[20] = {};
    list[3] = 1;
    list[6] = 7;
    auto pick = [&](int32_t situation, float value) {
        const int32_t* r = yarare_variant_of(t, counts, list, situation, value);
        return r ? r[0] : -1;
    };
    EXPECT_EQ(pick(5, 12.7f), 1001);  // thresholds 0, 10, 20: the last not above 12
    EXPECT_EQ(pick(5, 25.0f), 1002);
    EXPECT_EQ(pick(5, 3.0f), 1000);   // below every positive threshold: the first pair
    EXPECT_EQ(pick(2, 25.0f), 1000);  // a situation that takes no value
    EXPECT_EQ(pick(0, -4.0f), 1000);
    EXPECT_EQ(pick(3, 50.0f), 1002);  // variant 1: its one pair
    EXPECT_EQ(pick(6, 1.0f), -1);     // variant beyond the count
    EXPECT_EQ(pick(20, 1.0f), -1);
    EXPECT_EQ(yarare_variant_of(nullptr, counts, list, 5, 1.0f), nullptr);
}

TEST(RobMotTbl, UnterminatedVariantListEndsAtTheMembersEnd)
{
    datagen::YarareIn y = three_pairs();
    y.variants = {{{0, 0}, {10, 1}, {20, 2}}};  // no end pair: the list is the member's last bytes
    Member m(datagen::yarare_image(y));
    // The variant table follows the lists: move the lists after it by writing the table first.
    std::vector<uint32_t> counts;
    ASSERT_TRUE(relocate_yarare(m.data(), m.size, &counts));
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_LE(counts[0], 3u);
    const auto* t = static_cast<const YarareHeader*>(m.data());
    int32_t list[20] = {};
    EXPECT_NE(yarare_variant_of(t, counts, list, 5, 100.0f), nullptr);
}

struct Damage {
    const char* name;
    std::function<void(Bytes&)> apply;
};

TEST(RobMotTbl, CorruptMembersAreRefusedUntouched)
{
    const Bytes cmn = datagen::cmn_mottbl_image(two_charas());
    const std::vector<Damage> cmn_cases = {
        {"short header", [](Bytes& b) { b.resize(6); }},
        {"character count", [](Bytes& b) { set32(b, 0, 0x10000000); }},
        {"table offset", [](Bytes& b) { set32(b, 8, int32_t(b.size())); }},
        {"negative offset", [](Bytes& b) { set32(b, 8, -8); }},
        {"stance count", [](Bytes& b) { set32(b, 16, 0x40000000); }},
        {"kinds per row", [](Bytes& b) { set32(b, 4, 0x1000); }},
        {"row offset", [](Bytes& b) { set32(b, b.size() - 12, int32_t(b.size())); }},
        {"row over an offset", [](Bytes& b) { set32(b, b.size() - 12, 12); }},
        {"unaligned", [](Bytes& b) { set32(b, 8, 13); }},
    };
    for (const Damage& d : cmn_cases) {
        Bytes bytes = cmn;
        d.apply(bytes);
        Member m(bytes);
        const std::vector<uint32_t> before = m.words;
        EXPECT_FALSE(relocate_cmn_mottbl(m.data(), m.size)) << d.name;
        EXPECT_EQ(m.words, before) << d.name;
    }
    const Bytes yarare = datagen::yarare_image(three_pairs());
    const std::vector<Damage> yarare_cases = {
        {"short header", [](Bytes& b) { b.resize(12); }},
        {"type count", [](Bytes& b) { set32(b, 0, 0x20000000); }},
        {"variant count", [](Bytes& b) { set32(b, 8, 0x20000000); }},
        {"record cut", [](Bytes& b) { set32(b, 16 + 80 * 3 - 8 + 8 * 0, 0); b.resize(16 + 40); }},
        {"variant table offset", [](Bytes& b) { set32(b, 12, int32_t(b.size()) - 4); }},
    };
    for (const Damage& d : yarare_cases) {
        Bytes bytes = yarare;
        d.apply(bytes);
        Member m(bytes);
        const std::vector<uint32_t> before = m.words;
        std::vector<uint32_t> counts = {99};
        EXPECT_FALSE(relocate_yarare(m.data(), m.size, &counts)) << d.name;
        EXPECT_EQ(m.words, before) << d.name;
        EXPECT_EQ(counts, std::vector<uint32_t>{99}) << d.name;
    }
}

// What the module heap can give bounds the tables: a member that inflates past it is not copied,
// and a walk whose lists (here one node for each character's own stance list) the heap cannot
// hold is refused; each names the member with the bytes needed, and the same file loads when
// the heap has room.
// The archive's index is kept in the module heap.
using RobMotTblHeap = ModuleHeapSuite;

TEST_F(RobMotTblHeap, TablesTheHeapCannotHoldAreRefusedNamed)
{
    const Bytes yarare = datagen::yarare_image(datagen::sample_yarare());
    Bytes large = datagen::cmn_mottbl_image(two_charas());
    large.resize(2u << 20);
    constexpr uint32_t kCharas = 20000;
    Bytes own_lists(12 + 8 * kCharas, 0);
    set32(own_lists, 0, kCharas);
    set32(own_lists, 4, 1);
    set32(own_lists, 8, 12);
    for (uint32_t c = 0; c < kCharas; ++c) set32(own_lists, 12 + 8 * c, int32_t(16 + 8 * c));
    const struct {
        const char* name;
        Bytes cmn;
        uint64_t room;
        const char* line;
    } cases[] = {
        {"a member of 2 MiB", large, 1u << 20,
         "rom/rob/rob_mot_tbl.bin:rob_cmn_mottbl.bin: broken data, too large for the module heap: 2097152 bytes needed\n"},
        {"20,000 stance lists of their own", own_lists, 900u << 10,
         "rom/rob/rob_mot_tbl.bin:rob_cmn_mottbl.bin: broken data, too large for the module heap: 1048576 bytes needed\n"},
    };
    for (const auto& c : cases) {
        const Bytes image = test_support::farc_image({{"rob_cmn_mottbl.bin", c.cmn, true}, {"yarare.bin", yarare, true}}).bytes;
        RobMotTables tables;
        MotionRoot::output();
        {
            test_support::ModuleHeapHold room(c.room);
            rob_mot_tbl_read(image.data(), image.size(), &tables);
        }
        EXPECT_EQ(tables.cmn, nullptr) << c.name;
        EXPECT_EQ(tables.yarare, nullptr) << c.name;
        EXPECT_EQ(MotionRoot::output(), c.line) << c.name;
        rob_mot_tbl_read(image.data(), image.size(), &tables);
        EXPECT_NE(tables.cmn, nullptr) << c.name;
        EXPECT_NE(tables.yarare, nullptr) << c.name;
    }
}

class RobMotTblLoad : public ::testing::Test {
protected:
    void start_with(const Bytes& file)
    {
        root_.put_sample_files();
        if (!file.empty()) root_.put("rom/rob/rob_mot_tbl.bin", file);
        else std::filesystem::remove(root_.dir() + "/kovra_data/rom/rob/rob_mot_tbl.bin");
        ASSERT_TRUE(root_.start());
        MotionRoot::settle([] { return is_rob_mot_tbl_loading(); });
    }
    MotionRoot root_;
};

TEST_F(RobMotTblLoad, SampleFileLoadedAtBoot)
{
    start_with(datagen::sample_rob_mot_tbl());
    EXPECT_EQ(get_cmn_kamae_count(20), 2);
    EXPECT_EQ(get_cmn_motion(20, 0, 0), 0x10);
    EXPECT_EQ(get_cmn_motion(20, 1, 0), 0x11);
    EXPECT_EQ(get_cmn_motion(20, 0, 399), 0x10);
    EXPECT_EQ(get_cmn_motion(20, 0, 400), -1);
    EXPECT_EQ(get_cmn_motion(21, 0, 0), -1);
    ASSERT_NE(get_yarare_entry(107, 0), nullptr);
    EXPECT_EQ(get_yarare_entry(107, 0)[0], 100);
    EXPECT_EQ(get_yarare_entry(108, 0), nullptr);
    EXPECT_EQ(get_yarare_type(5)->value, 5);
    release_rob_mot_tbl();
    EXPECT_EQ(get_cmn_motion(20, 0, 0), -1);
    EXPECT_EQ(get_yarare_entry(0, 0), nullptr);
}

TEST_F(RobMotTblLoad, MissingFileOrMemberLeavesTablesAbsent)
{
    // No fighter moves or reacts without the tables: a missing file ends the run, named.
    start_with({});
    EXPECT_FALSE(is_rob_mot_tbl_loading());
    EXPECT_EQ(get_cmn_kamae_count(0), 0);
    EXPECT_EQ(get_yarare_entry(0, 0), nullptr);
    EXPECT_EQ(BootModule::take_data_error(), "rom/rob/rob_mot_tbl.bin");

    const Bytes yarare = datagen::yarare_image(datagen::sample_yarare());
    const Bytes cmn = datagen::cmn_mottbl_image(datagen::sample_cmn_mottbl());
    const Bytes only_yarare = datagen::rob_mot_tbl_image({}, yarare);
    rob_mot_tbl_install(only_yarare.data(), only_yarare.size());
    EXPECT_EQ(get_yarare_entry(0, 0), nullptr);  // no common table: the reactions stay absent too
    const Bytes only_cmn = datagen::rob_mot_tbl_image(cmn, {});
    rob_mot_tbl_install(only_cmn.data(), only_cmn.size());
    EXPECT_EQ(get_cmn_kamae_count(0), 2);
    EXPECT_EQ(get_yarare_entry(0, 0), nullptr);
    Bytes broken = yarare;
    set32(broken, 4, 0x7FFFFFF0);
    const Bytes bad_yarare = datagen::rob_mot_tbl_image(cmn, broken);
    MotionRoot::output();
    rob_mot_tbl_install(bad_yarare.data(), bad_yarare.size());
    EXPECT_EQ(get_cmn_kamae_count(0), 2);
    EXPECT_EQ(get_yarare_entry(0, 0), nullptr);
    EXPECT_NE(MotionRoot::output().find("rom/rob/rob_mot_tbl.bin:yarare.bin: broken data, "), std::string::npos);
    // A packed member that claims more bytes than deflate can give is refused before anything
    // is allocated for it (found by fuzzing: the claimed size was allocated as it stood).
    Bytes packed = test_support::farc_image({{"rob_cmn_mottbl.bin", cmn, true}}).bytes;
    const std::string all(packed.begin(), packed.end());
    const size_t original = all.find("rob_cmn_mottbl.bin") + sizeof("rob_cmn_mottbl.bin") + 8;
    for (size_t i = 0; i < 4; ++i) packed[original + i] = 0xFF;
    rob_mot_tbl_install(packed.data(), packed.size());
    EXPECT_EQ(get_cmn_kamae_count(0), 0);
    const Bytes garbage(40, 0xAB);
    rob_mot_tbl_install(garbage.data(), garbage.size());
    EXPECT_EQ(get_cmn_kamae_count(0), 0);
}

}  // namespace
