// Writers of the object sets' files.
#include "tools/datagen/objset_writers.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "tools/datagen/farc_writer.h"
#include "tools/datagen/ctrl_writers.h"
#include "tools/datagen/motion_writers.h"
#include "tools/datagen/render_writers.h"
#include "tools/datagen/stage_samples.h"

namespace datagen {
namespace {

// Written as the first word of an object file by obj_file_image.
constexpr uint32_t kMagic = 0x05062500;
// Floats per vertex for each of the 13 stream kinds, indexed by the same kind number that selects
// a bit of the format word and a slot of the mesh's offset table. stride_of relies on the three
// staying in step.
constexpr uint32_t kFloatsOfKind[13] = {3, 3, 4, 3, 2, 2, 2, 2, 4, 4, 4, 4, 4};

// Bytes one vertex takes over the streams named in `format`. Format 0x3 has kinds 0 and 1, so (3 +
// 3) * 4 = 24; format 0 gives 0. The streams still lie one after another in the file, not
// interleaved.
uint32_t stride_of(uint32_t format)
{
    uint32_t stride = 0;
    for (int k = 0; k < 13; ++k)
        if (format >> k & 1) stride += kFloatsOfKind[k] * 4;
    return stride;
}

// Bit k is set when stream k holds data, so the format word follows from the streams given and
// agrees with the offsets write_streams fills in.
uint32_t format_of(const ObjMeshIn& mesh)
{
    uint32_t format = 0;
    for (int k = 0; k < 13; ++k)
        if (!mesh.streams[size_t(k)].empty()) format |= 1u << k;
    return format;
}

// A text appended at the end, its offset written into the field (counted from base).
void text_field(ByteWriter& w, size_t field, size_t base, const std::string& text)
{
    // An empty text appends nothing and leaves the field as it was, which is 0 in freshly reserved
    // space.
    if (text.empty()) return;
    // Appending may move the buffer, so fields are named by offset and not by pointer throughout.
    // A text ends at any byte, which is why the tables written after one align first.
    const size_t at = w.text(text);
    w.set_u32(field, uint32_t(at - base));
}

// Appends one 56-byte parameter record and points `field` at it with an offset from the start of
// the file. The returned position is what ends up in the layout's params list.
size_t write_params(ByteWriter& w, size_t field, const ExParamIn& p)
{
    w.align(4);
    const size_t at = w.zeros(56);
    w.set_u32(field, uint32_t(at));
    // ByteWriter patches integers only, so floats are set in place through their bit pattern. The
    // same step recurs below.
    uint32_t bits;
    std::memcpy(&bits, &p.value48, 4);
    w.set_u32(at + 48, bits);
    text_field(w, at + 32, 0, p.name);
    if (!p.collision_types.empty()) {
        w.align(4);
        // One 40-byte entry per type plus one of zeros at the end, so two types take 120 bytes.
        // Only the first word of an entry is filled in.
        const size_t list = w.zeros(40 * (p.collision_types.size() + 1));
        for (size_t i = 0; i < p.collision_types.size(); ++i) w.set_s32(list + 40 * i, p.collision_types[i]);
        w.set_u32(at + 36, uint32_t(list));
    }
    return at;
}

// Fills the 8-byte node entry (tag offset, record offset) and appends the record, whose shape
// depends on the tag. `children` is the start of the child table shared by the OSG nodes and
// `child_next` the cursor into it, carried from node to node; nodes must therefore be written in
// order. `params` may be null.
void write_node(ByteWriter& w, size_t entry, const ExNodeIn& node, size_t children, size_t* child_next,
                std::vector<size_t>* params)
{
    text_field(w, entry, 0, node.tag);
    w.align(4);
    // The record size by tag: 64 bytes by default, while the tags with a name list grow with it.
    // An EXP node with 3 names takes 48 + 12 + 4 = 64 bytes, the last word staying 0. The size
    // also bounds the float patches at the end.
    size_t bytes = 64;
    if (node.tag == "EXP") bytes = 48 + 4 * node.names.size() + 4;
    if (node.tag == "CNS" || node.tag == "ITM" || node.tag == "LGT") bytes = std::max<size_t>(132, 52 + 4 * node.names.size());
    const size_t rec = w.zeros(bytes);
    w.set_u32(entry + 4, uint32_t(rec));
    text_field(w, rec, 0, node.parent_name);
    // The nine placement floats fill bytes 4 to 39. A CLS record keeps its second mesh name, its
    // counts and its offsets in that range, so it takes no placement.
    if (node.tag != "CLS") {
        for (size_t i = 0; i < 9; ++i) {
            uint32_t bits;
            std::memcpy(&bits, &node.placement[i], 4);
            w.set_u32(rec + 4 + 4 * i, bits);
        }
    }
    if (node.tag == "OSG") {
        // Index of the node's first child in the shared table, in 12-byte records. When the first
        // OSG node has 3 children, the second one starts at index 3.
        w.set_u32(rec + 40, uint32_t((*child_next - children) / 12));
        w.set_u32(rec + 44, uint32_t(node.children.size()));
        w.set_u32(rec + 48, node.root_id);
        w.set_u32(rec + 52, node.tail_id);
        // The table was reserved for the children of all OSG nodes together, so this fills space
        // that exists already. The third word of a child stays 0.
        for (const auto& [bone, length] : node.children) {
            w.set_u32(*child_next, bone);
            uint32_t bits;
            std::memcpy(&bits, &length, 4);
            w.set_u32(*child_next + 4, bits);
            *child_next += 12;
        }
        if (node.params) {
            const size_t at = write_params(w, rec + 56, *node.params);
            // The order of the pushes follows the order of the nodes, across all objects of the
            // file.
            if (params) params->push_back(at);
        }
    } else if (node.tag == "EXP") {
        text_field(w, rec + 40, 0, node.own_name);
        w.set_u32(rec + 44, uint32_t(node.names.size()));
        for (size_t i = 0; i < node.names.size(); ++i) text_field(w, rec + 48 + 4 * i, 0, node.names[i]);
    } else if (node.tag == "CNS" || node.tag == "ITM" || node.tag == "LGT") {
        text_field(w, rec + 40, 0, node.type_name);
        text_field(w, rec + 44, 0, node.own_name);
        w.set_u32(rec + 48, uint32_t(node.names.size()));
        for (size_t i = 0; i < node.names.size(); ++i) text_field(w, rec + 52 + 4 * i, 0, node.names[i]);
        text_field(w, rec + 88, 0, node.second_name);
    } else if (node.tag == "CLS") {
        text_field(w, rec + 4, 0, node.mesh_name2);
        w.set_u32(rec + 12, uint32_t(node.roots.size()));
        // Rows of the cloth including the root row: 4 roots with 12 particles give 1 + 3 = 4. The
        // particle count should be a multiple of the root count, as the division drops a
        // remainder. Without roots the value is 1, and the division by zero is avoided.
        w.set_u32(rec + 16, uint32_t(1 + (node.roots.empty() ? 0 : node.cloth_rows.size() / node.roots.size())));
        if (!node.cloth_rows.empty()) {
            w.align(4);
            // 44 bytes per particle; what is not set below stays 0.
            const size_t particles = w.zeros(44 * node.cloth_rows.size());
            w.set_u32(rec + 32, uint32_t(particles));
            auto set_f32 = [&w](size_t at, float v) {
                uint32_t bits;
                std::memcpy(&bits, &v, 4);
                w.set_u32(at, bits);
            };
            for (size_t i = 0; i < node.cloth_rows.size(); ++i) {
                const size_t at = particles + 44 * i;
                for (size_t k = 0; k < 3; ++k) set_f32(at + 4 + 4 * k, node.cloth_rows[i][k]);  // position
                // Only the middle component is written, since the x and z parts at 16 and 24 are 0
                // already.
                set_f32(at + 20, -1.0f);  // direction (0, -1, 0)
            }
        }
        if (!node.roots.empty()) {
            w.align(4);
            // One zeroed 64-byte block, with the 104-byte root records directly behind it. Both
            // start on a 4-byte boundary because 64 is a multiple of 4.
            const size_t matrices = w.zeros(64);
            w.set_u32(rec + 24, uint32_t(matrices));
            const size_t roots = w.zeros(104 * node.roots.size());
            w.set_u32(rec + 28, uint32_t(roots));
            // Each root names four bones, 16 bytes apart from byte 40 on. The last name field is
            // at byte 88, inside the 104-byte record; an empty name leaves its offset 0.
            for (size_t r = 0; r < node.roots.size(); ++r)
                for (size_t b = 0; b < 4; ++b) text_field(w, roots + 104 * r + 40 + 16 * b, 0, node.roots[r][b]);
        }
        if (!node.vertex_map.empty()) {
            w.align(2);
            // The offset stored in the record points at the 16-bit count, and the entries follow
            // it directly.
            const size_t map = w.u16(uint16_t(node.vertex_map.size()));
            for (uint16_t v : node.vertex_map) w.u16(v);
            w.set_u32(rec + 36, uint32_t(map));
        }
        if (node.params) {
            const size_t at = write_params(w, rec + 44, *node.params);
            if (params) params->push_back(at);
        }
    }
    // Applied last, so a value given here replaces whatever the steps above stored at the same
    // offset, an offset field included.
    for (const auto& [offset, value] : node.floats) {
        // A patch that would run past the record is dropped, so it cannot reach the data behind
        // it. In a 64-byte record offset 60 is written and 61 is not.
        if (offset + 4 > bytes) continue;
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        w.set_u32(rec + offset, bits);
    }
}

// Appends a skin's extra data: a 40-byte header, then the child, chain name and node tables at
// full size, and only then the node records and texts. The tables need their final sizes up front
// because the records and texts are appended behind them. Returns the header's position; the
// offsets in it count from the start of the file.
size_t write_ex_data(ByteWriter& w, const ExDataIn& ex, std::vector<size_t>* params)
{
    w.align(4);
    const size_t h = w.zeros(40);
    uint32_t osage = 0;
    uint32_t cloth = 0;
    size_t child_count = 0;
    // Counting comes first because the sizes of the tables below depend on it.
    for (const ExNodeIn& n : ex.nodes) {
        osage += n.tag == "OSG";
        cloth += n.tag == "CLS";
        if (n.tag == "OSG") child_count += n.children.size();
    }
    w.set_u32(h + 0, osage);
    w.set_u32(h + 36, cloth);
    // The spare word keeps the table from being empty, so its offset differs from that of the next
    // table even without children.
    const size_t children = w.zeros(12 * child_count + 4);
    w.set_u32(h + 12, uint32_t(children));
    size_t child_next = children;
    const size_t chain_names = w.zeros(4 * (osage + cloth) + 4);
    w.set_u32(h + 16, uint32_t(chain_names));
    // One entry more than there are nodes; the last stays 0 and closes the list.
    const size_t nodes = w.zeros(8 * (ex.nodes.size() + 1));
    w.set_u32(h + 20, uint32_t(nodes));
    size_t chain = 0;
    for (size_t i = 0; i < ex.nodes.size(); ++i) {
        write_node(w, nodes + 8 * i, ex.nodes[i], children, &child_next, params);
        // OSG and CLS nodes get a chain name, in node order and made from the parent's name:
        // parent "hair" gives "hair_chain". `chain` advances for these two tags alone, so it stays
        // within the osage + cloth entries reserved.
        if (ex.nodes[i].tag == "OSG" || ex.nodes[i].tag == "CLS")
            text_field(w, chain_names + 4 * chain++, 0, ex.nodes[i].parent_name + "_chain");
    }
    w.align(4);
    w.set_u32(h + 24, uint32_t(ex.bone_names.size()));
    // With no bone names the count and the offset both stay 0.
    if (!ex.bone_names.empty()) {
        const size_t names = w.zeros(4 * ex.bone_names.size());
        w.set_u32(h + 28, uint32_t(names));
        for (size_t i = 0; i < ex.bone_names.size(); ++i) text_field(w, names + 4 * i, 0, ex.bone_names[i]);
    }
    w.align(4);
    // Three words per link and a closing entry of zeros, which is written even when there are no
    // links.
    const size_t links = w.zeros(12 * (ex.links.size() + 1));
    for (size_t i = 0; i < ex.links.size(); ++i)
        for (size_t j = 0; j < 3; ++j) w.set_u32(links + 12 * i + 4 * j, ex.links[i][j]);
    w.set_u32(h + 32, uint32_t(links));
    return h;
}

// Appends the vertex streams of one mesh and stores their offsets, counted from the object, in the
// mesh record. `previous` holds the file positions of the streams of the mesh written before and
// is replaced on return, so the calls must follow mesh order.
void write_streams(ByteWriter& w, const ObjMeshIn& mesh, size_t mesh_at, size_t object_at,
                   std::vector<size_t>& previous, ObjFileLayout* layout)
{
    // Position 0 means "no such stream". No real stream lies there, as the file header does.
    std::vector<size_t> mine(13, 0);
    for (int k = 0; k < 13; ++k) {
        if (mesh.streams[size_t(k)].empty()) continue;
        size_t at = 0;
        // A shared stream is taken by kind, without comparing the data. A kind the previous mesh
        // lacked is written out as usual.
        if (mesh.share_streams_of_previous && previous.size() == 13 && previous[size_t(k)]) {
            at = previous[size_t(k)];
        } else {
            w.align(4);
            at = w.size();
            for (float f : mesh.streams[size_t(k)]) w.f32(f);
            // Shared streams are not listed again: the layout holds one position per stream
            // actually written.
            if (layout) layout->streams.push_back(at);
        }
        // Recorded for shared streams too, so a run of sharing meshes keeps pointing at the first
        // copy.
        mine[size_t(k)] = at;
        w.set_u32(mesh_at + 40 + 4 * size_t(k), uint32_t(at - object_at));
    }
    previous = mine;
}

}  // namespace

// Writes a 20-byte header, the set entries (36 bytes each), the name list (8 bytes each) and then
// the texts. Both tables are reserved before any text is appended, which keeps their entries
// contiguous. Offsets count from the start of the file.
Bytes objset_db_image(const std::vector<ObjsetDbSetIn>& sets, const std::vector<ObjsetDbNameIn>& names,
                      std::optional<uint32_t> max_objset_id)
{
    ByteWriter w;
    w.zeros(20);
    uint32_t max_id = 0;
    for (const auto& s : sets) max_id = std::max(max_id, s.id);
    w.set_u32(0, uint32_t(sets.size()));
    // The largest set id unless the caller gives another value; 0 when there are no sets.
    w.set_u32(4, max_objset_id.value_or(max_id));
    const size_t entries = w.zeros(36 * sets.size());
    w.set_u32(8, uint32_t(entries));
    w.set_u32(12, uint32_t(names.size()));
    const size_t list = w.zeros(8 * names.size());
    // An empty name list has offset 0 rather than the position where it would have been.
    w.set_u32(16, names.empty() ? 0 : uint32_t(list));
    for (size_t i = 0; i < sets.size(); ++i) {
        const size_t e = entries + 36 * i;
        text_field(w, e + 0, 0, sets[i].name);
        w.set_u32(e + 4, sets[i].id);
        text_field(w, e + 8, 0, sets[i].object_file);
        text_field(w, e + 12, 0, sets[i].texture_file);
        text_field(w, e + 16, 0, sets[i].archive_file);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        w.set_u32(list + 8 * i, names[i].object_id);
        text_field(w, list + 8 * i + 4, 0, names[i].name);
    }
    w.align(4);
    return w.bytes;
}

// Writes a whole object file. Offsets in the file header, the object table and the skins count
// from the start of the file, while those inside an object (meshes, materials, submeshes, indices,
// streams) count from that object's record. `layout` may be null; otherwise the positions of the
// parts are appended to it, so that a caller can find and patch them.
Bytes obj_file_image(const ObjFileIn& file, ObjFileLayout* layout)
{
    ByteWriter w;
    const size_t n = file.objects.size();
    w.zeros(36);
    w.set_u32(0, kMagic);
    w.set_u32(4, uint32_t(n));
    uint32_t max_number = 0;
    for (const auto& o : file.objects) max_number = std::max(max_number, o.number);
    w.set_u32(8, file.max_object_number.value_or(max_number));
    // Three parallel tables with one word per object: object offset, skin offset and object
    // number. Index i means the same object in each of them.
    const size_t objects = w.zeros(4 * n);
    const size_t skins = w.zeros(4 * n);
    const size_t numbers = w.zeros(4 * n);
    w.set_u32(12, uint32_t(objects));
    w.set_u32(16, uint32_t(skins));
    w.set_u32(24, uint32_t(numbers));
    if (!file.texture_ids.empty()) {
        const size_t ids = w.size();
        for (uint32_t id : file.texture_ids) w.u32(id);
        w.set_u32(28, uint32_t(ids));
    }
    w.set_u32(32, uint32_t(file.texture_ids.size()));
    // A mesh whose streams are still to be written. The pointer refers into `file`, which does not
    // change during the call.
    struct Pending {
        const ObjMeshIn* mesh;
        size_t mesh_at;
        size_t object_at;
    };
    std::vector<Pending> late_streams;
    std::vector<size_t> previous;
    for (size_t i = 0; i < n; ++i) {
        const ObjObjectIn& o = file.objects[i];
        w.set_u32(numbers + 4 * i, o.number);
        // Object records start on 16-byte boundaries.
        w.align(16);
        const size_t obj = w.zeros(80);
        w.set_u32(objects + 4 * i, uint32_t(obj));
        for (size_t k = 0; k < 4; ++k) {
            uint32_t bits;
            std::memcpy(&bits, &o.sphere[k], 4);
            w.set_u32(obj + 8 + 4 * k, bits);
        }
        w.set_u32(obj + 24, uint32_t(o.meshes.size()));
        w.set_u32(obj + 32, uint32_t(o.materials.size()));
        // All mesh records of the object come first, then all its material records (1200 bytes
        // each), so a record is reached by index. The data they refer to follows behind.
        const size_t meshes = w.zeros(216 * o.meshes.size());
        if (!o.meshes.empty()) w.set_u32(obj + 28, uint32_t(meshes - obj));
        const size_t materials = w.zeros(1200 * o.materials.size());
        if (!o.materials.empty()) w.set_u32(obj + 36, uint32_t(materials - obj));
        if (layout) {
            layout->objects.push_back(obj);
            layout->meshes.push_back(meshes);
            layout->materials.push_back(materials);
        }
        for (size_t m = 0; m < o.materials.size(); ++m) {
            const size_t mat = materials + 1200 * m;
            const std::string& shader = o.materials[m].shader;
            // At most 7 characters are copied, so the eighth byte of the name remains 0.
            for (size_t c = 0; c < shader.size() && c < 7; ++c) w.bytes[mat + 8 + c] = uint8_t(shader[c]);
            // Eight texture slots of 120 bytes each from byte 20 of the material, with the texture
            // id in the second word of a slot.
            for (size_t s = 0; s < 8; ++s) w.set_u32(mat + 20 + 120 * s + 4, o.materials[m].textures[s]);
        }
        for (size_t m = 0; m < o.meshes.size(); ++m) {
            const ObjMeshIn& mesh = o.meshes[m];
            const size_t at = meshes + 216 * m;
            const uint32_t format = format_of(mesh);
            w.set_u32(at + 20, uint32_t(mesh.submeshes.size()));
            w.set_u32(at + 28, format);
            // Format and stride both come from the streams, whereas the vertex count is taken as
            // given; the streams' lengths have to match it.
            w.set_u32(at + 32, stride_of(format));
            w.set_u32(at + 36, mesh.vertex_count);
            w.set_u32(at + 120, mesh.flags);
            // The name starts at byte 152 and the record ends at 216, which leaves 64 bytes.
            // Copying at most 63 keeps the closing zero.
            for (size_t c = 0; c < mesh.name.size() && c < 63; ++c) w.bytes[at + 152 + c] = uint8_t(mesh.name[c]);
            const size_t subs = w.zeros(92 * mesh.submeshes.size());
            if (!mesh.submeshes.empty()) w.set_u32(at + 24, uint32_t(subs - obj));
            for (size_t s = 0; s < mesh.submeshes.size(); ++s) {
                const ObjSubmeshIn& sub = mesh.submeshes[s];
                const size_t sa = subs + 92 * s;
                if (layout) layout->submeshes.push_back(sa);
                w.set_u32(sa + 20, sub.material_index);
                w.set_u32(sa + 44, sub.primitive);
                w.set_u32(sa + 48, sub.index_format);
                w.set_u32(sa + 52, uint32_t(sub.indices.size()));
                w.set_u32(sa + 60, sub.flags);
                w.align(4);
                const size_t idx = w.size();
                for (uint32_t v : sub.indices) {
                    // Index format 2 stores 32-bit indices, and any other value stores the low 16
                    // bits of each.
                    if (sub.index_format == 2) {
                        w.u32(v);
                    } else {
                        w.u16(uint16_t(v));
                    }
                }
                if (layout) layout->indices.push_back(idx);
                if (!sub.indices.empty()) w.set_u32(sa + 56, uint32_t(idx - obj));
                // An odd number of 16-bit indices ends halfway through a word; three take 6 bytes
                // and get 2 bytes of padding. The same holds for the bone indices below.
                w.align(4);
                if (!sub.bone_indices.empty()) {
                    const size_t bones = w.size();
                    for (uint16_t b : sub.bone_indices) w.u16(b);
                    w.set_u32(sa + 32, uint32_t(sub.bone_indices.size()));
                    w.set_u32(sa + 36, uint32_t(bones - obj));
                    w.align(4);
                }
            }
            // Either every stream goes behind the last object or each mesh's streams directly
            // follow its submesh data. The mesh records are the same apart from the offsets.
            if (file.streams_at_end) {
                late_streams.push_back({&mesh, at, obj});
            } else {
                write_streams(w, mesh, at, obj, previous, layout);
            }
        }
        // Both positions remain 0 for an object without a skin or without extra data.
        size_t skin_at = 0;
        size_t ex_at = 0;
        if (o.skin) {
            const ObjSkinIn& skin = *o.skin;
            const size_t nb = skin.bone_ids.size();
            w.align(4);
            skin_at = w.zeros(20);
            w.set_u32(skins + 4 * i, uint32_t(skin_at));
            w.set_u32(skin_at + 16, uint32_t(nb));
            if (nb) {
                const size_t ids = w.size();
                for (int32_t id : skin.bone_ids) w.s32(id);
                w.set_u32(skin_at, uint32_t(ids));
                const size_t mats = w.size();
                for (size_t b = 0; b < nb; ++b) {
                    // A bone without a given matrix gets the identity.
                    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
                    if (b < skin.inverse_bind.size()) m = skin.inverse_bind[b];
                    for (float f : m) w.f32(f);
                }
                w.set_u32(skin_at + 4, uint32_t(mats));
                const size_t names = w.zeros(4 * nb);
                w.set_u32(skin_at + 8, uint32_t(names));
                // Bones beyond the given names keep name offset 0.
                for (size_t b = 0; b < nb && b < skin.bone_names.size(); ++b) text_field(w, names + 4 * b, 0, skin.bone_names[b]);
            }
            if (skin.ex_data) {
                // Written after the skin's own tables, and independent of whether the skin has
                // bones.
                ex_at = write_ex_data(w, *skin.ex_data, layout ? &layout->params : nullptr);
                w.set_u32(skin_at + 12, uint32_t(ex_at));
            }
        }
        // Pushed for each object, with or without a skin, so index i of these lists belongs to
        // object i.
        if (layout) {
            layout->skins.push_back(skin_at);
            layout->ex_data.push_back(ex_at);
        }
    }
    previous.clear();
    // Runs in the order the meshes were met, which lets a mesh share the streams of the one before
    // it here as well.
    for (const Pending& p : late_streams) write_streams(w, *p.mesh, p.mesh_at, p.object_at, previous, layout);
    w.align(4);
    return w.bytes;
}

// A file of one object with one mesh and one submesh, as a base that callers adjust. Only stream 0
// is filled.
ObjFileIn obj_simple_file(uint32_t number, uint32_t vertices)
{
    ObjFileIn file;
    ObjObjectIn object;
    object.number = number;
    ObjMeshIn mesh;
    mesh.name = "body";
    mesh.vertex_count = vertices;
    for (uint32_t v = 0; v < vertices; ++v) {
        // Vertices zigzag in y while x and z move apart: vertex 3 is at (3, 1, -3).
        mesh.streams[0].insert(mesh.streams[0].end(), {float(v), float(v % 2), -float(v)});
    }
    ObjSubmeshIn sub;
    // Each vertex is used once, in order.
    for (uint32_t v = 0; v < vertices; ++v) sub.indices.push_back(v);
    mesh.submeshes.push_back(sub);
    object.meshes.push_back(mesh);
    file.objects.push_back(object);
    return file;
}

// Writes a texture set whose entry offsets count from the start of the file, while each entry's
// own table counts from that entry. No texture ids are stored; the ids are in the object file and
// the texture database.
Bytes texture_set_image(const std::vector<TexEntryIn>& entries)
{
    ByteWriter w;
    w.u32(0x03505854);  // signature, not read
    w.u32(uint32_t(entries.size()));
    w.u32(0);
    const size_t offsets = w.zeros(4 * entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const TexEntryIn& e = entries[i];
        const size_t at = w.size();
        w.set_u32(offsets + 4 * i, uint32_t(at));
        const uint32_t faces = e.cube ? 6 : 1;
        // One image per level and face. A cube texture with 3 levels has 18, and with 0 levels the
        // table is empty and the loop below does not run.
        const uint32_t count = e.levels * faces;
        w.u32(e.cube ? 0x05505854 : 0x04505854);
        w.u32(count);
        w.u32(0);
        const size_t table = w.zeros(4 * count);
        for (uint32_t j = 0; j < count; ++j) {
            // Images are ordered face by face, each with its levels from large to small. With 3
            // levels, image 4 is level 1 of the second face.
            const uint32_t level = j % e.levels;
            // Halved per level but never below 1: a width of 4 gives 4, 2, 1 and again 1.
            const uint32_t lw = std::max<uint32_t>(1, uint32_t(e.width) >> level);
            const uint32_t lh = std::max<uint32_t>(1, uint32_t(e.height) >> level);
            uint32_t bytes = lw * lh * 4;
            if (e.format == 0) bytes = lw * lh;
            if (e.format == 1) bytes = lw * lh * 3;
            if (e.format >= 3 && e.format <= 5) bytes = lw * lh * 2;
            // Block formats count whole 4 x 4 blocks, rounded up. A 1 x 1 level still takes one
            // block of 8 bytes here, and one of 16 in the formats below.
            if (e.format == 6 || e.format == 7) bytes = ((lw + 3) / 4) * ((lh + 3) / 4) * 8;
            if (e.format == 8 || e.format == 9) bytes = ((lw + 3) / 4) * ((lh + 3) / 4) * 16;
            w.set_u32(table + 4 * j, uint32_t(w.size() - at));
            w.u32(0);
            w.s32(int32_t(lw));
            w.s32(int32_t(lh));
            w.u32(e.format);
            w.u32(0);
            w.u32(0);
            // A repeatable filler pattern, wrapping at 256. Adding the image index makes the
            // images of one texture differ.
            for (uint32_t b = 0; b < bytes; ++b) w.u8(uint8_t(b * 7 + j));
        }
    }
    return w.bytes;
}

namespace {

// The object sets a match loads beyond the boot's: each character's body set (1000 + its asset
// number, parts 0 to 14; characters 0 to 18 and 20) and each stage's set with the objects the
// stage draws.
struct SampleObjset {
    std::string name;
    uint32_t id;
    std::vector<uint32_t> objects;  // object numbers
};

// Built on the first call and kept for the life of the program. The object set database, the
// texture database and the file list all draw on it, which keeps their ids and names in agreement.
const std::vector<SampleObjset>& sample_match_objsets()
{
    static const std::vector<SampleObjset> sets = [] {
        std::vector<SampleObjset> list;
        std::vector<uint32_t> parts;
        for (uint32_t k = 0; k < 15; ++k) parts.push_back(k);
        // For characters 0 to 18 the place in the code list equals the asset number. Number 19 has
        // no set here, so character 20 uses place 19.
        for (uint32_t n = 0; n < 19; ++n) list.push_back({std::string(kSampleCharaCodes[n]) + "_BODY", 1000 + n, parts});
        // Character 20, the training's dummy (asset 20).
        list.push_back({std::string(kSampleCharaCodes[19]) + "_BODY", 1020, parts});
        for (const SampleStage& stage : sample_stages()) list.push_back({stage.code, stage.objset, stage.objects});
        return list;
    }();
    return sets;
}

std::string lower_case_name(std::string text)
{
    // std::tolower needs a value in the unsigned char range; a plain char may be negative.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// One quad object of each number, textured with the set's one texture, its material drawn with
// `shader` (none named: the material has no shader of its own).
// The texture id of a set's one texture: set * 16, except for the sets of the snow stages (16,
// set 50, and 21, set 30), whose texture is the one their snow draws with.
uint32_t set_texture_id(uint32_t set) { return set == 50 ? 15553 : set == 30 ? 15648 : set * 16; }

// An empty number list still gives one object, with number 0.
Bytes objset_file_of(uint32_t set, const std::vector<uint32_t>& numbers, const std::string& shader = "")
{
    ObjFileIn file = obj_simple_file(numbers.empty() ? 0 : numbers[0], 4);
    file.texture_ids = {set_texture_id(set)};
    file.objects[0].materials[0].textures[0] = set_texture_id(set);
    file.objects[0].materials[0].shader = shader;
    // The further objects are copies of the first, made after its texture and shader were set, so
    // both carry over and only the number differs.
    for (size_t k = 1; k < numbers.size(); ++k) {
        file.objects.push_back(file.objects[0]);
        file.objects.back().number = numbers[k];
    }
    return obj_file_image(file);
}

}  // namespace

Bytes sample_objset_db()
{
    // The two effect sets name the same archive, and their file names have to match the entries of
    // sample_objset_archive. The sets of a match name no archive, so their archive offset stays 0.
    std::vector<ObjsetDbSetIn> sets = {{"CMN_OBJSET", 1, "cmn_obj.bin", "cmn_tex.bin", ""},
                                       {"EFF_CMN", 20, "effcmn_obj.bin", "effcmn_tex.bin", "effcmn.farc"},
                                       {"EFF_CMN2", 21, "effcmn2_obj.bin", "effcmn2_tex.bin", "effcmn.farc"}};
    std::vector<ObjsetDbNameIn> names = {{1u << 16, "CMN_BOX"}, {20u << 16, "EFF_CMN_QUAD"}, {21u << 16, "EFF_CMN2_QUAD"}};
    for (const SampleObjset& set : sample_match_objsets()) {
        sets.push_back({set.name, set.id, lower_case_name(set.name) + "_obj.bin", lower_case_name(set.name) + "_tex.bin", ""});
        // An object id is the set id in the upper 16 bits and the object number in the lower: part
        // 2 of set 1000 is 0x03E80002.
        for (uint32_t k : set.objects) names.push_back({(set.id << 16) | k, set.name + "_" + std::to_string(k)});
    }
    return objset_db_image(sets, names);
}

Bytes sample_tex_db()
{
    std::vector<TexDbEntry> entries = {
        {0x00000010, "TEST_TEX_A"}, {0x00000020, "TEST_TEX_B"}, {0x00000030, "TEST_TEX_C"}};
    std::vector<std::pair<uint32_t, std::string>> sets = {{20, "EFF_CMN"}, {21, "EFF_CMN2"}};
    for (const SampleObjset& set : sample_match_objsets()) sets.push_back({set.id, set.name});
    for (const auto& [id, name] : sets) {
        const uint32_t texture = set_texture_id(id);
        // Sets that resolve to the same texture id share one entry, named after the first of them.
        if (std::none_of(entries.begin(), entries.end(), [&](const TexDbEntry& e) { return e.id == texture; }))
            entries.push_back({texture, name + "_TEX"});
    }
    return tex_db_image(entries);
}

// Lists the loose files of the match sets. The paths use the same lower-case names as
// sample_objset_db, so a file named in the database is found under rom/objset.
std::vector<SampleObjsetFile> sample_objset_files()
{
    std::vector<SampleObjsetFile> files;
    for (const SampleObjset& set : sample_match_objsets()) {
        const std::string base = "rom/objset/" + lower_case_name(set.name);
        // The writer runs later, when the file is wanted, so it keeps its own copies of the id and
        // the numbers.
        files.push_back({base + "_obj.bin",
                         "object file of set " + std::to_string(set.id) + " (" + set.name + "): " +
                             std::to_string(set.objects.size()) + " quad objects",
                         [id = set.id, numbers = set.objects] { return objset_file_of(id, numbers, "BLINN"); }});
        files.push_back({base + "_tex.bin", "texture set of set " + std::to_string(set.id) + ": one 4 x 4 texture",
                         sample_texture_set});
    }
    return files;
}

// One object with number 0, which matches the database ids 20 << 16 and 21 << 16. No shader name
// is given.
Bytes sample_objset_file(uint32_t set) { return objset_file_of(set, {0}); }

Bytes sample_texture_set() { return texture_set_image({TexEntryIn{}}); }

Bytes sample_objset_archive()
{
    // Holds both effect sets, the first pair of files with the entry flag on and the second with
    // it off.
    return test_support::farc_image({{"effcmn_obj.bin", sample_objset_file(20), true},
                                     {"effcmn_tex.bin", sample_texture_set(), true},
                                     {"effcmn2_obj.bin", sample_objset_file(21), false},
                                     {"effcmn2_tex.bin", sample_texture_set(), false}})
        .bytes;
}

}  // namespace datagen
