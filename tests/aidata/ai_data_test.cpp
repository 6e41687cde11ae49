// The learned-AI data: the binary record (export, load, the stance runs, the combo rules, the
// version and stance checks, experience and rating), the "#AIFTEXT" text form, and the AI file
// manager's paths and restores, in process on a root of its own.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/ai/ai_debug.h"
#include "arcade/src/ctrl/combo_data.h"
#include "arcade/src/ai/ai_setup.h"
#include "arcade/src/aidata/ai_data_record.h"
#include "arcade/src/aidata/ai_file_mng.h"
#include "arcade/src/aidata/ai_text_file.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_vs.h"
#include "fw/prj/prj_properties.h"
#include "platform/kovra_platform.h"
#include "tests/motion/motion_root.h"
#include "tests/support/module_heap_hold.h"
#include "tests/support/boot_root.h"
#include "tests/support/no_file_growth.h"
#include "tools/datagen/ai_writers.h"

namespace {

using datagen::Bytes;

uint32_t u32(const Bytes& b, size_t o)
{
    uint32_t v;
    std::memcpy(&v, b.data() + o, 4);
    return v;
}

// A brain with something in every block.
void fill(AiBrain* b)
{
    AiLearnedMemory& l = b->learn;
    l.defence.entries[2][0][5].counts[3] = 11;
    l.defence.entries[6][1][0].counts[6] = 12;
    l.defence.entries[1][3][3].counts[1] = 13;
    l.rows[1][4].counts[2] = 14;
    l.start_stance[0] = 30;
    l.start_stance[1] = 70;
    for (uint16_t i = 0; i < 30; ++i) l.lists.near[0][3].push_back({i, uint16_t(i + 1)});
    l.lists.far[6] = {{7, 8}};
    l.lists.rp_fr = {{1, 2}};
    l.lists.ex[8] = {{3, 4}};
    l.attack.returns = {5, 6};
    l.guards.stand = {7, 8};
    l.guards.crouch = {9, 10};
    l.escapes.yes[6] = 11;
    l.escapes.no[0] = 12;
    l.rising_pair.pair = {13, 14};
    l.three_way.counts[2] = 15;
    l.move_pairs.slots[4] = {0x1234, {16, 17}};
    l.rising.distance_sum[1] = 2.5f;
    l.rising.counters[0][2] = 18;
    l.reserved[7] = {99, 0x00020001};
    b->bouts[3] = 40;
    ai_cmb::ComboData c;
    c.add_motion(100, 1);
    c.add_motion(101, 0);
    c.input = {{0x2, 3}, {0x10, 1}};
    c.cond = 0x201;
    c.cmbcnt = 3;
    c.add_count(4, 0, 5);
    c.add_count(20, 1, 6);
    b->combos.learned.push_back(c);
}

TEST(AiDataRecord, RoundTripAndTheStanceRuns)
{
    AiBrain from;
    fill(&from);
    Bytes rec(static_cast<size_t>(ai_data_record_size()));
    ASSERT_EQ(ai_data_record_size(), 30892);
    ai_data_serialize(&from, rec.data(), 1, 5);  // no fighter, flag set
    EXPECT_EQ(u32(rec, 0), 0x10050700u);
    EXPECT_EQ(rec[4], 21);
    EXPECT_EQ(rec[5], 7);
    // Seven stances: runs of 25 slots; slot 175 of the near rows and the far block stays 0.
    EXPECT_EQ(u32(rec, 24644 + 704 * 3 + 24 * 4), (25u << 16) | 24u);
    EXPECT_EQ(u32(rec, 24644 + 704 * 3 + 25 * 4), 0x0000FFFFu);  // stance 1's run is empty
    EXPECT_EQ(u32(rec, 24644 + 704 * 3 + 175 * 4), 0u);
    EXPECT_EQ(u32(rec, 29572 + 175 * 4), 0u);
    EXPECT_EQ(u32(rec, 29572 + 150 * 4), (8u << 16) | 7u);

    AiBrain to;
    ASSERT_TRUE(to.load_record(rec.data()));
    const AiLearnedMemory& l = to.learn;
    EXPECT_EQ(to.last_chara, 21);
    EXPECT_EQ(to.bouts[3], 40);
    EXPECT_EQ(l.defence.entries[2][0][5].counts[3], 11);
    EXPECT_EQ(l.defence.entries[6][1][0].counts[6], 12);
    EXPECT_EQ(l.defence.entries[1][3][3].counts[1], 13);
    EXPECT_EQ(l.rows[1][4].counts[2], 14);
    EXPECT_EQ(l.start_stance[1], 70);
    EXPECT_EQ(l.lists.near[0][3].size(), 25u);  // the long list is cut to its run
    EXPECT_EQ(l.lists.near[0][3].back().weight, 25);
    EXPECT_EQ(l.lists.far[6].front().index, 7);
    EXPECT_EQ(l.lists.rp_fr.front().weight, 2);
    EXPECT_EQ(l.lists.ex[8].front().index, 3);
    EXPECT_EQ(l.attack.returns.no, 6);
    EXPECT_EQ(l.guards.crouch.no, 10);
    EXPECT_EQ(l.escapes.yes[6], 11);
    EXPECT_EQ(l.escapes.no[0], 12);
    EXPECT_EQ(l.rising_pair.pair.no, 14);
    EXPECT_EQ(l.three_way.counts[2], 15);
    EXPECT_EQ(l.move_pairs.slots[4].motion, 0x1234);
    EXPECT_EQ(l.move_pairs.slots[4].counts[1], 17);
    EXPECT_EQ(l.move_pairs.slots[5].motion, -1);
    EXPECT_FLOAT_EQ(l.rising.distance_sum[1], 2.5f);
    EXPECT_EQ(l.rising.counters[0][2], 18);
    EXPECT_EQ(l.reserved[7].second, 0x00020001);
    ASSERT_EQ(to.combos.learned.size(), 1u);
    const ai_cmb::ComboData& c = to.combos.learned.front();
    EXPECT_EQ(c.motnum.size(), 2u);
    EXPECT_EQ(c.input.size(), 2u);
    EXPECT_EQ(c.cond, 0x201u);
    EXPECT_EQ(c.get_count(4, 0), 5);
    EXPECT_EQ(c.get_count(20, 1), 6);

    // Without the flag: the default character (21 taken as 0) and one stance.
    ai_data_serialize(&from, rec.data(), 0, 21);
    EXPECT_EQ(rec[4], 0);
    EXPECT_EQ(rec[5], 1);
}

TEST(AiDataRecord, CombosThatDoNotQualifyUseNoEntry)
{
    AiBrain from;
    ai_cmb::ComboData no_bits;  // no key with bit 1 or 2
    no_bits.add_motion(1, 1);
    no_bits.input = {{0x1, 1}};
    no_bits.cond = 1;
    ai_cmb::ComboData long_one;
    for (int i = 0; i < 17; ++i) long_one.add_motion(i, 0);
    long_one.input = {{0x2, 1}};
    long_one.cond = 1;
    ai_cmb::ComboData good;
    good.add_motion(55, 1);
    good.input = {{0x4, 1}};
    good.cond = 1;
    from.combos.learned = {no_bits, long_one, good};
    Bytes rec(30892);
    ai_data_serialize(&from, rec.data(), 1, 21);
    EXPECT_EQ(u32(rec, 32 + 348), 55u);  // the first entry holds the qualified combo
    EXPECT_EQ(u32(rec, 32 + 476 + 348), 0xFFFFFFFFu);

    // On load an entry with condition 0, or whose first key is {0, 0}, is ignored.
    datagen::AiRecordIn in;
    datagen::AiComboIn keep;
    keep.motions = {{7, 1}};
    keep.keys = {{0x2, 1}};
    keep.cond = 0xFFFFFC01u;  // bits above 9 are dropped
    datagen::AiComboIn no_cond = keep;
    no_cond.cond = 0;
    datagen::AiComboIn no_key = keep;
    no_key.keys = {{0, 0}};
    in.combos = {no_cond, no_key, keep};
    AiBrain to;
    ASSERT_TRUE(to.load_record(datagen::ai_record_image(in).data()));
    ASSERT_EQ(to.combos.learned.size(), 1u);
    EXPECT_EQ(to.combos.learned.front().cond, 1u);
}

TEST(AiDataRecord, VersionsAndStanceCountsAreChecked)
{
    struct Case {
        uint32_t version;
        uint8_t stances;
        bool loads;
    } cases[] = {{0x10050700, 1, true}, {0x06100500, 1, false}, {0x10050701, 1, false}, {0x10050700, 0, false},
                 {0x10050700, 8, false}, {0x10050700, 7, true}};
    for (const Case& c : cases) {
        datagen::AiRecordIn in;
        in.version = c.version;
        in.stances = c.stances;
        in.near = {{{0, 0}, {4, 9}}};
        AiBrain b;
        b.learn.guards.stand = {3, 3};
        EXPECT_EQ(b.load_record(datagen::ai_record_image(in).data()), c.loads) << c.version << " " << int(c.stances);
        EXPECT_EQ(b.learn.guards.stand.yes, c.loads ? 0 : 3);  // refused: untouched
        EXPECT_EQ(b.learn.lists.near[0][0].size(), c.loads ? 1u : 0u);
    }
}

TEST(AiDataRecord, ExperienceAndRating)
{
    datagen::AiRecordIn in;
    in.rounds[19] = 200;
    in.rounds[20] = 200;
    EXPECT_FALSE(ai_data_has_experience(datagen::ai_record_image(in).data()));  // ids 19 and 20 never count
    EXPECT_FLOAT_EQ(ai_data_ratios(datagen::ai_record_image(in).data()), -1.0f);
    EXPECT_FALSE(ai_data_has_experience(nullptr));
    for (int c = 0; c < 5; ++c) in.rounds[c] = 10;
    const Bytes rec = datagen::ai_record_image(in);
    ASSERT_TRUE(ai_data_has_experience(rec.data()));
    EXPECT_FLOAT_EQ(ai_data_ratios(rec.data()), 0.0f);  // zero counters
    in.counters = {{30628, 1}, {30630, 1}, {30640, 3}, {30654, 1}};
    EXPECT_FLOAT_EQ(ai_data_ratios(datagen::ai_record_image(in).data()), 0.3f * 0.5f + 0.3f * 0.75f);
}

// ---- the text form ----

std::string load_text(AiBrain* b, const std::string& text)
{
    Properties p;
    std::istringstream in(text);
    p.load(in);
    ::testing::internal::CaptureStdout();
    ai_file_read_text(b, &p);
    return ::testing::internal::GetCapturedStdout();
}

TEST(AiTextFile, VersionKamaeAndListLengths)
{
    datagen::AiTextIn t;
    t.version = 268764929;
    t.kamae = 1;
    t.chara = "BRE";
    t.stand = {{0, 1, 4, 2, 33}};
    t.lists = {{"ai_atak.near.km0.fd2", {}, 70}, {"ai_atak.far.km0", {}, -1}, {"ai_atak.ex.3", {{5, 6}}, 9}};
    t.extra = {{"ai_atak.near.km0.fd2.1.count", "4"}, {"ai_hinp.length", "3"}, {"ai_hinp.1.motnum", "77"},
               {"ai_defs.guard_sy", "8"}};
    AiBrain b;
    const std::string out = load_text(&b, datagen::ai_text_file(t));
    EXPECT_NE(out.find("ai_data version error:10050701:10050700\n"), std::string::npos);
    EXPECT_EQ(b.last_chara, 9);
    EXPECT_EQ(b.learn.defence.entries[0][1][4].counts[2], 33);
    ASSERT_EQ(b.learn.lists.near[0][2].size(), 64u);
    EXPECT_EQ(b.learn.lists.near[0][2][1].index, 0);  // an absent index key reads 0
    EXPECT_EQ(b.learn.lists.near[0][2][1].weight, 4);
    EXPECT_EQ(b.learn.lists.far[0].size(), 64u);
    EXPECT_EQ(b.learn.lists.ex[3].size(), 8u);
    EXPECT_EQ(b.learn.move_pairs.slots[1].motion, 77);
    EXPECT_EQ(b.learn.move_pairs.slots[0].motion, 0);
    for (int k = 3; k < 16; ++k) EXPECT_EQ(b.learn.move_pairs.slots[k].motion, -1) << k;
    EXPECT_EQ(b.learn.guards.crouch.yes, 8);
    EXPECT_EQ(b.learn.reserved[0].first, 0);  // an absent reserved motion number reads 0

    // Without "kamae" no stand cell and no near or far list is read; the rest is.
    t.version = 268764928;
    t.kamae.reset();
    t.extra = {{"ai_hinp.length", "20"}, {"ai_defs.guard_sy", "8"}};
    AiBrain c;
    EXPECT_EQ(load_text(&c, datagen::ai_text_file(t)), "");
    EXPECT_EQ(c.learn.defence.entries[0][1][4].counts[2], 0);
    EXPECT_TRUE(c.learn.lists.near[0][2].empty());
    EXPECT_EQ(c.learn.lists.ex[3].size(), 8u);
    EXPECT_EQ(c.learn.guards.crouch.yes, 8);
    EXPECT_EQ(c.learn.move_pairs.slots[15].motion, 0);  // 20 reads 16 entries

    // A kamae above 7 or negative reads as 7: the loops stay within the brain's stances.
    for (const char* kamae : {"9", "-1"}) {
        AiBrain d;
        datagen::AiTextIn k;
        k.extra = {{"kamae", kamae}, {"ai_stnd.km6.len0.fd0.0", "5"}, {"ai_stnd.km7.len0.fd0.0", "5"}};
        load_text(&d, datagen::ai_text_file(k));
        EXPECT_EQ(d.learn.defence.entries[6][0][0].counts[0], 5) << kamae;
    }
}

TEST(AiTextFile, CombosConditionsAndKeys)
{
    datagen::AiTextIn t;
    t.extra = {{"ai_comb.length", "3"},         {"ai_comb.0.cond", "101"},
               {"ai_comb.1.cond", "1000000000"}, {"ai_comb.2.cond", "00000000011"},
               {"ai_comb.0.input", "16,3, 32,5, 7"}};
    AiBrain b;
    load_text(&b, datagen::ai_text_file(t));
    ASSERT_EQ(b.combos.learned.size(), 3u);
    auto it = b.combos.learned.begin();
    EXPECT_EQ(it->cond, 5u);
    ASSERT_EQ(it->input.size(), 2u);
    EXPECT_EQ(it->input.back().first, 32);
    EXPECT_EQ(it->input.back().second, 5);
    EXPECT_EQ((++it)->cond, 1u << 9);
    EXPECT_EQ((++it)->cond, 1u);  // the first ten characters
}

TEST(AiTextFile, WritingWithoutAFighterAndReadingBack)
{
    AiBrain from;
    fill(&from);
    Properties p;
    ai_file_write_text(&from, &p);
    EXPECT_EQ(p.get_property("chara"), nullptr);
    EXPECT_EQ(*p.get_property("kamae"), "7");
    EXPECT_EQ(*p.get_property("version"), "268764928");
    EXPECT_EQ(*p.get_property("ai_rpwk.fr_ttl_len"), "2.500000");
    EXPECT_EQ(*p.get_property("ai_hinp.length"), "1");
    AiBrain to;
    to.last_chara = 3;
    ai_file_read_text(&to, &p);
    EXPECT_EQ(to.last_chara, 21);
    EXPECT_EQ(to.learn.lists.near[0][3].size(), 30u);
    EXPECT_EQ(to.learn.defence.entries[1][3][3].counts[1], 13);
    EXPECT_EQ(to.learn.move_pairs.slots[0].motion, 0x1234);  // renumbered from 0
    EXPECT_EQ(to.learn.reserved[7].second, 0x00020001);
    EXPECT_FLOAT_EQ(to.learn.rising.distance_sum[1], 2.5f);
    EXPECT_EQ(to.combos.learned.size(), 1u);
}

// The "ai_intr" group, which no file carries: reading its 42 keys and writing them back gives
// the same text; the file operations neither read nor write it.
TEST(AiTextFile, TheIntrGroupRoundTrip)
{
    std::string text;
    for (int k = 0; k < 14; ++k)
        text += "ai_intr." + std::to_string(k) + ".count_none=" + std::to_string(k * 3) + "\nai_intr." + std::to_string(k) +
                ".count_down=" + std::to_string(k * 3 + 1) + "\nai_intr." + std::to_string(k) + ".count_jump=" +
                std::to_string(500 - k) + "\n";
    Properties in;
    std::istringstream stream(text);
    in.load(stream);
    AiCounterMoves moves{};
    ai_text_read_intr(&moves, &in);
    EXPECT_EQ(moves.counts[13][0], 39);
    EXPECT_EQ(moves.counts[0][1], 1);
    EXPECT_EQ(moves.counts[13][2], 487);
    Properties out;
    ai_text_write_intr(moves, &out);
    std::ostringstream a, b;
    in.store(a, "intr", "now");
    out.store(b, "intr", "now");
    EXPECT_EQ(b.str(), a.str());
    EXPECT_EQ(out.property_names().size(), 42u);

    AiBrain brain;
    brain.learn.counter_moves.counts[2][1] = 9;
    Properties file;
    ai_file_write_text(&brain, &file);
    EXPECT_EQ(file.get_property("ai_intr.2.count_down"), nullptr);
    ::testing::internal::CaptureStdout();
    ai_file_read_text(&brain, &in);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(brain.learn.counter_moves.counts[13][0], 0);
}

// ---- the file manager ----

TEST(AiFileMng, PathsAndRestoresByContent)
{
    EXPECT_EQ(ai_file_path(1, 0, 3), "rom/rob_ai/ai_data_000.txt");
    EXPECT_EQ(ai_file_path(1, 999, 3), "rom/rob_ai/ai_data_999.txt");
    EXPECT_EQ(ai_file_path(1, 1000, 4), "rom/rob_ai/ai_data_1000.txt");
    EXPECT_EQ(ai_file_path(0, 7, 3), "./dev_ram/rob_ai/ai_data_007.txt");
    EXPECT_EQ(ai_file_path(2, 2740, 4), "ai_data_2740.txt");

    AiBrain b;
    AiFile entry(&b, "rom/rob_ai/ai_data_123.txt", 123);
    struct Case {
        std::string bytes;
        uint32_t loaded;
        bool warns;
    } cases[] = {
        {"#AIFTEXT", 0, true},                           // 8 bytes: not text, a short record
        {"abcd", 123, false},                            // under 5 bytes: the number only
        {std::string("\x00\x05\x10\x06xxxxx", 9), 0, false},  // ignored without a message
        {"#AIFTEXT\nversion=268764928\n", 123, false},
    };
    for (const Case& c : cases) {
        b.loaded_file = 0;
        b.learn.guards.stand = {4, 4};
        entry.pending = true;
        ::testing::internal::CaptureStdout();
        entry.restore_bytes(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(b.loaded_file, c.loaded) << c.bytes;
        EXPECT_EQ(out == "WARNING: rom/rob_ai/ai_data_123.txt restore failed\n", c.warns) << out;
        EXPECT_EQ(b.learn.guards.stand.yes, 0);  // cleared whatever follows
        EXPECT_FALSE(entry.pending);
    }
}

// What the text reader can tell of a damaged text is named in one line with the file, and the
// rest is read: a key of no pattern of the file (a cut or damaged key name), a value not read whole
// as the reader's parsers take it (a number with other characters or none, a line without its
// value, a motion without its flag, a condition string of other characters than 0 and 1). A
// layout the format allows is no damage, and another version is the reader's own line, once.
TEST(AiFileMng, DamageTheTextReaderCanTellIsNamedOnce)
{
    const auto sample = [] {
        for (const datagen::AiSampleFile& f : datagen::ai_sample_files())
            if (f.number == 2730) {
                const datagen::Bytes b = datagen::ai_sample_file(f);
                return std::string(b.begin(), b.end());
            }
        return std::string();
    }();
    ASSERT_FALSE(sample.empty());
    std::string spaced = sample;
    for (size_t at = spaced.find('='); at != std::string::npos; at = spaced.find('=', at + 3)) spaced.replace(at, 1, " = ");
    std::string inverted = sample;
    for (size_t i = 0x140; i < 0x150; ++i) inverted[i] = char(~inverted[i]);
    std::string condition = sample;
    const size_t cond = condition.find("ai_comb.0.cond=");
    ASSERT_NE(cond, std::string::npos);
    condition.replace(cond + 15, 10, "10a");
    const std::string head = "rom/rob_ai/ai_data_2730.txt: broken data, ";
    const struct {
        const char* name;
        std::string text;
        std::string line;  // "" for none
    } cases[] = {
        {"whole", sample, ""},
        {"spaced", spaced, ""},
        {"cut in half", sample.substr(0, sample.size() / 2), head + "1 key the reader does not know (\"ai_atak.near.km0.\")"},
        {"key names inverted at 0x140", inverted, head + "1 key the reader does not know (\"ai_stnd.km0.len\\xCE\\xD1"},
        {"a number with a letter", sample + "ai_defs.guard_sy=6x\n", head + "1 value it cannot read (\"ai_defs.guard_sy=6x\"); the rest is read\n"},
        {"a line without its value", sample + "ai_rise.low\nai_stnd.km0.len1.fd03.0=1\n",
         head + "1 key the reader does not know (\"ai_stnd.km0.len1.fd03.0\"); 1 value it cannot read (\"ai_rise.low=\")"},
        {"another version", "#AIFTEXT\nversion=4294967295\n", ""},
        // What the reader's parsers take whole: a sign, blanks round a number (a line ending in CR LF), a
        // float's exponent.
        {"numbers as the parsers read them", "#AIFTEXT\nversion=268764928\nai_defs.guard_sy=+6\r\nai_rise.low=\t7 \nai_rpwk.fr_ttl_len=1e3\n", ""},
        {"a float without digits", "#AIFTEXT\nversion=268764928\nai_rpwk.bk_ttl_len=.\n", head + "1 value it cannot read (\"ai_rpwk.bk_ttl_len=.\")"},
        {"a motion without its flag", "#AIFTEXT\nversion=268764928\nai_comb.0.motnum=12|1,13\n", head + "1 value it cannot read (\"ai_comb.0.motnum=12|1,13\")"},
        {"a condition string of other characters", condition, head + "1 value it cannot read (\"ai_comb.0.cond=10a\")"},
    };
    for (const auto& c : cases) {
        AiBrain b;
        AiFile entry(&b, "rom/rob_ai/ai_data_2730.txt", 2730);
        ::testing::internal::CaptureStdout();
        entry.restore_bytes(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(b.loaded_file, 2730u) << c.name;
        // Another version is the reader's line alone, once.
        const size_t version = out.find("ai_data version error:");
        EXPECT_EQ(version != std::string::npos, c.text.find("version=4294967295") != std::string::npos) << c.name << ": " << out;
        if (version != std::string::npos) {
            EXPECT_EQ(out.find("ai_data version error:", version + 1), std::string::npos) << out;
        }
        if (c.line.empty()) {
            EXPECT_EQ(out.find("broken data"), std::string::npos) << c.name << ": " << out;
        } else {
            EXPECT_EQ(out.rfind(c.line, 0), 0u) << c.name << ": " << out;
            EXPECT_EQ(out.find(head, 1), std::string::npos) << c.name << ": " << out;
        }
    }
}

// A text whose pairs the module heap cannot give is not taken, as one not read: its line, the
// learned data cleared, no file number.
TEST(AiFileMng, ATextPastTheModuleHeapIsNotTaken)
{
    std::string text = "#AIFTEXT\nversion=268764928\nai_defs.guard_sy=6\n";
    for (size_t i = 0; i < 40000; ++i) text += "k" + std::to_string(i) + "=\n";
    const test_support::ModuleHeapHold hold(1u << 20);
    ASSERT_TRUE(hold.held());
    AiBrain b;
    b.learn.guards.stand = {4, 4};
    AiFile entry(&b, "rom/rob_ai/ai_data_2730.txt", 2730);
    entry.pending = true;
    ::testing::internal::CaptureStdout();
    entry.restore_bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("rom/rob_ai/ai_data_2730.txt: too large for the module heap: ", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(b.loaded_file, 0u);
    EXPECT_EQ(b.learn.guards.stand.yes, 0);
    EXPECT_FALSE(entry.pending);
}

// The developer save writes under the current directory, in both forms; one that fails stays
// pending.
TEST(AiFileMng, TheDeveloperSaveWritesUnderTheCurrentDirectory)
{
    char pattern[] = "/tmp/kovra_aisave_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(pattern);
    AiBrain b;
    fill(&b);
    AiFile text(&b, ai_file_path(0, 7, 3), 7);
    AiFile record(&b, "./dev_ram/rob_ai/ai_data_008.bin", 8);
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(text.save());
    EXPECT_TRUE(record.save());
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("* AiFile save:./dev_ram/rob_ai/ai_data_007.txt\n"), std::string::npos);
    EXPECT_FALSE(text.pending);
    EXPECT_EQ(std::filesystem::file_size("dev_ram/rob_ai/ai_data_008.bin"), 30892u);
    std::ifstream in("dev_ram/rob_ai/ai_data_007.txt");
    std::stringstream saved;
    saved << in.rdbuf();
    EXPECT_EQ(saved.str().rfind("#AIFTEXT\n", 0), 0u);
    // Every key the writer writes is one the text check knows, with a value it reads whole.
    AiBrain back;
    AiFile reread(&back, "x", 9);
    const std::string bytes = saved.str();
    ::testing::internal::CaptureStdout();
    reread.restore_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(back.learn.lists.near[0][3].size(), 30u);

    // A save whose writes fail (a file that may not grow, as on a full disk) is named once with
    // the cause and stays pending, in both forms; the file it was to replace stays byte for byte,
    // and nothing is left beside it.
    auto bytes_of = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    for (AiFile* file : {&text, &record}) {
        SCOPED_TRACE(file->path);
        const std::string before = bytes_of(file->path);
        ASSERT_FALSE(before.empty());
        file->pending = true;
        MotionRoot::output();
        {
            NoFileGrowth full;
            EXPECT_FALSE(file->save());
        }
        EXPECT_EQ(MotionRoot::output(),
                  "* AiFile save:" + file->path + "\nERROR: can't write " + file->path + ": file too large\n");
        EXPECT_TRUE(file->pending);
        EXPECT_TRUE(bytes_of(file->path) == before);
        EXPECT_FALSE(std::filesystem::exists(file->path + ".tmp"));
    }
    // A save that succeeds replaces the old file.
    std::filesystem::resize_file("dev_ram/rob_ai/ai_data_008.bin", 5);
    EXPECT_TRUE(record.save());
    EXPECT_EQ(std::filesystem::file_size("dev_ram/rob_ai/ai_data_008.bin"), 30892u);
    // A temporary file that cannot be made beside it (a FIFO at its name) is named with its
    // cause, and the save stays pending; through a link, the file the link names is saved.
    ASSERT_EQ(::mkfifo("dev_ram/rob_ai/ai_data_008.bin.tmp", 0600), 0);
    record.pending = true;
    MotionRoot::output();
    EXPECT_FALSE(record.save());
    EXPECT_EQ(MotionRoot::output(), "* AiFile save:" + record.path + "\nERROR: can't open " + record.path + "\n" +
                                        "./dev_ram/rob_ai/ai_data_008.bin.tmp: it is a FIFO, not a file\n");
    EXPECT_TRUE(record.pending);
    std::filesystem::remove("dev_ram/rob_ai/ai_data_008.bin.tmp");
    std::filesystem::rename("dev_ram/rob_ai/ai_data_008.bin", "kept.bin");
    std::filesystem::create_symlink("../../kept.bin", "dev_ram/rob_ai/ai_data_008.bin");
    std::filesystem::resize_file("kept.bin", 5);
    EXPECT_TRUE(record.save());
    EXPECT_TRUE(std::filesystem::is_symlink("dev_ram/rob_ai/ai_data_008.bin"));
    EXPECT_EQ(std::filesystem::file_size("kept.bin"), 30892u);
    std::filesystem::current_path(old);
    std::filesystem::remove_all(pattern);
}

// The module on a root with AI files: queued files load through the file layer and restore into
// their brains; the last of two entries for a brain wins; a missing file restores nothing.
class AiFilesInProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const datagen::AiSampleFile& f : datagen::ai_sample_files())
            if (f.number == 2560 || f.number == 2500 || f.number == 2730)
                module_.root().put(ai_file_path(1, f.number, 4), datagen::ai_sample_file(f));
        for (const datagen::AiSampleFile& f : datagen::ai_sample_files())
            if (f.number == 2730) module_.root().put("dev_ram/rob_ai/ai_data_2730.txt", datagen::ai_sample_file(f));
        ASSERT_EQ(module_.start(), 0);
    }
    // Loads the queued files; what the module printed meanwhile.
    static std::string load()
    {
        kp_debug_output_clear();
        ai_files_request();
        BootModule::pass_while([] { return ai_files_loading(); });
        ai_files_release();
        std::string s(kp_debug_output_size(), '\0');
        s.resize(kp_debug_output_copy(s.data(), s.size() + 1));
        return s;
    }
    BootModule module_;
};

TEST_F(AiFilesInProcess, TheMatchSetUpQueuesTheOpponentsFile)
{
    ASSERT_TRUE(get_game_sequence() || create_game_sequence(0));
    GameSequence* game = get_game_sequence();
    game->get_game_state()->set_game_kind(0);
    game->set_selection(0, 3, 0, 0, 0);
    ::testing::internal::CaptureStdout();
    setup_match_entries(game);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(ai_file_mng_count(), 1);
    const std::string out = load();
    const AiBrain* b = ai_brain(1);
    EXPECT_EQ(b->level, 0);  // the CPU type of the first stage
    EXPECT_EQ(b->loaded_file, 2560u) << out;
    EXPECT_EQ(b->last_chara, 9);
    EXPECT_EQ(b->learn.lists.near[0][3].size(), 3u);
    EXPECT_EQ(b->combos.learned.size(), 1u);
    EXPECT_EQ(ai_brain(0)->loaded_file, 0u);
    destroy_game_sequence();
}

TEST_F(AiFilesInProcess, TwoEntriesForOneBrainAndAMissingFile)
{
    ai_clear_all();
    AiBrain* b = ai_brain(0);
    ai_file_load_into(1, b, 2730);
    ai_file_load_into(1, b, 2500);  // binary
    const std::string loaded = load();
    EXPECT_EQ(b->loaded_file, 2500u) << loaded;
    EXPECT_EQ(b->last_chara, 0);
    EXPECT_EQ(b->learn.lists.near[0][3].size(), 3u);

    // A missing file is the file layer's line and restores nothing: the brain keeps what its
    // set-up gave it, and the layer goes on (the next file loads).
    ai_clear_all();
    b->loaded_file = 0;
    ai_setup_by_type(0, 5, 9);
    ai_file_mng_clear();
    ai_file_load_into(1, b, 2600);
    const std::string out = load();
    EXPECT_NE(out.find("File::exec_open(): can't open file(rom/rob_ai/ai_data_2600.txt): missing from"), std::string::npos) << out;
    EXPECT_EQ(out.find("Fatal data error"), std::string::npos) << out;
    EXPECT_EQ(b->loaded_file, 0u);
    EXPECT_EQ(b->level, 5);
    EXPECT_TRUE(b->learn.lists.near[0][3].empty());
    EXPECT_FALSE(ai_files_loading());
    ai_file_load_into(1, b, 2730);
    const std::string next = load();
    EXPECT_EQ(b->loaded_file, 2730u) << next;
}

// Entries added by number or by plain path on a manager of their own load and restore as the
// global one's do; a plain path records -1; the debug load of a brain reads its monitor's file
// of the developer directory.
TEST_F(AiFilesInProcess, AddedEntriesLoadOnTheirManager)
{
    ai_clear_all();
    AiBrain* a = ai_brain(0);
    AiBrain* b = ai_brain(1);
    a->loaded_file = b->loaded_file = 0;
    AiFileMng own;
    own.add_number(1, a, 2730);
    ai_file_add_path(b, ai_file_path(1, 2560, 4).c_str(), &own);
    ASSERT_EQ(own.files.size(), 2u);
    EXPECT_EQ(own.files.front().path, "rom/rob_ai/ai_data_2730.txt");
    EXPECT_EQ(own.files.back().number, -1);
    EXPECT_EQ(ai_file_mng_count(), 0);  // the global list is another one
    EXPECT_TRUE(own.request_all());
    BootModule::pass_while([&] { return own.loading(); });
    own.release_all();
    EXPECT_EQ(a->loaded_file, 2730u);
    EXPECT_EQ(a->learn.lists.near[0][3].size(), 3u);
    EXPECT_EQ(b->loaded_file, uint32_t(-1));
    EXPECT_EQ(b->last_chara, 9);
    EXPECT_FALSE(own.any_pending());
    own.clear();
    ai_file_add_path(a, "x.txt");
    EXPECT_EQ(ai_file_mng_count(), 1);
    ai_file_mng_clear();
}

TEST_F(AiFilesInProcess, TheDebugLoadReadsTheSelectedFile)
{
    ai_clear_all();
    AiBrain* a = ai_brain(0);
    a->monitor = get_combo_record(0);
    a->monitor->selected_file = 2730;
    a->loaded_file = 0;
    ::testing::internal::CaptureStdout();
    ai_debug_load(a->monitor);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string(a->monitor->message), "LOADED");
    EXPECT_EQ(a->loaded_file, 2730u);
    EXPECT_EQ(a->learn.lists.near[0][3].size(), 3u);
    EXPECT_EQ(ai_file_mng_count(), 0);
}

}  // namespace
