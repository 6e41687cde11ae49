// The bone database "bone_data.bin": every skeleton the motion system can build, with its
// block list, rest positions, height value and the names of its blocks, object bones and nodes.
// Loaded asynchronously at boot, checked and relocated in place, indexed by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "arcade/src/motion/data_reloc.h"
#include "arcade/src/motion/sorted_name_index.h"

constexpr uint32_t kBoneDataVersion = 0x05041822;

// Header (16 bytes). Offsets are from the start of the file on disk and self-relative after
// loading.
struct BoneDataHeader {
    uint32_t version;
    int32_t skeleton_count;
    int32_t skeletons;  // skeleton_count offsets to skeleton records
    int32_t names;      // skeleton_count offsets to skeleton names
};
static_assert(sizeof(BoneDataHeader) == 16);

// One skeleton (36 bytes). The skeleton records and everything they reach may lie at any byte.
struct BoneDataSkeleton {
    Unaligned<int32_t> blocks;  // the block list, ended by a record of type 0xFF
    Unaligned<int32_t> reserved;
    Unaligned<int32_t> positions;  // three floats per chain position
    Unaligned<int32_t> height;     // one float
    Unaligned<int32_t> object_bone_count;
    Unaligned<int32_t> object_bone_names;
    Unaligned<int32_t> node_count;
    Unaligned<int32_t> node_names;
    Unaligned<int32_t> node_parents;  // one signed 16-bit parent per node
};
static_assert(sizeof(BoneDataSkeleton) == 36);
static_assert(offsetof(BoneDataSkeleton, node_parents) == 32);

// One record of a block list (12 bytes).
struct BoneDataBlock {
    uint8_t type;  // 0 to 6; 0xFF ends the list
    uint8_t has_parent;
    uint8_t parent;
    uint8_t target;
    uint8_t mirror;  // 255: the block is its own counterpart
    uint8_t code_driven;
    uint8_t reserved[2];
    Unaligned<int32_t> name;
};
static_assert(sizeof(BoneDataBlock) == 12);
static_assert(offsetof(BoneDataBlock, name) == 8);

constexpr uint8_t kBoneBlockEnd = 0xFF;

// The names of every skeleton, one sorted index per skeleton, sorted by skeleton name.
struct SkeletonNameEntry {
    const char* skeleton_name;
    SortedNameIndex names;
};

class SkeletonNameIndex {
public:
    using const_iterator = std::vector<SkeletonNameEntry>::const_iterator;

    void add(const char* skeleton_name, SortedNameIndex names);
    // By skeleton name, in the order of their ranks; false when the heap cannot hold the sort.
    bool sort(const NameRanks& ranks);
    void clear() { entries_.clear(); }
    // The first entry of that skeleton name, or end().
    const_iterator find(const char* skeleton_name) const;
    const_iterator end() const { return entries_.end(); }
    size_t size() const { return entries_.size(); }

private:
    std::vector<SkeletonNameEntry> entries_;
};

// Start-up and teardown of the three indexes.
void create_bone_data_indexes();
void destroy_bone_data_indexes();

void init_bone_data_state();
// Starts loading "./rom/bone_data.bin"; always false.
bool request_load_bone_data();
// True while the database is not ready; checks, relocates and indexes it once it has arrived.
bool check_bone_data_loaded();
void release_bone_data();
// Checks the version and every offset, count and list of the file and relocates it; false
// (changing nothing) when it is refused.
bool relocate_bone_data(void* data, uint64_t size);

// Accessors by skeleton index (0 to S - 1); null, 0 or 0.0 for another index or before the
// database is ready.
// The name of skeleton n, or null.
const char* get_skeleton_name(int32_t index);
const BoneDataSkeleton* get_skeleton(int32_t index);
const BoneDataBlock* get_skeleton_blocks(int32_t index);
const Unaligned<float>* get_skeleton_positions(int32_t index);
float get_skeleton_height_offset(int32_t index);
int32_t get_skeleton_object_bone_count(int32_t index);
const Unaligned<int32_t>* get_skeleton_object_bone_names(int32_t index);
const Unaligned<int32_t>* get_skeleton_node_names(int32_t index);
const Unaligned<int16_t>* get_skeleton_node_parents(int32_t index);

// Positions in skeleton `index`'s block list, object-bone name table and node name table; -1
// when the name is missing or the database is not ready.
int32_t find_block_index(int32_t index, const char* name);
int32_t find_bone_index(int32_t index, const char* name);
int32_t find_bone_index_b(int32_t index, const char* name);
int32_t find_block_index_in(const char* skeleton_name, const char* name);
// Changes whenever those answers may change (the database requested, loaded or released, the
// indexes made or dropped): an answer kept since the same value still holds.
uint32_t get_bone_data_generation();
int32_t find_bone_index_in(const char* skeleton_name, const char* name);
int32_t find_bone_index_b_in(const char* skeleton_name, const char* name);

// The three indexes (null before start-up).
const SkeletonNameIndex* get_block_name_index();
const SkeletonNameIndex* get_object_bone_name_index();
const SkeletonNameIndex* get_node_name_index();

// The database request, built at load.
void static_objects_bone_data();
void static_objects_release_bone_data();
