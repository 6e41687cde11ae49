// SDK collision library: the primitive nodes, each holding exactly one shape embedded in the
// node. Every query rejects by exclusion group and mask, tests the node's bounds, and only then
// asks the shape.
#pragma once

#if KOVRA_OPTIMIZED

#include <cstdint>

#include "ct/qel_ct_node.h"
#include "ct/qel_ct_shape.h"

namespace qel {

class ct_node_primitive : public ct_node {
public:
    // The embedded shape.
    const ct_shape* shape() const { return reinterpret_cast<const ct_shape*>(slot_); }
    // The embedded shape's owner handle (the API writes the node's own).
    void set_shape_owner(uint32_t owner) { own_shape()->set_owner(owner); }

    KOVRA_CT_NODE_OPERATIONS

protected:
    // Shape count 1 and the class's kind word.
    explicit ct_node_primitive(uint32_t kind_word);
    ct_shape* own_shape() { return reinterpret_cast<ct_shape*>(slot_); }
    // The node's mask and bounds, those of its shape.
    void adopt_shape();

private:
    bool excluded(uint64_t exclude) const { return (exclude >> ((shape()->word >> 22) & 63)) & 1; }
    KOVRA_CT_NODE_QUERY_FORMS

    alignas(16) unsigned char slot_[128];
};

// The face nodes: a record whose normal is zero in all four lanes gives no node; the caller's
// word keeps its bits above the kind (the group among them). Non-finite lanes are reported.
class ct_node_primitive_quadrangle : public ct_node_primitive {
public:
    static ct_node_primitive_quadrangle* create(const ct::quadrangle_t& q, uint32_t attribute, uint32_t mask,
                                                uint32_t word);
    HRESULT initialize(const ct::quadrangle_t& q, uint32_t attribute, uint32_t mask, uint32_t word);
    ct_node_primitive_quadrangle();
};

class ct_node_primitive_triangle : public ct_node_primitive {
public:
    static ct_node_primitive_triangle* create(const ct::triangle_t& t, uint32_t attribute, uint32_t mask,
                                              uint32_t word);
    HRESULT initialize(const ct::triangle_t& t, uint32_t attribute, uint32_t mask, uint32_t word);
    ct_node_primitive_triangle();
};

// The solid nodes never fail; their group is 0.
class ct_node_primitive_aabox : public ct_node_primitive {
public:
    static ct_node_primitive_aabox* create(const ct::aabox_t& box, uint32_t attribute, uint32_t mask);
    HRESULT initialize(const ct::aabox_t& box, uint32_t attribute, uint32_t mask);
    ct_node_primitive_aabox();
};

class ct_node_primitive_orbox : public ct_node_primitive {
public:
    static ct_node_primitive_orbox* create(const ct::orbox_t& box, uint32_t attribute, uint32_t mask);
    HRESULT initialize(const ct::orbox_t& box, uint32_t attribute, uint32_t mask);
    ct_node_primitive_orbox();
};

class ct_node_primitive_sphere : public ct_node_primitive {
public:
    static ct_node_primitive_sphere* create(const ct::sphere_t& sphere, uint32_t attribute, uint32_t mask);
    HRESULT initialize(const ct::sphere_t& sphere, uint32_t attribute, uint32_t mask);
    ct_node_primitive_sphere();
};

class ct_node_primitive_capsule : public ct_node_primitive {
public:
    static ct_node_primitive_capsule* create(const ct::capsule_t& capsule, uint32_t attribute, uint32_t mask);
    HRESULT initialize(const ct::capsule_t& capsule, uint32_t attribute, uint32_t mask);
    ct_node_primitive_capsule();
};

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
