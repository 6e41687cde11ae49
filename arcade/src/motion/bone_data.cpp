// The bone database.
#include "arcade/src/motion/bone_data.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "arcade/src/motion/data_reloc.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_string.h"
#include "port/file.h"
#include "port/module_heap.h"
#include "port/static_objects.h"
#include "sl/qel_sl_relative_ptr.h"

namespace {

// Each index goes from skeleton name to item name to a position in that skeleton's own table. The
// entries hold text pointers into the loaded file rather than copies, so they mean something only
// while g_request still holds that file.
struct BoneIndexes {
    SkeletonNameIndex blocks;
    SkeletonNameIndex object_bones;
    SkeletonNameIndex nodes;
};

// Null until create_bone_data_indexes() succeeds. A load still completes without it, but every
// name lookup then answers -1.
BoneIndexes* g_indexes = nullptr;
StaticObject<File> g_request;
// Gates all access to the file through loaded_header(). It is set only once the data is relocated,
// and cleared before the request is closed.
uint8_t g_loaded = 0;
// Counts the changes of the loaded database and its indexes (see get_bone_data_generation).
uint32_t g_generation = 0;

// Chain positions of one block: the rest position, then one per bone length.
uint64_t positions_of_type(uint8_t type) { return type == 4 ? 2 : (type >= 5 ? 3 : 1); }

// Registers everything one skeleton record reaches. Nothing is written here: the offsets are still
// file offsets, and apply() converts them later. A failure stays latched in `r`, which is why the
// caller can ignore the result.
bool walk_skeleton(DataReloc& r, uint64_t at)
{
    // Keeping the counts as plain data makes apply() refuse a file in which an offset field
    // overlaps them.
    r.keep(int64_t(at + 16), 4, 1, "object-bone count");
    r.keep(int64_t(at + 24), 4, 1, "node count");
    const int32_t bone_count = r.s32(at + 16);
    const int32_t node_count = r.s32(at + 24);
    if (bone_count < 0 || node_count < 0) return r.refuse("negative name count", at);

    // The length of the list is not stored, so only the first record is checked here and the loop
    // checks each further one.
    const int64_t blocks = r.note(at, 0, sizeof(BoneDataBlock), 1, "block list");
    if (blocks == DataReloc::kNone) return r.refuse("no block list", at);
    uint64_t positions = 0;
    // Ends at the terminator or is refused at the end of the data, so a list without a terminator
    // cannot run past the file. A bad offset is negative and skips the loop.
    for (int64_t block = blocks; block >= 0; block += sizeof(BoneDataBlock)) {
        if (!r.holds(block, sizeof(BoneDataBlock), 1, "block list")) return false;
        const uint8_t type = r.u8(uint64_t(block));
        // Only the first 8 bytes are plain data. The name at +8 is an offset that apply()
        // rewrites, so keeping all 12 would get the file refused.
        r.keep(block, 8, 1, "block record");
        if (type == kBoneBlockEnd) break;
        // Must follow the terminator test, because 0xFF is also above 6.
        if (type > 6) return r.refuse("block type", uint64_t(block));
        // The position table has no stored length either; it follows from the block types. Blocks
        // of types 0, 4 and 5 need 1 + 2 + 3 = 6 positions, or 72 bytes.
        positions += positions_of_type(type);
        r.note_text(uint64_t(block) + 8, 0, "block name");
    }
    const int64_t position_table = r.note(at + 8, 0, 12 * positions, 1, "position table");
    if (position_table >= 0) r.keep(position_table, 12 * positions, 1, "position table");
    const int64_t height = r.note(at + 12, 0, 4, 1, "height value");
    // Unlike the position and name tables, the height is mandatory: get_skeleton_height_offset()
    // reads through it without a null test.
    if (height == DataReloc::kNone) return r.refuse("no height value", at + 12);
    if (height >= 0) r.keep(height, 4, 1, "height value");

    // A zero offset gives a negative result and skips the loop, so a table may be absent even when
    // its count is not zero. Readers must test the table pointer as well as the count.
    const int64_t bones = r.note(at + 20, 0, 4 * uint64_t(bone_count), 1, "object-bone name table");
    for (int32_t j = 0; bones >= 0 && j < bone_count; ++j) r.note_text(uint64_t(bones) + 4 * j, 0, "object-bone name");
    const int64_t nodes = r.note(at + 28, 0, 4 * uint64_t(node_count), 1, "node name table");
    for (int32_t j = 0; nodes >= 0 && j < node_count; ++j) r.note_text(uint64_t(nodes) + 4 * j, 0, "node name");
    const int64_t parents = r.note(at + 32, 0, 2 * uint64_t(node_count), 1, "node parent table");
    if (parents >= 0) r.keep(parents, 2 * uint64_t(node_count), 1, "node parent table");
    return !r.failed();
}

const BoneDataHeader* loaded_header()
{
    return g_loaded ? static_cast<const BoneDataHeader*>(g_request->get_data()) : nullptr;
}

}  // namespace

// The entry is resolved in place because a relocated offset counts from its own address; a copy in
// a local variable would lead elsewhere.
const char* get_skeleton_name(int32_t index)
{
    const BoneDataHeader* header = loaded_header();
    if (!header || index < 0 || index >= header->skeleton_count) return nullptr;
    return rel_target<char>(rel_target<Unaligned<int32_t>>(header->names)[index]);
}

namespace {

// The sorted names of every skeleton, collected by `collect`(skeleton, pairs), in the order of
// the ranks of the file's names; false when the heap cannot hold the sort.
template <class Collect>
bool build_index(SkeletonNameIndex& index, const NameRanks& ranks, Collect collect)
{
    // Drops the entries of an earlier load first. The caller must already have set g_loaded, since
    // the header is used below without a null test.
    index.clear();
    const BoneDataHeader* header = loaded_header();
    for (int32_t i = 0; i < header->skeleton_count; ++i) {
        SortedNameIndex pairs;
        collect(*get_skeleton(i), pairs);
        if (!pairs.sort(ranks)) return false;
        index.add(get_skeleton_name(i), std::move(pairs));
    }
    return index.sort(ranks);
}

// Entries without a name are skipped but still counted, so the stored value is the table position:
// for {a, none, b} the pairs are a=0 and b=2.
void add_table(const Unaligned<int32_t>& table, int32_t count, SortedNameIndex& pairs)
{
    const auto* names = rel_target<Unaligned<int32_t>>(table);
    for (int32_t j = 0; names && j < count; ++j) {
        if (names[j] != 0) pairs.add(rel_target<char>(names[j]), uint32_t(j));
    }
}

// Calls `each`(name) for every name of the file the indexes hold.
template <class Each>
void each_name(Each each)
{
    const BoneDataHeader* header = loaded_header();
    const auto table = [&each](const Unaligned<int32_t>& field, int32_t count) {
        const auto* names = rel_target<Unaligned<int32_t>>(field);
        for (int32_t j = 0; names && j < count; ++j)
            if (names[j] != 0) each(rel_target<char>(names[j]));
    };
    for (int32_t i = 0; i < header->skeleton_count; ++i) {
        const BoneDataSkeleton& s = *get_skeleton(i);
        each(get_skeleton_name(i));
        table(s.object_bone_names, s.object_bone_count);
        table(s.node_names, s.node_count);
        // The walk needs no bound or null test, since relocation refuses a skeleton whose block
        // list is missing or unterminated.
        for (const BoneDataBlock* b = rel_target<BoneDataBlock>(s.blocks); b->type != kBoneBlockEnd; ++b)
            if (b->name != 0) each(rel_target<char>(b->name));
    }
}

// Builds the three indexes over the names of the file, ranked once for all of them (they may
// share their bytes: many names at one text or at its tails, in one skeleton or across them).
// False, with the bytes it would need, when the heap cannot hold them.
bool build_indexes(uint64_t* needed)
{
    // Counting first lets the pointer list be reserved once at its final size instead of growing
    // through larger and larger blocks.
    uint64_t count = 0;
    each_name([&count](const char*) { ++count; });
    std::vector<const char*> texts;
    texts.reserve(count);
    each_name([&texts](const char* name) { texts.push_back(name); });
    NameRanks ranks;
    const bool ranked = ranks.rank(texts.data(), texts.size());
    // Swapping with an empty vector gives the memory back before the indexes are built; clear()
    // would keep the capacity.
    std::vector<const char*>().swap(texts);
    if (!ranked) {
        *needed = ranks.needed();
        return false;
    }
    // The pairs of one skeleton at a time, the sort's keys of the largest table with them: the
    // walker's bound on the names keeps them inside the heap.
    *needed = count * (sizeof(SortedNamePair) + sizeof(std::pair<uint32_t, SortedNamePair>));
    // The chain stops at the first index that fails, which can leave some indexes filled and
    // others not. All three are therefore emptied below.
    const bool built =
        build_index(g_indexes->object_bones, ranks,
                    [](const BoneDataSkeleton& s, SortedNameIndex& pairs) { add_table(s.object_bone_names, s.object_bone_count, pairs); }) &&
        build_index(g_indexes->blocks, ranks,
                    [](const BoneDataSkeleton& s, SortedNameIndex& pairs) {
                        // Counts unnamed blocks too, so the value matches the position in the
                        // block list.
                        uint32_t n = 0;
                        for (const BoneDataBlock* b = rel_target<BoneDataBlock>(s.blocks); b->type != kBoneBlockEnd; ++b, ++n) {
                            if (b->name != 0) pairs.add(rel_target<char>(b->name), n);
                        }
                    }) &&
        build_index(g_indexes->nodes, ranks,
                    [](const BoneDataSkeleton& s, SortedNameIndex& pairs) { add_table(s.node_names, s.node_count, pairs); });
    if (!built) {
        g_indexes->object_bones.clear();
        g_indexes->blocks.clear();
        g_indexes->nodes.clear();
    }
    return built;
}

// Two binary searches: the skeleton first, then the name within it. The loaded test matters
// because releasing the database leaves the indexes filled with pointers into the closed file.
int32_t find_in(const SkeletonNameIndex* index, const char* skeleton, const char* name)
{
    if (!index || !skeleton || !name || !loaded_header()) return -1;
    auto entry = index->find(skeleton);
    if (entry == index->end()) return -1;
    auto pair = entry->names.find(name);
    return pair == entry->names.end() ? -1 : int32_t(pair->value);
}

}  // namespace

// ---- the name indexes ----

void SkeletonNameIndex::add(const char* name, SortedNameIndex names)
{
    // Appends without ordering; sort() must run before find() is used.
    entries_.push_back(SkeletonNameEntry{name, std::move(names)});
}

bool SkeletonNameIndex::sort(const NameRanks& ranks)
{
    return sort_by_rank(
        entries_, ranks, [](const SkeletonNameEntry& e) { return e.skeleton_name; },
        [](auto begin, auto end, auto less) { std::sort(begin, end, less); });
}

SkeletonNameIndex::const_iterator SkeletonNameIndex::find(const char* name) const
{
    // This binary search relies on the rank order used by sort() agreeing with
    // FixedCharPtr::compare.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), name, [](const SkeletonNameEntry& e, const char* key) {
        return prj::FixedCharPtr::compare(e.skeleton_name, key) < 0;
    });
    // lower_bound gives only the place where the name would stand, so the entry found must still
    // be compared for equality.
    if (it == entries_.end() || prj::FixedCharPtr::compare(it->skeleton_name, name) != 0) return entries_.end();
    return it;
}

// Calling it again keeps the existing indexes. They are filled only during a load, so indexes
// created after the database is ready stay empty until the next one.
void create_bone_data_indexes()
{
    if (!g_indexes) g_indexes = new (std::nothrow) BoneIndexes;
    ++g_generation;
}

void destroy_bone_data_indexes()
{
    delete g_indexes;
    g_indexes = nullptr;
    ++g_generation;
}

// Must run before any function that uses g_request.
void static_objects_bone_data() { g_request.construct(); }

void static_objects_release_bone_data()
{
    g_loaded = 0;
    ++g_generation;
    g_request->close(true);
}

uint32_t get_bone_data_generation() { return g_generation; }

// ---- loading ----

void init_bone_data_state()
{
    // Resets only the flag and the generation; the request itself is left as it is.
    g_loaded = 0;
    ++g_generation;
}

bool request_load_bone_data()
{
    char path[128];
    prj::strlcpy(path, "./rom/", sizeof(path));
    prj::strlcat(path, "bone_data.bin", sizeof(path));
    // Cleared before the old data goes, so the accessors answer null or zero until
    // check_bone_data_loaded() accepts the new file.
    g_loaded = 0;
    ++g_generation;
    // Whatever the request held before goes; the indexes are built again once it is ready.
    g_request->close(true);
    g_request->load_file(path, 0);
    return false;
}

// Works in two phases: the walk only collects and checks, then apply() converts every offset at
// once. Run it once per loaded buffer, because a second pass would read the converted offsets as
// file offsets.
bool relocate_bone_data(void* data, uint64_t size)
{
    DataReloc r(data, size);
    // The header starts the file; the tables, records and names may lie at any byte.
    r.allow_unaligned_fields();
    // Has to come before the version is read, as the file may be shorter than a header.
    if (!r.holds(0, sizeof(BoneDataHeader), 4, "header")) return false;
    if (r.u32(0) != kBoneDataVersion) return false;
    r.keep(0, 8, 4, "header");
    const int32_t count = r.s32(4);
    // The refusal is latched rather than returned, so the lines below still run. They clamp the
    // count to 0 because a negative one would become a huge unsigned size.
    if (count < 0) r.refuse("negative skeleton count", 4);
    const int64_t skeletons = r.note(8, 0, 4 * uint64_t(std::max(count, 0)), 1, "skeleton table");
    const int64_t names = r.note(12, 0, 4 * uint64_t(std::max(count, 0)), 1, "skeleton-name table");
    // A database with no skeletons is accepted without tables.
    if (count > 0 && (skeletons == DataReloc::kNone || names == DataReloc::kNone)) r.refuse("no skeleton table", 8);
    // The failed() test also covers a bad table offset from above, so the negative result is never
    // used as a position.
    for (int32_t i = 0; i < count && !r.failed(); ++i) {
        const int64_t skeleton = r.note(uint64_t(skeletons) + 4 * i, 0, sizeof(BoneDataSkeleton), 1, "skeleton");
        if (r.note_text(uint64_t(names) + 4 * i, 0, "skeleton name") == DataReloc::kNone) r.refuse("no skeleton name", 12);
        if (skeleton == DataReloc::kNone) r.refuse("no skeleton", uint64_t(skeletons) + 4 * i);
        if (skeleton >= 0) walk_skeleton(r, uint64_t(skeleton));
    }
    // Each offset becomes relative to its own field: a header field at byte 8 that holds 100
    // becomes 92.
    if (!r.apply()) {
        r.report("rom/bone_data.bin");
        return false;
    }
    return true;
}

// Meant to be polled after request_load_bone_data(). True covers both waiting and a refused file;
// false means the database can be used.
bool check_bone_data_loaded()
{
    if (g_loaded) return false;
    if (g_request->is_busy()) return true;
    void* data = g_request->get_data();
    if (!data) return true;
    const ModuleHeapReading reading("rom/bone_data.bin");
    if (!relocate_bone_data(data, g_request->get_size())) {
        // No skeleton can be built without it: a refused bone database is the fatal data
        // error. The request is closed, so that the refusal is reported once.
        prj::print("Illegal bone data version !!\n");
        g_request->close(true);
        file_fatal_data_error("rom/bone_data.bin", "refused: not a bone database of this version, or broken");
        return true;
    }
    // A load after a release starts from empty indexes: the old ones point into the freed file.
    uint64_t needed = 0;
    // Set before the indexes are built, because the builders read the file through loaded_header()
    // and get_skeleton(), which give null while it is 0.
    g_loaded = 1;
    if (g_indexes && !build_indexes(&needed)) {
        g_loaded = 0;
        g_request->close(true);
        file_fatal_too_large("rom/bone_data.bin", needed);
        return true;
    }
    // Raised only after the indexes are complete, so a lookup answer cached during the wait is no
    // longer taken as current.
    ++g_generation;
    return false;
}

// The indexes are not emptied here. find_in() ignores them while nothing is loaded, and the next
// load clears them before refilling.
void release_bone_data()
{
    g_loaded = 0;
    ++g_generation;
    g_request->close(true);
}

// ---- accessors ----

const BoneDataSkeleton* get_skeleton(int32_t index)
{
    const BoneDataHeader* header = loaded_header();
    if (!header || index < 0 || index >= header->skeleton_count) return nullptr;
    return rel_target<BoneDataSkeleton>(rel_target<Unaligned<int32_t>>(header->skeletons)[index]);
}

const BoneDataBlock* get_skeleton_blocks(int32_t index)
{
    const BoneDataSkeleton* s = get_skeleton(index);
    return s ? rel_target<BoneDataBlock>(s->blocks) : nullptr;
}

// Also null for a valid skeleton that has no position table.
const Unaligned<float>* get_skeleton_positions(int32_t index)
{
    const BoneDataSkeleton* s = get_skeleton(index);
    return s ? rel_target<Unaligned<float>>(s->positions) : nullptr;
}

float get_skeleton_height_offset(int32_t index)
{
    const BoneDataSkeleton* s = get_skeleton(index);
    return s ? float(*rel_target<Unaligned<float>>(s->height)) : 0.0f;
}

int32_t get_skeleton_object_bone_count(int32_t index)
{
    const BoneDataSkeleton* s = get_skeleton(index);
    return s ? int32_t(s->object_bone_count) : 0;
}

// Null is possible for a valid skeleton even when its object-bone count is above zero.
const Unaligned<int32_t>* get_skeleton_object_bone_names(int32_t index)
{
    const BoneDataSkeleton* s = get_skeleton(index);
    return s ? rel_target<Unaligned<int32_t>>(s->object_bone_names) : nullptr;
}

const Unaligned<int32_t>* get_skeleton_node_names(int32_t index)
{
    const BoneDataSkeleton* s = get_skeleton(index);
    return s ? rel_target<Unaligned<int32_t>>(s->node_names) : nullptr;
}

const Unaligned<int16_t>* get_skeleton_node_parents(int32_t index)
{
    const BoneDataSkeleton* s = get_skeleton(index);
    return s ? rel_target<Unaligned<int16_t>>(s->node_parents) : nullptr;
}

// ---- lookups ----

int32_t find_block_index_in(const char* skeleton, const char* name)
{
    return find_in(g_indexes ? &g_indexes->blocks : nullptr, skeleton, name);
}

int32_t find_bone_index_in(const char* skeleton, const char* name)
{
    return find_in(g_indexes ? &g_indexes->object_bones : nullptr, skeleton, name);
}

int32_t find_bone_index_b_in(const char* skeleton, const char* name)
{
    return find_in(g_indexes ? &g_indexes->nodes : nullptr, skeleton, name);
}

// An index out of range gives a null skeleton name, which find_in() turns into -1.
int32_t find_block_index(int32_t index, const char* name) { return find_block_index_in(get_skeleton_name(index), name); }
int32_t find_bone_index(int32_t index, const char* name) { return find_bone_index_in(get_skeleton_name(index), name); }
int32_t find_bone_index_b(int32_t index, const char* name) { return find_bone_index_b_in(get_skeleton_name(index), name); }

// The pointer stays the same across loads, while the entries behind it are replaced by each one.
// It dies with destroy_bone_data_indexes().
const SkeletonNameIndex* get_block_name_index() { return g_indexes ? &g_indexes->blocks : nullptr; }
const SkeletonNameIndex* get_object_bone_name_index() { return g_indexes ? &g_indexes->object_bones : nullptr; }
const SkeletonNameIndex* get_node_name_index() { return g_indexes ? &g_indexes->nodes : nullptr; }
