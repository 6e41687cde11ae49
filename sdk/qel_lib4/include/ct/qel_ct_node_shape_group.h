// SDK collision library: nodes over shapes built in memory. The shape group copies an array of
// shapes and answers every query by its own box, then its shapes in index order; the shape
// indirect node wraps one shape the caller keeps in place.
#pragma once

#if KOVRA_OPTIMIZED

#include <cstdint>

#include "ct/qel_ct_node.h"
#include "ct/qel_ct_shape.h"

namespace qel {

class ct_node_shape_group : public ct_node {
public:
    // A node over a copy of `count` contiguous 128-byte shapes, or null (no memory, or a count
    // whose array would not fit the allocator's 32-bit size).
    static ct_node_shape_group* create(const ct_shape* shapes, uint32_t count);
    // 0, or E_FAIL (no array: the node keeps count 0).
    HRESULT initialize(const ct_shape* shapes, uint32_t count);
    // The node's handle into every shape's owner word.
    void set_shape_owner();

    KOVRA_CT_NODE_OPERATIONS

    ct_node_shape_group();
    // Runs the destructor of every custom shape, then frees the array.
    ~ct_node_shape_group() override;

    ct_shape* shapes;  // 80 count slots of 128 bytes, 128-aligned, owned

private:
    ct_shape* slot(uint32_t i) const { return shapes + i; }
    bool pretest_fails(uint32_t query_mask) const { return !(query_mask & mask); }
    KOVRA_CT_NODE_QUERY_FORMS
};

class ct_node_shape_indirect : public ct_node {
public:
    // A node over the caller's shape (16-byte aligned, kept alive and in place by the caller).
    static ct_node_shape_indirect* create(ct_shape* shape);
    void set_shape_owner();
    // The shape's mask and box copied into the node again: 0.
    HRESULT update_bound();

    KOVRA_CT_NODE_OPERATIONS

    ct_node_shape_indirect();

    ct_shape* shape;  // 80 not owned

private:
    bool excluded(uint64_t exclude) const { return (exclude >> ((shape->word >> 22) & 63)) & 1; }
    KOVRA_CT_NODE_QUERY_FORMS
};

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
