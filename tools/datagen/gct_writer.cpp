// Writer of collision data files ("GCTD").
#include "tools/datagen/gct_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>

#include "sl/qel_sl_container.h"

namespace datagen {
namespace {

using V3 = std::array<float, 3>;

// Turns a list of shapes into a collision image: each shape gets a bounding box, Builder sorts the
// shapes into a binary tree by those boxes, and Image receives the tables at offsets handed out as
// it grows. Builder's order vector ties it together, since leaves name ranges of it and the
// records are written in its sequence. The tree must therefore be final before bounds or records
// are made, and the records must be done before the vertex table, which they fill. The header
// comes after the tables, then the knobs, and the byte swap last. gct_scene makes repeatable
// random input.
struct Box {
    V3 lo{1e30f, 1e30f, 1e30f};
    V3 hi{-1e30f, -1e30f, -1e30f};
    uint32_t mask = 0;
    // A fresh box is inside out, so the first point or box added sets both ends; testing one axis
    // is enough because add changes all three together.
    bool empty() const { return lo[0] > hi[0]; }
    void add(const Box& b)
    {
        // Leaves the mask alone too, so an empty subtree adds no bits to its parent.
        if (b.empty()) return;
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], b.lo[i]);
            hi[i] = std::max(hi[i], b.hi[i]);
        }
        mask |= b.mask;
    }
    void add(const V3& p)
    {
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    }
};

// Rotation rows of a unit quaternion (row-vector convention).
std::array<V3, 3> rows_of(const std::array<float, 4>& q)
{
    // Each row is the image of one local axis, so a local point (a, b, 0) lands at a * row 0 + b *
    // row 1. The formula holds only for length 1, so callers must normalise.
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
             {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
             {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}}};
}

// Any kind other than 1 to 3 is treated as an oriented box. A triangle's unused fourth corner is
// left out, or it would stretch the box.
Box shape_box(const GctShapeIn& s)
{
    Box b;
    b.mask = s.mask;
    if (s.kind == 1 || s.kind == 2) {
        for (uint32_t i = 0; i < (s.kind == 1 ? 3u : 4u); ++i) b.add(s.corners[i]);
    } else if (s.kind == 3) {
        for (int i = 0; i < 3; ++i) {
            b.lo[i] = s.center[i] - s.half[i];
            b.hi[i] = s.center[i] + s.half[i];
        }
    } else {
        const auto r = rows_of(s.rotation);
        for (int j = 0; j < 3; ++j) {
            // The reach along world axis j is the sum of what each local half extent contributes
            // there. Half extents (2, 1, 1) turned 90 degrees about z give (1, 2, 1).
            const float e = std::fabs(r[0][j]) * s.half[0] + std::fabs(r[1][j]) * s.half[1] + std::fabs(r[2][j]) * s.half[2];
            b.lo[j] = s.center[j] - e;
            b.hi[j] = s.center[j] + e;
        }
    }
    return b;
}

V3 centroid(const Box& b) { return {(b.lo[0] + b.hi[0]) / 2, (b.lo[1] + b.hi[1]) / 2, (b.lo[2] + b.hi[2]) / 2}; }

// A leaf has a count and a range of the order vector starting at first; a joining or split node
// has count 0 and children. Child 0 means none, which works because node 0 is the root and
// nobody's child. An empty group's node has neither shapes nor children.
struct Node {
    uint32_t count = 0, first = 0, child[2] = {0, 0};
    Box box;
};

class Builder {
public:
    // A leaf size of 0 becomes 1: otherwise a single shape would split into none and itself
    // without end. Boxes are kept by input index, so reordering the shapes leaves them valid.
    Builder(const std::vector<GctShapeIn>& shapes, uint32_t leaf) : shapes_(shapes), leaf_(leaf ? leaf : 1)
    {
        for (const GctShapeIn& s : shapes) boxes_.push_back(shape_box(s));
    }

    std::vector<Node> nodes;
    std::vector<uint32_t> order;  // input index per written record

    // Hands out an index because growing the vector can move the nodes, which would break a
    // reference held across this call.
    uint32_t add_node()
    {
        nodes.emplace_back();
        return uint32_t(nodes.size() - 1);
    }
    // The subtree over the shapes order[lo, hi) rooted at `at`.
    void build(uint32_t at, uint32_t lo, uint32_t hi)
    {
        // The caller must have filled order for this range. Splitting permutes entries only inside
        // it, so ranges of other subtrees stay valid.
        if (hi - lo <= leaf_) {
            nodes[at].count = hi - lo;
            nodes[at].first = lo;
            return;
        }
        // Splits along the axis where the box centres spread widest; equal spreads keep the lower
        // axis.
        Box c;
        for (uint32_t i = lo; i < hi; ++i) c.add(centroid(boxes_[order[i]]));
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (c.hi[a] - c.lo[a] > c.hi[axis] - c.lo[axis]) axis = a;
        // Halving by count rather than by position ends the recursion even when all centres
        // coincide. Ten shapes with leaf size 4 become 5 and 5, then leaves of 2 and 3.
        const uint32_t mid = lo + (hi - lo) / 2;
        std::nth_element(order.begin() + lo, order.begin() + mid, order.begin() + hi, [&](uint32_t a, uint32_t b) {
            const float ca = centroid(boxes_[a])[axis], cb = centroid(boxes_[b])[axis];
            // The input index breaks ties, so which shapes go to each half does not depend on how
            // nth_element treats equals.
            return ca < cb || (ca == cb && a < b);
        });
        // Both children are taken before either is filled, so siblings sit next to each other in
        // the table.
        const uint32_t left = add_node(), right = add_node();
        nodes[at].child[0] = left;
        nodes[at].child[1] = right;
        build(left, lo, mid);
        build(right, mid, hi);
    }
    // Bounds of every node, bottom up.
    Box bound(uint32_t at)
    {
        // Run this after every build call: it reads shapes through order, and the union also
        // gathers the masks of all shapes below.
        Box b;
        for (uint32_t i = 0; i < nodes[at].count; ++i) b.add(boxes_[order[nodes[at].first + i]]);
        for (uint32_t c : nodes[at].child)
            if (c) b.add(bound(c));
        nodes[at].box = b;
        return b;
    }
    const Box& box_of_record(uint32_t record) const { return boxes_[order[record]]; }

private:
    const std::vector<GctShapeIn>& shapes_;
    std::vector<Box> boxes_;
    uint32_t leaf_;
};

// The largest count of pending entries (the bottom sentinel included) of a depth-first walk
// from `start` that visits every node: pop one, push its first then its second child.
uint32_t walk_need(const std::vector<Node>& nodes, uint32_t start)
{
    // The second child is popped first, so the first waits on the stack while the second's subtree
    // is walked. A root with two leaves leaves 2 entries pending, plus the sentinel: 3. A lone
    // node keeps the minimum of 2.
    std::vector<uint32_t> stack{start};
    uint32_t need = 2;
    while (!stack.empty()) {
        const uint32_t n = stack.back();
        stack.pop_back();
        for (uint32_t c : nodes[n].child)
            if (c) stack.push_back(c);
        need = std::max(need, uint32_t(stack.size() + 1));
    }
    return need;
}

class Image {
public:
    Bytes out;
    // Rounds the end up to align and appends zeroed space, so fields nobody writes read as 0.
    // Growth may move the buffer, hence offsets instead of pointers.
    uint32_t alloc(size_t bytes, uint32_t align)
    {
        const size_t at = (out.size() + align - 1) / align * align;
        out.resize(at + bytes, 0);
        return uint32_t(at);
    }
    // memcpy allows the odd offsets of the packed layout, where a cast pointer would be
    // misaligned.
    void u32(uint32_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); }
    void f32(uint32_t at, float v) { std::memcpy(&out[at], &v, 4); }
    uint32_t get(uint32_t at) const
    {
        uint32_t v;
        std::memcpy(&v, &out[at], 4);
        return v;
    }
};

uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }

void swap_words(Bytes& b, size_t at, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        uint32_t v;
        std::memcpy(&v, &b[at + 4 * i], 4);
        v = swap32(v);
        std::memcpy(&b[at + 4 * i], &v, 4);
    }
}

void swap_half(Bytes& b, size_t at) { std::swap(b[at], b[at + 1]); }

// The key has to fit the 32 bytes set aside for it, both at 224 and in the group key table.
void write_key(Image& img, uint32_t at, const std::string& text)
{
    qel::name_key32 key;
    qel::name_key32::compute(&key, text.c_str());
    std::memcpy(&img.out[at], &key, sizeof key);
}

}  // namespace

Bytes gct_image(const GctFileIn& file, GctLayout* layout)
{
    const std::vector<GctShapeIn>& shapes = file.shapes;
    const uint32_t groups = file.group_count;
    Builder b(shapes, file.leaf_size);

    // Shapes by group: one subtree per group below the count, one for the rest.
    std::vector<std::vector<uint32_t>> by_group(groups + 1);
    // The extra last bucket takes shapes whose group is not below the count; with no groups it
    // takes them all.
    for (uint32_t i = 0; i < shapes.size(); ++i) by_group[shapes[i].group < groups ? shapes[i].group : groups].push_back(i);
    struct Part {
        uint32_t lo, hi, root;
        int32_t group;
    };
    std::vector<Part> parts;
    for (uint32_t g = 0; g <= groups; ++g) {
        // An empty group still gets a part, because the header needs a root for it. The rest is
        // dropped when empty, except without groups, where it is the only part and keeps the tree
        // from having none.
        if (g == groups && by_group[g].empty() && groups > 0) continue;
        const uint32_t lo = uint32_t(b.order.size());
        b.order.insert(b.order.end(), by_group[g].begin(), by_group[g].end());
        parts.push_back({lo, uint32_t(b.order.size()), 0, g < groups ? int32_t(g) : -1});
    }

    // Node 0 is the root; above several parts, joining nodes, then the parts' roots (all
    // within the first 256 nodes: at most 65 parts), then the parts' inner nodes.
    b.add_node();
    // One entry per header byte, so group_count must not exceed 64.
    std::vector<uint32_t> group_roots(64, 0);
    if (parts.size() == 1) {
        parts[0].root = 0;
    } else {
        // Joining nodes over the parts, halving the list.
        std::vector<std::pair<uint32_t, std::vector<uint32_t>>> pending{{0, {}}};
        for (uint32_t i = 0; i < parts.size(); ++i) pending[0].second.push_back(i);
        while (!pending.empty()) {
            // Copied out, because pop_back destroys the element and the loop pushes new ones.
            auto [at, list] = pending.back();
            pending.pop_back();
            const size_t half = list.size() / 2;
            const std::vector<uint32_t> sides[2] = {std::vector<uint32_t>(list.begin(), list.begin() + half),
                                                    std::vector<uint32_t>(list.begin() + half, list.end())};
            for (int s = 0; s < 2; ++s) {
                if (sides[s].size() == 1) {
                    // Until the joining nodes are complete, root holds parent * 2 + side. Three
                    // parts give 0 for the first (node 0, side 0), and 2 and 3 for the others
                    // (node 1, both sides); their real roots then become nodes 2, 3 and 4.
                    parts[sides[s][0]].root = at * 2 + uint32_t(s);  // the slot, linked below
                } else {
                    const uint32_t n = b.add_node();
                    b.nodes[at].child[s] = n;
                    pending.push_back({n, sides[s]});
                }
            }
        }
        // The parts' roots, linked into the joining node slots they were given.
        for (Part& p : parts) {
            const uint32_t at = p.root / 2, side = p.root % 2;
            p.root = b.add_node();
            b.nodes[at].child[side] = p.root;
        }
    }
    // Subtrees grow only after every root exists. With 65 parts the 64 joining nodes and 65 roots
    // end at index 128, which fits the header's single bytes; building inside the loop above could
    // push later roots past 255.
    for (Part& p : parts) {
        if (p.group >= 0) group_roots[uint32_t(p.group)] = p.root;
        b.build(p.root, p.lo, p.hi);
    }
    const Box all = b.bound(0);
    uint32_t need = walk_need(b.nodes, 0);
    // A walk may also start at a group's root, so the stack size has to cover those starts too.
    for (uint32_t g = 0; g < groups && g < 64; ++g) need = std::max(need, walk_need(b.nodes, group_roots[g]));

    // The vertex table: every point once.
    std::vector<V3> vertices;
    std::map<V3, uint32_t> vertex_index;
    // Returns the index of an exactly equal triple or appends it. Normals, half extents, centres
    // and quaternion parts share the table with corners. 0 and -0 compare equal, so the first one
    // stored supplies the sign.
    auto vertex = [&](const V3& v) {
        auto it = vertex_index.find(v);
        if (it != vertex_index.end()) return it->second;
        vertices.push_back(v);
        return vertex_index[v] = uint32_t(vertices.size() - 1);
    };

    Image img;
    img.alloc(256, 16);
    const uint32_t node_count = uint32_t(b.nodes.size());
    const uint32_t n = uint32_t(shapes.size());
    // A table of the packed layout starts one byte past the end of the one before, so at an odd
    // offset when that one ends on an even one.
    auto table = [&](size_t bytes) {
        if (!file.packed) return img.alloc(bytes, 16);
        // The header ends at 256, so a filler byte puts the tree at 257. Its 16-byte nodes keep
        // the end odd, and the bounds follow without a filler.
        if (img.out.size() % 2 == 0) img.out.push_back(0xA5);
        return img.alloc(bytes, 1);
    };
    const uint32_t tree = table(16 * size_t(node_count));
    const uint32_t tree_bounds = table(32 * size_t(node_count));
    const uint32_t records = img.alloc(32 * size_t(n), 16);
    const uint32_t shape_bounds = table(32 * size_t(n));

    auto write_bounds = [&](uint32_t at, const Box& box) {
        // Bounds are centre, radius, half extents and mask. Corners (0, 0, 0) and (2, 4, 4) give
        // centre (1, 2, 2), half extents (1, 2, 2) and radius 3. An empty box stays all zero,
        // since its inside-out ends would give huge negative extents.
        float c[3] = {0, 0, 0}, h[3] = {0, 0, 0};
        if (!box.empty())
            for (int i = 0; i < 3; ++i) {
                c[i] = (box.lo[i] + box.hi[i]) / 2;
                h[i] = (box.hi[i] - box.lo[i]) / 2;
            }
        for (int i = 0; i < 3; ++i) {
            img.f32(at + 4 * i, c[i]);
            img.f32(at + 16 + 4 * i, h[i]);
        }
        img.f32(at + 12, std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]));
        img.u32(at + 28, box.mask);
    };
    for (uint32_t i = 0; i < node_count; ++i) {
        const Node& nd = b.nodes[i];
        img.u32(tree + 16 * i, nd.count);
        img.u32(tree + 16 * i + 4, nd.first);
        img.u32(tree + 16 * i + 8, nd.child[0]);
        img.u32(tree + 16 * i + 12, nd.child[1]);
        write_bounds(tree_bounds + 32 * i, nd.box);
    }
    const bool old_masks = file.version < 0x10004;
    for (uint32_t r = 0; r < n; ++r) {
        const GctShapeIn& s = shapes[b.order[r]];
        const uint32_t at = records + 32 * r;
        // Kind takes bits 0 to 3, the record index bits 4 to 21 and the group bits 22 to 27. Kind
        // 2, group 3, record 5 gives 0xC00052. Indices from 2^18 on wrap.
        uint32_t word = (s.kind & 15) | ((s.group & 63) << 22);
        if (file.version >= 0x10008) word |= (r & 0x3FFFF) << 4;
        img.u32(at, word);
        img.u32(at + 4, old_masks ? s.mask : (s.attribute & 0x7FFFFFFFu));
        write_bounds(shape_bounds + 32 * r, b.box_of_record(r));
        // Has to follow write_bounds, which has just put the mask in this word.
        if (old_masks) img.u32(shape_bounds + 32 * r + 28, s.attribute);
        if (s.kind == 1 || s.kind == 2) {
            const uint32_t corners = s.kind == 1 ? 3 : 4;
            const V3 &a = s.corners[0], &p = s.corners[1], &q = s.corners[2];
            // The plane comes from the first three corners, which must not lie on one line or the
            // length is 0. Corners (0, 0, 5), (1, 0, 5), (0, 1, 5) give normal (0, 0, 1) and
            // distance 5. A quadrangle's fourth corner is taken to lie in the same plane.
            const double ux = p[0] - a[0], uy = p[1] - a[1], uz = p[2] - a[2];
            const double vx = q[0] - p[0], vy = q[1] - p[1], vz = q[2] - p[2];
            double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
            const double l = std::sqrt(nx * nx + ny * ny + nz * nz);
            const V3 normal{float(nx / l), float(ny / l), float(nz / l)};
            for (uint32_t k = 0; k < corners; ++k) img.u32(at + 8 + 4 * k, vertex(s.corners[k]));
            img.u32(at + 24, vertex(normal));
            img.f32(at + 28, normal[0] * a[0] + normal[1] * a[1] + normal[2] * a[2]);
        } else if (s.kind == 3) {
            // The half extents go through the shared table while the centre is stored in the
            // record itself; an oriented box needs the room for its rotation and puts the centre
            // in the table as well.
            img.u32(at + 8, vertex(s.half));
            for (int k = 0; k < 3; ++k) img.f32(at + 16 + 4 * k, s.center[k]);
            img.f32(at + 28, std::sqrt(s.half[0] * s.half[0] + s.half[1] * s.half[1] + s.half[2] * s.half[2]));
        } else {
            img.u32(at + 8, vertex(s.center));
            img.u32(at + 12, vertex(s.half));
            img.u32(at + 16, vertex({s.rotation[0], s.rotation[1], s.rotation[2]}));
            img.f32(at + 24, std::sqrt(s.half[0] * s.half[0] + s.half[1] * s.half[1] + s.half[2] * s.half[2]));
            img.f32(at + 28, s.rotation[3]);
        }
        // Counts written records, not input shapes. Only the four kind bits change, so the body
        // keeps the layout of the real kind.
        if (int32_t(r) == file.kind_shape) img.u32(at, (img.get(at) & ~15u) | (file.kind_value & 15));
    }
    auto write_matrices = [&](uint32_t at) {
        for (uint32_t g = 0; g < groups; ++g)
            for (int k = 0; k < 16; ++k) {
                // Elements 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix.
                const float identity = (k % 5 == 0) ? 1.0f : 0.0f;
                img.f32(at + 64 * g + 4 * k, g < file.group_matrices.size() ? file.group_matrices[g][k] : identity);
            }
    };
    uint32_t matrices = 0;
    // Placed ahead of the vertices so that nothing separates those from the group keys.
    if (file.packed) {
        matrices = table(64 * size_t(groups));
        write_matrices(matrices);
    }
    // The vertices, with the four bytes a 16-byte load at the last one reads (packed: those of
    // the first group key, or none with vertex_tail off).
    const size_t tail = file.packed && (groups > 0 || !file.vertex_tail) ? 0 : 4;
    const uint32_t vertex_at = file.packed ? table(12 * vertices.size() + tail) : img.alloc(12 * vertices.size() + 4, 16);
    for (uint32_t i = 0; i < vertices.size(); ++i)
        for (int k = 0; k < 3; ++k) img.f32(vertex_at + 12 * i + 4 * k, vertices[i][k]);
    if (!file.packed) {
        matrices = img.alloc(64 * size_t(groups), 16);
        write_matrices(matrices);
    }
    // Calls alloc directly, since table could slip a filler byte between the last vertex and the
    // first key.
    const uint32_t keys = img.alloc(32 * size_t(groups), file.packed ? 1 : 16);
    for (uint32_t g = 0; g < groups; ++g)
        write_key(img, keys + 32 * g, g < file.group_names.size() ? file.group_names[g] : "group" + std::to_string(g));

    // The header.
    std::memcpy(&img.out[0], "GCTD", 4);
    img.out[7] = file.relocated_mark ? 0xFF : 0;
    img.u32(8, file.version);
    img.u32(12, uint32_t(img.out.size()));
    img.u32(16, tree);
    img.u32(24, records);
    img.u32(28, n);
    img.u32(32, tree_bounds);
    img.u32(36, shape_bounds);
    img.u32(40, vertex_at);
    img.u32(48, all.mask);
    img.u32(52, need);
    write_bounds(64, all);
    img.u32(92, 0);  // the half extents' w is not a mask here
    img.u32(96, groups);
    img.u32(104, matrices);
    for (uint32_t g = 0; g < 64; ++g) img.out[160 + g] = uint8_t(group_roots[g]);
    write_key(img, 224, file.name);

    // The knobs come after all regular fields so that they win, and header_words can even override
    // the child patch. Offsets and node indices must lie inside the image.
    if (file.child_node >= 0) img.u32(tree + 16 * uint32_t(file.child_node) + 8 + 4 * (file.child_slot & 1), file.child_value);
    for (const auto& [offset, value] : file.header_words) img.u32(offset, value);

    // Taken before the swap, which changes bytes but moves nothing, so the offsets hold for both
    // byte orders.
    if (layout) {
        *layout = {tree, tree_bounds, records, shape_bounds, vertex_at, matrices, keys, node_count,
                   uint32_t(vertices.size()), need, b.order};
    }

    if (file.big_endian) {
        // The reverse of the reader's conversion: header words 8..159, the key's sum, the body
        // up to the group keys as words, and each group key's first half word.
        const uint32_t size = uint32_t(img.out.size());
        // 38 words cover 8 to 159. The root indices from 160 on are single bytes and stay as they
        // are.
        swap_words(img.out, 8, 38);
        swap_half(img.out, 224);
        // Relies on every body field starting a multiple of 4 past 256, as in the layout that is
        // not packed.
        swap_words(img.out, 256, (size - 256 - 32 * groups) / 4);
        for (uint32_t g = 0; g < groups; ++g) swap_half(img.out, keys + 32 * g);
        img.out[5] = 1;
    }
    return img.out;
}

GctFileIn gct_scene(uint32_t seed, uint32_t count, uint32_t groups, float extent)
{
    std::mt19937 gen(seed);
    // The top 24 bits convert to float exactly and scale to a fraction in [0, 1). The engine's
    // sequence is fixed by the standard while its distributions are not, so this repeats across
    // libraries. Adding or moving a draw changes everything after it.
    auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * float(gen() >> 8) * 0x1p-24f; };
    auto unit_quat = [&] {
        std::array<float, 4> q{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
        const float l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        // A very short vector has no dependable direction, so it becomes the identity rotation.
        if (l < 0.1f) return std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f};
        for (float& v : q) v /= l;
        return q;
    };
    GctFileIn file;
    file.group_count = groups;
    for (uint32_t i = 0; i < count; ++i) {
        GctShapeIn s;
        s.kind = 1 + i % 4;
        s.attribute = i;
        s.mask = 1u << (gen() % 3);
        // Without groups there is no draw, which avoids a modulo by zero but also shifts the later
        // values for the same seed.
        s.group = groups ? gen() % groups : 0;
        const V3 c{uniform(-extent, extent), uniform(-extent, extent), uniform(-extent, extent)};
        const float size = uniform(0.2f, 1.5f);
        if (s.kind <= 2) {
            // A rectangle (or its first three corners) turned into place.
            const std::array<float, 4> q = unit_quat();
            const auto r = rows_of(q);
            const float a = size, bb = uniform(0.2f, 1.5f);
            // Counter-clockwise around the local z axis, so the computed normal points along row 2
            // of the rotation.
            const float corner[4][2] = {{-a, -bb}, {a, -bb}, {a, bb}, {-a, bb}};
            for (int k = 0; k < 4; ++k)
                for (int j = 0; j < 3; ++j) s.corners[k][j] = c[j] + r[0][j] * corner[k][0] + r[1][j] * corner[k][1];
        } else {
            s.center = c;
            s.half = {size, uniform(0.2f, 1.5f), uniform(0.2f, 1.5f)};
            if (s.kind == 4) {
                s.rotation = unit_quat();
            }
        }
        file.shapes.push_back(s);
    }
    return file;
}

}  // namespace datagen
