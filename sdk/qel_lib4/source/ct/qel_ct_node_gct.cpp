// The file node: queries as depth-first walks of the file's tree, and the registry of file
// nodes by key.
#include "ct/qel_ct_node_gct.h"

#if KOVRA_OPTIMIZED

#include <cstring>

#include "ct/qel_ct.h"
#include "ct/qel_ct_collector.h"
#include "ct/qel_ct_shape.h"
#include "gs/qel_gs_state.h"
#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_memory.h"
#include "qel_ct_node_forward.h"
#include "qel_ct_vector.h"

namespace qel {

using namespace ctv;

namespace {

// An instance node ORs its own bit onto this, so a file placed under one instance has kind 16 |
// 0x10000 = 0x10010.
constexpr uint32_t kFileKind = 16;
constexpr uint32_t kSentinel = 0xFFFFFFFFu;
// Given to the tree's linker type as a plain number, so a layout change that moves the linker
// member has to be matched here.
constexpr size_t kLinkerOffset = 88;

using registry_t = t_avl_tree<ct_node_gct, csl_hash, t_avl_tree_linker<ct_node_gct, csl_hash, kLinkerOffset>, 24>;

// The registry's root word: the collision state's, or this library's own when the state
// names none.
void* g_own_root = nullptr;

void** registry_root()
{
    ct::shared_state* state = ct::current_state();
    return state && state->registry ? state->registry : &g_own_root;
}

// Works on the registry through a tree object over the shared root word.
template <class F>
auto with_registry(F&& f)
{
    // The tree object is a throwaway. It starts from the shared root, and the root is stored back
    // after f because an insert or erase can change the top node. No lock is taken here; that is
    // left to the callers.
    void** root = registry_root();
    registry_t tree;
    tree.root = reinterpret_cast<uint64_t>(*root);
    auto result = f(tree);
    *root = reinterpret_cast<void*>(tree.root);
    return result;
}

void lock_exclusive()
{
    if (ct::shared_state* s = ct::current_state()) s->lock.lock();
}
void unlock_exclusive()
{
    if (ct::shared_state* s = ct::current_state()) s->lock.unlock();
}

ct::aabox_t box_of(const gct_bounds_t& b)
{
    // The extent gets w 0, and the centre's w carries the extent's length, the radius of the
    // sphere around the box: extent (1, 2, 2) gives 3.
    const v4 e = {b.extent[0], b.extent[1], b.extent[2], 0.0f};
    return {{b.center[0], b.center[1], b.center[2], length(e)}, e};
}

// The bounds test of a query against a tree node's or a shape's box. A vertical segment
// (direction x and z exactly 0) tests its own box against the box.
template <class Q>
bool overlaps(const gct_bounds_t& b, const Q& q)
{
    return ct::bounds_pretest(box_of(b), q);
}
template <>
bool overlaps(const gct_bounds_t& b, const ct::segment_t& q)
{
    if (q.direction.x == 0.0f && q.direction.z == 0.0f) {
        const v4 mid = (q.start + q.end) * 0.5f;
        // For a segment from y 0 to y 10, mid.y and half.y are both 5, and half is 0 in x and z. A
        // box centred at y 12 with extent 3 is 7 away against a reach of 8, so the two overlap in
        // y.
        const v4 half = vabs(mid - q.start);
        const ct::aabox_t box = box_of(b);
        return within3(box.center - mid, box.extent + half);
    }
    return ct::bounds_pretest(box_of(b), q);
}

// The index is stored as raw bits in a float, so it has to be read back by copying the bits, not
// by converting the value.
void set_index(ct::hit_t* hit, uint32_t index) { std::memcpy(&hit->normal.w, &index, 4); }


}  // namespace

ct_node_gct::ct_node_gct() : header(nullptr), linker{0, 0}, walk_need(0), registered(false) { kind = kFileKind; }

ct_node_gct::~ct_node_gct()
{
    // A node that never entered the registry may still have a null header, and erase reads the key
    // through the header.
    if (registered) {
        lock_exclusive();
        erase(this);
        unlock_exclusive();
    }
}

int ct_node_gct::compare_key(const csl_hash& key) const { return qel::compare_key(key, header->key); }

void ct_node_gct::fill_from_header()
{
    mask = header->mask;
    shape_count = header->shape_count;
    bounds = {header->bounds_center, with_w(header->bounds_extent, 0.0f)};
}

HRESULT ct_node_gct::initialize(cct_gct_header* h, uint64_t size)
{
    uint32_t need = 0;
    if (!ct::gct_check(h, size, &need)) return E_FAIL;
    const HRESULT relocated = h->relocate();
    if (relocated < 0) return relocated;
    // Relocating an older file rewrites words of its shape records and bounds in place; a file
    // whose tables share those bytes reads otherwise than it was checked.
    if (relocated == 0 && !ct::gct_check(h, size, &need)) return E_FAIL;
    header = h;
    walk_need = need;
    fill_from_header();
    // The insert comes after header, walk_need and the cached fields are set, since other threads
    // can find the node from here on. A refused insert leaves registered false and returns E_FAIL;
    // otherwise relocate's result, which may be positive, goes back to the caller.
    lock_exclusive();
    const bool inserted = insert(this);
    unlock_exclusive();
    return inserted ? relocated : E_FAIL;
}

ct_node_gct* ct_node_gct::create_from_header(cct_gct_header* h, uint64_t size)
{
    return ct_create_node<ct_node_gct>(h, size);
}

HRESULT ct_node_gct::reload(const char* path, isl_allocator* allocator)
{
    ct::shared_state* state = ct::current_state();
    if (!allocator && state) allocator = state->allocator;
    cct_gct_buffer* fresh = cct_gct_buffer::create_from_file(path, sl::BUFFER_DIRECT, allocator, nullptr, 0);
    // A failed load leaves the node on its old file, as nothing has been changed yet.
    if (!fresh) return E_FAIL;
    auto* h = static_cast<cct_gct_header*>(fresh->data);
    // The node keeps its registry place whatever key the new file carries.
    h->key = header->key;
    // The old buffer is released only after its key was copied, because header can point into it.
    if (buffer) sl::buffer_release(buffer);
    buffer = fresh;
    header = h;
    walk_need = fresh->walk_need;
    fill_from_header();
    return 0;
}

ct_node_gct* ct_node_gct::find(const csl_hash& key)
{
    return with_registry([&](registry_t& tree) { return tree.find(key); });
}

ct_node_gct* ct_node_gct::find_add_ref(const csl_hash& key)
{
    ct::shared_state* state = ct::current_state();
    if (state) state->lock.lock_read();
    ct_node_gct* node = find(key);
    // The reference is added before the read lock is dropped, so an erase, which runs under the
    // exclusive lock, cannot fall between the lookup and the add.
    if (node) node->add_ref_locked();
    if (state) state->lock.unlock_read();
    return node;
}

// Only the handle comes back, but the reference taken by find_add_ref stays with it, so a caller
// that gets a nonzero handle owes a release.
sl::handle_t ct_node_gct::find_handle_add_ref(const csl_hash& key)
{
    ct_node_gct* node = find_add_ref(key);
    return node ? node->handle : 0;
}

bool ct_node_gct::insert(ct_node_gct* node)
{
    node->registered = with_registry([&](registry_t& tree) { return tree.insert(node, node->header->key); });
    return node->registered;
}

bool ct_node_gct::erase(ct_node_gct* node)
{
    // Only the node itself leaves: another node of the same key stays registered.
    if (!node->registered) return false;
    node->registered = false;
    return with_registry([&](registry_t& tree) { return tree.erase(node, node->header->key); });
}

// Unlinks the nodes without releasing them. Clearing each flag makes a later destructor skip its
// own erase.
void ct_node_gct::erase_all()
{
    lock_exclusive();
    with_registry([](registry_t& tree) {
        while (ct_node_gct* top = tree.top()) {
            top->registered = false;
            tree.erase(top, top->header->key);
        }
        // with_registry keeps the callback's result in a variable, so the callback cannot return
        // void.
        return 0;
    });
    unlock_exclusive();
}

// ---- the walk -----------------------------------------------------------------------------------

template <class Q, class Visit>
int ct_node_gct::walk(const Q& q, uint64_t exclude, uint32_t query_mask, Visit&& visit) const
{
    // 0 walked to the end, 1 nothing searched, 2 the visit stopped the walk.
    uint32_t start = 0;
    if (exclude == ~uint64_t(0)) return 1;
    const uint64_t open = ~exclude;
    // When exactly one group is open, the walk can start at that group's own root instead of node
    // 0. With exclude = ~0x20, open is 0x20, g is 5 and the start is group_roots[5]. A group the
    // file does not have means there is nothing to search.
    if (exclude && header->group_count && (open & (open - 1)) == 0) {
        const uint32_t g = uint32_t(__builtin_ctzll(open));
        if (g >= header->group_count) return 1;
        start = header->group_roots[g];
    }
    const gct_shape_record_t* records = header->shapes();
    uint32_t stack[ct::kGctMaxWalk];
    uint32_t top = 0;
    // The sentinel lies under the start node, so popping it means that no node is left.
    stack[top++] = kSentinel;
    stack[top++] = start;
    for (;;) {
        const uint32_t n = stack[--top];
        if (n == kSentinel) return 0;
        const gct_bounds_t nb = header->tree_bound(n);
        if (!(nb.mask & query_mask) || !overlaps(nb, q)) continue;
        const gct_tree_node_t t = header->tree_node(n);
        // The check bounded the stack by walk_need, which is at most kGctMaxWalk.
        if (t.child[0]) stack[top++] = t.child[0];
        // Child 1 is pushed last and so is visited first. Index 0 can mean no child because node 0
        // is the root.
        if (t.child[1]) stack[top++] = t.child[1];
        for (uint32_t i = t.first_shape, end = t.first_shape + t.shape_count; i < end; ++i) {
            const gct_shape_record_t& r = records[i];
            // Bits 22 to 27 of the word hold the shape's group, 0 to 63. A shape of group 5 is
            // skipped when bit 5 of exclude is set.
            if ((exclude >> ((r.word >> 22) & 63)) & 1) continue;
            const gct_bounds_t sb = header->shape_bound(i);
            if (!(sb.mask & query_mask) || !overlaps(sb, q)) continue;
            if (visit(i, r)) return 2;
        }
    }
}

template <class Q>
bool ct_node_gct::query_collision(const Q& q, uint64_t exclude, uint32_t query_mask) const
{
    return walk(q, exclude, query_mask, [&](uint32_t, const gct_shape_record_t& r) {
               alignas(16) unsigned char slot[128];
               const ct_shape* s = header->make_shape(slot, &r);
               return s && s->collision(q);
           }) == 2;
}

template <class Q>
bool ct_node_gct::query_hit(ct::hit_t* hit, const Q& q, uint64_t exclude, uint32_t query_mask) const
{
    ct::clear_hit(hit);
    // walk holds a reference to this copy, so each shortening below also tightens the box tests
    // still to come, and farther nodes drop out early.
    Q work = q;
    walk(work, exclude, query_mask, [&](uint32_t i, const gct_shape_record_t& r) {
        alignas(16) unsigned char slot[128];
        const ct_shape* s = header->make_shape(slot, &r);
        if (!s) return false;
        ct::hit_t scratch;
        ct::clear_hit(&scratch);
        // The comparison is strict, so of two hits with equal position.w the one found first
        // stays.
        if (s->collision(scratch, work) && scratch.position.w < hit->position.w) {
            *hit = scratch;
            set_index(hit, i);
            ct::shorten_to_hit(work, scratch);
        }
        return false;
    });
    if (!(hit->flags & ct::kHitFound)) return false;
    std::memcpy(&hit->contact.w, &handle, sizeof handle);
    return true;
}

template <class Q>
bool ct_node_gct::query_intersect(const Q& q, uint64_t exclude, uint32_t query_mask) const
{
    return walk(q, exclude, query_mask, [&](uint32_t, const gct_shape_record_t& r) {
               alignas(16) unsigned char slot[128];
               const ct_shape* s = header->make_shape(slot, &r);
               return s && s->intersect(q);
           }) == 2;
}

template <class Q>
bool ct_node_gct::query_bounds(const Q& q, uint64_t exclude, uint32_t query_mask) const
{
    return walk(q, exclude, query_mask, [](uint32_t, const gct_shape_record_t&) { return true; }) == 2;
}

template <class Q>
HRESULT ct_node_gct::query_collect(ct::shape_collector_t* c, ct::shape_filter* f, const Q& q, uint64_t exclude,
                                   uint32_t query_mask, bool bounds_only) const
{
    HRESULT failed = 0;
    const int walked = walk(q, exclude, query_mask, [&](uint32_t, const gct_shape_record_t& r) {
        alignas(16) unsigned char slot[128];
        ct_shape* s = header->make_shape(slot, &r);
        if (!s || (!bounds_only && !s->intersect(q))) return false;
        // The owner is set before the filter runs, so the filter sees a shape that already names
        // this node.
        s->set_owner(handle);
        if (f && !f->accept(s, c->stack.top)) return false;
        failed = c->push(s);
        return failed < 0;
    });
    // 1 tells the caller that nothing was searched, which differs from 0 for a finished walk that
    // may have found nothing.
    if (walked == 1) return 1;
    return failed < 0 ? failed : 0;
}

ct_shape* ct_node_gct::get_shape(void* out, uint32_t index)
{
    if (index >= shape_count) return nullptr;
    ct_shape* s = header->make_shape(out, header->shapes() + index);
    if (s) s->set_owner(handle);
    return s;
}

HRESULT ct_node_gct::get_shape_info(uint32_t* attribute, uint32_t* shape_mask, uint32_t index)
{
    if (index >= shape_count) return E_FAIL;
    if (attribute) *attribute = header->shapes()[index].attribute;
    // The mask comes from the shape's bound, the same word the walk tests, not from its record.
    if (shape_mask) *shape_mask = header->shape_bound(index).mask;
    return 0;
}

KOVRA_CT_NODE_FORWARDS(ct_node_gct)

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
