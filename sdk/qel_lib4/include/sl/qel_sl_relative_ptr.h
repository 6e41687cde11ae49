// The SDK's 32-bit relative pointer: a signed offset from the field's own address to its
// target, 0 for none. Heap links and the data files that are relocated in place after loading
// use it.
#pragma once

#include <cstdint>

namespace qel::sl {

// The field itself: 32 signed bits, held in place in the relocated image.
using relative_ptr = int32_t;

// Stores target - field in *field (0 for a null target). The field and its target must both lie
// on the calling thread's stack or both off it (NRETAIL_ASSERT, line 38), and the distance must
// fit in 32 bits (NRETAIL_ASSERT, line 42; the field is then set to 0, so that a cut offset
// never reaches into the wrong memory). Returns whether the offset was stored.
bool relative_ptr_set(relative_ptr* field, const void* target);

// The fix-up of a data file relocated in place: a field that holds a distance from `base` is
// rewritten into a relative pointer to the same target (0 stays none), with the checks of
// relative_ptr_set. Returns whether the field was converted.
bool qel_relative_ptr_fixup_inst(int32_t* field, const void* base);

// The target of a relative pointer, or null for 0.
inline void* relative_ptr_get(const relative_ptr* field)
{
    if (*field == 0) return nullptr;
    // Through an integer: the target lies outside the 4-byte field, and pointer arithmetic on
    // the field would let the compiler take the field's size for the target's.
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(field) + uintptr_t(intptr_t(*field)));
}

template <class T>
T* relative_ptr_get(const relative_ptr* field)
{
    return static_cast<T*>(relative_ptr_get(field));
}

}  // namespace qel::sl
