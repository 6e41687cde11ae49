// The module of the test binary started in-process on a minimal start record: a system block
// that names no host pair (so the module stays on its own) and a collision block; the GL layer
// allocates from the module heap, as in the shared library. The banners of the start and the
// stop are swallowed.
#pragma once

#include <cstdint>
#include <string>

#include "port/host_record.h"
#include "sl/qel_sl.h"

class InProcessModule {
public:
    InProcessModule() = default;
    ~InProcessModule() { stop(); }
    InProcessModule(const InProcessModule&) = delete;
    InProcessModule& operator=(const InProcessModule&) = delete;

    // module_start's result; the frame callback lands in `callback`.
    int32_t start(const std::string& root, uint64_t options = 0);
    // module_stop, once per start.
    void stop();
    int32_t frame(FrameRecord* record) { return callback ? callback(kFrameCallbackCode, record) : -1; }

    ModuleFrameCallback callback = nullptr;
    HostRecord record{};
    // The media interface handed to the module at its start (none by default).
    MediaInterface* media = nullptr;

private:
    std::string root_;
    alignas(16) uint8_t state_[64] = {};
    qel::sl::library_record_t system_{};
    uint64_t collision_[2] = {};
    bool started_ = false;
};

