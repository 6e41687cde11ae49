// Meshes shared by name: creation by path or from a prepared file (at once, or through the
// asynchronous loader), the per-group registries and ids, release (on the release thread when
// asked from another), and the in-place debug reload of a mesh and its textures.
#if KOVRA_OPTIMIZED
#include <cstdio>
#include <cstring>

#include "gs/qel_gs.h"
#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_content.h"
#include "gs/qel_gs_gmd.h"
#include "gs/qel_gs_loader.h"
#include "gs/qel_gs_mesh.h"
#include "gs/qel_gs_state.h"
#include "gs/qel_gs_tex_file.h"
#include "gs/qel_gs_texture.h"
#include "qel_gs_internal.h"
#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl_file_util.h"
#include "sl/qel_sl_notify.h"
#include "sl/qel_sl_path.h"
#include "sl/qel_sl_thread.h"

namespace qel {

namespace {

// Finds, creates, releases and reloads meshes that are shared by a 32-byte name key. The top four
// bits of the creation flags choose one of the registry trees, and one recursive lock guards them
// all. A request looks for the key first and takes a reference on a hit; otherwise the mesh is
// built from a prepared file at once, or registered while the loader is still working on it.
// Reload replaces the contents of a mesh at its old address, so handles, tree links and pointers
// to it stay good.
constexpr uint32_t kFolderSize = 1040;
constexpr uint32_t kLoadFlags = 0x90000010u;

// The registry node of a mesh and the key order of the mesh registries.
struct mesh_linker {
    static avl_link* links(cgs_mesh* m) { return reinterpret_cast<avl_link*>(m->node); }
    // The inverse of links: steps back from the embedded node to the start of its mesh.
    static cgs_mesh* element(avl_link* l)
    {
        return reinterpret_cast<cgs_mesh*>(reinterpret_cast<char*>(l) - offsetof(cgs_mesh, node));
    }
    // The same step back as a 16-bit negative number; an offset of 64 would give 65472.
    static uint16_t right_tag() { return uint16_t(-int32_t(offsetof(cgs_mesh, node))); }
    static int compare(const void* key, const avl_link* node)
    {
        const cgs_mesh* m = element(const_cast<avl_link*>(node));
        return compare_key(*static_cast<const csl_hash*>(key), *reinterpret_cast<const csl_hash*>(m->key));
    }
};
using mesh_registry = gs::registry<cgs_mesh, csl_hash, mesh_linker>;

// A mesh whose key is all zero bytes is built but left out of the registry, so it cannot be found
// or shared by name.
bool key_is_zero(const uint8_t* key)
{
    static const uint8_t kZero[32] = {};
    return std::memcmp(key, kZero, 32) == 0;
}

recursive_rwspinlock_t* registry_lock()
{
    // Null without a graphics state.
    gs::shared_state* s = gs::current_state();
    return s ? &s->mesh_lock.lock : nullptr;
}

// Flags of 0x30000000 select tree 3. Equal names in different groups are therefore different
// meshes, and a lookup must pass the same top bits as the creation did. Needs a current graphics
// state.
uint64_t* tree_of(uint32_t flags) { return &gs::current_state()->mesh_trees[flags >> 28]; }

// The folder of a path: up to and including its last '/', '\' or ':'.
void folder_of(char (&out)[kFolderSize], const char* folder, const char* path)
{
    // A given folder is used as it stands, with no separator added. dbg_tex_reload joins it
    // directly to a texture name, so it has to end in one.
    if (folder) {
        std::snprintf(out, sizeof out, "%s", folder);
        return;
    }
    sl::path_get_part(out, sizeof out, path, sl::PATH_PART_DIRECTORY);
}

// The creation flag adjustments: no subsets builds the skeleton only; merging and the matrix
// resources run on the block.
uint32_t adjust_flags(cgs_gmd_header* h, uint32_t flags, cgs_gmd_header::matrix_resource_info_t* resource)
{
    if (h->subsets.count == 0) {
        flags |= MESH_SKELETON;
        flags &= ~(MESH_MERGE | MESH_MATRIX_RESOURCE);
    }
    // Merging comes first, because it changes the subsets in the header that the matrix resources
    // are then laid out for.
    if (flags & MESH_MERGE) h->merge_subsets();
    // A failed layout is only reported; the flags are returned as they are and creation goes on.
    if ((flags & MESH_MATRIX_RESOURCE) && h->create_matrix_resource_info(resource) < 0) {
        char name[31];
        sl::print(QEL_SL_TAG "%s() '%s' bone palettes cannot be laid out\n",
                  "qel::cgs_gmd_header::create_matrix_resource_info", h->name.copy(name));
    }
    return flags;
}

cgs_mesh* allocate_mesh(uint32_t flags)
{
    gs::shared_state* s = gs::current_state();
    if (!s) return nullptr;
    // Bits 20-23 of the flags ask for up to 15 extra blocks of 128 bytes behind the object:
    // 0x00300000 adds 384. The flags must be final before this call, and the clearing below covers
    // the extra blocks too.
    const uint32_t size = uint32_t(sizeof(cgs_mesh) + 128ull * ((flags >> 20) & 15));
    auto* mesh = static_cast<cgs_mesh*>(s->active_allocator->allocate(size, 64));
    if (!mesh) return nullptr;
    std::memset(static_cast<void*>(mesh), 0, size);
    cgs_mesh::construct(mesh);
    return mesh;
}

// Takes the registry lock exclusively (shared first), spinning and sleeping after 65536 tries.
bool lock_for_find(recursive_rwspinlock_t* lock)
{
    for (uint32_t tries = 0;; ++tries) {
        // The result tells the caller which mode it got, true for shared and false for exclusive,
        // and so which unlock it must use.
        if (lock->try_lock_read()) return true;
        if (lock->try_lock()) return false;
        __builtin_ia32_pause();
        if (tries == 65536) {
            sl::thread_yield();
            tries = 0;
        }
    }
}

}  // namespace

// ---- registry and ids ----

namespace gs {

bool mesh_registry_insert(uint64_t* tree, cgs_mesh* mesh)
{
    // The key is read from the mesh itself, so it must be filled in before the insert and still be
    // the same at the erase.
    return mesh_registry::insert(tree, mesh, *reinterpret_cast<const csl_hash*>(mesh->key));
}

cgs_mesh* mesh_registry_trace(uint64_t tree, const uint8_t* key, mesh_registry::trace_t* path)
{
    // Copied because the bytes passed in need not be aligned for csl_hash.
    csl_hash k;
    std::memcpy(&k, key, sizeof k);
    return mesh_registry::trace(tree, k, path);
}

cgs_mesh* mesh_registry_find(uint64_t tree, const uint8_t* key)
{
    // The path of the search is thrown away here; use the trace directly if it is needed.
    mesh_registry::trace_t path;
    return mesh_registry_trace(tree, key, &path);
}

bool mesh_registry_erase(uint64_t* tree, cgs_mesh* mesh)
{
    return mesh_registry::erase(tree, mesh, *reinterpret_cast<const csl_hash*>(mesh->key));
}

// An id of 0 means that none could be had.
uint32_t mesh_instance_alloc(cgs_mesh* mesh) { return table_take(&current_state()->handle_tables[0], mesh, 0xFFFFFFFFu); }

void mesh_instance_free(uint32_t id, cgs_mesh* mesh)
{
    handle_table_t* t = &current_state()->handle_tables[0];
    // Valid ids run from 1 to capacity; others are ignored, so giving back a cleared id does
    // nothing.
    if (id == 0 || id > t->capacity) return;
    table_give_back(t, id, mesh);
}

uint32_t buffer_byte_size(const cgs_vb* buffer) { return buffer && buffer->resource ? buffer_device_width(*buffer->resource) : 0; }
uint32_t buffer_byte_size(const cgs_ib* buffer) { return buffer && buffer->resource ? buffer_device_width(*buffer->resource) : 0; }

cgs_mesh* mesh_find(const uint8_t* key, uint32_t flags)
{
    recursive_rwspinlock_t* lock = registry_lock();
    if (!lock) return nullptr;
    const bool shared = lock_for_find(lock);
    cgs_mesh* mesh = mesh_registry_find(*tree_of(flags), key);
    // The reference is taken before the lock is dropped. mesh_release needs the lock exclusively,
    // so the mesh cannot be destroyed between the find and this line. The caller owes one release.
    if (mesh) cgs_mesh::add_ref(mesh);
    if (shared) lock->unlock_read();
    else lock->unlock();
    return mesh;
}

int32_t mesh_release(cgs_mesh* mesh)
{
    if (!mesh) return 0;
    // When the release is handed to the other thread, the 1 returned is not the real count; it
    // only says that the mesh is not yet gone.
    if (deferred_release_push(mesh, 1)) return 1;
    recursive_rwspinlock_t* lock = registry_lock();
    lock->lock();
    // Dropping the last reference and destroying happen under the exclusive lock, so no lookup can
    // pick up a mesh on its way out.
    const int32_t left = cgs_mesh::release(mesh);
    lock->unlock();
    return left;
}

cgs_mesh* mesh_create_async(const uint8_t* key, const char* path, const char* folder, uint32_t flags, uint32_t notify)
{
    recursive_rwspinlock_t* lock = registry_lock();
    if (!lock) return nullptr;
    lock->lock();
    // Search and creation share one hold of the lock; otherwise two threads asking for the same
    // key could each create a mesh.
    cgs_mesh* mesh = mesh_registry_find(*tree_of(flags), key);
    if (!mesh) {
        mesh = cgs_mesh::create_async(key, path, folder, flags, notify);
        lock->unlock();
        return mesh;
    }
    // This reference keeps the mesh alive for the notification work below, which runs after the
    // registry lock is released.
    cgs_mesh::add_ref(mesh);
    lock->unlock();
    if (notify) {
        // Still loading: the notification joins the load's; built: it is sent at once.
        mesh->lock.lock();
        const bool attached = (mesh->flags & MESH_ASYNC) && mesh->async_resource;
        if (attached) sl::notify_attach(&mesh->async_resource->notifications, notify);
        mesh->lock.unlock();
        // Sent with the mesh's own lock already released, so a receiver may use the mesh.
        if (!attached) sl::notify_send(notify, 1, reinterpret_cast<uint64_t>(mesh));
    }
    return mesh;
}

cgs_mesh* mesh_create(const char* path, const char* folder, uint32_t flags, uint32_t notify)
{
    gs::shared_state* s = current_state();
    if (!s || !path) return nullptr;
    csl_hash key;
    csl_hash::set(&key, path);
    const auto* key_bytes = reinterpret_cast<const uint8_t*>(&key);
    // With both MESH_ASYNC and a notification this shortcut is skipped: returning a found mesh
    // here would lose the notification, while mesh_create_async finds the mesh and also attaches
    // or sends it. Without MESH_ASYNC, notify is not used.
    if (!((flags & MESH_ASYNC) && notify))
        if (cgs_mesh* found = mesh_find(key_bytes, flags)) return found;
    if (flags & MESH_ASYNC) return mesh_create_async(key_bytes, path, folder, flags, notify);

    csl_buffer* buffer = sl::buffer_load(path, kLoadFlags, s->active_allocator);
    if (!buffer) return nullptr;
    char dir[kFolderSize];
    folder_of(dir, folder, path);
    cgs_mesh* mesh = nullptr;
    // Nothing is read through h until the size test below has shown that a whole header arrived.
    auto* h = static_cast<cgs_gmd_header*>(buffer->data);
    // Prepared against the bytes that arrived, so the header's own size is never trusted.
    if (buffer->size >= sizeof(cgs_gmd_header) && std::memcmp(h->magic, "GSGM", 4) == 0) {
        if (h->initialize(buffer->size) < 0) {
            char name[31];
            sl::print("%s() not support gmd '%s'\n", "qel::cgs_mesh::create_from_gmd", h->name.copy(name));
        } else {
            recursive_rwspinlock_t* lock = registry_lock();
            lock->lock();
            // A second search, now by the name stored in the file, since that is the key the mesh
            // gets registered under. It also catches a mesh that another thread made while the
            // file was being read without the lock.
            mesh = mesh_registry_find(*tree_of(flags), reinterpret_cast<const uint8_t*>(&h->name));
            if (mesh) cgs_mesh::add_ref(mesh);
            else mesh = cgs_mesh::create_from_gmd(h, dir, (flags & MESH_SHADER_VARIANTS) ? flags | MESH_CONVERT : flags);
            lock->unlock();
        }
    }
    sl::buffer_release(buffer);
    return mesh;
}

HRESULT dbg_mesh_reload(const char* path, const char* folder, uint32_t flags, isl_allocator* allocator)
{
    gs::shared_state* s = current_state();
    if (!s || !path) return E_FAIL;
    csl_hash key;
    csl_hash::set(&key, path);
    // Takes a reference that is given back at the end, so the mesh outlives the reload and the
    // messages.
    cgs_mesh* mesh = mesh_find(reinterpret_cast<const uint8_t*>(&key), flags);
    HRESULT hr = E_FAIL;
    char name[31];
    // A mesh whose asynchronous load is still pending is not touched, and the call reports
    // failure.
    if (mesh && !mesh->async_pending) {
        if (csl_buffer* buffer = sl::buffer_load(path, 0x4000000u, allocator ? allocator : s->active_allocator)) {
            auto* h = static_cast<cgs_gmd_header*>(buffer->data);
            if (buffer->size >= sizeof(cgs_gmd_header) && std::memcmp(h->magic, "GSGM", 4) == 0 &&
                h->initialize(buffer->size) >= 0) {
                char dir[kFolderSize];
                folder_of(dir, folder, path);
                recursive_rwspinlock_t* lock = registry_lock();
                lock->lock();
                // The registry lock stays held throughout, because reload clears the object and
                // puts back a copy of its tree node and count; an insert, erase or new reference
                // meanwhile would be lost.
                hr = cgs_mesh::reload_from_gmd(mesh, h, dir, allocator);
                lock->unlock();
            }
            sl::buffer_release(buffer);
        }
    }
    if (mesh) mesh->name(name);
    else std::memcpy(name, key.name, 30), name[30] = 0;
    if (hr >= 0) sl::print_direct(QEL_SL_TAG "gs::dbg_mesh_reload success. <%s>\n-->'%s'\n", name, path);
    else sl::print_direct(QEL_SL_TAG "gs::dbg_mesh_reload failed.<%s>\n-->'%s'\n", name, path);
    if (mesh) mesh_release(mesh);
    return hr;
}

}  // namespace gs

// ---- creation ----

cgs_mesh* cgs_gmd_header::create_mesh(const char* folder, uint32_t flags)
{
    if (std::memcmp(magic, "GSGM", 4) != 0) return nullptr;
    recursive_rwspinlock_t* lock = registry_lock();
    if (!lock) return nullptr;
    lock->lock();
    // Looks by the name in the header, and creates under the same hold of the lock, so a
    // registered name in a group yields the existing mesh.
    cgs_mesh* mesh = gs::mesh_registry_find(*tree_of(flags), reinterpret_cast<const uint8_t*>(&name));
    if (mesh) cgs_mesh::add_ref(mesh);
    else mesh = cgs_mesh::create_from_gmd(this, folder, flags);
    lock->unlock();
    return mesh;
}

HRESULT cgs_mesh::initialize(cgs_mesh* mesh, cgs_gmd_header* header, const void* resource, const char* folder,
                             uint32_t flags)
{
    gs::shared_state* s = gs::current_state();
    if (!s) return E_FAIL;
    char dir[kFolderSize];
    std::snprintf(dir, sizeof dir, "%s", folder ? folder : "");
    cgs_gmd_header::matrix_resource_info_t own{};
    // A caller that passes a resource has already adjusted the header and flags, as
    // create_from_gmd does. Adjusting here as well would merge the subsets twice.
    if (!resource) {
        flags = adjust_flags(header, flags, &own);
        resource = &own;
    }
    mesh->flags = flags;
    std::memcpy(mesh->key, &header->name, 32);
    HRESULT hr = E_FAIL;
    mesh->id = gs::mesh_instance_alloc(mesh);
    if (mesh->id) {
        hr = build(mesh, header, resource, flags, dir);
        if (hr < 0) {
            gs::mesh_instance_free(mesh->id, mesh);
            // Cleared so that a later give-back of the id has no effect.
            mesh->id = 0;
        } else if (!key_is_zero(mesh->key)) {
            // Only a mesh that was built completely is registered.
            gs::mesh_registry_insert(tree_of(flags), mesh);
        }
    }
    if (hr < 0) {
        char name[31];
        sl::print(QEL_SL_TAG "cgs_mesh::initialize() failed -%s-\n", mesh->name(name));
        // Undoes the contents only; the memory of the object remains for the caller to destroy.
        finalize(mesh);
    }
    own.release();
    return hr;
}

cgs_mesh* cgs_mesh::create_from_gmd(cgs_gmd_header* header, const char* folder, uint32_t flags)
{
    if (header->initialize() < 0) {
        char name[31];
        sl::print("%s() not support gmd '%s'\n", "qel::cgs_mesh::create_from_gmd", header->name.copy(name));
        return nullptr;
    }
    cgs_gmd_header::matrix_resource_info_t resource{};
    // Has to come before the allocation, which takes its size from the flags.
    flags = adjust_flags(header, flags, &resource);
    cgs_mesh* mesh = allocate_mesh(flags);
    if (mesh && initialize(mesh, header, &resource, folder, flags) < 0) {
        destroy(mesh);
        mesh = nullptr;
    }
    // Reached on success and failure alike, once building no longer needs the resource.
    resource.release();
    return mesh;
}

HRESULT cgs_mesh::initialize_async(cgs_mesh* mesh, const uint8_t* key, const char* path, const char* folder,
                                   uint32_t flags, uint32_t notify)
{
    mesh->async_pending = 1;
    // Shader variants imply conversion, the same rule that mesh_create applies to a synchronous
    // load.
    if (flags & MESH_SHADER_VARIANTS) flags |= MESH_CONVERT;
    mesh->flags = flags;
    // With no key the zeros from allocate_mesh remain, and the mesh is not registered below.
    if (key) std::memcpy(mesh->key, key, 32);
    mesh->async_resource = cgs_async_resource_mesh::create(mesh, path, folder, flags, notify);
    if (!mesh->async_resource) {
        char name[31];
        sl::print(QEL_SL_TAG "cgs_mesh::initialize_async() failed -%s-\n", mesh->name(name));
        finalize(mesh);
        return E_FAIL;
    }
    mesh->id = gs::mesh_instance_alloc(mesh);
    if (!mesh->id) return E_FAIL;
    // Unlike a synchronous mesh, this one is registered while still loading, so later requests for
    // the key join this load instead of starting another. The caller must hold the registry lock.
    if (!key_is_zero(mesh->key)) gs::mesh_registry_insert(tree_of(flags), mesh);
    return 0;
}

cgs_mesh* cgs_mesh::create_async(const uint8_t* key, const char* path, const char* folder, uint32_t flags,
                                 uint32_t notify)
{
    cgs_mesh* mesh = allocate_mesh(flags);
    if (mesh && initialize_async(mesh, key, path, folder, flags, notify) < 0) {
        destroy(mesh);
        mesh = nullptr;
    }
    return mesh;
}

// ---- release ----

int32_t cgs_mesh::release(cgs_mesh* mesh)
{
    const int32_t left = gs::count_drop(&mesh->reference_count);
    if (left) return left;
    // The callback runs while the mesh is still whole, before anything is torn down.
    if (mesh->release_callback) mesh->release_callback(mesh);
    destroy(mesh);
    return 0;
}

// ---- reload ----

HRESULT cgs_mesh::reload(cgs_mesh* mesh, cgs_gmd_header* header, const void* resource, const char* folder,
                         isl_allocator* allocator)
{
    gs::shared_state* s = gs::current_state();
    if (!s) return E_FAIL;
    // The old state aside; the object keeps its count, flags, id and registry node.
    alignas(cgs_mesh) uint8_t saved_bytes[sizeof(cgs_mesh)];
    auto* saved = reinterpret_cast<cgs_mesh*>(saved_bytes);
    std::memcpy(saved_bytes, static_cast<void*>(mesh), sizeof(cgs_mesh));
    // Only the top byte of memory is carried over; the lower 24 bits start again from zero.
    const uint32_t memory_high = mesh->memory & 0xFF000000u;
    std::memset(static_cast<void*>(mesh), 0, sizeof(cgs_mesh));
    mesh->reference_count = saved->reference_count;
    mesh->flags = saved->flags;
    mesh->id = saved->id;
    // Other nodes in the tree point at this one by address, so its links must survive the
    // clearing.
    std::memcpy(mesh->node, saved->node, sizeof mesh->node);
    mesh->memory = memory_high;
    mesh->release_callback = saved->release_callback;
    std::memcpy(mesh->key, &header->name, 32);

    HRESULT hr = build(mesh, header, resource, saved->flags, folder);
    // Unless MESH_NO_BONE_BOUNDS is set, the new data must have the same matrix_names as the old,
    // or the reload counts as failed and the old mesh is kept.
    if (hr >= 0 && !(saved->flags & MESH_NO_BONE_BOUNDS) && mesh->matrix_names != saved->matrix_names) {
        char name[31];
        sl::print(QEL_SL_TAG "cgs_mesh::reload() <%s> failed. different bone structure.\n", mesh->name(name));
        hr = E_FAIL;
    }
    // The result is ignored: a texture that fails to reload does not undo the new mesh.
    if (hr >= 0 && !(saved->flags & MESH_NO_TEXTURES)) dbg_tex_reload(mesh, folder, allocator);

    // The state that goes is swapped into the object, finalized and its block freed.
    alignas(cgs_mesh) uint8_t kept_bytes[sizeof(cgs_mesh)];
    // Finalize works on the object in place, so the state to be discarded must sit there. On
    // success that is the old state, with the new one parked in kept_bytes; on failure it is the
    // partly built new state, and the old one is parked.
    if (hr >= 0) {
        std::memcpy(kept_bytes, static_cast<void*>(mesh), sizeof(cgs_mesh));
        std::memcpy(static_cast<void*>(mesh), saved_bytes, sizeof(cgs_mesh));
    } else {
        std::memcpy(kept_bytes, saved_bytes, sizeof(cgs_mesh));
    }
    finalize(mesh);
    if (mesh->block) s->active_allocator->free(mesh->block);
    // Puts the surviving state back at the same address; after a failure these are the bytes saved
    // at the start.
    std::memcpy(static_cast<void*>(mesh), kept_bytes, sizeof(cgs_mesh));
    return hr;
}

HRESULT cgs_mesh::reload_from_gmd(cgs_mesh* mesh, cgs_gmd_header* header, const char* folder, isl_allocator* allocator)
{
    const HRESULT prepared = header->initialize();
    if (prepared < 0) {
        char name[31];
        sl::print("%s() not_support gmd '%s'\n", "qel::cgs_mesh::reload_from_gmd", header->name.copy(name));
        return prepared;
    }
    cgs_gmd_header::matrix_resource_info_t resource{};
    const uint32_t flags = adjust_flags(header, mesh->flags, &resource);
    const uint32_t own = mesh->flags;
    mesh->flags = flags;
    const HRESULT hr = reload(mesh, header, &resource, folder, allocator);
    // The adjusted flags were set before reload made its saved copy, so a failed reload brings
    // those back, and the original flags have to be restored here.
    if (hr < 0) mesh->flags = own;
    resource.release();
    return hr;
}

HRESULT cgs_mesh::dbg_tex_reload(cgs_mesh* mesh, const char* folder, isl_allocator* allocator)
{
    HRESULT result = 0;
    char mesh_name[31];
    mesh->name(mesh_name);
    for (uint32_t i = 0; mesh->textures && i < mesh->texture_count && i <= 32766; ++i) {
        const uint32_t handle = mesh->textures[i];
        // Handles up to 51 and 0xFFFFFFFF are passed over without counting as failures.
        if (handle <= 51 || handle == 0xFFFFFFFFu) continue;
        char name[31], path[kFolderSize];
        mesh->texture_names[i].copy(name);
        bool found = false;
        // The dds file wins if both exist. A path that does not fit the buffer is skipped rather
        // than tried in shortened form.
        for (const char* extension : {"dds", "tga"}) {
            if (std::snprintf(path, sizeof path, "%s%s.%s", folder ? folder : "", name, extension) >= int(sizeof path))
                continue;
            if ((found = sl::path_exists(path))) break;
        }
        // A texture without a file counts as failed, but the loop goes on to the others. The path
        // printed is then the last one composed, the tga name.
        const HRESULT hr = found ? gs::tex_reload_from_file(handle, path, allocator) : E_FAIL;
        if (hr >= 0)
            sl::print(QEL_SL_TAG "cgs_mesh::dbg_tex_reload() <%s> reload tex success. %03d:%04d:<%s>\n-->'%s'\n",
                      mesh_name, int(i), int(handle), name, path);
        else {
            sl::print(QEL_SL_TAG "cgs_mesh::dbg_tex_reload() <%s> reload tex failed. %03d:%04d:<%s>\n-->'%s'\n",
                      mesh_name, int(i), int(handle), name, path);
            result = E_FAIL;
        }
    }
    return result;
}

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
