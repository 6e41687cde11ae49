// The character item tables.
#include "arcade/src/item/chritm_table.h"

#include <cstring>
#include <new>
#include <string>

#include "arcade/src/aet/sprite_db.h"
#include "arcade/src/item/item_systems.h"
#include "arcade/src/match/player_record.h"
#include "arcade/src/motion/data_reloc.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "cs/string_array.h"
#include "fw/prj/prj_assert.h"
#include "port/arcade_stubs.h"
#include "port/file.h"
#include "port/module_heap.h"
#include "port/platform_system.h"

// Loads one binary item table per character, checks and relocates it in place, and answers item
// queries straight from the loaded bytes. A single heap object holds the slots, the NG bits, the
// overrides and the item lists, so it has to be created before the rest has any effect. Then names
// are set, the files are requested, and the parse step is repeated until it returns false. Item
// queries go from character to slot to table to entry, and each stage passes null on. The per-slot
// and per-group lists are gathered from the tables loaded at that moment, so they are built after
// parsing.
struct RobItemTableSlot {
    int32_t chara = kChritmCharaCount;
    File file;
    bool parsed = false;
    const char* name = nullptr;
    RobItemTableInfo* table = nullptr;
    std::vector<uint32_t> listed;
};

namespace {

// The relocation report skips the first two characters, so the path has to keep its "./" prefix.
constexpr const char* kArchive = "./rom/chritm_tbl.farc";

// Indexed by character id. The null at index 19 leaves that slot without a name, and both request
// and parse pass over a nameless slot.
constexpr const char* kMemberNames[kChritmCharaCount] = {
    "toritm_tbl.bin", "nekitm_tbl.bin", "hovitm_tbl.bin", "oguitm_tbl.bin", "qilitm_tbl.bin", "likitm_tbl.bin",
    "pemitm_tbl.bin", "risitm_tbl.bin", "cimitm_tbl.bin", "breitm_tbl.bin", "ynnitm_tbl.bin", "wekitm_tbl.bin",
    "ilritm_tbl.bin", "fncitm_tbl.bin", "zeditm_tbl.bin", "suvitm_tbl.bin", "rokitm_tbl.bin", "bnritm_tbl.bin",
    "gulitm_tbl.bin", nullptr,          "vxlitm_tbl.bin",
};

// Added to every entry's name id at load: the UI text ids of a character's item names.
constexpr int32_t kNameBases[kChritmCharaCount] = {
    1104, 11736, 7202, 12501, 4944, 10993, 4175, 5654, 8690, 14637, 1869,
    7949, 13847, 2654, 3428,  9419, 10231, 6560, 13217, 1104, 3423,
};

constexpr const char* kSlotNames[kEquipSlotCount] = {
    "ZUJO",  "KAMI",  "HITAI", "ME",   "MEGANE",   "MIMI",        "KUCHI", "MAKE",
    "KUBI",  "INNER", "OUTER", "KATA", "U_UDE",    "L_UDE",       "TE",    "JOHA_MAE",
    "JOHA_USHIRO", "BELT", "KOSI", "PANTS", "ASI", "SUNE", "KUTSU", "HADA",
};

// Indexed by equipment slot. A group need not be one run of slots: group 2 is slots 8 to 10, 15,
// 16 and 23.
constexpr int32_t kSlotGroups[kEquipSlotCount] = {0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 3,
                                                  3, 3, 3, 2, 2, 4, 4, 4, 4, 4, 4, 2};

// Costume plate sprites: [second set][variant above 0][costume 0 to 5].
constexpr int32_t kPlateSprites[2][2][6] = {
    {{34, 35, 36, 37, 22088, 44493}, {38, 39, 40, 41, 22089, 44494}},
    {{55095, 55096, 55097, 55098, 55099, 55100}, {55101, 55102, 55103, 55104, 55105, 55106}},
};

// The record sizes are 64-bit so that a size times a 32-bit count from the file cannot wrap before
// it is checked against the member's size.
constexpr uint64_t kEntrySize = sizeof(RobItemTableEntry);
constexpr uint64_t kRowSize = 4 * uint64_t(kEquipSlotCount);
constexpr uint64_t kExtraSize = 100;

// Per character, N lists of item numbers (by slot or by part group), with one reference count.
template <int32_t N>
struct ItemLists {
    // Indexed by character, then by slot or part group; each list holds item numbers in ascending
    // order.
    std::vector<int32_t> lists[kChritmCharaCount][N];
    int32_t refs = 0;
};

struct ChritmState {
    RobItemTableSlot slots[kChritmCharaCount];
    NgItemBits ng_bits = {};
    ItemNameOverrides names[kChritmCharaCount];
    ItemPointOverrides points[kChritmCharaCount];
    ItemLists<kEquipSlotCount> by_slot;
    ItemLists<kPartGroupCount> by_group;
};

// Null before creation, after teardown and when the allocation failed. Code that reaches the state
// tests this first, directly or through slot_of or an entry lookup.
ChritmState* g_chritm = nullptr;

bool chara_in_range(int32_t chara) { return chara >= 0 && chara < kChritmCharaCount; }

// Gives null both for a missing state and for an index outside 0 to 20, so callers need one test
// for the two cases.
RobItemTableSlot* slot_of(int32_t slot) { return g_chritm && chara_in_range(slot) ? &g_chritm->slots[slot] : nullptr; }

// The field is taken by reference because its own address is the base of the offset; a copy of the
// value would resolve to a wrong place. Valid only after the table has been relocated.
template <class T>
const T* target(const int32_t& field)
{
    return qel::sl::relative_ptr_get<const T>(&field);
}

// Item 0 is returned even when its kind is -1, while any higher item of that kind counts as
// absent. The negative test comes before the unsigned comparison, which would otherwise see a huge
// number.
RobItemTableEntry* entry_at(const RobItemTableInfo* table, int32_t item)
{
    if (!table || item < 0 || uint32_t(item) >= table->item_count) return nullptr;
    auto* entries = const_cast<RobItemTableEntry*>(target<RobItemTableEntry>(table->entries));
    if (!entries) return nullptr;
    RobItemTableEntry* entry = entries + item;
    return item > 0 && entry->kind == kItemKindNone ? nullptr : entry;
}

// Checks a list of `count` records of `size` bytes behind the offset field at `field`, and
// keeps its bytes as plain data. A count without a list is refused.
int64_t note_list(DataReloc& r, uint64_t field, uint64_t count, uint64_t size, const char* what)
{
    const int64_t at = r.note(field, 0, count * size, 4, what);
    // A missing list is accepted when its count is 0. With a count above 0, readers would trust
    // the count and walk a list that is not there.
    if (at == DataReloc::kNone && count != 0) r.refuse(what, field);
    if (at >= 0) r.keep(at, count * size, 4, what);
    return at;
}

void walk_object_block(DataReloc& r, uint64_t entry)
{
    // The block alternates counts and offsets: counts at bytes 0, 8, 16 and 24, and the offset of
    // each list 4 bytes after its count.
    const int64_t block = r.note(entry + 32, 0, sizeof(RobItemObjectBlock), 4, "object block");
    if (block < 0) return;
    const uint64_t b = uint64_t(block);
    // The step of 8 touches the four counts alone; the words between them are offset fields, which
    // note_list registers for conversion.
    for (uint64_t count = 0; count < 32; count += 8) r.keep(int64_t(b + count), 4, 4, "object block");
    note_list(r, b + 4, r.u32(b), sizeof(RobItemObjectPair), "object pairs");
    note_list(r, b + 12, r.u32(b + 8), sizeof(RobItemNodeTransform), "node transforms");
    note_list(r, b + 20, r.u32(b + 16), sizeof(RobItemTexturePair), "texture pairs");
    note_list(r, b + 28, r.u32(b + 24), sizeof(RobItemTextureRecord), "texture records");
}

void walk_entry(DataReloc& r, uint64_t entry)
{
    // The three plain ranges are bytes 0 to 31, 44 to 63 and 68 to 75. The gaps are the offset
    // fields at 32, 36, 40 and 64, which must be converted and not kept as plain data. Together
    // they cover all 76 bytes, so a change to the entry's layout has to be repeated here.
    r.keep(int64_t(entry), 32, 4, "entry");
    r.keep(int64_t(entry + 44), 20, 4, "entry");
    r.keep(int64_t(entry + 68), 8, 4, "entry");
    walk_object_block(r, entry);
    r.note(entry + 36, 0, 0, 1, "entry offset");
    r.note_text(entry + 40, 0, "item text");
    r.note_text(entry + 64, 0, "icon sprite name");
}

// Fills the icon sprite ids from their names and collects the listed items.
void finish_table(RobItemTableSlot& slot)
{
    const RobItemTableInfo* table = slot.table;
    auto* entries = const_cast<RobItemTableEntry*>(target<RobItemTableEntry>(table->entries));
    const SprDb* db = get_spr_db();
    // The entries pointer may be null when the table has no items. An entry without an icon name
    // keeps the sprite id that was stored in the file.
    for (uint32_t i = 0; entries && i < table->item_count; ++i) {
        RobItemTableEntry& e = entries[i];
        if (e.icon_name != 0) {
            const char* name = target<char>(e.icon_name);
            e.icon_sprite = db ? db->get_sprite_by_name(name).id : spr_db_null_table().id;
        }
    }
    // The list comes out in ascending item order. It is appended to, so parse_slot empties it
    // beforehand.
    for (uint32_t i = 0; entries && i < table->item_count; ++i)
        if (entries[i].flags & kItemFlagListed) slot.listed.push_back(i);
}

void print_version_banner(int32_t chara)
{
    // 68 signs, a newline and the terminating zero make up the 70 bytes.
    char line[70];
    std::memset(line, '@', 68);
    line[68] = '\n';
    line[69] = 0;
    prj::print("%s", line);
    prj::print("@ agen_item_* chritm_tbl.farc VERSION ERROR !! char_no[%02d]\n", chara);
    prj::print("%s", line);
}

// One parse of a slot whose request has finished; false when the member could not be read.
bool parse_slot(RobItemTableSlot& slot)
{
    void* data = slot.file.get_data();
    // The slot is not marked as parsed here, so a later parse step tries it again.
    if (!data) {
        prj::print("rob_item : ERROR : can't read RobItemTableInfo !!\n");
        return false;
    }
    // A named object, so it lasts until the function returns and spans both the relocation and the
    // icon lookup.
    const ModuleHeapReading reading(slot.file.get_archive_name(), slot.file.get_name());
    slot.listed.clear();
    // Relocation has to succeed before finish_table runs, since that follows self-relative fields.
    // The table pointer is set on success alone, which keeps queries away from unconverted data.
    if (chritm_table_relocate(data, slot.file.get_size(), slot.chara)) {
        slot.table = static_cast<RobItemTableInfo*>(data);
        // A differing version is announced but does not stop the table from being used.
        if (slot.table->version != kRobItemTableVersion) print_version_banner(slot.chara);
        finish_table(slot);
    }
    // A refused member stays without table and is not read again.
    slot.parsed = true;
    // True means the slot has been dealt with, not that it has a table: a refused member ends here
    // too.
    return true;
}

}  // namespace

// ---- start-up and teardown ----

void create_chritm_tables()
{
    // A second call keeps the existing state. If the allocation fails the pointer stays null and
    // the queries give their "absent" answers.
    if (!g_chritm) g_chritm = new (std::nothrow) ChritmState;
}

void destroy_chritm_tables()
{
    // Ends the life of the slots, override strings and lists, so pointers handed out earlier must
    // no longer be used.
    delete g_chritm;
    g_chritm = nullptr;
}

// ---- layout ----

const int32_t* chritm_table_rows(const RobItemTableInfo* table)
{
    // The count decides first: with no rows the result is null whatever the offset field holds.
    return table && table->costume_count > 0 ? target<int32_t>(table->costume_rows) : nullptr;
}

// This and the list getters below accept null and hand it on, so a caller can chain entry, block
// and list and test just the last result.
const RobItemObjectBlock* rob_item_object_block(const RobItemTableEntry* entry)
{
    return entry ? target<RobItemObjectBlock>(entry->object_block) : nullptr;
}

const RobItemObjectPair* rob_item_object_pairs(const RobItemObjectBlock* block)
{
    return block && block->pair_count > 0 ? target<RobItemObjectPair>(block->pairs) : nullptr;
}

const RobItemNodeTransform* rob_item_node_transform_records(const RobItemObjectBlock* block)
{
    return block && block->transform_count > 0 ? target<RobItemNodeTransform>(block->transforms) : nullptr;
}

const RobItemTexturePair* rob_item_texture_pairs(const RobItemObjectBlock* block)
{
    return block && block->texture_pair_count > 0 ? target<RobItemTexturePair>(block->texture_pairs) : nullptr;
}

const RobItemTextureRecord* rob_item_texture_records(const RobItemObjectBlock* block)
{
    return block && block->texture_record_count > 0 ? target<RobItemTextureRecord>(block->texture_records)
                                                     : nullptr;
}

// Works in two passes: the first walks every structure and registers offsets and plain data, the
// second converts the offsets once nothing has been refused. It must run once per loaded member,
// because a second run would treat converted offsets as file offsets and add the name base again.
bool chritm_table_relocate(void* data, uint64_t size, int32_t chara)
{
    DataReloc r(data, size);
    // These are the plain header words, with the two counts and the version among them. The gaps
    // at 8, 16, 24 and 32 are the offset fields noted below. The counts are read after these
    // checks have passed.
    if (r.keep(0, 8, 4, "header") && r.keep(12, 4, 4, "header") && r.keep(20, 4, 4, "header") &&
        r.keep(28, 4, 4, "header") && r.keep(36, 4, 4, "header")) {
        const uint32_t items = r.u32(4);
        // The entries hold offset fields: only their plain words are kept.
        const int64_t entries = r.note(8, 0, kEntrySize * items, 4, "entries");
        if (entries == DataReloc::kNone && items != 0) r.refuse("entries", 8);
        // Stops at the first refusal, so a damaged count does not cause a long walk. Entry 3, for
        // example, starts 228 bytes after the first.
        for (uint32_t i = 0; entries >= 0 && i < items && !r.failed(); ++i)
            walk_entry(r, uint64_t(entries) + kEntrySize * i);
        note_list(r, 16, r.u32(12), kRowSize, "costume rows");
        const uint32_t extras = r.u32(20);
        const int64_t records = r.note(24, 0, kExtraSize * extras, 4, "extra records");
        if (records == DataReloc::kNone && extras != 0) r.refuse("extra records", 24);
        for (uint32_t i = 0; records >= 0 && i < extras && !r.failed(); ++i) {
            // Word 0 of each record is an offset field and the other 96 bytes are plain, so the
            // two parts are registered separately.
            const uint64_t record = uint64_t(records) + kExtraSize * i;
            r.note(record, 0, 0, 1, "extra record offset");
            r.keep(int64_t(record + 4), kExtraSize - 4, 4, "extra record");
        }
        r.note(32, 0, 0, 1, "extra offset");
    }
    if (!r.apply()) {
        // Named as the archive and its member, the way the file layer names a member.
        std::string named = kArchive + 2;
        // Character 1 is reported as "rom/chritm_tbl.farc:nekitm_tbl.bin"; a character out of
        // range or without a member name gives the archive name alone.
        if (chara_in_range(chara) && kMemberNames[chara]) named += std::string(":") + kMemberNames[chara];
        r.report(named.c_str());
        return false;
    }
    const auto* table = static_cast<const RobItemTableInfo*>(data);
    auto* entries = const_cast<RobItemTableEntry*>(target<RobItemTableEntry>(table->entries));
    // For character 1 a stored name id of 5 becomes 11741. A character out of range leaves the ids
    // as they are.
    const int32_t base = chara_in_range(chara) ? kNameBases[chara] : 0;
    // In 32 bits as the ids are stored: a name id at the top of the range wraps round.
    for (uint32_t i = 0; entries && i < table->item_count; ++i)
        entries[i].name_id = int32_t(uint32_t(entries[i].name_id) + uint32_t(base));
    return true;
}

// ---- loading ----

void chritm_table_set_name(int32_t slot, const char* name)
{
    // Only the pointer is kept, so the string has to outlive its use by the slot.
    if (RobItemTableSlot* s = slot_of(slot)) s->name = name;
}

void chritm_tables_set_names()
{
    for (int32_t i = 0; i < kChritmCharaCount; ++i) chritm_table_set_name(i, kMemberNames[i]);
}

void chritm_table_request_one(int32_t slot, int32_t chara)
{
    RobItemTableSlot* s = slot_of(slot);
    // A slot that has been parsed ignores new requests until it is released, which protects the
    // table that queries are reading.
    if (!s || !chara_in_range(chara) || s->parsed || !s->name) return;
    s->file.load(kArchive, s->name, 0, false, false);
    // This also marks the slot as requested: it starts at 21, which is out of range, and the parse
    // steps skip such a slot. The value selects the name base as well, independently of the slot's
    // index.
    s->chara = chara;
    s->parsed = false;
}

void chritm_tables_request()
{
    for (int32_t i = 0; i < kChritmCharaCount; ++i) chritm_table_request_one(i, i);
}

bool chritm_table_parse_one(int32_t slot)
{
    RobItemTableSlot* s = slot_of(slot);
    if (!s || !chara_in_range(s->chara) || s->parsed || !s->name) return false;
    // Busy and finished both give true, so a caller polls until the result is false.
    if (s->file.is_busy()) return true;
    return parse_slot(*s);
}

// Handles at most one table successfully per call, in slot order. After the last one it still
// returns true, and the next call finds nothing left and returns false.
bool chritm_tables_parse()
{
    if (!g_chritm) return false;
    for (RobItemTableSlot& s : g_chritm->slots) {
        if (!chara_in_range(s.chara) || s.parsed || !s.name) continue;
        // A busy file also holds back the slots after it, even if their data has arrived.
        if (s.file.is_busy()) return true;
        // When the data could not be read, the loop goes on to the next slot within the same call.
        if (parse_slot(s)) return true;
    }
    return false;
}

void chritm_table_release_one(int32_t slot)
{
    RobItemTableSlot* s = slot_of(slot);
    if (!s) return;
    // The table lies inside the file's data, so the pointer is dropped together with it; entries
    // and texts obtained from it end here. Name and character stay, so the slot can be requested
    // again without naming it anew.
    s->file.close(true);
    s->parsed = false;
    s->table = nullptr;
    s->listed.clear();
}

void chritm_tables_release()
{
    for (int32_t i = 0; i < kChritmCharaCount; ++i) chritm_table_release_one(i);
}

// ---- slots ----

RobItemTableSlot* chritm_table_slot(int32_t slot) { return slot_of(slot); }
File* chritm_slot_file(RobItemTableSlot* slot) { return slot ? &slot->file : nullptr; }
const RobItemTableInfo* chritm_slot_table(const RobItemTableSlot* slot) { return slot ? slot->table : nullptr; }

const RobItemTableEntry* chritm_slot_entry(const RobItemTableSlot* slot, int32_t item)
{
    // Turns away a slot that has not been requested, whose character is still 21.
    if (!slot || !chara_in_range(slot->chara)) return nullptr;
    return entry_at(slot->table, item);
}

// ---- queries ----

const RobItemTableInfo* chritm_table_of(int32_t chara)
{
    // Uses the character id as slot index. That holds for chritm_tables_request, which loads
    // character i into slot i; a table requested into another slot has to be read through the slot
    // functions.
    const RobItemTableSlot* s = slot_of(chara);
    return s ? s->table : nullptr;
}

uint32_t chritm_table_item_count(int32_t chara)
{
    const RobItemTableInfo* table = chritm_table_of(chara);
    return table ? table->item_count : 0;
}

RobItemTableEntry* chritm_table_entries(int32_t chara)
{
    const RobItemTableInfo* table = chritm_table_of(chara);
    return table ? const_cast<RobItemTableEntry*>(target<RobItemTableEntry>(table->entries)) : nullptr;
}

const void* chritm_table_extra_records(int32_t chara)
{
    const RobItemTableInfo* table = chritm_table_of(chara);
    return table ? target<uint8_t>(table->extra_records) : nullptr;
}

void chritm_table_apply_info(int32_t chara, std::vector<uint32_t>& list)
{
    const RobItemTableSlot* s = slot_of(chara);
    // Without a loaded table the caller's list is left untouched, not emptied.
    if (s && s->table) list = s->listed;
}

const RobItemTableEntry* rob_item_entry(int32_t chara, int32_t item) { return chritm_slot_entry(slot_of(chara), item); }

bool rob_item_exists(int32_t chara, int32_t item) { return rob_item_entry(chara, item) != nullptr; }

int32_t rob_item_slot(int32_t chara, int32_t item)
{
    const RobItemTableEntry* e = rob_item_entry(chara, item);
    return e ? e->slot : -1;
}

int32_t rob_item_slot_group(int32_t slot) { return slot >= 0 && slot < kEquipSlotCount ? kSlotGroups[slot] : -1; }

// An absent item or one without a slot yields slot -1, which the group lookup turns into group -1.
int32_t rob_item_part_group(int32_t chara, int32_t item) { return rob_item_slot_group(rob_item_slot(chara, item)); }

int32_t rob_item_kind(int32_t chara, int32_t item)
{
    const RobItemTableEntry* e = rob_item_entry(chara, item);
    return e ? e->kind : kItemKindNone;
}

void rob_item_objsets(int32_t chara, int32_t item, int32_t* out, int32_t capacity)
{
    // Exactly two values are written, whatever larger capacity is given; with less room nothing is
    // written at all.
    if (!out || capacity < 2) return;
    const RobItemTableEntry* e = rob_item_entry(chara, item);
    out[0] = e ? e->objset_a : -1;
    out[1] = e ? e->objset_b : -1;
}

uint32_t rob_item_exclusion_mask(int32_t chara, int32_t item)
{
    const RobItemTableEntry* e = rob_item_entry(chara, item);
    return e ? e->exclusion_mask : 0;
}

int32_t rob_item_linked_item(int32_t chara, int32_t item)
{
    const RobItemTableEntry* e = rob_item_entry(chara, item);
    return e ? e->linked_item : 0;
}

int32_t rob_item_costume_allowed(int32_t chara, int32_t item, int32_t costume)
{
    const RobItemTableEntry* e = rob_item_entry(chara, item);
    if (!e || costume < 0) return 0;
    // A set bit forbids the costume. With a mask of 8, costume 3 gives 0 and costume 2 gives 1.
    // Costumes from 32 up have no bit and count as allowed; the range test also keeps the shift
    // below the width of the mask.
    return costume < 32 && (e->costume_mask >> costume & 1u) ? 0 : 1;
}

int32_t item_point_cost(int32_t chara, int32_t item)
{
    const RobItemTableEntry* e = rob_item_entry(chara, item);
    if (!e) return 0;
    // The entry found above proves that the state exists and the character is in range, so neither
    // is tested again. An override of 0 replaces the table's points like any other value.
    const auto& points = g_chritm->points[chara];
    const auto it = points.find(item);
    return it != points.end() ? it->second : e->points;
}

int32_t rob_item_icon_sprite(int32_t chara, int32_t item)
{
    const RobItemTableEntry* e = rob_item_entry(chara, item);
    return e ? e->icon_sprite : -1;
}

bool rob_item_has_flag4(int32_t chara, int32_t item)
{
    const RobItemTableEntry* e = rob_item_entry(chara, item);
    return e && (e->flags & kItemFlag4);
}

bool rob_item_has_flag8(int32_t chara, int32_t item)
{
    const RobItemTableEntry* e = rob_item_entry(chara, item);
    return e && (e->flags & kItemFlag8);
}

bool rob_item_slot_required(int32_t chara, int32_t slot)
{
    const RobItemTableInfo* table = chritm_table_of(chara);
    // Without a table every slot counts as required, even one out of range; with a table a slot
    // outside 0 to 31 does not.
    if (!table) return true;
    return slot >= 0 && slot < 32 && (table->required_slots >> slot & 1u);
}

const char* rob_item_ui_name(int32_t chara, int32_t item)
{
    const RobItemTableEntry* e = rob_item_entry(chara, item);
    return e ? string_array_get(e->name_id) : nullptr;
}

const char* rob_item_text(int32_t chara, int32_t item)
{
    const RobItemTableEntry* e = rob_item_entry(chara, item);
    return e ? target<char>(e->text) : nullptr;
}

const char* rob_item_name_override(int32_t chara, int32_t item)
{
    // Gives an empty string and not null, since rob_item_name reads the first character without a
    // test. A returned override belongs to the map and is invalid after the next name refresh.
    if (!g_chritm || !chara_in_range(chara)) return "";
    const auto& names = g_chritm->names[chara];
    const auto it = names.find(item);
    return it != names.end() ? it->second.c_str() : "";
}

const char* rob_item_name(int32_t chara, int32_t item)
{
    // The item must exist before an override counts. An empty override is treated as none and
    // falls through to the UI text.
    if (!rob_item_entry(chara, item)) return "";
    const char* name = rob_item_name_override(chara, item);
    if (*name) return name;
    const char* ui = rob_item_ui_name(chara, item);
    return ui ? ui : "";
}

int32_t rob_item_point_override(int32_t chara, int32_t item)
{
    if (!g_chritm || !chara_in_range(chara)) return -1;
    const auto& points = g_chritm->points[chara];
    const auto it = points.find(item);
    return it != points.end() ? it->second : -1;
}

bool rob_item_copy_costume_slot(int32_t chara, int32_t costume, int32_t slot, int32_t* list)
{
    if (!list || slot < 0 || slot >= kEquipSlotCount) return false;
    const int32_t* row = item_table(chara, costume);
    if (!row) return false;
    // Writes one element and leaves the rest of the list alone, so the list needs room for index
    // `slot`, at most 23.
    list[slot] = row[slot];
    return true;
}

bool item_bit_test(const uint64_t* bits, int32_t item)
{
    // Item 130 is bit 2 of word 2. The 32 words have 2048 bits, but those from 2000 up are not
    // consulted.
    return bits && item >= 0 && item < kItemNumberLimit && (bits[item / 64] >> (item % 64) & 1u);
}

bool costume_available(int32_t chara, int32_t costume, const PlayerRecord* record)
{
    const int32_t* row = item_table(chara, costume);
    if (!row || !record) return false;
    // A 0 in the row asks for nothing in that slot. An item number of 2000 or above fails the bit
    // test, so a costume containing one is reported as unavailable.
    for (int32_t slot = 0; slot < kEquipSlotCount; ++slot)
        if (row[slot] != 0 && !item_bit_test(record->owned_items, row[slot])) return false;
    return true;
}

void rob_item_node_transforms(int32_t chara, int32_t item, std::vector<RobItemNodeTransform>& list, bool clear)
{
    // With clear false the records are appended, so calls for several items can gather into one
    // list.
    if (clear) list.clear();
    const RobItemObjectBlock* block = rob_item_object_block(rob_item_entry(chara, item));
    const RobItemNodeTransform* records = rob_item_node_transform_records(block);
    // The block is read only when records were found, which implies that it is not null.
    if (records) list.insert(list.end(), records, records + block->transform_count);
}

void rob_item_slots_of_group(int32_t group, std::vector<int32_t>& list)
{
    // Appends in ascending slot order without emptying the list: group 4 adds 17 to 22.
    for (int32_t slot = 0; slot < kEquipSlotCount; ++slot)
        if (kSlotGroups[slot] == group) list.push_back(slot);
}

const char* rob_item_slot_name(int32_t slot)
{
    return slot >= 0 && slot < kEquipSlotCount ? kSlotNames[slot] : nullptr;
}

int32_t is_ng_item(int32_t chara, int32_t item)
{
    if (!g_chritm || !chara_in_range(chara) || !item_bit_test(g_chritm->ng_bits[chara], item)) return 0;
    const char* code = get_chara_short_code(chara);
    prj::print("@@@ NG ITEM !! chara[%s] item no[%3d] @@@\n", code ? code : "", item);
    return 1;
}

int32_t rob_item_ng_check(int32_t chara, int32_t item)
{
    // The result is the reverse of is_ng_item: 1 means the item may be worn, 0 that it is on the
    // NG list. A refusal prints both messages.
    if (!is_ng_item(chara, item)) return 1;
    prj::print("rob_item : Equip ERROR !! [ng item equipped] chara[%d] item_no[%d]\n", chara, item);
    return 0;
}

int32_t costume_plate_sprite(int32_t variant, int32_t costume)
{
    // Costumes outside 0 to 5 take the nearest end. Costume 9 with variant 1 reads column 5, which
    // is sprite 44494 in the first set.
    const int32_t row = costume < 0 ? 0 : costume > 5 ? 5 : costume;
    return kPlateSprites[get_option_byte6() != 0 ? 1 : 0][variant > 0 ? 1 : 0][row];
}

// ---- refreshes and lists ----

void ng_item_bits_refresh()
{
    if (!g_chritm) return;
    // Cleared first, so that an item no longer reported does not keep its bit from the previous
    // refresh.
    std::memset(g_chritm->ng_bits, 0, sizeof(g_chritm->ng_bits));
    platform_fill_ng_items(g_chritm->ng_bits);
}

void item_name_overrides_refresh()
{
    if (!g_chritm) return;
    // Emptying the maps removes stale overrides and ends the life of the strings that
    // rob_item_name may have returned.
    for (auto& names : g_chritm->names) names.clear();
    platform_fill_item_names(g_chritm->names);
}

void item_point_overrides_refresh()
{
    if (!g_chritm) return;
    for (auto& points : g_chritm->points) points.clear();
    platform_fill_item_points(g_chritm->points);
}

namespace {

// A build while built only counts; otherwise every loaded character's items go to the list that
// `key` names (-1: none).
template <int32_t N, class Key>
void build_lists(ItemLists<N>& l, Key key)
{
    // The lists are not refreshed here: a table loaded after the first build shows up once all
    // users have released and a new build has run.
    if (l.refs > 0) {
        ++l.refs;
        return;
    }
    for (int32_t chara = 0; chara < kChritmCharaCount; ++chara) {
        const uint32_t count = chritm_table_item_count(chara);
        for (uint32_t item = 0; item < count; ++item) {
            // Item numbers of kind -1 above 0 get key -1 through the entry lookup and end up in no
            // list.
            const int32_t k = key(chara, int32_t(item));
            if (k >= 0 && k < N) l.lists[chara][k].push_back(int32_t(item));
        }
    }
    l.refs = 1;
}

// The last release empties every list.
template <int32_t N>
void release_lists(ItemLists<N>& l)
{
    // The first test keeps a surplus release from taking the count below 0. With two users the
    // first release leaves 1 and returns; the second reaches 0 and goes on to the clearing.
    if (l.refs <= 0 || --l.refs > 0) return;
    for (auto& lists : l.lists)
        for (auto& list : lists) list.clear();
}

}  // namespace

void rob_item_slot_lists_build()
{
    if (g_chritm) build_lists(g_chritm->by_slot, rob_item_slot);
}

void rob_item_slot_lists_release()
{
    if (g_chritm) release_lists(g_chritm->by_slot);
}

const std::vector<int32_t>* rob_item_slot_list(int32_t chara)
{
    // Points to the first of 24 vectors, indexed by slot. Before a build they are empty but the
    // pointer is not null, so a null test does not show whether the lists are built.
    return g_chritm && chara_in_range(chara) ? g_chritm->by_slot.lists[chara] : nullptr;
}

void rob_item_group_lists_build()
{
    // Sorted with the same routine as the slot lists but counted separately, so each kind needs
    // its own matching release.
    if (g_chritm) build_lists(g_chritm->by_group, rob_item_part_group);
}

void rob_item_group_lists_release()
{
    if (g_chritm) release_lists(g_chritm->by_group);
}

const std::vector<int32_t>* rob_item_group_list(int32_t chara)
{
    // The first of 5 vectors, indexed by part group; they remain valid objects until the state is
    // destroyed, though the last release empties them.
    return g_chritm && chara_in_range(chara) ? g_chritm->by_group.lists[chara] : nullptr;
}
