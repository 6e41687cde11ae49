// Writers of the game item table "gm_itm_tbl.farc" and its patch archive: the key/value list
// members (blocks of entries per character), the binary color and group members and the
// archives that hold them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

// One entry: its keys after the entry prefix "chara.<i>.data.<h>" (".id", ".rarity", ...)
// with their values, written in this order.
using GmItmEntryIn = std::vector<std::pair<std::string, std::string>>;

// An entry with its three mandatory keys (".id", ".rarity", ".flag") followed by `more`.
GmItmEntryIn gm_itm_entry(const std::string& id, const std::string& rarity, const std::string& flag = "0",
                          GmItmEntryIn more = {});

// One character block: its ".id" value (a character code, or any text) and its entries.
struct GmItmBlockIn {
    std::string chara;
    std::vector<GmItmEntryIn> entries;
};

// A list member's text: "version" (left out when empty), "chara_list.length", each block's
// ".id" and ".data_list.length", then the entries' keys.
std::string gm_itm_list_text(const std::vector<GmItmBlockIn>& blocks, const std::string& version = "6.000");

// A binary member (color: seven 32-bit values per record, group: five): the big-endian
// header of 21 {offset, count} pairs, and each character's records in host order from byte
// 672 on, where the reader's conversion of the first 672 bytes no longer reaches.
std::vector<uint8_t> gm_itm_binary_member(const std::vector<std::vector<std::vector<int32_t>>>& records_by_chara);

// The archive of named members.
Bytes gm_itm_archive(const std::vector<std::pair<std::string, Bytes>>& members);

// The thirteen members of the sample table: character 0 ("TOR") has a short list of each kind.
std::vector<std::pair<std::string, Bytes>> sample_gm_itm_members();
Bytes sample_gm_itm_tbl();

}  // namespace datagen
