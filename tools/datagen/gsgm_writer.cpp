// Writer of mesh files ("GSGM"); see the header.
#include "tools/datagen/gsgm_writer.h"

#include <algorithm>
#include <cstring>

namespace datagen {

namespace {

bool big_platform(uint32_t code) { return code == 1 || code == 2 || code == 3 || code == 6; }

// Writes values at offsets into a byte vector it refers to but does not own. It takes offsets and
// not pointers because table() may move the vector's storage. The single-value writers don't grow
// the vector, so the bytes at `at` must exist first. Values are copied from memory after an
// optional swap, which gives the right order on a little-endian host.
struct out_t {
    Bytes& b;
    bool big;
    void u8(size_t at, uint8_t v) { b[at] = v; }
    void u16(size_t at, uint16_t v)
    {
        if (big) v = uint16_t(v >> 8 | v << 8);
        std::memcpy(&b[at], &v, 2);
    }
    void u32(size_t at, uint32_t v)
    {
        if (big) v = __builtin_bswap32(v);
        std::memcpy(&b[at], &v, 4);
    }
    void f32(size_t at, float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(at, v);
    }
    void u64(size_t at, uint64_t v)
    {
        if (big) v = __builtin_bswap64(v);
        std::memcpy(&b[at], &v, 8);
    }
    // A table of `count` records of `record` bytes 16-byte aligned at the end; its offset, or
    // 0 when empty. The header field at `field` gets the offset and `header_count`.
    size_t table(size_t field, size_t count, size_t record, uint64_t header_count)
    {
        // An empty table leaves its header words alone, and they stay zero from the zero-filled
        // header. The callers' loops then run zero times and don't use the 0 as an offset.
        if (!count) return 0;
        // Adding 15 and clearing the low four bits rounds up: 256 stays 256, 257 becomes 272. The
        // resize then zero-fills both the gap and the records, so a field not written later reads
        // as 0.
        const size_t at = (b.size() + 15) & ~size_t(15);
        b.resize(at + count * record);
        u32(field, uint32_t(at));
        // Kept apart from `count` because the matrix-table lists and the palettes are passed as
        // one record of many bytes, with their byte length as the header value.
        u32(field + 4, uint32_t(header_count));
        return at;
    }
};

uint32_t float_bits(float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// The padded file `in` with its tables moved to the packed layout (GsgmMesh::packed). Every
// offset inside a table is relative to its table, so only the header's offset fields change.
Bytes pack(const Bytes& in, bool share_names)
{
    const bool big = in[5] != 0;
    auto get = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, &in[at], 4);
        return big ? __builtin_bswap32(v) : v;
    };
    struct table_t {
        size_t field;
        uint64_t bytes;
        bool names;
    };
    // Lengths are worked out again from the header counts, in 64 bits so the products can't wrap.
    // The words at 0x94 and 0x9C are byte lengths already. The vertex data at 0x68 has no count
    // and gets its length below, through its index 7 in this list, so the order of the entries
    // matters.
    std::vector<table_t> tables = {
        {0x30, 128ull * get(0x34), false}, {0x38, 64ull * get(0x3C), false}, {0x40, 64ull * get(0x44), false},
        {0x48, 128ull * get(0x4C), false}, {0x50, 16ull * get(0x54), false}, {0x58, 64ull * get(0x5C), false},
        {0x60, 32ull * get(0x64), false},  {0x68, 0, false},                 {0x70, 32ull * get(0x74), true},
        {0x78, 32ull * get(0x7C), true},   {0x80, 32ull * get(0x84), true},   {0x88, 2ull * get(0x8C), false},
        {0x90, get(0x94), false},          {0x98, get(0x9C), false},          {0xD0, 128ull * get(0xD4), false},
        {0xD8, 2ull * get(0xDC), false}};
    // The table at 0xE0 has no count of its own. Its length comes from the count at 0xD4, so
    // material_ex2 needs as many entries as material_ex.
    if (get(8) >= 0x20004) tables.push_back({0xE0, 128ull * get(0xD4), false});
    // The vertex data runs to the end of its last vertex buffer.
    for (uint32_t i = 0; get(0x60) && i < get(0x64); ++i) {
        // Offset at 0x10 plus length at 0x14 is a buffer's end, counted from the start of the
        // vertex data. The largest end wins: buffers of 128 bytes at 0 and 192 bytes at 128 give
        // 320.
        const size_t r = get(0x60) + 32ull * i;
        tables[7].bytes = std::max<uint64_t>(tables[7].bytes, uint64_t(get(r + 0x10)) + get(r + 0x14));
    }
    Bytes out(in.begin(), in.begin() + 256);
    out_t o{out, big};
    std::vector<table_t> names_written;  // {packed offset, bytes}
    // Reverse field order puts the bone names (0x80) before the shader names (0x78) and the
    // texture names (0x70), so the texture table can share either of the others but not the other
    // way round.
    for (auto t = tables.rbegin(); t != tables.rend(); ++t) {
        const size_t from = get(t->field);
        if (!from) continue;
        size_t to = 0;
        if (share_names && t->names)
            for (const table_t& w : names_written)
                if (w.bytes >= t->bytes && std::memcmp(&out[w.field], &in[from], t->bytes) == 0) {
                    to = w.field;
                    break;
                }
        if (!to) {
            // One filler byte after an even end makes the next table start odd: the first goes to
            // 257, since the header ends at 256. A table of even length started at an odd offset
            // ends at an odd one, so the next needs no filler.
            if (out.size() % 2 == 0) out.push_back(0xA5);
            to = out.size();
            out.insert(out.end(), in.begin() + from, in.begin() + from + t->bytes);
            if (t->names) names_written.push_back({to, t->bytes, true});
        }
        o.u32(t->field, uint32_t(to));
    }
    o.u32(0x0C, uint32_t(out.size()));
    return out;
}

}  // namespace

void gsgm_put32(Bytes& out, size_t at, uint32_t value, bool big) { out_t{out, big}.u32(at, value); }

void gsgm_put_name(Bytes& out, size_t at, const std::string& name, bool big)
{
    // The sum takes in the whole name, even characters past the 30 that are stored, and wraps at
    // 16 bits. The cast to uint8_t keeps characters above 127 from subtracting. For "root" it is
    // 114 + 111 + 111 + 116 = 452.
    uint16_t sum = 0;
    for (char c : name) sum = uint16_t(sum + uint8_t(c));
    out_t{out, big}.u16(at, sum);
    // Clearing first ends a shorter name with zeros, also when a record is overwritten. A name of
    // 30 characters or more fills the field and has no terminator.
    std::memset(&out[at + 2], 0, 30);
    std::memcpy(&out[at + 2], name.data(), name.size() < 30 ? name.size() : 30);
}

GsgmVertexBuffer gsgm_plain_vertices(uint32_t number, uint32_t count)
{
    GsgmVertexBuffer vb;
    vb.number = number;
    vb.fvf = 3 | 1u << 10 | uint64_t(1) << 28;
    vb.count = count;
    vb.stride = 32;
    vb.byte_words.assign(8, false);
    for (uint32_t v = 0; v < count; ++v)
        for (float f : {float(v), v + 0.5f, -float(v), 0.0f, 1.0f, 0.0f, v * 0.25f, 1.0f - v * 0.25f})
            vb.words.push_back(float_bits(f));
    return vb;
}

GsgmVertexBuffer gsgm_skinned_vertices(uint32_t number, uint32_t count)
{
    GsgmVertexBuffer vb;
    vb.number = number;
    vb.fvf = 3 | 3u << 4 | 1u << 9 | 1u << 10 | uint64_t(1) << 28;
    vb.count = count;
    vb.stride = 48;
    vb.byte_words.assign(12, false);
    vb.byte_words[6] = true;
    for (uint32_t v = 0; v < count; ++v) {
        for (float f : {float(v), v + 0.5f, -float(v), 0.5f, 0.25f, 0.25f}) vb.words.push_back(float_bits(f));
        // Vertex 3 gives 0x03020103, stored as bytes 3, 1, 2, 3. The flag on word 6 makes
        // gsgm_file copy it without a swap, so both byte orders hold the same bytes.
        vb.words.push_back((v % 4) | 1u << 8 | 2u << 16 | 3u << 24);  // bytes in memory order
        for (float f : {0.0f, 1.0f, 0.0f, v * 0.25f, 1.0f}) vb.words.push_back(float_bits(f));
    }
    return vb;
}

// Appends the tables one by one and patches the header as each gets its place. Records that point
// into later data are reserved first and filled once that data has offsets. Indices such as a
// subset's material are written as given, without a check.
Bytes gsgm_file(const GsgmMesh& m)
{
    Bytes b(256, 0);
    const bool big = big_platform(m.platform);
    out_t o{b, big};
    std::memcpy(&b[0], "GSGM", 4);
    o.u8(4, m.platform);
    o.u8(5, big ? 1 : 0);
    o.u32(8, m.version);
    gsgm_put_name(b, 0x10, m.name, big);

    size_t at = o.table(0x30, m.bones.size(), 128, m.bones.size());
    for (size_t i = 0; i < m.bones.size(); ++i) {
        const GsgmBone& x = m.bones[i];
        const size_t r = at + i * 128;
        o.u32(r, x.index);
        o.u32(r + 4, x.child);
        o.u32(r + 8, x.sibling);
        o.u32(r + 12, x.value);
        o.u32(r + 0x14, x.stack);
        o.u32(r + 0x18, x.name);
        o.u32(r + 0x1C, x.kind);
        for (int k = 0; k < 12; ++k) o.f32(r + 0x20 + 4 * k, x.transform[k]);
        for (int k = 0; k < 8; ++k) o.f32(r + 0x50 + 4 * k, x.bounds[k]);
        for (int k = 0; k < 4; ++k) o.u32(r + 0x70 + 4 * k, x.extra[k]);
    }
    // Matrix tables and subsets only get their space here. They are filled after the lists and the
    // palettes have been laid out, because each record holds an offset into one of those.
    const size_t matrix_tables = o.table(0x38, m.matrix_tables.size(), 64, m.matrix_tables.size());
    const size_t subsets = o.table(0x40, m.subsets.size(), 64, m.subsets.size());
    at = o.table(0x48, m.materials.size(), 128, m.materials.size());
    for (size_t i = 0; i < m.materials.size(); ++i) {
        const GsgmMaterial& x = m.materials[i];
        const size_t r = at + i * 128;
        const uint32_t words[7] = {x.value0, x.attribute, x.shader, x.first_subset, x.subset_count, x.value14, x.flags};
        for (int k = 0; k < 7; ++k) o.u32(r + 4 * k, words[k]);
        for (int k = 0; k < 4; ++k) o.u8(r + 0x1C + k, x.bytes[k]);
        for (int k = 0; k < 7; ++k) o.u32(r + 0x20 + 4 * k, x.textures[k]);
        o.u32(r + 0x3C, x.value3c);
        for (int k = 0; k < 16; ++k) o.f32(r + 0x40 + 4 * k, x.parameters[k]);
    }
    at = o.table(0x50, m.attributes.size(), 16, m.attributes.size());
    for (size_t i = 0; i < m.attributes.size(); ++i) {
        o.u16(at + i * 16, m.attributes[i].value0);
        o.u16(at + i * 16 + 2, m.attributes[i].value2);
        std::memcpy(&b[at + i * 16 + 4], m.attributes[i].bytes.data(), 12);
    }
    at = o.table(0x58, m.bone_matrices.size(), 64, m.bone_matrices.size());
    for (size_t i = 0; i < m.bone_matrices.size(); ++i)
        for (int k = 0; k < 16; ++k) o.f32(at + i * 64 + 4 * k, m.bone_matrices[i][k]);
    const size_t vbs = o.table(0x60, m.vertex_buffers.size(), 32, m.vertex_buffers.size());
    for (auto [field, names] : {std::pair{size_t(0x70), &m.texture_names}, std::pair{size_t(0x78), &m.shader_names},
                                std::pair{size_t(0x80), &m.bone_names}}) {
        at = o.table(field, names->size(), 32, names->size());
        for (size_t i = 0; i < names->size(); ++i) gsgm_put_name(b, at + i * 32, (*names)[i], big);
    }
    at = o.table(0x88, m.indices.size(), 2, m.indices.size());
    for (size_t i = 0; i < m.indices.size(); ++i) o.u16(at + 2 * i, m.indices[i]);

    // Matrix-table lists: a count, a 16-bit value not read, then the entries.
    size_t list_bytes = 0;
    for (const auto& t : m.matrix_tables) list_bytes += 4 + 4 * t.entries.size();
    at = o.table(0x90, list_bytes ? 1 : 0, list_bytes, list_bytes);
    size_t list_at = 0;
    for (size_t i = 0; i < m.matrix_tables.size(); ++i) {
        const GsgmMatrixTable& t = m.matrix_tables[i];
        const size_t r = matrix_tables + i * 64;
        o.u32(r, t.value);
        o.u32(r + 4, t.bone);
        // Relative to the start of the lists and not of the file, which lets pack() move the whole
        // block without touching the records. A list of two entries takes 4 + 8 bytes, so the next
        // one would start at 12.
        o.u32(r + 0x0C, uint32_t(list_at));
        for (int k = 0; k < 12; ++k) o.f32(r + 0x10 + 4 * k, t.bounds[k]);
        o.u16(at + list_at, uint16_t(t.entries.size()));
        for (size_t e = 0; e < t.entries.size(); ++e) {
            o.u16(at + list_at + 4 + 4 * e, t.entries[e][0]);
            o.u16(at + list_at + 6 + 4 * e, t.entries[e][1]);
        }
        list_at += 4 + 4 * t.entries.size();
    }
    // Palettes: a count and the bone indices, bytes or 16-bit values.
    const bool wide = (m.flags & 0x80000000u) != 0;
    const size_t width = wide ? 2 : 1;
    std::vector<size_t> palette_at;
    size_t palette_bytes = 0;
    // Offsets count bytes from the start of the palettes. For palettes {0, 1} and {1} they are 0
    // and 3 with 5 bytes in all, or 0 and 6 with 10 bytes when wide.
    for (const auto& p : m.palettes) {
        palette_at.push_back(palette_bytes);
        palette_bytes += width * (1 + p.size());
    }
    at = o.table(0x98, palette_bytes ? 1 : 0, palette_bytes, palette_bytes);
    for (size_t i = 0; i < m.palettes.size(); ++i) {
        const auto& p = m.palettes[i];
        // Step 0 writes the count and step k the entry k - 1. The narrow form cuts both to 8 bits,
        // so counts and bone indices have to stay below 256 there.
        for (size_t k = 0; k <= p.size(); ++k) {
            const uint16_t v = k ? p[k - 1] : uint16_t(p.size());
            if (wide) o.u16(at + palette_at[i] + 2 * k, v);
            else o.u8(at + palette_at[i] + k, uint8_t(v));
        }
    }
    for (size_t i = 0; i < m.subsets.size(); ++i) {
        const GsgmSubset& x = m.subsets[i];
        // The sign is tested before the cast, since -1 as a size_t would be huge. A palette number
        // outside the list is written like none: flag 0, offset 0.
        const bool has = x.palette >= 0 && size_t(x.palette) < palette_at.size();
        const uint32_t words[16] = {x.index, x.material, x.vertex_buffer, x.vertex_count, x.list_count, x.list_first,
                                    x.third_count, x.third_first, x.strip_count, x.strip_first, has ? 1u : 0u,
                                    has ? uint32_t(palette_at[size_t(x.palette)]) : 0u, x.bone, x.value,
                                    x.base_vertex, x.lowest_vertex};
        for (int k = 0; k < 16; ++k) o.u32(subsets + i * 64 + 4 * k, words[k]);
    }
    at = o.table(0xD0, m.material_ex.size(), 128, m.material_ex.size());
    for (size_t i = 0; i < m.material_ex.size(); ++i) {
        const GsgmMaterialEx& x = m.material_ex[i];
        const size_t r = at + i * 128;
        for (int k = 0; k < 16; ++k) o.f32(r + 4 * k, x.vectors[k]);
        for (int k = 0; k < 24; ++k) o.u16(r + 0x40 + 2 * k, x.channels[k]);
        for (int k = 0; k < 4; ++k) o.u16(r + 0x70 + 2 * k, x.factors[k]);
        o.f32(r + 0x78, x.f78);
        o.u32(r + 0x7C, x.v7c);
    }
    if (m.version >= 0x20004 && !m.material_ex2.empty()) {
        // Placed without table(), which would also write a count at 0xE4; this table gets only an
        // offset.
        const size_t start = (b.size() + 15) & ~size_t(15);
        b.resize(start + m.material_ex2.size() * 128);
        o.u32(0xE0, uint32_t(start));
        for (size_t i = 0; i < m.material_ex2.size(); ++i) {
            for (int k = 0; k < 8; ++k) o.u16(start + i * 128 + 2 * k, m.material_ex2[i].values[k]);
            o.u32(start + i * 128 + 0x10, m.material_ex2[i].v10);
        }
    }
    at = o.table(0xD8, m.values16.size(), 2, m.values16.size());
    for (size_t i = 0; i < m.values16.size(); ++i) o.u16(at + 2 * i, m.values16[i]);

    // Vertex data last; each buffer 16-byte aligned inside it.
    if (!m.vertex_buffers.empty()) {
        const size_t data = (b.size() + 15) & ~size_t(15);
        b.resize(data);
        // The base for the buffers' own offsets. It is a multiple of 16, so aligning a buffer in
        // the file aligns it inside the vertex data too, and the first one starts at 0.
        o.u32(0x68, uint32_t(data));
        for (size_t i = 0; i < m.vertex_buffers.size(); ++i) {
            const GsgmVertexBuffer& vb = m.vertex_buffers[i];
            const size_t start = (b.size() + 15) & ~size_t(15);
            b.resize(start + vb.words.size() * 4);
            // The flags describe one vertex and repeat: in a skinned buffer word 18 is 18 % 12 =
            // 6, a byte word. With no flags, each word goes through u32.
            const size_t per_vertex = vb.byte_words.empty() ? 1 : vb.byte_words.size();
            for (size_t w = 0; w < vb.words.size(); ++w) {
                if (!vb.byte_words.empty() && vb.byte_words[w % per_vertex]) std::memcpy(&b[start + 4 * w], &vb.words[w], 4);
                else o.u32(start + 4 * w, vb.words[w]);
            }
            const size_t r = vbs + i * 32;
            o.u32(r, vb.number);
            o.u32(r + 4, vb.count);
            o.u64(r + 8, vb.fvf);
            o.u32(r + 0x10, uint32_t(start - data));
            o.u32(r + 0x14, uint32_t(vb.words.size() * 4));
            o.u32(r + 0x18, vb.stride);
        }
    }
    for (int k = 0; k < 12; ++k) o.f32(0xA0 + 4 * k, m.bounds[k]);
    for (int k = 0; k < 4; ++k) o.f32(0xE8 + 4 * k, m.parameters[k]);
    o.u32(0xFC, m.flags);
    // Set after the last resize; pack() replaces it with the packed size.
    o.u32(0x0C, uint32_t(b.size()));
    return m.packed ? pack(b, m.share_names) : b;
}

GsgmMesh gsgm_sample(bool skinned, bool wide_palettes)
{
    GsgmMesh m;
    m.flags = wide_palettes ? 0x80000000u : 0;
    m.bones.resize(2);
    m.bones[0].index = 0;
    m.bones[0].child = 1;
    m.bones[0].name = 0;
    m.bones[1].index = 1;
    m.bones[1].name = 1;
    m.bones[1].kind = 2;
    m.bone_names = {"root", "child"};
    m.bone_matrices = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}};
    m.vertex_buffers = {skinned ? gsgm_skinned_vertices(0, 4) : gsgm_plain_vertices(0, 4)};
    // The first six indices are the list and the last four the strip, which starts at 6. Both
    // subsets use the same ranges, and each index is below the buffer's 4 vertices.
    m.indices = {0, 1, 2, 2, 1, 3, 0, 1, 2, 3};
    m.subsets.resize(2);
    for (uint32_t i = 0; i < 2; ++i) {
        GsgmSubset& s = m.subsets[i];
        s.index = i;
        s.vertex_count = 4;
        s.list_count = 6;
        s.list_first = 0;
        s.strip_count = 4;
        s.strip_first = 6;
        s.palette = int32_t(i);
        s.bone = i;
        s.lowest_vertex = 0;
    }
    m.palettes = {{0, 1}, {1}};
    m.materials.resize(1);
    m.materials[0].subset_count = 2;
    m.materials[0].textures[0] = 0;
    m.attributes.resize(1);
    m.texture_names = {"tex_a"};
    m.shader_names = {"shader_a"};
    GsgmMatrixTable t;
    t.bone = 0;
    t.entries = {{7, 0}, {8, 1}};
    m.matrix_tables = {t};
    // One entry here and one in material_ex2, as pack() sizes both tables from one count.
    m.material_ex.resize(1);
    m.material_ex[0].channels[0] = 0x3C00;
    m.material_ex2.resize(1);
    m.material_ex2[0].values[0] = 0x3800;
    m.material_ex2[0].v10 = 5;
    m.values16 = {1, 2, 3};
    return m;
}

}  // namespace datagen
