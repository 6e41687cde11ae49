// Developer tools: starting external programs, and the two the SDK's authoring tools drive,
// the model converter (over a batch command file) and the shader compiler (with the switches
// of the effect compiler, its messages written into a file).
//
// A program is one configured absolute path and gets an argument vector; nothing goes
// through a shell, so no text is quoted and an argument holding a quotation mark or a line
// break is refused. The system code page of this platform is UTF-8, the file names' own, so
// paths go to the program as they are.
#include "sl/qel_sl_devtools.h"

#if KOVRA_OPTIMIZED

#include <atomic>
#include <cstring>
#include <new>

#include "platform/kovra_fs.h"
#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl_file_util.h"
#include "sl/qel_sl_lock.h"
#include "sl/qel_sl_log.h"

namespace put {

namespace {

constexpr uint32_t kPathSize = 1040;
constexpr uint32_t kTextSize = 4096;
constexpr uint32_t kExpandSize = 1024;
constexpr DWORD kPollMilliseconds = 100;

// The converter's own names: its section, plug-ins and command-file extension.
const char kConverterBatchExtension[] = "qcb";
const char* const kImporters[2] = {"QelImport", "QelImportAlt"};
const char kMeshBatch[] =
    "[QelConverter]\r\nFunction = ModelConvert\r\nImporter = %s.dll\r\n"
    "Exporter = QelExportGmd.dll -fast_strip -suppress_vector_warning";
const char kMotionBatch[] =
    "[QelConverter]\r\nFunction = MotionConvert\r\nImporter = %s.dll\r\nExporter = QelExportGmt.dll";
const char kCollisionBatch[] =
    "[QelConverter]\r\nFunction = ModelConvert\r\nImporter = %s.dll\r\nExporter = QelExportGct.dll";
const char kSecondMotionBatch[] =
    "[QelConverter]\r\nFunction = MotionConvert\r\nImporter = %s.dll\r\nExporter = QelExportGmt2.dll";
const char kModifierLine[] = "Modifier = QelPolygonFix.dll\r\n";

// A configured program path, guarded by a word lock of its own.
struct program_setting_t {
    std::atomic<uint32_t> lock;
    char path[kPathSize];
};
program_setting_t g_model_converter{};
program_setting_t g_shader_compiler{};

class setting_lock {
public:
    explicit setting_lock(program_setting_t& setting) : word_(setting.lock)
    {
        qel::sl::spin_backoff backoff;
        uint32_t expected = 0;
        while (!word_.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
            expected = 0;
            backoff.pause();
        }
    }
    ~setting_lock() { word_.store(0, std::memory_order_release); }

private:
    std::atomic<uint32_t>& word_;
};

bool safe_text(const char* text) { return text && !std::strpbrk(text, "\"\r\n"); }

HRESULT set_program(program_setting_t& setting, const char* program)
{
    if (program && (program[0] != '/' || !safe_text(program) || std::strlen(program) >= kPathSize)) return E_FAIL;
    setting_lock lock(setting);
    qel::sl::text_copy_bounded(setting.path, kPathSize, program ? program : "");
    return S_OK;
}

// The configured program when it is there; false otherwise.
bool find_program(program_setting_t& setting, char (&path)[kPathSize])
{
    {
        setting_lock lock(setting);
        std::memcpy(path, setting.path, kPathSize);
    }
    return path[0] && qel::sl::path_exists(path);
}

// The concatenation of up to four texts as one argument; false when it cannot be made.
bool make_argument(qel::string_t* out, const char* a, const char* b, const char* c = "", const char* d = "")
{
    const char* parts[4] = {a, b ? b : "", c ? c : "", d ? d : ""};
    uint64_t total = 0;
    for (const char* part : parts) total += std::strlen(part);
    if (total >= qel::string_t::max_block) return false;
    char* text = new (std::nothrow) char[total + 1];
    if (!text) return false;
    char* at = text;
    for (const char* part : parts) {
        const size_t n = std::strlen(part);
        std::memcpy(at, part, n);
        at += n;
    }
    out->assign(text, uint32_t(total));
    delete[] text;
    return true;
}

// The argument vector of a list of strings, run with waiting.
HRESULT run_and_wait(const char* program, const qel::string_t* arguments, uint32_t count)
{
    const char** vector = new (std::nothrow) const char*[count ? count : 1];
    if (!vector) return E_FAIL;
    for (uint32_t i = 0; i < count; ++i) vector[i] = arguments[i].c_str();
    const HRESULT result = shell_execute(program, vector, count, true);
    delete[] vector;
    return result;
}

qel::string_t* make_batch(qel::string_t* out, const char* fixed_text, int32_t importer, const char* extra)
{
    char area[kTextSize];
    qel::sl::format_text(area, fixed_text, kImporters[importer != 0 ? 1 : 0]);
    if (extra) {
        qel::sl::text_append(area, " ");
        qel::sl::text_append(area, extra);
    }
    qel::sl::text_append(area, "\r\n");
    *out = qel::string_t(area);
    return out;
}

}  // namespace

HRESULT shell_execute(const char* program, const char* const* arguments, uint32_t count, bool wait)
{
    bool safe = safe_text(program) && (count == 0 || arguments);
    char parameters[kTextSize] = "";
    for (uint32_t i = 0; safe && i < count; ++i) {
        safe = safe_text(arguments[i]);
        if (i) qel::sl::text_append(parameters, " ");
        if (safe) qel::sl::text_append(parameters, arguments[i]);
    }
    if (!safe) return E_FAIL;
    qel::sl::print(QEL_SL_TAG "%s() %s %s\n", "put::shell_execute", program, parameters);

    HANDLE process = kp_create_process(program, arguments, count, nullptr);
    if (!process) return E_FAIL;
    if (!wait) {
        CloseHandle(process);
        return S_OK;
    }
    DWORD code = STILL_ACTIVE;
    BOOL read = GetExitCodeProcess(process, &code);
    while (read && code == STILL_ACTIVE) {
        WaitForSingleObjectEx(process, kPollMilliseconds, 1);
        read = GetExitCodeProcess(process, &code);
    }
    CloseHandle(process);
    return read && code == 0 ? S_OK : E_FAIL;
}

HRESULT set_model_converter(const char* program) { return set_program(g_model_converter, program); }
HRESULT set_shader_compiler(const char* program) { return set_program(g_shader_compiler, program); }

HRESULT find_model_converter(qel::string_t* out)
{
    char path[kPathSize];
    if (!find_program(g_model_converter, path)) return E_FAIL;
    *out = qel::string_t(path);
    return S_OK;
}

HRESULT find_shader_compiler(qel::string_t* out)
{
    char path[kPathSize];
    if (!find_program(g_shader_compiler, path)) return E_FAIL;
    *out = qel::string_t(path);
    return S_OK;
}

qel::string_t* new_model_converter_path()
{
    char path[kPathSize];
    return find_program(g_model_converter, path) ? new (std::nothrow) qel::string_t(path) : nullptr;
}

qel::string_t* new_shader_compiler_path()
{
    char path[kPathSize];
    return find_program(g_shader_compiler, path) ? new (std::nothrow) qel::string_t(path) : nullptr;
}

void delete_path(qel::string_t* path) { delete path; }

qel::string_t* make_mesh_batch(qel::string_t* out, int32_t importer, const char* extra)
{
    return make_batch(out, kMeshBatch, importer, extra);
}

qel::string_t* make_motion_batch(qel::string_t* out, int32_t importer, const char* extra)
{
    return make_batch(out, kMotionBatch, importer, extra);
}

qel::string_t* make_second_motion_batch(qel::string_t* out, int32_t importer, const char* extra)
{
    return make_batch(out, kSecondMotionBatch, importer, extra);
}

qel::string_t* make_collision_batch(qel::string_t* out, int32_t importer, const char* extra)
{
    make_batch(out, kCollisionBatch, importer, extra);
    qel::string_t text;
    if (make_argument(&text, out->c_str(), kModifierLine)) *out = static_cast<qel::string_t&&>(text);
    return out;
}

bool run_model_converter(const qel::string_t* converter, const char* output, const qel::string_t* batch,
                         const char* input)
{
    qel::string_t batch_path;
    make_temp_file(&batch_path, "qel", kConverterBatchExtension);
    void* file = batch_path.empty() ? nullptr : qel::sl::file_create_for_write(batch_path.c_str());
    if (!file) return false;
    const bool written = qel::sl::file_handle_write(file, batch->c_str(), batch->length()) == int64_t(batch->length());
    const bool closed = qel::sl::file_handle_close(file) == S_OK;

    qel::string_t arguments[4];
    const bool made = make_argument(&arguments[0], "-lmsgbox", "") && make_argument(&arguments[1], "-i", input) &&
                      make_argument(&arguments[2], "-o", output) &&
                      make_argument(&arguments[3], batch_path.c_str(), "");
    const bool ran = written && closed && made && run_and_wait(converter->c_str(), arguments, 4) == S_OK;
    qel::sl::file_delete(batch_path.c_str());
    return ran;
}

HRESULT compile_shader(const qel::string_t* compiler, qel::string_t* message, const char* profile, const char* output,
                       const char* source, const shader_define_t* defines, uint32_t define_count,
                       const qel::string_t* includes, uint32_t include_count)
{
    message->clear();
    const uint64_t count = uint64_t(include_count) + define_count + 4;
    qel::string_t* arguments = new (std::nothrow) qel::string_t[count];
    if (!arguments) return E_FAIL;
    bool made = true;
    uint32_t n = 0;
    for (uint32_t i = 0; made && i < include_count; ++i) {
        char expanded[kExpandSize];
        const DWORD size = ExpandEnvironmentStringsA(includes[i].c_str(), expanded, kExpandSize);
        made = size > 0 && size <= kExpandSize && make_argument(&arguments[n++], "/I", expanded);
    }
    for (uint32_t i = 0; made && i < define_count; ++i) {
        made = defines[i].value ? make_argument(&arguments[n++], "/D", defines[i].name, "=", defines[i].value)
                                : make_argument(&arguments[n++], "/D", defines[i].name);
    }
    made = made && make_argument(&arguments[n++], "/Fo", output) && make_argument(&arguments[n++], "/T", profile);

    qel::string_t error_file;
    make_temp_file(&error_file, "QEL_ERR", "tmp");
    made = made && !error_file.empty() && make_argument(&arguments[n++], "/Fe", error_file.c_str()) &&
           make_argument(&arguments[n++], source ? source : "", "");
    const HRESULT result = made ? run_and_wait(compiler->c_str(), arguments, n) : E_FAIL;
    delete[] arguments;

    if (!error_file.empty() && qel::sl::path_exists(error_file.c_str())) {
        qel::csl_buffer* buffer = qel::sl::buffer_load(error_file.c_str(), qel::sl::BUFFER_DIRECT, nullptr);
        if (buffer) {
            if (buffer->size >= 1) {
                message->assign(static_cast<const char*>(buffer->data), buffer->size);
                qel::sl::print_direct("%s\n", message->c_str());
            }
            qel::sl::buffer_release(buffer);
        }
        qel::sl::file_delete(error_file.c_str());
    }
    return result;
}

HRESULT compile_vs(const qel::string_t* compiler, qel::string_t* message, const char* output, const char* source,
                   const shader_define_t* defines, uint32_t define_count, const qel::string_t* includes,
                   uint32_t include_count)
{
    return compile_shader(compiler, message, "vs_5_0", output, source, defines, define_count, includes, include_count);
}

HRESULT compile_ps(const qel::string_t* compiler, qel::string_t* message, const char* output, const char* source,
                   const shader_define_t* defines, uint32_t define_count, const qel::string_t* includes,
                   uint32_t include_count)
{
    return compile_shader(compiler, message, "ps_5_0", output, source, defines, define_count, includes, include_count);
}

HRESULT compile_cs(const qel::string_t* compiler, qel::string_t* message, const char* output, const char* source,
                   const shader_define_t* defines, uint32_t define_count, const qel::string_t* includes,
                   uint32_t include_count)
{
    return compile_shader(compiler, message, "cs_5_0", output, source, defines, define_count, includes, include_count);
}

HRESULT compile_fx(const qel::string_t* compiler, qel::string_t* message, const char* output, const char* source,
                   const shader_define_t* defines, uint32_t define_count, const qel::string_t* includes,
                   uint32_t include_count)
{
    return compile_shader(compiler, message, "fx_5_0", output, source, defines, define_count, includes, include_count);
}

}  // namespace put

#endif  // KOVRA_OPTIMIZED
