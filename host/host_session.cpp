#include "host/host_session.h"

#include <dlfcn.h>

#include <cstring>

#include "sl/qel_sl.h"

struct HostSession::Blocks {
    alignas(16) uint8_t system_state[64] = {};
    alignas(16) uint8_t collision_state[64] = {};
    qel::sl::library_record_t system{};
    struct {
        uint64_t size;
        void* state;
    } collision{};
};

HostSession::HostSession() : frame_(new FrameRecord{}), blocks_(new Blocks{}) {}

HostSession::~HostSession() { unload(); }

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
    blocks_->system.size = kSystemBlockSize;
    blocks_->system.shared_state = blocks_->system_state;
    blocks_->system.debug_table = nullptr;
    blocks_->collision.size = kCollisionBlockSize;
    blocks_->collision.state = blocks_->collision_state;

    host_ = HostRecord{};
    host_.system_block = &blocks_->system;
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
