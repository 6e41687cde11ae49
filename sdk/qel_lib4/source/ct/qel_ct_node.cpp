// The collision node base: storage in the collision state's allocator, the type-11 handle and
// the reference count under the state's lock.
#include "ct/qel_ct_node.h"

#if KOVRA_OPTIMIZED

#include "ct/qel_ct.h"
#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_memory.h"
#include "qel_ct_vector.h"

namespace qel {

namespace {

constexpr const char* kImplementPath = "sdk/qel_lib4/include/sl/implement/qel_sl_implement";

// The current state's allocator, or null.
isl_allocator* node_allocator()
{
    ct::shared_state* state = ct::current_state();
    return state ? state->allocator : nullptr;
}

}  // namespace

void* ct_node::operator new(size_t size) noexcept
{
    isl_allocator* allocator = node_allocator();
    return allocator ? allocator->allocate(static_cast<uint32_t>(size), 16) : nullptr;
}

void ct_node::operator delete(void* block)
{
    // The state that gave the block: a node lives only while its state is current.
    if (isl_allocator* allocator = node_allocator()) allocator->free(block);
}

ct_node::ct_node()
    : ref_count(1), state_flags(0), kind(0xFFFFFFFFu), handle(0), buffer(nullptr), reserved(0), mask(0),
      shape_count(0), bounds{}
{
    register_handle();
}

ct_node::~ct_node()
{
    unregister_handle();
    if (buffer) sl::buffer_release(buffer);
    buffer = nullptr;
}

void ct_node::register_handle() { sl::handle_create(&handle, this, sl::HANDLE_TYPE_CTNODE); }

void ct_node::unregister_handle()
{
    if (!handle) return;
    sl::handle_release(handle);
    handle = 0;
}

int32_t ct_node::add_ref_locked()
{
    if (__atomic_load_n(&ref_count, __ATOMIC_RELAXED) < 1) ctv::nretail_assert(kImplementPath, 309);
    return __atomic_add_fetch(&ref_count, 1, __ATOMIC_ACQ_REL);
}

int32_t ct_node::add_ref()
{
    ct::shared_state* state = ct::current_state();
    if (state) state->lock.lock_read();
    const int32_t count = add_ref_locked();
    if (state) state->lock.unlock_read();
    return count;
}

int32_t ct_node::release()
{
    ct::shared_state* state = ct::current_state();
    if (state) state->lock.lock();
    if (__atomic_load_n(&ref_count, __ATOMIC_RELAXED) < 1) ctv::nretail_assert(kImplementPath, 315);
    const int32_t count = __atomic_sub_fetch(&ref_count, 1, __ATOMIC_ACQ_REL);
    if (count == 0) delete this;
    if (state) state->lock.unlock();
    return count;
}

const ct::motion_t* ct_node::get_shape_motion(uint32_t) { return nullptr; }

const ct::motion_t* ct_node::get_motion(uint32_t) { return nullptr; }

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
