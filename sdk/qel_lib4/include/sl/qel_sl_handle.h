// SDK handle table: 32-bit handles naming objects of one table in the shared state.
//
// A handle is the slot index in its low 20 bits and the slot's generation (always odd, so a
// valid handle is never 0) in its high 12 bits. A table entry is one 64-bit word: the
// generation in bits 0-11, bits 4-47 of the object's address in bits 12-55 and the handle
// type in bits 56-63. Lookups take no lock; a stale or mistyped handle finds nothing.
#pragma once

#include <cstdint>

#include "sl/qel_sl.h"
#include "sl/qel_sl_lock.h"

namespace qel {
namespace sl {

enum : uint32_t {
    HANDLE_TYPE_UNKNOWN = 0,
    HANDLE_TYPE_THREAD = 1,
    HANDLE_TYPE_SEMAPHORE = 2,
    HANDLE_TYPE_EVENT = 3,
    HANDLE_TYPE_RWLOCK = 4,
    HANDLE_TYPE_FILE = 5,
    HANDLE_TYPE_ARCHIVE = 6,
    HANDLE_TYPE_FIND_FILE = 7,
    HANDLE_TYPE_ARCHIVE_DIRECTORY = 8,
    HANDLE_TYPE_MODULE = 9,
    HANDLE_TYPE_NOTIFY = 10,
    HANDLE_TYPE_CTNODE = 11,
    HANDLE_TYPE_BUFFER = 12,
    HANDLE_TYPE_FIRST_DYNAMIC = 64,  // types 64 to 255 are given to names registered at run time
    HANDLE_TYPE_COUNT = 256,
};

// The free list of slots in the shared state (offset 0x6C0). It is first in, first out, so
// that a released slot is reused as late as possible; a waiting slot's entry links to the
// next waiting slot.
struct handle_free_list_t {
    uint64_t* head;
    uint64_t* tail;
    spinlock_t lock;
    uint32_t count;  // slots in the list
};
static_assert(sizeof(handle_free_list_t) == 0x6D8 - 0x6C0);

// Makes the table with `capacity` slots (4096 to 1048576); 0 or E_FAIL.
HRESULT handle_table_initialize(uint32_t capacity);
// Reports every live handle by type and frees the entry array.
void handle_table_finalize();

// Writes the new handle (0 on failure) and returns out.
handle_t* handle_create(handle_t* out, void* object, uint32_t type);
// The object, or null for a stale, foreign or mistyped handle.
void* handle_get(handle_t handle, uint32_t type);
// 0 when freed; 1 for handle 0 or a slot that changed hands; E_FAIL for a bad handle.
HRESULT handle_release(handle_t handle);
// The type id of a name (at most 15 characters used), registering it among the dynamic
// types when it is new; 0 when every dynamic type is taken.
uint32_t handle_type_register(const char* name);
// Live handles of a type.
uint32_t handle_count_live(uint32_t type);

}  // namespace sl
}  // namespace qel
