// The skeletal motion base: the skeleton's arrays, building them from the bone database,
// binding a motion to the blocks, evaluating its channels and computing the matrices.
#include <cstring>

#include "arcade/src/motion/data_reloc.h"
#include "arcade/src/motion/motion.h"
#include "fw/prj/prj_assert.h"
#include "port/module_heap.h"

// Holds a skeleton's arrays and turns the motion bound to it into matrices. setup_skeleton counts
// the block list, sizes the arrays, then links blocks, nodes and matrices by pointers into them.
// set_motion binds the key data and lists the blocks the motion drives, which needs a skeleton to
// be there already. For each frame, evaluate writes channel values to outputs and hands them to
// the blocks, and compute_matrices then works from those blocks. Freeing the skeleton clears the
// shared pointers, which the later steps test before they run.
void* AllocatorOnMemCategory::allocate(size_t bytes) const { return module_heap_alloc(0, bytes, category, 0); }

void AllocatorOnMemCategory::deallocate(void* block) const
{
    if (block) module_heap_free(0, block);
}

namespace {

// What one block list record takes: nodes, main matrices, chain positions.
uint32_t nodes_of(uint8_t type) { return type == 4 ? 3 : (type >= 5 ? 4 : 1); }
// The nodes beyond these main matrices use the extra matrices: type 4 has 3 nodes and 1 main
// matrix, so 2 extra; types 5 and up have 4 nodes and 3 main matrices, so 1 extra; the others need
// none.
uint32_t matrices_of(uint8_t type) { return type >= 5 ? 3 : 1; }
uint32_t chains_of(uint8_t type) { return type == 4 ? 2 : (type >= 5 ? 3 : 1); }
// Channels of a block: its leaf position (types 3 and up) and its own values.
uint32_t channels_of(uint8_t type) { return type >= 3 ? 6 : 3; }
// The channel records after those of the blocks: the root values and room after them.
constexpr uint32_t kSpareChannelRecords = 16;

// Chain positions a block list reads from its position tables.
uint32_t chain_positions(const BoneDataBlock* list)
{
    // A null list counts as 0 positions, so a missing skeleton fails the size test in
    // setup_skeleton whenever any position is needed.
    uint32_t n = 0;
    for (; list && list->type != kBoneBlockEnd; ++list) n += chains_of(list->type);
    return n;
}

}  // namespace

MotBase::MotBase() = default;

MotBase::~MotBase()
{
    free_skeleton();
    record_array.release();
}

void MotBase::reset() { clear(); }

namespace {
uint32_t g_debug_draw_option = 1;
}  // namespace

void set_mot_debug_draw_option(uint32_t option) { g_debug_draw_option = option; }
uint32_t get_mot_debug_draw_option() { return g_debug_draw_option; }

void MotBase::draw_debug() { draw_blocks_debug(); }

void MotBase::draw_blocks_debug()
{
    for (uint16_t b : block_list) {
        if (b < block_count) block_array[b].draw_debug(g_debug_draw_option);
    }
}

void MotBase::clear() { free_skeleton(); }

// Clears only the counts, ids and pointers into the arrays and releases no memory. free_skeleton
// therefore calls it after the releases, and a null matrices is what the matrix getters and
// compute_matrices take as "no skeleton".
void MotBase::reset_fields()
{
    block_count = chain_count = leaf_count = matrix_count = 0;
    leaf_a = leaf_b = nullptr;
    records = nullptr;
    matrices = nullptr;
    outputs = nullptr;
    frame = 0.0f;
    position_set = 0;
    skeleton_id = skeleton_id2 = kNoSkeleton;
}

MotMat4* MotBase::get_bone_matrix(uint64_t n)
{
    if (!matrices || n >= main_matrices.size()) return nullptr;
    return &main_matrices[n];
}

MotMat4* MotBase::get_extra_matrix(uint64_t n)
{
    if (!matrices || n >= extra_matrices.size()) return nullptr;
    return &extra_matrices[n];
}

// Null without a skeleton, and also when the first block has a type below 3, since build_skeleton
// gives such a block no leaf.
MotVec3* MotBase::root_leaf()
{
    if (block_count == 0) return nullptr;
    return block_array[0].leaf[position_set & 1];
}

void MotBase::free_skeleton()
{
    main_matrices.release();
    extra_matrices.release();
    block_array.release();
    leaf_arrays[0].release();
    leaf_arrays[1].release();
    record_array.release();
    output_array.release();
    node_array.release();
    block_list.release();
    bone_blocks.release();
    bone_blocks_skeleton = kNoSkeleton;
    reset_fields();
    // The bound key data stays, but the records it was bound to are gone.
    fcurve.records = nullptr;
    fcurve.record_capacity = 0;
    fcurve.channel_count = 0;
}

// First pass over the block list: it counts, then sizes all arrays before build_skeleton takes
// pointers to their elements. Resizing one of them later could leave those pointers dangling. For
// blocks of types 1, 4 and 5 it counts 3 blocks, 5 main matrices, 6 chain positions, 2 leaves and
// 8 nodes, which leaves 3 extra matrices. If any array fails, the whole skeleton is freed.
bool MotBase::alloc_skeleton(const BoneDataBlock* list)
{
    block_count = chain_count = leaf_count = matrix_count = 0;
    uint32_t node_total = 0;
    for (const BoneDataBlock* b = list; b && b->type != kBoneBlockEnd; ++b) {
        ++block_count;
        matrix_count += matrices_of(b->type);
        chain_count += chains_of(b->type);
        if (b->type >= 3) ++leaf_count;
        node_total += nodes_of(b->type);
    }
    // Three channels per block and three more per leaf, the same sum as channels_of over the
    // blocks. Types 1, 4 and 5 give (2 + 3) * 3 + 16 = 31.
    const uint32_t channels = (leaf_count + block_count) * 3 + kSpareChannelRecords;
    Node fresh;
    fresh.transform.translation.set(128.0f, 256.0f, 512.0f);
    fresh.transform.rotation.set(16.0f, 256.0f, 65536.0f);
    const bool ok = main_matrices.resize(matrix_count) && block_array.resize(block_count) &&
                    leaf_arrays[0].resize(leaf_count) && leaf_arrays[1].resize(leaf_count) &&
                    record_array.resize(channels) && output_array.resize(channels) && node_array.resize(node_total) &&
                    extra_matrices.resize(node_total - matrix_count);
    if (!ok) {
        prj::print("MotBase: no memory for a skeleton of %u blocks\n", block_count);
        free_skeleton();
        return false;
    }
    for (MotMat4& m : main_matrices) m.set_identity();
    matrices = main_matrices.data();
    leaf_a = leaf_arrays[0].data();
    leaf_b = leaf_arrays[1].data();
    records = record_array.data();
    fcurve.records = records;
    fcurve.record_capacity = channels;
    // A motion bound earlier may have more channels than the new skeleton has records, so its
    // count is cut to the array's size.
    if (fcurve.channel_count > channels) fcurve.channel_count = uint16_t(channels);
    outputs = output_array.data();
    for (Node& n : node_array) {
        n.matrix = nullptr;
        n.transform.translation = fresh.transform.translation;
        n.transform.rotation = fresh.transform.rotation;
        n.transform.scale.set(1.0f, 1.0f, 1.0f);
    }
    return true;
}

// Second pass over the list that alloc_skeleton counted. The cursors j, i, k, n and l step through
// blocks, main matrices, extra matrices, nodes and leaves, while a and b advance together through
// the two position tables. Each block type must advance them by exactly what the counting helpers
// say, or the following blocks get the wrong elements.
void MotBase::build_skeleton(const BoneDataBlock* list, const Unaligned<float>* positions_a,
                             const Unaligned<float>* positions_b)
{
    uint32_t j = 0, i = 0, k = 0, n = 0, l = 0;
    const Unaligned<float>* a = positions_a;
    const Unaligned<float>* b = positions_b;
    const uint32_t extra_total = uint32_t(extra_matrices.size());
    const uint32_t node_total = uint32_t(node_array.size());
    for (const BoneDataBlock* r = list; r && r->type != kBoneBlockEnd; ++r) {
        const uint8_t type = r->type;
        // A list that differs from the counted one stops here; the checks below report it.
        const bool chain = type >= 3;
        if (j >= block_count || i + matrices_of(type) > matrix_count || n + nodes_of(type) > node_total ||
            (chain && l >= leaf_count) || k + nodes_of(type) - matrices_of(type) > extra_total)
            break;
        Block& blk = block_array[j];
        blk.index = int32_t(j);
        // Points into the block itself, so copying or moving a block would leave the pointer on
        // the old one. apply_channels writes the values through it.
        blk.values_ptr = &blk.values;
        blk.type = type;
        blk.mirror = (r->mirror == kNoMirrorPartner || r->mirror < block_count) ? r->mirror : kNoMirrorPartner;
        blk.parent = r->parent;
        blk.code_driven = r->code_driven;
        blk.block_count = int32_t(block_count);
        // These point into the position tables rather than to copies, so they are valid only while
        // that data stays in place.
        blk.cursor[0] = a;
        blk.cursor[1] = b;
        blk.name = rel_target<char>(r->name);
        const float rest_a[3] = {a[0], a[1], a[2]};
        const float rest_b[3] = {b[0], b[1], b[2]};
        blk.rest[0].set(rest_a);
        blk.rest[1].set(rest_b);
        a += 3;
        b += 3;
        blk.node = &node_array[n];
        main_matrices[i].m[15] = 1.0f;
        blk.has_parent = r->has_parent;
        // A parent or target outside the main array counts as none.
        blk.parent_matrix = (r->has_parent && r->parent < matrix_count) ? &main_matrices[r->parent] : nullptr;
        node_array[n].matrix = &main_matrices[i];
        blk.target = nullptr;
        blk.leaf[0] = blk.leaf[1] = nullptr;
        // Three chain positions, 9 floats: the rest position, already passed, then two positions
        // of which only the first component is used, as a bone length. Counted from the block's
        // start, the lengths are floats 3 and 6. The even bone_length entries come from table a,
        // the odd ones from table b.
        if (type >= 5) {
            node_array[n + 1].matrix = &main_matrices[i + 1];
            blk.bone_length[0] = a[0];
            blk.bone_length[1] = b[0];
            blk.bone_length[2] = a[3];
            blk.bone_length[3] = b[3];
            main_matrices[i + 2].m[15] = 1.0f;
            node_array[n + 2].matrix = &main_matrices[i + 2];
            node_array[n + 3].matrix = &extra_matrices[k++];
            // Target 0 means no target, so matrix 0 cannot be one. The parent has its own
            // has_parent flag, so parent 0 is valid.
            if (r->target && r->target < matrix_count) blk.target = &main_matrices[r->target];
            blk.leaf[0] = &leaf_arrays[0][l];
            blk.leaf[1] = &leaf_arrays[1][l];
            ++l;
            a += 6;
            b += 6;
            i += 3;
            n += 4;
        } else if (chain) {
            blk.leaf[0] = &leaf_arrays[0][l];
            blk.leaf[1] = &leaf_arrays[1][l];
            ++l;
            // The only main matrix belongs to the middle node here. The first node was given it
            // above and is moved to an extra matrix, as is the last. The block takes 6 floats: the
            // rest position, then one position whose first component is the bone length.
            if (type == 4) {
                node_array[n + 1].matrix = &main_matrices[i];
                blk.bone_length[0] = a[0];
                blk.bone_length[1] = b[0];
                node_array[n].matrix = &extra_matrices[k];
                node_array[n + 2].matrix = &extra_matrices[k + 1];
                k += 2;
                a += 3;
                b += 3;
                n += 3;
            } else {
                n += 1;
            }
            i += 1;
        } else {
            i += 1;
            n += 1;
        }
        ++j;
    }
    // Must follow the loop, because a type 4 block changes its first node's matrix partway
    // through.
    for (Node& node : node_array) node.matrix_unscaled = node.matrix;
    plan_pose_pass(block_array.data(), block_count);
    matrices_ready = 0;
    if (l != leaf_count) prj_trap("LeafPos mismatch");
    // a counts floats, so the distance is divided by 3 to compare it with chain positions. With
    // types 1, 4 and 5 the walk covers 3 + 6 + 9 = 18 floats, which is 6 positions.
    if (uint32_t((a - positions_a) / 3) != chain_count) prj_trap("ChainPos mismatch");
    if (i != matrix_count) prj_trap("Matrix mismatch");
    if (j != block_count) prj_trap("Block mismatch");
    if (n != node_total) prj_trap("node mismatch");
    if (k != node_total - matrix_count)
        prj_trap("mat2 mismatch mat2_cnt=%d  node=%d mat_max=%d", int(k), int(node_total), int(matrix_count));
}

// Node 0 gets no parent whatever the table says. The same goes for nodes past count, negative
// entries and indices outside the skeleton, so a null table makes every node a root.
void MotBase::set_node_parents(const Unaligned<int16_t>* parents, uint32_t count)
{
    const uint32_t total = node_count();
    for (uint32_t i = 0; i < total; ++i) {
        Node* parent = nullptr;
        const int16_t p = (i > 0 && parents && i < count) ? int16_t(parents[i]) : int16_t(-1);
        if (p >= 0 && uint32_t(p) < total) parent = &node_array[uint32_t(p)];
        node_array[i].parent = parent;
    }
    plan_pose_pass(block_array.data(), block_count);
}

void MotBase::set_node_names(const Unaligned<int32_t>* names, uint32_t count)
{
    const uint32_t total = node_count();
    for (uint32_t i = 0; i < total; ++i) node_array[i].name = (names && i < count) ? rel_target<char>(names[i]) : nullptr;
}

// The block list and the two position sets may come from different skeletons. The order is fixed:
// the arrays must exist before the blocks are linked, and the nodes before they get parents and
// names. Any failure leaves the object with no skeleton at all, not with the former one.
bool MotBase::setup_skeleton(uint32_t list_id, uint32_t a_id, uint32_t b_id)
{
    const BoneDataBlock* list = get_skeleton_blocks(int32_t(list_id));
    const Unaligned<float>* a = get_skeleton_positions(int32_t(a_id));
    const Unaligned<float>* b = get_skeleton_positions(int32_t(b_id));
    // Both position tables must hold every chain position the block list reads.
    const uint32_t needed = chain_positions(list);
    // The size of a position table is not stored with it here, so it is measured through the block
    // list of the skeleton it belongs to. A larger table is accepted; a smaller one would be read
    // past its end.
    if (!list || (needed > 0 && (!a || !b || chain_positions(get_skeleton_blocks(int32_t(a_id))) < needed ||
                                 chain_positions(get_skeleton_blocks(int32_t(b_id))) < needed))) {
        prj::print("MotBase: no skeleton %u (positions %u, %u) in the bone database\n", list_id, a_id, b_id);
        free_skeleton();
        return false;
    }
    if (!alloc_skeleton(list)) return false;
    build_skeleton(list, a, b);
    const BoneDataSkeleton* s = get_skeleton(int32_t(list_id));
    const uint32_t named = s->node_count > 0 ? uint32_t(s->node_count) : 0;
    set_node_parents(get_skeleton_node_parents(int32_t(list_id)), named);
    set_node_names(get_skeleton_node_names(int32_t(list_id)), named);
    // The list of a motion bound before the change is kept, but it may name blocks that the new
    // skeleton does not have.
    drop_stale_block_list();
    return true;
}

// Compacts the list in place and keeps its order. The write position never passes the read
// position, so no unread entry is overwritten. With 20 blocks, {3, 25, 7} becomes {3, 7}.
void MotBase::drop_stale_block_list()
{
    size_t kept = 0;
    for (uint16_t b : block_list) {
        if (b < block_count) block_list[kept++] = b;
    }
    block_list.resize(kept);
}

// Position set 0 comes from the fighter skeleton and set 1 from skeleton n itself. The ids are
// stored only on success; after a failure, free_skeleton has left them at kNoSkeleton.
void MotBase::select_skeleton(uint32_t n)
{
    if (setup_skeleton(n, kFighterSkeleton, n)) skeleton_id = skeleton_id2 = uint8_t(n);
}

// An id without a record leaves the current motion, its key data and its block list as they were.
// The message is printed only if first_mot_failure returns true for the id.
void MotBase::set_motion(uint32_t id)
{
    const MotData* record = get_mot_data(id);
    if (record) {
        motion = record;
        set_motion_data(get_mot_key_data(record));
        build_block_list(record, get_mot_bone_list_entries(record));
        return;
    }
    if (!first_mot_failure(id)) return;
    if (int32_t(id) < 0) {
        prj::print("ERROR : illegal mot_num.(-1)\n");
    } else {
        const char* file = get_mot_file_name(get_mot_file_id(id));
        const char* name = get_mot_name(id);
        prj::print("ERROR : %08x(%s/%s) : not on memory.\n", id, file ? file : "(null)", name ? name : "(null)");
    }
}

// Null data sets the main matrices to identity but leaves position_set and the curve's earlier
// binding unchanged.
void MotBase::set_motion_data(const void* data)
{
    if (data) {
        position_set = fcurve.set_data(data);
        return;
    }
    for (uint32_t i = 0; matrices && i < matrix_count; ++i) main_matrices[i].set_identity();
}

// Keeps, per entry of the bone name table, the block it names in the current skeleton, so that
// binding a motion need not search by name each time. The table is thrown away when the skeleton,
// the size of the name table or the generation of either database changes, since the kept indices
// could then be wrong. On null the caller searches by name for each entry.
int32_t* MotBase::bone_blocks_of_skeleton(uint32_t table_size)
{
    const uint32_t generation[2] = {get_bone_data_generation(), get_mot_db_generation()};
    if (bone_blocks_skeleton != skeleton_id || bone_blocks.size() != table_size ||
        bone_blocks_generation[0] != generation[0] || bone_blocks_generation[1] != generation[1]) {
        bone_blocks.clear();
        // Unmarked before the resize, so a table that could not be allocated is not taken for a
        // filled one on the next call.
        bone_blocks_skeleton = kNoSkeleton;
        if (!bone_blocks.resize(table_size, kBoneNotLookedUp)) return nullptr;
        bone_blocks_skeleton = skeleton_id;
        bone_blocks_generation[0] = generation[0];
        bone_blocks_generation[1] = generation[1];
    }
    return bone_blocks.data();
}

// The old list is dropped first, so a motion without key data or bone list ends with no blocks
// instead of those of the motion before.
void MotBase::build_block_list(const MotData* record, uint64_t bone_entries)
{
    block_list.clear();
    const uint8_t* key = get_mot_key_data(record);
    const auto* bones = record ? rel_target<Unaligned<uint16_t>>(record->bone_list) : nullptr;
    if (!key || !bones || block_count == 0) return;
    const Unaligned<int32_t>* table = get_mot_bone_name_table();
    const uint32_t table_size = get_mot_bone_name_count();
    int32_t* kept = table ? bone_blocks_of_skeleton(table_size) : nullptr;
    // An entry past the list's file or the name table names no bone.
    auto block_of = [&](uint64_t e) -> int32_t {
        const uint16_t bone = e < bone_entries ? uint16_t(bones[e]) : uint16_t(0);
        if (e >= bone_entries || !table || bone >= table_size) return -1;
        int32_t b;
        if (!kept) {
            b = find_block_index(skeleton_id, rel_target<char>(table[bone]));
        } else {
            // The result is stored whatever it is, so a bone the skeleton lacks is remembered too.
            if (kept[bone] == kBoneNotLookedUp) kept[bone] = find_block_index(skeleton_id, rel_target<char>(table[bone]));
            b = kept[bone];
        }
        return b < int32_t(block_count) ? b : -1;
    };
    // Each entry's name gives the next block of the motion's channels; an entry whose name the
    // skeleton lacks gives its place to the entry after it. The walk ends when the channels of
    // its blocks add up to the channel count less 2, or where an entry and the one after it name
    // no block (as the names of the root values, which follow the blocks, do, and as bones a
    // skeleton lacks may).
    uint16_t header;
    // Copied bytewise because the key data need not be aligned for a 16-bit read.
    std::memcpy(&header, key, 2);
    // The low 14 bits hold the channel count. A count of 17 gives 15, which blocks of types 1, 4
    // and 5 reach as 3, 9 and 15, and the walk ends.
    const uint16_t c = uint16_t((header & 0x3FFF) - 2);
    uint64_t e = 0;
    for (uint32_t s = 0; s < c;) {
        int32_t b = block_of(e);
        if (b < 0) {
            // Steps over one unknown name. With entries {A, unknown, B}, e = 1 finds nothing,
            // entry 2 gives B, and e moves on to 3. Only the channels of the block that was found
            // are added to s.
            b = block_of(e + 1);
            ++e;
            if (b < 0) return;
        }
        if (!block_list.push_back(uint16_t(b))) {
            prj::print("MotBase: no memory for the block list\n");
            return;
        }
        s += channels_of(block_array[uint32_t(b)].type);
        ++e;
    }
}

// The offset is summed over all blocks of the skeleton, not just those in block_list, so it is the
// same for every motion. For types 1, 4 and 5 it is 15, and the spare channel records leave room
// for the values behind it.
void MotBase::read_root_values()
{
    uint64_t at = 0;
    for (uint32_t b = 0; b < block_count; ++b) at += channels_of(block_array[b].type);
    if (at + 7 <= output_array.size()) std::memcpy(root, outputs + at, sizeof(root));
}

// A block of type 3 or higher has its leaf position first and its own values after it, 3 floats
// each. The cursor moves past the position even if the leaf is missing, so the values are still
// read from the right place. Only the leaf of the given set is written.
void MotBase::apply_channels(uint32_t set)
{
    if (!outputs) return;
    for_each_channel_block(outputs, output_array.size(), [&](Block& b, const float* cursor) {
        if (b.type > 2) {
            if (b.leaf[set & 1]) b.leaf[set & 1]->set(cursor);
            cursor += 3;
        }
        b.values_ptr->set(cursor);
    });
    read_root_values();
}

// Writes leaf set 1, the same set that compute_matrices uses, so it has to run first for the
// matrices to show this frame. Without a motion or a skeleton the blocks keep their last values.
void MotBase::evaluate()
{
    if (!motion || !outputs) return;
    fcurve.evaluate(frame, outputs, output_array.size());
    apply_channels(1);
}

void MotBase::compute_matrices(const MotMat4* root_matrix)
{
    if (!matrices) return;
    // A copy, so the root stays the same during the passes even if the caller passes one of the
    // matrices being computed. Null means identity.
    const MotMat4 r = root_matrix ? *root_matrix : identity_matrix();
    Block* first = blocks();
    for (uint16_t b : block_list) {
        if (b < block_count) first[b].evaluate(1, 0, r, first);
    }
    // A separate pass, so that leaves are placed only after every listed block has been evaluated.
    // Blocks the motion does not list are visited by neither loop.
    for (uint16_t b : block_list) {
        if (b < block_count) first[b].place_leaf(1);
    }
}
