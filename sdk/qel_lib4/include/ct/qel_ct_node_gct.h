// SDK collision library: the file node, whose shapes come from a loaded collision data file.
// Every query walks the file's tree of bounds depth first and builds each shape it reaches on
// the stack. File nodes are unique per key: they sit in one registry (an AVL tree keyed by the
// 32-byte name hash at offset 224 of the header) that the collision state points to.
#pragma once

#if KOVRA_OPTIMIZED

#include <cstdint>

#include "ct/qel_ct_gct.h"
#include "ct/qel_ct_node.h"
#include "sl/qel_sl_container.h"

namespace qel {

class ct_node_gct : public ct_node {
public:
    // A node over the file at `header` of `size` loaded bytes: checked, relocated, filled and
    // registered under the state's exclusive lock. Null when the file is refused, its key is
    // registered already or there is no memory. The node holds no buffer yet.
    static ct_node_gct* create_from_header(cct_gct_header* header, uint64_t size);
    // The same for a constructed node: relocate's result, or E_FAIL (refused file, key taken).
    HRESULT initialize(cct_gct_header* header, uint64_t size);
    void set_header(cct_gct_header* h) { header = h; }
    // A fresh synchronous read of `path` takes the node's place in its data, keeping the key,
    // the handle and the registry place: 0, or E_FAIL with the node unchanged. The caller holds
    // the state's exclusive lock.
    HRESULT reload(const char* path, isl_allocator* allocator);
    // The registry's order of a key against this node's.
    int compare_key(const csl_hash& key) const;

    // The registry (find with the state's lock held; the others lock themselves).
    static ct_node_gct* find(const csl_hash& key);
    static ct_node_gct* find_add_ref(const csl_hash& key);
    static sl::handle_t find_handle_add_ref(const csl_hash& key);
    static bool insert(ct_node_gct* node);
    static bool erase(ct_node_gct* node);
    // Unlinks every node (module exit); releases none.
    static void erase_all();

    KOVRA_CT_NODE_OPERATIONS

    ct_node_gct();
    // Leaves the registry (when in it) under the exclusive lock.
    ~ct_node_gct() override;

    cct_gct_header* header;  // 80 the relocated file
    avl_link linker;         // 88 the node's place in the registry
    uint32_t walk_need;      // 104 the deepest stack a walk of this file needs (checked)
    bool registered;         // 108

private:
    template <class Q, class Visit>
    int walk(const Q& q, uint64_t exclude, uint32_t query_mask, Visit&& visit) const;
    KOVRA_CT_NODE_QUERY_FORMS
    void fill_from_header();
};

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
