// SDK handle table: slots of one table in the shared state, a first-in-first-out free list
// under its spin lock, 64 lock stripes that keep two releases of one slot from both
// succeeding, and per-type counts (created so far in the shared state, live in the debug
// table).
#include <cstring>

#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_poison.h"
#include "sl/qel_sl_shared_state.h"
#include "sl/qel_sl_statics.h"

namespace qel {
namespace sl {

namespace {

constexpr const char* kHandlePath = "sdk/qel_lib4/source/sl/qel_sl_handle";
constexpr uint32_t kMinCapacity = 0x1000;
constexpr uint32_t kMaxCapacity = 0x100000;  // the slot index has 20 bits
constexpr uint64_t kAddressMask = (uint64_t(1) << 44) - 1;

constexpr const char* kTypeNames[13] = {"Unknown",   "Thread",   "Semaphore",        "Event",  "RWLock",
                                        "File",      "Archive",  "FindFile",         "ArchiveDirectory",
                                        "Module",    "Notify",   "CTNode",           "Buffer"};

handle_free_list_t& free_list(shared_state* state)
{
    return *reinterpret_cast<handle_free_list_t*>(state->handle_free_list);
}

uint64_t* entries(shared_state* state) { return static_cast<uint64_t*>(state->handle_entries); }

// In the sanitizer build a waiting slot is poisoned, so that a read of the table through a
// stale pointer to a released slot is reported. The table's own code reads and writes every
// slot (lookups of stale handles, the free list's links) through these two calls, which are
// not checked. A slot is opened when it is taken and closed when it is appended, both under
// the list lock.
QEL_SL_REGION_CODE uint64_t load_entry(const uint64_t* entry) { return __atomic_load_n(entry, __ATOMIC_ACQUIRE); }
QEL_SL_REGION_CODE void store_entry(uint64_t* entry, uint64_t value) { __atomic_store_n(entry, value, __ATOMIC_RELEASE); }

// A type name field: at most 15 characters, zero-filled to 16 bytes.
void set_name(char (&field)[16], const char* name)
{
    std::memset(field, 0, sizeof field);
    std::memcpy(field, name, strnlen(name, sizeof field - 1));
}

bool is_unnamed(const char (&field)[16]) { return std::memcmp(field, g_unnamed_handle_type, 16) == 0; }

// Appends a slot to the tail of the free list. Caller holds the list lock.
void append_free(handle_free_list_t& list, uint64_t* slot)
{
    store_entry(slot, 0);
    region_poison(slot, sizeof *slot);
    if (list.tail) {
        store_entry(list.tail, reinterpret_cast<uint64_t>(slot));
    } else {
        list.head = slot;
    }
    list.tail = slot;
    ++list.count;
}

// Takes the slot at the head of the free list, or null. Caller holds the list lock.
uint64_t* take_free(handle_free_list_t& list)
{
    uint64_t* slot = list.head;
    if (!slot) return nullptr;
    list.head = reinterpret_cast<uint64_t*>(load_entry(slot));
    if (!list.head) list.tail = nullptr;
    --list.count;
    region_unpoison(slot, sizeof *slot);
    return slot;
}

uint32_t generation_of(handle_t handle) { return handle >> 20; }
uint32_t index_of(handle_t handle) { return handle & 0xFFFFF; }

// A slot owned by a handle has an odd generation; a waiting slot holds an 8-byte aligned
// link (or 0), whose bit 0 is clear.
bool is_owned(uint64_t entry) { return (entry & 1) != 0; }
uint64_t address_of(uint64_t entry) { return ((entry >> 12) & kAddressMask) << 4; }
uint32_t type_of(uint64_t entry) { return static_cast<uint32_t>(entry >> 56); }

}  // namespace

HRESULT handle_table_initialize(uint32_t capacity)
{
    if (capacity < kMinCapacity || capacity > kMaxCapacity) {
        check_failed(check_kind::NRETAIL_ASSERT, kHandlePath, 34);
        // Slots beyond 20 bits of index could not be named by a handle.
        if (capacity > kMaxCapacity || capacity == 0) return E_FAIL;
    }
    auto* array = static_cast<uint64_t*>(kernel_memory_alloc(uint64_t(capacity) * 8, 0));
    if (!array) return E_FAIL;
    shared_state* state = current_state();
    state->handle_entries = array;
    state->handle_capacity = capacity;
    handle_free_list_t& list = free_list(state);
    list.lock.lock();
    list.head = nullptr;
    list.tail = nullptr;
    list.count = 0;
    for (uint32_t i = 0; i < capacity; ++i) append_free(list, &array[i]);
    list.lock.unlock();
    for (uint32_t type = 0; type < HANDLE_TYPE_COUNT; ++type) {
        set_name(state->handle_type_names[type], type < 13 ? kTypeNames[type] : g_unnamed_handle_type);
    }
    return S_OK;
}

handle_t* handle_create(handle_t* out, void* object, uint32_t type)
{
    shared_state* state = current_state();
    const bool aligned = (reinterpret_cast<uintptr_t>(object) & 15) == 0;
    if (!aligned || type >= HANDLE_TYPE_COUNT || is_unnamed(state->handle_type_names[type])) {
        check_failed(check_kind::NRETAIL_ASSERT, kHandlePath, 97);
        // Such a handle could not give its object back (the low address bits are not kept)
        // or would count outside the per-type tables: none is made.
        *out = 0;
        return out;
    }
    *out = 0;
    handle_free_list_t& list = free_list(state);
    list.lock.lock();
    uint64_t* slot = take_free(list);
    list.lock.unlock();
    if (!slot) {
        print(QEL_SL_TAG "%s() handle buffer empty\n", "qel::sl::handle_create");
        return out;
    }
    __atomic_add_fetch(&current_debug()->live_handles[type], 1, __ATOMIC_SEQ_CST);
    const uint32_t created = __atomic_fetch_add(&state->handle_created[type], 1, __ATOMIC_SEQ_CST);
    const uint32_t generation = ((created << 1) | 1) & 0xFFF;
    const uint64_t address = reinterpret_cast<uint64_t>(object);
    store_entry(slot, generation | (((address >> 4) & kAddressMask) << 12) | (uint64_t(type) << 56));
    const auto index = static_cast<uint32_t>(slot - entries(state));
    *out = index | (generation << 20);
    return out;
}

void* handle_get(handle_t handle, uint32_t type)
{
    if (handle == 0) return nullptr;
    const shared_state* state = current_state();
    const uint32_t index = index_of(handle);
    if (index >= state->handle_capacity || !state->handle_entries) return nullptr;
    const uint64_t entry = load_entry(&static_cast<const uint64_t*>(state->handle_entries)[index]);
    if ((entry & 0xFFF) != generation_of(handle) || type_of(entry) != type) return nullptr;
    return reinterpret_cast<void*>(address_of(entry));
}

HRESULT handle_release(handle_t handle)
{
    if (handle == 0) return 1;
    shared_state* state = current_state();
    const uint32_t index = index_of(handle);
    if (index >= state->handle_capacity || !state->handle_entries) return E_FAIL;
    uint64_t* slot = &entries(state)[index];
    if ((load_entry(slot) & 0xFFF) != generation_of(handle)) return E_FAIL;
    spinlock_t& stripe = state->handle_stripes[index % 64];
    stripe.lock();
    const uint64_t entry = load_entry(slot);
    if ((entry & 0xFFF) != generation_of(handle)) {
        stripe.unlock();
        return 1;
    }
    __atomic_sub_fetch(&current_debug()->live_handles[type_of(entry)], 1, __ATOMIC_SEQ_CST);
    handle_free_list_t& list = free_list(state);
    list.lock.lock();
    append_free(list, slot);
    list.lock.unlock();
    stripe.unlock();
    return S_OK;
}

uint32_t handle_type_register(const char* name)
{
    char key[16];
    set_name(key, name);
    shared_state* state = current_state();
    // Registration is serialised with slot allocation so that two names never take one type.
    handle_free_list_t& list = free_list(state);
    list.lock.lock();
    for (uint32_t type = HANDLE_TYPE_FIRST_DYNAMIC; type < HANDLE_TYPE_COUNT; ++type) {
        char (&field)[16] = state->handle_type_names[type];
        if (std::memcmp(field, key, sizeof key) == 0) {
            list.lock.unlock();
            return type;
        }
        if (is_unnamed(field)) {
            std::memcpy(field, key, sizeof key);
            list.lock.unlock();
            return type;
        }
    }
    list.lock.unlock();
    check_failed(check_kind::NRETAIL_ASSERT, kHandlePath, 174);
    return 0;
}

uint32_t handle_count_live(uint32_t type)
{
    return type < HANDLE_TYPE_COUNT ? __atomic_load_n(&current_debug()->live_handles[type], __ATOMIC_ACQUIRE) : 0;
}

void handle_table_finalize()
{
    shared_state* state = current_state();
    uint64_t* array = entries(state);
    if (!array) return;
    const debug_table* debug = current_debug();
    for (uint32_t type = 0; type < HANDLE_TYPE_COUNT; ++type) {
        const uint32_t live = debug->live_handles[type];
        if (live == 0) continue;
        print(QEL_SL_TAG "handle leak <%s> count %d\n", state->handle_type_names[type], static_cast<int>(live));
        uint32_t listed = 0;
        for (uint32_t i = 0; i < state->handle_capacity && listed < live; ++i) {
            const uint64_t entry = load_entry(&array[i]);
            if (!is_owned(entry) || type_of(entry) != type) continue;
            // The address goes out as the 32-bit word the format names.
            print(QEL_SL_TAG "ptr:%016x serial:%04d\n", static_cast<uint32_t>(address_of(entry)),
                  static_cast<int>(entry & 0xFFF));
            ++listed;
        }
    }
    // The array goes back as it came: every byte open.
    region_unpoison(array, uint64_t(state->handle_capacity) * 8);
    kernel_memory_free(array);
    state->handle_entries = nullptr;
    state->handle_capacity = 0;
    handle_free_list_t& list = free_list(state);
    list.lock.lock();
    list.head = nullptr;
    list.tail = nullptr;
    list.count = 0;
    list.lock.unlock();
}

}  // namespace sl
}  // namespace qel
