// The shader table built from its compact form, the program loader over the shader archive and
// the binder that picks a program pair by the shader parameters.
#include "arcade/src/render/shader.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "arcade/src/render/render_systems.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/vecmath/matrix4f.h"
#include "platform/kovra_fs.h"
#include "port/frame_timer.h"
#include "port/gl/gl_program.h"
#include "port/gl/ktgl.h"
#include "port/module_heap.h"
#include "port/platform_system.h"
#include "fw/prj/prj_fs.h"
#include "port/static_objects.h"

namespace {

constexpr uint32_t kVertexColorScale = 3;
constexpr uint32_t kVertexColorOffset = 4;
constexpr uint32_t kFragmentTexCoordMode = 23;
constexpr int32_t kShaderSimple = 13;
constexpr size_t kNameSize = 128;

struct ShaderBinder {
    ShaderEntry entries[kShaderCount] = {};
    bool built = false;
    int32_t current = kShaderNone;
    uint32_t vertex_program = 0;
    uint32_t fragment_program = 0;
    int32_t highlight = 0;
};

ShaderBinder g_binder;
GLStateCache g_gl_state_cache;
uint8_t g_shader_code[kShaderCodeMax];
// Set by the first failure to open or write "shader_used.txt" in this module start.
bool g_shader_used_failed = false;

StaticObject<TaskShaderLoad> g_shader_load_task;

struct SelectCallback {
    int32_t id;
    ShaderSelectFunc func;
};
constexpr SelectCallback kSelectCallbacks[] = {
    {1, select_blinn_variant},
    {5, select_hair_variant},
    {10, select_membrane_variant},
    {kShaderNone, nullptr},
};

ShaderSelectFunc find_select_callback(int32_t id)
{
    for (const SelectCallback* c = kSelectCallbacks; c->id != kShaderNone; ++c)
        if (c->id == id) return c->func;
    return nullptr;
}

// Mixed-radix program indexes of the current parameters for the vertex and the fragment program
// of a variant, in one pass over the parameters: digit k is the parameter clamped to the kind's
// maximum (a negative value stays negative, so is the index).
void program_indexes(const ShaderEntry& entry, const ShaderVariant& variant, int32_t* vertex, int32_t* fragment)
{
    int32_t vi = 0, fi = 0;
    int32_t vw = 1, fw = 1;
    for (int32_t k = 0; k < entry.param_count; ++k) {
        const int32_t v = shader_params[entry.params[k]];
        const int32_t vm = variant.vertex_maxima[k] - '0';
        const int32_t fm = variant.fragment_maxima[k] - '0';
        vi += std::min(v, vm) * vw;
        fi += std::min(v, fm) * fw;
        vw *= vm + 1;
        fw *= fm + 1;
    }
    *vertex = vi;
    *fragment = fi;
}

// A member found in the archive, or fed to load_program by the caller's own means.
using LoadMember = void (*)(uint32_t program, const char* member, uint32_t target, bool startup);

// Step 1-4 of the table build; each preloaded program goes through load.
void build_table(LoadMember load)
{
    for (int32_t i = 0; i < kShaderCount; ++i) {
        const ShaderDef& row = kShaderRows[i];
        ShaderEntry& e = g_binder.entries[i];
        e.name = row.name;
        e.id = row.id;
        e.variant_count = row.variant_count;
        e.param_count = row.param_count;
        e.params = row.params;
        e.variants = new ShaderVariant[size_t(row.variant_count)];
        for (int32_t v = 0; v < row.variant_count; ++v) {
            const ShaderVariantDef& d = row.variants[v];
            ShaderVariant& sv = e.variants[v];
            sv.sub_id = d.sub_id;
            sv.vertex_maxima = d.vp.maxima;
            sv.fragment_maxima = d.fp.maxima;
            sv.vertex_count = d.vp.count;
            sv.fragment_count = d.fp.count;
            sv.vertex_ids = new uint32_t[size_t(d.vp.count)]();
            sv.fragment_ids = new uint32_t[size_t(d.fp.count)]();
            sv.desc = &d;
            for (int32_t k = 0; k < d.vp.preload; ++k) {
                glGenProgramsARB(1, &sv.vertex_ids[k]);
                load(sv.vertex_ids[k], shader_program_member(d.vp, k, true).c_str(), GL_VERTEX_PROGRAM_ARB, true);
            }
            for (int32_t k = 0; k < d.fp.preload; ++k) {
                glGenProgramsARB(1, &sv.fragment_ids[k]);
                load(sv.fragment_ids[k], shader_program_member(d.fp, k, false).c_str(), GL_FRAGMENT_PROGRAM_ARB, true);
            }
        }
        e.select = find_select_callback(e.id);
    }
    g_binder.built = true;
}

// Hands size bytes of program code, ended by a zero byte, to the program.
void program_string(uint32_t program, uint32_t target, const void* code, uint64_t size)
{
    std::memcpy(g_shader_code, code, size_t(size));
    g_shader_code[size] = 0;
    glBindProgramARB(target, program);
    glProgramStringARB(target, int32_t(size), g_shader_code);
}

bool too_large(const char* member, uint64_t size)
{
    if (size + 1 <= kShaderCodeMax) return false;
    prj_trap("'%s' too large shader code.\n", member);
    return true;
}

void bind_program(uint32_t target, uint32_t id, uint32_t* current, uint32_t* cached)
{
    if (id == *current) return;
    glBindProgramARB(target, id);
    *current = id;
    *cached = id;
}

void enable_program(uint32_t cap, uint8_t* cached)
{
    if (*cached) return;
    glEnable(cap);
    *cached = 1;
}

}  // namespace

int32_t shader_params[kShaderParamCount];

void static_objects_shader_load() { g_shader_load_task.construct(); }

// The table's arrays come from the module heap, which module_stop destroys: the next start
// builds the table again.
void static_objects_release_shader_load()
{
    for (ShaderEntry& e : g_binder.entries) {
        for (int32_t v = 0; e.variants && v < e.variant_count; ++v) {
            delete[] e.variants[v].vertex_ids;
            delete[] e.variants[v].fragment_ids;
        }
        delete[] e.variants;
        e = ShaderEntry{};
    }
    g_binder = ShaderBinder{};
    if (g_shader_load_task.built()) {
        g_shader_load_task->list.clear();
        g_shader_load_task->file.close(false);
    }
}

// Set when the shader archive was missing at start: every program stays empty.
static bool g_no_shader_archive = false;
// Set once the missing archive was asked of the file layer.
static bool g_shader_archive_asked = false;

// ---- loading ----

void load_shader_program(uint32_t program, const char* member, uint32_t target, bool startup)
{
    File request;
    // Asking the file layer for a member of a missing archive would stop it.
    if (!file_exists(kShaderArchive)) {
        prj::print("File::load(): not found(%s).\n", kShaderArchive);
        return;
    }
    if (!request.load(kShaderArchive, member, 1, startup, false)) return;
    request.wait();
    const ModuleHeapReading reading(kShaderArchive, member);
    const void* data = request.get_data();
    const uint64_t size = request.get_size();
    if (data && !too_large(member, size)) program_string(program, target, data, size);
    request.close(false);
}

void make_shader_program_names(const ShaderEntry* entry, const ShaderVariant* variant, char* vertex_name,
                               char* fragment_name, size_t size)
{
    std::string vertex_digits;
    std::string fragment_digits;
    for (int32_t k = 0; k < entry->param_count; ++k) {
        const int32_t v = shader_params[entry->params[k]];
        vertex_digits += std::to_string(std::min(v, variant->vertex_maxima[k] - '0'));
        fragment_digits += std::to_string(std::min(v, variant->fragment_maxima[k] - '0'));
    }
    std::snprintf(vertex_name, size, "%s.%s.vp", variant->desc->vp.base, vertex_digits.c_str());
    std::snprintf(fragment_name, size, "%s.%s.fp", variant->desc->fp.base, fragment_digits.c_str());
}

void write_shader_used_list(const char* name)
{
    // Shared with other readers and writers, as the system's runtime opens it. A file opens, or
    // a character device (/dev/null at the name: a user who wants no list); a FIFO at the name
    // would stop the run, and is refused. A failure is told once a run, with its cause.
    std::FILE* file = kp_crt_fsopen_or_device(kShaderUsedList, "a");
    if (!file) {
        const int err = errno;
        if (!g_shader_used_failed) {
            prj::print("ERROR : can not open %s\n", kShaderUsedList);
            prj::print("%s: %s\n", kShaderUsedList, prj::file_failure_cause(kShaderUsedList, err).c_str());
        }
        g_shader_used_failed = true;
        return;
    }
    // The name reaches the disk at the close: a full disk fails there, if not at the print.
    const bool printed = std::fprintf(file, "%s\n", name) >= 0;
    int err = errno;
    if (!prj::close_written(file, printed, &err)) {
        // The system's reason alone: what stands at the name opened (a device that takes no
        // writes, as /dev/full, is no file either).
        if (!g_shader_used_failed)
            prj::print("ERROR : can not write %s: %s\n", kShaderUsedList, prj::file_failure_cause(nullptr, err).c_str());
        g_shader_used_failed = true;
    }
}

void load_shader_variant(ShaderEntry* entry, ShaderVariant* variant, uint32_t* vertex_id, uint32_t* fragment_id)
{
    // A program gets its name when it is loaded (at start or by an earlier bind): a pair whose
    // two slots are named has nothing to load, and binding it again costs no GL call here.
    if (*vertex_id != 0 && *fragment_id != 0) return;
    if (*vertex_id == 0) glGenProgramsARB(1, vertex_id);
    if (*fragment_id == 0) glGenProgramsARB(1, fragment_id);
    glBindProgramARB(GL_VERTEX_PROGRAM_ARB, *vertex_id);
    g_gl_state_cache.vertex_program_binding = *vertex_id;
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, *fragment_id);
    g_gl_state_cache.fragment_program_binding = *fragment_id;
    int32_t vertex_length = 0;
    int32_t fragment_length = 0;
    glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_LENGTH_ARB, &vertex_length);
    glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_LENGTH_ARB, &fragment_length);
    if (vertex_length != 0 && fragment_length != 0) return;

    char vertex_name[kNameSize];
    char fragment_name[kNameSize];
    make_shader_program_names(entry, variant, vertex_name, fragment_name, kNameSize);
    if (vertex_length == 0) {
        prj::print("%s\n", vertex_name);
        write_shader_used_list(vertex_name);
        load_shader_program(*vertex_id, vertex_name, GL_VERTEX_PROGRAM_ARB, false);
    }
    if (fragment_length == 0) {
        prj::print("%s\n", fragment_name);
        write_shader_used_list(fragment_name);
        load_shader_program(*fragment_id, fragment_name, GL_FRAGMENT_PROGRAM_ARB, false);
    }
}

void init_shader_table()
{
    g_shader_used_failed = false;
    g_no_shader_archive = !file_exists(kShaderArchive);
    g_shader_archive_asked = false;
    if (g_binder.built) return;
    if (g_no_shader_archive) {
        // The table is built all the same, with empty programs. Nothing can be drawn without
        // them: the first bind reports the missing archive as the fatal data error. After a
        // fatal data error (a refused data archive leaves every file of it missing) the
        // archive is not named.
        if (!platform_data_error_path()) prj::print("File::load(): not found(%s).\n", kShaderArchive);
        build_table([](uint32_t, const char*, uint32_t, bool) {});
        return;
    }
    build_table(load_shader_program);
}

// ---- binding ----

void reset_shader_state()
{
    std::memset(shader_params, 0, sizeof(shader_params));
    g_binder.current = kShaderNone;
    g_binder.vertex_program = 0;
    g_binder.fragment_program = 0;
    set_shader_color_scale(1.0f, 1.0f, 1.0f, 1.0f);
    set_shader_color_offset(0.0f, 0.0f, 0.0f, 0.0f);
    capture_gl_state_cache(&g_gl_state_cache);
}

int32_t select_shader_variant(ShaderEntry* entry, int32_t sub_id)
{
    ShaderVariant* variant = nullptr;
    for (int32_t v = 0; v < entry->variant_count; ++v)
        if (entry->variants[v].sub_id == sub_id) variant = &entry->variants[v];
    if (!variant) {
        prj_trap("Cannot find SubShaderName %d\n", sub_id);
        return -1;
    }
    int32_t vi, fi;
    program_indexes(*entry, *variant, &vi, &fi);
    if (vi < 0 || vi >= variant->vertex_count || fi < 0 || fi >= variant->fragment_count) {
        prj_trap("shader '%s' for param '%d','%d' is not found.\n", entry->name, vi, fi);
        return -1;
    }
    load_shader_variant(entry, variant, &variant->vertex_ids[vi], &variant->fragment_ids[fi]);
    bind_program(GL_VERTEX_PROGRAM_ARB, variant->vertex_ids[vi], &g_binder.vertex_program,
                 &g_gl_state_cache.vertex_program_binding);
    bind_program(GL_FRAGMENT_PROGRAM_ARB, variant->fragment_ids[fi], &g_binder.fragment_program,
                 &g_gl_state_cache.fragment_program_binding);
    enable_program(GL_VERTEX_PROGRAM_ARB, &g_gl_state_cache.vertex_program_enabled);
    enable_program(GL_FRAGMENT_PROGRAM_ARB, &g_gl_state_cache.fragment_program_enabled);
    return 0;
}

void ask_missing_shader_archive()
{
    // Nothing can be drawn without the archive: it is asked of the file layer once, which
    // reports it missing the way it reports every missing file, as the fatal data error (the
    // game does no more work after it).
    if (!g_no_shader_archive || g_shader_archive_asked) return;
    g_shader_archive_asked = true;
    file_report_missing(kShaderArchive);
}

void bind_shader(int32_t id)
{
    if (id != 0) ask_missing_shader_archive();
    if (!g_binder.built || id == 0) {
        unbind_shader();
        return;
    }
    glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, kFragmentTexCoordMode, float(shader_params[2]), 0.0f,
                               0.0f, 0.0f);
    if (g_binder.highlight != 0 && id == g_binder.highlight) {
        // The highlighted shader pulses red once every 30 frames, drawn with "SIMPLE".
        const float f = float(get_frame_count() % 30) / 30.0f * 360.0f * 0.017453292f;
        set_shader_color_scale(1.0f, 1.0f, 1.0f, 1.0f);
        set_shader_color_offset(std::cos(f) + 1.0f, 0.0f, 0.0f, 0.0f);
        id = kShaderSimple;
    } else if (id == kShaderNone) {
        // The id of a name no program has, named once where the name was read (a material's at
        // its set's load): nothing is bound and the previous programs stay bound, without a
        // report on every draw.
        return;
    } else if (id - 1 < 0 || id - 1 >= kShaderCount) {
        prj_trap("ShaderName [%d] out of range.\n", id);
        return;
    }
    g_binder.current = id;
    ShaderEntry* entry = &g_binder.entries[id - 1];
    if (entry->select) {
        entry->select(entry);
    } else {
        select_shader_variant(entry, entry->variants[0].sub_id);
    }
}

void bind_shader_by_name(const char* name) { bind_shader(find_shader_id(name)); }

void unbind_shader()
{
    if (g_binder.vertex_program != 0 && g_gl_state_cache.vertex_program_enabled) {
        glDisable(GL_VERTEX_PROGRAM_ARB);
        g_gl_state_cache.vertex_program_enabled = 0;
    }
    if (g_binder.fragment_program != 0 && g_gl_state_cache.fragment_program_enabled) {
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        g_gl_state_cache.fragment_program_enabled = 0;
    }
    g_binder.current = kShaderNone;
    g_binder.vertex_program = 0;
    g_binder.fragment_program = 0;
}

int32_t find_shader_id(const char* name)
{
    if (!name) return kShaderNone;
    // The passes ask for the same few names every frame. Each asking address keeps the row its
    // last search found; that row is taken again only while its name still equals the text
    // asked, and then it is the first row of that name, which the search would give again (the
    // table never changes).
    struct Found {
        const char* name;
        int32_t row;
    };
    static Found found[8] = {};
    Found& f = found[(reinterpret_cast<uintptr_t>(name) >> 3) % std::size(found)];
    if (f.name == name && std::strcmp(kShaderRows[f.row].name, name) == 0) return kShaderRows[f.row].id;
    for (int32_t i = 0; i < kShaderCount; ++i) {
        if (std::strcmp(kShaderRows[i].name, name) != 0) continue;
        f = Found{name, i};
        return kShaderRows[i].id;
    }
    return kShaderNone;
}

void set_shader_param(int32_t index, int32_t value)
{
    if (index >= 1 && index < kShaderParamCount) shader_params[index] = value;
}

void shader_set_selectors(int32_t a, int32_t b)
{
    set_shader_param(39, a);
    set_shader_param(11, b);
}

int32_t get_shader_param(int32_t index)
{
    return index >= 0 && index < kShaderParamCount ? shader_params[index] : 0;
}

void set_shader_color_scale(float r, float g, float b, float a)
{
    glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, kVertexColorScale, r, g, b, a);
}

void set_shader_color_offset(float r, float g, float b, float a)
{
    glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, kVertexColorOffset, r, g, b, a);
}

void capture_gl_state_cache(GLStateCache* c)
{
    if (!c) return;
    auto read_enum = [](uint32_t name) {
        int32_t v = 0;
        glGetIntegerv(name, &v);
        return uint32_t(v);
    };
    auto read_bool = [](uint32_t name) {
        uint8_t v = 0;
        glGetBooleanv(name, &v);
        return v;
    };
    c->vertex_program_enabled = read_bool(GL_VERTEX_PROGRAM_ARB);
    c->fragment_program_enabled = read_bool(GL_FRAGMENT_PROGRAM_ARB);
    int32_t binding = 0;
    glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &binding);
    c->vertex_program_binding = uint32_t(binding);
    binding = 0;
    glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &binding);
    c->fragment_program_binding = uint32_t(binding);
    c->active_texture = read_enum(GL_ACTIVE_TEXTURE);
    c->active_unit = c->active_texture >= GL_TEXTURE0 ? c->active_texture - GL_TEXTURE0 : 0;
    for (uint32_t unit = 0; unit < 16; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        c->texture_2d_enabled[unit] = read_bool(GL_TEXTURE_2D);
        c->texture_cube_enabled[unit] = read_bool(GL_TEXTURE_CUBE_MAP);
        c->texture_2d_binding[unit] = read_enum(GL_TEXTURE_BINDING_2D);
        c->texture_cube_binding[unit] = read_enum(GL_TEXTURE_BINDING_CUBE_MAP);
    }
    glActiveTexture(c->active_texture);
    c->blend_enabled = read_bool(GL_BLEND);
    c->blend_src_rgb = read_enum(GL_BLEND_SRC_RGB);
    c->blend_src_alpha = read_enum(GL_BLEND_SRC_ALPHA);
    c->blend_dst_rgb = read_enum(GL_BLEND_DST_RGB);
    c->blend_dst_alpha = read_enum(GL_BLEND_DST_ALPHA);
    c->array_buffer_binding = read_enum(GL_ARRAY_BUFFER_BINDING);
    c->element_array_buffer_binding = read_enum(GL_ELEMENT_ARRAY_BUFFER_BINDING);
    c->cull_face_enabled = read_bool(GL_CULL_FACE);
    c->lighting_enabled = read_bool(GL_LIGHTING);
    c->fog_enabled = read_bool(GL_FOG);
    c->vertex_program_two_side_enabled = read_bool(GL_VERTEX_PROGRAM_TWO_SIDE);
}

GLStateCache* get_gl_state_cache() { return &g_gl_state_cache; }
int32_t get_current_shader() { return g_binder.current; }

ShaderEntry* get_shader_entry(int32_t id)
{
    return g_binder.built && id >= 1 && id <= kShaderCount ? &g_binder.entries[id - 1] : nullptr;
}

bool is_shader_table_missing() { return !g_binder.built; }
void set_shader_highlight(int32_t id) { g_binder.highlight = id; }
void clear_shader_highlight() { g_binder.highlight = 0; }

// ---- select callbacks ----

int32_t select_blinn_variant(ShaderEntry* entry)
{
    return select_shader_variant(entry, shader_params[41] != 0 ? 2 : 1);
}

int32_t select_hair_variant(ShaderEntry* entry)
{
    return select_shader_variant(entry, shader_params[1] != 0 ? 7 : 6);
}

int32_t select_membrane_variant(ShaderEntry* entry)
{
    shader_params[21] = 3;
    const int32_t result = select_shader_variant(entry, 12);
    if (result == 0) {
        // A slowly turning direction for the membrane's fragment program.
        const uint32_t c = get_frame_count();
        prj::vecmath::Matrix4f m;
        m.set_identity();
        m.rotate_x(float(c & 511) / 256.0f * 3.14159265f);
        m.rotate_z(float(c % 360) * (1.0f / 180.0f) * 3.14159265f);
        glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 9, m.m[1], m.m[5], m.m[9], 0.0f);
    }
    return result;
}

// ---- the asynchronous table build ----

namespace {

TaskShaderLoad* g_loading_task = nullptr;

// Reads a preloaded member from the archive image in memory, inflating compressed members.
void load_member_from_image(uint32_t program, const char* member, uint32_t target, bool)
{
    if (!g_loading_task) return;
    const ModuleHeapReading reading(kShaderArchive, member);
    const FarcList& list = g_loading_task->list;
    const int64_t index = list.find(member);
    if (index < 0) return;
    const uint64_t original = list.get_original_size(index);
    const uint64_t size = original ? original : list.get_size(index);
    if (too_large(member, size)) return;
    std::vector<uint8_t> code(size_t(size) + 1);
    if (!list.read_entry(code.data(), size, index)) return;
    program_string(program, target, code.data(), size);
}

}  // namespace

void start_shader_load()
{
    if (!g_binder.built && g_shader_load_task.built()) {
        TaskShaderLoad& task = g_shader_load_task.get();
        if (!start_task_ex(&task, nullptr, "SHADER LOAD", 0)) return;
        prj::print("shader load start\n");
        if (file_exists(kShaderArchive)) task.file.load_file(kShaderArchive, 1);
    }
}

TaskShaderLoad::~TaskShaderLoad()
{
    list.clear();
    file.close(false);
}

bool TaskShaderLoad::init()
{
    if (file.is_busy()) return false;
    const void* image = file.get_data();
    const ModuleHeapReading reading(kShaderArchive);
    if (image) list.parse(image, file.get_size());
    loading = true;
    return true;
}

bool TaskShaderLoad::ctrl()
{
    if (!g_binder.built) {
        g_loading_task = this;
        build_table(load_member_from_image);
        g_loading_task = nullptr;
    }
    loading = false;
    return true;
}

bool TaskShaderLoad::dest()
{
    list.clear();
    file.close(false);
    g_binder.built = true;
    prj::print("shader load end\n");
    return true;
}
