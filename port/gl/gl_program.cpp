// The program table, the program entry points and the parameter rows.
#include <cstring>

#include "gs/qel_gs_shader.h"
#include "port/gl/gl_internal.h"
#include "port/gl/gl_program.h"
#include "sl/qel_sl.h"
#include "sl/qel_sl_lz.h"

namespace {

// An id that stands for no program. While the table holds no more than 0xffff records it fails the
// range check in bound_record, so a target bound to it has no record.
constexpr uint32_t kNoProgram = 0xffff;
// The first allocation's room; beyond it the table grows to exactly its count.
constexpr uint32_t kFirstTable = 1000;
// Room for an unpacked program string and for the highlight shader.
constexpr uint32_t kStringRoom = 32768;
constexpr uint32_t kHighlightRoom = 1024;

// Rows of the parameter block.
constexpr uint32_t kVertexEnvRows = 36, kVertexLocalRow = 32, kVertexLocalRows = 4;
// Fragment env rows 36 to 63 follow the 36 vertex rows directly, and the fragment local rows 64 to
// 79 come after them, so the parameter block must hold at least 80 rows.
constexpr uint32_t kFragmentEnvRow = 36, kFragmentEnvRows = 28;
constexpr uint32_t kFragmentLocalRow = 64, kFragmentLocalRows = 16;

// One buffer shared by all packed loads: its contents last only until the next packed string is
// unpacked, so nothing may keep a pointer into it.
alignas(16) uint8_t g_unpacked[kStringRoom];

KtglProgramState* state()
{
    KtglContext* c = ktgl_current();
    return c ? &c->programs : nullptr;
}

// Every target other than the vertex one reads the fragment binding, so callers check the target
// first. The range check turns kNoProgram, an emptied table and a default that is not generated
// yet into null.
KtglProgram* bound_record(KtglProgramState* s, uint32_t target)
{
    const uint32_t id = target == GL_VERTEX_PROGRAM_ARB ? s->bound_vertex : s->bound_fragment;
    return id < s->program_count ? &s->programs[id] : nullptr;
}

// The first row of a parameter for the target and kind; false when the index is outside
// the rows.
bool env_row(uint32_t target, uint32_t index, uint32_t count, uint32_t* row)
{
    // The index is tested first so that the subtraction cannot wrap, and comparing the count with
    // the rows left avoids an overflowing index + count. Index 34 with count 2 passes; with count
    // 3 it fails.
    if (target == GL_VERTEX_PROGRAM_ARB && index < kVertexEnvRows && count <= kVertexEnvRows - index) {
        *row = index;
        return true;
    }
    if (target == GL_FRAGMENT_PROGRAM_ARB && index < kFragmentEnvRows && count <= kFragmentEnvRows - index) {
        *row = kFragmentEnvRow + index;
        return true;
    }
    // The row is left unset here, so a caller may read it only after a true result.
    return false;
}

bool local_row(uint32_t target, uint32_t index, uint32_t* row)
{
    // These rows are the last four vertex env rows: vertex local 1 and vertex env 33 are the same
    // storage, and the later write wins.
    if (target == GL_VERTEX_PROGRAM_ARB && index < kVertexLocalRows) {
        *row = kVertexLocalRow + index;
        return true;
    }
    if (target == GL_FRAGMENT_PROGRAM_ARB && index < kFragmentLocalRows) {
        *row = kFragmentLocalRow + index;
        return true;
    }
    return false;
}

void set_row(uint32_t row, const float* v)
{
    // The row is not checked here; it has to come from env_row or local_row. Without a current
    // context the value is dropped.
    if (KtglProgramState* s = state()) std::memcpy(s->params[row], v, 16);
}

void set_identity(float (&matrices)[16][16])
{
    for (auto& m : matrices) {
        std::memset(m, 0, sizeof m);
        m[0] = m[5] = m[10] = m[15] = 1.0f;
    }
}

// Releases the shaders of a record's handle word.
void release_shaders(uint64_t handle)
{
    // The kind of shader is read from which parts of the word are set. Low 16 bits set means an
    // effect if bits 32 to 47 are set too, otherwise a vertex shader; with the low 16 bits clear,
    // bits 16 to 31 mean a pixel shader. A zero word releases nothing, so a record that was never
    // loaded can pass through.
    if (handle & 0xFFFF) {
        if (handle & 0xFFFF00000000ull)
            qel::gs::fx_release(handle);
        else
            qel::gs::vs_release(handle);
    } else if (handle & 0xFFFF0000) {
        qel::gs::ps_release(handle);
    }
}

uint32_t fourcc(const void* data, uint32_t length)
{
    // Data shorter than four bytes gives 0, which matches no magic. The copy also makes the read
    // independent of the data's alignment.
    uint32_t word = 0;
    if (length >= 4) std::memcpy(&word, data, 4);
    return word;
}

constexpr uint32_t kMagicFx = 'G' | 'S' << 8 | 'F' << 16 | uint32_t('X') << 24;

// Generates one program and loads a built-in container into it when it gets the expected id.
void load_default(uint32_t target, uint32_t expected, const KtglBuiltinProgram& program)
{
    // The id keeps this value when the generation fails, so the comparison below also catches that
    // case.
    uint32_t id = kNoProgram;
    glGenProgramsARB(1, &id);
    if (id != expected) return;
    glBindProgramARB(target, id);
    glProgramStringARB(target, program.size, program.data);
}

}  // namespace

void glGenProgramsARB(int32_t n, uint32_t* ids)
{
    KtglProgramState* s = state();
    if (!s || n <= 0 || !ids) return;
    const uint32_t old_count = s->program_count;
    // The sum is taken in 64 bits, so neither the count nor the table's size in bytes can pass 32
    // bits unnoticed.
    const uint64_t wanted = uint64_t(old_count) + uint32_t(n);
    if (wanted > 0xFFFFFFFFull / sizeof(KtglProgram)) return;
    const uint32_t count = uint32_t(wanted);
    if (!s->programs || count > kFirstTable) {
        const uint32_t room = s->programs ? count : (count > kFirstTable ? count : kFirstTable);
        auto* grown = static_cast<KtglProgram*>(ktgl_alloc(size_t(room) * sizeof(KtglProgram)));
        // Nothing has been changed yet, so a failed allocation leaves the table, the count and the
        // caller's ids as they were.
        if (!grown) return;
        if (s->programs) {
            // The byte copy moves the shader handles to the new table, which is why the old one is
            // freed without releasing them. Any KtglProgram pointer taken before this is invalid
            // afterwards.
            std::memcpy(static_cast<void*>(grown), s->programs, size_t(old_count) * sizeof(KtglProgram));
            ktgl_free(s->programs);
        }
        s->programs = grown;
    }
    for (uint32_t i = old_count; i < count; ++i) {
        ktgl_clear_program(&s->programs[i]);
        // An id is the record's index; glBindProgramARB refuses a record where the two differ.
        s->programs[i].id = i;
        ids[i - old_count] = i;
    }
    s->program_count = count;
}

void glBindProgramARB(uint32_t target, uint32_t id)
{
    KtglProgramState* s = state();
    if (!s || !s->programs || id >= s->program_count || s->programs[id].id != id) return;
    if (id <= 1) {
        s->bound_vertex = 0;
        s->bound_fragment = 1;
    } else if (target == GL_VERTEX_PROGRAM_ARB) {
        s->bound_vertex = id;
    } else if (target == GL_FRAGMENT_PROGRAM_ARB) {
        s->bound_fragment = id;
    }
}

void glProgramStringARB(uint32_t target, uint32_t format_length, const void* string)
{
    KtglProgramState* s = state();
    if (!s || !s->programs || !string) return;
    uint32_t length = format_length;
    const void* data = string;
    if (const qel::sl::lz_header_t* header = qel::sl::lz_get_header(string, length)) {
        const int32_t produced = qel::sl::lz_uncompress_to(g_unpacked, kStringRoom, string, length);
        // A failed unpacking returns before the release below, so the program keeps its earlier
        // shaders.
        if (produced < 0) return;
        // From here on the length is the unpacked size, and this is what GL_PROGRAM_LENGTH_ARB
        // later reports.
        length = header->uncompressed_size();
        data = g_unpacked;
    }
    if (target != GL_VERTEX_PROGRAM_ARB && target != GL_FRAGMENT_PROGRAM_ARB) return;
    KtglProgram* p = bound_record(s, target);
    if (!p) return;
    // A program loaded again gives its earlier shaders back first.
    release_shaders(p->handle);
    p->handle = 0;
    p->flags = 0;
    p->target = target;
    p->length = length;
    qel::program_desc_t desc;
    if (target == GL_VERTEX_PROGRAM_ARB) {
        if (fourcc(data, length) == kMagicFx)
            p->handle = qel::gs::fx_create(data, length);
        else
            p->handle = qel::gs::vs_create(data, length);
        // The description is looked up by the low half of the handle. The flags stay 0 when the
        // lookup fails or the container has no vertex part.
        if (qel::gs::program_get_desc(&desc, p->handle & 0xFFFFFFFF) >= 0 && (desc.present & 2)) p->flags = desc.vs_flags;
    } else {
        p->handle = qel::gs::ps_create(data, length);
        if (qel::gs::program_get_desc(&desc, p->handle & 0xFFFFFFFF) >= 0 && (desc.present & 4)) p->flags = desc.ps_flags;
    }
}

void glProgramEnvParameter4fARB(uint32_t target, uint32_t index, float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    glProgramEnvParameter4fvARB(target, index, v);
}

void glProgramEnvParameter4fvARB(uint32_t target, uint32_t index, const float* v)
{
    uint32_t row;
    if (v && env_row(target, index, 1, &row)) set_row(row, v);
}

void glProgramLocalParameter4fARB(uint32_t target, uint32_t index, float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    glProgramLocalParameter4fvARB(target, index, v);
}

void glProgramLocalParameter4fvARB(uint32_t target, uint32_t index, const float* v)
{
    uint32_t row;
    if (v && local_row(target, index, &row)) set_row(row, v);
}

void glProgramEnvParameters4fvEXT(uint32_t target, uint32_t index, int32_t count, const float* v)
{
    uint32_t row;
    // The sign is checked before the cast, since -1 would become a huge count. A run that does not
    // fit is refused whole, with no row written.
    if (!v || count <= 0 || !env_row(target, index, uint32_t(count), &row)) return;
    for (int32_t i = 0; i < count; ++i) set_row(row + uint32_t(i), v + 4 * i);
}

void glGetProgramEnvParameterfvARB(uint32_t target, uint32_t index, float* out)
{
    KtglProgramState* s = state();
    uint32_t row;
    if (s && out && env_row(target, index, 1, &row)) std::memcpy(out, s->params[row], 16);
}

void glGetProgramivARB(uint32_t target, uint32_t name, int32_t* out)
{
    KtglProgramState* s = state();
    if (!s || !out || (target != GL_VERTEX_PROGRAM_ARB && target != GL_FRAGMENT_PROGRAM_ARB)) return;
    const KtglProgram* p = bound_record(s, target);
    if (!p) return;
    if (name == GL_PROGRAM_LENGTH_ARB)
        *out = int32_t(p->length);
    else if (name == GL_PROGRAM_BINDING_ARB)
        *out = int32_t(p->id);
}

void ktgl_set_program_matrix(uint32_t index, const float* matrix)
{
    KtglProgramState* s = state();
    if (s && index < 16 && matrix) std::memcpy(s->matrices[index], matrix, 64);
}

void ktgl_lock_fragment_program(uint8_t flag)
{
    KtglProgramState* s = state();
    if (!s) return;
    s->fragment_lock = flag;
    s->applied_vertex = kNoProgram;
    s->applied_fragment = kNoProgram;
}

uint32_t ktgl_get_vertex_program()
{
    KtglProgramState* s = state();
    return s ? s->bound_vertex : kNoProgram;
}

// Shaders named by the record's handle are not released here; that has to happen first.
void ktgl_clear_program(KtglProgram* program) { std::memset(static_cast<void*>(program), 0, sizeof *program); }

void ktgl_init_programs()
{
    KtglProgramState* s = state();
    if (!s) return;
    // The ids, table and count must be reset before load_default runs: it appends to the table and
    // expects ids 0 and 1 in that order. The old table pointer is dropped without a free, so a
    // live table goes through ktgl_release_programs first.
    s->bound_vertex = s->bound_fragment = kNoProgram;
    s->applied_vertex = s->applied_fragment = kNoProgram;
    s->programs = nullptr;
    s->program_count = 0;
    set_identity(s->matrices);
    std::memset(s->params, 0, sizeof s->params);
    load_default(GL_VERTEX_PROGRAM_ARB, 0, kKtglDefaultVertexProgram);
    load_default(GL_FRAGMENT_PROGRAM_ARB, 1, kKtglDefaultFragmentProgram);
    s->fragment_lock = 0;
    std::memset(s->matrix_rows, 0, sizeof s->matrix_rows);
    std::memset(s->material_rows, 0, sizeof s->material_rows);
    std::memset(s->light_rows, 0, sizeof s->light_rows);
    std::memset(s->texture_matrix_rows, 0, sizeof s->texture_matrix_rows);
    std::memset(s->point_rows, 0, sizeof s->point_rows);
    std::memset(s->alpha_row, 0, sizeof s->alpha_row);
    std::memset(s->cached_blocks, 0, sizeof s->cached_blocks);
    std::memset(s->attribute_constants, 0, sizeof s->attribute_constants);
    std::memset(s->attribute_enabled, 0, sizeof s->attribute_enabled);
    alignas(16) static uint8_t highlight[kHighlightRoom];
    const int32_t unpacked =
        qel::sl::lz_uncompress_to(highlight, kHighlightRoom, kKtglHighlightProgram.data, kKtglHighlightProgram.size);
    const qel::sl::lz_header_t* header = qel::sl::lz_get_header(kKtglHighlightProgram.data, kKtglHighlightProgram.size);
    // A failed unpacking or a missing header leaves 0, which ktgl_release_programs skips.
    s->highlight_ps = unpacked >= 0 && header ? qel::gs::ps_create(highlight, header->uncompressed_size()) : 0;
}

void ktgl_release_programs()
{
    KtglProgramState* s = state();
    if (!s) return;
    if (s->highlight_ps) qel::gs::ps_release(s->highlight_ps);
    s->highlight_ps = 0;
    ktgl_clear_vf_cache();
    // The handles live in the table, so they are released before it is freed.
    for (uint32_t i = 0; i < s->program_count; ++i) release_shaders(s->programs[i].handle);
    ktgl_free(s->programs);
    s->programs = nullptr;
    // The bound ids keep their values, but with a count of 0 bound_record finds nothing for them.
    s->program_count = 0;
    set_identity(s->matrices);
}
