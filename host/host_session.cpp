#include "host/host_session.h"

#include <dlfcn.h>

#include <cstring>

#include "sl/qel_sl.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_shared_state.h"
#include "sl/qel_sl_thread.h"
#include "sl/qel_sl_time.h"

namespace {

// The host's break callback: execution always goes on.
bool host_break_callback() { return false; }

constexpr uint32_t kTempWorkSize = 0x80000;

}  // namespace

// The host's SDK system pair. It is set up the way the library's initialisation does as far
// as the system layer exists: library record, console output, break callback, the calling
// thread registered, processors and affinity, log switch, temp work area and clock. There is
// no handle table, allocation pool or file system on it yet.
struct HostSession::Blocks {
    Blocks();
    ~Blocks();

    qel::sl::shared_state* state = new qel::sl::shared_state();
    qel::sl::debug_table* debug = new qel::sl::debug_table();
    alignas(16) uint8_t collision_state[64] = {};
    struct {
        uint64_t size;
        void* state;
    } collision{};
};

HostSession::Blocks::Blocks()
{
    using namespace qel::sl;
    state->library_record = library_record_t{sizeof(library_record_t), state, debug};
    debug->console = GetStdHandle(STD_OUTPUT_HANDLE);
    debug->break_callback = host_break_callback;
    attach(&state->library_record);

    thread_sid_register();
    state->init_thread_sid = thread_sid_current();
    state->init_thread_id = GetCurrentThreadId();
    HANDLE self = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, 0, DUPLICATE_SAME_ACCESS);
    debug->watchpoints.init_thread = self;
    watchpoint_register_thread(self);

    SYSTEM_INFO info;
    GetSystemInfo(&info);
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask);
    state->processor_count = info.dwNumberOfProcessors;
    state->process_affinity = process_mask & 0xFFFFFFFFu;
    state->thread_stack_size = 0x40000;
    set_log_switch(1);
    temp_work_initialize(kTempWorkSize);
    time_initialize();
}

HostSession::Blocks::~Blocks()
{
    using namespace qel::sl;
    temp_work_finalize();
    time_finalize();
    watchpoint_unregister_thread(debug->watchpoints.init_thread);
    CloseHandle(debug->watchpoints.init_thread);
    debug->watchpoints.init_thread = nullptr;
    thread_sid_unregister();
    state->init_thread_sid = 0;
    detach();
    // The trackers report what is still live (the module's leaks included) as the pair goes.
    delete state;
    delete debug;
}

HostSession::HostSession() : frame_(new FrameRecord{}), blocks_(new Blocks{}) {}

HostSession::~HostSession()
{
    unload();
    blocks_.reset();
}

const void* HostSession::sdk_library_record() const { return &blocks_->state->library_record; }

uint64_t HostSession::sdk_live_blocks() const
{
    uint64_t count = 0;
    uint64_t bytes = 0;
    blocks_->debug->alloc_tracker.get_stats(&count, &bytes);
    return count;
}

bool HostSession::load(const std::string& module_path, std::string* error)
{
    unload();
    handle_ = dlopen(module_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        *error = std::string("cannot load module: ") + dlerror();
        return false;
    }
    start_fn_ = reinterpret_cast<ModuleStartFn>(dlsym(handle_, "module_start"));
    stop_fn_ = reinterpret_cast<ModuleStopFn>(dlsym(handle_, "module_stop"));
    if (!start_fn_ || !stop_fn_) {
        *error = "module does not export module_start and module_stop";
        unload();
        return false;
    }
    return true;
}

int32_t HostSession::start(const std::string& root, uint64_t options)
{
    if (!start_fn_) return -1;
    root_ = root;
    blocks_->collision.size = kCollisionBlockSize;
    blocks_->collision.state = blocks_->collision_state;

    host_ = HostRecord{};
    host_.system_block = &blocks_->state->library_record;
    host_.graphics_block = nullptr;
    host_.collision_block = &blocks_->collision;
    host_.media = nullptr;
    host_.root_path = root_.c_str();
    host_.callback_slot = &callback_;
    host_.options = options;
    callback_ = nullptr;
    return start_fn_(0, &host_);
}

int32_t HostSession::frame(uint64_t code)
{
    if (!callback_) return -1;
    return callback_(code, frame_.get());
}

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
}
