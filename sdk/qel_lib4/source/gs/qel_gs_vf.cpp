// Shared vertex formats: one reference-counted object per distinct element list, with the
// per-stream strides and FVF words derived from it.
#include <cstring>

#include "gs/qel_gs_vertex.h"
#include "mm/qel_mm.h"
#include "qel_gs_internal.h"
#include "sl/qel_sl.h"

namespace qel {

namespace {

using vf_registry = gs::registry<cgs_vf, const gs_vtx_element_t*,
                                 t_avl_tree_linker<cgs_vf, const gs_vtx_element_t*, offsetof(cgs_vf, link)>>;

// Descriptors and component descriptions (count << 4 | type) of the format codes 0-9.
constexpr uint32_t kDescriptor[10] = {0x811093A9, 0x81208790, 0x80308286, 0x81408082, 0x811090A2,
                                      0x8120848A, 0x8110CD9C, 0x81100D9E, 0x81110D9F, 0x81104DA0};
constexpr uint8_t kComponents[10] = {0x10, 0x20, 0x30, 0x40, 0x21, 0x41, 0x43, 0x42, 0x43, 0x43};

rwspinlock_t& registry_lock(gs::shared_state* s) { return s->vertex_format_lock.lock; }

}  // namespace

// Zeroing the block first leaves every pointer null, so destroy() can run on a format whose
// initialize() stopped early. The count starts at 1, and that reference belongs to whoever asked
// for the format.
cgs_vf* cgs_vf::construct(void* memory)
{
    std::memset(memory, 0, sizeof(cgs_vf));
    auto* f = static_cast<cgs_vf*>(memory);
    f->ref_count = 1;
    return f;
}

// Reads all gs::kMaxElements entries of the list, so the caller's array must be that long, with
// unused entries zero. The format keeps its own copy, which is also its registry key. The caller
// holds the registry lock for writing, since the last step inserts into the tree.
HRESULT cgs_vf::initialize(const gs_vtx_element_t* list)
{
    gs::shared_state* s = gs::current_state();
    auto* copy = static_cast<gs_vtx_element_t*>(gs::alloc(sizeof(gs_vtx_element_t) * gs::kMaxElements));
    if (!copy) return E_FAIL;
    std::memcpy(copy, list, sizeof(gs_vtx_element_t) * gs::kMaxElements);
    elements = copy;

    uint64_t words[16] = {};
    uint32_t stride[16] = {}, attributes[16] = {}, attribute_mask[16] = {};
    uint32_t highest = 0, count = 0;
    bool any = false;
    for (uint32_t i = 0; i < gs::kMaxElements; ++i) {
        const gs_vtx_element_t e = copy[i];
        if (!e) continue;
        const uint32_t code = (e >> 7) & 15;
        if (code >= 10) return E_INVALIDARG;  // codes 10-15 name no format
        const uint32_t stream = (e >> 19) & 15;
        // The size field holds bytes minus one: a field of 11 adds 12 bytes to the stride of the
        // element's stream.
        stride[stream] += ((e >> 14) & 31) + 1;
        if (stride[stream] > 255) return E_INVALIDARG;  // a stride is kept in one byte
        ++count;
        if (!any || stream > highest) highest = stream;
        any = true;
        const uint32_t semantic = e & 0x7F;
        // An element with semantic 0 still counts towards the stride, the element count and the
        // highest stream, but it puts nothing into the stream's word.
        if (!semantic) continue;
        const uint32_t k = semantic - 1;
        const uint64_t n = kComponents[code] >> 4, type = kComponents[code] & 15;
        uint64_t& w = words[stream];
        // The first 24 semantics form six groups of four: k / 4 picks the group's bits and k & 3
        // goes to bits 19-20. Semantic 6 gives k = 5, so group 1 with index 1.
        if (k < 24) {
            w |= uint64_t(k & 3) << 19;
            switch (k / 4) {
            case 0: w |= n | (type & 1) << 3; break;
            case 1: w |= ((type & 3) << 3 | n) << 4; break;
            case 2: w |= 1u << 9; break;
            case 3: w |= 1u << 10 | type << 11; break;
            case 4: w |= 1u << 13 | type << 14; break;
            default: w |= 1u << 16 | type << 17; break;
            }
        } else if (k < 32) {
            // These eight semantics form pairs. Bits 1-2 of k become the index at bits 19-20, and
            // the parity of the semantic picks one of two fields. Semantic 27 gives k = 26, index
            // 1 and, being odd, the field at bit 21.
            w |= uint64_t(k & 6) << 18;
            if (semantic & 1) w |= 1u << 21 | type << 22;
            else w |= 1u << 24 | type << 25;
        } else {
            const uint32_t j = k & 7;
            ++attributes[stream];
            attribute_mask[stream] |= 1u << j;
            // Each attribute owns four bits from bit 32 up: component count minus two, then type.
            // Three components of type 0 at j = 2 write 1 at bit 40. A single component wraps to
            // 3. Two components of type 0 encode as 0, the one case that does not need bit 27.
            w |= (((n - 2) & 3) | (type & 3) << 2) << (32 + 4 * j);
            if (!(n == 2 && type == 0)) w |= 1u << 27;
            w |= uint64_t(k & 24) << 16;
        }
    }
    hash = ~mm::crc32c(0xFFFFFFFFu, copy, sizeof(gs_vtx_element_t) * gs::kMaxElements);
    for (uint32_t st = 0; st < 16; ++st) {
        if (!stride[st]) continue;
        strides[st] = uint8_t(stride[st]);
        words[st] |= uint64_t(attributes[st] & 15) << 28;
        // Unused attribute slots below the highest used one are filled with 15, so that they
        // differ from the valid encoding 0. With mask 101 (binary), top is 2 and slot 1 gets 15 at
        // bit 36. The test for zero is required because __builtin_clz is undefined there.
        if (attribute_mask[st]) {
            const uint32_t top = 31 - uint32_t(__builtin_clz(attribute_mask[st]));
            for (uint32_t j = 0; j < top; ++j) {
                if (attribute_mask[st] & (1u << j)) continue;
                words[st] |= uint64_t(15) << (32 + 4 * j) | 1u << 27;
            }
        }
    }
    // Gaps count too: a list using only stream 3 has four streams. An empty list has none.
    const uint32_t streams = any ? highest + 1 : 0;
    // Up to two words live inside the object; beyond that a block of 16 is allocated. destroy()
    // tells the two apart by comparing stream_words with inline_words.
    uint64_t* target = inline_words;
    if (streams > 2) {
        target = static_cast<uint64_t*>(gs::alloc(sizeof(uint64_t) * 16));
        if (!target) return E_FAIL;
    }
    std::memcpy(target, words, sizeof(uint64_t) * (streams > 2 ? 16 : 2));
    element_count = count;
    stream_count = streams;
    stream_words = target;
    // Inserting comes last, so a lookup can find only complete formats.
    vf_registry::insert(&s->shader_trees[gs::TREE_VF], this, elements);
    return S_OK;
}

void cgs_vf::destroy()
{
    gs::shared_state* s = gs::current_state();
    if (elements) {
        // A format that failed in initialize() was never inserted, hence the lookup before the
        // erase. The erase needs the element list as its key and so must come before the list is
        // freed.
        if (vf_registry::find(s->shader_trees[gs::TREE_VF], elements) == this)
            vf_registry::erase(&s->shader_trees[gs::TREE_VF], this, elements);
        gs::free(elements);
        elements = nullptr;
    }
    if (stream_words && stream_words != inline_words) gs::free(stream_words);
    gs::free(this);
}

int32_t cgs_vf::add_ref(cgs_vf* format) { return gs::count_add(&format->ref_count); }

// Holding the read lock keeps this increment from overlapping release(), which drops the count and
// destroys under the write lock.
int32_t cgs_vf::add_ref_shared(cgs_vf* format)
{
    rwspinlock_t& lock = registry_lock(gs::current_state());
    lock.lock_read();
    const int32_t n = gs::count_add(&format->ref_count);
    lock.unlock_read();
    return n;
}

// The caller must hold the registry lock for writing, because the last drop removes the format
// from the tree.
int32_t cgs_vf::release_nolock(cgs_vf* format)
{
    const int32_t n = gs::count_drop(&format->ref_count);
    if (n == 0) format->destroy();
    return n;
}

int32_t cgs_vf::release(cgs_vf* format)
{
    rwspinlock_t& lock = registry_lock(gs::current_state());
    lock.lock();
    // The drop happens inside the lock, so no lookup can pick up a format whose count has just
    // reached zero.
    const int32_t n = release_nolock(format);
    lock.unlock();
    return n;
}

// Returns 0 with the first element whose semantic matches the input's low byte, or 1 with a
// substitute description.
int32_t cgs_vf::get_input_element(const cgs_vf* format, gs_input_element_desc_t* out, const gs_signature_element_t* input)
{
    const uint32_t id = *input & 0xFF;
    for (uint32_t i = 0; i < gs::kMaxElements; ++i) {
        const gs_vtx_element_t e = format->elements[i];
        if (!e || (e & 0x7F) != id) continue;
        out->name = gs::semantic_name(id);
        out->format = kDescriptor[(e >> 7) & 15];  // codes checked when the format was made
        out->offset = uint8_t(e >> 24);
        out->slot = uint8_t((e >> 19) & 15);
        out->step_rate = uint8_t((e >> 23) & 1);
        return 0;
    }
    const char* name = id == 0 ? gs::semantic_name_table[0] : gs::semantic_name(id);
    // The warning is printed only if the two four-bit masks at bits 24 and 28 share a bit;
    // otherwise the substitute is used silently.
    if ((*input >> 24) & (*input >> 28) & 15)
        sl::print(QEL_SL_TAG "%s() warning no input element semantics ='%s'\n", "qel::cgs_vf::get_input_element", name);
    out->name = name;
    out->format = kDescriptor[6];
    out->slot = 0;
    out->step_rate = 0;
    return 1;
}

namespace gs {

// The returned format carries one reference for the caller, whether found or new.
cgs_vf* vf_find_or_create(const gs_vtx_element_t* elements)
{
    shared_state* s = current_state();
    if (!s || !elements) return nullptr;
    rwspinlock_t& lock = registry_lock(s);
    lock.lock_read();
    cgs_vf* f = vf_registry::find(s->shader_trees[TREE_VF], elements);
    if (f) count_add(&f->ref_count);
    lock.unlock_read();
    if (f) return f;

    lock.lock();
    // Another thread may have inserted the same list between the two locks, so the search is
    // repeated before creating.
    f = vf_registry::find(s->shader_trees[TREE_VF], elements);
    if (f) {
        count_add(&f->ref_count);
    } else if (void* memory = alloc(sizeof(cgs_vf))) {
        f = cgs_vf::construct(memory);
        if (f->initialize(elements) < 0) {
            count_drop(&f->ref_count);
            // destroy() is called directly because release() would take the lock already held
            // here.
            f->destroy();
            f = nullptr;
        }
    }
    lock.unlock();
    return f;
}

cgs_vf* vf_create(const gs_vtx_element_t* elements) { return vf_find_or_create(elements); }

cgs_vf* vf_create_from_fvf(uint64_t fvf)
{
    gs_vtx_element_t elements[kMaxElements];
    if (!fvf_to_elements(elements, fvf)) return nullptr;
    return vf_find_or_create(elements);
}

cgs_vf* vf_create_from_fvf_streams(const uint64_t* words, uint32_t count)
{
    // The extra entry stays zero, so the list is terminated even when all kMaxStreams words are
    // used. Copying stops at the first zero word.
    uint64_t list[kMaxStreams + 1] = {};
    for (uint32_t i = 0; i < count && i < kMaxStreams && words[i]; ++i) list[i] = words[i];
    gs_vtx_element_t elements[kMaxElements];
    if (!fvf_array_to_elements(elements, list, 0)) return nullptr;
    return vf_find_or_create(elements);
}

cgs_vf* vf_create_from_fvf_string(const char* format)
{
    gs_vtx_element_t elements[kMaxElements];
    if (!fvf_string_to_elements(elements, format)) {
        // This one string is accepted although the parser refuses it, and stands for a format
        // without elements.
        if (!format || std::strcmp(format, "GSP0VTX0") != 0) return nullptr;
        std::memset(elements, 0, sizeof elements);
    }
    return vf_find_or_create(elements);
}

cgs_vf* vf_create_from_signature(const gs_signature_element_t* inputs)
{
    gs_vtx_element_t elements[kMaxElements] = {};
    uint32_t offset = 0, n = 0;
    for (uint32_t i = 0; i < kMaxElements; ++i) {
        const uint32_t input = inputs[i];
        if (!(input & 0xFF)) continue;
        const uint32_t mask = (input >> 24) & 15;
        // The highest mask bit sets the width, so gaps are included: mask 0101 (binary) gives
        // three components. An empty mask counts as four.
        const uint32_t components = mask ? 32 - uint32_t(__builtin_clz(mask)) : 4;
        const uint32_t size = 4 * components;
        // Elements are packed into stream 0 in input order, with offsets stored in units of four
        // bytes. After a three-component input, the next element starts at byte 12 and stores 3. A
        // total above 255 bytes is refused by initialize().
        elements[n++] = (input & 0x7F) | (components - 1) << 7 | 2u << 11 | (size - 1) << 14 | (offset / 4) << 24;
        offset += size;
    }
    return vf_find_or_create(elements);
}

}  // namespace gs
}  // namespace qel
