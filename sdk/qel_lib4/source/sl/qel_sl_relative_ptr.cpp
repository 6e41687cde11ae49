// The SDK's 32-bit relative pointer and its two checks.
#include "sl/qel_sl_relative_ptr.h"

#include "sl/qel_sl_log.h"
#include "sl/qel_sl_thread.h"

namespace qel::sl {

namespace {
constexpr const char* kRelativePath = "sdk/qel_lib4/include/sl/template/implement/qel_template_implement_relative_ptr";
}

bool relative_ptr_set(relative_ptr* field, const void* target)
{
    if (!target) {
        *field = 0;
        return true;
    }
    if (stack_sides_differ(field, target)) check_failed(check_kind::NRETAIL_ASSERT, kRelativePath, 38);
    const int64_t distance = static_cast<const char*>(target) - reinterpret_cast<const char*>(field);
    if (distance < INT32_MIN || distance > INT32_MAX) {
        check_failed(check_kind::NRETAIL_ASSERT, kRelativePath, 42);
        *field = 0;  // a cut offset would point into the wrong memory
        return false;
    }
    *field = static_cast<int32_t>(distance);
    return true;
}

bool qel_relative_ptr_fixup_inst(int32_t* field, const void* base)
{
    const int32_t offset = *field;
    if (offset == 0) return true;
    // Through an integer, as relative_ptr_get: the target lies outside any one object.
    return relative_ptr_set(field, reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(base) + uintptr_t(intptr_t(offset))));
}

}  // namespace qel::sl
