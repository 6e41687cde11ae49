// Motion linkers: the map from a mesh's bones to a motion's nodes by name, shared by the pair
// of name lists through the graphics state's linker registry.
#if KOVRA_OPTIMIZED
#include <algorithm>
#include <cstring>

#include "gs/qel_gs_content.h"
#include "gs/qel_gs_motion.h"
#include "gs/qel_gs_name_list.h"
#include "gs/qel_gs_state.h"
#include "qel_gs_internal.h"

namespace qel {

namespace {

using linker_registry =
    gs::registry<cgs_motion_linker, cgs_motion_linker::key_t,
                 t_avl_tree_linker<cgs_motion_linker, cgs_motion_linker::key_t, offsetof(cgs_motion_linker, node)>>;

// Needs a current graphics state; motion_linker_create tests for one before it comes here.
recursive_rwspinlock_t& linker_lock() { return gs::current_state()->motion_linker_lock.lock; }
uint64_t* linker_tree() { return &gs::current_state()->loader_trees[4]; }

}  // namespace

// The sign tells where the other key stands relative to this linker's: -1 before, 1 after. The
// mesh identity decides first and the motion identity breaks ties, so one pair has one place in
// the tree.
int cgs_motion_linker::compare_key(const key_t& other) const
{
    if (other.mesh != key.mesh) return other.mesh < key.mesh ? -1 : 1;
    if (other.motion != key.motion) return other.motion < key.motion ? -1 : 1;
    return 0;
}

void cgs_motion_linker::construct(cgs_motion_linker* linker)
{
    // Clears the fixed part only; the map entries that run past it are filled by initialize.
    std::memset(static_cast<void*>(linker), 0, sizeof *linker);
    linker->reference_count = 1;
}

HRESULT cgs_motion_linker::initialize(cgs_motion_linker* linker, cgs_name_list* mesh_names, cgs_name_list* motion_names)
{
    // The linker holds a reference on both lists. Its key is made of their identities, which
    // contain the lists' addresses, so the lists must stay alive as long as the linker is
    // registered.
    cgs_name_list::add_ref_locked(mesh_names);
    cgs_name_list::add_ref_locked(motion_names);
    linker->mesh_names = mesh_names;
    linker->motion_names = motion_names;
    linker->bone_count = uint16_t(mesh_names->count);
    // 0xFFFF marks a bone for which the motion has no node.
    std::fill(linker->map, linker->map + linker->bone_count, uint16_t(0xFFFF));
    // A later node of the same name overwrites an earlier one.
    for (uint32_t i = 0; i < motion_names->count; ++i) {
        // The map is indexed by bone and yields a node. With bones {hip, knee} and nodes {knee,
        // tail}, node 0 is found as bone 1 and node 1 is not found, so the map becomes {0xFFFF,
        // 0}.
        const int32_t bone = cgs_name_list::find(mesh_names, &motion_names->names[i]);
        if (bone >= 0) linker->map[bone] = uint16_t(i);
    }
    // Must be set before the insert, which places the linker by this key.
    linker->key = {mesh_names->identity, motion_names->identity};
    gs::motion_linker_registry_insert(linker);
    return 0;
}

int32_t cgs_motion_linker::add_ref(cgs_motion_linker* linker) { return gs::count_add(&linker->reference_count); }

int32_t cgs_motion_linker::add_ref_locked(cgs_motion_linker* linker)
{
    linker_lock().lock_read();
    const int32_t n = add_ref(linker);
    linker_lock().unlock_read();
    return n;
}

void cgs_motion_linker::finalize(cgs_motion_linker* linker)
{
    if (linker->mesh_names) cgs_name_list::release(linker->mesh_names);
    if (linker->motion_names) cgs_name_list::release(linker->motion_names);
    linker->mesh_names = nullptr;
    linker->motion_names = nullptr;
    linker_registry::erase(linker_tree(), linker, linker->key);
}

int32_t cgs_motion_linker::release(cgs_motion_linker* linker)
{
    if (!linker) return 0;
    linker_lock().lock();
    // Dropping the count, erasing and freeing share one exclusive hold, so a lookup under the read
    // lock cannot pick up a linker whose count has reached zero.
    const int32_t n = gs::count_drop(&linker->reference_count);
    if (n == 0) {
        finalize(linker);
        gs::current_state()->active_allocator->free(linker);
    }
    linker_lock().unlock();
    return n;
}

namespace gs {

cgs_motion_linker* motion_linker_registry_trace(const cgs_motion_linker::key_t& key, linker_registry::trace_t* path)
{
    return linker_registry::trace(*linker_tree(), key, path);
}

void motion_linker_registry_rebalance(linker_registry::trace_t* path) { linker_registry::rebalance(linker_tree(), path); }

// Takes no lock and adds no reference; motion_linker_create does both around it.
cgs_motion_linker* motion_linker_registry_find(const cgs_motion_linker::key_t& key)
{
    linker_registry::trace_t path;
    return motion_linker_registry_trace(key, &path);
}

bool motion_linker_registry_insert(cgs_motion_linker* linker)
{
    return linker_registry::insert(linker_tree(), linker, linker->key);
}

// Returns the linker of the pair with one reference for the caller, or null without a state,
// without either list, or when the allocation fails. A first lookup under the read lock serves the
// common case of an existing linker.
cgs_motion_linker* motion_linker_create(cgs_name_list* mesh_names, cgs_name_list* motion_names)
{
    shared_state* s = current_state();
    if (!s || !mesh_names || !motion_names) return nullptr;
    const cgs_motion_linker::key_t key{mesh_names->identity, motion_names->identity};
    recursive_rwspinlock_t& lock = linker_lock();
    lock.lock_read();
    cgs_motion_linker* linker = motion_linker_registry_find(key);
    if (linker) cgs_motion_linker::add_ref(linker);
    lock.unlock_read();
    if (linker) return linker;
    lock.lock();
    // Another thread may have registered the pair between the two locks, so the search is repeated
    // before a linker is made.
    linker = motion_linker_registry_find(key);
    if (linker) {
        cgs_motion_linker::add_ref(linker);
    } else {
        // The size depends on the bone count because the map lies in the same block.
        linker = static_cast<cgs_motion_linker*>(
            s->active_allocator->allocate(uint32_t(cgs_motion_linker::size_of(mesh_names->count)), 16));
        if (linker) {
            cgs_motion_linker::construct(linker);
            cgs_motion_linker::initialize(linker, mesh_names, motion_names);
        }
    }
    lock.unlock();
    return linker;
}

}  // namespace gs

// The caller owns the returned reference. A mesh without bone names gets null.
cgs_motion_linker* cgs_mesh::get_motion_linker(const cgs_mesh* mesh, cgs_name_list* motion_names)
{
    return gs::motion_linker_create(mesh->bone_names, motion_names);
}

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
