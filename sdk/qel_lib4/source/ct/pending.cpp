// Placeholders of the collision library until its debug drawing exists.
#include "ct/qel_ct_node_bone_instance.h"
#include "ct/qel_ct_node_gct.h"
#include "ct/qel_ct_node_primitive.h"
#include "ct/qel_ct_node_shape_group.h"
#include "ct/qel_ct_shape.h"

#if KOVRA_OPTIMIZED

namespace qel {

// PENDING(ct): shapes draw nothing until the collision debug drawing exists.
void ct_shape_quadrangle::debug_draw(cgs_device_context*, uint32_t, uint32_t, uint32_t) const {}

// PENDING(ct): shapes draw nothing until the collision debug drawing exists.
void ct_shape_triangle::debug_draw(cgs_device_context*, uint32_t, uint32_t, uint32_t) const {}

// PENDING(ct): shapes draw nothing until the collision debug drawing exists.
void ct_shape_aabox::debug_draw(cgs_device_context*, uint32_t, uint32_t, uint32_t) const {}

// PENDING(ct): shapes draw nothing until the collision debug drawing exists.
void ct_shape_orbox::debug_draw(cgs_device_context*, uint32_t, uint32_t, uint32_t) const {}

// PENDING(ct): shapes draw nothing until the collision debug drawing exists.
void ct_shape_sphere::debug_draw(cgs_device_context*, uint32_t, uint32_t, uint32_t) const {}

// PENDING(ct): shapes draw nothing until the collision debug drawing exists.
void ct_shape_capsule::debug_draw(cgs_device_context*, uint32_t, uint32_t, uint32_t) const {}

// PENDING(ct): primitive nodes draw nothing until the collision debug drawing exists.
void ct_node_primitive::debug_draw_excl(cgs_push_draw*, uint32_t, uint32_t, uint64_t, const mm::float4x4*, uint32_t,
                                        uint32_t, int32_t)
{
}

// PENDING(ct): primitive nodes draw nothing until the collision debug drawing exists.
void ct_node_primitive::debug_draw(cgs_push_draw*, uint32_t, uint32_t, const mm::float4x4*, uint32_t, uint32_t, int32_t)
{
}

// PENDING(ct): file nodes draw nothing until the collision debug drawing exists.
void ct_node_gct::debug_draw_excl(cgs_push_draw*, uint32_t, uint32_t, uint64_t, const mm::float4x4*, uint32_t, uint32_t,
                                  int32_t)
{
}

// PENDING(ct): file nodes draw nothing until the collision debug drawing exists.
void ct_node_gct::debug_draw(cgs_push_draw*, uint32_t, uint32_t, const mm::float4x4*, uint32_t, uint32_t, int32_t) {}

// PENDING(ct): shape groups draw nothing until the collision debug drawing exists.
void ct_node_shape_group::debug_draw_excl(cgs_push_draw*, uint32_t, uint32_t, uint64_t, const mm::float4x4*, uint32_t,
                                          uint32_t, int32_t)
{
}

// PENDING(ct): shape groups draw nothing until the collision debug drawing exists.
void ct_node_shape_group::debug_draw(cgs_push_draw*, uint32_t, uint32_t, const mm::float4x4*, uint32_t, uint32_t,
                                     int32_t)
{
}

// PENDING(ct): indirect shapes draw nothing until the collision debug drawing exists.
void ct_node_shape_indirect::debug_draw_excl(cgs_push_draw*, uint32_t, uint32_t, uint64_t, const mm::float4x4*,
                                             uint32_t, uint32_t, int32_t)
{
}

// PENDING(ct): indirect shapes draw nothing until the collision debug drawing exists.
void ct_node_shape_indirect::debug_draw(cgs_push_draw*, uint32_t, uint32_t, const mm::float4x4*, uint32_t, uint32_t,
                                        int32_t)
{
}

// PENDING(ct): bone instances draw nothing until the collision debug drawing exists.
void ct_node_bone_instance::debug_draw_excl(cgs_push_draw*, uint32_t, uint32_t, uint64_t, const mm::float4x4*,
                                            uint32_t, uint32_t, int32_t)
{
}

// PENDING(ct): bone instances draw nothing until the collision debug drawing exists.
void ct_node_bone_instance::debug_draw(cgs_push_draw*, uint32_t, uint32_t, const mm::float4x4*, uint32_t, uint32_t,
                                       int32_t)
{
}

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
