// Asynchronous loads of resources: the instance list of live loads, the texture load and the
// mesh load.
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "gs/qel_gs_loader.h"
#include "gs/qel_gs_state.h"
#include "gs/qel_gs_tex_file.h"
#include "gs/qel_gs_texture.h"
#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_thread.h"

#if KOVRA_OPTIMIZED
#include "gs/qel_gs_content.h"
#include "gs/qel_gs_gmd.h"
#include "gs/qel_gs_mesh.h"
#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_path.h"
#endif

namespace qel {
namespace {

// ---- the instance list: {resource, previous, next} nodes, first and last in the debug table ----

struct instance_node_t {
    cgs_async_resource* resource;
    instance_node_t* previous;
    instance_node_t* next;
};
static_assert(sizeof(instance_node_t) == 24);

struct instance_list_t {
    gs::debug_table* table;
    explicit instance_list_t(gs::debug_table* d) : table(d) { lock().lock(); }
    ~instance_list_t() { lock().unlock(); }
    instance_list_t(const instance_list_t&) = delete;
    instance_list_t& operator=(const instance_list_t&) = delete;

    rwspinlock_t& lock() { return *reinterpret_cast<rwspinlock_t*>(&table->loader_lock); }
    instance_node_t*& first() { return *reinterpret_cast<instance_node_t**>(&table->loader_list[0]); }
    instance_node_t*& last() { return *reinterpret_cast<instance_node_t**>(&table->loader_list[1]); }

    void push_back(instance_node_t* node)
    {
        node->next = nullptr;
        node->previous = last();
        if (last()) last()->next = node;
        else first() = node;
        last() = node;
    }
    instance_node_t* find(const cgs_async_resource* resource)
    {
        for (instance_node_t* n = first(); n; n = n->next)
            if (n->resource == resource) return n;
        return nullptr;
    }
    void unlink(instance_node_t* node)
    {
        if (node->previous) node->previous->next = node->next;
        else first() = node->next;
        if (node->next) node->next->previous = node->previous;
        else last() = node->previous;
        node->previous = node->next = nullptr;
    }
    // Takes the nodes from the front until the list is empty, returning each to the graphics
    // allocator (the loads stay: they no longer find a node).
    void clear_and_free()
    {
        while (instance_node_t* node = first()) {
            unlink(node);
            gs::free(node);
        }
    }
};

}  // namespace

// ---- the base ----

void* cgs_async_resource::operator new(size_t size) noexcept { return gs::alloc(size); }
void cgs_async_resource::operator delete(void* block) { gs::free(block); }

cgs_async_resource::cgs_async_resource(uint32_t kind_, uint32_t flags_) : kind(kind_), flags(flags_ & 0x0C000000u)
{
    gs::debug_table* d = gs::current_debug();
    if (!d) return;
    auto* node = static_cast<instance_node_t*>(gs::alloc(sizeof(instance_node_t)));
    if (!node) return;
    node->resource = this;
    instance_list_t list(d);
    list.push_back(node);
}

cgs_async_resource::~cgs_async_resource()
{
    gs::debug_table* d = gs::current_debug();
    if (!d) return;
    instance_node_t* node;
    {
        instance_list_t list(d);
        node = list.find(this);
        if (node) list.unlink(node);
    }
    gs::free(node);
}

uint32_t cgs_async_resource::read_flags() const
{
    return 0x80010000u | (2 + (flags >> 26 & 3)) << sl::BUFFER_PRIORITY_SHIFT;
}

void cgs_async_resource::clear_and_free_list()
{
    if (gs::debug_table* d = gs::current_debug()) instance_list_t(d).clear_and_free();
}

uint32_t cgs_async_resource::live_count()
{
    gs::debug_table* d = gs::current_debug();
    if (!d) return 0;
    instance_list_t list(d);
    uint32_t n = 0;
    for (instance_node_t* node = list.first(); node; node = node->next) ++n;
    return n;
}

namespace {

// A completion's lock attempt: pauses between tries, yields after 65536 of them, and gives up
// as soon as the resource's reference count reads 0.
template <class Lock>
bool lock_while_referenced(Lock* lock, const int32_t* ref_count)
{
    uint32_t rounds = 0;
    for (;;) {
        if (__atomic_load_n(ref_count, __ATOMIC_ACQUIRE) == 0) return false;
        if (lock->try_lock()) return true;
        __builtin_ia32_pause();
        if (++rounds == 65536) {
            rounds = 0;
            sl::thread_yield();
        }
    }
}

recursive_rwspinlock_t* texture_table_lock()
{
    gs::shared_state* s = gs::current_state();
    return s ? &s->texture_lock.lock : nullptr;
}

// Stops a load's read for good and drops the load's reference to its buffer.
void drop_buffer(csl_buffer** holder)
{
    if (csl_buffer* b = __atomic_exchange_n(holder, nullptr, __ATOMIC_ACQ_REL)) {
        b->release_data();
        sl::buffer_release(b);
    }
}

constexpr const char* kTexStart = "qel::cgs_async_resource_tex::start";

}  // namespace

// ---- the texture load ----

cgs_async_resource_tex::cgs_async_resource_tex(cgs_tex* texture_, uint32_t flags_)
    : cgs_async_resource(KIND_TEXTURE, flags_), buffer(nullptr), texture(texture_), result(1)
{
    sl::notify_list_init(&notifications, texture_ ? texture_->handle : 0);
}

cgs_async_resource_tex::~cgs_async_resource_tex()
{
    drop_buffer(&buffer);
    finish(this);
    sl::notify_list_send(&notifications, uint32_t(result));
    sl::notify_list_destroy(&notifications);
}

void cgs_async_resource_tex::create(cgs_tex* texture, const char* path, uint32_t flags, uint32_t notify)
{
    auto* load = new cgs_async_resource_tex(texture, flags);
    if (!load) return;
    if (notify) sl::notify_attach(&load->notifications, notify);
    texture->extension = load;
    if (start(load, path, notify) < 0) {
        // A read that could not start may already have completed (and deleted the load).
        if (__atomic_exchange_n(&texture->extension, nullptr, __ATOMIC_ACQ_REL) == load) delete load;
    }
}

HRESULT cgs_async_resource_tex::start(cgs_async_resource_tex* load, const char* path, uint32_t)
{
    gs::shared_state* s = gs::current_state();
    cgs_tex* texture = load->texture;
    csl_buffer* made = nullptr;
    const HRESULT hr = sl::buffer_load_notify(
        &made, path, load->read_flags(), s ? s->resource_allocator : nullptr,
        [](int32_t r, csl_buffer* b, uint64_t value) { on_loaded(r, b, reinterpret_cast<cgs_async_resource_tex*>(value)); },
        reinterpret_cast<uint64_t>(load));
    // A read that cannot start (the file layer refuses the open when every one of its file
    // records is in use) fails the load at once: said here with the file's name, as the file
    // layer's own line cannot name it.
    if (hr < 0) sl::print(QEL_SL_TAG "%s() the read of '%s' could not start: the load fails\n", kTexStart, path);
    // The completion takes the load away under the texture table lock, which the caller holds.
    if (made) {
        if (__atomic_load_n(&texture->extension, __ATOMIC_ACQUIRE) == load) __atomic_store_n(&load->buffer, made, __ATOMIC_RELEASE);
        else sl::buffer_release(made);
    }
    return hr;
}

int32_t cgs_async_resource_tex::on_loaded(int32_t r, csl_buffer* b, cgs_async_resource_tex* load)
{
    const auto cancelled = [b] { return (__atomic_load_n(&b->flags, __ATOMIC_ACQUIRE) & sl::BUFFER_STOPPED) != 0; };
    const auto give_up = [&] {
        b->release_data();
        return r < 0 ? -1 : r;
    };
    if (cancelled()) return give_up();
    // The texture outlives its load: its release deletes the load (and waits for this
    // completion) before the record goes.
    cgs_tex* texture = load->texture;
    recursive_rwspinlock_t* table = texture_table_lock();
    if (!table) return give_up();
    bool failed = false;
    if (r < 0) {
        if (!lock_while_referenced(table, &texture->ref_count)) return -1;
        // Freeing the data stops the buffer too: a cancellation is the one seen before it.
        const bool stopped = cancelled();
        b->release_data();
        if (stopped) {
            table->unlock();
            return -1;
        }
    } else {
        if (!lock_while_referenced(&texture->lock, &texture->ref_count)) return -1;
        failed = cgs_tex::initialize_async(texture, b->data, b->size) < 0;
        texture->lock.unlock();
        if (!lock_while_referenced(table, &texture->ref_count)) return -1;
    }
    auto* taken = static_cast<cgs_async_resource_tex*>(__atomic_exchange_n(&texture->extension, nullptr, __ATOMIC_ACQ_REL));
    // The result is decided (and the name registry changed) under the table lock.
    if (taken) finish(taken);
    table->unlock();
    delete taken;
    return failed ? -1 : r;
}

void cgs_async_resource_tex::finish(cgs_async_resource_tex* load)
{
    cgs_tex* texture = load->texture;
    if (!texture) return;
    const cgs_tex* fallback = gs::tex_get(2);
    if (fallback && texture->resource == fallback->resource) {
        cgs_tex::forget_key(texture);
        load->result = -1;
    } else {
        load->result = __atomic_load_n(&texture->ref_count, __ATOMIC_ACQUIRE) > 0 ? 1 : -1;
    }
    load->texture = nullptr;
}

// ---- the mesh load (Optimized only) ----

#if KOVRA_OPTIMIZED

namespace {

constexpr uint32_t kDefaultTexture = 4;
constexpr uint32_t kTexturePathSize = 1040;
constexpr const char* kTextureProcess = "qel::cgs_async_resource_mesh::load_texture_process";

recursive_rwspinlock_t* mesh_registry_lock()
{
    gs::shared_state* s = gs::current_state();
    return s ? &s->mesh_lock.lock : nullptr;
}

void notify_batch(sl::handle_t, uint32_t result, uint64_t texture, uint64_t batch)
{
    cgs_async_resource_mesh::on_texture_loaded(int32_t(result), uint32_t(texture),
                                               reinterpret_cast<cgs_async_resource_mesh::texture_batch_t*>(batch));
}

}  // namespace

uint32_t cgs_async_resource_mesh::texture_batch_t::grown_capacity(uint32_t capacity)
{
    return capacity ? (capacity + (capacity + 1) / 2 + 15) & ~15u : 16;
}

bool cgs_async_resource_mesh::texture_batch_t::push(uint32_t handle)
{
    if (handles.count == handles.capacity) {
        const uint32_t n = grown_capacity(handles.capacity);
        auto* grown = static_cast<uint32_t*>(gs::alloc(uint64_t(n) * 4));
        if (!grown) {
#if !KOVRA_RETAIL
            sl::print(QEL_SL_TAG "%s new[] failed arrays = %d\n",
                      "qel::t_vector<unsigned int,0,struct qel::gs::allocator_t>::set", int(n));
#endif
            return false;
        }
        if (handles.count) std::memcpy(grown, handles.items, handles.count * 4);
        gs::free(handles.items);
        handles.items = grown;
        handles.capacity = n;
    }
    handles.items[handles.count++] = handle;
    return true;
}

cgs_async_resource_mesh::cgs_async_resource_mesh(cgs_mesh* mesh_, uint32_t flags_)
    : cgs_async_resource(KIND_MESH, flags_), buffer(nullptr), mesh(mesh_), folder(nullptr), batch(nullptr),
      next_texture(0)
{
    sl::notify_list_init(&notifications, reinterpret_cast<uint64_t>(mesh_));
}

cgs_async_resource_mesh::~cgs_async_resource_mesh()
{
    drop_buffer(&buffer);
    gs::shared_state* s = gs::current_state();
    // A mesh that never completed leaves its registry, so that nobody finds it half built.
    if (s && mesh && __atomic_load_n(&mesh->async_pending, __ATOMIC_ACQUIRE) != 0)
        gs::mesh_registry_erase(&s->mesh_trees[mesh->flags >> 28], mesh);
    if (texture_batch_t* t = batch) {
        batch = nullptr;
        // Detached: no completion touches this load any more. The reads under way are stopped
        // (a delivery already running is waited for), then the references of the textures
        // that will never complete go with the load's own.
        t->lock.lock();
        t->owner = nullptr;
        std::vector<uint32_t> open(t->handles.items, t->handles.items + t->handles.count);
        t->lock.unlock();
        for (uint32_t h : open) sl::notify_close(h);
        t->lock.lock();
        const int32_t never = t->pending + int32_t(t->textures - next_texture) + 1;
        t->pending = 0;
        t->lock.unlock();
        texture_batch_release(t, never, false);
    }
    // Whoever still waits hears that the load ended without a mesh.
    sl::notify_list_send(&notifications, uint32_t(-1));
    sl::notify_list_destroy(&notifications);
    gs::free(folder);
}

cgs_async_resource_mesh* cgs_async_resource_mesh::create(cgs_mesh* mesh, const char* path, const char* folder,
                                                         uint32_t flags, uint32_t notify)
{
    auto* load = new cgs_async_resource_mesh(mesh, flags);
    if (!load) return nullptr;
    if (start(load, path, folder, notify) >= 0) return load;
    // A read that could not start may already have completed (and deleted the load).
    if (__atomic_exchange_n(&mesh->async_resource, nullptr, __ATOMIC_ACQ_REL) == load) delete load;
    return nullptr;
}

HRESULT cgs_async_resource_mesh::start(cgs_async_resource_mesh* load, const char* path, const char* folder,
                                       uint32_t notify)
{
    gs::shared_state* s = gs::current_state();
    if (!s || !path) return E_FAIL;
    if (notify) sl::notify_attach(&load->notifications, notify);
    // The texture folder: the one given, else the folder part of the mesh path.
    char part[kTexturePathSize];
    if (!folder) {
        sl::path_get_part(part, sizeof part, path, sl::PATH_PART_DIRECTORY);
        folder = part;
    }
    const size_t length = std::strlen(folder) + 1;
    load->folder = static_cast<char*>(gs::alloc(length));
    if (!load->folder) return E_FAIL;
    std::memcpy(load->folder, folder, length);
    cgs_mesh* mesh = load->mesh;
    __atomic_store_n(&mesh->async_resource, load, __ATOMIC_RELEASE);
    cgs_gmd_buffer* made = nullptr;
    const HRESULT hr = cgs_gmd_buffer::create_from_file(
        &made, path, load->read_flags(), s->resource_allocator,
        [](int32_t r, cgs_gmd_buffer* b, void* owner) { on_loaded(r, b, static_cast<cgs_async_resource_mesh*>(owner)); },
        load);
    // The completion takes the load away under the mesh registry lock, which the caller holds.
    if (made) {
        if (__atomic_load_n(&mesh->async_resource, __ATOMIC_ACQUIRE) == load)
            __atomic_store_n(&load->buffer, static_cast<csl_buffer*>(made), __ATOMIC_RELEASE);
        else sl::buffer_release(made);
    }
    return hr;
}

int32_t cgs_async_resource_mesh::on_loaded(int32_t r, cgs_gmd_buffer* b, cgs_async_resource_mesh* load)
{
    // A stopped read belongs to a load being deleted (which waits for this completion).
    if (__atomic_load_n(&b->flags, __ATOMIC_ACQUIRE) & sl::BUFFER_STOPPED) {
        b->release_data();
        return r < 0 ? -1 : r;
    }
    cgs_mesh* mesh = load->mesh;
    recursive_rwspinlock_t* registry = mesh_registry_lock();
    if (!registry || !lock_while_referenced(registry, &mesh->reference_count)) return -1;
    int32_t result = r;
    bool reported = false, mesh_locked = false;
    if (r < 0) {
        // The file could not be read: the waiters hear -1 and the load goes (under the mesh's
        // lock, as every deletion of a mesh load; a mesh let go meanwhile deletes it itself).
        __atomic_store_n(&mesh->async_pending, 2u, __ATOMIC_RELEASE);
        sl::notify_list_send(&load->notifications, uint32_t(-1));
        mesh_locked = reported = lock_while_referenced(&mesh->lock, &mesh->reference_count);
        result = -1;
    } else if (lock_while_referenced(&mesh->lock, &mesh->reference_count)) {
        mesh_locked = true;
        const int32_t built = build(load, b);
        reported = built != 0;
        if (built < 0) result = -1;
    } else {
        result = -1;
    }
    // Built with its textures or failed: the load has told its waiters and goes. Otherwise the
    // texture batch reports when the last texture is done (and the load may be gone already).
    if (reported) delete static_cast<cgs_async_resource_mesh*>(__atomic_exchange_n(&mesh->async_resource, nullptr, __ATOMIC_ACQ_REL));
    if (mesh_locked) mesh->lock.unlock();
    registry->unlock();
    return result;
}

int32_t cgs_async_resource_mesh::build(cgs_async_resource_mesh* load, cgs_gmd_buffer* b)
{
    cgs_mesh* mesh = load->mesh;
    // Every texture slot holds the default texture until its file is read; the build keeps
    // the flags it was given, so the caller's texture bits come back afterwards.
    constexpr uint32_t kTextureBits = MESH_NO_TEXTURES | MESH_TEXTURES_IN_ARCHIVES;
    const uint32_t creation = mesh->flags;
    const HRESULT hr = cgs_mesh::initialize_from_buffer(mesh, b, (creation & ~kTextureBits) | MESH_NO_TEXTURES);
    mesh->flags = (mesh->flags & ~kTextureBits) | (creation & kTextureBits);
    b->release_data();
    if (hr < 0) {
        sl::notify_list_send(&load->notifications, uint32_t(-1));
        return -1;
    }
    const uint32_t textures = mesh->texture_count;
    if ((mesh->flags & (MESH_SKELETON | MESH_NO_TEXTURES)) || textures == 0) {
        __atomic_store_n(&mesh->async_pending, 0u, __ATOMIC_RELEASE);
        sl::notify_list_send(&load->notifications, 1);
        return 1;
    }
    auto* t = static_cast<texture_batch_t*>(gs::alloc(sizeof(texture_batch_t)));
    if (!t) {
        sl::notify_list_send(&load->notifications, uint32_t(-1));
        return -1;
    }
    new (t) texture_batch_t();
    t->references = int32_t(textures) + 1;
    t->remaining = int32_t(textures);
    t->textures = textures;
    t->owner = load;
    load->batch = t;
    load->next_texture = 0;
    load_texture_process(load);
    return 0;
}

int32_t cgs_async_resource_mesh::load_texture_process(cgs_async_resource_mesh* load)
{
    cgs_mesh* mesh = load->mesh;
    texture_batch_t* t = load->batch;
    load->texture_lock.lock();
    const uint32_t count = mesh->texture_count, texture_flags = mesh->flags & 0xFE000000u;
    int32_t completed = 0, collected = 0;
    bool started = false;
    while (load->next_texture < count && !started) {
        const uint32_t slot = load->next_texture++;
        const gs_gmd_name_t& record = mesh->texture_names[slot];
        if (const uint32_t found = gs::tex_find(reinterpret_cast<const csl_hash*>(&record), texture_flags)) {
            cgs_mesh::attach_texture(mesh, slot, found);
            ++completed;
            continue;
        }
        char name[31], path[kTexturePathSize];
        record.copy(name);
        // A path that does not fit its buffer names no file.
        const bool fits = std::snprintf(path, sizeof path, "%s%s.dds", load->folder, name) < int(sizeof path);
        const int32_t where = fits ? sl::archive_find_path(nullptr, nullptr, path) : 1;
        bool read;
        if (mesh->flags & MESH_TEXTURES_IN_ARCHIVES) {
            read = where == 0;
#if !KOVRA_RETAIL
            char mesh_name[31];
            if (!read)
                sl::print(QEL_SL_TAG "%s -mesh '%s'- tex '%s' not found in archive\n", kTextureProcess,
                          mesh->name(mesh_name), fits ? path : name);
#endif
        } else {
            read = where != 1;
#if !KOVRA_RETAIL
            char mesh_name[31];
            if (!read)
                sl::print(QEL_SL_TAG "%s -mesh '%s'- tex '%s' file not found\n", kTextureProcess, mesh->name(mesh_name),
                          fits ? path : name);
#endif
        }
        sl::handle_t notify = 0;
        if (read) sl::notify_create(&notify, notify_batch, reinterpret_cast<uint64_t>(t), nullptr);
        if (!notify) {
            ++completed;  // keeps the default texture
            continue;
        }
        t->lock.lock();
        ++t->busy;
        ++t->pending;
        t->lock.unlock();
        const uint32_t handle = gs::tex_create_from_file(path, texture_flags, notify);
        t->lock.lock();
        if (handle && !t->push(notify)) {
            // Not kept: the read goes on, but nobody is told.
        }
        if (--t->busy == 0) {
            collected += t->deferred;
            t->deferred = 0;
        }
        if (!handle) --t->pending;
        t->lock.unlock();
        if (handle) {
            cgs_mesh::attach_texture(mesh, slot, handle);
            started = true;
        } else {
            sl::notify_close(notify);
            ++completed;
        }
    }
    load->texture_lock.unlock();
    // The batch (and the load) may be gone after this.
    texture_batch_release(t, completed + collected, true);
    return 0;
}

void cgs_async_resource_mesh::on_texture_loaded(int32_t result, uint32_t texture, texture_batch_t* t)
{
    t->lock.lock();
    --t->pending;
    cgs_async_resource_mesh* owner = t->owner;
    t->lock.unlock();
    if (owner) {
        // The load goes only under its mesh's lock (or with the mesh unreferenced).
        cgs_mesh* mesh = owner->mesh;
        if (lock_while_referenced(&mesh->lock, &mesh->reference_count)) {
            t->lock.lock();
            const bool still = t->owner == owner;
            t->lock.unlock();
            if (still) {
                if (result != 1) {
                    owner->texture_lock.lock();
                    for (uint32_t slot = 0; slot < mesh->texture_count; ++slot)
                        if (mesh->textures[slot] == texture) cgs_mesh::set_texture(mesh, slot, kDefaultTexture);
                    owner->texture_lock.unlock();
                }
                load_texture_process(owner);
                texture_batch_release(t, 1, true);
                mesh->lock.unlock();
                return;
            }
            mesh->lock.unlock();
        }
    }
    texture_batch_release(t, 1, true);
}

int32_t cgs_async_resource_mesh::texture_batch_release(texture_batch_t* t, int32_t count, bool finish)
{
    if (count <= 0) return -1;  // nothing released (the batch may be gone already)
    t->lock.lock();
    if (t->busy) {
        t->deferred = uint16_t(t->deferred + count);
        const int32_t left = t->references;
        t->lock.unlock();
        return left;
    }
    cgs_async_resource_mesh* done = nullptr;
    if (finish) {
        t->remaining -= count;
        if (t->remaining == 0) done = t->owner;
    }
    const int32_t left = t->references -= count;
    t->lock.unlock();
    if (done) {
        // Every texture is done: the mesh is complete, its waiters hear 1 and its load goes
        // (which drops the load's reference to the batch).
        cgs_mesh* mesh = done->mesh;
        if (__atomic_load_n(&mesh->reference_count, __ATOMIC_ACQUIRE) > 0) {
            __atomic_store_n(&mesh->async_pending, 0u, __ATOMIC_RELEASE);
            sl::notify_list_send(&done->notifications, 1);
            delete static_cast<cgs_async_resource_mesh*>(
                __atomic_exchange_n(&mesh->async_resource, nullptr, __ATOMIC_ACQ_REL));
        }
    }
    if (left == 0) {
        // The last reference: nothing delivers to the batch any more.
        for (uint32_t i = 0; i < t->handles.count; ++i) sl::notify_close(t->handles.items[i]);
        gs::free(t->handles.items);
        t->~texture_batch_t();
        gs::free(t);
    }
    return left;
}

#endif  // KOVRA_OPTIMIZED

}  // namespace qel
