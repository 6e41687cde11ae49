// The command-training data files and the built-in command texts.
#include "arcade/src/training/trn_cmd_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <set>
#include <vector>

#include "arcade/src/rob/rob_chara_data.h"
#include "cs/string_array.h"
#include "fw/prj/prj_assert.h"

namespace {

using FileMap = std::map<int32_t, std::unique_ptr<TrnCmdFile>>;
using CharaMap = std::map<int32_t, int32_t>;

// Character id -> holder. Players on the same character share one holder, which counts its users
// in ref_count. The three map pointers stay null until their create function runs, so the users
// below test for null first.
FileMap* trncmd_file_map = nullptr;
CharaMap* trncmd_chara_map = nullptr;   // player -> character of the texts
CharaMap* trncmd_chara_map2 = nullptr;  // player -> character of the file

// Character 19 has no data of its own here: it uses character 0's file and texts, just as row 19
// of kRows repeats row 0.
int32_t file_chara(int32_t chara) { return chara == 19 ? 0 : chara; }

// ---- the check ----

// The places the relocation rewrites, each checked once before anything is changed.
class Walk {
public:
    // Keeps only the pointer; the image must outlive the Walk. Nothing is written to it until
    // relocate().
    Walk(uint8_t* image, uint64_t size) : image_(image), size_(size) {}
    bool fits(uint64_t at, uint64_t bytes, uint64_t align) const
    {
        // Compares with the space left rather than computing at + bytes, which could wrap for a
        // huge offset. With size 100, at 96 and bytes 8, only 4 bytes are left, so it fails.
        return at % align == 0 && at <= size_ && bytes <= size_ - at;
    }
    uint64_t u64(uint64_t at) const
    {
        // Does no range check, so callers prove the place with fits() first. The copy avoids
        // reading the byte buffer through a pointer of another type.
        uint64_t v;
        std::memcpy(&v, image_ + at, sizeof v);
        return v;
    }
    int32_t s32(uint64_t at) const
    {
        int32_t v;
        std::memcpy(&v, image_ + at, sizeof v);
        return v;
    }
    // The offset word at `at` (inside the file) when non-zero: it must lead to `bytes` bytes at
    // its alignment; the place is noted once.
    bool offset(uint64_t at, uint64_t bytes, uint64_t align, uint64_t* target)
    {
        *target = u64(at);
        // Zero means "none". The place is not noted, so it is still zero after relocation and
        // reads as a null pointer.
        if (*target == 0) return true;
        if (!fits(*target, bytes, align)) return false;
        places_.insert(at);
        return true;
    }
    // An array of `count` offsets at `table`, each leading to `bytes` bytes.
    bool table(uint64_t table, int64_t count, uint64_t bytes, std::vector<uint64_t>* out)
    {
        // An empty table is valid whatever its offset, and out stays empty. With a positive count
        // the table itself must exist.
        if (count <= 0) return true;
        if (table == 0 || !fits(table, uint64_t(count) * 8, 8)) return false;
        for (int64_t i = 0; i < count; ++i) {
            uint64_t t = 0;
            if (!offset(table + 8 * uint64_t(i), bytes, 8, &t)) return false;
            // Zero entries are pushed too, so out keeps the table's numbering and callers must
            // skip the zeros.
            out->push_back(t);
        }
        return true;
    }
    // A list of sequence offsets ended by 0, each sequence ended by -1.
    bool sequence_list(uint64_t list)
    {
        // Has no count to rely on: each step moves 8 bytes on, so a list without its closing 0
        // runs into the end of the image and fails in fits().
        for (uint64_t at = list;; at += 8) {
            if (!fits(at, 8, 8)) return false;
            uint64_t seq = 0;
            if (!offset(at, 4, 4, &seq)) return false;
            if (seq == 0) return true;
            uint64_t end = seq;
            while (fits(end, 4, 4) && s32(end) != -1) end += 4;
            // Tells the two ways out of the scan apart: either end stands on the -1, or the image
            // ran out before one was found.
            if (!fits(end, 4, 4)) return false;
            // The range takes in the -1. A sequence {5, 7, -1} at 200 stops with end at 208 and
            // notes 200 to 212.
            plain(seq, end + 4);
        }
    }
    // Steps over pairs of int32 until the second value is negative, and that closing pair belongs
    // to the range. Two pairs at 400, the second one closing, note 400 to 416.
    bool demo(uint64_t script)
    {
        for (uint64_t at = script;; at += 8) {
            if (!fits(at, 8, 4)) return false;
            if (s32(at + 4) < 0) {
                plain(script, at + 8);
                return true;
            }
        }
    }
    // Bytes read as plain values (counts, sequences, scripts) that no relocated place may share:
    // a relocation there would change a count or an end mark after it was checked.
    void plain(uint64_t begin, uint64_t end) { plain_.push_back({begin, end}); }
    // Run after the whole walk, when places_ and plain_ are complete. Ranges are half-open, so a
    // place may start exactly where a range ends: place 24 is fine beside the range 0 to 24.
    bool places_apart() const
    {
        std::vector<std::pair<uint64_t, uint64_t>> ranges = plain_;
        std::sort(ranges.begin(), ranges.end());
        uint64_t reach = 0;  // the end of the ranges so far, to find any range reaching a place
        std::vector<uint64_t> reach_at(ranges.size());
        // A running maximum is needed because an early long range can reach past later short ones.
        // With ranges 0-100 and 8-16, place 48 is clear of the second but inside the first; the
        // stored reach of 100 reveals it.
        for (size_t i = 0; i < ranges.size(); ++i) reach_at[i] = reach = std::max(reach, ranges[i].second);
        for (const uint64_t p : places_) {
            // The ranges that start before the place's end; the farthest of them must end before it.
            const auto it = std::lower_bound(ranges.begin(), ranges.end(), std::make_pair(p + 8, uint64_t(0)));
            // The ranges before `it` begin below p + 8, so one of them overlaps the 8 bytes at p
            // exactly when its end lies beyond p.
            if (it != ranges.begin() && reach_at[size_t(it - ranges.begin()) - 1] > p) return false;
        }
        return true;
    }
    // Turns offsets into addresses by adding the image's own address. It must run only once per
    // image, as a second pass would add the base again, and the image can't be moved afterwards.
    void relocate() const
    {
        const uint64_t base = reinterpret_cast<uintptr_t>(image_);
        for (const uint64_t at : places_) {
            const uint64_t v = u64(at) + base;
            std::memcpy(image_ + at, &v, sizeof v);
        }
    }

private:
    uint8_t* image_;
    uint64_t size_;
    // A set, because records may share lists and tables: a place reached by several paths still
    // gets the base added once.
    std::set<uint64_t> places_;
    // Half-open begin/end pairs, in the order found; they may overlap or repeat.
    std::vector<std::pair<uint64_t, uint64_t>> plain_;
};

}  // namespace

// Walks everything first and writes only at the end, so each early return leaves the image as it
// was. After success the readers below follow its pointers without checking them again.
bool trncmd_check_and_relocate(uint8_t* image, uint64_t size)
{
    if (!image || size < sizeof(TrnCmdHeader)) return false;
    TrnCmdHeader h;
    std::memcpy(&h, image, sizeof h);
    // The structs are laid over the raw bytes, so a file with other sizes or counts would be read
    // at wrong positions.
    if (h.header_size != 56 || h.record_size != 88 || h.offset_size != 8 || h.situation_count != 35 ||
        h.dummy_action_count != 33)
        return false;
    Walk w(image, size);
    w.plain(0, 24);   // the layout words and the record count
    w.plain(32, 40);  // the aux count
    uint64_t records = 0, aux = 0, block = 0;
    // The places are the header's records, aux_entries and aux_block. The block needs 32 bytes,
    // the full size of TrnCmdAuxBlock.
    if (!w.offset(24, 8, 8, &records) || !w.offset(40, 8, 8, &aux) || !w.offset(48, 32, 8, &block)) return false;
    std::vector<uint64_t> aux_entries, block_entries, record_list;
    if (!w.table(aux, h.aux_count, 8, &aux_entries)) return false;
    for (const uint64_t e : aux_entries) {
        uint64_t t = 0;
        // The target is only required to lie inside the image: one byte, no alignment, and its
        // contents are not examined.
        if (e && !w.offset(e, 1, 1, &t)) return false;
    }
    if (block) {
        uint64_t t = 0, table = 0;
        if (!w.offset(block + offsetof(TrnCmdAuxBlock, offset), 1, 1, &t) ||
            !w.offset(block + offsetof(TrnCmdAuxBlock, entries), 8, 8, &table))
            return false;
        const int32_t count = w.s32(block + offsetof(TrnCmdAuxBlock, count));
        w.plain(block + offsetof(TrnCmdAuxBlock, count), block + offsetof(TrnCmdAuxBlock, reserved));
        // Unlike the record and aux tables, a zero table is accepted here even with a positive
        // count.
        if (table && !w.table(table, count, 16, &block_entries)) return false;
        for (const uint64_t e : block_entries)
            if (e && !w.offset(e + 8, 1, 1, &t)) return false;
    }
    // Each record must fit whole, which is why its fields can be read below by fixed distances
    // from r.
    if (!w.table(records, h.record_count, sizeof(TrnCmdRecord), &record_list)) return false;
    for (const uint64_t r : record_list) {
        // An empty record slot is allowed; get_trncmd_record() then returns null for that number.
        if (!r) continue;
        uint64_t list = 0, t = 0;
        // The distances of motion_seqs and excluded_motion_seqs in TrnCmdRecord.
        for (const uint64_t field : {uint64_t(8), uint64_t(16)}) {
            if (!w.offset(r + field, 8, 8, &list)) return false;
            if (list && !w.sequence_list(list)) return false;
        }
        // The demo_script field. Pairs of int32 need only 4-byte alignment.
        if (!w.offset(r + 56, 8, 4, &t) || (t && !w.demo(t))) return false;
        // The three extra_offsets, at 64, 72 and 80.
        for (uint64_t e = 0; e < 3; ++e)
            if (!w.offset(r + 64 + 8 * e, 1, 1, &t)) return false;
    }
    // Must come before relocate(): a place lying on a count or an end mark would change it after
    // the walk had relied on it.
    if (!w.places_apart()) return false;
    w.relocate();
    return true;
}

// ---- the holder ----

namespace {
// File callback; user is the holder passed by request(). On success image points to relocated
// data. On failure the holder stays in the map with a null image and no users, so lookups give
// null and a later request() loads again.
void trncmd_file_loaded(void* user, void* data)
{
    TrnCmdFile* f = static_cast<TrnCmdFile*>(user);
    f->image = static_cast<TrnCmdHeader*>(data);
    if (!trncmd_check_and_relocate(static_cast<uint8_t*>(data), f->file.get_size())) {
        prj::print("### trn cmd data version error ###\n");
        f->chara = -1;
        f->image = nullptr;
        f->file.close(true);
        f->ref_count = 0;
    }
}
}  // namespace

void TrnCmdFile::request(const std::string& file_path, int32_t c)
{
    // Only the first user starts a load. Later ones just raise the count, and their path and
    // character are ignored, so callers must pick the holder by character.
    if (ref_count <= 0) {
        chara = c;
        path = file_path;
        file.load_file(path.c_str(), 0);
        // The callback keeps a raw pointer to this holder, so its address must stay fixed. The map
        // holds it through a unique_ptr for that.
        file.set_callback(0, trncmd_file_loaded, this);
        ref_count = 0;
    }
    ++ref_count;
}

bool TrnCmdFile::release()
{
    // True tells the caller that the last user is gone and the holder can be erased. After a
    // failed load the count goes from 0 to -1, which also counts as the last.
    if (--ref_count > 0) return false;
    reset();
    return true;
}

// Also run by the destructor, so erasing a holder from the map closes its file. image is just
// dropped here, not freed.
void TrnCmdFile::reset()
{
    image = nullptr;
    chara = -1;
    file.close(true);
    ref_count = 0;
}

// ---- the maps ----

void create_trncmd_file_map()
{
    // A second call keeps the existing map. If allocation fails the pointer stays null and the
    // functions using it do nothing.
    if (!trncmd_file_map) trncmd_file_map = new (std::nothrow) FileMap;
}
void destroy_trncmd_file_map()
{
    // Destroys the holders as well, whatever their counts, so pointers into their images must no
    // longer be used.
    delete trncmd_file_map;
    trncmd_file_map = nullptr;
}
void create_trncmd_chara_map()
{
    if (!trncmd_chara_map) trncmd_chara_map = new (std::nothrow) CharaMap;
}
void destroy_trncmd_chara_map()
{
    delete trncmd_chara_map;
    trncmd_chara_map = nullptr;
}
void create_trncmd_chara_map2()
{
    if (!trncmd_chara_map2) trncmd_chara_map2 = new (std::nothrow) CharaMap;
}
void destroy_trncmd_chara_map2()
{
    delete trncmd_chara_map2;
    trncmd_chara_map2 = nullptr;
}

const std::map<int32_t, std::unique_ptr<TrnCmdFile>>* get_trncmd_file_map() { return trncmd_file_map; }
const std::map<int32_t, int32_t>* get_trncmd_chara_map() { return trncmd_chara_map; }
const std::map<int32_t, int32_t>* get_trncmd_chara_map2() { return trncmd_chara_map2; }

// A player holds one file at a time: while registered, further requests are ignored, even for
// another character. release_trncmd_file() must come first.
void request_load_trncmd_file(int32_t player, int32_t chara_id)
{
    // Done before the id is stored, so players on 19 and 0 share one holder and one load.
    chara_id = file_chara(chara_id);
    if (!trncmd_chara_map2 || !trncmd_file_map || trncmd_chara_map2->count(player)) return;
    (*trncmd_chara_map2)[player] = chara_id;
    const char* code = get_chara_file_code(chara_id);
    if (!code) {
        prj_trap("request_load_trncmd_file(): illegal chara_id(%d).\n", chara_id);
        return;
    }
    // Creates an empty slot for a new character or finds the one another player already uses; for
    // the latter request() only adds a user.
    std::unique_ptr<TrnCmdFile>& slot = (*trncmd_file_map)[chara_id];
    if (!slot) slot = std::make_unique<TrnCmdFile>();
    slot->request(std::string("rom/training/trn_cmd_") + code + ".bin", chara_id);
}

void release_trncmd_file(int32_t player)
{
    if (!trncmd_chara_map2 || !trncmd_file_map) return;
    auto p = trncmd_chara_map2->find(player);
    if (p == trncmd_chara_map2->end()) return;
    auto f = trncmd_file_map->find(p->second);
    // The holder can be absent, for instance when the id had no file code; the player's
    // registration is removed all the same.
    if (f != trncmd_file_map->end() && f->second->release()) trncmd_file_map->erase(f);
    trncmd_chara_map2->erase(p);
}

bool is_trncmd_file_loading()
{
    if (!trncmd_file_map) return false;
    for (const auto& e : *trncmd_file_map)
        if (e.second->file.is_busy()) return true;
    return false;
}

void reload_trncmd_files()
{
    if (!trncmd_chara_map2 || !trncmd_file_map) return;
    // The text registrations stay: the manager reads the command count right after a reload.
    const CharaMap copy = *trncmd_chara_map2;
    trncmd_file_map->clear();
    trncmd_chara_map2->clear();
    // Rebuilds the counts too: two players on one character cause one load and end with a count of
    // 2.
    for (const auto& e : copy) request_load_trncmd_file(e.first, e.second);
}

void clear_trncmd_files()
{
    // Empties the maps but keeps them allocated, so new requests work at once.
    if (trncmd_file_map) trncmd_file_map->clear();
    if (trncmd_chara_map2) trncmd_chara_map2->clear();
    if (trncmd_chara_map) trncmd_chara_map->clear();
}

// Loads nothing. It sets whose built-in texts the player's lookups read, independently of the
// file, and a later call replaces the earlier choice.
void request_trncmd_file_pair(int32_t player, int32_t chara_id)
{
    if (!trncmd_chara_map) return;
    trncmd_chara_map->erase(player);
    (*trncmd_chara_map)[player] = file_chara(chara_id);
}

// ---- file accessors ----

TrnCmdFile* find_trncmd_file(int32_t player)
{
    if (!trncmd_chara_map2 || !trncmd_file_map) return nullptr;
    auto p = trncmd_chara_map2->find(player);
    if (p == trncmd_chara_map2->end()) return nullptr;
    auto f = trncmd_file_map->find(p->second);
    return f == trncmd_file_map->end() ? nullptr : f->second.get();
}

namespace {
// Null for a player without a file, and also while the file is still loading or after its check
// failed.
const TrnCmdHeader* player_image(int32_t player)
{
    const TrnCmdFile* f = find_trncmd_file(player);
    return f ? f->image : nullptr;
}
}  // namespace

const TrnCmdHeader* get_trncmd_data(int32_t player) { return player_image(player); }

const TrnCmdRecord* get_trncmd_record(int32_t player, int32_t n)
{
    const TrnCmdHeader* h = player_image(player);
    if (!h || n < 0 || n >= h->record_count) return nullptr;
    // records leads to a table of relocated pointers, not to the records themselves, hence the two
    // steps. The result is valid only while the holder is loaded.
    return trncmd_ptr<TrnCmdRecord>(trncmd_ptr<uint64_t>(h->records)[n]);
}

const int32_t* get_trncmd_demo(int32_t player, int32_t n)
{
    const TrnCmdRecord* r = get_trncmd_record(player, n);
    return r ? trncmd_ptr<int32_t>(r->demo_script) : nullptr;
}

// Joins both registrations: the item number comes from the text character, the record from the
// file character. The two must match for the demo to belong to the item.
const int32_t* get_trncmd_group_demo(int32_t player, int32_t group, int32_t item)
{
    const uint16_t k = get_trncmd_group_item(player, group, item);
    return k == 0xFFFF ? nullptr : get_trncmd_demo(player, k);
}

bool is_trncmd_record_usable(const TrnCmdRecord* r, bool mode_flag)
{
    // The record needs at least one motion sequence. The first slot can be read because the check
    // proved that a non-zero list has one.
    if (!r || !r->motion_seqs || *trncmd_ptr<uint64_t>(r->motion_seqs) == 0) return false;
    // Bit 0x40 bars the record when mode_flag is set, bit 0x80 when it is clear. With both bits it
    // is unusable in either mode; with neither it fits both.
    if ((r->cond_flags & 0x40) && mode_flag) return false;
    if ((r->cond_flags & 0x80) && !mode_flag) return false;
    return true;
}

const TrnCmdAuxEntry* get_trncmd_aux_entry(int32_t player, int32_t n)
{
    const TrnCmdHeader* h = player_image(player);
    if (!h || !h->aux_entries || n < 0 || n >= h->aux_count) return nullptr;
    return trncmd_ptr<TrnCmdAuxEntry>(trncmd_ptr<uint64_t>(h->aux_entries)[n]);
}

// ---- the built-in texts ----

namespace {

// Describes one character's run of string ids: count names from first, then count notations, then
// group_count group names. Row 0 has names 15378-15493, notations 15494-15609 and group names
// 15610-15618.
struct TextRow {
    int32_t title;
    int32_t first;
    int32_t count;
    const uint16_t* sizes;
    int32_t group_count;
};

// Items per group. Each array must add up to the count of its row and have group_count elements:
// here nine values with the sum 116.
constexpr uint16_t kSizes0[] = {67, 3, 5, 7, 1, 2, 12, 16, 3};
constexpr uint16_t kSizes1[] = {95, 40, 9, 17, 4, 11, 2, 2, 11, 3};
constexpr uint16_t kSizes2[] = {84, 20, 4, 7, 2, 2, 11, 3};
constexpr uint16_t kSizes3[] = {115, 7, 9, 34, 20, 32, 5, 5, 14, 4, 12, 3};
constexpr uint16_t kSizes4[] = {69, 9, 4, 4, 1, 7, 31, 3};
constexpr uint16_t kSizes5[] = {87, 9, 7, 5, 4, 10, 2, 2, 19, 14, 3};
constexpr uint16_t kSizes6[] = {110, 14, 3, 5, 8, 2, 2, 10, 1, 3};
constexpr uint16_t kSizes7[] = {100, 38, 39, 4, 16, 2, 4, 15, 3};
constexpr uint16_t kSizes8[] = {90, 7, 13, 4, 5, 2, 2, 19, 3};
constexpr uint16_t kSizes9[] = {58, 8, 4, 4, 1, 15, 32, 4, 4, 4, 4, 3, 3};
constexpr uint16_t kSizes10[] = {89, 10, 4, 4, 18, 8, 26, 43, 3};
constexpr uint16_t kSizes11[] = {70, 16, 13, 23, 15, 11, 5, 26, 4, 9, 2, 2, 13, 3};
constexpr uint16_t kSizes12[] = {51, 88, 4, 4, 4, 11, 7, 6, 2, 2, 2, 18, 11, 4, 4, 1, 4};
constexpr uint16_t kSizes13[] = {78, 20, 13, 12, 4, 7, 1, 2, 9, 3};
constexpr uint16_t kSizes14[] = {63, 4, 6, 10, 19, 10, 3};
constexpr uint16_t kSizes15[] = {91, 26, 27, 4, 14, 2, 14, 3};
constexpr uint16_t kSizes16[] = {106, 20, 6, 5, 11, 12, 25, 3};
constexpr uint16_t kSizes17[] = {110, 4, 3, 1, 2, 9, 4, 3};
constexpr uint16_t kSizes18[] = {68, 8, 4, 7, 3, 20, 4, 3};
constexpr uint16_t kSizes20[] = {91, 45, 4, 4, 10, 6, 7, 5, 3, 3, 10, 20, 1, 4};

// Indexed by character id, so the order of the rows matters.
constexpr TextRow kRows[21] = {
    {272, 15378, 116, kSizes0, 9},
    {273, 18970, 194, kSizes1, 10},
    {274, 17316, 133, kSizes2, 8},
    {275, 19368, 260, kSizes3, 12},
    {276, 16601, 128, kSizes4, 8},
    {277, 18635, 162, kSizes5, 11},
    {278, 16038, 158, kSizes6, 10},
    {279, 16865, 221, kSizes7, 9},
    {280, 18028, 145, kSizes8, 9},
    {281, 20363, 144, kSizes9, 13},
    {282, 15619, 205, kSizes10, 9},
    {283, 17590, 212, kSizes11, 14},
    {284, 19900, 223, kSizes12, 17},
    {285, 18327, 149, kSizes13, 10},
    {286, 16364, 115, kSizes14, 7},
    {287, 21048, 181, kSizes15, 8},
    {288, 20664, 188, kSizes16, 8},
    {289, 21418, 136, kSizes17, 8},
    {290, 21698, 117, kSizes18, 8},
    {272, 15378, 116, kSizes0, 9},  // the test row: row 0's title and table
    {292, 21940, 213, kSizes20, 14},
};
// The sum of count over the rows except 19, which shares row 0's entries. The fill loop doesn't
// check bounds, so this must follow a change to any row.
constexpr size_t kTotalTexts = 3400;
// The sum of group_count over the same rows.
constexpr size_t kTotalGroups = 202;
// The largest count in the rows, from row 3.
constexpr uint16_t kMaxTexts = 260;

// Filled once at load from the rows: no allocation.
TrnCmdTextEntry g_entries[kTotalTexts];
TrnCmdTextGroup g_groups[kTotalGroups];
// Holds 0, 1, 2 and so on. Groups are consecutive runs of texts, so the groups of all characters
// can point into this one array.
uint16_t g_items[kMaxTexts];
TrnCmdTextTable trncmd_text_tables[21];

}  // namespace

// Must run before the text lookups. Until then the tables are zero, so counts read 0 and entries
// null; titles work regardless, as they come straight from kRows.
void static_objects_trn_cmd_text()
{
    for (uint16_t i = 0; i < kMaxTexts; ++i) g_items[i] = i;
    // Next free entry and group; they run on across characters, while start below begins again at
    // 0 for each.
    size_t e = 0, g = 0;
    for (int32_t c = 0; c < 21; ++c) {
        if (c == 19) continue;
        const TextRow& row = kRows[c];
        TrnCmdTextTable& t = trncmd_text_tables[c];
        t.entries = &g_entries[e];
        t.entry_count = row.count;
        t.groups = &g_groups[g];
        t.group_count = row.group_count;
        // Row 0, text 2: name 15378 + 2 = 15380, notation 15378 + 116 + 2 = 15496.
        for (int32_t k = 0; k < row.count; ++k) g_entries[e++] = {row.first + k, row.first + row.count + k};
        int32_t start = 0;
        for (int32_t k = 0; k < row.group_count; ++k) {
            // Row 0, group 1: name 15378 + 232 + 1 = 15611, size 3, and start is 67 after group 0,
            // so its items are 67, 68 and 69.
            g_groups[g++] = {row.first + 2 * row.count + k, row.sizes[k], &g_items[start]};
            start += row.sizes[k];
        }
    }
    // Copies pointers, not texts, so it has to follow the loop that fills table 0.
    trncmd_text_tables[19] = trncmd_text_tables[0];
}

const TrnCmdTextTable* trncmd_text_table_of(int32_t chara_id)
{
    return chara_id >= 0 && chara_id <= 20 ? &trncmd_text_tables[chara_id] : nullptr;
}

int32_t get_trncmd_title_id(int32_t chara_id) { return chara_id >= 0 && chara_id <= 20 ? kRows[chara_id].title : -1; }

namespace {
int32_t text_chara(int32_t player)
{
    if (!trncmd_chara_map) return -1;
    auto it = trncmd_chara_map->find(player);
    // -1 passes through the table and title lookups as an unknown character, so an unregistered
    // player ends up with null.
    return it == trncmd_chara_map->end() ? -1 : it->second;
}
const char* text_of(int32_t id) { return id >= 0 ? string_array_get(id) : nullptr; }
}  // namespace

const TrnCmdTextTable* get_trncmd_text_table(int32_t player) { return trncmd_text_table_of(text_chara(player)); }
const char* get_trncmd_title_of_chara(int32_t chara_id) { return text_of(get_trncmd_title_id(chara_id)); }
const char* get_trncmd_title(int32_t player) { return get_trncmd_title_of_chara(text_chara(player)); }

int32_t get_trncmd_text_count(int32_t player)
{
    const TrnCmdTextTable* t = get_trncmd_text_table(player);
    return t ? t->entry_count : 0;
}

int32_t get_trncmd_group_count(int32_t player)
{
    const TrnCmdTextTable* t = get_trncmd_text_table(player);
    return t ? t->group_count : 0;
}

const TrnCmdTextGroup* get_trncmd_group(int32_t player, int32_t g)
{
    const TrnCmdTextTable* t = get_trncmd_text_table(player);
    return t && g >= 0 && g < t->group_count ? &t->groups[g] : nullptr;
}

const char* get_trncmd_group_name(int32_t player, int32_t g)
{
    const TrnCmdTextGroup* group = get_trncmd_group(player, g);
    return group ? text_of(group->name_id) : nullptr;
}

int32_t get_trncmd_group_size(int32_t player, int32_t g)
{
    const TrnCmdTextGroup* group = get_trncmd_group(player, g);
    return group ? group->item_count : 0;
}

// Turns a position in a group into the character's text number. 0xFFFF means none and can't be a
// real item, since these stay below kMaxTexts.
uint16_t get_trncmd_group_item(int32_t player, int32_t g, int32_t m)
{
    const TrnCmdTextGroup* group = get_trncmd_group(player, g);
    return group && m >= 0 && m < group->item_count ? group->items[m] : uint16_t(0xFFFF);
}

// k is the text number within the whole character, not within a group; use get_trncmd_group_item()
// to convert.
const TrnCmdTextEntry* get_trncmd_text_entry(int32_t player, int32_t k)
{
    const TrnCmdTextTable* t = get_trncmd_text_table(player);
    return t && k >= 0 && k < t->entry_count ? &t->entries[k] : nullptr;
}

const char* get_trncmd_name(int32_t player, int32_t k)
{
    const TrnCmdTextEntry* e = get_trncmd_text_entry(player, k);
    return e ? text_of(e->name_id) : nullptr;
}

const char* get_trncmd_notation(int32_t player, int32_t k)
{
    const TrnCmdTextEntry* e = get_trncmd_text_entry(player, k);
    return e ? text_of(e->notation_id) : nullptr;
}

const char* get_trncmd_group_item_name(int32_t player, int32_t g, int32_t m)
{
    const uint16_t k = get_trncmd_group_item(player, g, m);
    return k == 0xFFFF ? nullptr : get_trncmd_name(player, k);
}

const char* get_trncmd_group_item_notation(int32_t player, int32_t g, int32_t m)
{
    const uint16_t k = get_trncmd_group_item(player, g, m);
    return k == 0xFFFF ? nullptr : get_trncmd_notation(player, k);
}
