// Writers of the game item table's members and archives.
#include "tools/datagen/item_writers.h"

#include "tools/datagen/farc_writer.h"

namespace datagen {
namespace {

constexpr size_t kCharaCount = 21;
// Records start here. The table of 21 pairs of 8 bytes fills the first 168 bytes, and the rest up
// to this point stays zero.
constexpr size_t kConvertedBytes = 672;

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Writes the low byte first whatever machine runs it. The bytes must already exist, since this
// overwrites and does not append.
void put_host32(Bytes& bytes, size_t at, int32_t value)
{
    const uint32_t v = uint32_t(value);
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
}

Bytes tor_list(std::vector<GmItmEntryIn> entries) { return bytes_of(gm_itm_list_text({{"TOR", std::move(entries)}})); }

GmItmEntryIn entry(const std::string& id, const std::string& rarity, const std::string& flag, GmItmEntryIn more = {})
{
    return gm_itm_entry(id, rarity, flag, std::move(more));
}

}  // namespace

GmItmEntryIn gm_itm_entry(const std::string& id, const std::string& rarity, const std::string& flag, GmItmEntryIn more)
{
    // The three common keys come first and `more` follows in the caller's order, which is also the
    // order of the lines in the text. A key repeated in `more` is not merged, so both lines
    // appear.
    GmItmEntryIn keys{{".id", id}, {".rarity", rarity}, {".flag", flag}};
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

std::string gm_itm_list_text(const std::vector<GmItmBlockIn>& blocks, const std::string& version)
{
    std::string text;
    // An empty version leaves the line out altogether instead of writing an empty value.
    if (!version.empty()) text += "version=" + version + "\n";
    text += "chara_list.length=" + std::to_string(blocks.size()) + "\n";
    for (size_t i = 0; i < blocks.size(); ++i) {
        const std::string block = "chara." + std::to_string(i);
        text += block + ".id=" + blocks[i].chara + "\n";
        text += block + ".data_list.length=" + std::to_string(blocks[i].entries.size()) + "\n";
        // Keys carry their own leading dot, so none is added here: entry 1 of the first block
        // gives a line such as "chara.0.data.1.rarity=RARE". Both list lengths are written ahead
        // of the items they count.
        for (size_t h = 0; h < blocks[i].entries.size(); ++h)
            for (const auto& [key, value] : blocks[i].entries[h])
                text += block + ".data." + std::to_string(h) + key + "=" + value + "\n";
    }
    return text;
}

std::vector<uint8_t> gm_itm_binary_member(const std::vector<std::vector<std::vector<int32_t>>>& records_by_chara)
{
    Bytes bytes(kConvertedBytes, 0);
    // Lists beyond the 21st are ignored, as the table has no pair for them.
    for (size_t c = 0; c < records_by_chara.size() && c < kCharaCount; ++c) {
        const auto& records = records_by_chara[c];
        // A character without records keeps the zero offset and zero count from the initial fill.
        if (records.empty()) continue;
        // The offset is the present end of the file, so it has to be taken before the records are
        // appended. One record of seven words for character 0 gives offset 672, count 1 and a file
        // of 700 bytes.
        test_support::put_be32(bytes, c * 8, uint32_t(bytes.size()));
        test_support::put_be32(bytes, c * 8 + 4, uint32_t(records.size()));
        for (const std::vector<int32_t>& record : records) {
            const size_t at = bytes.size();
            // Records follow one another without a length of their own, and the table counts
            // records, not words; a reader has to know how many words a record has.
            bytes.resize(at + record.size() * 4);
            for (size_t w = 0; w < record.size(); ++w) put_host32(bytes, at + w * 4, record[w]);
        }
    }
    return bytes;
}

Bytes gm_itm_archive(const std::vector<std::pair<std::string, Bytes>>& members)
{
    std::vector<test_support::FarcInput> inputs;
    for (const auto& [name, data] : members) inputs.push_back({name, data, false});
    return test_support::farc_image(inputs).bytes;
}

std::vector<std::pair<std::string, Bytes>> sample_gm_itm_members()
{
    // A flag string of 2000 digits in which just the last is set, so a reader has to go through
    // the whole length to find it.
    const std::string bits = std::string(1999, '0') + "1";
    // Lists for character 0 alone; the other 20 pairs in both binary members stay zero.
    std::vector<std::vector<std::vector<int32_t>>> color(1), group(1);
    color[0] = {{111, 2, 1, 0, 101, 1, 5}};
    // Character 0's groups: 112, then one group each for the hat, the hair and the mask of the
    // sample character table (slots 0, 1 and 2), which the customize editor lists.
    group[0] = {{112, 2, 1, 0, 7}, {5, 0, 10, 0, 20}, {1, 0, 11, 0, 21}, {6, 0, 12, 0, 22}};
    // Eleven members are text lists with a single TOR block, and two, colour and group, are
    // binary. Some ids are shared on purpose of the data: 101 appears in the capsule, cap and
    // terminal lists, as the base_id of entry 108 and inside the colour record, so changing it in
    // one place breaks the match with the others.
    return {
        {"gm_itm_capsule.bin", tor_list({entry("101", "COMMON", "0"), entry("102", "RARE", "0"),
                                         entry("103", "MOTION", "0")})},
        {"gm_itm_rankup.bin", tor_list({entry("104", "COMMON", "0"), entry("ROB_COSTUME_C", "RARE", "1")})},
        {"gm_itm_cap.bin", tor_list({entry("101", "NONE", "0"), entry("102", "NONE", "3")})},
        {"gm_itm_terminal.bin", tor_list({entry("101", "NONE", "0")})},
        {"gm_itm_net_attr.bin", tor_list({entry("0", "NONE", bits)})},
        {"gm_itm_talk.bin", tor_list({entry("105", "NONE", "0",
                                            {{".win_voice_list.length", "1"}, {".win_voice.0.id", "tor_win_a.adx"}})})},
        {"gm_itm_auth_3d.bin", tor_list({entry("106", "NONE", "0",
                                               {{".file", "ITEM_SCENE_TOR"}, {".cmd", "G+↑"}, {".type", "勝ちポーズ"}})})},
        {"gm_itm_branch.bin", tor_list({entry("107", "NONE", "0",
                                              {{".id_a", "1"}, {".id_b", "2"}, {".type", "過去10戦の勝敗A"}})})},
        {"gm_itm_color.bin", gm_itm_binary_member(color)},
        {"gm_itm_ex.bin", tor_list({entry("108", "RARE", "0",
                                          {{".group_id", "1"}, {".base_id", "101"}, {".medal_kind", "medal_S"},
                                           {".medal_value", "3"}})})},
        {"gm_itm_group.bin", gm_itm_binary_member(group)},
        {"gm_itm_word.bin", tor_list({entry("109", "NONE", "0",
                                            {{".word_item.info_list_length", "1"},
                                             {".word_item.info_list.0.type", "自己PR"},
                                             {".word_item.info_list.0.font", "ゴシック"},
                                             {".word_item.info_list.0.tex_id", "WORD_TEX_A"}})})},
        {"gm_itm_premium_capsule.bin", tor_list({entry("110", "VERY_RARE", "0")})},
    };
}

// Packs the same members that sample_gm_itm_members returns, so a test can compare what it reads
// from the archive with that list.
Bytes sample_gm_itm_tbl() { return gm_itm_archive(sample_gm_itm_members()); }

}  // namespace datagen
