// Writer of mesh files ("GSGM"): the 256-byte header, then every table 16-byte aligned (bones,
// matrix tables, subsets, materials, attribute records, bone matrices, vertex buffers, the
// three name tables, the 16-bit indices, the matrix-table lists, the palettes, the material
// extensions and their second blocks, the 16-bit value list) and the vertex data last, or
// packed (see GsgmMesh::packed). Empty
// tables are absent (offset 0). Palettes and matrix-table lists are written from their entries
// and the subsets and tables point at them. Knobs write either byte order (big-endian for the
// platform codes 1, 2, 3 and 6), 8- or 16-bit palettes, any version and any header word, so
// the tests can feed the reader's checks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

struct GsgmBone {
    uint32_t index = 0;
    uint32_t child = 0xFFFF;
    uint32_t sibling = 0xFFFF;
    uint32_t value = 0;
    uint32_t stack = 0;  // bit 0 push, bit 1 pop
    uint32_t name = 0;
    uint32_t kind = 0;
    std::array<float, 12> transform{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0};
    std::array<float, 8> bounds{};
    std::array<uint32_t, 4> extra{};
};

struct GsgmMatrixTable {
    uint32_t value = 0;
    uint32_t bone = 0;
    std::array<float, 12> bounds{};
    // {value, subset index} entries of the table's list.
    std::vector<std::array<uint16_t, 2>> entries;
};

struct GsgmSubset {
    uint32_t index = 0;
    uint32_t material = 0;
    uint32_t vertex_buffer = 0;
    uint32_t vertex_count = 0;
    uint32_t list_count = 0, list_first = 0;
    uint32_t third_count = 0, third_first = 0;
    uint32_t strip_count = 0, strip_first = 0;
    int32_t palette = -1;  // index into the mesh's palettes, -1 none
    uint32_t bone = 0;
    uint32_t value = 0;
    uint32_t base_vertex = 0;
    uint32_t lowest_vertex = 0;
};

struct GsgmMaterial {
    uint32_t value0 = 0;
    uint32_t attribute = 0;
    uint32_t shader = 0;
    uint32_t first_subset = 0;
    uint32_t subset_count = 0;
    uint32_t value14 = 0;
    uint32_t flags = 0;  // bits 3-5: flip-book channels 0-2
    std::array<uint8_t, 4> bytes{255, 0, 0, 0};  // values a, b, c and the byte not read
    std::array<uint32_t, 7> textures{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    uint32_t value3c = 0;
    std::array<float, 16> parameters{};
};

struct GsgmAttribute {
    uint16_t value0 = 0x3C00;  // 1.0 as a 16-bit float
    uint16_t value2 = 0x3C00;
    std::array<uint8_t, 12> bytes{255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255};
};

struct GsgmMaterialEx {
    std::array<float, 16> vectors{1, 1, 1, 1, 1, 1, 1, 1};
    std::array<uint16_t, 24> channels{};  // three blocks of eight 16-bit floats
    std::array<uint16_t, 4> factors{};
    float f78 = 0;
    uint32_t v7c = 0;
};

struct GsgmMaterialEx2 {
    std::array<uint16_t, 8> values{};
    uint32_t v10 = 0;
};

// A vertex buffer: whole 32-bit words per vertex; `byte_words` marks the words of a vertex
// that hold single bytes (blend indices, colours) and keep their order.
struct GsgmVertexBuffer {
    uint32_t number = 0;
    uint64_t fvf = 0;
    uint32_t count = 0;
    uint32_t stride = 0;
    std::vector<uint32_t> words;
    std::vector<bool> byte_words;
};

// `count` vertices with a position, a normal and one texture set (8 words each); vertex v
// holds position {v, v + 0.5, -v}.
GsgmVertexBuffer gsgm_plain_vertices(uint32_t number, uint32_t count);
// The same with three blend weights {0.5, 0.25, 0.25} and four blend-index bytes
// {v % 4, 1, 2, 3} after the position (12 words each).
GsgmVertexBuffer gsgm_skinned_vertices(uint32_t number, uint32_t count);

struct GsgmMesh {
    uint32_t version = 0x40002;
    uint8_t platform = 32;
    std::string name = "mesh";
    uint32_t flags = 0;  // bit 31: 16-bit palettes
    std::array<float, 12> bounds{0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1};
    std::array<float, 4> parameters{};
    std::vector<GsgmBone> bones;
    std::vector<std::string> bone_names;
    std::vector<GsgmMatrixTable> matrix_tables;
    std::vector<GsgmSubset> subsets;
    std::vector<GsgmMaterial> materials;
    std::vector<GsgmAttribute> attributes;
    std::vector<std::array<float, 16>> bone_matrices;
    std::vector<GsgmVertexBuffer> vertex_buffers;
    std::vector<std::string> texture_names;
    std::vector<std::string> shader_names;
    std::vector<uint16_t> indices;
    std::vector<std::vector<uint16_t>> palettes;  // bone indices of each palette
    std::vector<GsgmMaterialEx> material_ex;
    std::vector<GsgmMaterialEx2> material_ex2;    // written from version 0x20004
    std::vector<uint16_t> values16;
    // The packed layout the format allows as well: every table (the vertex data among them)
    // right after the one before it, each at an odd offset, in the reverse order of their
    // header fields; with `share_names` a name table equal byte for byte to the start of one
    // written before it is not written again but points at that one.
    bool packed = false;
    bool share_names = false;
};

// A name record: the 16-bit value (the name's own sum of characters here) and up to 30
// characters, terminated when shorter.
void gsgm_put_name(Bytes& out, size_t at, const std::string& name, bool big);

// The file. Offsets of each table's header field can be read back from bytes 0x30 to 0xE3.
Bytes gsgm_file(const GsgmMesh& mesh);

// A small complete mesh: two bones (root and child), one material with its attribute, shader
// "shader_a" and texture "tex_a", one vertex buffer of 4 vertices (skinned when asked),
// two subsets over 6 list indices and a 4-index strip, a palette per subset, a matrix table,
// two bone matrices, the extensions and the 16-bit values.
GsgmMesh gsgm_sample(bool skinned = false, bool wide_palettes = false);

// Writes a 32-bit value in the file's byte order (tests poke header words with it).
void gsgm_put32(Bytes& out, size_t at, uint32_t value, bool big);

}  // namespace datagen
