// SDK notifications: one-shot callbacks behind handles, sent one by one or fired through the
// notification lists of their producers.
#include "sl/qel_sl_notify.h"

#include <new>

#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_shared_state.h"
#include "sl/qel_sl_thread.h"

namespace qel {
namespace sl {

namespace {

constexpr const char* kNotifySource = "sdk/qel_lib4/source/sl/qel_csl_notify";

recursive_spinlock_t& notification_lock() { return current_state()->notification_lock.lock; }

csl_notify* live_notify(handle_t handle)
{
    return handle ? static_cast<csl_notify*>(handle_get(handle, HANDLE_TYPE_NOTIFY)) : nullptr;
}

// Senders never block inside the lock: they try it, with a pause between tries.
void try_until_taken(recursive_spinlock_t& lock)
{
    spin_backoff backoff;
    while (!lock.try_lock()) backoff.pause();
}

// Takes the notification out of the list it names (under that list's lock). Called under
// the notification lock, which every change of a notification's list is made under.
void detach(csl_notify* n)
{
    notify_list_t* list = __atomic_exchange_n(&n->list, nullptr, __ATOMIC_ACQ_REL);
    if (!list) return;
    list->lock.lock();
    if (__atomic_load_n(&n->list, __ATOMIC_ACQUIRE) != nullptr) check_failed(check_kind::NRETAIL_ASSERT, kNotifySource, 189);
    list->items.remove(n);
    list->lock.unlock();
}

// Clears a notification that is not busy, takes it out of its list, releases its handle and
// frees it. Under the notification lock.
void destroy(csl_notify* n)
{
    n->callback = nullptr;
    n->user_data = 0;
    detach(n);
    if (n->handle) handle_release(n->handle);
    n->handle = 0;
    n->allocator->free(n);
}

// Appends under the list's lock; a notification that names a list already stays where it is.
// Under the notification lock.
void attach(notify_list_t* list, csl_notify* n)
{
    if (n->list) {
        check_failed(check_kind::NRETAIL_ASSERT, kNotifySource, 172);
        return;
    }
    list->lock.lock();
    list->items.push_back(n);
    n->list = list;
    list->lock.unlock();
}

// Marks the notification busy unless a delivery is under way already (that delivery has
// taken the callback, so a second one would have nothing to call, and ending it would clear
// the busy flag under the first). Under the notification lock.
bool begin_delivery(csl_notify* n)
{
    if (n->flags & csl_notify::FLAG_BUSY) return false;
    n->flags |= csl_notify::FLAG_BUSY;
    return true;
}

// One delivery to a notification marked busy by the caller.
void deliver(csl_notify* n, uint32_t argument, uint64_t value)
{
    // The callback is taken out first, so that the notification fires only once.
    const notify_callback_t callback = n->callback;
    const uint64_t user_data = n->user_data;
    n->callback = nullptr;
    n->user_data = 0;
    if (callback) {
        __atomic_store_n(&n->running_thread, thread_sid_current(), __ATOMIC_RELEASE);
        callback(n->handle, argument, value, user_data);
        __atomic_store_n(&n->running_thread, 0u, __ATOMIC_RELEASE);
    }
    // Only this thread sets the release flag while the notification is busy (a close from
    // inside the callback); closes from other threads wait for the busy flag to clear.
    const bool release = (n->flags & csl_notify::FLAG_RELEASE) != 0;
    if (release) {
        handle_release(n->handle);
        n->handle = 0;
    }
    recursive_spinlock_t& lock = notification_lock();
    lock.lock();
    if (release) destroy(n);
    else n->flags &= ~csl_notify::FLAG_BUSY;
    lock.unlock();
}

}  // namespace

handle_t* notify_create(handle_t* out, notify_callback_t callback, uint64_t user_data, isl_allocator* allocator)
{
    *out = 0;
    isl_allocator* a = allocator ? allocator : current_state()->allocator;
    void* block = a ? a->allocate(sizeof(csl_notify), 16) : nullptr;
    if (!block) {
        check_failed(check_kind::NRETAIL_ASSERT, kNotifySource, 109);
        return out;
    }
    csl_notify* n = new (block) csl_notify{0, 0, 0, a, nullptr, nullptr, nullptr, callback, user_data};
    handle_create(&n->handle, n, HANDLE_TYPE_NOTIFY);
    if (n->handle == 0) {
        recursive_spinlock_t& lock = notification_lock();
        lock.lock();
        destroy(n);
        lock.unlock();
        return out;
    }
    *out = n->handle;
    return out;
}

void notify_close(handle_t handle)
{
    const uint32_t me = thread_sid_current();
    recursive_spinlock_t& lock = notification_lock();
    spin_backoff backoff;
    for (;;) {
        lock.lock();
        csl_notify* n = live_notify(handle);
        if (!n) break;
        if (n->flags & csl_notify::FLAG_BUSY) {
            if (__atomic_load_n(&n->running_thread, __ATOMIC_ACQUIRE) != me) {
                // Another thread is delivering it: wait until the delivery has ended.
                lock.unlock();
                backoff.pause();
                continue;
            }
            // Closed from inside its own callback: the delivery frees it when it returns.
            n->flags |= csl_notify::FLAG_RELEASE;
            break;
        }
        destroy(n);
        break;
    }
    lock.unlock();
}

void notify_send(handle_t handle, uint32_t argument, uint64_t value)
{
    if (!handle) return;
    recursive_spinlock_t& lock = notification_lock();
    try_until_taken(lock);
    csl_notify* n = live_notify(handle);
    const bool deliver_now = n && begin_delivery(n);
    lock.unlock();
    if (deliver_now) deliver(n, argument, value);
}

void notify_attach(notify_list_t* list, handle_t handle)
{
    recursive_spinlock_t& lock = notification_lock();
    lock.lock();
    if (csl_notify* n = live_notify(handle)) attach(list, n);
    lock.unlock();
}

void notify_list_attach(notify_list_t* list, csl_notify* notification)
{
    if (!notification) return;
    recursive_spinlock_t& lock = notification_lock();
    lock.lock();
    attach(list, notification);
    lock.unlock();
}

void notify_list_detach(notify_list_t* list, handle_t handle)
{
    recursive_spinlock_t& lock = notification_lock();
    lock.lock();
    csl_notify* n = live_notify(handle);
    if (n && n->list) {
        if (n->list == list) detach(n);
        else check_failed(check_kind::NRETAIL_ASSERT, kNotifySource, 189);
    }
    lock.unlock();
}

void notify_list_init(notify_list_t* list, uint64_t value)
{
    list->items.first = nullptr;
    list->items.last = nullptr;
    list->lock.word = 0;
    list->value = value;
}

void notify_list_destroy(notify_list_t* list)
{
    // The notification lock too, so that a close detaching one of them meanwhile finds it
    // either still in the list or already out of it.
    recursive_spinlock_t& lock = notification_lock();
    lock.lock();
    list->lock.lock();
    while (csl_notify* n = list->items.first) {
        list->items.remove(n);
        __atomic_store_n(&n->list, nullptr, __ATOMIC_RELEASE);
    }
    list->lock.unlock();
    lock.unlock();
    // The lock's own destruction check reports a lock that is still held; the word is made
    // afresh so that the owner's destruction later finds a proper lock.
    list->lock.~recursive_spinlock_t();
    new (&list->lock) recursive_spinlock_t();
}

void notify_list_send(notify_list_t* list, uint32_t argument)
{
    recursive_spinlock_t& lock = notification_lock();
    for (;;) {
        spin_backoff backoff;
        for (;;) {
            if (lock.try_lock()) {
                if (list->lock.try_lock()) break;
                lock.unlock();
            }
            backoff.pause();
        }
        csl_notify* n = list->items.first;
        bool deliver_now = false;
        if (n) {
            list->items.remove(n);
            __atomic_store_n(&n->list, nullptr, __ATOMIC_RELEASE);
            deliver_now = begin_delivery(n);
        }
        list->lock.unlock();
        lock.unlock();
        if (!n) return;
        if (deliver_now) deliver(n, argument, list->value);
    }
}

}  // namespace sl
}  // namespace qel
