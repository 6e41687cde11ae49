// Vertex layouts of the graphics library: flexible vertex format (FVF) words and strings,
// vertex element words, the semantic table, shared vertex-format objects, shader input
// signatures and the input layouts made for a pair of vertex format and signature.
//
// FVF word (one stream): bits 0-2 position kind (1 x .. 4 xyzw), 3 position in halves, 4-6
// blend weight count, 7-8 weight type, 9 blend indices, 10 normal with type 11-12, 13 tangent
// with 14-15, 16 binormal with 17-18, 19-20 semantic set, 21 diffuse with type 22-23, 24
// specular with 25-26, 27 per-slot texture-coordinate formats in bits 32-63 (a nibble per
// slot, 0xF empty), 28-31 texture-coordinate set count (0-8).
//
// Element word: bits 0-6 semantic id, 7-10 format code, 11-13 component type, 14-18 size - 1,
// 19-22 input stream, 23 per instance, 24-31 byte offset / 4.
#pragma once

#include <cstdint>

#include "gs/qel_gs_state.h"
#include "gs/vemo.h"
#include "sl/qel_sl_container.h"
#include "sl/qel_sl_lock.h"

namespace qel {

using gs_vtx_element_t = uint32_t;
// Signature element: byte 0 semantic id, byte 1 component type (bits 6-7), byte 2 input
// register, byte 3 component mask (low four bits) and mask of the components read (high four).
using gs_signature_element_t = uint32_t;

// One description of a device input layout, also what a vertex format answers for a shader
// input: semantic name, format word (bit 31 valid, bits 0-6 the DXGI format), byte offset / 4,
// input slot, per-instance step rate (0 per-vertex data).
struct gs_input_element_desc_t {
    const char* name;
    uint32_t format;
    uint8_t offset;
    uint8_t slot;
    uint8_t step_rate;
    uint8_t reserved;
};

class cgs_vs;
class cgs_vf;
struct gs_vs_object;
class cgs_signature;

namespace gs {

constexpr uint32_t kMaxElements = 32;
constexpr uint32_t kMaxStreams = 16;

// ---- FVF words and strings ----

// Parses a format string into up to 16 stream words (cleared first) and the instance mask
// (bit i: stream i holds per-instance data); the number of streams, 0 after a format error.
uint32_t fvf_create(const char* format, uint64_t words[kMaxStreams], uint32_t* instance_mask);
// Bytes of one vertex; 0 for a word without components and, reported, for an invalid one.
uint32_t fvf_get_stride(uint64_t fvf);
// Whether a word is one the vertex format knows (the others are reported by fvf_get_stride and
// every reader of the word), without a report: for checks of a file's words.
bool fvf_is_valid(uint64_t fvf);
// The canonical string of one stream (under 64 characters); the buffer.
char* fvf_to_string(char* buffer, uint64_t fvf);
// The element words of one stream (input slot 0, per vertex), the 32 words cleared first;
// their number, 0 for an invalid word.
uint32_t fvf_to_elements(gs_vtx_element_t elements[kMaxElements], uint64_t fvf);
// All streams of a zero-terminated list (at most 16) with their slots and instancing; the
// number of elements, 0 when they would be more than 32.
uint32_t fvf_array_to_elements(gs_vtx_element_t elements[kMaxElements], const uint64_t* words, uint32_t instance_mask);
// The same from a format string; 0 when it does not parse.
uint32_t fvf_string_to_elements(gs_vtx_element_t elements[kMaxElements], const char* format);
// Converts vertices between two formats (components the source lacks take their defaults);
// the number converted, 0 for an invalid word.
uint32_t fvf_convert(void* destination, uint64_t destination_fvf, const void* source, uint64_t source_fvf, uint32_t count);
// Prints vertices to the SDK log, one line per component.
void fvf_dump(const void* vertices, uint64_t fvf, uint32_t count);

// ---- semantics ----

// Names by semantic id 0-64 ("-UNUSED-" for 0), as input layouts name their elements.
extern const char* const semantic_name_table[65];
// "UNUSED", the semantic's name, or "UNKNOWN" above 64.
const char* semantic_name(uint32_t id);
// The id of a reflection name (any case of A-Z) and index; 0 for system values and, logged,
// for names the table lacks.
uint32_t find_semantic(const char* name, uint32_t index);

// ---- vertex formats ----

// The shared format of an element list (32 words) with one more reference, made when
// missing; null when it cannot be made (a format code of 10-15, no memory).
cgs_vf* vf_find_or_create(const gs_vtx_element_t* elements);
cgs_vf* vf_create(const gs_vtx_element_t* elements);
cgs_vf* vf_create_from_fvf(uint64_t fvf);
cgs_vf* vf_create_from_fvf_streams(const uint64_t* words, uint32_t count);
// "GSP0VTX0" gives the empty format; another string without elements gives null.
cgs_vf* vf_create_from_fvf_string(const char* format);
// From the 32 input words of a vertex container: one float element per input, as many
// components as its component mask reaches, packed in stream 0 in input order.
cgs_vf* vf_create_from_signature(const gs_signature_element_t* inputs);

// ---- signatures ----

// The shared signature of a 32-word element block with one more reference; null only when
// there is no memory.
cgs_signature* signature_get(const gs_signature_element_t* elements);
void signature_release(cgs_signature* signature);
// Destroys every signature whatever its count (graphics shutdown).
void signature_clear();

// ---- input layouts ----

// Fills the device descriptions (32, cleared first) of a signature's elements from a vertex
// format; the slot mask, and in *count the number of descriptions up to the last register.
// False when an element names a register of 32 or more.
bool input_layout_describe(const cgs_signature* signature, const cgs_vf* format,
                           gs_input_element_desc_t descriptions[kMaxElements], uint32_t* slot_mask, uint32_t* count);

}  // namespace gs

}  // namespace qel

namespace vemo {

class cinput_layout {
public:
    ID3D11InputLayout* layout = nullptr;
    uint32_t flags = 0;  // bit 31 created

    // From the descriptions and a vertex stage object's packed byte code.
    HRESULT create(const qel::gs_input_element_desc_t* descriptions, uint32_t count, const qel::gs_vs_object* code,
                   uint32_t creation_flags);
    HRESULT create_empty(uint32_t creation_flags);
    void release();
};

}  // namespace vemo

namespace qel {

// A shared vertex format.
class alignas(16) cgs_vf {
public:
    int32_t ref_count;
    uint32_t hash;           // CRC-32C of the element list, the format's id
    uint32_t element_count;
    uint32_t stream_count;   // one more than the highest stream with elements
    uint8_t strides[16];
    uint64_t* stream_words;  // FVF word per stream
    avl_link link;
    gs_vtx_element_t* elements;  // the registry key
    uint64_t inline_words[2];

    static cgs_vf* construct(void* memory);
    HRESULT initialize(const gs_vtx_element_t* list);
    void destroy();

    uint32_t id() const { return hash; }
    int compare_key(const gs_vtx_element_t* const& key) const { return compare_elements(key, elements); }

    static int32_t add_ref(cgs_vf* format);
    static int32_t add_ref_shared(cgs_vf* format);
    static int32_t release(cgs_vf* format);
    static int32_t release_nolock(cgs_vf* format);
    // 0 with the description of the element of the input's semantic; 1 without one (a
    // default description, and a warning when the shader reads the input).
    static int32_t get_input_element(const cgs_vf* format, gs_input_element_desc_t* out,
                                     const gs_signature_element_t* input);
};
static_assert(sizeof(cgs_vf) == 80);

// An input layout made for one vertex format and one signature.
struct alignas(16) cgs_input_layout {
    avl_link link;
    uint64_t key;  // format id | signature hash << 32
    cgs_vf* vertex_format;
    uint32_t slot_mask;
    uint32_t reserved;  // -1
    vemo::cinput_layout device_layout;
};
static_assert(offsetof(cgs_input_layout, key) == 16);

// A shared input signature of vertex shaders.
class alignas(16) cgs_signature {
public:
    int32_t ref_count;
    uint32_t hash;
    uint32_t count;
    rwspinlock_t layout_lock;
    avl_link link;
    gs_signature_element_t* elements;
    uint64_t layouts;  // root of the cgs_input_layout tree

    int compare_key(const gs_signature_element_t* const& key) const { return compare_elements(key, elements); }
    // Drops one reference; the last destroys the signature and its layouts.
    int32_t release();
};
static_assert(offsetof(cgs_signature, link) == 16);

namespace gs {

// The input layout of a vertex format and a vertex shader's signature (made on first use);
// the shader's cached entry when the key is the one it keeps. Null when the signature names a
// register of 32 or more.
cgs_input_layout* input_layout_get(uint64_t key, cgs_vf* format, cgs_vs* shader);
// Destroys every input layout of a signature.
void input_layout_clear(cgs_signature* signature);

}  // namespace gs
}  // namespace qel
