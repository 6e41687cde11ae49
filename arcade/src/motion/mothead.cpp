// The motion-header files.
#include "arcade/src/motion/mothead.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

#include "arcade/src/ctrl/mhd_comd.h"
#include "arcade/src/ctrl/mono_stm.h"
#include "arcade/src/motion/data_reloc.h"
#include "arcade/src/motion/mot_db.h"
#include "arcade/src/motion/motion_systems.h"
#include "fw/prj/prj_assert.h"
#include "sl/qel_sl_relative_ptr.h"

namespace {

using MhdFileMap = std::map<int32_t, std::unique_ptr<MhdFile>>;

MhdFileMap* g_map = nullptr;
// Motion-file ids that requests named and the database lacks, each reported once; made with the
// map.
std::vector<uint32_t>* g_illegal_file_ids = nullptr;
constexpr MhdHeader kEmptyHeader{};

constexpr float kZero = 0.000001f;
constexpr int32_t kBlockNext = 0;
constexpr int32_t kBlockFollow2 = 1;
constexpr int32_t kNextNage = 4;
constexpr int16_t kEndOfMotion = 9999;

// Bytes each header block reads from its payload, by type. Block 47 is the throw-escape record
// (8 bytes); block 58 is the motion's own push record (48 bytes), which the hits read in place;
// block 49 has 16 bytes and an optional fifth word (its reader asks mhd_payload_bytes); block 65
// is the attack sound the sound task reads.
constexpr uint8_t kBlockPayload[kMhdBlockTypes] = {
    24, 6,  20, 30, 8,  18, 6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,   // 0-20
    6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,   // 21-41
    6,  8,  16, 24, 6,  8,  16, 16, 16, 12, 10, 8,  2,  16, 10, 16, 48, 2,  40, 0,  8,   // 42-62
    12, 4,  10, 4,  2,  28, 4,  4,  4,  12, 9,  4,  2,  20, 20, 20, 20, 8,  24, 4,  8,   // 63-83
};

// Bytes each frame command reads from its payload, by type (48 applies block 58).
constexpr uint8_t kFrameCmdPayload[kMhdFrameCmdCount] = {
    4,  4,  2,  4,  4,  0, 0, 14, 6, 2, 2,  2,  8, 16, 1, 3, 3, 28, 28, 9,   // 0-19
    16, 8,  8,  8,  8,  16, 1, 2,  2, 56, 0, 0, 16, 24, 34, 34,              // 20-35
    8,  18, 6,  6,  6,  6,  6, 6,  6, 6,  6,                                 // 36-46: blocks 4-14
    10, 48, 0,  12, 13, 2,  20, 16,                                          // 47-54
};

MhdFile* find_file(int32_t file_id)
{
    if (!g_map) return nullptr;
    auto it = g_map->find(file_id);
    return it == g_map->end() ? nullptr : it->second.get();
}

// The header of motion `motion_id` in a loaded motion table, or null.
const MhdHeader* header_in(const MhdMotionTable* table, uint32_t motion_id)
{
    if (!table || motion_id < table->first || motion_id > table->last) return nullptr;
    const auto* index = rel_target<Unaligned<int32_t>>(table->index);
    if (!index) return nullptr;
    return rel_target<MhdHeader>(index[motion_id - table->first]);
}

const MhdBlockItem* first_block(const MhdHeader* header, int32_t type, bool with_payload)
{
    for (const MhdBlockItem* item = mhd_header_blocks(header); item && item->type >= 0; ++item) {
        if (item->type == type && (!with_payload || item->payload != 0)) return item;
    }
    return nullptr;
}

int16_t read_s16(const void* payload, size_t at)
{
    int16_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(payload) + at, 2);
    return value;
}

// A list entry whose payload runs past the end of the file: it is disabled once the file has
// been converted, where no other record reads its type word.
constexpr int32_t kDisabledType = INT32_MAX;

struct ShortEntry {
    uint64_t at;
    uint64_t owner;
    int32_t type;  // as the file gives it, for the line
};

// The owner of an entry of a list of `entry_size` bytes at `at`: the record that alone may change
// its type word.
uint64_t entry_owner(uint64_t at, uint64_t entry_size) { return at * 16 + entry_size; }

// Checks a list of entries of `entry_size` bytes whose type word comes first and whose payload
// offset lies at `payload_at`; ends at a negative type. The loader converts nothing inside a
// payload, so a payload only has to lie inside the file; one shorter than its reader uses
// disables its own entry (noted in `short_entries`), not the file, unless the entry's type word
// is also kept by another record.
void walk_list(DataReloc& r, int64_t list, uint64_t base, uint64_t entry_size, uint64_t payload_at,
               uint32_t (*payload_size)(int32_t), const char* what, std::vector<ShortEntry>* short_entries)
{
    for (int64_t at = list; at >= 0 && !r.failed(); at += int64_t(entry_size)) {
        if (!r.holds(at, entry_size, 1, what)) return;
        const uint64_t owner = entry_owner(uint64_t(at), entry_size);
        r.keep(at, payload_at, 1, what, owner);
        const int32_t type = r.s32(uint64_t(at));
        if (type < 0) return;
        const int64_t payload = r.note(uint64_t(at) + payload_at, base, 0, 1, "payload");
        if (payload >= 0 && r.size() - uint64_t(payload) < payload_size(type))
            short_entries->push_back(ShortEntry{uint64_t(at), owner, type});
    }
}

bool walk_file(DataReloc& r, std::vector<ShortEntry>* short_entries)
{
    // The file header is aligned; everything the motion table reaches may lie at any byte.
    r.allow_unaligned_fields();
    if (!r.holds(0, sizeof(MhdFileHeader), 4, "header")) return false;
    const int64_t table = r.note(4, 0, sizeof(MhdMotionTable), 1, "motion table");
    // The script module is run by the controller's machines as it lies: its code and data must
    // lie inside the file behind it and its entry and instructions be ones the machine runs, or
    // the fighter it belongs to would not fight. Its header, code and data are kept as checked:
    // a list entry over them is one that shares its bytes with other data.
    const int64_t script = r.note(8, 0, sizeof(ScriptImage), 4, "script module");
    if (script >= 0) {
        const auto* image = reinterpret_cast<const ScriptImage*>(r.data() + script);
        if (!script_image_runnable(image, r.size() - uint64_t(script)))
            return r.refuse("script module", uint64_t(script));
        r.keep(script, sizeof(ScriptImage), 4, "script module");
        r.keep(script + image->code_offset, 8 * uint64_t(image->code_count), 1, "script module");
        r.keep(script + image->data_offset, uint64_t(image->data_size), 1, "script module");
    }
    if (table < 0) return !r.failed();
    const uint64_t t = uint64_t(table);
    r.keep(table + 4, 8, 1, "motion table");
    const uint32_t first = r.u32(t + 4);
    const uint32_t last = r.u32(t + 8);
    if (last < first) return r.refuse("header index with last < first", t + 4);
    const uint64_t count = uint64_t(last) - first + 1;
    const int64_t index = r.note(t + 12, t, 4 * count, 1, "header index");
    // Headers and lists that several motions share are walked once.
    std::unordered_set<uint64_t> walked;
    auto first_walk = [&](int64_t at, uint64_t kind) { return at >= 0 && walked.insert(uint64_t(at) * 4 + kind).second; };
    for (uint64_t i = 0; index >= 0 && i < count && !r.failed(); ++i) {
        const int64_t header = r.note(uint64_t(index) + 4 * i, t, sizeof(MhdHeader), 1, "motion header");
        if (!first_walk(header, 0)) continue;
        const uint64_t h = uint64_t(header);
        r.keep(header, 20, 1, "motion header");
        const int64_t blocks = r.note(h + 20, t, sizeof(MhdBlockItem), 1, "block list");
        if (first_walk(blocks, 1))
            walk_list(r, blocks, t, sizeof(MhdBlockItem), 4, mhd_block_payload_size, "block list", short_entries);
        const int64_t frames = r.note(h + 24, t, sizeof(MhdFrameItem), 1, "frame-command list");
        if (first_walk(frames, 2))
            walk_list(r, frames, t, sizeof(MhdFrameItem), 8, mhd_frame_cmd_payload_size, "frame-command list",
                      short_entries);
        const int64_t commands = r.note(h + 28, t, 4, 1, "command list");
        if (!first_walk(commands, 3)) continue;
        for (int64_t at = commands; !r.failed(); at += 4) {
            if (!r.holds(at, 4, 1, "command list")) break;
            if (r.s32(uint64_t(at)) == 0) {
                r.keep(at, 4, 1, "command list");
                break;
            }
            const int64_t record = r.note(uint64_t(at), t, sizeof(MhdComd), 1, "command record");
            if (record >= 0) r.keep(record, sizeof(MhdComd), 1, "command record");
        }
    }
    return !r.failed();
}

}  // namespace

uint32_t mhd_block_payload_size(int32_t type)
{
    return type >= 0 && type < kMhdBlockTypes ? kBlockPayload[type] : 0;
}

uint32_t mhd_frame_cmd_payload_size(int32_t type)
{
    return type >= 0 && type < kMhdFrameCmdCount ? kFrameCmdPayload[type] : 0;
}

const void* mhd_block_item_payload(const MhdBlockItem* item) { return rel_target<void>(item->payload); }

const MhdBlockItem* mhd_header_blocks(const MhdHeader* header) { return header ? rel_target<MhdBlockItem>(header->blocks) : nullptr; }
const MhdFrameItem* mhd_header_frames(const MhdHeader* header) { return header ? rel_target<MhdFrameItem>(header->frames) : nullptr; }
const Unaligned<int32_t>* mhd_header_commands(const MhdHeader* header)
{
    return header ? rel_target<Unaligned<int32_t>>(header->commands) : nullptr;
}

// ---- one file ----

MhdFile::~MhdFile() { close(); }

void MhdFile::close()
{
    mot_table = nullptr;
    script = nullptr;
    script_size = 0;
    file_id = -1;
    file.close(true);
    ref_count = 0;
    checked = 0;
}

void MhdFile::relocate(void* user, void* data)
{
    auto* self = static_cast<MhdFile*>(user);
    const uint64_t size = self->file.get_size();
    if (!relocate_mhd_data(data, size, self->path.c_str())) {
        file_fatal_data_error(self->path.c_str() + 2, "refused: broken motion headers");
        return;
    }
    const auto* header = static_cast<const MhdFileHeader*>(data);
    self->mot_table = rel_target<MhdMotionTable>(header->mot_table);
    self->script = rel_target<ScriptImage>(header->script);
    self->script_size = self->script ? size - uint64_t(reinterpret_cast<const uint8_t*>(self->script) -
                                                       static_cast<const uint8_t*>(data))
                                     : 0;
}

bool relocate_mhd_data(void* data, uint64_t size, const char* name)
{
    DataReloc r(data, size);
    std::vector<ShortEntry> short_entries;
    const bool walked = walk_file(r, &short_entries);
    // The entry keeps its place in its list (which goes on behind it) under a type that no
    // handler and no search knows. A list that two headers share is reported once.
    if (walked) {
        std::sort(short_entries.begin(), short_entries.end(),
                  [](const ShortEntry& a, const ShortEntry& b) { return a.at < b.at; });
        for (const ShortEntry& e : short_entries) r.note_write(e.at, kDisabledType, e.owner);
    }
    if (!walked || !r.apply()) {
        r.report(name);
        return false;
    }
    // One line a file: the first entry skipped, and how many more.
    if (short_entries.empty()) return true;
    uint64_t more = 0;
    for (size_t i = 1; i < short_entries.size(); ++i)
        if (short_entries[i].at != short_entries[i - 1].at) ++more;
    const ShortEntry& first = short_entries.front();
    if (more == 0)
        prj::print("%s: the payload of type %d at 0x%llx runs past the end of the file; the entry is skipped\n", name,
                   first.type, static_cast<unsigned long long>(first.at));
    else
        prj::print("%s: the payload of type %d at 0x%llx and %llu more run past the end of the file; the entries are "
                   "skipped\n",
                   name, first.type, static_cast<unsigned long long>(first.at), static_cast<unsigned long long>(more));
    return true;
}

uint64_t mhd_payload_bytes(const void* payload)
{
    if (!g_map || !payload) return 0;
    const auto at = reinterpret_cast<uintptr_t>(payload);
    for (const auto& [id, entry] : *g_map) {
        const auto begin = reinterpret_cast<uintptr_t>(entry->file.get_data());
        const uint64_t size = entry->file.get_size();
        if (entry->mot_table && begin && at >= begin && at - begin <= size) return size - (at - begin);
    }
    return 0;
}

void MhdFile::check()
{
    const MhdMotionTable* table = mot_table;
    // Without a header index no motion has a header (and first..last may span any range).
    if (!table || table->index == 0) return;
    for (uint64_t m = table->first; m <= table->last; ++m) {
        const MhdHeader* header = header_in(table, uint32_t(m));
        if (!header) continue;
        const MhdBlockItem* follow = first_block(header, kBlockFollow2, false);
        const void* follow2 = follow ? mhd_block_item_payload(follow) : nullptr;
        const char* name = get_mot_name(uint32_t(m));
        const float length = get_mot_frame_count(uint32_t(m));
        if (!name) {
            prj::print("mothead data error(mot_id:%d)\n", int32_t(m));
            return;
        }
        const MhdBlockItem* next = first_block(header, kBlockNext, true);
        float p2 = 0.0f;
        if (follow2) {
            const float p0 = read_s16(follow2, 0);
            const float p1 = read_s16(follow2, 2);
            p2 = read_s16(follow2, 4);
            const bool excused = next && std::fabs(p1 - p2) <= kZero && std::fabs(length - p2) <= kZero;
            if ((length <= p0 || length <= p1 || length <= p2) && !excused)
                prj::print("%s length %5.2f <= follow2 (%5.2f,%5.2f,%5.2f)\n", name, double(length), double(p0),
                           double(p1), double(p2));
        }
        const float last_frame = length - 1.0f;
        const float limit = follow2 && p2 >= 0.0f ? p2 : last_frame;
        for (const Unaligned<int32_t>* c = mhd_header_commands(header); c && *c != 0; ++c) {
            const int16_t cm_start = rel_target<MhdComd>(*c)->cm_start;
            if (cm_start == kEndOfMotion) {
                if (last_frame > limit)
                    prj::print("%s cm_start frame error %d(%5.2f)\n", name, int32_t(kEndOfMotion), double(limit));
            } else if (float(cm_start) > limit) {
                prj::print("%s cm_start frame error %d(%5.2f)\n", name, int32_t(cm_start), double(limit));
            }
        }
        if (next) {
            const void* payload = mhd_block_item_payload(next);
            const uint16_t kind = uint16_t(read_s16(payload, 0));
            uint32_t next_motion;
            std::memcpy(&next_motion, static_cast<const uint8_t*>(payload) + 4, 4);
            const MhdHeader* next_header = get_mot_head(next_motion);
            const bool throw_block = first_block(next_header, 45, false) || first_block(next_header, 46, false);
            if (kind == kNextNage && !throw_block) prj::print("%s mh_next NEXT_NAGE error\n", name);
            if (kind != kNextNage && throw_block) prj::print("%s mh_next NEXT_NAGE need\n", name);
        }
    }
}

// ---- the map ----

void create_mhd_file_map()
{
    if (!g_map) g_map = new (std::nothrow) MhdFileMap;
    if (!g_illegal_file_ids) g_illegal_file_ids = new (std::nothrow) std::vector<uint32_t>;
}

void destroy_mhd_file_map()
{
    delete g_map;
    g_map = nullptr;
    delete g_illegal_file_ids;
    g_illegal_file_ids = nullptr;
}

void request_load_mhd_file(int32_t file_id)
{
    const char* name = get_mot_file_name(uint32_t(file_id));
    if (!name) {
        // A fighter asks for its files each time it is loaded: the trap comes once per id.
        if (!g_illegal_file_ids || first_report(*g_illegal_file_ids, uint32_t(file_id)))
            prj_trap("request_load_mhd_file(): illegal file_id(%d).\n", file_id);
        return;
    }
    if (!g_map) return;
    std::unique_ptr<MhdFile>& slot = (*g_map)[file_id];
    if (!slot) slot = std::make_unique<MhdFile>();
    MhdFile& entry = *slot;
    if (entry.ref_count <= 0) {
        entry.file_id = file_id;
        entry.path = std::string("./rom/rob/mothead_") + name + ".bin";
        if (mot_db_named_file_exists(entry.path.c_str() + 2)) {
            entry.file.load_file(entry.path.c_str(), 0);
            entry.file.set_callback(kFileCallbackFinished, &MhdFile::relocate, &entry);
        }
    }
    ++entry.ref_count;
}

void release_mhd_file(int32_t file_id)
{
    MhdFile* entry = find_file(file_id);
    if (!entry) return;
    if (--entry->ref_count > 0) return;
    // The last release frees the data; a release without a request only drops the entry.
    g_map->erase(file_id);
}

bool is_mhd_file_busy(int32_t file_id)
{
    const MhdFile* entry = find_file(file_id);
    return entry && entry->file.is_busy();
}

bool is_any_mhd_file_busy()
{
    if (!g_map) return false;
    for (const auto& [id, entry] : *g_map) {
        if (entry->file.is_busy()) return true;
    }
    return false;
}

void check_mhd_files()
{
    if (!g_map) return;
    for (auto& [id, entry] : *g_map) {
        if (entry->checked || !entry->mot_table) continue;
        entry->check();
        entry->checked = 1;
    }
}

void reload_mhd_files()
{
    if (!g_map) return;
    for (auto& [id, entry] : *g_map) {
        if (entry->file.is_busy() || entry->file_id < 0) continue;
        // The data goes with the request: nothing may keep pointing into it.
        entry->mot_table = nullptr;
        entry->script = nullptr;
        entry->script_size = 0;
        entry->file.close(true);
        entry->file.load_file(entry->path.c_str(), 0);
        entry->file.set_callback(kFileCallbackFinished, &MhdFile::relocate, entry.get());
    }
}

// ---- lookups ----

const MhdHeader* get_mot_head(uint32_t motion_id)
{
    const MhdFile* entry = find_file(int32_t(get_mot_file_id(motion_id)));
    const MhdHeader* header = entry ? header_in(entry->mot_table, motion_id) : nullptr;
    return header ? header : &kEmptyHeader;
}

const void* find_mot_head_entry(uint32_t motion_id, int32_t list, int32_t type)
{
    const MhdHeader* header = get_mot_head(motion_id);
    if (list == 1) {
        for (const MhdFrameItem* item = mhd_header_frames(header); item && item->type >= 0; ++item) {
            if (item->type == type) return mhd_frame_item_payload(item);
        }
        return nullptr;
    }
    const MhdBlockItem* item = first_block(header, type, false);
    return item ? mhd_block_item_payload(item) : nullptr;
}

int32_t find_mot_head_frame(uint32_t motion_id, int32_t type)
{
    for (const MhdFrameItem* item = mhd_header_frames(get_mot_head(motion_id)); item && item->type >= 0; ++item) {
        if (item->type == type) return item->frame;
    }
    return -1;
}

const ScriptImage* get_mhd_file_data(int32_t file_id)
{
    const MhdFile* entry = find_file(file_id);
    return entry ? entry->script : nullptr;
}

uint64_t get_mhd_file_script_size(int32_t file_id)
{
    const MhdFile* entry = find_file(file_id);
    return entry ? entry->script_size : 0;
}

const std::map<int32_t, std::unique_ptr<MhdFile>>* get_mhd_file_map() { return g_map; }

// The frame-command table is constant data, complete before any code runs; the files and the
// map are made by the start-up list.
void static_objects_mothead() {}
