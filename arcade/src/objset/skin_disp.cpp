// The skinned display: building the extension bones and blocks of an object from its extension
// data, the update, display and settle passes over the blocks, and the bone lookups.
#include "arcade/src/objset/skin_disp.h"

#include <algorithm>
#include <cstring>

#include "arcade/src/motion/bone_data.h"
#include "arcade/src/motion/sorted_name_index.h"
#include "arcade/src/objset/objset_info.h"
#include "arcade/src/objset/objset_systems.h"
#include "arcade/src/objset/skin_blocks.h"
#include "arcade/src/render/debug_draw.h"
#include "fw/prj/prj_assert.h"
#include "port/debug_print.h"
#include "port/module_heap.h"
#include "sl/qel_sl_relative_ptr.h"

using prj::vecmath::Matrix4f;

namespace {

// The three tag values record which caller last ran reset: the constructor, clear() or the
// destructor.
constexpr uint64_t kTagConstructed = 0x12345678;
constexpr uint64_t kTagCleared = 0xDEADBEEF;
constexpr uint64_t kTagDestroyed = 0xDDDDDDDD;
// A built bone table has at least this many entries. With 3 names, bones 3 to 63 exist without a
// name: get_bone reaches them by id, and no name lookup finds them.
constexpr uint32_t kMinExBones = 64;

constexpr size_t kNullLimit = 4;
constexpr size_t kOsageLimit = 64;
constexpr size_t kExpLimit = 80;
constexpr size_t kCnsLimit = 64;
constexpr size_t kClothLimit = 8;
constexpr size_t kZanzouLimit = 2;

// Offsets of the node records.
constexpr uint32_t kOwnNameCns = 44;  // "CNS", "ITM" and "LGT"
// Byte offsets from the record's start. The common head fills bytes 0 to 39 (a 4-byte parent name
// and nine floats), so 40 is the first field behind it.
constexpr uint32_t kOwnNameExp = 40;
constexpr uint32_t kClothParams = 44;

// The offset counts from the field's own address, so pass a pointer into the loaded data and not
// to a copy of the field. An offset of 0 gives null. The text stays in the object data, and the
// pointer is good only as long as that data is.
const char* name_at(const void* field) { return qel::sl::relative_ptr_get<const char>(static_cast<const int32_t*>(field)); }

// Byte-wise comparison with a null name sorting first.
bool name_below(const char* a, const char* b)
{
    // Two null names give false both ways and so count as equal, which the sorts and the binary
    // search need for a consistent order.
    if (!a) return b != nullptr;
    if (!b) return false;
    return std::strcmp(a, b) < 0;
}

// Sorts the names as name_below orders them, stably. The names lie in the object file and may
// share their bytes (many at one text, or at its tails): they are ranked once and sorted by
// rank, null names first; when the heap cannot give the ranking they are compared.
void sort_ex_bone_names(std::vector<ExBoneName>& map)
{
    NameRanks ranks;
    // The estimate covers the two temporary arrays below, one text pointer and one keyed pair per
    // name.
    bool ranked = module_heap_can_give(uint64_t(map.size()) * (sizeof(const char*) + sizeof(std::pair<uint64_t, ExBoneName>)));
    if (ranked) {
        std::vector<const char*> texts;
        texts.reserve(map.size());
        for (const ExBoneName& e : map) texts.push_back(e.name);
        ranked = ranks.rank(texts.data(), texts.size());
    }
    if (!ranked) {
        std::stable_sort(map.begin(), map.end(), [](const ExBoneName& a, const ExBoneName& b) { return name_below(a.name, b.name); });
        return;
    }
    std::vector<std::pair<uint64_t, ExBoneName>> keyed;
    keyed.reserve(map.size());
    // Key 0 is kept for null names, so ranks move up by one: rank 0 becomes key 1.
    for (const ExBoneName& e : map) keyed.emplace_back(e.name ? uint64_t(ranks.of(e.name)) + 1 : 0, e);
    // Stability keeps bones of equal name in index order, so the lower_bound in find_bone_id lands
    // on the lowest index among duplicates.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < map.size(); ++i) map[i] = keyed[i].second;
}

// Copies the nine placement floats of a node record's common head into the bone.
void copy_placement(BoneNode* bone, const uint8_t* record)
{
    // Bytes 4 to 39 hold translation, rotation and scale, three floats each, behind the parent
    // name. Copying them out puts no alignment demand on the record.
    float f[9];
    std::memcpy(f, record + 4, sizeof f);
    bone->set_placement(MotVec3(f[0], f[1], f[2]), MotVec3(f[3], f[4], f[5]), MotVec3(f[6], f[7], f[8]));
}

// For the typed lists, which own their blocks. The list is emptied as well, so a second call
// deletes nothing.
template <class T>
void destroy_all(std::vector<T*>& list)
{
    for (T* block : list) delete block;
    list.clear();
}

}  // namespace

// ---- the object's extension data ----

const ExDataHeader* objset_get_object_ex_data(int32_t object_id, ObjDataSpan* span)
{
    const SkinRecord* skin = objset_get_object_skin(object_id);
    if (!skin) return nullptr;
    const auto* ex = qel::sl::relative_ptr_get<const ExDataHeader>(&skin->ex_data);
    // The upper 16 bits of an object id select its object set: 0x00030005 lies in set 3. The
    // unsigned cast keeps a negative id from shifting in sign bits.
    const ObjsetInfo* info = find_objset_info(uint32_t(object_id) >> 16);
    if (!ex || !info || !info->object_data) return nullptr;
    // The span is written only on success; after a null return the caller's span still holds its
    // old contents.
    if (span) *span = ObjDataSpan{reinterpret_cast<const uint8_t*>(info->object_data), info->object_size};
    return ex;
}

// ---- blocks ----

ExNodeBlock::~ExNodeBlock() = default;

void ExNodeBlock::detach() { bone = nullptr; }

void ExNodeBlock::debug_disp() { ex_debug_disp(this); }

// Places a bone from its local transform under its parent. The parent's matrices must already be
// current, since they are read here and not recomputed. If either bone or a needed matrix is
// missing, the bone keeps its previous matrices.
void ex_place_bone(BoneNode* bone, const BoneNode* parent)
{
    if (!bone || !parent || !parent->matrix_unscaled || !bone->matrix || !bone->matrix_unscaled) return;
    // Working on a copy leaves the parent's matrix untouched. Starting from the unscaled one keeps
    // the parent's scale out of the chain; that scale is handed on separately as the accumulated
    // scale.
    Matrix4f m = *parent->matrix_unscaled;
    const MotVec3 inherited = parent->transform.scale_accum;
    BoneScaleNode::apply(bone->transform, inherited, m, *bone->matrix);
    *bone->matrix_unscaled = m;
}

void ex_draw_axes(const Matrix4f* m, uint32_t x, uint32_t y, uint32_t z)
{
    if (!m) return;
    // The axes are shortened to a fifth on a copy, because the matrix passed in is the live one of
    // the bone.
    Matrix4f s = *m;
    s.scale(0.2f, 0.2f, 0.2f);
    dbg_draw_axis(&s, x, y, z);
}

// Draws the parent's axes at half brightness and the block's own at full, then prints name,
// rotation in degrees and translation at the bone. A block without a bone shows just its parent's
// axes.
void ex_debug_disp(const ExNodeBlock* block)
{
    const auto axes = ex_draw_axes;
    if (block->parent) axes(block->parent->matrix, 0xFF7F0000, 0xFF007F00, 0xFF00007F);
    const BoneNode* b = block->bone;
    if (!b || !b->matrix) return;
    axes(b->matrix, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF);
    dprint_set_color(0xFF8080FF);
    // Elements 3, 7 and 11 are the last column of the first three rows, which holds the position.
    const MotVec3 at(b->matrix->m[3], b->matrix->m[7], b->matrix->m[11]);
    constexpr float kDeg = 57.29578f;
    dprint_3d(&at, 0.0f, -8.0f, "%s", b->name ? b->name : "");
    dprint_3d(&at, 0.0f, 4.0f, "%.2f %.2f %.2f", double(b->transform.rotation.x * kDeg),
              double(b->transform.rotation.y * kDeg), double(b->transform.rotation.z * kDeg));
    dprint_3d(&at, 0.0f, 16.0f, "%.2f %.2f %.2f", double(b->transform.translation.x),
              double(b->transform.translation.y), double(b->transform.translation.z));
}

// The parent is not set here: build_blocks fills it in after setup, as it does for the other
// kinds.
void ExNullBlock::setup(SkinDisp* skin, const uint8_t* node_record, BoneNode* own)
{
    owner = skin;
    kind = kExBlockNull;
    bone = own;
    name = own ? own->name : nullptr;
    record = node_record;
}

void ExNullBlock::init()
{
    bone = nullptr;
    name = nullptr;
    parent = nullptr;
    owner = nullptr;
    kind = kExBlockNull;
}

void ExNullBlock::update()
{
    // Without a parent the bone keeps the matrices it has, which are identity after a build.
    if (!bone || !parent) return;
    ex_place_bone(bone, parent);
}

// ---- SkinDisp ----

SkinDisp::SkinDisp() { reset(kTagConstructed); }

SkinDisp::~SkinDisp() { reset(kTagDestroyed); }

// Shared by the constructor, clear() and the destructor. Blocks must let go of their bones before
// the bone table is emptied, and are deleted last. rob_disp is not touched, so the owner given to
// set_owner survives a clear().
void SkinDisp::reset(uint64_t new_tag)
{
    tag = new_tag;
    skeleton_matrices = nullptr;
    // An id of -1 makes disp() return before it enters anything.
    object_id = -1;
    texture_changes.clear();
    colour.disabled = -1;
    // Scale 1 and offset 0 are the neutral colour adjustment.
    for (int i = 0; i < 3; ++i) {
        colour.scale1[i] = 1.0f;
        colour.offset1[i] = 0.0f;
        colour.scale2[i] = 1.0f;
        colour.offset2[i] = 0.0f;
    }
    visible = 1;
    skeleton_nodes = nullptr;
    skeleton_node_count = 0;
    skeleton_matrix_count = 0;
    // Detaching comes first because the blocks' bone pointers lead into ex_bones, which is cleared
    // a few lines below.
    for (ExNodeBlock* block : blocks) block->detach();
    blocks.clear();
    osage_list.clear();
    cloth_list.clear();
    ex_bones.clear();
    ex_matrices.clear();
    ex_matrices_unscaled.clear();
    for (ExBoneName& e : bone_name_map) e.name = nullptr;
    bone_name_map.clear();
    destroy_blocks();
    ex_data = nullptr;
}

void SkinDisp::clear() { reset(kTagCleared); }

// The typed lists own the blocks, while blocks, osage_list and cloth_list hold further pointers to
// the same objects. Those are not emptied here, so a caller has to clear them before anything
// walks them again.
void SkinDisp::destroy_blocks()
{
    destroy_all(null_blocks);
    destroy_all(osage_blocks);
    destroy_all(constraint_blocks);
    destroy_all(expression_blocks);
    destroy_all(cloth_blocks);
    destroy_all(zanzou_blocks);
}

void SkinDisp::set_texture_changes(int32_t count, const uint64_t* entries)
{
    texture_changes.clear();
    // The entries are copied, so the caller's array may go away afterwards. A count of 0 or less,
    // or a null array, leaves no changes.
    if (count > 0 && entries) texture_changes.assign(entries, entries + count);
}

void SkinDisp::set_colour1(const float* scale, const float* offset)
{
    for (int i = 0; i < 3; ++i) {
        colour.scale1[i] = scale[i];
        colour.offset1[i] = offset[i];
    }
}

void SkinDisp::set_colour2(const float* scale, const float* offset)
{
    for (int i = 0; i < 3; ++i) {
        colour.scale2[i] = scale[i];
        colour.offset2[i] = offset[i];
    }
}

// Every null bone gets the same local placement, replacing the one copied from its record. Only
// the transforms change; the matrices follow at the next update().
void SkinDisp::set_null_transforms(const float* translation, const float* rotation, const float* scale)
{
    constexpr float kRad = 0.017453292f;
    for (ExNullBlock* block : null_blocks) {
        BoneNode* b = block->bone;
        if (!b) continue;
        b->transform.translation.set(translation[0], translation[1], translation[2]);
        b->transform.rotation.set(rotation[0] * kRad, rotation[1] * kRad, rotation[2] * kRad);
        b->transform.scale.set(scale[0], scale[1], scale[2]);
    }
}

// The skeleton is searched first, so an extension bone that shares a skeleton bone's name cannot
// be found by name. The binary search relies on bone_name_map being sorted by name_below.
int32_t SkinDisp::find_bone_id(const char* bone_name) const
{
    if (!bone_name) return -1;
    const int32_t skeleton = find_bone_index_b(0, bone_name);
    if (skeleton != -1) return skeleton;
    auto it = std::lower_bound(bone_name_map.begin(), bone_name_map.end(), bone_name,
                               [](const ExBoneName& e, const char* n) { return name_below(e.name, n); });
    // lower_bound gives the first entry not below the name; if the name is not below that entry
    // either, the two are equal.
    if (it == bone_name_map.end() || name_below(bone_name, it->name)) return -1;
    // Bit 15 marks an extension bone: index 5 becomes 0x8005. Indices must therefore stay below
    // 0x8000.
    return int32_t(it->index) | 0x8000;
}

BoneNode* SkinDisp::get_bone(int32_t id)
{
    const uint32_t index = uint32_t(id) & 0x7FFF;
    // The id -1 also has bit 15 set and reads as extension index 32767. That lies beyond any table
    // of fewer than 32768 bones, so an unknown name passed through find_bone gives null.
    if (id & 0x8000) return index < ex_bones.size() ? &ex_bones[index] : nullptr;
    // A skeleton index beyond the skeleton names no bone.
    return skeleton_nodes && index < skeleton_node_count ? &skeleton_nodes[index] : nullptr;
}

// A pointer to an extension bone is good only until the next build or reset, which empties the
// table.
BoneNode* SkinDisp::find_bone(const char* bone_name) { return get_bone(find_bone_id(bone_name)); }

void SkinDisp::build(int32_t object, BoneNode* nodes, uint32_t node_count, uint32_t matrix_count)
{
    build_from(object, objset_get_object_ex_data(object), nodes, node_count, matrix_count);
}

void SkinDisp::build_from(int32_t object, const ExDataHeader* ex, BoneNode* nodes, uint32_t node_count,
                          uint32_t matrix_count)
{
    // Blocks of an earlier build point into the bone table rebuilt here: they go first.
    for (ExNodeBlock* block : blocks) block->detach();
    destroy_blocks();
    object_id = object;
    skeleton_nodes = nodes;
    // Without nodes the counts are forced to 0, so no later lookup or display relies on a skeleton
    // that is absent.
    skeleton_node_count = nodes ? node_count : 0;
    skeleton_matrix_count = nodes ? matrix_count : 0;
    skeleton_matrices = nodes && node_count ? nodes[0].matrix : nullptr;
    ex_bones.clear();
    for (ExBoneName& e : bone_name_map) e.name = nullptr;
    bone_name_map.clear();
    ex_matrices.clear();
    ex_matrices_unscaled.clear();
    blocks.clear();
    osage_list.clear();
    cloth_list.clear();
    chain_nodes_.clear();
    ex_data = nullptr;
    // An object without extension data is complete here: it has no blocks, and disp() falls back
    // to the skeleton's matrices.
    if (!ex) return;
    ex_data = ex;

    // The bone table is sized once: blocks keep pointers to its bones and matrices.
    const auto* names = qel::sl::relative_ptr_get<const int32_t>(&ex->bone_names);
    const uint32_t named = names ? ex->bone_name_count : 0;
    // 10 names give 64 bones and 70 names give 70.
    const uint32_t size = std::max(named, kMinExBones);
    ex_bones.resize(size);
    ex_matrices.resize(size);
    ex_matrices_unscaled.resize(size);
    for (uint32_t i = 0; i < size; ++i) {
        BoneNode& b = ex_bones[i];
        // The clear must precede the matrix pointers, which are set on the emptied bone.
        b.clear();
        b.matrix = &ex_matrices[i];
        b.matrix_unscaled = &ex_matrices_unscaled[i];
        ex_matrices[i].set_identity();
        ex_matrices_unscaled[i].set_identity();
        if (i < named) {
            b.name = name_at(&names[i]);
            bone_name_map.push_back(ExBoneName{b.name, i});
        }
    }
    // Sorting has to be done before build_blocks, which looks up own and parent bones by name.
    sort_ex_bone_names(bone_name_map);

    build_blocks(qel::sl::relative_ptr_get<const uint8_t>(&ex->nodes));
    // Links are resolved once all chains exist, since a link may join nodes of two different
    // chains.
    link_osage_chains();
}

// Makes at most one block per list entry and appends it to blocks in list order, which is also the
// order of update and display. A parent moved by another block is current for this frame only if
// that block comes earlier in the list.
void SkinDisp::build_blocks(const uint8_t* list)
{
    if (!list) return;
    OsageParam* store = get_osage_param_slot(object_id, -1);
    const auto* chain_names = qel::sl::relative_ptr_get<const int32_t>(&ex_data->chain_names);
    // The sum is taken in 64 bits so that two large counts cannot wrap to a small one.
    const uint64_t chain_count = chain_names ? uint64_t(ex_data->osage_count) + ex_data->cloth_count : 0;
    const auto* children = qel::sl::relative_ptr_get<const OsageJointData>(&ex_data->osage_children);

    // Chain k's name, and the store's record k named after it; null beyond the tables.
    auto chain_name = [&](uint64_t k) { return k < chain_count ? name_at(&chain_names[k]) : nullptr; };
    // Besides finding the record, this writes the chain's name into the store, even when the
    // node's own parameters are then used instead.
    auto store_record = [&](uint64_t k) -> const OsageParam* {
        if (!store || k >= uint64_t(kOsageParamCount)) return nullptr;
        if (const char* n = chain_name(k)) set_relative_offset(&store[k].name, n);
        return &store[k];
    };
    auto own_params = [](const int32_t* field) { return qel::sl::relative_ptr_get<const OsageParam>(field); };
    // True means the kind is full. The caller's break then leaves only the switch, so that entry
    // is skipped and the rest of the list is still read.
    auto limit_reached = [](size_t now, size_t limit, const char* message) {
        if (now < limit) return false;
        if (message) prj::print(message, int32_t(now), int32_t(limit - 1));
        return true;
    };

    // The list carries no count; it ends at the entry whose tag offset is 0. An entry with a tag
    // but no record is passed over.
    for (const auto* entry = reinterpret_cast<const ExNodeEntry*>(list);; ++entry) {
        const auto* tag = qel::sl::relative_ptr_get<const uint8_t>(&entry->tag);
        if (!tag) break;
        const auto* record = qel::sl::relative_ptr_get<const uint8_t>(&entry->record);
        if (!record) continue;
        ExNodeBlock* block = nullptr;
        switch (ex_node_tag(tag)) {
        case kExTagOsg: {
            if (limit_reached(osage_blocks.size(), kOsageLimit, "Too many osage node num (now=%d, max=%d)\n")) break;
            const auto* rec = reinterpret_cast<const OsageNodeData*>(record);
            const uint64_t k = osage_blocks.size();
            const OsageParam* param = store_record(k);
            // Parameters attached to the node itself take precedence over the store's record.
            if (const OsageParam* own = own_params(&rec->params)) param = own;
            auto* b = new ExOsageBlock();
            osage_blocks.push_back(b);
            b->setup(this, rec, param, k, chain_name(k));
            // The chain's nodes by bone id, for the side links.
            if (children && b->chain.node_count() == uint64_t(rec->child_count) + 1) {
                // Node 0 is the root, the children follow from 1, and the tail comes last. With 3
                // children node_count() is 4, and the nodes run from 0 to 4 with the tail at 4.
                chain_nodes_.emplace_back(rec->root_id, b->chain.get_node(0));
                // All chains share one child table; child_start is where this chain's run begins.
                for (uint32_t j = 0; j < rec->child_count; ++j)
                    chain_nodes_.emplace_back(children[rec->child_start + j].bone, b->chain.get_node(j + 1));
                chain_nodes_.emplace_back(rec->tail_id, b->chain.get_node(rec->child_count + 1));
            }
            osage_list.push_back(b);
            block = b;
            break;
        }
        case kExTagExp: {
            if (limit_reached(expression_blocks.size(), kExpLimit, "Too many exp node num (now=%d, max=%d)\n")) break;
            // A record whose own bone is unknown builds nothing.
            if (!find_bone(name_at(record + kOwnNameExp))) break;
            auto* b = new ExExpressionBlock();
            expression_blocks.push_back(b);
            b->setup(this, record);
            block = b;
            break;
        }
        case kExTagCns: {
            // With no message given, constraints beyond the limit are dropped silently.
            if (limit_reached(constraint_blocks.size(), kCnsLimit, nullptr)) break;
            if (!find_bone(name_at(record + kOwnNameCns))) break;
            auto* b = new ExConstraintBlock();
            constraint_blocks.push_back(b);
            b->setup(this, record);
            block = b;
            break;
        }
        case kExTagItm: {
            if (limit_reached(null_blocks.size(), kNullLimit, "Too many nul node num (now=%d, max=%d)\n")) break;
            // The null block drives an existing bone, found by the name in its record; when no
            // such bone exists the entry builds nothing.
            BoneNode* own = find_bone(name_at(record + kOwnNameCns));
            if (!own) break;
            auto* b = new ExNullBlock();
            null_blocks.push_back(b);
            b->setup(this, record, own);
            block = b;
            break;
        }
        case kExTagLgt: {
            if (limit_reached(zanzou_blocks.size(), kZanzouLimit, "Too many zanzou node num (now=%d, max=%d)\n")) break;
            BoneNode* own = find_bone(name_at(record + kOwnNameCns));
            if (!own) break;
            auto* b = new ExZanzouBlock();
            zanzou_blocks.push_back(b);
            b->setup(this, record, own);
            block = b;
            break;
        }
        case kExTagCls: {
            if (limit_reached(cloth_blocks.size(), kClothLimit, "Too many clothl node num (now=%d, max=%d)\n")) break;
            // Cloths are numbered on from the osages: with 2 osages and 1 cloth built, the next
            // cloth is 3. The numbers stay distinct only while the osage entries come before the
            // cloth entries, as an osage's number does not count cloths.
            const uint64_t k = osage_blocks.size() + cloth_blocks.size();
            const OsageParam* param = store_record(k);
            if (const OsageParam* own = own_params(reinterpret_cast<const int32_t*>(record + kClothParams))) param = own;
            auto* b = new ExClothBlock();
            cloth_blocks.push_back(b);
            b->setup(this, record, param, k, chain_name(k));
            cloth_list.push_back(b);
            block = b;
            break;
        }
        default:
            break;
        }
        // Block is still null for an unknown tag, a full kind or a missing own bone.
        if (!block) continue;
        // The parent's name is the first field of every record kind, cloth included. An unknown
        // name leaves the parent null.
        block->parent = find_bone(name_at(record));
        if (block->bone) {
            // This reads the full 40-byte head, so only kinds whose record has it may set a bone
            // in setup.
            copy_placement(block->bone, record);
            block->bone->parent = block->parent;
        }
        blocks.push_back(block);
    }
}

// Turns the link table's bone ids into pointers between chain nodes. It uses the pairs
// build_blocks gathered and drops them afterwards.
void SkinDisp::link_osage_chains()
{
    const auto* links = qel::sl::relative_ptr_get<const uint32_t>(&ex_data->osage_links);
    if (!links || chain_nodes_.empty()) return;
    // Sorted for the binary search in find. Being stable, it lets the node added first win when an
    // id occurs twice.
    std::stable_sort(chain_nodes_.begin(), chain_nodes_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    auto find = [this](uint32_t id) -> JOINT_NODE* {
        auto it = std::lower_bound(chain_nodes_.begin(), chain_nodes_.end(), id,
                                   [](const auto& e, uint32_t v) { return e.first < v; });
        return it != chain_nodes_.end() && it->first == id ? it->second : nullptr;
    };
    // Each entry is three 32-bit words: the id of the node that gets the link, the id it links to,
    // and a distance. A first id of 0 ends the table.
    for (const uint32_t* l = links; l[0] != 0; l += 3) {
        JOINT_NODE* a = find(l[0]);
        JOINT_NODE* b = find(l[1]);
        // A link with an end in no built chain is skipped, for instance when its chain was refused
        // at the limit.
        if (!a || !b) continue;
        // The link runs one way, from a to b. A node holds one link, so a later entry for the same
        // node replaces it.
        a->link = b;
        // The third word holds the bits of a float, so it is copied and not converted as an
        // integer.
        std::memcpy(&a->link_distance, &l[2], sizeof(float));
    }
    chain_nodes_.clear();
}

void SkinDisp::update()
{
    // Sets where debug text printed by the blocks during the update begins.
    dprint_locate(4.0f, 16.0f);
    for (ExNodeBlock* block : blocks) block->update();
}

void SkinDisp::disp()
{
    if (object_id == -1) return;
    // A build with extension data makes at least 64 bones, so this is true for every such object,
    // even one that names none. Otherwise the skeleton's matrices serve for both palettes.
    const bool own = !ex_bones.empty();
    const Matrix4f* ex = own ? ex_matrices.data() : skeleton_matrices;
    const int32_t ex_count = int32_t(own ? ex_matrices.size() : skeleton_matrix_count);
    // Hiding the object also skips the blocks' own display, while update() goes on moving them.
    if (!visible) return;
    entry_skin_object(object_id, &texture_changes, &colour, skeleton_matrices, int32_t(skeleton_matrix_count), ex,
                      ex_count);
    for (ExNodeBlock* block : blocks) block->disp();
}

// Brings the blocks to rest before the object is shown: all return to their rest pose first, so no
// block steps against a neighbour's old pose.
void SkinDisp::settle()
{
    for (ExNodeBlock* block : blocks) block->reset_pose();
    // The rounds are the outer loop, so all blocks advance together, one step each per round, and
    // each can follow the others' latest state.
    for (int i = 0; i < 60; ++i)
        for (ExNodeBlock* block : blocks) block->warm_up_step();
}

// The skinned display's module-wide state at load: the shared shape buffer ends at once.
void static_objects_skinning() { ex_shape_buffer()[0].kind = kOsageColiEnd; }
