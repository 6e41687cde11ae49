// One run of a module the way the host drives it: load, start, frames, stop, unload.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "port/host_record.h"

class HostSession {
public:
    HostSession();
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // dlopen the module and find its two entry points.
    bool load(const std::string& module_path, std::string* error);
    // Builds the start record and calls module_start; its result.
    int32_t start(const std::string& root, uint64_t options);
    // One frame call with the given code; the callback's result (-1 when none was handed back).
    int32_t frame(uint64_t code = kFrameCallbackCode);
    // module_stop; its result.
    int32_t stop();
    void unload();

    FrameRecord& frame_record() { return *frame_; }
    HostRecord& host_record() { return host_; }
    ModuleFrameCallback callback() const { return callback_; }
    ModuleStartFn start_function() const { return start_fn_; }
    bool loaded() const { return handle_ != nullptr; }
    // The host's SDK pair, set up when the session is made and bound by the host's own copy
    // of the SDK for the session's lifetime; its library record is the module's system block.
    const void* sdk_library_record() const;
    // Live blocks of the host's allocation tracker (the module's allocations included).
    uint64_t sdk_live_blocks() const;

private:
    void* handle_ = nullptr;
    ModuleStartFn start_fn_ = nullptr;
    ModuleStopFn stop_fn_ = nullptr;
    ModuleFrameCallback callback_ = nullptr;
    HostRecord host_{};
    std::string root_;
    std::unique_ptr<FrameRecord> frame_;
    // SDK blocks handed to the module: the host's system pair and a collision block.
    struct Blocks;
    std::unique_ptr<Blocks> blocks_;
};
