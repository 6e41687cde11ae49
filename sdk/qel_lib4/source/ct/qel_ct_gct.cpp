// The collision data file: its check against the loaded bytes, the relocation (byte order and
// version fix-ups), the shape factory and the load buffer.
#include "ct/qel_ct_gct.h"

#if KOVRA_OPTIMIZED

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "ct/qel_ct_shape.h"
#include "qel_ct_vector.h"
#include "sl/qel_sl.h"

namespace qel {

namespace {

uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }

void swap_words(char* at, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        uint32_t v;
        std::memcpy(&v, at + 4 * i, 4);
        v = swap32(v);
        std::memcpy(at + 4 * i, &v, 4);
    }
}

void swap_half(char* at)
{
    const char t = at[0];
    at[0] = at[1];
    at[1] = t;
}

// The queries multiply differences of the file's coordinates with each other and with the
// query's: up to the sixth power in the discriminant of the segment and capsule test that the
// sweeps run on every edge, besides squared distances, plane offsets and the sweeps' quotients.
// Past 2^20 a query of finite geometry overflows to infinity; coordinates (vertices, centres,
// half extents, matrices) are held below it. (The segment and capsule test takes its
// discriminant in double, since below 2^20 it still passes the float range for a sweep of some
// thousands close to an edge of a million or more.)
constexpr float kLargestCoordinate = 0x1p20f;
// Values the file derives from its coordinates: bounding-sphere radii and plane distances.
// Coordinates below 2^20 make them up to sqrt(3) * 2^20; the queries only square them, add them
// to radii or subtract them from a plane offset, so a little room above that changes no term's
// order of magnitude.
constexpr float kLargestDerived = 0x1p21f;

// Reads the file as relocation leaves it: a big-endian file's bytes as the conversion will have
// moved them (header words 8..159 and the body up to the group keys swapped as aligned 32-bit
// words, the key's sum and each group key's first half word swapped), so that a table at any
// byte offset is checked as it will be read.
class file_view {
public:
    file_view(const void* data, uint64_t size)
        : bytes_(static_cast<const unsigned char*>(data)), size_(size),
          swapped_(size >= 256 && bytes_[5] != 0 && bytes_[7] != 0xFF)
    {
        if (!swapped_) return;
        const uint64_t file = raw_swapped(12), groups = raw_swapped(96);
        // Relocation swaps (file - 256 - keys) / 4 body words; the keys end the file.
        keys_ = file >= 256 + 32 * groups ? file - 32 * groups : 256;
        body_end_ = 256 + (keys_ - 256) / 4 * 4;
    }
    uint32_t word(uint64_t at) const
    {
        uint32_t v;
        if (!swapped_) {
            std::memcpy(&v, bytes_ + at, 4);
            return v;
        }
        v = 0;
        for (uint64_t k = 0; k < 4; ++k) v |= uint32_t(byte(at + k)) << (8 * k);
        return v;
    }
    float word_float(uint64_t at) const
    {
        const uint32_t bits = word(at);
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    // Whether the `count` floats from `at` are all finite and below `largest` in magnitude.
    bool measurable(uint64_t at, uint64_t count, float largest = kLargestCoordinate) const
    {
        for (uint64_t k = 0; k < count; ++k)
            if (!(std::fabs(word_float(at + 4 * k)) < largest)) return false;
        return true;
    }
    // A bounds record: its centre and half extents coordinates, its radius a derived value
    // (when `radius`; a tree node's is never read).
    bool measurable_bounds(uint64_t at, bool radius) const
    {
        return measurable(at, 3) && (!radius || measurable(at + 12, 1, kLargestDerived)) && measurable(at + 16, 3);
    }
    // Whether [at, at + bytes) lies inside the first `limit` bytes.
    static bool inside(uint64_t at, uint64_t bytes, uint64_t limit) { return at <= limit && bytes <= limit - at; }
    uint64_t size() const { return size_; }

private:
    uint32_t raw_swapped(uint64_t at) const
    {
        uint32_t v;
        std::memcpy(&v, bytes_ + at, 4);
        return swap32(v);
    }
    unsigned char byte(uint64_t at) const
    {
        if ((at >= 8 && at < 160) || (at >= 256 && at < body_end_)) return bytes_[(at & ~uint64_t{3}) + 3 - (at & 3)];
        if (at == 224 || at == 225) return bytes_[at ^ 1];
        if (at >= keys_) {
            const uint64_t in_key = (at - keys_) % 32;
            if (in_key == 0) return bytes_[at + 1];
            if (in_key == 1) return bytes_[at - 1];
        }
        return bytes_[at];
    }

    const unsigned char* bytes_;
    uint64_t size_;
    bool swapped_;
    uint64_t keys_ = 0, body_end_ = 0;
};

// The vertex words a record names, by kind (offsets within the record): each vertex before
// `limit` (the group keys), its 16-byte load before `end` (the file's end), its coordinates
// in range, as are the floats of the record itself (plane distances and box radii as derived
// values).
bool record_vertices_inside(const file_view& f, uint64_t record, uint32_t kind, uint64_t vertices, uint64_t limit,
                            uint64_t end)
{
    static const uint32_t triangle[] = {8, 12, 16, 24};
    static const uint32_t quadrangle[] = {8, 12, 16, 20, 24};
    static const uint32_t aabox[] = {8};
    static const uint32_t orbox[] = {8, 12, 16};
    const uint32_t* at = nullptr;
    size_t n = 0;
    bool floats = false;
    switch (kind) {
    case 1: at = triangle, n = 4, floats = f.measurable(record + 28, 1, kLargestDerived); break;
    case 2: at = quadrangle, n = 5, floats = f.measurable(record + 28, 1, kLargestDerived); break;
    case 3:
        at = aabox, n = 1, floats = f.measurable(record + 16, 3) && f.measurable(record + 28, 1, kLargestDerived);
        break;
    case 4:
        at = orbox, n = 3, floats = f.measurable(record + 24, 1, kLargestDerived) && f.measurable(record + 28, 1);
        break;
    default: return false;
    }
    if (!floats) return false;
    // A vertex lies before the group keys; its 16-byte load may run into them, as long as it
    // stays inside the file.
    for (size_t i = 0; i < n; ++i) {
        const uint64_t vertex = vertices + 12ull * f.word(record + at[i]);
        if (!file_view::inside(vertex, 12, limit) || !file_view::inside(vertex, 16, end) || !f.measurable(vertex, 3))
            return false;
    }
    // A polygon's plane normal (its last vertex word) is normalised by the queries: one of no
    // direction (ctv::has_direction) is refused. Its corners may repeat and its edges may run
    // along the normal: such a polygon contains no point, and an edge of zero length or along
    // the normal has no side plane, which the queries skip.
    if (kind == 1 || kind == 2) {
        const uint64_t normal = vertices + 12ull * f.word(record + at[n - 1]);
        if (!ctv::has_direction({f.word_float(normal), f.word_float(normal + 4), f.word_float(normal + 8), 0.0f}))
            return false;
    }
    return true;
}

// A walk from `start` visiting every node beneath it: each node inside both tree tables and met
// once with its bounds in range, each run of shapes inside the shape table; the deepest stack
// (sentinel included).
bool check_walk(const file_view& f, uint32_t start, uint64_t tree, uint64_t tree_bounds, uint64_t limit,
                uint64_t shapes, std::vector<uint8_t>& seen, uint32_t* need)
{
    const uint64_t nodes = seen.size();
    std::fill(seen.begin(), seen.end(), 0);
    std::vector<uint32_t> stack{start};
    uint32_t deepest = 2;
    while (!stack.empty()) {
        const uint32_t n = stack.back();
        stack.pop_back();
        if (n >= nodes || !file_view::inside(tree_bounds + 32ull * n, 32, limit) || seen[n] ||
            !f.measurable_bounds(tree_bounds + 32ull * n, false))
            return false;
        seen[n] = 1;
        const uint64_t at = tree + 16ull * n;
        const uint64_t count = f.word(at), first = f.word(at + 4);
        if (first + count > shapes) return false;
        for (int c = 0; c < 2; ++c)
            if (const uint32_t child = f.word(at + 8 + 4 * c)) stack.push_back(child);
        if (stack.size() + 1 > deepest) deepest = uint32_t(stack.size() + 1);
        if (deepest > ct::kGctMaxWalk) return false;
    }
    if (deepest > *need) *need = deepest;
    return true;
}

}  // namespace

namespace ct {

bool gct_check(const void* data, uint64_t loaded, uint32_t* walk_need)
{
    if (!data || loaded < sizeof(cct_gct_header)) return false;
    const file_view f(data, loaded);
    if (std::memcmp(data, "GCTD", 4) != 0) return false;
    const uint64_t groups = f.word(96);
    const uint64_t size = f.word(12);
    if (groups > 64 || size < 256 + 32 * groups || size > loaded) return false;
    // Tables lie after the header and before the group keys; the shape records are 16-byte
    // aligned, every other table may begin at any byte.
    const uint64_t limit = size - 32 * groups;
    const uint64_t tree = f.word(16), shapes_at = f.word(24), count = f.word(28), tree_bounds = f.word(32),
                   shape_bounds = f.word(36), vertices = f.word(40), matrices = f.word(104);
    if (shapes_at % 16 || tree < 256 || tree_bounds < 256 || shapes_at < 256 || shape_bounds < 256 || vertices < 256)
        return false;
    if (!file_view::inside(shapes_at, 32 * count, limit) || !file_view::inside(shape_bounds, 32 * count, limit) ||
        !file_view::inside(vertices, 0, limit) || !file_view::inside(tree, 16, limit) ||
        !file_view::inside(tree_bounds, 32, limit))
        return false;
    if (groups && (matrices < 256 || !file_view::inside(matrices, 64 * groups, limit))) return false;
    // Every float a query reads is in range: the box of the file, the group matrices, each
    // shape's bounds and geometry.
    if (!f.measurable(64, 3) || !f.measurable(76, 1, kLargestDerived) || !f.measurable(80, 3) ||
        !f.measurable(matrices, 16 * groups))
        return false;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t record = shapes_at + 32 * i;
        if (!record_vertices_inside(f, record, f.word(record) & 15, vertices, limit, size) ||
            !f.measurable_bounds(shape_bounds + 32 * i, true))
            return false;
    }
    // The tree: node i is usable when its record lies inside the tree table's part of the file.
    std::vector<uint8_t> seen((limit - tree) / 16);
    uint32_t need = 0;
    if (!check_walk(f, 0, tree, tree_bounds, limit, count, seen, &need)) return false;
    const unsigned char* roots = static_cast<const unsigned char*>(data) + 160;
    for (uint64_t g = 0; g < groups; ++g)
        if (!check_walk(f, roots[g], tree, tree_bounds, limit, count, seen, &need)) return false;
    if (walk_need) *walk_need = need;
    return true;
}

csl_hash gct_key(const cct_gct_header* header)
{
    csl_hash key = header->key;
    if (header->byte_order && header->relocated != 0xFF) key.sum = uint16_t((key.sum >> 8) | (key.sum << 8));
    return key;
}

}  // namespace ct

HRESULT cct_gct_header::relocate()
{
    if (magic != kMagic) return E_FAIL;
    if (relocated == 0xFF) return 1;
    char* base = reinterpret_cast<char*>(this);
    if (byte_order) {
        const uint32_t body = swap32(file_size) - 256;
        swap_words(base + 8, 38);
        swap_half(base + 224);
        const uint32_t keys = group_count * 32;
        for (uint32_t g = 0; g < group_count; ++g) swap_half(base + 256 + body - keys + 32 * g);
        swap_words(base + 256, (body - keys) / 4);
        byte_order = 0;
    }
    gct_shape_record_t* records = reinterpret_cast<gct_shape_record_t*>(base + shape_offset);
    if (version < 0x10004)
        for (uint32_t i = 0; i < shape_count; ++i) {
            // Older files kept the mask in the record and the attribute in the bounds (a table
            // at any byte offset: its word is copied).
            char* mask_at = base + shape_bounds_offset + 32ull * i + offsetof(gct_bounds_t, mask);
            uint32_t in_bounds;
            std::memcpy(&in_bounds, mask_at, 4);
            const uint32_t in_record = records[i].attribute | 0x80000000u;
            records[i].attribute = in_bounds & 0x7FFFFFFFu;
            std::memcpy(mask_at, &in_record, 4);
        }
    if (shape_count > kMaxShapes) sl::print("%s() shape num overflow %d\n", "qel::cct_gct_header::relocate", int(shape_count));
    if (version < 0x10008)
        for (uint32_t i = 0; i < shape_count; ++i) records[i].word = (records[i].word & ~0x3FFFF0u) | ((i << 4) & 0x3FFFF0u);
    relocated = 0xFF;
    return 0;
}

mm::float4 cct_gct_header::vertex(uint32_t i) const
{
    mm::float4 v;
    std::memcpy(&v, bytes() + vertex_offset + 12ull * i, 12);
    v.w = 0.0f;
    return v;
}

ct_shape* cct_gct_header::make_shape(void* out, const gct_shape_record_t* record) const
{
    const uint32_t index = uint32_t(record - shapes());
    const gct_bounds_t b = shape_bound(index);
    const uint32_t* d = record->data;  // the record's words 2 to 7
    auto word_float = [](uint32_t u) {
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    };
    ct_shape* shape = nullptr;
    switch (record->word & 15) {
    case CT_SHAPE_TRIANGLE: {
        ct::triangle_t t{vertex(d[4]), {vertex(d[0]), vertex(d[1]), vertex(d[2])}};
        t.v[0].w = word_float(d[5]);
        auto* s = new (out) ct_shape_triangle();
        s->initialize(t, record->attribute, b.mask, record->word);
        shape = s;
        break;
    }
    case CT_SHAPE_QUADRANGLE: {
        ct::quadrangle_t q{vertex(d[4]), {vertex(d[0]), vertex(d[1]), vertex(d[2]), vertex(d[3])}};
        q.v[0].w = word_float(d[5]);
        auto* s = new (out) ct_shape_quadrangle();
        s->initialize(q, record->attribute, b.mask, record->word);
        shape = s;
        break;
    }
    case CT_SHAPE_AABOX: {
        ct::aabox_t box{{word_float(d[2]), word_float(d[3]), word_float(d[4]), word_float(d[5])}, vertex(d[0])};
        auto* s = new (out) ct_shape_aabox();
        s->initialize(box, record->attribute, b.mask);
        shape = s;
        break;
    }
    case CT_SHAPE_ORBOX: {
        mm::float4 c = vertex(d[0]), r = vertex(d[2]);
        c.w = word_float(d[4]);
        r.w = word_float(d[5]);
        auto* s = new (out) ct_shape_orbox();
        s->initialize({c, vertex(d[1]), r}, record->attribute, b.mask);
        shape = s;
        break;
    }
    default: return nullptr;
    }
    shape->word = record->word;
    shape->bounds.center = {b.center[0], b.center[1], b.center[2], b.radius};
    shape->bounds.extent = {b.extent[0], b.extent[1], b.extent[2], 0.0f};
    shape->set_owner(0);
    return shape;
}

// ---- the load buffer ----------------------------------------------------------------------------

cct_gct_buffer::cct_gct_buffer(uint32_t flags, isl_allocator* allocator, sl::buffer_callback_t callback, uint64_t value)
    : csl_buffer(flags, allocator, (flags & sl::BUFFER_ASYNC) ? &cct_gct_buffer::on_read_complete : nullptr, 0),
      user_callback(callback), user_value(value), walk_need(0)
{
}

int32_t cct_gct_buffer::finish()
{
    if (!data || !ct::gct_check(data, size, &walk_need)) {
        release_data();
        return E_FAIL;
    }
    const int32_t relocated = static_cast<cct_gct_header*>(data)->relocate();
    // An older file's rewritten words must leave the tables it was checked by as they were.
    if (relocated == 0 && !ct::gct_check(data, size, &walk_need)) {
        release_data();
        return E_FAIL;
    }
    return relocated;
}

void cct_gct_buffer::on_read_complete(int32_t result, csl_buffer* buffer, uint64_t)
{
    auto* self = static_cast<cct_gct_buffer*>(buffer);
    if (result >= 0 && self->finish() < 0) result = -1;
    if (self->user_callback) self->user_callback(result, self, self->user_value);
}

cct_gct_buffer* cct_gct_buffer::create_from_file(const char* path, uint32_t flags, isl_allocator* allocator,
                                                 sl::buffer_callback_t callback, uint64_t value)
{
    auto* buffer = new cct_gct_buffer(flags, allocator, callback, value);
    if (!buffer) return nullptr;
    HRESULT result;
    if (flags & sl::BUFFER_ASYNC) {
        result = buffer->read_async(path);
    } else {
        result = buffer->read_sync(path);
        if (result >= 0) result = buffer->finish();
    }
    if (result < 0) {
        sl::buffer_release(buffer);
        return nullptr;
    }
    return buffer;
}

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
