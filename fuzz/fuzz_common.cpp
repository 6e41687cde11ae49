#include "fuzz/fuzz_common.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <execinfo.h>
#include <unistd.h>

#include "arcade/src/match/trace_data.h"
#include "gs/qel_gs.h"
#include "gs/qel_gs_state.h"
#include "platform/kovra_d3d11.h"
#include "platform/kovra_platform.h"
#include "port/file.h"
#include "port/gl/ktgl.h"
#include "port/host_record.h"
#include "port/module_entry.h"
#include "sl/qel_sl_archive.h"
#include "port/module_heap.h"
#include "port/platform_system.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_lib.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_shared_state.h"
#include "gs/vemo.h"

// The symbolizer of the sanitizers' run-time (absent from a build without them).
extern "C" void __sanitizer_symbolize_pc(void* pc, const char* format, char* out, size_t size) __attribute__((weak));

namespace fuzz {

namespace {

// Standard error as it was at the start: libFuzzer closes the process's own (-close_fd_mask=2
// keeps the readers' messages out of its log) but the reports of fired checks still go there.
int g_report_fd = 2;

// The check's own line and the message before it, from the tail of what the library printed.
std::string last_lines(int count)
{
    std::string text(kp_debug_output_size(), '\0');
    text.resize(kp_debug_output_copy(text.data(), text.size() + 1));
    kp_debug_output_clear();
    size_t from = text.size();
    while (from > 0 && text[from - 1] == '\n') --from;
    for (int n = 0; n < count && from > 0; ++n) {
        from = text.rfind('\n', from - 1);
        if (from == std::string::npos) {
            from = 0;
            break;
        }
    }
    return text.substr(from ? from + 1 : 0);
}

// ---- checks ----
//
// A check that fires on fuzz input is a finding: the input stops (abort), so that the fuzzer
// keeps it and the replay fails on it, unless the check is one of the allowed ones (the list
// in fuzz/allowed_checks.txt: the reader's own refusal at that step), which are reported once
// and go on as under the stand-in host. FUZZ_STOP_ON_CHECK=0 in the environment lets every
// check go on (each reported once). A check is keyed by its source place: the place it prints
// ("<source>(<line>)") or, for a break raised without one, the file and line of its caller.

// The source place of a check's own line ("<source>(<line>): (<kind>)") among the last lines
// printed (another thread may have printed after it); every check empties what was printed, so
// a check line there is this check's. The source path is the last one that begins a tree
// folder, also when a message before it did not end its line.
std::string printed_place(const std::string& lines)
{
    static const std::regex check_line(
        R"(((?:sdk|fw|arcade|port|cs)/(?:(?!(?:sdk|fw|arcade|port|cs)/)[A-Za-z0-9_./])+\(\d+\)): \([A-Z_]+\))");
    std::string place;
    for (std::sregex_iterator it(lines.begin(), lines.end(), check_line), end; it != end; ++it) place = (*it)[1].str();
    return place;
}

// The file and line of the first caller outside the checks' own code ("<source>:<line>"),
// kept per call stack, so that a check that fires often is symbolized once.
std::string caller_place()
{
    if (!__sanitizer_symbolize_pc) return {};
    void* frames[48];
    const int count = backtrace(frames, 48);
    static std::mutex lock;
    static auto* known = new std::map<std::vector<void*>, std::string>;
    std::vector<void*> stack(frames, frames + count);
    std::lock_guard<std::mutex> guard(lock);
    if (auto it = known->find(stack); it != known->end()) return it->second;
    static const std::regex tree_path(R"((?:^|/)(?:sdk|fw|arcade|port|cs|platform|host|fuzz)/)");
    std::string found;
    for (int i = 1; i < count && found.empty(); ++i) {
        char text[2048] = {};
        // Every frame of the address, the inlined ones first, each ended by a NUL.
        __sanitizer_symbolize_pc(static_cast<char*>(frames[i]) - 1, "%s:%l", text, sizeof text - 1);
        for (const char* f = text; *f && found.empty(); f += std::strlen(f) + 1) {
            // The path from the tree's top, as the build recorded it relative to the build tree
            // ("build/fuzz/../../sdk/...") or the symbolizer made it absolute.
            std::string p(f);
            if (const size_t up = p.rfind("../"); up != std::string::npos) p.erase(0, up + 3);
            std::smatch m;
            if (!std::regex_search(p, m, tree_path)) continue;
            p.erase(0, size_t(m.position(0)) + (p[size_t(m.position(0))] == '/' ? 1 : 0));
            if (p.rfind("fuzz/", 0) == 0 || p.rfind("sdk/qel_lib4/source/sl/qel_sl_log.cpp:", 0) == 0) continue;
            found = p;
        }
    }
    known->emplace(std::move(stack), found);
    return found;
}

// The allowed checks: the first word of each line of the list (a comment begins with #).
const std::set<std::string>& allowed_checks()
{
    static const auto* allowed = [] {
        auto* keys = new std::set<std::string>;
        const char* path = std::getenv("FUZZ_ALLOWED_CHECKS");
        FILE* f = std::fopen(path ? path : KOVRA_FUZZ_ALLOWED_CHECKS, "r");
        if (!f) {
            const std::string text = std::string("fuzz: no list of allowed checks at ") +
                                     (path ? path : KOVRA_FUZZ_ALLOWED_CHECKS) + "\n";
            (void)!write(g_report_fd, text.data(), text.size());
            return keys;
        }
        char line[1024];
        while (std::fgets(line, sizeof line, f)) {
            char key[1024];
            if (std::sscanf(line, "%1023s", key) == 1 && key[0] != '#') keys->insert(key);
        }
        std::fclose(f);
        return keys;
    }();
    return *allowed;
}

bool on_check()
{
    // Kept to the end of the process: checks fire in the library's own finalisation too.
    static std::mutex lock;
    static auto* seen = new std::set<std::string>;
    static const bool stop = [] {
        const char* v = std::getenv("FUZZ_STOP_ON_CHECK");
        return !(v && v[0] == '0');
    }();
    const std::string lines = last_lines(4);
    std::string key = printed_place(lines);
    if (key.empty()) key = caller_place();
    if (key.empty()) key = "(no source place) " + lines.substr(0, 160);
    const bool allowed = allowed_checks().count(key) != 0;
    const bool stops = stop && !allowed;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (seen->insert(key).second || stops) {
            // The check, then what was printed before it (printable, one line).
            std::string before = lines.substr(0, lines.size() > 160 ? 160 : lines.size());
            for (char& c : before) c = c >= ' ' && c < 127 ? c : ' ';
            const std::string report = std::string(allowed ? "fuzz: allowed check: " : "fuzz: check fired: ") + key +
                                       "\n  after: " + before + "\n";
            (void)!write(g_report_fd, report.data(), report.size());
        }
    }
    if (stops) std::abort();
    return false;
}

class capped : public qel::csl_allocator {
public:
    void* allocate(uint32_t size, uint32_t alignment) override
    {
        return size > (64u << 20) ? nullptr : qel::csl_allocator::allocate(size, alignment);
    }
};

}  // namespace

qel::isl_allocator* capped_allocator()
{
    static capped allocator;
    return &allocator;
}

void library_up(uint64_t file_cache_size)
{
    static const bool up = [file_cache_size] {
        qel::sl::init_param_t param;
        param.handle_capacity = 4096;
        param.file_handles = 16;
        param.pool_blocks = 0;
        param.file_cache_size = file_cache_size;
        if (qel::sl::initialize(&param) != 0) std::abort();
        const int kept = dup(2);
        if (kept >= 0) g_report_fd = kept;
        // The library's messages on standard error; a failed check reported (see on_check).
        qel::sl::current_debug()->console = GetStdHandle(STD_ERROR_HANDLE);
        qel::sl::current_debug()->break_callback = on_check;
        // Ended as a host ends it, so that the library's own blocks are not taken for leaks.
        std::atexit([] { qel::sl::finalize(); });
        return true;
    }();
    (void)up;
}

// The device's message store (null when it has none).
static ID3D11InfoQueue* g_info_queue = nullptr;

void graphics_up()
{
    static const bool up = [] {
        constexpr uint32_t kCapacity = 256;
        static std::vector<void*> slots[10];
        static std::vector<uint64_t> bitmap[10];
        qel::gs::attach(nullptr);
        ID3D11Device* device = nullptr;
        if (D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                          nullptr, nullptr, &device, nullptr, nullptr) != S_OK)
            std::abort();
        vemo::device_binding_t b{};
        b.device = device;
        b.allocator = qel::cqel_vemo_allocator::instance();
        vemo::set_globals(&b);
        // Nothing reads the device's record of calls: kept, it would grow with every input.
        kp_d3d11_keep_record(0);
        void* queue = nullptr;
        if (device->QueryInterface(IID_ID3D11InfoQueue, &queue) == S_OK)
            g_info_queue = static_cast<ID3D11InfoQueue*>(queue);
        // Instance tables as a host's initialisation sizes them (kept for the process).
        for (uint32_t t = 1; t < 10; ++t) {
            slots[t].assign(kCapacity, nullptr);
            bitmap[t].assign(kCapacity / 64, ~uint64_t(0));
            // The first textures are the system's own (handles below 50), made by a host's
            // initialisation: the fuzz's textures come after them, from the first word of the
            // bitmap that has a free slot (a take looks at that word alone).
            const uint32_t first_free = t == 1 ? 1 : 0;
            if (t == 1) bitmap[t][0] = 0;
            qel::gs::current_state()->handle_tables[t] =
                qel::gs::handle_table_t{slots[t].data(), bitmap[t].data(), 1, kCapacity, first_free, kCapacity / 64};
        }
        return true;
    }();
    (void)up;
}

void mesh_table_up()
{
    constexpr uint32_t kCapacity = 256;
    qel::gs::handle_table_t& t = qel::gs::current_state()->handle_tables[0];
    if (t.capacity) return;
    static std::vector<void*> slots(kCapacity, nullptr);
    static std::vector<uint64_t> bitmap(kCapacity / 64, ~uint64_t(0));
    t = qel::gs::handle_table_t{slots.data(), bitmap.data(), 1, kCapacity, 0, kCapacity / 64};
}

void graphics_settle()
{
    if (g_info_queue) g_info_queue->ClearStoredMessages();
}

Block::Block(const uint8_t* bytes, size_t size, size_t alignment) : size_(size)
{
    void* block = nullptr;
    if (posix_memalign(&block, alignment, size ? size : 1) != 0) std::abort();
    data_ = static_cast<uint8_t*>(block);
    if (size) std::memcpy(data_, bytes, size);
}

Block::~Block() { std::free(data_); }

const std::string& module_up(MediaInterface* media)
{
    // The start record of a host that shares no library pair with the module.
    struct StartRecord {
        alignas(16) uint8_t state[64] = {};
        qel::sl::library_record_t system{};
        uint64_t collision[2] = {};
        ModuleFrameCallback callback = nullptr;
        HostRecord record{};
    };
    static StartRecord start;
    static const std::string root = [] {
        const std::string dir = scratch_dir() + "/module";
        if (std::system(("mkdir -p '" + dir + "/kovra_data/rom'").c_str()) != 0) std::abort();
        return dir;
    }();
    static const bool up = [media] {
        start.system = qel::sl::library_record_t{kSystemBlockSize, start.state, nullptr};
        start.collision[0] = kCollisionBlockSize;
        start.record.system_block = &start.system;
        start.record.collision_block = start.collision;
        start.record.media = media;
        start.record.root_path = root.c_str();
        start.record.callback_slot = &start.callback;
        // The GL layer allocates from the module heap, as in the shared library.
        ktgl_set_allocator(ktgl_heap_alloc, ktgl_heap_free);
        // The host's device, bound first: the module's start-up creates its upload pools on it.
        // Without a graphics block the module keeps this graphics state and its device binding.
        graphics_up();
        (void)module_start(0, &start.record);
        if (!file_layer()) std::abort();
        // Stopped before the library ends (registered after its end, so run first).
        std::atexit([] { (void)module_stop(); });
        platform_data_error_clear();
        file_layer()->stopped = 0;
        return true;
    }();
    (void)up;
    return root;
}

void drain_file_work()
{
    while (qel::sl::file_work_in_flight() != 0) std::this_thread::yield();
}

void module_heap_up()
{
    if (module_heap_exists()) return;
    module_heap_create();
    // Given back before the library ends (registered after its end, so run first), so that
    // the library's accounting of its blocks comes out even.
    std::atexit([] { module_heap_destroy(); });
}

const std::string& scratch_dir()
{
    static const std::string dir = [] {
        char pattern[] = "/tmp/kovra_fuzz_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        return std::string(made);
    }();
    return dir;
}

bool write_file(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> resealed_trace(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size);
    if (size >= 7200) {
        const uint32_t crc = trace_crc(copy.data(), int64_t(size), 7200);
        const auto length = static_cast<uint32_t>(size);
        std::memcpy(&copy[300], &crc, 4);
        std::memcpy(&copy[304], &length, 4);
    }
    return copy;
}

namespace {

void list_files(uint32_t archive, const std::string& directory, int depth, int max, std::vector<std::string>* files,
                void (*each_directory)(const std::string&))
{
    if (depth > 8) return;
    qel::sl::handle_t listing = 0;
    qel::sl::archive_directory_open(&listing, archive, directory.c_str());
    if (!listing) return;
    qel::archive_directory_entry_t entry;
    std::vector<std::string> directories;
    for (int i = 0; i < max && qel::sl::archive_directory_read(&entry, listing) == 0; ++i) {
        if (entry.name_length >= sizeof entry.name) std::abort();
        const std::string path = directory + "/" + std::string(entry.name, entry.name_length);
        if (entry.kind == 2) directories.push_back(path);
        else if (files->size() < size_t(max)) files->push_back(path);
    }
    qel::sl::archive_directory_close(listing);
    if (each_directory) each_directory(directory);
    for (const std::string& d : directories) list_files(archive, d, depth + 1, max, files, each_directory);
}

}  // namespace

void archive_files(uint32_t archive, const std::string& directory, int max, std::vector<std::string>* files,
                   void (*each_directory)(const std::string&))
{
    list_files(archive, directory, 0, max, files, each_directory);
}

}  // namespace fuzz
