// The game item table: the list members read into each character's lists (symbols, mandatory
// keys, per-kind rules, the binary members), and the archive loaded through the file layer
// one member per poll, with and without its members and its patch.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "arcade/src/item/item_systems.h"
#include "arcade/src/item/item_table.h"
#include "platform/kovra_platform.h"
#include "port/file.h"
#include "tests/support/boot_root.h"
#include "tests/support/module_heap_hold.h"
#include "tools/datagen/item_writers.h"

namespace {

using datagen::Bytes;
using datagen::GmItmBlockIn;
using datagen::GmItmEntryIn;

using datagen::gm_itm_entry;

// Fixture for reading members straight from memory, with no file layer in between. The table is
// created before each test and destroyed after it, so lists don't carry over between tests. Within
// one test they do: a second parse works on top of what the first left, and several tests below
// depend on that.
class GmItmTableText : public ::testing::Test {
protected:
    void SetUp() override { create_item_table(); }
    void TearDown() override { destroy_item_table(); }

    // Reads a member's text into its slot; what the reader printed.
    static std::string parse(int32_t slot, const std::string& text)
    {
        // The reader works on a local buffer that is gone when parse returns. The tests look at
        // the lists after that, so what the table hands out must not point into the text it was
        // given.
        Bytes bytes(text.begin(), text.end());
        ::testing::internal::CaptureStdout();
        item_table_parse_member(slot, bytes.data(), bytes.size());
        return ::testing::internal::GetCapturedStdout();
    }
    static std::string parse(int32_t slot, const std::vector<GmItmBlockIn>& blocks)
    {
        // Turns the blocks into the key=value text of a list member and goes on through the
        // overload above, so both forms capture output the same way.
        return parse(slot, datagen::gm_itm_list_text(blocks));
    }
};

TEST_F(GmItmTableText, TheSampleMembersFillEveryListOfCharacterZero)
{
    // The position of a member in this vector is used as its slot number, so the sample has to
    // stay in slot order. The 13 members leave out the patch, which has a slot of its own.
    const auto members = datagen::sample_gm_itm_members();
    ASSERT_EQ(members.size(), 13u);
    for (size_t slot = 0; slot < members.size(); ++slot) {
        // The sample is const, so each member is copied to give the reader a buffer of its own.
        Bytes bytes = members[slot].second;
        item_table_parse_member(int32_t(slot), bytes.data(), bytes.size());
    }
    // Counts are asserted before the lists are indexed: a short list then ends the test instead of
    // letting the next line read past its end.
    ASSERT_EQ(gm_itm_capsule_count(0), 3);
    EXPECT_EQ(gm_itm_capsule_list(0)[1].id, 102);
    EXPECT_EQ(gm_itm_capsule_list(0)[1].rarity, 3);
    EXPECT_EQ(gm_itm_capsule_list(0)[2].rarity, 1);
    ASSERT_EQ(gm_itm_rankup_count(0), 2);
    EXPECT_EQ(gm_itm_rankup_list(0)[1].id, 2);
    EXPECT_EQ(gm_itm_rankup_list(0)[1].value, 3);
    EXPECT_EQ(gm_itm_rankup_list(0)[1].flag, 1);
    ASSERT_EQ(gm_itm_cap_count(0), 2);
    EXPECT_EQ(gm_itm_cap_list(0)[1].flag, 3);
    EXPECT_EQ(gm_itm_terminal_count(0), 1);
    // The bits come as C text of 2000 characters, one per attribute. The sample sets just the last
    // one, which shows that the whole length arrives and not a shortened copy.
    const std::string bits = gm_itm_net_attr_bits(0);
    EXPECT_EQ(bits, std::string(1999, '0') + "1");
    ASSERT_EQ(gm_itm_chara_voice_count(0), 1);
    EXPECT_EQ(gm_itm_chara_voices(0)[0].id, 105);
    EXPECT_EQ(gm_itm_chara_voices(0)[0].voices[kTalkWin], std::vector<std::string>{"tor_win_a.adx"});
    // A talk entry keeps a separate voice list for each family, and a family the member gives no
    // voices for is an empty list, not an error.
    EXPECT_TRUE(gm_itm_chara_voices(0)[0].voices[kTalkKo].empty());
    ASSERT_EQ(gm_itm_auth_3d_count(0), 1);
    EXPECT_EQ(gm_itm_auth_3d_list(0)[0].file, "ITEM_SCENE_TOR");
    EXPECT_EQ(gm_itm_auth_3d_list(0)[0].cmd, 0);
    ASSERT_EQ(gm_itm_branch_count(0), 1);
    EXPECT_EQ(gm_itm_branch_list(0)[0].id_b, 2);
    ASSERT_EQ(gm_itm_color_count(0), 1);
    EXPECT_EQ(gm_itm_color_list(0)[0].id, 111);
    EXPECT_EQ(gm_itm_color_list(0)[0].medal_value, 5);
    ASSERT_EQ(gm_itm_ex_count(0), 1);
    EXPECT_EQ(gm_itm_ex_list(0)[0].medal_kind, 1);
    EXPECT_EQ(gm_itm_ex_list(0)[0].base_id, 101);
    ASSERT_EQ(gm_itm_group_count(0), 4);
    EXPECT_EQ(gm_itm_group_list(0)[0].g_id, 7);
    ASSERT_EQ(gm_itm_word_count(0), 1);
    ASSERT_EQ(gm_itm_word_list(0)[0].info.size(), 1u);
    EXPECT_EQ(gm_itm_word_list(0)[0].info[0].tex_id, "WORD_TEX_A");
    EXPECT_EQ(gm_itm_word_list(0)[0].info[0].type, 0);
    EXPECT_EQ(gm_itm_premium_capsule_count(0), 1);
    // Nothing of it belongs to another character, and ids outside 0 to 20 have nothing.
    EXPECT_EQ(gm_itm_capsule_list(1), nullptr);
    EXPECT_EQ(gm_itm_capsule_count(21), 0);
    EXPECT_EQ(gm_itm_capsule_list(-1), nullptr);
    // A valid character without a bit text gets 2000 zeros, while a capsule list that was not
    // filled is null as above. Null from this call therefore means that the id is out of range.
    EXPECT_EQ(gm_itm_net_attr_bits(19), std::string(2000, '0'));
    EXPECT_EQ(gm_itm_net_attr_bits(21), nullptr);
    EXPECT_EQ(gm_itm_net_attr_bits(-1), nullptr);
    EXPECT_EQ(gm_itm_chara_count(), 21);
}

TEST_F(GmItmTableText, SymbolsAreMatchedWholeAndExactly)
{
    // 9999 is the answer for text that is no symbol, while -1 is a real value, that of "NONE". One
    // table serves every kind of field, so unrelated symbols share numbers: "medal_L" and "丸文字"
    // are both 3. The last six rows miss by case, by a cut name, by a trailing space, by being
    // empty and by being digits.
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{"TOR", 0}, {"GUL", 18}, {"VXL", 20}, {"ROB_COSTUME_L", 11}, {"NONE", -1}, {"GENKYU", 5},
                 {"G+←", 2}, {"medal_L", 3}, {"丸文字", 3}, {"リングネーム", 2}, {"tor", 9999}, {"TO", 9999},
                 {"TOR ", 9999}, {"", 9999}, {"12", 9999}};
    // The text is added to the failure message, because the row that failed can't be told from the
    // values alone.
    for (const auto& c : cases) EXPECT_EQ(item_symbol_lookup(c.text), c.value) << c.text;
}

TEST_F(GmItmTableText, BlocksNeedACharacterCodeOfTheRosterAndEntries)
{
    // Each block tries one rule: "0" looks up as 9999 and "NONE" as -1, both outside 0 to 20, so
    // their entries go nowhere. "NEK" is 1, the same as "MOTION", so its empty block follows a
    // filled one for the same character. "BRE" repeats with no entries and "HOVAN" repeats with
    // two.
    parse(kGmItmCapsule, {{"0", {gm_itm_entry("1", "COMMON", "0")}},
                          {"NONE", {gm_itm_entry("2", "COMMON", "0")}},
                          {"MOTION", {gm_itm_entry("3", "COMMON", "0")}},
                          {"NEK", {}},
                          {"BRE", {gm_itm_entry("8", "COMMON", "0")}},
                          {"BRE", {}},
                          {"VXL", {gm_itm_entry("4", "COMMON", "0")}},
                          {"HOVAN", {gm_itm_entry("5", "COMMON", "0")}},
                          {"HOVAN", {gm_itm_entry("6", "COMMON", "0"), gm_itm_entry("7", "COMMON", "0")}}});
    EXPECT_EQ(gm_itm_capsule_count(0), 0);  // "0" is no symbol
    // Any symbol whose value is 0 to 20 names a character: "MOTION" is 1.
    ASSERT_EQ(gm_itm_capsule_count(1), 1);
    EXPECT_EQ(gm_itm_capsule_list(1)[0].id, 3);
    // A block without entries is skipped and keeps the earlier list.
    EXPECT_EQ(gm_itm_capsule_count(9), 1);
    // 20 is the last valid character, so this holds the upper bound of the range as inclusive.
    ASSERT_EQ(gm_itm_capsule_count(20), 1);
    EXPECT_EQ(gm_itm_capsule_list(20)[0].id, 4);
    // A later block of the same character replaces the earlier list.
    ASSERT_EQ(gm_itm_capsule_count(2), 2);
    EXPECT_EQ(gm_itm_capsule_list(2)[1].id, 7);
}

TEST_F(GmItmTableText, EntryRulesByListKind)
{
    // Exactly 2000 characters, half ones and half zeros. It serves twice: as a proper bit text for
    // the attribute list, and as an overlong flag for a capsule entry.
    const std::string net_bits = std::string(1000, '1') + std::string(1000, '0');
    // The rank-up list looks its id up as a symbol, so "ROB_COSTUME_C" gives 2. The second entry
    // has an unknown rarity and a flag that is no number, and the entry is still kept.
    parse(kGmItmRankup, {{"TOR", {gm_itm_entry("ROB_COSTUME_C", "RARE", "1"), gm_itm_entry("ROB_COSTUME_C", "BOGUS", "x")}}});
    // Capsule ids are read as numbers. The four entries give a symbolic id, an overlong flag, a
    // missing mandatory key and a number with letters behind it.
    parse(kGmItmCapsule, {{"TOR",
                           {gm_itm_entry("ROB_COSTUME_C", "RARE", "7"), gm_itm_entry("55", "COMMON", net_bits),
                            {{".id", "56"}, {".flag", "1"}},  // no ".rarity": left unfilled
                            gm_itm_entry("57", "COMMON", "12abc")}}});
    // In this list the flag key carries the character's whole bit text, not a number. "QIL" is
    // character 4.
    parse(kGmItmNetAttr, {{"QIL", {gm_itm_entry("0", "NONE", net_bits)}}});
    // Entry 300 has a file, a command and an accepted type. 301 has a type symbol this list
    // doesn't take and 302 has no type at all. 303 shows that the command may be any known symbol:
    // "ROB_COSTUME_L" is 11 and is stored as such.
    parse(kGmItmAuth3d, {{"TOR",
                          {gm_itm_entry("300", "NONE", "0", {{".file", "A"}, {".cmd", "G+↓"}, {".type", "勝ちポーズ"}}),
                           gm_itm_entry("301", "NONE", "0", {{".file", "B"}, {".cmd", "G+↓"}, {".type", "medal_S"}}),
                           gm_itm_entry("302", "NONE", "0", {{".file", "C"}, {".cmd", "RARE"}}),
                           gm_itm_entry("303", "NONE", "0", {{".file", "D"}, {".cmd", "ROB_COSTUME_L"}, {".type", "MONEY"}})}}});
    // The type decides whether the two linked ids are read. 400 gives an id_b but its type is
    // "NONE", 401 has a usable type and no id_a, and 402 has a usable type and no id_b.
    parse(kGmItmBranch, {{"TOR",
                          {gm_itm_entry("400", "NONE", "0", {{".id_b", "9"}, {".type", "NONE"}}),
                           gm_itm_entry("401", "NONE", "0", {{".id_b", "9"}, {".type", "MONEY"}}),
                           gm_itm_entry("402", "NONE", "0", {{".type", "MONEY"}})}}});
    // The two entries differ only in their id and medal kind, so what happens to the second comes
    // from "NONE" alone.
    parse(kGmItmEx, {{"TOR",
                      {gm_itm_entry("500", "RARE", "0", {{".group_id", "4"}, {".base_id", "8"}, {".medal_kind", "medal_M"},
                                                   {".medal_value", "20"}}),
                       gm_itm_entry("501", "RARE", "0", {{".group_id", "4"}, {".base_id", "8"}, {".medal_kind", "NONE"},
                                                   {".medal_value", "20"}})}}});

    EXPECT_EQ(gm_itm_rankup_list(0)[0].id, 2);
    // A rarity that is no symbol is stored as -1 here, not as the 9999 of the plain lookup, and
    // the flag "x" reads as 0.
    EXPECT_EQ(gm_itm_rankup_list(0)[1].value, -1);
    EXPECT_EQ(gm_itm_rankup_list(0)[1].flag, 0);
    const CapsuleItem* capsule = gm_itm_capsule_list(0);
    ASSERT_EQ(gm_itm_capsule_count(0), 4);
    EXPECT_EQ(capsule[0].id, 0);  // a symbolic id only counts in the rank-up list
    EXPECT_EQ(capsule[0].flag, 7);
    EXPECT_EQ(capsule[1].flag, 0);  // 2000 characters are never a number
    // Without its rarity the entry is left unfilled as a whole: the id 56 and the flag 1 that were
    // given are dropped too. It still takes its place, so the count is 4 and the next entry stays
    // at index 3.
    EXPECT_EQ(capsule[2].id, 0);
    EXPECT_EQ(capsule[2].flag, 0);
    // Reading a number stops at the first character that is no digit, so "12abc" gives 12.
    EXPECT_EQ(capsule[3].flag, 12);
    EXPECT_EQ(gm_itm_net_attr_bits(4), net_bits);

    const Auth3dItem* scenes = gm_itm_auth_3d_list(0);
    EXPECT_EQ(scenes[0].file, "A");
    EXPECT_EQ(scenes[0].cmd, 3);
    // A refused scene keeps its id but has no file and no command, so code that walks this list
    // can meet an entry with an id and nothing to show.
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(scenes[i].id, 300 + i);
        EXPECT_EQ(scenes[i].file, "");
        EXPECT_EQ(scenes[i].cmd, 0);
    }
    EXPECT_EQ(scenes[3].cmd, 11);
    const BranchItem* branches = gm_itm_branch_list(0);
    EXPECT_EQ(branches[0].id_b, 0);  // type "NONE" is -1: only the id
    // A missing linked id is 0 and doesn't stop the other one from being read.
    EXPECT_EQ(branches[1].id_a, 0);
    EXPECT_EQ(branches[1].id_b, 9);
    EXPECT_EQ(branches[2].id, 402);
    EXPECT_EQ(branches[2].id_b, 0);
    const ExItem* ex = gm_itm_ex_list(0);
    EXPECT_EQ(ex[0].medal_kind, 2);
    EXPECT_EQ(ex[0].medal_value, 20);
    // This differs from the scene and branch lists, which keep the id of an entry whose type they
    // refuse.
    EXPECT_EQ(ex[1].id, 0);  // refused whole, id included
}

TEST_F(GmItmTableText, TalkAndWordEntriesSizeTheirSubListsFromTheirLengthKeys)
{
    // The length key sets the size of a voice list and the element keys just fill it. One list has
    // length 3 with element 1 missing, one has length 0, and the start voice is given without a
    // length key.
    parse(kGmItmTalk, {{"TOR",
                        {gm_itm_entry("77", "NONE", "0",
                               {{".str_win_sp_a_voice_list.length", "3"}, {".str_win_sp_a_voice.0.id", "a.adx"},
                                {".str_win_sp_a_voice.2.id", "c.adx"}, {".ko_voice_list.length", "0"},
                                {".start_voice.0.id", "unlisted.adx"}})}}});
    // The first word entry has an info list of length 0. The second has two elements: one with a
    // font that is no symbol, and one without a font key.
    const std::string log = parse(kGmItmWord, {{"TOR",
                                                {gm_itm_entry("9", "NONE", "0", {{".word_item.info_list_length", "0"}}),
                                                 gm_itm_entry("10", "NONE", "0",
                                                       {{".word_item.info_list_length", "2"},
                                                        {".word_item.info_list.0.type", "チーム名"},
                                                        {".word_item.info_list.0.font", "Arial"},
                                                        {".word_item.info_list.0.tex_id", "T0"},
                                                        {".word_item.info_list.1.type", "自己PR"},
                                                        {".word_item.info_list.1.tex_id", "T1"}})}}});
    const TalkItem& talk = gm_itm_chara_voices(0)[0];
    // The gap stays as an empty name, so "c.adx" keeps index 2 instead of moving up to 1.
    EXPECT_EQ(talk.voices[kTalkStrWinSpA], (std::vector<std::string>{"a.adx", "", "c.adx"}));
    EXPECT_TRUE(talk.voices[kTalkStart].empty());
    EXPECT_TRUE(talk.voices[kTalkKo].empty());

    // The empty info list of entry 9 is what prints this. The message doesn't end the reading:
    // entry 9 keeps its id and entry 10 is read after it.
    EXPECT_NE(log.find("Invalid word-item property!\n"), std::string::npos);
    const gm_itm::WordItemData* words = gm_itm_word_list(0);
    EXPECT_EQ(words[0].id, 9);
    EXPECT_TRUE(words[0].info.empty());
    ASSERT_EQ(words[1].info.size(), 2u);
    EXPECT_EQ(words[1].info[0].type, 1);
    // An unknown font and a missing font are treated differently. "Arial" is stored as 9999 and
    // the element is kept with its texture, while the element without the key loses the texture it
    // was given.
    EXPECT_EQ(words[1].info[0].font, 9999);
    EXPECT_EQ(words[1].info[0].tex_id, "T0");
    EXPECT_EQ(words[1].info[1].tex_id, "");  // no ".font": left empty
}

// The talk lists of every character as one line each: "chara: id{family:voice,...}..." for the
// families that have voices.
std::string talk_lists()
{
    std::string out;
    for (int32_t c = 0; c < gm_itm_chara_count(); ++c) {
        const int64_t n = gm_itm_chara_voice_count(c);
        // Characters without talk entries add no line, so an expected text names just the
        // characters it is about, and stray lists show up as extra lines.
        if (n == 0) continue;
        out += std::to_string(c) + ":";
        for (int64_t e = 0; e < n; ++e) {
            const TalkItem& item = gm_itm_chara_voices(c)[e];
            out += " " + std::to_string(item.id);
            for (int f = 0; f < kTalkFamilies; ++f) {
                // A family with no voices leaves no braces, but an unnamed voice in a list leaves
                // its comma. "{0:,b,,}" is thus three voices of family 0 with just the middle one
                // named.
                if (item.voices[f].empty()) continue;
                out += "{" + std::to_string(f) + ":";
                for (const std::string& v : item.voices[f]) out += v + ",";
                out += "}";
            }
        }
        out += "\n";
    }
    return out;
}

// The lines of a text in reverse order: the store sorts them, so the reader's answers stay.
std::string reversed_lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        // The line feed is kept with its line, so the reversed pieces can be joined as they are.
        // The text has to end in a line feed, because the next line is taken to start right after
        // the one found.
        lines.push_back(text.substr(at, end - at + 1));
        at = end + 1;
    }
    // The empty std::string sets the type of the sum, and the reverse iterators put the last line
    // first.
    return std::accumulate(lines.rbegin(), lines.rend(), std::string());
}

// Texts whose keys the walk meets out of the order it asks for them: entries past 9 (whose keys
// sort before entry 2's), fields asked for against their order, lines in reverse, duplicate
// lines, missing keys and entries, later blocks of a character, lists longer than their
// elements or than the file.
TEST_F(GmItmTableText, TalkListsReadTheSameWhateverTheOrderOfTheirKeys)
{
    // Builds the keys of one voice list. An empty name counts towards the length but gets no key
    // of its own: {"", "b", ""} writes a length of 3 and just element 1, which is how the cases
    // below get their gaps.
    auto voices = [](const std::string& list, const std::vector<std::string>& names) {
        GmItmEntryIn keys{{"." + list + "_list.length", std::to_string(names.size())}};
        for (size_t k = 0; k < names.size(); ++k)
            if (!names[k].empty()) keys.push_back({"." + list + "." + std::to_string(k) + ".id", names[k]});
        return keys;
    };
    std::vector<GmItmEntryIn> twelve;
    // Twelve entries are needed to reach two-digit indexes: sorted as text, "10" and "11" come
    // before "2". Each entry gets names made from its own index, so keys read from a wrong entry
    // would show in the result.
    for (int h = 0; h < 12; ++h) {
        GmItmEntryIn more = voices("win_voice", {"w" + std::to_string(h), "x"});
        const GmItmEntryIn start = voices("str_win_sp_a_voice", {"s" + std::to_string(h)});
        more.insert(more.end(), start.begin(), start.end());
        twelve.push_back(gm_itm_entry(std::to_string(100 + h), "NONE", "0", more));
    }
    // Built by the same rule as talk_lists: entry 0 gives " 100{2:w0,x,}{7:s0,}", with families in
    // number order and entries in index order.
    std::string twelve_expected = "0:";
    for (int h = 0; h < 12; ++h)
        twelve_expected += " " + std::to_string(100 + h) + "{2:w" + std::to_string(h) + ",x,}{7:s" + std::to_string(h) + ",}";
    twelve_expected += "\n";
    // Every key appears once in this text, so it can be reversed without changing the answer. With
    // duplicates the reversal would change which line comes first, and the first one wins.
    const std::string sorted = datagen::gm_itm_list_text({{"TOR", twelve}});
    // The id, the voice and the length of the voice list each appear twice with different values.
    // The first ones give id 1, the voice "first" and a length of 1. Taking the later length of 5
    // would show as extra commas.
    const std::string duplicated =
        "version=6.000\nchara_list.length=1\nchara.0.id=NEK\nchara.0.data_list.length=1\nchara.0.data.0.id=1\n"
        "chara.0.data.0.id=2\nchara.0.data.0.rarity=NONE\nchara.0.data.0.flag=0\nchara.0.data.0.ko_voice_list.length=1\n"
        "chara.0.data.0.ko_voice.0.id=first\nchara.0.data.0.ko_voice.0.id=second\nchara.0.data.0.ko_voice_list.length=5\n";
    // In the missing-keys case the second entry has no flag and the third has no keys, so both
    // show as a bare 0 with no voices, though the second names one. In the last case the length of
    // 1000 empties that one list, and the list after it is still read.
    const struct {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"twelve entries", sorted, twelve_expected},
        {"twelve entries, lines reversed", reversed_lines(sorted), twelve_expected},
        {"duplicate lines: the first wins", duplicated, "1: 1{1:first,}\n"},
        {"missing keys and entries",
         datagen::gm_itm_list_text({{"TOR",
                                     {gm_itm_entry("1", "NONE", "0", voices("start_voice", {"", "b", ""})),
                                      {{".id", "2"}, {".rarity", "NONE"}, {".win_voice_list.length", "1"}, {".win_voice.0.id", "w"}},
                                      {},
                                      gm_itm_entry("4", "NONE", "0", voices("ko_voice", {"", ""}))}}}),
         "0: 1{0:,b,,} 0 0 4{1:,,}\n"},
        {"a later block of a character replaces an earlier one",
         datagen::gm_itm_list_text({{"TOR", {gm_itm_entry("1", "NONE", "0"), gm_itm_entry("2", "NONE", "0")}},
                                    {"QIL", {gm_itm_entry("3", "NONE", "0")}},
                                    {"TOR", {gm_itm_entry("4", "NONE", "0", voices("win_voice", {"v"}))}}}),
         "0: 4{2:v,}\n4: 3\n"},
        {"lists longer than the file",
         datagen::gm_itm_list_text({{"TOR", {gm_itm_entry("1", "NONE", "0",
                                                           {{".start_voice_list.length", "1000"},
                                                            {".start_voice.0.id", "s"},
                                                            {".win_voice_list.length", "1"},
                                                            {".win_voice.0.id", "w"}})}}}),
         "0: 1{2:w,}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases fill different characters. Without the reset, character 0 of the reversed case
        // could still be listed when the duplicate case fills just character 1.
        item_table_reset();
        // None of these texts prints anything, so gaps, duplicates and even a refused voice list
        // length pass silently.
        EXPECT_EQ(parse(kGmItmTalk, c.text), "");
        EXPECT_EQ(talk_lists(), c.expected);
    }
}

TEST_F(GmItmTableText, AVersionOtherThanTheDataLinkVersionIsReportedAndParsedAnyway)
{
    const std::string hashes = "########################################\n";
    const std::vector<GmItmBlockIn> blocks{{"TOR", {gm_itm_entry("1", "RARE", "0")}}};
    // The writer's default version is the expected one, so nothing is printed. The entry read here
    // is also the one counted at the end of the test.
    EXPECT_EQ(parse(kGmItmCapsule, datagen::gm_itm_list_text(blocks)), "");
    // The whole output is compared, so the rule of hashes has to stand once before and once after
    // the message. The brackets show the expected version first, then the one of the file.
    EXPECT_EQ(parse(kGmItmCap, datagen::gm_itm_list_text(blocks, "5.999")),
              hashes + "gm_itm_cap.bin version error !! (db_link:file)=(6.000,5.999)\n" + hashes);
    // A file with an empty version is reported as "none" and not as a blank.
    EXPECT_EQ(parse(kGmItmTerminal, datagen::gm_itm_list_text(blocks, "")),
              hashes + "gm_itm_terminal.bin version error !! (db_link:file)=(6.000,none)\n" + hashes);
    // A wrong version is a warning and not a refusal: both members named in the messages have
    // filled their lists.
    EXPECT_EQ(gm_itm_cap_count(0), 1);
    EXPECT_EQ(gm_itm_terminal_count(0), 1);
    // The patch reports its version and fills nothing.
    EXPECT_NE(parse(kGmItmPatchSlot, datagen::gm_itm_list_text(blocks, "1.000")).find("diff.txt version error"),
              std::string::npos);
    EXPECT_EQ(gm_itm_capsule_count(0), 1);
}

TEST_F(GmItmTableText, ListLengthsBeyondWhatTheFileHoldsAreRefused)
{
    // The first block claims two billion entries and the second is sound. The refusal has to cover
    // just the first block, and before space for such a list is asked for.
    parse(kGmItmCapsule, "version=6.000\nchara_list.length=2\nchara.0.id=TOR\n"
                         "chara.0.data_list.length=2000000000\nchara.1.id=NEK\nchara.1.data_list.length=1\n"
                         "chara.1.data.0.id=5\nchara.1.data.0.rarity=RARE\nchara.1.data.0.flag=0\n");
    EXPECT_EQ(gm_itm_capsule_count(0), 0);
    ASSERT_EQ(gm_itm_capsule_count(1), 1);
    EXPECT_EQ(gm_itm_capsule_list(1)[0].id, 5);
    // One level further down, a voice list that is too long costs the entry that list alone. The
    // entry itself stays in the count.
    parse(kGmItmTalk, {{"TOR", {gm_itm_entry("1", "NONE", "0", {{".win_voice_list.length", "99999999"}})}}});
    ASSERT_EQ(gm_itm_chara_voice_count(0), 1);
    EXPECT_TRUE(gm_itm_chara_voices(0)[0].voices[kTalkWin].empty());
    // Here the number of blocks itself is too large, so nothing is read, not even the first block
    // with its believable length of 1.
    parse(kGmItmCap, "version=6.000\nchara_list.length=2147483647\nchara.0.id=TOR\nchara.0.data_list.length=1\n");
    EXPECT_EQ(gm_itm_cap_count(0), 0);
}

// A member whose text or lists the module heap cannot give is not read: its one line, and every
// list of its kind empty (those of an earlier read too), the other kinds as they were.
TEST_F(GmItmTableText, AMemberPastTheModuleHeapIsNotReadAndItsListsAreEmpty)
{
    // A talk list is read first so that its emptying can be seen, and a capsule list so that it
    // can be seen to survive.
    parse(kGmItmTalk, {{"TOR", {gm_itm_entry("1", "NONE", "0", {{".win_voice_list.length", "1"}, {".win_voice.0.id", "w.adx"}})}}});
    parse(kGmItmCapsule, {{"TOR", {gm_itm_entry("1", "RARE", "0")}}});
    ASSERT_EQ(gm_itm_chara_voice_count(0), 1);
    constexpr size_t kEntries = 40000;
    std::string talk = "version=6.000\nchara_list.length=1\nchara.0.id=TOR\nchara.0.data_list.length=" +
                       std::to_string(kEntries) + "\n";
    // Filler lines make the text long enough for a length of 40000. Without them the list would be
    // refused as longer than the file before any memory was asked for.
    for (size_t i = 0; i < kEntries; ++i) talk += "k" + std::to_string(i) + "\n";
    const struct {
        std::string text;
        // The byte count expected in the message, or 0 for a text that has to be read without
        // complaint. The list needs 40000 * 200 = 8,000,000 bytes and the text copy 5,242,880 + 1,
        // both above the 4,194,304 given to the hold. The text of line feeds is just over 3 MiB
        // and stays below it.
        uint64_t needed;
    } cases[] = {
        {talk, uint64_t(kEntries) * sizeof(TalkItem)},                // the list: 200 bytes an entry
        {std::string(5u << 20, ' '), (5u << 20) + 1},                // the text's copy
        {"version=6.000\n" + std::string(3u << 20, '\n'), 0},        // line feeds cost nothing
    };
    for (const auto& c : cases) {
        std::string log;
        {
            // The hold lives in this inner block, so it covers the parse alone and has ended
            // before the lists are checked and the next case starts.
            const test_support::ModuleHeapHold hold(4u << 20);
            ASSERT_TRUE(hold.held());
            log = parse(kGmItmTalk, c.text);
        }
        if (c.needed == 0) {
            EXPECT_EQ(log, "");
            continue;
        }
        EXPECT_EQ(log, "rom/gm_itm_tbl.farc:gm_itm_talk.bin: too large for the module heap: " + std::to_string(c.needed) +
                           " bytes needed, member not read\n");
        // The talk list from before the loop is gone although the new member was never read, so a
        // failed read can't leave old entries behind that look current.
        EXPECT_EQ(gm_itm_chara_voice_count(0), 0);
        EXPECT_EQ(gm_itm_capsule_count(0), 1);
    }
}

TEST_F(GmItmTableText, BinaryMembersConvertTheirFirst672BytesAndCheckEachCharactersRecords)
{
    // Each record is five 32-bit numbers, of which id is the first, group_id the third and g_id
    // the fifth. Character 1 is left without records here and gets its header and record by hand
    // below.
    std::vector<std::vector<std::vector<int32_t>>> records(3);
    records[0] = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}};
    records[2] = {{11, 12, 13, 14, 15}};
    Bytes image = datagen::gm_itm_binary_member(records);
    // Character 1: one record inside the converted bytes, stored big-endian, so it reads right.
    const uint8_t header1[8] = {0, 0, 0x01, 0x00, 0, 0, 0, 1};
    // The header holds 8 bytes for each character, an offset and a count, both big-endian, so
    // character 1 starts at byte 8. Its offset 0x100 is 256, and one record of 20 bytes ends at
    // 276, well inside the first 672 bytes.
    std::copy(header1, header1 + 8, image.begin() + 8);
    const uint8_t record1[20] = {0, 0, 0, 21, 0, 0, 0, 22, 0, 0, 0, 23, 0, 0, 0, 24, 0, 0, 0, 25};
    std::copy(record1, record1 + 20, image.begin() + 0x100);
    // Character 3: records past the end of the file.
    const uint8_t header3[8] = {0, 0, 0x02, 0xA0, 0, 0, 0, 9};
    // Character 3 has its header entry at 3 * 8 = 24. Offset 0x2A0 is 672, and nine records of 20
    // bytes would run to byte 852.
    std::copy(header3, header3 + 8, image.begin() + 24);
    ::testing::internal::CaptureStdout();
    item_table_parse_member(kGmItmGroup, image.data(), image.size());
    const std::string log = ::testing::internal::GetCapturedStdout();

    ASSERT_EQ(gm_itm_group_count(0), 2);
    EXPECT_EQ(gm_itm_group_list(0)[1].group_id, 8);
    ASSERT_EQ(gm_itm_group_count(1), 1);
    EXPECT_EQ(gm_itm_group_list(1)[0].id, 21);
    EXPECT_EQ(gm_itm_group_list(1)[0].g_id, 25);
    ASSERT_EQ(gm_itm_group_count(2), 1);
    EXPECT_EQ(gm_itm_group_list(2)[0].g_id, 15);
    // The count of 9 in the header is not passed on: records outside the file leave the character
    // with none, and the message names the character while the others are read as usual.
    EXPECT_EQ(gm_itm_group_count(3), 0);
    EXPECT_NE(log.find("rom/gm_itm_tbl.farc:gm_itm_group.bin: the records of chara 3 lie outside the file.\n"),
              std::string::npos)
        << log;

    // A file shorter than its header: only the characters whose header entry is there.
    Bytes cut(image.begin(), image.begin() + 12);
    // 12 bytes hold the full header entry of character 0 and half of that of character 1, so
    // reading has to stop inside the header.
    item_table_parse_member(kGmItmColor, cut.data(), cut.size());
    EXPECT_EQ(gm_itm_color_count(0), 0);  // its records lie past the 12 bytes
    // A null pointer with size 0 is accepted and gives empty lists.
    item_table_parse_member(kGmItmColor, nullptr, 0);
    EXPECT_EQ(gm_itm_color_count(0), 0);
}

// ---- Loading through the file layer ----

class GmItmTableLoad : public ::testing::Test {
protected:
    // Starting the module has to succeed before a test puts files or loads. A failed assertion
    // here keeps the test body from running.
    void SetUp() override { ASSERT_EQ(module_.start(), 0); }
    void put(const std::string& path, const Bytes& bytes) { module_.root().put(path, bytes); }

    // Runs the boot data task's steps of the table: reset, request, then a file pass and a
    // poll per frame until the poll reports done (at most `frames`); the log of those steps
    // and the polls that reported work.
    std::string load(int32_t* polls, int frames = 100000)
    {
        // Clearing the output first keeps lines from the start of the module, or from an earlier
        // load in the same test, out of the log that is returned.
        kp_debug_output_clear();
        item_table_reset();
        item_table_request();
        *polls = 0;
        for (int frame = 0; frame < frames; ++frame) {
            // The file pass comes before the poll, so requests can move on before the table asks
            // about them. The poll that reports done ends the loop and isn't counted: 0 means the
            // first poll was already done.
            BootModule::file_pass();
            if (!item_table_poll()) break;
            ++*polls;
        }
        // The loader is released once the polling is over. The lists don't depend on it, as the
        // tests read them after this call.
        item_table_release_loader();
        return debug_log();
    }
    static std::string debug_log()
    {
        std::string log(kp_debug_output_size(), '\0');
        // The size passed includes the string's own terminating byte, and the string is then cut
        // to the number of characters the copy reports.
        log.resize(kp_debug_output_copy(log.data(), log.size() + 1));
        return log;
    }

    BootModule module_{false};
};

TEST_F(GmItmTableLoad, TheArchiveFillsTheListsOneMemberPerPoll)
{
    put("rom/gm_itm_tbl.farc", datagen::sample_gm_itm_tbl());
    int32_t polls = 0;
    const std::string log = load(&polls);
    // A lower bound and not an exact count, since each of the 13 members takes a poll of its own
    // and polls spent waiting also count as work.
    EXPECT_GE(polls, 13);
    EXPECT_EQ(log.find("not exist./rom"), std::string::npos) << log;
    // A missing patch is noted in the log and is no error: the lists below are filled all the
    // same.
    EXPECT_NE(log.find(">>>> not exist ram/databank/gm_itm_patch_ZTEM_6000.farc\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("version error"), std::string::npos) << log;
    EXPECT_EQ(log.find("patch file exist"), std::string::npos) << log;
    EXPECT_EQ(gm_itm_capsule_count(0), 3);
    EXPECT_EQ(gm_itm_color_count(0), 1);
    EXPECT_EQ(gm_itm_group_list(0)[0].id, 112);
    EXPECT_EQ(gm_itm_premium_capsule_count(0), 1);
    EXPECT_EQ(std::string(gm_itm_net_attr_bits(0)).back(), '1');
    // A reset forgets the lists and gives the default text back.
    item_table_reset();
    EXPECT_EQ(gm_itm_capsule_count(0), 0);
    EXPECT_EQ(gm_itm_net_attr_bits(0), std::string(2000, '0'));
}

TEST_F(GmItmTableLoad, AMissingArchiveFinishesEverySlotEmpty)
{
    int32_t polls = 0;
    const std::string log = load(&polls);
    // With no archive there is nothing to read, so the very first poll reports done.
    EXPECT_EQ(polls, 0);
    size_t count = 0;
    // Counts the message by searching again from one character past each hit. Each of the 13
    // members asks for the archive itself, so the line appears once per member. The patch has
    // another path and isn't counted.
    for (size_t at = log.find(">>>> not exist ./rom/gm_itm_tbl.farc\n"); at != std::string::npos;
         at = log.find(">>>> not exist ./rom/gm_itm_tbl.farc\n", at + 1))
        ++count;
    EXPECT_EQ(count, 13u) << log;
    EXPECT_NE(log.find(">>>> not exist ram/databank/gm_itm_patch_ZTEM_6000.farc\n"), std::string::npos) << log;
    for (int32_t chara = 0; chara < 21; ++chara) EXPECT_EQ(gm_itm_capsule_count(chara), 0);
}

// A member missing from the archive is not a fatal data error: its request ends failed with a
// message naming the member and the archive, its list reads as empty, and every other list loads.
TEST_F(GmItmTableLoad, AnArchiveWithoutTheTalkMemberLoadsEveryOtherList)
{
    auto members = datagen::sample_gm_itm_members();
    // The slot number is used as the position in the sample, which works because the sample is in
    // slot order.
    members.erase(members.begin() + kGmItmTalk);
    put("rom/gm_itm_tbl.farc", datagen::gm_itm_archive(members));
    int32_t polls = 0;
    const std::string log = load(&polls);
    EXPECT_FALSE(file_layer()->stopped);
    EXPECT_NE(log.find("file not found in farc. (gm_itm_talk.bin) [rom/gm_itm_tbl.farc]"), std::string::npos) << log;
    EXPECT_EQ(gm_itm_chara_voice_count(0), 0);
    EXPECT_EQ(gm_itm_capsule_count(0), 3);
    // Polling again after the loader is released is allowed and still reports done.
    EXPECT_FALSE(item_table_poll());
}

// A broken archive fails every member's request (the file layer names each one with its
// reason): the table names the first member it could not read, reports no version for the
// members it never read, and every list stays empty.
TEST_F(GmItmTableLoad, ABrokenArchiveIsNamedOnceAndEveryListStaysEmpty)
{
    // The first edit spoils the first byte of the archive and the second leaves the start whole
    // but drops its second half, so the failure is tried both at the beginning and further in.
    const struct {
        const char* name;
        void (*edit)(Bytes&);
    } cases[] = {
        {"not an archive", [](Bytes& b) { b[0] = 'X'; }},
        {"cut to half", [](Bytes& b) { b.resize(b.size() / 2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = datagen::sample_gm_itm_tbl();
        c.edit(bytes);
        // Put under the same path, so the second case replaces the archive of the first, and load
        // resets the table before reading it.
        put("rom/gm_itm_tbl.farc", bytes);
        int32_t polls = 0;
        const std::string log = load(&polls);
        EXPECT_FALSE(file_layer()->stopped);
        size_t named = 0;
        for (size_t at = log.find("broken data, member not read\n"); at != std::string::npos;
             at = log.find("broken data, member not read\n", at + 1))
            ++named;
        // All 13 requests fail, but the table prints its own line once, for the capsule member.
        // Lines from the file layer have other wording and don't match this search.
        EXPECT_EQ(named, 1u) << log;
        EXPECT_NE(log.find("rom/gm_itm_tbl.farc:gm_itm_capsule.bin: broken data, member not read\n"), std::string::npos)
            << log;
        EXPECT_EQ(log.find("version error"), std::string::npos) << log;
        for (int32_t chara = 0; chara < 21; ++chara) {
            EXPECT_EQ(gm_itm_capsule_count(chara), 0);
            // Capsules come from a text member and colors from a binary one, so both ways of
            // reading are checked for leftovers.
            EXPECT_EQ(gm_itm_color_count(chara), 0);
        }
        EXPECT_FALSE(item_table_poll());
    }
}

TEST_F(GmItmTableLoad, APatchArchiveIsReadForItsVersionOnly)
{
    put("rom/gm_itm_tbl.farc", datagen::sample_gm_itm_tbl());
    // The patch holds a valid entry 999 for character 0 in the expected version, so it would be
    // noticed if it were merged and it gives no version message.
    const std::string diff = datagen::gm_itm_list_text({{"TOR", {gm_itm_entry("999", "RARE", "0")}}});
    put("ram/databank/gm_itm_patch_ZTEM_6000.farc", datagen::gm_itm_archive({{"diff.txt", Bytes(diff.begin(), diff.end())}}));
    int32_t polls = 0;
    const std::string log = load(&polls);
    // One poll more than without a patch: 13 members and the patch.
    EXPECT_GE(polls, 14);
    EXPECT_EQ(log.find("not exist"), std::string::npos) << log;
    EXPECT_NE(log.find(">>>> patch file exist\n"), std::string::npos) << log;
    EXPECT_EQ(gm_itm_capsule_count(0), 3);
    // The first entry is still 101 from the main archive, and the count of 3 shows that 999 was
    // neither added nor put in place of the list.
    EXPECT_EQ(gm_itm_capsule_list(0)[0].id, 101);
}

}  // namespace
