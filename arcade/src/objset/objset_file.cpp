// The object file after its load: the whole file is checked in its stored form, then relocated
// in place (indices prepared, vertex streams registered in the vertex map) and, when asked,
// compacted into a block without its vertex streams whose pointers are re-aimed.
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "arcade/src/motion/data_reloc.h"
#include "arcade/src/objset/objset_info.h"
#include "arcade/src/objset/objset_systems.h"
#include "arcade/src/objset/skin_ex_data.h"
#include "fw/prj/prj_assert.h"
#include "port/module_heap.h"
#include "sl/qel_sl_relative_ptr.h"

namespace {

// Keyed in the map by the stream's offset from the file start, so walking the map visits the
// streams in file order. That order is what makes the running sum in shift meaningful.
struct VertexMapData {
    const uint8_t* address;
    uint32_t size;
    // Bytes of the streams that lie before this one, filled in by compact(). With streams at 200
    // (100 bytes) and 500 (50 bytes) the shifts are 0 and 100, so data between the two moves down
    // by 100.
    uint32_t shift;
};
using VertexMap = std::map<uint64_t, VertexMapData>;

// One run of bytes copied into the compacted block.
struct move_memory_map_t {
    // Where the run starts in the new block. Fields are looked up by this address, because they
    // are fixed after the copy.
    uint8_t* new_address;
    uint32_t size;
    // Destination minus source, taken across the two blocks and not as a distance within the file.
    // It fits in 32 bits because compact() gives up on blocks that lie too far apart.
    int32_t delta;
};

// Shared by the passes over one file. It stays null until create_vertex_map() runs, and
// objdata_shrink() then relocates in place without compacting. The functions that compact read it
// without a null test, so they may run only when it exists.
VertexMap* g_vertex_map = nullptr;
using MoveList = std::vector<move_memory_map_t>;

// Floats per vertex for each stream kind. The kinds from 13 on have none, which matches the 13
// format bits that walk_mesh() accepts. A kind added here also needs that mask and the limit of 13
// changed.
constexpr uint32_t kFloatsOfKind[kObjStreamCount] = {3, 3, 4, 3, 2, 2, 2, 2, 4, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0};
constexpr uint32_t kMaxTextures = 4096;
constexpr uint32_t kTextureIdLimit = 1u << 20;

// ---- the check of the stored file ----

// A span of the file that some reader relies on. Spans that the load rewrites (records and
// tables with offset fields, index arrays) must not share a byte with any other span; plain
// spans (names, ids, matrices, vertex streams) may be shared.
struct Span {
    uint64_t at;
    // May be 0 for a plain span whose length the walk can't tell. Such a span still takes part in
    // the compaction test through its position.
    uint64_t bytes;
    bool rewritten;
    bool stream;
    int32_t skin;  // the object whose skin reaches it, -1 for the rest
};

// Walks the stored file from the header down, proves that what it reads lies inside the file, and
// gathers spans on the way. run() must succeed before main().apply() is called or compactable() is
// asked. The two relocation lists cover the same bytes but are kept apart, because skin offsets
// are converted later and against a base that compaction may change.
class ObjsetWalk {
public:
    ObjsetWalk(uint8_t* data, uint64_t size) : main_(data, size), skins_(data, size), data_(data), size_(size) {}

    bool run();
    DataReloc& main() { return main_; }
    // Whether the streams can be cut out: disjoint from each other and from every other span,
    // and every skin between the same two streams.
    bool compactable() const { return compactable_; }

private:
    bool walk_object(uint32_t index, uint64_t objects, uint64_t skins, uint64_t extras);
    int64_t walk_skin(uint32_t index, uint64_t entry);
    bool walk_ex_data(int64_t header, int32_t skin);
    bool walk_node(uint64_t record, ExNodeTag tag, int32_t skin, uint64_t children);
    bool walk_params(uint64_t field, int32_t skin);
    bool walk_mesh(uint64_t mesh, uint64_t object, uint32_t material_count, int64_t num_bone);
    bool walk_submesh(uint64_t submesh, uint64_t object, uint32_t material_count, int64_t num_bone,
                      uint32_t vertex_count);
    bool check_spans();
    // Gives false, so a caller can return it directly. Refusals found in skins also go to main_,
    // which is why ok() looks at both lists.
    bool fail(const char* what, uint64_t at) { return main_.refuse(what, at); }

    // Takes the result of a note directly: a negative offset, meaning no target, is dropped here,
    // so callers needn't test for it first.
    void span(int64_t at, uint64_t bytes, bool rewritten, int32_t skin = -1)
    {
        // An empty table is nobody's record; an empty plain span still marks a position.
        if (at >= 0 && !(rewritten && bytes == 0)) spans_.push_back(Span{uint64_t(at), bytes, rewritten, false, skin});
    }
    // A noted text: its bytes with the terminator become a plain span.
    bool text(DataReloc& r, uint64_t field, uint64_t base, const char* what, int32_t skin)
    {
        const int64_t at = r.note_text(field, base, what);
        if (at == DataReloc::kBad) return false;
        if (at >= 0) span(at, uint64_t(r.text_end(uint64_t(at))) + 1 - uint64_t(at), false, skin);
        return true;
    }
    // Needed after a group of notes whose results weren't tested one by one, since a bad offset
    // and an absent one are both negative.
    bool ok() const { return !main_.failed() && !skins_.failed(); }

    DataReloc main_;   // the fields converted by the relocation
    DataReloc skins_;  // the skins' fields: checked here, converted by skin_relocate
    uint8_t* data_;
    uint64_t size_;
    std::vector<Span> spans_;
    // False until check_spans() has looked at the streams, so a walk that stops early doesn't
    // offer the file for compaction.
    bool compactable_ = false;
};

// The header must be proved present before its counts are read, and the tables before the objects
// are walked. The overlap check comes last because it needs the spans of the whole file.
bool ObjsetWalk::run()
{
    if (!main_.holds(0, sizeof(ObjsetFileHeader), 4, "header")) return false;
    span(0, sizeof(ObjsetFileHeader), true);
    const uint32_t count = main_.u32(4);
    const uint32_t texture_count = main_.u32(32);
    if (texture_count > kMaxTextures) return fail("too many textures", 32);
    // Widened before the multiplication, so that a huge count gives a size the file can't hold and
    // not a small wrapped one.
    const uint64_t table = uint64_t(count) * 4;
    const int64_t objects = main_.note(12, 0, table, 4, "object table");
    const int64_t skins = main_.note(16, 0, table, 4, "skin table");
    const int64_t extras = main_.note(20, 0, table, 4, "object extra table");
    const int64_t numbers = main_.note(24, 0, table, 4, "object numbers");
    const int64_t textures = main_.note(28, 0, uint64_t(texture_count) * 4, 4, "texture ids");
    if (!ok()) return false;
    if (count > 0 && (objects < 0 || numbers < 0)) return fail("object tables missing", 12);
    if (texture_count > 0 && textures < 0) return fail("texture ids missing", 28);
    // The tables of offsets are rewritten by the relocation, while object numbers and texture ids
    // stay plain values and may share bytes with other plain data.
    span(objects, table, true);
    span(skins, table, true);
    span(extras, table, true);
    span(numbers, table, false);
    span(textures, uint64_t(texture_count) * 4, false);
    for (uint32_t i = 0; i < texture_count; ++i)
        if (main_.u32(uint64_t(textures) + 4 * i) >= kTextureIdLimit) return fail("texture id", uint64_t(textures) + 4 * i);
    for (uint32_t i = 0; i < count; ++i)
        if (!walk_object(i, uint64_t(objects), uint64_t(skins), uint64_t(extras))) return false;
    return ok() && check_spans();
}

// Offsets inside an object count from the object record, not from the file start, hence the base o
// in the notes below. Two table entries can't name the same object: their records would be
// rewritten spans on the same bytes, which check_spans() refuses.
bool ObjsetWalk::walk_object(uint32_t index, uint64_t objects, uint64_t skins, uint64_t extras)
{
    const int64_t object = main_.note(objects + 4 * uint64_t(index), 0, sizeof(ObjectRecord), 4, "object");
    if (object == DataReloc::kNone) return fail("object missing", objects + 4 * uint64_t(index));
    if (object < 0) return false;
    span(object, sizeof(ObjectRecord), true);
    // Only the position is checked, with a length of 0, because nothing in this walk reads what
    // the extra entry points to. An absent entry is accepted.
    if (extras != uint64_t(DataReloc::kNone) && main_.note(extras + 4 * uint64_t(index), 0, 0, 1, "object extra") == DataReloc::kBad)
        return false;
    const uint64_t o = uint64_t(object);
    const uint32_t mesh_count = main_.u32(o + 24);
    const uint32_t material_count = main_.u32(o + 32);
    const int64_t meshes = main_.note(o + 28, o, uint64_t(mesh_count) * sizeof(MeshRecord), 4, "meshes");
    const int64_t materials = main_.note(o + 36, o, uint64_t(material_count) * kObjMaterialSize, 4, "materials");
    if (!ok()) return false;
    if ((mesh_count > 0 && meshes < 0) || (material_count > 0 && materials < 0)) return fail("object records missing", o);
    span(meshes, uint64_t(mesh_count) * sizeof(MeshRecord), true);
    span(materials, uint64_t(material_count) * kObjMaterialSize, true);
    // -1 means that there is no skin to check against, and walk_submesh() then skips its bone
    // index test. A skin with zero bones gives 0 instead, which refuses every bone index.
    int64_t num_bone = -1;
    if (skins != uint64_t(DataReloc::kNone)) {
        // The skin is walked before the meshes because their bone indices are checked against its
        // bone count. A result of -1 may mean an absent skin or a refused one, and ok() tells them
        // apart.
        num_bone = walk_skin(index, skins + 4 * uint64_t(index));
        if (!ok()) return false;
    }
    for (uint32_t m = 0; m < mesh_count; ++m)
        if (!walk_mesh(uint64_t(meshes) + uint64_t(m) * sizeof(MeshRecord), o, material_count, num_bone)) return false;
    return true;
}

// Ties the vertex format, the stride and the stream offsets together, so that later passes can
// work out a stream's size from the vertex count alone. With format bits 0, 1 and 4 set, the
// stride must be 12 + 12 + 8 = 32 bytes.
bool ObjsetWalk::walk_mesh(uint64_t mesh, uint64_t object, uint32_t material_count, int64_t num_bone)
{
    const uint32_t submesh_count = main_.u32(mesh + 20);
    const uint32_t format = main_.u32(mesh + 28);
    const uint32_t vertex_count = main_.u32(mesh + 36);
    if (format & ~0x1FFFu) return fail("vertex format", mesh + 28);
    if (main_.u32(mesh + 32) != objset_vertex_stride(format)) return fail("vertex stride", mesh + 32);
    // The name must end within its own array, because object_find_mesh() compares it with strcmp.
    if (!std::memchr(data_ + mesh + offsetof(MeshRecord, name), 0, sizeof(MeshRecord::name)))
        return fail("mesh name", mesh + offsetof(MeshRecord, name));
    for (int32_t k = 0; k < kObjStreamCount; ++k) {
        const uint64_t field = mesh + offsetof(MeshRecord, streams) + 4 * uint64_t(k);
        const bool wanted = k < 13 && (format >> k & 1);
        const uint64_t bytes = uint64_t(vertex_count) * kFloatsOfKind[k] * 4;
        // A stream offset must be present exactly when its format bit is set. mesh_relocate() goes
        // by the offset alone and doesn't look at the format again.
        if ((main_.u32(field) != 0) != wanted) return fail("stream against the vertex format", field);
        if (!wanted) continue;
        const int64_t stream = main_.note(field, object, bytes, 4, "vertex stream");
        if (stream < 0) return false;
        // Noted as a stream and not as rewritten, so that two meshes may share one. Streams belong
        // to no skin, hence -1.
        spans_.push_back(Span{uint64_t(stream), bytes, false, true, -1});
    }
    const int64_t submeshes = main_.note(mesh + 24, object, uint64_t(submesh_count) * sizeof(SubmeshRecord), 4, "submeshes");
    if (submeshes == DataReloc::kBad) return false;
    if (submesh_count > 0 && submeshes < 0) return fail("submeshes missing", mesh + 24);
    span(submeshes, uint64_t(submesh_count) * sizeof(SubmeshRecord), true);
    for (uint32_t s = 0; s < submesh_count; ++s)
        if (!walk_submesh(uint64_t(submeshes) + uint64_t(s) * sizeof(SubmeshRecord), object, material_count, num_bone,
                          vertex_count))
            return false;
    return true;
}

// Checks the values that index other tables as well as the offsets. Format 1 stands for 16-bit
// indices and format 2 for 32-bit ones.
bool ObjsetWalk::walk_submesh(uint64_t sub, uint64_t object, uint32_t material_count, int64_t num_bone,
                              uint32_t vertex_count)
{
    if (main_.u32(sub + 20) >= material_count) return fail("material index", sub + 20);
    if (main_.u32(sub + 44) > 7) return fail("primitive", sub + 44);
    const uint32_t format = main_.u32(sub + 48);
    if (format != 1 && format != 2) return fail("index format", sub + 48);
    const uint32_t bone_count = main_.u32(sub + 32);
    const int64_t bones = main_.note(sub + 36, object, uint64_t(bone_count) * 2, 2, "bone indices");
    if (bones == DataReloc::kBad) return false;
    if (bones >= 0) {
        span(bones, uint64_t(bone_count) * 2, false);
        // Skipped when the object has no skin, since there is no bone count to compare with.
        for (uint32_t j = 0; num_bone >= 0 && j < bone_count; ++j)
            if (main_.u16(uint64_t(bones) + 2 * j) >= num_bone) return fail("bone index", uint64_t(bones) + 2 * j);
    }
    const uint32_t count = main_.u32(sub + 52);
    const uint32_t width = format == 1 ? 2 : 4;
    const int64_t indices = main_.note(sub + 56, object, uint64_t(count) * width, width, "indices");
    if (indices == DataReloc::kBad) return false;
    if (count > 0 && indices < 0) return fail("indices missing", sub + 56);
    // Index arrays are prepared in place after the check. Marking them as rewritten keeps two
    // submeshes from sharing one, which would otherwise be prepared twice.
    span(indices, uint64_t(count) * width, true);
    for (uint32_t j = 0; j < count; ++j) {
        const uint64_t at = uint64_t(indices) + uint64_t(j) * width;
        const uint32_t index = width == 2 ? main_.u16(at) : main_.u32(at);
        // The highest value of the width is a restart mark and is exempt from the range test. With
        // 100 vertices and 16-bit indices, 99 and 0xFFFF pass while 100 is refused.
        const uint32_t restart = width == 2 ? 0xFFFFu : 0xFFFFFFFFu;
        if (index != restart && index >= vertex_count) return fail("index beyond the vertices", at);
    }
    return true;
}

// Returns the bone count, or -1 when the skin is absent or refused. Skin offsets count from the
// file start and are noted in skins_, so they keep their stored form after main().apply(). The
// owner index goes with each span, so that check_spans() can tell whether the skin moves as one
// piece.
int64_t ObjsetWalk::walk_skin(uint32_t index, uint64_t entry)
{
    const int32_t owner = int32_t(index);
    const int64_t skin = skins_.note(entry, 0, sizeof(SkinRecord), 4, "skin");
    if (skin < 0) return -1;
    span(skin, sizeof(SkinRecord), true, owner);
    const uint64_t s = uint64_t(skin);
    const int32_t num_bone = skins_.s32(s + 16);
    // Tested while still signed, before the value is widened to an unsigned size. The comma
    // records the refusal and then returns -1.
    if (num_bone < 0) return fail("bone count", s + 16), -1;
    const uint64_t n = uint64_t(num_bone);
    const int64_t ids = skins_.note(s + 0, 0, n * 4, 4, "bone ids");
    const int64_t matrices = skins_.note(s + 4, 0, n * 64, 4, "inverse bind matrices");
    const int64_t names = skins_.note(s + 8, 0, n * 4, 4, "bone names");
    if (!ok()) return -1;
    if (num_bone > 0 && (ids < 0 || matrices < 0)) return fail("skin tables missing", s), -1;
    span(ids, n * 4, false, owner);
    span(matrices, n * 64, false, owner);
    span(names, n * 4, true, owner);
    for (uint64_t j = 0; names >= 0 && j < n; ++j)
        if (!text(skins_, uint64_t(names) + 4 * j, 0, "bone name", owner)) return -1;
    const int64_t ex = skins_.note(s + 12, 0, sizeof(ExDataHeader), 4, "extension data");
    if (ex >= 0 && !walk_ex_data(ex, owner)) return -1;
    return num_bone;
}

// Several lists here carry no count and end with a marker entry, so each entry is proved to be in
// the file before it is read. Where a table's length isn't known, an empty span marks its start,
// so that compaction still takes its position into account.
bool ObjsetWalk::walk_ex_data(int64_t header, int32_t skin)
{
    DataReloc& r = skins_;
    const uint64_t h = uint64_t(header);
    span(header, sizeof(ExDataHeader), true, skin);
    // The two counts are added in 64 bits, so their sum can't wrap. The name table covers both
    // groups in one run.
    const uint64_t chains = uint64_t(r.u32(h + 0)) + r.u32(h + 36);
    const uint32_t bone_names = r.u32(h + 24);
    const int64_t table8 = r.note(h + 8, 0, 0, 1, "extension table");
    span(table8, 0, false, skin);
    // The header doesn't give the length of this table. walk_node() checks the part that each
    // osage record names.
    const int64_t children = r.note(h + 12, 0, 0, 4, "osage children");
    span(children, 0, false, skin);
    const int64_t chain_names = r.note(h + 16, 0, chains * 4, 4, "chain names");
    if (!ok()) return false;
    span(chain_names, chains * 4, true, skin);
    for (uint64_t i = 0; chain_names >= 0 && i < chains; ++i)
        if (!text(r, uint64_t(chain_names) + 4 * i, 0, "chain name", skin)) return false;
    const int64_t nodes = r.note(h + 20, 0, sizeof(ExNodeEntry), 4, "node list");
    if (nodes == DataReloc::kBad) return false;
    for (uint64_t e = uint64_t(nodes); nodes >= 0; e += sizeof(ExNodeEntry)) {
        if (!r.holds(int64_t(e), sizeof(ExNodeEntry), 4, "node list")) return false;
        span(int64_t(e), sizeof(ExNodeEntry), true, skin);
        const int64_t tag = r.note(e, 0, 4, 1, "node tag");
        // An entry without a tag ends the list, and its own span has already been noted. An entry
        // with a tag but no record is skipped further down and the list goes on.
        if (tag == DataReloc::kNone) break;
        if (tag < 0 || !text(r, e, 0, "node tag", skin)) return false;
        const int64_t record = r.note(e + 4, 0, 4, 4, "node record");
        if (record == DataReloc::kBad) return false;
        if (record == DataReloc::kNone) continue;
        if (!text(r, uint64_t(record), 0, "parent name", skin)) return false;
        // The tag is decoded only after text() has found its terminator. An absent child table is
        // passed as ~0, because 0 and up are real offsets.
        if (!walk_node(uint64_t(record), ex_node_tag(data_ + tag), skin, children < 0 ? ~0ull : uint64_t(children)))
            return false;
    }
    const int64_t names = r.note(h + 28, 0, uint64_t(bone_names) * 4, 4, "extension bone names");
    if (names == DataReloc::kBad) return false;
    span(names, uint64_t(bone_names) * 4, true, skin);
    for (uint32_t i = 0; names >= 0 && i < bone_names; ++i)
        if (!text(r, uint64_t(names) + 4 * uint64_t(i), 0, "extension bone name", skin)) return false;
    const int64_t links = r.note(h + 32, 0, 12, 4, "osage links");
    if (links == DataReloc::kBad) return false;
    for (uint64_t l = uint64_t(links); links >= 0; l += 12) {
        if (!r.holds(int64_t(l), 12, 4, "osage links")) return false;
        span(int64_t(l), 12, false, skin);
        // The closing entry, whose first word is zero, is noted too, so it has to lie in the file
        // with its full 12 bytes.
        if (r.u32(l) == 0) break;
    }
    return ok();
}

// The record's layout depends on the tag. The fixed part is proved first, since it holds the
// counts that give the full length, and the whole record is proved before its variable part is
// read. The parent name at the start was already noted by walk_ex_data().
bool ObjsetWalk::walk_node(uint64_t rec, ExNodeTag tag, int32_t skin, uint64_t children)
{
    DataReloc& r = skins_;
    switch (tag) {
    case kExTagOsg: {
        if (!r.holds(int64_t(rec), 60, 4, "osage record")) return false;
        span(int64_t(rec), 60, true, skin);
        const uint64_t start = r.u32(rec + 40);
        const uint64_t count = r.u32(rec + 44);
        if (count > 0) {
            if (children == ~0ull) return fail("osage children missing", rec + 44);
            // start and count are in entries of 12 bytes. With start 3 and count 2, the range is
            // 24 bytes from children + 36.
            const uint64_t at = children + start * 12;
            if (!r.holds(int64_t(at), count * 12, 4, "osage children")) return false;
            span(int64_t(at), count * 12, false, skin);
        }
        return walk_params(rec + 56, skin);
    }
    case kExTagExp: {
        if (!r.holds(int64_t(rec), 48, 4, "expression record")) return false;
        const uint64_t count = r.u32(rec + 44);
        // The second test takes in the formula offsets after the fixed part. A count of 3 makes
        // the record 48 + 12 = 60 bytes long.
        if (!r.holds(int64_t(rec), 48 + count * 4, 4, "expression record")) return false;
        span(int64_t(rec), 48 + count * 4, true, skin);
        if (!text(r, rec + 40, 0, "bone name", skin)) return false;
        for (uint64_t i = 0; i < count; ++i)
            if (!text(r, rec + 48 + 4 * i, 0, "formula", skin)) return false;
        return true;
    }
    case kExTagCns:
    case kExTagItm:
    case kExTagLgt: {
        if (!r.holds(int64_t(rec), 52, 4, "constraint record")) return false;
        if (!text(r, rec + 40, 0, "constraint type", skin) || !text(r, rec + 44, 0, "bone name", skin)) return false;
        const int32_t type_field = r.s32(rec + 40);
        // The field still holds an offset from the file start at this point, so it is added to
        // data_ directly. text() has already proved that the string ends within the file.
        const char* type = type_field ? reinterpret_cast<const char*>(data_ + int64_t(type_field)) : nullptr;
        const uint32_t count = r.u32(rec + 48);
        const uint64_t bytes = ex_cns_record_size(type, count);
        if (!r.holds(int64_t(rec), bytes, 4, "constraint record")) return false;
        span(int64_t(rec), bytes, true, skin);
        for (uint64_t i = 0; i < count; ++i)
            if (!text(r, rec + 52 + 4 * i, 0, "constraint name", skin)) return false;
        // These three types have one more name offset at byte 88, which is read only when the
        // record is long enough to hold it, 88 + 4 = 92 bytes.
        if (bytes >= 92 && type && (std::strcmp(type, "Direction") == 0 || std::strcmp(type, "Position") == 0 ||
                                    std::strcmp(type, "Distance") == 0))
            return text(r, rec + 88, 0, "constraint name", skin);
        return true;
    }
    case kExTagCls: {
        if (!r.holds(int64_t(rec), 48, 4, "cloth record")) return false;
        span(int64_t(rec), 48, true, skin);
        if (!text(r, rec + 4, 0, "cloth mesh name", skin)) return false;
        const uint64_t root_count = r.u32(rec + 12);
        // No count is given for the matrices. Their extent is proved through the matrix numbers in
        // the roots below.
        const int64_t matrices = r.note(rec + 24, 0, 0, 4, "cloth root matrices");
        const int64_t roots = r.note(rec + 28, 0, root_count * 104, 4, "cloth roots");
        span(matrices, 0, false, skin);
        const int64_t table32 = r.note(rec + 32, 0, 0, 4, "cloth table");
        span(table32, 0, false, skin);
        const int64_t map = r.note(rec + 36, 0, 2, 2, "cloth vertex map");
        const int64_t table40 = r.note(rec + 40, 0, 0, 4, "cloth table");
        span(table40, 0, false, skin);
        if (!ok()) return false;
        if (root_count > 0 && roots < 0) return fail("cloth roots missing", rec + 28);
        span(roots, root_count * 104, true, skin);
        for (uint64_t i = 0; roots >= 0 && i < root_count; ++i) {
            for (uint64_t b = 0; b < 4; ++b) {
                // A root has 104 bytes: 40 bytes, then four bone entries of 16 bytes with the name
                // offset first and the matrix number at byte 8. Matrix number 5 needs the 64 bytes
                // from matrices + 320.
                const uint64_t bone = uint64_t(roots) + 104 * i + 40 + 16 * b;
                if (!text(r, bone, 0, "cloth bone name", skin)) return false;
                if (matrices >= 0 &&
                    !r.holds(matrices + int64_t(r.u32(bone + 8)) * 64, 64, 4, "cloth root matrix"))
                    return false;
            }
        }
        if (map >= 0) {
            // The first 16-bit value counts the ones that follow, so a count of 10 makes 22 bytes.
            const uint64_t bytes = 2 + 2 * uint64_t(r.u16(uint64_t(map)));
            if (!r.holds(map, bytes, 2, "cloth vertex map")) return false;
            span(map, bytes, false, skin);
        }
        return walk_params(rec + 44, skin);
    }
    default:
        // For other tags only the parent name offset is known to be rewritten, so the span covers
        // just those 4 bytes.
        span(int64_t(rec), 4, true, skin);
        return true;
    }
}

// An absent parameter record is accepted. The collision list has no count: it runs until an entry
// whose type is outside 1 to 4, and that closing entry must also lie in the file in full.
bool ObjsetWalk::walk_params(uint64_t field, int32_t skin)
{
    DataReloc& r = skins_;
    const int64_t p = r.note(field, 0, sizeof(ExParamRecord), 4, "parameter record");
    if (p == DataReloc::kBad) return false;
    if (p == DataReloc::kNone) return true;
    span(p, sizeof(ExParamRecord), true, skin);
    if (!text(r, uint64_t(p) + 32, 0, "parameter name", skin)) return false;
    const int64_t list = r.note(uint64_t(p) + 36, 0, 40, 4, "collision list");
    if (list == DataReloc::kBad) return false;
    for (uint64_t c = uint64_t(list); list >= 0; c += 40) {
        if (!r.holds(int64_t(c), 40, 4, "collision list")) return false;
        span(int64_t(c), 40, false, skin);
        const int32_t type = r.s32(c);
        if (type <= 0 || type >= 5) break;
    }
    return true;
}

// Overlaps that touch rewritten data refuse the file, because one conversion would spoil another
// or change plain data. Overlaps that involve only streams and plain data merely clear
// compactable_, and the file is then relocated in place.
bool ObjsetWalk::check_spans()
{
    // Rewritten spans: each one alone; sorted they must not overlap.
    std::vector<Span> own;
    std::vector<Span> streams;
    for (const Span& s : spans_) {
        if (s.rewritten) own.push_back(s);
        if (s.stream) streams.push_back(s);
    }
    auto by_start = [](const Span& a, const Span& b) { return a.at != b.at ? a.at < b.at : a.bytes < b.bytes; };
    std::sort(own.begin(), own.end(), by_start);
    // Comparing neighbours is enough: once no span passes the start of the next, no two in the
    // sorted list can meet.
    for (size_t i = 1; i < own.size(); ++i)
        if (own[i].at < own[i - 1].at + own[i - 1].bytes) return fail("records overlap", own[i].at);
    // Whether a span shares a byte with one of a sorted disjoint list (an empty span: whether
    // it lies strictly inside one).
    auto hits = [](const std::vector<Span>& list, const Span& s) {
        // Looks at the first list entry that starts after s and at the one before it. With entries
        // 100 to 150 and 200 to 260, a span of 10 bytes at 140 hits the first, while 50 bytes at
        // 150 fit exactly between them. The list must be disjoint, or an earlier, longer entry
        // could be missed.
        auto it = std::upper_bound(list.begin(), list.end(), s.at, [](uint64_t at, const Span& e) { return at < e.at; });
        if (s.bytes > 0 && it != list.end() && it->at < s.at + s.bytes) return true;
        if (it == list.begin()) return false;
        --it;
        return s.bytes > 0 ? it->at + it->bytes > s.at : (it->at < s.at && it->at + it->bytes > s.at);
    };
    // A stream over a record is only read as vertex data: such a file is kept, not compacted.
    for (const Span& s : spans_)
        if (!s.rewritten && !s.stream && hits(own, s)) return fail("data inside a record", s.at);

    // Compaction: streams disjoint (two meshes may name the same one) and apart from the rest,
    // and each skin with everything it reaches between the same two streams.
    std::sort(streams.begin(), streams.end(), by_start);
    // Removes exact repeats, so that meshes sharing a stream don't count as an overlap. Streams
    // that overlap in part stay in and rule out compaction.
    streams.erase(std::unique(streams.begin(), streams.end(),
                              [](const Span& a, const Span& b) { return a.at == b.at && a.bytes == b.bytes; }),
                  streams.end());
    compactable_ = true;
    for (size_t i = 1; i < streams.size(); ++i)
        if (streams[i].at < streams[i - 1].at + streams[i - 1].bytes) compactable_ = false;
    // For each object, the number of streams that start at or before its skin data, with -1 while
    // not yet set. skin_relocate() gets one base for a whole skin, so its parts must move by the
    // same amount. With streams at 200 and 500, a skin at 320 with a name at 600 gives 1 and then
    // 2, and the file isn't compacted.
    std::vector<int64_t> skin_gap;
    for (const Span& s : spans_) {
        // hits() relies on a disjoint list, so the test stops as soon as the streams are known to
        // overlap or a span has ruled out compaction.
        if (s.stream || !compactable_) continue;
        if (hits(streams, s)) compactable_ = false;
        if (s.skin < 0) continue;
        const auto gap = std::upper_bound(streams.begin(), streams.end(), s.at,
                                          [](uint64_t at, const Span& e) { return at < e.at; }) -
                         streams.begin();
        if (size_t(s.skin) >= skin_gap.size()) skin_gap.resize(size_t(s.skin) + 1, -1);
        if (skin_gap[size_t(s.skin)] < 0) skin_gap[size_t(s.skin)] = gap;
        if (skin_gap[size_t(s.skin)] != gap) compactable_ = false;
    }
    return true;
}

// ---- the passes over the relocated file ----

template <class T>
T* target(int32_t& field)
{
    return static_cast<T*>(qel::sl::relative_ptr_get(&field));
}

// The relocation's step for one mesh, once its offsets are self-relative: prepares the indices
// of its submeshes and registers its streams in the vertex map; returns the bytes of the streams
// registered for the first time.
uint64_t mesh_relocate(MeshRecord* mesh, const uint8_t* start)
{
    uint64_t removed = 0;
    auto* subs = target<SubmeshRecord>(mesh->submeshes);
    for (uint32_t s = 0; s < mesh->submesh_count; ++s) {
        subs[s].aabb = 0;  // boxes are made after the load; none comes from the file
        submesh_prepare_indices(&subs[s]);
    }
    for (int32_t k = 0; k < kObjStreamCount; ++k) {
        const uint8_t* stream = target<uint8_t>(mesh->streams[k]);
        if (!stream) continue;
        const uint32_t size = kFloatsOfKind[k] * mesh->vertex_count * 4;
        const uint64_t key = uint64_t(stream - start);
        if (!g_vertex_map) continue;
        // emplace keeps the first entry for an offset, so a stream shared by two meshes adds its
        // size once. The total has to match what compact() cuts out, since the new block is sized
        // from it.
        const auto [it, added] = g_vertex_map->emplace(key, VertexMapData{stream, size, 0});
        if (added) {
            removed += size;
        } else {
            prj::print("Duplicated vertex addr %8x\n", uint32_t(key));
        }
    }
    return removed;
}

// Every mesh of the file, in file order; returns the bytes of the streams removed once.
uint64_t prepare_meshes(ObjsetFileHeader* file, const uint8_t* start)
{
    uint64_t removed = 0;
    auto* objects = target<int32_t>(file->objects);
    for (uint32_t i = 0; i < file->object_count; ++i) {
        auto* object = target<ObjectRecord>(objects[i]);
        auto* meshes = target<MeshRecord>(object->meshes);
        for (uint32_t m = 0; m < object->mesh_count; ++m) removed += mesh_relocate(&meshes[m], start);
    }
    return removed;
}

// Keeps a field's old target after the field itself was copied. The target is the field's address
// plus its value, so when the field moved by delta, the value must drop by delta. A field before
// the run gives a negative distance, which turns into a large unsigned number and fails the test.
void fixup_moved_pointer(const MoveList& moves, int32_t* field)
{
    const auto* f = reinterpret_cast<const uint8_t*>(field);
    for (const move_memory_map_t& move : moves) {
        // The run holds the field when it lies before the run's end.
        if (uint32_t(f - move.new_address) < move.size) {
            *field -= move.delta;
            return;
        }
    }
}

// Works in two steps: the field is first made to address its old target again, then that target's
// file offset is lowered by the streams before it. With streams at 200 (100 bytes) and 500 (50
// bytes), a target at 400 finds the entry at 500 with shift 100 and ends at block offset 300. Call
// it once per field, since a second call would subtract delta again.
void fixup_pointer(const MoveList& moves, int32_t* field, const uint8_t* old_start, uint8_t* new_block)
{
    if (*field == 0) return;
    fixup_moved_pointer(moves, field);
    uint64_t b = uint64_t(reinterpret_cast<const uint8_t*>(field) + *field - old_start);
    // The first stream at or after the target has the right shift, as its sum covers just the
    // streams before it. Targets behind the last stream find the end entry added by compact().
    const auto it = g_vertex_map->lower_bound(b);
    if (it != g_vertex_map->end()) b -= it->second.shift;
    qel::sl::relative_ptr_set(field, new_block + b);
}

void mesh_fixup(const MoveList& moves, MeshRecord* mesh, const uint8_t* old_start, uint8_t* new_block)
{
    // The submesh pointer has to be fixed before target() follows it, or the loop would change the
    // records of the loaded file and not the copy.
    fixup_pointer(moves, &mesh->submeshes, old_start, new_block);
    auto* subs = target<SubmeshRecord>(mesh->submeshes);
    for (uint32_t s = 0; s < mesh->submesh_count; ++s) {
        fixup_pointer(moves, &subs[s].bone_indices, old_start, new_block);
        fixup_pointer(moves, &subs[s].indices, old_start, new_block);
    }
    // The streams keep addressing the loaded file, which the buffers are built from.
    for (int32_t k = 0; k < kObjStreamCount; ++k)
        if (mesh->streams[k]) fixup_moved_pointer(moves, &mesh->streams[k]);
}

// Goes from the header down, because each pointer must be right before it is followed to the next
// level. The records reached this way are the copies in the new block.
void objdata_fixup(const MoveList& moves, uint8_t* new_block, const uint8_t* old_start)
{
    auto* file = reinterpret_cast<ObjsetFileHeader*>(new_block);
    for (int32_t* field : {&file->objects, &file->skins, &file->object_extras, &file->object_numbers, &file->texture_ids})
        fixup_pointer(moves, field, old_start, new_block);
    auto* objects = target<int32_t>(file->objects);
    auto* extras = target<int32_t>(file->object_extras);
    auto* skins = target<int32_t>(file->skins);
    for (uint32_t i = 0; i < file->object_count; ++i) {
        fixup_pointer(moves, &objects[i], old_start, new_block);
        if (extras) fixup_pointer(moves, &extras[i], old_start, new_block);
        auto* object = target<ObjectRecord>(objects[i]);
        fixup_pointer(moves, &object->meshes, old_start, new_block);
        fixup_pointer(moves, &object->materials, old_start, new_block);
        auto* meshes = target<MeshRecord>(object->meshes);
        for (uint32_t m = 0; m < object->mesh_count; ++m) mesh_fixup(moves, &meshes[m], old_start, new_block);
        if (!skins || skins[i] == 0) continue;
        // The skin still holds offsets from the file start; its bytes moved down by the
        // streams before it.
        const auto it = g_vertex_map->lower_bound(uint64_t(uint32_t(skins[i])));
        const uint32_t shift = it != g_vertex_map->end() ? it->second.shift : 0;
        // The lowered base makes up for the bytes cut out before the skin. A skin at file offset
        // 320 with 100 bytes of streams before it gets new_block - 100 as its base and lands at
        // block offset 220.
        skin_relocate(&skins[i], new_block - shift);
    }
}

// Nothing has moved in this case, so the file start itself is the base for the stored skin
// offsets.
void relocate_skins_in_place(ObjsetFileHeader* file)
{
    auto* skins = target<int32_t>(file->skins);
    for (uint32_t i = 0; skins && i < file->object_count; ++i)
        skin_relocate(&skins[i], reinterpret_cast<uint8_t*>(file));
}

// Copies the file without its streams into a new block and re-aims the copy's pointers; null
// when the block cannot be had.
uint8_t* compact(uint8_t* start, uint64_t size, uint64_t removed)
{
    auto* block = static_cast<uint8_t*>(module_heap_alloc(0, size_t(size - removed), "OBJDATA_SHRINK", 16));
    if (!block) return nullptr;
    // The copy's stream pointers keep addressing the loaded file: both blocks must lie within
    // reach of a 32-bit offset.
    const uintptr_t a = reinterpret_cast<uintptr_t>(block);
    const uintptr_t b = reinterpret_cast<uintptr_t>(start);
    const uint64_t apart = a > b ? a - b : b - a;
    // Adding size covers fields and targets anywhere in the two blocks, not just the distance
    // between their starts.
    if (apart + size > 0x7FFFFFFFull) {
        module_heap_free(0, block);
        return nullptr;
    }
    // An end entry without bytes. Its shift becomes the total removed, which targets behind the
    // last stream need.
    g_vertex_map->emplace(size, VertexMapData{nullptr, 0, 0});
    MoveList move_list;
    uint32_t shift = 0;
    const uint8_t* source = start;
    uint8_t* destination = block;
    auto copy = [&](uint64_t n) {
        // Streams that directly follow each other leave no bytes between them, so no run is
        // recorded.
        if (n == 0) return;
        std::memcpy(destination, source, size_t(n));
        move_list.push_back(move_memory_map_t{destination, uint32_t(n), int32_t(destination - source)});
        destination += n;
    };
    for (auto& [key, entry] : *g_vertex_map) {
        entry.shift = shift;
        shift += entry.size;
        // The end entry has a null address and must be skipped before the subtraction. An empty
        // stream has nothing to cut out either, and the bytes around it go into a later run.
        if (entry.size == 0) continue;
        const uint64_t n = uint64_t(entry.address - source);
        copy(n);
        source += n + entry.size;
    }
    copy(uint64_t(start + size - source));
    // Runs after the whole copy, when the shifts and the move list are complete.
    objdata_fixup(move_list, block, start);
    return block;
}

}  // namespace

// Size in bytes of one vertex's value, and 0 for a kind out of range or without floats.
uint32_t objset_attribute_size(int32_t kind) { return kind >= 0 && kind < kObjStreamCount ? kFloatsOfKind[kind] * 4 : 0; }

uint32_t objset_vertex_stride(uint32_t vertex_format)
{
    uint32_t stride = 0;
    for (int32_t k = 0; k < kObjStreamCount; ++k)
        if (vertex_format >> k & 1) stride += objset_attribute_size(k);
    return stride;
}

// Returns the first mesh with the name, or -1 when there is none or an argument is null. The mesh
// pointer is read as self-relative, so the object must come from a relocated file.
int32_t object_find_mesh(const ObjectRecord* object, const char* name)
{
    if (!object || !name) return -1;
    const auto* meshes = qel::sl::relative_ptr_get<const MeshRecord>(&object->meshes);
    for (uint32_t m = 0; meshes && m < object->mesh_count; ++m)
        if (std::strcmp(meshes[m].name, name) == 0) return int32_t(m);
    return -1;
}

// On false, neither out nor out_size has been written. After a compaction, the stream pointers in
// the new block still lead into data, so data must stay alive as long as they are read. Without
// out there is nowhere to return a block, and the file is relocated in place.
bool objdata_shrink(ObjsetFileHeader** out, void* data, uint64_t size, uint64_t* out_size)
{
    auto* start = static_cast<uint8_t*>(data);
    if (!start || size < sizeof(ObjsetFileHeader) || reinterpret_cast<const ObjsetFileHeader*>(start)->magic != kObjsetMagic)
        return false;
    ObjsetWalk walk(start, size);
    // The conversion starts only after the whole walk has succeeded, so a file refused by run()
    // isn't left half converted.
    if (!walk.run() || !walk.main().apply()) return false;
    // Offsets from an earlier file would be taken for streams of this one, as the keys hold no
    // trace of the file they belong to.
    if (g_vertex_map) g_vertex_map->clear();
    auto* file = reinterpret_cast<ObjsetFileHeader*>(start);
    const uint64_t removed = prepare_meshes(file, start);
    uint8_t* block = nullptr;
    if (out && g_vertex_map && walk.compactable()) block = compact(start, size, removed);
    if (out_size) *out_size = block ? size - removed : size;
    if (block) {
        *out = reinterpret_cast<ObjsetFileHeader*>(block);
    } else {
        // Relocated in place: a file that cannot be compacted is kept as it is.
        relocate_skins_in_place(file);
        if (out) *out = file;
    }
    // The entries point into this file's memory, so they are dropped before returning.
    if (g_vertex_map) g_vertex_map->clear();
    return true;
}

// The map stays null if memory runs out, and files are then still loaded but not compacted. Pair
// it with destroy_vertex_map(), which frees the map.
void create_vertex_map() { g_vertex_map = new (std::nothrow) VertexMap(); }

void destroy_vertex_map()
{
    delete g_vertex_map;
    // Reset so that later loads see that there is no map and skip the registration.
    g_vertex_map = nullptr;
}
