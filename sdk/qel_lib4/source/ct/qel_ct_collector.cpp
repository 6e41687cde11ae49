// The shape collector and its matrix stack.
#include "ct/qel_ct_collector.h"

#if KOVRA_OPTIMIZED

#include <cstring>

#include "ct/qel_ct_shape.h"
#include "qel_ct_vector.h"

namespace qel {

using namespace ctv;

namespace {

constexpr const char* kMatrixStackPath = "sdk/qel_lib4/include/mm/implement/qel_cmm_matrix_stack_implement";
constexpr size_t kSlotSize = 128;

}  // namespace

bool cmm_matrix_stack::push(const mm::float4x4& m)
{
    const uint64_t depth = uint64_t(top - base) + 1;
    if (depth >= capacity) {
        nretail_assert(kMatrixStackPath, 51);
        return false;
    }
    top[1] = m;
    ++top;
    return true;
}

bool cmm_matrix_stack::pop()
{
    const uint64_t depth = uint64_t(top - base) - 1;  // an underflow wraps and counts as too deep
    if (depth >= capacity) {
        nretail_assert(kMatrixStackPath, 65);
        return false;
    }
    --top;
    return true;
}

namespace ct {

HRESULT shape_collector_t::push(const ct_shape* shape)
{
    if (count >= capacity) {
        status = static_cast<uint32_t>(E_FAIL);
        return E_FAIL;
    }
    // A shape is a plain 128-byte value with its class pointer first.
    std::memcpy(cursor, static_cast<const void*>(shape), kSlotSize);
    bounds_min = vmin(bounds_min, shape->bounds.center - shape->bounds.extent);
    bounds_max = vmax(bounds_max, shape->bounds.center + shape->bounds.extent);
    mask_union |= shape->mask;
    ++count;
    cursor = static_cast<char*>(cursor) + kSlotSize;
    status = 0;
    return 0;
}

void shape_collector_t::reset()
{
    cursor = base;
    count = 0;
    mask_union = 0;
    status = 0;
    bounds_min = splat(kFltMax);
    bounds_max = splat(-kFltMax);
}

uint32_t shape_collector_t::finish()
{
    const v4 center = (bounds_max + bounds_min) * 0.5f;
    const v4 half = bounds_max - center;
    float union_bits;
    std::memcpy(&union_bits, &mask_union, sizeof union_bits);
    bounds_min = with_w(center, length(half));
    bounds_max = with_w(half, union_bits);
    return count;
}

}  // namespace ct
}  // namespace qel

#endif  // KOVRA_OPTIMIZED
