// Input layouts: one device layout per pair of vertex format and vertex-shader signature,
// kept in the signature's tree; and the device layer's input-layout object.
#include <cstring>

#include "gs/qel_gs_shader.h"
#include "gs/qel_gs_vertex.h"
#include "qel_gs_internal.h"
#include "sl/qel_sl.h"

namespace vemo {

namespace {


}  // namespace

// Unpacks the shader bytecode into a temporary buffer, since the device checks the layout against
// it, then translates the descriptions into the D3D11 form. The object must not be created
// already.
HRESULT cinput_layout::create(const qel::gs_input_element_desc_t* descriptions, uint32_t count,
                              const qel::gs_vs_object* code, uint32_t creation_flags)
{
    // The top bit of flags marks a live layout. It is set only on success, so a failed create can
    // be tried again.
    if (flags & 0x80000000u) {
        debug_break();
        return CO_E_ALREADYINITIALIZED;
    }
    if (!code) {
        debug_break();
        return E_INVALIDARG;
    }
    allocator_t* allocator = device_binding().allocator;
    ID3D11Device* device = device_binding().device;
    if (!allocator || !device) return E_FAIL;
    void* buffer = code->code_size ? allocator->allocate(code->code_size, 16, 0) : nullptr;
    const uint32_t expanded =
        buffer ? qel::gs::bytecode_unpack(buffer, code->code_size, code->packed, code->packed_size) : 0;
    HRESULT r = S_OK;
    // The limit of 32 matches the fixed arrays below. A failed buffer allocation, empty bytecode
    // or a wrong unpacked size also ends as E_INVALIDARG.
    if (count < 1 || count > 32 || !buffer || expanded != code->code_size || !expanded) r = E_INVALIDARG;
    for (uint32_t i = 0; r >= 0 && i < count; ++i) {
        const qel::gs_input_element_desc_t& d = descriptions[i];
        // A description left zeroed has no name and fails here. Register gaps in a signature cause
        // this, because input_layout_describe() counts up to the highest register.
        if (!d.name || !(d.format & 0x80000000u) || d.slot >= 32) r = E_INVALIDARG;
    }
    if (r < 0) {
        debug_break();
    } else {
        // The descriptors point into these strings, so the array must live until CreateInputLayout
        // returns.
        char names[32][64];
        D3D11_INPUT_ELEMENT_DESC desc[32];
        for (uint32_t i = 0; i < count; ++i) {
            const qel::gs_input_element_desc_t& d = descriptions[i];
            desc[i].SemanticIndex = qel::gs::semantic_split(names[i], d.name);
            desc[i].SemanticName = names[i];
            // The low 7 bits hold the DXGI format; the top bit was checked above.
            desc[i].Format = DXGI_FORMAT(d.format & 0x7F);
            desc[i].InputSlot = d.slot;
            // Offsets are stored in 4-byte units, so 3 becomes byte 12.
            desc[i].AlignedByteOffset = uint32_t(d.offset) * 4;
            // A nonzero step rate makes the element per-instance.
            desc[i].InputSlotClass = d.step_rate ? D3D11_INPUT_PER_INSTANCE_DATA : D3D11_INPUT_PER_VERTEX_DATA;
            desc[i].InstanceDataStepRate = d.step_rate;
        }
        r = device->CreateInputLayout(desc, count, buffer, expanded, &layout);
        if (r >= 0) flags = 0x80000000u | creation_flags;
        else debug_break();
    }
    // Reached on success and failure alike; the early returns above happen before the buffer
    // exists.
    if (buffer) allocator->free(buffer, 0, 0);
    return r;
}

HRESULT cinput_layout::create_empty(uint32_t creation_flags)
{
    if (flags & 0x80000000u) {
        debug_break();
        return CO_E_ALREADYINITIALIZED;
    }
    ID3D11Device* device = device_binding().device;
    if (!device) return E_FAIL;
    const HRESULT r = device->CreateInputLayout(nullptr, 0, nullptr, 0, &layout);
    if (r >= 0) flags = 0x80000000u | creation_flags;
    else debug_break();
    return r;
}

// May be called repeatedly, and clearing the flags lets the object be created again.
void cinput_layout::release()
{
    if (layout) layout->Release();
    layout = nullptr;
    flags = 0;
}

}  // namespace vemo

namespace qel {

namespace {

constexpr const char* kInputLayoutPath = "sdk/qel_lib4/source/gs/qel_gs_input_layout";

using layout_registry =
    gs::registry<cgs_input_layout, uint64_t, t_avl_tree_value_linker<cgs_input_layout, uint64_t, 0, offsetof(cgs_input_layout, key)>>;

}  // namespace

namespace gs {

// Places each description at its register number, so the order of the signature's elements does
// not matter. The count is the highest register plus 1: registers 0 and 3 give 4. Returns false
// for a register of 32 or more, possibly with the outputs partly filled.
bool input_layout_describe(const cgs_signature* signature, const cgs_vf* format,
                           gs_input_element_desc_t descriptions[kMaxElements], uint32_t* slot_mask, uint32_t* count)
{
    std::memset(descriptions, 0, sizeof(gs_input_element_desc_t) * kMaxElements);
    *slot_mask = 0;
    *count = 0;
    for (uint32_t i = 0; i < kMaxElements; ++i) {
        const gs_signature_element_t e = signature->elements[i];
        // A zero element is an unused entry and may appear between used ones.
        if (!e) continue;
        const uint32_t r = (e >> 16) & 0xFF;
        if (r >= kMaxElements) return false;  // a register beyond the 32 descriptions
        cgs_vf::get_input_element(format, &descriptions[r], &e);
        *slot_mask |= 1u << (descriptions[r].slot & 31);
        if (r + 1 > *count) *count = r + 1;
    }
    return true;
}

// Looks first at the layout remembered by the shader, then in the signature's tree, and builds one
// only if both miss. Returns null without a shader, signature or format, or when the entry cannot
// be built.
cgs_input_layout* input_layout_get(uint64_t key, cgs_vf* format, cgs_vs* shader)
{
    if (!shader) return nullptr;
    if (shader->input_layout && shader->input_layout_key == key) return shader->input_layout;
    cgs_signature* signature = shader->signature;
    if (!signature || !format) return nullptr;
    rwspinlock_t& lock = signature->layout_lock;
    lock.lock_read();
    cgs_input_layout* e = layout_registry::find(signature->layouts, key);
    lock.unlock_read();
    if (e) return e;

    lock.lock();
    // The search is repeated because another thread may have inserted the same key between the two
    // locks.
    e = layout_registry::find(signature->layouts, key);
    if (e) {
        lock.unlock();
        return e;
    }
    gs_input_element_desc_t descriptions[kMaxElements];
    uint32_t slot_mask = 0, count = 0;
    if (!input_layout_describe(signature, format, descriptions, &slot_mask, &count) ||
        !(e = static_cast<cgs_input_layout*>(alloc(sizeof(cgs_input_layout))))) {
        sl::check_failed(sl::check_kind::ASSERT, kInputLayoutPath, 118);
        lock.unlock();
        return nullptr;
    }
    // create() rejects an object whose top flag bit is set, so the raw memory must be zeroed
    // first.
    std::memset(static_cast<void*>(e), 0, sizeof *e);
    e->key = key;
    e->vertex_format = format;
    // The entry keeps this reference to the format until input_layout_clear() releases it.
    cgs_vf::add_ref_shared(format);
    e->slot_mask = slot_mask;
    e->reserved = 0xFFFFFFFFu;
    // A shader with no inputs gets an empty layout, since create() rejects a count of 0.
    const HRESULT r = count ? e->device_layout.create(descriptions, count, &shader->object, 0)
                            : e->device_layout.create_empty(0);
    if (r < 0) sl::check_failed(sl::check_kind::ASSERT, kInputLayoutPath, 142);
    layout_registry::insert(&signature->layouts, e, e->key);
    lock.unlock();
    return e;
}

// Empties the tree under the write lock. Layout pointers handed out by input_layout_get() are
// invalid afterwards.
void input_layout_clear(cgs_signature* signature)
{
    rwspinlock_t& lock = signature->layout_lock;
    lock.lock();
    while (cgs_input_layout* e = layout_registry::top(signature->layouts)) {
        // Unlinked first, because the erase still needs the entry and its key.
        layout_registry::erase(&signature->layouts, e, e->key);
        cgs_vf::release(e->vertex_format);
        e->device_layout.release();
        free(e);
    }
    lock.unlock();
}

}  // namespace gs
}  // namespace qel
