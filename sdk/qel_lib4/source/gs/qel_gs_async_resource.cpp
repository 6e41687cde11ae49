// Asynchronous loads of resources: the instance list of live loads and the texture load.
#include <cstring>
#include <new>

#include "gs/qel_gs_loader.h"
#include "gs/qel_gs_state.h"
#include "gs/qel_gs_texture.h"
#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl_thread.h"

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

}  // namespace qel
