// The game item table "./rom/gm_itm_tbl.farc" and the item group index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- Game item table ----
//
// Everything the game knows about collectable items, character by character: one list per
// list kind and character id 0 to 20, filled once by the boot data task from the members of
// "./rom/gm_itm_tbl.farc" and read-only afterwards.

// The character ids the accessors answer for.
constexpr int32_t kGmItmCharaCount = 21;
// The length of a character's net-attribute text: one '0' or '1' per item number 0 to 1999.
constexpr int32_t kGmItmNetAttrLength = 2000;
// The answer of item_symbol_lookup for a text that names no symbol.
constexpr int32_t kItemSymbolNone = 9999;

// The list kinds; each is also the file slot of its archive member (slot 13 is the patch).
enum GmItmListKind : int32_t {
    kGmItmCapsule = 0,
    kGmItmRankup = 1,
    kGmItmCap = 2,
    kGmItmTerminal = 3,
    kGmItmNetAttr = 4,
    kGmItmTalk = 5,
    kGmItmAuth3d = 6,
    kGmItmBranch = 7,
    kGmItmColor = 8,
    kGmItmEx = 9,
    kGmItmGroup = 10,
    kGmItmWord = 11,
    kGmItmPremiumCapsule = 12,
    kGmItmListKinds = 13,
    kGmItmPatchSlot = 13,
    kGmItmSlots = 14,
};

// Capsule and premium-capsule entry: the item, its rarity symbol's value (-1 when not a
// symbol) and a flag.
struct CapsuleItem {
    int32_t id;
    int32_t rarity;
    int32_t flag;
};

// Rank-up entry: an item number, or with flag bit 0 a costume number 0 to 11; the value of
// its rarity symbol.
struct RankupItem {
    int32_t id;
    int32_t value;
    int32_t flag;
};
constexpr int32_t kRankupFlagCostume = 1;

// Cap and terminal entry.
struct CapItem {
    int32_t id;
    int32_t flag;
};

// The voice key families of a talk entry, in the order of its lists.
enum TalkVoiceFamily : int32_t {
    kTalkStart = 0,
    kTalkKo = 1,
    kTalkWin = 2,
    kTalkWinSpA = 3,
    kTalkStrStart = 4,
    kTalkStrKo = 5,
    kTalkStrWin = 6,
    kTalkStrWinSpA = 7,
    kTalkFamilies = 8,
};

// Talk entry: the voice names an item brings, one list per family.
struct TalkItem {
    int32_t id;
    std::vector<std::string> voices[kTalkFamilies];
};

// Auth_3d entry: the scene file an item brings, its win-pose command 0 to 11 and its type.
struct Auth3dItem {
    int32_t id;
    std::string file;
    int32_t cmd;
    int32_t type;
};

struct BranchItem {
    int32_t id;
    int32_t id_a;
    int32_t id_b;
    int32_t type;
};

// Color entry; the binary member stores these seven 32-bit values in this order.
struct ColorItem {
    int32_t id;
    int32_t rarity;
    int32_t group_id;
    int32_t group_index;
    int32_t base_id;
    int32_t medal_kind;  // 1 to 3
    int32_t medal_value;
};
static_assert(sizeof(ColorItem) == 28);

struct ExItem {
    int32_t id;
    int32_t rarity;
    int32_t group_id;
    int32_t base_id;
    int32_t medal_kind;  // 1 to 3
    int32_t medal_value;
};

// One text of a word item: its texture id, word-item type and font (9999 when not a symbol).
struct WordItemInfo {
    std::string tex_id;
    int32_t type;
    int32_t font;
};

namespace gm_itm {

// Group entry; the binary member stores these five 32-bit values in this order.
struct ItemGroupData {
    int32_t id;
    int32_t rarity;
    int32_t group_id;
    int32_t group_index;
    int32_t g_id;
};
static_assert(sizeof(ItemGroupData) == 20);

struct WordItemData {
    int32_t id;
    std::vector<WordItemInfo> info;
};

}  // namespace gm_itm

// Boot data task: reset, request of the members and the patch, one parse per poll (true
// while work remains), release of the patch loader, release of the lists.
void item_table_reset();
void item_table_request();
bool item_table_poll();
void item_table_release_loader();
void item_table_release();
// The reader of item_table_poll: one member's bytes (null for a request that ended without
// data) into the lists of its slot. The bytes of the binary members are converted in place.
void item_table_parse_member(int32_t slot, uint8_t* data, size_t size);

// Per list kind: the character's list (null when the id is outside 0 to 20 or it has none)
// and its length (0 likewise).
const CapsuleItem* gm_itm_capsule_list(int32_t chara);
int64_t gm_itm_capsule_count(int32_t chara);
const RankupItem* gm_itm_rankup_list(int32_t chara);
int64_t gm_itm_rankup_count(int32_t chara);
const CapItem* gm_itm_cap_list(int32_t chara);
int64_t gm_itm_cap_count(int32_t chara);
const CapItem* gm_itm_terminal_list(int32_t chara);
int64_t gm_itm_terminal_count(int32_t chara);
const TalkItem* gm_itm_chara_voices(int32_t chara);
int64_t gm_itm_chara_voice_count(int32_t chara);
const Auth3dItem* gm_itm_auth_3d_list(int32_t chara);
int64_t gm_itm_auth_3d_count(int32_t chara);
const BranchItem* gm_itm_branch_list(int32_t chara);
int64_t gm_itm_branch_count(int32_t chara);
const ColorItem* gm_itm_color_list(int32_t chara);
int64_t gm_itm_color_count(int32_t chara);
const ExItem* gm_itm_ex_list(int32_t chara);
int64_t gm_itm_ex_count(int32_t chara);
const gm_itm::ItemGroupData* gm_itm_group_list(int32_t chara);
int64_t gm_itm_group_count(int32_t chara);
const gm_itm::WordItemData* gm_itm_word_list(int32_t chara);
int64_t gm_itm_word_count(int32_t chara);
const CapsuleItem* gm_itm_premium_capsule_list(int32_t chara);
int64_t gm_itm_premium_capsule_count(int32_t chara);

// The character's net-attribute text (2000 '0' or '1'): entry 0 of its net_attr list, else
// the default text of 2000 '0'; null for an id outside 0 to 20.
const char* gm_itm_net_attr_bits(int32_t chara);
// 21.
int32_t gm_itm_chara_count();
// The value of the item symbol whose name equals the text exactly; 9999 when none does.
int32_t item_symbol_lookup(std::string_view text);

// ---- Per-character item group index ----

// Builds the index from the cap lists once the item table has loaded.
void item_group_index_build();
// Whether the character's item belongs to an item group that the network configuration
// leaves disabled; false for an item the cap list does not name.
bool item_group_excluded(int32_t chara, int32_t item);
// The same answer under a given network configuration record (null: none).
struct NetworkConfig;
bool item_group_excluded_by(const NetworkConfig* config, int32_t chara, int32_t item);
// Developer dump of every character's cap entries.
void item_group_index_dump();
