// Material constant buffers of meshes: one reference-counted resource per distinct 160-byte
// material description, kept in a registry of the graphics state so that equal materials
// share one buffer.
#pragma once

#if KOVRA_OPTIMIZED

#include <cstddef>
#include <cstdint>

#include "sl/qel_sl_container.h"

namespace qel {

class cgs_cb;
class cgs_device_context;

class cgs_mesh_attribute_resource {
public:
    uint32_t checksum;
    int32_t reference_count;
    const uint8_t* description_ptr;
    cgs_cb* cb;          // null when its creation failed
    avl_link node;
    alignas(16) uint8_t description[160];

    // The resource of this description with one more reference; flags bits 28-31 give the
    // mesh group. Null when out of memory.
    static cgs_mesh_attribute_resource* create(const void* description, uint32_t flags);
    // From a record whose first 16 bytes are an attribute record: a description all zero but
    // that record and the float `value` at byte 144.
    static cgs_mesh_attribute_resource* create_from_record(const void* record, float value, uint32_t flags);
    // References left; at 0 the buffer is released and the resource leaves the registry.
    static int32_t release(cgs_mesh_attribute_resource* resource);
    // Its buffer at slot 7 of the vertex and the pixel stage.
    static void bind(const cgs_mesh_attribute_resource* resource, cgs_device_context* context);

    // The 192-byte buffer image of a description.
    static void fill_image(const uint8_t* description, float (&image)[48]);

    struct lookup_t {
        uint32_t checksum;
        const uint8_t* description;
    };
    int compare_key(const lookup_t& other) const;
};
static_assert(offsetof(cgs_mesh_attribute_resource, node) == 24);
static_assert(offsetof(cgs_mesh_attribute_resource, description) == 48);

// A material's texture-coordinate animation, shared by its 136-byte key.
class cgs_mesh_attribute_anim {
public:
    struct key_t {
        uint32_t checksum;
        uint32_t word;           // animation bits
        float channels[3][8];    // per texture channel
        float factors[2][4];     // amplitude, offset, frequency, phase
        // Writes the checksum of the 132 bytes after it.
        void make_key();
    };
    static_assert(sizeof(key_t) == 136);

    int32_t reference_count;
    uint32_t reserved;
    avl_link node;
    uint64_t reserved_2;
    key_t key;

    // The record of this key with one more reference; null when out of memory.
    static cgs_mesh_attribute_anim* create(const key_t* key);
    static int32_t release(cgs_mesh_attribute_anim* record);
    // {U0, V0, U1, V1, U2, V2, factor0, factor1} at time x.
    static void evaluate(const cgs_mesh_attribute_anim* record, float x, float (&out)[8]);
    static void evaluate(const key_t& key, float x, float (&out)[8]);

    // A mesh material's animation into the context's per-draw block at the context's time:
    // the state word when the block changed, 0 when the same record, time and offsets are
    // already there. A material without animation binds the default attribute buffer at slot
    // 5 and writes the still values. `material` is a cgs_mesh::material_t.
    static uint64_t apply(const void* material, cgs_device_context* context);
    static uint64_t apply_with_offset(const void* material, cgs_device_context* context, const float (&first)[4],
                                      const float (&second)[4]);
    // The still values and the default buffer; forget only drops the cached record.
    static void reset(cgs_device_context* context);
    static void forget(cgs_device_context* context);

    int compare_key(const key_t& other) const;
};
static_assert(offsetof(cgs_mesh_attribute_anim, node) == 8);
static_assert(offsetof(cgs_mesh_attribute_anim, key) == 32);

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
