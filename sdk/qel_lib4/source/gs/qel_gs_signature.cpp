// Shader input signatures: one shared, counted object per 32-word element block.
#include <cstring>

#include "gs/qel_gs_vertex.h"
#include "mm/qel_mm.h"
#include "qel_gs_internal.h"
#include "sl/qel_sl.h"

namespace qel {

namespace {

constexpr const char* kSignaturePath = "sdk/qel_lib4/source/gs/qel_gs_signature";

using signature_registry = gs::registry<cgs_signature, const gs_signature_element_t*,
                                        t_avl_tree_linker<cgs_signature, const gs_signature_element_t*, offsetof(cgs_signature, link)>>;

// Callers hold the signature write lock. The tree entry goes first because its key is the element
// block: freeing that earlier would leave the erase comparing freed memory.
void destroy(gs::shared_state* s, cgs_signature* signature)
{
    signature_registry::erase(&s->signature_tree, signature, signature->elements);
    gs::input_layout_clear(signature);
    gs::free(signature->elements);
    if (signature->layout_lock.word) sl::print(QEL_SL_TAG "%s() locked\n", "qel::cgs_signature::layout_lock");
    gs::free(signature);
}

}  // namespace

// The count drops under the write lock, so signature_get cannot find an object at zero and revive
// it. When 0 is returned, the object no longer exists.
int32_t cgs_signature::release()
{
    gs::shared_state* s = gs::current_state();
    rwspinlock_t& lock = s->signature_lock.lock;
    lock.lock();
    const int32_t n = gs::count_drop(&ref_count);
    if (n == 0) destroy(s, this);
    lock.unlock();
    return n;
}

namespace gs {

// The result carries one reference, which the caller gives back through signature_release. Null
// means no shared state, no elements or a failed allocation.
cgs_signature* signature_get(const gs_signature_element_t* elements)
{
    shared_state* s = current_state();
    if (!s || !elements) return nullptr;
    rwspinlock_t& lock = s->signature_lock.lock;
    lock.lock_read();
    cgs_signature* g = signature_registry::find(s->signature_tree, elements);
    // The reference is taken before the read lock is dropped, since a release could otherwise
    // destroy the object in between.
    if (g) count_add(&g->ref_count);
    lock.unlock_read();
    if (g) return g;

    lock.lock();
    // Another thread may have inserted the same elements between the two locks. Searching again
    // under the write lock prevents a duplicate.
    g = signature_registry::find(s->signature_tree, elements);
    if (g) {
        count_add(&g->ref_count);
    } else {
        g = static_cast<cgs_signature*>(alloc(sizeof(cgs_signature)));
        auto* block = static_cast<gs_signature_element_t*>(alloc(sizeof(gs_signature_element_t) * kMaxElements));
        if (!g || !block) {
            sl::check_failed(sl::check_kind::ASSERT, kSignaturePath, 64);
            free(g);
            free(block);
            g = nullptr;
        } else {
            std::memset(static_cast<void*>(g), 0, sizeof *g);
            g->ref_count = 1;
            // The key is a private copy, so the caller's array need not outlive the call.
            std::memcpy(block, elements, sizeof(gs_signature_element_t) * kMaxElements);
            g->elements = block;
            for (uint32_t i = 0; i < kMaxElements; ++i) g->count += block[i] != 0;
            g->hash = ~mm::crc32c(0xFFFFFFFFu, block, sizeof(gs_signature_element_t) * kMaxElements);
            signature_registry::insert(&s->signature_tree, g, g->elements);
        }
    }
    lock.unlock();
    return g;
}

void signature_release(cgs_signature* signature)
{
    if (signature) signature->release();
}

// Objects are destroyed whatever their reference count, so no holder may use its pointer
// afterwards. The loop ends because destroy removes the top entry each time.
void signature_clear()
{
    shared_state* s = current_state();
    if (!s) return;
    rwspinlock_t& lock = s->signature_lock.lock;
    lock.lock();
    while (cgs_signature* g = signature_registry::top(s->signature_tree)) destroy(s, g);
    lock.unlock();
}

}  // namespace gs
}  // namespace qel
