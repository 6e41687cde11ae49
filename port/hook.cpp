/*
 * Keeps one doubly linked listener list per event, with entries drawn from a shared pool whose
 * unused entries form a free list of the same shape. hook_init builds the free list and switches
 * the registry on; until then additions, lookups and calls are refused. Adding moves an entry from
 * the free list to an event's list, and removing clears it and moves it back. hook_call reaches a
 * listener only when the registry, the event and the listener itself are all enabled.
 */
#include "port/hook.h"

#include <cstring>

namespace {

struct HookEntry {
    HookEntry* prev;
    HookEntry* next;
    void* object;
    HookFunc func;
    uint8_t enabled;
};

struct HookEvent {
    int32_t state;  // 1 enabled, 2 disabled
    HookEntry* head;
};

enum : int32_t { REGISTRY_OFF = 0, REGISTRY_ON = 1, REGISTRY_DISABLED = 2 };
enum : int32_t { EVENT_ENABLED = 1, EVENT_DISABLED = 2 };

int32_t g_state = REGISTRY_OFF;
HookEvent g_events[kHookEventCount];
HookEntry g_pool[kHookPoolSize];
HookEntry* g_free = nullptr;

bool valid_event(int32_t event) { return event >= 0 && event < kHookEventCount; }

// Event, function and object together identify a listener, so one function can serve several
// objects. A disabled registry is still searched, so listeners can be added, removed or switched
// in that state.
HookEntry* find(int32_t event, HookFunc func, void* object)
{
    if (g_state == REGISTRY_OFF || !valid_event(event)) return nullptr;
    for (HookEntry* e = g_events[event].head; e; e = e->next)
        if (e->func == func && e->object == object) return e;
    return nullptr;
}

// Unlinks an entry from a list whose head is *head.
void unlink(HookEntry** head, HookEntry* e)
{
    // An entry without prev is the head, so the head pointer itself must move on; hook_add takes
    // the first free entry this way.
    if (e->prev) e->prev->next = e->next;
    else *head = e->next;
    if (e->next) e->next->prev = e->prev;
    e->prev = e->next = nullptr;
}

void push_front(HookEntry** head, HookEntry* e)
{
    e->prev = nullptr;
    e->next = *head;
    if (*head) (*head)->prev = e;
    *head = e;
}

}  // namespace

bool hook_init()
{
    std::memset(g_pool, 0, sizeof g_pool);
    for (int32_t i = 0; i < kHookPoolSize; ++i) {
        g_pool[i].prev = i > 0 ? &g_pool[i - 1] : nullptr;
        g_pool[i].next = i + 1 < kHookPoolSize ? &g_pool[i + 1] : nullptr;
    }
    g_free = &g_pool[0];
    for (HookEvent& ev : g_events) ev = HookEvent{EVENT_ENABLED, nullptr};
    g_state = REGISTRY_ON;
    return true;
}

bool hook_term()
{
    if (g_state == REGISTRY_OFF) return false;
    // Only the state changes; the lists keep their entries until hook_init rebuilds the pool and
    // empties every event.
    g_state = REGISTRY_OFF;
    return true;
}

bool hook_add(int32_t event, HookFunc func, void* object, int32_t append)
{
    if (g_state == REGISTRY_OFF || !valid_event(event)) return false;
    if (find(event, func, object) || !g_free) return false;
    HookEntry* e = g_free;
    unlink(&g_free, e);
    e->object = object;
    e->func = func;
    e->enabled = 1;
    HookEntry** head = &g_events[event].head;
    // Since calls run from tail to head, appending A and B and then adding C with append 0 gives
    // the list C, A, B and the call order B, A, C.
    if (!append || !*head) {
        push_front(head, e);
    } else {
        HookEntry* tail = *head;
        while (tail->next) tail = tail->next;
        tail->next = e;
        e->prev = tail;
    }
    return true;
}

bool hook_remove(int32_t event, HookFunc func, void* object)
{
    HookEntry* e = find(event, func, object);
    if (!e) return false;
    unlink(&g_events[event].head, e);
    // Clearing func and object is how a running hook_call notices that an entry it collected is
    // gone.
    std::memset(e, 0, sizeof *e);
    push_front(&g_free, e);
    return true;
}

void hook_call(int32_t event, void* argument)
{
    if (g_state != REGISTRY_ON || !valid_event(event) || g_events[event].state != EVENT_ENABLED) return;
    // Collect first, then call from the last collected to the first: listeners added during
    // the call are not called by it, and one removed during it is skipped.
    HookEntry* collected[kHookPoolSize];
    HookFunc funcs[kHookPoolSize];
    void* objects[kHookPoolSize];
    int32_t count = 0;
    for (HookEntry* e = g_events[event].head; e && count < kHookPoolSize; e = e->next) {
        // The enabled byte is read only while collecting, so a listener disabled by an earlier
        // callback of the same call still runs.
        if (!e->func || !e->enabled) continue;
        collected[count] = e;
        funcs[count] = e->func;
        objects[count] = e->object;
        ++count;
    }
    while (count-- > 0) {
        HookEntry* e = collected[count];
        if (e->func != funcs[count] || e->object != objects[count]) continue;  // removed meanwhile
        e->func(e->object, argument);
    }
}

bool hook_enable(int32_t event, HookFunc func, void* object)
{
    HookEntry* e = find(event, func, object);
    if (!e || e->enabled) return false;
    e->enabled = 1;
    return true;
}

bool hook_disable(int32_t event, HookFunc func, void* object)
{
    HookEntry* e = find(event, func, object);
    if (!e || !e->enabled) return false;
    e->enabled = 0;
    return true;
}

bool hook_is_enabled(int32_t event, HookFunc func, void* object)
{
    HookEntry* e = find(event, func, object);
    return e && e->enabled;
}

namespace {

bool set_event_state(int32_t event, int32_t state)
{
    if (g_state == REGISTRY_OFF || !valid_event(event) || g_events[event].state == state) return false;
    g_events[event].state = state;
    return true;
}

bool set_registry_state(int32_t from, int32_t to)
{
    // Requiring the expected state keeps hook_enable_all from switching on a registry that
    // hook_init has not set up.
    if (g_state != from) return false;
    g_state = to;
    return true;
}

}  // namespace

bool hook_enable_id(int32_t event) { return set_event_state(event, EVENT_ENABLED); }
bool hook_disable_id(int32_t event) { return set_event_state(event, EVENT_DISABLED); }
bool hook_enable_all() { return set_registry_state(REGISTRY_DISABLED, REGISTRY_ON); }
bool hook_disable_all() { return set_registry_state(REGISTRY_ON, REGISTRY_DISABLED); }
