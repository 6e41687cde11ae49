// SDK collision library: the collision node base. A node holds one or more shapes, is counted
// by references (changed under the collision state's lock), is named by an SDK handle of type
// 11 and answers one fixed interface of queries. Nodes live in the collision state's allocator.
#pragma once

#if KOVRA_OPTIMIZED

#include <cstddef>
#include <cstdint>

#include "ct/qel_ct_records.h"

namespace qel {

// Named ahead so that the drawing entries can take a pointer to it. A pointer needs no complete
// type, so this header stays free of the graphics headers, while a source file that calls into the
// context has to include its definition itself.
class cgs_device_context;
// The node keeps a bare pointer to this type, so the forward name is enough here. Code that drops
// the reference through the pointer needs the full class.
class csl_buffer;

namespace ct {
// The caller's array of collected shapes, its bounds and its matrix stack.
struct shape_collector_t;
}  // namespace ct

// Query conventions: every query takes a 32-bit mask last (a shape takes part only when its mask
// shares a bit with it); the _excl forms take a 64-bit group-exclusion word before it (bit g set:
// shapes of group g are skipped). The seven-kind groups run quadrangle, triangle, capsule,
// segment, orbox, aabox, sphere; the six-kind collect groups segment, quadrangle, capsule, orbox,
// aabox, sphere. Collect queries answer 0 (pushed), 1 (nothing taken) or E_FAIL (collector full).
class alignas(16) ct_node {
public:
    using sphere_t = ct::sphere_t;
    using capsule_t = ct::capsule_t;
    using segment_t = ct::segment_t;
    using aabox_t = ct::aabox_t;
    using orbox_t = ct::orbox_t;
    using triangle_t = ct::triangle_t;
    using quadrangle_t = ct::quadrangle_t;
    using hit_t = ct::hit_t;
    using collector_t = ct::shape_collector_t;
    using filter_t = ct::shape_filter;

    // Memory from the current collision state's allocator, 16-byte aligned; null (and no node)
    // when no state is current or it has no allocator.
    static void* operator new(size_t size) noexcept;
    // Takes back a block handed out by the operator new above, so memory from elsewhere must not
    // reach it. Because the destructor is virtual, deleting through a ct_node pointer still finds
    // the right destructor and the start of the whole object, whatever class the node really has.
    static void operator delete(void* block);

    // Reference count 1, kind all ones, every other field zero, then a handle of type 11.
    ct_node();
    // A copy would carry the same handle and the same load buffer as the original, and the
    // destructor releases both, so they would be given back twice. Deleting this also stops
    // derived classes from getting an implicit copy constructor.
    ct_node(const ct_node&) = delete;
    // Assignment would overwrite the target's handle and buffer without releasing them, and would
    // replace its reference count with one that has nothing to do with its own holders.
    ct_node& operator=(const ct_node&) = delete;

    // A handle of type 11 for the node (0 when the handle table is full).
    void register_handle();
    // Releases the handle when there is one.
    void unregister_handle();
    // The new count: the state's lock shared, a count below 1 reported (then added anyway).
    int32_t add_ref();
    // The same for a caller that holds the lock.
    int32_t add_ref_locked();
    // The new count: the state's lock exclusive, a count below 1 reported; at 0 the node is
    // destroyed and its memory goes back to the state's allocator.
    int32_t release();

    // 0-11: contact queries, with or without a hit record (bool).
    virtual bool collision_sphere_excl(const sphere_t* q, uint64_t exclude, uint32_t mask) = 0;
    // The exclusion word comes before the mask, and both are plain integers, so swapped arguments
    // still compile. An exclusion of bit 40 passed as the mask is cut to its low 32 bits, which
    // are 0, and a mask of 0 selects no shape.
    virtual bool collision_capsule_excl(const capsule_t* q, uint64_t exclude, uint32_t mask) = 0;
    // To skip groups 2 and 5 pass exclude 0x24. Build the word from 64-bit ones (uint64_t{1} <<
    // g): the groups run from 0 to 63, and shifting a plain int does not reach the upper half.
    virtual bool collision_segment_excl(const segment_t* q, uint64_t exclude, uint32_t mask) = 0;
    // The hit forms sit three places after the plain form of the same query kind and take the
    // record as their first argument. The answer says whether there was a contact, so test it
    // before reading the record, as the interface promises nothing about the record's contents
    // after false.
    virtual bool collision_sphere_hit_excl(hit_t* hit, const sphere_t* q, uint64_t exclude, uint32_t mask) = 0;
    virtual bool collision_capsule_hit_excl(hit_t* hit, const capsule_t* q, uint64_t exclude, uint32_t mask) = 0;
    virtual bool collision_segment_hit_excl(hit_t* hit, const segment_t* q, uint64_t exclude, uint32_t mask) = 0;
    // The forms without the exclusion word come six places after their _excl twins. By the
    // conventions above they mean the same as exclude 0, where no group bit is set and no group is
    // skipped.
    virtual bool collision_sphere(const sphere_t* q, uint32_t mask) = 0;
    // The mask test is a shared bit, not equality: a query mask of 0x6 meets a shape with mask 0x4
    // (0x6 & 0x4 = 0x4) but passes over one with mask 0x9 (0x6 & 0x9 = 0). A shape whose own mask
    // is 0 is met by no query, not even one with all bits set.
    virtual bool collision_capsule(const capsule_t* q, uint32_t mask) = 0;
    virtual bool collision_segment(const segment_t* q, uint32_t mask) = 0;
    // The place in this group is the kind (sphere 0, capsule 1, segment 2), plus 3 for a hit
    // record, plus 6 for no exclusion word: this one is 0 + 3 + 6 = 9.
    virtual bool collision_sphere_hit(hit_t* hit, const sphere_t* q, uint32_t mask) = 0;
    virtual bool collision_capsule_hit(hit_t* hit, const capsule_t* q, uint32_t mask) = 0;
    // The entries are pure, so a class that leaves one out stays abstract and cannot be made by
    // ct_create_node. A change of signature here has to be repeated in KOVRA_CT_NODE_OPERATIONS,
    // where override turns a mismatch into a compile error.
    virtual bool collision_segment_hit(hit_t* hit, const segment_t* q, uint32_t mask) = 0;

    // 12-25: exact overlap tests.
    virtual bool intersect_quadrangle_excl(const quadrangle_t* q, uint64_t exclude, uint32_t mask) = 0;
    // Triangles can be asked about in the overlap and bounds groups, but the collect groups have
    // no triangle entry, and neither do the contact queries.
    virtual bool intersect_triangle_excl(const triangle_t* q, uint64_t exclude, uint32_t mask) = 0;
    virtual bool intersect_capsule_excl(const capsule_t* q, uint64_t exclude, uint32_t mask) = 0;
    virtual bool intersect_segment_excl(const segment_t* q, uint64_t exclude, uint32_t mask) = 0;
    virtual bool intersect_orbox_excl(const orbox_t* q, uint64_t exclude, uint32_t mask) = 0;
    virtual bool intersect_aabox_excl(const aabox_t* q, uint64_t exclude, uint32_t mask) = 0;
    // The sphere is the seventh kind here, so its entry is 12 + 6 = 18. In the six-kind collect
    // groups it is the sixth, for example 46 + 5 = 51, so an offset worked out for one family must
    // not be reused in the other.
    virtual bool intersect_sphere_excl(const sphere_t* q, uint64_t exclude, uint32_t mask) = 0;
    // The second half of the group starts seven entries after the first, at 19, in the same order
    // of kinds.
    virtual bool intersect_quadrangle(const quadrangle_t* q, uint32_t mask) = 0;
    virtual bool intersect_triangle(const triangle_t* q, uint32_t mask) = 0;
    virtual bool intersect_capsule(const capsule_t* q, uint32_t mask) = 0;
    virtual bool intersect_segment(const segment_t* q, uint32_t mask) = 0;
    virtual bool intersect_orbox(const orbox_t* q, uint32_t mask) = 0;
    virtual bool intersect_aabox(const aabox_t* q, uint32_t mask) = 0;
    // In a class that overrides this, the parameter named mask hides the node's own mask field.
    // The query forms call theirs query_mask, which leaves the field visible there under its plain
    // name.
    virtual bool intersect_sphere(const sphere_t* q, uint32_t mask) = 0;

    // 26-39: the query against the shapes' bounding boxes only.
    virtual bool intersect_bounds_quadrangle_excl(const quadrangle_t* q, uint64_t exclude, uint32_t mask) = 0;
    // These differ from the exact group in what stands for the shape, not in how shapes are
    // selected: the mask and the exclusion word work in the same way.
    virtual bool intersect_bounds_triangle_excl(const triangle_t* q, uint64_t exclude, uint32_t mask) = 0;
    virtual bool intersect_bounds_capsule_excl(const capsule_t* q, uint64_t exclude, uint32_t mask) = 0;
    virtual bool intersect_bounds_segment_excl(const segment_t* q, uint64_t exclude, uint32_t mask) = 0;
    virtual bool intersect_bounds_orbox_excl(const orbox_t* q, uint64_t exclude, uint32_t mask) = 0;
    virtual bool intersect_bounds_aabox_excl(const aabox_t* q, uint64_t exclude, uint32_t mask) = 0;
    // The answer can be true where the exact test says false. Take a triangle (0,0,0), (1,0,0),
    // (0,1,0) and a sphere of radius 0.1 at (0.9, 0.9, 0): the sphere lies inside the triangle's
    // box, yet its centre is about 0.57 from the slanted edge, so the triangle itself is not
    // touched.
    virtual bool intersect_bounds_sphere_excl(const sphere_t* q, uint64_t exclude, uint32_t mask) = 0;
    // A box encloses its shape, so false here rules out an overlap for the same query, mask and
    // groups. True merely means that the exact form is worth asking.
    virtual bool intersect_bounds_quadrangle(const quadrangle_t* q, uint32_t mask) = 0;
    virtual bool intersect_bounds_triangle(const triangle_t* q, uint32_t mask) = 0;
    virtual bool intersect_bounds_capsule(const capsule_t* q, uint32_t mask) = 0;
    virtual bool intersect_bounds_segment(const segment_t* q, uint32_t mask) = 0;
    virtual bool intersect_bounds_orbox(const orbox_t* q, uint32_t mask) = 0;
    virtual bool intersect_bounds_aabox(const aabox_t* q, uint32_t mask) = 0;
    virtual bool intersect_bounds_sphere(const sphere_t* q, uint32_t mask) = 0;

    // 40-43: one shape built in a 128-byte, 16-aligned buffer with the node's handle as its
    // owner (null past the shape count); a shape's attribute and mask (0 or E_FAIL; either
    // output may be null); motion records (none in the base).
    virtual ct_shape* get_shape(void* buffer, uint32_t index) = 0;
    // Gives the two words without building the 128-byte shape, and a null output lets a caller ask
    // for one of them alone. Check the result before using the outputs, since an index with no
    // shape behind it has no words to give. The output named mask hides the node's combined mask
    // inside an override.
    virtual HRESULT get_shape_info(uint32_t* attribute, uint32_t* mask, uint32_t index) = 0;
    // Not pure: a class without motion records inherits the base's answer of none, so callers have
    // to expect null. KOVRA_CT_NODE_OPERATIONS leaves this entry and the next one out, and a class
    // that does keep records must declare both overrides itself beside the macro.
    virtual const ct::motion_t* get_shape_motion(uint32_t index);
    // Takes a group number where the entry above takes a shape index. Both are plain uint32_t, so
    // mixing them up compiles and asks for a different record.
    virtual const ct::motion_t* get_motion(uint32_t group);

    // 44-45: wireframe drawing of the selected shapes into a device context, under `matrix`
    // (row vectors; null: identity).
    virtual void debug_draw_excl(cgs_device_context* context, uint32_t colour, uint32_t filter, uint64_t exclude_mask,
                                 const mm::float4x4* matrix, uint32_t attribute_mask, uint32_t attribute_value,
                                 int32_t filter_match) = 0;
    // The same drawing without the group exclusion. Mind the order in the _excl form: there the
    // 32-bit filter comes first and the 64-bit exclusion word follows it, the reverse of the
    // queries. With row vectors a point is multiplied from the left, so the translation of the
    // matrix stands in its fourth row.
    virtual void debug_draw(cgs_device_context* context, uint32_t colour, uint32_t filter, const mm::float4x4* matrix,
                            uint32_t attribute_mask, uint32_t attribute_value, int32_t filter_match) = 0;

    // 46-57: shapes passing the exact test and the filter, into the collector.
    virtual HRESULT collect_filtered_segment_excl(collector_t* c, filter_t* f, const segment_t* q, uint64_t exclude, uint32_t mask) = 0;
    // The order of kinds changes from here on: segment leads and quadrangle is second, whereas the
    // overlap groups start with quadrangle and triangle.
    virtual HRESULT collect_filtered_quadrangle_excl(collector_t* c, filter_t* f, const quadrangle_t* q, uint64_t exclude, uint32_t mask) = 0;
    // The filter is handed over as a non-const pointer, so a query may change it. A filter that
    // keeps state should therefore not be shared by queries running at the same time.
    virtual HRESULT collect_filtered_capsule_excl(collector_t* c, filter_t* f, const capsule_t* q, uint64_t exclude, uint32_t mask) = 0;
    virtual HRESULT collect_filtered_orbox_excl(collector_t* c, filter_t* f, const orbox_t* q, uint64_t exclude, uint32_t mask) = 0;
    virtual HRESULT collect_filtered_aabox_excl(collector_t* c, filter_t* f, const aabox_t* q, uint64_t exclude, uint32_t mask) = 0;
    virtual HRESULT collect_filtered_sphere_excl(collector_t* c, filter_t* f, const sphere_t* q, uint64_t exclude, uint32_t mask) = 0;
    // Compare the result with 0 to learn whether something was pushed. The answer 1 for nothing
    // taken is not negative, so a mere test for failure treats an empty result like a full one.
    virtual HRESULT collect_filtered_segment(collector_t* c, filter_t* f, const segment_t* q, uint32_t mask) = 0;
    virtual HRESULT collect_filtered_quadrangle(collector_t* c, filter_t* f, const quadrangle_t* q, uint32_t mask) = 0;
    virtual HRESULT collect_filtered_capsule(collector_t* c, filter_t* f, const capsule_t* q, uint32_t mask) = 0;
    virtual HRESULT collect_filtered_orbox(collector_t* c, filter_t* f, const orbox_t* q, uint32_t mask) = 0;
    virtual HRESULT collect_filtered_aabox(collector_t* c, filter_t* f, const aabox_t* q, uint32_t mask) = 0;
    // The four collect groups are two choices combined: with or without a filter, and exact shape
    // or bounding box. The query_collect form has a parameter for each, f and bounds_only, so one
    // template can serve the 48 collect entries.
    virtual HRESULT collect_filtered_sphere(collector_t* c, filter_t* f, const sphere_t* q, uint32_t mask) = 0;

    // 58-69: shapes passing the exact test, into the collector.
    virtual HRESULT collect_segment_excl(collector_t* c, const segment_t* q, uint64_t exclude, uint32_t mask) = 0;
    // A collect adds to what the collector already holds, so several nodes can be gathered into
    // one collector. Reset it before the first node and finish it after the last: until then its
    // bounds are minimum and maximum corners, and the collector's own queries expect centre and
    // half extents.
    virtual HRESULT collect_quadrangle_excl(collector_t* c, const quadrangle_t* q, uint64_t exclude, uint32_t mask) = 0;
    virtual HRESULT collect_capsule_excl(collector_t* c, const capsule_t* q, uint64_t exclude, uint32_t mask) = 0;
    virtual HRESULT collect_orbox_excl(collector_t* c, const orbox_t* q, uint64_t exclude, uint32_t mask) = 0;
    virtual HRESULT collect_aabox_excl(collector_t* c, const aabox_t* q, uint64_t exclude, uint32_t mask) = 0;
    virtual HRESULT collect_sphere_excl(collector_t* c, const sphere_t* q, uint64_t exclude, uint32_t mask) = 0;
    // E_FAIL does not undo the shapes already stored. With 64 slots and 70 matching shapes the
    // first 64 are kept, the 65th push is refused and the count stays at 64, so after this result
    // the collection is usable but incomplete.
    virtual HRESULT collect_segment(collector_t* c, const segment_t* q, uint32_t mask) = 0;
    virtual HRESULT collect_quadrangle(collector_t* c, const quadrangle_t* q, uint32_t mask) = 0;
    virtual HRESULT collect_capsule(collector_t* c, const capsule_t* q, uint32_t mask) = 0;
    // A shape is seen under the matrix on top of the collector's stack, so the base matrix has to
    // be set before the collect starts. Each push made on the way down needs its pop. A stack of
    // capacity 4 holds the base and three pushed matrices, and a fourth push is refused.
    virtual HRESULT collect_orbox(collector_t* c, const orbox_t* q, uint32_t mask) = 0;
    virtual HRESULT collect_aabox(collector_t* c, const aabox_t* q, uint32_t mask) = 0;
    virtual HRESULT collect_sphere(collector_t* c, const sphere_t* q, uint32_t mask) = 0;

    // 70-81: shapes whose bounding box meets the query and that the filter accepts.
    virtual HRESULT collect_bounds_filtered_segment_excl(collector_t* c, filter_t* f, const segment_t* q, uint64_t exclude, uint32_t mask) = 0;
    // With the box test in place of the exact one, the filter may be offered shapes that the query
    // does not really touch. A filter must not take the call as proof of an overlap.
    virtual HRESULT collect_bounds_filtered_quadrangle_excl(collector_t* c, filter_t* f, const quadrangle_t* q, uint64_t exclude, uint32_t mask) = 0;
    virtual HRESULT collect_bounds_filtered_capsule_excl(collector_t* c, filter_t* f, const capsule_t* q, uint64_t exclude, uint32_t mask) = 0;
    virtual HRESULT collect_bounds_filtered_orbox_excl(collector_t* c, filter_t* f, const orbox_t* q, uint64_t exclude, uint32_t mask) = 0;
    virtual HRESULT collect_bounds_filtered_aabox_excl(collector_t* c, filter_t* f, const aabox_t* q, uint64_t exclude, uint32_t mask) = 0;
    virtual HRESULT collect_bounds_filtered_sphere_excl(collector_t* c, filter_t* f, const sphere_t* q, uint64_t exclude, uint32_t mask) = 0;
    // As elsewhere, the form without exclusion follows its twin by the number of kinds, which is
    // six in the collect groups: 70 + 6 = 76.
    virtual HRESULT collect_bounds_filtered_segment(collector_t* c, filter_t* f, const segment_t* q, uint32_t mask) = 0;
    virtual HRESULT collect_bounds_filtered_quadrangle(collector_t* c, filter_t* f, const quadrangle_t* q, uint32_t mask) = 0;
    virtual HRESULT collect_bounds_filtered_capsule(collector_t* c, filter_t* f, const capsule_t* q, uint32_t mask) = 0;
    virtual HRESULT collect_bounds_filtered_orbox(collector_t* c, filter_t* f, const orbox_t* q, uint32_t mask) = 0;
    virtual HRESULT collect_bounds_filtered_aabox(collector_t* c, filter_t* f, const aabox_t* q, uint32_t mask) = 0;
    virtual HRESULT collect_bounds_filtered_sphere(collector_t* c, filter_t* f, const sphere_t* q, uint32_t mask) = 0;

    // 82-93: shapes whose bounding box meets the query.
    virtual HRESULT collect_bounds_segment_excl(collector_t* c, const segment_t* q, uint64_t exclude, uint32_t mask) = 0;
    // Made for gathering candidates: the box test can let in shapes that the exact test would
    // drop, so the collector may need more slots than an exact collect of the same query.
    virtual HRESULT collect_bounds_quadrangle_excl(collector_t* c, const quadrangle_t* q, uint64_t exclude, uint32_t mask) = 0;
    virtual HRESULT collect_bounds_capsule_excl(collector_t* c, const capsule_t* q, uint64_t exclude, uint32_t mask) = 0;
    virtual HRESULT collect_bounds_orbox_excl(collector_t* c, const orbox_t* q, uint64_t exclude, uint32_t mask) = 0;
    virtual HRESULT collect_bounds_aabox_excl(collector_t* c, const aabox_t* q, uint64_t exclude, uint32_t mask) = 0;
    virtual HRESULT collect_bounds_sphere_excl(collector_t* c, const sphere_t* q, uint64_t exclude, uint32_t mask) = 0;
    // The shapes gathered here can then be asked again through the collector's own exact queries,
    // once it has been finished. That suits many small queries inside one larger region, since the
    // node is walked a single time.
    virtual HRESULT collect_bounds_segment(collector_t* c, const segment_t* q, uint32_t mask) = 0;
    virtual HRESULT collect_bounds_quadrangle(collector_t* c, const quadrangle_t* q, uint32_t mask) = 0;
    virtual HRESULT collect_bounds_capsule(collector_t* c, const capsule_t* q, uint32_t mask) = 0;
    virtual HRESULT collect_bounds_orbox(collector_t* c, const orbox_t* q, uint32_t mask) = 0;
    virtual HRESULT collect_bounds_aabox(collector_t* c, const aabox_t* q, uint32_t mask) = 0;
    // The last query entry, 93, with the destructor following it. An entry inserted before this
    // point shifts the later ones, so code built against the old order would call the wrong
    // operation until it is rebuilt.
    virtual HRESULT collect_bounds_sphere(collector_t* c, const sphere_t* q, uint32_t mask) = 0;

    // 94: releases the handle and the load buffer.
    virtual ~ct_node();

    // Starts at 1, the reference of whoever made the node. The vtable pointer takes the first 8
    // bytes, which is why the fields begin at offset 8. Change it through add_ref and release
    // rather than directly, since the count is guarded by the collision state's lock.
    int32_t ref_count;     // 8
    // Tested bit by bit: bit 24 is 0x01000000 and bit 18 is 0x00040000. The constructor leaves
    // both clear. A class that sets bit 24 has to override the motion accessors too, because the
    // base versions give no record.
    uint32_t state_flags;  // 12 bit 24 the node has motion records; bit 18 it moved in its last update
    // The base constructor runs before that of the derived class, so the derived class writes its
    // code over 0xffffffff. A node that still shows that value has not been given a class code.
    uint32_t kind;         // 16 the class code (all ones from the base)
    // Also written as the owner into the shapes that get_shape builds. Where registration failed
    // these shapes carry owner 0, the same value make_shape leaves in a shape that belongs to no
    // node. ct_create_node does not test this field, so a caller that needs the handle must check
    // it.
    uint32_t handle;       // 20 type 11; 0 when registration failed
    // The destructor gives this reference back, so store a buffer here only together with a
    // reference of the node's own. Data that a class points to inside the buffer live no longer
    // than that reference.
    csl_buffer* buffer;    // 24 the load buffer the node holds one reference to, or null
    // Keeps the two words after it at offsets 40 and 44. Removing it would move them and open a
    // gap before the bounds, which have to start on a multiple of 16.
    uint64_t reserved;     // 32
    // The union allows a whole node to be ruled out early. Shapes with masks 0x1 and 0x4 give 0x5:
    // a query mask of 0x2 shares no bit with it and can match nothing, while 0x4 still needs the
    // test shape by shape. It must hold at least the bits of the shapes, or a query that trusts it
    // will miss some. It says nothing about groups.
    uint32_t mask;         // 40 the combined mask of the node's shapes
    // Valid indices for get_shape and its companions run from 0 to one less than this: with a
    // count of 3, index 2 is the last and index 3 gives null. Group exclusion does not renumber
    // the shapes.
    uint32_t shape_count;  // 44
    // Has to grow with the shapes when they move, since a query rejected against a box that is too
    // small never reaches them. A radius of half the box's diagonal is always enough: half extents
    // (1, 2, 2) need at most 3, the square root of 1 + 4 + 4. Offset 48 is a multiple of 16, which
    // keeps the vectors aligned in a node that is aligned itself.
    ct::aabox_t bounds;    // 48 box around every shape in the node's space (w: bounding radius)
};

// A node of class N from the state's allocator, initialised with `args`; released (null) when
// its initialisation fails.
template <class N, class... A>
N* ct_create_node(const A&... args)
{
    // Uses the class's own operator new, so the memory comes from the collision state, and one
    // must be current. The base constructor runs first and leaves the count at 1, the fields
    // zeroed and the handle taken, which is the state that initialize starts from.
    N* node = new N();
    // The check works because operator new is declared noexcept: on null the new expression skips
    // the constructor and yields null. Without noexcept the compiler could assume a valid pointer
    // and drop this test. A class N with its own operator new must keep that promise.
    if (!node) return nullptr;
    // Only a negative result counts as failure, so an initialize that answers 1 still yields a
    // node. Its return type has to be signed, or this test could never be true. The arguments
    // arrive as const references: an initialize that hands something back needs a pointer to write
    // through. It is not part of the virtual interface, so N's own version is chosen at compile
    // time.
    if (node->initialize(args...) < 0) {
        // Takes the count from 1 to 0, which runs the destructor and so gives back the handle and
        // a buffer already stored. An initialize that fails may stop halfway, but must leave the
        // fields fit for the destructor and drop extra references it took, or the count stays
        // above 0. Since release takes the state's lock for itself, do not call this function
        // while holding that lock.
        node->release();
        // The same null stands for missing memory and for a failed initialize, and the code that
        // initialize returned is lost. A caller that needs the reason has to get it another way.
        return nullptr;
    }
    // The caller now owns the single reference and must release it once. A second holder calls
    // add_ref for itself.
    return node;
}

// The query forms through which a class's operations answer (see qel_ct_node_forward.h).
#define KOVRA_CT_NODE_QUERY_FORMS                                                                                      \
    template <class Q>                                                                                                 \
    bool query_collision(const Q& q, uint64_t exclude, uint32_t query_mask) const;                                     \
    template <class Q>                                                                                                 \
    bool query_hit(ct::hit_t* hit, const Q& q, uint64_t exclude, uint32_t query_mask) const;                           \
    template <class Q>                                                                                                 \
    bool query_intersect(const Q& q, uint64_t exclude, uint32_t query_mask) const;                                     \
    template <class Q>                                                                                                 \
    bool query_bounds(const Q& q, uint64_t exclude, uint32_t query_mask) const;                                        \
    template <class Q>                                                                                                 \
    HRESULT query_collect(ct::shape_collector_t* c, ct::shape_filter* f, const Q& q, uint64_t exclude,                 \
                          uint32_t query_mask, bool bounds_only) const;

// The query operations as each node class that implements them all declares them.
#define KOVRA_CT_NODE_OPERATIONS                                                                                                                                                                                   \
    bool collision_sphere_excl(const sphere_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                                       \
    bool collision_capsule_excl(const capsule_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                                     \
    bool collision_segment_excl(const segment_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                                     \
    bool collision_sphere_hit_excl(hit_t* hit, const sphere_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                       \
    bool collision_capsule_hit_excl(hit_t* hit, const capsule_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                     \
    bool collision_segment_hit_excl(hit_t* hit, const segment_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                     \
    bool collision_sphere(const sphere_t* q, uint32_t mask) override;                                                                                                                                              \
    bool collision_capsule(const capsule_t* q, uint32_t mask) override;                                                                                                                                            \
    bool collision_segment(const segment_t* q, uint32_t mask) override;                                                                                                                                            \
    bool collision_sphere_hit(hit_t* hit, const sphere_t* q, uint32_t mask) override;                                                                                                                              \
    bool collision_capsule_hit(hit_t* hit, const capsule_t* q, uint32_t mask) override;                                                                                                                            \
    bool collision_segment_hit(hit_t* hit, const segment_t* q, uint32_t mask) override;                                                                                                                            \
    bool intersect_quadrangle_excl(const quadrangle_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                               \
    bool intersect_triangle_excl(const triangle_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                                   \
    bool intersect_capsule_excl(const capsule_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                                     \
    bool intersect_segment_excl(const segment_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                                     \
    bool intersect_orbox_excl(const orbox_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                                         \
    bool intersect_aabox_excl(const aabox_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                                         \
    bool intersect_sphere_excl(const sphere_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                                       \
    bool intersect_quadrangle(const quadrangle_t* q, uint32_t mask) override;                                                                                                                                      \
    bool intersect_triangle(const triangle_t* q, uint32_t mask) override;                                                                                                                                          \
    bool intersect_capsule(const capsule_t* q, uint32_t mask) override;                                                                                                                                            \
    bool intersect_segment(const segment_t* q, uint32_t mask) override;                                                                                                                                            \
    bool intersect_orbox(const orbox_t* q, uint32_t mask) override;                                                                                                                                                \
    bool intersect_aabox(const aabox_t* q, uint32_t mask) override;                                                                                                                                                \
    bool intersect_sphere(const sphere_t* q, uint32_t mask) override;                                                                                                                                              \
    bool intersect_bounds_quadrangle_excl(const quadrangle_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                        \
    bool intersect_bounds_triangle_excl(const triangle_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                            \
    bool intersect_bounds_capsule_excl(const capsule_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                              \
    bool intersect_bounds_segment_excl(const segment_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                              \
    bool intersect_bounds_orbox_excl(const orbox_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                                  \
    bool intersect_bounds_aabox_excl(const aabox_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                                  \
    bool intersect_bounds_sphere_excl(const sphere_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                                \
    bool intersect_bounds_quadrangle(const quadrangle_t* q, uint32_t mask) override;                                                                                                                               \
    bool intersect_bounds_triangle(const triangle_t* q, uint32_t mask) override;                                                                                                                                   \
    bool intersect_bounds_capsule(const capsule_t* q, uint32_t mask) override;                                                                                                                                     \
    bool intersect_bounds_segment(const segment_t* q, uint32_t mask) override;                                                                                                                                     \
    bool intersect_bounds_orbox(const orbox_t* q, uint32_t mask) override;                                                                                                                                         \
    bool intersect_bounds_aabox(const aabox_t* q, uint32_t mask) override;                                                                                                                                         \
    bool intersect_bounds_sphere(const sphere_t* q, uint32_t mask) override;                                                                                                                                       \
    ct_shape* get_shape(void* buffer, uint32_t index) override;                                                                                                                                                    \
    HRESULT get_shape_info(uint32_t* attribute, uint32_t* mask, uint32_t index) override;                                                                                                                          \
    void debug_draw_excl(cgs_device_context* context, uint32_t colour, uint32_t filter, uint64_t exclude_mask, const mm::float4x4* matrix, uint32_t attribute_mask, uint32_t attribute_value, int32_t filter_match) override;\
    void debug_draw(cgs_device_context* context, uint32_t colour, uint32_t filter, const mm::float4x4* matrix, uint32_t attribute_mask, uint32_t attribute_value, int32_t filter_match) override;                  \
    HRESULT collect_filtered_segment_excl(collector_t* c, filter_t* f, const segment_t* q, uint64_t exclude, uint32_t mask) override;                                                                              \
    HRESULT collect_filtered_quadrangle_excl(collector_t* c, filter_t* f, const quadrangle_t* q, uint64_t exclude, uint32_t mask) override;                                                                        \
    HRESULT collect_filtered_capsule_excl(collector_t* c, filter_t* f, const capsule_t* q, uint64_t exclude, uint32_t mask) override;                                                                              \
    HRESULT collect_filtered_orbox_excl(collector_t* c, filter_t* f, const orbox_t* q, uint64_t exclude, uint32_t mask) override;                                                                                  \
    HRESULT collect_filtered_aabox_excl(collector_t* c, filter_t* f, const aabox_t* q, uint64_t exclude, uint32_t mask) override;                                                                                  \
    HRESULT collect_filtered_sphere_excl(collector_t* c, filter_t* f, const sphere_t* q, uint64_t exclude, uint32_t mask) override;                                                                                \
    HRESULT collect_filtered_segment(collector_t* c, filter_t* f, const segment_t* q, uint32_t mask) override;                                                                                                     \
    HRESULT collect_filtered_quadrangle(collector_t* c, filter_t* f, const quadrangle_t* q, uint32_t mask) override;                                                                                               \
    HRESULT collect_filtered_capsule(collector_t* c, filter_t* f, const capsule_t* q, uint32_t mask) override;                                                                                                     \
    HRESULT collect_filtered_orbox(collector_t* c, filter_t* f, const orbox_t* q, uint32_t mask) override;                                                                                                         \
    HRESULT collect_filtered_aabox(collector_t* c, filter_t* f, const aabox_t* q, uint32_t mask) override;                                                                                                         \
    HRESULT collect_filtered_sphere(collector_t* c, filter_t* f, const sphere_t* q, uint32_t mask) override;                                                                                                       \
    HRESULT collect_segment_excl(collector_t* c, const segment_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                    \
    HRESULT collect_quadrangle_excl(collector_t* c, const quadrangle_t* q, uint64_t exclude, uint32_t mask) override;                                                                                              \
    HRESULT collect_capsule_excl(collector_t* c, const capsule_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                    \
    HRESULT collect_orbox_excl(collector_t* c, const orbox_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                        \
    HRESULT collect_aabox_excl(collector_t* c, const aabox_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                        \
    HRESULT collect_sphere_excl(collector_t* c, const sphere_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                      \
    HRESULT collect_segment(collector_t* c, const segment_t* q, uint32_t mask) override;                                                                                                                           \
    HRESULT collect_quadrangle(collector_t* c, const quadrangle_t* q, uint32_t mask) override;                                                                                                                     \
    HRESULT collect_capsule(collector_t* c, const capsule_t* q, uint32_t mask) override;                                                                                                                           \
    HRESULT collect_orbox(collector_t* c, const orbox_t* q, uint32_t mask) override;                                                                                                                               \
    HRESULT collect_aabox(collector_t* c, const aabox_t* q, uint32_t mask) override;                                                                                                                               \
    HRESULT collect_sphere(collector_t* c, const sphere_t* q, uint32_t mask) override;                                                                                                                             \
    HRESULT collect_bounds_filtered_segment_excl(collector_t* c, filter_t* f, const segment_t* q, uint64_t exclude, uint32_t mask) override;                                                                       \
    HRESULT collect_bounds_filtered_quadrangle_excl(collector_t* c, filter_t* f, const quadrangle_t* q, uint64_t exclude, uint32_t mask) override;                                                                 \
    HRESULT collect_bounds_filtered_capsule_excl(collector_t* c, filter_t* f, const capsule_t* q, uint64_t exclude, uint32_t mask) override;                                                                       \
    HRESULT collect_bounds_filtered_orbox_excl(collector_t* c, filter_t* f, const orbox_t* q, uint64_t exclude, uint32_t mask) override;                                                                           \
    HRESULT collect_bounds_filtered_aabox_excl(collector_t* c, filter_t* f, const aabox_t* q, uint64_t exclude, uint32_t mask) override;                                                                           \
    HRESULT collect_bounds_filtered_sphere_excl(collector_t* c, filter_t* f, const sphere_t* q, uint64_t exclude, uint32_t mask) override;                                                                         \
    HRESULT collect_bounds_filtered_segment(collector_t* c, filter_t* f, const segment_t* q, uint32_t mask) override;                                                                                              \
    HRESULT collect_bounds_filtered_quadrangle(collector_t* c, filter_t* f, const quadrangle_t* q, uint32_t mask) override;                                                                                        \
    HRESULT collect_bounds_filtered_capsule(collector_t* c, filter_t* f, const capsule_t* q, uint32_t mask) override;                                                                                              \
    HRESULT collect_bounds_filtered_orbox(collector_t* c, filter_t* f, const orbox_t* q, uint32_t mask) override;                                                                                                  \
    HRESULT collect_bounds_filtered_aabox(collector_t* c, filter_t* f, const aabox_t* q, uint32_t mask) override;                                                                                                  \
    HRESULT collect_bounds_filtered_sphere(collector_t* c, filter_t* f, const sphere_t* q, uint32_t mask) override;                                                                                                \
    HRESULT collect_bounds_segment_excl(collector_t* c, const segment_t* q, uint64_t exclude, uint32_t mask) override;                                                                                             \
    HRESULT collect_bounds_quadrangle_excl(collector_t* c, const quadrangle_t* q, uint64_t exclude, uint32_t mask) override;                                                                                       \
    HRESULT collect_bounds_capsule_excl(collector_t* c, const capsule_t* q, uint64_t exclude, uint32_t mask) override;                                                                                             \
    HRESULT collect_bounds_orbox_excl(collector_t* c, const orbox_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                 \
    HRESULT collect_bounds_aabox_excl(collector_t* c, const aabox_t* q, uint64_t exclude, uint32_t mask) override;                                                                                                 \
    HRESULT collect_bounds_sphere_excl(collector_t* c, const sphere_t* q, uint64_t exclude, uint32_t mask) override;                                                                                               \
    HRESULT collect_bounds_segment(collector_t* c, const segment_t* q, uint32_t mask) override;                                                                                                                    \
    HRESULT collect_bounds_quadrangle(collector_t* c, const quadrangle_t* q, uint32_t mask) override;                                                                                                              \
    HRESULT collect_bounds_capsule(collector_t* c, const capsule_t* q, uint32_t mask) override;                                                                                                                    \
    HRESULT collect_bounds_orbox(collector_t* c, const orbox_t* q, uint32_t mask) override;                                                                                                                        \
    HRESULT collect_bounds_aabox(collector_t* c, const aabox_t* q, uint32_t mask) override;                                                                                                                        \
    HRESULT collect_bounds_sphere(collector_t* c, const sphere_t* q, uint32_t mask) override;

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
