// The fighters' common motion table and hit-reaction table.
#include "arcade/src/rob/rob_mot_tbl.h"

#include <cstring>
#include <map>

#include "arcade/src/motion/data_reloc.h"
#include "arcade/src/rob/rob_systems.h"
#include "arcade/src/rob/rob_yarare.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_round.h"
#include "port/farc.h"
#include "port/file.h"
#include "port/module_heap.h"
#include "port/static_objects.h"

namespace {

constexpr const char* kPath = "./rom/rob/rob_mot_tbl.bin";
constexpr const char* kCmnMember = "rob_cmn_mottbl.bin";
constexpr const char* kYarareMember = "yarare.bin";
// The members as the lines about them name them: the archive as it lies under the root, then
// the member, the way the file layer names a member.
constexpr const char* kCmnNamed = "rom/rob/rob_mot_tbl.bin:rob_cmn_mottbl.bin";
constexpr const char* kYarareNamed = "rom/rob/rob_mot_tbl.bin:yarare.bin";
constexpr uint64_t kDeflateMaxRatio = 1032;

struct RobMotTbl {
    File file;
    RobMotTables tables;
};

StaticObject<RobMotTbl> g_tbl;

// Copies a member of the archive into words; false when the member is absent or unreadable.
// `named`: the member as its lines name it.
bool copy_member(const FarcList& list, const char* name, const char* named, std::vector<uint32_t>* out,
                 uint64_t* size)
{
    // Every refusal names the member: the table it would have held goes absent.
    auto refuse = [named](const char* why) {
        prj::print("%s: broken data, %s\n", named, why);
        return false;
    };
    const int64_t index = list.find(name);
    if (index < 0) return refuse("not in the archive");
    const FarcEntry* entry = list.get_entry(index);
    const uint64_t bytes = entry->original_size != 0 ? entry->original_size : entry->size;
    if (bytes == 0) return refuse("empty member");
    // The sizes come from the file: the member must lie in the image, and a packed member
    // cannot inflate beyond deflate's largest ratio. Nothing is allocated for a size the
    // member cannot have.
    if (uint64_t(entry->offset) + entry->size > list.image_size) return refuse("member outside the archive");
    if (entry->original_size != 0 && entry->original_size > uint64_t(entry->size) * kDeflateMaxRatio + 64)
        return refuse("member sizes do not fit together");
    // A member inside that bound can still be far larger than the module heap holds.
    const uint64_t words = (bytes + 3) / 4;
    if (!module_heap_can_give(4 * words)) return refuse(too_large_for_module_heap(4 * words).c_str());
    out->assign(size_t(words), 0);
    if (!list.read_entry(out->data(), bytes, index)) {
        out->clear();
        return refuse("member cannot be read");
    }
    *size = bytes;
    return true;
}

void on_loaded(void*, void* data)
{
    RobMotTbl& tbl = g_tbl.get();
    rob_mot_tbl_install(data, tbl.file.get_size());
    // Without its common motions and hit reactions a fighter neither moves nor reacts: a file
    // that does not give both tables ends the run, named, as a missing one does.
    if (!tbl.tables.cmn || !tbl.tables.yarare) file_fatal_data_error(kPath + 2, "refused: broken motion tables");
}

// A stance list walked for one character; characters that share it walk only the stances
// that no earlier character reached. A list is a node of its own: the room for the nodes is
// asked of the heap as they grow.
struct WalkedLists {
    std::map<int64_t, uint32_t> done;
    MapRoom room;
};

void walk_chara(DataReloc& r, uint64_t at, uint32_t kinds, WalkedLists& walked)
{
    if (!r.holds(int64_t(at), sizeof(CmnMotChara), 4, "character")) return;
    const uint32_t count = r.u32(at + 4);
    r.keep(int64_t(at + 4), 4, 4, "stance count");
    const int64_t list = r.note(at, 0, 4 * uint64_t(count), 4, "stance list");
    if (list < 0) {
        if (list == DataReloc::kNone && count != 0) r.refuse("stance count without a list", at);
        return;
    }
    if (!walked.room.before_insert(r, walked.done.size(), at)) return;
    uint32_t& done = walked.done[list];
    for (uint32_t s = done; s < count && !r.failed(); ++s) {
        const int64_t row = r.note(uint64_t(list) + 4 * uint64_t(s), 0, 4 * uint64_t(kinds), 4, "row");
        if (row >= 0) r.keep(row, 4 * uint64_t(kinds), 4, "row");
    }
    if (count > done) done = count;
}

}  // namespace

void static_objects_rob_mot_tbl() { g_tbl.construct(); }

void static_objects_release_rob_mot_tbl()
{
    if (g_tbl.built()) release_rob_mot_tbl();
}

bool relocate_cmn_mottbl(void* data, uint64_t size)
{
    DataReloc r(data, size);
    if (!r.keep(0, 8, 4, "header")) {
        r.report(kCmnNamed);
        return false;
    }
    const uint32_t count = r.u32(0);
    const uint32_t kinds = r.u32(4);
    const int64_t charas = r.note(8, 0, sizeof(CmnMotChara) * uint64_t(count), 4, "character table");
    if (charas == DataReloc::kNone && count != 0) r.refuse("character count without a table", 8);
    WalkedLists walked;
    for (uint32_t c = 0; charas >= 0 && c < count && !r.failed(); ++c)
        walk_chara(r, uint64_t(charas) + sizeof(CmnMotChara) * c, kinds, walked);
    if (r.apply()) return true;
    r.report(kCmnNamed);
    return false;
}

bool relocate_yarare(void* data, uint64_t size, std::vector<uint32_t>* pair_counts)
{
    DataReloc r(data, size);
    if (!r.holds(0, sizeof(YarareHeader), 4, "header")) {
        r.report(kYarareNamed);
        return false;
    }
    r.keep(0, 4, 4, "type count");
    r.keep(8, 4, 4, "variant count");
    const uint32_t types = r.u32(0);
    const uint32_t variants = r.u32(8);
    const int64_t type_table = r.note(4, 0, 4 * uint64_t(types), 4, "type table");
    if (type_table == DataReloc::kNone && types != 0) r.refuse("type count without a table", 4);
    for (uint32_t t = 0; type_table >= 0 && t < types && !r.failed(); ++t) {
        const int64_t type = r.note(uint64_t(type_table) + 4 * t, 0, sizeof(YarareType), 4, "type");
        if (type < 0) continue;
        r.keep(type + 4, 4, 4, "type value");
        r.note(uint64_t(type), 0, 4 * kYarareRecordWords, 4, "reaction record");
    }
    const int64_t variant_table = r.note(12, 0, 4 * uint64_t(variants), 4, "variant table");
    if (variant_table == DataReloc::kNone && variants != 0) r.refuse("variant count without a table", 12);
    // One pair count for each variant (the table lies in the member).
    std::vector<uint32_t> counts;
    if (variant_table >= 0 && r.heap_gives(4 * uint64_t(variants), 12)) counts.reserve(variants);
    for (uint32_t v = 0; variant_table >= 0 && v < variants && !r.failed(); ++v) {
        const int64_t list = r.note(uint64_t(variant_table) + 4 * v, 0, sizeof(YararePair), 4, "variant list");
        if (list < 0) {
            counts.push_back(0);
            continue;
        }
        // The first pair is always read; the list goes on while the next pair holds a record
        // and a threshold that is not negative, and ends at the member's end at the latest.
        uint64_t at = uint64_t(list);
        uint32_t n = 0;
        for (;;) {
            r.keep(int64_t(at), 4, 4, "threshold");
            r.note(at + 4, 0, 4 * kYarareRecordWords, 4, "reaction record");
            ++n;
            at += sizeof(YararePair);
            if (at + sizeof(YararePair) > size || r.failed()) break;
            if (r.s32(at + 4) == 0 || r.s32(at) < 0) break;
        }
        counts.push_back(n);
    }
    if (!r.apply()) {
        r.report(kYarareNamed);
        return false;
    }
    if (pair_counts) pair_counts->swap(counts);
    return true;
}

int32_t cmn_mottbl_kamae_count(const CmnMotTbl* table, int32_t chara)
{
    if (!table || chara < 0 || uint32_t(chara) >= table->chara_count) return 0;
    const CmnMotChara& c = rel_target<CmnMotChara>(table->charas)[chara];
    return int32_t(c.stance_count);
}

int32_t cmn_mottbl_motion(const CmnMotTbl* table, int32_t chara, int32_t stance, int32_t kind)
{
    if (!table || chara < 0 || uint32_t(chara) >= table->chara_count) return -1;
    if (kind < 0 || uint32_t(kind) >= table->kinds) return -1;
    const CmnMotChara& c = rel_target<CmnMotChara>(table->charas)[chara];
    if (uint32_t(stance) >= c.stance_count) return -1;
    const int32_t* rows = rel_target<int32_t>(c.stances);
    const int32_t* row = rel_target<int32_t>(rows[stance]);
    return row ? row[kind] : -1;
}

const YarareType* yarare_type_of(const YarareHeader* table, int32_t type)
{
    if (!table || uint32_t(type) >= kYarareTypeLimit || uint32_t(type) >= table->type_count) return nullptr;
    return rel_target<YarareType>(rel_target<int32_t>(table->types)[type]);
}

const int32_t* yarare_entry_of(const YarareHeader* table, int32_t type, int32_t sub_index)
{
    if (sub_index != 0) return nullptr;
    const YarareType* record = yarare_type_of(table, type);
    return record ? rel_target<int32_t>(record->record) : nullptr;
}

const int32_t* yarare_variant_of(const YarareHeader* table, const std::vector<uint32_t>& pair_counts,
                                 const int32_t* variants, int32_t situation, float value)
{
    if (!variants || uint32_t(situation) >= uint32_t(kYarareSituations)) return nullptr;
    const int32_t variant = variants[situation];
    const bool takes_value = situation == 0 || situation == 1 || (situation >= 4 && situation <= 9);
    const int32_t a = takes_value && value > 0.0f ? prj::truncate_to_int32(value) : -1;
    if (!table || uint32_t(variant) >= table->variant_count || uint32_t(variant) >= pair_counts.size())
        return nullptr;
    const YararePair* pairs = rel_target<YararePair>(rel_target<int32_t>(table->variants)[variant]);
    const int32_t* chosen = nullptr;
    for (uint32_t i = 0; pairs && i < pair_counts[size_t(variant)]; ++i) {
        const YararePair& pair = pairs[i];
        if (pair.record != 0 && (!chosen || (pair.threshold > 0 && a > 0 && pair.threshold <= a)))
            chosen = rel_target<int32_t>(pair.record);
    }
    return chosen;
}

void rob_mot_tbl_install(const void* image, uint64_t size)
{
    rob_mot_tbl_read(image, size, &g_tbl.get().tables);
}

void RobMotTables::forget()
{
    cmn = nullptr;
    yarare = nullptr;
    std::vector<uint32_t>().swap(cmn_bytes);
    std::vector<uint32_t>().swap(yarare_bytes);
    std::vector<uint32_t>().swap(pair_counts);
}

void rob_mot_tbl_read(const void* image, uint64_t size, RobMotTables* out)
{
    out->forget();
    FarcList list;
    if (!list.parse(image, size)) {
        prj::print("%s: broken data, not an archive that fits the file\n", kPath + 2);
        return;
    }
    uint64_t bytes = 0;
    // Each member is copied out of the archive into storage of its own: it is relocated in
    // place, which needs aligned memory that the archive's layout does not promise.
    if (copy_member(list, kCmnMember, kCmnNamed, &out->cmn_bytes, &bytes) &&
        relocate_cmn_mottbl(out->cmn_bytes.data(), bytes)) {
        out->cmn = reinterpret_cast<const CmnMotTbl*>(out->cmn_bytes.data());
        if (copy_member(list, kYarareMember, kYarareNamed, &out->yarare_bytes, &bytes) &&
            relocate_yarare(out->yarare_bytes.data(), bytes, &out->pair_counts))
            out->yarare = reinterpret_cast<const YarareHeader*>(out->yarare_bytes.data());
    }
    if (!out->cmn) std::vector<uint32_t>().swap(out->cmn_bytes);
    if (!out->yarare) std::vector<uint32_t>().swap(out->yarare_bytes);
    list.clear();
}

void request_load_rob_mot_tbl()
{
    RobMotTbl& tbl = g_tbl.get();
    tbl.tables.forget();
    tbl.file.close(true);
    // Asking the file layer for a missing file would stop it for every later request: a
    // missing file leaves both tables absent, which no fighter can do without.
    if (!file_exists(kPath)) {
        file_report_missing(kPath);
        return;
    }
    if (!tbl.file.load_file(kPath, 0)) return;
    tbl.file.set_callback(kFileCallbackFinished, &on_loaded, nullptr);
}

bool is_rob_mot_tbl_loading() { return g_tbl.get().file.is_busy(); }

void release_rob_mot_tbl()
{
    RobMotTbl& tbl = g_tbl.get();
    tbl.tables.forget();
    tbl.file.close(true);
}

int32_t get_cmn_motion(int32_t chara, int32_t stance, int32_t kind)
{
    return cmn_mottbl_motion(g_tbl.get().tables.cmn, chara, stance, kind);
}

int32_t get_cmn_kamae_count(int32_t chara) { return cmn_mottbl_kamae_count(g_tbl.get().tables.cmn, chara); }

const int32_t* get_yarare_entry(int32_t type, int32_t sub_index)
{
    return yarare_entry_of(g_tbl.get().tables.yarare, type, sub_index);
}

const YarareType* get_yarare_type(int32_t type) { return yarare_type_of(g_tbl.get().tables.yarare, type); }

const int32_t* select_yarare_variant(const int32_t* variants, int32_t situation, float value)
{
    const RobMotTables& t = g_tbl.get().tables;
    return yarare_variant_of(t.yarare, t.pair_counts, variants, situation, value);
}
