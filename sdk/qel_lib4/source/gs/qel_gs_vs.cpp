// Vertex and pixel shaders: shared records made from "GSVS" and "GSPS" containers, found
// again by their identifiers and addressed by a 16-bit lane of the program handle word.
#include <cstring>
#include <new>

#include "gs/qel_gs_shader.h"
#include "qel_gs_internal.h"
#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl.h"

namespace qel {

namespace {

constexpr const char* kVsPath = "sdk/qel_lib4/source/gs/qel_gs_vs";
constexpr const char* kPsPath = "sdk/qel_lib4/source/gs/qel_gs_ps";
constexpr const char* kStaticVectorPath = "sdk/qel_lib4/include/sl/template/implement/qel_template_implement_container_static_vector";

using vs_registry = gs::registry<cgs_vs, csl_uuid, t_avl_tree_linker<cgs_vs, csl_uuid, offsetof(cgs_vs, link)>>;
using ps_registry = gs::registry<cgs_ps, csl_uuid, t_avl_tree_linker<cgs_ps, csl_uuid, offsetof(cgs_ps, link)>>;

csl_uuid id_of(const gs_shader_header_t* h)
{
    csl_uuid id;
    std::memcpy(id.bytes, h->id, 16);
    return id;
}

// The signature block and the format string of a vertex container; the string is read
// within its 128 bytes, terminated or not.
void read_vertex_blocks(const void* container, gs_signature_element_t (&signature)[32], char (&format)[129])
{
    const auto* c = static_cast<const uint8_t*>(container);
    std::memcpy(signature, c + offsetof(gs_vs_header_t, signature), sizeof signature);
    std::memcpy(format, c + offsetof(gs_vs_header_t, vertex_format), 128);
    format[128] = 0;
}

// The offset is used unchecked, so the header must first have passed shader_container_check().
const uint8_t* code_of(const void* container, const gs_shader_header_t* h)
{
    return static_cast<const uint8_t*>(container) + h->code_offset;
}

// Semantic ids of a byte code's outputs (or inputs), through the reflection interface.
void reflect_semantics(const void* code, uint32_t size, bool inputs, t_static_vector<uint8_t, 16>* out)
{
    // A failed reflection leaves the list as it was passed in; the function reports no error to
    // its caller.
    void* r = nullptr;
    if (D3DReflect(code, size, IID_ID3D11ShaderReflection, &r) < 0 || !r) return;
    auto* reflection = static_cast<ID3D11ShaderReflection*>(r);
    D3D11_SHADER_DESC desc{};
    if (reflection->GetDesc(&desc) >= 0) {
        const UINT n = inputs ? desc.InputParameters : desc.OutputParameters;
        for (UINT i = 0; i < n; ++i) {
            D3D11_SIGNATURE_PARAMETER_DESC p{};
            const HRESULT hr = inputs ? reflection->GetInputParameterDesc(i, &p) : reflection->GetOutputParameterDesc(i, &p);
            if (hr < 0) continue;
            // An id of 0 means the semantic name is not known, and the parameter is left out of
            // the list.
            const uint32_t id = gs::find_semantic(p.SemanticName, p.SemanticIndex);
            if (!id) continue;
            if (out->size() == 16) {
                // The list keeps 16 ids; a further one is reported and not stored.
                sl::print(QEL_SL_TAG "%s failed arrays = %d index = %d\n", "qel::t_static_vector<unsigned char,16>::set",
                          16, int(out->size()));
                sl::check_failed(sl::check_kind::NRETAIL_BREAK, kStaticVectorPath, 34);
                continue;
            }
            out->emplace_back(uint8_t(id));
        }
    }
    // Release() returns the remaining count, so the loop ends once the reflection object has no
    // references left.
    while (reflection->Release() != 0) {
    }
}

// Order matters: the same ids in a different sequence do not match.
bool same_semantics(const t_static_vector<uint8_t, 16>& a, const t_static_vector<uint8_t, 16>& b)
{
    if (a.size() != b.size()) return false;
    for (uint32_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

const gs_shader_header_t* checked(const void* container, uint64_t size, uint32_t magic, const char* reader,
                                  gs_shader_header_t* copy)
{
    // The returned pointer refers to the caller's copy, not to the container, so it is valid only
    // as long as that copy. Versions above kShaderVersion pass.
    if (!shader_container_check(container, size, magic, copy)) return nullptr;
    const gs_shader_header_t* h = copy;
    if (h->version < kShaderVersion) {
        sl::print(QEL_SL_TAG "%s() version error %08x\n", reader, h->version);
        return nullptr;
    }
    return h;
}

}  // namespace

bool shader_container_check(const void* container, uint64_t size, uint32_t magic, gs_shader_header_t* h)
{
    // The magic and the header are copied out rather than read through a cast pointer, so the
    // container may have any alignment. The header copy is meaningful only when the result is
    // true.
    uint32_t m = 0;
    if (!container || size < 4) return false;
    std::memcpy(&m, container, 4);
    // A vertex container has the longer header, with signature and format string, so the minimum
    // size depends on the magic asked for. This must hold before read_vertex_blocks() may touch
    // those blocks.
    const uint64_t header = magic == kMagicVs ? sizeof(gs_vs_header_t) : sizeof(gs_shader_header_t);
    if (m != magic || size < header) return false;
    std::memcpy(static_cast<void*>(h), container, sizeof *h);
    // The code must begin after the header and end within the container. The sum is made in 64
    // bits so it cannot wrap: offset 0xFFFFFFF0 with size 0x20 gives 0x100000010, not 0x10.
    return h->code_offset >= header && uint64_t(h->code_offset) + h->code_size <= size;
}

// ---- vertex shaders ----

uint32_t cgs_vs::create(const void* container, uint64_t size, const char* name)
{
    // The public path arrives here through create_locked(), which holds the shader registry lock
    // across the search, the creation and the insertion.
    gs::shared_state* s = gs::current_state();
    gs_shader_header_t copy;
    const gs_shader_header_t* h = s ? checked(container, size, kMagicVs, "qel::cgs_vs::create", &copy) : nullptr;
    if (!h) return 0;
    // A container whose identifier is already registered yields the existing handle with one more
    // reference, so every successful create needs its own release. A differing checksum is
    // reported, but the registered shader is still the one returned.
    if (cgs_vs* found = vs_registry::find(s->shader_trees[gs::TREE_VS], id_of(h))) {
        if (found->code_crc != h->code_crc) sl::check_failed(sl::check_kind::ASSERT, kVsPath, 47);
        add_ref(found);
        return found->handle;
    }
    void* memory = gs::alloc(sizeof(cgs_vs));
    if (!memory) return 0;
    // Value-initialisation leaves the members empty, which release() relies on when initialize()
    // stops halfway.
    auto* shader = new (memory) cgs_vs{};
    shader->ref_count = 1;
    shader->serial = ++s->vertex_shader_serial;
    const uint32_t handle = initialize(shader, container, size, name);
    // The failed shader has handle 0, so release() frees only the parts that were already attached
    // and leaves the table and the tree alone.
    if (!handle) release(shader);
    return handle;
}

uint32_t cgs_vs::initialize(cgs_vs* shader, const void* container, uint64_t size, const char* name)
{
    gs::shared_state* s = gs::current_state();
    gs_shader_header_t copy;
    // The container is checked again because this function takes the raw bytes and makes its own
    // header copy.
    if (!shader_container_check(container, size, kMagicVs, &copy)) return 0;
    const gs_shader_header_t* h = &copy;
    // The limit of 0xFFFF keeps the handle within its 16-bit lane. Zero means that no slot was
    // obtained.
    const uint32_t handle = gs::table_take(&s->handle_tables[gs::TABLE_VS], shader, 0xFFFF);
    if (!handle) return 0;
    shader->handle = handle;
    shader->flags = h->flags;
    shader->id = id_of(h);
    shader->code_crc = h->code_crc;
    gs_signature_element_t signature[32];
    char format[129];
    read_vertex_blocks(container, signature, format);

    // Undoes only the device object and the table slot. The format, signature and sampler block
    // stay attached for release() to drop. Clearing the handle tells release() that the slot is
    // already returned.
    auto fail = [&]() -> uint32_t {
        shader->object.reset();
        gs::table_give_back(&s->handle_tables[gs::TABLE_VS], handle, shader);
        shader->handle = 0;
        return 0;
    };
    // A shader without its format, signature or layout fails instead of keeping a null.
    shader->vertex_format = format[0] ? gs::vf_create_from_fvf_string(format) : gs::vf_create_from_signature(signature);
    if (!shader->vertex_format) {
        sl::check_failed(sl::check_kind::ASSERT, kVsPath, 160);
        return fail();
    }
    shader->signature = gs::signature_get(signature);
    if (!shader->signature) {
        sl::check_failed(sl::check_kind::ASSERT, kVsPath, 162);
        return fail();
    }
    // Bits 32-35 of the flags hold the sampler count, at most 15. Flags of 0x300000000 mean three
    // samplers and a 12-byte copy.
    const uint32_t samplers = uint32_t(h->flags >> 32) & 15;
    if (samplers) {
        shader->samplers = static_cast<uint32_t*>(gs::alloc(4 * samplers));
        if (!shader->samplers) return fail();
        std::memcpy(shader->samplers, h->samplers, 4 * samplers);
    }
    const HRESULT r = shader->object.create(code_of(container, h), h->code_size, 0);
    if (r < 0) {
        sl::print(QEL_SL_TAG "%s() '%s' create failed = %08x \n", "qel::cgs_vs::initialize", name ? name : "(nullptr)",
                  uint32_t(r));
        return fail();
    }
    // Only a shader with a format string gets its input layout here; one whose format came from
    // the signature leaves initialize() without a layout.
    if (format[0]) {
        // The signature hash fills the upper half of the key and the format's id the lower: hash
        // 0xAB with id 0x12 gives 0xAB00000012.
        const uint64_t key = shader->vertex_format->id() | uint64_t(shader->signature->hash) << 32;
        cgs_input_layout* layout = gs::input_layout_get(key, shader->vertex_format, shader);
        if (!layout) {
            sl::check_failed(sl::check_kind::ASSERT, kVsPath, 192);
            return fail();
        }
        shader->input_layout = layout;
        shader->input_layout_key = key;
    }
    // The output ids are kept so that dbg_reload() can compare replacement code against them.
    reflect_semantics(code_of(container, h), h->code_size, false, &shader->output_semantics);
    gs::shader_set_name(shader->object.shader, shader->name, name);
    // Registration follows the last step that can fail, so the failure path never has to remove a
    // tree entry.
    vs_registry::insert(&s->shader_trees[gs::TREE_VS], shader, shader->id);
    return handle;
}

int32_t cgs_vs::add_ref(cgs_vs* shader) { return gs::count_add(&shader->ref_count); }

// Returns the references left. Run it under the shader registry lock, as vs_release() does. The
// last release also takes the vertex format lock inside cgs_vf::release(), so code holding that
// lock must not wait for the shader lock.
int32_t cgs_vs::release(cgs_vs* shader)
{
    const int32_t n = gs::count_drop(&shader->ref_count);
    if (n) return n;
    gs::shared_state* s = gs::current_state();
    // Either pointer may still be null when this cleans up after a failed initialize().
    if (shader->vertex_format) cgs_vf::release(shader->vertex_format);
    if (shader->signature) shader->signature->release();
    gs::free(shader->samplers);
    // A non-zero handle means that initialize() completed, so the slot and the tree entry both
    // exist. They are removed while the record is intact, because the erase reads its identifier.
    if (shader->handle) {
        shader->object.reset();
        gs::table_give_back(&s->handle_tables[gs::TABLE_VS], shader->handle, shader);
        vs_registry::erase(&s->shader_trees[gs::TREE_VS], shader, shader->id);
    }
    // The record was built by placement new in memory from gs::alloc, so destruction and freeing
    // are separate steps.
    shader->~cgs_vs();
    gs::free(shader);
    return 0;
}

void cgs_vs::set_name(cgs_vs* shader, const char* name) { gs::shader_set_name(shader->object.shader, shader->name, name); }

// Replaces the code behind an existing handle. Format, signature and input layout stay in place,
// so the new container must agree with them. The identifier is not changed either, as the tree is
// keyed by it.
HRESULT cgs_vs::dbg_reload(cgs_vs* shader, const void* container, uint64_t size)
{
    gs_shader_header_t copy;
    if (!shader_container_check(container, size, kMagicVs, &copy)) return E_FAIL;
    const gs_shader_header_t* h = &copy;
    gs_signature_element_t signature[32];
    char format[129];
    read_vertex_blocks(container, signature, format);
    // All 32 signature entries must match byte for byte, unused ones included.
    if (std::memcmp(signature, shader->signature->elements, sizeof signature) != 0) return E_FAIL;
    cgs_vf* f = format[0] ? gs::vf_create_from_fvf_string(format) : gs::vf_create_from_signature(signature);
    if (!f) {
        sl::check_failed(sl::check_kind::ASSERT, kVsPath, 254);
        return E_FAIL;
    }
    // The new reference is needed only for the comparison. Equal element lists share one object,
    // so comparing pointers is enough. The shader's own reference keeps its format alive, and f is
    // not dereferenced after this release.
    cgs_vf::release(f);
    if (f != shader->vertex_format) return E_FAIL;
    t_static_vector<uint8_t, 16> outputs;
    reflect_semantics(code_of(container, h), h->code_size, false, &outputs);
    if (!same_semantics(outputs, shader->output_semantics)) {
        sl::print(QEL_SL_TAG "cgs_vs::dbg_reload() signature error.\n");
        return E_FAIL;
    }
    // Changes to the shader start here; a container refused by the checks above leaves it
    // untouched.
    shader->flags = h->flags;
    const uint32_t samplers = uint32_t(h->flags >> 32) & 15;
    gs::free(shader->samplers);
    shader->samplers = nullptr;
    if (samplers) {
        shader->samplers = static_cast<uint32_t*>(gs::alloc(4 * samplers));
        if (shader->samplers) std::memcpy(shader->samplers, h->samplers, 4 * samplers);
    }
    shader->object.reset();
    return shader->object.create(code_of(container, h), h->code_size, 0);
}

// ---- pixel shaders ----

uint32_t cgs_ps::create(const void* container, uint64_t size, const char* name)
{
    // Follows the same steps as cgs_vs::create(), including the need for the shader registry lock
    // and the extra reference on a shader already registered.
    gs::shared_state* s = gs::current_state();
    gs_shader_header_t copy;
    const gs_shader_header_t* h = s ? checked(container, size, kMagicPs, "qel::cgs_ps::create", &copy) : nullptr;
    if (!h) return 0;
    if (cgs_ps* found = ps_registry::find(s->shader_trees[gs::TREE_PS], id_of(h))) {
        // A checksum mismatch is only reported; the registered shader is still returned.
        if (found->code_crc != h->code_crc) sl::check_failed(sl::check_kind::ASSERT, kPsPath, 46);
        add_ref(found);
        return found->handle;
    }
    void* memory = gs::alloc(sizeof(cgs_ps));
    if (!memory) return 0;
    auto* shader = new (memory) cgs_ps{};
    shader->ref_count = 1;
    const uint32_t handle = initialize(shader, container, size, name);
    // As the handle is 0 at this point, release() just destroys and frees the record.
    if (!handle) release(shader);
    return handle;
}

uint32_t cgs_ps::initialize(cgs_ps* shader, const void* container, uint64_t size, const char* name)
{
    gs::shared_state* s = gs::current_state();
    gs_shader_header_t copy;
    if (!shader_container_check(container, size, kMagicPs, &copy)) return 0;
    const gs_shader_header_t* h = &copy;
    const uint32_t slot_handle = gs::table_take(&s->handle_tables[gs::TABLE_PS], shader, 0xFFFF);
    if (!slot_handle) return 0;
    // The pixel shader's slot number sits in the upper lane: slot 5 becomes handle 0x50000. The
    // table functions take the unshifted number, so it must be shifted back before use there.
    shader->handle = slot_handle << 16;
    shader->flags = h->flags;
    shader->id = id_of(h);
    shader->code_crc = h->code_crc;
    const uint32_t samplers = uint32_t(h->flags >> 32) & 15;
    // The sampler words live in the record itself, so there is no block to allocate or free. A
    // count of zero copies nothing.
    std::memcpy(shader->samplers, h->samplers, 4 * samplers);
    const HRESULT r = shader->object.create(code_of(container, h), h->code_size, 0);
    if (r < 0) {
        sl::print(QEL_SL_TAG "%s() '%s' create failed = %08x \n", "qel::cgs_ps::initialize", name ? name : "(nullptr)",
                  uint32_t(r));
        // The slot goes back under its unshifted number, and the cleared handle keeps release()
        // from returning it twice.
        gs::table_give_back(&s->handle_tables[gs::TABLE_PS], slot_handle, shader);
        shader->handle = 0;
        return 0;
    }
    reflect_semantics(code_of(container, h), h->code_size, true, &shader->input_semantics);
    // A semantic id of 1 is dropped when it is the last input; elsewhere in the list it stays.
    // dbg_reload() applies the same rule, otherwise the two lists could not be compared.
    if (shader->input_semantics.size() && shader->input_semantics[shader->input_semantics.size() - 1] == 1)
        shader->input_semantics.pop_back();
    gs::shader_set_name(shader->object.shader, shader->name, name);
    ps_registry::insert(&s->shader_trees[gs::TREE_PS], shader, shader->id);
    return shader->handle;
}

int32_t cgs_ps::add_ref(cgs_ps* shader) { return gs::count_add(&shader->ref_count); }

// Needs the shader registry lock, as ps_release() provides, since the last release edits the
// handle table and the tree.
int32_t cgs_ps::release(cgs_ps* shader)
{
    const int32_t n = gs::count_drop(&shader->ref_count);
    if (n) return n;
    gs::shared_state* s = gs::current_state();
    if (shader->handle) {
        shader->object.reset();
        // The shift turns the handle back into the slot number that table_take() gave out.
        gs::table_give_back(&s->handle_tables[gs::TABLE_PS], shader->handle >> 16, shader);
        ps_registry::erase(&s->shader_trees[gs::TREE_PS], shader, shader->id);
    }
    shader->~cgs_ps();
    gs::free(shader);
    return 0;
}

void cgs_ps::set_name(cgs_ps* shader, const char* name) { gs::shader_set_name(shader->object.shader, shader->name, name); }

// Swaps the code under an unchanged handle and identifier. The only interface check is on the
// input semantics, since a pixel shader record holds no vertex format or signature.
HRESULT cgs_ps::dbg_reload(cgs_ps* shader, const void* container, uint64_t size)
{
    gs_shader_header_t copy;
    if (!shader_container_check(container, size, kMagicPs, &copy)) return E_FAIL;
    const gs_shader_header_t* h = &copy;
    t_static_vector<uint8_t, 16> inputs;
    reflect_semantics(code_of(container, h), h->code_size, true, &inputs);
    if (inputs.size() && inputs[inputs.size() - 1] == 1) inputs.pop_back();
    // Returning here leaves the shader unchanged, as nothing has been written to it yet.
    if (!same_semantics(inputs, shader->input_semantics)) {
        sl::print(QEL_SL_TAG "cgs_ps::dbg_reload() signature error.\n");
        return E_FAIL;
    }
    shader->flags = h->flags;
    // Clearing first keeps old entries from surviving a smaller count: going from four samplers to
    // two leaves entries 2 and 3 zero.
    std::memset(shader->samplers, 0, sizeof shader->samplers);
    std::memcpy(shader->samplers, h->samplers, 4 * (uint32_t(h->flags >> 32) & 15));
    shader->object.reset();
    return shader->object.create(code_of(container, h), h->code_size, 0);
}

// ---- public operations ----

namespace gs {

namespace {

template <class R>
R* record(shared_state* s, uint32_t table, uint32_t lane)
{
    // The table stores untyped pointers, so R must be the record type that belongs to the table
    // index; nothing checks it.
    return static_cast<R*>(table_get(&s->handle_tables[table], lane));
}

// Loads a whole file for a reader; null when it cannot be had.
csl_buffer* load(const char* path, uint32_t flags, isl_allocator* allocator)
{
    return sl::buffer_load(path, flags, allocator);
}

}  // namespace

// Takes no lock and adds no reference, so the pointer is good only while the caller keeps the
// shader alive by other means.
cgs_vs* vs_get(uint64_t handle)
{
    shared_state* s = current_state();
    return s ? record<cgs_vs>(s, TABLE_VS, uint32_t(handle & 0xFFFF)) : nullptr;
}

// Like vs_get(), this lends the record without a reference, but reads the upper lane of the
// handle.
cgs_ps* ps_get(uint64_t handle)
{
    shared_state* s = current_state();
    return s ? record<cgs_ps>(s, TABLE_PS, uint32_t(handle >> 16) & 0xFFFF) : nullptr;
}

namespace {

// Runs `op` under the shader registry lock on the record of a handle's lane in a table;
// `none` when the lane names no shader.
template <class T, class R, class Op>
R on_shader(R none, uint32_t table, uint32_t lane, Op op)
{
    shared_state* s = current_state();
    if (!s) return none;
    // The lock covers both the lookup and the operation, so no release through these functions can
    // free the record in between. The operation must not take this lock again through another
    // public call.
    shader_lock_guard lock(s);
    T* r = record<T>(s, table, lane);
    return r ? op(r) : none;
}

// One word can carry both shaders: 0x00050003 names vertex slot 3 and pixel slot 5. Each lane
// function ignores the other half, so the calls below accept a combined word.
uint32_t vs_lane(uint64_t handle) { return uint32_t(handle & 0xFFFF); }
uint32_t ps_lane(uint64_t handle) { return uint32_t(handle >> 16) & 0xFFFF; }

template <class T>
uint32_t create_locked(const void* container, uint64_t size, const char* name)
{
    shared_state* s = current_state();
    if (!s) return 0;
    // Held from the search to the insertion, so two threads creating the same identifier end up
    // with one shared record.
    shader_lock_guard lock(s);
    return T::create(container, size, name);
}

}  // namespace

uint32_t vs_create(const void* container, uint64_t size, const char* name) { return create_locked<cgs_vs>(container, size, name); }
uint32_t ps_create(const void* container, uint64_t size, const char* name) { return create_locked<cgs_ps>(container, size, name); }
int32_t vs_add_ref(uint64_t handle) { return on_shader<cgs_vs>(0, TABLE_VS, vs_lane(handle), cgs_vs::add_ref); }
// The result is the remaining count. Zero is also the answer when the lane names no shader, so it
// does not prove that a shader was destroyed.
int32_t vs_release(uint64_t handle) { return on_shader<cgs_vs>(0, TABLE_VS, vs_lane(handle), cgs_vs::release); }
int32_t ps_add_ref(uint64_t handle) { return on_shader<cgs_ps>(0, TABLE_PS, ps_lane(handle), cgs_ps::add_ref); }
int32_t ps_release(uint64_t handle) { return on_shader<cgs_ps>(0, TABLE_PS, ps_lane(handle), cgs_ps::release); }

// Returns E_FAIL when the lane names no shader, just as for a container that does not fit.
HRESULT dbg_vs_reload(uint64_t handle, const void* container, uint64_t size)
{
    return on_shader<cgs_vs>(E_FAIL, TABLE_VS, vs_lane(handle),
                             [&](cgs_vs* r) { return cgs_vs::dbg_reload(r, container, size); });
}

HRESULT dbg_ps_reload(uint64_t handle, const void* container, uint64_t size)
{
    return on_shader<cgs_ps>(E_FAIL, TABLE_PS, ps_lane(handle),
                             [&](cgs_ps* r) { return cgs_ps::dbg_reload(r, container, size); });
}

namespace {

// Loads a file and makes a shader of kind T from it, named by the file's title.
template <class T>
uint32_t create_from_file(const char* path, bool resource_allocator)
{
    shared_state* s = current_state();
    if (!s || !path) return 0;
    // The resource allocator is used only if asked for and present; otherwise the active one
    // serves.
    isl_allocator* a = resource_allocator && s->resource_allocator ? s->resource_allocator : s->active_allocator;
    csl_buffer* b = load(path, 0x90000010, a);
    if (!b) return 0;
    char name[64];
    file_title(name, path);
    // The file is read before the lock is taken, so a slow load does not hold up other shader
    // calls. The buffer is released whether or not creation succeeds.
    const uint32_t handle = create_locked<T>(b->data, b->size, name);
    sl::buffer_release(b);
    return handle;
}

}  // namespace

// Vertex shader files load through the active allocator, while pixel shader files prefer the
// resource allocator.
uint32_t vs_create_from_file(const char* path) { return create_from_file<cgs_vs>(path, false); }
uint32_t ps_create_from_file(const char* path) { return create_from_file<cgs_ps>(path, true); }

namespace {

HRESULT reload_from_file(const char* what, uint64_t handle, const char* path, isl_allocator* allocator,
                         HRESULT (*reload)(uint64_t, const void*, uint64_t))
{
    // The result starts as E_FAIL, so a missing state, path or file ends in the failure message
    // without calling the reload function.
    shared_state* s = current_state();
    HRESULT r = E_FAIL;
    if (s && path) {
        // The caller's allocator comes first, then the resource allocator, then the active one.
        isl_allocator* a = allocator ? allocator : (s->resource_allocator ? s->resource_allocator : s->active_allocator);
        if (csl_buffer* b = load(path, 0x94000010, a)) {
            // The reload function takes the shader lock itself, so it must not be held here.
            r = reload(handle, b->data, b->size);
            sl::buffer_release(b);
        }
    }
    if (r >= 0) sl::print_direct(QEL_SL_TAG "%s success. %x\n-->'%s'\n", what, uint32_t(handle), path ? path : "");
    else sl::print_direct(QEL_SL_TAG "%s failed. %x\n-->'%s'\n", what, uint32_t(handle), path ? path : "");
    return r;
}

}  // namespace

HRESULT dbg_vs_reload_from_file(uint64_t handle, const char* path, isl_allocator* allocator)
{
    return reload_from_file("gs::dbg_vs_reload_from_file", handle, path, allocator, dbg_vs_reload);
}

HRESULT dbg_ps_reload_from_file(uint64_t handle, const char* path, isl_allocator* allocator)
{
    return reload_from_file("gs::dbg_ps_reload_from_file", handle, path, allocator, dbg_ps_reload);
}

}  // namespace gs
namespace gs {

void shader_set_name(ID3D11DeviceChild* object, char (&record)[32], const char* name)
{
    // Returning this early also leaves the record's name field as it was.
    if (KOVRA_RETAIL) return;  // no debug names in the Retail configuration
    const char* n = name ? name : "<qel::shader>";
    // The device object receives the whole name, while the record keeps at most 31 characters: a
    // name of 40 is stored in full on the object and cut in the record. A null object still gets
    // its record filled.
    if (object) object->SetPrivateData(WKPDID_D3DDebugObjectName, UINT(std::strlen(n)), n);
    std::strncpy(record, n, 31);
    // strncpy writes no terminator when the name has 31 or more characters, so the last byte is
    // set by hand.
    record[31] = 0;
}

}  // namespace gs
}  // namespace qel
