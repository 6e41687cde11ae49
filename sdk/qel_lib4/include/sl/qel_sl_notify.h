// SDK notifications: one-shot callbacks behind handles of type 10 ("Notify"). A producer
// either sends to one notification by its handle, or keeps a notification list inside one of
// its objects, to which consumers attach their notifications, and fires the whole list when
// its work is done. Each notification fires at most once; a close that arrives while its
// callback runs is carried out when the callback returns.
//
// Locks: the notification lock of the shared state guards handle lookups, the busy and
// release flags and the freeing; each list's own lock guards its membership. The
// notification lock is always taken before a list's lock. No lock is held while a callback
// runs, so a callback may create, attach, send and close notifications, its own included.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sl/qel_sl.h"
#include "sl/qel_sl_container.h"
#include "sl/qel_sl_lock.h"

namespace qel {

class isl_allocator;
class csl_notify;

namespace sl {

// (notification handle, argument, value, user data)
using notify_callback_t = void (*)(handle_t handle, uint32_t argument, uint64_t value, uint64_t user_data);

struct notify_list_t;

}  // namespace sl
}  // namespace qel

QEL_TYPE_NAME(qel::csl_notify, "class qel::csl_notify");

namespace qel {

// One notification; made by qel::sl::notify_create from an allocator that also frees it.
class csl_notify {
public:
    enum : uint32_t {
        FLAG_BUSY = 0x1,     // a delivery is under way
        FLAG_RELEASE = 0x2,  // a close came while busy: the delivery frees it at its end
    };

    uint32_t running_thread;       // SDK thread id running its callback; 0 when none
    sl::handle_t handle;           // 0 after the handle was released
    uint32_t flags;
    isl_allocator* allocator;
    sl::notify_list_t* list;       // the list it is attached to, or null
    csl_notify* prev;              // links within that list
    csl_notify* next;
    sl::notify_callback_t callback;  // null once it has fired
    uint64_t user_data;
};
static_assert(sizeof(csl_notify) == 64);
static_assert(offsetof(csl_notify, running_thread) == 0);
static_assert(offsetof(csl_notify, handle) == 4);
static_assert(offsetof(csl_notify, flags) == 8);
static_assert(offsetof(csl_notify, allocator) == 16);
static_assert(offsetof(csl_notify, list) == 24);
static_assert(offsetof(csl_notify, prev) == 32);
static_assert(offsetof(csl_notify, next) == 40);
static_assert(offsetof(csl_notify, callback) == 48);
static_assert(offsetof(csl_notify, user_data) == 56);

namespace sl {

// A notification list, embedded in its producer's object.
struct notify_list_t {
    recursive_spinlock_t lock;
    t_pointer_list<csl_notify, t_pointer_list_linker<csl_notify>> items;  // in attach order
    uint64_t value = 0;  // handed to every callback fired through the list
};
static_assert(sizeof(notify_list_t) == 32);
static_assert(offsetof(notify_list_t, items) == 8);
static_assert(offsetof(notify_list_t, value) == 24);

// Makes a notification (null allocator: the shared state's allocator in use) and writes its
// handle, or 0 when it could not be made. Returns out.
handle_t* notify_create(handle_t* out, notify_callback_t callback, uint64_t user_data, isl_allocator* allocator);
// Releases the notification; a close from another thread waits until a running delivery has
// ended, a close from inside its own callback is carried out when the callback returns.
// A handle that is not a live notification does nothing.
void notify_close(handle_t handle);
// Delivers once to the notification behind the handle; handle 0, a dead handle or a
// notification whose delivery is already under way does nothing.
void notify_send(handle_t handle, uint32_t argument, uint64_t value);
// Appends the notification behind the handle to the list.
void notify_attach(notify_list_t* list, handle_t handle);

void notify_list_init(notify_list_t* list, uint64_t value);
// Detaches every attached notification (each stays alive), then checks the list's lock.
void notify_list_destroy(notify_list_t* list);
// Delivers to every attached notification in attach order (also to those attached by the
// callbacks meanwhile), detaching each before its callback runs; returns when the list is empty.
void notify_list_send(notify_list_t* list, uint32_t argument);
void notify_list_attach(notify_list_t* list, csl_notify* notification);
// Removes the notification behind the handle from the list.
void notify_list_detach(notify_list_t* list, handle_t handle);

}  // namespace sl
}  // namespace qel
