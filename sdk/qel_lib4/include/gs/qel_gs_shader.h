// Shaders of the graphics library: the shader containers ("GSVS", "GSPS", "GSGS", "GSHS",
// "GSDS" and the effect container "GSFX"), the stage objects that hold the Direct3D shaders
// with the packed copy of vertex byte code, the shared shader records of every stage, and
// effects with their geometry/tessellation sets.
//
// Every reader takes the container's size in bytes: a container whose header, byte code or
// entries do not lie inside it is refused like one with a wrong magic.
//
// Program handle word of an effect: bits 0-15 vertex shader, 16-31 pixel shader, 32-47 the
// effect's slot + 1, 48-61 the geometry/tessellation set's slot + 1, 62 the set has a
// geometry shader, 63 it has hull and domain shaders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gs/qel_gs_state.h"
#include "gs/qel_gs_vertex.h"
#include "sl/qel_sl_container.h"

QEL_TYPE_NAME(uint8_t, "unsigned char");

namespace qel {

// ---- containers ----

constexpr uint32_t kMagicVs = 0x53565347;  // "GSVS"
constexpr uint32_t kMagicPs = 0x53505347;  // "GSPS"
constexpr uint32_t kMagicGs = 0x53475347;  // "GSGS"
constexpr uint32_t kMagicHs = 0x53485347;  // "GSHS"
constexpr uint32_t kMagicDs = 0x53445347;  // "GSDS"
constexpr uint32_t kMagicFx = 0x58465347;  // "GSFX"
constexpr uint32_t kShaderVersion = 0x00050001;
constexpr uint32_t kEffectVersion = 0x00050000;

// The header of a stage container (0x80 bytes); vertex containers go on with the input
// signature and the vertex-format string.
struct gs_shader_header_t {
    uint32_t magic;
    uint32_t header_word;  // 32
    uint32_t version;
    uint32_t code_size_copy;
    uint64_t flags;        // 0-15 textures, 16-31 constant buffers, 32-35 sampler words, 36-38 skinning, 39-46 read-only buffers
    uint32_t code_offset;  // 0x180 vertex, 0x80 others
    uint32_t code_size;
    uint8_t id[16];
    uint32_t code_crc;     // zlib CRC-32 of the byte code
    uint32_t signature_count;
    uint32_t signature_crc;
    uint32_t zero;
    uint32_t samplers[15];
    uint32_t reserved;
};
static_assert(sizeof(gs_shader_header_t) == 0x80);
static_assert(offsetof(gs_shader_header_t, flags) == 0x10);
static_assert(offsetof(gs_shader_header_t, code_offset) == 0x18);
static_assert(offsetof(gs_shader_header_t, id) == 0x20);
static_assert(offsetof(gs_shader_header_t, code_crc) == 0x30);
static_assert(offsetof(gs_shader_header_t, samplers) == 0x40);

struct gs_vs_header_t {
    gs_shader_header_t common;
    gs_signature_element_t signature[32];
    char vertex_format[128];
};
static_assert(sizeof(gs_vs_header_t) == 0x180);
static_assert(offsetof(gs_vs_header_t, signature) == 0x80);
static_assert(offsetof(gs_vs_header_t, vertex_format) == 0x100);

struct gs_fx_entry_t {
    uint32_t offset;
    uint32_t size;
};
struct gs_fx_header_t {
    uint32_t magic;
    uint32_t header_word;
    uint32_t version;
    uint32_t total_size;
    csl_hash name;
    gs_fx_entry_t vs, ps, gs, tessellation;
};
static_assert(sizeof(gs_fx_header_t) == 0x50);
static_assert(offsetof(gs_fx_header_t, name) == 0x10);
static_assert(offsetof(gs_fx_header_t, vs) == 0x30);
static_assert(offsetof(gs_fx_header_t, tessellation) == 0x48);

// True, with a copy of the stage header (containers need no alignment), when a container of
// `size` bytes has the magic and its header and byte code lie inside it; false otherwise (no
// message).
bool shader_container_check(const void* container, uint64_t size, uint32_t magic, gs_shader_header_t* header);
// The same for an effect container: magic, header and the four entries inside it.
bool effect_container_check(const void* container, uint64_t size, gs_fx_header_t* header);

// ---- stage objects ----

struct gs_vs_object {
    ID3D11VertexShader* shader;
    void* packed;          // from the device allocator
    uint32_t packed_size;
    uint32_t code_size;
    uint32_t holder;       // bit 0: keep no packed copy

    HRESULT create(const void* code, uint32_t size, uint32_t holder_word);
    void reset();
    void reset_packed();
};
struct gs_ps_object {
    ID3D11PixelShader* shader;
    uint32_t holder;
    HRESULT create(const void* code, uint32_t size, uint32_t holder_word);
    void reset();
};
struct gs_gs_object {
    ID3D11GeometryShader* shader;
    uint32_t holder;
    HRESULT create(const void* code, uint32_t size, uint32_t holder_word);
    void reset();
};
struct gs_hs_object {
    ID3D11HullShader* shader;
    uint8_t control_points;
    uint32_t holder;
    HRESULT create(const void* code, uint32_t size, uint32_t holder_word);
    void reset();
};
struct gs_ds_object {
    ID3D11DomainShader* shader;
    uint32_t holder;
    HRESULT create(const void* code, uint32_t size, uint32_t holder_word);
    void reset();
};
struct gs_cs_object {
    ID3D11ComputeShader* shader;
    uint16_t group_minus_one[3];
    uint16_t holder;
    HRESULT create(const void* code, uint32_t size, uint32_t holder_word);
    void reset();
};

namespace gs {

// The packed length of byte code (4-byte aligned), written to `out` unless it is null.
uint32_t bytecode_pack(void* out, const void* code, uint32_t size);
// The bytes of byte code a packed stream gives, written to `out` (4-byte aligned, room for
// `capacity` bytes) unless it is null; 0 for a stream that is cut short, malformed, or
// larger than the room.
uint32_t bytecode_unpack(void* out, uint32_t capacity, const void* packed, uint32_t packed_size);

// Copies the letters of a semantic (upper-cased, at most 63 and a NUL) into out (64 bytes);
// the number formed by its trailing digits.
uint32_t semantic_split(char* out, const char* semantic);
// The ten vertex semantic names: ids 1 "POSITION" .. 10 "POSITIONT"; 0 for none.
uint32_t semantic_find(const char* name);
uint32_t semantic_parse(const char* semantic, uint32_t* index);
// The name of an id of that table, null for 0 and above 10.
const char* vertex_semantic_name(uint32_t id);

}  // namespace gs

// ---- vertex and pixel shaders ----

class alignas(16) cgs_vs {
public:
    int32_t ref_count;
    uint32_t handle;  // slot + 1
    uint64_t flags;
    uint32_t code_crc;
    uint32_t serial;
    cgs_vf* vertex_format;
    cgs_signature* signature;
    uint64_t input_layout_key;
    cgs_input_layout* input_layout;
    gs_vs_object object;
    uint32_t* samplers;
    avl_link link;
    csl_uuid id;
    t_static_vector<uint8_t, 16> output_semantics;
    char name[32];

    int compare_key(const csl_uuid& key) const { return qel::compare_key(key, id); }

    static uint32_t create(const void* container, uint64_t size, const char* name);
    static uint32_t initialize(cgs_vs* shader, const void* container, uint64_t size, const char* name);
    static int32_t add_ref(cgs_vs* shader);
    static int32_t release(cgs_vs* shader);
    static HRESULT dbg_reload(cgs_vs* shader, const void* container, uint64_t size);
    static void set_name(cgs_vs* shader, const char* name);
};

class alignas(16) cgs_ps {
public:
    int32_t ref_count;
    uint32_t handle;  // (slot + 1) << 16
    uint64_t flags;
    uint32_t code_crc;
    uint32_t samplers[16];
    gs_ps_object object;
    avl_link link;
    csl_uuid id;
    t_static_vector<uint8_t, 16> input_semantics;
    char name[32];

    int compare_key(const csl_uuid& key) const { return qel::compare_key(key, id); }

    static uint32_t create(const void* container, uint64_t size, const char* name);
    static uint32_t initialize(cgs_ps* shader, const void* container, uint64_t size, const char* name);
    static int32_t add_ref(cgs_ps* shader);
    static int32_t release(cgs_ps* shader);
    static HRESULT dbg_reload(cgs_ps* shader, const void* container, uint64_t size);
    static void set_name(cgs_ps* shader, const char* name);
};

// ---- geometry, hull and domain shaders ----

// The record of one of the three kinds; Object is its stage object, Lane the bit position of
// its handle (0, 16, 32), Magic its container magic.
template <class Object, uint32_t Lane, uint32_t Magic>
class alignas(16) cgs_stage_shader {
public:
    int32_t ref_count;
    uint32_t code_crc;
    uint64_t flags;
    uint64_t handle;
    uint32_t samplers[16];
    Object object;
    avl_link link;
    csl_uuid id;
    uint32_t spare;
    char name[32];

    int compare_key(const csl_uuid& key) const { return qel::compare_key(key, id); }
    static constexpr uint32_t lane = Lane;
    static constexpr uint32_t magic = Magic;

    static void construct(cgs_stage_shader* shader);
    static uint64_t create(const void* container, uint64_t size, const char* name);
    static uint64_t initialize(cgs_stage_shader* shader, const void* container, uint64_t size, const char* name);
    static int32_t add_ref(cgs_stage_shader* shader);
    static int32_t release(cgs_stage_shader* shader);
    static void finalize(cgs_stage_shader* shader);
    static HRESULT dbg_reload(cgs_stage_shader* shader, const void* container, uint64_t size);
    static void set_name(cgs_stage_shader* shader, const char* name);
};
using cgs_gs = cgs_stage_shader<gs_gs_object, 0, kMagicGs>;
using cgs_hs = cgs_stage_shader<gs_hs_object, 16, kMagicHs>;
using cgs_ds = cgs_stage_shader<gs_ds_object, 32, kMagicDs>;

// A compute shader record: its registry link, then its identifier. No operation of the
// library makes one, so the compute registry and instance table of the state record stay
// empty (their searches would keep a trace of 12 steps). Like the other stages it carries a
// resource word (bits 0-15 textures and samplers, 16-31 constant buffers, 32-35 sampler
// declarations, 39-46 read-only buffers, 47-54 unordered-access slots) and its declarations.
class alignas(16) cgs_cs {
public:
    avl_link link;
    csl_uuid id;
    gs_cs_object object;
    uint64_t flags;
    uint32_t samplers[16];
};
static_assert(offsetof(cgs_cs, id) == 16);

// ---- effects and geometry/tessellation sets ----

class alignas(16) cgs_gts {
public:
    int32_t ref_count;
    uint64_t handle;  // lanes of the three shaders | (slot + 1) << 48 | bit 62 geometry | bit 63 hull
    uint64_t key;     // the three lanes
    cgs_gs* geometry;
    cgs_hs* hull;
    cgs_ds* domain;
    avl_link link;

    // From the geometry and tessellation entries of an effect container; the set handle word.
    static uint64_t create(const void* container, uint64_t size, const char* name);
    static uint64_t initialize(cgs_gts* set, uint64_t key);
    static int32_t release(cgs_gts* set);
    static HRESULT dbg_reload(cgs_gts* set, const void* container, uint64_t size);
};
static_assert(offsetof(cgs_gts, key) == 16);

class alignas(16) cgs_fx {
public:
    int32_t ref_count;
    uint64_t handle;
    csl_hash name;
    avl_link link;

    int compare_key(const csl_hash& key) const { return qel::compare_key(key, name); }

    static uint64_t initialize(cgs_fx* effect, const void* container, uint64_t size);
    static uint64_t initialize_from_shaders(cgs_fx* effect, uint32_t vs_handle, uint32_t ps_handle);
    static int32_t add_ref(cgs_fx* effect);
    static int32_t release(cgs_fx* effect);
    static HRESULT dbg_reload(cgs_fx* effect, const void* container, uint64_t size);
};

namespace gs {

// The shader-object helpers. shader_set_name: the debug name "<qel::shader>" for none,
// attached to the device object when there is one and kept, cut to 31 characters, in the
// record's name. shader_object_init: a stage shader record's initial state (one reference,
// everything else empty, the spare word -1). shader_object_finalize: for a registered record,
// the device object, instance slot and registry entry given back.
void shader_set_name(ID3D11DeviceChild* object, char (&record)[32], const char* name);
template <class Shader>
void shader_object_init(Shader* shader);
template <class Shader>
void shader_object_finalize(Shader* shader);

}  // namespace gs

// What a program handle word's vertex and pixel shaders carry.
struct program_desc_t {
    uint8_t present;  // bit 1 vertex shader, bit 2 pixel shader
    uint64_t vs_flags;
    uint64_t ps_flags;
    uint64_t reserved[4];
    cgs_vf* vertex_format;
};

namespace gs {

// Vertex shaders (handles 1 upward) and pixel shaders (handles (slot + 1) << 16); a handle
// argument reads only its own lane.
uint32_t vs_create(const void* container, uint64_t size, const char* name = nullptr);
uint32_t vs_create_from_file(const char* path);
int32_t vs_add_ref(uint64_t handle);
int32_t vs_release(uint64_t handle);
HRESULT dbg_vs_reload(uint64_t handle, const void* container, uint64_t size);
HRESULT dbg_vs_reload_from_file(uint64_t handle, const char* path, isl_allocator* allocator);
uint32_t ps_create(const void* container, uint64_t size, const char* name = nullptr);
uint32_t ps_create_from_file(const char* path);
int32_t ps_add_ref(uint64_t handle);
int32_t ps_release(uint64_t handle);
HRESULT dbg_ps_reload(uint64_t handle, const void* container, uint64_t size);
HRESULT dbg_ps_reload_from_file(uint64_t handle, const char* path, isl_allocator* allocator);

// The records behind handles (no reference), for the device context.
cgs_vs* vs_get(uint64_t handle);
cgs_ps* ps_get(uint64_t handle);

uint64_t gs_create(const void* container, uint64_t size, const char* name = nullptr);
uint64_t gs_create_from_file(const char* path);
int32_t gs_add_ref(uint64_t handle);
int32_t gs_release(uint64_t handle);
HRESULT dbg_gs_reload(uint64_t handle, const void* container, uint64_t size);
uint64_t hs_create(const void* container, uint64_t size, const char* name = nullptr);
uint64_t hs_create_from_file(const char* path);
int32_t hs_add_ref(uint64_t handle);
int32_t hs_release(uint64_t handle);
HRESULT dbg_hs_reload(uint64_t handle, const void* container, uint64_t size);
uint64_t ds_create(const void* container, uint64_t size, const char* name = nullptr);
uint64_t ds_create_from_file(const char* path);
int32_t ds_add_ref(uint64_t handle);
int32_t ds_release(uint64_t handle);
HRESULT dbg_ds_reload(uint64_t handle, const void* container, uint64_t size);

uint64_t fx_create(const void* container, uint64_t size);
uint64_t fx_create_from_file(const char* path);
uint64_t fx_create_from_shaders(const csl_hash& name, uint32_t vs_handle, uint32_t ps_handle);
int32_t fx_release(uint64_t handle);
int32_t fx_release_by_name(const csl_hash& name);
int32_t fx_release_record(cgs_fx* effect);
int32_t fx_add_ref(uint64_t handle);
int32_t fx_add_ref_by_name(const csl_hash& name);
uint64_t fx_find(const csl_hash& name);
cgs_fx* fx_get(const csl_hash& name);
const csl_hash* fx_get_name(uint64_t handle);
HRESULT dbg_fx_reload(const void* container, uint64_t size);
HRESULT dbg_fx_reload_from_file(const char* path, isl_allocator* allocator);

// Fills the description of a program's vertex and pixel shaders; E_FAIL when neither lane
// names a shader.
HRESULT program_get_desc(program_desc_t* desc, uint64_t handle);

}  // namespace gs
}  // namespace qel
