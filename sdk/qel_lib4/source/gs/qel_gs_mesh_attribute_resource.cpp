// Material constant buffers shared by description (the graphics state's second loader tree).
#if KOVRA_OPTIMIZED
#include "gs/qel_gs_mesh_attribute.h"

#include <cstring>

#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_context.h"
#include "gs/qel_gs_state.h"
#include "mm/qel_mm.h"
#include "qel_gs_internal.h"
#include "sl/qel_sl.h"

namespace qel {

namespace {

// Builds one 192-byte constant buffer per distinct 160-byte material description and shares it by
// reference count. A description is hashed and looked up in the state's tree; on a miss it is
// copied into a new object, expanded into 48 floats and uploaded. Binding puts the buffer in slot
// 7 of both the vertex and pixel stages, and the last release gives the buffer back with the
// object.
constexpr const char* kResourcePath = "sdk/qel_lib4/source/gs/qel_gs_mesh_attribute_resource";

using attribute_registry =
    gs::registry<cgs_mesh_attribute_resource, cgs_mesh_attribute_resource::lookup_t,
                 t_avl_tree_linker<cgs_mesh_attribute_resource, cgs_mesh_attribute_resource::lookup_t,
                                   offsetof(cgs_mesh_attribute_resource, node)>>;

}  // namespace

int cgs_mesh_attribute_resource::compare_key(const lookup_t& other) const
{
    // The checksum decides most comparisons cheaply; the bytes are compared only when it is equal,
    // so a collision does not merge two descriptions.
    if (other.checksum != checksum) return other.checksum < checksum ? -1 : 1;
    const int c = std::memcmp(other.description, description, sizeof description);
    return c < 0 ? -1 : c > 0;
}

void cgs_mesh_attribute_resource::fill_image(const uint8_t* d, float (&image)[48])
{
    std::memcpy(image, d + 16, 144);  // description bytes 16-143, then 144-159
    const uint8_t* a = d;             // the attribute record
    // The first 16 bytes are packed and get unpacked behind the 36 copied floats. Bytes 8-11
    // become 0..1 values.
    for (int i = 0; i < 4; ++i) image[36 + i] = a[8 + i] / 255.0f;
    uint16_t h0, h2;
    std::memcpy(&h0, a, 2);
    std::memcpy(&h2, a + 2, 2);
    const float scale = mm::half_to_float(h2);
    // Bytes 4-6 are scaled by the half float at byte 2: a byte of 255 with a scale of 2.0 gives
    // 2.0.
    for (int i = 0; i < 3; ++i) image[40 + i] = a[4 + i] / 255.0f * scale;
    image[43] = mm::half_to_float(h0);
    // Maps a byte to 0..8, so 255 gives 8.0.
    const float t = a[13] * 8 / 255.0f, o = a[12] * 8 / 255.0f;
    image[44] = t;
    image[45] = t;
    image[46] = t;
    image[47] = o;
}

cgs_mesh_attribute_resource* cgs_mesh_attribute_resource::create(const void* description, uint32_t flags)
{
    gs::shared_state* s = gs::current_state();
    if (!s || !description) return nullptr;
    const auto* d = static_cast<const uint8_t*>(description);
    // The key points at the caller's bytes for the search only. The flags are not part of it, so a
    // hit returns the existing object whatever flags it was made with.
    const lookup_t lookup{~mm::crc32c(0xFFFFFFFFu, d, 160), d};
    return gs::shared_find_or_create<attribute_registry>(
        s->attribute_resource_lock.lock, &s->loader_trees[1], lookup, &cgs_mesh_attribute_resource::reference_count,
        [&]() -> cgs_mesh_attribute_resource* {
            auto* r = static_cast<cgs_mesh_attribute_resource*>(gs::alloc(sizeof(cgs_mesh_attribute_resource)));
            if (!r) {
                sl::check_failed(sl::check_kind::ASSERT, kResourcePath, 97);
                return nullptr;
            }
            std::memset(static_cast<void*>(r), 0, sizeof *r);
            r->checksum = lookup.checksum;
            r->reference_count = 1;
            std::memcpy(r->description, d, 160);
            r->description_ptr = r->description;
            float image[48];
            fill_image(r->description, image);
            r->cb = gs::cb_create(192, 1025, flags & 0xF0000000u, image, "<qel::mesh_attribute>");
            if (!r->cb) sl::check_failed(sl::check_kind::ASSERT, kResourcePath, 131);
            // From here the key must refer to the object's own copy, as the caller's description
            // may go away.
            attribute_registry::insert(&s->loader_trees[1], r, {r->checksum, r->description});
            return r;
        });
}

cgs_mesh_attribute_resource* cgs_mesh_attribute_resource::create_from_record(const void* record, float value,
                                                                           uint32_t flags)
{
    uint8_t description[160] = {};
    std::memcpy(description, record, 16);
    // Byte 144 lands in image[32], since the copy starts at byte 16. The rest stays zero, which
    // matters because all 160 bytes are hashed and compared.
    std::memcpy(description + 144, &value, 4);
    return create(description, flags);
}

int32_t cgs_mesh_attribute_resource::release(cgs_mesh_attribute_resource* r)
{
    gs::shared_state* s = gs::current_state();
    if (!r || !s) return 0;
    return gs::shared_release(s->attribute_resource_lock.lock, &r->reference_count, [&] {
        if (r->cb) cgs_cb::release(r->cb);
        // The key is read from r, so this has to precede the free.
        attribute_registry::erase(&s->loader_trees[1], r, {r->checksum, r->description});
        gs::free(r);
    });
}

void cgs_mesh_attribute_resource::bind(const cgs_mesh_attribute_resource* r, cgs_device_context* context)
{
    if (!r || !context) return;
    cgs_device_context::set_vs_cb(context, r->cb, 7);
    cgs_device_context::set_ps_cb(context, r->cb, 7);
}

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
