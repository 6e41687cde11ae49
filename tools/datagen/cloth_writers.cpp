/*
 * Lays out skin extension data and cloth blocks as blobs in one growing byte array, and separately
 * formats spring-bone parameters as text. Blobs are appended at 4-byte boundaries and joined by
 * self-relative offsets, so the code holds positions, not pointers, which growth could invalidate.
 * A field must be reserved before it is linked, and its target's position must be known by then.
 * The record builders return loose bytes that a caller hands to put_ex_data through a Block;
 * put_cloth_block appends straight to the image it is given.
 */
#include "tools/datagen/cloth_writers.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace datagen {

namespace {

constexpr size_t kHeaderNodes = 20;
constexpr size_t kHeaderNames = 16;
constexpr size_t kHeaderOsageCount = 0;
constexpr size_t kHeaderClothCount = 36;
constexpr size_t kHeaderSize = 40;
// The two words osage_param_record leaves zero after its leading word and seven floats: 4 + 7 * 4
// = 32, then 36.
constexpr size_t kParamName = 32;
constexpr size_t kParamList = 36;

float vec_gap(const Vec3& a, const Vec3& b)
{
    const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return std::sqrt(x * x + y * y + z * z);
}

void append_f32(std::vector<uint8_t>& out, float v)
{
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}

void append_i32(std::vector<uint8_t>& out, int32_t v)
{
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}

// %g keeps six significant digits, so 0.02f prints as 0.02 and 60.0f as 60.
std::string text_of(float v)
{
    char buf[48];
    std::snprintf(buf, sizeof(buf), "%g", double(v));
    return buf;
}

}  // namespace

// The data must not point into `bytes`, because reserve may move the array before the copy.
size_t ExDataImage::put(const void* data, size_t size)
{
    const size_t at = reserve(size);
    if (size) std::memcpy(bytes.data() + at, data, size);
    return at;
}

size_t ExDataImage::put_text(const std::string& text) { return put(text.c_str(), text.size() + 1); }

size_t ExDataImage::reserve(size_t size)
{
    // Pads the end up to a multiple of 4, so a blob after 5 bytes starts at 8. Padding and new
    // space are zero, which callers rely on for fields they never write.
    bytes.resize((bytes.size() + 3) & ~size_t(3));
    const size_t at = bytes.size();
    bytes.resize(at + size);
    return at;
}

void ExDataImage::link(size_t field, size_t target)
{
    // The distance counts from the field itself: field 28 with target 48 stores 20. A target
    // before the field gives a negative value.
    const int32_t v = target ? int32_t(int64_t(target) - int64_t(field)) : 0;
    std::memcpy(bytes.data() + field, &v, 4);
}

void ExDataImage::put_u32(size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
void ExDataImage::put_f32(size_t at, float v) { std::memcpy(bytes.data() + at, &v, 4); }

size_t ExDataImage::put_ex_data(const std::vector<Block>& blocks)
{
    reserve(8);  // nothing lies at position 0, which an offset cannot reach
    const size_t header = reserve(kHeaderSize);
    // Blocks with other tags still get a list node, but enter neither count nor the name table.
    uint32_t osage = 0, cloth = 0;
    for (const Block& b : blocks) {
        osage += b.tag == "OSG";
        cloth += b.tag == "CLS";
    }
    put_u32(header + kHeaderOsageCount, osage);
    put_u32(header + kHeaderClothCount, cloth);

    // The extra pair stays zero and ends the list.
    const size_t list = reserve(8 * (blocks.size() + 1));
    link(header + kHeaderNodes, list);
    std::vector<size_t> names;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        char tag[4] = {};
        // Short tags are padded with zeros and long ones cut; a tag of four characters has no
        // terminator.
        std::memcpy(tag, b.tag.c_str(), b.tag.size() < 4 ? b.tag.size() : 4);
        const size_t tag_at = put(tag, 4);
        const size_t record = reserve(64);
        link(list + 8 * i, tag_at);
        link(list + 8 * i + 4, record);
        if (b.tag == "OSG" || b.tag == "CLS") names.push_back(put_text(b.name));
        if (b.param.empty()) continue;
        const size_t param = put(b.param.data(), b.param.size());
        // The parameter offset sits at byte 56 of an OSG record and at 44 for other tags. Without
        // a parameter record it stays zero.
        link(record + (b.tag == "OSG" ? 56 : 44), param);
        link(param + kParamName, b.param_name.empty() ? 0 : put_text(b.param_name));
        if (b.shapes.empty()) {
            link(param + kParamList, 0);
        } else {
            // The added 40 zero bytes are the closing entry; a block without shapes gets no list
            // at all.
            std::vector<uint8_t> shapes = b.shapes;
            shapes.resize(shapes.size() + 40, 0);
            link(param + kParamList, put(shapes.data(), shapes.size()));
        }
    }
    const size_t table = reserve(4 * names.size());
    // An empty table still has a nonzero position, so the absence of names must be stored
    // explicitly as 0.
    link(header + kHeaderNames, names.empty() ? 0 : table);
    for (size_t i = 0; i < names.size(); ++i) link(table + 4 * i, names[i]);
    return header;
}

std::vector<uint8_t> osage_param_record(const std::array<float, 10>& v, int32_t mode)
{
    std::vector<uint8_t> out;
    append_i32(out, 0);
    // Values 0 to 6 fill bytes 4 to 31, values 7 to 9 fill 40 to 51, and the mode ends the record
    // at 56 bytes.
    for (int i = 0; i < 7; ++i) append_f32(out, v[size_t(i)]);
    append_i32(out, 0);
    append_i32(out, 0);
    for (int i = 7; i < 10; ++i) append_f32(out, v[size_t(i)]);
    append_i32(out, mode);
    return out;
}

std::vector<uint8_t> osage_coli_entry(int32_t kind, int32_t bone1, int32_t bone2, float radius, const Vec3& p1,
                                      const Vec3& p2)
{
    std::vector<uint8_t> out;
    append_i32(out, kind);
    append_i32(out, bone1);
    append_i32(out, bone2);
    append_f32(out, radius);
    for (float f : p1) append_f32(out, f);
    for (float f : p2) append_f32(out, f);
    return out;
}

std::vector<Vec3> cloth_sheet(uint32_t width, uint32_t height)
{
    std::vector<Vec3> p;
    for (uint32_t r = 0; r < height; ++r)
        for (uint32_t j = 0; j < width; ++j) p.push_back({float(j), -float(r), 3.0f});
    return p;
}

// Takes the input by value so that defaults can be filled in. The height must be at least 1, the
// grid size must fit in 16 bits for the index table, and supplied vectors must cover their rows in
// full.
size_t put_cloth_block(ExDataImage& image, ClothBlockIn in)
{
    const uint32_t w = in.width, h = in.height;
    if (in.positions.empty()) in.positions = cloth_sheet(w, h);
    const size_t grid = size_t(w) * h;
    const size_t inner = grid - w;
    if (in.directions.empty()) in.directions.assign(inner, Vec3{0.0f, -1.0f, 0.0f});
    // Starting at row 1 means there is always a point above. On the default 2 by 3 sheet, point 2
    // gets {1, 1, 0, 1} and point 4, in the last row, {1, 0, 0, 1}.
    if (in.rest.empty())
        for (size_t i = w; i < grid; ++i) {
            const size_t r = i / w, j = i % w;
            const Vec3& p = in.positions[i];
            in.rest.push_back({vec_gap(p, in.positions[i - w]), r + 1 < h ? vec_gap(p, in.positions[i + w]) : 0.0f,
                               j > 0 ? vec_gap(p, in.positions[i - 1]) : 0.0f,
                               j + 1 < w ? vec_gap(p, in.positions[i + 1]) : 0.0f});
        }

    const size_t block = image.reserve(48);
    image.put_u32(block + 12, w);
    image.put_u32(block + 16, h);
    image.put_u32(block + 20, in.closed ? 1 : 0);
    image.link(block + 0, image.put_text("cloth_front"));

    std::vector<float> matrices;
    // Elements 0, 5, 10 and 15 are the diagonal, giving one identity matrix of 64 bytes per root.
    for (uint32_t j = 0; j < w; ++j)
        for (int k = 0; k < 16; ++k) matrices.push_back(k % 5 == 0 ? 1.0f : 0.0f);
    image.link(block + 24, image.put(matrices.data(), matrices.size() * 4));

    // All root records are reserved before any bone name is appended, which keeps them contiguous
    // at a stride of 104 bytes.
    const size_t roots = image.reserve(size_t(w) * 104);
    image.link(block + 28, roots);
    for (uint32_t j = 0; j < w; ++j) {
        const size_t at = roots + size_t(j) * 104;
        for (int k = 0; k < 3; ++k) image.put_f32(at + 4 * size_t(k), in.positions[j][size_t(k)]);
        image.put_f32(at + 20, 1.0f);  // rest normal (0, 0, 1)
        image.link(at + 40, image.put_text("cloth_root_" + std::to_string(j)));
        image.put_f32(at + 44, 1.0f);
        // j is also the position of this root's matrix in the array above.
        image.put_u32(at + 48, j);
    }

    const size_t particles = image.reserve(inner * 44);
    image.link(block + 32, particles);
    // Particle i is grid point w + i, while directions and rest lengths already start at row 1 and
    // are indexed by i. The ten floats begin at byte 4; the first word stays zero.
    for (size_t i = 0; i < inner; ++i) {
        const size_t at = particles + i * 44;
        const Vec3& p = in.positions[w + i];
        const Vec3& d = in.directions[i];
        const float f[10] = {p[0], p[1], p[2], d[0], d[1], d[2], in.rest[i][0], in.rest[i][1], in.rest[i][2], in.rest[i][3]};
        for (int k = 0; k < 10; ++k) image.put_f32(at + 4 + 4 * size_t(k), f[k]);
    }

    // The count comes first, then the indices: a 2 by 3 grid gives 6, 0, 1, 2, 3, 4, 5.
    std::vector<uint16_t> table{uint16_t(grid)};
    for (size_t i = 0; i < grid; ++i) table.push_back(uint16_t(i));
    image.link(block + 36, image.put(table.data(), table.size() * 2));
    return block;
}

// Fields are separated by single spaces without quoting, so names must not contain spaces. The
// first sample node starts with "param hair 0.02 0.9 0.95 60 45 0".
std::string osage_param_text(const std::vector<OsageNodeTextIn>& nodes)
{
    std::string out;
    for (const OsageNodeTextIn& n : nodes) {
        out += "param " + n.name;
        for (float f : n.param) out += " " + text_of(f);
        out += " " + std::to_string(n.mode) + "\n";
        if (!n.param2.empty()) {
            out += "param2";
            for (float f : n.param2) out += " " + text_of(f);
            out += "\n";
        }
        if (n.shapes.empty()) continue;
        out += "coli_begin\n";
        // The radius precedes the bones here, unlike in osage_coli_entry, as in "BALL 0.12 neck 0
        // 0.1 0 neck 0 0 0".
        for (const OsageShapeLineIn& s : n.shapes) {
            out += s.kind + " " + text_of(s.radius) + " " + s.bone1;
            for (float f : s.p1) out += " " + text_of(f);
            out += " " + s.bone2;
            for (float f : s.p2) out += " " + text_of(f);
            out += "\n";
        }
        out += "coli_end\n";
    }
    return out;
}

// Together the nodes cover param2 with five values, with four and left out, a node without shapes,
// both modes 0 and 1, and each of the four shape kinds once.
std::vector<OsageNodeTextIn> sample_osage_param_text()
{
    return {
        {"hair", {0.02f, 0.9f, 0.95f, 60.0f, 45.0f}, 0, {0.0f, 10.0f, 0.05f, 0.5f, 0.3f},
         {{"BALL", 0.12f, "neck", {0.0f, 0.1f, 0.0f}, "neck", {0.0f, 0.0f, 0.0f}},
          {"CYLINDER", 0.08f, "shoulder_l", {0.0f, 0.0f, 0.0f}, "arm_l", {0.0f, 0.0f, 0.0f}}}},
        {"tie_osg", {0.01f, 1.0f, 0.9f, 30.0f, 30.0f}, 1, {0.0f, 0.0f, 0.03f, 0.8f}, {}},
        {"skirt", {0.05f, 0.8f, 0.9f, 179.0f, 179.0f}, 0, {},
         {{"PLANE", 0.0f, "waist", {0.0f, 0.0f, 0.0f}, "waist", {0.0f, 1.0f, 0.0f}},
          {"ELLIPSE", 0.1f, "thigh_l", {0.0f, 0.0f, 0.0f}, "shin_l", {0.0f, 0.0f, 0.0f}}}},
    };
}

}  // namespace datagen
