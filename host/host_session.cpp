#include "host/host_session.h"
#include "host/host_media.h"
#include "host/module_symbol.h"
#include "host/host_lines.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <xmmintrin.h>

#include "ct/qel_ct.h"
#include "gs/qel_gs.h"
#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_debug.h"
#include "gs/qel_gs_init.h"
#include "gs/qel_gs_pipeline_state.h"
#include "gs/qel_gs_state.h"
#include "platform/kovra_d3d11.h"
#include "sl/qel_sl.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_lib.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_shared_state.h"
#include "sl/qel_sl_thread.h"
#include "sl/qel_sl_time.h"

namespace {

// The host's break callback: execution always goes on.
bool host_break_callback() { return false; }

// Lists the blocks still live in a tracker the way the tracker's own leak report does, and
// leaves the tracker as it is (the pair lives on until the process ends).
void report_live_blocks(qel::sl::alloc_tracker_t& tracker)
{
    EnterCriticalSection(&tracker.lock);
    for (const qel::sl::dbg_memory_entry_t* bucket : tracker.buckets) {
        for (const qel::sl::dbg_memory_entry_t* e = bucket; e; e = e->next) {
            qel::sl::print(QEL_SL_TAG "%016lld:%p:%016lld\n", static_cast<long long>(e->serial),
                           reinterpret_cast<void*>(e->address), static_cast<long long>(e->size));
        }
    }
    LeaveCriticalSection(&tracker.lock);
}

// Waits until the file layer has no asynchronous work left, so that every read the module asked
// for finishes in the frame that asked, however loaded the machine: a run is the same frame for
// frame. A read still on its way after ten seconds is left to finish later, with a line saying so.
void wait_for_file_work()
{
    if (!qel::sl::file_work_in_flight()) return;
    const uint64_t start = qel::sl::performance_counter();
    // Two looks in a row find nothing: a callback that starts the next read is seen by one.
    for (int idle = 0; idle < 2; idle = qel::sl::file_work_in_flight() ? 0 : idle + 1) {
        if (qel::sl::counter_to_milliseconds(qel::sl::performance_counter() - start) > 10000) {
            host_line("file reads still on their way after 10 s at the frame's end");
            return;
        }
        qel::sl::thread_sleep(0);
    }
}

// The machine the host's modules are built for, and a machine's name as the ELF header gives it.
#if defined(__x86_64__)
constexpr uint16_t kHostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kHostMachine = EM_AARCH64;
#else
#error "the machine of this host's modules is not known"
#endif

std::string machine_name(uint16_t machine)
{
    switch (machine) {
    case EM_X86_64: return "x86-64";
    case EM_AARCH64: return "AArch64";
    case EM_386: return "i386";
    case EM_ARM: return "ARM";
    case EM_RISCV: return "RISC-V";
    case EM_PPC64: return "PowerPC 64";
    case EM_S390: return "S/390";
    default: return "ELF machine " + std::to_string(machine);
    }
}

// A file's ELF class and byte order as its header names them.
std::string elf_kind(unsigned char elf_class, unsigned char data)
{
    const std::string bits = elf_class == ELFCLASS64   ? "64-bit"
                             : elf_class == ELFCLASS32 ? "32-bit"
                                                       : "ELF class " + std::to_string(elf_class);
    const std::string order = data == ELFDATA2LSB   ? "little-endian"
                              : data == ELFDATA2MSB ? "big-endian"
                                                    : "byte order " + std::to_string(data);
    return bits + " " + order;
}

// Why a module file cannot be a shared library, told from its bytes: empty, not an ELF file, one
// of another machine, class or byte order (the loader passes it over as if it were not there, or
// names only its class), cut short of what its loadable segments map (the loader maps them
// whole, and a page past the file's end ends the process with SIGBUS as the loader touches it),
// or whose headers run past its end or into other data (the host reads its symbol table by
// them); empty when it may be one (the loader then says what else is wrong). *symbols tells
// whether it has a symbol table.
std::string not_a_library(const std::string& path, bool* symbols)
{
    *symbols = false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::string();  // the loader names why
    struct stat st {};
    Elf64_Ehdr header{};
    const bool stated = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const ssize_t read = pread(fd, &header, sizeof header, 0);
    const uint64_t size = stated ? uint64_t(st.st_size) : 0;
    // e_machine lies at the same place in either class, in the file's own byte order.
    const size_t machine_end = offsetof(Elf64_Ehdr, e_machine) + sizeof header.e_machine;
    const uint16_t machine = header.e_ident[EI_DATA] == ELFDATA2MSB
                                 ? uint16_t(header.e_machine >> 8 | header.e_machine << 8)
                                 : header.e_machine;
    const bool own_kind = header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_ident[EI_DATA] == ELFDATA2LSB;
    const auto read_at = [fd](uint64_t offset, void* to, size_t n) {
        return offset <= uint64_t(INT64_MAX) && pread(fd, to, n, off_t(offset)) == ssize_t(n);
    };
    std::string why;
    if (read < 0) {
        // the loader names why
    } else if (read == 0) {
        why = "it is empty, not a shared library";
    } else if (read < SELFMAG || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        why = "it is not a shared library";
    } else if (read >= ssize_t(machine_end) && (machine != kHostMachine || !own_kind)) {
        why = "it is built for another machine (" + machine_name(machine) +
              (own_kind ? "" : ", " + elf_kind(header.e_ident[EI_CLASS], header.e_ident[EI_DATA])) + "), not " +
              machine_name(kHostMachine) + (own_kind ? "" : " (" + elf_kind(ELFCLASS64, ELFDATA2LSB) + ")");
    } else if (stated && read == ssize_t(sizeof header) && header.e_phentsize == sizeof(Elf64_Phdr)) {
        // A 64-bit file of this machine; one with headers of another size the loader refuses in its
        // own words. Its section headers first: a file whose section headers lie inside it is
        // whole to its end, so that a segment past the end is a header that says too much.
        const ModuleSections sections = module_sections(read_at, size);
        const bool whole = sections.headers_inside;
        const uint64_t count = header.e_phnum;
        std::vector<Elf64_Phdr> segments;
        if (!lies_inside(header.e_phoff, count, sizeof(Elf64_Phdr), size)) {
            const std::string table = "its table of " + std::to_string(count) + (count == 1 ? " segment" : " segments");
            // A whole file, or a table that begins past the file's end, has headers that say too
            // much; else the file is cut inside its table.
            why = whole || header.e_phoff > size
                      ? "it is damaged: " + headers_past_end(table, header.e_phoff, count, sizeof(Elf64_Phdr), size)
                      : "it is cut short: " + table + " needs " +
                              std::to_string(header.e_phoff + count * sizeof(Elf64_Phdr)) + " bytes, and the file has " +
                              std::to_string(size);
        } else if (const uint64_t end = header.e_phoff + count * sizeof(Elf64_Phdr);
                   whole && sections.overlapped(header.e_phoff, end) >= 0) {
            why = "it is damaged: its headers run into other data: its table of " + std::to_string(count) +
                  (count == 1 ? " segment at byte " : " segments at byte ") + std::to_string(header.e_phoff) +
                  " ends at byte " + std::to_string(end) + ", over the section at byte " +
                  std::to_string(sections.data[size_t(sections.overlapped(header.e_phoff, end))].first);
        } else {
            segments.resize(count);
            if (count != 0 && !read_at(header.e_phoff, segments.data(), count * sizeof(Elf64_Phdr))) segments.clear();
        }
        uint64_t needed = 0;
        for (const Elf64_Phdr& segment : segments) {
            if (segment.p_type != PT_LOAD || lies_inside(segment.p_offset, segment.p_filesz, 1, size)) continue;
            if (whole || segment.p_filesz > UINT64_MAX - segment.p_offset) {
                why = "it is damaged: " +
                      headers_past_end("a loadable segment", segment.p_offset, segment.p_filesz, 1, size);
                break;
            }
            needed = std::max(needed, segment.p_offset + segment.p_filesz);
        }
        if (why.empty() && needed > size)
            why = "it is cut short: its loadable segments need " + std::to_string(needed) + " bytes, and the file has " +
                  std::to_string(size);
        if (why.empty() && !sections.damage.empty()) why = "it is damaged: " + sections.damage;
        *symbols = sections.symbol_count != 0;
    }
    close(fd);
    return why;
}

}  // namespace

// The base allocator of the host's graphics library: the SDK's plain allocator, except that a
// block the library cannot have while the host sets it up ends the run at once with the
// out-of-memory line. The library would go on with parts missing, and say so only in assertion
// lines that name no shortage. Once it is set up, every request (the module's too) gets the
// plain answer.
class HostGraphicsAllocator : public qel::csl_allocator {
public:
    void* allocate(uint32_t size, uint32_t alignment) override
    {
        void* block = csl_allocator::allocate(size, alignment);
        if (!block && setting_up) host_out_of_memory(size, "the graphics library");
        return block;
    }
    bool setting_up = true;
};

// The host's SDK system pair: the library is set up on the host's own pair by the library's
// initialisation (handle table, allocation pool, temp work area, clock, file system) with
// its log on standard output, and the host's break callback installed. The pair stays
// current for the session; its library record is the module's system block.
struct HostSession::Blocks {
    Blocks();
    ~Blocks();
    // Ends the library once and reports what is still live; the live block count.
    uint64_t end();

    qel::sl::shared_state* state = nullptr;
    qel::sl::debug_table* debug = nullptr;
    bool ended = false;
    // Given back at the session's end.
    SdkPairSettings saved;
    GsRecordSettings saved_graphics;
    // The host's sound engine and movie player.
    HostMedia media;
    // The host's graphics: the library initialised on the host's window, its immediate
    // device context lent to the module with every frame; its base allocator.
    HostGraphicsAllocator graphics_allocator;
    HWND window = nullptr;
    bool device_ready = false;
    qel::cgs_device_context* context = nullptr;
};

namespace {

// The host's window, which device creation finds as the executable's top-level window.
HWND create_host_window()
{
    static const char16_t kClass[] = u"kovra-host";
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kClass;
    RegisterClassW(&window_class);  // already there for a later session
    return CreateWindowExW(0, kClass, u"kovra-host", WS_OVERLAPPEDWINDOW, 0, 0, 960, 540, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

HostSession::Blocks::Blocks()
{
    using namespace qel::sl;
    saved.save(default_state(), default_debug());
    init_param_t param;
    param.console = 1;
    initialize(&param);
    state = current_state();
    debug = current_debug();
    debug->break_callback = host_break_callback;
    // The host's collision state (the library's built-in one, on the host's allocator), which
    // the module binds at start.
    qel::ct::initialize(nullptr);

    // The graphics library on the host's built-in record: 960 x 540 on the host's window.
    window = create_host_window();
    qel::gs::init_param_t graphics;
    graphics.window = window;
    graphics.width = 960;
    graphics.height = 540;
    graphics.use_window_size = 0;
    graphics.base_allocator = &graphics_allocator;
    saved_graphics = GsRecordSettings::take();
    device_ready = qel::gs::initialize(&graphics) >= 0;
    graphics_allocator.setting_up = false;
    if (!device_ready) {
        host_line("the graphics device could not be created");
        return;
    }
    context = static_cast<qel::cgs_device_context*>(qel::gs::current_state()->immediate_context);
    if (!context) host_line("the device context could not be made");
    else qel::cgs_device_context::begin(context);
}

uint64_t HostSession::Blocks::end()
{
    using namespace qel::sl;
    uint64_t count = 0;
    uint64_t bytes = 0;
    if (!ended) {
        ended = true;
        // Finalisation lists the meshes and textures still alive.
        if (device_ready) qel::gs::finalize();
        saved_graphics.put();
        device_ready = false;
        context = nullptr;
        if (window) DestroyWindow(window);
        window = nullptr;
        qel::gs::detach();
        qel::ct::finalize();
        finalize();
        debug->alloc_tracker.get_stats(&count, &bytes);
        if (count != 0) {
            host_line("SDK memory still live after the library ended: %llu blocks, %llu bytes (listed in the log)",
                      static_cast<unsigned long long>(count), static_cast<unsigned long long>(bytes));
            report_live_blocks(debug->alloc_tracker);
        }
        saved.restore(state, debug);
    }
    debug->alloc_tracker.get_stats(&count, &bytes);
    return count;
}

HostSession::Blocks::~Blocks() { end(); }

void SdkPairSettings::save(const qel::sl::shared_state* s, const qel::sl::debug_table* d)
{
    float_control = _mm_getcsr();
    library_record = s->library_record;
    processor_count = s->processor_count;
    process_affinity = s->process_affinity;
    init_thread_id = s->init_thread_id;
    thread_stack_size = s->thread_stack_size;
    wide_path = s->wide_path;
    no_thread_names = d->no_thread_names;
    console = d->console;
    break_callback = d->break_callback;
}

void SdkPairSettings::restore(qel::sl::shared_state* s, qel::sl::debug_table* d) const
{
    s->library_record = library_record;
    s->processor_count = processor_count;
    s->process_affinity = process_affinity;
    s->init_thread_id = init_thread_id;
    s->thread_stack_size = thread_stack_size;
    s->wide_path = wide_path;
    d->no_thread_names = no_thread_names;
    d->console = console;
    d->break_callback = break_callback;
    _mm_setcsr(float_control);
}

GsRecordSettings GsRecordSettings::take()
{
    const qel::gs::shared_state* s = qel::gs::builtin_state();
    GsRecordSettings v;
    v.device_flags = s->device_flags;
    v.frames_in_flight = s->frames_in_flight;
    v.configured_count = s->configured_count;
    v.adapter_vendor = s->adapter_vendor;
    v.external_option = s->external_option;
    v.width = s->back_buffer_width;
    v.height = s->back_buffer_height;
    v.format = s->back_buffer_format;
    v.mode = s->back_buffer_mode;
    v.gamma = s->gamma;
    v.loader_switch = s->file_loader_switch;
    v.chain = s->swap_chain_desc;
    v.allocators[0] = s->base_allocator;
    v.allocators[1] = s->active_allocator;
    v.allocators[2] = s->resource_allocator;
    v.debug.assign(reinterpret_cast<const char*>(qel::gs::builtin_debug()), sizeof(qel::gs::debug_table));
    v.device.assign(reinterpret_cast<const char*>(&s->device), sizeof s->device);
    return v;
}

void GsRecordSettings::put() const
{
    qel::gs::shared_state* s = qel::gs::builtin_state();
    s->device_flags = device_flags;
    s->frames_in_flight = frames_in_flight;
    s->configured_count = configured_count;
    s->adapter_vendor = adapter_vendor;
    s->external_option = external_option;
    s->back_buffer_width = width;
    s->back_buffer_height = height;
    s->back_buffer_format = format;
    s->back_buffer_mode = mode;
    s->gamma = gamma;
    s->file_loader_switch = loader_switch;
    s->swap_chain_desc = chain;
    s->base_allocator = static_cast<qel::isl_allocator*>(allocators[0]);
    s->active_allocator = static_cast<qel::isl_allocator*>(allocators[1]);
    s->resource_allocator = static_cast<qel::isl_allocator*>(allocators[2]);
    if (debug.size() == sizeof(qel::gs::debug_table))
        std::memcpy(static_cast<void*>(qel::gs::builtin_debug()), debug.data(), debug.size());
    if (device.size() == sizeof s->device) std::memcpy(static_cast<void*>(&s->device), device.data(), device.size());
}

namespace {

// The button assignment a console host hands in with every frame until its user changes it: the
// codes of the first preset (punch, kick, guard, punch, punch and guard, all three, punch and
// kick, kick and guard) for the eight assignable buttons of both pads.
constexpr uint8_t kDefaultButtonCodes[8] = {2, 3, 4, 2, 5, 6, 7, 8};

}  // namespace

HostSession::HostSession() : frame_(new FrameRecord{}), blocks_(new Blocks{})
{
    for (auto& pad : frame_->button_assign) std::memcpy(pad, kDefaultButtonCodes, sizeof(kDefaultButtonCodes));
}

HostSession::~HostSession()
{
    unload();
    blocks_.reset();
}

const void* HostSession::sdk_library_record() const { return &blocks_->state->library_record; }

bool HostSession::module_holds_collision_state() const
{
    using GetBindBlock = qel::ct::bind_block_t* (*)();
    auto module_block = reinterpret_cast<GetBindBlock>(
        module_symbol(reinterpret_cast<const void*>(start_fn_), "_ZN3qel2ct14get_bind_blockEv"));
    return module_block && host_.collision_block && module_block() == host_.collision_block;
}

uint64_t HostSession::end_sdk() { return blocks_->end(); }

uint64_t HostSession::sdk_live_blocks() const
{
    uint64_t count = 0;
    uint64_t bytes = 0;
    blocks_->debug->alloc_tracker.get_stats(&count, &bytes);
    return count;
}

namespace {

// A path names a file, as every other path of the host does: a bare name is one in the working
// directory, not a library for the loader to search its library path for.
std::string module_file_path(const std::string& module_path)
{
    return module_path.find('/') == std::string::npos ? "./" + module_path : module_path;
}

}  // namespace

bool module_file_usable(const std::string& module_path, std::string* error, bool* symbols)
{
    // The loader's own words for a file that is no library at all are the same as for one that
    // is not there; those are told apart first.
    bool has_symbols = false;
    const std::string what = not_a_library(module_file_path(module_path), &has_symbols);
    if (symbols) *symbols = has_symbols;
    if (!what.empty()) {
        *error = "cannot load the module " + quoted(module_path) + ": " + what;
        return false;
    }
    return true;
}

bool HostSession::load(const std::string& module_path, std::string* error)
{
    unload();
    const std::string cannot = "cannot load the module " + quoted(module_path) + ": ";
    const std::string path = module_file_path(module_path);
    if (!module_file_usable(module_path, error, &symbols_)) return false;
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        // The loader's reason begins with the path it was given, which the line names already.
        std::string reason = dlerror();
        if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);
        // A mapping refused under a limit of the address space (`ulimit -v`) is only "failed to
        // map segment" in the loader's words, and it leaves no error number: the shortage and
        // the limit are named first.
        rlimit space {};
        if (reason.find("failed to map segment") != std::string::npos && getrlimit(RLIMIT_AS, &space) == 0 &&
            space.rlim_cur != RLIM_INFINITY) {
            reason = "out of memory: the process may have at most " + std::to_string(space.rlim_cur / 1024) +
                     " KB of address space (ulimit -v), and mapping it did not fit (" + reason + ")";
        }
        *error = cannot + reason;
        return false;
    }
    start_fn_ = reinterpret_cast<ModuleStartFn>(dlsym(handle_, "module_start"));
    stop_fn_ = reinterpret_cast<ModuleStopFn>(dlsym(handle_, "module_stop"));
    if (!start_fn_ || !stop_fn_) {
        *error = cannot + "it does not export " +
                 (!start_fn_ && !stop_fn_ ? "module_start and module_stop" : !start_fn_ ? "module_start" : "module_stop");
        unload();
        return false;
    }
    mode_name_fn_ = reinterpret_cast<NameFn>(
        module_symbol(reinterpret_cast<const void*>(start_fn_), "_Z17get_cur_mode_namev"));
    sub_mode_name_fn_ = reinterpret_cast<NameFn>(
        module_symbol(reinterpret_cast<const void*>(start_fn_), "_Z21get_cur_sub_mode_namev"));
    return true;
}

std::string HostSession::mode_name() const
{
    const char* name = callback_ && mode_name_fn_ ? mode_name_fn_() : nullptr;
    return name ? name : "";
}

std::string HostSession::sub_mode_name() const
{
    const char* name = callback_ && sub_mode_name_fn_ ? sub_mode_name_fn_() : nullptr;
    return name ? name : "";
}

int32_t HostSession::start(const std::string& root, uint64_t options)
{
    if (!start_fn_) return -1;
    root_ = root;
    host_ = HostRecord{};
    host_.system_block = &blocks_->state->library_record;
    host_.graphics_block = blocks_->device_ready ? qel::gs::get_attach_block() : nullptr;
    host_.collision_block = qel::ct::get_bind_block();
    host_.media = &blocks_->media;
    host_.root_path = root_.c_str();
    host_.callback_slot = &callback_;
    host_.options = options;
    callback_ = nullptr;
    data_error_path_.clear();
    data_error_reason_.clear();
    const int32_t result = start_fn_(0, &host_);
    wait_for_file_work();
    return result;
}

uint64_t nested_events(ID3D11DeviceContext* context, const char16_t* outer, const char16_t* inner)
{
    std::vector<KP_D3D11_MARKER> markers(kp_d3d11_markers(context, nullptr, 0));
    markers.resize(kp_d3d11_markers(context, markers.data(), UINT(markers.size())));
    const std::u16string outer_name(outer), inner_name(inner);
    uint64_t found = 0;
    int32_t depth = 0;
    int32_t open_at = -1;  // the depth of the outermost open `outer` event, -1 when none
    for (const KP_D3D11_MARKER& m : markers) {
        if (m.kind == 1) {
            if (open_at >= 0 && inner_name == m.name) ++found;
            if (open_at < 0 && outer_name == m.name) open_at = depth;
            ++depth;
        } else if (depth > 0 && --depth == open_at) {
            open_at = -1;
        }
    }
    return found;
}

int32_t HostSession::frame(uint64_t code)
{
    if (!callback_) return -1;
    qel::cgs_device_context* context = blocks_->context;
    frame_->device_context = context;
    KP_D3D11_WORK before{};
    if (context) kp_d3d11_work(context->d3d_context, &before);
    const int32_t result = callback_(code, frame_.get());
    // The frame's reads end in the frame.
    wait_for_file_work();
    if ((frame_->flags & FRAME_FLAG_DATA_ERROR) && data_error_path_.empty()) {
        data_error_path_.assign(frame_->data_error_path, strnlen(frame_->data_error_path, kDataErrorPathSize));
        data_error_reason_.assign(frame_->data_error_reason,
                                  strnlen(frame_->data_error_reason, kDataErrorReasonSize));
        if (data_error_path_.empty()) data_error_path_.assign(1, '?');
    }
    // The device's frame end draws the queued debug text, runs the resolves still queued and
    // forgets the frame's targets, so that the next frame's begin-frame binds the display
    // targets afresh.
    if (context && qel::gs::current_state()->debug_text_count) qel::gs::dbg_print_flush();
    if (context) qel::cgs_device_context::flush_targets(context);
    if (context) qel::cgs_device_context::end(context, 0);
    // The frame ends with the device's present, which counts the frame.
    if (blocks_->device_ready) qel::gs::current_state()->device.end_frame();
    if (context) {
        KP_D3D11_WORK after{};
        kp_d3d11_work(context->d3d_context, &after);
        frame_work_.calls += after.calls - before.calls;
        frame_work_.draws += after.draws - before.draws;
        frame_work_.clears += after.clears - before.clears;
        frame_work_.resolves += after.resolves - before.resolves;
        frame_work_.copies += after.copies - before.copies;
        frame_work_.materialisations += after.materialisations - before.materialisations;
        frame_work_.bytes_moved += after.bytes_moved - before.bytes_moved;
        frame_work_.busy_ns += after.busy_ns - before.busy_ns;
        frame_work_.call_ns += after.call_ns - before.call_ns;
        frame_work_.timed += after.timed - before.timed;
    }
    return result;
}

HostMedia& HostSession::media() { return blocks_->media; }

uint32_t HostSession::graphics_frame_count() const { return qel::gs::get_frame_count(); }

int32_t HostSession::stop()
{
    if (!stop_fn_) return -1;
    int32_t r = stop_fn_();
    callback_ = nullptr;
    return r;
}

void HostSession::unload()
{
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
    start_fn_ = nullptr;
    stop_fn_ = nullptr;
    callback_ = nullptr;
    mode_name_fn_ = nullptr;
    sub_mode_name_fn_ = nullptr;
}
