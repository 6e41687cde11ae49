// The character item tables: one binary table per character, members of "./rom/chritm_tbl.farc",
// loaded once at boot and then read in place (offsets converted to self-relative), with the
// small per-character tables beside them (NG item bits, name and point overrides, item lists by
// slot and by part group).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class PlayerRecord;
struct File;

constexpr uint32_t kRobItemTableVersion = 0x4E983340;
// Character ids 0 to 20 may have a table; 21 names none.
constexpr int32_t kChritmCharaCount = 21;
// Equipment slots of every equipment list, and the part groups the slots belong to.
constexpr int32_t kEquipSlotCount = 24;
constexpr int32_t kPartGroupCount = 5;
// Item numbers below this are the ones a player can own and the NG bits cover.
constexpr int32_t kItemNumberLimit = 2000;

// Header of a table member. Offsets (entries, costume rows, extra records, extra offset) are
// self-relative once loaded; 0 means none.
struct RobItemTableInfo {
    uint32_t version;
    uint32_t item_count;
    int32_t entries;  // RobItemTableEntry[item_count]
    uint32_t costume_count;
    int32_t costume_rows;  // costume_count rows of 24 int32 item numbers
    uint32_t extra_count;
    int32_t extra_records;  // extra_count records of 100 bytes, word 0 an offset field
    uint32_t reserved_28;
    int32_t extra_offset;
    uint32_t required_slots;  // bit s: slot s must always hold an item
};
static_assert(sizeof(RobItemTableInfo) == 40);
static_assert(offsetof(RobItemTableInfo, item_count) == 4);
static_assert(offsetof(RobItemTableInfo, entries) == 8);
static_assert(offsetof(RobItemTableInfo, costume_count) == 12);
static_assert(offsetof(RobItemTableInfo, costume_rows) == 16);
static_assert(offsetof(RobItemTableInfo, extra_count) == 20);
static_assert(offsetof(RobItemTableInfo, extra_records) == 24);
static_assert(offsetof(RobItemTableInfo, extra_offset) == 32);
static_assert(offsetof(RobItemTableInfo, required_slots) == 36);

// Entry flags and kinds.
constexpr uint32_t kItemFlagDummy = 1u << 0;
constexpr uint32_t kItemFlagListed = 1u << 1;
constexpr uint32_t kItemFlag4 = 1u << 2;
constexpr uint32_t kItemFlag8 = 1u << 3;
constexpr int32_t kItemKindNone = -1;
constexpr int32_t kItemKindAttach = 0;
constexpr int32_t kItemKindBody = 1;
constexpr int32_t kItemKindNoDisplay = 3;

// One item of a character (the item number is the entry's index).
struct RobItemTableEntry {
    uint32_t flags;
    int32_t name_id;  // UI text id; the loader adds the character's name base
    int32_t objset_a;
    int32_t objset_b;
    int32_t kind;
    uint32_t display_flags;
    int32_t reserved_24;
    int32_t slot;          // equipment slot, -1 for none
    int32_t object_block;  // RobItemObjectBlock
    int32_t offset_36;
    int32_t text;  // zero-terminated text
    uint32_t exclusion_mask;
    int32_t linked_item;
    uint32_t costume_mask;
    int32_t points;
    int32_t icon_sprite;  // set at load from the icon sprite name
    int32_t icon_name;    // zero-terminated sprite name
    int32_t sort_key;
    int32_t size_cache;  // the largest-texture search keeps its size here
};
static_assert(sizeof(RobItemTableEntry) == 76);
static_assert(offsetof(RobItemTableEntry, name_id) == 4);
static_assert(offsetof(RobItemTableEntry, objset_a) == 8);
static_assert(offsetof(RobItemTableEntry, objset_b) == 12);
static_assert(offsetof(RobItemTableEntry, kind) == 16);
static_assert(offsetof(RobItemTableEntry, display_flags) == 20);
static_assert(offsetof(RobItemTableEntry, slot) == 28);
static_assert(offsetof(RobItemTableEntry, object_block) == 32);
static_assert(offsetof(RobItemTableEntry, offset_36) == 36);
static_assert(offsetof(RobItemTableEntry, text) == 40);
static_assert(offsetof(RobItemTableEntry, exclusion_mask) == 44);
static_assert(offsetof(RobItemTableEntry, linked_item) == 48);
static_assert(offsetof(RobItemTableEntry, costume_mask) == 52);
static_assert(offsetof(RobItemTableEntry, points) == 56);
static_assert(offsetof(RobItemTableEntry, icon_sprite) == 60);
static_assert(offsetof(RobItemTableEntry, icon_name) == 64);
static_assert(offsetof(RobItemTableEntry, sort_key) == 68);
static_assert(offsetof(RobItemTableEntry, size_cache) == 72);

// What an item puts on the fighter: object pairs, node transforms, texture pairs and records.
struct RobItemObjectBlock {
    uint32_t pair_count;
    int32_t pairs;  // RobItemObjectPair[pair_count]
    uint32_t transform_count;
    int32_t transforms;  // RobItemNodeTransform[transform_count]
    uint32_t texture_pair_count;
    int32_t texture_pairs;  // RobItemTexturePair[texture_pair_count]
    uint32_t texture_record_count;
    int32_t texture_records;  // RobItemTextureRecord[texture_record_count]
};
static_assert(sizeof(RobItemObjectBlock) == 32);
static_assert(offsetof(RobItemObjectBlock, pairs) == 4);
static_assert(offsetof(RobItemObjectBlock, transform_count) == 8);
static_assert(offsetof(RobItemObjectBlock, transforms) == 12);
static_assert(offsetof(RobItemObjectBlock, texture_pair_count) == 16);
static_assert(offsetof(RobItemObjectBlock, texture_pairs) == 20);
static_assert(offsetof(RobItemObjectBlock, texture_record_count) == 24);
static_assert(offsetof(RobItemObjectBlock, texture_records) == 28);

// Object id (objset id << 16 | object number; -1 ends the list) and part value (-1 none).
struct RobItemObjectPair {
    int32_t object_id;
    int32_t part;
};
static_assert(sizeof(RobItemObjectPair) == 8);

// A node transform that applies while `slot` holds `item`.
struct RobItemNodeTransform {
    int32_t slot;
    int32_t item;
    float translation[3];
    float rotation[3];  // degrees
    float scale[3];
};
static_assert(sizeof(RobItemNodeTransform) == 44);
static_assert(offsetof(RobItemNodeTransform, translation) == 8);
static_assert(offsetof(RobItemNodeTransform, rotation) == 20);
static_assert(offsetof(RobItemNodeTransform, scale) == 32);

struct RobItemTexturePair {
    uint32_t source;
    uint32_t replacement;
};
static_assert(sizeof(RobItemTexturePair) == 8);

// A texture change by record: bit 0 of the flags makes a filtered copy with the 76 parameter
// bytes. Skin items (slot 23) read two three-float vectors at bytes 8 and 20 instead.
struct RobItemTextureRecord {
    uint32_t texture_id;
    uint32_t flags;
    uint8_t params[76];
};
static_assert(sizeof(RobItemTextureRecord) == 84);
static_assert(offsetof(RobItemTextureRecord, params) == 8);

// The object block of an entry and its lists (null for none).
const RobItemObjectBlock* rob_item_object_block(const RobItemTableEntry* entry);
const RobItemObjectPair* rob_item_object_pairs(const RobItemObjectBlock* block);
const RobItemNodeTransform* rob_item_node_transform_records(const RobItemObjectBlock* block);
const RobItemTexturePair* rob_item_texture_pairs(const RobItemObjectBlock* block);
const RobItemTextureRecord* rob_item_texture_records(const RobItemObjectBlock* block);
// A table's costume rows (24 item numbers each), null for none.
const int32_t* chritm_table_rows(const RobItemTableInfo* table);

// One table slot per character id: its member, its file request and the loaded table.
struct RobItemTableSlot;

// ---- loading (the boot data task) ----
void chritm_tables_set_names();
void chritm_tables_request();
// One parse step; true while a table is still to come.
bool chritm_tables_parse();
void chritm_tables_release();
void chritm_table_set_name(int32_t slot, const char* name);
void chritm_table_request_one(int32_t slot, int32_t chara);
bool chritm_table_parse_one(int32_t slot);
void chritm_table_release_one(int32_t slot);
// Converts the offsets of a loaded member (`size` bytes) to self-relative and adds the
// character's name base to every entry's name id. False, with a message and the data left as
// loaded, when an offset, count or text of the member lies outside it.
bool chritm_table_relocate(void* data, uint64_t size, int32_t chara);

// ---- slots ----
RobItemTableSlot* chritm_table_slot(int32_t slot);
File* chritm_slot_file(RobItemTableSlot* slot);
const RobItemTableInfo* chritm_slot_table(const RobItemTableSlot* slot);
const RobItemTableEntry* chritm_slot_entry(const RobItemTableSlot* slot, int32_t item);

// ---- queries (absent: character above 20, no table, item not below the count, or an item
// above 0 of kind -1) ----
const RobItemTableInfo* chritm_table_of(int32_t chara);
uint32_t chritm_table_item_count(int32_t chara);
// The entries are writable only for their size cache.
RobItemTableEntry* chritm_table_entries(int32_t chara);
const void* chritm_table_extra_records(int32_t chara);
// Replaces the list by the character's listed items when its table is loaded.
void chritm_table_apply_info(int32_t chara, std::vector<uint32_t>& list);
const RobItemTableEntry* rob_item_entry(int32_t chara, int32_t item);
bool rob_item_exists(int32_t chara, int32_t item);
int32_t rob_item_slot(int32_t chara, int32_t item);
int32_t rob_item_part_group(int32_t chara, int32_t item);
int32_t rob_item_kind(int32_t chara, int32_t item);
void rob_item_objsets(int32_t chara, int32_t item, int32_t* out, int32_t capacity);
uint32_t rob_item_exclusion_mask(int32_t chara, int32_t item);
int32_t rob_item_linked_item(int32_t chara, int32_t item);
int32_t rob_item_costume_allowed(int32_t chara, int32_t item, int32_t costume);
int32_t item_point_cost(int32_t chara, int32_t item);
int32_t rob_item_icon_sprite(int32_t chara, int32_t item);
bool rob_item_has_flag4(int32_t chara, int32_t item);
bool rob_item_has_flag8(int32_t chara, int32_t item);
bool rob_item_slot_required(int32_t chara, int32_t slot);
const char* rob_item_ui_name(int32_t chara, int32_t item);
const char* rob_item_text(int32_t chara, int32_t item);
const char* rob_item_name(int32_t chara, int32_t item);
const char* rob_item_name_override(int32_t chara, int32_t item);
int32_t rob_item_point_override(int32_t chara, int32_t item);
bool rob_item_copy_costume_slot(int32_t chara, int32_t costume, int32_t slot, int32_t* list);
bool costume_available(int32_t chara, int32_t costume, const PlayerRecord* record);
void rob_item_node_transforms(int32_t chara, int32_t item, std::vector<RobItemNodeTransform>& list, bool clear);
void rob_item_slots_of_group(int32_t group, std::vector<int32_t>& list);
// The part group of a slot, -1 outside 0 to 23.
int32_t rob_item_slot_group(int32_t slot);
const char* rob_item_slot_name(int32_t slot);
int32_t is_ng_item(int32_t chara, int32_t item);
int32_t rob_item_ng_check(int32_t chara, int32_t item);
int32_t costume_plate_sprite(int32_t variant, int32_t costume);
// Whether item number `item` is set in a 2000-bit item set of 32 words; false at 2000 and above.
bool item_bit_test(const uint64_t* bits, int32_t item);

// ---- refreshes and per-character lists ----
using NgItemBits = uint64_t[kChritmCharaCount][32];
using ItemNameOverrides = std::map<int32_t, std::string>;
using ItemPointOverrides = std::map<int32_t, int32_t>;
void ng_item_bits_refresh();
void item_name_overrides_refresh();
void item_point_overrides_refresh();
// The 24 lists (one per slot) and the 5 lists (one per part group) of a character's items,
// filled while built (reference-counted); null above 20.
void rob_item_slot_lists_build();
void rob_item_slot_lists_release();
const std::vector<int32_t>* rob_item_slot_list(int32_t chara);
void rob_item_group_lists_build();
void rob_item_group_lists_release();
const std::vector<int32_t>* rob_item_group_list(int32_t chara);
